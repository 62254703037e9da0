// Exports of a launched editor's document under Xvfb: the stage rendered
// offscreen into a movie or pictures, read back with ffprobe and the movie
// reader, and everything the export took put back, after success and
// failure alike.
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/ExportMovie/ANExportAnimation.h"
#include "Classes/ExportMovie/ANExportEditMotionBlur.h"
#include "Classes/ExportMovie/ANExportFrameExporter.h"
#include "Classes/ExportMovie/ANExportManager.h"
#include "Classes/ExportMovie/ANExportMonitor.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "tests/ExportMovie/ExportFakes.h"
#include "tests/Platform/Media/MovieProbe.h"
#include "tests/NoFileOverride.h"
#include "tests/ExportMovie/ToneWav.h"
#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Objects/GVGLSong.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Document/GVTreeNode.h"
#include "tests/Platform/Media/SyntheticMedia.h"
#include "Classes/Objects/ANBackground.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QElapsedTimer>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <optional>
#include <utility>
#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace exporttest;
using namespace movieprobe;

namespace {

// Keeps every frame the export showed.
class RecordingMonitor : public FakeMonitor {
public:
    // Deep copies in the order they were shown, so index k can be compared with frame k read back
    // from the file.
    std::vector<QImage> shown;
    // The base runs first so that its image count already includes this picture when the test for
    // the first, blank one is made. copy() detaches the pixels, so a stored frame stays as it was
    // even if the next one is drawn into the same buffer.
    void SetOutputImage(const QImage& i) override
    {
        FakeMonitor::SetOutputImage(i);
        if (!i.isNull() && images > 1) // the first is the blank before any frame
            shown.push_back(i.copy());
    }
};

// Runs a function on each event a watched object gets.
class EventWatch : public QObject {
public:
    // The callback runs before the watched object handles the event, so it sees the state the
    // object is about to act on.
    explicit EventWatch(std::function<void(QEvent*)> seen) : mSeen(std::move(seen)) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        mSeen(e);
        // Returning false lets the event go on to the watched object, which behaves as if nobody
        // looked.
        return false;
    }

private:
    std::function<void(QEvent*)> mSeen;
};

// Launches an editor holding one moving cube and a monitor that records instead of showing a
// window. The tests start an export, wait for its end and then call expectRestored, which compares
// the editor with the state SetUp made; a change to the cube's keys or the play head here has to
// be made there too.
class ExportCommandsTest : public filetest::FileCommandsFixture {
protected:
    void SetUp() override
    {
        // The base launches the editor, so it has to come before anything that uses mMain.
        filetest::FileCommandsFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        mMain->setExportMonitor(&monitor);
        // A cube that crosses the stage over the first second.
        trigger(4003);
        // A new object is selected when it is made, which is how the test gets hold of the cube.
        cube = gSpritesSelectedSprite;
        ASSERT_NE(cube, nullptr);
        // Two keys on the same parameter, -150 at frame 0 and 150 at frame 59, so the first and
        // last pictures of a one-second export differ.
        ASSERT_TRUE(cube->mParams()->AddKeyFrameToAxis(0, 0, -150.0f, true));
        ASSERT_TRUE(cube->mParams()->AddKeyFrameToAxis(0, 59, 150.0f, true));
        // A play head away from 0 tells a real restore from a mere rewind to the start.
        clock()->setMPlayBackTime(17);
    }
    void TearDown() override
    {
        // The monitor is a member of this fixture and the editor holds a plain pointer to it, so
        // the pointer is taken back before the editor goes.
        mMain->setExportMonitor(nullptr);
        filetest::FileCommandsFixture::TearDown();
    }
    ANAnimation* clock() const { return doc()->mAnimationObj(); }
    // What the Export Movie panel remembers and shows: the movie's size,
    // and all frames or those from-to.
    void rememberMovieAnswers(QSize size, std::optional<std::pair<int, int>> frames = std::nullopt)
    {
        // Writes the answers straight into the preferences, from which the panel fills its fields.
        // A choice of 2 means a range and 1 means all frames. The range is inclusive at both ends,
        // so 3 to 8 at 60 frames per second is six frames. Without a range the old from and to
        // values are left in place.
        platform::Dict& prefs = mMain->oPrefObj()->mPrefDict();
        prefs[QStringLiteral("exportMovieWidth")] = size.width();
        prefs[QStringLiteral("exportMovieHeight")] = size.height();
        prefs[QStringLiteral("exportMovieWhichFrames")] = frames ? 2 : 1;
        if (frames) {
            prefs[QStringLiteral("exportMovieFromFrame")] = frames->first;
            prefs[QStringLiteral("exportMovieToFrame")] = frames->second;
        }
    }
    // Whether the clock renders: its timer is there, and a request for a
    // redraw sets it running (a stopped clock's timer sleeps, idle).
    bool clockRenders() const
    {
        const QTimer* timer = clock()->mRenderTimer();
        if (!timer)
            return false;
        // This is a side effect on purpose: an idle clock's timer is inactive even when the clock
        // works, so its activity means something only after a redraw was asked for.
        clock()->setNeedsRedraw();
        return timer->isActive();
    }
    ExportSettings movieSettings(const QString& path, uint32_t codec, QSize size, float fps, int from, int to) const
    {
        ExportSettings s;
        // 0 exports a movie and 1 exports numbered pictures, as the picture tests below set it.
        s.mExportToMedia = 0;
        s.moviePath = path;
        s.codecType = codec;
        s.spatialQuality = 1023;
        s.movieSize = size;
        s.exportFPS = fps;
        // Both ends are frames of the 60 per second timeline, whatever the output rate is, and
        // both are included: 10 to 15 at 60 frames per second gives six frames.
        s.exportFromFrameAbs = from;
        s.exportToFrameAbs = to;
        return s;
    }
    // What the export takes and must give back.
    void expectRestored(int playHead = 17)
    {
        // Called after success, failure and cancelling alike. It expects the cube to be selected
        // and its keys to be those of SetUp, so a test that selects or edits something else cannot
        // use it unchanged.
        EXPECT_FALSE(ExportRunning());
        EXPECT_EQ(ExportMode::Resampling(), nullptr) << "the timeline is no longer stretched";
        EXPECT_EQ(clock()->mPlayBackTime(), playHead) << "the play head is back";
        EXPECT_EQ(gSpritesSelectedSprite, cube) << "the selection is back";
        EXPECT_EQ(cube->start(), 0.0f) << "the timeline is resampled back";
        // On a timeline left stretched the key would sit at a later frame, and frame 59 would give
        // a value somewhere on the way to 150.
        EXPECT_FLOAT_EQ(cube->mParams()->GetAnimatedParameter(0, 59), 150.0f);
        EXPECT_TRUE(clockRenders()) << "the clock renders again";
        // The offscreen buffer is created for the export, and the stage draws to its window again
        // without it.
        EXPECT_FALSE(mMain->renderingView()->hasExportFBO());
    }
    QStringList entries() const
    {
        // Hidden entries are listed as well, so a temporary file with a leading dot would not go
        // unnoticed.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
    RecordingMonitor monitor;
    GVSprite* cube = nullptr;
};

} // namespace

