/*
 * Plays sound on a Qt audio device by pulling frames from an AudioSource and writing them into a
 * QAudioSink. create() settles on a format the device takes, then start() ties a source to the
 * sink and runs a timer whose feed() fills whatever room the sink has. stop() suspends the sink,
 * while reset() replaces it, so framesPlayed() counts from the last reset.
 */
#include "Platform/Media/Modules/QtAudioOutput.h"

#include <QAudioSink>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

QAudioFormat toQt(const AudioFormat& f)
{
    QAudioFormat q;
    q.setSampleRate(f.sampleRate);
    q.setChannelCount(f.channels);
    q.setSampleFormat(f.sampleFormat == SampleFormat::Float ? QAudioFormat::Float : QAudioFormat::Int16);
    return q;
}

} // namespace

// For stereo wanted on a six-channel 48000 Hz device, the order is float with 2 then 6 channels,
// 16-bit with 2 then 6, and last the wanted format as it came.
std::unique_ptr<QtAudioOutput> QtAudioOutput::create(const QAudioDevice& device, const AudioFormat& wanted)
{
    if (device.isNull())
        return nullptr;
    // The device's own rate first: sound is resampled on our side, and the
    // sink then never works at an unusual rate (at low rates its period
    // sizes can leave it waiting for room that never comes).
    std::vector<AudioFormat> candidates;
    const QAudioFormat preferred = device.preferredFormat();
    // The inner max keeps the upper bound at 1 or more, since std::clamp is undefined when its
    // bounds cross.
    const int channels = std::clamp(wanted.channels, 1, std::max(1, preferred.channelCount()));
    for (SampleFormat s : {SampleFormat::Float, SampleFormat::S16}) {
        candidates.push_back(AudioFormat{preferred.sampleRate(), channels, s});
        candidates.push_back(AudioFormat{preferred.sampleRate(), preferred.channelCount(), s});
    }
    if (wanted.isValid())
        candidates.push_back(wanted);
    for (const AudioFormat& f : candidates) {
        if (!f.isValid())
            continue;
        const QAudioFormat q = toQt(f);
        if (device.isFormatSupported(q))
            return std::unique_ptr<QtAudioOutput>(new QtAudioOutput(device, q, f));
    }
    return nullptr;
}

QtAudioOutput::QtAudioOutput(const QAudioDevice& device, const QAudioFormat& qtFormat, const AudioFormat& format)
    : mDevice(device), mQtFormat(qtFormat), mFormat(format)
{
    mFeedTimer.setInterval(10);
    mFeedTimer.setTimerType(Qt::PreciseTimer);
    mFeedTimer.callOnTimeout([this] { feed(); });
    makeSink();
}

QtAudioOutput::~QtAudioOutput()
{
    mFeedTimer.stop();
    if (mSink)
        mSink->stop();
}

void QtAudioOutput::makeSink()
{
    if (mSink)
        mSink->stop();
    // mPush belongs to the old sink and would dangle once that sink is replaced.
    mPush = nullptr;
    mSink = std::make_unique<QAudioSink>(mDevice, mQtFormat);
    mSink->setVolume(mVolume);
    // Makes the next start() open the new sink instead of resuming one that never ran.
    mStarted = false;
}

void QtAudioOutput::feed()
{
    if (!mPlaying || !mPush || !mSource)
        return;
    // Rounds down to whole frames: 1002 free bytes at 4 bytes a frame give 250 frames, and 2 bytes
    // stay unused.
    const qint64 frames = mSink->bytesFree() / mFormat.bytesPerFrame();
    if (frames <= 0)
        return;
    const size_t bytes = size_t(frames) * size_t(mFormat.bytesPerFrame());
    if (mBuffer.size() < bytes)
        mBuffer.resize(bytes);
    const qint64 got = mSource->readFrames(mBuffer.data(), frames);
    if (got > 0)
        mPush->write(mBuffer.data(), got * mFormat.bytesPerFrame());
}

void QtAudioOutput::start(AudioSource* source)
{
    mSource = source;
    if (!mStarted) {
        mPush = mSink->start();
        mStarted = true;
    } else {
        mSink->resume();
    }
    // Must be set before feed(), which returns at once while mPlaying is false.
    mPlaying = true;
    feed();
    mFeedTimer.start();
}

void QtAudioOutput::stop()
{
    mFeedTimer.stop();
    if (mStarted && mPlaying)
        mSink->suspend();
    mPlaying = false;
}

void QtAudioOutput::reset()
{
    // A new sink drops what the old one buffered and counts from 0.
    makeSink();
    if (mPlaying) {
        mPush = mSink->start();
        mStarted = true;
        feed();
    }
}

qint64 QtAudioOutput::framesPlayed() const
{
    if (!mStarted)
        return 0;
    // Multiplying first keeps the fraction of a second: 500000 µs at 48000 Hz is 24000 frames, and
    // with 4800 still buffered the result is 19200.
    const qint64 processed = mSink->processedUSecs() * mFormat.sampleRate / 1000000;
    // What the sink holds has been handed over but not heard yet.
    const qint64 buffered = std::max<qint64>(0, mSink->bufferSize() - mSink->bytesFree()) / mFormat.bytesPerFrame();
    return std::max<qint64>(0, processed - buffered);
}

void QtAudioOutput::setVolume(float volume)
{
    // The value is kept so that makeSink() can give it to later sinks; NaN and infinity become
    // silence.
    mVolume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    if (mSink)
        mSink->setVolume(mVolume);
}

} // namespace platform
