#include "tests/Objects/ScriptTestSupport.h"

#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ExportGlobals.h"
#include "Platform/Media/SilentAudioOutput.h"
#include "tests/Platform/Media/MediaFixtures.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

using namespace scripttest;

namespace {

// A sound of 10 s at 600 units per second that only records.
class FakePlayer : public platform::AudioPlayer {
public:
    qint64 timeScale() const override { return 600; }
    qint64 duration() const override { return length; }
    qint64 currentTime() const override { return now; }
    void setCurrentTime(qint64 value) override
    {
        now = std::clamp<qint64>(value, 0, length);
        seeks.push_back(now);
    }
    void play() override
    {
        playing = true;
        ++plays;
    }
    void stop() override { playing = false; }
    bool isPlaying() const override { return playing; }
    void setVolume(float v) override
    {
        level = v;
        volumes.push_back(v);
    }
    float volume() const override { return level; }

    qint64 length = 6000;
    qint64 now = 0;
    bool playing = false;
    int plays = 0;
    float level = 1.0f;
    std::vector<qint64> seeks;
    std::vector<float> volumes;
};

} // namespace

class SoundObject : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        mSoundFile = mDir.file(QStringLiteral("music.wav"));
        testsupport::writeFile(mSoundFile, "fake");
        GVGLSong::SetPlayerFactory([this](const QString& path, QString* error) -> std::unique_ptr<platform::AudioPlayer> {
            if (!QFile::exists(path)) {
                if (error)
                    *error = QStringLiteral("missing");
                return nullptr;
            }
            auto p = std::make_unique<FakePlayer>();
            mPlayer = p.get();
            return p;
        });
        gMasterVolume = 255.0f;
    }
    void TearDown() override
    {
        ScriptFixture::TearDown();
        GVGLSong::SetPlayerFactory({});
        gMasterVolume = 255.0f;
    }

    Dict songItem(double start, double duration, Dict cast = {}, double volume = 255.0) const
    {
        cast[QStringLiteral("songPath")] = mSoundFile;
        return item(QStringLiteral("GVGLSong"), kCastKindSong, start, duration, timeDict({{16, volume}}), nullptr,
                    std::move(cast));
    }
    GVGLSong* song() const { return dynamic_cast<GVGLSong*>(sprite({0})->mCastOfSprite()); }

    testsupport::ScratchDir mDir;
    QString mSoundFile;
    FakePlayer* mPlayer = nullptr;
};

TEST_F(SoundObject, StartingInsideTheSpriteSeeksToTheSpriteTimePlusTheOffset)
{
    buildTree({songItem(100, 300, {{QStringLiteral("mStartAt"), 2.0}})});
    GVGLSong* s = song();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mSongDuration, 10.0f);
    clock()->setMAnimationOn(true);
    s->PlaceObjectAtSpriteTime(30, mPass);
    EXPECT_EQ(mPlayer->now, 1500) << "2.5 s";
    EXPECT_TRUE(mPlayer->playing);
    EXPECT_EQ(mPlayer->plays, 1);
    s->PlaceObjectAtSpriteTime(31, mPass);
    EXPECT_EQ(mPlayer->plays, 1) << "a playing sound is left to play";
}

TEST_F(SoundObject, OlderDocumentsStoreTheOffsetInHundredths)
{
    const struct {
        int version;
        double stored;
        float seconds;
    } cases[] = {{152999, 250.0, 2.5f}, {153000, 2.5, 2.5f}, {190000, 250.0, 250.0f}};
    for (const auto& c : cases) {
        Dict cast{{QStringLiteral("className"), QStringLiteral("GVGLSong")},
                  {QStringLiteral("songPath"), mSoundFile},
                  {QStringLiteral("mStartAt"), c.stored}};
        const int old = gCurrentObjectVersion;
        gCurrentObjectVersion = c.version;
        std::unique_ptr<GVGLObject> made = GVCastRegistry::createCast(QStringLiteral("GVGLSong"), nullptr, cast);
        gCurrentObjectVersion = old;
        auto* s = dynamic_cast<GVGLSong*>(made.get());
        ASSERT_NE(s, nullptr);
        EXPECT_FLOAT_EQ(s->mStartAt(), c.seconds) << c.version;
        EXPECT_TRUE(s->mAutoRepeat());
        EXPECT_TRUE(s->mDontRestartWhenLoop());
        EXPECT_FLOAT_EQ(platform::dictGet(s->GetCastDict(), QStringLiteral("mStartAt")).floatValue(), c.seconds);
    }
}