// Covers the whole path of a movie export: start, preparation from the event loop, rendering,
// encoding and the file's structure. The pictures the monitor saw are then compared with those
// decoded from the file.
TEST_F(ExportCommandsTest, NtscMovieOfTheRenderedStage)
{
    const QString path = dir.filePath(QStringLiteral("cube.mov"));
    // One second at 29.97 frames per second: 30 frames.
    ASSERT_TRUE(mMain->RunExport(movieSettings(path, platform::fourCharCode("avc1"), QSize(512, 320), 29.97f, 0, 59)));
    // The export counts as running as soon as RunExport returns, although its manager does not
    // exist until the event loop has turned.
    EXPECT_TRUE(ExportRunning());
    // Prepared from the event loop, once the monitor is up.
    ASSERT_TRUE(shelltest::waitFor([&] { return mMain->exportAnimation()->exportManager() != nullptr; }));
    // The stage is rendered at twice the movie's width and height, 1024 x 640 for 512 x 320, and
    // reduced to the movie's size afterwards.
    EXPECT_EQ(mMain->exportAnimation()->settings().renderSize, QSize(1024, 640));
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(mUi->alerts.empty()) << mUi->alerts.front().message.toStdString();
    expectRestored();

    const QJsonObject probed = probe(path, true);
    const QJsonObject video = streamOfType(probed, QStringLiteral("video"));
    EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), 512);
    EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), 320);
    // With 30000 ticks a second and 1001 ticks a frame the rate is exactly 30000/1001, which 29.97
    // only approximates. Frame 29, the last, starts at tick 29029.
    EXPECT_EQ(video.value(QStringLiteral("time_base")).toString(), QStringLiteral("1/30000"));
    EXPECT_EQ(video.value(QStringLiteral("r_frame_rate")).toString(), QStringLiteral("30000/1001"));
    const std::vector<qint64> pts = videoPts(probed);
    // A frame falls on the timeline every 60 / 29.97 = 2.002 frames. Number 29 lies at 58.06,
    // inside the range, and number 30 at 60.06, past its end at 59, so there are 30.
    ASSERT_EQ(pts.size(), 30u);
    for (size_t k = 0; k < pts.size(); ++k)
        EXPECT_EQ(pts[k], qint64(k) * 1001) << k;
    EXPECT_EQ(streamCount(probed, QStringLiteral("audio")), 0) << "a document without sound has no sound track";
    expectSoftwareItem(probed, path, QStringLiteral("Made by Animora v. " ANIMORA_VERSION_STRING));
    const QStringList boxes = topLevelBoxes(path);
    ASSERT_TRUE(boxes.contains(QStringLiteral("moov")) && boxes.contains(QStringLiteral("mdat")));
    // With the index (moov) ahead of the media data (mdat), a player can start before it has the
    // whole file.
    EXPECT_LT(boxes.indexOf(QStringLiteral("moov")), boxes.indexOf(QStringLiteral("mdat")));

    // The movie holds the frames the stage rendered, and they move.
    ASSERT_EQ(monitor.shown.size(), 30u);
    EXPECT_EQ(monitor.frames.front(), 0);
    // A low signal-to-noise ratio means different pictures. This keeps the comparison below from
    // passing on thirty copies of one still.
    EXPECT_LT(psnr(monitor.shown.front(), monitor.shown.back()), 30.0) << "the cube moved";
    const std::vector<QImage> back = readBackFrames(path, 30);
    ASSERT_EQ(back.size(), 30u);
    // H.264 loses detail, so the decoded frames are compared by likeness, 40 dB or more, and not
    // byte by byte.
    for (size_t k = 0; k < back.size(); ++k)
        EXPECT_GE(psnr(back[k], monitor.shown[k]), 40.0) << k;
    EXPECT_EQ(entries(), QStringList{QStringLiteral("cube.mov")}) << "no temporaries";
}

// A PNG movie loses nothing, so here the decoded frames must equal the rendered ones exactly. The
// range starts at 10, which also shows that a movie need not begin at the start of the timeline.
TEST_F(ExportCommandsTest, LosslessMovieHoldsExactlyTheRenderedFrames)
{
    const QString path = dir.filePath(QStringLiteral("exact.mov"));
    ASSERT_TRUE(mMain->RunExport(movieSettings(path, platform::fourCharCode("png "), QSize(96, 64), 60.0f, 10, 15)));
    ASSERT_TRUE(waitForEnd());
    expectRestored();
    // Frames 10 to 15 at 60 per second advance by one timeline frame each, which makes six.
    const std::vector<QImage> back = readBackFrames(path, 6);
    ASSERT_EQ(monitor.shown.size(), 6u);
    ASSERT_EQ(back.size(), 6u);
    for (size_t k = 0; k < back.size(); ++k) {
        // Opaque frames: premultiplied or not, the bytes are the same.
        EXPECT_EQ(back[k].convertToFormat(QImage::Format_RGBA8888),
                  monitor.shown[k].convertToFormat(QImage::Format_RGBA8888))
            << k;
    }
}

// Follows a picture series from its settings to the file names. The number in a name starts at the
// first timeline frame and then goes up by one per picture, not by timeline frames.
TEST_F(ExportCommandsTest, PicturesAreNumberedFromTheFirstFrame)
{
    ExportSettings s;
    s.mExportToMedia = 1;
    s.baseFileName = dir.filePath(QStringLiteral("Scene"));
    s.extension = QStringLiteral(".png");
    s.osFileType = platform::fourCharCode("PNGf");
    // The counter is padded to this many digits, so 20 becomes 0020.
    s.maxCifreInCounter = 4;
    s.movieSize = QSize(80, 60);
    s.exportFPS = 30.0f;
    // Two sub-frames are blended into each picture, which must not change how many files are
    // written.
    s.motionBlurFrames = 2;
    s.exportFromFrameAbs = 20;
    s.exportToFrameAbs = 29;
    ASSERT_TRUE(mMain->RunExport(s));
    ASSERT_TRUE(waitForEnd());
    expectRestored();
    // 10 animation frames at 30 per second: 5 pictures, numbered from 20.
    EXPECT_EQ(entries(), (QStringList{"Scene_0020.png", "Scene_0021.png", "Scene_0022.png", "Scene_0023.png",
                                      "Scene_0024.png"}));
    // At 30 per second the pictures lie at frames 20, 22, 24, 26 and 28. The next, 30, is past the
    // end.
    ASSERT_EQ(monitor.shown.size(), 5u);
    const QImage first(dir.filePath(QStringLiteral("Scene_0020.png")));
    // PNG is lossless, so the file must match the picture the monitor got. Both are brought to one
    // pixel format first because QImage compares unequal formats as different.
    EXPECT_EQ(first.convertToFormat(QImage::Format_RGBA8888),
              monitor.shown.front().convertToFormat(QImage::Format_RGBA8888));
}

// Checks one number in three places for each case: the count computed beforehand, the files on
// disk and the frames reported to the monitor.
TEST_F(ExportCommandsTest, EverySubFrameCountWritesTheFilesToExport)
{
    // The pictures written are the output times fromAbs + k x 60 / rate
    // within the range, whatever the number of sub-frames blended into each.
    struct Case {
        float rate;
        int subFrames, from, to, files;
    };
    // For instance, 12 per second steps by 5 frames, so 3 to 40 gives 3, 8, 13 and so on up to 38,
    // eight files. At 25 per second the step is 2.4 and 0 to 10 gives 0, 2.4, 4.8, 7.2 and 9.6,
    // five files. A range of one frame still gives one file.
    const Case cases[] = {{30.0f, 8, 0, 29, 15}, {25.0f, 3, 0, 10, 5}, {24.0f, 2, 5, 5, 1},
                          {12.0f, 4, 3, 40, 8},  {29.97f, 5, 0, 59, 30}, {60.0f, 8, 2, 9, 8}};
    // Gives each case its own base name, Run0, Run1 and on, because the files of earlier cases
    // stay in the same folder.
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " fps, " << c.subFrames << " sub-frames, " << c.from << "-"
                                        << c.to);
        EXPECT_EQ(ExportOutputFrameCount(c.from, c.to, c.rate), c.files) << "the frames an export writes";
        ExportSettings s;
        s.mExportToMedia = 1;
        s.baseFileName = dir.filePath(QStringLiteral("Run%1").arg(run++));
        s.extension = QStringLiteral(".png");
        s.osFileType = platform::fourCharCode("PNGf");
        s.maxCifreInCounter = 3;
        s.movieSize = QSize(16, 12);
        s.exportFPS = c.rate;
        s.motionBlurFrames = c.subFrames;
        s.exportFromFrameAbs = c.from;
        s.exportToFrameAbs = c.to;
        // The monitor serves the whole test, so the frames of the case before are dropped to keep
        // the count below about this case.
        monitor.frames.clear();
        ASSERT_TRUE(mMain->RunExport(s));
        ASSERT_TRUE(waitForEnd());
        expectRestored();
        const QStringList files =
            QDir(dir.path()).entryList({QFileInfo(s.baseFileName).fileName() + QStringLiteral("_*.png")}, QDir::Files,
                                       QDir::Name);
        EXPECT_EQ(files.size(), c.files);
        EXPECT_EQ(int(monitor.frames.size()), c.files) << "frames reported to the monitor";
        if (!files.isEmpty()) {
            // Sorted by name, the first file carries the number of the range's first frame. The
            // fourth case starts at 3 and has three digits, so its first file is Run3_003.png.
            EXPECT_EQ(files.front(), QStringLiteral("%1_%2.png").arg(QFileInfo(s.baseFileName).fileName())
                                         .arg(c.from, 3, 10, QLatin1Char('0')));
        }
    }
}

