/*
 * Encodes a movie's frames on a worker thread, then saves them with the sound. The compressor owns
 * a bounded queue guarded by one mutex and one condition variable; the exporter supplies
 * encodeFrame, which passes frames to the movie writer. Short-lived threads open the writer,
 * encode sound ahead and finish the file; their results are handed over by future or join, not
 * under the mutex. The order is therefore fixed: create, optionally PrepareSound, exportFrame per
 * frame, optionally TakePreparedSound, then StartSavingMovie and FinishSavingMovie, or SaveMovie
 * for both.
 */
#include "Classes/ExportMovie/ANExportFrameExporter.h"

#include "Classes/ExportMovie/ANExportFrameReader.h"
#include "Platform/ThreadPriority.h"
#include "Platform/TimingTrace.h"

#include <QDebug>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <system_error>

// ---- ANExportFrameCompressor --------------------------------------------------

ANExportFrameCompressor::ANExportFrameCompressor(size_t capacity)
    : mCapacity(std::max<size_t>(1, capacity))
    , mWorker([this] { run(); })
{
}

// When a subclass has already stopped the worker this does nothing more, as the thread is no
// longer joinable.
ANExportFrameCompressor::~ANExportFrameCompressor() { stopWorker(); }

void ANExportFrameCompressor::stopWorker()
{
    {
        // Set under the mutex so that a waiter between testing its condition and falling asleep
        // cannot miss the wake-up. The notification also releases callers blocked in compressFrame
        // or flushFrames.
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
    }
    mChanged.notify_all();
    if (mWorker.joinable())
        mWorker.join();
}

// The worker's loop. mWorker is the last member declared, so the mutex, queue and flags it uses
// exist before it starts.
void ANExportFrameCompressor::run()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mChanged.wait(lock, [this] { return mStop || !mQueue.empty(); });
        if (mStop)
            return;
        auto [frame, index] = std::move(mQueue.front());
        mQueue.pop_front();
        // Set in the same locked stretch as the pop; otherwise flushFrames could see an empty
        // queue and return while this frame is still being encoded.
        mBusy = true;
        mChanged.notify_all(); // room in the queue
        const bool failed = mError.isError();
        lock.unlock();
        platform::MovieWriteError error;
        // After an earlier failure the frame counts as done without being encoded, so the queue
        // still drains and flushFrames can end.
        bool ok = failed;
        if (!ok) {
            const platform::timing::Span span("encode", int(index));
            ok = encodeFrame(frame, index, &error);
        }
        // Lets go of the pixels outside the lock, and before flushFrames can report the queue
        // finished.
        frame = QImage();
        lock.lock();
        // The first failure is the one kept. An encoder that fails without saying why is recorded
        // as EIO, so isError can still stop the export.
        if (!ok && !mError.isError())
            mError = error.isError() ? error
                                     : platform::MovieWriteError{EIO, QStringLiteral("encoding failed"),
                                                                 QStringLiteral("encoding failed")};
        mBusy = false;
        mChanged.notify_all();
    }
}

// At capacity 3 a fourth waiting frame blocks the caller; with the one being encoded, up to four
// are held. QImage shares its pixels, so queueing makes no deep copy.
bool ANExportFrameCompressor::compressFrame(const QImage& frame, int64_t index)
{
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] { return mStop || mError.isError() || mQueue.size() < mCapacity; });
    if (mStop || mError.isError())
        return false;
    mQueue.emplace_back(frame, index);
    mMostQueued = std::max(mMostQueued, mQueue.size());
    lock.unlock();
    mChanged.notify_all();
    return true;
}

bool ANExportFrameCompressor::flushFrames()
{
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] { return mStop || (mQueue.empty() && !mBusy); });
    return !mError.isError();
}

platform::MovieWriteError ANExportFrameCompressor::error() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mError;
}

size_t ANExportFrameCompressor::mostQueued() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mMostQueued;
}

// ---- ANExportFrameExporter ----------------------------------------------------

platform::MovieWriterSettings ANExportMovieWriterSettings(const ExportSettings& s)
{
    platform::MovieWriterSettings w;
    w.path = s.moviePath;
    // A codec type of 0 means H.264 ("avc1").
    w.codecType = s.codecType ? s.codecType : platform::fourCharCode("avc1");
    w.width = s.movieSize.width();
    w.height = s.movieSize.height();
    w.depth = s.depth;
    w.quality = s.spatialQuality;
    w.dataRate = s.dataRate;
    w.keyFrameRate = s.keyFrameRate;
    w.timeScale = s.timeScale;
    w.sampleDuration = s.sampleDuration;
    w.frameRate = s.exportFPS;
    w.exactSampleDuration = s.exactSampleDuration;
    ANExportFrameExporter::AddMetadataAnimoraInfo(w);
    return w;
}

