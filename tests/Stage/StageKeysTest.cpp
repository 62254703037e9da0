// The document controller's stage keys, driven by real key events.
#include "tests/Document/GVGLManagerTestSupport.h"

#include "Classes/Stage/GVGLView.h"

#include "Platform/PlayerFlavour.h"

#include <QKeyEvent>
#include <QTest>

namespace {

// Hands its keys to the document controller, as the stage window does.
class KeyTarget : public QWidget {
public:
    explicit KeyTarget(GVGLManager* doc) : mDoc(doc) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void keyPressEvent(QKeyEvent* e) override { mDoc->keyDown(GVGLView::StageKeyFromEvent(e)); }
    void keyReleaseEvent(QKeyEvent* e) override { mDoc->keyUp(GVGLView::StageKeyFromEvent(e)); }

private:
    GVGLManager* mDoc;
};

class StageKeysTest : public doctest::DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        GVGLManager::StageKeyLinks k;
        k.cameraSetView = [this](int v) { calls << QStringLiteral("view%1").arg(v); };
        k.cameraToggleOrthogonal = [this] { calls << "ortho"; };
        k.setSelector = [this](int t) { calls << QStringLiteral("tool%1").arg(t); };
        k.toggleGrid = [this] { calls << "grid"; };
        k.choosePolygonMode = [this] { calls << "polygon"; };
        k.choose4Views = [this] { calls << "4views"; };
        k.chooseShowCameraIcon = [this] { calls << "icon"; };
        k.chooseShowSelectedSpriteOnly = [this] { calls << "selectedOnly"; };
        k.spritesViewKeyDown = [this](const ANStageKey& key) { calls << QStringLiteral("score%1").arg(key.keyCode); };
        k.movePlayBackTime = [this](const ANStageKey& key) { calls << QStringLiteral("playhead%1").arg(key.keyCode); };
        k.deselectAllSprites = [this] { calls << "deselect"; };
        k.hasCurrentSprite = [this] { return currentSprite; };
        k.workingViewIsFullScreen = [this] { return fullScreen; };
        k.goWindowedScreen = [this] { calls << "windowed"; };
        k.goFullScreen = [this] { calls << "fullscreen"; };
        k.moveSelectedObjectsToOnePixel = [this](int code) { calls << QStringLiteral("nudge%1").arg(code); };
        mDoc->setStageKeyLinks(std::move(k));
        target = std::make_unique<KeyTarget>(mDoc.get());
        target->show();
        target->activateWindow();
        (void)QTest::qWaitForWindowActive(target.get());
    }
    void TearDown() override
    {
        target.reset();
        platform::setPlayer(false);
        DocFixture::TearDown();
    }
    QStringList press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        calls.clear();
        QTest::keyClick(target.get(), key, mods);
        return calls;
    }

    QStringList calls;
    bool currentSprite = false;
    bool fullScreen = false;
    std::unique_ptr<KeyTarget> target;
};

TEST_F(StageKeysTest, CharacterTable)
{
    const struct {
        Qt::Key key;
        const char* call;
    } table[] = {
        {Qt::Key_F, "view0"},     {Qt::Key_K, "view1"},     {Qt::Key_L, "view2"},   {Qt::Key_R, "view3"},
        {Qt::Key_T, "view4"},     {Qt::Key_B, "view5"},     {Qt::Key_W, "view6"},   {Qt::Key_D, "view7"},
        {Qt::Key_S, "view8"},     {Qt::Key_O, "ortho"},     {Qt::Key_A, "tool0"},   {Qt::Key_P, "tool3"},
        {Qt::Key_I, "tool4"},     {Qt::Key_J, "tool5"},     {Qt::Key_G, "grid"},    {Qt::Key_Period, "polygon"},
        {Qt::Key_Slash, "4views"}, {Qt::Key_Comma, "selectedOnly"}, {Qt::Key_Apostrophe, "icon"},
    };
    for (const auto& row : table)
        EXPECT_EQ(press(row.key), QStringList{QString::fromLatin1(row.call)}) << row.call;
    // Upper case and Command do nothing.
    EXPECT_TRUE(press(Qt::Key_F, Qt::ShiftModifier).isEmpty());
    EXPECT_TRUE(press(Qt::Key_F, Qt::ControlModifier).isEmpty());
    EXPECT_TRUE(press(Qt::Key_X).isEmpty());
}

