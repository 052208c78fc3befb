// "Remove Selected" in the window against xargs rm, on the same files.
//
//   window_remove_bench [--files N] [--folders N] [--rounds N] [--dir FOLDER] [--trash]
//
// Each round makes N empty "*.tmp" files (default 100,000) in N folders
// (default 1,000) below a fresh folder in FOLDER (default: $TMPDIR or /tmp),
// scans them from the window (untimed), ticks every row with "Select All" and
// times "Remove Selected", answered with Yes; every file must be gone and every
// row with it. Then the same files are made again and removed with
// `xargs -0 rm --` reading a list made beforehand (the fair comparison: the
// window's list is made beforehand too), and once more with
// `find TREE -type f -print0 | xargs -0 rm --` (the walk included). The window's
// removal goes through its checks (each folder entered without following links,
// each file compared with what the scan recorded) and writes its log, which is
// kept in the same fresh folder; rm does neither.
//
// With --trash, "Move removed files to the Trash" is ticked and the files go to
// the Trash (in the fresh folder: XDG_DATA_HOME points there), and the
// comparison is `xargs -0 gio trash --` of the same files, from a list made
// beforehand, into the same Trash; the Trash is emptied (untimed) after each.
// Without it the box is unticked and the files are deleted.
//
// The window lets its events run while it removes: a 1 ms timer running through
// "Remove Selected" fires once per pass over the events, so the longest gap
// between its firings (the click, the box's answer and the click's return
// counted as ends) is the longest time the window did not answer.
//
// Run it with QT_QPA_PLATFORM=offscreen (the default when unset), or on an X
// server (xcb), with HOME and XDG_DATA_HOME pointing to a scratch folder, as
// bench/window_bench.sh does.
#include "Form1.h"
#include "found_tree.h"
#include "window_bench_support.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>

using namespace fernwick;
using namespace fernwick::bench;
namespace fs = std::filesystem;

namespace {

struct Options {
    long long files = 100000;
    long long folders = 1000;
    int rounds = 3;
    std::string dir;
    bool trash = false;
};

bool ParseNumber(const QString& text, long long& out) {
    const QByteArray bytes = text.toLatin1();
    auto [ptr, ec] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), out);
    return ec == std::errc() && ptr == bytes.constData() + bytes.size();
}

bool Parse(const QStringList& args, Options& o) {
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--trash")) {
            o.trash = true;
            continue;
        }
        if (i + 1 >= args.size())
            return false;
        long long n = 0;
        if (a == QLatin1String("--dir"))
            o.dir = args[++i].toLocal8Bit().toStdString();
        else if (a == QLatin1String("--files") && ParseNumber(args[++i], n) && n > 0)
            o.files = n;
        else if (a == QLatin1String("--folders") && ParseNumber(args[++i], n) && n > 0)
            o.folders = n;
        else if (a == QLatin1String("--rounds") && ParseNumber(args[++i], n) && n > 0)
            o.rounds = static_cast<int>(n);
        else
            return false;
    }
    return true;
}

uint64_t FilesBelow(const fs::path& root) {
    uint64_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(root))
        n += e.is_regular_file();
    return n;
}