// A document's sound whose file cannot be played (gone, damaged, a pipe)
// leaves a silent object that keeps its path: the sprite stays, and a
// save writes the path back. Without any path there is no object.
TEST_F(SoundObject, AFileThatCannotBePlayedMakesASilentObjectThatKeepsItsPath)
{
    Dict none{{QStringLiteral("className"), QStringLiteral("GVGLSong")}, {QStringLiteral("songPath"), QString()}};
    EXPECT_EQ(GVCastRegistry::createCast(QStringLiteral("GVGLSong"), nullptr, none), nullptr);
    const QString gone = mDir.file(QStringLiteral("gone.wav"));
    Dict cast{{QStringLiteral("className"), QStringLiteral("GVGLSong")}, {QStringLiteral("songPath"), gone}};
    std::unique_ptr<GVGLObject> silent = GVCastRegistry::createCast(QStringLiteral("GVGLSong"), nullptr, cast);
    ASSERT_NE(silent, nullptr);
    auto* silentSong = dynamic_cast<GVGLSong*>(silent.get());
    ASSERT_NE(silentSong, nullptr);
    EXPECT_EQ(silentSong->mQTMovie(), nullptr);
    EXPECT_EQ(silentSong->mMediaPath(), gone);
    EXPECT_EQ(platform::dictGet(silentSong->GetCastDict(), QStringLiteral("songPath")), Value(gone));
    silentSong->SetCastMediaTime(30); // nothing to move

    // A sound keeps its file when another cannot be loaded.
    buildTree({songItem(0, 100)});
    EXPECT_FALSE(song()->SetSongPath(mDir.file(QStringLiteral("gone.wav"))));
    EXPECT_EQ(song()->mMediaPath(), mSoundFile);
    EXPECT_NE(song()->mQTMovie(), nullptr);
    EXPECT_EQ(song()->mMovie(), QFileInfo(mSoundFile).canonicalFilePath());
}

TEST_F(SoundObject, VolumeFollowsTheChannelAndTheMasterAndIsSentOnlyOnChange)
{
    const struct {
        double channel;
        float master;
        std::vector<float> sent;
    } cases[] = {{128, 255, {128.0f / 255.0f}}, {255, 255, {}}, {200, 127.5f, {100.0f / 255.0f}}, {1, 255, {1.0f / 255.0f}}};
    for (const auto& c : cases) {
        gMasterVolume = c.master;
        buildTree({songItem(0, 100, {}, c.channel)});
        mPlayer->volumes.clear();
        clock()->setMAnimationOn(true);
        for (int t = 0; t < 3; ++t)
            song()->PlaceObjectAtSpriteTime(t, mPass);
        ASSERT_EQ(mPlayer->volumes.size(), c.sent.size()) << c.channel;
        for (size_t i = 0; i < c.sent.size(); ++i)
            EXPECT_FLOAT_EQ(mPlayer->volumes[i], c.sent[i]);
    }
}

TEST_F(SoundObject, ScrubbingWhileStoppedSeeksWithoutPlaying)
{
    buildTree({songItem(0, 1000, {{QStringLiteral("mStartAt"), 1.0}})});
    GVGLSong* s = song();
    clock()->setMAnimationOn(true);
    s->PlaceObjectAtSpriteTime(0, mPass);
    ASSERT_TRUE(mPlayer->playing);
    clock()->setMAnimationOn(false);
    for (int t : {120, 60, 300}) {
        s->PlaceObjectAtSpriteTime(t, mPass);
        EXPECT_FALSE(mPlayer->playing);
        EXPECT_EQ(mPlayer->now, (t / 60 + 1) * 600);
    }
    const size_t seeks = mPlayer->seeks.size();
    s->PlaceObjectAtSpriteTime(300, mPass);
    EXPECT_EQ(mPlayer->seeks.size(), seeks) << "a stopped sound in place is not sought again";
}

TEST_F(SoundObject, AutoRepeatRestartsAtTheOffsetElseAFinishedSoundStaysSilent)
{
    for (bool autoRepeat : {true, false}) {
        buildTree({songItem(0, 1000, {{QStringLiteral("mStartAt"), 0.5}, {QStringLiteral("mAutoRepeat"), autoRepeat}})});
        GVGLSong* s = song();
        clock()->setMAnimationOn(true);
        s->PlaceObjectAtSpriteTime(0, mPass);
        mPlayer->now = mPlayer->length; // played to its end
        s->PlaceObjectAtSpriteTime(1, mPass);
        EXPECT_EQ(mPlayer->now, autoRepeat ? 300 : mPlayer->length) << autoRepeat;
        // Leaving and entering the sprite again.
        s->StopMedia();
        mPlayer->now = mPlayer->length;
        const int plays = mPlayer->plays;
        s->StartMedia();
        EXPECT_EQ(mPlayer->plays, plays + (autoRepeat ? 1 : 0)) << autoRepeat;
    }
}

TEST_F(SoundObject, LoopingRestartsTheSoundOnlyWhenToldTo)
{
    for (bool dontRestart : {true, false}) {
        buildTree({songItem(0, 1000, {{QStringLiteral("mDontRestartWhenLoop"), dontRestart}})});
        GVGLSong* s = song();
        mDoc->setMEndTime(400);
        clock()->setMAnimationOn(true);
        clock()->setMPlayBackTime(399);
        s->PlaceObjectAtSpriteTime(399, mPass);
        clock()->setMPlayBackTime(400);
        s->PlaceObjectAtSpriteTime(400, mPass);
        EXPECT_EQ(mPlayer->playing, dontRestart) << dontRestart;
        // The loop comes back to the start of the sprite.
        clock()->setMPlayBackTime(0);
        s->PlaceObjectAtSpriteTime(0, mPass);
        EXPECT_TRUE(mPlayer->playing);
        EXPECT_EQ(mPlayer->now, dontRestart ? 3990 : 0) << "kept where it was, or from the sprite's start";
    }
}

