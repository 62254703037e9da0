// Exports of real documents through the menus and their panels, as a user
// runs them: every kind of object in one document, the monitor from its
// first frame, the stop question while the export works, a picture series
// on a disk that refuses a file, and the stage window coming back where it
// was under a window manager.
#include "tests/Shell/FileCommandsTestSupport.h"
#include "tests/Shell/ExportDocuments.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/ExportMovie/ANExportAnimation.h"
#include "Classes/ExportMovie/ANExportManager.h"
#include "Classes/ExportMovie/ANExportMonitor.h"
#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Shell/GVStageWindow.h"
#include "tests/ExportMovie/ToneWav.h"
#include "tests/Platform/Media/MovieProbe.h"
#include "tests/XFrames.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using namespace movieprobe;

namespace {

class ExportDocumentsTest : public filetest::FileCommandsFixture {
protected:
    void SetUp() override
    {
        filetest::FileCommandsFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    ANAnimation* clock() const { return doc()->mAnimationObj(); }
    // The movie panel's settings as the preferences remember them.
    void movieSettings(QSize size, int from, int to, double fps = 60.0)
    {
        platform::Dict& prefs = mMain->oPrefObj()->mPrefDict();
        prefs[QStringLiteral("exportMovieWidth")] = size.width();
        prefs[QStringLiteral("exportMovieHeight")] = size.height();
        prefs[QStringLiteral("exportMovieWhichFrames")] = 2;
        prefs[QStringLiteral("exportMovieFromFrame")] = from;
        prefs[QStringLiteral("exportMovieToFrame")] = to;
        prefs[QStringLiteral("exportMovieFPS")] = fps;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(ExportDocumentsTest, EveryKindThroughTheMoviePanelMakesEveryFrame)
{
    QString error;
    ASSERT_TRUE(exportdocs::buildRichDocument(*mMain, mScratch.path(), 299, &error)) << error.toStdString();
    movieSettings(QSize(320, 180), 0, 209);
    const QString movie = dir.filePath(QStringLiteral("everything.mov"));
    mUi->savePanelAnswers.push_back(movie);
    trigger(2009, true);
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(mUi->alerts.empty()) << mUi->alerts.front().message.toStdString();
    EXPECT_FALSE(ExportRunning());

    const QJsonObject probed = probe(movie, true);
    const QJsonObject video = streamOfType(probed, QStringLiteral("video"));
    EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), 320);
    EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), 180);
    const std::vector<qint64> pts = videoPts(probed);
    ASSERT_EQ(pts.size(), 210u);
    for (size_t k = 0; k < pts.size(); ++k)
        EXPECT_EQ(pts[k], qint64(k) * 100) << "frame " << k << " is missing or out of place";
    EXPECT_EQ(streamCount(probed, QStringLiteral("audio")), 1) << "the movie's sound";
    const std::vector<QImage> back = readBackFrames(movie, 210);
    ASSERT_EQ(back.size(), 210u);
    for (const QImage& frame : back)
        EXPECT_EQ(frame.size(), QSize(320, 180));
    if (const QString grabs = qEnvironmentVariable("ANIMORA_GRAB_DIR"); !grabs.isEmpty())
        back[100].save(grabs + QStringLiteral("/export-every-kind-frame-100.png"));
    EXPECT_LT(psnr(back.front(), back.back()), 25.0) << "the objects moved";
}

