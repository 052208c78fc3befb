// Kinds of leftovers: files that a program leaves behind (a core dump, an
// editor's backup or swap file, what patch leaves) known by their names and
// then checked, so that what is offered is junk and not a file that only
// looks like one. The kinds are data, read at start from catalogues (the
// format is in docs/kinds.md); the checks a kind names are the program's own
// (LeftoverChecks.h).
#pragma once

#include "Pattern.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick {

struct LeftoverKind {
    std::string id;                    // unique among all catalogues: "vim-swap"
    std::string name;                  // shown to the user: "Vim swap file"
    std::vector<std::string> patterns; // in the scanner's pattern syntax (Pattern.h)
    std::string check;                 // a check of LeftoverChecks.h, or empty for none
    int minimumAgeDays = 0;            // a file written less long ago is not offered
    std::string reason;                // the phrase each file's reason starts with: "backup copy"
    std::string catalogue;             // where it was read, and from which line
    int line = 0;
};

// Something wrong with a catalogue: the file, the line (0 for the file as a
// whole) and why, in plain words.
struct CatalogueProblem {
    std::string file;
    int line = 0;
    std::string why;
};
// "FILE:LINE: WHY" (or "FILE: WHY"), for a message or a log.
std::string Describe(const CatalogueProblem& problem);

// Reads catalogues one after another. A catalogue that cannot be read, or that
// holds a line that cannot be understood, is left out whole, and each thing
// wrong with it is named; a kind that names a check this program does not
// have is left out alone. A kind with the id of one read before stands in for
// it (a catalogue of the administrator's own amends a shipped kind so).
class cKindCatalogues {
public:
    // Reads the catalogue text `text`, named `file` in problems.
    void AddText(const std::string& file, std::string_view text);
    // Reads the catalogue at `path` (UTF-8).
    void AddFile(const std::string& path);
    // Reads every catalogue "*.kinds" of `folder`, in the byte order of their
    // names; a folder that does not exist holds none, and is no problem.
    void AddFolder(const std::string& folder);

    const std::vector<LeftoverKind>& Kinds() const { return kinds_; }
    const std::vector<CatalogueProblem>& Problems() const { return problems_; }
    // The kind with the id `id`, or nullptr.
    const LeftoverKind* Find(std::string_view id) const;

    // A catalogue bigger than this is not read: it is no catalogue.
    static constexpr std::size_t kMostBytes = 1 << 20;

private:
    std::vector<LeftoverKind> kinds_;
    std::vector<CatalogueProblem> problems_;
};

// The patterns of a set of kinds as one pattern list, in the kinds' order,
// each pattern leading back to its kind. A file whose name matches several
// kinds is judged by the first of them: the list's first match.
class cKindPatterns {
public:
    explicit cKindPatterns(const std::vector<LeftoverKind>& kinds);

    // The patterns joined by "|": the filter of a scan for these kinds
    // (cScanDirectories::SetFilter), whose pattern indices KindOfPattern takes.
    const std::string& Filter() const { return filter_; }
    const PatternList& Patterns() const { return list_; }
    const std::vector<LeftoverKind>& Kinds() const { return kinds_; }
    // The index in Kinds() of the kind of the pattern at `index`.
    std::size_t KindIndexOfPattern(std::size_t index) const { return owners_[index]; }
    // The kind of the pattern at `index` of Filter(); nullptr beyond.
    const LeftoverKind* KindOfPattern(std::size_t index) const {
        return index < owners_.size() ? &kinds_[owners_[index]] : nullptr;
    }
    // The first kind one of whose patterns `name` matches, or nullptr.
    const LeftoverKind* FirstKind(std::string_view name) const { return KindOfPattern(list_.FirstMatch(name)); }

private:
    std::vector<LeftoverKind> kinds_;
    std::vector<std::size_t> owners_; // for each pattern, its kind's index
    std::string filter_;
    PatternList list_;
};

// What a scan that checks leftover kinds made of the files named like one
// kind: those it reported (and their bytes), and those it left out because the
// check found them no such leftover, written too recently for the kind, or
// unreadable.
struct KindTally {
    int64_t offered = 0;
    int64_t offeredBytes = 0;
    int64_t notLeftover = 0;
    int64_t tooRecent = 0;
    int64_t unreadable = 0;
    // Left out by the check itself: they only look like the kind by name, or
    // could not be read to tell.
    int64_t LookAlikes() const { return notLeftover + unreadable; }
};

// The catalogue shipped for this system ("linux.kinds" or "windows.kinds"):
// its path in the shipped catalogue folder of a program installed in
// `programFolder` (share/fernwick/kinds beside the program's bin folder; on
// Windows below the program's own folder).
std::string ShippedCatalogueName();
// Whether a scan looks for the shipped kinds when it is given no patterns: on
// Linux, where the default pattern list finds no junk a user could remove
// (and offers files that are not junk); not on Windows, whose default stays
// the default pattern list (DefaultPatterns.h).
bool ShippedKindsByDefault();
std::string ShippedCatalogueFolder(const std::string& programFolder);
// The folder of the administrator's own catalogues: $XDG_CONFIG_HOME/fernwick/kinds
// (~/.config/fernwick/kinds) on Linux, %APPDATA%\fernwick\kinds on Windows;
// empty when the configuration folder is not known.
std::string OwnCatalogueFolder();
// The shipped catalogue of this system, then the administrator's own.
cKindCatalogues LoadKindCatalogues(const std::string& programFolder);

} // namespace fernwick
