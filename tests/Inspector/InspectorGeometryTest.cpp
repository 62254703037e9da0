// The inspector's alignment tab, path profile, rendering switches, the
// refresh of the kind-dependent controls for every cast kind (locked and
// not) and the script tab's layout for every action and event. Edits are
// made through the palette's own controls and compared after do, undo and
// redo.
#include "tests/Timeline/TimelineWindowTestSupport.h"

#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Inspector/ANSlider.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLScript.h"
#include "Classes/Paths/GVGLPath.h"
#include "Classes/Paths/PathCastClasses.h"
#include "Classes/Stage/StageCastClasses.h"
#include "Classes/Timeline/GVSpriteLinkField.h"
#include "Platform/Archive.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>

#include <map>

using namespace timelinetest;

namespace {

// A text stand-in that counts how often each object lays its text out.
class CountingText : public spritetest::TestCast<12, 0, 75> {
public:
    void CreateTextureFromText() override { ++sLayouts[this]; }
    static inline std::map<const GVGLObject*, int> sLayouts;
};

class InspectorGeometry : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        // The real sphere and path classes replace the test stand-ins of
        // those names.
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
    static Dict made(int menuTag, const QString& name)
    {
        Dict d = GVObjectFactory(nullptr).MakeKindDict(menuTag);
        d[QStringLiteral("name")] = name;
        return d;
    }
    // A sprite of a cast class with its default values.
    static Dict byClass(const QString& name, const char* className)
    {
        return Dict{{"kind", 4}, {"name", name}, {"spriteDict", spriteDict(QString::fromLatin1(className), 0, 100)}};
    }
    // A standalone action object as the factory makes it.
    static Dict script(const QString& name)
    {
        Dict d = GVObjectFactory(nullptr).MakeScriptDict(ANMenuTags::kTagNewActionPlay);
        d[QStringLiteral("name")] = name;
        return d;
    }
    // A 2D text as the factory makes it.
    static Dict text(const QString& name)
    {
        Dict d = GVObjectFactory(nullptr).MakeTextDict(GVObjectFactory::CounterTextData(), name, QRectF(0, 0, 200, 50));
        d[QStringLiteral("name")] = name;
        return d;
    }
    // A generic sprite at x = pos with size and anchor on the x axis.
    Dict boxAt(const QString& name, double pos, double size, double anchor)
    {
        Dict curves;
        curves[key(0)] = curveValue({{0, pos}});
        curves[key(6)] = curveValue({{0, size}});
        curves[key(12)] = curveValue({{0, anchor}});
        return leaf(name, 0, 100, curves);
    }
    void select(std::vector<GVSprite*> sprites)
    {
        mTimeline->SelectSprites(sprites, false);
        CurrentSprite = sprites.empty() ? nullptr : sprites.front();
        mInspector->EnableOutlets();
    }
    void showPalette(int tab)
    {
        mInspector->OpenInspectorWindow(nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mInspector->inspectorWindow()));
        mInspector->SelectTabViewWithTag(tab);
        QApplication::processEvents();
    }
    static void reveal(QWidget* w)
    {
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(p)) {
                area->ensureWidgetVisible(w);
                break;
            }
        QApplication::processEvents();
    }
    std::vector<float> xs(const std::vector<const char*>& names) const
    {
        std::vector<float> out;
        for (const char* n : names)
            out.push_back(byName(n)->GetTimeParameter(0));
        return out;
    }

    std::unique_ptr<GVPreferences> mPrefs;
};

// ---- alignment ----------------------------------------------------------------------------------

