// The window in German: the catalogue built into the program translates it,
// start-up installs it with Qt's own for the language, and lupdate finds no
// text of the window without its German.
#include "window_support.h"

#include "DefaultPatterns.h"
#include "NumberText.h"
#include "Translations.h"
#include "Widgets.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>

#include <fstream>
#include <set>

namespace fernwick::testing {
namespace {

using TranslationTest = WindowTest;

// The tests load the catalogue and format numbers with this one locale. QTranslator::load derives
// the file name from it, trying the language with its territory before the language alone.
QLocale German() { return QLocale(QLocale::German, QLocale::Germany); }

// Collects what one getter returns for each T below `within`, at any depth. A set drops
// duplicates, so a test can ask whether a caption is there, not how often.
template <typename T>
std::set<QString> Captions(QWidget* within, QString (T::*text)() const) {
    std::set<QString> found;
    for (T* w : within->findChildren<T*>())
        found.insert((w->*text)());
    return found;
}

TEST_F(TranslationTest, GermanCatalogueTranslatesTheStatusPage) {
    QTranslator german;
    ASSERT_TRUE(
        german.load(German(), QStringLiteral("fernwick"), QStringLiteral("_"), QLatin1String(kCatalogueFolder)));
    // The translator goes in before Build(), because SetUp has already built a window in English
    // and its constructor ran without the catalogue.
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));
    Build();
    QWidget* status = Tabs()->widget(Form1::kStatusPage);
    const auto frames = Captions<QGroupBox>(status, &QGroupBox::title);
    EXPECT_TRUE(frames.count(QStringLiteral("Nutzungsstatistik")));
    EXPECT_TRUE(frames.count(QStringLiteral("Systeminformationen")));
    const auto labels = Captions<QLabel>(status, &QLabel::text);
    for (const char* text : {"Letzte Suche", "Gefundene Objekte gesamt", "Suchläufe insgesamt", "Liste öffnen",
                             "Computername", "Betriebssystem", "Benutzername"})
        EXPECT_TRUE(labels.count(QString::fromUtf8(text))) << text;
    // A label left in English would show up here even when the German ones above are found.
    EXPECT_FALSE(labels.count(QStringLiteral("Last System Scan")));
    EXPECT_EQ(Find<QAbstractButton>("Command1")->toolTip(), QStringLiteral("Status anzeigen"));
    EXPECT_EQ(Find<QAbstractButton>("Command2")->text(), QStringLiteral("S&uchen"));
    EXPECT_EQ(Tabs()->tabText(Form1::kScanPage), QStringLiteral("Suchlauf"));

    // Without the catalogue the window speaks English again.
    QCoreApplication::removeTranslator(&german);
    // A second window is built after the removal, so that this check does not depend on how an
    // open window reacts to a change of language.
    Build();
    const auto english = Captions<QLabel>(Tabs()->widget(Form1::kStatusPage), &QLabel::text);
    EXPECT_TRUE(english.count(QStringLiteral("Last System Scan")));
}

TEST_F(TranslationTest, StartupInstallsTheWindowsCatalogueAndQtsOwn) {
    // On the heap, so that the test can destroy the owner halfway and look at what is left
    // installed.
    auto owner = std::make_unique<QObject>();
    // Two translators are expected, the window's and Qt's own. The two translate() calls below ask
    // one context of each, so a count of 2 with the wrong catalogue would not pass.
    EXPECT_EQ(InstallTranslations(owner.get(), German()), 2);
    EXPECT_EQ(QCoreApplication::translate("fernwick::Form1", "Usage Statistics"), QStringLiteral("Nutzungsstatistik"));
    // The standard dialogs' buttons.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));
    Build();
    EXPECT_EQ(Find<QAbstractButton>("Command13")->text(), QStringLiteral("Fer&tig"));
    // The translators leave with their owner.
    owner.reset();
    // With no translator that knows a text, translate() hands back the source text, which is how
    // the test sees that both are gone.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
    EXPECT_EQ(QCoreApplication::translate("fernwick::Form1", "Usage Statistics"), QStringLiteral("Usage Statistics"));
}