TEST_F(StageKeysTest, KeyCodesHeldCharacterAndRepeats)
{
    EXPECT_EQ(press(Qt::Key_Tab), QStringList{QStringLiteral("score48")});
    EXPECT_EQ(press(Qt::Key_Home), QStringList{QStringLiteral("score115")});
    EXPECT_EQ(press(Qt::Key_Space), QStringList{QStringLiteral("score49")});
    // Option+space holds a space and neither plays nor stops.
    calls.clear();
    QTest::keyPress(target.get(), Qt::Key_Space, Qt::AltModifier);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(mDoc->mCharCurrentlyPressed(), ' ');
    QTest::keyRelease(target.get(), Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(mDoc->mCharCurrentlyPressed(), -1);
    // The held character while a key is down.
    QTest::keyPress(target.get(), Qt::Key_2);
    EXPECT_EQ(mDoc->mCharCurrentlyPressed(), '2');
    QTest::keyRelease(target.get(), Qt::Key_2);
    // Escape: deselect in a window, leave full screen in full screen.
    EXPECT_EQ(press(Qt::Key_Escape), QStringList{"deselect"});
    fullScreen = true;
    EXPECT_EQ(press(Qt::Key_Escape), QStringList{"windowed"});
    fullScreen = false;
    // Arrows: the play head without a current sprite, a nudge with one.
    EXPECT_EQ(press(Qt::Key_Left), QStringList{QStringLiteral("playhead123")});
    EXPECT_TRUE(press(Qt::Key_Up).isEmpty());
    currentSprite = true;
    EXPECT_EQ(press(Qt::Key_Up), QStringList{"nudge126"});
    // Holding "f" changes the camera once; a held arrow repeats.
    calls.clear();
    QTest::keyPress(target.get(), Qt::Key_F);
    QKeyEvent repeatF(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, QStringLiteral("f"), true);
    QCoreApplication::sendEvent(target.get(), &repeatF);
    QKeyEvent repeatArrow(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(target.get(), &repeatArrow);
    EXPECT_EQ(calls, (QStringList{"view0", "nudge126"}));
    QTest::keyRelease(target.get(), Qt::Key_F);
}

TEST_F(StageKeysTest, InteractivePlaybackHandsKeysToTheActionObjects)
{
    mDoc->setMAllowInteractivity(true);
    mDoc->mAnimationObj()->setMAnimationOn(true);
    EXPECT_TRUE(press(Qt::Key_F).isEmpty()); // no camera change
    EXPECT_EQ(mDoc->mCharForScript(), 'f');
    EXPECT_EQ(press(Qt::Key_Space), QStringList{QStringLiteral("score49")});
    EXPECT_EQ(mDoc->mCharForScript(), 0); // a released space is 0
    // Playing without interaction: shortcuts work, arrows do nothing.
    mDoc->setMAllowInteractivity(false);
    currentSprite = true;
    EXPECT_EQ(press(Qt::Key_F), QStringList{"view0"});
    EXPECT_TRUE(press(Qt::Key_Up).isEmpty());
    mDoc->mAnimationObj()->setMAnimationOn(false);
}

TEST_F(StageKeysTest, PlayerKeys)
{
    platform::setPlayer(true);
    EXPECT_TRUE(press(Qt::Key_F).isEmpty());
    EXPECT_EQ(press(Qt::Key_Escape), QStringList{"fullscreen"});
    fullScreen = true;
    EXPECT_EQ(press(Qt::Key_Escape), QStringList{"windowed"});
    currentSprite = true;
    EXPECT_EQ(press(Qt::Key_Right), QStringList{QStringLiteral("playhead124")});
}

} // namespace
