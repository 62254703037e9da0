// The exported movie's sound: sources decoded from their files, trimmed to
// the range, shaped by the recorded volumes and mixed.
#include "Classes/ExportMovie/ANExportSound.h"
#include "tests/ExportMovie/ToneWav.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using exporttest::writeToneWav;
constexpr int kSoundTestRate = exporttest::kToneRate;
constexpr int kSoundTestPerFrame = kSoundTestRate / 60; // samples of one animation frame

// The largest left sample in [from, to) of the mix, by sample index.
double soundPeak(const std::vector<float>& mix, int64_t from, int64_t to)
{
    double p = 0.0;
    for (int64_t i = std::max<int64_t>(0, from); i < to && size_t(2 * i) < mix.size(); ++i)
        p = std::max(p, double(std::fabs(mix[size_t(2 * i)])));
    return p;
}

class ExportSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        tone = writeToneWav(dir.filePath(QStringLiteral("tone.wav")), 3.0, [](int64_t) { return 0.5; });
        // Silent for its first half second.
        late = writeToneWav(dir.filePath(QStringLiteral("late.wav")), 3.0,
                            [](int64_t i) { return i < kSoundTestRate / 2 ? 0.0 : 0.5; });
        ASSERT_FALSE(tone.isEmpty());
        ASSERT_FALSE(late.isEmpty());
    }
    ANExportSoundSource source(const QString& path, double start, double duration) const
    {
        ANExportSoundSource s;
        s.name = QStringLiteral("sound");
        s.path = path;
        s.spriteStart = start;
        s.spriteDuration = duration;
        return s;
    }
    QTemporaryDir dir;
    QString tone, late;
};

} // namespace

TEST_F(ExportSoundTest, RecordedVolumesShapeTheSound)
{
    // Volume 100 on frames 0-9, 200 from frame 10: flat, a one-frame ramp
    // in frame 9, flat again.
    ANExportSoundSource s = source(tone, 0, 60);
    s.volumes.assign(61, 200.0f);
    std::fill(s.volumes.begin(), s.volumes.begin() + 10, 100.0f);
    int maxVol = 0;
    EXPECT_FALSE(ANExportSound::VolumeOfSpriteIsConstant(s, &maxVol, 0, 60));
    EXPECT_EQ(maxVol, 200);
    const std::vector<float> mix = ANExportSound::AddSoundTracksWithDict({s}, std::nullopt, 0, 60);
    ASSERT_EQ(mix.size(), size_t(60 * kSoundTestPerFrame * 2));
    const double low = 0.5 * 100 / 256, high = 0.5 * 200 / 256;
    for (int f = 0; f <= 8; ++f)
        EXPECT_NEAR(soundPeak(mix, f * kSoundTestPerFrame, (f + 1) * kSoundTestPerFrame), low, 0.02 * low) << "frame " << f;
    // Halfway through frame 9 the ramp is halfway.
    EXPECT_NEAR(soundPeak(mix, 9 * kSoundTestPerFrame + kSoundTestPerFrame / 2 - 24, 9 * kSoundTestPerFrame + kSoundTestPerFrame / 2 + 24), 0.5 * 150 / 256,
                0.03 * high);
    for (int f = 10; f < 60; f += 7)
        EXPECT_NEAR(soundPeak(mix, f * kSoundTestPerFrame, (f + 1) * kSoundTestPerFrame), high, 0.02 * high) << "frame " << f;
    // The last frame keeps its volume to the end: no fade into a frame that
    // was never drawn.
    EXPECT_NEAR(soundPeak(mix, 59 * kSoundTestPerFrame, 60 * kSoundTestPerFrame), high, 0.02 * high);
}

