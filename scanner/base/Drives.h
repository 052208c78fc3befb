// The kinds of drive a scan of whole drives chooses from. A mask of kinds (the
// scanner's ScanDriveType) is an int32_t ORed from them.
#pragma once

#include <cstdint>

namespace fernwick {

enum DriveKind : int32_t {
    kHardDiskDrive = 2,
    kRemovableDrive = 4,
    kCdRomDrive = 8,
    kRamDiskDrive = 16,
    kNetworkDrive = 32,
};

inline constexpr int32_t kDefaultDriveKinds = kHardDiskDrive | kRemovableDrive;

// Where POSIX reads its drives: the mount table, and the sysfs tree that tells
// removable devices. Windows asks the system and ignores them.
inline constexpr const char* kDefaultMountTable = "/proc/self/mountinfo";
inline constexpr const char* kDefaultDeviceRoot = "/sys";

} // namespace fernwick
