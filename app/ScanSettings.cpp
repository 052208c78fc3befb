#include "ScanSettings.h"

namespace fernwick {

void ScanSettings::ApplyTo(cScanDirectories& scanner) const {
    scanner.SetScanDrives(allDrives);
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