void ANExportFrameExporter::AddMetadataAnimoraInfo(platform::MovieWriterSettings& settings)
{
    settings.software = SoftwareTag();
    settings.language = platform::movieLanguageTag(LanguageCode());
}

QString ANExportFrameExporter::SoftwareTag()
{
    return QStringLiteral("Made by Animora v. ") + QStringLiteral(ANIMORA_VERSION_STRING);
}

// Takes the first two letters of each system language in order of preference: "de-DE" gives "de".
// "C" is too short, and a code the movie tag table answers with "und" is passed over.
QString ANExportFrameExporter::LanguageCode()
{
    const QStringList languages = QLocale::system().uiLanguages();
    for (const QString& language : languages) {
        const QString two = language.left(2).toLower();
        if (two.size() == 2 && two != QStringLiteral("c") && platform::movieLanguageTag(two) != QStringLiteral("und"))
            return two;
    }
    return QStringLiteral("en");
}

// The base starts its worker before mWriter is set. That holds because the worker calls
// encodeFrame only for a queued frame, and none can be queued until construction ends.
ANExportFrameExporter::ANExportFrameExporter(std::unique_ptr<platform::MovieWriter> writer)
    : ANExportFrameCompressor(kQueueFrames)
    , mWriter(std::move(writer))
{
}

// The saving, sound and frame threads all use mWriter, so each is joined before it is reset.
ANExportFrameExporter::~ANExportFrameExporter()
{
    if (mSaving.thread.joinable())
        mSaving.thread.join();
    JoinSound();
    stopWorker();
    mWriter.reset(); // removes its temporaries unless the movie was saved
}

void ANExportFrameExporter::YieldToTheDrawing()
{
    // A lower nice level alone still lets an encoder thread that wakes for
    // a frame take a core from the renderer's threads, which then wait for
    // the end of its time slice: the frames' pace. As batch work it waits
    // for its turn instead (the export ran 5-8% faster).
    platform::lowerThisThreadPriority(kEncoderNiceSteps);
    platform::runThisThreadAsBatchWork();
}

std::unique_ptr<ANExportFrameExporter> ANExportFrameExporter::Create(const ExportSettings& settings,
                                                                     platform::MovieWriteError* error)
{
    return CreateAhead(settings).take(error);
}

ANExportFrameExporter::Pending ANExportFrameExporter::CreateAhead(const ExportSettings& settings)
{
    // The encoder's threads start with it and take the scheduling of the
    // thread that opens it: a thread of its own, lowered first, so the
    // frames' drawing (the export's pace) gets the cores it asks for and
    // the encoding, which has frames queued, takes what is left.
    const auto open = [settings](bool lower) {
        if (lower)
            YieldToTheDrawing();
        const platform::timing::Span span("create writer", 0);
        Pending::Opened opened;
        opened.writer = platform::MovieWriter::create(ANExportMovieWriterSettings(settings), &opened.error);
        return opened;
    };
    Pending pending;
    try {
        // The async policy is named because a deferred task would not open anything until take
        // asked for it.
        pending.mOpened = std::async(std::launch::async, open, true);
    } catch (const std::system_error&) {
        // No thread to be had: opened here, at this thread's own priority.
        std::promise<Pending::Opened> opened;
        // Not lowered, since the lower priority would stay with the caller's thread after the
        // opening.
        opened.set_value(open(false));
        pending.mOpened = opened.get_future();
    }
    return pending;
}

std::unique_ptr<ANExportFrameExporter> ANExportFrameExporter::Pending::take(platform::MovieWriteError* error)
{
    if (!mOpened.valid()) {
        if (error)
            *error = platform::MovieWriteError{EINVAL, QStringLiteral("no movie is being opened"),
                                               QStringLiteral("no movie is being opened")};
        return nullptr;
    }
    // get empties the future, so a second take finds it invalid and answers EINVAL.
    Opened opened = mOpened.get();
    if (!opened.writer) {
        if (error)
            *error = opened.error;
        return nullptr;
    }
    // Made here: its worker takes this thread's scheduling, not the opener's.
    return std::unique_ptr<ANExportFrameExporter>(new ANExportFrameExporter(std::move(opened.writer)));
}

bool ANExportFrameExporter::encodeFrame(const QImage& frame, int64_t index, platform::MovieWriteError* error)
{
    return mWriter->writeFrame(frame, index, error);
}

int ANExportFrameExporter::exportFrame(const QImage& frame, int index)
{
    if (compressFrame(frame, index))
        return 0;
    const platform::MovieWriteError e = error();
    // EIO covers a frame refused because the worker was stopped, where no error was recorded.
    return e.isError() ? e.code : EIO;
}

void ANExportFrameExporter::JoinSound()
{
    if (mSoundThread.joinable())
        mSoundThread.join();
}