// Both cases fail before a picture is drawn, one for want of a path and one because the folder
// refuses the file. The user gets a single alert with the error number, and the editor must come
// back as after a successful export.
TEST_F(ExportCommandsTest, FailuresAlertAndPutEverythingBack)
{
    // Root may write into a read-only folder regardless of its mode, so the second case would not
    // fail in a test run as root without this.
    testsupport::ScopedNoFileOverride noOverride;
    ASSERT_TRUE(noOverride.active());
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    // Mode 0555 allows listing and entering the folder but not creating a file in it. Listing is
    // still needed for the check at the end.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    struct Case {
        const char* name;
        QString path;
        int code;
    };
    // The four views are on: the export takes them off and gives them back.
    mMain->Choose4Views(nullptr);
    ASSERT_TRUE(gFourViewsLayout);
    const Case cases[] = {
        {"no file name", QString(), -101},
        {"a read-only folder", locked + QStringLiteral("/movie.mov"), EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Alerts pile up in the scripted services, so the ones from the previous case are cleared
        // before exactly one is expected.
        mUi->alerts.clear();
        mUi->expectAlerts(1);
        monitor.frames.clear();
        // The movie is opened while the export prepares: the export may
        // have started, and ends with the alert before any frame.
        mMain->RunExport(movieSettings(c.path, platform::fourCharCode("avc1"), QSize(64, 48), 30.0f, 0, 30));
        ASSERT_TRUE(waitForEnd());
        EXPECT_TRUE(monitor.frames.empty()) << "no frame was drawn";
        ASSERT_EQ(mUi->alerts.size(), 1u);
        EXPECT_EQ(mUi->alerts.front().title, QStringLiteral("Export Movie Error:"));
        EXPECT_EQ(mUi->alerts.front().message,
                  QStringLiteral("Cannot export to a movie because an error %1 occurred.").arg(c.code));
        expectRestored();
        // The layout has to be back after each failure, as the next case starts from it.
        EXPECT_TRUE(gFourViewsLayout);
    }
    EXPECT_TRUE(QDir(locked).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "no temporaries";
    ::chmod(QFile::encodeName(locked).constData(), 0755);
}

// A sound sprite made as the user makes one (its file imported), exported
// into a lossless movie: its tone is in the PCM track at the sprite's
// volume, from the sprite's start; at volume 0 the movie has no sound.
TEST_F(ExportCommandsTest, ASoundSpriteIsInTheTrackAtItsVolumeFromItsStart)
{
    // The source is a constant 0.5, so the peak in a window is the level itself wherever the
    // window lies. It lasts two seconds, longer than the one-second movie, so the sound does not
    // run out first.
    const QString tone =
        exporttest::writeToneWav(dir.filePath(QStringLiteral("tone.wav")), 2.0, [](int64_t) { return 0.5; });
    ASSERT_FALSE(tone.isEmpty());
    GVTreeNode* item = mMain->mObjectFactory()->NewSong(tone);
    ASSERT_TRUE(item && item->mSpriteOfItem());
    // Importing gives a tree node, and the timing and the volume belong to the sprite behind it.
    GVSprite* song = item->mSpriteOfItem();
    // The movie's sample windows, in seconds.
    const auto levelBetween = [](const std::vector<float>& samples, qint64 got, double from, double to) {
        // The samples are interleaved in pairs, so 2 * i is the first channel of moment i. The
        // bound on got keeps the loop within what was really read, since the rest of the buffer is
        // still zero.
        float peak = 0.0f;
        for (qint64 i = qint64(from * exporttest::kToneRate); i < qint64(to * exporttest::kToneRate) && i < got; ++i)
            peak = std::max(peak, std::fabs(samples[size_t(2 * i)]));
        return double(peak);
    };
    struct Case {
        float volume;
        int start; // frame, 60 a second
        double before, after; // levels before and after 0.5 s; < 0: no sound at all
    };
    // A volume of 256 stands for full level, so the 0.5 tone at 200 comes out at 0.5 x 200 / 256 =
    // 0.39.
    const double level = 0.5 * 200 / 256;
    // Starting at frame 30 of 60 a second puts the tone's beginning at 0.5 s: silence in the first
    // window and full level in the second. With volume 0 the movie gets no audio track at all,
    // which the negative levels stand for.
    for (const Case c : {Case{200, 0, level, level}, Case{200, 30, 0.0, level}, Case{0, 0, -1, -1}}) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " from frame " << c.start);
        song->SetTiming(GVSprite::kTagStart, float(c.start));
        ASSERT_EQ(song->start(), float(c.start));
        song->SetTimeParameter(GVGLSong::kVolumeParameter, c.volume);
        // Volume and start are both in the name, so the two cases at volume 200 do not write to
        // the same file.
        const QString path = dir.filePath(QStringLiteral("song%1-%2.mov").arg(int(c.volume)).arg(c.start));
        ASSERT_TRUE(mMain->RunExport(movieSettings(path, platform::fourCharCode("png "), QSize(64, 48), 30.0f, 0, 59)));
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(clock()->mPlayBackTime(), 17) << "the play head is back";
        const QJsonObject probed = probe(path);
        ASSERT_EQ(streamCount(probed, QStringLiteral("audio")), c.before < 0 ? 0 : 1);
        if (c.before < 0)
            continue;
        EXPECT_EQ(streamOfType(probed, QStringLiteral("audio")).value(QStringLiteral("codec_name")).toString(),
                  QStringLiteral("pcm_s16le"));
        platform::MediaError error;
        auto reader = platform::MovieReader::open(path, &error, platform::MovieReader::Audio);
        ASSERT_TRUE(reader) << error.message.toStdString();
        platform::AudioFormat format;
        ASSERT_TRUE(reader->setAudioFormat(format));
        // Room for one second of two-channel sound, as long as the movie.
        std::vector<float> samples(size_t(exporttest::kToneRate) * 2);
        const qint64 got = reader->readAudio(samples.data(), exporttest::kToneRate, &error);
        EXPECT_GE(got, exporttest::kToneRate - 1000);
        // The windows keep 0.05 s away from the movie's ends and from the boundary at 0.5 s, so a
        // small shift at an edge does not disturb the levels.
        EXPECT_NEAR(levelBetween(samples, got, 0.05, 0.45), c.before, 0.02 * level + 0.002);
        EXPECT_NEAR(levelBetween(samples, got, 0.55, 0.95), c.after, 0.02 * level);
    }
}

// The length of the sound has to follow the pictures and not the timeline range or the sub-frames.
// Five pictures at 25 per second last 0.2 s, while the eleven timeline frames from 0 to 10 cover
// only 11 / 60 = 0.183 s.
TEST_F(ExportCommandsTest, TheSoundLastsAsLongAsThePicturesWithSubFrames)
{
    const QString tone =
        exporttest::writeToneWav(dir.filePath(QStringLiteral("tone.wav")), 2.0, [](int64_t) { return 0.5; });
    ASSERT_FALSE(tone.isEmpty());
    GVTreeNode* item = mMain->mObjectFactory()->NewSong(tone);
    ASSERT_TRUE(item && item->mSpriteOfItem());
    GVSprite* song = item->mSpriteOfItem();
    song->SetTiming(GVSprite::kTagStart, 0.0f);
    ASSERT_EQ(song->start(), 0.0f);
    song->SetTimeParameter(GVGLSong::kVolumeParameter, 200.0f);
    // Frames 0-10 at 25 per second are 5 pictures (0, 2.4, ... 9.6), shown
    // for 0.2 s: the sound runs as long, at its volume to the very end.
    ExportSettings s = movieSettings(dir.filePath(QStringLiteral("blurred.mov")), platform::fourCharCode("png "),
                                     QSize(32, 24), 25.0f, 0, 10);
    s.motionBlurFrames = 3;
    ASSERT_TRUE(mMain->RunExport(s));
    ASSERT_TRUE(waitForEnd());
    expectRestored();
    const QJsonObject probed = probe(s.moviePath, true);
    EXPECT_EQ(videoPts(probed).size(), 5u);
    ASSERT_EQ(streamCount(probed, QStringLiteral("audio")), 1);
    platform::MediaError error;
    auto reader = platform::MovieReader::open(s.moviePath, &error, platform::MovieReader::Audio);
    ASSERT_TRUE(reader) << error.message.toStdString();
    platform::AudioFormat format;
    ASSERT_TRUE(reader->setAudioFormat(format));
    std::vector<float> samples(size_t(exporttest::kToneRate) * 2);
    const qint64 got = reader->readAudio(samples.data(), exporttest::kToneRate, &error);
    // The tolerance of 5 ms is narrower than the 17 ms between 0.2 s and 0.183 s, so sound cut to
    // the timeline range would fail.
    EXPECT_NEAR(double(got), 0.2 * exporttest::kToneRate, 0.005 * exporttest::kToneRate);
    const double level = 0.5 * 200 / 256;
    // Each window is 8 ms long. The last one, 0.19 to 0.198 s, lies beyond 0.183 s and just before
    // the end, where a track padded with silence would show.
    for (const double at : {0.05, 0.15, 0.19}) {
        float peak = 0.0f;
        for (qint64 i = qint64(at * exporttest::kToneRate); i < qint64((at + 0.008) * exporttest::kToneRate) && i < got;
             ++i)
            peak = std::max(peak, std::fabs(samples[size_t(2 * i)]));
        EXPECT_NEAR(peak, level, 0.02 * level) << "at " << at << " s";
    }
}

