// A scan from the window against fernwick-scan, over one tree in which every
// file is found.
//
//   window_scan_bench TREE --scan FERNWICK_SCAN [--rounds N] [--files N] [--threads N] [--without-rows]
//
// Builds the main window, shows it on its Scan page (run it with
// QT_QPA_PLATFORM=offscreen: the views paint into the offscreen window's
// backing store as on a screen), puts TREE in the search path and, after one
// untimed run of fernwick-scan to bring the tree into the cache, runs N rounds
// (default 3) of: fernwick-scan TREE with its output to /dev/null, then a scan
// from the window started with a click on "Scan".
//
// The window's pump passes over the pending events between directory entries,
// and timers only fire inside those passes: a 1 ms timer running through the
// scan fires once per pass, so the gaps between its firings are the gaps
// between passes, the times the window did not answer. Its peak memory is the
// process's VmHWM, the whole window with a million rows in both lists included.
// "Beyond" is that peak over the memory with the window shown, a found file's
// share of it; "Arenas" says where glibc's allocator holds the memory at the
// end, in the main thread's arena or in those of other threads (the walk's
// read-ahead, Qt's), which keep what is freed in them.
// With --files N the benchmark checks that both found N files. --without-rows
// turns off "Show Files in Listview" (a fixed scan setting) first: the walk, the
// counters and the pump alone, to tell the cost of the lists from the rest.
// --threads N sets the window's Threads box and gives fernwick-scan the same
// (default: left to the scanner, as both start).
#include "Form1.h"
#include "window_bench_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QTableView>
#include <QWindow>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

using namespace fernwick;
using namespace fernwick::bench;

namespace {

struct Options {
    std::string tree;
    std::string scan;
    int rounds = 3;
    long long files = -1;
    int threads = 0; // left to the scanner
    bool withoutRows = false;
};

bool ParseNumber(const char* text, long long& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end;
}

bool Parse(const QStringList& args, Options& o) {
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QByteArray a = args[i].toLocal8Bit();
        const bool hasValue = i + 1 < args.size();
        long long n = 0;
        if (a == "--scan" && hasValue) {
            o.scan = args[++i].toLocal8Bit().toStdString();
        } else if (a == "--rounds" && hasValue && ParseNumber(args[++i].toLocal8Bit().constData(), n) && n > 0) {
            o.rounds = static_cast<int>(n);
        } else if (a == "--files" && hasValue && ParseNumber(args[++i].toLocal8Bit().constData(), n) && n >= 0) {
            o.files = n;
        } else if (a == "--threads" && hasValue && ParseNumber(args[++i].toLocal8Bit().constData(), n) && n > 0) {
            o.threads = static_cast<int>(n);
        } else if (a == "--without-rows") {
            o.withoutRows = true;
        } else if (!a.startsWith('-') && o.tree.empty()) {
            o.tree = a.toStdString();
        } else {
            return false;
        }
    }
    return !o.tree.empty() && !o.scan.empty();
}

// Counts the paint events of a widget: the list really draws during the scan.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A moment in the scan: a pass of the pump, or the click and its return.
struct Moment {
    Clock::time_point time;
    double cpu = 0;        // this process's processor time so far
    std::size_t found = 0; // rows in the window's store
};

// The stretch between two moments, for the longest of them.
struct Gap {
    double ms = 0;
    double cpuMs = 0;
    std::size_t foundBefore = 0, foundAfter = 0;
};

struct WindowRun {
    double wall = 0;
    double cpu = 0;
    std::size_t found = 0;
    int listRows = 0;
    int paints = 0;
    std::vector<double> gaps; // ms between passes, the click and the return included as ends
    std::vector<Gap> longest; // the longest few, longest first
    double firstGap = 0;      // click to the first pass
    double lastGap = 0;       // the last pass to the click's return
    double afterScan = 0;     // the first pass over the events once the scan is over
};

