/*
 * Plays a movie by decoding pictures ahead on a worker thread and handing out the one that is due
 * by a clock, which is the sound's position or, without sound, a MediaClock. The worker fills
 * mQueue up to mQueueLength, and takeFrame() empties it and wakes the worker for more. mMutex
 * guards the queue and the worker's flags, mReaderMutex the reader; they are never held together,
 * so taking a picture does not wait for a decode. A seek raises mGeneration, by which the worker
 * knows that a picture it was decoding is stale.
 */
#include "Platform/Media/MoviePlayer.h"

#include "Platform/Media/MovieReader.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr double kClockEpsilon = 1e-6;
constexpr int kMaxQueueLength = 16;
} // namespace

MovieSources::MovieSources() = default;
MovieSources::~MovieSources() = default;
MovieSources::MovieSources(MovieSources&&) noexcept = default;
MovieSources& MovieSources::operator=(MovieSources&&) noexcept = default;

// Does the slow part of opening without needing a player. Picture and sound get separate readers,
// so each can be decoded at its own pace.
MovieSources MoviePlayer::openSources(const QString& path, const Options& options)
{
    MovieSources sources;
    sources.path = path;
    sources.picture = MovieReader::open(path, &sources.pictureError, MovieReader::Video, options.cancel);
    // Having no picture stream is no failure, as the file may hold only sound. With other picture
    // errors, a cancel included, open() fails anyway, so the sound is not tried.
    const bool pictureFailed = !sources.picture && sources.pictureError.kind != MediaErrorKind::NoPlayableStream;
    if (!pictureFailed && (options.sound || !sources.picture))
        sources.sound = MovieReader::open(path, &sources.soundError, MovieReader::Audio, options.cancel);
    return sources;
}

std::unique_ptr<MoviePlayer> MoviePlayer::open(const QString& path, MediaError* error, const Options& options)
{
    return open(openSources(path, options), error, options);
}

// Needs a picture or a sound. If the picture opens and the sound does not, the movie plays on a
// MediaClock instead of failing; if neither is there, the more telling of the two errors is
// reported.
std::unique_ptr<MoviePlayer> MoviePlayer::open(MovieSources sources, MediaError* error, const Options& options)
{
    std::unique_ptr<MoviePlayer> player(new MoviePlayer());
    const QString& path = sources.path;
    const MediaError pictureError = sources.pictureError;
    player->mReader = std::move(sources.picture);
    if (!player->mReader && pictureError.kind != MediaErrorKind::NoPlayableStream) {
        if (error)
            *error = pictureError;
        return nullptr;
    }
    // A flag raised between the two opens still stops the whole open.
    if (sources.soundError.kind == MediaErrorKind::Cancelled) {
        if (error)
            *error = sources.soundError;
        return nullptr;
    }
    QSize outputSize = options.outputSize;
    // maxSide counts only when no explicit size was given, and it only shrinks: a picture already
    // within it keeps its natural size.
    if (player->mReader && outputSize.isEmpty() && options.maxSide > 0) {
        const QSize natural = player->mReader->naturalSize();
        if (natural.width() > options.maxSide || natural.height() > options.maxSide)
            outputSize = MovieReader::sizeWithin(natural, options.maxSide);
    }
    if (player->mReader && !outputSize.isEmpty() && !player->mReader->setOutputSize(outputSize)) {
        if (error) {
            error->kind = MediaErrorKind::InvalidArgument;
            error->message = QStringLiteral("A movie picture of %1 x %2 is not possible.")
                                 .arg(outputSize.width())
                                 .arg(outputSize.height());
        }
        return nullptr;
    }

    // A file without pictures needs its sound even when none was asked for, because the sound is
    // then its only clock.
    if (options.sound || !player->mReader) {
        MovieAudioPlayer::OutputFactory makeOutput = options.makeOutput;
        if (!makeOutput) {
            TimeSource* time = options.time;
            makeOutput = [time](const AudioFormat& f) { return AudioOutput::create(f, time); };
        }
        MediaError soundError = sources.soundError;
        if (sources.sound)
            player->mSound = MovieAudioPlayer::open(std::move(sources.sound), path, &soundError, makeOutput);
        if (!player->mReader && !player->mSound) {
            if (error)
                *error = soundError.kind == MediaErrorKind::NoPlayableStream ? pictureError : soundError;
            return nullptr;
        }
        if (!options.sound)
            player->mSound->setVolume(0.0f); // a sound-only file keeps its clock, mute
    }
    if (!player->mSound)
        player->mClock = std::make_unique<MediaClock>(options.time);
    player->mDuration = player->mReader ? player->mReader->duration() : player->mSound->durationSeconds();
    player->mQueueLength = std::clamp(options.queueLength, 1, kMaxQueueLength);
    if (error)
        *error = MediaError();

    if (player->mReader) {
        // The first picture is there at once.
        MediaError first;
        // Read before the worker starts, so the reader needs no lock here, and the worker goes on
        // from the picture after this one.
        player->mForced = player->mReader->frameAt(0.0, &first);
        // The raw pointer stays valid because the destructor joins the thread before the members
        // go.
        player->mThread = std::thread([p = player.get()] { p->worker(); });
    }
    return player;
}

