// The rules of the Settings page: when a box is ticked or unticked, the controls
// that depend on it are locked, unlocked, enabled, disabled or recoloured. A rule
// runs on every change of its box's value, whether the user or the program makes
// it, and on no other occasion.
//
// The settings no control shows (the custom scan of a special folder, whether
// found files are listed) are the fixed part of the scan settings: start-up
// gives them their values, and a custom scan locks the search path as "Scan All
// Drives by Type" does.
#include "Form1.h"

#include "FileNames.h"
#include "LockableComboBox.h"
#include "RunStep.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QStringList>
#include <QTableView>

namespace fernwick {

namespace {

// Only a full tick counts; a greyed box counts as not ticked.
bool Ticked(const QCheckBox* box) { return box->checkState() == Qt::Checked; }

// Pixels between a list and the filter notice below it.
constexpr int kFilterNoticeGap = 2;

} // namespace

QColor Form1::ButtonFace() const { return palette().color(QPalette::Button); }

QColor Form1::WindowColour() const { return palette().color(QPalette::Base); }

void Form1::Lock(cLockableComboBox* box, bool locked, const QColor& color) {
    box->SetLocked(locked);
    box->SetBackColor(color);
}

// "Include Subdirectories"
void Form1::Check13_Click() { LockDepthUnlessSubfolders(); }

// A depth counts only where sub-folders are scanned.
void Form1::LockDepthUnlessSubfolders() {
    const bool locked = !Ticked(settings_.Check13);
    // White, not the window colour: the depth box is always white while usable.
    Lock(settings_.Combo7, locked, locked ? ButtonFace() : QColor(Qt::white));
}

// "Scan All Drives by Type"
void Form1::Check3_Click() {
    OfferDriveKinds(Ticked(settings_.Check3));
    LockSearchPath();
}

void Form1::OfferDriveKinds(bool offer) {
    for (QCheckBox* drive : {settings_.Check4, settings_.Check5, settings_.Check6, settings_.Check7, settings_.Check8})
        drive->setEnabled(offer);
}

void Form1::LockSearchPath() {
    // The drives by type, or the special folder of a custom scan, take the
    // search path's place.
    const bool locked = Ticked(settings_.Check3) || fixed_.customScan;
    Lock(settings_.Combo1, locked, locked ? ButtonFace() : WindowColour());
}

const ScanSettings& Form1::FixedScanSettings() const { return fixed_; }

void Form1::SetFixedScanSettings(const ScanSettings& settings) {
    fixed_ = settings;
    LockSearchPath();
}

// "Browse ..."
void Form1::Command14_Click() { BrowseForSearchPath(); }

void Form1::BrowseForSearchPath() {
    // A cancelled dialog leaves the search path as it was: an empty path would
    // make the next scan walk the whole file system. A folder that was chosen
    // goes in also while the search path is locked, and the box's list keeps
    // every one, repeats included.
    const QString folder = BrowseForFolder();
    if (folder.isEmpty())
        return;
    settings_.Combo1->setEditText(folder);
    settings_.Combo1->addItem(folder);
}

// "Protected Places ...": the list is stored per user and applies from the next
// scan, which marks the files it covers.
void Form1::EditProtectedPlaces() {
    const ProtectedPlaces current = LoadProtectedPlaces(services_.settings);
    const auto edited =
        services_.places.Edit(this, cPlacesEditor::List::Protected, QString::fromStdString(current.Text()),
                              QString::fromStdString(ProtectedPlaces::SystemDefaults().Text()));
    if (!edited)
        return;
    QString problem;
    if (!SaveProtectedPlaces(services_.settings, ProtectedPlaces::FromText(edited->toStdString()), problem))
        Inform(tr("The protected places could not be saved in %1: %2.").arg(services_.settings.Location(), problem));
}

// "Excluded Folders ...": stored per user, handed to the scanner from the next
// scan on.
void Form1::EditExcludedFolders() {
    const auto edited = services_.places.Edit(this, cPlacesEditor::List::Excluded,
                                              ExcludedFoldersText(LoadExcludedFolders(services_.settings)), QString());
    if (!edited)
        return;
    QString problem;
    if (!SaveExcludedFolders(services_.settings, ExcludedFoldersFromText(*edited), problem))
        Inform(tr("The excluded folders could not be saved in %1: %2.").arg(services_.settings.Location(), problem));
    UpdateFilterNotice();
}

// "Managed Folders ...": stored per user, handed to the scanner from the next
// scan on; "Restore Defaults" in the editor brings back the common tools' list.
void Form1::EditManagedTrees() {
    const auto edited = services_.places.Edit(this, cPlacesEditor::List::Managed,
                                              ManagedTreesText(LoadManagedTrees(services_.settings)),
                                              ManagedTreesText(ManagedTrees::Defaults()));
    if (!edited)
        return;
    QString problem;
    if (!SaveManagedTrees(services_.settings, ManagedTreesFromText(*edited), problem))
        Inform(tr("The managed folders could not be saved in %1: %2.").arg(services_.settings.Location(), problem));
    UpdateFilterNotice();
}

void Form1::UpdateFilterNotice() {
    // What the Settings page holds now, which is what the next scan applies.
    // A store that cannot be read gives none (each read is a step of its own).
    const std::size_t excluded = LoadExcludedFolders(services_.settings).size();
    const ManagedTrees managed = LoadManagedTrees(services_.settings);
    const int days = settings_.KeepDaysBox->value();
    QStringList parts;
    if (excluded > 0)
        parts << (excluded == 1 ? tr("1 excluded folder") : tr("%1 excluded folders").arg(excluded));
    const qsizetype managedPart = parts.size();
    if (!managed.Empty())
        parts << ManagedTreesNotice(managed, true);
    if (days > 0)
        parts << (days == 1 ? tr("files changed in the last day") : tr("files changed in the last %1 days").arg(days));
    const auto lineOf = [&] {
        return parts.isEmpty() ? QString() : tr("Left out: %1").arg(parts.join(QStringLiteral(", ")));
    };
    const QString whole = lineOf();
    QString line = whole;
    // The line has the width of the lists: where the names of the managed
    // trees do not fit, their count alone is said, and where that does not
    // fit either (many excluded folders and a long age, in German), the
    // tool tip alone names them.
    const QFontMetrics metrics = scan_.ScanFilterNotice->fontMetrics();
    const int room = std::min(scan_.ListView2->width(), result_.ListView1->width());
    if (!managed.Empty() && metrics.horizontalAdvance(line) > room) {
        parts[managedPart] = ManagedTreesNotice(managed, false);
        line = lineOf();
        if (metrics.horizontalAdvance(line) > room) {
            parts.removeAt(managedPart);
            line = lineOf();
        }
    }
    const std::pair<QLabel*, QTableView*> pages[] = {{scan_.ScanFilterNotice, scan_.ListView2},
                                                     {result_.ResultFilterNotice, result_.ListView1}};
    for (const auto& [notice, list] : pages) {
        notice->setText(line);
        notice->setAccessibleDescription(line);
        notice->setToolTip(whole == line ? QString() : whole);
        notice->setVisible(!line.isEmpty());
        // The list ends where the notice ends, or just above it while it shows.
        const int bottom = line.isEmpty() ? notice->geometry().bottom() + 1 : notice->y() - kFilterNoticeGap;
        list->resize(list->width(), bottom - list->y());
    }
}

QString Form1::ManagedTreesNotice(const ManagedTrees& managed, bool named) const {
    const auto& entries = managed.Entries();
    if (!named)
        return entries.size() == 1 ? tr("1 tool folder") : tr("%1 tool folders").arg(entries.size());
    // The first few names say what kind of folders they are; the editor has
    // the whole list.
    constexpr std::size_t kNamed = 3;
    QStringList names;
    for (std::size_t i = 0; i < std::min(entries.size(), kNamed); ++i)
        names << FileNameText(entries[i]);
    if (entries.size() > kNamed)
        names << QStringLiteral("...");
    const QString list = names.join(QStringLiteral(", "));
    return entries.size() == 1 ? tr("1 folder managed by a tool (%1)").arg(list)
                               : tr("%1 folders managed by tools (%2)").arg(entries.size()).arg(list);
}

namespace {

// An entry's key; an entry that has none stands for the pattern list it shows.
QString EntryKey(const QListWidgetItem* entry) {
    const QVariant key = entry->data(Form1::kPatternEntryRole);
    return key.isValid() ? key.toString() : entry->text();
}

} // namespace

QString Form1::PatternEntryKey() const {
    const QListWidgetItem* entry = settings_.List1->currentItem();
    return entry ? EntryKey(entry) : QString();
}

bool Form1::SelectPatternEntry(const QString& key) {
    // By the key, not the text: the entry of leftover kinds reads in the
    // user's language, which may differ from that of the last run.
    for (int i = 0; i < settings_.List1->count(); ++i)
        if (QListWidgetItem* entry = settings_.List1->item(i); EntryKey(entry) == key) {
            settings_.List1->setCurrentItem(entry);
            return true;
        }
    return false;
}

void Form1::RestoreChoices() {
    // Each choice is read on its own: one the store cannot give stays as it is.
    RememberedChoices c = LoadRememberedChoices(services_.settings);
    if (!c.searchPath.isEmpty())
        settings_.Combo1->setEditText(c.searchPath);
    if (!c.patternEntry.isEmpty())
        SelectPatternEntry(c.patternEntry);
    QCheckBox* const drives[] = {settings_.Check4, settings_.Check5, settings_.Check6, settings_.Check7,
                                 settings_.Check8};
    if (c.driveKinds.size() == static_cast<qsizetype>(std::size(drives)))
        for (std::size_t i = 0; i < std::size(drives); ++i)
            drives[i]->setChecked(c.driveKinds[static_cast<qsizetype>(i)] == QLatin1Char('1'));
    // Its rule sets the depth's lock.
    if (c.subfolders == QLatin1String("0") || c.subfolders == QLatin1String("1"))
        settings_.Check13->setCheckState(c.subfolders == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
    bool ok = false;
    const int depth = c.depth.toInt(&ok);
    if (ok && depth >= 0)
        settings_.Combo7->setEditText(c.depth);
    const int days = c.keepRecentDays.toInt(&ok);
    if (ok && days >= settings_.KeepDaysBox->minimum() && days <= settings_.KeepDaysBox->maximum())
        settings_.KeepDaysBox->setValue(days);
    const int threads = c.threads.toInt(&ok);
    if (const int entry = ok ? settings_.ThreadsBox->findData(threads) : -1; entry >= 0)
        settings_.ThreadsBox->setCurrentIndex(entry);
    UpdateFilterNotice();
}

void Form1::RememberChoices() {
    RememberedChoices c;
    c.searchPath = settings_.Combo1->currentText();
    c.patternEntry = PatternEntryKey();
    for (QCheckBox* drive : {settings_.Check4, settings_.Check5, settings_.Check6, settings_.Check7, settings_.Check8})
        c.driveKinds += drive->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    c.subfolders = Ticked(settings_.Check13) ? QStringLiteral("1") : QStringLiteral("0");
    c.depth = settings_.Combo7->currentText();
    c.keepRecentDays = QString::number(settings_.KeepDaysBox->value());
    c.threads = QString::number(settings_.ThreadsBox->currentData().toInt());
    QString problem;
    bool saved = false;
    RunStep([&] { saved = SaveRememberedChoices(services_.settings, c, problem); });
    // Said once a run, on the warning output: the page works on without them,
    // and a store that cannot be written is already told of by the statistics.
    if (!saved && !choicesProblemShown_) {
        choicesProblemShown_ = true;
        qWarning("fernwick: the Settings page could not be saved in %s: %s",
                 qUtf8Printable(services_.settings.Location()), qUtf8Printable(problem));
    }
}

void Form1::StoreMoveToTrash() {
    QString problem;
    if (!SaveMoveToTrash(services_.settings, settings_.MoveToTrashCheck->isChecked(), problem))
        Inform(tr("The setting could not be saved in %1: %2.").arg(services_.settings.Location(), problem));
}

QString Form1::BrowseForFolder() {
    // The dialog opens where the search path points, "~" read as the home folder.
    const std::string start = SearchPathFromText(settings_.Combo1->currentText(), QDir::homePath());
    return services_.folders.ChooseFolder(this, tr("Select Directory"), FileNameText(start));
}

} // namespace fernwick
