// A cube following an object that draws no geometry of its own (a light,
// a light inside a moved folder, a camera, a folder, an action object in a
// folder), made and linked in a launched editor as a user does it (the
// Objects menu, Sprite > Group, the inspector's link menu): on the stage,
// played by the player and exported, it is drawn where a cube placed at
// the followed object's world position is drawn.
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/GVInspectorLinksPage.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Timeline/GVSprites.h"
#include "tests/ExportMovie/ExportFakes.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

using namespace filetest;

namespace {

using Point = std::array<float, 3>;

// What a frame shows of the cube: its lit pixels on the black stage.
struct Blob {
    int pixels = 0;
    double x = 0, y = 0;
};

Blob blobOf(const QImage& image)
{
    Blob b;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (std::max({qRed(c), qGreen(c), qBlue(c)}) > 40) {
                ++b.pixels;
                b.x += x;
                b.y += y;
            }
        }
    if (b.pixels > 0) {
        b.x /= b.pixels;
        b.y /= b.pixels;
    }
    return b;
}

void expectSameBlob(const QImage& followed, const QImage& placed, const std::string& what)
{
    const Blob a = blobOf(followed), b = blobOf(placed);
    ASSERT_GT(b.pixels, 20) << what << ": the placed cube is seen";
    EXPECT_NEAR(a.pixels, b.pixels, b.pixels / 20 + 2) << what;
    EXPECT_NEAR(a.x, b.x, 0.5) << what;
    EXPECT_NEAR(a.y, b.y, 0.5) << what;
}

class FollowingTest : public FileCommandsFixture {
protected:
    GVSprites* timeline() const { return mMain->oSpritesObj(); }
    GVGLView* view() const { return mMain->renderingView(); }

    // An object from the Objects menu, named.
    GVSprite* make(int tag, const QString& name)
    {
        timeline()->SelectSprite(nullptr, false);
        GVSprite* s = newObject(tag);
        EXPECT_NE(s, nullptr) << tag;
        if (s)
            s->mItem()->SetName(name);
        return s;
    }
    // The selected sprites put in a new folder (Sprite > Group), named.
    GVSprite* group(GVSprite* member, const QString& name)
    {
        timeline()->SelectSprite(member, false);
        trigger(ANMenuTags::kTagGroup, true);
        GVTreeNode* folder = member->mItem()->parent();
        EXPECT_TRUE(folder && !folder->mIsRoot());
        if (!folder || folder->mIsRoot())
            return nullptr;
        folder->SetName(name);
        return folder->mSpriteOfItem();
    }
    static void set(GVSprite* s, int firstChannel, Point values, int frame = 0)
    {
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(s->mParams()->AddKeyFrameToAxis(firstChannel + i, frame, values[static_cast<size_t>(i)], true));
    }

