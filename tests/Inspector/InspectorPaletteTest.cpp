// The inspector palette over a small document with the real timeline and
// undo registrar: tabs and detached tabs, the timing fields, the channel
// controls following the play head, key frames, and the write path driven
// through real presses, drags, keys and typing, compared after do, undo
// and redo.
#include "tests/Timeline/TimelineWindowTestSupport.h"
#include "Classes/Inspector/GVInspectorChannelRows.h"
#include "Classes/Inspector/GVInspectorPathTextPage.h"
#include "Classes/Inspector/GVInspectorLinksPage.h"
#include "Classes/Inspector/GVInspectorStagePage.h"

#include "Classes/Document/GVPreferences.h"
#include "Classes/Inspector/ANLightColorWell.h"
#include "Classes/Inspector/ANSlider.h"
#include "Classes/Inspector/GVPaletteWindow.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Classes/Stage/GVStaticLights.h"
#include "Platform/Resources.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using namespace timelinetest;

namespace {

class InspectorPalette : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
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
    // Two generic sprites A (x = 10) and B (x = 50), A current, both selected.
    void loadPair(Dict aCurves = {}, Dict bCurves = {})
    {
        aCurves[key(0)] = curveValue({{0, 10}});
        bCurves[key(0)] = curveValue({{0, 50}});
        load(Array{leaf("A", 0, 100, aCurves), leaf("B", 0, 100, bCurves)});
        A = byName("A");
        B = byName("B");
        mTimeline->SelectSprites({A, B}, false);
        CurrentSprite = A;
        mInspector->EnableOutlets();
    }
    void showPalette()
    {
        mInspector->OpenInspectorWindow(nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mInspector->inspectorWindow()));
    }
    ANSlider* slider(int channel) const { return dynamic_cast<ANSlider*>(mInspector->channelRows()->ParameterControl(channel)); }
    // A move with the button held and modifiers (QTest's moves carry
    // none).
    static void moveTo(QWidget* w, QPoint at, Qt::KeyboardModifiers modifiers)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, Qt::LeftButton,
                         modifiers);
        QApplication::sendEvent(w, &move);
    }
    static void drag(QWidget* w, int points, Qt::KeyboardModifiers modifiers = {})
    {
        const QPoint start(20, 5);
        QTest::mousePress(w, Qt::LeftButton, modifiers, start);
        moveTo(w, start, modifiers);
        moveTo(w, start + QPoint(points, 0), modifiers);
        QTest::mouseRelease(w, Qt::LeftButton, modifiers, start + QPoint(points, 0));
        QApplication::processEvents();
    }
    // A double click as the window system delivers it: press, release,
    // press, double click, release.
    static void doubleClick(QWidget* w, Qt::KeyboardModifiers modifiers)
    {
        const QPoint at(20, 5);
        QTest::mousePress(w, Qt::LeftButton, modifiers, at);
        QTest::mouseRelease(w, Qt::LeftButton, modifiers, at);
        QTest::mousePress(w, Qt::LeftButton, modifiers, at);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                        Qt::LeftButton, modifiers);
        QApplication::sendEvent(w, &dbl);
        QTest::mouseRelease(w, Qt::LeftButton, modifiers, at);
        QApplication::processEvents();
    }
    static void typeInto(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
    }
    void setPref(const char* key, bool on) { mPrefs->mPrefDict()[QString::fromLatin1(key)] = platform::Value(on); }
    int undoSteps() const
    {
        int n = 0;
        for (; um->canUndo(); ++n)
            um->undo();
        for (int i = 0; i < n; ++i)
            um->redo();
        return n;
    }

    std::unique_ptr<GVPreferences> mPrefs;
    GVSprite* A = nullptr;
    GVSprite* B = nullptr;
};

// ---- tabs ----------------------------------------------------------------------------

TEST_F(InspectorPalette, TabSelectionClampsAndShowsOneSelectedButton)
{
    showPalette();
    struct Case {
        int asked;
        int shown;
    } cases[] = {{-3, 0}, {42, 8}, {4, 4}, {0, 0}};
    for (const Case& c : cases) {
        mInspector->SelectTabViewWithTag(c.asked);
        EXPECT_EQ(mInspector->SelectedTabViewTag(), c.shown) << c.asked;
        EXPECT_EQ(mInspector->inspectorTabView()->currentIndex(), c.shown);
        int checked = 0;
        for (QAbstractButton* b : mInspector->tabSelectorBtn()->buttons())
            checked += b->isChecked();
        EXPECT_EQ(checked, 1);
        EXPECT_TRUE(mInspector->tabSelectorBtn()->button(c.shown)->isChecked());
    }
    // A click on a tab button selects it; the script page is found by name.
    QTest::mouseClick(mInspector->tabSelectorBtn()->button(2), Qt::LeftButton);
    EXPECT_EQ(mInspector->SelectedTabViewTag(), 2);
    mInspector->SelectTabViewItemWithIdentifier(QStringLiteral("Actions"));
    EXPECT_EQ(mInspector->SelectedTabViewTag(), 6);
}

