// A found file as one line of JSON: what `fernwick-scan --json` prints, what
// `--apply` reads back, and what the window saves as JSON Lines.
//
//   {"path":"/tmp/a.tmp","size":12,"modified":"2026-12-16T10:55:13.250000000+01:00",
//    "pattern":"*.tmp","device":2049,"inode":1234,"kind":"file",
//    "birth":"2026-12-16T10:55:13.000000000+01:00"}
//
// "path" is UTF-8, with each byte that begins no valid character replaced by
// U+FFFD; "path_bytes" (base64 of the path's raw bytes) comes right after it
// when "path" lost something. "kind" is "file", "link" (a symbolic link, never
// followed) or "other" (a device, a fifo or a socket); a line without it, as
// earlier versions wrote them, names a file. Times are local with their offset,
// to the nanosecond; "birth" is left out where the file system keeps none.
// A file that a scan of leftover kinds found has "leftover" (the id of its
// kind, by which --apply checks it again) and "reason" (why it is one) after
// "pattern". "protected": true, before "crc32", marks a file in a protected
// place, which is listed but never removed.
// "crc32", the CRC-32 of the contents in the checksum library's text
// (upper-case hexadecimal without leading zeros), comes last where the
// writer asked for it and could read the file (fernwick-scan --crc32).
#pragma once

#include "FileFacts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fernwick {

struct ReportFields {
    std::string path; // the raw bytes: folder, separator, name
    int64_t size = 0;
    TimeStamp modified;
    std::string pattern;
    uint64_t device = 0;
    uint64_t inode = 0;
    TimeStamp birth;
    Kind kind = Kind::File;    // File, Link or Other
    std::string crc32 = {};    // empty: none given
    std::string leftover = {}; // the leftover kind's id; empty: a plain pattern
    std::string reason = {};
    bool protectedPlace = false;
};

// The line, without its line break.
std::string ReportLine(const ReportFields& fields);

// A line as ReportLine writes it, read back: one JSON object whose keys may
// come in any order, with blanks between its parts, holding exactly the keys
// above ("path", "size", "modified", "pattern", "device" and "inode" always;
// "path_bytes", "leftover", "reason", "kind", "birth", "protected" (true or
// false) and "crc32" where they belong), each once. The path is the
// bytes of "path_bytes" when it is there (and "path" must then be their lossy
// form), else the UTF-8 of "path". Anything else is no report line: nothing
// comes back, and `error` says why in a few words. An object that the line
// leaves open (a record that a pretty-printer spread over several lines)
// sets `split` too, when given.
std::optional<ReportFields> ParseReportLine(std::string_view line, std::string& error, bool* split = nullptr);

// A scan's root as a report's paths begin, so that --apply can follow them
// down from the top of the file system (or the current folder) without
// following a link, to the files the scan found: "." components go ("./d",
// "d/." and "/a/./d" are "d", "d" and "/a/d"; "." alone is the current
// folder, the empty text), and a root that goes up ("..") is written as the
// system resolves it, absolute and without links, since where ".." leads
// after a link the text cannot tell. Any other root comes back as written.
std::string ReportRoot(const std::string& root);

// The path of the file `name` in `folder` (a path that begins with the
// scan's `root` as written, as the scan's events give it) for a report whose
// paths begin with `reportRoot` (ReportRoot(root)).
std::string ReportPath(const std::string& root, const std::string& reportRoot, std::string_view folder,
                       std::string_view name);

// A time as ISO 8601 in local time with the offset, to the nanosecond:
// "2026-12-16T10:55:13.250000000+01:00". Where the zone's offset at that time
// is not whole minutes (local mean time, as zones kept before they took a
// standard one: -00:44:30 in Monrovia until 1972), ISO 8601 cannot write it,
// and the time is written in UTC instead: "1970-01-01T00:00:00.000000000Z".
std::string Iso8601(const TimeStamp& time);
// Back to a time: the instant it names. Nothing for text that is not one.
std::optional<TimeStamp> ParseIso8601(std::string_view text);

std::string Base64(std::string_view bytes);
std::optional<std::string> FromBase64(std::string_view text);

// `path` as UTF-8 text, each byte that begins no valid character replaced by
// U+FFFD; `lossy` says whether any was.
std::string Utf8Lossy(std::string_view path, bool& lossy);

} // namespace fernwick
