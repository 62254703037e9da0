// The inspector's camera, link and counter choosers over a small document
// of real cameras, lights and counters beside test sprites: the sprite
// menus of the link buttons driven through the real pop-up, the camera
// check boxes clicked in the shown palette, and each edit compared after
// do, undo and redo with its step's name.
#include "tests/Inspector/InspectorTestSupport.h"
#include "Classes/Inspector/GVInspectorLinksPage.h"

#include "Classes/Inspector/ANSlider.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Classes/Objects/GVGL2DCounter.h"
#include "Classes/Stage/GVGLCamera.h"
#include "Classes/Stage/GVGLLight.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

using namespace timelinetest;
using inspectortest::InspectorFixture;

namespace {

// Supplies one mixed scene and the ways to drive a control: a menu pick, a Space toggle, typed
// text. A test calls loadScene first, then select to fill the panes, and showPalette before it
// clicks or types, because the helpers send key and mouse events to the widgets themselves.
class InspectorChoosers : public InspectorFixture {
protected:
    // The four items built with this differ in name and class alone; the class name inside the
    // sprite dictionary decides whether a camera, a light or a counter comes out.
    static Dict item(const QString& name, const QString& className)
    {
        return Dict{{"kind", 4}, {"name", name}, {"spriteDict", spriteDict(className, 0, 100)}};
    }
    // Two cameras, a light, a counter and three test sprites.
    void loadScene()
    {
        // Seven sprites in all. The camera link test compares the length of its menu with this
        // number, so an added or removed item has to be matched there.
        load(Array{item("Cam", "GVGLCamera"), item("Cam2", "GVGLCamera"), item("Lamp", "GVGLLight"),
                   item("Count", "GVGL2DCounter"), leaf("X"), leaf("Y"),
                   Dict{{"kind", 4}, {"name", "Snd"}, {"spriteDict", spriteDict(spritetest::kSound, 0, 100)}}});
        // Each name is looked up before anything is read through it, since camera() and the tests
        // use the result of byName without a null check. The ASSERT macros return from the
        // function they stand in, which is why loadScene has to stay void.
        for (const char* n : {"Cam", "Cam2", "Lamp", "Count", "X", "Y", "Snd"})
            ASSERT_NE(byName(n), nullptr) << n;
        // The dynamic casts prove that the class names led to the real camera, light and counter;
        // later tests use the same casts unchecked.
        ASSERT_NE(camera("Cam"), nullptr);
        ASSERT_NE(dynamic_cast<GVGLLight*>(byName("Lamp")->mCastOfSprite()), nullptr);
        ASSERT_NE(dynamic_cast<GVGL2DCounter*>(byName("Count")->mCastOfSprite()), nullptr);
        // Starting with an empty stack lets canUndo and undoActionName speak for the test's own
        // edits alone.
        um->removeAllActions();
    }
    // Answers null when the named sprite's cast is not a camera; the sprite itself must exist. The
    // cast is fetched again on each call, so a comparison after undo or redo reads what the sprite
    // holds at that moment.
    GVGLCamera* camera(const char* name) const
    {
        return dynamic_cast<GVGLCamera*>(byName(name)->mCastOfSprite());
    }
    // Clicks a link button and, once its menu is up, picks the item titled
    // `title` with the keyboard (Escape when it is null). Answers the
    // titles and enabled states the menu showed.
    std::vector<std::pair<QString, bool>> pickFromLinkMenu(QAbstractButton* button, const QString& title)
    {
        // The callback below fills this by reference, so it is complete only after the click has
        // returned and the pending events have run.
        std::vector<std::pair<QString, bool>> shown;
        bool sawMenu = false;
        // The timer is queued before the click because a menu that runs its own event loop keeps
        // mouseClick from returning until it closes; the callback then acts from inside that loop.
        // It captures locals by reference, so it has to fire before this function ends.
        QTimer::singleShot(0, [&] {
            // With no pop-up open the cast gives null and the callback leaves early; sawMenu stays
            // false and the check at the end reports it.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            sawMenu = true;
            QAction* pick = nullptr;
            // The loop goes on after a match so that every item is recorded. If two items had the
            // same title, the later one would be picked.
            for (QAction* a : menu->actions()) {
                shown.emplace_back(a->text(), a->isEnabled());
                if (a->text() == title)
                    pick = a;
            }
            // A missing and a disabled item are treated alike: Escape closes the menu. Without a
            // key that closes it, a menu with its own loop would hold the click for good.
            if (pick && pick->isEnabled()) {
                // Return triggers the highlighted item, so the wanted one has to be made active
                // first.
                menu->setActiveAction(pick);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                QTest::keyClick(menu, Qt::Key_Escape);
            }
        });
        QTest::mouseClick(button, Qt::LeftButton);
        // Runs what the click left in the queue, including the timer in case the menu did not hold
        // the click.
        QApplication::processEvents();
        // EXPECT is needed here, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(sawMenu);
        return shown;
    }
    // The keyboard's toggle of a focused check box.
    static void toggle(QAbstractButton* box)
    {
        // keyClick sends a press and a release, and a Qt button toggles on the release of Space.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        QApplication::processEvents();
    }
    // A value typed key by key into a slider's field, then Return.
    static void typeInto(ANSlider* slider, const QString& text)
    {
        QLineEdit* field = slider->field();
        // Bringing the field into view comes before the focus, since a hidden widget cannot hold
        // the keyboard focus.
        reveal(field);
        field->setFocus();
        // Selecting the old text makes the first typed character replace it. Without this, typing
        // 9 into a field showing 4 would mix both numbers, as in 49.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        // Return is what makes the line edit report a finished edit; callers then expect one step
        // for the whole number, not one for each character.
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
    }
    bool enabledIn(const std::vector<std::pair<QString, bool>>& shown, const QString& title) const
    {
        // A title that is not there records a failure besides answering false, so an EXPECT_FALSE
        // on a missing item cannot pass unnoticed.
        for (const auto& [t, on] : shown)
            if (t == title)
                return on;
        ADD_FAILURE() << "no item " << title.toStdString();
        return false;
    }
};

TEST_F(InspectorChoosers, CameraLinkMenuDisablesTheCameraAndItsFollowersAndLinksThroughUndo)
{
    loadScene();
    GVSprite* cam = byName("Cam");
    // X follows the camera's position: linking the camera's eye to X
    // would close a cycle.
    byName("X")->mCastOfSprite()->LinkPositionsToSprite(cam);
    // The selection is made after X was linked, so the pane and its menu are built with that link
    // in place.
    select({cam});
    showPalette(1);
    // Page 1 of the stacked view is the camera's; the light tests expect page 2 in the same place.
    ASSERT_EQ(mInspector->tabGeometricView()->currentIndex(), 1);
    QAbstractButton* eyeBtn = mInspector->linksPage()->LinkButton(castparam::kCameraEyeLink);
    ASSERT_NE(eyeBtn, nullptr);
    ASSERT_TRUE(eyeBtn->isEnabled());

    // The states are noted before Return is sent, so they describe the guards as they were while
    // the eye was still unlinked.
    const auto shown = pickFromLinkMenu(eyeBtn, "Y");
    // One entry for each loaded sprite: those that cannot be linked are listed as disabled rather
    // than left out.
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_FALSE(enabledIn(shown, "Cam"));
    EXPECT_FALSE(enabledIn(shown, "X"));
    for (const char* free : {"Cam2", "Lamp", "Count", "Y", "Snd"})
        EXPECT_TRUE(enabledIn(shown, free)) << free;

    EXPECT_EQ(camera("Cam")->mEyeSprite(), byName("Y"));
    // The name field shows the sprite's name behind five spaces, and the comparison includes them.
    EXPECT_EQ(mInspector->linksPage()->LinkedSpriteName(castparam::kCameraEyeLink)->text(), QStringLiteral("     Y"));
    EXPECT_TRUE(mInspector->linksPage()->UnlinkButton(castparam::kCameraEyeLink)->isEnabled());
    // Eye and target are separate links. Linking the eye must not enable the unlink button of the
    // target, which is still free.
    EXPECT_FALSE(mInspector->linksPage()->UnlinkButton(castparam::kCameraTargetLink)->isEnabled());
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Link Camera Eye"));
    um->undo();
    EXPECT_EQ(camera("Cam")->mEyeSprite(), nullptr);
    um->redo();
    EXPECT_EQ(camera("Cam")->mEyeSprite(), byName("Y"));

    // A disabled item picks nothing and records no step.
    um->removeAllActions();
    // The helper finds X disabled and sends Escape. The eye keeps the Y that the redo restored,
    // and the stack emptied just before stays empty.
    pickFromLinkMenu(eyeBtn, "X");
    EXPECT_EQ(camera("Cam")->mEyeSprite(), byName("Y"));
    EXPECT_FALSE(um->canUndo());
}

TEST_F(InspectorChoosers, LinkMenusFollowTheirGuards)
{
    loadScene();
    // Not a camera: no camera menu; every sprite has the position menu.
    select({byName("X")});
    // X is neither camera, light nor counter. 64 is the code the counter test uses for the
    // counter's link and 12345 is a code of no link; each request answers null rather than an
    // empty menu.
    EXPECT_EQ(mInspector->linksPage()->SpriteLinkMenu(castparam::kCameraEyeLink), nullptr);
    EXPECT_EQ(mInspector->linksPage()->SpriteLinkMenu(castparam::kLightSourceLink), nullptr);
    EXPECT_EQ(mInspector->linksPage()->SpriteLinkMenu(64), nullptr);
    EXPECT_EQ(mInspector->linksPage()->SpriteLinkMenu(12345), nullptr);
    // The caller owns the menu it is given, so the one asked for here is freed when the test ends.
    std::unique_ptr<QMenu> menu = mInspector->linksPage()->SpriteLinkMenu(castparam::kLinkedPosSprite);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("ContextSprites"));
    // Nothing selected: no menu at all.
    CurrentSprite = nullptr;
    // The global current sprite and the timeline's selection are both cleared, then the controls
    // are refreshed by hand so that they reflect the empty selection.
    mTimeline->SelectSprites({}, false);
    mInspector->EnableOutlets();
    EXPECT_EQ(mInspector->linksPage()->SpriteLinkMenu(castparam::kLinkedPosSprite), nullptr);
    EXPECT_FALSE(mInspector->linksPage()->LinkButton(castparam::kLinkedPosSprite)->isEnabled());
}

