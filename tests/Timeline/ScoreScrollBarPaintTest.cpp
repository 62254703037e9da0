// The score's vertical scroll bar is painted in bands of scan lines so
// that its fills stay on the GUI thread: its pictures must be the plain
// bar's, pixel for pixel, in every state a user sees, and no fill may reach
// the raster engine's thread pool. Each state is grabbed twice, once with
// the banded style and once with the application's own, with the real
// pointer (moved by the X server, delivered as real events) in the same
// place for both.
#include "tests/Timeline/TimelineWindowTestSupport.h"

#include "Classes/Timeline/GVBandedScrollBarStyle.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

using namespace timelinetest;

namespace {

// The wake-ups of the process's pool threads, by thread: a pool thread
// sleeps between tasks, so every fill handed to the pool shows as a
// switch of one of them (or as a new one).
std::map<QString, long> poolThreadSwitches()
{
    std::map<QString, long> out;
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + QLatin1Char('/') + tid + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "Thread (pooled)")
            continue;
        QFile status(tasks + QLatin1Char('/') + tid + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        long switches = 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                switches += line.mid(line.indexOf(':') + 1).trimmed().toLong();
        out[tid] = switches;
    }
    return out;
}

// What the pool threads did while paint ran: their switches, and one for
// each thread started meanwhile. Waits first until they are all asleep.
// Painted a few times, the least is answered: a pool of something else
// (its threads are named alike) may wake during one paint, whereas a fill
// handed to the pool shows in every one.
long poolWorkDuring(const std::function<void()>& paint, int times = 3)
{
    long least = -1;
    for (int n = 0; n < times; ++n) {
        std::map<QString, long> before = poolThreadSwitches();
        for (int i = 0; i < 50; ++i) {
            QTest::qWait(20);
            std::map<QString, long> now = poolThreadSwitches();
            if (now == before)
                break;
            before = std::move(now);
        }
        paint();
        long work = 0;
        for (const auto& [tid, switches] : poolThreadSwitches()) {
            const auto was = before.find(tid);
            work += was == before.end() ? switches + 1 : switches - was->second;
        }
        least = least < 0 ? work : std::min(least, work);
    }
    return least;
}

int differentPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            n += x.pixel(col, row) != y.pixel(col, row);
    return n;
}

class ScoreScrollBarPaintTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        Array items;
        for (int i = 0; i < 200; ++i)
            items.push_back(leaf(QStringLiteral("S%1").arg(i), i % 50, 100));
        load(items);
        movePointer(QPoint(1900, 1070));
        show(QSize(700, 520));
        bar()->window()->activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The pointer leaves no hover behind for the tests after this one.
        movePointer(QPoint(1900, 1070));
        TimelineFixture::TearDown();
    }
    QScrollBar* bar() const { return view()->verticalScrollBar(); }
    static void movePointer(const QPoint& global)
    {
        QCursor::setPos(global);
        for (int i = 0; i < 5; ++i) {
            QTest::qWait(20);
            QApplication::processEvents();
        }
    }
    QRect partOfBar(QStyle::SubControl part) const
    {
        QStyleOptionSlider opt;
        opt.initFrom(bar());
        opt.orientation = Qt::Vertical;
        opt.minimum = bar()->minimum();
        opt.maximum = bar()->maximum();
        opt.sliderPosition = bar()->sliderPosition();
        opt.sliderValue = bar()->value();
        opt.singleStep = bar()->singleStep();
        opt.pageStep = bar()->pageStep();
        opt.upsideDown = bar()->invertedAppearance();
        return bar()->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar());
    }
    void pointAt(QStyle::SubControl part) { movePointer(bar()->mapToGlobal(partOfBar(part).center())); }
    // The bar as painted now, with the banded style and with the
    // application's; no events are handled between the two.
    std::pair<QImage, QImage> grabBoth()
    {
        QStyle* banded = bar()->style();
        const QImage own = bar()->grab().toImage();
        bar()->setStyle(nullptr);
        const QImage stock = bar()->grab().toImage();
        bar()->setStyle(banded);
        return {own, stock};
    }
};

