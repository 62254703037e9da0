/*
 * Gives the tests their surroundings: paths of the build, scratch files, a window manager, child
 * processes, event waiting and log capture. Helpers that change something for the whole process or
 * start something of their own are mostly objects, which undo it when they go out of scope. The
 * file makers report a failure to the running test and still return the path, so a test goes on
 * with a recorded failure. Waiting for events rests on waitFor, which letTimersFire uses with a
 * timer of its own.
 */
#include "tests/TestSupport.h"

#include "tests/BuildPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QWindow>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <csignal>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport {

// The home folder is asked for at each call, so whatever starts the run has to point HOME at the
// private folder beforehand.
QString testHome()
{
    return QDir::homePath();
}

// QTemporaryDir replaces the six X's with characters of its own choice, so two scratch folders
// never share a name.
ScratchDir::ScratchDir() : mDir(QDir(testHome()).filePath(QStringLiteral("scratch-XXXXXX"))) {}

// This and the path functions below look up one key each; a key has to match the name the build
// writes for it.
QString sourceResourcesPath()
{
    return buildpaths::value("resources");
}

QString fixturesPath()
{
    return buildpaths::value("fixtures");
}

QString buildFolder()
{
    return buildpaths::value("build");
}

QString thumbnailerProgram()
{
    return buildpaths::value("thumbnailer");
}

QString editorProgram()
{
    return buildpaths::value("editor");
}

QString playerProgram()
{
    return buildpaths::value("player");
}

QString fakeSpnavLibrary()
{
    return buildpaths::value("fake-spnav");
}

// Unset, empty and "0" mean no. Any other value means yes, even a word such as "false".
bool glRequired()
{
    const QByteArray value = qgetenv("ANIMORA_REQUIRE_GL");
    return !value.isEmpty() && value != "0";
}

// Replaces what the file held. A file that cannot be opened and a short write both give false.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

// A file that cannot be opened gives an empty array, just as an empty file does; a test that must
// tell them apart has to check that the file exists.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Kept out of the header, so that the tests including it do not need QProcess.
struct ScopedWindowManager::Process {
    QProcess process;
};

