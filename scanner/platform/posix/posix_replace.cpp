// A file saved over its name on POSIX: written to a new file in the same
// folder (O_EXCL | O_NOFOLLOW: never an entry that stands there, never
// through a link), then renamed over the name, which replaces the entry
// there itself (a link too) and follows nothing. Both go through one handle
// on the folder, so that the folder cannot change between them.
#include "ReplacingFile.h"
#include "posix_support.h"

#include "Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fernwick {
namespace {

// The new file's name: hidden, after the name it is for (cut short, so that
// it stays within a name's 255 bytes), and letters nobody can guess. Empty
// when the system gives no random bytes.
std::string TemporaryName(const std::string& name) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[8] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        return {};
    std::string temporary = "." + name.substr(0, 200) + ".";
    for (const unsigned char b : bytes)
        temporary += kLetters[b % (sizeof kLetters - 1)];
    return temporary;
}

} // namespace

bool ReplacingFile::Open(const std::string& path) {
    Cancel();
    error_ = 0;
    const paths::FolderAndName parts = paths::SplitName(path);
    if (parts.name.empty() || parts.name == "." || parts.name == "..") {
        error_ = EISDIR;
        return false;
    }
    const std::string folder = parts.folder.empty() ? std::string(".") : std::string(parts.folder);
    const int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        error_ = errno;
        return false;
    }
    folder_ = dir;
    name_ = std::string(parts.name);
    // What stands at the name now, itself: a folder is not replaced; a file
    // the user may not write is refused, as writing into it would be; a file
    // lends the new one its permissions. A link, or anything else, is only
    // an entry that the rename replaces.
    mode_t mode = 0666; // less the umask, as for any new file
    bool overFile = false;
    struct stat st;
    if (::fstatat(dir, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        overFile = S_ISREG(st.st_mode);
        if (S_ISDIR(st.st_mode))
            error_ = EISDIR;
        else if (overFile && ::faccessat(dir, name_.c_str(), W_OK, AT_EACCESS) != 0)
            error_ = errno;
        else if (overFile)
            mode = st.st_mode & 0777;
    }
    for (int tries = 0; error_ == 0 && handle_ < 0; ++tries) {
        temporary_ = TemporaryName(name_);
        if (temporary_.empty()) {
            error_ = errno;
            break;
        }
        // Unreadable to others until it has the old file's permissions.
        const int fd = ::openat(dir, temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                overFile ? 0600 : mode);
        if (fd >= 0) {
            handle_ = fd;
            if (overFile && ::fchmod(fd, mode) != 0)
                error_ = errno;
        } else {
            temporary_.clear();
            if (errno != EEXIST || tries == 100)
                error_ = errno;
        }
    }
    if (error_ == 0)
        return true;
    Cancel();
    return false;
}

bool ReplacingFile::Write(std::string_view bytes) {
    if (error_ == 0 && handle_ < 0)
        error_ = EBADF;
    if (error_ == 0)
        error_ = platform::WriteAll(static_cast<int>(handle_), bytes);
    return error_ == 0;
}

bool ReplacingFile::Commit() {
    if (error_ == 0 && handle_ < 0)
        error_ = EBADF;
    // On the disk before it takes the name: after a crash the name holds the
    // old file or the whole new one.
    if (error_ == 0 && ::fsync(static_cast<int>(handle_)) != 0)
        error_ = errno;
    if (const int closed = platform::CloseKept(handle_); closed != 0 && error_ == 0)
        error_ = closed;
    if (error_ == 0 &&
        ::renameat(static_cast<int>(folder_), temporary_.c_str(), static_cast<int>(folder_), name_.c_str()) == 0)
        temporary_.clear();
    else if (error_ == 0)
        error_ = errno;
    const bool committed = error_ == 0;
    Cancel();
    return committed;
}

void ReplacingFile::Cancel() {
    platform::CloseKept(handle_);
    if (folder_ >= 0 && !temporary_.empty())
        ::unlinkat(static_cast<int>(folder_), temporary_.c_str(), 0);
    temporary_.clear();
    platform::CloseKept(folder_);
}

} // namespace fernwick
