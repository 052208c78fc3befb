// The name sort of the Result list without the list: the collation ranks of N
// file names (default 1,000,000) in the user's locale, case ignored, as a click
// on the name column asks for them. On Linux the keys come from ICU, on
// Windows from the system (LCMapStringEx); run there under Wine.
//   collation_bench [--rows N] [--rounds N] [--locale NAME]
#include "Collation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    long long rows = 1000000;
    int rounds = 5;
    QLocale locale = QLocale::system();
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--rows"))
            rows = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--locale"))
            locale = QLocale(args[i + 1]);
    }
    // Names as a disk has them: words, digits, mixed case, a few accents,
    // in a scattered order.
    const char* const words[] = {"Report", "backup", "~WRL", "Übersicht", "draft", "FILE", "setup", "Thumbs", "élan"};
    const char* const endings[] = {".tmp", ".old", ".bak", ".chk", ".dmp", ".$$$"};
    std::vector<QString> names;
    names.reserve(static_cast<std::size_t>(rows));
    unsigned long long x = 88172645463325252ull;
    for (long long i = 0; i < rows; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        names.push_back(QString::fromUtf8(words[x % 9]) + QString::number(x % 100000) +
                        QString::fromLatin1(endings[(x >> 20) % 6]));
    }
    std::vector<double> seconds;
    for (int r = 0; r < rounds; ++r) {
        uint32_t ranks = 0;
        const auto start = std::chrono::steady_clock::now();
        const auto rank = fernwick::CollationRanks(
            locale, names.size(), [&](std::size_t i) { return names[i]; }, ranks);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (rank.size() != names.size() || ranks == 0)
            return 1;
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("%lld names, locale %s: min %.3f s, median %.3f s, max %.3f s over %d rounds\n", rows,
                locale.name().toUtf8().constData(), seconds.front(), seconds[seconds.size() / 2], seconds.back(),
                rounds);
    return 0;
}