// The picture a tab button shows, at the size the pictures are drawn.
QImage buttonImage(QAbstractButton* b)
{
    return b->icon().pixmap(QSize(24, 20)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage shippedImage(const QString& name)
{
    return QImage(platform::pathForResource(name, QStringLiteral("png")))
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST_F(InspectorPalette, TabButtonsShowTheSelectedPictureOnTheSelectedTabOnly)
{
    showPalette();
    const char* const names[] = {"stage",  "geometry", "surfaces", "parameters", "alignment",
                                 "lights", "script",   "library",  "browser"};
    QButtonGroup* group = mInspector->tabSelectorBtn();
    for (QAbstractButton* b : group->buttons()) {
        EXPECT_TRUE(b->text().isEmpty()) << b->text().toStdString();
        EXPECT_FALSE(b->icon().isNull());
        EXPECT_FALSE(b->toolTip().isEmpty());
    }
    for (int selected : {0, 3, 4, 8}) {
        mInspector->SelectTabViewWithTag(selected);
        for (int t = 0; t < 9; ++t) {
            const QImage expected =
                shippedImage(QStringLiteral("icn_insp_%1_%2").arg(QLatin1String(names[t])).arg(t == selected));
            ASSERT_FALSE(expected.isNull()) << names[t];
            EXPECT_EQ(buttonImage(group->button(t)), expected) << "tab " << t << " with " << selected << " selected";
        }
    }
    // Unselected and selected pictures can be told apart.
    EXPECT_NE(shippedImage(QStringLiteral("icn_insp_stage_0")), shippedImage(QStringLiteral("icn_insp_stage_1")));
}

TEST_F(InspectorPalette, ParametersTabShowsTheCurrentSpritesKind)
{
    load(Array{leaf("Cube"), Dict{{"kind", 18},
                                  {"name", QStringLiteral("Cam")},
                                  {"spriteDict", spriteDict(spritetest::kCamera, 0, 100)}}});
    showPalette();
    QAbstractButton* parameters = mInspector->tabSelectorBtn()->button(3);
    const QImage plain0 = shippedImage(QStringLiteral("icn_insp_parameters_0"));
    const QImage plain1 = shippedImage(QStringLiteral("icn_insp_parameters_1"));
    ASSERT_FALSE(plain0.isNull());
    ASSERT_FALSE(plain1.isNull());

    // Nothing selected: the plain picture, selected or not.
    CurrentSprite = nullptr;
    mInspector->SelectTabViewWithTag(0);
    EXPECT_EQ(buttonImage(parameters), plain0);
    mInspector->SelectTabViewWithTag(3);
    EXPECT_EQ(buttonImage(parameters), plain1);

    // A cube: its kind picture on the blank tab, not the plain one, and the
    // selected blank while the parameters page is shown.
    CurrentSprite = byName("Cube");
    mInspector->SelectTabViewWithTag(0);
    const QImage cube0 = buttonImage(parameters);
    EXPECT_NE(cube0, plain0);
    EXPECT_NE(cube0, shippedImage(QStringLiteral("icn_insp_empty_0")));
    const QImage empty0 = shippedImage(QStringLiteral("icn_insp_empty_0"));
    // Corners outside the rounded face stay as the blank tab has them.
    EXPECT_EQ(cube0.pixel(0, 0), empty0.pixel(0, 0));
    mInspector->SelectTabViewWithTag(3);
    const QImage cube1 = buttonImage(parameters);
    EXPECT_NE(cube1, cube0);
    EXPECT_NE(cube1, plain1);
    EXPECT_EQ(cube1.pixel(1, cube1.height() - 2), shippedImage(QStringLiteral("icn_insp_empty_1")).pixel(1, cube1.height() - 2));

    // A camera has no kind picture there: the plain one.
    CurrentSprite = byName("Cam");
    mInspector->SelectTabViewWithTag(0);
    EXPECT_EQ(buttonImage(parameters), plain0);
}

TEST_F(InspectorPalette, HeaderShowsFixedTitlesOnTabsWithoutName)
{
    loadPair();
    struct Case {
        int tab;
        QString header;
    } cases[] = {{0, "Stage"}, {1, "A"}, {5, "Static Lights"}, {6, "A"}, {7, "Sprite Library"}, {8, "File Browser"}};
    for (const Case& c : cases) {
        mInspector->SelectTabViewWithTag(c.tab);
        EXPECT_EQ(mInspector->inspectorSpriteName()->text(), c.header) << c.tab;
    }
    // A rename while the browser is shown keeps its title.
    mInspector->UpdateSpriteNameAfterRenameSprite();
    EXPECT_EQ(mInspector->inspectorSpriteName()->text(), QStringLiteral("File Browser"));
    CurrentSprite = nullptr;
    mInspector->SelectTabViewWithTag(1);
    EXPECT_EQ(mInspector->inspectorSpriteName()->text(), QStringLiteral("Nothing Selected"));
}

TEST_F(InspectorPalette, DetachTwiceCloseAndDetachAgain)
{
    showPalette();
    QWidget* page = mInspector->inspectorTabView()->widget(1);
    ASSERT_NE(page->findChild<QWidget*>(QStringLiteral("body")), nullptr);
    // Command-click detaches.
    QTest::mouseClick(mInspector->tabSelectorBtn()->button(1), Qt::LeftButton, Qt::ControlModifier);
    GVPaletteWindow* first = mInspector->DetachedWindow(1);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("body")), nullptr);
    EXPECT_NE(first->findChild<ANSlider*>(), nullptr);
    EXPECT_EQ(first->frameAutosaveName(), QStringLiteral("Inspector_DetachedWindow_Geometry"));
    EXPECT_EQ(mInspector->GetInspectorDetachedWindowsPrefs(), std::optional<Array>(Array{1}));

    // The second request only brings the same window to the front.
    mInspector->PutTabViewInAWindow(1);
    EXPECT_EQ(mInspector->DetachedWindow(1), first);

    // Closing all windows hides them but keeps the slot.
    mInspector->CloseInspectorAllWindows();
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(mInspector->DetachedWindow(1), first);
    mInspector->PutTabViewInAWindow(1);
    EXPECT_TRUE(first->isVisible());

    // Moving and closing the window puts the page back and saves its frame.
    first->move(first->pos() + QPoint(30, 20));
    QApplication::processEvents();
    const QRect moved = first->geometry();
    first->close();
    QApplication::processEvents();
    EXPECT_EQ(mInspector->DetachedWindow(1), nullptr);
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("body")), nullptr);
    EXPECT_FALSE(mInspector->GetInspectorDetachedWindowsPrefs().has_value());

    mInspector->PutTabViewInAWindow(1);
    GVPaletteWindow* second = mInspector->DetachedWindow(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->geometry(), moved);
}