namespace {

// The root window names a supporting window once a manager has taken the
// screen (the EWMH check every desktop tool uses).
bool managerAnswers()
{
    QProcess probe;
    probe.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    // Also false when xprop cannot be started, so without that program no manager is ever found.
    if (!probe.waitForFinished(2000))
        return false;
    return probe.readAllStandardOutput().contains("window id");
}

// openbox names its check window before it takes over the mapping of new
// windows: a window shown in between stays unmanaged for good. Ready means
// a fresh probe window of ours has been managed (it got a WM_STATE); a
// probe shown too early is dropped and another one tried.
bool managesNewWindows(const QDeadlineTimer& deadline)
{
    // Each round shows a new window, since one shown too early never becomes managed. It gets 400
    // ms, and the caller's deadline ends the search whatever round it is in.
    while (!deadline.hasExpired()) {
        QWindow probe;
        probe.setFlags(Qt::Window);
        probe.resize(8, 8);
        probe.show();
        // Asking for winId makes the native window exist, and xprop needs its number to query it.
        const QString id = QString::number(probe.winId());
        QDeadlineTimer attempt(400);
        while (!attempt.hasExpired() && !deadline.hasExpired()) {
            // The window's own events have to be handled for it to get mapped; sleeping alone
            // would leave the manager nothing to manage.
            QGuiApplication::processEvents(QEventLoop::AllEvents, 20);
            QProcess query;
            query.start(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_STATE")});
            if (query.waitForFinished(2000) && query.readAllStandardOutput().contains("window state"))
                return true;
            QThread::msleep(20);
        }
    }
    return false;
}

} // namespace

// Two stages share one deadline of 8 seconds: first a manager has to answer on the root window,
// then it has to manage a new window. Each early return leaves mRunning false.
ScopedWindowManager::ScopedWindowManager() : mProcess(new Process)
{
    mProcess->process.setProgram(QStringLiteral("openbox"));
    mProcess->process.setArguments({QStringLiteral("--sm-disable")});
    mProcess->process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // What openbox prints is dropped, while its errors go straight to the test's own error output.
    mProcess->process.setStandardOutputFile(QProcess::nullDevice());
    mProcess->process.start();
    if (!mProcess->process.waitForStarted(3000))
        return;
    QDeadlineTimer deadline(8000);
    while (!deadline.hasExpired()) {
        if (managerAnswers()) {
            mRunning = managesNewWindows(deadline);
            return;
        }
        // Once openbox has ended, waiting out the deadline would gain nothing.
        if (mProcess->process.state() != QProcess::Running)
            return;
        QThread::msleep(50);
    }
}

// Asks the manager to end, kills it after 3 seconds, and waits again so that the process is gone
// before its QProcess is deleted. A manager that never started is skipped.
ScopedWindowManager::~ScopedWindowManager()
{
    if (mProcess->process.state() != QProcess::NotRunning) {
        mProcess->process.terminate();
        if (!mProcess->process.waitForFinished(3000)) {
            mProcess->process.kill();
            mProcess->process.waitForFinished(1000);
        }
    }
    delete mProcess;
}

QString makeNamedPipe(const QString& path)
{
    // mkfifo refuses a path that exists, so a pipe left by an earlier call has to go first.
    QFile::remove(path);
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        ADD_FAILURE() << "cannot make the named pipe " << path.toStdString() << ": " << std::strerror(errno);
    return path;
}

QString makeStaleSocket(const QString& socketPath)
{
    // bind refuses a path that exists, even when nobody uses the socket any more.
    QFile::remove(socketPath);
    // A bound socket leaves its file behind when closed.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(socketPath);
    // The path has to leave room for the closing zero, which the zeroed address supplies: where
    // sun_path holds 108 bytes, 107 are the most that fit.
    if (fd < 0 || native.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        ADD_FAILURE() << "cannot make the socket " << socketPath.toStdString();
    else {
        std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ADD_FAILURE() << "cannot bind the socket " << socketPath.toStdString() << ": " << std::strerror(errno);
    }
    if (fd >= 0)
        ::close(fd);
    return socketPath;
}

// The given name comes last in each path, so "a.png" becomes "pipe-a.png" and keeps its ending for
// a reader that goes by it.
std::vector<SpecialFile> makeSpecialFiles(const QString& folder, const QString& name)
{
    std::vector<SpecialFile> out;
    out.push_back({"named pipe", makeNamedPipe(QDir(folder).filePath(QStringLiteral("pipe-") + name))});
    out.push_back({"socket", makeStaleSocket(QDir(folder).filePath(QStringLiteral("socket-") + name))});
    const QString folderPath = QDir(folder).filePath(QStringLiteral("folder-") + name);
    QDir().mkpath(folderPath);
    out.push_back({"folder", folderPath});
    const QString devicePath = QDir(folder).filePath(QStringLiteral("device-") + name);
    // Removes the link itself, not the device it points to; making a link fails where one already
    // stands.
    QFile::remove(devicePath);
    if (!QFile::link(QStringLiteral("/dev/zero"), devicePath))
        ADD_FAILURE() << "cannot link " << devicePath.toStdString() << " to /dev/zero";
    out.push_back({"device", devicePath});
    return out;
}

// Shared by the guard and its watcher thread. `finished` is read and written only under the mutex.
struct HangGuard::State {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread watcher;
};

HangGuard::HangGuard(int seconds, const char* what) : mState(new State)
{
    const std::string text = what;
    // The thread takes copies of the pointer, the time and the text, so it does not depend on how
    // long the caller's `what` lives.
    mState->watcher = std::thread([state = mState, seconds, text] {
        std::unique_lock<std::mutex> lock(state->mutex);
        // The condition guards against wake-ups without cause and against a guard that ended
        // before the wait began. False means the time ran out with `finished` still unset.
        if (!state->done.wait_for(lock, std::chrono::seconds(seconds), [state] { return state->finished; })) {
            std::fprintf(stderr, "\n%s still runs after %d s: it hangs\n", text.c_str(), seconds);
            std::fflush(stderr);
            // Leaves without running destructors or exit handlers, since those could wait for the
            // very thread that hangs. The message is flushed before, as _Exit need not do it.
            std::_Exit(3);
        }
    });
}

HangGuard::~HangGuard()
{
    {
        // The lock has its own block because the watcher needs the mutex to leave its wait:
        // joining while holding it would never return. The state is deleted only after the join,
        // when nobody else uses it.
        std::lock_guard<std::mutex> lock(mState->mutex);
        mState->finished = true;
    }
    mState->done.notify_all();
    mState->watcher.join();
    delete mState;
}

// Has to be called from a running test, whose names make the filter. That test must look at the
// variable first: one that did not would start child after child.
ChildEnd runTestInChild(const QString& variable, const QString& value, const QStringList& environment)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child runs this one test, whatever shard of the suite this run is.
    for (const char* shard : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE"})
        env.remove(QString::fromLatin1(shard));
    env.insert(variable, value);
    // Splits at the first equals sign only: "A=b=c" sets A to "b=c". These come after `variable`,
    // so an entry of the same name wins over it.
    for (const QString& entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()))});
    ChildEnd end;
    end.finished = child.waitForFinished(300000);
    // The second wait collects the killed child, so that the exit status read below is its own.
    // Such a child has `finished` false and also counts as crashed.
    if (!end.finished) {
        child.kill();
        child.waitForFinished(30000);
    }
    end.crashed = child.exitStatus() == QProcess::CrashExit;
    end.exitCode = child.exitCode();
    end.output = QString::fromLocal8Bit(child.readAll());
    return end;
}

