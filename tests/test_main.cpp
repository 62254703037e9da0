// Shared main of every test executable: a private home folder, the
// tests' own fonts, the project's resources, then the application object
// (GL and widget tests run under Xvfb) with the C numeric locale. Built
// twice: with a QApplication, and with a QGuiApplication for the layers
// that link no widgets.
#include <gtest/gtest.h>

#include "Platform/UI/AppSetup.h"
#include "Platform/Resources.h"
#include "tests/TestSupport.h"

#ifdef ANIMORA_TEST_WITHOUT_WIDGETS
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include "Platform/UI/UiServices.h"
#include <QApplication>
using TestApplication = QApplication;
#endif
#include <QDir>
#include <QFile>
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
    // Temporary files, and the homes of the programs and child runs a test
    // starts, go inside this home too: a child a test kills on purpose (a
    // full disk, a crash) cannot remove its own, and this one goes with them.
    QDir().mkpath(home.path() + QStringLiteral("/.tmp"));
    setenv("TMPDIR", (h + "/.tmp").constData(), 1);
    QFile::setPermissions(home.path() + QStringLiteral("/.runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Text is drawn and outlined in the tests' own choice of the installed
    // fonts, the same on every machine (the file says which).
    setenv("FONTCONFIG_FILE", QFile::encodeName(testsupport::fixturesPath() + QStringLiteral("/fonts.conf")).constData(),
           1);

    platform::setResourcesPathOverride(testsupport::sourceResourcesPath());
    platform::prepareApplicationAttributes();
    TestApplication app(argc, argv);
    platform::finishApplicationSetup();
#ifndef ANIMORA_TEST_WITHOUT_WIDGETS
    // An alert a test did not script is a failure of that test.
    platform::ScriptedUiServices::setUnscriptedAlertHandler([](const platform::AlertRequest& request) {
        ADD_FAILURE() << "an alert nobody scripted: \"" << request.title.toStdString() << "\" / \""
                      << request.message.toStdString() << "\"";
    });
#endif
    return RUN_ALL_TESTS();
}