TEST_F(TranslationTest, EnglishNeedsNoCatalogueOfTheWindow) {
    auto owner = std::make_unique<QObject>();
    // The number of translators is not checked here, only the caption. The owner lives to the end
    // of the test, so whatever was installed is still in place when the window is built.
    InstallTranslations(owner.get(), QLocale(QLocale::English, QLocale::UnitedStates));
    Build();
    EXPECT_EQ(Find<QAbstractButton>("Command13")->text(), QStringLiteral("&Finish"));
}

TEST_F(TranslationTest, GermanAccessKeysDoNotClashOnAPage) {
    QTranslator german;
    ASSERT_TRUE(
        german.load(German(), QStringLiteral("fernwick"), QStringLiteral("_"), QLatin1String(kCatalogueFolder)));
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));
    Build();
    QWidget* panel = Find("Picture1");
    // `taken` starts empty for each page: two pages may share a key, since they are not on view
    // together. The panel's captions are taken again with each page, so a page's key must also
    // differ from the panel's. With "Fer&tig" in the panel, for example, no page may use t.
    for (int page = 0; page < Form1::kPageCount; ++page) {
        std::map<QChar, QString> taken;
        const auto take = [&](const QString& caption) {
            const QChar key = AccessKey(caption);
            if (key.isNull())
                return;
            // emplace() leaves an existing entry as it is, so on a clash `at` still points to the
            // caption that took the key first, and the message can name both.
            const auto [at, fresh] = taken.emplace(key, caption);
            EXPECT_TRUE(fresh) << "page " << page << ": " << caption.toStdString() << " and "
                               << at->second.toStdString();
        };
        for (QWidget* within : {panel, Tabs()->widget(page)}) {
            // The form is not shown in this test, so isVisible() would be false for every button.
            // isVisibleTo() asks instead whether the button would show if `within` did, which
            // leaves out those hidden on purpose.
            for (auto* b : within->findChildren<QAbstractButton*>())
                if (b->isVisibleTo(within))
                    take(b->text());
            // A label's access key works through its buddy, which gets the focus. Without a buddy
            // the label has no key to clash with.
            for (auto* l : within->findChildren<QLabel*>())
                if (l->buddy() && l->isVisibleTo(within))
                    take(l->text());
        }
    }
    QCoreApplication::removeTranslator(&german);
}

// The window in German, in a German locale, as a German desktop starts it.
class GermanWindowTest : public WindowTest {
protected:
    // The order matters: locale and translator must be in place before WindowTest::SetUp builds
    // the window, whose start-up runs in the constructor.
    void SetUp() override {
        QLocale::setDefault(German());
        ASSERT_TRUE(
            german.load(German(), QStringLiteral("fernwick"), QStringLiteral("_"), QLatin1String(kCatalogueFolder)));
        ASSERT_TRUE(QCoreApplication::installTranslator(&german));
        WindowTest::SetUp();
    }
    // The reverse of SetUp: the window goes while its translator is still installed. The default
    // locale belongs to the whole process, so it is put back for the tests that run after this
    // one.
    void TearDown() override {
        WindowTest::TearDown();
        QCoreApplication::removeTranslator(&german);
        QLocale::setDefault(QLocale::system());
    }
    QString Panel(int n) const { return Find<cStatusBar>("StatusBar1")->PanelText(n); }

    // A member rather than a local of SetUp, because a translator that is destroyed is also
    // uninstalled, and this one has to last through the test body.
    QTranslator german;
};

