// Collation keys from Windows itself: LCMapStringEx with LCMAP_SORTKEY, case
// ignored, as QCollator collates there. No ICU is built for Windows.
#include "CollationKeys.h"

#include <windows.h>

namespace fernwick {
namespace {

class cWindowsKeyMaker final : public cCollationKeyMaker {
public:
    // The C locale has no collation of its own: the invariant one stands in.
    explicit cWindowsKeyMaker(const QLocale& locale)
        : name_(locale == QLocale::c() ? std::wstring() : locale.bcp47Name().toStdWString()) {}

    bool Usable() const {
        const wchar_t probe[] = L"a";
        return ::LCMapStringEx(Name(), kFlags, probe, 1, nullptr, 0, nullptr, nullptr, 0) > 0;
    }

    std::unique_ptr<cCollationKeyMaker> Clone() const override { return std::make_unique<cWindowsKeyMaker>(*this); }

    uint32_t AppendKey(const QString& text, std::vector<uint8_t>& buffer) override {
        const std::size_t at = buffer.size();
        if (text.isEmpty()) { // the system takes no empty text
            buffer.push_back(0);
            return 1;
        }
        const auto* source = reinterpret_cast<const wchar_t*>(text.utf16());
        const int length = static_cast<int>(text.size());
        // A key takes a few bytes a character: try that much first, ask for the
        // exact room only when it was too little.
        int room = 16 + length * 6;
        for (;;) {
            buffer.resize(at + static_cast<std::size_t>(room));
            const int made = ::LCMapStringEx(Name(), kFlags, source, length,
                                             reinterpret_cast<wchar_t*>(buffer.data() + at), room, nullptr, nullptr, 0);
            if (made > 0) {
                buffer.resize(at + static_cast<std::size_t>(made));
                return static_cast<uint32_t>(made);
            }
            const int needed = ::GetLastError() == ERROR_INSUFFICIENT_BUFFER
                                   ? ::LCMapStringEx(Name(), kFlags, source, length, nullptr, 0, nullptr, nullptr, 0)
                                   : 0;
            if (needed <= room) { // a text the system cannot collate sorts first
                buffer.resize(at + 1);
                buffer[at] = 0;
                return 1;
            }
            room = needed;
        }
    }

private:
    static constexpr DWORD kFlags = LCMAP_SORTKEY | NORM_IGNORECASE;
    const wchar_t* Name() const { return name_.empty() ? LOCALE_NAME_INVARIANT : name_.c_str(); }

    std::wstring name_;
};

} // namespace

std::unique_ptr<cCollationKeyMaker> MakeCollationKeyMaker(const QLocale& locale) {
    auto maker = std::make_unique<cWindowsKeyMaker>(locale);
    return maker->Usable() ? std::move(maker) : nullptr;
}

} // namespace fernwick