// A movie used as the stage background brings its own sound, and its volume decides whether the
// export has an audio track.
TEST_F(ExportCommandsTest, TheBackgroundMovieSoundIsInTheTrack)
{
    mediatest::MovieRecipe recipe;
    recipe.frames = 20;
    recipe.audioCodec = QStringLiteral("aac");
    const QString clip = dir.filePath(QStringLiteral("clip.mov"));
    QString why;
    ASSERT_TRUE(mediatest::writeMovie(clip, recipe, &why)) << why.toStdString();
    struct Case {
        double volume;
        bool sound;
    };
    for (const Case c : {Case{200.0, true}, Case{0.0, false}}) {
        SCOPED_TRACE(c.volume);
        mMain->oBackgroundObj()->SetBackgroundWithDict(
            platform::Dict{{"mapPath", platform::Value(clip)}, {"movieVolume", platform::Value(c.volume)}}, doc());
        // Makes sure the clip was taken as a movie. A still background would have no sound either,
        // and the case with volume 0 would then prove nothing.
        ASSERT_TRUE(mMain->oBackgroundObj()->IsTextureMovie());
        // At volume 0 there is no soundtrack to hand over, so the track is left out and not
        // written as silence.
        EXPECT_EQ(mMain->GetBackgroundSoundtrack().has_value(), c.sound);
        const QString path = dir.filePath(QStringLiteral("sound%1.mov").arg(int(c.volume)));
        ASSERT_TRUE(mMain->RunExport(movieSettings(path, platform::fourCharCode("png "), QSize(64, 48), 30.0f, 0, 59)));
        ASSERT_TRUE(waitForEnd());
        expectRestored();
        const QJsonObject probed = probe(path);
        ASSERT_EQ(streamCount(probed, QStringLiteral("audio")), c.sound ? 1 : 0);
        if (!c.sound)
            continue;
        EXPECT_EQ(streamOfType(probed, QStringLiteral("audio")).value(QStringLiteral("codec_name")).toString(),
                  QStringLiteral("pcm_s16le"));
        // The tone is there, at the background's volume, for the movie's second.
        platform::MediaError error;
        auto reader = platform::MovieReader::open(path, &error, platform::MovieReader::Audio);
        ASSERT_TRUE(reader) << error.message.toStdString();
        platform::AudioFormat format;
        ASSERT_TRUE(reader->setAudioFormat(format));
        std::vector<float> samples(size_t(48000) * 2);
        const qint64 got = reader->readAudio(samples.data(), 48000, &error);
        EXPECT_GE(got, 47000);
        float peak = 0.0f;
        // Starts 2400 samples in, which is 0.05 s at 48000 a second, so the level is not judged by
        // the very beginning. Index 2 * i again picks the first channel.
        for (qint64 i = 2400; i < got; ++i)
            peak = std::max(peak, std::fabs(samples[size_t(2 * i)]));
        // The check is for sound well above silence, not for an exact level.
        EXPECT_GT(peak, 0.05f);
    }
}

// Runs both menu commands without touching a field: the settings come from the preferences and the
// path from the scripted save panel.
TEST_F(ExportCommandsTest, TheCommandsTakeThePreferencesAndTheSavePanel)
{
    rememberMovieAnswers(QSize(64, 48), std::pair{3, 8});
    platform::Dict& prefs = mMain->oPrefObj()->mPrefDict();
    prefs[QStringLiteral("exportMovieFPS")] = 60.0;
    prefs[QStringLiteral("exportFrameWidth")] = 32;
    prefs[QStringLiteral("exportFrameHeight")] = 24;
    prefs[QStringLiteral("exportFrameWhichFrames")] = 0; // the frame under the play head
    prefs[QStringLiteral("exportFrameFPS")] = 60.0;
    prefs[QStringLiteral("exportFrameFormat")] = QStringLiteral("PNG");
    const QString movie = dir.filePath(QStringLiteral("menu.mov"));
    // Answers are queued and taken one per panel, so each command below is preceded by its own.
    mUi->savePanelAnswers.push_back(movie);
    mMain->ExportMovie();
    ASSERT_TRUE(waitForEnd());
    expectRestored();
    // The range 3 to 8 at 60 per second is six frames.
    EXPECT_EQ(readBackFrames(movie, 6).size(), 6u);
    EXPECT_EQ(streamOfType(probe(movie), QStringLiteral("video")).value(QStringLiteral("width")).toInt(), 64);

    mUi->savePanelAnswers.push_back(dir.filePath(QStringLiteral("Still")));
    mMain->ExportPicture();
    ASSERT_TRUE(waitForEnd());
    expectRestored();
    // With the choice 0 a single picture is made, and its number is the play head's frame, 17.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Still_17.png"))));
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("Still_17.png"))).size(), QSize(32, 24));

    // Cancelling the save panel exports nothing and changes nothing.
    mUi->savePanelAnswers.push_back(QString());
    mMain->ExportMovie();
    // The empty answer counts as Cancel, and no export object may be created for it.
    EXPECT_EQ(mMain->exportAnimation(), nullptr);
    expectRestored();
}

// ----- the panels, as a user meets them

