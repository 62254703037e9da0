// The surface and texture options window over a document with real cubes:
// the face list and its wells, the lower pane's choosers and sliders driven
// by real mouse and key events, each change compared after do, undo and
// redo.
#include "tests/Timeline/TimelineWindowTestSupport.h"

#include "Classes/Controls/ANDragValueField.h"
#include "Classes/Document/ANPasteboardTypes.h"
#include "Classes/Inspector/ANSliderTexturesOptions.h"
#include "Classes/Inspector/ANTextureWells.h"
#include "Classes/Inspector/ANTexturesOptions.h"
#include "Classes/Inspector/ANTexturesOptionsBox.h"
#include "Classes/Objects/CastKeyTable.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Objects/GVGLObject.h"
#include "Platform/InputCodes.h"
#include "Platform/PropertyList.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QTest>

using namespace timelinetest;

namespace {

// The fixture owns the options window's controller and lends mMain a plain pointer to it. A, B and
// mFaces stay null and 0 until openOnCubes has run, so a test calls that before castA, castB or
// the row helpers.
class TexturesOptionsWindow : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        // Registered before any test loads a document, because the cubes name their class by the
        // string GVGLCube.
        RegisterObjectCastClasses();
        mOptions = std::make_unique<ANTexturesOptions>(mMain.get());
        mMain->setMTexturesOptionsObj(mOptions.get());
    }
    void TearDown() override
    {
        // The pointer in mMain is cleared before the controller is destroyed, so mMain is not left
        // with a dangling one. Both steps come before the base TearDown, since the controller was
        // built on mMain.
        mMain->setMTexturesOptionsObj(nullptr);
        mOptions.reset();
        // The Shift test sets this by hand and the texture unit limit is a global that outlives
        // the fixture. Resetting both here covers a test that leaves early on a failed ASSERT.
        mMain->modifierFlags = 0;
        gMaxTextureUnits = 0;
        TimelineFixture::TearDown();
    }
    static Dict cube(const QString& name)
    {
        return Dict{{"kind", 4},
                    {"name", name},
                    {"spriteDict", spriteDict(QStringLiteral("GVGLCube"), 0, 100)}};
    }
    // Cubes A and B, A current, both selected; the window open on A.
    void openOnCubes()
    {
        // A failed ASSERT inside this helper returns from the helper alone; the calling test still
        // goes on.
        load(Array{cube("A"), cube("B")});
        A = byName("A");
        B = byName("B");
        ASSERT_NE(A, nullptr);
        // The face count comes from the cast instead of being fixed here. At least six are needed
        // because the tests address faces up to index 5.
        mFaces = A->mCastOfSprite()->mTotSurfaces();
        ASSERT_GE(mFaces, 6);
        // Both cubes are selected while A is the current sprite: the window shows A's values, and
        // the tests expect an edit of a face to reach B as well. The selection is made before the
        // window opens on it.
        mTimeline->SelectSprites({A, B}, false);
        CurrentSprite = A;
        mOptions->OpenTexturesOptionsWindow(nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mOptions->texturesOptionsWindow()));
        QApplication::processEvents();
    }
    GVGLObject* castA() const { return A->mCastOfSprite(); }
    GVGLObject* castB() const { return B->mCastOfSprite(); }
    // A click on the well of a face and slot makes them the ones in editing.
    void focusWell(int face, int slot)
    {
        // Wells are reached through the row controller of their face, so the face number is also
        // the row number in the list.
        ANTexOptImageView* well = mOptions->rowController(face)->well(slot);
        QTest::mouseClick(well, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QApplication::processEvents();
    }
    // Clicks a row of the face list beside its wells (with modifiers).
    void clickRow(int row, Qt::KeyboardModifiers mods = {})
    {
        QTableView* list = mOptions->surfacesList();
        const QRect r = list->visualRect(list->model()->index(row, 0));
        // The point lies four pixels inside the row's right edge, clear of the wells. visualRect
        // gives viewport coordinates, so the click must go to the viewport and not to the table
        // itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, QPoint(r.right() - 4, r.center().y()));
        QApplication::processEvents();
    }
    // Chooses the item of a pop-up by its tag with the keyboard, as a user
    // stepping through it does.
    static void chooseTag(QComboBox* box, int tag)
    {
        // The tag is stored as the item's data, so its index can differ from the tag. findData
        // gives -1 for an unknown tag, which the next line catches.
        const int target = box->findData(tag);
        ASSERT_GE(target, 0);
        box->setFocus();
        // Home and End reach the ends in one step (one choice, one undo
        // step); other items are stepped to.
        if (target == 0 && box->currentIndex() != 0)
            QTest::keyClick(box, Qt::Key_Home);
        else if (target == box->count() - 1 && box->currentIndex() != target)
            QTest::keyClick(box, Qt::Key_End);
        // After Home or End has landed on the target neither loop runs. Otherwise each key press
        // is a choice of its own: from index 0 to index 2 of a longer list takes two Down keys,
        // and so may leave more than one undo step.
        while (box->currentIndex() < target)
            QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > target)
            QTest::keyClick(box, Qt::Key_Up);
        QApplication::processEvents();
    }
    // Presses at (20, 5), moves and releases the given number of points to the right. The moves
    // are built by hand because they must report the left button as held; their own button is
    // NoButton, as a move has none.
    static void drag(QWidget* w, int points)
    {
        const QPoint start(20, 5);
        QTest::mousePress(w, Qt::LeftButton, {}, start);
        QMouseEvent move0(QEvent::MouseMove, QPointF(start), QPointF(w->mapToGlobal(start)), Qt::NoButton,
                          Qt::LeftButton, {});
        // This first move has no travel; the second covers the whole distance in one event.
        QApplication::sendEvent(w, &move0);
        const QPoint end = start + QPoint(points, 0);
        QMouseEvent move(QEvent::MouseMove, QPointF(end), QPointF(w->mapToGlobal(end)), Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(w, &move);
        QTest::mouseRelease(w, Qt::LeftButton, {}, end);
        QApplication::processEvents();
    }
    // The double click event is sent by hand, so the gesture does not depend on the system's
    // double click interval. All events share one point, so no travel can turn it into a drag, and
    // all carry the same modifiers.
    static void doubleClick(QWidget* w, Qt::KeyboardModifiers mods = {})
    {
        const QPoint at(20, 5);
        QTest::mousePress(w, Qt::LeftButton, mods, at);
        QTest::mouseRelease(w, Qt::LeftButton, mods, at);
        QTest::mousePress(w, Qt::LeftButton, mods, at);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                        Qt::LeftButton, mods);
        QApplication::sendEvent(w, &dbl);
        QTest::mouseRelease(w, Qt::LeftButton, mods, at);
        QApplication::processEvents();
    }
    // Reads the area of a slot as x, y, width and height from tags 2004 to 2007. The values are
    // fractions of the face, so the whole face is (0, 0, 1, 1).
    QRectF mapRect(GVGLObject* cast, int face, int slot) const
    {
        return QRectF(cast->GetTextureParameter(2004, face, slot), cast->GetTextureParameter(2005, face, slot),
                      cast->GetTextureParameter(2006, face, slot), cast->GetTextureParameter(2007, face, slot));
    }
    QString lastActionName() const { return um->undoActionName(); }

    std::unique_ptr<ANTexturesOptions> mOptions;
    GVSprite* A = nullptr;
    GVSprite* B = nullptr;
    int mFaces = 0;
};

} // namespace