TEST_F(InspectorPalette, SavedDetachedTabsRestoreExceptTheStage)
{
    mInspector->SetInspectorDetachedWindowsPrefs(Array{0, 5, 99, -1});
    EXPECT_EQ(mInspector->DetachedWindow(0), nullptr);
    EXPECT_NE(mInspector->DetachedWindow(5), nullptr);
    EXPECT_EQ(mInspector->GetInspectorDetachedWindowsPrefs(), std::optional<Array>(Array{5}));
}

TEST_F(InspectorPalette, LightsTabHostsTheFixedLightsPanel)
{
    showPalette();
    GVStaticLights* lights = mInspector->oStaticLightsObj();
    ASSERT_NE(lights, nullptr);
    mInspector->SelectTabViewWithTag(5);
    QWidget* panel = lights->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(mInspector->inspectorTabView()->widget(5)->isAncestorOf(panel));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->isWindow());
    // It travels with its tab.
    mInspector->PutTabViewInAWindow(5);
    ASSERT_NE(mInspector->DetachedWindow(5), nullptr);
    EXPECT_TRUE(mInspector->DetachedWindow(5)->isAncestorOf(panel));
    mInspector->DetachedWindow(5)->close();
    QApplication::processEvents();
    EXPECT_TRUE(mInspector->inspectorTabView()->widget(5)->isAncestorOf(panel));
}

TEST_F(InspectorPalette, WindowCallsOfTheSink)
{
    ANInspectorSink* sink = mInspector.get();
    QObject sender;
    EXPECT_FALSE(sink->isWindowVisible());
    sink->OpenInspectorWindow(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mInspector->inspectorWindow()));
    EXPECT_TRUE(sink->isWindowVisible());
    mInspector->PutTabViewInAWindow(2);
    // The command closes a visible palette with its detached tabs.
    sink->OpenInspectorWindow(&sender);
    EXPECT_FALSE(sink->isWindowVisible());
    EXPECT_FALSE(mInspector->DetachedWindow(2)->isVisible());
    sink->OpenInspectorWindow(&sender);
    EXPECT_TRUE(sink->isWindowVisible());
    sink->CloseInspectorWindow();
    EXPECT_FALSE(sink->isWindowVisible());
    // Grouped, the palette never opens.
    gOneWindowLayout = true;
    sink->OpenInspectorWindow(nullptr);
    EXPECT_FALSE(sink->isWindowVisible());
    gOneWindowLayout = false;
}

TEST_F(InspectorPalette, LinkAndDurationOutletsOfTheSink)
{
    loadPair();
    ANInspectorSink* sink = mInspector.get();
    sink->SetPositionsSpriteLinkOutlets(B);
    EXPECT_EQ(mInspector->linksPage()->positionsLinkedSpriteName()->text(), QStringLiteral("     B"));
    EXPECT_TRUE(mInspector->linksPage()->positionsUnlinkSpriteBtn()->isEnabled());
    sink->SetPositionsSpriteLinkOutlets(nullptr);
    EXPECT_TRUE(mInspector->linksPage()->positionsLinkedSpriteName()->text().isEmpty());
    EXPECT_FALSE(mInspector->linksPage()->positionsUnlinkSpriteBtn()->isEnabled());
    sink->SetMeasurementUnits(1);
    sink->SetAnimationDurationField(150);
    EXPECT_FLOAT_EQ(mInspector->stagePage()->animationDurationField(), 150);
    sink->SetCurrentValueToParameterOutletWithTag(99); // past the table: nothing
}

TEST_F(InspectorPalette, GroupedLayoutMovesTheContentIntoThePane)
{
    QWidget pane;
    mInspector->MoveContentInto(&pane);
    EXPECT_TRUE(pane.isAncestorOf(mInspector->inspectorContent()));
    EXPECT_FALSE(mInspector->inspectorWindow()->isAncestorOf(mInspector->inspectorContent()));
    mInspector->MoveContentBackToWindow();
    EXPECT_TRUE(mInspector->inspectorWindow()->isAncestorOf(mInspector->inspectorContent()));
    EXPECT_FALSE(pane.isAncestorOf(mInspector->inspectorContent()));
    // A short pane scrolls the pages instead of growing.
    EXPECT_LT(mInspector->inspectorWindow()->minimumSizeHint().height(), 200);
}

// ---- timing fields and the play head -------------------------------------------------

TEST_F(InspectorPalette, TimingFieldsInFramesAndSeconds)
{
    load(Array{leaf("S", 30, 120)});
    CurrentSprite = byName("S");
    mInspector->SetMeasurementUnits(1);
    mInspector->EnableOutlets();
    EXPECT_EQ(mInspector->channelRows()->TimingSlider(1101)->field()->text(), QStringLiteral("0.50"));
    EXPECT_EQ(mInspector->channelRows()->TimingSlider(1102)->field()->text(), QStringLiteral("2.50"));
    EXPECT_EQ(mInspector->channelRows()->TimingSlider(1103)->field()->text(), QStringLiteral("2.00"));
    mInspector->SetMeasurementUnits(0);
    EXPECT_EQ(mInspector->channelRows()->TimingSlider(1102)->field()->text(), QStringLiteral("150"));
    EXPECT_EQ(mInspector->channelRows()->TimingSlider(1102)->fieldSec()->text(), QStringLiteral("2.50"));
    mInspector->SetTimingField(1101, 42);
    EXPECT_EQ(mInspector->channelRows()->TimingSlider(1101)->field()->text(), QStringLiteral("42"));
    mInspector->SetTimingField(7, 42); // another code does nothing
}

