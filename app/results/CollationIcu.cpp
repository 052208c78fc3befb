// Collation keys through ICU, set up as QCollator sets up its collator where
// Qt collates through ICU.
#include "CollationKeys.h"

#include <unicode/ucol.h>
#include <unicode/uvernum.h>

namespace fernwick {
namespace {

// Owns one ICU collator. A null collator_ marks a maker that could not be opened or cloned; both
// places that hand makers out test Usable() first, so AppendKey relies on a collator being there.
class cIcuKeyMaker final : public cCollationKeyMaker {
public:
    explicit cIcuKeyMaker(const QLocale& locale) {
        UErrorCode status = U_ZERO_ERROR;
        // The C locale has no collation of its own: the root collation stands in.
        const QByteArray name = locale == QLocale::c() ? QByteArray() : locale.bcp47Name().replace('-', '_').toLatin1();
        collator_ = ucol_open(name.constData(), &status);
        // U_FAILURE passes over warnings, so a locale for which ICU falls back to a parent's or
        // the root rules still gives a usable maker.
        if (U_FAILURE(status)) {
            collator_ = nullptr;
            return;
        }
        // As QCollator sets up its collator: normalised, secondary strength
        // (accents count, case does not), digits as text, punctuation counted.
        ucol_setAttribute(collator_, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        ucol_setAttribute(collator_, UCOL_STRENGTH, UCOL_SECONDARY, &status);
        // With digits as text, "file10" sorts before "file2", because 1 comes before 2.
        ucol_setAttribute(collator_, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
        // If punctuation were shifted instead, this strength would drop it and "a-b" would get the
        // same key as "ab".
        ucol_setAttribute(collator_, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    }
    ~cIcuKeyMaker() override {
        if (collator_)
            ucol_close(collator_);
    }
    // Each copy needs a collator of its own, since both destructors close theirs. A failed clone
    // leaves null, which Clone() turns into a null maker.
    cIcuKeyMaker(const cIcuKeyMaker& other) {
        UErrorCode status = U_ZERO_ERROR;
#if U_ICU_VERSION_MAJOR_NUM >= 71
        collator_ = other.collator_ ? ucol_clone(other.collator_, &status) : nullptr;
#else
        collator_ = other.collator_ ? ucol_safeClone(other.collator_, nullptr, nullptr, &status) : nullptr;
#endif
        if (U_FAILURE(status))
            collator_ = nullptr;
    }
    cIcuKeyMaker& operator=(const cIcuKeyMaker&) = delete;
    bool Usable() const { return collator_ != nullptr; }

    std::unique_ptr<cCollationKeyMaker> Clone() const override {
        auto copy = std::make_unique<cIcuKeyMaker>(*this);
        return copy->Usable() ? std::move(copy) : nullptr;
    }

    // The first guess is 16 bytes plus 4 per UTF-16 unit, so 56 for a 10-unit name. ICU returns
    // the full length needed, ending zero included, even when the key did not fit; a second pass
    // then has exactly that room. Bytes before `at` belong to earlier keys and stay as they are.
    uint32_t AppendKey(const QString& text, std::vector<uint8_t>& buffer) override {
        const std::size_t at = buffer.size();
        std::size_t room = 16 + static_cast<std::size_t>(text.size()) * 4;
        for (;;) {
            buffer.resize(at + room);
            const int32_t needed =
                ucol_getSortKey(collator_, reinterpret_cast<const UChar*>(text.utf16()),
                                static_cast<int32_t>(text.size()), buffer.data() + at, static_cast<int32_t>(room));
            // No key could be made. The lone zero keeps the promise of one ending zero and sorts
            // before every longer key.
            if (needed <= 0) {
                buffer.resize(at + 1);
                buffer[at] = 0;
                return 1;
            }
            if (static_cast<std::size_t>(needed) <= room) {
                buffer.resize(at + static_cast<std::size_t>(needed));
                return static_cast<uint32_t>(needed);
            }
            room = static_cast<std::size_t>(needed);
        }
    }

private:
    UCollator* collator_ = nullptr;
};

} // namespace

std::unique_ptr<cCollationKeyMaker> MakeCollationKeyMaker(const QLocale& locale) {
    auto maker = std::make_unique<cIcuKeyMaker>(locale);
    return maker->Usable() ? std::move(maker) : nullptr;
}

} // namespace fernwick