TEST_F(TexturesOptionsWindow, ListsOneRowPerFaceAtSixtyFivePointsAndLoadsTheClickedFace)
{
    openOnCubes();
    QTableView* list = mOptions->surfacesList();
    ASSERT_EQ(list->model()->rowCount(), mFaces);
    ASSERT_EQ(int(mOptions->rowControllers().size()), mFaces);
    // rowViewportPosition moves with scrolling; adding the bar's value gives the place in the
    // whole list. Row 2 must start at 130.
    for (int row = 0; row < mFaces; ++row)
        EXPECT_EQ(list->rowViewportPosition(row) + list->verticalScrollBar()->value(), row * 65) << row;
    // Nothing in editing: the lower pane is off and the title names the
    // sprite alone.
    EXPECT_EQ(mOptions->mFaceInEdiding(), -1);
    EXPECT_FALSE(mOptions->slider(1213)->isEnabled());
    EXPECT_FALSE(mOptions->textureOn()->isEnabled());
    EXPECT_EQ(mOptions->texturesOptionsWindow()->windowTitle(), QStringLiteral("Texture Options - Sprite: A"));

    // Written straight to the cast before the click, so the slider can show 40 only if the click
    // loads face 2.
    castA()->SetSurfaceParameter(1213, 2, 40.0f);
    focusWell(2, 1);
    EXPECT_EQ(mOptions->mFaceInEdiding(), 2);
    EXPECT_EQ(mOptions->mTextureInEditing(), 1);
    // The click on the well also reaches the cast's own face selection and, below, the list's
    // selected row.
    EXPECT_EQ(castA()->FaceSelected(), 2);
    EXPECT_TRUE(mOptions->slider(1213)->isEnabled());
    EXPECT_FLOAT_EQ(mOptions->slider(1213)->floatValue(), 40.0f);
    EXPECT_TRUE(mOptions->textureOn()->isEnabled());
    // Only the start of the title is compared, as the face's label follows it.
    EXPECT_TRUE(mOptions->texturesOptionsWindow()->windowTitle().startsWith(
        QStringLiteral("Texture Options - Sprite: A - Face: ")));
    ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(list->selectionModel()->selectedRows().front().row(), 2);
}

