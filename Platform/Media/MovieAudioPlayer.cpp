/*
 * Plays a file's sound by standing between a MovieReader, which decodes and resamples, and an
 * AudioOutput, which pulls frames through readFrames(). Position is not stored but derived: mBase
 * holds the seconds at the last reposition, and the frames the output has played since are added
 * to it. Whatever changes the meaning of that frame count, such as a new rate, therefore reads the
 * position first and then repositions to it. mMutex guards the reader, because the output may pull
 * from another thread.
 */
#include "Platform/Media/MovieAudioPlayer.h"

#include "Platform/Media/MovieReader.h"

#include <algorithm>
#include <cmath>

namespace platform {

AudioPlayer::~AudioPlayer() = default;

std::unique_ptr<MovieAudioPlayer> MovieAudioPlayer::open(const QString& path, MediaError* error,
                                                         const OutputFactory& makeOutput)
{
    auto reader = MovieReader::open(path, error, MovieReader::Audio);
    if (!reader)
        return nullptr;
    return open(std::move(reader), path, error, makeOutput);
}

std::unique_ptr<MovieAudioPlayer> MovieAudioPlayer::open(std::unique_ptr<MovieReader> reader, const QString& path,
                                                         MediaError* error, const OutputFactory& makeOutput)
{
    // A reader opened for pictures only is refused here, as it has no sound to convert.
    if (!reader || !(reader->decodedStreams() & MovieReader::Audio)) {
        if (error) {
            error->kind = MediaErrorKind::InvalidArgument;
            error->message = QStringLiteral("“%1” is not open for its sound.").arg(path);
        }
        return nullptr;
    }
    const AudioFormat wanted = reader->audioFormat();
    std::unique_ptr<AudioOutput> output = makeOutput ? makeOutput(wanted) : AudioOutput::create(wanted);
    if (!output) {
        if (error) {
            error->kind = MediaErrorKind::InvalidArgument;
            error->message = QStringLiteral("No sound output for “%1”.").arg(path);
        }
        return nullptr;
    }
    std::unique_ptr<MovieAudioPlayer> player(new MovieAudioPlayer(std::move(reader), std::move(output)));
    // The output may have chosen another format than the wanted one, so the reader is made to
    // convert to what the output really takes.
    if (!player->mReader->setAudioFormat(player->readerFormat())) {
        if (error) {
            error->kind = MediaErrorKind::InvalidArgument;
            error->message = QStringLiteral("The sound output takes no format that “%1” can be converted to.").arg(path);
        }
        return nullptr;
    }
    return player;
}

MovieAudioPlayer::MovieAudioPlayer(std::unique_ptr<MovieReader> reader, std::unique_ptr<AudioOutput> output)
    : mReader(std::move(reader)), mOutput(std::move(output))
{
}

MovieAudioPlayer::~MovieAudioPlayer()
{
    // The output may still pull from us while it stops.
    mOutput->stop();
    mOutput.reset();
}

// Speed comes from resampling: at rate 2 with a 48000 Hz output the reader delivers 24000 frames
// for each second of sound, and the output plays them in half a second. The clamp can hold the
// real speed short of mRate at the extremes.
AudioFormat MovieAudioPlayer::readerFormat() const
{
    AudioFormat f = mOutput->format();
    const double rate = std::round(f.sampleRate / mRate);
    f.sampleRate = static_cast<int>(std::clamp(rate, double(AudioFormat::kMinRate), double(AudioFormat::kMaxRate)));
    return f;
}

// At least 1, because positions are divided by it.
qint64 MovieAudioPlayer::timeScale() const { return std::max(1, mReader->audioSampleRate()); }

qint64 MovieAudioPlayer::duration() const { return std::llround(mReader->duration() * timeScale()); }

double MovieAudioPlayer::durationSeconds() const { return mReader->duration(); }

QString MovieAudioPlayer::path() const { return mReader->path(); }

bool MovieAudioPlayer::isSilent() const { return mOutput->isSilent(); }

// Divides by the reader's rate, not the output's: at rate 2 on a 48000 Hz output, 48000 frames
// played are 2 seconds of sound. Using readerFormat() also keeps the clock right where the rate
// was clamped. Without looping the result is held at the end of the sound.
double MovieAudioPlayer::playedSeconds() const
{
    const double s = mBase + double(mOutput->framesPlayed()) / readerFormat().sampleRate;
    return mLoop ? s : std::min(s, durationSeconds());
}

// Folds the running count into one pass when looping: 23 seconds played of a 10 second sound give
// 3 seconds, in units of timeScale().
qint64 MovieAudioPlayer::currentTime() const
{
    double s = playedSeconds();
    if (mLoop)
        s = std::fmod(s, durationSeconds());
    return std::clamp<qint64>(std::llround(s * timeScale()), 0, duration());
}

void MovieAudioPlayer::setCurrentTime(qint64 value)
{
    setSeconds(double(std::clamp<qint64>(value, 0, duration())) / timeScale());
}

void MovieAudioPlayer::setSeconds(double seconds)
{
    // NaN and infinity go to the start, since std::clamp would let NaN through to the reader.
    reposition(std::isfinite(seconds) ? std::clamp(seconds, 0.0, durationSeconds()) : 0.0);
}

void MovieAudioPlayer::reposition(double seconds)
{
    std::lock_guard<std::mutex> lock(mMutex);
    MediaError error;
    if (!mReader->seek(seconds, &error))
        qWarning("MovieAudioPlayer: %s", qPrintable(error.message));
    mOutput->reset();
    mBase = seconds;
}

void MovieAudioPlayer::play()
{
    mPlaying = true;
    mOutput->start(this);
}

void MovieAudioPlayer::stop()
{
    mPlaying = false;
    mOutput->stop();
}

void MovieAudioPlayer::setVolume(float volume) { mOutput->setVolume(volume); }

float MovieAudioPlayer::volume() const { return mOutput->volume(); }

void MovieAudioPlayer::setRate(double rate)
{
    if (!std::isfinite(rate) || rate < kMinRate || rate > kMaxRate || rate == mRate)
        return;
    // Read before mRate changes, as the frames counted so far were played at the old rate. After a
    // change from 1 to 2, 48000 frames at 48000 Hz would read as 2 seconds instead of 1.
    const double here = double(currentTime()) / timeScale();
    mRate = rate;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mReader->setAudioFormat(readerFormat());
    }
    reposition(here);
}

