/*
 * Builds one interleaved float mix from the media files and recorded volumes of an export.
 * SourcesOf first copies what the mixing needs out of the sprites; AddSoundTracksWithDict then
 * runs the rest: the constructor sizes a silent buffer, the two add steps sum decoded samples into
 * it through a shared helper, and TakeMix hands it over. A source that fails is logged and the
 * others go on. mTotal at 0 makes both add steps do nothing, and mAdded decides whether TakeMix
 * returns any sound.
 */
#include "Classes/ExportMovie/ANExportSound.h"

#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVGLSong.h"
#include "Classes/Objects/GVGLTexMovie.h"
#include "Platform/Media/MovieReader.h"
#include "Platform/Media/MovieWriter.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSoundVolumeParameter = 16;
constexpr double kSoundFramesPerSecond = 60.0;

// Needs a non-empty volumes table, which both callers check first. A frame past the table takes
// its last entry, and 127.9 counts as 127.
int exportSoundVolumeOf(const ANExportSoundSource& s, int local)
{
    const int last = int(s.volumes.size()) - 1;
    const float v = s.volumes[size_t(std::clamp(local, 0, last))];
    return int(std::trunc(std::clamp(v, 0.0f, 255.0f)));
}

// Adds `seconds` of the file from `sourceStart` into the mix at movie
// sample `at`, each sample times gain(sample index from at).
template <typename Gain>
bool addExportSoundFrom(const QString& path, double sourceStart, int64_t at, int64_t count, std::vector<float>& mix,
                        const Gain& gain, QString* why)
{
    // The caller must keep at + count within the mix, because the writes below are not
    // bounds-checked. Positions and counts are per channel; only buffer indexes are multiplied by
    // the channel count.
    platform::MediaError error;
    auto reader = platform::MovieReader::open(path, &error, platform::MovieReader::Audio);
    if (!reader || !reader->hasAudio()) {
        *why = reader ? QStringLiteral("no sound") : error.message;
        return false;
    }
    platform::AudioFormat format;
    format.sampleRate = platform::MovieWriter::kSoundRate;
    format.channels = platform::MovieWriter::kSoundChannels;
    format.sampleFormat = platform::SampleFormat::Float;
    if (!reader->setAudioFormat(format) || !reader->seek(std::max(0.0, sourceStart), &error)) {
        *why = error.message;
        return false;
    }
    const int channels = platform::MovieWriter::kSoundChannels;
    std::vector<float> chunk(size_t(4096) * channels);
    int64_t done = 0;
    while (done < count) {
        const qint64 want = std::min<int64_t>(4096, count - done);
        const qint64 got = reader->readAudio(chunk.data(), want, &error);
        if (got < 0) {
            *why = error.message;
            return false;
        }
        // done + i runs on across chunks, so the gain curve does not restart every 4096 samples.
        // Sums are left unclamped: 0.8 + 0.7 - 0.6 must give 0.9, where clamping after each source
        // would give 0.4.
        for (qint64 i = 0; i < got; ++i) {
            const float g = float(gain(done + i));
            float* out = mix.data() + size_t(at + done + i) * channels;
            for (int c = 0; c < channels; ++c)
                out[c] += chunk[size_t(i) * channels + c] * g;
        }
        done += got;
        // A short read counts as success; the rest of the span keeps what is already in the mix.
        if (got < want)
            break; // the file ends first
    }
    return true;
}

} // namespace

std::vector<ANExportSoundSource> ANExportSound::SourcesOf(const std::vector<GVSprites::SoundTrackedSprite>& sprites)
{
    std::vector<ANExportSoundSource> out;
    for (const GVSprites::SoundTrackedSprite& entry : sprites) {
        if (!entry.sprite)
            continue;
        ANExportSoundSource s;
        s.name = entry.sprite->name();
        s.spriteStart = entry.sprite->start();
        s.spriteDuration = entry.sprite->duration();
        // A null or non-matching songObj makes the cast null, so the movie is tried next. When the
        // song matches, the movie is not looked at. An entry that ends up without a path is
        // dropped below.
        if (const auto* song = dynamic_cast<const GVGLSong*>(entry.songObj)) {
            s.path = song->mMovie();
            s.startAt = song->mStartAt();
        } else if (const auto* movie = dynamic_cast<const GVGLTexMovie*>(entry.movieObj)) {
            if (movie->mMovie())
                s.path = movie->mMovieURL().toLocalFile();
            s.startAt = movie->mStartAt();
        }
        if (s.path.isEmpty())
            continue;
        // The table is copied, so the source keeps its volumes whatever later happens to the
        // sprite's parameters. The fixed volume matters only while that copy is empty.
        if (const ANSpriteAnimation* params = entry.sprite->mParams()) {
            if (const float* table = params->mVolumeForExporting())
                s.volumes.assign(table, table + params->mDurationOfVolumeForExporting());
            if (const float* fixed = params->mStaticParameters())
                s.fixedVolume = fixed[kSoundVolumeParameter];
        }
        out.push_back(std::move(s));
    }
    return out;
}

