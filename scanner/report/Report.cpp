/*
 * Turns the facts of a found file into one line of JSON and reads such a line back. Writing goes
 * straight through: ReportLine appends key after key to one string, with helpers that escape text,
 * encode raw bytes and format times. Reading runs in stages that each stop at the first error:
 * JsonReader parses the object into a RawRecord, the required keys are looked for, and then the
 * rules in kFieldRules check each value and move it into ReportFields. That table and the Field
 * enum share one numbering. ReportRoot and ReportPath prepare the path text beforehand, and
 * ReportPath needs the result of ReportRoot for the same root.
 */
#include "Report.h"

#include "Paths.h"
#include "Utf8.h"
#include "Platform.h"

#include <array>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <utility>

namespace fernwick {
namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A JSON string's content: quotes, backslashes and control characters escaped.
void AddJsonText(std::string& out, std::string_view text) {
    out += '"';
    for (char ch : text) {
        // Where char is signed, a byte from 0x80 up would be negative and pass for a control
        // character below. Such bytes go out as they are, so the line is UTF-8 only if the text
        // already was.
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

void AddKey(std::string& out, const char* key) {
    // A size above 1 means that something follows the opening '{', so a comma is due. This holds
    // only while `out` starts as exactly "{". The key is written unescaped and must need no
    // escapes.
    out += out.size() > 1 ? ",\"" : "\"";
    out += key;
    out += "\":";
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no other month. 1970-01-01 thus becomes year 1969, day of
    // year 306.
    y -= m <= 2;
    // Eras are blocks of 400 years, 146097 days each. Division truncates towards zero, so 399 is
    // taken off a negative year to round down: year -1 falls in era -1, not 0, and `yoe` stays
    // within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Months count from March as 0, and 153 is the length of five months in a row from there (31,
    // 30, 31, 30, 31). April gives (153 * 1 + 2) / 5 = 31, the days of March before it.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The civil date (proleptic Gregorian) of a day counted from 1970-01-01.
void CivilFromDays(int64_t days, int64_t& y, unsigned& m, unsigned& d) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    // Leap days are taken out before dividing by 365. On the last day of an era, 146096 - 100 + 4
    // - 1 = 145999 gives year 399; without the last term the result would be 400, a year outside
    // the era.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // The inverse of the month formula in DaysFromCivil. For 2000-02-29 `doy` is 365, so `mp` is
    // 1827 / 153 = 11 and the day is 365 - 337 + 1 = 29; month 11 from March is February, which
    // puts the year one up again.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

// The time in UTC, "Z" for its zone; by arithmetic, so that it needs no C
// library and holds for every time a file system can give.
std::string Utc(const TimeStamp& time) {
    // Rounds down for times before 1970 too, so that the second of the day is never negative: -1
    // gives day -1 and second 86399, which is 1969-12-31T23:59:59.
    const int64_t days = (time.seconds >= 0 ? time.seconds : time.seconds - 86399) / 86400;
    const int64_t second = time.seconds - days * 86400;
    int64_t year = 0;
    unsigned month = 0, day = 0;
    CivilFromDays(days, year, month, day);
    char text[128];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02d.%09dZ", static_cast<long long>(year), month, day,
                  static_cast<int>(second / 3600), static_cast<int>(second / 60 % 60), static_cast<int>(second % 60),
                  static_cast<int>(time.nanoseconds));
    return text;
}

// A report names the kinds of entry a scan lists; anything else (a folder,
// which no scan lists) would be refused by a removal as a file.
const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::Link: return "link";
    case Kind::Other: return "other";
    default: return "file";
    }
}

std::optional<Kind> KindNamed(std::string_view name) {
    // Compares with what KindName writes, so the two directions cannot drift apart. Only kinds
    // with a name of their own are listed; one that falls into KindName's default must not be
    // added here, as its name already means a file.
    for (const Kind kind : {Kind::File, Kind::Link, Kind::Other})
        if (name == KindName(kind))
            return kind;
    return std::nullopt;
}

// The checksum library's text of a CRC-32: "CBF43926", "E7DDCE", "0".
bool IsChecksumText(std::string_view text) {
    // Each value has just one accepted spelling: "0" passes, but "00" and "0A" do not. Eight
    // hexadecimal digits are the full 32 bits.
    if (text.empty() || text.size() > 8 || (text.size() > 1 && text[0] == '0'))
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

template <typename T>
bool Number(std::string_view text, T& value) {
    // The whole text must be the number. from_chars stops at the first character it cannot use, so
    // "1x" leaves `end` short of the text's end; an empty text, a leading blank or a '+' fails
    // outright.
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
        // Decode has to move `i` on in both cases, as the loop has no step of its own. The bytes
        // between `start` and `i` are the valid character, copied unchanged.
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
    // Written as i + 2 < size rather than i < size - 2, which would wrap round to a huge number
    // for inputs of fewer than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    // One or two bytes are left over. They are shifted as if zeros followed, and '=' stands for
    // each missing byte: "M" (0x4D) gives the indexes 19 and 16, so "TQ==".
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
    // Unpadded text is refused here. Empty text passes and gives empty bytes, which is not the
    // same as nothing; TakePath refuses those later as an empty path.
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
            // Padding counts only as the third or fourth character of the last group. Once one '='
            // is seen, the alphabet is no longer searched, so "TQ=A" leaves `value` at -1 and is
            // refused.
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
        // Each '=' means one byte less: "TQ==" has padding 2 and yields only the byte from the
        // top, while one '=' yields two.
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
    // Without a local time the text is empty. As "modified" that reads back as a time not known.
    if (!platform::CLocalTime(time.seconds, local, offset))
        return {};
    // An offset with seconds would lose them in "+hh:mm", and the time read
    // back would not be the file's: a report would refuse its own files.
    if (offset % 60 != 0)
        return Utc(time);
    char text[128];
    // Hours and minutes come from the offset without its sign, and the sign is written apart. An
    // offset of -1800 has 0 hours, so its minus would otherwise be lost; it is written "-00:30".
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
    // Second 60 is let through for a leap second; the sum below makes it the same instant as
    // second 0 of the next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    std::size_t i = 19;
    int32_t nanoseconds = 0;
    if (i < t.size() && t[i] == '.') {
        std::size_t digits = 0;
        // Digits after the ninth are read but dropped, so a finer fraction is cut off, not
        // rounded, and cannot overflow the 32 bits.
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digits)
            if (digits < 9)
                nanoseconds = nanoseconds * 10 + (t[i] - '0');
        if (digits == 0)
            return std::nullopt;
        // A short fraction is scaled up to nanoseconds: ".25" gives 25, then seven times ten,
        // 250000000.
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
    // The offset is what local time is ahead of UTC, hence taken away: 1970-01-01T01:00:00+01:00
    // is 0 + 3600 - 3600 = 0. `day` enters as a plain count added to the start of the month.
    const int64_t seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
    return TimeStamp{seconds, nanoseconds, true};
}

namespace {

// A reader of one JSON object of strings and whole numbers, as report lines
// hold: no nesting, no fractions, no literals.
class JsonReader {
public:
    // Only a view is kept, so the text must outlive the reader.
    explicit JsonReader(std::string_view text) : t_(text) {}

    void Blanks() {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\r' || t_[i_] == '\n'))
            ++i_;
    }
    // Blanks are skipped even when `c` does not follow; beyond them the position moves only on
    // success, so a caller can try one character and then another.
    bool Take(char c) {
        Blanks();
        if (i_ < t_.size() && t_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool AtEnd() {
        Blanks();
        return i_ == t_.size();
    }
    bool NextIsString() {
        Blanks();
        return i_ < t_.size() && t_[i_] == '"';
    }

    // A string, its escapes undone; false when it is not a well-formed one.
    bool String(std::string& out) {
        // After a failure `out` may hold the part read so far, so it is of use only when true
        // comes back.
        out.clear();
        if (!Take('"'))
            return false;
        while (i_ < t_.size()) {
            const char c = t_[i_++];
            if (c == '"')
                return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return false; // a control character must be escaped
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= t_.size())
                return false;
            switch (t_[i_++]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t c1 = 0;
                if (!Hex4(c1))
                    return false;
                // Characters above U+FFFF come as two escapes, a high and a low surrogate, each
                // carrying ten bits. D83D and DE00 give 0x10000 + 0xF400 + 0x200 = U+1F600. A half
                // without its partner names no character and is refused.
                if (c1 >= 0xD800 && c1 <= 0xDBFF) {
                    uint32_t c2 = 0;
                    if (i_ + 1 >= t_.size() || t_[i_] != '\\' || t_[i_ + 1] != 'u')
                        return false;
                    i_ += 2;
                    if (!Hex4(c2) || c2 < 0xDC00 || c2 > 0xDFFF)
                        return false;
                    c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
                } else if (c1 >= 0xDC00 && c1 <= 0xDFFF) {
                    return false;
                }
                AppendUtf8(out, c1);
                break;
            }
            default: return false;
            }
        }
        // The text ran out before the closing quote. The position is then at the end, which is how
        // ReadObject knows a line that stops inside a string from one that is malformed.
        return false;
    }

    // A JSON true or false.
    bool Truth(bool& out) {
        Blanks();
        // The word must end where it matches, so "truex" is not taken as true with an "x" left
        // over. isalnum is undefined for negative values, hence the cast.
        for (const auto& [word, value] : {std::pair{std::string_view("true"), true}, {"false", false}})
            if (t_.substr(i_, word.size()) == word &&
                (i_ + word.size() == t_.size() || !std::isalnum(static_cast<unsigned char>(t_[i_ + word.size()])))) {
                i_ += word.size();
                out = value;
                return true;
            }
        return false;
    }

    // A whole number without sign, fraction or leading zero.
    bool Unsigned(uint64_t& out) {
        Blanks();
        const std::size_t start = i_;
        while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9')
            ++i_;
        const std::string_view digits = t_.substr(start, i_ - start);
        if (digits.empty() || (digits.size() > 1 && digits[0] == '0'))
            return false;
        // The digits of "12.5" or "1e3" would pass as 12 or 1; refusing here lets the error name
        // the field instead of a missing '}'.
        if (i_ < t_.size() && (t_[i_] == '.' || t_[i_] == 'e' || t_[i_] == 'E'))
            return false;
        // What can still fail is a number above 18446744073709551615, the largest that 64 bits
        // hold.
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
        return ec == std::errc() && end == digits.data() + digits.size();
    }

private:
    bool Hex4(uint32_t& out) {
        // With fewer than four characters left the position stays where it is. Otherwise it moves
        // past each character tried, including the one that is no hexadecimal digit.
        if (i_ + 4 > t_.size())
            return false;
        out = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = t_[i_++];
            int v = -1;
            if (c >= '0' && c <= '9')
                v = c - '0';
            else if (c >= 'a' && c <= 'f')
                v = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                v = c - 'A' + 10;
            if (v < 0)
                return false;
            out = out << 4 | static_cast<uint32_t>(v);
        }
        return true;
    }

    static void AppendUtf8(std::string& out, uint32_t c) {
        // The lead byte tells the length, and each byte after it carries six bits: U+00E9 becomes
        // C3 A9. String has refused lone surrogates before this, so none is encoded.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    std::string_view t_;
    // The next character to read. It never passes the end of `t_`, which keeps the substr calls
    // from throwing.
    std::size_t i_ = 0;
};

// The fields of a report's record, as read from its JSON object before they
// are checked.
enum Field {
    // The values index both RawRecord and kFieldRules, so a new field needs its place here and a
    // row at the same place in the table.
    kPath,
    kPathBytes,
    kSize,
    kModified,
    kPattern,
    kLeftover,
    kReason,
    kDevice,
    kInode,
    kBirth,
    kKind,
    kProtected,
    kCrc32,
    // Sizes both arrays and stands for "not found" in ReadMember, so it has to stay last.
    kFieldCount
};

enum class JsonValue { kText, kNumber, kTruth };

// What was read for one key. Only the member that matches the key's JsonValue is filled; the
// others keep their defaults, as do all of them when the key is absent.
struct RawValue {
    bool seen = false;
    std::string text;
    uint64_t number = 0;
    bool truth = false;
};
using RawRecord = std::array<RawValue, kFieldCount>;

// A field's value, checked and set in the record: the error, or empty.
using TakeField = std::string (*)(RawRecord&, ReportFields&);

// One row for each key. `take` runs for optional keys even when they are absent, so such a
// function must either test `seen` or do no harm with the default value.
struct FieldRule {
    const char* name;
    JsonValue value;
    bool required;
    TakeField take; // null: taken with another field
};

std::string TakePath(RawRecord& raw, ReportFields& f) {
    if (raw[kPathBytes].seen) {
        auto bytes = FromBase64(raw[kPathBytes].text);
        if (!bytes)
            return "\"path_bytes\" is not base64";
        bool lossy = false;
        // The raw bytes win, but both forms must agree: a line in which only one of them was
        // changed is refused, so the path a reader sees is the path that is used.
        if (Utf8Lossy(*bytes, lossy) != raw[kPath].text)
            return "\"path\" and \"path_bytes\" name different paths";
        f.path = std::move(*bytes);
    } else {
        f.path = std::move(raw[kPath].text);
    }
    if (f.path.empty() || f.path.find('\0') != std::string::npos)
        return "the path is empty or holds a NUL";
    return {};
}

std::string TakeSize(RawRecord& raw, ReportFields& f) {
    // The reader takes the full unsigned range, but the record's size is signed; a larger number
    // would turn negative in the cast.
    if (raw[kSize].number > static_cast<uint64_t>(INT64_MAX))
        return "\"size\" is too large";
    f.size = static_cast<int64_t>(raw[kSize].number);
    return {};
}

// An empty "modified" is a time not known, as ReportLine writes it.
std::string TakeModified(RawRecord& raw, ReportFields& f) {
    if (raw[kModified].text.empty())
        return {};
    const auto modified = ParseIso8601(raw[kModified].text);
    if (!modified)
        return "\"modified\" is not an ISO 8601 time";
    f.modified = *modified;
    return {};
}

std::string TakeBirth(RawRecord& raw, ReportFields& f) {
    if (!raw[kBirth].seen)
        return {};
    const auto birth = ParseIso8601(raw[kBirth].text);
    if (!birth)
        return "\"birth\" is not an ISO 8601 time";
    f.birth = *birth;
    return {};
}

std::string TakeKind(RawRecord& raw, ReportFields& f) {
    // An absent kind leaves the default, File. Without this test its empty text would be looked up
    // and refused.
    if (!raw[kKind].seen)
        return {};
    const auto kind = KindNamed(raw[kKind].text);
    if (!kind)
        return "\"kind\" is none of \"file\", \"link\" and \"other\"";
    f.kind = *kind;
    return {};
}

std::string TakeCrc32(RawRecord& raw, ReportFields& f) {
    if (!raw[kCrc32].seen)
        return {};
    if (!IsChecksumText(raw[kCrc32].text))
        return "\"crc32\" is not a checksum: upper-case hexadecimal, 1 to 8 digits, no leading zero";
    f.crc32 = std::move(raw[kCrc32].text);
    return {};
}

// The fields that need no check beyond their JSON type.
template <auto member, Field field>
std::string TakeText(RawRecord& raw, ReportFields& f) {
    // An optional text that is absent arrives here empty, which is also how ReportFields says that
    // there is none.
    f.*member = std::move(raw[field].text);
    return {};
}

template <auto member, Field field>
std::string TakeNumber(RawRecord& raw, ReportFields& f) {
    f.*member = raw[field].number;
    return {};
}

std::string TakeProtected(RawRecord& raw, ReportFields& f) {
    f.protectedPlace = raw[kProtected].truth;
    return {};
}

// clang-format off
// In the order of Field; the fields are checked in this order, so that a
// record with several faults is named by its first.
constexpr FieldRule kFieldRules[kFieldCount] = {
    {"path",       JsonValue::kText,   true,  TakePath},
    {"path_bytes", JsonValue::kText,   false, nullptr},
    {"size",       JsonValue::kNumber, true,  TakeSize},
    {"modified",   JsonValue::kText,   true,  TakeModified},
    {"pattern",    JsonValue::kText,   true,  TakeText<&ReportFields::pattern, kPattern>},
    {"leftover",   JsonValue::kText,   false, TakeText<&ReportFields::leftover, kLeftover>},
    {"reason",     JsonValue::kText,   false, TakeText<&ReportFields::reason, kReason>},
    {"device",     JsonValue::kNumber, true,  TakeNumber<&ReportFields::device, kDevice>},
    {"inode",      JsonValue::kNumber, true,  TakeNumber<&ReportFields::inode, kInode>},
    {"birth",      JsonValue::kText,   false, TakeBirth},
    {"kind",       JsonValue::kText,   false, TakeKind},
    {"protected",  JsonValue::kTruth,  false, TakeProtected},
    {"crc32",      JsonValue::kText,   false, TakeCrc32},
};
// clang-format on

const char* Needs(JsonValue value) {
    switch (value) {
    case JsonValue::kText: return "a string";
    case JsonValue::kNumber: return "a whole number";
    case JsonValue::kTruth: return "true or false";
    }
    return "";
}

// The type comes from the key's rule, not from what the line holds, so "size":"12" fails although
// the text is a number.
bool ReadValue(JsonReader& in, JsonValue value, RawValue& out) {
    switch (value) {
    case JsonValue::kText: return in.String(out.text);
    case JsonValue::kNumber: return in.Unsigned(out.number);
    case JsonValue::kTruth: return in.Truth(out.truth);
    }
    return false;
}

// One "key": value of the object: the error, or empty.
std::string ReadMember(JsonReader& in, RawRecord& raw) {
    std::string name;
    if (!in.String(name))
        return "a key is not a well-formed string";
    int key = 0;
    while (key < kFieldCount && name != kFieldRules[key].name)
        ++key;
    if (key == kFieldCount)
        return "unknown key \"" + name + "\"";
    if (raw[key].seen)
        return "\"" + name + "\" is given twice";
    // Marked before the value is read, and tested just above, so a second value can never quietly
    // replace the first.
    raw[key].seen = true;
    if (!in.Take(':'))
        return "no ':' after \"" + name + "\"";
    if (!ReadValue(in, kFieldRules[key].value, raw[key]))
        return "\"" + name + "\" needs " + Needs(kFieldRules[key].value);
    return {};
}

// The members of the object after its '{', and its '}': the error, or empty.
std::string ReadMembers(JsonReader& in, RawRecord& raw) {
    if (in.Take('}'))
        return {};
    // After a comma another key must follow, so an object ending in ",}" fails in ReadMember. The
    // empty object is accepted above and falls later, for want of its required keys.
    do {
        std::string error = ReadMember(in, raw);
        if (!error.empty())
            return error;
    } while (in.Take(','));
    if (!in.Take('}'))
        return "the object does not end with '}' after its last value";
    return {};
}

// The line's JSON object, its values not yet checked: the error, or empty.
std::string ReadObject(std::string_view line, RawRecord& raw, bool* split) {
    JsonReader in(line);
    if (!in.Take('{'))
        return "not a JSON object";
    std::string error = ReadMembers(in, raw);
    // Where the object stops short of its end, the line ended inside it: a
    // record spread over several lines (jq without -c) reads so, line by line.
    if (!error.empty() && in.AtEnd()) {
        // Set only to true and never cleared, so the caller must start it at false. An example is
        // a line that is just {"path":"/tmp/a.tmp", where the next key is sought and the end
        // found. A line without any '{' has returned already and does not count as split.
        if (split)
            *split = true;
        return "the record does not end on this line: each record must stand on one line (jq writes so with -c)";
    }
    if (error.empty() && !in.AtEnd())
        return "something follows the object";
    return error;
}

} // namespace

std::optional<ReportFields> ParseReportLine(std::string_view line, std::string& error, bool* split) {
    RawRecord raw;
    if (std::string problem = ReadObject(line, raw, split); !problem.empty()) {
        error = std::move(problem);
        return std::nullopt;
    }
    // A rule's distance from the start of the table is its Field value. This pass comes before any
    // check, so a missing key is reported ahead of a bad value, and the checks may rely on
    // required fields being there.
    for (const FieldRule& rule : kFieldRules)
        if (rule.required && !raw[&rule - kFieldRules].seen) {
            error = std::string("\"") + rule.name + "\" is missing";
            return std::nullopt;
        }
    ReportFields f;
    for (const FieldRule& rule : kFieldRules) {
        // Rows without a function are passed over; "path_bytes" is handled by TakePath. On an
        // error the half-filled record is dropped, and on success `error` is left untouched.
        if (std::string problem = rule.take ? rule.take(raw, f) : std::string(); !problem.empty()) {
            error = std::move(problem);
            return std::nullopt;
        }
    }
    return f;
}

std::string ReportLine(const ReportFields& f) {
    std::string line = "{";
    bool lossy = false;
    const std::string text = Utf8Lossy(f.path, lossy);
    AddKey(line, "path");
    AddJsonText(line, text);
    if (lossy) {
        AddKey(line, "path_bytes");
        AddJsonText(line, Base64(f.path));
    }
    AddKey(line, "size");
    line += std::to_string(f.size);
    AddKey(line, "modified");
    // A time not known is still written, as empty text, because the reader requires the key.
    AddJsonText(line, f.modified.valid ? Iso8601(f.modified) : std::string());
    AddKey(line, "pattern");
    // The flag goes unused: only the path has a second key for its raw bytes, so a pattern that is
    // not UTF-8 reads back in its replaced form.
    bool patternLossy = false;
    AddJsonText(line, Utf8Lossy(f.pattern, patternLossy));
    if (!f.leftover.empty()) {
        AddKey(line, "leftover");
        AddJsonText(line, f.leftover);
    }
    if (!f.reason.empty()) {
        AddKey(line, "reason");
        bool reasonLossy = false;
        AddJsonText(line, Utf8Lossy(f.reason, reasonLossy));
    }
    AddKey(line, "device");
    line += std::to_string(f.device);
    AddKey(line, "inode");
    line += std::to_string(f.inode);
    AddKey(line, "kind");
    AddJsonText(line, KindName(f.kind));
    if (f.birth.valid) {
        AddKey(line, "birth");
        AddJsonText(line, Iso8601(f.birth));
    }
    if (f.protectedPlace) {
        AddKey(line, "protected");
        // Written bare, without quotes, as the reader expects a JSON literal. False is expressed
        // by leaving the key out.
        line += "true";
    }
    if (!f.crc32.empty()) {
        AddKey(line, "crc32");
        AddJsonText(line, f.crc32);
    }
    line += '}';
    return line;
}

namespace {

// `name` after `path`, with one separator between them, or alone after the
// empty path (the current folder).
void AppendName(std::string& path, std::string_view name) {
    if (path.empty())
        path.assign(name);
    else
        paths::Append(path, name);
}

} // namespace

std::string ReportRoot(const std::string& root) {
    // Rebuilt from the root part and the components that are not ".". For "./d" the "." is skipped
    // and "d" is set alone; for "." nothing is added and the text stays empty.
    std::string plain(paths::Root(root));
    bool dot = false, up = false;
    for (const std::string_view component : paths::Components(root)) {
        if (component == ".") {
            dot = true;
            continue;
        }
        up = up || component == "..";
        AppendName(plain, component);
    }
    // If the system cannot resolve the root, the textual form below is used, with its ".."
    // components kept.
    if (up)
        if (std::string resolved = platform::ResolvedPath(root); !resolved.empty())
            return resolved;
    // Without a "." the root is returned exactly as written, not as rebuilt, so ReportPath sees
    // equal texts and can use the folder unchanged.
    return dot ? plain : root;
}

std::string ReportPath(const std::string& root, const std::string& reportRoot, std::string_view folder,
                       std::string_view name) {
    // The root was kept as written, so the folder already begins as the report's paths should.
    if (reportRoot == root) {
        std::string path(folder);
        paths::Append(path, name);
        return path;
    }
    std::string path = reportRoot;
    // The folders below the root are names the walk listed: none is "." or "..".
    const std::string_view below = folder.substr(std::min(folder.size(), root.size()));
    // The root's own text is cut off by length and the rest is joined piece by piece to the new
    // root. With root "./d", report root "d" and folder "./d/x", the rest is "/x", and the name
    // "a.tmp" gives "d/x/a.tmp" where '/' is the separator.
    std::size_t start = 0;
    while (start < below.size()) {
        std::size_t end = start;
        while (end < below.size() && !paths::IsSeparator(below[end]))
            ++end;
        // Separators at the start or in a row give empty pieces, which are skipped. That also
        // makes it unimportant whether the root was written with a separator at its end.
        if (end > start)
            AppendName(path, below.substr(start, end - start));
        start = end + 1;
    }
    // With the root "." and a file right in it, `path` is still empty here, and the name stands
    // alone.
    AppendName(path, name);
    return path;
}

} // namespace fernwick
