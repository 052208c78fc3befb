/*
 * Reads text catalogues of leftover kinds, line by line, into one list and joins the kinds'
 * patterns into a single filter. Each text goes through a Reading, which gathers kinds and
 * problems and hands them over at the end, so a broken catalogue adds no kinds but still reports
 * what is wrong. Kinds are merged by id, a later catalogue replacing an earlier one's kind, which
 * makes the order of loading matter. Failures become entries in the list of problems, and loading
 * goes on with the next file.
 */
#include "LeftoverKinds.h"

#include "LeftoverChecks.h"
#include "Paths.h"
#include "Pattern.h"
#include "SystemError.h"
#include "Platform.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <system_error>

namespace fernwick {
namespace {

namespace fs = std::filesystem;

// u8string gives UTF-8 on every platform, where string() on Windows would use the local code page.
// Its characters are char8_t in C++20, hence the cast.
std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// The result is a view into the caller's text. A carriage return is taken off the end only, which
// lets files with CRLF line ends read like the others.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

bool IsKindId(std::string_view id) {
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

// The limit of five characters is tested before stoi, so the number cannot overflow an int:
// "100000" fails by its length, "36501" by the range, and "007" is 7.
std::optional<int> Days(std::string_view text) {
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int days = std::stoi(std::string(text));
    return days <= 36500 ? std::optional<int>(days) : std::nullopt;
}

// Empty parts are kept for Value to report: "*.bak | *~" gives "*.bak" and "*~", while "*.bak|"
// gives "*.bak" and an empty pattern.
std::vector<std::string> SplitPatterns(std::string_view text) {
    std::vector<std::string> patterns;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = text.find('|', start);
        patterns.emplace_back(Trim(text.substr(start, bar == std::string_view::npos ? bar : bar - start)));
        if (bar == std::string_view::npos)
            return patterns;
        start = bar + 1;
    }
}

// One catalogue as it is read: its kinds, kept only when the whole of it reads.
class Reading {
public:
    explicit Reading(const std::string& file) : file_(file) {}

    void Line(int number, std::string_view line) {
        line = Trim(line);
        if (line.empty() || line.front() == '#')
            return;
        // Tested before the search for "=", so "kind = x" opens a kind with the bad id "= x" and
        // is not read as a key. A bare "kind" has an empty id, which Start reports.
        if (line.starts_with("kind ") || line.starts_with("kind\t") || line == "kind") {
            Finish();
            Start(number, Trim(line.substr(4)));
            return;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            Problem(number, "a line must be \"kind ID\" or \"KEY = VALUE\"");
            return;
        }
        if (!current_) {
            Problem(number,
                    "\"" + std::string(Trim(line.substr(0, equals))) + "\" stands before the first \"kind\" line");
            return;
        }
        Value(number, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    }

    // Closes the open kind, if there is one; the next "kind" line and Hand both call it. Required
    // keys are looked up in seen_ and not in the fields, because "check = none" leaves the field
    // empty though the key was given.
    void Finish() {
        if (!current_)
            return;
        LeftoverKind& kind = *current_;
        for (const char* key : {"name", "patterns", "check"})
            if (!seen_.contains(key))
                Problem(kind.line, "kind " + kind.id + " has no \"" + key + "\"");
        if (kind.reason.empty())
            kind.reason = kind.name;
        kinds_.push_back(std::move(kind));
        current_.reset();
        seen_.clear();
    }

    // The kinds that may be used, and what is wrong: none of the kinds when
    // the catalogue itself is wrong.
    void Hand(std::vector<LeftoverKind>& kinds, std::vector<CatalogueProblem>& problems) {
        // No "kind" line follows the last kind, so it is closed here, before the problems are
        // counted.
        Finish();
        problems.insert(problems.end(), problems_.begin(), problems_.end());
        if (!problems_.empty())
            return;
        for (auto& kind : kinds_) {
            // An unknown check costs only this kind, and an earlier catalogue's kind of the same
            // id then stays in use.
            if (!kind.check.empty() && !IsLeftoverCheck(kind.check)) {
                problems.push_back({file_, kind.line,
                                    "kind " + kind.id + " names the check \"" + kind.check +
                                        "\", which this program does not have: the kind is left out"});
                continue;
            }
            const auto same = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.id == kind.id; });
            // Replaced in place, so the kind keeps the earlier one's position in the list.
            if (same != kinds.end())
                *same = std::move(kind);
            else
                kinds.push_back(std::move(kind));
        }
    }

private:
    void Problem(int line, std::string why) { problems_.push_back({file_, line, std::move(why)}); }

    void Start(int number, std::string_view id) {
        if (!IsKindId(id))
            Problem(number, "a kind's id is of small letters, digits and \"-\": \"" + std::string(id) + "\" is not");
        else if (std::any_of(kinds_.begin(), kinds_.end(), [&](const auto& k) { return k.id == id; }))
            Problem(number, "kind " + std::string(id) + " is given twice");
        // Opened even when the id is wrong, so that the lines below it are checked as its keys and
        // not reported as standing before the first kind.
        current_.emplace();
        current_->id = id;
        current_->catalogue = file_;
        current_->line = number;
    }