TEST_F(ScoreScrollBarPaintTest, TheScoresVerticalBarIsBandedAndTallerThanABand)
{
    ASSERT_NE(qobject_cast<GVBandedScrollBarStyle*>(bar()->style()), nullptr);
    EXPECT_GT(bar()->height(), 3 * GVBandedScrollBarStyle::kBandLines) << "several bands";
    EXPECT_GT(bar()->maximum(), 4 * bar()->pageStep()) << "several pages";
    // The horizontal bar is a band already: it keeps the application's style.
    EXPECT_EQ(view()->horizontalScrollBar()->style(), QApplication::style());
}

TEST_F(ScoreScrollBarPaintTest, PaintsAsThePlainBarInEveryState)
{
    QScrollBar* b = bar();
    struct State {
        const char* what;
        std::function<void()> apply;
    };
    QPoint pressedAt;
    const std::vector<State> states{
        {"at the top", [&] { b->setValue(0); }},
        {"in the middle", [&] { b->setValue(b->maximum() / 2); }},
        {"at the end", [&] { b->setValue(b->maximum()); }},
        {"the handle hovered",
         [&] {
             b->setValue(b->maximum() / 3);
             QApplication::processEvents();
             pointAt(QStyle::SC_ScrollBarSlider);
         }},
        {"the groove under the handle hovered", [&] { pointAt(QStyle::SC_ScrollBarAddPage); }},
        {"the down arrow hovered", [&] { pointAt(QStyle::SC_ScrollBarAddLine); }},
        {"the up arrow hovered", [&] { pointAt(QStyle::SC_ScrollBarSubLine); }},
        {"a page down under a still pointer on the handle",
         [&] {
             pointAt(QStyle::SC_ScrollBarSlider);
             b->triggerAction(QAbstractSlider::SliderPageStepAdd);
         }},
        {"the handle pressed",
         [&] {
             pointAt(QStyle::SC_ScrollBarSlider);
             pressedAt = partOfBar(QStyle::SC_ScrollBarSlider).center();
             QTest::mousePress(b, Qt::LeftButton, {}, pressedAt);
         }},
        {"the handle dragged",
         [&] {
             const int before = b->value();
             QTest::mouseMove(b, pressedAt + QPoint(0, 40));
             EXPECT_GT(b->value(), before) << "the drag moves the page";
         }},
        {"the handle let go",
         [&] {
             QTest::mouseRelease(b, Qt::LeftButton, {}, pressedAt + QPoint(0, 40));
             movePointer(QPoint(1900, 1070));
         }},
        {"the down arrow pressed",
         [&] {
             pointAt(QStyle::SC_ScrollBarAddLine);
             QTest::mousePress(b, Qt::LeftButton, {}, partOfBar(QStyle::SC_ScrollBarAddLine).center());
         }},
        {"the down arrow let go",
         [&] { QTest::mouseRelease(b, Qt::LeftButton, {}, partOfBar(QStyle::SC_ScrollBarAddLine).center()); }},
        {"the window inactive",
         [&] {
             movePointer(QPoint(1900, 1070));
             QWidget other;
             other.show();
             other.activateWindow();
             EXPECT_TRUE(QTest::qWaitFor([&] { return !b->isActiveWindow(); }, 5000))
                 << "the score's window is still the active one";
         }},
        {"disabled", [&] { b->setEnabled(false); }},
    };
    for (const State& s : states) {
        s.apply();
        QApplication::processEvents();
        const auto [own, stock] = grabBoth();
        EXPECT_EQ(differentPixels(own, stock), 0) << s.what;
    }
    b->setEnabled(true);
    // The states were told apart: the hovered handle is not the plain one.
    b->setValue(0);
    QApplication::processEvents();
    const QImage plain = grabBoth().first;
    pointAt(QStyle::SC_ScrollBarSlider);
    EXPECT_NE(grabBoth().first, plain) << "hover shows";
}

