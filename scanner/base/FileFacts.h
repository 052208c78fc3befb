// What the scanner says about a directory entry, in the same words on every
// system: its kind, the attribute word of Windows, time stamps, and the
// separator of the paths it builds.
#pragma once

#include <cstdint>
#include <string_view>

namespace fernwick {

// The separator the scanner puts between the folders of a path it builds:
// "/" on POSIX, "\" on Windows.
extern const char kSeparator;

// The Windows attribute bits the scanner speaks in. On POSIX: 16 a folder,
// 1 read-only (the owner has no write permission), 2 hidden (the name starts
// with "."), 4 system (neither a regular file, a folder nor a link), 1024 a
// symbolic link, 128 when none of these is set.
enum Attribute : uint32_t {
    kReadOnly = 1,
    kHidden = 2,
    kSystem = 4,
    kDirectory = 16,
    kArchive = 32,
    kNormal = 128,
    kReparsePoint = 1024,
};

enum class Kind : uint8_t { Unknown, File, Folder, Link, Other };

// A time stamp in UTC, seconds and nanoseconds since 1970-01-01.
struct TimeStamp {
    int64_t seconds = 0;
    int32_t nanoseconds = 0;
    bool valid = false;
};
// The same instant, to the nanosecond (whether each is valid is the caller's).
inline bool SameStamp(const TimeStamp& a, const TimeStamp& b) {
    return a.seconds == b.seconds && a.nanoseconds == b.nanoseconds;
}

// The folders a removal sets entries aside in (POSIX: beside them, mode 0700,
// the removal's own) are named so. They are the removal's bookkeeping, not
// part of the user's tree: a walk neither enters nor reports them.
constexpr std::string_view kStagingPrefix = ".fernwick-removing-";
inline bool IsStagingFolderName(std::string_view name) { return name.starts_with(kStagingPrefix); }

} // namespace fernwick