    // Links the selected cube's position through the inspector's link
    // button and its menu of the sprite tree, going down the folders of
    // the path with the keyboard.
    void linkThroughInspector(GVSprite* follower, const QStringList& path)
    {
        timeline()->SelectSprite(follower, false);
        QApplication::processEvents();
        QAbstractButton* button = mMain->mInspectorObj()->linksPage()->LinkButton(castparam::kLinkedPosSprite);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        bool picked = false;
        QTimer::singleShot(0, [&] {
            for (int i = 0; i < path.size(); ++i) {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                QAction* item = nullptr;
                for (QAction* a : menu->actions())
                    if (a->text() == path[i] && a->isEnabled())
                        item = a;
                if (!item) {
                    QTest::keyClick(menu, Qt::Key_Escape);
                    return;
                }
                menu->setActiveAction(item);
                QTest::keyClick(menu, i + 1 < path.size() ? Qt::Key_Right : Qt::Key_Return);
            }
            picked = true;
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(picked) << qPrintable(path.join(QLatin1Char('/')));
        ASSERT_NE(follower->mCastOfSprite()->mLinkedSprite(), nullptr);
        EXPECT_EQ(follower->mCastOfSprite()->mLinkedSprite()->name(), path.last());
    }
    void unlinkThroughInspector(GVSprite* follower)
    {
        timeline()->SelectSprite(follower, false);
        QApplication::processEvents();
        QAbstractButton* unlink = mMain->mInspectorObj()->linksPage()->UnlinkButton(castparam::kLinkedPosSprite);
        ASSERT_TRUE(unlink && unlink->isEnabled());
        QTest::mouseClick(unlink, Qt::LeftButton);
        ASSERT_EQ(follower->mCastOfSprite()->mLinkedSprite(), nullptr);
    }

    QImage drawnStage() { return drawnStageIn(view()); }
    // A cube of 40 x 40 x 40 at the origin, last in the tree.
    GVSprite* makeCube()
    {
        GVSprite* cube = make(ANMenuTags::kTagNewCube, QStringLiteral("Cube"));
        if (cube)
            set(cube, 6, {40, 40, 40});
        return cube;
    }
    // The pictures of frames 0 to 59 at 6 per second, exported from the
    // document as it stands.
    std::vector<QImage> exportedPictures(const QString& folder)
    {
        exporttest::FakeMonitor monitor;
        mMain->setExportMonitor(&monitor);
        QDir().mkpath(folder);
        ExportSettings s;
        s.mExportToMedia = 1;
        s.baseFileName = folder + QStringLiteral("/Frame");
        s.extension = QStringLiteral(".png");
        s.osFileType = platform::fourCharCode("PNGf");
        s.maxCifreInCounter = 4;
        s.movieSize = QSize(640, 400);
        s.exportFPS = 6.0f;
        s.motionBlurFrames = 1;
        s.exportFromFrameAbs = 0;
        s.exportToFrameAbs = 59;
        std::vector<QImage> pictures;
        EXPECT_TRUE(mMain->RunExport(s));
        EXPECT_TRUE(waitForEnd());
        mMain->setExportMonitor(nullptr);
        EXPECT_TRUE(mUi->alerts.empty());
        const QStringList names = QDir(folder).entryList({QStringLiteral("Frame_*.png")}, QDir::Files, QDir::Name);
        for (const QString& name : names)
            pictures.push_back(QImage(folder + QLatin1Char('/') + name));
        return pictures;
    }
};

// Each followed object draws nothing: the cube following it sits where a
// cube placed at its world position sits, and the followed object answers
// that position to its followers.
TEST_F(FollowingTest, OnTheStageTheCubeSitsWhereTheObjectItFollowsIs)
{
    GVSprite* lamp = make(ANMenuTags::kTagNewLight, QStringLiteral("Lamp"));
    GVSprite* inner = make(ANMenuTags::kTagNewLight, QStringLiteral("Inner"));
    GVSprite* camera = make(ANMenuTags::kTagNewCamera, QStringLiteral("Eye"));
    GVSprite* folder = make(ANMenuTags::kTagNewGroup, QStringLiteral("Empty"));
    GVSprite* action = make(ANMenuTags::kTagNewActionStop, QStringLiteral("Stop"));
    ASSERT_TRUE(lamp && inner && camera && folder && action);
    GVSprite* box = group(inner, QStringLiteral("Box"));
    GVSprite* holder = group(action, QStringLiteral("Holder"));
    ASSERT_TRUE(box && holder);
    timeline()->SelectSprite(nullptr, false);
    GVSprite* cube = makeCube();
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(cube->mItem()->parent(), root());

    // A light shines from its source; inside a folder moved and doubled,
    // from that source in the folder's frame. A camera is at its eye.
    set(lamp, 25, {150, 80, 0});
    set(inner, 25, {40, 30, 0});
    set(box, 0, {-200, -60, 0});
    set(box, 6, {200, 200, 200});
    set(camera, 17, {-150, -80, 0});
    set(camera, 20, {0, 0, -500});
    set(folder, 0, {100, -100, 0});
    set(holder, 0, {60, 120, 0});
    const struct {
        QStringList path;
        GVSprite* followed;
        Point world;
    } cases[] = {
        {{QStringLiteral("Lamp")}, lamp, {150, 80, 0}},
        {{QStringLiteral("Box"), QStringLiteral("Inner")}, inner, {-120, 0, 0}},
        {{QStringLiteral("Eye")}, camera, {-150, -80, 0}},
        {{QStringLiteral("Empty")}, folder, {100, -100, 0}},
        {{QStringLiteral("Holder"), QStringLiteral("Stop")}, action, {60, 120, 0}},
    };
    for (const auto& c : cases) {
        const std::string what = c.path.join(QLatin1Char('/')).toStdString();
        SCOPED_TRACE(what);
        linkThroughInspector(cube, c.path);
        const QImage following = drawnStage();
        const Point answered = c.followed->mCastOfSprite()->GetAbsolutePoint();
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(answered[i], c.world[i], 0.01) << "axis " << i;

        unlinkThroughInspector(cube);
        set(cube, 0, c.world);
        const QImage placed = drawnStage();
        set(cube, 0, {0, 0, 0});
        expectSameBlob(following, placed, what);
    }
}

// A light moving across the stage: the cube following it moves with it as
// the player plays the show and in every exported picture, exactly as a
// cube keyed on the light's path.
TEST_F(FollowingTest, PlayedAndExportedTheCubeMovesWithTheLight)
{
    // Keyed at the frames exported (and the last): the export stretches
    // the light's curves and the placed cube's alike.
    const std::vector<int> keyed{0, 10, 20, 30, 40, 50, 59};
    const auto sourceAt = [](int f) { return Point{-150.0f + 5.0f * f, 60.0f - 2.0f * f, 0.0f}; };
    GVSprite* lamp = make(ANMenuTags::kTagNewLight, QStringLiteral("Lamp"));
    ASSERT_NE(lamp, nullptr);
    for (int f : keyed)
        set(lamp, 25, sourceAt(f), f);
    GVSprite* cube = makeCube();
    ASSERT_NE(cube, nullptr);
    doc()->setMEndTime(59);
    linkThroughInspector(cube, {QStringLiteral("Lamp")});
    timeline()->SelectSprite(nullptr, false);
    const QString following = saveAsNamed(mScratch.file("Following"));
    const std::vector<QImage> exportedFollowing = exportedPictures(mScratch.file("export/following"));

    // The same cube unlinked, keyed where the light is.
    unlinkThroughInspector(cube);
    timeline()->SelectSprite(nullptr, false);
    for (int f : keyed)
        set(cube, 0, sourceAt(f), f);
    mUi->savePanelAnswers.push_back(mScratch.file("Placed"));
    ASSERT_TRUE(mMain->SaveTheFileAs());
    const QString placed = mMain->DocumentFile();
    const std::vector<QImage> exportedPlaced = exportedPictures(mScratch.file("export/placed"));

    ASSERT_EQ(exportedFollowing.size(), 6u);
    ASSERT_EQ(exportedPlaced.size(), 6u);
    for (size_t k = 0; k < 6; ++k)
        expectSameBlob(exportedFollowing[k], exportedPlaced[k], "exported picture " + std::to_string(k));
    EXPECT_GT(blobOf(exportedFollowing.back()).x - blobOf(exportedFollowing.front()).x, 80.0) << "the cube moved";

    // Each show played by the player to its end, where it stops; while the
    // first plays, the light answers its source at every frame drawn.
    relaunchAsPlayer();
    const auto playToTheEnd = [&](const QString& show, const std::function<void(int frame)>& drawn) {
        EXPECT_TRUE(mMain->application(nullptr, show));
        timeline()->SetPlayInLoop(false);
        ANAnimation* clock = doc()->mAnimationObj();
        clock->PlayStopMovie();
        EXPECT_TRUE(clock->mAnimationOn());
        int last = -1;
        QDeadlineTimer deadline(120000);
        while (clock->mAnimationOn() && !deadline.hasExpired()) {
            QTest::qWait(5);
            if (clock->mPlayBackTime() != last) {
                last = clock->mPlayBackTime();
                if (drawn)
                    drawn(last);
            }
        }
        EXPECT_FALSE(clock->mAnimationOn());
        EXPECT_EQ(clock->mPlayBackTime(), 59);
        return view()->grabFramebuffer();
    };
    int framesSeen = 0;
    const QImage playedFollowing = playToTheEnd(following, [&](int frame) {
        GVSprite* light = root()->childAtIndex(0)->mSpriteOfItem();
        ++framesSeen;
        const Point answered = light->mCastOfSprite()->GetAbsolutePoint();
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(answered[static_cast<size_t>(i)], light->mParams()->GetAnimatedParameter(25 + i, frame), 0.01)
                << "frame " << frame << " axis " << i;
    });
    EXPECT_GT(framesSeen, 1);
    const QImage playedPlaced = playToTheEnd(placed, {});
    expectSameBlob(playedFollowing, playedPlaced, "played to the end");
}

} // namespace