// A picture that cannot be written (its name taken by a folder) stops the
// series there with an alert naming the file and the system's reason; the
// pictures before it stay, none after it is written.
TEST_F(ExportDocumentsTest, APictureThatCannotBeWrittenStopsTheSeriesWithItsReason)
{
    trigger(4003); // a cube to draw
    platform::Dict& prefs = mMain->oPrefObj()->mPrefDict();
    prefs[QStringLiteral("exportFrameWidth")] = 80;
    prefs[QStringLiteral("exportFrameHeight")] = 60;
    prefs[QStringLiteral("exportFrameWhichFrames")] = 2;
    prefs[QStringLiteral("exportFrameFromFrame")] = 0;
    prefs[QStringLiteral("exportFrameToFrame")] = 9;
    prefs[QStringLiteral("exportFrameFPS")] = 60.0;
    prefs[QStringLiteral("exportFrameFormat")] = QStringLiteral("PNG");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Seq_3.png")));
    mUi->savePanelAnswers.push_back(dir.filePath(QStringLiteral("Seq")));
    mUi->expectAlerts(1);
    trigger(2012, true);
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(mUi->alerts.size(), 1u);
    EXPECT_EQ(mUi->alerts[0].title, QStringLiteral("Export Pictures Error:"));
    const QString message = mUi->alerts[0].message;
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(dir.filePath(QStringLiteral("Seq_3.png")))))
        << message.toStdString();
    EXPECT_FALSE(message.endsWith(QStringLiteral(": "))) << "the system's reason follows the name";
    const QStringList pictures = QDir(dir.path()).entryList({QStringLiteral("Seq_*")}, QDir::Files, QDir::Name);
    EXPECT_EQ(pictures, (QStringList{"Seq_0.png", "Seq_1.png", "Seq_2.png"}));
    for (const QString& name : pictures)
        EXPECT_EQ(QImage(dir.filePath(name)).size(), QSize(80, 60)) << name.toStdString();
    EXPECT_FALSE(ExportRunning());
    EXPECT_EQ(clock()->mPlayBackTime(), 0);
}

namespace {

// What the screen shows of a widget (read back from the X server).
QImage onScreen(QWidget* widget)
{
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(window->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

int litPixelsOf(const QImage& image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += (image.pixel(x, y) & 0xFFFFFF) != 0;
    return lit;
}

} // namespace

// Hidden while the panel and the export are up, the stage window comes
// back at its exact place and size, and shows the stage at once: after a
// finished export, a cancelled panel and a stopped export, under a window
// manager (which places a window shown again anew unless told).
TEST_F(ExportDocumentsTest, TheStageWindowComesBackWhereItWasAndDrawnAtOnce)
{
    testsupport::ScopedWindowManager manager;
    ASSERT_TRUE(manager.running()) << "openbox did not take the test display";
    trigger(4003); // a cube on the stage
    GVStageWindow* window = mMain->oStageWindow();
    window->show();
    // The editor's own layout: the timeline and the inspector grouped
    // into the stage window.
    if (!gOneWindowLayout)
        mMain->ChooseOneWindow(nullptr);
    ASSERT_TRUE(gOneWindowLayout);
    // Where the manager put it, as when the editor starts (nothing moved
    // it on purpose).
    window->resize(1000, 700);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(shelltest::waitFor([&] { return window->frameGeometry() != window->geometry(); }, 5000))
        << "the window got no frame";
    shelltest::settle();
    const QRect place = window->geometry();
    const QRect frame = window->frameGeometry();
    QWidget* view = mMain->renderingView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(shelltest::waitFor([&] { return litPixelsOf(onScreen(view)) > 100; }, 5000)) << "the cube is shown";
    const int litBefore = litPixelsOf(onScreen(view));

    struct Case {
        const char* name;
        QString answer; // empty: the panel is cancelled
        bool stop;      // stopped from the monitor after a few frames
    };
    const Case cases[] = {{"finished", dir.filePath(QStringLiteral("done.mov")), false},
                          {"cancelled", QString(), false},
                          {"stopped", dir.filePath(QStringLiteral("stopped.mov")), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        movieSettings(QSize(64, 48), 0, c.stop ? 2000 : 20);
        doc()->setMEndTime(2000);
        mUi->savePanelAnswers.push_back(c.answer);
        bool hiddenDuringPanel = false;
        mUi->onPanelAccessory = [&](QWidget*) { hiddenDuringPanel = !window->isVisible(); };
        trigger(2009, true);
        EXPECT_TRUE(hiddenDuringPanel);
        if (c.stop) {
            ASSERT_TRUE(shelltest::waitFor([&] {
                ANExportAnimation* a = mMain->exportAnimation();
                return a && a->exportManager() && a->exportManager()->ticks() >= 5;
            }));
            QWidget* monitor = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QStringLiteral("exportMonitorWindow") && w->isVisible())
                    monitor = w;
            ASSERT_NE(monitor, nullptr);
            mUi->alertAnswers.push_back(platform::UiServices::AlertFirstButtonReturn); // "Yes"
            monitor->close();
        }
        ASSERT_TRUE(waitForEnd());
        QElapsedTimer shown;
        shown.start();
        // The frame as the window manager drew it: what the program has heard
        // of it may lag behind.
        const auto frameOnScreen = [&] {
            auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
            return xframes::frameOnRoot(x11 ? x11->connection() : nullptr, xcb_window_t(window->winId()));
        };
        EXPECT_TRUE(shelltest::waitFor(
            [&] { return window->isVisible() && window->geometry() == place && frameOnScreen() == frame; }, 5000))
            << "at " << window->geometry().x() << "," << window->geometry().y();
        EXPECT_EQ(window->geometry(), place);
        EXPECT_EQ(frameOnScreen(), std::optional<QRect>(frame));
        // Drawn again without anything else asking for it: the stage as
        // before. The wait is long so that a busy machine cannot fail it;
        // a stage left black until some input stays black through it.
        EXPECT_TRUE(shelltest::waitFor([&] { return litPixelsOf(onScreen(view)) > litBefore / 2; }, 5000))
            << "the stage is black " << shown.elapsed() << " ms after the export";
        EXPECT_FALSE(ExportRunning());
        EXPECT_TRUE(gOneWindowLayout) << "grouped again";
    }
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("done.mov"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("stopped.mov")))) << "the frames made before the stop";
}

