#include "Platform/Media/MovieAudioPlayer.h"
#include "Platform/Media/SilentAudioOutput.h"

#include "tests/Platform/Media/MediaFixtures.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QRandomGenerator>

#include <vector>

using namespace platform;
using namespace mediatest;

namespace {

// An output that plays by pulling exactly what the test asks for, so the
// sound handed over can be checked sample by sample.
class PullingOutput : public AudioOutput {
public:
    explicit PullingOutput(AudioFormat f) : mFormat(f) {}
    AudioFormat format() const override { return mFormat; }
    void start(AudioSource* source) override
    {
        mSource = source;
        mPlaying = true;
    }
    void stop() override { mPlaying = false; }
    void reset() override { mPlayed = 0; }
    bool isPlaying() const override { return mPlaying; }
    qint64 framesPlayed() const override { return mPlayed; }
    void setVolume(float v) override { mVolume = v; }
    float volume() const override { return mVolume; }
    bool isSilent() const override { return false; }

    // Plays n frames and answers the (channel 0, channel 1) pairs heard.
    std::vector<int16_t> pull(qint64 n)
    {
        std::vector<int16_t> pcm(size_t(n) * mFormat.channels);
        const qint64 got = mPlaying && mSource ? mSource->readFrames(pcm.data(), n) : 0;
        pcm.resize(size_t(got) * mFormat.channels);
        mPlayed += got;
        return pcm;
    }

private:
    AudioFormat mFormat;
    AudioSource* mSource = nullptr;
    qint64 mPlayed = 0;
    bool mPlaying = false;
    float mVolume = 1.0f;
};

struct SilentFixture {
    ManualTimeSource time;
    std::unique_ptr<MovieAudioPlayer> open(const QString& path, MediaError* error = nullptr)
    {
        return MovieAudioPlayer::open(path, error, [this](const AudioFormat& f) {
            return std::make_unique<SilentAudioOutput>(f, &time);
        });
    }
};

} // namespace

TEST(MovieAudioPlayer, TenAndAHalfSecondWavOnTheSilentOutput)
{
    SilentFixture f;
    MediaError error;
    auto player = f.open(longWav(), &error);
    ASSERT_TRUE(player) << error.message.toStdString();
    EXPECT_TRUE(player->isSilent());
    EXPECT_EQ(player->timeScale(), 8000);
    EXPECT_EQ(player->duration(), 84000);
    EXPECT_DOUBLE_EQ(player->durationSeconds(), 10.5);
    EXPECT_EQ(player->currentTime(), 0);
    EXPECT_FALSE(player->isPlaying());

    player->setCurrentTime(20000); // 2.5 s
    EXPECT_EQ(player->currentTime(), 20000);
    f.time.advance(1.0); // stopped: the clock stands
    EXPECT_EQ(player->currentTime(), 20000);

    player->play();
    EXPECT_TRUE(player->isPlaying());
    f.time.advance(0.5);
    EXPECT_EQ(player->currentTime(), 24000);
    player->stop();
    f.time.advance(3.0);
    EXPECT_EQ(player->currentTime(), 24000);
    EXPECT_FALSE(player->isDone());

    // Played to the end it stays at the end, done.
    player->play();
    f.time.advance(60.0);
    EXPECT_EQ(player->currentTime(), 84000);
    EXPECT_TRUE(player->isDone());
    player->goToBeginning();
    EXPECT_EQ(player->currentTime(), 0);
    EXPECT_FALSE(player->isDone());

    // Out of range values are clamped.
    player->setCurrentTime(-5);
    EXPECT_EQ(player->currentTime(), 0);
    player->setCurrentTime(1 << 30);
    EXPECT_EQ(player->currentTime(), 84000);
}

