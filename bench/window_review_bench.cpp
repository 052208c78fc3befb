// Reviewing a million rows in the Result list: sorting by each column both
// ways, bringing 100 rows back into the sorted list (an undo), and ticking the rows of one folder and of one pattern from the context
// menu's actions.
//
//   window_review_bench [--rows N] [--rounds N]
//
// Fills the window's found-file store with N rows (default 1,000,000) named as
// bench/found_tree.h names them (a sixth outside ASCII, ten thousand files to a
// folder group, a hundred to a folder), three patterns among them, and shows
// them in a Result list of the window's own kind (QTableView over
// FoundFilesModel), on screen: run it with QT_QPA_PLATFORM=offscreen or under
// Xvfb. Each step is timed from the call to the list repainted (the events
// that the step posted are run). Reports the median of the rounds, the
// memory the rows take, each step's peak over the memory it starts with, and
// the process's VmHWM.
#include "FoundFilesModel.h"
#include "window_bench_support.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <array>
#include <cstdio>
#include <string>

using namespace fernwick;
using namespace fernwick::bench;

namespace {

constexpr std::array<const char*, 12> kWords = {"report", "draft",  "cache",     "session", "résumé", "backup",
                                                "export", "Straße", "thumbnail", "setup",   "写真",   "index"};

std::string Number(uint64_t n, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llu", width, static_cast<unsigned long long>(n));
    return buf;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    long long rows = 1000000;
    int rounds = 3;
    const QStringList args = QApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--rows"))
            rows = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = args[i + 1].toInt();
        else {
            std::fprintf(stderr, "usage: window_review_bench [--rows N] [--rounds N]\n");
            return 2;
        }
    }
    const long startKiB = ResidentKiB();
    FoundFiles store;
    store.SetPatterns({"*.TMP", "*.BAK", "*.OLD"});
    const char* const endings[] = {".tmp", ".bak", ".old"};
    for (long long i = 0; i < rows; ++i) {
        const uint64_t leaf = static_cast<uint64_t>(i) / 100;
        const std::string folder =
            "/bench/g" + Number(leaf / 100, 3) + "/folder-" + kWords[leaf % kWords.size()] + " " + Number(leaf, 5);
        // Serial numbers in a scattered order, so that no column comes sorted.
        const uint64_t serial = (static_cast<uint64_t>(i) * 7919) % static_cast<uint64_t>(rows);
        const std::string name =
            std::string(kWords[serial % kWords.size()]) + "_" + Number(serial, 7) + endings[serial % 3];
        store.Append("/bench", folder, name, static_cast<int64_t>(serial % 100000),
                     FoundIdentity{1, static_cast<uint64_t>(i), 32, {}}, static_cast<uint16_t>(serial % 3),
                     TimeStamp{1700000000 + static_cast<int64_t>(i), 0, true});
    }
    FoundFilesModel model(store, FoundFilesModel::Layout::Results);
    model.SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    model.Flush();
    QTableView view;
    view.setModel(&model);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 4);
    view.setSortingEnabled(true);
    view.resize(430, 235);
    view.show();
    WaitUntil([] { return false; }, 200);
    const long shownKiB = PeakKiB();
    std::printf("memory: %.1f MiB at start, %.1f MiB peak with the rows shown: %.1f bytes a row\n", startKiB / 1024.0,
                shownKiB / 1024.0, (shownKiB - startKiB) * 1024.0 / static_cast<double>(rows));
    // Each step's own peak, over what the process holds when it begins: the
    // peak is set back to the resident memory first (Linux: clear_refs 5).
    const auto resetPeak = [] {
#ifdef __GLIBC__
        // What the last step freed goes back first, so that a step's peak is
        // counted from what the rows and the view hold.
        malloc_trim(0);
#endif
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
    };

    const auto timed = [&](const char* what, const std::function<void()>& step) {
        std::vector<double> ms;
        resetPeak();
        const long before = ResidentKiB();
        for (int r = 0; r < rounds; ++r) {
            const auto start = Clock::now();
            step();
            QCoreApplication::processEvents();
            view.viewport()->repaint();
            ms.push_back(Millis(Clock::now() - start));
        }
        std::printf("%-28s %8.0f ms (median of %d)  peak %+6.1f MiB (%5.1f bytes a row) over %.1f MiB\n", what,
                    Median(ms), rounds, (PeakKiB() - before) / 1024.0,
                    (PeakKiB() - before) * 1024.0 / static_cast<double>(rows), before / 1024.0);
        std::fflush(stdout);
    };
    const char* const columns[] = {"size", "name", "path", "pattern"};
    for (int c = 0; c < 4; ++c) {
        timed((std::string("sort by ") + columns[c] + " up").c_str(),
              [&] { view.sortByColumn(c, Qt::AscendingOrder); });
        timed((std::string("sort by ") + columns[c] + " down").c_str(),
              [&] { view.sortByColumn(c, Qt::DescendingOrder); });
    }
    // An undo of 100 files into the list sorted by name: each comes to its
    // place, and the million rows keep theirs.
    view.sortByColumn(1, Qt::AscendingOrder);
    long long restored = 0;
    timed("100 rows back, in order", [&] {
        for (int k = 0; k < 100; ++k, ++restored)
            store.Append("/bench", "/bench/restored", "restored_" + Number(static_cast<uint64_t>(restored), 7) + ".tmp",
                         static_cast<int64_t>(restored), FoundIdentity{2, static_cast<uint64_t>(restored), 32, {}});
        model.FlushInOrder();
    });
    const std::size_t anchor = model.StoreRow(static_cast<int>(rows / 2));
    timed("tick this folder", [&] {
        model.SetChecked([](std::size_t) { return true; }, false);
        model.SetChecked([&](std::size_t r) { return store.SameFolder(r, anchor); }, true);
    });
    const uint16_t pattern = store.PatternOf(anchor);
    timed("tick this pattern", [&] {
        model.SetChecked([](std::size_t) { return true; }, false);
        model.SetChecked([&](std::size_t r) { return store.PatternOf(r) == pattern; }, true);
    });
    const std::size_t byPattern = model.CheckedCount();
    timed("untick all", [&] { model.SetChecked([](std::size_t) { return true; }, false); });
    std::printf("rows %lld, ticked by pattern %zu, VmHWM %ld MiB\n", rows, byPattern, PeakKiB() / 1024);
    return 0;
}
