#include "Collation.h"

#include <QCollator>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>

#if FERNWICK_HAVE_COLLATION_KEYS
#include "CollationKeys.h"
#endif

namespace fernwick {
namespace {

// The ranks of items 0..count-1 once `order` holds them sorted; `same(a, b)`
// tells neighbours the collation holds equal.
template <typename Same>
std::vector<uint32_t> RanksFromOrder(const std::vector<uint32_t>& order, Same same, uint32_t& ranks) {
    std::vector<uint32_t> rank(order.size(), 0);
    uint32_t r = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k > 0 && !same(order[k - 1], order[k]))
            ++r;
        rank[order[k]] = r;
    }
    ranks = order.empty() ? 0 : r + 1;
    return rank;
}

#if FERNWICK_HAVE_COLLATION_KEYS

// One text's key: the first eight bytes as a number, which settles nearly
// every comparison without a look into the buffer.
struct Key {
    uint64_t prefix;
    const uint8_t* bytes; // an offset into its part's buffer until all are made
    uint32_t length;      // the terminating zero included
    uint32_t item;
};

// Makes the keys of items [first, last) into `keys` and `buffer`; the keys'
// `bytes` hold offsets into `buffer` for now.
void MakeKeys(cCollationKeyMaker& maker, std::size_t first, std::size_t last,
              const std::function<QString(std::size_t)>& text, std::vector<Key>& keys, std::vector<uint8_t>& buffer) {
    buffer.reserve((last - first) * 32);
    for (std::size_t i = first; i < last; ++i) {
        const std::size_t offset = buffer.size();
        const uint32_t length = maker.AppendKey(text(i), buffer);
        uint64_t prefix = 0;
        for (uint32_t b = 0; b < 8; ++b)
            prefix = (prefix << 8) | (b < length ? buffer[offset + b] : 0);
        keys[i] = {prefix, reinterpret_cast<const uint8_t*>(offset), length, static_cast<uint32_t>(i)};
    }
}

bool KeyRanks(const QLocale& locale, std::size_t count, const std::function<QString(std::size_t)>& text,
              std::vector<uint32_t>& rank, uint32_t& ranks) {
    const std::unique_ptr<cCollationKeyMaker> maker = MakeCollationKeyMaker(locale);
    if (!maker)
        return false;
    // Making the keys is most of the work: a large list is split between two
    // threads, each with a maker of its own.
    std::vector<Key> keys(count);
    constexpr std::size_t kSplitFrom = 50000;
    const bool split = count >= kSplitFrom && std::thread::hardware_concurrency() > 1;
    const std::size_t half = split ? count / 2 : count;
    std::vector<uint8_t> buffers[2];
    std::thread other;
    const std::unique_ptr<cCollationKeyMaker> second = split ? maker->Clone() : nullptr;
    if (second)
        other = std::thread([&] { MakeKeys(*second, half, count, text, keys, buffers[1]); });
    MakeKeys(*maker, 0, half, text, keys, buffers[0]);
    if (other.joinable())
        other.join();
    else if (half < count)
        MakeKeys(*maker, half, count, text, keys, buffers[1]);
    for (std::size_t i = 0; i < count; ++i)
        keys[i].bytes = buffers[i < half ? 0 : 1].data() + reinterpret_cast<std::uintptr_t>(keys[i].bytes);
    // Keys hold no zero byte but their last, so comparing the common length
    // orders a key before the longer ones it begins.
    const auto compare = [](const Key& a, const Key& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix ? -1 : 1;
        if (a.length <= 8 || b.length <= 8)
            return 0;
        return std::memcmp(a.bytes + 8, b.bytes + 8, std::min(a.length, b.length) - 8);
    };
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        const int c = compare(a, b);
        return c != 0 ? c < 0 : a.item < b.item;
    });
    rank.assign(count, 0);
    uint32_t r = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (k > 0 && compare(keys[k - 1], keys[k]) != 0)
            ++r;
        rank[keys[k].item] = r;
    }
    ranks = count == 0 ? 0 : r + 1;
    return true;
}

#endif

} // namespace

std::vector<uint32_t> CollationRanks(const QLocale& locale, std::size_t count,
                                     const std::function<QString(std::size_t)>& text, uint32_t& ranks) {
#if FERNWICK_HAVE_COLLATION_KEYS
    std::vector<uint32_t> rank;
    if (KeyRanks(locale, count, text, rank, ranks))
        return rank;
#endif
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        keys.push_back(collator.sortKey(text(i)));
    std::vector<uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = static_cast<uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a].compare(keys[b]) < 0; });
    return RanksFromOrder(
        order, [&](uint32_t a, uint32_t b) { return keys[a].compare(keys[b]) == 0; }, ranks);
}

} // namespace fernwick
