// The inspector over a small document, as its choosers, geometry and
// script tests use it: the timeline window's fixture with the real stage,
// object and path cast classes (the real sphere and path in place of the
// test stand-ins of those names), the preferences, and the steps every
// such test takes: selecting sprites, showing a tab of the palette and
// scrolling a control under the mouse.
#pragma once

#include "tests/Timeline/TimelineWindowTestSupport.h"

#include "Classes/Document/GVPreferences.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Paths/PathCastClasses.h"
#include "Classes/Stage/StageCastClasses.h"

#include <QApplication>
#include <QScrollArea>
#include <QTest>

#include <memory>
#include <vector>

namespace inspectortest {

class InspectorFixture : public timelinetest::TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        GVCastRegistry::unregisterCastClass(spritetest::kSphere);
        GVCastRegistry::unregisterCastClass(spritetest::kPath);
        RegisterStageCastClasses();
        RegisterObjectCastClasses();
        RegisterPathCastClasses();
        mPrefs = std::make_unique<GVPreferences>();
        mMain->setOPrefObj(mPrefs.get());
    }
    void TearDown() override
    {
        mMain->setOPrefObj(nullptr);
        mInspector.reset();
        mPrefs.reset();
        TimelineFixture::TearDown();
    }
    // Selects the sprites, the first current (none: nothing selected), and
    // refreshes the inspector.
    void select(std::vector<GVSprite*> sprites)
    {
        mTimeline->SelectSprites(sprites, false);
        CurrentSprite = sprites.empty() ? nullptr : sprites.front();
        mInspector->EnableOutlets();
    }
    // Shows the palette on a tab and waits until it is on the screen.
    void showPalette(int tab)
    {
        mInspector->OpenInspectorWindow(nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mInspector->inspectorWindow()));
        mInspector->SelectTabViewWithTag(tab);
        QApplication::processEvents();
    }
    // Scrolls the palette so that a control is under the mouse.
    static void reveal(QWidget* w)
    {
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(p)) {
                area->ensureWidgetVisible(w);
                break;
            }
        QApplication::processEvents();
    }

    std::unique_ptr<GVPreferences> mPrefs;
};

} // namespace inspectortest