// The variable belongs to the whole process and is unset at the end, so these objects must not be
// nested: the inner one would end the outer one's effect.
ScopedNamedParts::ScopedNamedParts(bool named)
{
    if (named)
        qputenv("ANIMORA_NAMED_PARTS", "1");
    else
        qunsetenv("ANIMORA_NAMED_PARTS");
}

ScopedNamedParts::~ScopedNamedParts()
{
    qunsetenv("ANIMORA_NAMED_PARTS");
}

// The limits hold for the whole process and each file it writes, hence the child. SIGXFSZ gets its
// default action because with the signal ignored the write would merely fail and the process live
// on.
void dieWhenAFileGrowsPast(qint64 bytes)
{
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered; the hard one is kept as read above.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// The condition is tried before the first wait and after each one, so it can hold even with a
// timeout of 0, and a change made during the last wait still counts.
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

bool letTimersFire(int intervalMs, int ticks, int timeoutMs)
{
    QTimer probe;
    // A coarse timer may fire somewhat early or late, which would upset the order of due times
    // this function relies on.
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(intervalMs);
    int fired = 0;
    QObject::connect(&probe, &QTimer::timeout, [&fired] { ++fired; });
    probe.start();
    // With an interval of 20 ms and 3 ticks this takes about 60 ms on an idle machine, and longer
    // on a busy one.
    return waitFor([&] { return fired >= ticks; }, timeoutMs);
}

} // namespace testsupport

namespace testsupport {

// The target is set before the handler is installed, so the first message already has a place to
// go. Captured lines are not passed on to the earlier handler and do not show in the output. Only
// one capture can live at a time, as the target is shared.
LogLines::LogLines()
{
    sTarget = &mLines;
    mPrevious = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (sTarget)
            sTarget->append(text);
    });
}

LogLines::~LogLines()
{
    // The earlier handler returns before the target is cleared, so later messages go where they
    // went before the capture.
    qInstallMessageHandler(mPrevious);
    sTarget = nullptr;
}

QStringList LogLines::startingWith(const QString& start) const
{
    QStringList found;
    for (const QString& line : mLines)
        if (line.startsWith(start))
            found << line;
    return found;
}

} // namespace testsupport
