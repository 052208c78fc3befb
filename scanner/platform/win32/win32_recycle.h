// The Recycle Bin, as the Shell offers it: what the removal (win32_remove.cpp)
// asks of the Shell, and where it looks for what the Shell did.
#pragma once

#ifndef FERNWICK_SCANNER_INTERNAL
#error "scanner/platform/ is private to the scanner library; include the scanner's public headers instead"
#endif

#include <windows.h>

#include <string>
#include <vector>

namespace fernwick::platform::win32 {

// How the Shell's answer went for one file.
struct Recycling {
    enum class Result {
        Recycled, // it is in the Recycle Bin; `recycled` says where, when the Shell told
        Refused,  // the Shell did not take it (error says why); it stays where it was
        Outright, // the Recycle Bin cannot take it: the Shell would delete it instead
        Deleted,  // the Shell deleted it outright, against what it was asked
        Unusable, // this way to the Shell does not work here; nothing was done
    };
    Result result = Result::Refused;
    DWORD error = ERROR_SUCCESS; // a Win32 error, or an HRESULT of the Shell's own
    std::wstring recycled = {};  // the file's path in the Recycle Bin (not in the long form)
};

// Sends the file at `path` (an absolute path in the usual form) to the Recycle
// Bin with IFileOperation, which tells where it went and lets us refuse, before
// anything happens, the permanent deletion the Shell falls back to where the
// Recycle Bin cannot take a file. Unusable where the system has no
// IFileOperation that can recycle (Wine).
Recycling RecycleWithFileOperation(const std::wstring& path);

// The same with SHFileOperationW and FOF_ALLOWUNDO, which neither tells where
// the file went nor asks before it deletes a file outright: the caller must
// keep the file safe meanwhile (win32_remove.cpp keeps a hard link to it) and
// find it afterwards in RecycleBinFolders. Recycled means only that the Shell
// reported no failure.
Recycling RecycleWithFileOperationW(const std::wstring& path);

// The folders a file of the volume `volumeRoot` ("C:\") may be recycled into,
// each with the names worth opening there: the Recycle Bin of the user on that
// volume ($Recycle.Bin\<SID>, names $R...), or under Wine the freedesktop.org
// Trash that Wine keeps its Recycle Bin in (files\NAME, NAME-1, ...), on
// whichever drive reaches it. Long paths.
struct RecycleBinFolder {
    std::wstring folder;
    std::wstring namePrefix; // only entries whose name starts with it
};
std::vector<RecycleBinFolder> RecycleBinFolders(const std::wstring& volumeRoot, const std::wstring& name);

// The Recycle Bin's info file for the file `name` recycled into `folder` (both
// in the form of a TrashPlace): "$I..." beside "$R...", or info\NAME.trashinfo
// beside files\ in a freedesktop.org Trash (Wine). Empty when there is none.
std::wstring RecycleInfoFile(const std::wstring& folder, const std::wstring& name);

// Initialises COM for the Shell on this thread (apartment-threaded, as
// IFileOperation wants) and undoes it when it goes. A thread that COM already
// serves multithreaded cannot have it: Usable() is false there, and the Shell
// is asked from a thread of our own.
class ShellApartment {
public:
    ShellApartment();
    ~ShellApartment();
    ShellApartment(const ShellApartment&) = delete;
    ShellApartment& operator=(const ShellApartment&) = delete;
    bool Usable() const { return usable_; }

private:
    bool usable_ = false;
    bool initialised_ = false;
};

} // namespace fernwick::platform::win32
