// Collation keys of texts: byte strings that compare, byte by byte, as the texts
// compare in a locale's collation with case ignored. Two makers stand behind
// this: ICU's (where Qt itself collates through ICU) and the system's own on
// Windows (LCMapStringEx with LCMAP_SORTKEY). CMake builds the one that fits.
#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace fernwick {

class cCollationKeyMaker {
public:
    virtual ~cCollationKeyMaker() = default;

    // Appends the key of `text` to `buffer`, ended by one zero byte that is the
    // key's only zero; returns its length, the zero included.
    virtual uint32_t AppendKey(const QString& text, std::vector<uint8_t>& buffer) = 0;

    // A maker of the same setting, for another thread; null if none could be made.
    virtual std::unique_ptr<cCollationKeyMaker> Clone() const = 0;
};

// The maker for `locale`, or null where none is built in or the locale has no
// collation that it knows.
std::unique_ptr<cCollationKeyMaker> MakeCollationKeyMaker(const QLocale& locale);

} // namespace fernwick