    void Value(int number, std::string_view key, std::string_view value) {
        // The key is noted before its value is looked at, so a key with an empty or wrong value is
        // not reported by Finish as missing too.
        if (!seen_.insert(std::string(key)).second) {
            Problem(number, "\"" + std::string(key) + "\" is given twice for kind " + current_->id);
            return;
        }
        if (value.empty()) {
            Problem(number, "\"" + std::string(key) + "\" has no value");
            return;
        }
        LeftoverKind& kind = *current_;
        if (key == "name") {
            kind.name = value;
        } else if (key == "reason") {
            kind.reason = value;
        } else if (key == "check") {
            // An empty check means none is wanted; Hand does not look it up.
            kind.check = value == "none" ? std::string() : std::string(value);
        } else if (key == "min-age") {
            if (const auto days = Days(value))
                kind.minimumAgeDays = *days;
            else
                Problem(number,
                        "min-age is a whole number of days from 0 to 36500, not \"" + std::string(value) + "\"");
        } else if (key == "patterns") {
            kind.patterns = SplitPatterns(value);
            for (const auto& pattern : kind.patterns)
                if (pattern.empty() || CompiledPattern(pattern).NeverMatches())
                    Problem(number, "the pattern \"" + pattern + "\" matches no name");
        } else {
            // Forgotten again, so that a second use is reported as an unknown key and not as one
            // given twice.
            seen_.erase(std::string(key));
            Problem(number,
                    "\"" + std::string(key) + "\" is no key of a kind (name, patterns, check, min-age, reason)");
        }
    }

    std::string file_;
    std::vector<LeftoverKind> kinds_;
    std::optional<LeftoverKind> current_;
    std::set<std::string> seen_;
    std::vector<CatalogueProblem> problems_;
};

} // namespace

std::string Describe(const CatalogueProblem& problem) {
    return problem.file + (problem.line > 0 ? ":" + std::to_string(problem.line) : std::string()) + ": " + problem.why;
}

void cKindCatalogues::AddText(const std::string& file, std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3); // a byte-order mark, as Notepad writes one
    Reading reading(file);
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Blank lines and comments are counted too, so the numbers match those an editor shows.
        reading.Line(++number, text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    reading.Hand(kinds_, problems_);
}

void cKindCatalogues::AddFile(const std::string& path) {
    std::error_code ec;
    const fs::path p = paths::FilesystemPath(path);
    const auto size = fs::file_size(p, ec);
    if (ec) {
        problems_.push_back({path, 0, "cannot be read: " + ec.message()});
        return;
    }
    // Tested before the buffer of that size is made.
    if (size > kMostBytes) {
        problems_.push_back({path, 0, "cannot be read: it is bigger than a catalogue can be"});
        return;
    }
    // Binary, because the read below must yield exactly the size in bytes; text mode on Windows
    // would shorten CRLF and make it fail. A file that shrank in between fails as well, while an
    // empty one reads as a catalogue without kinds.
    std::ifstream in(p, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in || !in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        problems_.push_back({path, 0, "cannot be read"});
        return;
    }
    AddText(path, text);
}

void cKindCatalogues::AddFolder(const std::string& folder) {
    std::error_code ec;
    const fs::path p = paths::FilesystemPath(folder);
    // A folder that does not exist is no problem and adds nothing.
    if (!fs::exists(p, ec))
        return;
    std::vector<std::string> files;
    for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".kinds")
            files.push_back(Utf8(it->path()));
    if (ec) {
        problems_.push_back({folder, 0, "cannot be listed: " + ec.message()});
        return;
    }
    // Directory order is unspecified, and of two files giving the same id the later wins; sorting
    // makes "20-b.kinds" override "10-a.kinds" every time.
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        AddFile(file);
}

// The pointer is into the list itself, so adding another catalogue may invalidate it. Null when no
// kind has the id.
const LeftoverKind* cKindCatalogues::Find(std::string_view id) const {
    const auto it = std::find_if(kinds_.begin(), kinds_.end(), [&](const auto& k) { return k.id == id; });
    return it == kinds_.end() ? nullptr : &*it;
}

cKindPatterns::cKindPatterns(const std::vector<LeftoverKind>& kinds) : kinds_(kinds) {
    for (std::size_t k = 0; k < kinds_.size(); ++k)
        for (const auto& pattern : kinds_[k].patterns) {
            filter_ += (filter_.empty() ? "" : "|") + pattern;
            // One owner for each pattern, in the filter's order: kind 0 with "*.bak" and "*~" and
            // kind 1 with "core" give "*.bak|*~|core" and owners 0, 0, 1. A pattern's position
            // thus leads back to its kind.
            owners_.push_back(k);
        }
    // No kinds, no files: a list of one pattern that matches nothing, not
    // the scanner's "everything" of an empty filter.
    list_.Set(filter_.empty() ? "[" : filter_);
}

std::string ShippedCatalogueName() {
#ifdef _WIN32
    return "windows.kinds";
#else
    return "linux.kinds";
#endif
}

bool ShippedKindsByDefault() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

std::string ShippedCatalogueFolder(const std::string& programFolder) {
    return Utf8(
        (paths::FilesystemPath(programFolder) / paths::FilesystemPath(FERNWICK_KINDS_FROM_PROGRAM)).lexically_normal());
}

// Empty when there is no configuration folder, and LoadKindCatalogues then loads the shipped
// catalogue alone.
std::string OwnCatalogueFolder() {
    const std::string config = platform::UserConfigHome();
    if (config.empty())
        return config;
    return Utf8(paths::FilesystemPath(config) / "fernwick" / "kinds");
}

cKindCatalogues LoadKindCatalogues(const std::string& programFolder) {
    cKindCatalogues catalogues;
    // Loaded before the user's own folder, so that a kind there can replace a shipped one by using
    // its id.
    catalogues.AddFile(Utf8(paths::FilesystemPath(ShippedCatalogueFolder(programFolder)) / ShippedCatalogueName()));
    if (const std::string own = OwnCatalogueFolder(); !own.empty())
        catalogues.AddFolder(own);
    return catalogues;
}

} // namespace fernwick