// Shell quoting for a path handed to sh -c.
std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class Bench {
public:
    Bench(const Options& o, const fs::path& work)
        : o_(o), work_(work), tree_(work / "tree"),
          form_(
              (Choose(settings_, o.trash), Form1Services{boxes_, folders_, documents_, settings_, places_, saving_})) {
        form_.SetRemovalLogFile(QString::fromLocal8Bit((work / "Fernwick.Log").c_str()));
        form_.show();
        if (!WaitUntil([&] { return form_.windowHandle() && form_.windowHandle()->isExposed(); }, 5000))
            throw std::runtime_error("the window was never shown");
        Click("Command2"); // the Scan page
        form_.findChild<QComboBox*>(QStringLiteral("Combo1"))->setEditText(QString::fromLocal8Bit(tree_.c_str()));
        SelectDefaultPatternList(form_);
    }

    void MakeTree() {
        if (fs::exists(tree_))
            fs::remove_all(tree_);
        const auto totals =
            MakeFoundTree(tree_.string(), static_cast<uint64_t>(o_.files), static_cast<uint64_t>(o_.folders));
        if (totals.files != static_cast<uint64_t>(o_.files))
            throw std::runtime_error("the tree was not made whole");
    }

    struct WindowRemoval {
        double scan = 0, select = 0, remove = 0, removeCpu = 0, repaint = 0;
        double longestStall = 0; // ms
        std::size_t passes = 0;
    };

    WindowRemoval RemoveFromWindow() {
        WindowRemoval r;
        auto start = Clock::now();
        Click("Command8"); // Scan; returns when the walk is over
        r.scan = Seconds(Clock::now() - start);
        if (form_.Found().Size() != static_cast<std::size_t>(o_.files))
            throw std::runtime_error("the scan found " + std::to_string(form_.Found().Size()) + " files");
        Click("Command10"); // Next: the Result page
        QCoreApplication::processEvents();
        QAbstractItemModel* results = form_.findChild<QTableView*>(QStringLiteral("ListView1"))->model();
        start = Clock::now();
        Click("Command11"); // Select All
        r.select = Seconds(Clock::now() - start);
        for (int row = 0; row < results->rowCount(); ++row)
            if (results->index(row, 0).data(Qt::CheckStateRole).toInt() != Qt::Checked)
                throw std::runtime_error("Select All left a row unticked");
        QCoreApplication::processEvents();

        const std::size_t boxesBefore = boxes_.texts.size();
        std::vector<Clock::time_point> passes;
        passes.reserve(1 << 16);
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] { passes.push_back(Clock::now()); });
        tick.start();
        const double cpu0 = CpuSeconds();
        start = Clock::now();
        passes.push_back(start);
        Click("Command12"); // Remove Selected, confirmed with Yes
        passes.push_back(Clock::now());
        r.remove = Seconds(passes.back() - start);
        r.removeCpu = CpuSeconds() - cpu0;
        start = Clock::now();
        QCoreApplication::processEvents();
        passes.push_back(Clock::now());
        tick.stop();
        r.repaint = Seconds(Clock::now() - start);
        for (std::size_t i = 1; i < passes.size(); ++i)
            r.longestStall = std::max(r.longestStall, Millis(passes[i] - passes[i - 1]));
        r.passes = passes.size() - 3;

        for (std::size_t i = boxesBefore; i < boxes_.texts.size(); ++i)
            if (boxes_.texts[i] != QLatin1String("Do you wan to delete all files?"))
                throw std::runtime_error("the window said: " + boxes_.texts[i].toStdString());
        if (results->rowCount() != 0)
            throw std::runtime_error(std::to_string(results->rowCount()) + " rows are left after the removal");
        if (const uint64_t left = FilesBelow(tree_))
            throw std::runtime_error(std::to_string(left) + " files are left after the removal");
        Click("Command1"); // back to the Status page for the next round's scan
        Click("Command2");
        return r;
    }

    // The files in the Trash, which is emptied then.
    uint64_t EmptyTrash() {
        const fs::path trash = work_ / "data" / "Trash";
        const uint64_t n = fs::exists(trash / "files") ? FilesBelow(trash / "files") : 0;
        std::error_code ec;
        fs::remove_all(trash, ec);
        return n;
    }

    ChildRun TrashWithGio() {
        MakeTree();
        const fs::path list = work_ / "list";
        RunTimed({"/bin/sh", "-c", "find " + Quoted(tree_) + " -type f -print0 > " + Quoted(list)});
        const ChildRun run = RunTimed({"/bin/sh", "-c", "xargs -0 gio trash -- < " + Quoted(list)});
        if (const uint64_t left = FilesBelow(tree_))
            throw std::runtime_error(std::to_string(left) + " files are left after gio trash");
        if (const uint64_t trashed = EmptyTrash(); trashed != static_cast<uint64_t>(o_.files))
            throw std::runtime_error("gio put " + std::to_string(trashed) + " files into the Trash");
        fs::remove(list);
        return run;
    }

    ChildRun RemoveWithXargs() {
        MakeTree();
        const fs::path list = work_ / "list";
        RunTimed({"/bin/sh", "-c", "find " + Quoted(tree_) + " -type f -print0 > " + Quoted(list)});
        const ChildRun run = RunTimed({"/bin/sh", "-c", "xargs -0 rm -- < " + Quoted(list)});
        if (const uint64_t left = FilesBelow(tree_))
            throw std::runtime_error(std::to_string(left) + " files are left after xargs rm");
        fs::remove(list);
        return run;
    }

    ChildRun RemoveWithFindXargs() {
        MakeTree();
        const ChildRun run = RunTimed({"/bin/sh", "-c", "find " + Quoted(tree_) + " -type f -print0 | xargs -0 rm --"});
        if (const uint64_t left = FilesBelow(tree_))
            throw std::runtime_error(std::to_string(left) + " files are left after find | xargs rm");
        return run;
    }

    uint64_t LogLines() const {
        std::FILE* f = std::fopen((work_ / "Fernwick.Log").c_str(), "rb");
        if (!f)
            return 0;
        uint64_t lines = 0;
        for (int c; (c = std::fgetc(f)) != EOF;)
            lines += c == '\n';
        std::fclose(f);
        return lines;
    }