bool ANExportSound::VolumeOfSpriteIsConstant(const ANExportSoundSource& s, int* maxVol, int localStart, int localEnd)
{
    *maxVol = 0;
    const int duration = int(s.spriteDuration);
    // A range outside the sprite reports a constant volume of 0, which AddSpritesSoundTracks
    // treats as silent.
    if (duration < 1 || localStart < 0 || localStart > duration || localEnd < 0 || localEnd > duration)
        return true;
    if (s.volumes.empty()) {
        *maxVol = int(std::trunc(s.fixedVolume));
        return true;
    }
    // The last frame of the range counts: the pre-roll records it.
    const int last = std::max(localStart, localEnd - 1);
    const int first = exportSoundVolumeOf(s, localStart);
    bool constant = true;
    *maxVol = first;
    // The loop goes on after the first change because the largest volume of the whole range is
    // needed: 0, 0, 200 is changing with a maximum of 200, not silent.
    for (int f = localStart; f <= last; ++f) {
        const int v = exportSoundVolumeOf(s, f);
        constant = constant && v == first;
        *maxVol = std::max(*maxVol, v);
    }
    return constant;
}

double ANExportSound::GainAt(const ANExportSoundSource& s, double localFrame, int localStart, int localEnd)
{
    if (s.volumes.empty())
        return std::trunc(std::clamp(s.fixedVolume, 0.0f, 255.0f)) / kFullVolume;
    // Never past the last recorded frame of the range: the sound keeps that
    // volume to its end rather than fading into a frame never drawn.
    const int last = std::max(localStart, localEnd - 1);
    // Example: with 100 recorded at frame 5 and 200 at frame 6, local frame 5.25 gives (100 + 100
    // x 0.25) / 256, about 0.488. At the last frame the function returns before reading a next
    // one.
    const double f = std::clamp(localFrame, double(localStart), double(last));
    const int k = int(std::floor(f));
    const double a = exportSoundVolumeOf(s, k);
    if (k >= last)
        return a / kFullVolume;
    const double b = exportSoundVolumeOf(s, k + 1);
    return (a + (b - a) * (f - k)) / kFullVolume;
}

ANExportSound::ANExportSound(int fromAbs, int endAbs, QStringList* log)
    : mExportFromFrameAbs(fromAbs)
    , mEndAbs(endAbs)
    , mLog(log)
{
    // An empty range leaves mTotal at 0 and allocates nothing. Otherwise 60 frames make 48000
    // samples per channel, 96000 floats.
    if (endAbs <= fromAbs)
        return;
    mTotal = sampleOfFrame(endAbs - fromAbs);
    mMix.assign(size_t(mTotal) * platform::MovieWriter::kSoundChannels, 0.0f);
}

int64_t ANExportSound::sampleOfFrame(double framesFromStart) const
{
    // Each position is computed from the start of the range, so rounding does not add up over
    // frames. One frame is 800 samples.
    return int64_t(std::llround(framesFromStart / kSoundFramesPerSecond * platform::MovieWriter::kSoundRate));
}

void ANExportSound::note(const QString& line)
{
    qWarning().noquote() << line;
    if (mLog)
        *mLog << line;
}