TEST_F(InspectorChoosers, CameraCheckBoxesAreOneStepEachNamedByCount)
{
    loadScene();
    // X is selected along with the cameras to show that a sprite of another kind neither stops the
    // edit nor disables the boxes.
    select({byName("Cam"), byName("Cam2"), byName("X")});
    showPalette(1);
    // Ties a check box to the getter it drives and to the step name expected when two cameras
    // change together.
    struct Case {
        QAbstractButton* box;
        bool (GVGLCamera::*get)() const;
        const char* plural;
    } cases[] = {
        {mInspector->linksPage()->cameraOrtho(), &GVGLCamera::GetOrtho, "Set Cameras Ortho"},
        {mInspector->linksPage()->cameraDepth(), &GVGLCamera::GetDepth, "Set Cameras Depth"},
        {mInspector->linksPage()->cameraClearDepthBuffer(), &GVGLCamera::GetClearDepthBuffer, "Set Cameras Clear Buffer"},
    };
    for (const Case& c : cases) {
        // Undo and redo leave the last restored sprite current.
        select({byName("Cam"), byName("Cam2"), byName("X")});
        ASSERT_TRUE(c.box->isEnabled()) << c.plural;
        reveal(c.box);
        // The starting value is read, not assumed, so a case works whichever way its flag begins.
        // Both cameras must start equal, because one click gives both the same new value.
        const bool before = (camera("Cam")->*c.get)();
        ASSERT_EQ((camera("Cam2")->*c.get)(), before);
        toggle(c.box);
        EXPECT_EQ((camera("Cam")->*c.get)(), !before) << c.plural;
        EXPECT_EQ((camera("Cam2")->*c.get)(), !before) << c.plural;
        EXPECT_EQ(um->undoActionName(), QString::fromLatin1(c.plural));
        // A single undo has to bring back both cameras, which shows that the click made one step
        // and not one for each camera.
        um->undo();
        EXPECT_EQ((camera("Cam")->*c.get)(), before) << c.plural;
        EXPECT_EQ((camera("Cam2")->*c.get)(), before) << c.plural;
        um->redo();
        EXPECT_EQ((camera("Cam2")->*c.get)(), !before) << c.plural;
    }
    // One camera: the singular name; an orthographic camera's distance is
    // its zoom.
    select({byName("Cam")});
    // The redo in the loop left the flag inverted, so it is read again. If it is false here, the
    // toggle makes the camera orthographic and the label must read Zoom; if true, it must read
    // Distance.
    const bool ortho = camera("Cam")->GetOrtho();
    toggle(mInspector->linksPage()->cameraOrtho());
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Camera Ortho"));
    EXPECT_EQ(mInspector->linksPage()->cameraDistanceZoomLabel()->text(), !ortho ? QStringLiteral("Zoom") : QStringLiteral("Distance"));
}

