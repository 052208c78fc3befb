/*
 * Loads the leftover-kind catalogues, narrows them to the kinds asked for, and prints them as a
 * table. Loading comes first: the selection works on a catalogue set passed in by the caller,
 * while the table loads its own. Problems found while loading become warnings on standard error
 * and the set is returned regardless, so a caller may get fewer kinds than expected, or none. An
 * unknown id, by contrast, makes the selection return nothing at all.
 */
#include "Kinds.h"

#include "Output.h"
#include "ProgramArguments.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

namespace fernwick::cli {

fernwick::cKindCatalogues Catalogues() {
    const std::string folder = fernwick::ProgramFolder();
    fernwick::cKindCatalogues catalogues;
    if (!folder.empty()) {
        catalogues = fernwick::LoadKindCatalogues(folder);
    } else {
        std::fputs("fernwick-scan: warning: the program's own folder is not known: the catalogue of leftover kinds "
                   "shipped with it cannot be found\n",
                   stderr);
        // Both folders can be unknown; the set then stays empty and is still returned.
        if (const std::string own = fernwick::OwnCatalogueFolder(); !own.empty())
            catalogues.AddFolder(own);
    }
    std::vector<std::string> files;
    for (const auto& problem : catalogues.Problems()) {
        std::fprintf(stderr, "fernwick-scan: warning: %s\n", fernwick::Describe(problem).c_str());
        // One file can have several problems; keeping its name once gives at most one closing
        // warning per file below.
        if (std::find(files.begin(), files.end(), problem.file) == files.end())
            files.push_back(problem.file);
    }
    const auto& kinds = catalogues.Kinds();
    // A file that still contributed at least one kind gets no second warning. The match relies on
    // a problem and a kind spelling the file's name identically.
    for (const auto& file : files)
        if (std::none_of(kinds.begin(), kinds.end(), [&](const auto& kind) { return kind.catalogue == file; }))
            std::fprintf(stderr, "fernwick-scan: warning: %s: its kinds are left out\n", file.c_str());
    return catalogues;
}

// The kinds that --kinds names, in the catalogues' order (a name that
// several kinds match is judged by the first), or every kind for "all" and
// by default. Nothing, and the id named, for an id that no catalogue holds.
std::optional<std::vector<fernwick::LeftoverKind>> ChosenKinds(const Options& o,
                                                               const fernwick::cKindCatalogues& catalogues) {
    const auto& given = o.kinds;
    // "all" anywhere in the list wins, so an unknown id beside it goes unreported.
    if (given.empty() || std::find(given.begin(), given.end(), "all") != given.end())
        return catalogues.Kinds();
    for (const auto& id : given)
        if (!catalogues.Find(id)) {
            std::fprintf(stderr,
                         "fernwick-scan: --kinds %s: no catalogue holds this kind (--list-kinds lists the kinds "
                         "known)\nTry 'fernwick-scan --help' for more information.\n",
                         id.c_str());
            return std::nullopt;
        }
    std::vector<fernwick::LeftoverKind> chosen;
    // Walking the catalogues rather than the given ids keeps judging order, and an id given twice
    // adds nothing twice.
    for (const auto& kind : catalogues.Kinds())
        if (std::find(given.begin(), given.end(), kind.id) != given.end())
            chosen.push_back(kind);
    return chosen;
}

// --list-kinds: a table of the kinds known, in the order a name is judged
// by them, each with the catalogue and line it was read from.
int ListKinds() {
    const fernwick::cKindCatalogues catalogues = Catalogues();
    std::vector<std::array<std::string, 6>> rows = {{"kind", "min age", "check", "name", "patterns", "catalogue"}};
    for (const auto& kind : catalogues.Kinds()) {
        std::string patterns;
        for (const auto& pattern : kind.patterns)
            patterns += (patterns.empty() ? "" : "|") + pattern;
        const std::string age = std::to_string(kind.minimumAgeDays) + (kind.minimumAgeDays == 1 ? " day" : " days");
        rows.push_back({kind.id, age, kind.check.empty() ? std::string("none") : kind.check, kind.name, patterns,
                        kind.catalogue + ":" + std::to_string(kind.line)});
    }
    // Widths are in bytes and include the heading row, so "7 days" (6) under "min age" (7) is
    // followed by at least 7 - 6 + 2 = 3 spaces.
    std::array<std::size_t, 6> widths{};
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    std::string text;
    for (const auto& row : rows) {
        // The last column is left unpadded, so lines carry no trailing spaces.
        for (std::size_t i = 0; i + 1 < row.size(); ++i)
            text += row[i] + std::string(widths[i] - row[i].size() + 2, ' ');
        text += row.back() + '\n';
    }
    if (!Emit(text.data(), text.size(), true))
        return RunStatus(true);
    return 0;
}

} // namespace fernwick::cli
