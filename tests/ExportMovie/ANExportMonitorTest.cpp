// The export monitor under Xvfb: its layout, the progress it shows, and the
// question its close button asks.
#include "Classes/ExportMovie/ANExportMonitor.h"
#include "tests/Platform/UI/GrabSupport.h"

#include "Platform/NotificationCenter.h"
#include "Platform/UI/UiServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

ExportSettings movie(QSize size, float fps, int from, int to, int blur = 1)
{
    ExportSettings s;
    s.mExportToMedia = 0;
    s.moviePath = QStringLiteral("/tmp/out/Clip.mov");
    s.movieSize = size;
    s.exportFPS = fps;
    s.exportFromFrameAbs = from;
    s.exportToFrameAbs = to;
    s.motionBlurFrames = blur;
    return s;
}

// The window opened on a screen of 1280 x 1024 and drawn long enough ago
// that the next change is due at once; false when it never showed.
bool openAndSettle(ANExportMonitor& monitor)
{
    monitor.setScreenArea(QRect(0, 0, 1280, 1024));
    monitor.OpenWindow();
    if (!QTest::qWaitForWindowExposed(monitor.exportMonitorWindow))
        return false;
    QTest::qWait(2 * ANExportMonitor::kRepaintIntervalMs);
    return true;
}

} // namespace

TEST(ANExportMonitor, NarrowOutputGetsBarsAndTheWindowSitsTopLeft)
{
    ANExportMonitor monitor(movie(QSize(200, 150), 30, 0, 60));
    monitor.setScreenArea(QRect(0, 0, 1280, 1024));
    monitor.OpenWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(monitor.exportMonitorWindow));
    EXPECT_EQ(monitor.exportMonitorWindow->width(), 400);
    EXPECT_EQ(monitor.exportMonitorView->geometry(), QRect(100, 0, 200, 150));
    EXPECT_EQ(monitor.exportMonitorLeftBar->geometry(), QRect(0, 0, 100, 150));
    EXPECT_EQ(monitor.exportMonitorRightBar->geometry(), QRect(300, 0, 100, 150));
    EXPECT_TRUE(monitor.exportMonitorLeftBar->isVisible());
    EXPECT_EQ(monitor.exportMonitorDrawer->y(), 150) << "the progress sits under the image";
    EXPECT_EQ(monitor.exportMonitorWindow->windowTitle(), QStringLiteral("Export Monitor - Clip.mov"));
    EXPECT_EQ(monitor.exportSheetExportLabelField->text(), QStringLiteral("Export Movie:"));
    EXPECT_EQ(monitor.exportSheetFrameField->text(), QStringLiteral("Exporting Frame 0 (from 0 to 60)"));
    // The progress counts resampled frames: 0..30 at 30 fps.
    EXPECT_EQ(monitor.exportSheetProgressBar->maximum(), 30);

    // A frame shown in the view reaches the screen.
    QImage red(200, 150, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    monitor.SetOutputImage(red);
    QImage shot;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shot = monitor.exportMonitorWindow->grab().toImage();
            return QColor(shot.pixel(200, 75)) == QColor(Qt::red);
        },
        5000));
    EXPECT_NE(QColor(shot.pixel(50, 75)), QColor(Qt::red));
    testsupport::grabTo(monitor.exportMonitorWindow, "export-monitor");
    monitor.CloseWindow();
}

// Counts the paints a widget gets, apart while `inside` is set.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool inside = false;
    int paintsInside = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++(inside ? paintsInside : paints);
        return false;
    }
};

