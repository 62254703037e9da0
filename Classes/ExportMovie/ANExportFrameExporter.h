// Writes an exported movie: frames are encoded on a worker thread behind a
// bounded queue while the next frame renders; the movie writer puts them
// in a private temporary beside the target, and SaveMovie remuxes them
// with the sound into the target.
#pragma once

#include "Classes/ExportMovie/ExportSettings.h"
#include "Platform/Media/MovieWriter.h"

#include <QImage>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class ANExportMonitorSink;

// Encodes frames in order on a worker thread of its own. The queue holds
// at most its capacity: a frame handed in while it is full waits, so the
// memory of an export is bounded whatever the encoder's speed.
class ANExportFrameCompressor {
public:
    virtual ~ANExportFrameCompressor();
    ANExportFrameCompressor(const ANExportFrameCompressor&) = delete;
    ANExportFrameCompressor& operator=(const ANExportFrameCompressor&) = delete;

    // Queues one frame. False once an earlier frame failed to encode; the
    // frame is then dropped and error() tells why.
    bool compressFrame(const QImage& frame, int64_t index);
    // Waits until every queued frame is encoded; false when one failed.
    bool flushFrames();
    platform::MovieWriteError error() const;

    size_t queueCapacity() const { return mCapacity; }
    // The most frames that waited at once.
    size_t mostQueued() const;

protected:
    explicit ANExportFrameCompressor(size_t capacity);
    // Runs on the worker, one frame at a time, in the order queued.
    virtual bool encodeFrame(const QImage& frame, int64_t index, platform::MovieWriteError* error) = 0;
    // Ends the worker (frames still queued are dropped); subclasses call it
    // in their destructor, before what encodeFrame uses goes away.
    void stopWorker();

private:
    void run();

    const size_t mCapacity;
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<std::pair<QImage, int64_t>> mQueue;
    bool mBusy = false;
    bool mStop = false;
    size_t mMostQueued = 0;
    platform::MovieWriteError mError;
    std::thread mWorker;
};

class ANExportFrameExporter : public ANExportFrameCompressor {
public:
    static constexpr size_t kQueueFrames = 3;
    // Nice levels the encoder's threads and the sound's are below the
    // thread that makes the exporter; they also run as batch work.
    static constexpr int kEncoderNiceSteps = 5;

    // Null with *error set (the code the alert shows: -101 for no path,
    // -47 for a busy file, an errno or a libav code) when the encoder or
    // the temporary cannot be made; nothing is left on disk then.
    static std::unique_ptr<ANExportFrameExporter> Create(const ExportSettings& settings,
                                                         platform::MovieWriteError* error);
    // Create on a thread of its own while the caller goes on: opening the
    // encoder takes tens of milliseconds the export's other preparations
    // need not wait for. Dropped untaken, it waits for the opening and
    // leaves nothing on disk.
    class Pending {
    public:
        bool valid() const { return mOpened.valid(); }
        // Waits for the opening; answers as Create does.
        std::unique_ptr<ANExportFrameExporter> take(platform::MovieWriteError* error);

    private:
        friend class ANExportFrameExporter;
        struct Opened {
            std::unique_ptr<platform::MovieWriter> writer;
            platform::MovieWriteError error;
        };
        std::future<Opened> mOpened;
    };
    static Pending CreateAhead(const ExportSettings& settings);
    // Removes the temporaries of a movie that was not saved.
    ~ANExportFrameExporter() override;

    // Queues output frame `index`: 0, or the code of a failed encode (the
    // export stops).
    int exportFrame(const QImage& frame, int index);
    // Encodes what is queued, then writes the movie with the sound
    // (interleaved stereo floats at 48 kHz from the movie's start; none
    // when null or empty) onto the target. 0, or the code of the failure
    // (*failure, when given, says why); the temporaries are gone either way
    // and the target is untouched on failure.
    int SaveMovie(const std::vector<float>* sound, ANExportMonitorSink* monitor = nullptr,
                  platform::MovieWriteError* failure = nullptr);
    // SaveMovie in two halves, for a caller with work of its own meanwhile:
    // the first encodes what is queued and leaves the encoder's last frames
    // and the writing of the file to a thread of their own; the second
    // waits for them and answers as SaveMovie does. Nothing else may be
    // asked of the exporter in between. `written`, when given, is called
    // once the second half would not wait: on that thread as it ends, or
    // before StartSavingMovie returns when there is nothing to wait for.
    void StartSavingMovie(std::vector<float> sound, ANExportMonitorSink* monitor = nullptr,
                          std::function<void()> written = {});
    int FinishSavingMovie(ANExportMonitorSink* monitor = nullptr, platform::MovieWriteError* failure = nullptr);
    int framesWritten() const;

    // Mixes the sound (`mix`) and encodes it on a thread of its own while
    // the frames are made, for a movie whose sound ends at animation frame
    // `endAbs`: SaveMovie given the same samples then only muxes it.
    void PrepareSound(int endAbs, std::function<std::vector<float>()> mix);
    // The samples mixed ahead for a movie ending at `endAbs`, once they are
    // done; nothing when none were mixed for that end (the export stopped
    // early, or nothing was prepared).
    std::optional<std::vector<float>> TakePreparedSound(int endAbs);

    // The movie's metadata: the "software" tag and the user's language.
    static void AddMetadataAnimoraInfo(platform::MovieWriterSettings& settings);
    // The "software" tag: "Made by Animora v. " and the version.
    static QString SoftwareTag();
    // The user's first language as two letters ("en" when none is known).
    static QString LanguageCode();

protected:
    bool encodeFrame(const QImage& frame, int64_t index, platform::MovieWriteError* error) override;

private:
    explicit ANExportFrameExporter(std::unique_ptr<platform::MovieWriter> writer);
    // What the encoder's and the sound's threads call first.
    static void YieldToTheDrawing();
    void JoinSound();
    // The pictures and the sound written into the target as one whole,
    // self-contained movie (on the saving thread).
    void FlattenTheMovie();
    std::unique_ptr<platform::MovieWriter> mWriter;
    std::thread mSoundThread;
    int mPreparedEnd = 0;
    std::optional<std::vector<float>> mPreparedSound;
    // The second half of a save started.
    struct Saving {
        std::vector<float> sound;
        std::thread thread;
        bool started = false;
        bool written = false;
        platform::MovieWriteError error;
    };
    Saving mSaving;
};

// The movie writer's settings of an export's settings.
platform::MovieWriterSettings ANExportMovieWriterSettings(const ExportSettings& settings);
