/*
 * Plays an AudioSource on a sound device. create() settles on a format the device takes, and the
 * sink then reads through Pull, which passes each request on to the source in frames. Stopping
 * only suspends the sink so that start() can resume it, while reset() replaces it; mStarted tells
 * which of the two start() has to do.
 */
#include "Platform/Media/QtAudioOutput.h"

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

// Rounds the request down to whole frames: 1002 bytes at 4 bytes per frame ask for 250 frames and
// return at most 1000 bytes. No source, or a source with nothing to give, yields 0 bytes and not
// an error.
qint64 QtAudioOutput::Pull::readData(char* data, qint64 maxSize)
{
    if (!source || bytesPerFrame <= 0)
        return 0;
    const qint64 frames = source->readFrames(data, maxSize / bytesPerFrame);
    return frames > 0 ? frames * bytesPerFrame : 0;
}

std::unique_ptr<QtAudioOutput> QtAudioOutput::create(const QAudioDevice& device, const AudioFormat& wanted)
{
    if (device.isNull())
        return nullptr;
    std::vector<AudioFormat> candidates;
    if (wanted.isValid())
        candidates.push_back(wanted);
    const QAudioFormat preferred = device.preferredFormat();
    // Float is tried before 16-bit. If 44100 Hz stereo S16 is wanted and the device prefers 48000
    // Hz with 6 channels, the order is the wanted format, then 48000 Hz float with 2 and 6
    // channels, then S16 with 2 and 6.
    for (SampleFormat s : {SampleFormat::Float, SampleFormat::S16}) {
        AudioFormat f{preferred.sampleRate(), std::clamp(wanted.channels, 1, std::max(1, preferred.channelCount())), s};
        candidates.push_back(f);
        candidates.push_back(AudioFormat{preferred.sampleRate(), preferred.channelCount(), s});
    }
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
    mPull.bytesPerFrame = mFormat.bytesPerFrame();
    mPull.open(QIODevice::ReadOnly);
    makeSink();
}

QtAudioOutput::~QtAudioOutput()
{
    // mPull is declared after mSink and so is destroyed before it; the sink must stop reading from
    // it first.
    if (mSink)
        mSink->stop();
}

void QtAudioOutput::makeSink()
{
    if (mSink)
        mSink->stop();
    mSink = std::make_unique<QAudioSink>(mDevice, mQtFormat);
    // A new sink knows nothing of the volume set earlier, so it is applied again.
    mSink->setVolume(mVolume);
    mStarted = false;
}

void QtAudioOutput::start(AudioSource* source)
{
    // Set before the sink runs, as it may ask for data at once.
    mPull.source = source;
    if (!mStarted) {
        mSink->start(&mPull);
        mStarted = true;
    } else {
        mSink->resume();
    }
    mPlaying = true;
}

void QtAudioOutput::stop()
{
    if (mStarted && mPlaying)
        mSink->suspend();
    mPlaying = false;
}

void QtAudioOutput::reset()
{
    // A new sink drops what the old one buffered and counts from 0.
    makeSink();
    // While stopped, the new sink stays unstarted until the next start().
    if (mPlaying) {
        mSink->start(&mPull);
        mStarted = true;
    }
}

qint64 QtAudioOutput::framesPlayed() const
{
    if (!mStarted)
        return 0;
    // At 48000 Hz, 500000 µs processed are 24000 frames; with 19200 bytes still buffered at 8
    // bytes per frame, 2400 are taken off and 21600 have been played.
    const qint64 processed = mSink->processedUSecs() * mFormat.sampleRate / 1000000;
    // What the sink holds has been handed over but not heard yet.
    const qint64 buffered = std::max<qint64>(0, mSink->bufferSize() - mSink->bytesFree()) / mFormat.bytesPerFrame();
    return std::max<qint64>(0, processed - buffered);
}

void QtAudioOutput::setVolume(float volume)
{
    // std::clamp() would let NaN through. Infinity also becomes 0, not full volume.
    mVolume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    if (mSink)
        mSink->setVolume(mVolume);
}

} // namespace platform