WindowRun ScanFromWindow(Form1& form) {
    auto* scan = form.findChild<QPushButton*>(QStringLiteral("Command8"));
    auto* list = form.findChild<QTableView*>(QStringLiteral("ListView2"));
    PaintCounter counter;
    list->viewport()->installEventFilter(&counter);

    // The processor time and the rows found are taken with each pass, so that a
    // long gap can be told apart: the window's own work (its processor time
    // grew as much as the clock), or the machine's other work (it did not).
    std::vector<Moment> moments;
    moments.reserve(1 << 20);
    auto now = [&form] { return Moment{Clock::now(), CpuSeconds(), form.Found().Size()}; };
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] { moments.push_back(now()); });
    tick.start();

    WindowRun run;
    moments.push_back(now());
    scan->click(); // returns when the walk is over
    moments.push_back(now());
    tick.stop();
    run.wall = Seconds(moments.back().time - moments.front().time);
    run.cpu = moments.back().cpu - moments.front().cpu;
    const auto settleStart = Clock::now();
    QCoreApplication::processEvents();
    run.afterScan = Millis(Clock::now() - settleStart);

    std::vector<Gap> gaps;
    for (std::size_t i = 1; i < moments.size(); ++i) {
        const Moment& a = moments[i - 1];
        const Moment& b = moments[i];
        gaps.push_back({Millis(b.time - a.time), (b.cpu - a.cpu) * 1000, a.found, b.found});
        run.gaps.push_back(gaps.back().ms);
    }
    run.firstGap = run.gaps.front();
    run.lastGap = run.gaps.back();
    std::sort(gaps.begin(), gaps.end(), [](const Gap& x, const Gap& y) { return x.ms > y.ms; });
    gaps.resize(std::min<std::size_t>(gaps.size(), 5));
    run.longest = gaps;
    run.found = form.Found().Size();
    run.listRows = list->model()->rowCount();
    run.paints = counter.paints;
    list->viewport()->removeEventFilter(&counter);
    if (QString(scan->text()).remove(QLatin1Char('&')) != QLatin1String("Scan"))
        throw std::runtime_error("the scan did not come to its end");
    return run;
}

void PrintGaps(const char* label, std::vector<double> gaps) {
    std::sort(gaps.begin(), gaps.end());
    const auto over = std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 50; });
    std::printf("  %-10s %6zu gaps  median %5.1f  p90 %5.1f  p99 %5.1f  p99.9 %5.1f  max %6.1f ms  (%lld over 50 ms)\n",
                label, gaps.size(), Quantile(gaps, 0.5), Quantile(gaps, 0.9), Quantile(gaps, 0.99),
                Quantile(gaps, 0.999), gaps.empty() ? 0.0 : gaps.back(), static_cast<long long>(over));
}