namespace {

// Goes through real key events so that the field reacts as it does to a person typing. The old
// text is selected and removed first, or the new one would be added to it.
void typeInto(QWidget* accessory, const char* name, const QString& text)
{
    auto* field = accessory->findChild<QLineEdit*>(QLatin1String(name));
    ASSERT_NE(field, nullptr) << name;
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

void clickRadio(QWidget* accessory, int tag)
{
    auto* radio = accessory->findChild<QAbstractButton*>(QStringLiteral("radio%1").arg(tag));
    ASSERT_NE(radio, nullptr) << tag;
    // The click lands near the left edge, on the button's mark, because the widget may be wider
    // than its label and ignore a click on the empty part.
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
}

// Looks for a window by object name and gives null when none is visible, so the tests use it both
// to find the monitor and to show that it has gone. A window that exists but is hidden does not
// count.
QWidget* visibleTopLevel(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

// The real save panels, as the menu commands show them: the button reads
// "Export" and the name offered is the document's as the stage window
// shows it ("Untitled" until it is saved).
TEST_F(ExportCommandsTest, TheRealPanelsOfferTheDocumentsNameAndAnExportButton)
{
    struct Seen {
        QString title, fileName;
        QStringList buttons;
    };
    // The command blocks in the panel's own event loop until the panel closes, so the look at the
    // panel is queued first and runs inside that loop. It reads the texts and then rejects the
    // panel, which lets trigger return. The local result is filled by reference and is still alive
    // at that point.
    const auto runPanel = [&](int command) {
        Seen seen;
        QTimer::singleShot(0, [&] {
            auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(panel, nullptr) << "the save panel is up";
            seen.title = panel->windowTitle();
            if (auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                seen.fileName = name->text();
            if (auto* box = panel->findChild<QDialogButtonBox*>())
                for (QAbstractButton* b : box->buttons())
                    seen.buttons << b->text();
            // Closing the panel as Cancel ends the modal loop, and nothing is exported.
            panel->reject();
        });
        trigger(command, true);
        return seen;
    };
    // The program's own panels, not the scripted ones.
    platform::UiServices::setInstance(nullptr);
    const Seen movie = runPanel(2009);
    const Seen pictures = runPanel(2012);
    // The name is offered without folder or extension, so this path turns into "Walk Cycle
    // Movie.mov".
    mMain->SetDocumentState(mScratch.file("Walk Cycle/Walk Cycle.anm"), true, true, false);
    const Seen named = runPanel(2009);
    // The scripted services come back before the checks, so whatever follows no longer opens real
    // dialogs.
    platform::UiServices::setInstance(mUi.get());

    EXPECT_EQ(movie.title, QStringLiteral("Export Movie"));
    EXPECT_EQ(movie.fileName, QStringLiteral("Untitled Movie.mov"));
    EXPECT_TRUE(movie.buttons.contains(QStringLiteral("Export"))) << movie.buttons.join(u',').toStdString();
    // Qt's standard button is spelled with or without the mnemonic sign, so both forms are ruled
    // out.
    EXPECT_FALSE(movie.buttons.contains(QStringLiteral("&Save")) || movie.buttons.contains(QStringLiteral("Save")));
    EXPECT_EQ(pictures.title, QStringLiteral("Export Frame"));
    // The picture name has no extension, since the number and the format's extension are added on
    // export, as in Still_17.png.
    EXPECT_EQ(pictures.fileName, QStringLiteral("Untitled"));
    EXPECT_TRUE(pictures.buttons.contains(QStringLiteral("Export"))) << pictures.buttons.join(u',').toStdString();
    EXPECT_EQ(named.fileName, QStringLiteral("Walk Cycle Movie.mov"));
    EXPECT_EQ(mMain->exportAnimation(), nullptr) << "cancelled: nothing exported";
    expectRestored();
}

// Plays a whole session at the panel: opened by its shortcut, refused once for a width of 0,
// corrected, accepted and exported. The typed values must then be found in the movie and in the
// preferences.
TEST_F(ExportCommandsTest, ExportMovieFromCtrlEWithTypedFields)
{
    GVStageWindow* window = mMain->oStageWindow();
    window->show();
    window->raise();
    window->activateWindow();
    // A shortcut needs an active window. This makes Qt treat the stage window as active even if no
    // window manager answers the request above.
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    // Counts the presses of Export. The accessory callback runs once per press and types 0 the
    // first time and 96 the second.
    int attempt = 0;
    mUi->onPanelAccessory = [&](QWidget* accessory) {
        // The first press of Export has a width of 0: refused, the panel stays.
        typeInto(accessory, "exportMovieWidthField", attempt++ == 0 ? QStringLiteral("0") : QStringLiteral("96"));
        typeInto(accessory, "exportMovieHeightField", QStringLiteral("64"));
        clickRadio(accessory, 2);
        typeInto(accessory, "exportMovieFromField", QStringLiteral("0"));
        typeInto(accessory, "exportMovieToField", QStringLiteral("29"));
        auto* duration = accessory->findChild<QLabel*>(QStringLiteral("exportMovieDurationLabel"));
        ASSERT_NE(duration, nullptr);
        // From frame 0 to frame 29 is 29 / 60 = 0.48 s; the label gives hundredths of a second
        // after the point.
        EXPECT_EQ(duration->text(), QStringLiteral("Duration: 00:00.48 mm:ss"));
    };
    const QString movie = dir.filePath(QStringLiteral("typed.mov"));
    // Two answers for one panel: the first press is refused and uses one up, and the second press
    // needs another.
    mUi->savePanelAnswers = {movie, movie};
    mUi->expectAlerts(1);
    QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(mUi->savePanels.size(), 1u) << "Ctrl+E opens the movie panel";
    EXPECT_EQ(mUi->savePanels[0].title, QStringLiteral("Export Movie"));
    EXPECT_EQ(mUi->savePanelRefusals, 1);
    EXPECT_EQ(alertTitles(), QStringList{QStringLiteral("Set Width:")});
    ASSERT_TRUE(waitForEnd());
    expectRestored();
    const QJsonObject video = streamOfType(probe(movie), QStringLiteral("video"));
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), 96);
    EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), 64);
    // Thirty frames for the range 0 to 29 mean one per timeline frame, since the rate was left
    // alone.
    EXPECT_EQ(readBackFrames(movie, 30).size(), 30u);
    // What was typed is remembered.
    const platform::Dict& prefs = mMain->oPrefObj()->mPrefDict();
    EXPECT_EQ(platform::dictGet(prefs, QStringLiteral("exportMovieWidth")).intValue(), 96);
    EXPECT_EQ(platform::dictGet(prefs, QStringLiteral("exportMovieToFrame")).intValue(), 29);
    EXPECT_EQ(platform::dictGet(prefs, QStringLiteral("exportMovieLastFolderChosen")).toString(), dir.path());
}

// The panel is filled in by its controls and the number of files it promises is compared with what
// ends up on disk.
TEST_F(ExportCommandsTest, ExportPicturesFromTheFileMenuMakesAJpegSeries)
{
    mUi->onPanelAccessory = [&](QWidget* accessory) {
        typeInto(accessory, "exportPictureWidthField", QStringLiteral("48"));
        typeInto(accessory, "exportPictureHeightField", QStringLiteral("32"));
        clickRadio(accessory, 2);
        typeInto(accessory, "exportPictureFromField", QStringLiteral("0"));
        typeInto(accessory, "exportPictureToField", QStringLiteral("29"));
        auto* rate = accessory->findChild<QComboBox*>(QStringLiteral("exportPictureFramesPerSecondPopUp"));
        auto* format = accessory->findChild<QComboBox*>(QStringLiteral("exportPicturePopUpFormat"));
        ASSERT_TRUE(rate && format);
        rate->setCurrentIndex(rate->findText(QStringLiteral("30")));
        // Setting the index in code does not emit activated, which Qt sends for a user's choice,
        // so the signal is sent by hand to make the panel take the new rate.
        rate->activated(rate->currentIndex());
        format->setCurrentIndex(format->findText(QStringLiteral("JPG")));
        // Several sub-frames: the count below is still exactly what is written.
        auto* blur = accessory->findChild<QComboBox*>(QStringLiteral("exportPictureMotionBlurFramesPopUp"));
        ASSERT_TRUE(blur && blur->isEnabled());
        blur->setCurrentIndex(blur->findData(8));
        auto* count = accessory->findChild<QLabel*>(QStringLiteral("exportPictureTotFramesField"));
        ASSERT_NE(count, nullptr);
        // Frames 0 to 29 at 30 per second step by two, 0 to 28, which makes 15. The eight
        // sub-frames do not multiply it.
        EXPECT_EQ(count->text(), QStringLiteral("Files to export: 15"));
    };
    mUi->savePanelAnswers.push_back(dir.filePath(QStringLiteral("Seq")));
    trigger(2012, true);
    ASSERT_EQ(mUi->savePanels.size(), 1u);
    EXPECT_EQ(mUi->savePanels[0].title, QStringLiteral("Export Frame"));
    ASSERT_TRUE(waitForEnd());
    expectRestored();
    const QStringList jpegs = QDir(dir.path()).entryList({QStringLiteral("Seq*.jpg")}, QDir::Files, QDir::Name);
    ASSERT_EQ(jpegs.size(), 15);
    for (const QString& name : jpegs) {
        // The reader opens the file itself, so a picture of another kind under a .jpg name would
        // be noticed.
        QImageReader reader(dir.filePath(name));
        EXPECT_EQ(reader.format(), QByteArray("jpeg")) << name.toStdString();
        EXPECT_EQ(reader.size(), QSize(48, 32)) << name.toStdString();
    }
}