// Files of `sizes` bytes in a folder of their own; the window set to scan it.
class GermanScanTest : public GermanWindowTest {
protected:
    void SetUp() override {
        GermanWindowTest::SetUp();
        // The temporary stream creates the file and closes it at once, which leaves an empty drive
        // table for the scanner.
        std::ofstream(QFile::encodeName(dir.filePath("mountinfo")).toStdString());
        form->Scanner().SetDriveTable(QFile::encodeName(dir.filePath("mountinfo")).toStdString());
        form->SetRemovalLogFile(dir.filePath("removed.log"));
        // The scanned tree is a subfolder of its own, so that the drive table and the removal log
        // beside it are not among the files a scan can find.
        QDir().mkpath(dir.filePath("tree"));
        Find<QComboBox>("Combo1")->setEditText(dir.filePath("tree"));
    }
    void Make(const QString& name, std::size_t size) {
        // The stream is a temporary, closed at the end of the statement, so the file has its full
        // size on disk before a scan starts.
        std::ofstream(QFile::encodeName(dir.filePath("tree/" + name)).toStdString(), std::ios::binary)
            << std::string(size, 'x');
    }
    // click() calls the button's slots before it returns. The tests read the status bar right
    // after it, so they rely on the scan being done by then.
    void Scan() { Find<QPushButton>("Command8")->click(); }

    QTemporaryDir dir;
};

TEST_F(GermanScanTest, StatusTextsSayOneFileInTheSingularWithADecimalComma) {
    // 1572864 bytes are 1.5 times 1048576, hence "1,50 MB" in the text below.
    Make("a.tmp", 1572864);
    Scan();
    EXPECT_EQ(Panel(2), QStringLiteral("Suche fertig: 1572864 Byte [1,50 MB] in 1 Datei gefunden"));
    // How long the scan takes varies from run to run, so only the wording and the missing full
    // stop are checked, not the figure.
    EXPECT_TRUE(Panel(3).startsWith(QStringLiteral("Suchdauer: "))) << Panel(3).toStdString();
    EXPECT_FALSE(Panel(3).contains(QLatin1Char('.'))) << "a decimal comma: " << Panel(3).toStdString();

    // Another 524288 bytes, half a megabyte, bring the sum to 2097152, exactly "2,00 MB", and the
    // number of files to the plural.
    Make("b.tmp", 524288);
    Scan();
    EXPECT_EQ(Panel(2), QStringLiteral("Suche fertig: 2097152 Byte [2,00 MB] in 2 Dateien gefunden"));

    // Both ticked and deleted for good: the one of them that is there to remove.
    Find<QCheckBox>("MoveToTrashCheck")->setChecked(false);
    QAbstractItemModel* results = Find<QTableView>("ListView1")->model();
    ASSERT_EQ(results->rowCount(), 2);
    // The file goes behind the window's back after the scan, so its row stays in the list and can
    // still be ticked. The total below must then count a.tmp alone, 1572864 bytes and not 2097152.
    QFile::remove(dir.filePath("tree/b.tmp"));
    for (int row = 0; row < results->rowCount(); ++row)
        results->setData(results->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    // A Yes/No box that opens here gets Yes, the default answer of FakeBoxes, so the removal goes
    // on without a person.
    Find<QPushButton>("Command12")->click();
    EXPECT_EQ(Panel(2), QStringLiteral("Freigegebener Speicher: 1572864 Byte [1,50 MB] in 1 Datei"));
}

TEST_F(GermanWindowTest, EveryButtonShowsItsCaptionWhole) {
    // The widths compared below are those the layout gives once the window is shown.
    form->show();
    auto* excluded = Find<QPushButton>("ExcludedFoldersButton");
    EXPECT_EQ(excluded->text(), QStringLiteral("Ausgeschlossene Ordner ..."));
    EXPECT_GE(excluded->width(), excluded->sizeHint().width());
    for (const int page : {Form1::kStatusPage, Form1::kScanPage, Form1::kResultPage, Form1::kSettingsPage}) {
        form->ShowPage(page);
        for (QPushButton* button : form->findChildren<QPushButton*>()) {
            // Buttons on the other pages are hidden now and are measured when their own page is
            // shown.
            if (!button->isVisible())
                continue;
            // The margin the English captions are held to as well.
            const QFontMetrics metrics(button->font());
            // Plain() drops the access key's ampersand, which is not drawn: "Fer&tig" is measured
            // as "Fertig". The 8 pixels are for both sides together.
            EXPECT_LE(metrics.horizontalAdvance(Plain(button->text())) + 8, button->width())
                << button->text().toStdString();
        }
    }
}

// The pattern list's selected entry, at start-up the whole default list, is
// read whole in either language: wrapped at the list's width into a row tall
// enough for it, with nothing beyond the list's right edge to scroll to.
TEST_F(TranslationTest, ThePatternListShowsItsSelectedEntryWhole) {
    QTranslator german;
    ASSERT_TRUE(
        german.load(German(), QStringLiteral("fernwick"), QStringLiteral("_"), QLatin1String(kCatalogueFolder)));
    // English comes first because the translator, once installed in the second round, stays in
    // until after the loop.
    for (const bool inGerman : {false, true}) {
        if (inGerman) {
            ASSERT_TRUE(QCoreApplication::installTranslator(&german));
        }
        Build();
        form->show();
        form->ShowPage(Form1::kSettingsPage);
        auto* list = Find<QListWidget>("List1");
        // Build() has selected this entry: the fake settings remember none, so UsePlainDefaultList
        // picks the default list.
        const QListWidgetItem* entry = list->currentItem();
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->isSelected());
        EXPECT_EQ(entry->text(), QLatin1String(kDefaultPatternList));
        // Scrolling brings the row into view if it fits. A row taller than the viewport still
        // fails the check that the viewport contains it.
        list->scrollToItem(entry);
        const QRect row = list->visualItemRect(entry);
        EXPECT_TRUE(list->viewport()->rect().contains(row)) << inGerman;
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << inGerman;
        // The margin Qt's common style leaves on either side of an item's text. With a frame
        // margin of 2 it comes to 3, so a row 200 pixels wide has 194 for text.
        const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        // Lays the text out again at the width the row offers; the height of 10000 merely leaves
        // room for any number of lines.
        const QRect text = list->fontMetrics().boundingRect(QRect(0, 0, row.width() - 2 * margin, 10000),
                                                            Qt::TextWordWrap, entry->text());
        // Wrapping cannot split a word that has no break in it, so one wider than the row would
        // make the rectangle wider than asked for.
        EXPECT_LE(text.width(), row.width() - 2 * margin) << inGerman;
        EXPECT_LE(text.height(), row.height()) << inGerman;
    }
    QCoreApplication::removeTranslator(&german);
}