int Run(const Options& o) {
    const long startKiB = PeakKiB();
    YesBoxes boxes;
    NoFolders folders;
    NoDocuments documents;
    MemorySettings settings;
    NoPlaces places;
    NoSaving saving;
    Form1 form(Form1Services{boxes, folders, documents, settings, places, saving});
    form.show();
    form.findChild<QPushButton*>(QStringLiteral("Command2"))->click(); // the Scan page
    if (!WaitUntil([&] { return form.windowHandle() && form.windowHandle()->isExposed(); }, 5000))
        throw std::runtime_error("the window was never shown");
    WaitUntil([] { return false; }, 200);
    form.findChild<QComboBox*>(QStringLiteral("Combo1"))->setEditText(QString::fromLocal8Bit(o.tree.c_str()));
    SelectDefaultPatternList(form);
    if (o.withoutRows) { // "Show Files in Listview", which no control shows
        ScanSettings fixed = form.FixedScanSettings();
        fixed.listFiles = false;
        form.SetFixedScanSettings(fixed);
    }
    std::vector<std::string> scanLine{o.scan, "-f", kDefaultPatternList};
    if (o.threads > 0) {
        auto* box = form.findChild<QComboBox*>(QStringLiteral("ThreadsBox"));
        const int entry = box ? box->findData(o.threads) : -1;
        if (entry < 0)
            throw std::runtime_error("the window offers no " + std::to_string(o.threads) + " threads");
        box->setCurrentIndex(entry);
        scanLine.insert(scanLine.end(), {"--threads", std::to_string(o.threads)});
    }
    scanLine.push_back(o.tree);
    const long windowKiB = PeakKiB();

    std::printf("Tree:     %s\n", o.tree.c_str());
    std::printf("Platform: %s\n", qPrintable(QGuiApplication::platformName()));
    const ChildRun warm = RunTimed(scanLine);
    std::printf("Warm-up:  fernwick-scan %.3f s: %s\n", warm.wall, warm.errors.c_str());
    if (o.files >= 0 && warm.errors.find(", " + std::to_string(o.files) + " files") == std::string::npos)
        throw std::runtime_error("fernwick-scan did not find " + std::to_string(o.files) + " files");

    std::vector<double> cliWall, cliCpu, winWall, winCpu, paired, pairedCpu, allGaps;
    std::printf("\nround  fernwick-scan wall (CPU)   window wall (CPU)   ratio wall (CPU)  passes  paints  "
                "first/last gap ms  after ms  VmHWM MiB\n");
    for (int round = 1; round <= o.rounds; ++round) {
        const ChildRun cli = RunTimed(scanLine);
        const WindowRun win = ScanFromWindow(form);
        if (o.files >= 0 && !o.withoutRows &&
            (win.found != static_cast<std::size_t>(o.files) || win.listRows != o.files))
            throw std::runtime_error("the window found " + std::to_string(win.found) + " files and lists " +
                                     std::to_string(win.listRows) + ", not " + std::to_string(o.files));
        cliWall.push_back(cli.wall);
        cliCpu.push_back(cli.cpu);
        winWall.push_back(win.wall);
        winCpu.push_back(win.cpu);
        paired.push_back(win.wall / cli.wall);
        pairedCpu.push_back(win.cpu / cli.cpu);
        allGaps.insert(allGaps.end(), win.gaps.begin(), win.gaps.end());
        std::printf(
            "%5d  %8.3f s (%6.3f)       %7.3f s (%6.3f)   %5.2f (%5.2f)   %6zu  %6d  %7.1f / %5.1f   %7.1f  %9.1f\n",
            round, cli.wall, cli.cpu, win.wall, win.cpu, paired.back(), pairedCpu.back(), win.gaps.size() - 1,
            win.paints, win.firstGap, win.lastGap, win.afterScan, static_cast<double>(PeakKiB()) / 1024);
        PrintGaps("pump", win.gaps);
        std::printf("  longest:  ");
        for (const Gap& g : win.longest)
            std::printf(" %.1f ms (CPU %.1f, rows %zu-%zu)", g.ms, g.cpuMs, g.foundBefore, g.foundAfter);
        std::printf("\n");
    }

    std::printf("\nFound:    %zu files in the window's store\n", form.Found().Size());
    std::printf("Medians:  fernwick-scan %.3f s (CPU %.3f), window %.3f s (CPU %.3f)\n", Median(cliWall),
                Median(cliCpu), Median(winWall), Median(winCpu));
    std::printf("Ratio:    window / fernwick-scan %.2f (of the medians), %.2f (round by round), CPU %.2f  "
                "(target: at most 1.50)\n",
                Median(winWall) / Median(cliWall), Median(paired), Median(pairedCpu));
    std::printf("Gaps between pump passes, all rounds (target: longest at most 50 ms):\n");
    PrintGaps("all", allGaps);
    std::printf("Memory:   VmHWM %.1f MiB (target: at most 300 MB = 286.1 MiB); %.1f MiB at start, %.1f MiB with "
                "the window shown; VmRSS now %.1f MiB\n",
                static_cast<double>(PeakKiB()) / 1024, static_cast<double>(startKiB) / 1024,
                static_cast<double>(windowKiB) / 1024, static_cast<double>(ResidentKiB()) / 1024);
    // The figure the window is held to: what the found files brought, over the
    // window as it was shown.
    const double beyondKiB = static_cast<double>(PeakKiB() - windowKiB);
    const std::size_t found = form.Found().Size();
    std::printf("Beyond:   %.1f MiB over the window shown, %.1f bytes a found file (target: at most 100)\n",
                beyondKiB / 1024, found ? beyondKiB * 1024 / static_cast<double>(found) : 0.0);
    const AllocatorHoldings held = ReadAllocatorHoldings();
    std::printf("Arenas:   main %.1f MiB (at most %.1f); %d of other threads %.1f MiB (at most %.1f together, "
                "%.1f the largest); blocks mapped alone %.1f MiB\n",
                held.mainNowMiB, held.mainMostMiB, held.threadArenas, held.threadNowMiB, held.threadMostMiB,
                held.largestThreadMostMiB, held.mappedMiB);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options o;
    if (!Parse(QCoreApplication::arguments(), o)) {
        std::fprintf(stderr,
                     "usage: window_scan_bench TREE --scan FERNWICK_SCAN [--rounds N] [--files N] [--threads N] "
                     "[--without-rows]\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        return Run(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "window_scan_bench: %s\n", e.what());
        return 1;
    }
}
