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
#include <QTemporaryDir>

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