TEST_F(InspectorGeometry, AlignPositionsLinesUpAndDistributesByExtent)
{
    struct Case {
        int tag;
        std::vector<double> before;
        std::vector<float> after;
    } cases[] = {
        {0, {0, 5, 30}, {0, 0, 0}},    // low sides meet at -5
        {2, {0, 5, 30}, {30, 30, 30}}, // high sides meet at 35
        {1, {0, 5, 30}, {15, 15, 15}}, // the middle of -5 .. 35
        {3, {0, 30, 5}, {0, 30, 15}},  // centres evenly spaced in positional order
    };
    for (const Case& c : cases) {
        load(Array{boxAt("A", c.before[0], 10, 50), boxAt("B", c.before[1], 10, 50), boxAt("C", c.before[2], 10, 50)});
        select({byName("A"), byName("B"), byName("C")});
        um->removeAllActions();
        showPalette(4);
        QAbstractButton* button = mInspector->AlignButton(true, c.tag);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        reveal(button);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(xs({"A", "B", "C"}), c.after) << c.tag;
        EXPECT_EQ(um->undoActionName(), QStringLiteral("Align Positions"));
        um->undo();
        EXPECT_EQ(xs({"A", "B", "C"}), (std::vector<float>{float(c.before[0]), float(c.before[1]), float(c.before[2])}))
            << c.tag;
        um->redo();
        EXPECT_EQ(xs({"A", "B", "C"}), c.after) << c.tag;
    }
}

TEST_F(InspectorGeometry, AlignTakesAnchorsAtTheEdgesAndSkipsLockedSprites)
{
    // Anchored at 0 % and at 100 %: extents 0 .. 10 and 10 .. 20.
    load(Array{boxAt("A", 0, 10, 0), boxAt("B", 20, 10, 100), boxAt("L", 50, 10, 50)});
    byName("L")->SetLocked(true);
    select({byName("A"), byName("B"), byName("L")});
    mInspector->ChooseAlignPositions(0); // low x: both low sides to 0
    EXPECT_EQ(xs({"A", "B", "L"}), (std::vector<float>{0, 10, 50}));
    um->undo();
    mInspector->ChooseAlignPositions(2); // high x: both high sides to 20
    EXPECT_EQ(xs({"A", "B", "L"}), (std::vector<float>{10, 20, 50}));
    // Anchors: x to the high side for the unlocked ones.
    mInspector->ChooseAlignAnchors(2);
    EXPECT_EQ(byName("A")->GetTimeParameter(12), 100.0f);
    EXPECT_EQ(byName("L")->GetTimeParameter(12), 50.0f);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Align Anchors"));

    // One unlocked sprite left: nothing happens, no step.
    byName("B")->SetLocked(true);
    um->removeAllActions();
    mInspector->ChooseAlignPositions(1);
    EXPECT_FALSE(um->canUndo());
    EXPECT_EQ(xs({"A", "B", "L"}), (std::vector<float>{10, 20, 50}));
}

TEST_F(InspectorGeometry, OneSelectedFolderAlignsItsChildren)
{
    Dict a = boxAt("A", 0, 10, 50);
    Dict b = boxAt("B", 30, 10, 50);
    load(Array{folder("F", true, Array{a, b}), boxAt("Out", 100, 10, 50)});
    select({byName("F")});
    mInspector->ChooseAlignPositions(0);
    // The children's low sides meet (the folder's own sprite counts too).
    EXPECT_EQ(byName("B")->GetTimeParameter(0), byName("A")->GetTimeParameter(0));
    EXPECT_NE(byName("B")->GetTimeParameter(0), 30.0f);
    EXPECT_EQ(byName("Out")->GetTimeParameter(0), 100.0f);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Align Positions"));
}

// ---- path profile --------------------------------------------------------------------------------

TEST_F(InspectorGeometry, ProfileFromNoneIsTwoStepsAndBetweenProfilesOne)
{
    load(Array{made(ANMenuTags::kTagNewPath, "P")});
    GVSprite* p = byName("P");
    auto* path = dynamic_cast<GVGLPath*>(p->mCastOfSprite());
    ASSERT_NE(path, nullptr);
    path->SetPathProfile(0);
    p->SetTimeParameter(72, 0);
    select({p});
    um->removeAllActions();
    showPalette(3);
    QComboBox* popUp = mInspector->pathProfilePopUp();
    ASSERT_TRUE(popUp->isEnabled());
    popUp->activated(popUp->findData(1));
    EXPECT_EQ(path->GetPathProfile(), 1);
    EXPECT_EQ(p->GetTimeParameter(72), 100.0f);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Path Profile Strip"));
    EXPECT_TRUE(mInspector->ParameterControl(72)->IsParameterEnabled());
    um->undo(); // the width
    EXPECT_EQ(p->GetTimeParameter(72), 0.0f);
    EXPECT_EQ(path->GetPathProfile(), 1);
    um->undo(); // the profile
    EXPECT_EQ(path->GetPathProfile(), 0);
    EXPECT_FALSE(um->canUndo());
    um->redo();
    um->redo();
    EXPECT_EQ(path->GetPathProfile(), 1);
    EXPECT_EQ(p->GetTimeParameter(72), 100.0f);

    // Strip to pipe: one step, the width stays.
    um->removeAllActions();
    popUp->activated(popUp->findData(2));
    EXPECT_EQ(path->GetPathProfile(), 2);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Path Profile Pipe"));
    um->undo();
    EXPECT_FALSE(um->canUndo());
    EXPECT_EQ(path->GetPathProfile(), 1);
}