// Every text with a count, in German: one file in the singular, the rest in
// the plural.
TEST(TranslationCatalogue, CountsOfOneAreSingularInGerman) {
    QTranslator german;
    ASSERT_TRUE(
        german.load(German(), QStringLiteral("fernwick"), QStringLiteral("_"), QLatin1String(kCatalogueFolder)));
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));
    // Zero is in the table because German uses the plural for it, "0 Dateien"; 1 alone takes the
    // singular.
    const struct {
        const char* source;
        int n;
        const char* german;
    } cases[] = {
        {"%1 Bytes [%2 MB] Found in%n Files", 0, "%1 Byte [%2 MB] in 0 Dateien gefunden"},
        {"%1 Bytes [%2 MB] Found in%n Files", 1, "%1 Byte [%2 MB] in 1 Datei gefunden"},
        {"%1 Bytes [%2 MB] Found in%n Files", 2, "%1 Byte [%2 MB] in 2 Dateien gefunden"},
        {"Total Space Recovered : %1 Bytes [%2 MB] Found in%n Files", 1,
         "Freigegebener Speicher: %1 Byte [%2 MB] in 1 Datei"},
        {"Total Space Recovered : %1 Bytes [%2 MB] Found in%n Files", 5,
         "Freigegebener Speicher: %1 Byte [%2 MB] in 5 Dateien"},
        {"Restored from the Trash : %n Files", 1, "Aus dem Papierkorb wiederhergestellt: 1 Datei"},
        {"Restored from the Trash : %n Files", 3, "Aus dem Papierkorb wiederhergestellt: 3 Dateien"},
        {"Restored from the Recycle Bin : %n Files", 1, "Aus dem Papierkorb wiederhergestellt: 1 Datei"},
        {"Restored from the Recycle Bin : %n Files", 3, "Aus dem Papierkorb wiederhergestellt: 3 Dateien"},
        {"List saved : %n Files", 1, "Liste gespeichert: 1 Datei"},
        {"List saved : %n Files", 12, "Liste gespeichert: 12 Dateien"},
    };
    // translate() fills in %n from the number but leaves %1 and %2 for the caller's arg(), so the
    // expected texts still hold them.
    for (const auto& c : cases)
        EXPECT_EQ(QCoreApplication::translate("fernwick::Form1", c.source, nullptr, c.n), QString::fromUtf8(c.german))
            << c.source << " " << c.n;
    // With the translator gone, translate() still replaces %n in the source text but has no plural
    // forms to choose from.
    QCoreApplication::removeTranslator(&german);
    // English keeps its one form, the count right after "in".
    EXPECT_EQ(QCoreApplication::translate("fernwick::Form1", "%1 Bytes [%2 MB] Found in%n Files", nullptr, 1),
              QStringLiteral("%1 Bytes [%2 MB] Found in1 Files"));
}

