// The timeline window's frame: the image-drawn scroller in both
// orientations, the outline's empty strip under the score's horizontal
// scroller, and Option changing a resting bar cursor without a mouse move.
#include "tests/Timeline/TimelineWindowTestSupport.h"

#include "Classes/Timeline/ANScroller.h"
#include "Classes/Timeline/GVTimelineImages.h"

#include <QCursor>

using namespace timelinetest;

namespace {

// Share of pixels of two images of one size whose channels differ by
// more than a few levels.
double differingShare(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 1.0;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) > 8 || std::abs(p.green() - q.green()) > 8
                || std::abs(p.blue() - q.blue()) > 8)
                ++differing;
        }
    return static_cast<double>(differing) / (a.width() * a.height());
}

QImage grabScroller(Qt::Orientation o, int value)
{
    ANScroller s(o);
    if (o == Qt::Horizontal)
        s.resize(240, 15);
    else
        s.resize(15, 240);
    s.setRange(0, 100);
    s.setPageStep(40);
    s.setValue(value);
    return s.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(ANScrollerTest, VerticalDrawsTheHorizontalImagesTurnedAQuarterTurn)
{
    // At value 0 both knobs sit at the start; a strip across the track and
    // one across the knob, read along the thickness, match once the
    // vertical drawing is turned back: its left column is the horizontal
    // one's top row.
    const QImage h = grabScroller(Qt::Horizontal, 0);
    const QImage v = grabScroller(Qt::Vertical, 0);
    ASSERT_EQ(h.size(), QSize(240, 15));
    ASSERT_EQ(v.size(), QSize(15, 240));
    for (int along : {45, 200}) { // in the knob, in the empty track
        for (int across = 1; across < 14; ++across) {
            const QColor hp = h.pixelColor(along, across);
            const QColor vp = v.pixelColor(across, along);
            EXPECT_NEAR(qGray(hp.rgb()), qGray(vp.rgb()), 8) << along << " " << across;
        }
    }
    // Knob and track are told apart, so the strips above say something.
    EXPECT_GT(std::abs(qGray(h.pixel(45, 7)) - qGray(h.pixel(200, 7))), 20);
    // The knob moves with the value.
    EXPECT_GT(differingShare(h, grabScroller(Qt::Horizontal, 100)), 0.05);
    // The turned copy swaps width and height.
    const QImage knob = timelineimages::image(QStringLiteral("icn_scroll_knob_right"));
    const QImage turned = ANScroller::rotateIndividualImage(knob, false);
    EXPECT_EQ(turned.size(), QSize(knob.height(), knob.width()));
}

class TimelineFrameTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        load(Array{leaf("A", 20, 100), leaf("B", 60, 50)});
    }
    QWidget* outlineSpacer() const
    {
        return mTimeline->oSpritesWindow()->findChild<QWidget*>(QStringLiteral("outlineBottomSpacer"));
    }
};

TEST_F(TimelineFrameTest, OutlineKeepsAnEmptyStripWhileTheScoreShowsItsHorizontalScroller)
{
    mDoc->setMEndTime(10);
    show(QSize(1400, 300));
    view()->SetWidth();
    QApplication::processEvents();
    QScrollBar* h = view()->horizontalScrollBar();
    QWidget* spacer = outlineSpacer();
    ASSERT_NE(spacer, nullptr);
    struct Step {
        int end;
        bool scroller;
    };
    for (const Step& s : std::vector<Step>{{10, false}, {20000, true}, {10, false}}) {
        mDoc->setMEndTime(s.end);
        view()->SetWidth();
        QApplication::processEvents();
        EXPECT_EQ(h->isVisible(), s.scroller) << s.end;
        EXPECT_EQ(spacer->isVisible(), s.scroller) << s.end;
        if (s.scroller) {
            EXPECT_EQ(spacer->height(), h->height());
            EXPECT_EQ(outline()->viewport()->height(), view()->viewport()->height()) << "same visible height";
        }
    }
}

TEST_F(TimelineFrameTest, OptionChangesTheCursorOfAResizeEdgeWithoutAMouseMove)
{
    show();
    QWidget* vp = view()->viewport();
    const QPoint edge = scorePoint(22, 0); // A's start edge
    QCursor::setPos(vp->mapToGlobal(edge));
    QMouseEvent hover(QEvent::MouseMove, edge, vp->mapToGlobal(edge), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &hover);
    auto shownIs = [&](const char* name) {
        return vp->cursor().pixmap().toImage()
               == timelineimages::cursor(QString::fromLatin1(name)).pixmap().toImage();
    };
    ASSERT_TRUE(shownIs("icn_cursor_resize_sprite_resample"));
    // The Alt key's own events, as platforms report them: with or without
    // its flag on the press and the release.
    QWidget* w = mTimeline->oSpritesWindow();
    for (Qt::KeyboardModifiers pressMods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::AltModifier)}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, pressMods);
        QApplication::sendEvent(w, &press);
        EXPECT_TRUE(OptionKeyDown) << pressMods;
        EXPECT_TRUE(shownIs("icn_cursor_resize_sprite_no_resample")) << pressMods;
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, pressMods ^ Qt::AltModifier);
        QApplication::sendEvent(w, &release);
        EXPECT_FALSE(OptionKeyDown) << pressMods;
        EXPECT_TRUE(shownIs("icn_cursor_resize_sprite_resample")) << pressMods;
    }
}

} // namespace