TEST_F(InspectorChoosers, UnlinkingTheEyeChangesOnlyTheLinkedCamera)
{
    loadScene();
    // Each camera gets a different link: the eye of one, the target of the other. Unlinking the
    // eye then has something to remove on Cam and something to leave alone on Cam2.
    camera("Cam")->LinkEyeToSprite(byName("Y"));
    camera("Cam2")->LinkTargetToSprite(byName("X"));
    select({byName("Cam"), byName("Cam2")});
    // One linked eye in the selection is enough to enable the button, although the eye of Cam2 is
    // free.
    ASSERT_TRUE(mInspector->linksPage()->UnlinkButton(castparam::kCameraEyeLink)->isEnabled());
    QTest::mouseClick(mInspector->linksPage()->UnlinkButton(castparam::kCameraEyeLink), Qt::LeftButton);
    EXPECT_EQ(camera("Cam")->mEyeSprite(), nullptr);
    EXPECT_EQ(camera("Cam2")->mTargetSprite(), byName("X"));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Unlink Camera Eye"));
    // The click refreshes the pane too: with no eye linked in the selection, the button goes off
    // and the name is cleared.
    EXPECT_FALSE(mInspector->linksPage()->UnlinkButton(castparam::kCameraEyeLink)->isEnabled());
    EXPECT_TRUE(mInspector->linksPage()->LinkedSpriteName(castparam::kCameraEyeLink)->text().isEmpty());
    um->undo();
    EXPECT_EQ(camera("Cam")->mEyeSprite(), byName("Y"));
    EXPECT_EQ(camera("Cam2")->mTargetSprite(), byName("X"));
    um->redo();
    EXPECT_EQ(camera("Cam")->mEyeSprite(), nullptr);
    // Nothing linked any more: no step.
    um->removeAllActions();
    // The chooser is called directly, so the check covers the function itself and does not depend
    // on the button being disabled.
    mInspector->ChooseUnlinkSpriteCamera(castparam::kCameraEyeLink);
    EXPECT_FALSE(um->canUndo());
}