TEST_F(ExportSoundTest, ConstantAndSilentSprites)
{
    struct Case {
        const char* name;
        std::vector<float> volumes;
        float fixed;
        double expected; // peak; 0: no sound at all
    };
    const Case cases[] = {
        {"a recorded constant volume", std::vector<float>(61, 128.0f), 255.0f, 0.5 * 128 / 256},
        {"the fixed volume without a table", {}, 64.0f, 0.5 * 64 / 256},
        {"volume 0 adds nothing", std::vector<float>(61, 0.0f), 255.0f, 0.0},
        {"volumes above 255 count as 255", std::vector<float>(61, 900.0f), 255.0f, 0.5 * 255 / 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ANExportSoundSource s = source(tone, 0, 60);
        s.volumes = c.volumes;
        s.fixedVolume = c.fixed;
        const std::vector<float> mix = ANExportSound::AddSoundTracksWithDict({s}, std::nullopt, 0, 60);
        if (c.expected == 0.0) {
            EXPECT_TRUE(mix.empty());
            continue;
        }
        EXPECT_NEAR(soundPeak(mix, 0, 60 * kSoundTestPerFrame), c.expected, 0.02 * c.expected);
    }
}

TEST_F(ExportSoundTest, SpritesAreTrimmedToTheRange)
{
    // The export starts at frame 30 of a sprite that starts at 0: its sound
    // starts half a second in, where the late file's tone begins.
    const std::vector<float> trimmed = ANExportSound::AddSoundTracksWithDict({source(late, 0, 120)}, std::nullopt, 30, 90);
    ASSERT_EQ(trimmed.size(), size_t(60 * kSoundTestPerFrame * 2));
    EXPECT_NEAR(soundPeak(trimmed, 0, kSoundTestPerFrame), 0.5 * 255 / 256, 0.02);
    // A sprite starting at frame 30 of an export from 0 is silent for its
    // first half second, and its file's own silence follows.
    const std::vector<float> delayed = ANExportSound::AddSoundTracksWithDict({source(late, 30, 120)}, std::nullopt, 0, 120);
    EXPECT_LT(soundPeak(delayed, 0, 59 * kSoundTestPerFrame), 1e-3);
    EXPECT_NEAR(soundPeak(delayed, 61 * kSoundTestPerFrame, 70 * kSoundTestPerFrame), 0.5 * 255 / 256, 0.02);
    // Sprites that end before the range or start after it add nothing.
    EXPECT_TRUE(ANExportSound::AddSoundTracksWithDict({source(tone, 0, 20), source(tone, 200, 20)}, std::nullopt, 30, 90).empty());
    // Sources that cannot be decoded are left out and logged.
    QStringList log;
    EXPECT_TRUE(ANExportSound::AddSoundTracksWithDict({source(dir.filePath(QStringLiteral("missing.wav")), 0, 60)}, std::nullopt, 0, 60,
                                   &log)
                    .empty());
    EXPECT_EQ(log.size(), 1);
}

TEST_F(ExportSoundTest, TheBackgroundIsMixedAndTheSumClamped)
{
    ANExportBackgroundSound background;
    background.path = tone;
    background.movieVolume = 128.9f; // truncated: 128
    const std::vector<float> alone = ANExportSound::AddSoundTracksWithDict({}, background, 0, 60);
    EXPECT_NEAR(soundPeak(alone, 0, 60 * kSoundTestPerFrame), 0.5 * 128 / 256, 0.01);
    background.movieVolume = 0.5f;
    EXPECT_TRUE(ANExportSound::AddSoundTracksWithDict({}, background, 0, 60).empty()) << "below 1 is silent";
    // Three loud sources together pass full scale: clamped.
    background.movieVolume = 255.0f;
    const std::vector<float> loud =
        ANExportSound::AddSoundTracksWithDict({source(tone, 0, 60), source(tone, 0, 60)}, background, 0, 60);
    EXPECT_NEAR(soundPeak(loud, 0, 60 * kSoundTestPerFrame), 1.0, 1e-6);
    EXPECT_LE(*std::max_element(loud.begin(), loud.end()), 1.0f);
    EXPECT_GE(*std::min_element(loud.begin(), loud.end()), -1.0f);
}
