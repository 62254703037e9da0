// Shared main of every test executable: a private home folder, the
// project's resources, then the application object (GL and widget tests run
// under Xvfb) with the C numeric locale. Built twice: with a QApplication,
// and with a QGuiApplication for the layers that link no widgets.
#include <gtest/gtest.h>

#include "Platform/UI/AppSetup.h"
#include "Platform/Resources.h"

#ifdef ANIMORA_TEST_WITHOUT_WIDGETS
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QApplication>
using TestApplication = QApplication;
#endif
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The virtual X server now and then refuses a connection when many test
// processes connect and disconnect at once, and Qt then aborts before any
// test ran. Such a start is simply made again, a few times at most.
std::vector<char*> gOriginalArgv;
QString gHomePath;
QtMessageHandler gPreviousHandler = nullptr;
constexpr int kMaxDisplayRetries = 20;

void retryOnRefusedDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && message.contains(QLatin1String("no Qt platform plugin could be initialized"))) {
        const char* done = std::getenv("ANIMORA_TEST_DISPLAY_RETRIES");
        const int retries = done ? std::atoi(done) : 0;
        if (retries < kMaxDisplayRetries) {
            setenv("ANIMORA_TEST_DISPLAY_RETRIES", std::to_string(retries + 1).c_str(), 1);
            if (!gHomePath.isEmpty())
                QDir(gHomePath).removeRecursively();
            usleep(100000);
            execv("/proc/self/exe", gOriginalArgv.data());
        }
    }
    if (gPreviousHandler)
        gPreviousHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    gOriginalArgv.assign(argv, argv + argc);
    gOriginalArgv.push_back(nullptr);
    ::testing::InitGoogleTest(&argc, argv);

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/animora-test-home-XXXXXX"));
    if (!home.isValid())
        return 2;
    gHomePath = home.path();
    const QByteArray h = home.path().toUtf8();
    setenv("HOME", h.constData(), 1);
    setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
    setenv("XDG_CACHE_HOME", (h + "/.cache").constData(), 1);
    setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (h + "/.runtime").constData(), 1);
    QDir().mkpath(home.path() + QStringLiteral("/.runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/.runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    platform::setResourcesPathOverride(QStringLiteral(ANIMORA_SOURCE_RESOURCES));
    platform::prepareApplicationAttributes();
    gPreviousHandler = qInstallMessageHandler(retryOnRefusedDisplay);
    TestApplication app(argc, argv);
    qInstallMessageHandler(gPreviousHandler);
    platform::finishApplicationSetup();
    return RUN_ALL_TESTS();
}
