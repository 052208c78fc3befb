// What the window benchmarks share: services for the window that answer without
// a person, a timed run of another program, the process's peak memory, and a
// summary of a set of durations.
#pragma once

#include "DefaultPatterns.h"
#include "Services.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QListWidget>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <map>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fernwick::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
inline double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Every message box is answered with Yes (or OK) and counted.
class YesBoxes : public cMessageBoxes {
public:
    std::vector<QString> texts;
    Answer Show(QWidget*, const QString& text, const QString&, Icon, Buttons buttons, const QString&) override {
        texts.push_back(text);
        return buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
    }
};

class NoFolders : public cFolderPicker {
public:
    QString ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
};

class NoDocuments : public cDocumentOpener {
public:
    bool Open(const QString&) override { return false; }
    bool OpenFolder(const QString&) override { return false; }
};

class NoPlaces : public cPlacesEditor {
public:
    std::optional<QString> Edit(QWidget*, List, const QString&, const QString&) override { return std::nullopt; }
};

class NoSaving : public cListSaveDialog {
public:
    std::optional<ListSaveChoice> Choose(QWidget*, std::size_t, std::size_t) override { return std::nullopt; }
};

// Settings kept in memory for the run, so that the benchmark leaves the user's
// own settings alone.
class MemorySettings : public cSettingsStore {
public:
    QString Read(const QString& section, const QString& key) override {
        const auto it = values_.find(section + QLatin1Char('/') + key);
        return it == values_.end() ? QString() : it->second;
    }
    bool Write(const QString& section, const QString& key, const QString& value, QString&) override {
        values_[section + QLatin1Char('/') + key] = value;
        return true;
    }
    QString Location() const override { return QStringLiteral("memory"); }

private:
    std::map<QString, QString> values_;
};

// Runs the event loop until `done` holds or `ms` milliseconds have passed.
// Selects the default pattern list, which finds every file of the benchmarks'
// trees ("*.tmp"): the window starts with it on Windows only, elsewhere with
// the leftover kinds, which find none of them.
inline void SelectDefaultPatternList(QWidget& form) {
    auto* list = form.findChild<QListWidget*>(QStringLiteral("List1"));
    const auto entries =
        list ? list->findItems(QLatin1String(kDefaultPatternList), Qt::MatchExactly) : QList<QListWidgetItem*>();
    if (entries.isEmpty())
        throw std::runtime_error("the window offers no default pattern list");
    list->setCurrentItem(entries.front());
}

inline bool WaitUntil(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// The process's peak resident memory so far (VmHWM), in KiB.
inline long PeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Resident memory now (VmRSS), in KiB.
inline long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Where glibc's allocator holds this process's memory: its main arena (the
// heap of the program's first thread), the arenas it gave the other threads
// (one a thread, up to eight a core, each keeping what is freed in it), and
// the blocks it mapped on their own. "Now" is what each arena holds from the
// system at the moment, freed chunks included; "most" the most it held.
struct AllocatorHoldings {
    double mainNowMiB = 0, mainMostMiB = 0;
    int threadArenas = 0;
    double threadNowMiB = 0, threadMostMiB = 0; // summed over the thread arenas
    double largestThreadMostMiB = 0;
    double mappedMiB = 0; // blocks mapped on their own, in use now
};

inline AllocatorHoldings ReadAllocatorHoldings() {
    AllocatorHoldings h;
    char* text = nullptr;
    std::size_t size = 0;
    FILE* out = ::open_memstream(&text, &size);
    if (!out)
        return h;
    ::malloc_info(0, out);
    std::fclose(out);
    const std::string xml(text, size);
    std::free(text);
    auto sizeAfter = [&xml](std::size_t from, const char* tag, std::size_t end) -> double {
        const std::size_t at = xml.find(tag, from);
        if (at == std::string::npos || at > end)
            return 0;
        const std::size_t value = xml.find("size=\"", at);
        return value == std::string::npos ? 0 : std::stod(xml.substr(value + 6)) / (1024.0 * 1024.0);
    };
    // One <heap nr="N"> element an arena, the main one first; the totals after them.
    std::size_t at = 0, last = 0;
    while ((at = xml.find("<heap nr=\"", at)) != std::string::npos) {
        const std::size_t end = xml.find("</heap>", at);
        const double now = sizeAfter(at, "<system type=\"current\"", end);
        const double most = sizeAfter(at, "<system type=\"max\"", end);
        if (xml.compare(at, 12, "<heap nr=\"0\"") == 0) {
            h.mainNowMiB = now;
            h.mainMostMiB = most;
        } else {
            ++h.threadArenas;
            h.threadNowMiB += now;
            h.threadMostMiB += most;
            h.largestThreadMostMiB = std::max(h.largestThreadMostMiB, most);
        }
        at = last = end;
    }
    h.mappedMiB = sizeAfter(last, "<total type=\"mmap\"", xml.size());
    return h;
}

// Processor time this process has used so far, user plus system.
inline double CpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct ChildRun {
    double wall = 0;    // seconds from spawn to exit
    double cpu = 0;     // user plus system seconds of the child (and its children)
    std::string errors; // what it wrote on stderr
};

// Runs argv[0] (looked up in PATH) with stdout to /dev/null and stderr kept,
// and times it. Throws when it cannot be started or does not exit with 0.
inline ChildRun RunTimed(const std::vector<std::string>& args) {
    char errName[] = "/tmp/fernwick-bench-stderr-XXXXXX";
    const int errFd = ::mkstemp(errName);
    if (errFd < 0)
        throw std::runtime_error("cannot make a temporary file");
    ::unlink(errName);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ::close(errFd);
        throw std::runtime_error("cannot start " + args[0]);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR)
            throw std::runtime_error("cannot wait for " + args[0]);
    ChildRun run;
    run.wall = Seconds(Clock::now() - start);
    run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    ::lseek(errFd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(errFd, buf, sizeof buf)) > 0)
        run.errors.append(buf, static_cast<std::size_t>(n));
    ::close(errFd);
    while (!run.errors.empty() && run.errors.back() == '\n')
        run.errors.pop_back();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed: " + run.errors);
    return run;
}

// The value below which a share q of the sorted values lie (nearest rank).
inline double Quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty())
        return 0;
    const auto rank = static_cast<std::size_t>(q * static_cast<double>(sorted.size()) + 0.999999);
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

inline double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace fernwick::bench