bool ANExportSound::AddSpritesSoundTracks(const std::vector<ANExportSoundSource>& sources)
{
    const int rate = platform::MovieWriter::kSoundRate;
    const int fromAbs = mExportFromFrameAbs;
    const int endAbs = mEndAbs;
    bool added = false;
    for (const ANExportSoundSource& s : sources) {
        if (mTotal == 0)
            break;
        const double start = s.spriteStart;
        const int spriteEnd = int(std::trunc(start + s.spriteDuration));
        if (start >= endAbs || spriteEnd <= fromAbs || s.path.isEmpty())
            continue;
        // Example: a sprite at 30 lasting 90 frames, exported from 60 to 100, gives the range 60
        // to 100, local frames 30 to 70, a source start 0.5 s further into the file, at = 0 and
        // count = 32000.
        const int rangeStart = std::max(int(std::trunc(start)), fromAbs);
        const int rangeEnd = std::min(endAbs, spriteEnd);
        // A sprite shorter than a frame can still end up empty here: start 10.5 and duration 0.4
        // truncate to 10 and 10.
        if (rangeEnd <= rangeStart)
            continue;
        // Truncating toward zero matters for fractional starts: 10 - 10.5 = -0.5 becomes 0, while
        // rounding down would give -1 and make the sprite count as silent.
        const int localStart = int(std::trunc(rangeStart - start));
        const int localEnd = int(std::trunc(rangeEnd - start));
        int maxVol = 0;
        const bool constant = VolumeOfSpriteIsConstant(s, &maxVol, localStart, localEnd);
        if (maxVol < 1)
            continue; // a silent sprite adds nothing
        // The part of the sprite before the export is cut off its sound.
        const double sourceStart = s.startAt + (rangeStart - start) / kSoundFramesPerSecond;
        const int64_t at = sampleOfFrame(rangeStart - fromAbs);
        // Capping the end at mTotal is what keeps the helper's writes inside the mix.
        const int64_t count = std::min(mTotal, sampleOfFrame(rangeEnd - fromAbs)) - at;
        const double constantGain = maxVol / kFullVolume;
        const auto gain = [&](int64_t i) {
            if (constant)
                return constantGain;
            // Turns a sample index into a fractional sprite-local frame: sample 400 lies half a
            // frame after the range start.
            const double local = (rangeStart - start) + double(i) * kSoundFramesPerSecond / rate;
            return GainAt(s, local, localStart, localEnd);
        };
        QString why;
        if (addExportSoundFrom(s.path, sourceStart, at, count, mMix, gain, &why))
            added = true;
        else
            note(QStringLiteral("ANExportSound: the sound of sprite \"%1\" is left out: %2").arg(s.name, why));
    }
    // Keeps an earlier success when this call adds nothing.
    mAdded = mAdded || added;
    return added;
}

bool ANExportSound::AddBackgroundSoundTrack(const std::optional<ANExportBackgroundSound>& background)
{
    if (mTotal == 0 || !background || background->path.isEmpty() || std::trunc(background->movieVolume) < 1.0f)
        return false;
    const int fromAbs = mExportFromFrameAbs;
    const double gainValue = std::trunc(std::min(background->movieVolume, 255.0f)) / kFullVolume;
    // The background's sound is tied to animation frame 0. An export from frame 120 starts 2 s
    // further into the file; one from -60 starts at the file's own offset, but 48000 samples into
    // the mix. The cap on the position keeps the count from going negative when the range ends
    // before frame 0.
    const double sourceStart = background->startAt + std::max(fromAbs, 0) / kSoundFramesPerSecond;
    const int64_t at = fromAbs < 0 ? std::min(mTotal, sampleOfFrame(-fromAbs)) : 0;
    QString why;
    if (!addExportSoundFrom(background->path, sourceStart, at, mTotal - at, mMix, [&](int64_t) { return gainValue; },
                            &why)) {
        note(QStringLiteral("ANExportSound: the background's sound is left out: %1").arg(why));
        return false;
    }
    mAdded = true;
    return true;
}

std::vector<float> ANExportSound::TakeMix()
{
    if (!mAdded)
        return {};
    // Call this last: the buffer is moved out while mTotal keeps its value, so nothing may be
    // added afterwards. A second call returns an empty mix.
    std::vector<float> out = std::move(mMix);
    mMix.clear();
    mAdded = false;
    for (float& v : out)
        v = std::clamp(v, -1.0f, 1.0f);
    return out;
}

std::vector<float> ANExportSound::AddSoundTracksWithDict(const std::vector<ANExportSoundSource>& sources,
                                                         const std::optional<ANExportBackgroundSound>& background,
                                                         int fromAbs, int endAbs, QStringList* log)
{
    // Returns before a buffer for the whole range is allocated.
    if (sources.empty() && !background)
        return {};
    ANExportSound sound(fromAbs, endAbs, log);
    sound.AddSpritesSoundTracks(sources);
    sound.AddBackgroundSoundTrack(background);
    return sound.TakeMix();
}
