/*
 * Turns the fields of one found file into a line of JSON and supplies the helpers for reading such
 * values back. ReportLine builds the line key by key. Text that goes into it is first made valid
 * UTF-8 by Utf8Lossy and then escaped, and a path that loses bytes on the way is also written as
 * Base64. FromBase64 and ParseIso8601 reverse Base64 and Iso8601, and both answer nullopt to
 * malformed text rather than a partial value. The functions share only the constant alphabet
 * table, so they can be called in any order.
 */
#include "Report.h"

#include "Utf8.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace fernwick {
namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A JSON string's content: quotes, backslashes and control characters escaped.
void AddJsonText(std::string& out, std::string_view text) {
    out += '"';
    for (char ch : text) {
        // Where char is signed, a byte from 0x80 up would be negative and pass the test for
        // control characters below. Such bytes are copied as they are, so the text must already be
        // UTF-8.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

// The line starts as "{", so a length of 1 means that no key has been written and no comma is due.
// The key is not escaped.
void AddKey(std::string& out, const char* key) {
    out += out.size() > 1 ? ",\"" : "\"";
    out += key;
    out += "\":";
}

bool LocalTime(int64_t seconds, std::tm& local, long& offset) {
    const std::time_t t = static_cast<std::time_t>(seconds);
#ifdef _WIN32
    if (::localtime_s(&local, &t) != 0)
        return false;
    std::tm utc{};
    if (::gmtime_s(&utc, &t) != 0)
        return false;
    // Both times are read back by mktime as local time. Without the same daylight saving flag, the
    // difference could be an hour off in summer.
    utc.tm_isdst = local.tm_isdst;
    offset = static_cast<long>(std::difftime(std::mktime(&local), std::mktime(&utc)));
#else
    if (!::localtime_r(&t, &local))
        return false;
    offset = local.tm_gmtoff;
#endif
    return true;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so that a leap day is the last day of its year. 1970-01-01
    // becomes year 1969, day 306: era 4, yoe 369, doe 135080, and 4 * 146097 + 135080 - 719468 =
    // 0.
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is shifted first to round down.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The whole text must be the number: "1x" fails because parsing stops before its end, and so do
// empty text and a value too large for T.
template <typename T>
bool Number(std::string_view text, T& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

std::string Utf8Lossy(std::string_view path, bool& lossy) {
    lossy = false;
    std::string text;
    text.reserve(path.size());
    for (std::size_t i = 0; i < path.size();) {
        const std::size_t start = i;
        // Decode must move i forward for bad bytes too, or the loop would not end.
        if (utf8::Decode(path, i) == utf8::kNotUtf8) {
            text += "\xEF\xBF\xBD";
            lossy = true;
        } else {
            text.append(path, start, i - start);
        }
    }
    return text;
}

std::string Base64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    // One byte left over gives two characters and "==", two bytes give three and "=". "A" (0x41)
    // becomes "QQ==".
    if (i < bytes.size()) {
        uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> FromBase64(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        uint32_t v = 0;
        int padding = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            int value = -1;
            // Padding counts only in the last two places of the last group. Once it has begun, no
            // other character may follow, so "QQ=A" is refused.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                value = 0;
                ++padding;
            } else if (padding == 0) {
                for (int n = 0; n < 64; ++n)
                    if (kBase64[n] == c)
                        value = n;
            }
            if (value < 0)
                return std::nullopt;
            v = v << 6 | static_cast<uint32_t>(value);
        }
        out += static_cast<char>(v >> 16);
        if (padding < 2)
            out += static_cast<char>((v >> 8) & 0xFF);
        if (padding < 1)
            out += static_cast<char>(v & 0xFF);
    }
    return out;
}

std::string Iso8601(const TimeStamp& time) {
    std::tm local{};
    long offset = 0;
    if (!LocalTime(time.seconds, local, offset))
        return {};
    char text[128];
    // Worked out from the offset's magnitude, since the sign is printed apart: -12600 gives 3 and
    // 30, written "-03:30".
    const long hours = (offset < 0 ? -offset : offset) / 3600, minutes = ((offset < 0 ? -offset : offset) % 3600) / 60;
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%09d%c%02ld:%02ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(time.nanoseconds), offset < 0 ? '-' : '+', hours, minutes);
    return text;
}

std::optional<TimeStamp> ParseIso8601(std::string_view t) {
    // YYYY-MM-DDThh:mm:ss[.fraction](Z|+hh:mm|-hh:mm)
    if (t.size() < 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':')
        return std::nullopt;
    int64_t year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!Number(t.substr(0, 4), year) || !Number(t.substr(5, 2), month) || !Number(t.substr(8, 2), day) ||
        !Number(t.substr(11, 2), hour) || !Number(t.substr(14, 2), minute) || !Number(t.substr(17, 2), second))
        return std::nullopt;
    // Second 60 is let through for a leap second; it counts as the first second of the next
    // minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    std::size_t i = 19;
    int32_t nanoseconds = 0;
    if (i < t.size() && t[i] == '.') {
        std::size_t digits = 0;
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digits)
            if (digits < 9)
                nanoseconds = nanoseconds * 10 + (t[i] - '0');
        if (digits == 0)
            return std::nullopt;
        for (; digits < 9; ++digits)
            nanoseconds *= 10;
    }
    int64_t offset = 0;
    const std::string_view zone = t.substr(i);
    if (zone == "Z") {
        offset = 0;
    } else {
        unsigned oh = 0, om = 0;
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' ||
            !Number(zone.substr(1, 2), oh) || !Number(zone.substr(4, 2), om) || oh > 23 || om > 59)
            return std::nullopt;
        offset = (zone[0] == '-' ? -1 : 1) * static_cast<int64_t>(oh * 3600 + om * 60);
    }
    // The offset is subtracted to reach UTC: 14:00 at +02:00 is 12:00 UTC.
    const int64_t seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
    return TimeStamp{seconds, nanoseconds, true};
}

// RemoveListed uses this text as the key that tells repeated entries apart, so equal fields must
// give equal lines.
std::string ReportLine(const ReportFields& f) {
    std::string line = "{";
    bool lossy = false;
    const std::string text = Utf8Lossy(f.path, lossy);
    AddKey(line, "path");
    AddJsonText(line, text);
    // Different bad bytes can end up as the same replacement text; the Base64 form keeps the exact
    // path.
    if (lossy) {
        AddKey(line, "path_bytes");
        AddJsonText(line, Base64(f.path));
    }
    AddKey(line, "size");
    line += std::to_string(f.size);
    AddKey(line, "modified");
    AddJsonText(line, f.modified.valid ? Iso8601(f.modified) : std::string());
    AddKey(line, "pattern");
    bool patternLossy = false;
    AddJsonText(line, Utf8Lossy(f.pattern, patternLossy));
    AddKey(line, "device");
    line += std::to_string(f.device);
    AddKey(line, "inode");
    line += std::to_string(f.inode);
    if (f.birth.valid) {
        AddKey(line, "birth");
        AddJsonText(line, Iso8601(f.birth));
    }
    line += '}';
    return line;
}

} // namespace fernwick
