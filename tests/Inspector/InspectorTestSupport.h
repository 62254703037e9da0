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
#include "Platform/Text/ANAttributedString.h"

#include <QApplication>
#include <QScrollArea>
#include <QTest>

#include <memory>
#include <utility>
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
    // One sprite of each kind with pages of its own, by name and class.
    static constexpr std::pair<const char*, const char*> kOneOfEachKind[] = {
        {"Cube", "GVGLCube"}, {"Ball", "GVGLSphere"},     {"Cam", "GVGLCamera"},
        {"Lamp", "GVGLLight"}, {"Line", "GVGLPath"},      {"Count", "GVGL2DCounter"},
        {"Words", "GVGLText"}, {"Pie", "GVGLChart"},      {"Pic", "GVGLImage"}};
    void loadOneOfEachKind()
    {
        platform::Array items;
        for (const auto& [name, className] : kOneOfEachKind)
            items.push_back(kindItem(QString::fromLatin1(name), QString::fromLatin1(className)));
        load(items);
    }
    static platform::Dict kindItem(const QString& name, const QString& className)
    {
        platform::Dict cast;
        int kind = 4;
        if (className == QLatin1String("GVGLText")) {
            // A text cast is made from its text.
            platform::TextAttributes a;
            a.font = platform::TextFont{QStringLiteral("DejaVu Sans"), 18.0, false, false};
            const ANAttributedString words(QStringLiteral("Words"), a);
            cast[QStringLiteral("textData")] = words.RTFFromRange(words.fullRange());
            kind = GVSprite::kKindText;
        } else if (className == QLatin1String("GVGLChart")) {
            // A chart of cubes from a table, with the node its bars go under.
            cast[QStringLiteral("gChartString")] = QStringLiteral("Sales\tJan\tFeb\rNorth\t10\t20");
            cast[QStringLiteral("gObjectsKind")] = 4;
            kind = GVSprite::kKindChart;
        }
        return platform::Dict{{"kind", kind},
                              {"name", name},
                              {"spriteDict", spriteDict(className, 0, 100, {}, cast)},
                              {"subItems", platform::Array{}}};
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