void MovieAudioPlayer::setLoop(bool loop)
{
    if (loop == mLoop)
        return;
    // Both values depend on mLoop, so they are taken while it still has its old value.
    const double here = double(currentTime()) / timeScale();
    const double played = playedSeconds();
    mLoop = loop;
    // Passes already played are forgotten so that the clock stays within
    // the sound when looping ends.
    if (played != here)
        reposition(here);
}

// Called by the output for its next frames. A count below maxFrames means that the sound ended or
// decoding failed; frames read before an error are still returned.
qint64 MovieAudioPlayer::readFrames(void* out, qint64 maxFrames)
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto* dst = static_cast<char*>(out);
    const qint64 bytesPerFrame = mReader->audioFormat().bytesPerFrame();
    qint64 done = 0;
    bool wrapped = false;
    while (done < maxFrames) {
        MediaError error;
        // The offset is in bytes, so the second read of a looping pass lands right behind the
        // first: after 300 of 1000 frames, 700 more are asked for.
        const qint64 n = mReader->readAudio(dst + done * bytesPerFrame, maxFrames - done, &error);
        if (n < 0) {
            qWarning("MovieAudioPlayer: %s", qPrintable(error.message));
            break;
        }
        done += n;
        // One wrap is allowed per call, so a sound that yields no frames cannot keep this loop
        // running forever.
        if (done >= maxFrames || !mLoop || wrapped)
            break;
        // The end of the sound while looping: go on from the start.
        if (!mReader->seek(0.0, &error))
            break;
        wrapped = true;
    }
    return done;
}

} // namespace platform
