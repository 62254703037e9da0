// A cube dragged on the full-screen stage, in the launched editor under a
// window manager, with the pointer's events given to Qt where the X
// server's arrive. The screen is read back while the button is still
// held: the stage shows the cube where the drag has taken it, as the
// windowed stage does, and the release changes nothing more. Before, the
// full-screen stage kept the cube where it was for the whole drag and
// showed the move only on release.
#include "tests/Shell/RealInputSupport.h"

#include "Classes/Document/ANMenuTags.h"
#include "Classes/Stage/GVGLView.h"
#include "tests/TestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <string>

using namespace shelltest;

namespace {

// What the screen shows where the widget is.
QImage screenUnder(const QWidget* widget)
{
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), widget->width(), widget->height()).toImage();
}

// The bounding box of the bright pixels: the lit cube on the black stage
// (its orange outline is darker).
QRect brightArea(const QImage& screen)
{
    const QImage image = screen.convertToFormat(QImage::Format_RGB32);
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            if (std::min({qRed(p), qGreen(p), qBlue(p)}) > 200) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

std::string describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// The same size, give or take the pixel a move by a fraction leaves.
bool sameSize(const QRect& a, const QRect& b)
{
    return std::abs(a.width() - b.width()) <= 2 && std::abs(a.height() - b.height()) <= 2;
}

class FullScreenDragTest : public realinput::Fixture {
protected:
    void SetUp() override
    {
        realinput::Fixture::SetUp();
        // The program's application object routes input before any event
        // filter of the application sees it (the clock's among them, made
        // with the document): the routing goes first again.
        qApp->installEventFilter(&mFilter);
    }
};

} // namespace

TEST_F(FullScreenDragTest, TheFullScreenStageShowsTheDraggedCubeWhileTheButtonIsHeld)
{
    GVSprite* cube = newObject(ANMenuTags::kTagNewCube);
    ASSERT_NE(cube, nullptr);
    trigger(ANMenuTags::kTagFullScreen, true);
    settle();
    GVGLView* view = mMain->workingView();
    ASSERT_TRUE(view && view->mFullScreen());
    ASSERT_TRUE(bringToFront(view->window()));
    QRect before;
    ASSERT_TRUE(waitFor([&] {
        before = brightArea(screenUnder(view));
        return before.width() > 40 && before.height() > 40;
    })) << "the full-screen stage shows no cube: " << describe(before);

    const float startX = cube->GetTimeParameter(0);
    const QPoint c = before.center();
    realinput::press(view, Qt::LeftButton, c);
    for (int step = 1; step <= 8; ++step)
        realinput::move(view, c + QPoint(10 * step, 0));
    settle();
    ASSERT_TRUE(mMain->dragInProgress());
    ASSERT_GT(cube->GetTimeParameter(0), startX) << "the drag did not move the cube";

    // Held still: the screen comes to show the cube moved to the right.
    QRect during;
    EXPECT_TRUE(waitFor([&] {
        during = brightArea(screenUnder(view));
        return during.left() >= before.left() + 40 && sameSize(during, before);
    })) << "during the drag the screen shows the cube at " << describe(during) << ", before it at "
        << describe(before);

    realinput::release(view, Qt::LeftButton, c + QPoint(80, 0));
    settle();
    EXPECT_FALSE(mMain->dragInProgress());
    QRect after;
    EXPECT_TRUE(waitFor([&] {
        after = brightArea(screenUnder(view));
        return sameSize(after, before) && after.left() >= before.left() + 40;
    }));
    EXPECT_LE(std::abs(after.left() - during.left()), 1)
        << "the release moved the picture: " << describe(during) << " then " << describe(after);

    realinput::type(Qt::Key_Escape);
    settle();
    EXPECT_FALSE(view->mFullScreen());
}