// Opens the movie and the picture panel twice, cancelled and accepted, and checks the stage at
// three moments: while the panel is up, while an export runs, and afterwards. The checks during
// the panel sit in the accessory callback because the command does not return until the panel
// closes.
TEST_F(ExportCommandsTest, TheStageStepsAsideWhileTheSavePanelIsUp)
{
    GVStageWindow* window = mMain->oStageWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Asking also requests a redraw, so a false answer means the clock stays stopped even when it
    // is told to draw.
    const auto rendering = [&] { return clockRenders(); };
    ASSERT_TRUE(rendering());
    // Kept because hiding and showing a window may move or resize it.
    const QRect geometry = window->geometry();
    platform::Dict& prefs = mMain->oPrefObj()->mPrefDict();
    for (const char* kind : {"exportMovie", "exportFrame"}) {
        prefs[QStringLiteral("%1Width").arg(QLatin1String(kind))] = 32;
        prefs[QStringLiteral("%1Height").arg(QLatin1String(kind))] = 24;
        prefs[QStringLiteral("%1WhichFrames").arg(QLatin1String(kind))] = 2;
        prefs[QStringLiteral("%1FromFrame").arg(QLatin1String(kind))] = 0;
        prefs[QStringLiteral("%1ToFrame").arg(QLatin1String(kind))] = 5;
        prefs[QStringLiteral("%1FPS").arg(QLatin1String(kind))] = 60.0;
    }
    prefs[QStringLiteral("exportFrameFormat")] = QStringLiteral("PNG");
    int panels = 0;
    // Colours in a picture: one when nothing was drawn.
    const auto colours = [](const QImage& image) {
        // A picture that was never drawn into has a single colour, so more than one shows that
        // something was rendered.
        QSet<QRgb> seen;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                seen.insert(image.pixel(x, y));
        return seen.size();
    };
    // Set anew for each case and read by the callback below, so that one panel of the four opens
    // the motion blur editor.
    bool preview = false;
    int previews = 0;
    mUi->onModal = [&](QDialog* d) {
        auto* editor = dynamic_cast<ANExportEditMotionBlur*>(d);
        ASSERT_NE(editor, nullptr);
        ++previews;
        EXPECT_GT(colours(editor->previewImage()), 1) << "the editor previews the stage while the window is hidden";
    };
    mUi->onPanelAccessory = [&](QWidget* accessory) {
        ++panels;
        EXPECT_FALSE(window->isVisible()) << "the stage window is hidden while the panel is up";
        EXPECT_FALSE(rendering()) << "the clock's render timer is stopped while the panel is up";
        if (!preview)
            return;
        auto* rate = accessory->findChild<QComboBox*>(QStringLiteral("exportPictureFramesPerSecondPopUp"));
        auto* blur = accessory->findChild<QComboBox*>(QStringLiteral("exportPictureMotionBlurFramesPopUp"));
        auto* edit = accessory->findChild<QPushButton*>(QStringLiteral("exportPictureMotionBlurEditBtn"));
        ASSERT_TRUE(rate && blur && edit);
        rate->setCurrentIndex(rate->findText(QStringLiteral("30")));
        rate->activated(rate->currentIndex());
        blur->setCurrentIndex(blur->findData(2));
        // Opens the editor as a modal dialog, which runs the onModal callback above before the
        // click returns.
        QTest::mouseClick(edit, Qt::LeftButton);
    };
    struct Case {
        int command;     // 2009 movie, 2012 pictures
        QString answer;  // empty: Cancel
    };
    const Case cases[] = {{2009, {}},
                          {2012, {}},
                          {2009, dir.filePath(QStringLiteral("aside.mov"))},
                          {2012, dir.filePath(QStringLiteral("Aside"))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << (c.answer.isEmpty() ? " cancelled" : " accepted"));
        const int before = panels;
        // The cancelled picture panel previews the motion blur first.
        preview = c.command == 2012 && c.answer.isEmpty();
        mUi->savePanelAnswers.push_back(c.answer);
        trigger(c.command, true);
        EXPECT_EQ(panels, before + 1);
        // When accepted, trigger returns with the export still under way. The window therefore
        // stays hidden until the end, whereas after Cancel it is back at once.
        if (!c.answer.isEmpty()) {
            ASSERT_NE(mMain->exportAnimation(), nullptr) << "the export runs";
            EXPECT_FALSE(window->isVisible()) << "the monitor shows the export instead";
            EXPECT_FALSE(rendering()) << "the export drives the drawing";
            ASSERT_TRUE(waitForEnd());
        } else {
            EXPECT_EQ(mMain->exportAnimation(), nullptr);
        }
        EXPECT_TRUE(window->isVisible()) << "the stage window is back";
        EXPECT_TRUE(rendering()) << "the clock renders again";
        EXPECT_EQ(window->geometry(), geometry);
        EXPECT_EQ(clock()->mPlayBackTime(), 17);
    }
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("aside.mov"))));
    const QStringList pictures = QDir(dir.path()).entryList({QStringLiteral("Aside_*.png")}, QDir::Files, QDir::Name);
    // Frames 0 to 5 at 60 per second are six pictures. The rate of 30 picked in the cancelled
    // panel was not kept, as it would have given three.
    ASSERT_EQ(pictures.size(), 6);
    EXPECT_GT(colours(QImage(dir.filePath(pictures.front()))), 1) << "the hidden stage still renders the frames";
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(mUi->alerts.empty());
}

// A second export must not start on top of a running one, either from the menu or by calling the
// commands directly.
TEST_F(ExportCommandsTest, CommandsAreOnWithADocumentAndOffWhileExporting)
{
    QAction* movieItem = mMain->menuItemWithTag(2009);
    QAction* pictureItem = mMain->menuItemWithTag(2012);
    ASSERT_TRUE(movieItem && pictureItem);
    EXPECT_TRUE(mMain->validateMenuItem(movieItem));
    EXPECT_TRUE(mMain->validateMenuItem(pictureItem));
    ASSERT_TRUE(mMain->RunExport(movieSettings(dir.filePath(QStringLiteral("busy.mov")), platform::fourCharCode("png "),
                                               QSize(32, 24), 60.0f, 0, 20)));
    // RunExport has returned but the event loop has not turned since, so the export is certainly
    // still under way here.
    EXPECT_FALSE(mMain->validateMenuItem(movieItem));
    EXPECT_FALSE(mMain->validateMenuItem(pictureItem));
    // Chosen anyway, they open no panel.
    mMain->ExportMovie();
    mMain->ExportPicture();
    // Refused before the panel opens, so no answer had to be queued for them.
    EXPECT_TRUE(mUi->savePanels.empty());
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(mMain->validateMenuItem(movieItem));
}

// The path is accepted by the panel and fails when the movie is opened, so the stage has been
// hidden for the panel by then and has to be put back after the alert.
TEST_F(ExportCommandsTest, WriterFailureFromThePanelRestoresEverything)
{
    // Remembered because an export works on the document's timeline, and its length must not stay
    // changed after a failure.
    const int endTime = doc()->mEndTime();
    mUi->savePanelAnswers.push_back(dir.filePath(QStringLiteral("no such folder/clip.mov")));
    mUi->expectAlerts(1);
    trigger(2009, true);
    waitForEnd();
    EXPECT_EQ(alertTitles(), QStringList{QStringLiteral("Export Movie Error:")});
    expectRestored();
    EXPECT_EQ(doc()->mEndTime(), endTime);
    // The missing folder has not been created on the way, and no partial file is left beside it.
    EXPECT_TRUE(entries().isEmpty());
}

// A movie that cannot be written says which and why after the code's
// message: a folder that is missing or is a file, and a disk that stops
// taking bytes in the middle (here a file size limit, as a full disk does
// with "No space left on device").
TEST_F(ExportCommandsTest, AMovieThatCannotBeWrittenSaysWhichAndWhy)
{
    testsupport::writeFile(dir.filePath(QStringLiteral("plain.txt")), "x");
    // As a user sees it: a folder without write permission refuses root too.
    testsupport::ScopedNoFileOverride asAUser;
    ASSERT_TRUE(asAUser.active());
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    struct Case {
        const char* what;
        QString path;
        int code;
        rlim_t sizeLimit; // 0: none
    };
    // Opening the file fails in the first three cases, each with its own system error. In the last
    // one the file opens and a later write fails, once it would grow past 4096 bytes.
    const Case cases[] = {
        {"read-only folder", locked + QStringLiteral("/clip.mov"), EACCES, 0},
        {"missing folder", dir.filePath(QStringLiteral("no such folder/clip.mov")), ENOENT, 0},
        {"file for a folder", dir.filePath(QStringLiteral("plain.txt/clip.mov")), ENOTDIR, 0},
        {"full disk", dir.filePath(QStringLiteral("full.mov")), EFBIG, 4096},
    };
    // With 121 frames at 320 x 240 the movie needs more than the 4096 bytes allowed, so the limit
    // is met in the middle of the work.
    doc()->setMEndTime(120);
    rememberMovieAnswers(QSize(320, 240));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mUi->alerts.clear();
        mUi->expectAlerts(1);
        mUi->savePanelAnswers.push_back(c.path);
        struct sigaction ignore {}, previous {};
        rlimit old{};
        if (c.sizeLimit) {
            // A write beyond the size limit raises SIGXFSZ, which by default ends the process.
            // With the signal ignored, the write fails with EFBIG instead, an error the exporter
            // can report.
            ignore.sa_handler = SIG_IGN;
            ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
            rlimit small = old;
            // Only the soft limit is lowered. The hard one stays as it was, so the old value can
            // be set again without privileges.
            small.rlim_cur = c.sizeLimit;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        trigger(2009, true);
        // The result is kept and asserted further down, because a failed ASSERT leaves the
        // function at once and the process would keep the small limit and the ignored signal.
        const bool ended = waitForEnd();
        if (c.sizeLimit) {
            // The limit goes back first, while the signal is still ignored, so no write can meet
            // the limit with the default action in force.
            setrlimit(RLIMIT_FSIZE, &old);
            sigaction(SIGXFSZ, &previous, nullptr);
        }
        ASSERT_TRUE(ended);
        ASSERT_EQ(alertTitles(), QStringList{QStringLiteral("Export Movie Error:")});
        EXPECT_EQ(mUi->alerts[0].message, QStringLiteral("Cannot export to a movie because an error %1 occurred.").arg(c.code));
        // The reason names the full path and the system's text for the same error number that the
        // message shows.
        EXPECT_EQ(mUi->alerts[0].reason.toStdString(),
                  QStringLiteral("The movie \"%1\" could not be written: %2.")
                      .arg(c.path, QString::fromLocal8Bit(strerror(c.code)))
                      .toStdString());
        expectRestored();
        // After the full disk case this means that the part already written was removed as well.
        EXPECT_FALSE(QFileInfo::exists(c.path));
    }
    EXPECT_TRUE(QDir(locked).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("locked"), QStringLiteral("plain.txt")})) << "no temporary is left";
}

