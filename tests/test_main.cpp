// Shared main of every test executable: a private home folder, the
// project's resources, then a QApplication (widget and GL tests run under
// Xvfb) with the C numeric locale.
#include <gtest/gtest.h>

#include "Platform/AppSetup.h"
#include "Platform/Resources.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/animora-test-home-XXXXXX"));
    if (!home.isValid())
        return 2;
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
    QApplication app(argc, argv);
    platform::finishApplicationSetup();
    return RUN_ALL_TESTS();
}