// ---- rendering switches --------------------------------------------------------------------------

TEST_F(InspectorGeometry, WireFrameOnTwoSpheresIsOneStep)
{
    load(Array{made(ANMenuTags::kTagNewSphere, "S1"), made(ANMenuTags::kTagNewSphere, "S2")});
    select({byName("S1"), byName("S2")});
    um->removeAllActions();
    showPalette(2);
    QAbstractButton* wire = mInspector->RenderingSwitch(castparam::kWireFrame);
    ASSERT_TRUE(wire->isEnabled());
    reveal(wire);
    QTest::mouseClick(wire, Qt::LeftButton);
    for (const char* n : {"S1", "S2"})
        EXPECT_TRUE(byName(n)->mCastOfSprite()->mWireFrame()) << n;
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Wire Frame On"));
    um->undo();
    EXPECT_FALSE(um->canUndo());
    for (const char* n : {"S1", "S2"})
        EXPECT_FALSE(byName(n)->mCastOfSprite()->mWireFrame()) << n;
    um->redo();
    EXPECT_TRUE(byName("S2")->mCastOfSprite()->mWireFrame());
}

// ---- refresh by cast kind ------------------------------------------------------------------------

TEST_F(InspectorGeometry, RefreshEnablesTheKindDependentControlsForEveryKind)
{
    struct Case {
        int menuTag;
        int kind;
        bool slices;
        bool radius;
        bool receive;
    } cases[] = {
        {ANMenuTags::kTagNewSphere, 2, true, false, true},   {ANMenuTags::kTagNewRectangle, 3, true, true, true},
        {ANMenuTags::kTagNewCube, 4, true, true, true},      {ANMenuTags::kTagNewCylinder, 5, true, false, true},
        {ANMenuTags::kTagNewTube, 6, true, false, true},     {ANMenuTags::kTagNewPie, 8, true, false, true},
        {ANMenuTags::kTagNewCone, 9, true, false, true},     {0, 10, false, false, true},
        {0, 12, false, false, true},                         {ANMenuTags::kTagNewTorus, 13, true, false, true},
        {ANMenuTags::kTagNewDisk, 14, true, false, true},    {ANMenuTags::kTagNewStar, 20, true, false, true},
        {ANMenuTags::kTagNewCamera, 18, false, false, false}, {ANMenuTags::kTagNew2DCounter, 19, false, false, true},
        {ANMenuTags::kTagNewLight, 21, false, false, false}, {ANMenuTags::kTagNewPath, 23, true, false, true},
    };
    Array items;
    for (const Case& c : cases)
        items.push_back(c.menuTag ? made(c.menuTag, QString::number(c.kind))
                        : c.kind == 10 ? byClass(QString::number(c.kind), "GVGL3DText")
                                       : text(QString::number(c.kind)));
    load(items);
    for (const Case& c : cases) {
        GVSprite* s = byName(QString::number(c.kind));
        ASSERT_NE(s, nullptr) << c.kind;
        ASSERT_EQ(s->mSpriteKind(), c.kind);
        for (bool locked : {false, true}) {
            s->SetLocked(locked);
            select({s});
            const std::string at = std::to_string(c.kind) + (locked ? " locked" : "");
            GVGLObject* cast = s->mCastOfSprite();
            const bool countable = cast->GetSlices() != -1;
            EXPECT_EQ(mInspector->slicesSlider()->isEnabled(), !locked && c.slices && countable) << at;
            EXPECT_EQ(mInspector->radiusSlider()->isEnabled(), !locked && c.radius) << at;
            EXPECT_EQ(mInspector->RenderingSwitch(castparam::kReceiveLights)->isEnabled(),
                      !locked && c.receive && cast->AcceptsValuesOnPos(castparam::kReceiveLights))
                << at;
            const bool faced = cast->mTotSurfaces() > 0 || c.kind == 12 || c.kind == 19;
            EXPECT_EQ(mInspector->RenderingSwitch(castparam::kDepth)->isEnabled(), faced) << at;
            EXPECT_EQ(mInspector->RenderingSwitch(castparam::kWireFrame)->isEnabled(), cast->mTotSurfaces() > 0) << at;
            EXPECT_EQ(mInspector->alignPositionsBtn()->isEnabled(), !locked) << at;
            // Kind panes.
            EXPECT_EQ(mInspector->scrollingDirectionPopUp()->isEnabled(), c.kind == 12) << at;
            EXPECT_EQ(mInspector->counter2DParameterPopUp()->isEnabled(), c.kind == 19) << at;
            EXPECT_EQ(mInspector->lightSpriteKindPopUp()->isEnabled(), c.kind == 21) << at;
            EXPECT_EQ(mInspector->pathProfilePopUp()->isEnabled(), c.kind == 23) << at;
            EXPECT_EQ(mInspector->pathCloseCheckBox()->isEnabled(), c.kind == 23) << at;
            if (c.kind == 18)
                EXPECT_EQ(mInspector->cameraOrtho()->isEnabled(), !locked) << at;
        }
        s->SetLocked(false);
    }
    // Nothing selected: everything kind-dependent is off.
    select({});
    for (int tag : {castparam::kDepth, castparam::kWireFrame, castparam::kShowInternalFaces})
        EXPECT_FALSE(mInspector->RenderingSwitch(tag)->isEnabled()) << tag;
    EXPECT_FALSE(mInspector->alignPositionsBtn()->isEnabled());
    EXPECT_FALSE(mInspector->lightSpriteKindPopUp()->isEnabled());
    EXPECT_FALSE(mInspector->pathCloseCheckBox()->isChecked());
}