namespace {

// The export monitor's window and the widgets a user reads.
struct MonitorSeen {
    QWidget* window = nullptr;
    GVExportMonitorView* view = nullptr;
    QLabel* text = nullptr;
    QProgressBar* bar = nullptr;

    static MonitorSeen find()
    {
        MonitorSeen m;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("exportMonitorWindow") && w->isVisible())
                m.window = w;
        if (m.window) {
            m.view = m.window->findChild<GVExportMonitorView*>(QStringLiteral("exportMonitorView"));
            m.text = m.window->findChild<QLabel*>(QStringLiteral("exportSheetFrameField"));
            m.bar = m.window->findChild<QProgressBar*>(QStringLiteral("exportSheetProgressBar"));
        }
        return m;
    }
    bool complete() const { return window && view && text && bar; }
};

// Asks a window to close the way a window manager does (the
// WM_DELETE_WINDOW message of the ICCCM), from an X connection of its own:
// the request reaches the program through the X server and its event loop
// like a click on the frame's close button.
class WindowManagerClose {
public:
    WindowManagerClose() : mConnection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(mConnection))
            return;
        mProtocols = atom("WM_PROTOCOLS");
        mDelete = atom("WM_DELETE_WINDOW");
    }
    ~WindowManagerClose() { xcb_disconnect(mConnection); }
    bool usable() const { return mProtocols && mDelete; }
    void close(WId window)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = xcb_window_t(window);
        event.type = mProtocols;
        event.data.data32[0] = mDelete;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(mConnection, 0, xcb_window_t(window), XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(mConnection);
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            mConnection, xcb_intern_atom(mConnection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : 0;
        free(reply);
        return a;
    }
    xcb_connection_t* mConnection;
    xcb_atom_t mProtocols = 0;
    xcb_atom_t mDelete = 0;
};

