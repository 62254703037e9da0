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
#include "Classes/Shell/GVStageWindow.h"
#include "tests/Platform/Media/MovieProbe.h"

#include <QElapsedTimer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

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
    bool waitForEnd(int ms = 300000)
    {
        QElapsedTimer t;
        t.start();
        while (mMain->exportAnimation() && t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return !mMain->exportAnimation();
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
    EXPECT_FALSE(gExportRunning);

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
    EXPECT_FALSE(gExportRunning);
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
        EXPECT_TRUE(shelltest::waitFor([&] { return window->isVisible() && window->geometry() == place; }, 1000))
            << "at " << window->geometry().x() << "," << window->geometry().y();
        EXPECT_EQ(window->geometry(), place);
        EXPECT_EQ(window->frameGeometry(), frame);
        // Drawn at once: the stage as before, within half a second.
        EXPECT_TRUE(shelltest::waitFor([&] { return litPixelsOf(onScreen(view)) > litBefore / 2; }, 500))
            << "the stage is black " << shown.elapsed() << " ms after the export";
        EXPECT_FALSE(gExportRunning);
        EXPECT_TRUE(gOneWindowLayout) << "grouped again";
    }
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("done.mov"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("stopped.mov")))) << "the frames made before the stop";
}