private:
    static void Choose(MemorySettings& settings, bool trash) {
        QString unused;
        settings.Write(QStringLiteral("Removal"), QStringLiteral("MoveToTrash"),
                       trash ? QStringLiteral("1") : QStringLiteral("0"), unused);
    }

    void Click(const char* name) {
        auto* button = form_.findChild<QPushButton*>(QLatin1String(name));
        if (!button || !button->isEnabled())
            throw std::runtime_error(std::string(name) + " cannot be clicked");
        button->click();
    }

    const Options& o_;
    fs::path work_, tree_;
    YesBoxes boxes_;
    NoFolders folders_;
    NoDocuments documents_;
    MemorySettings settings_;
    NoPlaces places_;
    NoSaving saving_;
    Form1 form_;
};

int RunTrash(const Options& o, Bench& bench) {
    std::printf("Files:    %lld empty files in %lld folders, to the Trash\n", o.files, o.folders);
    std::printf("Platform: %s\n\n", qPrintable(QGuiApplication::platformName()));
    std::printf("round  Remove Selected (CPU)   longest stall   gio trash (CPU)     window / gio\n");
    std::vector<double> win, winCpu, gio, gioCpu, paired, stalls;
    for (int round = 1; round <= o.rounds; ++round) {
        bench.MakeTree();
        const auto w = bench.RemoveFromWindow();
        if (const uint64_t trashed = bench.EmptyTrash(); trashed != static_cast<uint64_t>(o.files))
            throw std::runtime_error("the window put " + std::to_string(trashed) + " files into the Trash");
        const ChildRun g = bench.TrashWithGio();
        win.push_back(w.remove);
        winCpu.push_back(w.removeCpu);
        gio.push_back(g.wall);
        gioCpu.push_back(g.cpu);
        paired.push_back(w.remove / g.wall);
        stalls.push_back(w.longestStall);
        std::printf("%5d  %8.3f s (%6.3f)   %8.1f ms   %7.3f s (%6.3f)   %5.2f\n", round, w.remove, w.removeCpu,
                    w.longestStall, g.wall, g.cpu, paired.back());
    }
    std::printf("\nLog:      %llu lines written by the window (%lld files a round)\n",
                static_cast<unsigned long long>(bench.LogLines()), o.files);
    std::printf("Medians:  Remove Selected %.3f s (CPU %.3f), gio trash %.3f s (CPU %.3f)\n", Median(win),
                Median(winCpu), Median(gio), Median(gioCpu));
    std::printf(
        "Ratio:    Remove Selected / gio trash %.2f (of the medians), %.2f (round by round)  (target: below 1)\n",
        Median(win) / Median(gio), Median(paired));
    std::printf("Stalls:   %.1f ms (median of the rounds), %.1f ms (the worst round)\n", Median(stalls),
                *std::max_element(stalls.begin(), stalls.end()));
    return 0;
}