TEST_F(InspectorChoosers, CameraPaneFollowsTheLock)
{
    loadScene();
    GVSprite* cam = byName("Cam");
    camera("Cam")->SetOrtho(true);
    camera("Cam")->LinkTargetToSprite(byName("Y"));
    // Unlocked comes first, so the locked round has to switch off controls that were on. The
    // values shown must be the same in both rounds.
    for (bool locked : {false, true}) {
        // The lock is set before the selection, because selecting the sprite is what refreshes the
        // pane here.
        cam->SetLocked(locked);
        select({cam});
        EXPECT_EQ(mInspector->linksPage()->cameraDistanceZoomLabel()->text(), QStringLiteral("Zoom")) << locked;
        EXPECT_TRUE(mInspector->linksPage()->cameraOrtho()->isChecked()) << locked;
        EXPECT_EQ(mInspector->linksPage()->cameraOrtho()->isEnabled(), !locked);
        EXPECT_EQ(mInspector->linksPage()->LinkButton(castparam::kCameraEyeLink)->isEnabled(), !locked);
        EXPECT_EQ(mInspector->linksPage()->UnlinkButton(castparam::kCameraTargetLink)->isEnabled(), !locked);
        // The eye was never linked, so its unlink button is off whatever the lock says.
        EXPECT_FALSE(mInspector->linksPage()->UnlinkButton(castparam::kCameraEyeLink)->isEnabled());
        EXPECT_EQ(mInspector->linksPage()->LinkedSpriteName(castparam::kCameraTargetLink)->text(), QStringLiteral("     Y"));
        EXPECT_EQ(mInspector->linksPage()->CameraFixedSlider(castparam::kCameraWidth)->isEnabled(), !locked);
        EXPECT_FLOAT_EQ(mInspector->linksPage()->CameraFixedSlider(castparam::kCameraWidth)->floatValue(),
                        cam->GetTimeParameter(castparam::kCameraWidth));
    }
    // Another kind clears the camera's link displays.
    select({byName("X")});
    EXPECT_TRUE(mInspector->linksPage()->LinkedSpriteName(castparam::kCameraTargetLink)->text().isEmpty());
}

