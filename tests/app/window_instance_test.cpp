// One window per account and session: the real program started as processes,
// the first one's channel watched through Qt's log (the category
// fernwick.instance, off unless QT_LOGGING_RULES asks for it).
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr char kListening[] = "fernwick.instance: listening at ";
constexpr char kBrought[] = "fernwick.instance: brought to the front by another start";
constexpr int kLimit = 120000; // a bound for a hung program, not a measure

// A start of the window with its own folders for everything it keeps.
class Start {
public:
    explicit Start(const QString& folder, QStringList arguments = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("fernwick.instance.info=true"));
        env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QString::fromLatin1(name), folder + QStringLiteral("/") + QString::fromLatin1(name));
        process_.setProcessEnvironment(env);
        process_.setProgram(QStringLiteral(FERNWICK_WINDOW));
        process_.setArguments(arguments);
        // The log is on stderr: waitForReadyRead waits for the channel read.
        process_.setReadChannel(QProcess::StandardError);
    }
    ~Start() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(kLimit);
        }
    }

    QProcess& Process() { return process_; }
    void Begin() { process_.start(); }
    // Waits until the program's log holds `line`; false if it ended first.
    bool WaitFor(const char* line) {
        for (;;) {
            log_ += process_.readAll();
            if (log_.contains(line))
                return true;
            if (process_.state() == QProcess::NotRunning || !process_.waitForReadyRead(kLimit))
                return (log_ += process_.readAllStandardError()).contains(line);
        }
    }
    // Runs to its end: the exit status, or -1 when it did not end normally.
    int Finish() {
        if (!process_.waitForFinished(kLimit) || process_.exitStatus() != QProcess::NormalExit)
            return -1;
        log_ += process_.readAllStandardError();
        return process_.exitCode();
    }
    QByteArray Log() { return log_ += process_.readAllStandardError(); }
    int Count(const char* line) { return static_cast<int>(Log().count(line)); }

private:
    QProcess process_;
    QByteArray log_;
};

// The second start hands over and ends with 0, the first hears it once per
// start; --help and --version answer without touching the channel.
TEST(SingleInstance, LaterStartsBringTheFirstWindowToTheFront) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        Start help(folder.path(), {QStringLiteral("--help")});
        help.Begin();
        EXPECT_EQ(help.Finish(), 0);
        Start version(folder.path(), {QStringLiteral("--version")});
        version.Begin();
        EXPECT_EQ(version.Finish(), 0);
        // Nothing of the channel was made by them.
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    }

    Start first(folder.path());
    first.Begin();
    ASSERT_TRUE(first.WaitFor(kListening)) << first.Log().toStdString();

    struct Case {
        QStringList arguments;
        bool hands; // whether this start is a request to the first window
    };
    const Case cases[] = {
        {{}, true}, {{QStringLiteral("--help")}, false}, {{QStringLiteral("--version")}, false}, {{}, true}};
    int expected = 0;
    for (const Case& c : cases) {
        Start later(folder.path(), c.arguments);
        later.Begin();
        EXPECT_EQ(later.Finish(), 0) << c.arguments.join(QLatin1Char(' ')).toStdString() << later.Log().toStdString();
        EXPECT_FALSE(later.Log().contains(kListening)) << later.Log().toStdString();
        if (!c.hands)
            continue;
        ++expected;
        // The request came through: the first window logs it after it raised
        // itself, once for each start that handed over (none for --help).
        while (first.Count(kBrought) < expected)
            ASSERT_TRUE(first.Process().waitForReadyRead(kLimit)) << first.Log().toStdString();
        EXPECT_EQ(first.Count(kBrought), expected) << first.Log().toStdString();
    }
    EXPECT_EQ(first.Process().state(), QProcess::Running);
}

// A first window killed leaves its lock and socket behind (POSIX); the next
// start is the window, and a later one hands over to it.
TEST(SingleInstance, AKilledFirstWindowBlocksNothing) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        Start killed(folder.path());
        killed.Begin();
        ASSERT_TRUE(killed.WaitFor(kListening)) << killed.Log().toStdString();
        killed.Process().kill(); // SIGKILL, TerminateProcess
        ASSERT_TRUE(killed.Process().waitForFinished(kLimit));
    }
#ifndef _WIN32
    const QStringList left = QDir(folder.path()).entryList({QStringLiteral("fernwick-*")}, QDir::System | QDir::Files);
    EXPECT_EQ(left.size(), 2) << left.join(QLatin1Char(' ')).toStdString();
#endif
    Start next(folder.path());
    next.Begin();
    ASSERT_TRUE(next.WaitFor(kListening)) << next.Log().toStdString();
    Start later(folder.path());
    later.Begin();
    EXPECT_EQ(later.Finish(), 0) << later.Log().toStdString();
    EXPECT_TRUE(next.WaitFor(kBrought)) << next.Log().toStdString();
}

#ifndef _WIN32
// Another account on the same computer, with the same runtime folder even,
// gets a window of its own; a start of the first account still reaches its own.
TEST(SingleInstance, AnotherAccountGetsAWindowOfItsOwn) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to start the window as another account";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Shared as /tmp is: everyone writes, nobody removes another's files.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 01777), 0);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QByteArray path = QFile::encodeName(folder.path() + QStringLiteral("/") + QString::fromLatin1(name));
        ASSERT_TRUE(QDir().mkpath(QString::fromLocal8Bit(path)));
        ASSERT_EQ(::chmod(path.constData(), 0777), 0);
    }
    Start mine(folder.path());
    mine.Begin();
    ASSERT_TRUE(mine.WaitFor(kListening)) << mine.Log().toStdString();

    constexpr uid_t kOther = 54321;
    Start theirs(folder.path());
    theirs.Process().setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kOther, kOther, kOther) != 0 ||
            ::setresuid(kOther, kOther, kOther) != 0)
            ::_exit(125);
    });
    theirs.Begin();
    ASSERT_TRUE(theirs.WaitFor(kListening)) << theirs.Log().toStdString();
    EXPECT_EQ(theirs.Process().state(), QProcess::Running);
    EXPECT_EQ(theirs.Count(kBrought), 0);

    Start again(folder.path());
    again.Begin();
    EXPECT_EQ(again.Finish(), 0) << again.Log().toStdString();
    EXPECT_TRUE(mine.WaitFor(kBrought)) << mine.Log().toStdString();
    EXPECT_EQ(theirs.Count(kBrought), 0);
}
#endif

} // namespace