TEST_F(InspectorGeometry, AFreedLastSelectedSpriteDoesNotBreakTheRefresh)
{
    load(Array{boxAt("A", 0, 10, 50), boxAt("B", 5, 10, 50)});
    select({byName("A")});
    // The tree goes away with A in it; the inspector only kept its number.
    load(Array{boxAt("C", 0, 10, 50)});
    select({byName("C")});
    EXPECT_EQ(mInspector->CurrentSpriteKind(), byName("C")->mSpriteKind());
    select({});
    EXPECT_EQ(mInspector->CurrentSpriteKind(), -1);
}

// ---- lock and show-point buttons --------------------------------------------------------------

TEST_F(InspectorGeometry, LockAndShowPointButtonsInvertTheirPreferences)
{
    showPalette(1);
    Dict& prefs = mPrefs->mPrefDict();
    auto pref = [&prefs](const char* key) { return platform::dictGet(prefs, QString::fromLatin1(key)).boolValue(); };
    auto press = [](QAbstractButton* b) {
        QTest::keyPress(b, Qt::Key_Space);
        QTest::keyRelease(b, Qt::Key_Space);
        QApplication::processEvents();
    };
    const struct {
        int tag;
        const char* key;
    } locks[] = {{6, "LockSizeX"}, {7, "LockSizeY"}, {8, "LockSizeZ"}, {7004, "LockSizeCamera"}, {8003, "LockPathControlPoints"}};
    for (const auto& c : locks) {
        QAbstractButton* b = mInspector->LockButton(c.tag);
        ASSERT_NE(b, nullptr) << c.tag;
        for (bool expected : {!pref(c.key), pref(c.key)}) {
            press(b);
            EXPECT_EQ(pref(c.key), expected) << c.tag;
            EXPECT_EQ(b->property("imageName").toString(), expected ? QStringLiteral("icn_chain_0") : QStringLiteral("icn_chain_1"));
            if (c.tag == 8003)
                EXPECT_EQ(gLockPathControlPoints, expected);
        }
    }
    // The write path reads the lock at once.
    press(mInspector->LockButton(6));
    EXPECT_TRUE(mInspector->WriteContext({}).lockX);
    press(mInspector->LockButton(6));

    const struct {
        int tag;
        const char* key;
        const char* image;
    } shows[] = {{9, "showCenterPoint", "icn_showCenterPoint_%1"},
                 {12, "showAnchorPoint", "icn_showAnchorPoint_%1"},
                 {69, "showPathLinkPoint", "icn_showLinkPoint_%1"}};
    for (const auto& c : shows) {
        QAbstractButton* b = mInspector->ShowPointsButton(c.tag);
        ASSERT_NE(b, nullptr) << c.tag;
        const bool before = pref(c.key);
        press(b);
        EXPECT_EQ(pref(c.key), !before) << c.tag;
        EXPECT_EQ(b->property("imageName").toString(), QString::fromLatin1(c.image).arg(!before ? 1 : 0));
    }
    EXPECT_EQ(gShowPathLinkPoint, pref("showPathLinkPoint"));
    // Preferences set elsewhere: the buttons follow them on the next show.
    prefs[QStringLiteral("showAnchorPoint")] = Value(false);
    mInspector->ChooseToggleShowPoints(-1);
    EXPECT_FALSE(mInspector->showAnchorPoint());
    EXPECT_EQ(mInspector->ShowPointsButton(12)->property("imageName").toString(), QStringLiteral("icn_showAnchorPoint_0"));
    // Launch: the five lock images and the path flag from the preferences.
    Dict launch{{QStringLiteral("LockSizeY"), Value(true)}, {QStringLiteral("LockPathControlPoints"), Value(true)}};
    mInspector->SetLockSizeIcons(launch);
    EXPECT_EQ(mInspector->LockButton(7)->property("imageName").toString(), QStringLiteral("icn_chain_0"));
    EXPECT_EQ(mInspector->LockButton(6)->property("imageName").toString(), QStringLiteral("icn_chain_1"));
    EXPECT_TRUE(gLockPathControlPoints);
    gLockPathControlPoints = false;
    gShowPathLinkPoint = false;
}