TEST_F(InspectorChoosers, LightLinksIgnoreTheLock)
{
    loadScene();
    GVSprite* lamp = byName("Lamp");
    // Unlike the camera's pane, the light's link controls have to work on a locked sprite:
    // linking, undo, redo and unlinking all run with the lock on.
    lamp->SetLocked(true);
    select({lamp});
    showPalette(1);
    ASSERT_EQ(mInspector->tabGeometricView()->currentIndex(), 2);
    QAbstractButton* source = mInspector->linksPage()->LinkButton(castparam::kLightSourceLink);
    ASSERT_TRUE(source->isEnabled());
    const auto shown = pickFromLinkMenu(source, "X");
    // Only the light itself is checked as barred here, since no other sprite follows it.
    EXPECT_FALSE(enabledIn(shown, "Lamp"));
    auto* light = dynamic_cast<GVGLLight*>(lamp->mCastOfSprite());
    EXPECT_EQ(light->mSourceSprite(), byName("X"));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Link Light Source"));
    EXPECT_EQ(mInspector->linksPage()->LinkedSpriteName(castparam::kLightSourceLink)->text(), QStringLiteral("     X"));
    um->undo();
    EXPECT_EQ(light->mSourceSprite(), nullptr);
    um->redo();
    EXPECT_EQ(light->mSourceSprite(), byName("X"));
    // Refreshes the controls after undo and redo, so the unlink button reflects the restored link
    // before it is clicked.
    mInspector->EnableOutlets();
    QTest::mouseClick(mInspector->linksPage()->UnlinkButton(castparam::kLightSourceLink), Qt::LeftButton);
    EXPECT_EQ(light->mSourceSprite(), nullptr);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Unlink Light Source"));
}