TEST_F(InspectorPalette, PlayHeadSpanEnablesAndReloads)
{
    load(Array{leaf("S", 100, 50, Dict{{key(0), curveValue({{0, 3}, {50, 8}})}})});
    CurrentSprite = byName("S");
    struct Case {
        int frame;
        bool inside;
    } cases[] = {{100, true}, {150, true}, {99, false}, {151, false}};
    for (const Case& c : cases) {
        setPlayHead(c.frame);
        mInspector->EnableOutlets();
        EXPECT_EQ(slider(0)->isEnabled(), c.inside) << c.frame;
        EXPECT_EQ(mInspector->channelRows()->gMarkerFallsWithinSprite(), c.inside ? 1 : 0);
        if (!c.inside) {
            EXPECT_TRUE(slider(0)->field()->text().isEmpty());
        }
    }
    setPlayHead(150);
    mInspector->ActiveParameterOutlets_UpdateToCurrentTime();
    EXPECT_FLOAT_EQ(slider(0)->floatValue(), 8.0f);
    // Locked: values load, nothing is enabled.
    CurrentSprite->SetLocked(true);
    mInspector->EnableOutlets();
    EXPECT_FALSE(slider(0)->isEnabled());
    EXPECT_FLOAT_EQ(slider(0)->floatValue(), 8.0f);
}

TEST_F(InspectorPalette, KeyIndicatorsAndGroupButton)
{
    load(Array{leaf("S", 0, 100, Dict{{key(0), curveValue({{0, 1}, {50, 2}})}, {key(1), curveValue({{0, 1}, {50, 2}})}})});
    CurrentSprite = byName("S");
    mTimeline->SelectSprite(CurrentSprite, false);
    CurrentSprite = byName("S");
    setPlayHead(50);
    mInspector->EnableOutlets();
    EXPECT_TRUE(slider(0)->gKeyFrameState());
    EXPECT_TRUE(slider(1)->gKeyFrameState());
    EXPECT_FALSE(slider(2)->gKeyFrameState());
    EXPECT_TRUE(mInspector->IsKeyFrameOnNow(0));
    EXPECT_FALSE(mInspector->channelRows()->KeyFrameGroupButton(0)->isOn());
    // A click on z's key button adds its key and lights the group.
    QTest::mouseClick(slider(2)->kf(), Qt::LeftButton);
    EXPECT_TRUE(slider(2)->gKeyFrameState());
    EXPECT_TRUE(mInspector->channelRows()->KeyFrameGroupButton(0)->isOn());
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Add Key Frame"));
    // Option on x, which has no key at the play head: no step, and
    // registration is back on.
    setPlayHead(20);
    mInspector->ActiveParameterOutlets_UpdateToCurrentTime();
    const int before = undoSteps();
    QTest::mouseClick(slider(0)->kf(), Qt::LeftButton, Qt::AltModifier);
    EXPECT_EQ(undoSteps(), before) << um->undoActionName().toStdString();
    EXPECT_TRUE(um->isUndoRegistrationEnabled());
}