MoviePlayer::~MoviePlayer()
{
    if (mThread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // Set under the lock so that the worker cannot miss it between testing its condition
            // and going to sleep.
            mQuit = true;
        }
        // Called without mReaderMutex, which the worker may hold during a long decode; taking it
        // would mean waiting for the very work to be cut short.
        mReader->cancel();
        mWake.notify_all();
        mThread.join();
    }
    if (mSound)
        mSound->stop();
}

bool MoviePlayer::hasVideo() const { return mReader != nullptr; }
QSize MoviePlayer::naturalSize() const { return mReader ? mReader->naturalSize() : QSize(); }
QSize MoviePlayer::outputSize() const { return mReader ? mReader->outputSize() : QSize(); }
double MoviePlayer::frameRate() const { return mReader ? mReader->frameRate() : 0.0; }

int MoviePlayer::timeScale() const
{
    if (mReader)
        return mReader->timeScale();
    const qint64 rate = mSound ? mSound->timeScale() : 0;
    // A sound's sample rate serves as the time scale only if it lies within the reader's limit;
    // otherwise the default is used.
    return rate >= 1 && rate <= MovieReader::kMaxTimeScale ? static_cast<int>(rate) : MovieReader::kDefaultTimeScale;
}

// Runs on past the duration while looping, which is what queued picture times are compared with;
// currentTime() is the folded value.
double MoviePlayer::clock() const { return mSound ? mSound->playedSeconds() : mClock->seconds(); }

double MoviePlayer::currentTime() const
{
    const double t = std::max(0.0, clock());
    if (mLoop)
        return std::fmod(t, mDuration);
    return std::min(t, mDuration);
}

bool MoviePlayer::isDone() const { return !mLoop && clock() >= mDuration - kClockEpsilon; }

void MoviePlayer::play()
{
    if (mPlaying)
        return;
    mPlaying = true;
    if (mSound)
        mSound->play();
    else
        mClock->start();
    // mRunning repeats mPlaying for the worker, whose wait condition reads it under mMutex.
    std::lock_guard<std::mutex> lock(mMutex);
    mRunning = true;
    mWake.notify_all();
}

void MoviePlayer::stop()
{
    if (!mPlaying)
        return;
    mPlaying = false;
    if (mSound)
        mSound->stop();
    else
        mClock->stop();
    std::lock_guard<std::mutex> lock(mMutex);
    mRunning = false;
}

// Call with mMutex held. Clearing mEof and mError lets a worker that stopped at the end or at an
// error decode again. No seek is requested here: setTime() does that itself while playing, and
// decodes the picture directly while stopped.
void MoviePlayer::restartQueue(double seconds)
{
    ++mGeneration;
    mQueue.clear();
    mForced = VideoFrame();
    mEof = false;
    mError = MediaError();
    mLoopOffset = 0.0;
    mSeekPending = false;
    mSeekTarget = seconds;
}

// While playing, the seek is only handed to the worker and true is returned, so a decoding error
// shows up later in lastError(). While stopped, the picture is decoded before returning, and an
// error is reported here.
bool MoviePlayer::setTime(double seconds, MediaError* error)
{
    const double t = std::isfinite(seconds) ? std::clamp(seconds, 0.0, mDuration) : 0.0;
    if (mSound)
        mSound->setSeconds(t);
    else
        mClock->setSeconds(t);
    if (error)
        *error = MediaError();
    if (!mReader)
        return true;

    if (mPlaying) {
        std::lock_guard<std::mutex> lock(mMutex);
        restartQueue(t);
        mSeekPending = true;
        mWake.notify_all();
        return true;
    }
    // Stopped: the worker is idle (or finishing one frame, which the new
    // generation drops); decode the picture here.
    {
        std::lock_guard<std::mutex> lock(mMutex);
        restartQueue(t);
    }
    // mMutex is free during the decode, and the result is stored under it afterwards.
    MediaError e;
    VideoFrame frame;
    {
        std::lock_guard<std::mutex> readerLock(mReaderMutex);
        frame = mReader->frameAt(t, &e);
    }
    std::lock_guard<std::mutex> lock(mMutex);
    if (e.isError()) {
        mError = e;
        if (error)
            *error = e;
        return false;
    }
    mForced = std::move(frame);
    return true;
}

