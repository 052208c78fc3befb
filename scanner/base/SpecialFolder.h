// The special folders a scan can start from (the scanner's CustomScanPath).
// The numbers are the shell's folder codes on Windows; POSIX maps the ones it
// has a folder for (see SpecialFolderPath in the platform layer) and gives the
// others no folder.
#pragma once

#include <cstdint>
#include <string>

namespace fernwick {

enum SpecialFolder : int32_t {
    kDesktopFolder = 0,
    kDocumentsFolder = 5,
    kStartupFolder = 7,
    kRecentFolder = 8,
    kStartMenuFolder = 11,
    kFontsFolder = 20,
    kAllUsersStartMenuFolder = 22,
    kAllUsersStartupFolder = 24,
    kAllUsersDesktopFolder = 25,
    kWindowsFolder = 36,
    kSystemFolder = 37,
    kProgramFilesFolder = 38,
    // Known to Windows only; the protected places ask for them.
    kProgramDataFolder = 35,
    kProgramFilesX86Folder = 42,
    kTemporaryFolder = 255,
};

// The folder a code stands for on this system, or empty text when it has none.
std::string SpecialFolderPath(int32_t code);

} // namespace fernwick