// Puts the fixture's scripted services back when a test's own go.
struct RestoreUi {
    platform::ScriptedUiServices* ui;
    ~RestoreUi() { platform::UiServices::setInstance(ui); }
};

} // namespace

// Accepting the panel shows the monitor with the first frame, its text and
// its bar within a second (a movie with sound may first say that it
// records the sound's volumes, with a bar of its own). Stopped before its
// first frame is written, an export ends quietly and leaves no file.
TEST_F(ExportDocumentsTest, TheMonitorShowsTheFirstFrameWithinASecondAndAnEarlyStopLeavesNothing)
{
    trigger(4003); // a cube on the stage
    mMain->oStageWindow()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mMain->oStageWindow()));
    doc()->setMEndTime(1200);
    movieSettings(QSize(640, 360), 0, 1200);
    for (const bool sound : {false, true}) {
        SCOPED_TRACE(sound ? "with a sound" : "pictures only");
        if (sound) {
            const QString tone =
                exporttest::writeToneWav(dir.filePath(QStringLiteral("tone.wav")), 20.0, [](int64_t) { return 0.5; });
            ASSERT_TRUE(mMain->mObjectFactory()->NewSong(tone));
        }
        const QString movie = dir.filePath(QStringLiteral("%1.mov").arg(sound ? "sound" : "pictures"));
        QElapsedTimer accepted;
        mUi->onPanelAccessory = [&](QWidget*) { accepted.start(); };
        mUi->savePanelAnswers.push_back(movie);
        QAction* command = mMain->menuItemWithTag(2009);
        ASSERT_TRUE(mMain->validateMenuItem(command));
        command->trigger();
        const qint64 menuTook = accepted.elapsed();
        // Within a second: the first frame with its text and bar, or what
        // the export prepares with a bar of its own.
        MonitorSeen m;
        const auto firstFrameShown = [&] {
            return m.text->text().startsWith(QStringLiteral("Exporting Frame ")) && !m.view->mARGBOutputImage().isNull()
                   && litPixelsOf(onScreen(m.view)) > 50;
        };
        const auto preparing = [&] {
            return m.text->text().startsWith(QStringLiteral("Preparing the export"))
                   || m.text->text().startsWith(QStringLiteral("Recording the sound volumes: frame "));
        };
        const bool shown = shelltest::waitFor(
            [&] {
                m = MonitorSeen::find();
                return m.complete() && m.window->windowHandle()->isExposed() && m.bar->isVisible()
                       && (preparing() || firstFrameShown());
            },
            5000);
        const qint64 took = accepted.elapsed();
        ASSERT_TRUE(shown) << (m.text ? m.text->text().toStdString() : std::string("no monitor"));
        EXPECT_LT(menuTook, 500) << "the menu command held the event loop";
        EXPECT_LT(took, 1000) << "the monitor took " << took << " ms";
        // The first frame follows.
        EXPECT_TRUE(shelltest::waitFor([&] { return firstFrameShown(); }, 10000)) << m.text->text().toStdString();
        // Stopped there, with frames made: the movie holds them.
        mUi->alertAnswers.push_back(platform::UiServices::AlertFirstButtonReturn);
        m.window->close();
        ASSERT_TRUE(waitForEnd());
        EXPECT_TRUE(QFile::exists(movie) || sound) << "the frames made before the stop";
        QFile::remove(movie);

        // Stopped before any frame: the menu command has just returned,
        // no event has been read since.
        mUi->savePanelAnswers.push_back(movie);
        mMain->menuItemWithTag(2009)->trigger();
        m = MonitorSeen::find();
        ASSERT_TRUE(m.window);
        mUi->alertAnswers.push_back(platform::UiServices::AlertFirstButtonReturn);
        m.window->close();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(mUi->alerts.size(), 2u) << "only the stop questions, no error";
        mUi->alerts.clear();
        EXPECT_FALSE(QFile::exists(movie));
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.mov*"), QStringLiteral(".*")},
                                             QDir::Hidden | QDir::Files).size(),
                  0)
            << "no file and no temporaries";
        EXPECT_FALSE(ExportRunning());
    }
}