// mPreparedEnd is set before the thread starts and mPreparedSound is read only after JoinSound, so
// neither needs a lock. An earlier preparation is waited for and discarded.
void ANExportFrameExporter::PrepareSound(int endAbs, std::function<std::vector<float>()> mix)
{
    JoinSound();
    mPreparedSound.reset();
    if (!mWriter || !mix)
        return;
    mPreparedEnd = endAbs;
    // The writer's sound encoder is apart from its picture encoder, which
    // the frame worker drives meanwhile.
    mSoundThread = std::thread([this, mix = std::move(mix)] {
        // Done long before the frames are: it yields to their drawing too.
        YieldToTheDrawing();
        const platform::timing::Span span("sound ahead", mPreparedEnd);
        std::vector<float> sound = mix();
        platform::MovieWriteError error;
        // Failure here is only logged: the samples are still kept for TakePreparedSound, and the
        // save can encode them.
        if (!mWriter->encodeSoundAhead(sound, &error))
            qWarning().noquote() << "ANExportFrameExporter: the sound is encoded at the end:" << error.reason;
        mPreparedSound = std::move(sound);
    });
}

std::optional<std::vector<float>> ANExportFrameExporter::TakePreparedSound(int endAbs)
{
    JoinSound();
    // Sound mixed for end 300 is of no use to an export stopped at 120, so it is dropped and the
    // caller gets nothing.
    if (endAbs != mPreparedEnd)
        mPreparedSound.reset();
    std::optional<std::vector<float>> sound = std::move(mPreparedSound);
    // A moved-from optional still counts as holding a value; without the reset a second call would
    // return an emptied vector.
    mPreparedSound.reset();
    return sound;
}

int ANExportFrameExporter::SaveMovie(const std::vector<float>* sound, ANExportMonitorSink* monitor,
                                     platform::MovieWriteError* failure)
{
    StartSavingMovie(sound ? *sound : std::vector<float>(), monitor);
    return FinishSavingMovie(monitor, failure);
}

void ANExportFrameExporter::StartSavingMovie(std::vector<float> sound, ANExportMonitorSink* monitor,
                                             std::function<void()> written)
{
    const auto tell = [&written] {
        if (written)
            written();
    };
    // A second start changes nothing: its sound is ignored and only its callback runs.
    if (mSaving.started) {
        tell();
        return;
    }
    mSaving.started = true;
    mSaving.sound = std::move(sound);
    {
        const platform::timing::Span span("join sound", 0);
        // The sound thread may still be inside mWriter, which must be left alone before the movie
        // is finished.
        JoinSound();
    }
    if (!mWriter) {
        tell();
        return;
    }
    bool flushed = false;
    {
        const platform::timing::Span span("flush frames", 0);
        flushed = flushFrames();
    }
    if (!flushed) {
        // The worker ends before the writer goes, as encodeFrame uses it. The error is copied for
        // FinishSavingMovie to report.
        stopWorker();
        mSaving.error = error();
        mWriter.reset();
        tell();
        return;
    }
    if (monitor)
        monitor->WriteMonitorFields(QStringLiteral("Flattening the movie"), QString(QLatin1String("")));
    const auto finish = [this, written = std::move(written)] {
        FlattenTheMovie();
        if (written)
            written();
    };
    try {
        // The thread gets a copy of finish, so if it cannot start, the original still holds the
        // callback and runs on this thread.
        mSaving.thread = std::thread(finish);
    } catch (const std::system_error&) {
        finish();
    }
}

int ANExportFrameExporter::FinishSavingMovie(ANExportMonitorSink* monitor, platform::MovieWriteError* failure)
{
    if (!mSaving.started)
        return EINVAL;
    if (mSaving.thread.joinable()) {
        const platform::timing::Span span("wait for the file", 0);
        // The join also makes mSaving.written and mSaving.error, set on that thread, readable
        // here.
        mSaving.thread.join();
    }
    // A failed flush also leaves no writer, but it leaves an error, which is reported below
    // instead of EINVAL.
    if (!mWriter && !mSaving.error.isError())
        return EINVAL;
    if (mWriter && monitor)
        monitor->WriteMonitorFields(QStringLiteral("Done"), QString());
    if (!mWriter || !mSaving.written) {
        mWriter.reset();
        if (failure)
            *failure = mSaving.error;
        // A failure whose code is 0 becomes EIO, because 0 means the movie was saved.
        return mSaving.error.code ? mSaving.error.code : EIO;
    }
    return 0;
}

void ANExportFrameExporter::FlattenTheMovie()
{
    mSaving.written = mWriter->finish(&mSaving.sound, &mSaving.error);
}

// The writer is kept after a successful save, so the count is still available; after a failed one
// it is 0.
int ANExportFrameExporter::framesWritten() const { return mWriter ? mWriter->framesWritten() : 0; }
