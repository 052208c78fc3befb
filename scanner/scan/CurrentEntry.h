// The scanner's one record of the directory entry read last. The name and kind
// come with the listing; the rest (size, times, permissions) is read only when
// someone asks, through the folder that listed the entry.
#pragma once

#ifndef FERNWICK_SCANNER_INTERNAL
#error "CurrentEntry.h is private to the scanner library; cScanDirectories.h tells about the current entry"
#endif

#include "FoundIdentity.h"
#include "Platform.h"

#include <cstring>
#include <string>
#include <string_view>

namespace fernwick {

class CurrentEntry {
public:
    // Runs for every entry of a walk: the name goes into a buffer that only
    // ever grows, and the details of before are cleared only when they are
    // read (Details), which most entries never are.
    void Set(std::string_view name, fernwick::Kind kind, const platform::Folder* folder) {
        if (name.size() > name_.size())
            Grow(name.size());
        if (!name.empty())
            std::memcpy(name_.data(), name.data(), name.size());
        size_ = name.size();
        kind_ = kind;
        folder_ = folder;
        if (!folder)
            stat_ = {};
        any_ = true;
    }
    void SetDetails(const platform::EntryStat& stat) {
        stat_ = stat;
        folder_ = nullptr;
    }
    // Reads the details now, so that the record no longer needs its folder.
    void Settle() const { (void)Details(); }

    bool Any() const { return any_; }
    std::string_view Name() const { return {name_.data(), size_}; }
    fernwick::Kind Kind() const { return kind_; }
    const platform::Folder* Folder() const { return folder_; }
    void Rebind(const platform::Folder* folder) { folder_ = folder; }

    const platform::EntryStat& Details() const {
        if (folder_) {
            stat_ = {};
            folder_->Stat(Name(), stat_);
            folder_ = nullptr;
        }
        return stat_;
    }

    uint32_t Attributes() const {
        if (!any_)
            return 0;
        const auto& d = Details();
        return d.valid ? d.attributes : platform::AttributesFromKind(Name(), kind_);
    }

    // What tells the entry apart from one that may later stand under its
    // name, with its size and last write: what a removal checks, and what
    // a leftover's check reads the file by.
    FoundIdentity Identity() const;

private:
    void Grow(std::size_t size);

    // The name is name_[0, size_); the rest of name_ is room for longer ones.
    std::string name_;
    std::size_t size_ = 0;
    fernwick::Kind kind_ = fernwick::Kind::Unknown;
    mutable const platform::Folder* folder_ = nullptr;
    mutable platform::EntryStat stat_;
    bool any_ = false;
};

} // namespace fernwick