TEST_F(InspectorPalette, AddKeyFrameModifierTable)
{
    struct Case {
        Qt::KeyboardModifiers modifiers;
        const char* action;
    } cases[] = {
        {{}, "Add Key Frame"},
        {Qt::MetaModifier, "Add Key Frame"},
        {Qt::ControlModifier, "Add Key Frame"},
        {Qt::ControlModifier | Qt::MetaModifier, "Add Key Frame"},
        {Qt::AltModifier, "Remove Key Frame"},
        {Qt::AltModifier | Qt::ControlModifier, "Remove All Key Frames From Axis"},
        {Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier, "Remove All Key Frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // A key at 0 and 50 on x; the play head on 50 where x has a key.
        load(Array{leaf("S", 0, 100, Dict{{key(0), curveValue({{0, 1}, {50, 2}})}, {key(1), curveValue({{0, 1}, {40, 2}})}})});
        GVSprite* s = byName("S");
        mTimeline->SelectSprite(s, false);
        setPlayHead(50);
        um->removeAllActions();
        mInspector->AddKeyFrame(c.modifiers & Qt::AltModifier ? 0 : 2, c.modifiers);
        EXPECT_EQ(um->undoActionName(), QString::fromLatin1(c.action));
        EXPECT_TRUE(um->isUndoRegistrationEnabled());
    }
}

// ---- the write path -------------------------------------------------------------------

TEST_F(InspectorPalette, RelativeAndAbsoluteWrites)
{
    loadPair(Dict{{key(15), curveValue({{0, 10}})}}, Dict{{key(15), curveValue({{0, 50}})}});
    struct Case {
        int tag;
        Qt::KeyboardModifiers modifiers;
        float a, b;
    } cases[] = {{0, {}, 15, 55}, {0, Qt::ShiftModifier, 15, 15}, {15, {}, 15, 55}, {15, Qt::ShiftModifier, 15, 55}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        A->SetTimeParameter(c.tag, 10);
        B->SetTimeParameter(c.tag, 50);
        mInspector->WriteValue(mInspector->WriteContext(c.modifiers), c.tag, 15);
        EXPECT_FLOAT_EQ(A->GetTimeParameter(c.tag), c.a);
        EXPECT_FLOAT_EQ(B->GetTimeParameter(c.tag), c.b);
    }
}

TEST_F(InspectorPalette, ProportionalSizingFollowsTheLocks)
{
    loadPair();
    const auto setSizes = [&] {
        for (int i = 0; i < 3; ++i) {
            A->SetTimeParameter(6 + i, std::array<float, 3>{2, 5, 7}[size_t(i)]);
            B->SetTimeParameter(6 + i, 3);
        }
        A->SetLatestSize();
        B->SetLatestSize();
    };
    const auto sizes = [](GVSprite* s) {
        return std::array<float, 3>{s->GetTimeParameter(6), s->GetTimeParameter(7), s->GetTimeParameter(8)};
    };
    setPref("LockSizeX", true);
    setPref("LockSizeZ", true);
    setSizes();
    mInspector->WriteValue(mInspector->WriteContext({}), 6, 4);
    EXPECT_EQ(sizes(A), (std::array<float, 3>{4, 5, 14}));
    EXPECT_EQ(sizes(B), (std::array<float, 3>{6, 3, 6}));
    EXPECT_FLOAT_EQ(slider(8)->floatValue(), 14.0f);
    setPref("LockSizeX", false);
    setSizes();
    mInspector->WriteValue(mInspector->WriteContext({}), 6, 4);
    EXPECT_EQ(sizes(A), (std::array<float, 3>{4, 5, 7}));
    EXPECT_EQ(sizes(B), (std::array<float, 3>{6, 3, 3}));
}

TEST_F(InspectorPalette, CameraAspectLockUsesEachCamerasOwnSize)
{
    load(Array{Dict{{"kind", 4}, {"name", "C1"}, {"spriteDict", spriteDict(spritetest::kCamera, 0, 100)}},
               Dict{{"kind", 4}, {"name", "C2"}, {"spriteDict", spriteDict(spritetest::kCamera, 0, 100)}}});
    GVSprite* c1 = byName("C1");
    GVSprite* c2 = byName("C2");
    c1->SetTimeParameter(castparam::kCameraWidth, 200);
    c1->SetTimeParameter(castparam::kCameraHeight, 100);
    c2->SetTimeParameter(castparam::kCameraWidth, 400);
    c2->SetTimeParameter(castparam::kCameraHeight, 300);
    mTimeline->SelectSprites({c1, c2}, false);
    CurrentSprite = c1;
    c1->SetLatestSize();
    c2->SetLatestSize();
    setPref("LockSizeCamera", true);
    mInspector->WriteValue(mInspector->WriteContext({}), castparam::kCameraWidth, 300);
    EXPECT_FLOAT_EQ(c1->GetTimeParameter(castparam::kCameraWidth), 300);
    EXPECT_FLOAT_EQ(c1->GetTimeParameter(castparam::kCameraHeight), 150);
    // The second camera gets the same change and keeps its own aspect.
    EXPECT_FLOAT_EQ(c2->GetTimeParameter(castparam::kCameraWidth), 500);
    EXPECT_FLOAT_EQ(c2->GetTimeParameter(castparam::kCameraHeight), 375);
}

// Each code reaches the sprites it is written for: channels move every
// selected sprite by the change, the camera's channels only the cameras, and a code
// with no way of writing changes nothing; without a sprite nothing moves.
TEST_F(InspectorPalette, EachCodeReachesTheSpritesItIsFor)
{
    load(Array{Dict{{"kind", 4}, {"name", "C"}, {"spriteDict", spriteDict(spritetest::kCamera, 0, 100)}},
               leaf("S", 0, 100)});
    GVSprite* cam = byName("C");
    GVSprite* leafSprite = byName("S");
    struct Case {
        int tag;
        bool leafMoves;
    } cases[] = {
        {15, true},                         // a channel
        {31, true},
        {20, false},                        // the camera's links
        {68, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        mTimeline->SelectSprites({cam, leafSprite}, false);
        CurrentSprite = cam;
        cam->SetTimeParameter(c.tag, 10);
        leafSprite->SetTimeParameter(c.tag, 50);
        const float leafBefore = leafSprite->GetTimeParameter(c.tag);
        mInspector->WriteValue(mInspector->WriteContext({}), c.tag, 14);
        EXPECT_FLOAT_EQ(cam->GetTimeParameter(c.tag), 14);
        EXPECT_FLOAT_EQ(leafSprite->GetTimeParameter(c.tag), c.leafMoves ? leafBefore + 4 : leafBefore);

        // No sprite: the write goes nowhere.
        CurrentSprite = nullptr;
        mInspector->WriteValue(mInspector->WriteContext({}), c.tag, 30);
        EXPECT_FLOAT_EQ(cam->GetTimeParameter(c.tag), 14);
    }
    // A code nothing writes (the counter's source is a menu) is left alone.
    CurrentSprite = cam;
    const float source = cam->GetTimeParameter(castparam::kCounterSource);
    mInspector->WriteValue(mInspector->WriteContext({}), castparam::kCounterSource, source + 3);
    EXPECT_FLOAT_EQ(cam->GetTimeParameter(castparam::kCounterSource), source);
}

TEST_F(InspectorPalette, SecondsCarryWholeFrames)
{
    struct Case {
        float seconds;
        int frames;
    } cases[] = {{1.5f, 90}, {1.999f, 119}, {119.0f / 60.0f, 119}, {1.234f, 74}, {2.5f, 150}, {0.0f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(inspectorwrite::WholeFramesOfSeconds(c.seconds), c.frames) << c.seconds;

    load(Array{leaf("S", 0, 100)});
    GVSprite* s = byName("S");
    mTimeline->SelectSprite(s, false);
    mInspector->SetMeasurementUnits(1);
    mInspector->EnableOutlets();
    showPalette();
    mInspector->SelectTabViewWithTag(1);
    // Typed 1.234 s: 74 frames, shown 1.23.
    typeInto(mInspector->channelRows()->TimingSlider(1103)->field(), QStringLiteral("1.234"));
    EXPECT_FLOAT_EQ(s->duration(), 74);
    EXPECT_EQ(mInspector->channelRows()->TimingSlider(1103)->field()->text(), QStringLiteral("1.23"));
    // A duration that is a whole frame count stays that count.
    mInspector->WriteValue(mInspector->WriteContext({}), 1103, 119.0f / 60.0f);
    EXPECT_FLOAT_EQ(s->duration(), 119);
    // Document duration 2.5 s ends at frame 150.
    mInspector->WriteValue(mInspector->WriteContext({}), 1003, 2.5f);
    EXPECT_EQ(mDoc->mEndTime(), 150);
}

TEST_F(InspectorPalette, StageSizeIsAtLeastOnePixel)
{
    mInspector->SetStageWidthField(640);
    mInspector->SetStageHeightField(480);
    struct Case {
        const char* width;
        const char* height;
        QSizeF size;
    } cases[] = {{"800", "480", {800, 480}}, {"0", "480", {1, 480}}, {"-20", "-3", {1, 1}}, {"nan", "300", {1, 300}}};
    for (const Case& c : cases) {
        mInspector->stagePage()->stageWidthField()->setText(QString::fromLatin1(c.width));
        mInspector->stagePage()->stageHeightField()->setText(QString::fromLatin1(c.height));
        mInspector->SetValueToSprite(mInspector->stagePage()->stageHeightField());
        EXPECT_EQ(mDoc->mDocStageSize(), c.size) << c.width;
        EXPECT_EQ(mInspector->stagePage()->stageSizeFields(), c.size);
    }
}

// ---- gestures -----------------------------------------------------------------------

TEST_F(InspectorPalette, DragWritesOneStepAndUndoRestores)
{
    loadPair();
    showPalette();
    mInspector->SelectTabViewWithTag(1);
    ANSlider* x = slider(0);
    ASSERT_TRUE(x->isEnabled());
    drag(x, 5);
    EXPECT_FLOAT_EQ(A->GetTimeParameter(0), 15);
    EXPECT_FLOAT_EQ(B->GetTimeParameter(0), 55);
    EXPECT_EQ(undoSteps(), 1);
    EXPECT_TRUE(um->isUndoRegistrationEnabled());
    undo();
    EXPECT_FLOAT_EQ(A->GetTimeParameter(0), 10);
    EXPECT_FLOAT_EQ(B->GetTimeParameter(0), 50);
    redo();
    EXPECT_FLOAT_EQ(A->GetTimeParameter(0), 15);
    EXPECT_FLOAT_EQ(B->GetTimeParameter(0), 55);
}

TEST_F(InspectorPalette, DragModifiersSnapAndScale)
{
    load(Array{leaf("S", 0, 100)});
    GVSprite* s = byName("S");
    mTimeline->SelectSprite(s, false);
    mInspector->EnableOutlets();
    showPalette();
    mInspector->SelectTabViewWithTag(1);
    struct Case {
        int tag;
        int points;
        Qt::KeyboardModifiers modifiers;
        float result;
    } cases[] = {
        {0, 17, Qt::ControlModifier, 10}, {0, -17, Qt::ControlModifier, -10}, {3, 12, Qt::ControlModifier, 10},
        {3, 14, Qt::ControlModifier, 10}, {3, 15, Qt::ControlModifier, 15},   {0, 10, Qt::AltModifier, 1},
        {0, 3, Qt::MetaModifier, 30},     {15, 10, Qt::AltModifier, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << " " << c.points);
        s->SetTimeParameter(c.tag, 0);
        drag(slider(c.tag), c.points, c.modifiers);
        EXPECT_NEAR(s->GetTimeParameter(c.tag), c.result, 1e-4);
    }
}

TEST_F(InspectorPalette, SurfaceSliderSpeeds)
{
    load(Array{leaf("S", 0, 100)});
    mTimeline->SelectSprite(byName("S"), false);
    QWidget host;
    host.resize(200, 40);
    auto* reflection = new ANSlider(mInspector.get(), 1211, &host);
    reflection->setGeometry(0, 0, 120, 18);
    reflection->setEnabled(true);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    struct Case {
        Qt::KeyboardModifiers modifiers;
        float value;
    } cases[] = {{{}, 0.1f}, {Qt::AltModifier, 1.0f}};
    for (const Case& c : cases) {
        drag(reflection, 10, c.modifiers);
        EXPECT_NEAR(reflection->floatValue(), c.value, 1e-5) << c.value;
    }
}

TEST_F(InspectorPalette, QuickStepperClicksNeverReset)
{
    load(Array{leaf("S", 0, 100)});
    GVSprite* s = byName("S");
    mTimeline->SelectSprite(s, false);
    s->SetTimeParameter(1, 5);
    mInspector->EnableOutlets();
    showPalette();
    mInspector->SelectTabViewWithTag(1);
    ANDragValueStepper* arrow = slider(1)->arrow();
    QTest::mouseClick(arrow->upButton(), Qt::LeftButton);
    QApplication::processEvents();
    QTest::mouseClick(arrow->upButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FLOAT_EQ(s->GetTimeParameter(1), 7);
    EXPECT_EQ(undoSteps(), 2);
    // Control steps by ten.
    QTest::mouseClick(arrow->downButton(), Qt::LeftButton, Qt::MetaModifier);
    EXPECT_FLOAT_EQ(s->GetTimeParameter(1), -3);
}

TEST_F(InspectorPalette, ModifierAloneRecomputesAndReturnToStartLeavesNoStep)
{
    load(Array{leaf("S", 0, 100)});
    GVSprite* s = byName("S");
    mTimeline->SelectSprite(s, false);
    mInspector->EnableOutlets();
    showPalette();
    mInspector->SelectTabViewWithTag(1);
    ANSlider* x = slider(0);
    const QPoint start(20, 5);
    QTest::mousePress(x, Qt::LeftButton, {}, start);
    QTest::mouseMove(x, start);
    QTest::mouseMove(x, start + QPoint(20, 0));
    EXPECT_FLOAT_EQ(s->GetTimeParameter(0), 20);
    QTest::keyPress(x, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_FLOAT_EQ(s->GetTimeParameter(0), 2);
    QTest::keyRelease(x, Qt::Key_Alt, {});
    EXPECT_FLOAT_EQ(s->GetTimeParameter(0), 20);
    QTest::mouseRelease(x, Qt::LeftButton, {}, start + QPoint(20, 0));
    EXPECT_EQ(undoSteps(), 1);

    // A drag back to where it started records nothing more.
    QTest::mousePress(x, Qt::LeftButton, {}, start);
    QTest::mouseMove(x, start);
    QTest::mouseMove(x, start + QPoint(7, 0));
    QTest::mouseMove(x, start);
    QTest::mouseRelease(x, Qt::LeftButton, {}, start);
    QApplication::processEvents();
    EXPECT_FLOAT_EQ(s->GetTimeParameter(0), 20);
    EXPECT_EQ(undoSteps(), 1);
    EXPECT_TRUE(um->isUndoRegistrationEnabled());
}

TEST_F(InspectorPalette, ShiftDoubleClickZeroesTheTripleInOneStep)
{
    load(Array{leaf("S", 0, 100)});
    GVSprite* s = byName("S");
    mTimeline->SelectSprite(s, false);
    for (int c = 0; c < 3; ++c)
        s->SetTimeParameter(c, float(c + 4));
    mInspector->EnableOutlets();
    showPalette();
    mInspector->SelectTabViewWithTag(1);
    doubleClick(slider(1), Qt::ShiftModifier);
    for (int c = 0; c < 3; ++c)
        EXPECT_FLOAT_EQ(s->GetTimeParameter(c), 0) << c;
    EXPECT_EQ(undoSteps(), 1);
    undo();
    for (int c = 0; c < 3; ++c)
        EXPECT_FLOAT_EQ(s->GetTimeParameter(c), float(c + 4)) << c;
}

TEST_F(InspectorPalette, PressAfterAnotherControlIsNoDoubleClick)
{
    load(Array{leaf("S", 0, 100)});
    GVSprite* s = byName("S");
    mTimeline->SelectSprite(s, false);
    s->SetTimeParameter(0, 4);
    s->SetTimeParameter(1, 6);
    mInspector->EnableOutlets();
    showPalette();
    mInspector->SelectTabViewWithTag(1);
    QTest::mouseClick(slider(0), Qt::LeftButton, {}, QPoint(20, 5));
    QTest::mouseClick(slider(1), Qt::LeftButton, {}, QPoint(20, 5));
    QApplication::processEvents();
    EXPECT_FLOAT_EQ(s->GetTimeParameter(0), 4);
    EXPECT_FLOAT_EQ(s->GetTimeParameter(1), 6);
    EXPECT_EQ(undoSteps(), 0);
    EXPECT_TRUE(um->isUndoRegistrationEnabled());
}

TEST_F(InspectorPalette, FieldEditsAndTabbing)
{
    loadPair();
    showPalette();
    mInspector->SelectTabViewWithTag(1);
    // Tabbing through the fields registers nothing and leaves
    // registration on.
    // Keys go to the window's focus widget: without a window manager the
    // palette may not be the active window when the test types.
    QWidget* palette = mInspector->inspectorWindow();
    palette->activateWindow();
    (void)QTest::qWaitForWindowActive(palette);
    slider(0)->field()->setFocus();
    for (int i = 0; i < 5; ++i) {
        QWidget* focused = palette->focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    QApplication::processEvents();
    EXPECT_EQ(undoSteps(), 0);
    EXPECT_TRUE(um->isUndoRegistrationEnabled());
    // Retyping the same value: no step, registration back on.
    typeInto(slider(0)->field(), QStringLiteral("10"));
    EXPECT_EQ(undoSteps(), 0);
    EXPECT_TRUE(um->isUndoRegistrationEnabled());
    // A new value: one step, relative for the second sprite.
    typeInto(slider(0)->field(), QStringLiteral("15"));
    EXPECT_FLOAT_EQ(A->GetTimeParameter(0), 15);
    EXPECT_FLOAT_EQ(B->GetTimeParameter(0), 55);
    EXPECT_EQ(undoSteps(), 1);
    undo();
    EXPECT_FLOAT_EQ(B->GetTimeParameter(0), 50);
}

TEST_F(InspectorPalette, TabOrderOfTheGeneralPage)
{
    load(Array{leaf("S", 0, 100)});
    mTimeline->SelectSprite(byName("S"), false);
    mInspector->EnableOutlets();
    showPalette();
    mInspector->SelectTabViewWithTag(1);
    struct Case {
        int from;
        QWidget* to;
    } cases[] = {{16, slider(12)->field()}, {11, mInspector->channelRows()->TimingSlider(1101)->field()}, {8, slider(15)->field()}};
    for (const Case& c : cases) {
        slider(c.from)->field()->setFocus();
        QTest::keyClick(slider(c.from)->field(), Qt::Key_Tab);
        EXPECT_EQ(mInspector->inspectorWindow()->focusWidget(), c.to) << c.from;
    }
}

TEST_F(InspectorPalette, EveryChannelHasItsControl)
{
    for (int c = 0; c < kGVParameterCount; ++c) {
        ANParameterControl* control = mInspector->channelRows()->ParameterControl(c);
        ASSERT_NE(control, nullptr) << c;
        EXPECT_EQ(control->parameterTag(), c);
    }
    EXPECT_EQ(mInspector->channelRows()->ParameterControl(76), nullptr);
    EXPECT_EQ(mInspector->channelRows()->ParameterControl(-1), nullptr);
}

TEST_F(InspectorPalette, LightWellRecomposesOnAnyComponent)
{
    load(Array{Dict{{"kind", 4}, {"name", "L"}, {"spriteDict", spriteDict(spritetest::kLight, 0, 100)}}});
    GVSprite* l = byName("L");
    mTimeline->SelectSprite(l, false);
    for (int c = 42; c <= 44; ++c)
        l->SetTimeParameter(c, 50);
    l->SetTimeParameter(45, 100);
    mInspector->EnableOutlets();
    auto* component = dynamic_cast<ANColorWellComponent*>(mInspector->channelRows()->ParameterControl(42));
    ASSERT_NE(component, nullptr);
    QColor c = component->gColorWell()->color();
    EXPECT_NEAR(c.redF(), 0.5, 0.01);
    EXPECT_NEAR(c.alphaF(), 1.0, 0.01);
    // Reloading the red channel alone recomposes the well.
    l->SetTimeParameter(42, 20);
    mInspector->SetCurrentValueToParameterOutletWithTag(42);
    c = component->gColorWell()->color();
    EXPECT_NEAR(c.redF(), 0.2, 0.01);
    EXPECT_NEAR(c.greenF(), 0.5, 0.01);
}

class InspectorLights : public InspectorPalette {
protected:
    void SetUp() override
    {
        InspectorPalette::SetUp();
        load(Array{Dict{{"kind", 4}, {"name", "L"}, {"spriteDict", spriteDict(spritetest::kLight, 0, 100)}}});
        light = byName("L");
        mTimeline->SelectSprite(light, false);
        mInspector->EnableOutlets();
        showPalette();
        mInspector->SelectTabViewWithTag(1);
    }
    QColorDialog* openDialog(ANLightColorWell* well)
    {
        QTest::mouseClick(well, Qt::LeftButton);
        QColorDialog* dialog = well->colorPanel()->existingDialog();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        }
        return dialog;
    }
    std::array<float, 4> channels(int first) const
    {
        return {light->GetTimeParameter(first), light->GetTimeParameter(first + 1), light->GetTimeParameter(first + 2),
                light->GetTimeParameter(first + 3)};
    }
    GVSprite* light = nullptr;
};

TEST_F(InspectorLights, SpecularGreyWritesPercentages)
{
    ANLightColorWell* specular = mInspector->linksPage()->LightWell(2);
    ASSERT_TRUE(specular->isEnabled());
    QColorDialog* dialog = openDialog(specular);
    ASSERT_NE(dialog, nullptr);
    dialog->setCurrentColor(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f));
    QApplication::processEvents();
    // The dialog holds 8-bit components: 128 of 255.
    const auto v = channels(42);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(v[size_t(k)], 50.0f, 0.25f) << k;
    EXPECT_NEAR(v[3], 100.0f, 0.01f);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Light Specular Color"));
    EXPECT_TRUE(um->isUndoRegistrationEnabled());
    dialog->close();
}

TEST_F(InspectorLights, ADragInTheColourDialogIsOneStepBackToItsStart)
{
    for (int k = 0; k < 4; ++k)
        light->SetTimeParameter(38 + k, k == 3 ? 100.0f : 10.0f);
    mInspector->EnableOutlets();
    const auto before = channels(38);
    QColorDialog* dialog = openDialog(mInspector->linksPage()->LightWell(1));
    ASSERT_NE(dialog, nullptr);
    QWidget* picker = nullptr;
    for (QWidget* w : dialog->findChildren<QWidget*>())
        if (QByteArray(w->metaObject()->className()).contains("QColorPicker"))
            picker = w;
    ASSERT_NE(picker, nullptr);
    QTest::mousePress(picker, Qt::LeftButton, {}, QPoint(10, 10));
    moveTo(picker, QPoint(40, 20), {});
    moveTo(picker, QPoint(80, 30), {});
    QTest::mouseRelease(picker, Qt::LeftButton, {}, QPoint(80, 30));
    QApplication::processEvents();
    EXPECT_NE(channels(38), before);
    EXPECT_EQ(undoSteps(), 1);
    undo();
    EXPECT_EQ(channels(38), before);
    dialog->close();
}

TEST_F(InspectorLights, SpotToPointIsTwoSteps)
{
    light->SetTimeParameter(31, 60);
    QComboBox* kind = mInspector->linksPage()->lightSpriteKindPopUp();
    ASSERT_TRUE(kind->isEnabled());
    kind->setFocus();
    QTest::keyClick(kind, Qt::Key_Down); // to "Point" (the popup is on "Directional")
    QApplication::processEvents();
    EXPECT_FLOAT_EQ(light->GetTimeParameter(31), 360);
    EXPECT_EQ(undoSteps(), 2);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Light Kind"));
    undo();
    EXPECT_FLOAT_EQ(light->GetTimeParameter(31), 60);
    EXPECT_TRUE(um->canUndo());
}

TEST_F(InspectorPalette, PathRegistryAndNodeLabel)
{
    mInspector->SetPointSlider(8003, 12.5f);
    EXPECT_FLOAT_EQ(mInspector->pathTextPage()->PathControl(8003)->floatValue(), 12.5f);
    mInspector->SetEnablePathSlider(8003, true);
    EXPECT_TRUE(mInspector->pathTextPage()->PathControl(8003)->isEnabled());
    mInspector->SetEnablePathSlider(4242, true); // not registered: nothing
    mInspector->SetPointSlider(4242, 1);
    mInspector->SetSelectedNodeNumber(QStringLiteral("3"));
    EXPECT_EQ(mInspector->pathTextPage()->pathSelectedNode()->text(), QStringLiteral("3"));
    mInspector->EnableOutlets();
    EXPECT_FALSE(mInspector->pathTextPage()->PathControl(8003)->isEnabled());
}

} // namespace