// What the window shows, read back from the X server: the bands are put
// back in their places of the window's backing store, where the bar lies
// away from the window's corner.
TEST_F(ScoreScrollBarPaintTest, TheScreenShowsThePlainBar)
{
    QScrollBar* b = bar();
    ASSERT_GT(b->mapTo(b->window(), QPoint(0, 0)).x(), 0);
    const std::vector<std::pair<const char*, std::function<void()>>> states{
        {"at the top", [&] { b->setValue(0); }},
        {"a page down", [&] { b->triggerAction(QAbstractSlider::SliderPageStepAdd); }},
        {"the handle hovered", [&] { pointAt(QStyle::SC_ScrollBarSlider); }},
        {"at the end", [&] { b->setValue(b->maximum()); }},
    };
    for (const auto& [what, apply] : states) {
        apply();
        QTest::qWait(20);
        QApplication::processEvents();
        const QPoint at = b->mapToGlobal(QPoint(0, 0));
        const QImage screen =
            QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), b->width(), b->height()).toImage();
        QStyle* banded = b->style();
        b->setStyle(nullptr);
        const QImage stock = b->grab().toImage();
        b->setStyle(banded);
        EXPECT_EQ(differentPixels(screen, stock), 0) << what;
    }
}

// The fills stay on the GUI thread: the plain bar hands them to the pool
// (which shows the pool's work can be seen), the banded one never does.
TEST_F(ScoreScrollBarPaintTest, NoFillReachesTheThreadPool)
{
    QScrollBar* b = bar();
    QStyle* banded = b->style();
    b->setStyle(nullptr);
    const long stock = poolWorkDuring([&] { (void)b->grab(); });
    b->setStyle(banded);
    if (stock == 0)
        GTEST_SKIP() << "the raster engine fills on one thread here";
    for (int value : {0, b->maximum() / 2, b->maximum()}) {
        b->setValue(value);
        QApplication::processEvents();
        EXPECT_EQ(poolWorkDuring([&] { (void)b->grab(); }), 0) << "at " << value;
    }
    // A page down in the window, painted through the backing store.
    EXPECT_EQ(poolWorkDuring([&] {
                  b->setValue(b->value() == 0 ? b->pageStep() : 0);
                  QApplication::processEvents();
              }),
              0);
}

// The bands are counted in the device's scan lines: on a scaled screen a
// band covers fewer points, and the picture is still the plain one.
TEST(GVBandedScrollBarStyleTest, ScaledPaintingMatchesOnePassAndStaysOffThePool)
{
    const QString name = QApplication::style()->name();
    GVBandedScrollBarStyle banded(QStyleFactory::create(name));
    std::unique_ptr<QStyle> plain(QStyleFactory::create(name));
    ASSERT_NE(plain, nullptr);
    QScrollBar model(Qt::Vertical);
    model.setRange(0, 1000);
    model.setPageStep(100);
    model.setValue(400);
    model.resize(15, 300);
    QStyleOptionSlider opt;
    opt.initFrom(&model);
    opt.rect = QRect(0, 0, 15, 300);
    opt.orientation = Qt::Vertical;
    opt.minimum = 0;
    opt.maximum = 1000;
    opt.pageStep = 100;
    opt.singleStep = 20;
    opt.sliderPosition = opt.sliderValue = 400;
    opt.subControls = QStyle::SC_All;
    opt.state |= QStyle::State_Enabled | QStyle::State_Active;
    struct Case {
        double ratio;
        QStyle::SubControl active;
        QStyle::State extra;
    };
    for (const Case& c : {Case{1.0, QStyle::SC_None, {}}, Case{1.5, QStyle::SC_None, {}},
                          Case{2.0, QStyle::SC_ScrollBarSlider, QStyle::State_MouseOver},
                          Case{3.0, QStyle::SC_ScrollBarSlider, QStyle::State_Sunken}}) {
        QStyleOptionSlider o = opt;
        o.activeSubControls = c.active;
        o.state |= c.extra;
        auto paint = [&](const QStyle& style) {
            QImage img(QSize(15, 300) * c.ratio, QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(c.ratio);
            img.fill(Qt::transparent);
            QPainter p(&img);
            style.drawComplexControl(QStyle::CC_ScrollBar, &o, &p, nullptr);
            return img;
        };
        // The plain pass first: it fills the style's caches of arrow
        // pictures for this scale, made once.
        const QImage stock = paint(*plain);
        QImage own;
        const long work = poolWorkDuring([&] { own = paint(banded); });
        EXPECT_EQ(differentPixels(own, stock), 0) << "ratio " << c.ratio;
        EXPECT_EQ(work, 0) << "ratio " << c.ratio;
    }
}

} // namespace