// Frames far faster than the eye: the window is drawn a few times a
// second, not once per frame (each drawing holds the export's event loop),
// yet it keeps being drawn, and ends up showing the last frame and text.
TEST(ANExportMonitor, FastFramesAreDrawnAtMostOncePerIntervalEndingWithTheLast)
{
    ANExportMonitor monitor(movie(QSize(200, 150), 60, 0, 100000));
    ASSERT_TRUE(openAndSettle(monitor));
    PaintCounter counter;
    monitor.exportMonitorView->installEventFilter(&counter);

    const QColor colours[] = {Qt::red, Qt::green, Qt::yellow};
    constexpr int kRunMs = 6 * ANExportMonitor::kRepaintIntervalMs;
    QElapsedTimer run;
    run.start();
    int frames = 0;
    while (run.elapsed() < kRunMs) {
        QImage frame(200, 150, QImage::Format_RGBA8888_Premultiplied);
        frame.fill(colours[frames % 3]);
        monitor.SetOutputImage(frame);
        monitor.UpdateExportSheet(frames);
        ++frames;
        QApplication::processEvents();
        QTest::qSleep(2);
    }
    QImage last(200, 150, QImage::Format_RGBA8888_Premultiplied);
    last.fill(Qt::blue);
    monitor.SetOutputImage(last);
    monitor.UpdateExportSheet(frames);
    ASSERT_GT(frames, 100) << "too few frames to tell";
    const int duringRun = counter.paints;
    EXPECT_GE(duringRun, 3) << "drawn all along, not only at the end";
    EXPECT_LE(duringRun, kRunMs / ANExportMonitor::kRepaintIntervalMs + 2) << frames << " frames";

    // The last frame reaches the screen without another change.
    const auto shownColour = [&] {
        const QPoint at = monitor.exportMonitorView->mapTo(monitor.exportMonitorWindow, QPoint(100, 75));
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(monitor.exportMonitorWindow->winId(), at.x(), at.y(), 1, 1)
                                .toImage();
        return QColor(shot.pixel(0, 0));
    };
    // The fields hold the progress back like the drawing, and take the
    // last of it without another change too.
    const QString lastText = QStringLiteral("Exporting Frame %1 (from 0 to 100000)").arg(frames);
    QElapsedTimer wait;
    wait.start();
    while ((shownColour() != QColor(Qt::blue) || monitor.exportSheetFrameField->text() != lastText)
           && wait.elapsed() < 2000)
        QTest::qWait(10);
    EXPECT_EQ(shownColour(), QColor(Qt::blue));
    EXPECT_EQ(monitor.exportSheetFrameField->text(), lastText);
    monitor.exportMonitorView->removeEventFilter(&counter);
    monitor.CloseWindow();
}

// The export has the monitor drawn while the renderer's threads draw a
// frame: what changed is drawn there once the interval since the window
// was drawn last has passed, not sooner, and the last frame is what shows.
TEST(ANExportMonitor, WhileRenderingTheWindowIsDrawnOncePerInterval)
{
    ANExportMonitor monitor(movie(QSize(200, 150), 60, 0, 1000));
    ASSERT_TRUE(openAndSettle(monitor));
    PaintCounter counter;
    monitor.exportMonitorView->installEventFilter(&counter);
    counter.inside = true;
    const auto frameOf = [](const QColor& colour) {
        QImage frame(200, 150, QImage::Format_RGBA8888_Premultiplied);
        frame.fill(colour);
        return frame;
    };
    // No turn of the event loop between the calls: only the export's call draws.
    monitor.SetOutputImage(frameOf(Qt::red));
    monitor.DrawWhileRendering();
    EXPECT_EQ(counter.paintsInside, 1) << "drawn at once, the interval long past";
    monitor.SetOutputImage(frameOf(Qt::green));
    monitor.DrawWhileRendering();
    EXPECT_EQ(counter.paintsInside, 1) << "not again within the interval";
    QTest::qSleep(ANExportMonitor::kRepaintIntervalMs + 20);
    monitor.DrawWhileRendering();
    EXPECT_EQ(counter.paintsInside, 2) << "the interval passed: drawn";
    counter.inside = false;
    EXPECT_EQ(counter.paints, 0);
    const QImage shot = monitor.exportMonitorView->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(100, 75)), QColor(Qt::green));
    monitor.exportMonitorView->removeEventFilter(&counter);
    monitor.CloseWindow();
}

// A short export moves the bar by pixels every frame: the progress (and the
// preparation's) is only marked then, and drawn with the window at its
// pace; a bar drawn inside the call would hold the export's next frame.
TEST(ANExportMonitor, ProgressIsDrawnWithTheWindowNotInsideTheCall)
{
    ANExportMonitor monitor(movie(QSize(400, 225), 60, 0, 120));
    ASSERT_TRUE(openAndSettle(monitor));
    PaintCounter bar;
    monitor.exportSheetProgressBar->installEventFilter(&bar);

    const auto step = [&](const std::function<void()>& call) {
        bar.inside = true;
        call();
        bar.inside = false;
        QApplication::processEvents();
        QTest::qWait(ANExportMonitor::kRepaintIntervalMs / 4);
    };
    for (int done = 0; done <= 40; done += 5)
        step([&] { monitor.ShowPreparation(QStringLiteral("Recording the sound volumes"), done, 40); });
    int frames = 0;
    for (int n = 0; n < 120; n += 3, ++frames)
        step([&] { monitor.UpdateExportSheet(n); });
    EXPECT_EQ(bar.paintsInside, 0);
    EXPECT_GE(bar.paints, 3) << "the bar is drawn all along";

    // Drawn where the window last showed it: the width the value asks.
    QTest::qWait(2 * ANExportMonitor::kRepaintIntervalMs);
    const QImage drawn = monitor.exportSheetProgressBar->grab().toImage();
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(monitor.exportMonitorWindow->winId())
                             .toImage()
                             .copy(QRect(monitor.exportSheetProgressBar->mapTo(monitor.exportMonitorWindow, QPoint()),
                                         monitor.exportSheetProgressBar->size()));
    EXPECT_EQ(monitor.exportSheetProgressBar->value(), frames); // a frame a call
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), drawn.convertToFormat(QImage::Format_RGB32))
        << "the screen shows the bar's latest value";
    monitor.exportSheetProgressBar->removeEventFilter(&bar);
    monitor.CloseWindow();
}