TEST(SecondsText, WritesTheLocalesDecimalSign) {
    // The fractions are sums of powers of two (3.0078125 is 3 + 1/128), so a float holds them
    // exactly and the text can be compared digit by digit. 86399.5 shows that no thousands
    // separator is written, and 0 that no empty decimals are.
    const struct {
        QLocale locale;
        float seconds;
        const char* text;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), 2.5f, "2.5"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 3.0078125f, "3.0078125"},
        {QLocale::c(), 12.25f, "12.25"},
        {German(), 2.5f, "2,5"},
        {German(), 3.0078125f, "3,0078125"},
        {German(), 0.f, "0"},
        {German(), 86399.5f, "86399,5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecondsText(c.seconds, c.locale), QString::fromLatin1(c.text))
            << c.locale.name().toStdString() << " " << c.seconds;
}

struct Message {
    QString context, source;
    // One translation; a text with a count (%n) has one per grammatical
    // number, two in German.
    std::vector<QString> forms;
    // `numerus` decides how many forms are expected. `unfinished` also covers entries marked
    // vanished or obsolete, as ReadTranslation sets it.
    bool numerus = false, unfinished = false;
};

// The translation element at the reader, whose forms it reads.
void ReadTranslation(QXmlStreamReader& xml, Message& m) {
    // The attributes belong to the start element the reader stands on, so they are read before
    // readNext() moves past it.
    const auto type = xml.attributes().value(QLatin1String("type"));
    m.unfinished =
        type == QLatin1String("unfinished") || type == QLatin1String("vanished") || type == QLatin1String("obsolete");
    QString text;
    // Plain text may arrive in several pieces, which are joined. readElementText() consumes a
    // numerusform up to its end, so its words do not land in `text`.
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::Characters)
            text += xml.text();
        else if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("numerusform"))
            m.forms.push_back(xml.readElementText());
        else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("translation"))
            break;
    }
    // For a text with a count, `text` holds only what stood between the forms, such as line
    // breaks, and is dropped. Otherwise it is the one translation; an empty element gives one
    // empty form, which the test below reports.
    if (!m.numerus)
        m.forms = {text};
}