TEST_F(TexturesOptionsWindow, FillModeZeroResetsTheAreaToTheWholeFaceAndTurnsTheAreaSlidersOff)
{
    openOnCubes();
    // Both cubes get the same mode and area, so one rectangle serves to check the undo of both.
    for (GVGLObject* cast : {castA(), castB()}) {
        cast->SetTextureParameter(2003, 1, 0, 2.0f);
        for (auto [tag, v] : {std::pair{2004, 0.2f}, {2005, 0.3f}, {2006, 0.5f}, {2007, 0.4f}})
            cast->SetTextureParameter(tag, 1, 0, v);
    }
    focusWell(1, 0);
    ASSERT_EQ(mOptions->mFaceInEdiding(), 1);
    EXPECT_TRUE(mOptions->slider(2006)->isEnabled());
    // The sliders show percent while the cast stores fractions: 0.5 reads as 50.
    EXPECT_FLOAT_EQ(mOptions->slider(2006)->floatValue(), 50.0f);
    const QRectF before(0.2, 0.3, 0.5, 0.4);

    // One choice must change the mode and the four area values of both cubes in a single undo
    // step, which the one undo below relies on.
    chooseTag(mOptions->mapAreaPopUp(), 0);
    // Shared by the checks after the choice and after redo, so both must end in the same state.
    const auto expectAfter = [&] {
        for (GVGLObject* cast : {castA(), castB()}) {
            EXPECT_EQ(cast->GetTextureParameter(2003, 1, 0), 0.0f);
            EXPECT_EQ(mapRect(cast, 1, 0), QRectF(0, 0, 1, 1));
        }
        // The other faces kept theirs.
        EXPECT_EQ(castA()->GetTextureParameter(2003, 0, 0), 0.0f);
    };
    expectAfter();
    for (int tag : {2004, 2005, 2006, 2007})
        EXPECT_FALSE(mOptions->slider(tag)->isEnabled()) << tag;
    EXPECT_EQ(lastActionName(), QStringLiteral("Change Texture Fill"));
    undo();
    for (GVGLObject* cast : {castA(), castB()}) {
        EXPECT_EQ(cast->GetTextureParameter(2003, 1, 0), 2.0f);
        // The cast holds floats and the rectangle doubles; 0.2 as a float is off by about 3e-9,
        // hence the tolerance.
        EXPECT_NEAR(mapRect(cast, 1, 0).x(), before.x(), 1e-6);
        EXPECT_NEAR(mapRect(cast, 1, 0).height(), before.height(), 1e-6);
    }
    redo();
    expectAfter();

    // Back to another mode: the sliders come on with the whole face.
    chooseTag(mOptions->mapAreaPopUp(), 2);
    for (int tag : {2004, 2005, 2006, 2007})
        EXPECT_TRUE(mOptions->slider(tag)->isEnabled()) << tag;
    // Leaving mode 0 does not bring back the earlier area of 0.2, 0.3, 0.5 and 0.4: the sliders
    // start from 0 and 100 percent.
    EXPECT_FLOAT_EQ(mOptions->slider(2006)->floatValue(), 100.0f);
    EXPECT_FLOAT_EQ(mOptions->slider(2004)->floatValue(), 0.0f);
}