// Closing the monitor as a window manager does asks whether to stop within
// half a second, whatever the export is doing: recording the sound's
// volumes, or making frames of a document of every kind. "No" goes on;
// "Yes" ends the export at once, the movie holding the frames made so far.
TEST_F(ExportDocumentsTest, TheStopQuestionComesWithinHalfASecondAtAnyPoint)
{
    WindowManagerClose wm;
    ASSERT_TRUE(wm.usable()) << "no X connection of the test's own";
    QString error;
    ASSERT_TRUE(exportdocs::buildRichDocument(*mMain, mScratch.path(), 299, &error)) << error.toStdString();
    movieSettings(QSize(640, 360), 0, 299);
    RestoreUi restore{mUi.get()};
    filetest::TimedUi ui;
    ui.savePanelAnswers.push_back(dir.filePath(QStringLiteral("asked.mov")));
    QAction* command = mMain->menuItemWithTag(2009);
    ASSERT_TRUE(mMain->validateMenuItem(command));
    command->trigger();
    ui.clock.start();
    // The close request, and the time until the question.
    const auto closeMonitor = [&](int answer) {
        MonitorSeen m = MonitorSeen::find();
        EXPECT_TRUE(m.window);
        if (!m.window)
            return qint64(-1);
        ui.alertAnswers.push_back(answer);
        const size_t before = ui.asked.size();
        const qint64 closed = ui.clock.elapsed();
        wm.close(m.window->winId());
        shelltest::waitFor([&] { return ui.asked.size() > before; }, 10000);
        return ui.asked.size() > before ? ui.asked.back() - closed : qint64(-1);
    };
    const auto ticks = [&] {
        ANExportAnimation* a = mMain->exportAnimation();
        return a && a->exportManager() ? a->exportManager()->ticks() : 0;
    };
    // Right after the panel: the export prepares (the framebuffers, the
    // sound's volumes).
    ASSERT_TRUE(mMain->exportAnimation() && !mMain->exportAnimation()->exportManager());
    const qint64 preparing = closeMonitor(platform::UiServices::AlertSecondButtonReturn);
    ASSERT_TRUE(shelltest::waitFor([&] { return ticks() >= 3; }, 60000));
    const qint64 early = closeMonitor(platform::UiServices::AlertSecondButtonReturn);
    ASSERT_TRUE(shelltest::waitFor([&] { return ticks() >= 30; }, 60000));
    const qint64 later = closeMonitor(platform::UiServices::AlertSecondButtonReturn);
    for (const qint64 t : {preparing, early, later}) {
        EXPECT_GE(t, 0) << "no question";
        EXPECT_LT(t, 500) << "the question came " << t << " ms after the close";
    }
    ASSERT_NE(mMain->exportAnimation(), nullptr) << "\"No\" goes on";
    // "Yes": no frame is made after the question; the export ends with
    // the ones made before it.
    int madeAtQuestion = -1;
    ui.onAsked = [&] {
        ANExportAnimation* a = mMain->exportAnimation();
        madeAtQuestion = a && a->exportManager() ? a->exportManager()->mCurrentMovieFrame() : -1;
    };
    const qint64 stop = closeMonitor(platform::UiServices::AlertFirstButtonReturn);
    EXPECT_LT(stop, 500);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(ui.alerts.size(), 4u) << "the four questions, no error";
    const std::vector<qint64> pts = videoPts(probe(dir.filePath(QStringLiteral("asked.mov")), true));
    EXPECT_EQ(int(pts.size()), madeAtQuestion) << "every frame made before the question, none after";
    EXPECT_LT(pts.size(), 300u) << "stopped before the end";
    for (size_t k = 0; k < pts.size(); ++k)
        EXPECT_EQ(pts[k], qint64(k) * 100) << "frame " << k;
}
