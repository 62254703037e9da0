// The inspector's alignment tab, path profile, rendering switches, the
// refresh of the kind-dependent controls for every cast kind (locked and
// not) and the script tab's layout for every action and event. Edits are
// made through the palette's own controls and compared after do, undo and
// redo.
#include "tests/Inspector/InspectorTestSupport.h"
#include "Classes/Inspector/GVInspectorChannelRows.h"
#include "Classes/Inspector/GVInspectorChartPage.h"
#include "Classes/Inspector/GVInspectorGeometryPage.h"
#include "Classes/Inspector/GVInspectorLinksPage.h"
#include "Classes/Inspector/GVInspectorScriptPage.h"
#include "tests/Objects/MeshBytes.h"
#include "tests/Platform/Media/SyntheticMedia.h"

#include "Classes/Document/ANMenuTags.h"
#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Inspector/ANSlider.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Classes/Objects/GVGLScript.h"
#include "Classes/Paths/GVGLPath.h"
#include "Classes/Timeline/GVSpriteLinkField.h"
#include "Classes/Timeline/GVSpriteTreeModel.h"
#include "Classes/Document/ExportGlobals.h"
#include "Platform/Archive.h"
#include "Platform/BezierPath.h"
#include "Platform/Resources.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>

using namespace timelinetest;
using inspectortest::InspectorFixture;