TEST(MovieAudioPlayer, LoopRateAndVolume)
{
    SilentFixture f;
    auto player = f.open(longWav());
    ASSERT_TRUE(player);
    player->setLoop(true);
    player->setCurrentTime(80000); // 10 s
    player->play();
    f.time.advance(1.0);
    EXPECT_EQ(player->currentTime(), 4000); // wrapped past 10.5 s
    EXPECT_FALSE(player->isDone());
    EXPECT_NEAR(player->playedSeconds(), 11.0, 1e-6);

    player->setLoop(false);
    EXPECT_EQ(player->currentTime(), 4000);
    player->setRate(2.0);
    EXPECT_EQ(player->currentTime(), 4000);
    f.time.advance(0.5);
    EXPECT_EQ(player->currentTime(), 12000); // one second of sound in half a second
    player->setRate(0.0);   // ignored
    player->setRate(100.0); // ignored
    EXPECT_DOUBLE_EQ(player->rate(), 2.0);

    player->setVolume(0.5f);
    EXPECT_FLOAT_EQ(player->volume(), 0.5f);
    player->setVolume(7.0f);
    EXPECT_FLOAT_EQ(player->volume(), 1.0f);
    player->setVolume(-1.0f);
    EXPECT_FLOAT_EQ(player->volume(), 0.0f);
}

// The sound handed to a real output: exact after seeks, continuous across
// the loop, and at half the length for double rate.
TEST(MovieAudioPlayer, HandsOverTheRightSamples)
{
    PullingOutput* output = nullptr;
    auto player = MovieAudioPlayer::open(longWav(), nullptr, [&output](const AudioFormat&) {
        auto o = std::make_unique<PullingOutput>(AudioFormat{8000, 2, SampleFormat::S16});
        output = o.get();
        return o;
    });
    ASSERT_TRUE(player && output);
    player->setCurrentTime(20000);
    player->play();
    std::vector<int16_t> pcm = output->pull(100);
    ASSERT_EQ(pcm.size(), 200u);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(wavPosition(pcm[2 * i], pcm[2 * i + 1]), 20000 + i);
    EXPECT_EQ(player->currentTime(), 20100);

    // Looping: the last samples, then the first ones again.
    player->setLoop(true);
    player->setCurrentTime(83990);
    pcm = output->pull(20);
    ASSERT_EQ(pcm.size(), 40u);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(wavPosition(pcm[2 * i], pcm[2 * i + 1]), (83990 + i) % 84000) << i;
    EXPECT_EQ(player->currentTime(), 10);

    // Without loop the sound ends.
    player->setLoop(false);
    player->setCurrentTime(83990);
    EXPECT_EQ(output->pull(20).size(), 20u); // 10 frames
    EXPECT_TRUE(player->isDone());

    // Double rate: every other sample, as a tape played fast.
    player->setCurrentTime(8000);
    player->setRate(2.0);
    pcm = output->pull(50); // at 4000 Hz from the reader into the 8 kHz output
    ASSERT_EQ(pcm.size(), 100u);
    const int64_t start = wavPosition(pcm[0], pcm[1]);
    EXPECT_NEAR(double(start), 8000.0, 2.0);
    EXPECT_EQ(player->currentTime(), 8100);
}

