// Sound through QAudioSink on a device. A timer of the output's thread
// tops the sink's buffer up from the source whenever it has room (push
// mode: in pull mode the sink asks for whole periods only, and can wait
// forever for room before it starts playing).
#pragma once

#include "Platform/Media/AudioOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QIODevice>
#include <QTimer>

#include <memory>
#include <vector>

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
    QtAudioOutput(const QAudioDevice& device, const QAudioFormat& qtFormat, const AudioFormat& format);
    void makeSink();
    void feed();

    QAudioDevice mDevice;
    QAudioFormat mQtFormat;
    AudioFormat mFormat;
    std::unique_ptr<QAudioSink> mSink;
    QIODevice* mPush = nullptr; // the sink's own device
    AudioSource* mSource = nullptr;
    QTimer mFeedTimer;
    std::vector<char> mBuffer;
    bool mPlaying = false;
    bool mStarted = false; // the sink has been started since it was made
    float mVolume = 1.0f;
};

} // namespace platform