TEST_F(TexturesOptionsWindow, WithoutRowAndWithoutShiftNothingChangesWithShiftEveryFace)
{
    openOnCubes();
    // Mode 2 turns the area sliders on. If choosing tag 0 below took effect without a row, they
    // would go off and the check on slider 2006 would fail.
    castA()->SetTextureParameter(2003, 3, 0, 2.0f);
    focusWell(3, 0);
    // Clearing the rows leaves the slot in editing at 0. That slot is what the Shift drag further
    // down applies to all faces.
    mOptions->surfacesList()->clearSelection();
    QApplication::processEvents();
    ASSERT_EQ(mOptions->mTextureInEditing(), 0);
    // The whole cast is compared, so a change to a parameter that this test does not name would
    // show too.
    const Dict surfacesA = castA()->GetCastDict();
    // The undo state is compared by both the presence of a step and its name, since focusing the
    // well may already have left one.
    const bool couldUndo = um->canUndo();
    const QString lastName = lastActionName();

    drag(mOptions->slider(2015), 30);
    chooseTag(mOptions->mapAreaPopUp(), 0);
    chooseTag(mOptions->blendPopUp(), 4);
    EXPECT_EQ(castA()->GetCastDict(), surfacesA);
    EXPECT_EQ(um->canUndo(), couldUndo);
    EXPECT_EQ(lastActionName(), lastName);
    // The area sliders kept their state.
    EXPECT_TRUE(mOptions->slider(2006)->isEnabled());

    // With Shift the slot in editing of every face of both cubes turns.
    mMain->modifierFlags = platform::input::ShiftKeyMask;
    // One point of travel is one unit of the angle: 30 points from 0 give 30.
    drag(mOptions->slider(2015), 30);
    for (GVGLObject* cast : {castA(), castB()})
        for (int face = 0; face < mFaces; ++face)
            EXPECT_FLOAT_EQ(cast->GetTextureParameter(2015, face, 0), 30.0f) << face;
    EXPECT_EQ(lastActionName(), QStringLiteral("Set Texture Parameters"));
    undo();
    // Face 5 of B is neither on the current sprite nor the face last clicked, so it shows that one
    // step covers all the faces.
    EXPECT_FLOAT_EQ(castB()->GetTextureParameter(2015, 5, 0), 0.0f);
    redo();
    EXPECT_FLOAT_EQ(castB()->GetTextureParameter(2015, 5, 0), 30.0f);
}

