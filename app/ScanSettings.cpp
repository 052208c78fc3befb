/*
 * Hands the chosen scan options to the scanner, and loads and saves two settings, the protected
 * places and the choice of the Trash, as texts in a settings store. A failed read counts as a
 * missing value and gives the default, while a failed save is reported to the caller.
 */
#include "ScanSettings.h"

#include "RunStep.h"

namespace fernwick {
namespace {

const char* const kPlacesSection = "ProtectedPlaces";
const char* const kPlacesKey = "List";
const char* const kRemovalSection = "Removal";
const char* const kMoveToTrashKey = "MoveToTrash";

} // namespace

void ScanSettings::ApplyTo(cScanDirectories& scanner) const {
    scanner.SetScanDrives(allDrives);
    // Without the drive scan the scanner's drive type is left as it was.
    if (allDrives)
        scanner.SetScanDriveType(driveKinds);
    scanner.SetStartPath(searchPath);
    scanner.SetFilter(patterns);
    scanner.SetSubDirectories(subfolders);
    scanner.SetScanDeep(depth);
    scanner.SetCustomScan(specialFolder);
    scanner.SetCustomScanPath(specialFolderCode);
}

} // namespace fernwick

namespace fernwick {

ProtectedPlaces LoadProtectedPlaces(cSettingsStore& store) {
    QString text;
    RunStep([&] { text = store.Read(QLatin1String(kPlacesSection), QLatin1String(kPlacesKey)); });
    if (text.isEmpty())
        return ProtectedPlaces::SystemDefaults();
    return ProtectedPlaces::FromText(text.toStdString());
}

bool SaveProtectedPlaces(cSettingsStore& store, const ProtectedPlaces& places, QString& problem) {
    // An empty text would load as the system defaults, so a list emptied on purpose is stored as a
    // single line break.
    const std::string text = places.Entries().empty() ? std::string("\n") : places.Text();
    return store.Write(QLatin1String(kPlacesSection), QLatin1String(kPlacesKey), QString::fromStdString(text), problem);
}

bool LoadMoveToTrash(cSettingsStore& store) {
    QString text;
    RunStep([&] { text = store.Read(QLatin1String(kRemovalSection), QLatin1String(kMoveToTrashKey)); });
    // Only a stored "0" turns the Trash off; a missing, unreadable or unknown value keeps it on.
    return text != QLatin1String("0");
}

bool SaveMoveToTrash(cSettingsStore& store, bool moveToTrash, QString& problem) {
    return store.Write(QLatin1String(kRemovalSection), QLatin1String(kMoveToTrashKey),
                       moveToTrash ? QStringLiteral("1") : QStringLiteral("0"), problem);
}

} // namespace fernwick
