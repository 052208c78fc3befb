// The window in German: the catalogue built into the program translates it,
// start-up installs it with Qt's own for the language, and lupdate finds no
// text of the window without its German.
#include "window_support.h"

#include "Translations.h"

#include <QAbstractButton>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>

#include <set>

namespace fernwick::testing {
namespace {

using TranslationTest = WindowTest;

// Builds the window with German translators installed and looks its captions up, then holds the
// catalogue itself against the program's sources through lupdate and an XML reader. Captions get
// their language while the window is built, so a test installs or removes its translator first and
// calls Build afterwards. Installed translators act on the whole application, so each test that
// installs them takes them out again before the next one runs.
QLocale German() { return QLocale(QLocale::German, QLocale::Germany); }

// T follows from the getter passed in: &QGroupBox::title collects the frames and &QLabel::text the
// labels, at any depth below the widget. A set drops repeated captions, so it tells whether a text
// is there but not how often.
template <typename T>
std::set<QString> Captions(QWidget* within, QString (T::*text)() const) {
    std::set<QString> found;
    for (T* w : within->findChildren<T*>())
        found.insert((w->*text)());
    return found;
}

TEST_F(TranslationTest, GermanCatalogueTranslatesTheStatusPage) {
    QTranslator german;
    // The search goes from the locale's exact name to the more general one, so a catalogue named
    // fernwick_de can serve for Germany too.
    ASSERT_TRUE(
        german.load(German(), QStringLiteral("fernwick"), QStringLiteral("_"), QLatin1String(kCatalogueFolder)));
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
    EXPECT_FALSE(labels.count(QStringLiteral("Last System Scan")));
    EXPECT_EQ(Find<QAbstractButton>("Command1")->toolTip(), QStringLiteral("Status anzeigen"));
    EXPECT_EQ(Find<QAbstractButton>("Command2")->text(), QStringLiteral("S&uchen"));
    EXPECT_EQ(Tabs()->tabText(Form1::kScanPage), QStringLiteral("Suchlauf"));

    // Without the catalogue the window speaks English again.
    QCoreApplication::removeTranslator(&german);
    Build();
    const auto english = Captions<QLabel>(Tabs()->widget(Form1::kStatusPage), &QLabel::text);
    EXPECT_TRUE(english.count(QStringLiteral("Last System Scan")));
}

TEST_F(TranslationTest, StartupInstallsTheWindowsCatalogueAndQtsOwn) {
    auto owner = std::make_unique<QObject>();
    // Two catalogues are counted, the window's and Qt's. Both translators hang on owner, and the
    // reset below must take them out of the application, after which translate returns its source
    // text again.
    EXPECT_EQ(InstallTranslations(owner.get(), German()), 2);
    EXPECT_EQ(QCoreApplication::translate("fernwick::Form1", "Usage Statistics"), QStringLiteral("Nutzungsstatistik"));
    // The standard dialogs' buttons.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));
    Build();
    EXPECT_EQ(Find<QAbstractButton>("Command13")->text(), QStringLiteral("Fer&tig"));
    // The translators leave with their owner.
    owner.reset();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
    EXPECT_EQ(QCoreApplication::translate("fernwick::Form1", "Usage Statistics"), QStringLiteral("Usage Statistics"));
}

TEST_F(TranslationTest, EnglishNeedsNoCatalogueOfTheWindow) {
    auto owner = std::make_unique<QObject>();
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
    for (int page = 0; page < Form1::kPageCount; ++page) {
        std::map<QChar, QString> taken;
        const auto take = [&](const QString& caption) {
            const QChar key = AccessKey(caption);
            if (key.isNull())
                return;
            const auto [at, fresh] = taken.emplace(key, caption);
            EXPECT_TRUE(fresh) << "page " << page << ": " << caption.toStdString() << " and "
                               << at->second.toStdString();
        };
        for (QWidget* within : {panel, Tabs()->widget(page)}) {
            // This test does not show the window itself, so it asks isVisibleTo: whether the
            // control would show if the page or panel did. That also works for pages behind the
            // current one.
            for (auto* b : within->findChildren<QAbstractButton*>())
                if (b->isVisibleTo(within))
                    take(b->text());
            for (auto* l : within->findChildren<QLabel*>())
                if (l->buddy() && l->isVisibleTo(within))
                    take(l->text());
        }
    }
    QCoreApplication::removeTranslator(&german);
}

struct Message {
    QString context, source, translation;
    bool unfinished = false;
};

// One pass over the file: a context's name comes before its messages and is kept for each of them,
// a message tag opens an entry, and the source and translation tags fill the last one opened.
std::vector<Message> ReadCatalogue(const QString& path) {
    QFile file(path);
    // An EXPECT, since gtest's ASSERT macros return without a value and this function returns one.
    // A file that cannot be opened fails the test and gives no messages.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    std::vector<Message> messages;
    QString context;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("message"))
            messages.push_back({context, {}, {}, false});
        else if (xml.name() == QLatin1String("source") && !messages.empty())
            messages.back().source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation") && !messages.empty()) {
            // The type has to be read before readElementText, which moves the reader on to the end
            // tag. A finished translation has no type; the three named here count as no German.
            const auto type = xml.attributes().value(QLatin1String("type"));
            messages.back().unfinished = type == QLatin1String("unfinished") || type == QLatin1String("vanished") ||
                                         type == QLatin1String("obsolete");
            messages.back().translation = xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return messages;
}

// lupdate reads the window's sources afresh into a copy of the German
// catalogue: a text that it adds, or one without German, fails.
TEST(TranslationCatalogue, EveryTextOfTheWindowHasItsGerman) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ts = dir.filePath(QStringLiteral("fernwick_de.ts"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FERNWICK_TS_DE), ts));
    // The copy takes over the permissions of its source, which may be read-only, and lupdate
    // writes to it.
    QFile::setPermissions(ts, QFile::ReadOwner | QFile::WriteOwner);
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    // With -no-obsolete the copy loses the texts that the sources no longer use, so only those in
    // use are asked for their German.
    lupdate.start(QStringLiteral(FERNWICK_LUPDATE),
                  {QStringLiteral("-no-obsolete"), QStringLiteral("-locations"), QStringLiteral("none"),
                   QStringLiteral(FERNWICK_APP_SOURCES), QStringLiteral("-ts"), ts});
    ASSERT_TRUE(lupdate.waitForFinished(-1));
    const QString report = QString::fromLocal8Bit(lupdate.readAll());
    ASSERT_EQ(lupdate.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(lupdate.exitCode(), 0) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("(0 new and "))) << report.toStdString();

    const auto messages = ReadCatalogue(ts);
    // Keeps the loop below from passing on a catalogue that was read as empty or nearly so.
    EXPECT_GT(messages.size(), 150u);
    for (const Message& m : messages) {
        EXPECT_FALSE(m.unfinished || m.translation.isEmpty())
            << "no German for " << m.context.toStdString() << ": " << m.source.toStdString();
    }
}

