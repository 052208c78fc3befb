/*
 * Carries a scan's settings to the scanner and moves the lasting ones to and from the settings
 * store. Each kind of setting has a load and a save that share a section and key, with text as the
 * stored form. An empty text read back means that nothing was stored, so lists with built-in
 * defaults write a line break when the user empties them. Saves return false and leave the reason
 * in `problem`, as the store reports it.
 */
#include "ScanSettings.h"

#include "FileNames.h"
#include "RunStep.h"

#include <QDir>
#include <QStringList>

namespace fernwick {
namespace {

// These names are the addresses of values already stored: changing one makes the earlier value
// unreachable, and the setting falls back to its default.
const char* const kPlacesSection = "ProtectedPlaces";
const char* const kPlacesKey = "List";
const char* const kRemovalSection = "Removal";
const char* const kMoveToTrashKey = "MoveToTrash";
const char* const kScanSection = "Scan";
const char* const kExcludedKey = "ExcludedFolders";
const char* const kManagedKey = "ManagedTrees";

} // namespace

std::string SearchPathFromText(const QString& text, const QString& home) {
    // Blanks only matter for this test; a path that has other characters keeps its leading and
    // trailing blanks.
    if (text.trimmed().isEmpty())
        return {};
    const QString nativeHome = QDir::toNativeSeparators(home);
    if (text == QLatin1String("~"))
        return FileNameBytes(nativeHome);
    // "~user" is not expanded: no other user's home is the window's business.
    if (text.startsWith(QLatin1String("~/")) || text.startsWith(QLatin1Char('~') + QDir::separator()))
        return FileNameBytes(nativeHome + QDir::toNativeSeparators(text.mid(1)));
    // On Windows "C:/Temp" is "C:\Temp": the scanner joins with the system's
    // separator, and a path shown or logged with both would read wrong.
    return FileNameBytes(QDir::toNativeSeparators(text));
}

// "" and "||" hold nothing but bars and count as empty; "|*.tmp" does not, and neither does a
// single blank.
bool PatternListIsEmpty(const std::string& patterns) { return patterns.find_first_not_of('|') == std::string::npos; }

void ScanSettings::ApplyTo(cScanDirectories& scanner) const {
    scanner.SetScanDrives(scanDrives);
    if (scanDrives)
        scanner.SetScanDriveType(scanDriveType);
    scanner.SetStartPath(startPath);
    // Only one of the two is handed on, so a filter left in the settings has no effect while
    // leftover kinds are chosen.
    if (leftoverKinds)
        scanner.SetLeftoverKinds(kinds);
    else
        scanner.SetFilter(filter);
    scanner.SetSubDirectories(subDirectories);
    scanner.SetScanDeep(scanDeep);
    scanner.SetCustomScan(customScan);
    scanner.SetCustomScanPath(customScanPath);
    scanner.SetExcludedFolders(excludedFolders);
    scanner.SetManagedTreesLeftOut(managedTrees);
    scanner.SetKeepRecentDays(keepRecentDays);
    scanner.SetThreads(threads);
}

} // namespace fernwick

namespace fernwick {

ProtectedPlaces LoadProtectedPlaces(cSettingsStore& store) {
    QString text;
    // text stays empty if the read does not assign it, and the defaults then apply, just as for a
    // list never stored.
    RunStep([&] { text = store.Read(QLatin1String(kPlacesSection), QLatin1String(kPlacesKey)); });
    if (text.isEmpty())
        return ProtectedPlaces::SystemDefaults();
    return ProtectedPlaces::FromText(text.toStdString());
}

bool SaveProtectedPlaces(cSettingsStore& store, const ProtectedPlaces& places, QString& problem) {
    // The line break makes the stored text non-empty, so LoadProtectedPlaces parses it instead of
    // returning the system's defaults.
    const std::string text = places.Entries().empty() ? std::string("\n") : places.Text();
    return store.Write(QLatin1String(kPlacesSection), QLatin1String(kPlacesKey), QString::fromStdString(text), problem);
}

bool LoadMoveToTrash(cSettingsStore& store) {
    QString text;
    RunStep([&] { text = store.Read(QLatin1String(kRemovalSection), QLatin1String(kMoveToTrashKey)); });
    // Only the exact text "0" switches the Trash off. A missing value or any other text leaves it
    // on, so removal falls back to the choice that can be undone.
    return text != QLatin1String("0");
}

bool SaveMoveToTrash(cSettingsStore& store, bool moveToTrash, QString& problem) {
    return store.Write(QLatin1String(kRemovalSection), QLatin1String(kMoveToTrashKey),
                       moveToTrash ? QStringLiteral("1") : QStringLiteral("0"), problem);
}

} // namespace fernwick