// ---- size gestures ------------------------------------------------------------------------------

TEST_F(InspectorGeometry, ASizeDragLaysEachSelectedTextOutOnce)
{
    reg<CountingText>(QStringLiteral("CountingText"));
    auto textItem = [this](const QString& name) {
        Dict curves;
        curves[key(6)] = curveValue({{0, 100}});
        return Dict{{"kind", 4}, {"name", name}, {"spriteDict", spriteDict(QStringLiteral("CountingText"), 0, 100, curves)}};
    };
    load(Array{textItem("T1"), textItem("T2"), boxAt("G", 0, 10, 50)});
    select({byName("T1"), byName("T2"), byName("G")});
    showPalette(1);
    auto* size = dynamic_cast<ANSlider*>(mInspector->ParameterControl(6));
    ASSERT_NE(size, nullptr);
    ASSERT_TRUE(size->isEnabled());
    reveal(size);
    CountingText::sLayouts.clear();
    const QPoint start(20, 5);
    QTest::mousePress(size, Qt::LeftButton, {}, start);
    for (int dx : {4, 8, 12}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(dx, 0)),
                         QPointF(size->mapToGlobal(start + QPoint(dx, 0))), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(size, &move);
    }
    QTest::mouseRelease(size, Qt::LeftButton, {}, start + QPoint(12, 0));
    QApplication::processEvents();
    ASSERT_NE(byName("T1")->GetTimeParameter(6), 100.0f);
    EXPECT_EQ(CountingText::sLayouts[byName("T1")->mCastOfSprite()], 1);
    EXPECT_EQ(CountingText::sLayouts[byName("T2")->mCastOfSprite()], 1);
    EXPECT_EQ(CountingText::sLayouts.size(), 2u);
}

// ---- text scrolling ------------------------------------------------------------------------------