std::vector<Message> ReadCatalogue(const QString& path) {
    QFile file(path);
    // EXPECT and not ASSERT, since a function that returns a value cannot use ASSERT's bare
    // return.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    std::vector<Message> messages;
    QString context;
    QXmlStreamReader xml(&file);
    // The loop leans on the order of a .ts file: a context's name comes before its messages, and a
    // message's source and translation come after its start. Each message is therefore added with
    // an empty source, and the elements that follow fill in the last one.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("message"))
            messages.push_back(
                {context, {}, {}, xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes"), false});
        else if (xml.name() == QLatin1String("source") && !messages.empty())
            messages.back().source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation") && !messages.empty())
            ReadTranslation(xml, messages.back());
    }
    // The reader also counts as at its end after an error, so a damaged file would otherwise pass
    // for a short one.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return messages;
}

// lupdate reads the window's sources afresh into a copy of the German
// catalogue: a text that it adds, or one without German, fails.
TEST(TranslationCatalogue, EveryTextOfTheWindowHasItsGerman) {
    if (UnderWine())
        GTEST_SKIP() << "lupdate is the build host's, a Linux program: Wine starts it, but gives no handle to wait "
                        "for its end and none of its output, and hands it Windows paths it cannot use";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ts = dir.filePath(QStringLiteral("fernwick_de.ts"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FERNWICK_TS_DE), ts));
    // QFile::copy takes the permissions along, and a copy of a read-only source could not be
    // updated by lupdate.
    QFile::setPermissions(ts, QFile::ReadOwner | QFile::WriteOwner);
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(FERNWICK_LUPDATE),
                  {QStringLiteral("-no-obsolete"), QStringLiteral("-locations"), QStringLiteral("none"),
                   QStringLiteral(FERNWICK_APP_SOURCES), QStringLiteral("-ts"), ts});
    // Off Windows a failed start is no reason to skip: waitForFinished() below then returns false
    // and the test fails.
    if (OnWindows() && !lupdate.waitForStarted())
        GTEST_SKIP() << "lupdate is the build host's program, which Windows cannot start";
    ASSERT_TRUE(lupdate.waitForFinished(-1));
    const QString report = QString::fromLocal8Bit(lupdate.readAll());
    ASSERT_EQ(lupdate.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(lupdate.exitCode(), 0) << report.toStdString();
    // Looks for the count of added texts in lupdate's own summary, so the test depends on that
    // wording.
    EXPECT_TRUE(report.contains(QStringLiteral("(0 new and "))) << report.toStdString();

    const auto messages = ReadCatalogue(ts);
    // The loop below would pass without checking anything if the catalogue were read as empty or
    // nearly so.
    EXPECT_GT(messages.size(), 150u);
    for (const Message& m : messages) {
        EXPECT_FALSE(m.unfinished) << "no German for " << m.context.toStdString() << ": " << m.source.toStdString();
        EXPECT_EQ(m.forms.size(), m.numerus ? 2u : 1u) << m.source.toStdString();
        for (const QString& form : m.forms)
            EXPECT_FALSE(form.isEmpty()) << "no German for " << m.context.toStdString() << ": "
                                         << m.source.toStdString();
    }
}

// What a translation must keep: the placeholders, the count, and one access key
// where the English has one.
TEST(TranslationCatalogue, GermanKeepsPlaceholdersAndAccessKeys) {
    // Matches %1 and its like but not %n, which is compared by itself below.
    static const QRegularExpression placeholder(QStringLiteral("%\\d"));
    const auto placeholders = [](const QString& text) {
        // A multiset ignores order, since German may move a placeholder, but keeps count: a text
        // with %1 twice does not match one with it once.
        std::multiset<QString> found;
        for (auto it = placeholder.globalMatch(text); it.hasNext();)
            found.insert(it.next().captured());
        return found;
    };
    for (const Message& m : ReadCatalogue(QStringLiteral(FERNWICK_TS_DE))) {
        for (const QString& form : m.forms) {
            EXPECT_EQ(placeholders(m.source), placeholders(form)) << m.source.toStdString();
            EXPECT_EQ(m.source.contains(QStringLiteral("%n")), form.contains(QStringLiteral("%n")))
                << m.source.toStdString();
            // Only whether there is a key is compared, not which: "&Finish" has f where "Fer&tig"
            // has t.
            EXPECT_EQ(AccessKey(m.source).isNull(), AccessKey(form).isNull()) << m.source.toStdString();
            // A doubled ampersand is one that is drawn. Were it single in the German, the letter
            // after it would become an access key.
            EXPECT_EQ(m.source.count(QStringLiteral("&&")), form.count(QStringLiteral("&&"))) << m.source.toStdString();
        }
    }
}

} // namespace
} // namespace fernwick::testing