namespace fernwick {

// Every folder ends with a line break, the last one too; ExcludedFoldersFromText drops the empty
// line that this leaves at the end.
QString ExcludedFoldersText(const std::vector<std::string>& folders) {
    QString text;
    for (const std::string& folder : folders)
        text += FileNameText(folder) + QLatin1Char('\n');
    return text;
}

std::vector<std::string> ExcludedFoldersFromText(const QString& text) {
    std::vector<std::string> folders;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return of a text with Windows line ends, and lines of
        // blanks only are skipped. Duplicates are kept, in the order given.
        const QString folder = line.trimmed();
        if (!folder.isEmpty())
            folders.push_back(FileNameBytes(folder));
    }
    return folders;
}

std::vector<std::string> LoadExcludedFolders(cSettingsStore& store) {
    QString text;
    RunStep([&] { text = store.Read(QLatin1String(kScanSection), QLatin1String(kExcludedKey)); });
    // No line break is needed as a marker here: a list never stored and an emptied one both mean
    // that no folder is excluded.
    return ExcludedFoldersFromText(text);
}

bool SaveExcludedFolders(cSettingsStore& store, const std::vector<std::string>& folders, QString& problem) {
    return store.Write(QLatin1String(kScanSection), QLatin1String(kExcludedKey), ExcludedFoldersText(folders), problem);
}

// The text goes through the file name conversions in both directions, since entries may be paths
// and are held as bytes.
QString ManagedTreesText(const ManagedTrees& trees) { return FileNameText(trees.Text()); }

ManagedTrees ManagedTreesFromText(const QString& text) { return ManagedTrees::FromText(FileNameBytes(text)); }

ManagedTrees LoadManagedTrees(cSettingsStore& store) {
    QString text;
    RunStep([&] { text = store.Read(QLatin1String(kScanSection), QLatin1String(kManagedKey)); });
    // Tested on the raw text before parsing, because a stored line break must reach the parser and
    // not turn into the defaults.
    if (text.isEmpty())
        return ManagedTrees::Defaults();
    return ManagedTreesFromText(text);
}

bool SaveManagedTrees(cSettingsStore& store, const ManagedTrees& trees, QString& problem) {
    // A list emptied by the user is a line break, told apart from one never stored.
    const QString text = trees.Empty() ? QStringLiteral("\n") : ManagedTreesText(trees);
    return store.Write(QLatin1String(kScanSection), QLatin1String(kManagedKey), text, problem);
}

namespace {

// Ties a key in the store to the member that holds its value, so that loading and saving walk the
// same table and cannot disagree about a key.
struct ChoiceKey {
    const char* key;
    QString RememberedChoices::*field;
};

// A new choice needs a QString member in RememberedChoices and a row here; both loops then pick it
// up.
const ChoiceKey kChoiceKeys[] = {
    {"SearchPath", &RememberedChoices::searchPath}, {"PatternEntry", &RememberedChoices::patternEntry},
    {"DriveKinds", &RememberedChoices::driveKinds}, {"Subfolders", &RememberedChoices::subfolders},
    {"Depth", &RememberedChoices::depth},           {"KeepRecentDays", &RememberedChoices::keepRecentDays},
    {"Threads", &RememberedChoices::threads},
};

} // namespace

RememberedChoices LoadRememberedChoices(cSettingsStore& store) {
    RememberedChoices choices;
    // Each value is read in a step of its own, and a field that is not assigned stays empty, which
    // tells the page to keep its default.
    for (const ChoiceKey& k : kChoiceKeys)
        RunStep([&] { choices.*k.field = store.Read(QLatin1String(kScanSection), QLatin1String(k.key)); });
    return choices;
}

bool SaveRememberedChoices(cSettingsStore& store, const RememberedChoices& choices, QString& problem) {
    // Stops at the first failed write, with `problem` from that write. The choices before it in
    // the table are already stored and are not taken back.
    for (const ChoiceKey& k : kChoiceKeys)
        if (!store.Write(QLatin1String(kScanSection), QLatin1String(k.key), choices.*k.field, problem))
            return false;
    return true;
}

} // namespace fernwick
