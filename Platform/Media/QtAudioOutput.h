// Sound through QAudioSink on a device, in pull mode: the sink asks for
// sound when its buffer has room and the source decodes it then.
#pragma once

#include "Platform/Media/AudioOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QIODevice>

#include <memory>

class QAudioSink;

namespace platform {

class QtAudioOutput : public AudioOutput {
public:
    // Null when the device takes neither the wanted format nor its own
    // preferred rate and channel count in float or 16-bit samples.
    static std::unique_ptr<QtAudioOutput> create(const QAudioDevice& device, const AudioFormat& wanted);
    ~QtAudioOutput() override;

    AudioFormat format() const override { return mFormat; }
    void start(AudioSource* source) override;
    void stop() override;
    void reset() override;
    bool isPlaying() const override { return mPlaying; }
    qint64 framesPlayed() const override;
    void setVolume(float volume) override;
    float volume() const override { return mVolume; }
    bool isSilent() const override { return false; }

private:
    // What the sink reads from: the source, a whole number of frames at a
    // time.
    class Pull : public QIODevice {
    public:
        AudioSource* source = nullptr;
        int bytesPerFrame = 4;
        bool isSequential() const override { return true; }

    protected:
        qint64 readData(char* data, qint64 maxSize) override;
        qint64 writeData(const char*, qint64) override { return -1; }
    };

    QtAudioOutput(const QAudioDevice& device, const QAudioFormat& qtFormat, const AudioFormat& format);
    void makeSink();

    QAudioDevice mDevice;
    QAudioFormat mQtFormat;
    AudioFormat mFormat;
    std::unique_ptr<QAudioSink> mSink;
    Pull mPull;
    bool mPlaying = false;
    bool mStarted = false; // the sink has been started since it was made
    float mVolume = 1.0f;
};

} // namespace platform