TEST_F(InspectorChoosers, PositionLinkAndItsSideAndLoopMode)
{
    loadScene();
    // With two sprites selected, both must be disabled in the menu, as neither may follow itself,
    // and the pick has to link both in one step.
    select({byName("X"), byName("Snd")});
    showPalette(3);
    const auto shown = pickFromLinkMenu(mInspector->linksPage()->LinkButton(castparam::kLinkedPosSprite), "Y");
    EXPECT_FALSE(enabledIn(shown, "X"));
    EXPECT_FALSE(enabledIn(shown, "Snd"));
    EXPECT_EQ(byName("X")->mCastOfSprite()->mLinkedSprite(), byName("Y"));
    EXPECT_EQ(byName("Snd")->mCastOfSprite()->mLinkedSprite(), byName("Y"));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Link Sprites"));
    EXPECT_EQ(mInspector->linksPage()->positionsLinkedSpriteName()->text(), QStringLiteral("     Y"));
    EXPECT_TRUE(mInspector->linksPage()->positionsUnlinkSpriteBtn()->isEnabled());

    QComboBox* side = mInspector->linksPage()->oLookAhead();
    ASSERT_TRUE(side->isEnabled());
    // The row is found by its stored value, not by position; findData answers -1 when no row has
    // it, which the next check catches.
    const int index = side->findData(2);
    ASSERT_GE(index, 0);
    // Changing the current index in code does not emit activated. The signal is sent directly to
    // stand for a user's choice.
    side->activated(index);
    EXPECT_EQ(byName("X")->mCastOfSprite()->mLookAhead(), 2);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Link Sprites Side"));
    um->undo();
    // The side was -1 before the choice, and undo has to return to exactly that.
    EXPECT_EQ(byName("X")->mCastOfSprite()->mLookAhead(), -1);
    um->redo();
    EXPECT_EQ(byName("Snd")->mCastOfSprite()->mLookAhead(), 2);
    // The same side again changes nothing and records nothing.
    um->removeAllActions();
    side->activated(index);
    EXPECT_FALSE(um->canUndo());

    mInspector->EnableOutlets();
    QTest::mouseClick(mInspector->linksPage()->positionsUnlinkSpriteBtn(), Qt::LeftButton);
    EXPECT_EQ(byName("X")->mCastOfSprite()->mLinkedSprite(), nullptr);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Unlink Sprites"));
    um->undo();
    // The check on the second sprite shows that undoing the single unlink step restored the link
    // for the whole selection.
    EXPECT_EQ(byName("Snd")->mCastOfSprite()->mLinkedSprite(), byName("Y"));
}

TEST_F(InspectorChoosers, CounterSourceFallsBackWhenTheLinkedSpriteLacksIt)
{
    loadScene();
    GVSprite* count = byName("Count");
    auto* counter = dynamic_cast<GVGL2DCounter*>(count->mCastOfSprite());
    // The source is set on the counter before it is selected, so the pop-up is filled with 5
    // already stored.
    counter->SetFixedParameter(castparam::kCounterSource, 5);
    select({count});
    QComboBox* popUp = mInspector->linksPage()->counter2DParameterPopUp();
    ASSERT_TRUE(popUp->isEnabled());
    // The counter's own channels are offered; 5 among them if it has it.
    if (count->GetParametersFlags()[5]) {
        EXPECT_EQ(popUp->currentData().toInt(), 5);
    }
    // A counter with no linked sprite reads its own channels, and the field says so with the word
    // me.
    EXPECT_EQ(mInspector->linksPage()->LinkedSpriteName(64)->text(), QStringLiteral("     me"));

    // Linked to the sound sprite, which has channel 16 only.
    showPalette(3);
    pickFromLinkMenu(mInspector->linksPage()->LinkButton(64), "Snd");
    EXPECT_EQ(counter->GetParameterLinkedSprite(), byName("Snd"));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Link Sprite Counter"));
    std::vector<int> channels;
    // Rows with negative data are skipped, such as the -1 row the pop-up falls back to, so that
    // only real channels are compared.
    for (int i = 0; i < popUp->count(); ++i)
        if (popUp->itemData(i).toInt() >= 0)
            channels.push_back(popUp->itemData(i).toInt());
    EXPECT_EQ(channels, std::vector<int>{16});
    // The stored 5 is not among the sound's channels, which are just 16, so both the pop-up and
    // the counter drop to -1 instead of keeping a source the sprite lacks.
    EXPECT_EQ(popUp->currentData().toInt(), -1);
    EXPECT_EQ(counter->GetFixedParameter(castparam::kCounterSource), -1.0f);
    EXPECT_EQ(mInspector->linksPage()->LinkedSpriteName(64)->text(), QStringLiteral("     Snd"));

    // Choosing channel 16 from the pop-up is one named step.
    popUp->activated(popUp->findData(16));
    EXPECT_EQ(counter->GetFixedParameter(castparam::kCounterSource), 16.0f);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Counter Parameter"));
    um->undo();
    EXPECT_EQ(counter->GetFixedParameter(castparam::kCounterSource), -1.0f);

    QTest::mouseClick(mInspector->linksPage()->UnlinkButton(64), Qt::LeftButton);
    EXPECT_EQ(counter->GetParameterLinkedSprite(), nullptr);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Unlink Sprite Counter"));
    // Another kind disables the counter pane.
    select({byName("X")});
    EXPECT_FALSE(popUp->isEnabled());
    EXPECT_FALSE(mInspector->linksPage()->LinkButton(64)->isEnabled());
}