TEST_F(SoundObject, ExportNeverPlaysAndRecordsTheVolumes)
{
    buildTree({songItem(0, 10, {}, 128)});
    GVGLSong* s = song();
    sprite({0})->mParams()->SetUpVolumeArrayForExportingMovie(true);
    // The frames are drawn for an export; none runs in the process.
    ExportMode exporting;
    mPass.exportMode = &exporting;
    mPass.volumeRecording = true;
    gMasterVolume = 127.5f;
    for (int t = 0; t <= 10; ++t)
        EXPECT_FALSE(s->PlaceObjectAtSpriteTime(t, mPass));
    // Started inside such a frame, it does not play either.
    mDoc->setMDrawingPass(&mPass);
    s->StartMedia();
    mDoc->setMDrawingPass(nullptr);
    EXPECT_EQ(mPlayer->plays, 0);
    const float* volumes = sprite({0})->mParams()->mVolumeForExporting();
    ASSERT_NE(volumes, nullptr);
    for (int t = 0; t <= 10; ++t)
        EXPECT_FLOAT_EQ(volumes[t], 64.0f) << t;
}

TEST_F(SoundObject, AnAttachedActionObjectIsMadeForAnEventAndRunsWithTheSound)
{
    buildTree({songItem(0, 100)});
    GVGLSong* s = song();
    s->SetEvent(GVGLScript::kEventFirstFrame);
    auto* script = dynamic_cast<GVGLScript*>(s->GetCastScript());
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetEvent(), GVGLScript::kEventFirstFrame);
    script->SetLink(QStringLiteral("77"));
    clock()->setMAnimationOn(true);
    s->PlaceObjectAtSpriteTime(0, mPass);
    EXPECT_EQ(mHost->jumps, std::vector<int>{77});
    // Saved with the sound and made again from the document.
    const Dict saved = s->GetCastDict();
    ASSERT_TRUE(platform::dictGet(saved, QStringLiteral("scriptCastDict")).isDict());
    s->SetEvent(-1);
    EXPECT_EQ(s->GetCastScript(), nullptr);
}

TEST_F(SoundObject, TheUndoDictionaryCarriesTheMediaOptionsAskedFor)
{
    buildTree({songItem(0, 100)});
    GVGLSong* s = song();
    const Dict undo = s->GetUndoCastDictWithKeys({QStringLiteral("mStartAt"), QStringLiteral("mAutoRepeat")});
    EXPECT_TRUE(platform::dictHas(undo, QStringLiteral("mStartAt")));
    EXPECT_FALSE(platform::dictHas(undo, QStringLiteral("mDontRestartWhenLoop")));
    EXPECT_EQ(platform::dictGet(undo, QStringLiteral("className")).toString(), QStringLiteral("GVGLSong"));
    s->SetStartAt(3.0f);
    s->SetAutoRepeat(false);
    s->SetUndoCastDictWithDict(undo);
    EXPECT_EQ(s->mStartAt(), 0.0f);
    EXPECT_TRUE(s->mAutoRepeat());
}

// ---- the real player on the silent output ------------------------------------------

TEST(SoundFilePlayer, ReadsGeneratedSoundAndRefusesBrokenFiles)
{
    platform::ManualTimeSource time;
    auto silent = [&time](const platform::AudioFormat& wanted) -> std::unique_ptr<platform::AudioOutput> {
        return std::make_unique<platform::SilentAudioOutput>(wanted, &time);
    };
    QString error;
    std::unique_ptr<platform::AudioPlayer> player = GVGLSong::OpenFilePlayer(mediatest::longWav(), &error, silent);
    ASSERT_NE(player, nullptr) << error.toStdString();
    EXPECT_DOUBLE_EQ(double(player->duration()) / double(player->timeScale()), 10.5);
    player->setCurrentTime(static_cast<qint64>(2.5 * double(player->timeScale())));
    EXPECT_NEAR(double(player->currentTime()) / double(player->timeScale()), 2.5, 1e-3);
    player->play();
    time.advance(1.0);
    EXPECT_NEAR(double(player->currentTime()) / double(player->timeScale()), 3.5, 0.05);
    player->stop();

    testsupport::ScratchDir dir;
    const QString garbage = dir.file(QStringLiteral("garbage.wav"));
    testsupport::writeFile(garbage, QByteArray(4096, 'z'));
    const QString truncated = dir.file(QStringLiteral("truncated.wav"));
    testsupport::writeFile(truncated, testsupport::readFile(mediatest::longWav()).left(30));
    for (const QString& path : {garbage, truncated, dir.file(QStringLiteral("none.wav")), mediatest::colourMovie()}) {
        error.clear();
        EXPECT_EQ(GVGLSong::OpenFilePlayer(path, &error, silent), nullptr) << path.toStdString();
        EXPECT_FALSE(error.isEmpty()) << path.toStdString();
    }
}