// The next panel opens in the last folder chosen. A place typed into a
// file or into a folder that does not exist names no folder: the export
// fails with its alert and the folder remembered before stays.
TEST_F(ExportCommandsTest, AFailedExportIntoABadPlaceKeepsTheLastFolder)
{
    doc()->setMEndTime(20);
    rememberMovieAnswers(QSize(64, 48));
    testsupport::writeFile(dir.filePath(QStringLiteral("chart.txt")), "1\t2\n");
    const platform::Dict& prefs = mMain->oPrefObj()->mPrefDict();
    // Reads through a reference to the live preferences, so each call gives the folder as it is at
    // that moment.
    const auto remembered = [&prefs] {
        return platform::dictGet(prefs, QStringLiteral("exportMovieLastFolderChosen")).toString();
    };
    mUi->savePanelAnswers.push_back(dir.filePath(QStringLiteral("good.mov")));
    trigger(2009, true);
    ASSERT_TRUE(waitForEnd());
    ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("good.mov"))));
    // A successful export sets the folder. The two failures below are compared with this value.
    ASSERT_EQ(remembered(), dir.path());
    // The first place uses an existing file as a folder and the second a folder that does not
    // exist.
    for (const char* place : {"chart.txt/x.mov", "no such folder/x.mov"}) {
        SCOPED_TRACE(place);
        mUi->alerts.clear();
        mUi->expectAlerts(1);
        mUi->savePanelAnswers.push_back(dir.filePath(QLatin1String(place)));
        trigger(2009, true);
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(alertTitles(), QStringList{QStringLiteral("Export Movie Error:")});
        EXPECT_EQ(remembered(), dir.path());
        expectRestored();
    }
    // File > Export Movie again: the panel opens in that folder.
    mUi->savePanelAnswers.push_back(QString());
    trigger(2009, true);
    ASSERT_FALSE(mUi->savePanels.empty());
    // The last entry is the panel just opened and cancelled. Those before it belong to the three
    // exports above.
    EXPECT_EQ(mUi->savePanels.back().directory, dir.path());
}

TEST_F(ExportCommandsTest, MonitorShowsTheExportAndAsksBeforeStopping)
{
    // The editor's own monitor, as a user sees it.
    mMain->setExportMonitor(nullptr);
    rememberMovieAnswers(QSize(200, 150));
    // A length of 601 frames leaves time to close the monitor twice before the export ends by
    // itself.
    doc()->setMEndTime(600);
    const QString movie = dir.filePath(QStringLiteral("stopped.mov"));
    mUi->savePanelAnswers.push_back(movie);
    trigger(2009, true);
    QWidget* window = visibleTopLevel(QStringLiteral("exportMonitorWindow"));
    ASSERT_NE(window, nullptr) << "the monitor shows the export";
    EXPECT_EQ(window->width(), 400);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Export Monitor - stopped.mov"));
    // Waits for ten steps so that there is something to keep when the export is stopped. The
    // animation and its manager are checked for null because the manager is made later, from the
    // event loop.
    ASSERT_TRUE(shelltest::waitFor(
        [&] {
            ANExportAnimation* a = mMain->exportAnimation();
            return a && a->exportManager() && a->exportManager()->ticks() >= 10;
        },
        60000));
    // With this variable set, a picture of the running monitor is saved into that folder. Without
    // it the step is skipped.
    const QString dirGrab = qEnvironmentVariable("ANIMORA_GRAB_DIR");
    if (!dirGrab.isEmpty())
        window->grab().save(dirGrab + QStringLiteral("/export-monitor-running.png"));

    // "No" keeps exporting.
    mUi->alertAnswers.push_back(platform::UiServices::AlertSecondButtonReturn);
    // Closing the window asks first. The queued answer is used up here, and the second close below
    // needs one of its own.
    window->close();
    QApplication::processEvents();
    ASSERT_NE(mMain->exportAnimation(), nullptr);
    EXPECT_TRUE(mMain->exportAnimation()->isRunning());
    EXPECT_TRUE(window->isVisible());
    // "Yes" ends it with the frames made so far.
    mUi->alertAnswers.push_back(platform::UiServices::AlertFirstButtonReturn);
    window->close();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(alertTitles(), (QStringList{QStringLiteral("Stop Exporting"), QStringLiteral("Stop Exporting")}));
    EXPECT_EQ(visibleTopLevel(QStringLiteral("exportMonitorWindow")), nullptr);
    expectRestored();
    const std::vector<qint64> pts = videoPts(probe(movie, true));
    EXPECT_GE(pts.size(), 1u);
    // The whole movie would hold 601 frames, 0 to 600, so fewer shows that the stop took effect.
    // The check above asks for at least one, so the file is still a readable movie.
    EXPECT_LT(pts.size(), 601u) << "stopped before the end";
}

// The editor's own monitor through a whole export: the frame field and the
// bar take the progress a few times a second however many frames come,
// and end on the last frame with the bar full.
TEST_F(ExportCommandsTest, TheMonitorShowsTheProgressAFewTimesASecondEndingOnTheLastFrame)
{
    mMain->setExportMonitor(nullptr);
    rememberMovieAnswers(QSize(64, 48));
    constexpr int kLast = 149;
    doc()->setMEndTime(kLast);
    mUi->savePanelAnswers.push_back(dir.filePath(QStringLiteral("progress.mov")));
    trigger(2009, true);
    QWidget* window = visibleTopLevel(QStringLiteral("exportMonitorWindow"));
    ASSERT_NE(window, nullptr);
    auto* bar = window->findChild<QProgressBar*>(QStringLiteral("exportSheetProgressBar"));
    auto* field = window->findChild<QLabel*>(QStringLiteral("exportSheetFrameField"));
    ASSERT_TRUE(bar && field);
    // What the frame field held each time the bar moved during the frames.
    struct Shown {
        qint64 atMs;
        QString text;
        int value;
        int maximum;
    };
    // Filled by the connection below and compared with the elapsed time once the export is over.
    std::vector<Shown> shown;
    QElapsedTimer clock;
    clock.start();
    // The bar is also the context object, so the connection ends with it when the monitor goes.
    // The text filter leaves out changes of the bar outside the frames, such as in the closing
    // steps.
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
        if (field->text().startsWith(QStringLiteral("Exporting Frame")))
            shown.push_back({clock.elapsed(), field->text(), value, bar->maximum()});
    });
    // What reached the screen, in order.
    QStringList drawn;
    // Records the label's text whenever it is about to be painted and skips repeats, since a label
    // may be painted again without a new text. A text that was set but replaced before a paint
    // does not appear here.
    EventWatch paints([&](QEvent* e) {
        if (e->type() == QEvent::Paint && (drawn.isEmpty() || drawn.back() != field->text()))
            drawn.push_back(field->text());
    });
    field->installEventFilter(&paints);
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(mUi->alerts.empty());
    // Limiting the display must not cost frames: the movie has all 150, from 0 to 149.
    EXPECT_EQ(videoPts(probe(dir.filePath(QStringLiteral("progress.mov")), true)).size(), size_t(kLast + 1));
    ASSERT_FALSE(shown.empty());
    // The last frame reaches the screen; after it, at most the movie's own
    // last steps ("Flattening the movie", "Done"), never an older frame.
    while (!drawn.isEmpty() && (drawn.back() == QStringLiteral("Done") || drawn.back() == QStringLiteral("Flattening the movie")))
        drawn.pop_back();
    ASSERT_FALSE(drawn.isEmpty());
    // Both places in the pattern take the same number, which gives "Exporting Frame 149 (from 0 to
    // 149)".
    EXPECT_EQ(drawn.back(), QStringLiteral("Exporting Frame %1 (from 0 to %1)").arg(kLast));
    EXPECT_EQ(shown.back().value, shown.back().maximum) << "the bar ends full";
    // Once at the start, once per interval, and the last frame at once.
    const qint64 spanMs = shown.back().atMs - shown.front().atMs;
    // One change per full interval, plus 3 for the start, the last frame and the rounding down of
    // the division. A span of ten intervals thus allows 13 changes for 150 frames.
    EXPECT_LE(shown.size(), size_t(spanMs / ANExportMonitor::kRepaintIntervalMs + 3))
        << kLast + 1 << " frames in " << spanMs << " ms";
}