// What a translation must keep: the placeholders, and one access key where the
// English has one.
TEST(TranslationCatalogue, GermanKeepsPlaceholdersAndAccessKeys) {
    static const QRegularExpression placeholder(QStringLiteral("%\\d"));
    const auto placeholders = [](const QString& text) {
        // A multiset, because German may put the placeholders in another order but must use each
        // as often: "%1 of %2" matches "%2 %1", while "%1 %1" does not match "%1".
        std::multiset<QString> found;
        for (auto it = placeholder.globalMatch(text); it.hasNext();)
            found.insert(it.next().captured());
        return found;
    };
    for (const Message& m : ReadCatalogue(QStringLiteral(FERNWICK_TS_DE))) {
        EXPECT_EQ(placeholders(m.source), placeholders(m.translation)) << m.source.toStdString();
        // Only the presence of a key is compared, not its letter: "S&can" and "S&uchen" agree.
        EXPECT_EQ(AccessKey(m.source).isNull(), AccessKey(m.translation).isNull()) << m.source.toStdString();
        // A doubled ampersand draws a single one and marks no key, so it is counted apart.
        EXPECT_EQ(m.source.count(QStringLiteral("&&")), m.translation.count(QStringLiteral("&&")))
            << m.source.toStdString();
    }
}

} // namespace
} // namespace fernwick::testing