TEST(ANExportMonitor, WideOutputIsShrunkToTheScreen)
{
    ANExportMonitor monitor(movie(QSize(4000, 1000), 60, 0, 10));
    monitor.setScreenArea(QRect(0, 0, 1000, 900));
    monitor.OpenWindow();
    EXPECT_EQ(monitor.exportMonitorView->size(), QSize(1000, 250));
    EXPECT_FALSE(monitor.exportMonitorLeftBar->isVisible());
    monitor.CloseWindow();
}

TEST(ANExportMonitor, ProgressAndRemainingTime)
{
    double now = 100.0;
    ExportSettings s = movie(QSize(64, 48), 30, 0, 600, 4);
    ANExportMonitor monitor(s);
    monitor.setClock([&] { return now; });
    monitor.OpenWindow();
    monitor.UpdateExportSheet(0);
    EXPECT_EQ(monitor.exportSheetProgressBar->value(), 4);
    // Output frame 10 at 30 fps is animation frame 20.
    now = 101.0;
    monitor.UpdateExportSheet(10);
    EXPECT_EQ(monitor.exportSheetFrameField->text(), QStringLiteral("Exporting Frame 20 (from 0 to 600)"));
    // 20 frames in 1 s: (600 - 20) / 20 = 29 s left.
    EXPECT_EQ(monitor.exportSheetRemainingTime->text(), QStringLiteral("29 seconds (20.0 frames/sec)."));
    // Not again within the same second.
    now = 101.5;
    monitor.UpdateExportSheet(11);
    EXPECT_EQ(monitor.exportSheetRemainingTime->text(), QStringLiteral("29 seconds (20.0 frames/sec)."));

    EXPECT_EQ(ANExportMonitor::RemainingTimeText(125, 2.0), QStringLiteral("2 minutes 5 seconds (2.0 frames/sec)."));
    EXPECT_EQ(ANExportMonitor::RemainingTimeText(60, 1.5), QStringLiteral("60 seconds (1.5 frames/sec)."));
    monitor.CloseWindow();
}

TEST(ANExportMonitor, NoSpeedBeforeAFrameIsDone)
{
    // The first frame took over a second: nothing is done past the first
    // frame yet, so there is no speed to divide by.
    double now = 0.0;
    ANExportMonitor monitor(movie(QSize(64, 48), 60, 30, 90));
    monitor.setClock([&] { return now; });
    monitor.OpenWindow();
    monitor.UpdateExportSheet(30);
    now = 2.5;
    monitor.UpdateExportSheet(30);
    EXPECT_TRUE(monitor.exportSheetRemainingTime->text().isEmpty());
    now = 3.5;
    monitor.UpdateExportSheet(40);
    EXPECT_EQ(monitor.exportSheetRemainingTime->text(), ANExportMonitor::RemainingTimeText(17, 10 / 3.5));
    monitor.CloseWindow();
}