void MoviePlayer::setRate(double rate)
{
    if (!std::isfinite(rate) || rate <= 0.0 || rate == mRate)
        return;
    mRate = rate;
    if (mSound) {
        // The sound restarts its count at the new rate: start the pictures
        // over from the same place.
        const double here = currentTime();
        // The sound takes a narrower range of rates than this method accepts, and ignores a rate
        // outside it, hence the clamp.
        mSound->setRate(std::clamp(rate, MovieAudioPlayer::kMinRate, MovieAudioPlayer::kMaxRate));
        setTime(here);
    } else {
        mClock->setRate(rate);
    }
}

void MoviePlayer::setVolume(float volume)
{
    if (mSound)
        mSound->setVolume(volume);
}

float MoviePlayer::volume() const { return mSound ? mSound->volume() : 0.0f; }

void MoviePlayer::setLoop(bool loop)
{
    if (loop == mLoop)
        return;
    // Taken before mLoop changes, since the folding in currentTime() depends on it.
    const double here = currentTime();
    // Past the duration, the clock includes finished passes and no longer fits a movie that plays
    // once: at 23 seconds of a 10 second movie, playback goes on from 3.
    bool reposition = clock() > mDuration;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLoop = loop;
        reposition = reposition || mEof; // the worker stopped at the end
    }
    if (mSound)
        mSound->setLoop(loop);
    if (reposition)
        setTime(here);
    std::lock_guard<std::mutex> lock(mMutex);
    mWake.notify_all();
}

// Returns the newest picture that is due, or a null frame if nothing new is, in which case the
// caller's last picture still stands. With pictures at 0.00, 0.04 and 0.08 queued and the clock at
// 0.05, the one at 0.04 is returned, the one at 0.00 is dropped and the one at 0.08 waits.
VideoFrame MoviePlayer::takeFrame()
{
    if (!mReader)
        return VideoFrame();
    const double now = clock();
    std::lock_guard<std::mutex> lock(mMutex);
    // The picture from opening or from a seek while stopped is given out once whatever its time,
    // unless a queued one is due as well.
    VideoFrame best = std::move(mForced);
    mForced = VideoFrame();
    bool popped = false;
    while (!mQueue.empty() && mQueue.front().time <= now + kClockEpsilon) {
        best = std::move(mQueue.front());
        mQueue.pop_front();
        popped = true;
    }
    if (popped)
        mWake.notify_all();
    return best;
}

MediaError MoviePlayer::lastError() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mError;
}

// Each round copies its orders under mMutex, decodes with that lock released, then locks again and
// checks that the result is still wanted.
void MoviePlayer::worker()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        // A pending seek is served even while stopped or after an error; decoding ahead needs a
        // running movie, room in the queue, and neither end nor error.
        mWake.wait(lock, [this] {
            return mQuit || mSeekPending
                || (mRunning && !mEof && !mError.isError() && int(mQueue.size()) < mQueueLength);
        });
        if (mQuit)
            return;
        const quint64 generation = mGeneration;
        const bool seek = mSeekPending;
        const double target = mSeekTarget;
        const double offset = mLoopOffset;
        // Cleared before unlocking, so that a seek asked for during the decode sets it again and
        // is not lost.
        mSeekPending = false;
        lock.unlock();

        VideoFrame frame;
        MediaError error;
        {
            std::lock_guard<std::mutex> readerLock(mReaderMutex);
            frame = seek ? mReader->frameAt(target, &error) : mReader->nextFrame(&error);
        }

        lock.lock();
        if (mQuit)
            return;
        if (generation != mGeneration)
            continue; // repositioned meanwhile: this picture is stale
        if (error.isError()) {
            // The worker then sleeps until restartQueue() clears the error, instead of failing on
            // the same spot over and over.
            mError = error;
            continue;
        }
        if (frame.isNull()) {
            if (mLoop) {
                // The next pass: from the start, later by one duration.
                mLoopOffset += mDuration;
                // The wrap goes through the same path as a seek, and the next round picks up the
                // raised offset along with it.
                mSeekPending = true;
                mSeekTarget = 0.0;
            } else {
                mEof = true;
            }
            continue;
        }
        // Puts the picture on the running clock: in the second pass of a 10 second movie, the
        // picture at 0.04 is queued for 10.04.
        frame.time += offset;
        mQueue.push_back(std::move(frame));
    }
}

} // namespace platform