// A click on the lower pane beside its controls ends the editing of a
// field there: the half-typed angle is written to the face in editing.
TEST_F(TexturesOptionsWindow, AClickOnThePaneBesideItsControlsCommitsAHalfTypedField)
{
    openOnCubes();
    focusWell(1, 0);
    clickRow(1);
    QWidget* window = mOptions->texturesOptionsWindow();
    // A widget has keyboard focus only while its window is active, so the focus checks below
    // depend on this wait.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QLineEdit* field = mOptions->mapAngle()->field();
    field->setFocus();
    // Selects the old text, so that typing 45 replaces it and is not added to it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("45"));
    ASSERT_TRUE(field->hasFocus());
    // Typing alone writes nothing to the cast; the value waits for the end of editing.
    EXPECT_FLOAT_EQ(castA()->GetTextureParameter(2015, 1, 0), 0.0f);

    auto* pane = window->findChild<ANTexturesOptionsBox*>();
    ASSERT_NE(pane, nullptr);
    QPoint spot(-1, -1);
    // Scans every second point for one not covered by a child, so the test does not depend on the
    // pane's layout. The break leaves the inner loop, and spot.x() no longer being negative ends
    // the outer one.
    for (int y = 1; y < pane->height() && spot.x() < 0; y += 2)
        for (int x = 1; x < pane->width(); x += 2)
            if (!pane->childAt(x, y)) {
                spot = QPoint(x, y);
                break;
            }
    ASSERT_GE(spot.x(), 0);
    QTest::mouseClick(pane, Qt::LeftButton, {}, spot);
    QApplication::processEvents();
    EXPECT_FALSE(field->hasFocus());
    // The focus is dropped, not handed to another control of the window.
    EXPECT_EQ(window->focusWidget(), nullptr);
    EXPECT_FLOAT_EQ(castA()->GetTextureParameter(2015, 1, 0), 45.0f);
    EXPECT_EQ(lastActionName(), QStringLiteral("Set Texture Parameters"));
}

TEST_F(TexturesOptionsWindow, BlendModesOutsideOneToThreeEmptyAndDisableTheOpacity)
{
    openOnCubes();
    castA()->SetTextureParameter(2002, 0, 0, 0.4f);
    focusWell(0, 0);
    // The modes alternate between those with and without opacity, so the field is emptied and
    // refilled in turn. The text must return as 40 each time, which shows that emptying the field
    // does not overwrite the stored 0.4.
    struct Case {
        int mode;
        bool opacity;
    } cases[] = {{2, true}, {5, false}, {1, true}, {0, false}, {3, true}, {4, false}};
    for (const Case& c : cases) {
        chooseTag(mOptions->blendPopUp(), c.mode);
        // Small whole numbers are exact as floats, so plain equality is enough.
        EXPECT_EQ(castA()->GetTextureParameter(2001, 0, 0), float(c.mode)) << c.mode;
        ANSliderTexturesOptions* opacity = mOptions->slider(2002);
        EXPECT_EQ(opacity->isEnabled(), c.opacity) << c.mode;
        if (c.opacity) {
            EXPECT_EQ(opacity->field()->text(), QStringLiteral("40")) << c.mode;
        } else {
            EXPECT_TRUE(opacity->field()->text().isEmpty()) << c.mode;
        }
    }
    EXPECT_EQ(lastActionName(), QStringLiteral("Change Texture Blend"));
}

TEST_F(TexturesOptionsWindow, MaterialSlidersTakeTheirLimitsFromTheObjectsKeyTable)
{
    openOnCubes();
    // The expected limits are written out here, then compared with the key table, the slider and
    // the cast, so a change in one of them alone fails the test.
    const struct {
        int tag;
        double min, max;
    } cases[] = {{kSurfaceSpecular, 0, 1},
                 {kSurfaceShininess, 0, 128},
                 {kSurfaceAmbient, 0, 1},
                 {kSurfaceDiffuse, 0, 1},
                 {kSurfaceEmission, 0, 1}};
    const std::vector<const CastKeyInfo*> declarations = GVGLObject::BaseKeyTable().infos();
    for (const auto& c : cases) {
        // Names the tag in the message of a failure inside the loop.
        SCOPED_TRACE(c.tag);
        const CastKeyInfo* declared = castcodes::find(declarations, c.tag);
        ASSERT_NE(declared, nullptr);
        // The presence flags are checked before the limits, so a default number in an undeclared
        // limit cannot pass for a real one.
        ASSERT_TRUE(declared->hasMin && declared->hasMax);
        EXPECT_EQ(declared->min, c.min);
        EXPECT_EQ(declared->max, c.max);
        ANSliderTexturesOptions* slider = mOptions->slider(c.tag);
        ASSERT_NE(slider, nullptr);
        // The table's limits are cast to float to match the slider; 0, 1 and 128 lose nothing by
        // it.
        EXPECT_EQ(slider->minValue(), float(declared->min));
        EXPECT_EQ(slider->maxValue(), float(declared->max));
        // The inspector's rows ask the cast, which reads the same table.
        EXPECT_EQ(castA()->GetMin(c.tag), slider->minValue());
        EXPECT_EQ(castA()->GetMax(c.tag), slider->maxValue());
    }
}

