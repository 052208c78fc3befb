// The scanner's one record of the directory entry read last. The name and kind
// come with the listing; the rest (size, times, permissions) is read only when
// someone asks, through the folder that listed the entry.
#pragma once

#ifndef FERNWICK_SCANNER_INTERNAL
#error "CurrentEntry.h is private to the scanner library; cScanDirectories.h tells about the current entry"
#endif

#include "platform/Platform.h"

#include <string>
#include <string_view>

namespace fernwick {

class CurrentEntry {
public:
    void Set(std::string_view name, fernwick::Kind kind, const platform::Folder* folder);
    void SetDetails(const platform::EntryStat& stat) {
        stat_ = stat;
        folder_ = nullptr;
    }
    // Reads the details now, so that the record no longer needs its folder.
    void Settle() const { (void)Details(); }

    bool Any() const { return any_; }
    const std::string& Name() const { return name_; }
    fernwick::Kind Kind() const { return kind_; }
    const platform::Folder* Folder() const { return folder_; }
    void Rebind(const platform::Folder* folder) { folder_ = folder; }

    const platform::EntryStat& Details() const {
        if (folder_) {
            folder_->Stat(name_, stat_);
            folder_ = nullptr;
        }
        return stat_;
    }

    uint32_t Attributes() const {
        if (!any_)
            return 0;
        const auto& d = Details();
        return d.valid ? d.attributes : platform::AttributesFromKind(name_, kind_);
    }

private:
    std::string name_;
    fernwick::Kind kind_ = fernwick::Kind::Unknown;
    mutable const platform::Folder* folder_ = nullptr;
    mutable platform::EntryStat stat_;
    bool any_ = false;
};

} // namespace fernwick