TEST(MovieAudioPlayer, BadFilesFailAtOnce)
{
    const QByteArray wav = testsupport::readFile(longWav());
    QByteArray garbage(8192, '\0');
    QRandomGenerator rng(99);
    for (char& c : garbage)
        c = static_cast<char>(rng.bounded(256));
    const QString folder = scratchFolder();
    struct Case {
        const char* name;
        QString path;
        MediaErrorKind kind;
    };
    const Case cases[] = {
        {"garbage", folder + "/sound-garbage.wav", MediaErrorKind::NotMedia},
        {"header only", folder + "/sound-header.wav", MediaErrorKind::BadDuration},
        {"no sound", colourMovie(), MediaErrorKind::NoPlayableStream},
        {"missing", folder + "/none.wav", MediaErrorKind::NotFound},
    };
    ASSERT_TRUE(testsupport::writeFile(folder + "/sound-garbage.wav", garbage));
    ASSERT_TRUE(testsupport::writeFile(folder + "/sound-header.wav", wav.left(44)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SilentFixture f;
        MediaError error;
        EXPECT_FALSE(f.open(c.path, &error));
        EXPECT_FALSE(error.message.isEmpty());
        if (c.kind == MediaErrorKind::BadDuration) {
            EXPECT_TRUE(error.kind == MediaErrorKind::BadDuration || error.kind == MediaErrorKind::DecodeFailed)
                << int(error.kind);
        } else {
            EXPECT_EQ(error.kind, c.kind);
        }
    }

    // A truncated file plays what it holds.
    ASSERT_TRUE(testsupport::writeFile(folder + "/sound-cut.wav", wav.left(wav.size() / 2)));
    SilentFixture f;
    MediaError error;
    auto player = f.open(folder + "/sound-cut.wav", &error);
    ASSERT_TRUE(player) << error.message.toStdString();
    EXPECT_NEAR(player->durationSeconds(), 5.25, 0.01);
}

TEST(AudioOutput, SilentOutputCountsFramesWhilePlaying)
{
    ManualTimeSource time;
    SilentAudioOutput output(AudioFormat{48000, 2, SampleFormat::Float}, &time);
    EXPECT_TRUE(output.isSilent());
    EXPECT_EQ(output.framesPlayed(), 0);
    output.start(nullptr);
    time.advance(0.25);
    EXPECT_EQ(output.framesPlayed(), 12000);
    output.stop();
    time.advance(1.0);
    EXPECT_EQ(output.framesPlayed(), 12000);
    output.reset();
    EXPECT_EQ(output.framesPlayed(), 0);
    output.start(nullptr);
    time.advance(0.5);
    EXPECT_EQ(output.framesPlayed(), 24000);
    // An invalid format falls back to a usable one.
    EXPECT_TRUE(SilentAudioOutput(AudioFormat{0, 0, SampleFormat::S16}).format().isValid());
}

TEST(AudioOutput, DefaultOutputExistsWithOrWithoutADevice)
{
    auto output = AudioOutput::create(AudioFormat{44100, 2, SampleFormat::Float});
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->format().isValid());
    output->setVolume(0.25f);
    EXPECT_FLOAT_EQ(output->volume(), 0.25f);
}

// What a process prints about sound when it makes outputs: the sound
// server's own connection failure never, and the plain sentence once,
// only where there is no output. Run in a fresh process, where nothing has
// touched the audio devices yet.
TEST(AudioOutput, ANewProcessTellsOnceInPlainWordsWhenThereIsNoSound)
{
    if (qEnvironmentVariableIsSet("ANIMORA_AUDIO_CHILD")) {
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(AudioOutput::create(AudioFormat{44100, 2, SampleFormat::Float}));
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ANIMORA_AUDIO_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=AudioOutput.ANewProcessTellsOnceInPlainWordsWhenThereIsNoSound")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0);
    const QString printed = QString::fromLocal8Bit(child.readAllStandardError() + child.readAllStandardOutput());
    EXPECT_FALSE(printed.contains(QLatin1String("PulseAudioService"))) << printed.toStdString();
    const bool noDevice = QMediaDevices::defaultAudioOutput().isNull();
    EXPECT_EQ(printed.count(QLatin1String("No sound output is available on this machine: sounds play silently.")),
              noDevice ? 1 : 0)
        << printed.toStdString();
}

namespace {

void runEventLoopFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

// Build and test machines have no sound device; where one exists, sound
// really goes through QAudioSink and its played frames are the clock.
TEST(QtAudioOutput, PlaysThroughTheDeviceWhenThereIsOne)
{
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        GTEST_SKIP() << "no sound device";
    }
    auto player = MovieAudioPlayer::open(longWav());
    ASSERT_TRUE(player);
    ASSERT_FALSE(player->isSilent());
    player->setVolume(0.1f);
    player->setCurrentTime(8000);
    player->play();
    // A device may take a moment before it starts playing.
    QElapsedTimer timer;
    timer.start();
    while (player->currentTime() < 8400 && timer.elapsed() < 5000)
        runEventLoopFor(10);
    ASSERT_GE(player->currentTime(), 8400) << "the device never played";
    const qint64 from = player->currentTime();
    runEventLoopFor(1000);
    EXPECT_NEAR(double(player->currentTime() - from), 8000.0, 8000 * 0.5);

    player->stop();
    runEventLoopFor(200);
    const qint64 stopped = player->currentTime();
    runEventLoopFor(300);
    EXPECT_NEAR(double(player->currentTime()), double(stopped), 8000 * 0.05);

    player->setCurrentTime(80000);
    EXPECT_EQ(player->currentTime(), 80000);
    player->play();
    timer.restart();
    while (!player->isDone() && timer.elapsed() < 8000)
        runEventLoopFor(10);
    EXPECT_TRUE(player->isDone());
    player->stop();
}
