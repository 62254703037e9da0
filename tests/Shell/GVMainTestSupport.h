// A launched application controller for the shell's tests, and an event
// filter that routes events the way the application object does.
#pragma once

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Shell/ANApp.h"
#include "Classes/Shell/GVMain.h"
#include "Platform/Paths.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Resources.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace shelltest {

// The test executable's application is a plain QApplication; this filter
// gives the controller the same first look ANApp::notify gives it.
class RoutingFilter : public QObject {
public:
    RoutingFilter() { qApp->installEventFilter(this); }
    ~RoutingFilter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (ANApp::ShouldRoute(receiver, event))
            return ANApp::RouteEvent(receiver, event);
        return false;
    }
};

// What every test starts from: no preferences or toolbar file of an
// earlier test, the editor flavour, the layout flags off.
inline void resetShellState()
{
    QFile::remove(platform::paths::preferencesFile());
    QFile::remove(QFileInfo(platform::paths::preferencesFile()).absolutePath() + QStringLiteral("/StageToolbar.plist"));
    gOneWindowLayout = false;
    gFourViewsLayout = false;
    gLaunchFinished = false;
    gPlayerSettingsOn = false;
    gPlayerFullScreen = false;
    platform::setPlayedApplicationFolder(QString());
}

// A few passes of the event loop, for what events queue in turn.
inline void settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(10);
    }
}

using testsupport::waitFor;

// Shows a window in front and waits until it is the active one.
inline bool bringToFront(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override { resetShellState(); }
    void TearDown() override
    {
        mMain.reset();
        platform::setPlayer(false);
        resetShellState();
    }
    // Runs the whole launch; a hook may prepare the controller first.
    GVMain& launch(std::function<void(GVMain&)> before = {})
    {
        mMain = makeMain();
        if (before)
            before(*mMain);
        mMain->awakeFromNib();
        mMain->applicationWillFinishLaunching();
        if (mBeforeDidFinish)
            mBeforeDidFinish(*mMain);
        mMain->applicationDidFinishLaunching();
        QApplication::processEvents();
        return *mMain;
    }
    virtual std::unique_ptr<GVMain> makeMain() { return std::make_unique<GVMain>(); }

    std::unique_ptr<GVMain> mMain;
    std::function<void(GVMain&)> mBeforeDidFinish;
};

} // namespace shelltest
