// Action objects driven by real key and mouse events on the stage during
// interactive play-back, each frame drawn by the stage view.
#include "tests/Stage/StageInteractionSupport.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Objects/ANScriptHost.h"
#include "Classes/Objects/GVGLScript.h"

#include <QKeyEvent>
#include <QTest>

using namespace stagetest;

namespace {

// Hands its keys to the document controller, as the stage window does.
class KeyForwarder : public QWidget {
public:
    explicit KeyForwarder(GVGLManager* doc) : mDoc(doc) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void keyPressEvent(QKeyEvent* e) override { mDoc->keyDown(GVGLView::StageKeyFromEvent(e)); }
    void keyReleaseEvent(QKeyEvent* e) override { mDoc->keyUp(GVGLView::StageKeyFromEvent(e)); }

private:
    GVGLManager* mDoc;
};

Dict withScript(Dict item, Dict script)
{
    Dict sprite = item[QStringLiteral("spriteDict")].toDict();
    Dict cast = sprite[QStringLiteral("castDict")].toDict();
    script[QStringLiteral("className")] = QStringLiteral("GVGLScript");
    cast[QStringLiteral("scriptCastDict")] = script;
    sprite[QStringLiteral("castDict")] = cast;
    item[QStringLiteral("spriteDict")] = sprite;
    return item;
}

} // namespace

class StageActionObjects : public InteractionFixture {
protected:
    void SetUp() override
    {
        GVGLScript::RegisterCastClass();
        InteractionFixture::SetUp();
    }
    void TearDown() override
    {
        InteractionFixture::TearDown();
        GVCastRegistry::unregisterCastClass(QStringLiteral("GVGLScript"));
    }
    // The clock's pending jump after one drawn frame.
    int drawnJump()
    {
        view->drawRect();
        const int jump = mDoc->mAnimationObj()->mGoToFrame();
        mDoc->mAnimationObj()->setMGoToFrame(-1);
        return jump;
    }
};

TEST_F(StageActionObjects, KeysAndClicksReachTheActionObjectsOfTheirSprites)
{
    STAGE_REQUIRE_GL(view);
    // "A" jumps to 300 when clicked, "B" to 400 on the keys a or b.
    Dict onClick{{QStringLiteral("gScriptAttachedToObject"), true}, {QStringLiteral("gEvent"), 1},
                 {QStringLiteral("gAction"), 3}, {QStringLiteral("gLink"), QStringLiteral("300")}};
    Dict onKey{{QStringLiteral("gScriptAttachedToObject"), true}, {QStringLiteral("gEvent"), 0},
               {QStringLiteral("gHotKeys"), Array{Value("a"), Value("xyz"), Value("b")}},
               {QStringLiteral("gAction"), 3}, {QStringLiteral("gLink"), QStringLiteral("400")}};
    ASSERT_TRUE(open({withScript(quadItem("A", -60, 0, 40, QColor(255, 0, 0)), onClick),
                      withScript(quadItem("B", 60, 0, 40, QColor(0, 255, 0)), onKey)}));
    view->CameraSetView(0);
    ASSERT_NE(spriteNamed("A")->mCastOfSprite()->GetCastScript(), nullptr);
    mDoc->setMAllowInteractivity(true);
    // Frames are drawn by the test alone: a tick of the clock's own timer
    // would take the pending jump (or the click) before the test reads it.
    mDoc->mAnimationObj()->ReleaseRender();
    mDoc->mAnimationObj()->setMAnimationOn(true);
    EXPECT_EQ(drawnJump(), -1);

    // A press on B is no click on A; a press on A is.
    press(at(60, 0));
    release(at(60, 0));
    EXPECT_EQ(drawnJump(), -1);
    press(at(-60, 0));
    release(at(-60, 0));
    EXPECT_EQ(drawnJump(), 300);
    EXPECT_EQ(drawnJump(), -1) << "one press fires once";

    KeyForwarder keys(mDoc.get());
    keys.show();
    keys.activateWindow();
    (void)QTest::qWaitForWindowActive(&keys);
    const struct {
        Qt::Key key;
        int jump;
    } cases[] = {{Qt::Key_B, -1}, {Qt::Key_A, 400}, {Qt::Key_Space, -1}, {Qt::Key_X, -1}};
    for (const auto& c : cases) {
        QTest::keyClick(&keys, c.key);
        EXPECT_EQ(drawnJump(), c.jump) << c.key;
    }
    mDoc->mAnimationObj()->setMAnimationOn(false);
    mDoc->setMAllowInteractivity(false);
}