int Run(const Options& o) {
    std::string dirTemplate = (fs::path(o.dir) / "fernwick-remove-bench-XXXXXX").string();
    if (!::mkdtemp(dirTemplate.data()))
        throw std::runtime_error("cannot make a folder in " + o.dir);
    const fs::path work = dirTemplate;
    struct Cleanup {
        fs::path p;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } cleanup{work};

    // The Trash, and the journal of the last removal, in the fresh folder.
    qputenv("XDG_DATA_HOME", QByteArray((work / "data").c_str()));
    Bench bench(o, work);
    if (o.trash)
        return RunTrash(o, bench);
    std::printf("Files:    %lld empty files in %lld folders, below %s\n", o.files, o.folders, work.c_str());
    std::printf("Platform: %s\n\n", qPrintable(QGuiApplication::platformName()));
    std::printf(
        "round  window scan  Select All  Remove Selected (CPU)  repaint   longest stall (passes)   xargs rm (CPU)   "
        "find|xargs rm (CPU)  window / xargs rm\n");
    std::vector<double> win, winCpu, xargs, xargsCpu, findXargs, paired, stalls;
    for (int round = 1; round <= o.rounds; ++round) {
        bench.MakeTree();
        const auto w = bench.RemoveFromWindow();
        const ChildRun x = bench.RemoveWithXargs();
        const ChildRun f = bench.RemoveWithFindXargs();
        win.push_back(w.remove);
        winCpu.push_back(w.removeCpu);
        xargs.push_back(x.wall);
        xargsCpu.push_back(x.cpu);
        findXargs.push_back(f.wall);
        paired.push_back(w.remove / x.wall);
        stalls.push_back(w.longestStall);
        std::printf(
            "%5d  %9.3f s  %8.3f s  %8.3f s (%6.3f)  %5.3f s  %8.1f ms (%6zu)  %6.3f s (%5.3f)  %6.3f s (%5.3f)      "
            "%5.2f\n",
            round, w.scan, w.select, w.remove, w.removeCpu, w.repaint, w.longestStall, w.passes, x.wall, x.cpu, f.wall,
            f.cpu, paired.back());
    }
    std::printf("\nLog:      %llu lines written by the window (%lld files a round)\n",
                static_cast<unsigned long long>(bench.LogLines()), o.files);
    std::printf("Medians:  Remove Selected %.3f s (CPU %.3f), xargs rm %.3f s (CPU %.3f), find | xargs rm %.3f s\n",
                Median(win), Median(winCpu), Median(xargs), Median(xargsCpu), Median(findXargs));
    std::printf("Ratio:    Remove Selected / xargs rm %.2f (of the medians), %.2f (round by round), CPU %.2f  "
                "(target: at most 2.00)\n",
                Median(win) / Median(xargs), Median(paired), Median(winCpu) / Median(xargsCpu));
    std::printf(
        "Stalls:   the longest gap between event passes during Remove Selected: %.1f ms (median of the rounds), "
        "%.1f ms (the worst round)  (target: at most 50 ms)\n",
        Median(stalls), *std::max_element(stalls.begin(), stalls.end()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options o;
    o.dir = qEnvironmentVariableIsSet("TMPDIR") ? qEnvironmentVariable("TMPDIR").toStdString() : "/tmp";
    if (!Parse(QCoreApplication::arguments(), o)) {
        std::fprintf(stderr,
                     "usage: window_remove_bench [--files N] [--folders N] [--rounds N] [--dir FOLDER] [--trash]\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        return Run(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "window_remove_bench: %s\n", e.what());
        return 1;
    }
}