TEST_F(TexturesOptionsWindow, FourTextureUnitsHideAndDisableWellsFourToSeven)
{
    // Set before the window opens, so that the rows and their wells come up under the limit of
    // four.
    gMaxTextureUnits = 4;
    openOnCubes();
    for (const auto& row : mOptions->rowControllers())
        for (int slot = 0; slot < 8; ++slot) {
            // Slots 0 to 3 must be both visible and enabled, 4 to 7 neither.
            EXPECT_EQ(row->well(slot)->isVisible(), slot < 4) << row->row() << " " << slot;
            EXPECT_EQ(row->well(slot)->isEnabled(), slot < 4) << row->row() << " " << slot;
        }
    gMaxTextureUnits = 0;
}

TEST_F(TexturesOptionsWindow, CopiedSlotCarriesExactlyItsFifteenKeys)
{
    openOnCubes();
    // An angle other than 0 shows that the copy carries the slot's own value and not a default.
    castA()->SetTextureParameter(2015, 2, 1, 12.0f);
    focusWell(2, 1);
    ANTexOptImageView* well = mOptions->rowController(2)->well(1);
    // Copy is a key command to the focused well, so the click in focusWell has to have given it
    // the focus.
    ASSERT_TRUE(well->hasFocus());
    QTest::keyClick(well, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasFormat(ANPasteboardTypes::ANTexturePboardType));
    std::optional<Value> plist = platform::plist::parse(data->data(ANPasteboardTypes::ANTexturePboardType));
    ASSERT_TRUE(plist && plist->isDict());
    const Dict texture = plist->toDict();
    const QStringList keys{"mapPath", "mapOn", "mapFillMode", "mapRect", "mapAngle", "mapProjMode",
                           "mapSourceChannels", "mapBlendMode", "mapBlendOpacity", "movieStartAt", "movieLoop",
                           "movieRestart", "movieHRPath", "mFaceIndex", "mTexIndex"};
    // The size together with the presence of each listed key rules out extra entries: thirteen
    // settings and the two indices of the source.
    EXPECT_EQ(texture.size(), 15u);
    for (const QString& key : keys)
        EXPECT_TRUE(texture.count(key)) << key.toStdString();
    // The copy records where it came from, here face 2 and slot 1.
    EXPECT_EQ(platform::dictGet(texture, QStringLiteral("mFaceIndex")).intValue(), 2);
    EXPECT_EQ(platform::dictGet(texture, QStringLiteral("mTexIndex")).intValue(), 1);
    EXPECT_FLOAT_EQ(platform::dictGet(texture, QStringLiteral("mapAngle")).floatValue(), 12.0f);
}

TEST_F(TexturesOptionsWindow, AWellDroppedOnItselfIsRefusedOnAnotherSlotItCopiesAsOneStep)
{
    openOnCubes();
    castA()->SetTextureParameter(2015, 4, 0, 33.0f);
    castA()->SetTextureParameter(2001, 4, 0, 2.0f);
    focusWell(4, 0);
    // Plays a drag of face 4, slot 0 onto a well. As in a real drag, a refused enter ends it
    // before any drop, so false means refusal at either stage. The mime data must outlive both
    // events, which hold just a pointer to it.
    const auto dropOn = [&](ANTexOptImageView* target) {
        std::unique_ptr<QMimeData> data(texturewell::TextureMimeData(castA(), 4, 0));
        const QPoint at(20, 20);
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QApplication::processEvents();
        return drop.isAccepted();
    };
    // Taken after focusWell, so anything the click changed is already part of the comparison.
    const Dict before = castA()->GetCastDict();
    const bool couldUndo = um->canUndo();
    EXPECT_FALSE(dropOn(mOptions->rowController(4)->well(0)));
    EXPECT_EQ(castA()->GetCastDict(), before);
    EXPECT_EQ(um->canUndo(), couldUndo);

    EXPECT_TRUE(dropOn(mOptions->rowController(4)->well(3)));
    EXPECT_FLOAT_EQ(castA()->GetTextureParameter(2015, 4, 3), 33.0f);
    EXPECT_FLOAT_EQ(castA()->GetTextureParameter(2001, 4, 3), 2.0f);
    EXPECT_EQ(lastActionName(), QStringLiteral("Set Texture Source"));
    undo();
    // A single undo must bring back the complete earlier cast, although the drop copied several
    // parameters of the slot.
    EXPECT_EQ(castA()->GetCastDict(), before);
    redo();
    EXPECT_FLOAT_EQ(castA()->GetTextureParameter(2015, 4, 3), 33.0f);
}