TEST_F(InspectorGeometry, ScrollingDirectionEnablesItsSlidersAndIsOneStep)
{
    load(Array{text("T")});
    GVSprite* t = byName("T");
    select({t});
    um->removeAllActions();
    QComboBox* popUp = mInspector->scrollingDirectionPopUp();
    ASSERT_TRUE(popUp->isEnabled());
    EXPECT_EQ(popUp->currentData().toInt(), 0);
    EXPECT_FALSE(mInspector->scrollingSpeedSlider()->isEnabled());
    popUp->activated(popUp->findData(1));
    EXPECT_EQ(t->mCastOfSprite()->GetFixedParameter(castparam::kScrollDirection), 1.0f);
    EXPECT_TRUE(mInspector->scrollingSpeedSlider()->isEnabled());
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Scrolling Direction"));
    um->undo();
    EXPECT_EQ(t->mCastOfSprite()->GetFixedParameter(castparam::kScrollDirection), 0.0f);
}

// ---- script tab ----------------------------------------------------------------------------------

TEST_F(InspectorGeometry, ScriptLayoutForEveryActionAndEvent)
{
    load(Array{script("Act")});
    GVSprite* act = byName("Act");
    ASSERT_NE(act, nullptr);
    auto* script = dynamic_cast<GVGLScript*>(act->mCastOfSprite());
    ASSERT_NE(script, nullptr);
    select({act});
    showPalette(6);
    QWidget* linkView = mInspector->ScriptSubView("link");
    QWidget* spriteView = mInspector->ScriptSubView("sprite");
    QWidget* exitView = mInspector->ScriptSubView("exit");
    QWidget* fileView = mInspector->ScriptSubView("file");
    QAbstractButton* append = mInspector->ScriptCheck(204);
    QAbstractButton* repetitions = mInspector->ScriptCheck(209);
    for (int e = -1; e <= 3; ++e) {
        for (int a = 0; a <= 12; ++a) {
            script->SetEvent(e);
            script->SetAction(a);
            mInspector->EnabledScriptOutlets(act);
            const std::string at = "event " + std::to_string(e) + " action " + std::to_string(a);
            EXPECT_EQ(mInspector->scriptActionPopUp()->isEnabled(), e != -1) << at;
            EXPECT_EQ(mInspector->scriptHotKeysField()->isEnabled(), e == 0) << at;
            if (e == -1)
                continue; // the action pop-up shows its first item
            const bool linkShown = a == 0 || a == 1 || a == 2 || a == 3 || a == 8 || a == 12;
            const bool exitEvent = e == 2 || e == 3;
            EXPECT_EQ(linkView->isVisible(), linkShown) << at;
            EXPECT_EQ(spriteView->isVisible(), a == 4 || a == 5) << at;
            EXPECT_EQ(exitView->isVisible(), (a == 3 || a == 4 || a == 5 || a == 6) && exitEvent) << at;
            EXPECT_EQ(fileView->isVisible(), a == 12) << at;
            EXPECT_EQ(append->isVisible(), a == 2 || ((a == 0 || a == 1) && e == 0)) << at;
            EXPECT_EQ(repetitions->isVisibleTo(exitView), a != 6) << at;
            if (linkShown)
                EXPECT_EQ(linkView->y(), 0) << at;
            if (a == 3 && exitEvent)
                EXPECT_EQ(exitView->y(), linkView->height() + 12) << at;
            if (a == 12)
                EXPECT_EQ(fileView->y(), linkView->height()) << at;
            if ((a == 4 || a == 5) && exitEvent)
                EXPECT_EQ(exitView->y(), spriteView->height()) << at;
            if (a == 6 && exitEvent)
                EXPECT_EQ(exitView->y(), 0) << at;
            const char* labels[] = {"Link", "Link", "Apple Script Text", "Frame Number"};
            if (a <= 3)
                EXPECT_EQ(mInspector->scriptLinkFieldLabel()->text(), QString::fromLatin1(labels[a])) << at;
        }
    }
    // A standalone script clicks on the stage.
    EXPECT_EQ(mInspector->ScriptCheck(206)->text(), QStringLiteral("If click on the Stage"));
}