TEST(ANExportMonitor, ClosingAsksBeforeStopping)
{
    platform::ScriptedUiServices ui;
    int cancels = 0;
    int token = 0;
    platform::NotificationCenter::defaultCenter().addObserver(&token, QStringLiteral("CancelExport"),
                                                              [&](const platform::Notification&) { ++cancels; });
    ExportSettings s = movie(QSize(64, 48), 60, 0, 10);
    s.mExportToMedia = 1;
    s.baseFileName = QStringLiteral("/tmp/out/Shot");
    s.extension = QStringLiteral(".png");
    ANExportMonitor monitor(s);
    EXPECT_EQ(monitor.exportMonitorWindow->windowTitle(), QStringLiteral("Export Monitor - Shot.png"));
    monitor.OpenWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(monitor.exportMonitorWindow));

    ui.alertAnswers.push_back(platform::UiServices::AlertSecondButtonReturn); // "No"
    monitor.exportMonitorWindow->close();
    EXPECT_TRUE(monitor.exportMonitorWindow->isVisible());
    EXPECT_EQ(cancels, 0);
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_EQ(ui.alerts[0].title, QStringLiteral("Stop Exporting"));
    EXPECT_EQ(ui.alerts[0].buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));

    ui.alertAnswers.push_back(platform::UiServices::AlertFirstButtonReturn); // "Yes"
    monitor.exportMonitorWindow->close();
    EXPECT_FALSE(monitor.exportMonitorWindow->isVisible());
    EXPECT_EQ(cancels, 1);
    // The export's own close asks nothing.
    monitor.CloseWindow();
    EXPECT_EQ(ui.alerts.size(), 2u);
    platform::NotificationCenter::defaultCenter().removeObserver(&token);
}

// The export ends (CloseWindow) while the stop question waits: the
// question goes unanswered, the window closes, nothing is cancelled.
TEST(ANExportMonitor, TheExportsOwnCloseTakesTheWaitingQuestionDown)
{
    platform::ScriptedUiServices ui;
    int cancels = 0;
    int token = 0;
    platform::NotificationCenter::defaultCenter().addObserver(&token, QStringLiteral("CancelExport"),
                                                              [&](const platform::Notification&) { ++cancels; });
    ANExportMonitor monitor(movie(QSize(64, 48), 60, 0, 10));
    monitor.OpenWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(monitor.exportMonitorWindow));
    ui.onAlert = [&](const platform::AlertRequest&) { monitor.CloseWindow(); };
    monitor.exportMonitorWindow->close();
    platform::NotificationCenter::defaultCenter().removeObserver(&token);
    ASSERT_EQ(ui.alerts.size(), 1u);
    ASSERT_NE(ui.alerts[0].dismissal, nullptr);
    EXPECT_TRUE(ui.alerts[0].dismissal->isDismissed());
    EXPECT_FALSE(monitor.exportMonitorWindow->isVisible());
    EXPECT_EQ(cancels, 0);
}

TEST(ANExportMonitor, TheDrawerKeepsItsSizeWhileOpenAndCannotBeClosed)
{
    ANExportMonitor monitor(movie(QSize(200, 150), 30, 0, 60));
    monitor.setScreenArea(QRect(0, 0, 1280, 1024));
    GVExportMonitorDrawer* drawer = monitor.exportMonitorDrawer;
    EXPECT_EQ(GVExportMonitorDrawer::edge(), Qt::BottomEdge);
    // Closed, it takes the size it is given, never narrower than 300.
    ASSERT_FALSE(drawer->isOpen());
    struct Case {
        QSize proposed, taken;
    };
    for (const Case c : {Case{{200, 80}, {300, 80}}, Case{{520, 90}, {520, 90}}, Case{{300, 60}, {300, 60}}}) {
        drawer->resize(c.proposed);
        EXPECT_EQ(drawer->size(), c.taken) << c.proposed.width() << "x" << c.proposed.height();
        EXPECT_EQ(monitor.drawerWillResizeContents(c.proposed), c.taken);
    }

    monitor.OpenWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(monitor.exportMonitorWindow));
    ASSERT_TRUE(drawer->isOpen());
    const QSize open = drawer->size();
    EXPECT_EQ(open.width(), 400) << "as wide as the window";
    EXPECT_EQ(drawer->geometry().bottom(), monitor.exportMonitorWindow->height() - 1) << "at the bottom edge";
    // Open, whatever resizes it, it keeps its size.
    for (const QSize proposed : {QSize(600, 200), QSize(100, 20), QSize(400, open.height() + 1)}) {
        drawer->resize(proposed);
        QApplication::processEvents();
        EXPECT_EQ(drawer->size(), open) << proposed.width() << "x" << proposed.height();
    }
    EXPECT_EQ(monitor.drawerWillResizeContents(QSize(999, 999)), open);
    // The user cannot close it.
    EXPECT_FALSE(monitor.drawerShouldClose());
    EXPECT_FALSE(drawer->close());
    EXPECT_TRUE(drawer->isVisible());
    EXPECT_TRUE(drawer->isOpen());
    monitor.CloseWindow();
}