// After the last frame the encoder still codes the frames it looked ahead
// at, and the file is written: meanwhile the stage is back and the editor
// takes events, and the monitor says so until the file is done (the end
// is heard through the event loop, so the loop turns at least once). An
// export asked for then waits for that file first.
TEST_F(ExportCommandsTest, TheStageIsBackWhileTheMovieIsFlattened)
{
    mMain->setExportMonitor(nullptr);
    // Large pictures give the encoder enough work to be still busy after the last frame has been
    // drawn.
    rememberMovieAnswers(QSize(1280, 720), std::pair{0, 59});
    const QString first = dir.filePath(QStringLiteral("first.mov"));
    const QString second = dir.filePath(QStringLiteral("second.mov"));
    mUi->savePanelAnswers.push_back(first);
    trigger(2009, true);
    ASSERT_NE(mMain->exportAnimation(), nullptr);
    bool sawSaving = false;
    QElapsedTimer t;
    t.start();
    // Turns the event loop by hand because the state between the last frame and the finished file
    // has to be caught while it lasts. The time limit of 300 s keeps a stuck export from hanging
    // the test.
    while (mMain->exportAnimation() && t.elapsed() < 300000) {
        if (!sawSaving && mMain->exportAnimation()->isSaving()) {
            sawSaving = true;
            // Two states differ here: the export no longer counts as running, yet its animation
            // object exists until the file is written.
            EXPECT_FALSE(ExportRunning());
            EXPECT_TRUE(mMain->oStageWindow()->isVisible()) << "the stage is back";
            QWidget* window = visibleTopLevel(QStringLiteral("exportMonitorWindow"));
            ASSERT_NE(window, nullptr) << "the monitor stays until the file is written";
            auto* field = window->findChild<QLabel*>(QStringLiteral("exportSheetFrameField"));
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->text(), QStringLiteral("Flattening the movie"));
            // The next export starts once the first file is whole.
            rememberMovieAnswers(QSize(1280, 720), std::pair{0, 9});
            mUi->savePanelAnswers.push_back(second);
            trigger(2009, true);
            // Read right after trigger returns. All 60 frames are there, so the command waited for
            // the first file before starting the second.
            EXPECT_EQ(videoPts(probe(first, true)).size(), 60u);
            ASSERT_NE(mMain->exportAnimation(), nullptr);
            // The animation object now belongs to the second export, and the outer loop goes on
            // until that one is gone too.
            EXPECT_TRUE(mMain->exportAnimation()->isRunning());
        }
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    ASSERT_EQ(mMain->exportAnimation(), nullptr);
    EXPECT_TRUE(sawSaving) << "the event loop ran while the file was written";
    EXPECT_TRUE(mUi->alerts.empty());
    // The second movie has the range 0 to 9, ten frames, so it used the answers set while the
    // first was being written.
    EXPECT_EQ(videoPts(probe(second, true)).size(), 10u);
    EXPECT_EQ(visibleTopLevel(QStringLiteral("exportMonitorWindow")), nullptr);
    expectRestored();
}

// The monitor closed and the stop question left unanswered: the export
// goes on, and when it ends first the question goes with the monitor
// (nothing is left to answer) and the movie is whole.
TEST_F(ExportCommandsTest, TheStopQuestionGoesWhenTheExportEndsFirst)
{
    mMain->setExportMonitor(nullptr);
    rememberMovieAnswers(QSize(64, 48));
    doc()->setMEndTime(40);
    const QString movie = dir.filePath(QStringLiteral("whole.mov"));
    mUi->savePanelAnswers.push_back(movie);
    trigger(2009, true);
    // Guarded, because the monitor is destroyed while close() below is still on the stack. The
    // pointer then reads as null instead of dangling.
    const QPointer<QWidget> window = visibleTopLevel(QStringLiteral("exportMonitorWindow"));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(mMain->exportAnimation(), nullptr);

    bool endedWhileAsked = false;
    // Runs while the question is up. Waiting for the end in here lets the export finish before an
    // answer is given, which is the order this test is about.
    mUi->onAlert = [&](const platform::AlertRequest&) { endedWhileAsked = waitForEnd(); };
    window->close();
    // The callback refers to a local variable and was meant for that one question, so it is taken
    // out again.
    mUi->onAlert = nullptr;
    QApplication::processEvents();

    EXPECT_TRUE(endedWhileAsked);
    ASSERT_EQ(alertTitles(), QStringList{QStringLiteral("Stop Exporting")});
    // The dismissal is the handle through which the asker can withdraw an open question. Without
    // one the question would outlive the export it is about.
    ASSERT_NE(mUi->alerts[0].dismissal, nullptr);
    EXPECT_TRUE(mUi->alerts[0].dismissal->isDismissed()) << "the question went with the export";
    EXPECT_TRUE(window.isNull()) << "the monitor is gone";
    EXPECT_EQ(visibleTopLevel(QStringLiteral("exportMonitorWindow")), nullptr);
    expectRestored();
    // Frames 0 to 40 are 41, so the unanswered question did not count as a yes.
    EXPECT_EQ(videoPts(probe(movie, true)).size(), 41u) << "every frame, none stopped";
}

// Opens the motion blur editor from the picture panel, looks at it while it is open, applies a new
// count and cancels the panel. The timeline is stretched for the preview and must be back
// afterwards, although no export ever ran.
TEST_F(ExportCommandsTest, MotionBlurEditorPreviewsTheStageAndPutsTheTimelineBack)
{
    const float keyBefore = cube->mParams()->GetAnimatedParameter(0, 59);
    int opened = 0;
    mUi->onModal = [&](QDialog* d) {
        auto* editor = dynamic_cast<ANExportEditMotionBlur*>(d);
        ASSERT_NE(editor, nullptr);
        ++opened;
        // 8 sub-frames at 30 fps: the timeline is stretched by 4 while it is open.
        ASSERT_NE(ExportMode::Resampling(), nullptr);
        // Eight sub-frames for each of 30 pictures are 240 moments a second, four times the
        // timeline's 60.
        EXPECT_FLOAT_EQ(ExportMode::Resampling()->resampleFactor(), 4.0f);
        EXPECT_FALSE(ExportRunning()) << "a preview is no export";
        EXPECT_EQ(editor->subFrameImages().size(), 8u);
        EXPECT_FALSE(editor->previewImage().isNull());
        // The count is changed inside the editor so that the panel's list, set to 8 before, shows
        // whether Apply carried the value over.
        editor->setMMotionBlurFrames(3);
    };
    mUi->modalAnswers.push_back(1); // Apply
    mUi->onPanelAccessory = [&](QWidget* accessory) {
        auto* rate = accessory->findChild<QComboBox*>(QStringLiteral("exportPictureFramesPerSecondPopUp"));
        auto* blur = accessory->findChild<QComboBox*>(QStringLiteral("exportPictureMotionBlurFramesPopUp"));
        auto* edit = accessory->findChild<QPushButton*>(QStringLiteral("exportPictureMotionBlurEditBtn"));
        ASSERT_TRUE(rate && blur && edit);
        rate->setCurrentIndex(rate->findText(QStringLiteral("30")));
        rate->activated(rate->currentIndex());
        blur->setCurrentIndex(blur->findData(8));
        ASSERT_TRUE(edit->isEnabled());
        // The click returns once the editor has closed, so the next line already sees the applied
        // count.
        QTest::mouseClick(edit, Qt::LeftButton);
        EXPECT_EQ(blur->currentData().toInt(), 3) << "Apply takes the editor's count";
    };
    // The panel is cancelled afterwards: nothing is exported.
    trigger(2012, true);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(mMain->exportAnimation(), nullptr);
    expectRestored();
    // The key at frame 59 has the value it had before the stretch, so it went back to its own
    // frame.
    EXPECT_FLOAT_EQ(cube->mParams()->GetAnimatedParameter(0, 59), keyBefore);
}