TEST_F(TexturesOptionsWindow, DoubleClickPutsTheTagDefaultAndShiftResetsTheWholeGroup)
{
    openOnCubes();
    // Mode 2 and blend mode 1 are needed to enable the area and opacity sliders that are double
    // clicked below.
    castA()->SetTextureParameter(2003, 1, 0, 2.0f);
    castA()->SetTextureParameter(2006, 1, 0, 0.5f);
    castA()->SetTextureParameter(2002, 1, 0, 0.4f);
    castA()->SetTextureParameter(2001, 1, 0, 1.0f);
    focusWell(1, 0);
    ASSERT_TRUE(mOptions->slider(2002)->isEnabled());
    ASSERT_TRUE(mOptions->slider(2006)->isEnabled());
    doubleClick(mOptions->slider(2006));
    // The default belongs to the tag: the area's width goes to 100 percent, stored as 1, while the
    // opacity goes to 0.
    EXPECT_FLOAT_EQ(mOptions->slider(2006)->floatValue(), 100.0f);
    EXPECT_FLOAT_EQ(castA()->GetTextureParameter(2006, 1, 0), 1.0f);
    doubleClick(mOptions->slider(2002));
    EXPECT_FLOAT_EQ(mOptions->slider(2002)->floatValue(), 0.0f);
    EXPECT_FLOAT_EQ(castA()->GetTextureParameter(2002, 1, 0), 0.0f);
    // Each double click is a step of its own, so this undo restores the opacity of 0.4 and leaves
    // the width at 1.
    undo();
    EXPECT_FLOAT_EQ(castA()->GetTextureParameter(2002, 1, 0), 0.4f);
    EXPECT_FLOAT_EQ(castA()->GetTextureParameter(2006, 1, 0), 1.0f);
    redo();
    EXPECT_FLOAT_EQ(castA()->GetTextureParameter(2002, 1, 0), 0.0f);

    // Shift with a surface slider: all five surface values go to 0 as one
    // step of its own name.
    castA()->SetSurfaceParameter(1213, 1, 50.0f);
    // A second surface value is set so that the reset can be seen on a slider other than the one
    // clicked.
    castA()->SetSurfaceParameter(1214, 1, 0.7f);
    // Here Shift travels with the mouse events themselves; mMain's modifierFlags are left alone.
    doubleClick(mOptions->slider(1213), Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(castA()->GetSurfaceParameter(1213, 1), 0.0f);
    EXPECT_FLOAT_EQ(castA()->GetSurfaceParameter(1214, 1), 0.0f);
    EXPECT_EQ(lastActionName(), QStringLiteral("Set Texture Surface Parameters"));
    undo();
    EXPECT_FLOAT_EQ(castA()->GetSurfaceParameter(1213, 1), 50.0f);
    EXPECT_FLOAT_EQ(castA()->GetSurfaceParameter(1214, 1), 0.7f);
}

TEST_F(TexturesOptionsWindow, GrabOfTheWindowOverACube)
{
    openOnCubes();
    focusWell(0, 0);
    QWidget* window = mOptions->texturesOptionsWindow();
    const QImage grab = window->grab().toImage();
    ASSERT_FALSE(grab.isNull());
    // The lower pane's height is a lower bound: the face list adds to it, and a grab is measured
    // in device pixels, which a display scale above 1 makes larger still.
    EXPECT_GE(grab.height(), ANTexturesOptions::kOptionsPaneHeight);
}
