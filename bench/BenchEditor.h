// A launched editor in the bench's own process, with scripted panels, as
// the shell's tests launch it: a private home, the source tree's
// resources, its stage window shown. Benches drive it through its menus
// and its document as a user would (bench_export exports from it,
// bench_picture makes its documents by dropping pictures on it).
#pragma once

#include "Classes/Document/GVPreferences.h"
#include "Classes/Shell/GVMain.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Platform/Resources.h"
#include "Platform/UI/UiServices.h"
#include "tests/BuildPaths.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <utility>

namespace benchfigures {

struct Editor {
    QTemporaryDir home;
    std::unique_ptr<platform::ScriptedUiServices> ui;
    std::unique_ptr<GVMain> main;

    // Whether it launched with a document open and its stage window shown;
    // `program` names the bench in the lines of alerts nobody scripted.
    bool launch(const char* program)
    {
        if (!home.isValid())
            return false;
        platform::setResourcesPathOverride(buildpaths::value("resources"));
        for (const auto& [variable, folder] :
             {std::pair{"HOME", ""}, {"XDG_CONFIG_HOME", "/config"}, {"XDG_DATA_HOME", "/data"},
              {"XDG_CACHE_HOME", "/cache"}})
            qputenv(variable, (home.path() + QLatin1String(folder)).toLocal8Bit());
        ui = std::make_unique<platform::ScriptedUiServices>();
        static const char* name = nullptr;
        name = program;
        platform::ScriptedUiServices::setUnscriptedAlertHandler([](const platform::AlertRequest& r) {
            std::fprintf(stderr, "%s: alert \"%s\": %s\n", name, qPrintable(r.title), qPrintable(r.message));
        });
        gManageDocumentWindows = true;
        main = std::make_unique<GVMain>();
        main->awakeFromNib();
        main->applicationWillFinishLaunching();
        main->applicationDidFinishLaunching();
        QApplication::processEvents();
        if (!main->isDocumentOpen() || !main->oPrefObj())
            return false;
        main->oPrefObj()->mPrefDict()[QStringLiteral("expSaveQuickLookPreview")] = false;
        GVStageWindow* w = main->oStageWindow();
        if (!w)
            return true;
        w->show();
        return QTest::qWaitForWindowExposed(w);
    }
    void settle()
    {
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QTest::qWait(10);
        }
    }
};

} // namespace benchfigures
