// The checks of leftover kinds (LeftoverKinds.h): each decides, from a file
// whose name matched a kind and from the entries beside it, whether it is the
// leftover its name says, and gives the reason in one plain line. A check
// reads at most kMostBytes of the file, through cFoundFileReader: the file
// the scan found and nothing else (no link followed, no fifo waited for). A
// file that cannot be read is not offered, and its verdict says why.
#pragma once

#include "FoundFileReader.h"
#include "LeftoverKinds.h"
#include "FoundIdentity.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick {

// A file a scan found, as cScanDirectories reports it: the scan's root, the
// file's folder, its name and its identity (CurrentFileIdentity, whose last
// write the kind's minimum age is measured from).
struct FoundLeftover {
    std::string root, folder, name;
    FoundIdentity identity;
};

enum class Verdict {
    Offered,     // it is the leftover its name says
    NotLeftover, // it only looks like one by its name
    TooRecent,   // written less than the kind's minimum age ago
    Unreadable,  // it could not be read or looked at: not offered
};

struct CheckVerdict {
    Verdict verdict = Verdict::NotLeftover;
    // Offered: why it is junk ("backup copy: notes.txt is beside it"); else
    // why it is not offered.
    std::string reason;
};

// The checks a catalogue may name ("elf-core", "vim-swap", ...), in the order
// docs/kinds.md describes them.
std::vector<std::string_view> LeftoverCheckNames();
bool IsLeftoverCheck(std::string_view name);

class cLeftoverChecker {
public:
    cLeftoverChecker();

    // Whether `file`, whose name matched one of `kind`'s patterns, is that
    // kind of leftover.
    CheckVerdict Check(const LeftoverKind& kind, const FoundLeftover& file);

    // The folder of the files checked next is `open`, held by the caller
    // (cFoundFileReader::SetReached).
    void SetFolder(const std::string& root, const std::string& folder, const platform::Folder& open) {
        reader_.SetReached(root, folder, open);
    }

    // What a check reads of a file at most.
    static constexpr std::size_t kMostBytes = 8192;

    // The time ages are measured to, in seconds since 1970 (UTC); the clock's
    // time when not set.
    void SetNow(int64_t seconds) { now_ = seconds; }
    // Whether a process runs on this computer, and this computer's name; the
    // system's answers when not set.
    void SetProcessProbe(std::function<bool(uint32_t pid, bool& running)> probe) { probe_ = std::move(probe); }
    void SetHostName(std::string host) { host_ = std::move(host); }

    struct Context;

private:
    cFoundFileReader reader_;
    int64_t now_ = 0;
    std::string host_;
    std::function<bool(uint32_t, bool&)> probe_;
};

} // namespace fernwick
