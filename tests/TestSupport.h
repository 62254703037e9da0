// Helpers shared by the tests.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace testsupport {

// Whether this build runs under AddressSanitizer (its programs are slower,
// use more memory and carry their source paths for its reports).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitized = true;
#else
inline constexpr bool kAddressSanitized = false;
#endif
#else
inline constexpr bool kAddressSanitized = false;
#endif

// The private folder that stands in for the home folder during the run.
QString testHome();
// A fresh folder below the test home, removed when the object goes.
class ScratchDir {
public:
    ScratchDir();
    QString path() const { return mDir.path(); }
    QString file(const QString& name) const { return mDir.filePath(name); }
private:
    QTemporaryDir mDir;
};

bool writeFile(const QString& path, const QByteArray& bytes);

// Runs events until the condition holds or the time is up; whether it held.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000);

// Runs events until a timer started now with the given interval has fired
// `ticks` times: by then every timer of this thread that was due earlier
// has fired, however busy the machine (timers fire in the order they are
// due). What a check that something did not happen waits for, rather than
// a fixed time. False when the ticks did not come within the time.
bool letTimersFire(int intervalMs, int ticks = 3, int timeoutMs = 10000);

// Whether a test that needs OpenGL must fail rather than skip when it
// cannot have it: ANIMORA_REQUIRE_GL is set (the test script sets it).
bool glRequired();
QByteArray readFile(const QString& path);

// The source tree's Resources folder and the tests' fixtures folder, read
// at run time from the build's path file (tests/BuildPaths.h), so that
// every test file compiles the same wherever the tree lies.
QString sourceResourcesPath();
QString fixturesPath();
// The build folder (what `cmake --install` installs from).
QString buildFolder();
// Programs and libraries the build makes for the tests to run or load.
QString thumbnailerProgram();
QString editorProgram();
QString playerProgram();
QString fakeSpnavLibrary();

// A window manager (openbox) on the test's X display for as long as the
// object lives, as on a desktop: windows shown again are placed anew
// unless the program puts them back. running() is false when none could
// be started within a few seconds.
class ScopedWindowManager {
public:
    ScopedWindowManager();
    ~ScopedWindowManager();
    ScopedWindowManager(const ScopedWindowManager&) = delete;
    ScopedWindowManager& operator=(const ScopedWindowManager&) = delete;
    bool running() const { return mRunning; }
private:
    struct Process;
    Process* mProcess = nullptr;
    bool mRunning = false;
};

// Paths a user can be handed that name no regular file, each made in
// `folder` with a name ending in `name`: a named pipe, a socket, a folder,
// and a link to the device /dev/zero. A reader that opens the pipe blocks
// for good, one that reads the device never ends.
struct SpecialFile {
    const char* kind;
    QString path;
};
std::vector<SpecialFile> makeSpecialFiles(const QString& folder, const QString& name);
// Just the named pipe.
QString makeNamedPipe(const QString& path);
// A Unix socket's file at `path` with nobody listening, as a process that
// died leaves it.
QString makeStaleSocket(const QString& path);

// Ends the test program with a message when it is still alive after the
// time: a reader that blocks (on a pipe) or reads without end (a device)
// fails the run instead of hanging it.
class HangGuard {
public:
    HangGuard(int seconds, const char* what);
    ~HangGuard();
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
private:
    struct State;
    State* mState;
};

// A test that plays a part in a child process of its own program: run
// from a test, the same test runs again in a child with `variable` set to
// `value` (and the other variables given as "NAME=value"); the test sees
// the variable and does the child's part. How the child ended:
struct ChildEnd {
    bool finished = false; // false: still running after 5 minutes (it was killed)
    bool crashed = false;  // ended by a signal
    int exitCode = -1;
    QString output;        // what it wrote, both channels
};
ChildEnd runTestInChild(const QString& variable, const QString& value, const QStringList& environment = {});
// While it lives, files are made as on a file system without unnamed
// files (named parts, platform::WholeFile), or, given false, as the file
// system allows.
class ScopedNamedParts {
public:
    explicit ScopedNamedParts(bool named);
    ~ScopedNamedParts();
    ScopedNamedParts(const ScopedNamedParts&) = delete;
    ScopedNamedParts& operator=(const ScopedNamedParts&) = delete;
};

// In the child: the process dies (SIGXFSZ, no core file) at the first
// write that takes a file past `bytes`, as a kill in the middle of that
// write would end it.
void dieWhenAFileGrowsPast(qint64 bytes);

// The program's log lines while it lives (the handler before it is put
// back at its end).
class LogLines {
public:
    LogLines();
    ~LogLines();
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    const QStringList& lines() const { return mLines; }
    // The lines that start so.
    QStringList startingWith(const QString& start) const;

private:
    // Qt's handler is a plain function: it reaches the capture that lives.
    static inline QStringList* sTarget = nullptr;
    QStringList mLines;
    void (*mPrevious)(QtMsgType, const QMessageLogContext&, const QString&) = nullptr;
};

} // namespace testsupport

// For a GL test that cannot have what it needs (a context, an extension):
// a failure when GL is required, a skip otherwise. Returns from the test.
#define ANIMORA_NO_GL(why)                                                                                     \
    do {                                                                                                       \
        if (testsupport::glRequired())                                                                         \
            FAIL() << "ANIMORA_REQUIRE_GL is set, but " << (why);                                              \
        else                                                                                                   \
            GTEST_SKIP() << (why);                                                                             \
    } while (0)