TEST_F(InspectorGeometry, ScriptActionAndEventChoosersWriteEverySelectedScript)
{
    load(Array{script("A1"), script("A2")});
    ASSERT_NE(byName("A1"), nullptr);
    auto* s1 = dynamic_cast<GVGLScript*>(byName("A1")->mCastOfSprite());
    auto* s2 = dynamic_cast<GVGLScript*>(byName("A2")->mCastOfSprite());
    s1->SetEvent(1);
    s2->SetEvent(1);
    select({byName("A1"), byName("A2")});
    um->removeAllActions();
    showPalette(6);
    QComboBox* action = mInspector->scriptActionPopUp();
    ASSERT_TRUE(action->isEnabled());
    const int before = s1->GetAction();
    // A choice in the pop-up: the item becomes current, then the action.
    action->setCurrentIndex(action->findData(8));
    action->activated(action->currentIndex());
    for (GVGLScript* s : {s1, s2}) {
        EXPECT_EQ(s->GetAction(), 8);
        EXPECT_EQ(s->GetLink(), QStringLiteral("1000 x 500"));
    }
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Scripts Action"));
    um->undo();
    EXPECT_EQ(s2->GetAction(), before);
    um->redo();
    EXPECT_EQ(s2->GetAction(), 8);

    // The exit box: one step for both.
    mInspector->EnabledScriptOutlets(byName("A1"));
    QComboBox* event = mInspector->scriptEventPopUp();
    event->setCurrentIndex(event->findData(2));
    event->activated(event->currentIndex());
    EXPECT_EQ(s1->GetEvent(), 2);
    EXPECT_EQ(s2->GetEvent(), 2);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Scripts Event"));

    // A relative path needs a saved document.
    um->removeAllActions();
    const QString link = s1->GetLink();
    EXPECT_FALSE(mInspector->SetScriptOpenFile(QStringLiteral("/tmp/other.anm"), true));
    ASSERT_EQ(mMain->alerts.size(), 1u);
    EXPECT_EQ(s1->GetLink(), link);
    EXPECT_FALSE(um->canUndo());
    EXPECT_TRUE(mInspector->SetScriptOpenFile(QStringLiteral("/tmp/other.anm"), false));
    EXPECT_EQ(s2->GetLink(), QStringLiteral("/tmp/other.anm"));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Scripts Open File"));
}

TEST_F(InspectorGeometry, TheScriptSpriteFieldTakesOnlyRowsOfThisRun)
{
    load(Array{script("A1"), script("A2"), boxAt("Goal", 0, 10, 50)});
    auto* s1 = dynamic_cast<GVGLScript*>(byName("A1")->mCastOfSprite());
    auto* s2 = dynamic_cast<GVGLScript*>(byName("A2")->mCastOfSprite());
    ASSERT_NE(s1, nullptr);
    select({byName("A1"), byName("A2")});
    um->removeAllActions();
    auto* field = dynamic_cast<GVSpriteLinkField*>(mInspector->scriptSpriteField());
    ASSERT_NE(field, nullptr);
    field->setTimeline(mTimeline.get());
    auto drop = [field](const QByteArray& payload) {
        QMimeData mime;
        mime.setData(GVSpriteLinkField::kSpriteLinkPboardType, payload);
        const QPoint at(5, 5);
        QDragEnterEvent enter(at, Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent event(QPointF(at), Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &event);
        return event.isAccepted();
    };
    // Payloads that name no sprite of this run: garbage, and a serial of
    // another process.
    const QByteArray forged = platform::archive::archivedDataWithRootObject(
        Dict{{QStringLiteral("processID"), Value(static_cast<long long>(QCoreApplication::applicationPid()) + 1)},
             {QStringLiteral("spriteSerial"), Value(0LL)}});
    for (const QByteArray& bad : {QByteArray("not an archive"), forged}) {
        EXPECT_FALSE(drop(bad));
        EXPECT_EQ(s1->GetSpriteToGoStartOrEnd(), nullptr);
    }
    EXPECT_FALSE(um->canUndo());

    // A row of this run links both scripts in one step.
    ASSERT_TRUE(drop(mTimeline->SpriteLinkData(byName("Goal"))));
    EXPECT_EQ(s1->GetSpriteToGoStartOrEnd(), byName("Goal"));
    EXPECT_EQ(s2->GetSpriteToGoStartOrEnd(), byName("Goal"));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Link Scripts Sprite"));
    EXPECT_EQ(mInspector->scriptSpriteField()->text(), QStringLiteral("     Goal"));
    um->undo();
    EXPECT_EQ(s2->GetSpriteToGoStartOrEnd(), nullptr);
}

} // namespace