namespace {

// A text stand-in that counts how often each object lays its text out.
class CountingText : public spritetest::TestCast<12, 0, 75> {
public:
    // The map makes an entry of 0 at the first call for an object, then counts up. Nothing is
    // drawn, so just the number of layouts is measured.
    void CreateTextureFromText() override { ++sLayouts[this]; }
    // Shared by all objects and kept from test to test, so a test clears it before it counts. The
    // addresses serve as keys only and are not followed.
    static inline std::map<const GVGLObject*, int> sLayouts;
};

// Builds scenes from several sources: the object factory for kinds it can make, a bare class name
// for the rest, and plain boxes with known extents for the alignment tests. The dictionaries go to
// load, and the sprites are found again by name.
class InspectorGeometry : public InspectorFixture {
protected:
    static Dict made(int menuTag, const QString& name)
    {
        // The factory is used without a document. The name it gives is overwritten, because the
        // tests find their sprites through byName.
        Dict d = GVObjectFactory(nullptr).MakeKindDict(menuTag);
        d[QStringLiteral("name")] = name;
        return d;
    }
    // A sprite of a cast class with its default values.
    static Dict byClass(const QString& name, const char* className)
    {
        // The item's kind is 4 for any class; the sprite's own kind comes from the class, as the
        // refresh test shows by asking mSpriteKind for 10 on a 3D text made here.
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
        // The name goes into the factory and is set once more on the finished dictionary, so the
        // lookup by name does not depend on how the factory uses it.
        Dict d = GVObjectFactory(nullptr).MakeTextDict(GVObjectFactory::CounterTextData(), name, QRectF(0, 0, 200, 50));
        d[QStringLiteral("name")] = name;
        return d;
    }
    // A generic sprite at x = pos with size and anchor on the x axis.
    Dict boxAt(const QString& name, double pos, double size, double anchor)
    {
        // Channels 0, 6 and 12 are the x position, size and anchor, each given one key so that the
        // value is constant. The low side lies at position minus size times anchor / 100: position
        // 20, size 10, anchor 100 covers 10 to 20.
        Dict curves;
        curves[key(0)] = curveValue({{0, pos}});
        curves[key(6)] = curveValue({{0, size}});
        curves[key(12)] = curveValue({{0, anchor}});
        return leaf(name, 0, 100, curves);
    }
    std::vector<float> xs(const std::vector<const char*>& names) const
    {
        // Gives the x positions in the order of the names passed, whatever the order of the
        // sprites in the tree.
        std::vector<float> out;
        for (const char* n : names)
            out.push_back(byName(n)->GetTimeParameter(0));
        return out;
    }
};

// ---- alignment ----------------------------------------------------------------------------------

TEST_F(InspectorGeometry, AlignPositionsLinesUpAndDistributesByExtent)
{
    // Size 10 and anchor 50 reach 5 to either side, so positions 0, 5 and 30 cover -5 to 5, 0 to
    // 10 and 25 to 35. In the last case C at 5 lies between A at 0 and B at 30: the outer two stay
    // and C moves to 15, midway between them.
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
        // Each case loads its own scene, so the sprites have to be looked up by name again and no
        // position carries over from the case before.
        load(Array{boxAt("A", c.before[0], 10, 50), boxAt("B", c.before[1], 10, 50), boxAt("C", c.before[2], 10, 50)});
        select({byName("A"), byName("B"), byName("C")});
        // Clears what the loading may have recorded, so the step named below is the alignment.
        um->removeAllActions();
        showPalette(4);
        QAbstractButton* button = mInspector->geometryPage()->AlignButton(true, c.tag);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        reveal(button);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(xs({"A", "B", "C"}), c.after) << c.tag;
        EXPECT_EQ(um->undoActionName(), QStringLiteral("Align Positions"));
        um->undo();
        // The table holds doubles while the sprites answer floats, so the starting values are
        // narrowed before the exact comparison.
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
    // L covers 45 to 55. If a locked sprite counted, it would push the common high side out to 55,
    // which the second alignment below would reveal.
    byName("L")->SetLocked(true);
    select({byName("A"), byName("B"), byName("L")});
    mInspector->ChooseAlignPositions(0); // low x: both low sides to 0
    // A starts at the low side already and stays. B is anchored at its high side, so bringing its
    // low side to 0 puts its position at 10.
    EXPECT_EQ(xs({"A", "B", "L"}), (std::vector<float>{0, 10, 50}));
    um->undo();
    // The undo before this brings B back to 20, so the high side is 20 again: A, anchored low,
    // moves to 10 and B stays.
    mInspector->ChooseAlignPositions(2); // high x: both high sides to 20
    EXPECT_EQ(xs({"A", "B", "L"}), (std::vector<float>{10, 20, 50}));
    // Anchors: x to the high side for the unlocked ones.
    mInspector->ChooseAlignAnchors(2);
    // Anchors are percentages of the size: the high side is 100. The locked sprite keeps its 50.
    EXPECT_EQ(byName("A")->GetTimeParameter(12), 100.0f);
    EXPECT_EQ(byName("L")->GetTimeParameter(12), 50.0f);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Align Anchors"));

    // One unlocked sprite left: nothing happens, no step.
    byName("B")->SetLocked(true);
    um->removeAllActions();
    // With B locked too, A is alone and has nothing to line up with. The positions checked below
    // are still those of the high side alignment, as aligning the anchors left them alone.
    mInspector->ChooseAlignPositions(1);
    EXPECT_FALSE(um->canUndo());
    EXPECT_EQ(xs({"A", "B", "L"}), (std::vector<float>{10, 20, 50}));
}

TEST_F(InspectorGeometry, OneSelectedFolderAlignsItsChildren)
{
    // The children cover -5 to 5 and 25 to 35, so their low sides are well apart before the
    // alignment.
    Dict a = boxAt("A", 0, 10, 50);
    Dict b = boxAt("B", 30, 10, 50);
    // A box outside the folder is loaded to show that the alignment takes in the folder's contents
    // and not the rest of the document.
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
    // Profile 0 is none, and channel 72 is the path's width. Both are set to 0 so that choosing a
    // profile has two things to change.
    path->SetPathProfile(0);
    p->SetTimeParameter(72, 0);
    select({p});
    // Emptied after the direct changes above, so that the two steps of the choice are all that can
    // be undone.
    um->removeAllActions();
    showPalette(3);
    QComboBox* popUp = mInspector->geometryPage()->pathProfilePopUp();
    ASSERT_TRUE(popUp->isEnabled());
    popUp->activated(popUp->findData(1));
    EXPECT_EQ(path->GetPathProfile(), 1);
    // A strip without width could not be seen, so leaving the empty profile also brings the width
    // from 0 to 100, as a step of its own on top of the profile's.
    EXPECT_EQ(p->GetTimeParameter(72), 100.0f);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Path Profile Strip"));
    // The width's control becomes usable together with the profile.
    EXPECT_TRUE(mInspector->channelRows()->ParameterControl(72)->IsParameterEnabled());
    um->undo(); // the width
    EXPECT_EQ(p->GetTimeParameter(72), 0.0f);
    EXPECT_EQ(path->GetPathProfile(), 1);
    um->undo(); // the profile
    EXPECT_EQ(path->GetPathProfile(), 0);
    EXPECT_FALSE(um->canUndo());
    // Redo replays the steps in their first order, the profile and then the width, so it takes two
    // to get back to a visible strip.
    um->redo();
    um->redo();
    EXPECT_EQ(path->GetPathProfile(), 1);
    EXPECT_EQ(p->GetTimeParameter(72), 100.0f);

    // Strip to pipe: one step, the width stays.
    um->removeAllActions();
    // The width is already 100 here, so only the profile changes. One undo empties the stack and
    // returns to the strip, not to none.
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
    // The switch is found by the code of its parameter and clicked in the shown palette; the next
    // test calls the choosers directly instead.
    QAbstractButton* wire = mInspector->geometryPage()->RenderingSwitch(castparam::kWireFrame);
    ASSERT_TRUE(wire->isEnabled());
    reveal(wire);
    QTest::mouseClick(wire, Qt::LeftButton);
    // Both spheres are checked, because a switch that wrote just the current sprite would pass
    // with one.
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

// Each named switch turns its flag on both selected spheres as one step
// named after it, and undo turns it back; draw-as-last and the filter
// kind change nothing and add no step.
TEST_F(InspectorGeometry, EachRenderingSwitchIsOneNamedStepOnTheSelection)
{
    load(Array{made(ANMenuTags::kTagNewSphere, "S1"), made(ANMenuTags::kTagNewSphere, "S2")});
    select({byName("S1"), byName("S2")});
    showPalette(2);
    // The flag function answers whether a sprite has reached the state its step names, not the raw
    // value: for Disable Depth it is true when GetDepth is false. All rows can then be checked in
    // the same way.
    const struct {
        const char* name;
        void (GVInspector::*choose)(bool);
        std::function<bool(GVSprite*)> flag;
    } switches[] = {
        {"Disable Depth", &GVInspector::ChooseDepth, [](GVSprite* s) { return !s->mCastOfSprite()->GetDepth(); }},
        {"Set Smooth Surface Off", &GVInspector::ChooseSmoothSurface,
         [](GVSprite* s) { return !s->mCastOfSprite()->GetSmoothSurface(); }},
        {"Show Internal Faces", &GVInspector::ChooseShowInternalFaces,
         [](GVSprite* s) { return s->mCastOfSprite()->GetShowInternalFaces(); }},
        {"Set Receive Light Off", &GVInspector::ChooseReceiveLights,
         [](GVSprite* s) { return !s->mCastOfSprite()->GetReceiveLights(); }},
        {"Set Wire Frame On", &GVInspector::ChooseWireFrame,
         [](GVSprite* s) { return s->mCastOfSprite()->mWireFrame(); }},
        {"Set Invert Normals On", &GVInspector::ChooseInvertNormals,
         [](GVSprite* s) { return s->mCastOfSprite()->mInvertNormals(); }},
        {"Enable Mirror", &GVInspector::ChooseMirror, [](GVSprite* s) { return s->mCastOfSprite()->mMirror(); }},
    };
    for (const auto& sw : switches) {
        SCOPED_TRACE(sw.name);
        const QString name = QString::fromLatin1(sw.name);
        // The step's name says which way: on for "On", "Show", "Enable".
        const bool on = name.endsWith(QLatin1String(" On")) || name.startsWith(QLatin1String("Show"))
                     || name.startsWith(QLatin1String("Enable"));
        um->removeAllActions();
        // Each flag has to start in the opposite state, or the change and its undo would prove
        // nothing.
        for (const char* n : {"S1", "S2"})
            ASSERT_FALSE(sw.flag(byName(n))) << n << " starts the other way";
        (mInspector.get()->*sw.choose)(on);
        // Lets queued refreshes run before the sprites and the step are checked.
        QApplication::processEvents();
        for (const char* n : {"S1", "S2"})
            EXPECT_TRUE(sw.flag(byName(n))) << n;
        EXPECT_EQ(um->undoActionName(), name);
        um->undo();
        EXPECT_FALSE(um->canUndo()) << "one step for both";
        for (const char* n : {"S1", "S2"})
            EXPECT_FALSE(sw.flag(byName(n))) << n;
    }
    um->removeAllActions();
    mInspector->ChooseDrawAsLast(true);
    mInspector->ChooseFilterKindPopUp(1);
    QApplication::processEvents();
    EXPECT_FALSE(um->canUndo());
}

// ---- refresh by cast kind ------------------------------------------------------------------------

TEST_F(InspectorGeometry, RefreshEnablesTheKindDependentControlsForEveryKind)
{
    // The smooth-surface box: never, only for casts with faces, always.
    enum Smooth { kNever, kFaced, kAlways };
    // What an unlocked sprite of this kind enables in the palette; the checks below combine it
    // with the lock and with what the cast reports about itself.
    struct Case {
        int kind;
        Dict item;
        bool slices;
        bool radius;
        Smooth smooth;
        bool receive;
    };
    // Each sprite is named after its kind number, so the checking loop can find it from the table
    // row alone.
    auto name = [](int kind) { return QString::number(kind); };
    // For kinds that need data of their own, such as an outline or a table, which goes into the
    // cast's part of the sprite dictionary.
    auto withCast = [&](int kind, const char* className, Dict cast) {
        return Dict{{"kind", 4}, {"name", name(kind)},
                    {"spriteDict", spriteDict(QString::fromLatin1(className), 0, 100, {}, std::move(cast))}};
    };
    // What the kinds made from data need: outlines, a table, a model.
    platform::BezierPath square;
    // A closed outline of 40 by 30 for the extrusion.
    square.moveToPoint(QPointF(0, 0));
    square.lineToPoint(QPointF(40, 0));
    square.lineToPoint(QPointF(40, 30));
    square.lineToPoint(QPointF(0, 30));
    square.closePath();
    platform::BezierPath profile;
    // An open line for the revolution: it runs from x 10 out to 20 and back to 10 over a height of
    // 30, so it stays to one side of the axis at x 0.
    profile.moveToPoint(QPointF(10, 0));
    profile.lineToPoint(QPointF(20, 15));
    profile.lineToPoint(QPointF(10, 30));
    // The extrusion takes an array of outlines, each with its fill colour, while the revolution
    // takes a single path.
    const Dict extrusion{{"gPaths", Array{Dict{{"path", platform::archive::encodeBezierPath(square)},
                                               {"fillColor", platform::archive::encodeColor(QColor(0, 0, 255))}}}}};
    const Dict revolution{{"gPath", Dict{{"path", platform::archive::encodeBezierPath(profile)}}}};
    // The smallest model with a face: three corners of three coordinates each, and one triangle
    // that joins them by index.
    const Dict model{{"mSurfacesArray",
                      Array{Dict{{"name", QStringLiteral("part")},
                                 {"vertexesData", meshtest::FloatBytes({0, 0, 0, 1, 0, 0, 0, 1, 0})},
                                 {"facesData", meshtest::IndexBytes({0, 1, 2})}}}}};
    // The sound carries an action object, which its script pane shows.
    QTemporaryDir media;
    // The directory is deleted when its object goes out of scope, so it is declared here to keep
    // the sound file on disk for the whole test.
    const QString tone = media.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(mediatest::writeWav(tone, 8000, 1, 0.5));
    // The event 2 stored in the sound's action object is the value the script pane is expected to
    // show for this sprite further down.
    const Dict sound{{"songPath", tone},
                     {"scriptCastDict", Dict{{"className", QStringLiteral("GVGLScript")}, {"gEvent", 2}}}};
    // The columns are slices, radius, smooth surface and receive light. The cube, for example, has
    // all of them on when unlocked, while a camera and a light have none.
    const Case cases[] = {
        {0, Dict{{"kind", 0}, {"name", name(0)}, {"isItemExpanded", true},
                 {"spriteDict", spriteDict(QStringLiteral("GVGLGroup"), 0, 100)}, {"subItems", Array{}}},
         false, false, kFaced, false},
        {1, withCast(1, "GVGLSong", sound), false, false, kNever, false},
        {2, made(ANMenuTags::kTagNewSphere, name(2)), true, false, kFaced, true},
        {3, made(ANMenuTags::kTagNewRectangle, name(3)), true, true, kNever, true},
        {4, made(ANMenuTags::kTagNewCube, name(4)), true, true, kAlways, true},
        {5, made(ANMenuTags::kTagNewCylinder, name(5)), true, false, kFaced, true},
        {6, made(ANMenuTags::kTagNewTube, name(6)), true, false, kFaced, true},
        {8, made(ANMenuTags::kTagNewPie, name(8)), true, false, kFaced, true},
        {9, made(ANMenuTags::kTagNewCone, name(9)), true, false, kFaced, true},
        {10, byClass(name(10), "GVGL3DText"), false, false, kNever, true},
        {12, text(name(12)), false, false, kFaced, true},
        {13, made(ANMenuTags::kTagNewTorus, name(13)), true, false, kFaced, true},
        {14, made(ANMenuTags::kTagNewDisk, name(14)), true, false, kNever, true},
        {15, script(name(15)), false, false, kNever, false},
        {16, withCast(16, "GVGLPathExtrude", extrusion), true, false, kNever, true},
        {17, withCast(17, "GVGLPathRevolve", revolution), true, true, kNever, true},
        {18, made(ANMenuTags::kTagNewCamera, name(18)), false, false, kNever, false},
        {19, made(ANMenuTags::kTagNew2DCounter, name(19)), false, false, kFaced, true},
        {20, made(ANMenuTags::kTagNewStar, name(20)), true, false, kNever, true},
        {21, made(ANMenuTags::kTagNewLight, name(21)), false, false, kNever, false},
        {22, withCast(22, "GVGLChart", Dict{{"gChartString", QStringLiteral("\tA\tB\nOne\t1\t2\nTwo\t3\t4")}}),
         false, false, kFaced, true},
        {23, made(ANMenuTags::kTagNewPath, name(23)), true, false, kFaced, true},
        {24, withCast(24, "GVGLObj", Dict{{"g3DString", QStringLiteral("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")}}),
         true, false, kNever, true},
        {25, withCast(25, "GVGL3DS", model), false, false, kNever, true},
    };
    Array items;
    for (const Case& c : cases)
        items.push_back(c.item);
    // All kinds are in one document, so each selection also has to clear what the kind before it
    // left in the controls.
    load(items);
    for (const Case& c : cases) {
        GVSprite* s = byName(name(c.kind));
        ASSERT_NE(s, nullptr) << c.kind;
        // Confirms that the item became the kind its row describes; otherwise the expectations
        // would be checked against the wrong sprite.
        ASSERT_EQ(s->mSpriteKind(), c.kind);
        for (bool locked : {false, true}) {
            s->SetLocked(locked);
            // Selecting after the lock has changed makes the refresh see the new state.
            select({s});
            const std::string at = std::to_string(c.kind) + (locked ? " locked" : "");
            GVGLObject* cast = s->mCastOfSprite();
            ASSERT_NE(cast, nullptr) << at;
            // A slice count of -1 means that the cast has none, so the slider stays off even where
            // the table allows it.
            const bool countable = cast->GetSlices() != -1;
            const bool faces = cast->mTotSurfaces() > 0;
            EXPECT_EQ(mInspector->geometryPage()->slicesSlider()->isEnabled(), !locked && c.slices && countable) << at;
            EXPECT_EQ(mInspector->geometryPage()->radiusSlider()->isEnabled(), !locked && c.radius) << at;
            EXPECT_EQ(mInspector->geometryPage()->RenderingSwitch(castparam::kSmoothSurface)->isEnabled(),
                      !locked && (c.smooth == kAlways || (c.smooth == kFaced && faces)))
                << at;
            // Besides the table and the lock, the cast itself has a say: a kind that lists the
            // switch may still refuse the value.
            EXPECT_EQ(mInspector->geometryPage()->RenderingSwitch(castparam::kReceiveLights)->isEnabled(),
                      !locked && c.receive && cast->AcceptsValuesOnPos(castparam::kReceiveLights))
                << at;
            // Texts and counters, kinds 12 and 19, count as having faces for depth and internal
            // faces even when they report no surface. Wire frame follows the reported surfaces
            // alone.
            const bool faced = faces || c.kind == 12 || c.kind == 19;
            // The lock is left out of this condition and the two after it: these switches stay
            // enabled on a locked sprite, unlike smooth surface and receive light.
            EXPECT_EQ(mInspector->geometryPage()->RenderingSwitch(castparam::kDepth)->isEnabled(), faced) << at;
            EXPECT_EQ(mInspector->geometryPage()->RenderingSwitch(castparam::kShowInternalFaces)->isEnabled(), faced) << at;
            EXPECT_EQ(mInspector->geometryPage()->RenderingSwitch(castparam::kWireFrame)->isEnabled(), faces) << at;
            EXPECT_EQ(mInspector->geometryPage()->alignPositionsBtn()->isEnabled(), !locked) << at;
            // Kind panes.
            EXPECT_EQ(mInspector->geometryPage()->SizeLabel(0)->text(), c.kind == 0 ? QStringLiteral("Scale (%) X") : QStringLiteral("Size X"))
                << at;
            // The pop-ups of a kind depend on the kind alone, so they are expected to be on for a
            // locked sprite as well.
            EXPECT_EQ(mInspector->geometryPage()->scrollingDirectionPopUp()->isEnabled(), c.kind == 12) << at;
            EXPECT_EQ(mInspector->linksPage()->counter2DParameterPopUp()->isEnabled(), c.kind == 19) << at;
            EXPECT_EQ(mInspector->linksPage()->lightSpriteKindPopUp()->isEnabled(), c.kind == 21) << at;
            EXPECT_EQ(mInspector->geometryPage()->pathProfilePopUp()->isEnabled(), c.kind == 23) << at;
            EXPECT_EQ(mInspector->geometryPage()->pathCloseCheckBox()->isEnabled(), c.kind == 23) << at;
            EXPECT_EQ(mInspector->chartPage()->chartObjectPopUp()->isEnabled(), c.kind == 22) << at;
            // The script pane shows the sound's action object, and no
            // action for kinds that carry none.
            if (c.kind == 1) {
                EXPECT_EQ(mInspector->scriptPage()->scriptEventPopUp()->currentData().toInt(), 2) << at;
            } else if (c.kind != 15) {
                // Kind 15 is left out because it is an action object itself and shows its own
                // event.
                EXPECT_EQ(mInspector->scriptPage()->scriptEventPopUp()->currentData().toInt(), -1) << at;
            }
            if (c.kind == 18) {
                EXPECT_EQ(mInspector->linksPage()->cameraOrtho()->isEnabled(), !locked) << at;
            }
        }
        // Unlocks the sprite again, so the lock does not reach into the rounds that follow.
        s->SetLocked(false);
    }
    // Nothing selected: everything kind-dependent is off.
    select({});
    for (int tag : {castparam::kDepth, castparam::kWireFrame, castparam::kShowInternalFaces, castparam::kSmoothSurface})
        EXPECT_FALSE(mInspector->geometryPage()->RenderingSwitch(tag)->isEnabled()) << tag;
    EXPECT_FALSE(mInspector->geometryPage()->alignPositionsBtn()->isEnabled());
    EXPECT_FALSE(mInspector->linksPage()->lightSpriteKindPopUp()->isEnabled());
    EXPECT_FALSE(mInspector->chartPage()->chartObjectPopUp()->isEnabled());
    EXPECT_FALSE(mInspector->geometryPage()->pathCloseCheckBox()->isChecked());
    // The label has to read Size again with no selection; for a group it was Scale (%).
    EXPECT_EQ(mInspector->geometryPage()->SizeLabel(1)->text(), QStringLiteral("Size Y"));
}

TEST_F(InspectorGeometry, AFreedLastSelectedSpriteDoesNotBreakTheRefresh)
{
    // Two boxes are enough: one becomes the last selected sprite and then vanishes with its
    // document.
    load(Array{boxAt("A", 0, 10, 50), boxAt("B", 5, 10, 50)});
    select({byName("A")});
    // The tree goes away with A in it; the inspector only kept its number.
    load(Array{boxAt("C", 0, 10, 50)});
    // This selection follows one whose sprite no longer exists, so the refresh must not reach for
    // A while it moves to C.
    select({byName("C")});
    EXPECT_EQ(mInspector->CurrentSpriteKind(), byName("C")->mSpriteKind());
    select({});
    // With no sprite selected the kind is -1, which differs from each real kind, as those start at
    // 0.
    EXPECT_EQ(mInspector->CurrentSpriteKind(), -1);
}

// Every page refreshes when the selection changes the way a user changes it
// (a click on a row of the outline), not only when its refresh is called.
TEST_F(InspectorGeometry, EveryPageFollowsASelectionClickedInTheOutline)
{
    // One sprite for each kind of page. The chart gets a small table of one row and one column, so
    // that it has data to show.
    load(Array{script("Script"), made(ANMenuTags::kTagNewCamera, "Camera"), made(ANMenuTags::kTagNewLight, "Light"),
               made(ANMenuTags::kTagNewPath, "Path"),
               made(ANMenuTags::kTagNewSphere, "Sphere"),
               Dict{{"kind", 4},
                    {"name", "Chart"},
                    {"spriteDict", spriteDict(QStringLiteral("GVGLChart"), 0, 100, {},
                                              Dict{{"gChartString", QStringLiteral("\tA\nOne\t1")}})}}});
    // The main window has to be up as well as the palette, because the rows are clicked in its
    // outline.
    show();
    showPalette(1);
    struct Page {
        const char* what;
        std::function<bool()> enabled;
    };
    GVInspector& in = *mInspector;
    // Functions rather than stored values, so that each is asked again after each click. Their
    // order is the order of the flags in the table below: for Camera, the flags at 0, 2, 9, 10 and
    // 11 stand for script event, camera eye x, timing start, align and position link.
    const Page pages[] = {
        {"script event", [&] { return in.scriptPage()->scriptEventPopUp()->isEnabled(); }},
        {"script action", [&] { return in.scriptPage()->scriptActionPopUp()->isEnabled(); }},
        {"camera eye x", [&] { return dynamic_cast<QWidget*>(in.channelRows()->ParameterControl(17))->isEnabled(); }},
        {"light source link", [&] { return in.linksPage()->LinkButton(castparam::kLightSourceLink)->isEnabled(); }},
        {"path close", [&] { return in.geometryPage()->pathCloseCheckBox()->isEnabled(); }},
        {"path channel", [&] { return dynamic_cast<QWidget*>(in.channelRows()->ParameterControl(69))->isEnabled(); }},
        {"slices", [&] { return in.geometryPage()->slicesSlider()->isEnabled(); }},
        {"chart bars", [&] { return in.chartPage()->chartObjectPopUp()->isEnabled(); }},
        {"position x", [&] { return dynamic_cast<QWidget*>(in.channelRows()->ParameterControl(0))->isEnabled(); }},
        {"timing start", [&] { return in.channelRows()->TimingSlider(1101)->isEnabled(); }},
        {"align", [&] { return in.geometryPage()->alignPositionsBtn()->isEnabled(); }},
        {"position link", [&] { return in.linksPage()->LinkButton(castparam::kLinkedPosSprite)->isEnabled(); }},
    };
    // Which of the pages' controls each sprite enables, in the order above.
    const std::map<QString, std::vector<bool>> expected{
        {"Script", {true, true, false, false, false, false, false, false, false, true, true, true}},
        {"Camera", {true, false, true, false, false, false, false, false, false, true, true, true}},
        {"Light", {true, false, false, true, false, false, false, false, false, true, true, true}},
        {"Path", {true, false, false, false, true, true, true, false, true, true, true, true}},
        {"Sphere", {true, false, false, false, false, false, true, false, true, true, true, true}},
        {"Chart", {true, false, false, false, false, false, false, true, true, true, true, true}},
    };
    // Back and forth, so that each page also has to turn off what the
    // sprite before it turned on.
    for (const char* name : {"Script", "Camera", "Light", "Path", "Sphere", "Chart", "Path", "Light", "Camera", "Script"}) {
        GVSprite* s = byName(QString::fromLatin1(name));
        ASSERT_TRUE(s) << name;
        // The click lands on the name cell of the sprite's row; nothing here calls a refresh of
        // the inspector.
        QTest::mouseClick(outline()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          outlineCell(mTimeline->rowForItem(s->mItem()), GVSpriteTreeModel::ColumnName));
        QApplication::processEvents();
        // Checked before the pages, so a click that missed its row is reported as such and not as
        // a dozen wrong controls.
        ASSERT_EQ(mInspector->currentSprite(), s) << name;
        const std::vector<bool>& on = expected.at(QString::fromLatin1(name));
        // The same index runs through the controls and the expected flags, so an added control
        // needs a flag in each row at the same place.
        for (size_t i = 0; i < std::size(pages); ++i)
            EXPECT_EQ(pages[i].enabled(), on[i]) << name << ": " << pages[i].what;
        const QString n = QString::fromLatin1(name);
        // The camera has page 1 and the light page 2; the other kinds share page 0.
        EXPECT_EQ(mInspector->tabGeometricView()->currentIndex(), n == "Camera" ? 1 : n == "Light" ? 2 : 0) << name;
        // The object tab shows the page of the sprite's kind; a kind with
        // parameters of its own among 46-67 and no page shares the
        // primitives page.
        auto* objectView = mInspector->inspectorTabView()->widget(3)->findChild<QStackedWidget*>();
        ASSERT_TRUE(objectView);
        const std::map<QString, QString> objectPage{{"Script", "-1"},         {"Camera", "-1"}, {"Light", "-1"},
                                                    {"Path", "23"},           {"Chart", "22"},
                                                    {"Sphere", "primitives"}};
        // Compared as standard strings so that a failure prints readable names.
        EXPECT_EQ(objectView->currentWidget()->objectName().toStdString(), objectPage.at(n).toStdString()) << name;
    }
    // Nothing selected: every page's controls are off.
    mTimeline->DeselectAllSprites();
    // The last sprite was the script, which had its own controls on, so the refresh has something
    // to turn off.
    QApplication::processEvents();
    for (const Page& page : pages)
        EXPECT_FALSE(page.enabled()) << page.what;
}

// ---- lock and show-point buttons --------------------------------------------------------------

TEST_F(InspectorGeometry, LockAndShowPointButtonsInvertTheirPreferences)
{
    showPalette(1);
    // A reference to the live preferences: pref reads the current value at each call, and the test
    // can write to them further down.
    Dict& prefs = mPrefs->mPrefDict();
    auto pref = [&prefs](const char* key) { return platform::dictGet(prefs, QString::fromLatin1(key)).boolValue(); };
    auto press = [](QAbstractButton* b) {
        // A press and a release of Space make a full click, sent to the button itself.
        QTest::keyPress(b, Qt::Key_Space);
        QTest::keyRelease(b, Qt::Key_Space);
        QApplication::processEvents();
    };
    const struct {
        int tag;
        const char* key;
    } locks[] = {{6, "LockSizeX"}, {7, "LockSizeY"}, {8, "LockSizeZ"}, {7004, "LockSizeCamera"}, {8003, "LockPathControlPoints"}};
    for (const auto& c : locks) {
        QAbstractButton* b = mInspector->geometryPage()->LockButton(c.tag);
        ASSERT_NE(b, nullptr) << c.tag;
        // Both expected values are worked out before the first press. A lock that starts off is
        // expected on, then off again, so the two presses also leave the preference as it was.
        for (bool expected : {!pref(c.key), pref(c.key)}) {
            press(b);
            EXPECT_EQ(pref(c.key), expected) << c.tag;
            // The closed state uses picture 0 and the open state picture 1, the reverse of the
            // numbering of the show-point buttons below.
            EXPECT_EQ(b->property("imageName").toString(), expected ? QStringLiteral("icn_chain_0") : QStringLiteral("icn_chain_1"));
            // The lock on the path's control points is also kept in a global, which has to change
            // together with the preference.
            if (c.tag == 8003) {
                EXPECT_EQ(gLockPathControlPoints, expected);
            }
        }
    }
    // The write path reads the lock at once.
    press(mInspector->geometryPage()->LockButton(6));
    // The context is made after the press, so it must carry the new lock without a refresh in
    // between. The second press puts the lock back.
    EXPECT_TRUE(mInspector->WriteContext({}).lockX);
    press(mInspector->geometryPage()->LockButton(6));

    const struct {
        int tag;
        const char* key;
        const char* image;
    } shows[] = {{9, "showCenterPoint", "icn_showCenterPoint_%1"},
                 {12, "showAnchorPoint", "icn_showAnchorPoint_%1"},
                 {69, "showPathLinkPoint", "icn_showLinkPoint_%1"}};
    // These buttons are pressed once each, so the three preferences stay inverted for the checks
    // that follow.
    for (const auto& c : shows) {
        QAbstractButton* b = mInspector->geometryPage()->ShowPointsButton(c.tag);
        ASSERT_NE(b, nullptr) << c.tag;
        const bool before = pref(c.key);
        press(b);
        EXPECT_EQ(pref(c.key), !before) << c.tag;
        EXPECT_EQ(b->property("imageName").toString(), QString::fromLatin1(c.image).arg(!before ? 1 : 0));
    }
    EXPECT_EQ(gShowPathLinkPoint, pref("showPathLinkPoint"));
    // Preferences set elsewhere: the buttons follow them on the next show.
    prefs[QStringLiteral("showAnchorPoint")] = Value(false);
    // No button has the tag -1, so the call switches nothing and just brings the flags and
    // pictures in line with the preferences.
    mInspector->ChooseToggleShowPoints(-1);
    EXPECT_FALSE(mInspector->showAnchorPoint());
    EXPECT_EQ(mInspector->geometryPage()->ShowPointsButton(12)->property("imageName").toString(), QStringLiteral("icn_showAnchorPoint_0"));
    // Launch: the five lock images and the path flag from the preferences.
    Dict launch{{QStringLiteral("LockSizeY"), Value(true)}, {QStringLiteral("LockPathControlPoints"), Value(true)}};
    // Uses a dictionary of its own, apart from the preferences pressed above. LockSizeX is missing
    // from it and has to read as off, which gives picture 1.
    mInspector->SetLockSizeIcons(launch);
    EXPECT_EQ(mInspector->geometryPage()->LockButton(7)->property("imageName").toString(), QStringLiteral("icn_chain_0"));
    EXPECT_EQ(mInspector->geometryPage()->LockButton(6)->property("imageName").toString(), QStringLiteral("icn_chain_1"));
    EXPECT_TRUE(gLockPathControlPoints);
    // The globals outlive the fixture, so they are put back to false for the tests that run after
    // this one.
    gLockPathControlPoints = false;
    gShowPathLinkPoint = false;
}

TEST_F(InspectorGeometry, EveryPictureTheButtonsAskForIsShippedAndShown)
{
    // The pictures the inspector's buttons ask the resources for.
    QStringList names{QStringLiteral("icn_link_sprite_menu")};
    // Ten tabs with two states make 20 names; the four button pictures below add 8, and with the
    // link picture the list has 29.
    for (const char* tab : {"stage", "geometry", "surfaces", "parameters", "alignment", "lights", "script", "library",
                            "browser", "empty"})
        for (int state : {0, 1})
            names << QStringLiteral("icn_insp_%1_%2").arg(QLatin1String(tab)).arg(state);
    for (const char* button : {"icn_chain", "icn_showAnchorPoint", "icn_showCenterPoint", "icn_showLinkPoint"})
        for (int state : {0, 1})
            names << QStringLiteral("%1_%2").arg(QLatin1String(button)).arg(state);
    for (const QString& name : names) {
        // The path is empty when the resource is not found. Loading the file as well shows that it
        // can be decoded, which its presence alone does not.
        const QString path = platform::pathForResource(name, QStringLiteral("png"));
        ASSERT_FALSE(path.isEmpty()) << name.toStdString();
        EXPECT_FALSE(QImage(path).isNull()) << name.toStdString();
    }

    // Every lock and show-point button shows its picture in both states,
    // and asks for no other.
    showPalette(1);
    // Collected in one list, since the check is the same for both sorts of button.
    std::vector<QAbstractButton*> buttons;
    for (int tag : {6, 7, 8, 7004, 8003})
        buttons.push_back(mInspector->geometryPage()->LockButton(tag));
    for (int tag : {9, 12, 69})
        buttons.push_back(mInspector->geometryPage()->ShowPointsButton(tag));
    for (QAbstractButton* b : buttons) {
        ASSERT_NE(b, nullptr);
        // Two clicks go through both states and bring each preference back to where it was.
        for (int press = 0; press < 2; ++press) {
            b->click();
            const QString name = b->property("imageName").toString();
            EXPECT_TRUE(names.contains(name)) << name.toStdString();
            EXPECT_FALSE(b->icon().isNull()) << name.toStdString();
            // An icon made from a file name can be non-null although the file gives no picture, so
            // a pixmap is asked for as well.
            EXPECT_FALSE(b->icon().pixmap(20, 20).isNull()) << name.toStdString();
        }
    }
    // Resets the globals shared with other tests, whatever the clicks left in them.
    gLockPathControlPoints = false;
    gShowPathLinkPoint = false;

    // A link button with no sprite linked shows the link picture.
    load(Array{made(ANMenuTags::kTagNewCamera, QStringLiteral("Cam"))});
    select({byName("Cam")});
    QAbstractButton* eye = mInspector->linksPage()->LinkButton(castparam::kCameraEyeLink);
    ASSERT_NE(eye, nullptr);
    EXPECT_FALSE(eye->icon().isNull());
}

// ---- size gestures ------------------------------------------------------------------------------

TEST_F(InspectorGeometry, ASizeDragLaysEachSelectedTextOutOnce)
{
    reg<CountingText>(QStringLiteral("CountingText"));
    // Each text starts with a single size key of 100, so any effect of the drag shows as a
    // different value.
    auto textItem = [this](const QString& name) {
        Dict curves;
        curves[key(6)] = curveValue({{0, 100}});
        return Dict{{"kind", 4}, {"name", name}, {"spriteDict", spriteDict(QStringLiteral("CountingText"), 0, 100, curves)}};
    };
    // The plain box in the selection is resized too, but it is not a text and must not turn up in
    // the counts.
    load(Array{textItem("T1"), textItem("T2"), boxAt("G", 0, 10, 50)});
    select({byName("T1"), byName("T2"), byName("G")});
    showPalette(1);
    auto* size = dynamic_cast<ANSlider*>(mInspector->channelRows()->ParameterControl(6));
    ASSERT_NE(size, nullptr);
    ASSERT_TRUE(size->isEnabled());
    reveal(size);
    // Cleared after the selection, so layouts made while loading or refreshing are not counted as
    // part of the drag.
    CountingText::sLayouts.clear();
    const QPoint start(20, 5);
    QTest::mousePress(size, Qt::LeftButton, {}, start);
    for (int dx : {4, 8, 12}) {
        // The moves are built by hand so that they carry the left button as held down, which is
        // what makes them a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(dx, 0)),
                         QPointF(size->mapToGlobal(start + QPoint(dx, 0))), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(size, &move);
    }
    // The release ends the gesture at the place of the last move, 12 pixels to the right of the
    // press.
    QTest::mouseRelease(size, Qt::LeftButton, {}, start + QPoint(12, 0));
    QApplication::processEvents();
    // Without this check, a drag that never reached the slider would be mistaken for a layout
    // problem.
    ASSERT_NE(byName("T1")->GetTimeParameter(6), 100.0f);
    // Three moves but one layout: the text must not be laid out again for each move of the
    // gesture.
    EXPECT_EQ(CountingText::sLayouts[byName("T1")->mCastOfSprite()], 1);
    EXPECT_EQ(CountingText::sLayouts[byName("T2")->mCastOfSprite()], 1);
    // Exactly the two texts have entries, so no other object of the class was laid out during the
    // drag.
    EXPECT_EQ(CountingText::sLayouts.size(), 2u);
}

// ---- text scrolling ------------------------------------------------------------------------------

TEST_F(InspectorGeometry, ScrollingDirectionEnablesItsSlidersAndIsOneStep)
{
    load(Array{text("T")});
    GVSprite* t = byName("T");
    select({t});
    um->removeAllActions();
    QComboBox* popUp = mInspector->geometryPage()->scrollingDirectionPopUp();
    ASSERT_TRUE(popUp->isEnabled());
    // Direction 0 means no scrolling, and the speed has no use then, so its slider is off until a
    // direction is chosen.
    EXPECT_EQ(popUp->currentData().toInt(), 0);
    EXPECT_FALSE(mInspector->geometryPage()->scrollingSpeedSlider()->isEnabled());
    // The signal stands for the user's choice of direction 1; it has to write the cast, enable the
    // speed and record the step in one go.
    popUp->activated(popUp->findData(1));
    EXPECT_EQ(t->mCastOfSprite()->GetFixedParameter(castparam::kScrollDirection), 1.0f);
    EXPECT_TRUE(mInspector->geometryPage()->scrollingSpeedSlider()->isEnabled());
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
    // The script's page has to be on screen, because isVisible below is true only when all parents
    // of a view are shown as well.
    showPalette(6);
    QWidget* linkView = mInspector->scriptPage()->ScriptSubView("link");
    QWidget* spriteView = mInspector->scriptPage()->ScriptSubView("sprite");
    QWidget* exitView = mInspector->scriptPage()->ScriptSubView("exit");
    QWidget* fileView = mInspector->scriptPage()->ScriptSubView("file");
    QAbstractButton* append = mInspector->scriptPage()->ScriptCheck(204);
    QAbstractButton* repetitions = mInspector->scriptPage()->ScriptCheck(209);
    // Goes through all pairs of five events and 13 actions, with -1 for no event. One script is
    // reused, so each layout also has to undo the one before it.
    for (int e = -1; e <= 3; ++e) {
        for (int a = 0; a <= 12; ++a) {
            // The values are set on the script directly, so the page is told to lay itself out
            // again before it is read.
            script->SetEvent(e);
            script->SetAction(a);
            mInspector->EnabledScriptOutlets(act);
            const std::string at = "event " + std::to_string(e) + " action " + std::to_string(a);
            EXPECT_EQ(mInspector->scriptPage()->scriptActionPopUp()->isEnabled(), e != -1) << at;
            // Hot keys belong to event 0 alone.
            EXPECT_EQ(mInspector->scriptPage()->scriptHotKeysField()->isEnabled(), e == 0) << at;
            if (e == -1)
                continue; // the action pop-up shows its first item
            // These actions need the link text. Actions 4 and 5 go to a sprite and show the sprite
            // view in its place.
            const bool linkShown = a == 0 || a == 1 || a == 2 || a == 3 || a == 8 || a == 12;
            // The exit options are offered for events 2 and 3 only, and then just for the actions
            // 3 to 6.
            const bool exitEvent = e == 2 || e == 3;
            EXPECT_EQ(linkView->isVisible(), linkShown) << at;
            EXPECT_EQ(spriteView->isVisible(), a == 4 || a == 5) << at;
            EXPECT_EQ(exitView->isVisible(), (a == 3 || a == 4 || a == 5 || a == 6) && exitEvent) << at;
            EXPECT_EQ(fileView->isVisible(), a == 12) << at;
            EXPECT_EQ(append->isVisible(), a == 2 || ((a == 0 || a == 1) && e == 0)) << at;
            // Asks whether the box would show if its view did. The answer depends on the action
            // alone and holds even while the exit view is hidden.
            EXPECT_EQ(repetitions->isVisibleTo(exitView), a != 6) << at;
            if (linkShown) {
                // The visible views are stacked from the top. With action 3 and event 2, the link
                // view is at 0 and the exit view starts 12 below its end; the sprite and file
                // cases leave no gap.
                EXPECT_EQ(linkView->y(), 0) << at;
            }
            if (a == 3 && exitEvent) {
                EXPECT_EQ(exitView->y(), linkView->height() + 12) << at;
            }
            if (a == 12) {
                EXPECT_EQ(fileView->y(), linkView->height()) << at;
            }
            if ((a == 4 || a == 5) && exitEvent) {
                EXPECT_EQ(exitView->y(), spriteView->height()) << at;
            }
            if (a == 6 && exitEvent) {
                EXPECT_EQ(exitView->y(), 0) << at;
            }
            // The array has entries for actions 0 to 3 and is indexed by the action, so the
            // condition below keeps the index in range.
            const char* labels[] = {"Link", "Link", "Apple Script Text", "Frame Number"};
            if (a <= 3) {
                EXPECT_EQ(mInspector->scriptPage()->scriptLinkFieldLabel()->text(), QString::fromLatin1(labels[a])) << at;
            }
        }
    }
    // A standalone script clicks on the stage.
    EXPECT_EQ(mInspector->scriptPage()->ScriptCheck(206)->text(), QStringLiteral("If click on the Stage"));
}

TEST_F(InspectorGeometry, ScriptActionAndEventChoosersWriteEverySelectedScript)
{
    load(Array{script("A1"), script("A2")});
    ASSERT_NE(byName("A1"), nullptr);
    auto* s1 = dynamic_cast<GVGLScript*>(byName("A1")->mCastOfSprite());
    auto* s2 = dynamic_cast<GVGLScript*>(byName("A2")->mCastOfSprite());
    // Both scripts get an event first, because the action pop-up is disabled while the event is
    // -1.
    s1->SetEvent(1);
    s2->SetEvent(1);
    select({byName("A1"), byName("A2")});
    um->removeAllActions();
    showPalette(6);
    QComboBox* action = mInspector->scriptPage()->scriptActionPopUp();
    ASSERT_TRUE(action->isEnabled());
    const int before = s1->GetAction();
    // A choice in the pop-up: the item becomes current, then the action.
    action->setCurrentIndex(action->findData(8));
    action->activated(action->currentIndex());
    for (GVGLScript* s : {s1, s2}) {
        EXPECT_EQ(s->GetAction(), 8);
        // Choosing action 8 also replaces the link text with a size to start from, on both
        // scripts.
        EXPECT_EQ(s->GetLink(), QStringLiteral("1000 x 500"));
    }
    // The name has the plural because two scripts changed; with one selected it reads Set Script
    // Action, as the export test expects.
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Scripts Action"));
    um->undo();
    EXPECT_EQ(s2->GetAction(), before);
    um->redo();
    EXPECT_EQ(s2->GetAction(), 8);

    // The exit box: one step for both.
    mInspector->EnabledScriptOutlets(byName("A1"));
    // Takes the same route as the action: the index, then the signal, which has to write to both
    // scripts.
    QComboBox* event = mInspector->scriptPage()->scriptEventPopUp();
    event->setCurrentIndex(event->findData(2));
    event->activated(event->currentIndex());
    EXPECT_EQ(s1->GetEvent(), 2);
    EXPECT_EQ(s2->GetEvent(), 2);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Scripts Event"));

    // A relative path needs a saved document.
    um->removeAllActions();
    const QString link = s1->GetLink();
    // The document has no file, so there is nothing the path could be relative to. The call
    // answers false with one alert and leaves link and undo stack alone.
    EXPECT_FALSE(mInspector->scriptPage()->SetScriptOpenFile(QStringLiteral("/tmp/other.anm"), true));
    ASSERT_EQ(mMain->alerts.size(), 1u);
    EXPECT_EQ(s1->GetLink(), link);
    EXPECT_FALSE(um->canUndo());
    // The same path is accepted as absolute, and it reaches the second script as well.
    EXPECT_TRUE(mInspector->scriptPage()->SetScriptOpenFile(QStringLiteral("/tmp/other.anm"), false));
    EXPECT_EQ(s2->GetLink(), QStringLiteral("/tmp/other.anm"));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Scripts Open File"));
}

TEST_F(InspectorGeometry, ScriptChoosersChangeNothingWhileAnExportRuns)
{
    load(Array{script("A1"), boxAt("Goal", 0, 10, 50)});
    GVSprite* a1 = byName("A1");
    auto* s1 = dynamic_cast<GVGLScript*>(a1->mCastOfSprite());
    ASSERT_NE(s1, nullptr);
    // Go to frame 0 when the sprite starts: the exit boxes are shown.
    s1->SetEvent(2);
    s1->SetAction(3);
    select({a1});
    um->removeAllActions();
    showPalette(6);
    QComboBox* event = mInspector->scriptPage()->scriptEventPopUp();
    QComboBox* action = mInspector->scriptPage()->scriptActionPopUp();
    QAbstractButton* exitOnClick = mInspector->scriptPage()->ScriptCheck(206);
    ASSERT_TRUE(exitOnClick->isVisible());
    ASSERT_FALSE(exitOnClick->isChecked());
    // The whole dictionary is kept, so a change to any stored value of the script would show, not
    // just one to the fields tried below.
    const Dict before = s1->GetCastDict();
    // Acts as a user's choice: the pop-up already shows the new item when the signal goes out, so
    // a refused choice has to be turned back on screen too.
    auto choose = [](QComboBox* box, int tag) {
        box->setCurrentIndex(box->findData(tag));
        box->activated(box->currentIndex());
        QApplication::processEvents();
    };
    {
        // Marks an export as running until the end of this block, where the object is destroyed;
        // the choices after the brace are made with no export running.
        const ScopedExportRunning exporting;
        choose(event, 0);
        choose(action, 8);
        reveal(exitOnClick);
        // The click is aimed near the left edge at half the height, where the check box has its
        // mark, and not at the middle of a possibly wider widget.
        QTest::mouseClick(exitOnClick, Qt::LeftButton, {}, QPoint(5, exitOnClick->height() / 2));
        QApplication::processEvents();
        // Linking a sprite and setting a file are tried as direct calls, as these two ways into
        // the script have to refuse as well.
        mInspector->SetLinkScriptToSpriteFromPopUp(byName("Goal"));
        EXPECT_FALSE(mInspector->scriptPage()->SetScriptOpenFile(QStringLiteral("/tmp/other.anm"), false));
        // The script is as it was, no step was taken, and the controls show
        // the script again rather than the refused choices.
        EXPECT_TRUE(s1->GetCastDict() == before);
        EXPECT_FALSE(um->canUndo());
        // The controls have to show event 2 and action 3 again, the values the script still holds.
        EXPECT_EQ(event->currentData().toInt(), 2);
        EXPECT_EQ(action->currentData().toInt(), 3);
        EXPECT_FALSE(exitOnClick->isChecked());
    }
    // Once the export is over the same choices go through.
    choose(action, 8);
    // The same pop-up works right after the export without a new selection, so the refusal left
    // nothing disabled behind it.
    EXPECT_EQ(s1->GetAction(), 8);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Script Action"));
    choose(event, 0);
    EXPECT_EQ(s1->GetEvent(), 0);
}

TEST_F(InspectorGeometry, TheScriptSpriteFieldTakesOnlyRowsOfThisRun)
{
    load(Array{script("A1"), script("A2"), boxAt("Goal", 0, 10, 50)});
    auto* s1 = dynamic_cast<GVGLScript*>(byName("A1")->mCastOfSprite());
    auto* s2 = dynamic_cast<GVGLScript*>(byName("A2")->mCastOfSprite());
    ASSERT_NE(s1, nullptr);
    // Two scripts are selected so that the accepted drop at the end can show that it reaches both
    // in one step.
    select({byName("A1"), byName("A2")});
    um->removeAllActions();
    auto* field = dynamic_cast<GVSpriteLinkField*>(mInspector->scriptPage()->scriptSpriteField());
    ASSERT_NE(field, nullptr);
    // The field needs to know the timeline, since a dropped payload carries a number that has to
    // be turned into a sprite of that timeline.
    field->setTimeline(mTimeline.get());
    // Follows the order of a real drag: the drop is sent only when the enter event was accepted.
    // The answer is true when the field took both.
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
    // One payload cannot be read as an archive, the other can but names another process. Neither
    // may link a sprite or leave a step.
    for (const QByteArray& bad : {QByteArray("not an archive"), forged}) {
        EXPECT_FALSE(drop(bad));
        EXPECT_EQ(s1->GetSpriteToGoStartOrEnd(), nullptr);
    }
    EXPECT_FALSE(um->canUndo());

    // A row of this run links both scripts in one step.
    ASSERT_TRUE(drop(mTimeline->SpriteLinkData(byName("Goal"))));
    // The payload comes from the timeline itself, as it would for a dragged row, and sets the goal
    // of both selected scripts.
    EXPECT_EQ(s1->GetSpriteToGoStartOrEnd(), byName("Goal"));
    EXPECT_EQ(s2->GetSpriteToGoStartOrEnd(), byName("Goal"));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Link Scripts Sprite"));
    EXPECT_EQ(mInspector->scriptPage()->scriptSpriteField()->text(), QStringLiteral("     Goal"));
    um->undo();
    // One undo clears the second script too, which shows that the drop was a single step for the
    // selection.
    EXPECT_EQ(s2->GetSpriteToGoStartOrEnd(), nullptr);
}

} // namespace
