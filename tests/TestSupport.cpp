#include "tests/TestSupport.h"

#include "tests/BuildPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QWindow>
#include <QProcess>
#include <QThread>

namespace testsupport {

QString testHome()
{
    return QDir::homePath();
}

ScratchDir::ScratchDir() : mDir(QDir(testHome()).filePath(QStringLiteral("scratch-XXXXXX"))) {}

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

QString fakeSpnavLibrary()
{
    return buildpaths::value("fake-spnav");
}

bool glRequired()
{
    const QByteArray value = qgetenv("ANIMORA_REQUIRE_GL");
    return !value.isEmpty() && value != "0";
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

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
    while (!deadline.hasExpired()) {
        QWindow probe;
        probe.setFlags(Qt::Window);
        probe.resize(8, 8);
        probe.show();
        const QString id = QString::number(probe.winId());
        QDeadlineTimer attempt(400);
        while (!attempt.hasExpired() && !deadline.hasExpired()) {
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

ScopedWindowManager::ScopedWindowManager() : mProcess(new Process)
{
    mProcess->process.setProgram(QStringLiteral("openbox"));
    mProcess->process.setArguments({QStringLiteral("--sm-disable")});
    mProcess->process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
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
        if (mProcess->process.state() != QProcess::Running)
            return;
        QThread::msleep(50);
    }
}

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

} // namespace testsupport