// ---- the light's own values and the counter's scale and offset ------------------------

TEST_F(InspectorChoosers, LightSizeAndDecayRowsWriteTheLightAsOneStepEach)
{
    loadScene();
    GVSprite* lamp = byName("Lamp");
    auto* light = dynamic_cast<GVGLLight*>(lamp->mCastOfSprite());
    // Linear decay starts from 3 so that one row shows a value set beforehand; the other rows rely
    // on the light's defaults of 0 and 1.
    light->SetFixedParameter(castparam::kLightDecayLinear, 3);
    select({lamp});
    showPalette(1);
    ASSERT_EQ(mInspector->tabGeometricView()->currentIndex(), 2);
    GVInspectorLinksPage* page = mInspector->linksPage();
    // One row's edit: what the field shows first, what is typed, what the light then holds and the
    // step's name. A null step means the edit must leave no step.
    struct Case {
        ANSlider* slider;
        int code;
        float before;
        QString typed;
        float after;
        const char* step;
    } cases[] = {
        {page->lightSizeSlider(), castparam::kLightSize, 0, "12.5", 12.5f, "Set Light Size"},
        {page->lightDecayConstantSlider(), castparam::kLightDecayConstant, 1, "2", 2, "Set Constant Decay"},
        {page->lightDecayLinearSlider(), castparam::kLightDecayLinear, 3, "0.25", 0.25f, "Set Linear Decay"},
        // The factors do not go below 0.
        {page->lightDecayQuadraticSlider(), castparam::kLightDecayQuadratic, 0, "-4", 0, nullptr},
        {page->lightDecayQuadraticSlider(), castparam::kLightDecayQuadratic, 0, "7", 7, "Set Quadratic Decay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_NE(c.slider, nullptr);
        EXPECT_TRUE(c.slider->isEnabled());
        EXPECT_EQ(c.slider->field()->text().toFloat(), c.before);
        // Emptying the stack for each row is what lets the canUndo check after one undo prove that
        // the edit was a single step.
        um->removeAllActions();
        typeInto(c.slider, c.typed);
        EXPECT_FLOAT_EQ(light->GetFixedParameter(c.code), c.after);
        // Typing -4 is limited to 0, which the light already holds, so there is no change and
        // nothing to record.
        if (!c.step) {
            EXPECT_FALSE(um->canUndo());
            continue;
        }
        EXPECT_EQ(um->undoActionName(), QString::fromLatin1(c.step));
        um->undo();
        EXPECT_FLOAT_EQ(light->GetFixedParameter(c.code), c.before);
        EXPECT_FALSE(um->canUndo());
        um->redo();
        EXPECT_FLOAT_EQ(light->GetFixedParameter(c.code), c.after);
    }
    // The light keeps the values in its document.
    const Dict d = light->GetCastDict();
    // The last redo of each row left 12.5 and 0.25 in place. Both are exact in binary, so they can
    // be compared without a tolerance.
    EXPECT_EQ(platform::dictGet(d, QStringLiteral("size")).doubleValue(), 12.5);
    EXPECT_EQ(platform::dictGet(d, QStringLiteral("decayLinear")).doubleValue(), 0.25);
}

TEST_F(InspectorChoosers, LightPaneFollowsTheSelectionNotTheLock)
{
    loadScene();
    GVSprite* lamp = byName("Lamp");
    auto* light = dynamic_cast<GVGLLight*>(lamp->mCastOfSprite());
    light->SetFixedParameter(castparam::kLightSize, 4);
    light->SetFixedParameter(castparam::kLightOnStage, 1);
    GVInspectorLinksPage* page = mInspector->linksPage();
    const std::vector<QWidget*> controls{page->lightSizeSlider(), page->lightDecayConstantSlider(),
                                         page->lightDecayLinearSlider(), page->lightDecayQuadraticSlider(),
                                         page->lightOnStageOn()};
    // A sprite of another kind is selected first, so the controls have to go from off to on when
    // the light follows.
    select({byName("X")});
    for (QWidget* w : controls)
        EXPECT_FALSE(w->isEnabled());
    lamp->mItem()->SetLocked(true);
    select({lamp});
    for (QWidget* w : controls)
        EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(page->lightSizeSlider()->field()->text().toFloat(), 4.0f);
    EXPECT_TRUE(page->lightOnStageOn()->isChecked());
    // A locked light keeps its values.
    showPalette(1);
    // The slider is enabled on a locked light and takes the typing, yet the light has to keep its
    // 4.
    typeInto(page->lightSizeSlider(), QStringLiteral("9"));
    EXPECT_FLOAT_EQ(light->GetFixedParameter(castparam::kLightSize), 4.0f);
    select({});
    for (QWidget* w : controls)
        EXPECT_FALSE(w->isEnabled());
    // The light's own flag is still 1; the box is cleared because nothing is selected.
    EXPECT_FALSE(page->lightOnStageOn()->isChecked());
}

TEST_F(InspectorChoosers, OnStageBoxKeepsShowingTheLightsFlag)
{
    loadScene();
    GVSprite* lamp = byName("Lamp");
    auto* light = dynamic_cast<GVGLLight*>(lamp->mCastOfSprite());
    select({lamp});
    showPalette(1);
    QAbstractButton* box = mInspector->linksPage()->lightOnStageOn();
    reveal(box);
    for (float flag : {0.0f, 1.0f}) {
        light->SetFixedParameter(castparam::kLightOnStage, flag);
        // Writing to the light directly does not go through the inspector, so the box is refreshed
        // by hand before it is read.
        mInspector->EnableOutlets();
        EXPECT_EQ(box->isChecked(), flag != 0.0f);
        // A Qt check box flips itself when clicked. The box therefore has to be put back to the
        // light's flag, and neither the light nor the undo stack may change; both flag values are
        // tried.
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_EQ(light->GetFixedParameter(castparam::kLightOnStage), flag);
        EXPECT_EQ(box->isChecked(), flag != 0.0f);
        EXPECT_FALSE(um->canUndo());
    }
}

TEST_F(InspectorChoosers, CounterScaleAndOffsetRowsWriteTheCounter)
{
    loadScene();
    GVSprite* count = byName("Count");
    auto* counter = dynamic_cast<GVGL2DCounter*>(count->mCastOfSprite());
    GVInspectorLinksPage* page = mInspector->linksPage();
    // A light is selected first to show that the counter's rows are off for another kind.
    select({byName("Lamp")});
    EXPECT_FALSE(page->counter2DScaleSlider()->isEnabled());
    EXPECT_FALSE(page->counter2DOffsetSlider()->isEnabled());
    select({count});
    showPalette(3);
    const struct {
        ANSlider* slider;
        int code;
        float before;
        QString typed;
        float after;
        const char* step;
    } cases[] = {{page->counter2DScaleSlider(), castparam::kCounterScale, 1, "2.5", 2.5f, "Set Scale"},
                 {page->counter2DOffsetSlider(), castparam::kCounterOffset, 0, "-7", -7, "Set Offset"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(c.slider->isEnabled());
        EXPECT_EQ(c.slider->field()->text().toFloat(), c.before);
        um->removeAllActions();
        typeInto(c.slider, c.typed);
        EXPECT_FLOAT_EQ(counter->GetFixedParameter(c.code), c.after);
        EXPECT_EQ(um->undoActionName(), QString::fromLatin1(c.step));
        um->undo();
        EXPECT_FLOAT_EQ(counter->GetFixedParameter(c.code), c.before);
        um->redo();
        EXPECT_FLOAT_EQ(counter->GetFixedParameter(c.code), c.after);
    }
    // The rows show the counter's values when it is selected again.
    select({byName("X")});
    select({count});
    // The last redo left 2.5 and -7 in the counter. Selecting another sprite in between means the
    // fields were filled from the counter again and are not left over from typing.
    EXPECT_EQ(page->counter2DScaleSlider()->field()->text().toFloat(), 2.5f);
    EXPECT_EQ(page->counter2DOffsetSlider()->field()->text().toFloat(), -7.0f);
}

} // namespace
