/*
 * Reads pictures and sound from one media file, from bytes in memory or from a window of a file,
 * using libav through callbacks onto a QIODevice. Opening probes the data, picks streams, checks
 * size and duration, opens decoders and decodes a first picture and block of sound. After that,
 * packets go from nextPacket through decodeFrame to either convert (pictures) or fillFifo (sound).
 * Both streams share one demuxer, so a seek for one moves the other, and each doSeek must be
 * followed by resetAfterSeek before anything is decoded. Except for the atomic cancel flag, the
 * state has no lock of its own, so calls must not overlap.
 */
#include "Platform/Media/MovieReader.h"

#include "Platform/Media/LibavHandles.h"
#include "Platform/Files/RegularFile.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Block size in which libav asks readPacket for data; many small demuxer reads are served from one
// such block.
constexpr int kIoBufferSize = 64 * 1024;
// A frame is "at" a time when it starts no later than this after it, so
// that k / rate lands on frame k despite rounding.
constexpr double kTimeEpsilon = 1e-6;
// Packets a decoder may refuse in a row before the stream counts as broken.
constexpr int kMaxBadPackets = 64;
// How far back a seek retries when it lands after the requested time.
constexpr double kSeekBackoff[] = {0.0, 1.0, 5.0, 30.0, 1e300};
// Without an index, decoding forward beats seeking over this distance.
constexpr double kForwardWithoutIndex = 1.0;
// More threads bring more delayed pictures and more memory per decoder, so a machine with 16 cores
// still gets 4.
constexpr int kMaxDecodeThreads = 4;
// With the three pictures MoviePlayer queues by default, this leaves slots for pictures being
// drawn or written meanwhile.
constexpr size_t kImagePoolSize = 6;

MediaError makeError(MediaErrorKind kind, const QString& message)
{
    MediaError e;
    e.kind = kind;
    e.message = message;
    return e;
}

void setError(MediaError* out, const MediaError& e)
{
    if (out)
        *out = e;
}

// The text buffer starts zeroed, so the result is a terminated string whatever av_strerror writes
// into it.
QString avErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av::api().av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

bool finitePositive(double v) { return std::isfinite(v) && v > 0.0; }

// The clockwise turn a stream's display matrix asks for, to the nearest
// quarter turn; 0 without one. Mirroring is not applied.
int displayRotation(const AVStream* st)
{
    size_t size = 0;
    const uint8_t* data = av::api().av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t))
        return 0;
    // Copied out because the side data is a plain byte pointer, with no promise that it is aligned
    // for int32_t.
    int32_t matrix[9];
    std::memcpy(matrix, data, sizeof matrix);
    const double counterClockwise = av::api().av_display_rotation_get(matrix);
    if (!std::isfinite(counterClockwise))
        return 0;
    // libav reports the angle counter-clockwise, hence the minus. The double modulo keeps the
    // result in 0..3 for negative turns: an angle of 90 gives quarter -1, then 3, so 270
    // clockwise; an angle of -90 gives 1, so 90 clockwise.
    const long quarter = std::lround(-counterClockwise / 90.0);
    return static_cast<int>(((quarter % 4) + 4) % 4) * 90;
}

} // namespace

// The state behind a MovieReader. It hands its own address to libav as the callbacks' opaque
// pointer, so it must stay at one place in memory from openInput on; that is why it lives in a
// unique_ptr and is passed around by moving the pointer.
class MovieReaderPrivate {
public:
    QString path;
    QString nameHint;
    // The order of device, io and fmt matters: members are destroyed in reverse, so the demuxer
    // goes first, then the I/O context it reads through, then the device under both.
    std::unique_ptr<QIODevice> device;
    av::IoContextPtr io;
    av::FormatContextPtr fmt;
    // Atomic so that another thread can raise it while this one is deep in a read or a decode. It
    // stays raised until resetCancel.
    std::atomic<bool> cancelled{false};
    // The caller's flag, honoured only while opening.
    CancelToken openCancel;

    // Polled by the I/O callback, libav's interrupt callback and the packet and decode loops, so a
    // stop takes effect between two steps of work rather than in the middle of one.
    bool stopRequested() const { return cancelled.load() || isRaised(openCancel); }

    // Which streams the file offers, -1 for none. They are set even when the caller did not ask
    // for that stream; decodeVideo and decodeAudio tell what is really decoded.
    int videoIndex = -1;
    int audioIndex = -1;
    bool decodeVideo = false;
    bool decodeAudio = false;
    av::CodecContextPtr vdec;
    av::CodecContextPtr adec;

    // Seconds on the container's own clock at which the movie begins. toSeconds subtracts it and
    // toStreamTime adds it back, so times elsewhere in the reader count from 0.
    double startTime = 0.0;
    double duration = 0.0;
    // Pictures per second, or 0 when unknown; divide by it only after checking.
    double frameRate = 0.0;
    QSize natural;
    // Size of delivered pictures as displayed, that is after the quarter turn in rotation.
    QSize output;
    int rotation = 0;          // clockwise degrees, a multiple of 90
    int coverIndex = -1;       // a stream holding an attached cover picture

    // Demuxing: packets read for the stream not being read yet.
    std::deque<av::PacketPtr> queue[2];
    // Set when av_read_frame gives no more; resetAfterSeek clears it, and until then nextPacket
    // serves just what is queued.
    bool demuxEof = false;

    // Pictures: the frame at the current position and the one after it.
    av::FramePtr vCurrent;
    // The picture after vCurrent, decoded already because only its time shows that vCurrent is the
    // last one not after the requested time. Right after opening it holds the first picture while
    // vCurrent is empty.
    av::FramePtr vNext;
    // The decoder was told that no more packets come. It takes none again until it is flushed by
    // resetAfterSeek.
    bool vDrainSent = false;
    bool vEof = false;
    // Time of the first picture, found while opening. A request before it is answered with that
    // picture instead of seeking ever further back.
    double vFirstTime = 0.0;
    double vLastTime = -1.0;
    av::SwsPtr sws;
    // Pictures handed out earlier; one nobody holds any more is written
    // again instead of allocating (and faulting in) a new one.
    std::vector<QImage> imagePool;

    // Sound.
    AudioFormat aFormat;
    av::SwrPtr swr;
    // The input format, rate and layout that swr was built for, compared with each frame in
    // ensureSwr; -1 forces a rebuild.
    int swrInFormat = -1;
    int swrInRate = 0;
    AVChannelLayout swrInLayout{};
    av::FramePtr aFrame;
    av::FramePtr aPending; // decoded while opening, not yet converted
    bool aDrainSent = false;
    // The sound decoder has given its last frame. aEnded comes one step later, once the
    // resampler's remainder is being flushed as well.
    bool aDecoderEof = false;
    bool aEnded = false;
    // The next block of sound is the first after a seek or after opening, so fillFifo must still
    // compare its time with aTarget and cut the surplus.
    bool aTrimPending = true;
    double aTarget = 0.0;
    double aFirstTime = 0.0;
    // Sound frames, counted at the output rate, still to be thrown away before aTarget is reached.
    // May span several blocks.
    qint64 aDropFrames = 0;
    // Seconds of the next sound frame readAudio will give out. Kept in seconds, so it stays valid
    // when the output format changes.
    double aPosition = 0.0;
    // Index into kSeekBackoff of the last retry for the present target. It survives
    // resetAfterSeek, because that runs in the middle of the retries.
    int aSeekRetries = 0;
    // Interleaved sound in aFormat; the bytes before fifoPos have been read already.
    std::vector<uint8_t> fifo;
    size_t fifoPos = 0;
    std::vector<uint8_t> convertBuffer;

    ~MovieReaderPrivate()
    {
        // Also made for an open that failed before libav was loaded.
        if (const av::Functions* f = av::loaded())
            f->av_channel_layout_uninit(&swrInLayout);
    }

    // ---- I/O callbacks: the only way libav reaches the file.
    static int readPacket(void* opaque, uint8_t* buf, int size)
    {
        // Returning AVERROR_EXIT, not an end of file, keeps a cancelled read from looking like a
        // short but complete movie.
        auto* self = static_cast<MovieReaderPrivate*>(opaque);
        if (self->stopRequested())
            return AVERROR_EXIT;
        const qint64 n = self->device->read(reinterpret_cast<char*>(buf), size);
        if (n < 0)
            return AVERROR(EIO);
        // libav wants an explicit code for the end; a plain 0 is not a valid answer from a read
        // callback.
        if (n == 0)
            return AVERROR_EOF;
        return static_cast<int>(n);
    }

    static int64_t seekStream(void* opaque, int64_t offset, int whence)
    {
        // Answers both real seeks and libav's question for the size. AVSEEK_FORCE is a hint that
        // may be added to whence, so it is masked off before the cases are compared.
        auto* self = static_cast<MovieReaderPrivate*>(opaque);
        QIODevice* dev = self->device.get();
        // The size is asked for only where it is needed: for a file it
        // costs a system call, and a seek of a sound comes with every
        // scrubbed frame.
        qint64 base = 0;
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return dev->size();
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = dev->pos();
            break;
        case SEEK_END:
            base = dev->size();
            break;
        default:
            return AVERROR(EINVAL);
        }
        qint64 target = 0;
        // Offsets come from the file's contents and can hold any value. For a device of 100 bytes,
        // SEEK_END with -10 gives 90, while -101 or a sum beyond 64 bits is refused before the
        // device sees it.
        if (__builtin_add_overflow(base, static_cast<qint64>(offset), &target) || target < 0)
            return AVERROR(EINVAL);
        if (!dev->seek(target))
            return AVERROR(EIO);
        return target;
    }

    // Containers may ask to open further files or addresses (playlists,
    // external references); a reader only ever reads the one it was given.
    static int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char* url, int, AVDictionary**)
    {
        // The refusal goes to the log because the demuxer may carry on without the nested file,
        // leaving no other sign of it.
        qWarning("MovieReader: refused to open %s named inside a media file", url ? url : "(null)");
        return AVERROR(EPERM);
    }

    static int interrupted(void* opaque)
    {
        return static_cast<MovieReaderPrivate*>(opaque)->stopRequested() ? 1 : 0;
    }

    MediaError cancelledError() const
    {
        return makeError(MediaErrorKind::Cancelled, QStringLiteral("Reading the media file was cancelled."));
    }

    QString displayName() const
    {
        // The real file wins over nameHint, so that messages about a movie inside a larger file
        // name the file the user can find.
        if (!path.isEmpty())
            return QFileInfo(path).fileName();
        return nameHint.isEmpty() ? QStringLiteral("(data)") : nameHint;
    }

    MediaError corrupt(const QString& what) const
    {
        return makeError(MediaErrorKind::DecodeFailed,
                         QStringLiteral("The media file “%1” is damaged: %2").arg(displayName(), what));
    }

    AVStream* stream(int kind) const
    {
        const int index = kind == MovieReader::Video ? videoIndex : audioIndex;
        // Null when the file lacks that stream, or when describe has ruled the picture out;
        // callers that need a stream check the index or decode flag first.
        return index >= 0 ? fmt->streams[index] : nullptr;
    }

    double toSeconds(int64_t ts, AVRational tb) const { return ts * av_q2d(tb) - startTime; }

    // Gives the last tick not after the time. The small addition before the floor absorbs
    // rounding: with a time base of 1/25, 0.12 s may come out as 2.9999999996, which must be tick
    // 3 and not 2. The clamp keeps the value within int64_t, as converting a larger double is
    // undefined.
    int64_t toStreamTime(double seconds, AVRational tb) const
    {
        const double v = (seconds + startTime) / av_q2d(tb);
        if (!std::isfinite(v))
            return 0;
        const double limit = 9.0e18;
        return static_cast<int64_t>(std::floor(std::clamp(v, -limit, limit) + kTimeEpsilon));
    }

    // ---- Opening

    MediaError openInput(int streams);
    // Leaves the decoder in out, where it is freed with the reader, even when a later step of
    // opening it fails.
    MediaError openDecoder(int kind, av::CodecContextPtr& out);
    MediaError chooseStreams(int streams);
    MediaError describe();

    // ---- Demuxing and decoding

    // 0 with a packet, AVERROR_EOF at the end, another code when cancelled.
    int nextPacket(int kind, av::PacketPtr& out);
    // 1 with a frame, 0 at the end of the stream, below 0 on failure (*error set).
    int decodeFrame(int kind, AVFrame* frame, MediaError* error);
    // Seconds from the movie's start, taken from the frame's timestamp where it has one.
    double frameTime(const AVFrame* frame, int kind) const;

    // Moves the demuxer only. Packets, frames and decoder state from the old place stay until
    // resetAfterSeek is called.
    bool doSeek(double seconds, MediaError* error);
    void resetAfterSeek(double target);
    // Whether decoding on from the present picture reaches t at no more cost than a seek would.
    bool canReachForward(double t) const;
    // Decodes until vCurrent is the last frame not after t (vCurrent may
    // stay empty when the first frame decoded lies after t).
    bool decodeForward(double t, MediaError* error);
    VideoFrame convert(const AVFrame* frame, MediaError* error);

    bool ensureSwr(const AVFrame* frame, MediaError* error);
    // Converts one more block of sound into the fifo; false at the end or
    // on failure (*error set then).
    bool fillFifo(MediaError* error);
    // Forgets buffered sound but keeps the output format and, where possible, the resampler.
    void resetAudioState();
};

// ---------------------------------------------------------------------------
// Opening

MediaError MovieReaderPrivate::openInput(int streams)
{
    // Must come from av_malloc, since libav may free or replace this buffer itself later.
    auto* buffer = static_cast<unsigned char*>(av::api().av_malloc(kIoBufferSize));
    if (!buffer)
        return makeError(MediaErrorKind::OutOfMemory, QStringLiteral("Out of memory opening a media file."));
    // The 0 and the null callback make the context read-only: nothing libav does can write to the
    // device.
    io.reset(av::api().avio_alloc_context(buffer, kIoBufferSize, 0, this, &readPacket, nullptr, &seekStream));
    if (!io) {
        // The context was not made, so the buffer still belongs to us.
        av::api().av_free(buffer);
        return makeError(MediaErrorKind::OutOfMemory, QStringLiteral("Out of memory opening a media file."));
    }

    const QByteArray hint = (nameHint.isEmpty() ? path : nameHint).toUtf8();
    const AVInputFormat* inputFormat = nullptr;
    // Judges mainly by content, with the name as a hint. The bytes looked at stay buffered in io,
    // so the demuxer opened next still reads from the start.
    const int score = av::api().av_probe_input_buffer2(io.get(), &inputFormat, hint.constData(), nullptr, 0, 0);
    if (stopRequested())
        return cancelledError();
    // A low score is a guess from a few bytes that happen to look like a
    // frame header: garbage, not a movie.
    if (score <= AVPROBE_SCORE_RETRY || !inputFormat)
        return makeError(MediaErrorKind::NotMedia,
                         QStringLiteral("“%1” is not a movie or sound file that can be read.").arg(displayName()));

    AVFormatContext* raw = av::api().avformat_alloc_context();
    if (!raw)
        return makeError(MediaErrorKind::OutOfMemory, QStringLiteral("Out of memory opening a media file."));
    // These fields must be set before avformat_open_input, because it already reads through pb,
    // may try to open nested files and polls the interrupt callback. The custom I/O flag tells
    // libav that pb is ours, so closing fmt leaves it to io.
    raw->pb = io.get();
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    raw->io_open = &refuseNestedOpen;
    raw->interrupt_callback.callback = &interrupted;
    raw->interrupt_callback.opaque = this;
    int r = av::api().avformat_open_input(&raw, hint.constData(), inputFormat, nullptr);
    if (r < 0) {
        // avformat_open_input frees the context itself on failure.
        if (stopRequested())
            return cancelledError();
        return makeError(MediaErrorKind::NotMedia, QStringLiteral("“%1” cannot be read as %2 (%3).")
                                                       .arg(displayName(), QString::fromUtf8(inputFormat->name),
                                                            avErrorText(r)));
    }
    // Owned only from here on: taking it over before the open succeeded would free it twice on
    // failure.
    fmt.reset(raw);

    // Reads ahead and decodes a little to fill in sizes, rates and times that the header lacks;
    // chooseStreams and describe depend on them.
    r = av::api().avformat_find_stream_info(fmt.get(), nullptr);
    if (stopRequested())
        return cancelledError();
    if (r < 0)
        return makeError(MediaErrorKind::NotMedia,
                         QStringLiteral("“%1” holds no stream that can be read (%2).").arg(displayName(), avErrorText(r)));

    // The order is needed: describe works on the chosen streams and refuses an oversized picture
    // before a decoder is set up for it.
    if (MediaError e = chooseStreams(streams); e.isError())
        return e;
    if (MediaError e = describe(); e.isError())
        return e;
    if (decodeVideo) {
        if (MediaError e = openDecoder(MovieReader::Video, vdec); e.isError())
            return e;
    }
    if (decodeAudio) {
        if (MediaError e = openDecoder(MovieReader::Audio, adec); e.isError())
            return e;
    }
    // The demuxer then drops packets of other streams itself, so nextPacket rarely has to. The
    // attached cover is not affected, as its packet is kept in the stream and not read from the
    // file.
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const int index = static_cast<int>(i);
        if (!((decodeVideo && index == videoIndex) || (decodeAudio && index == audioIndex)))
            fmt->streams[i]->discard = AVDISCARD_ALL;
    }

    // Decode the first picture and the first block of sound now, so that a
    // file that cannot deliver them fails here.
    MediaError error;
    if (decodeVideo) {
        // Stays in vNext as the look-ahead, so that the first frameAt or nextFrame uses it without
        // decoding it again.
        vNext = av::makeFrame();
        if (!vNext)
            return makeError(MediaErrorKind::OutOfMemory, QStringLiteral("Out of memory decoding a movie."));
        const int got = decodeFrame(MovieReader::Video, vNext.get(), &error);
        if (got < 0)
            return error;
        if (got == 0)
            return corrupt(QStringLiteral("it holds no picture that can be decoded."));
        vFirstTime = frameTime(vNext.get(), MovieReader::Video);
    }
    aFrame = av::makeFrame();
    if (!aFrame)
        return makeError(MediaErrorKind::OutOfMemory, QStringLiteral("Out of memory decoding a movie."));
    if (decodeAudio) {
        aPending = av::makeFrame();
        if (!aPending)
            return makeError(MediaErrorKind::OutOfMemory, QStringLiteral("Out of memory decoding a movie."));
        const int got = decodeFrame(MovieReader::Audio, aPending.get(), &error);
        if (got < 0)
            return error;
        if (got == 0)
            return corrupt(QStringLiteral("it holds no sound that can be decoded."));
        // Sound may start slightly before the movie does; the part before 0 is trimmed, so the
        // first time worth seeking to is never negative.
        aFirstTime = std::max(0.0, frameTime(aPending.get(), MovieReader::Audio));
        // Read from the decoder after it gave a block, when it knows its real output, and limited
        // to what AudioFormat accepts. The resampler uses each frame's own rate as its input, so a
        // clamped value still plays at the right speed.
        aFormat.sampleRate = std::clamp(adec->sample_rate, AudioFormat::kMinRate, AudioFormat::kMaxRate);
        aFormat.channels = std::clamp(adec->ch_layout.nb_channels, 1, AudioFormat::kMaxChannels);
        aFormat.sampleFormat = SampleFormat::Float;
    }
    return MediaError();
}

MediaError MovieReaderPrivate::chooseStreams(int streams)
{
    // The best picture stream that is a real picture sequence (a cover
    // image attached to a sound file is not one).
    int best = av::api().av_find_best_stream(fmt.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // libav's best video stream may be an attached cover or lack a size, so its choice is checked
    // by this test as well.
    auto usableVideo = [this](int i) {
        const AVStream* st = fmt->streams[i];
        return st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)
            && st->codecpar->width > 0 && st->codecpar->height > 0;
    };
    for (unsigned i = 0; i < fmt->nb_streams && coverIndex < 0; ++i) {
        const AVStream* st = fmt->streams[i];
        if ((st->disposition & AV_DISPOSITION_ATTACHED_PIC) && st->attached_pic.size > 0)
            coverIndex = static_cast<int>(i);
    }
    if (best >= 0 && !usableVideo(best))
        best = -1;
    // With libav's choice refused, the first usable stream in file order is taken.
    for (unsigned i = 0; best < 0 && i < fmt->nb_streams; ++i) {
        if (usableVideo(static_cast<int>(i)))
            best = static_cast<int>(i);
    }
    videoIndex = best;

    best = av::api().av_find_best_stream(fmt.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (best >= 0) {
        // Without a rate or channels no sound can be timed or converted, so such a stream counts
        // as no sound at all. There is no second try as for pictures.
        const AVCodecParameters* par = fmt->streams[best]->codecpar;
        if (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0)
            best = -1;
    }
    audioIndex = best;

    if (videoIndex < 0 && audioIndex < 0)
        return makeError(MediaErrorKind::NoPlayableStream,
                         QStringLiteral("“%1” holds neither a picture nor sound.").arg(displayName()));
    // Streams asked for but missing are dropped quietly as long as the other one can be decoded:
    // asking for both on a sound file gives a reader for the sound.
    decodeVideo = (streams & MovieReader::Video) && videoIndex >= 0;
    decodeAudio = (streams & MovieReader::Audio) && audioIndex >= 0;
    // Out of reach when both streams were asked for, since at least one index is set by now. So
    // the message names the single stream that was wanted.
    if (!decodeVideo && !decodeAudio) {
        return makeError(MediaErrorKind::NoPlayableStream,
                         (streams & MovieReader::Video)
                             ? QStringLiteral("“%1” holds no picture.").arg(displayName())
                             : QStringLiteral("“%1” holds no sound.").arg(displayName()));
    }
    return MediaError();
}

MediaError MovieReaderPrivate::describe()
{
    // The container's own times are in units of AV_TIME_BASE, a millionth of a second, unlike
    // stream times, which use the stream's time base.
    startTime = fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time / double(AV_TIME_BASE) : 0.0;
    if (!std::isfinite(startTime))
        startTime = 0.0;

    if (videoIndex >= 0) {
        AVStream* st = fmt->streams[videoIndex];
        const qint64 w = st->codecpar->width;
        const qint64 h = st->codecpar->height;
        // The width shown on square pixels; the height is kept. A picture coded as 720 x 576 with
        // pixels of 64:45 is shown 1024 wide. With an unknown or square shape the coded width
        // stands.
        qint64 displayW = w;
        const AVRational sar = av::api().av_guess_sample_aspect_ratio(fmt.get(), st, nullptr);
        if (sar.num > 0 && sar.den > 0 && sar.num != sar.den) {
            const qint64 scaled = av::api().av_rescale(w, sar.num, sar.den);
            displayW = scaled > 0 ? scaled : w;
        }
        rotation = displayRotation(st);
        // Both the coded and the stretched picture must fit, as the first is decoded and the
        // second delivered. The products are taken in 64 bits, where two int sides cannot
        // overflow.
        const bool fits = w <= MovieReader::kMaxSide && h <= MovieReader::kMaxSide
            && displayW <= MovieReader::kMaxSide && w * h <= MovieReader::kMaxPixels
            && displayW * h <= MovieReader::kMaxPixels;
        if (!fits) {
            if (decodeVideo)
                return makeError(MediaErrorKind::TooLarge,
                                 QStringLiteral("The picture of “%1” is too large (%2 x %3).")
                                     .arg(displayName())
                                     .arg(w)
                                     .arg(h));
            videoIndex = -1; // sound wanted only: the oversized picture is ignored
        } else {
            // Already stretched to square pixels, so scaling to output also corrects the pixel
            // shape.
            natural = QSize(static_cast<int>(displayW), static_cast<int>(h));
            // A picture shown a quarter turn round (a phone held upright)
            // is as wide as the coded one is high.
            if (rotation == 90 || rotation == 270)
                natural.transpose();
            output = natural;
            const AVRational rate = av::api().av_guess_frame_rate(fmt.get(), st, nullptr);
            // A rate of 30000/1001 gives about 29.97. Values above 1000 are treated as unknown, as
            // they are more likely a time base than a picture rate.
            const double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
            frameRate = finitePositive(fps) && fps <= 1000.0 ? fps : 0.0;
        }
    }

    // The container's duration is preferred. Without one, the longest of the chosen streams
    // counts: 480000 ticks of 1/48000 make 10 s.
    double length = fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0 ? fmt->duration / double(AV_TIME_BASE) : 0.0;
    if (!(length > 0.0)) {
        for (int kind : {int(MovieReader::Video), int(MovieReader::Audio)}) {
            const AVStream* st = stream(kind);
            if (st && st->duration != AV_NOPTS_VALUE && st->duration > 0)
                length = std::max(length, st->duration * av_q2d(st->time_base));
        }
    }
    // The duration is the upper limit for each requested time, so a reader without a finite one
    // within kMaxDuration is not opened.
    if (!finitePositive(length) || length > MovieReader::kMaxDuration)
        return makeError(MediaErrorKind::BadDuration,
                         QStringLiteral("“%1” has no usable duration.").arg(displayName()));
    duration = length;

    return MediaError();
}

MediaError MovieReaderPrivate::openDecoder(int kind, av::CodecContextPtr& out)
{
    // The stream must exist: openInput calls this just for streams whose decode flag is set.
    AVStream* st = stream(kind);
    const AVCodec* codec = av::api().avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec)
        return makeError(MediaErrorKind::UnsupportedCodec,
                         QStringLiteral("“%1” uses a codec that cannot be decoded (%2).")
                             .arg(displayName(), QString::fromUtf8(av::api().avcodec_get_name(st->codecpar->codec_id))));
    out.reset(av::api().avcodec_alloc_context3(codec));
    if (!out)
        return makeError(MediaErrorKind::OutOfMemory, QStringLiteral("Out of memory opening a decoder."));
    int r = av::api().avcodec_parameters_to_context(out.get(), st->codecpar);
    if (r < 0)
        return corrupt(QStringLiteral("its stream parameters are invalid (%1).").arg(avErrorText(r)));
    // Lets the decoder work with packet times, which sound decoders need to adjust times when they
    // skip samples.
    out->pkt_timebase = st->time_base;
    // describe checked the size the container claims, but the coded data can announce another one
    // later; this makes the decoder refuse it before allocating.
    out->max_pixels = MovieReader::kMaxPixels;
    // Sound decoding is light and keeps libav's default.
    if (kind == MovieReader::Video)
        out->thread_count = std::clamp(QThread::idealThreadCount(), 1, kMaxDecodeThreads);
    r = av::api().avcodec_open2(out.get(), codec, nullptr);
    if (r < 0)
        return makeError(MediaErrorKind::UnsupportedCodec,
                         QStringLiteral("The %1 stream of “%2” cannot be decoded (%3).")
                             .arg(QString::fromUtf8(codec->name), displayName(), avErrorText(r)));
    return MediaError();
}

// ---------------------------------------------------------------------------
// Demuxing and decoding

int MovieReaderPrivate::nextPacket(int kind, av::PacketPtr& out)
{
    // Packets of both streams come mixed from the file. While looking for one kind, those of the
    // other are put in its queue, so that neither stream loses data because the other was read
    // first. queue[0] is for pictures, queue[1] for sound.
    const int slot = kind == MovieReader::Video ? 0 : 1;
    if (!queue[slot].empty()) {
        out = std::move(queue[slot].front());
        queue[slot].pop_front();
        return 0;
    }
    if (demuxEof)
        return AVERROR_EOF;
    const int wanted = kind == MovieReader::Video ? videoIndex : audioIndex;
    // -1 when the other stream is not decoded; its packets are then let go at once instead of
    // piling up for nobody.
    const int other = kind == MovieReader::Video ? (decodeAudio ? audioIndex : -1) : (decodeVideo ? videoIndex : -1);
    for (;;) {
        // Checked on each round, since a long run of unwanted packets would otherwise delay a
        // cancel.
        if (stopRequested())
            return AVERROR_EXIT;
        av::PacketPtr packet = av::makePacket();
        if (!packet)
            return AVERROR(ENOMEM);
        const int r = av::api().av_read_frame(fmt.get(), packet.get());
        if (r == AVERROR(EAGAIN))
            continue;
        if (r < 0) {
            // A cancel also shows up as a read error. It must be told apart here, or demuxEof
            // would end the movie for good although the reader may go on after resetCancel.
            if (stopRequested())
                return AVERROR_EXIT;
            // A read error in the middle of a damaged file ends the data:
            // the decoders give out what they have.
            demuxEof = true;
            return AVERROR_EOF;
        }
        if (packet->stream_index == wanted) {
            out = std::move(packet);
            return 0;
        }
        if (packet->stream_index == other && other >= 0) {
            auto& q = queue[1 - slot];
            q.push_back(std::move(packet));
            // Bounds the memory when one stream is read far ahead of the other: beyond the limit
            // the oldest waiting packet goes.
            if (q.size() > size_t(MovieReader::kMaxQueuedPackets))
                q.pop_front();
        }
    }
}

int MovieReaderPrivate::decodeFrame(int kind, AVFrame* frame, MediaError* error)
{
    // Runs libav's exchange: ask for a frame first, and send one more packet only when the decoder
    // says it needs input. One packet can yield several frames, or none for a while, so frames and
    // packets are not paired.
    AVCodecContext* ctx = kind == MovieReader::Video ? vdec.get() : adec.get();
    bool& drainSent = kind == MovieReader::Video ? vDrainSent : aDrainSent;
    int badPackets = 0;
    for (;;) {
        if (stopRequested()) {
            setError(error, cancelledError());
            return -1;
        }
        int r = av::api().avcodec_receive_frame(ctx, frame);
        if (r == 0)
            return 1;
        if (r == AVERROR_EOF)
            return 0;
        if (r != AVERROR(EAGAIN)) {
            setError(error, corrupt(avErrorText(r)));
            return -1;
        }
        // Nothing more can be sent after the end was announced, so a decoder still asking for
        // input is finished.
        if (drainSent)
            return 0;
        av::PacketPtr packet;
        r = nextPacket(kind, packet);
        if (r == AVERROR_EOF) {
            // A null packet starts draining: the decoder gives out the pictures it held back for
            // reordering, one per call, and then AVERROR_EOF.
            av::api().avcodec_send_packet(ctx, nullptr);
            drainSent = true;
            continue;
        }
        if (r < 0) {
            setError(error, r == AVERROR_EXIT ? cancelledError()
                                              : makeError(MediaErrorKind::OutOfMemory,
                                                          QStringLiteral("Out of memory reading a movie.")));
            return -1;
        }
        r = av::api().avcodec_send_packet(ctx, packet.get());
        if (r < 0 && r != AVERROR(EAGAIN)) {
            // One damaged packet is skipped; a stream of them is a broken file.
            if (++badPackets > kMaxBadPackets) {
                setError(error, corrupt(avErrorText(r)));
                return -1;
            }
        } else {
            // Any packet the decoder takes ends the run. So 64 refused packets in a row are
            // skipped and the 65th fails the call, while scattered damage never adds up.
            badPackets = 0;
        }
    }
}

double MovieReaderPrivate::frameTime(const AVFrame* frame, int kind) const
{
    // libav's own estimate from the packet and frame times comes first, as it copes with stamps
    // that are missing or out of order.
    int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE)
        ts = frame->pts;
    if (ts == AV_NOPTS_VALUE) {
        if (kind == MovieReader::Video)
            return vLastTime < 0 ? 0.0 : vLastTime + (frameRate > 0 ? 1.0 / frameRate : 0.0);
        return aPosition;
    }
    return toSeconds(ts, stream(kind)->time_base);
}

void MovieReaderPrivate::resetAudioState()
{
    // Leaves aSeekRetries, aTarget and aPosition alone; those belong to the seek and are set by
    // its callers.
    fifo.clear();
    fifoPos = 0;
    // Re-initialising drops the resampler's buffered sound and keeps its
    // set-up, which costs less than making a new one after every seek.
    if (swr && av::api().swr_init(swr.get()) < 0) {
        // A resampler that cannot be restarted is dropped; with the format marked unknown,
        // ensureSwr builds a new one for the next frame.
        swr.reset();
        swrInFormat = -1;
    }
    aPending.reset();
    aDrainSent = false;
    aDecoderEof = false;
    aEnded = false;
    aDropFrames = 0;
}

void MovieReaderPrivate::resetAfterSeek(double target)
{
    // Queued packets are from the old position and would be decoded as if they followed the new
    // one.
    queue[0].clear();
    queue[1].clear();
    demuxEof = false;
    // Flushing drops the reference pictures and delayed frames of the old place, and also ends
    // draining, so a reader that had reached its end can decode again. The drain flags must be
    // cleared along with it.
    if (vdec)
        av::api().avcodec_flush_buffers(vdec.get());
    if (adec)
        av::api().avcodec_flush_buffers(adec.get());
    vCurrent.reset();
    vNext.reset();
    vDrainSent = false;
    vEof = false;
    vLastTime = -1.0;
    resetAudioState();
    aTrimPending = true;
    // The time that was asked for, not the earlier one the demuxer may have been sent to: fillFifo
    // cuts the sound to start here.
    aTarget = target;
    aPosition = target;
}

bool MovieReaderPrivate::doSeek(double seconds, MediaError* error)
{
    // Pictures decide when both are decoded, because they can start only at key frames, whereas
    // sound can be trimmed to the exact time afterwards.
    const int kind = decodeVideo ? MovieReader::Video : MovieReader::Audio;
    AVStream* st = stream(kind);
    const int64_t ts = toStreamTime(std::max(0.0, seconds), st->time_base);
    // Backward means the key frame at or before the time. Landing early is harmless, as the
    // callers decode on to the target; landing late is what kSeekBackoff is for.
    int r = av::api().av_seek_frame(fmt.get(), st->index, ts, AVSEEK_FLAG_BACKWARD);
    // Asked before the fallbacks: with the cancel raised they would fail as well and the file
    // would be reported as damaged.
    if (r < 0 && stopRequested()) {
        setError(error, cancelledError());
        return false;
    }
    if (r < 0) {
        // Some containers only seek by any frame or by bytes; starting over
        // always works with our own I/O.
        r = av::api().avformat_seek_file(fmt.get(), -1, INT64_MIN, fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time : 0,
                               INT64_MAX, 0);
        // The last resort: byte 0 of the data, for containers without usable times.
        if (r < 0)
            r = av::api().av_seek_frame(fmt.get(), -1, 0, AVSEEK_FLAG_BYTE);
        if (r < 0) {
            setError(error, corrupt(QStringLiteral("it cannot be positioned (%1).").arg(avErrorText(r))));
            return false;
        }
    }
    return true;
}

bool MovieReaderPrivate::canReachForward(double t) const
{
    // Right after opening only the first picture is decoded (vNext).
    const AVFrame* ref = vCurrent ? vCurrent.get() : vNext.get();
    if (!ref)
        return false;
    // Three answers need no index: behind us, between the two pictures held, or past the last one.
    const double current = frameTime(ref, MovieReader::Video);
    // Going back needs a seek. The exception is a reader fresh from opening: with nothing taken
    // yet and t not after the first picture, vNext is already the answer.
    if (current > t + kTimeEpsilon)
        return !vCurrent && t <= vFirstTime + kTimeEpsilon;
    // t falls between the two decoded pictures, so vCurrent is the answer and nothing needs
    // decoding.
    if (vCurrent && vNext && frameTime(vNext.get(), MovieReader::Video) > t + kTimeEpsilon)
        return true;
    // No picture follows, so the last one stands for all later times.
    if (vEof)
        return true;
    AVStream* st = stream(MovieReader::Video);
    const int64_t ts = toStreamTime(t, st->time_base);
    const AVIndexEntry* key = av::api().avformat_index_get_entry_from_timestamp(st, ts, AVSEEK_FLAG_BACKWARD);
    // A seek pays only if it lands ahead of us. With key frames at 0 s and 10 s and the reader at
    // 4 s, t = 8 finds the key at 0 and decodes on, while t = 12 finds the one at 10 and seeks.
    if (key) {
        // No key frame between here and t: a seek would land behind us.
        const int64_t currentTs = ref->best_effort_timestamp != AV_NOPTS_VALUE ? ref->best_effort_timestamp : ref->pts;
        return currentTs != AV_NOPTS_VALUE && key->timestamp <= currentTs;
    }
    return t - current <= kForwardWithoutIndex;
}

// Moves pictures through vNext into vCurrent while they are not after t. At 25 pictures per second
// and t = 0.1, those at 0, 0.04 and 0.08 pass through vCurrent and 0.12 stays in vNext for the
// next call. A t of minus infinity just fills vNext and leaves vCurrent as it is.
bool MovieReaderPrivate::decodeForward(double t, MediaError* error)
{
    for (;;) {
        if (!vNext && !vEof) {
            vNext = av::makeFrame();
            if (!vNext) {
                setError(error, makeError(MediaErrorKind::OutOfMemory, QStringLiteral("Out of memory decoding a movie.")));
                return false;
            }
            const int got = decodeFrame(MovieReader::Video, vNext.get(), error);
            if (got < 0) {
                // An empty frame left here would be taken for a decoded picture by the next call.
                vNext.reset();
                return false;
            }
            if (got == 0) {
                vNext.reset();
                // Remembered so that later calls do not ask the drained decoder again; vCurrent
                // keeps the last picture.
                vEof = true;
            } else {
                vLastTime = frameTime(vNext.get(), MovieReader::Video);
            }
        }
        if (!vNext)
            return true;
        if (frameTime(vNext.get(), MovieReader::Video) <= t + kTimeEpsilon) {
            vCurrent = std::move(vNext);
            continue;
        }
        return true;
    }
}

VideoFrame MovieReaderPrivate::convert(const AVFrame* frame, MediaError* error)
{
    VideoFrame result;
    // Checked for each picture, because the size may change in mid-stream and need not match what
    // describe saw.
    const qint64 area = qint64(frame->width) * frame->height;
    if (frame->width <= 0 || frame->height <= 0 || frame->format < 0 || area > MovieReader::kMaxPixels) {
        setError(error, corrupt(QStringLiteral("a picture has an invalid size.")));
        return result;
    }
    // Scaled in the coded orientation, then turned for display.
    const QSize scaled = (rotation == 90 || rotation == 270) ? output.transposed() : output;
    // Taken out of the pool while written, so that bits() does not copy.
    QImage image;
    size_t slot = imagePool.size();
    for (size_t i = 0; i < imagePool.size(); ++i) {
        // Detached means the pool holds the one reference left, so nobody outside can see the
        // pixels change. The size test leaves out pictures made before a change of output size.
        if (imagePool[i].isDetached() && imagePool[i].size() == scaled) {
            image = std::move(imagePool[i]);
            // The slot stays in place, empty, and gets the picture back below; if a step in
            // between fails, it can be filled by a later one.
            imagePool[i] = QImage();
            slot = i;
            break;
        }
    }
    if (image.isNull()) {
        image = QImage(scaled.width(), scaled.height(), QImage::Format_RGBA8888);
        if (image.isNull()) {
            setError(error, makeError(MediaErrorKind::OutOfMemory, QStringLiteral("Out of memory for a movie picture.")));
            return result;
        }
        if (imagePool.size() < kImagePoolSize) {
            slot = imagePool.size();
            imagePool.emplace_back();
        } else {
            // The pool is full: replace an empty slot, or a free picture of another size. If all
            // are in use, slot 0 is given up; whoever holds that picture keeps it, since QImage
            // shares its pixels by reference count.
            slot = 0;
            for (size_t i = 0; i < imagePool.size(); ++i) {
                if (imagePool[i].isNull() || imagePool[i].isDetached())
                    slot = i;
            }
        }
    }
    // sws_getCachedContext returns the same context when sizes and format are unchanged, and
    // otherwise frees it and makes another. It therefore needs ownership, hence release and not
    // get.
    sws.reset(av::api().sws_getCachedContext(sws.release(), frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                   scaled.width(), scaled.height(), AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr,
                                   nullptr));
    if (!sws) {
        setError(error, corrupt(QStringLiteral("a picture cannot be converted.")));
        return result;
    }
    // Must come before the picture is put back in the pool: with a second reference, bits() would
    // first copy all the pixels.
    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    const int rows = av::api().sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    if (rows <= 0) {
        setError(error, corrupt(QStringLiteral("a picture cannot be converted.")));
        return result;
    }
    // Pool and caller now share the pixels. The slot becomes free again by itself when the caller
    // drops the last copy.
    imagePool[slot] = image;
    if (rotation != 0) {
        // Quarter turns are exact pixel moves; the pooled picture stays
        // free for the next frame.
        result.image = image.transformed(QTransform().rotate(rotation), Qt::FastTransformation);
        if (result.image.isNull()) {
            setError(error, makeError(MediaErrorKind::OutOfMemory, QStringLiteral("Out of memory for a movie picture.")));
            return result;
        }
    } else {
        result.image = std::move(image);
    }
    result.time = frameTime(frame, MovieReader::Video);
    // The frame's own duration if it has one, else one picture period (0.04 s at 25 per second),
    // else 0 for unknown.
    const double d = frame->pkt_duration > 0 ? frame->pkt_duration * av_q2d(stream(MovieReader::Video)->time_base) : 0.0;
    result.duration = finitePositive(d) ? d : (frameRate > 0 ? 1.0 / frameRate : 0.0);
    return result;
}

// ---------------------------------------------------------------------------
// Sound

bool MovieReaderPrivate::ensureSwr(const AVFrame* frame, MediaError* error)
{
    // Our own copy, as a layout may own memory. It is released on each way out but the last, where
    // swrInLayout takes it over.
    AVChannelLayout inLayout{};
    if (frame->ch_layout.nb_channels > 0 && frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
        av::api().av_channel_layout_copy(&inLayout, &frame->ch_layout);
    else
        av::api().av_channel_layout_default(&inLayout, frame->ch_layout.nb_channels);
    // These values come from the file; the limits are checked before they reach the resampler,
    // which sizes its buffers by them.
    if (inLayout.nb_channels <= 0 || inLayout.nb_channels > 64 || frame->sample_rate <= 0
        || frame->sample_rate > 8 * AudioFormat::kMaxRate || frame->format < 0) {
        av::api().av_channel_layout_uninit(&inLayout);
        setError(error, corrupt(QStringLiteral("its sound has an invalid format.")));
        return false;
    }
    // The usual case: same input as before, so the resampler goes on and keeps the samples it
    // holds between blocks.
    if (swr && swrInFormat == frame->format && swrInRate == frame->sample_rate
        && av::api().av_channel_layout_compare(&swrInLayout, &inLayout) == 0) {
        av::api().av_channel_layout_uninit(&inLayout);
        return true;
    }
    AVChannelLayout outLayout{};
    av::api().av_channel_layout_default(&outLayout, aFormat.channels);
    const AVSampleFormat outFormat = aFormat.sampleFormat == SampleFormat::Float ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
    SwrContext* raw = nullptr;
    int r = av::api().swr_alloc_set_opts2(&raw, &outLayout, outFormat, aFormat.sampleRate, &inLayout,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    av::api().av_channel_layout_uninit(&outLayout);
    // Taken over before the result is checked, so that the context is freed on failure too.
    swr.reset(raw);
    if (r >= 0)
        r = av::api().swr_init(swr.get());
    if (r < 0) {
        swr.reset();
        av::api().av_channel_layout_uninit(&inLayout);
        setError(error, corrupt(QStringLiteral("its sound cannot be converted (%1).").arg(avErrorText(r))));
        return false;
    }
    // The old layout is released only now that the new resampler works, just before it is
    // overwritten.
    av::api().av_channel_layout_uninit(&swrInLayout);
    swrInLayout = inLayout; // takes over the copy
    swrInFormat = frame->format;
    swrInRate = frame->sample_rate;
    return true;
}

bool MovieReaderPrivate::fillFifo(MediaError* error)
{
    // The flush has been done; asking again would find neither decoder nor resampler with anything
    // to give.
    if (aEnded)
        return false;
    const int bytesPerFrame = aFormat.bytesPerFrame();
    const AVFrame* input = nullptr;
    for (;;) {
        // The block decoded while opening goes first, or the sound would lack its beginning.
        if (aPending) {
            // av_frame_move_ref expects an empty target; what aFrame still referred to would leak
            // otherwise.
            av::api().av_frame_unref(aFrame.get());
            av::api().av_frame_move_ref(aFrame.get(), aPending.get());
            aPending.reset();
            input = aFrame.get();
        } else if (!aDecoderEof) {
            const int got = decodeFrame(MovieReader::Audio, aFrame.get(), error);
            if (got < 0)
                return false;
            if (got == 0) {
                aDecoderEof = true;
                input = nullptr;
            } else {
                input = aFrame.get();
            }
        } else {
            input = nullptr;
        }

        if (input && aTrimPending) {
            const double t = frameTime(input, MovieReader::Audio);
            // The seek landed after the requested time: go further back.
            if (t > aTarget + 1e-3 && aTarget > aFirstTime + 1e-3 && aSeekRetries + 1 < int(std::size(kSeekBackoff))) {
                const double target = aTarget;
                // With a target of 10 s and a first block at 10.3 s, this seeks to 9, then 5, then
                // 0 until the block is early enough. It stops when the list is used up, and then
                // the sound starts where it starts.
                ++aSeekRetries;
                if (!doSeek(std::max(0.0, target - kSeekBackoff[aSeekRetries]), error))
                    return false;
                // Takes the original target, not the earlier seek time, and sets aTrimPending
                // again, so the next block is checked in the same way.
                resetAfterSeek(target);
                continue;
            }
            aTrimPending = false;
            aSeekRetries = 0;
            // A block at 9.98 s for a target of 10 s at 48000 per second means 960 frames to drop.
            // A block that starts later gives 0.
            aDropFrames = std::max<qint64>(0, std::llround((aTarget - t) * aFormat.sampleRate));
        }
        break;
    }

    if (!input) {
        // Flush what the resampler still holds, once.
        aEnded = true;
        // No resampler means that no sound came since it was last dropped, so there is nothing to
        // flush.
        if (!swr)
            return false;
    } else if (!ensureSwr(input, error)) {
        return false;
    }

    const int inSamples = input ? input->nb_samples : 0;
    // An upper limit that includes samples the resampler held back from earlier blocks; the real
    // count comes from swr_convert.
    const int capacity = av::api().swr_get_out_samples(swr.get(), inSamples);
    if (capacity < 0) {
        setError(error, corrupt(QStringLiteral("its sound cannot be converted.")));
        return false;
    }
    const size_t needed = size_t(capacity) * size_t(bytesPerFrame);
    if (convertBuffer.size() < needed)
        convertBuffer.resize(needed);
    // Both output formats are interleaved, so all channels go into one plane.
    uint8_t* outPlanes[1] = {convertBuffer.data()};
    const int converted = av::api().swr_convert(swr.get(), outPlanes, capacity,
                                      input ? const_cast<const uint8_t**>(input->extended_data) : nullptr, inSamples);
    if (converted < 0) {
        setError(error, corrupt(QStringLiteral("its sound cannot be converted.")));
        return false;
    }
    // If 960 frames are to go and this block has 512, it is dropped whole and 448 remain for the
    // next. True is then returned with an empty fifo, and readAudio simply asks again.
    qint64 skip = std::min<qint64>(aDropFrames, converted);
    aDropFrames -= skip;
    const size_t bytes = size_t(converted - skip) * size_t(bytesPerFrame);
    if (bytes > 0) {
        if (fifoPos > 0 && fifoPos == fifo.size()) {
            fifo.clear();
            fifoPos = 0;
        }
        const uint8_t* from = convertBuffer.data() + size_t(skip) * size_t(bytesPerFrame);
        fifo.insert(fifo.end(), from, from + bytes);
    }
    return true;
}

// ---------------------------------------------------------------------------
// MovieReader

static void quietLibavLog()
{
    // libav reports every oddity of a damaged file on stderr; our own
    // errors say what matters, so only its errors are kept.
    static std::once_flag once;
    // Needs libav to be loaded already, so it is called after av::load has succeeded.
    std::call_once(once, [] { av::api().av_log_set_level(AV_LOG_ERROR); });
}

MovieReader::MovieReader(std::unique_ptr<MovieReaderPrivate> p) : d(std::move(p)) {}

MovieReader::~MovieReader() = default;

namespace {

// The common end of the three ways to open: the device is in place, and libav is loaded on first
// need. wrap makes the MovieReader, because its constructor is private and this free function
// cannot call it, whereas lambdas inside the members can.
std::unique_ptr<MovieReader> finishOpen(std::unique_ptr<MovieReaderPrivate> d, int streams, MediaError* error,
                                        const CancelToken& cancel,
                                        std::unique_ptr<MovieReader> (*wrap)(std::unique_ptr<MovieReaderPrivate>))
{
    QString missing;
    if (!av::load(&missing)) {
        setError(error, makeError(MediaErrorKind::UnsupportedCodec, missing));
        return nullptr;
    }
    quietLibavLog();
    d->openCancel = cancel;
    // A flag raised before the start saves probing the file at all.
    const MediaError e = d->stopRequested() ? d->cancelledError() : d->openInput(streams);
    // Raising the caller's flag later must not stop an open movie.
    d->openCancel.reset();
    if (e.isError()) {
        setError(error, e);
        return nullptr;
    }
    // Clears whatever the caller's error held before, so success can be read from it as well.
    setError(error, MediaError());
    return wrap(std::move(d));
}

} // namespace

namespace {

// The media file opened for reading; null with the error set when it does
// not exist or is not a regular file one may read (a named pipe or a
// device would block or never end).
std::unique_ptr<QFile> openMediaFile(const QString& path, MediaError* error)
{
    FileError failure;
    std::unique_ptr<QFile> file = openRegularFile(path, &failure);
    if (file)
        return file;
    // A missing file gets its own kind, so callers can tell it from one that exists but cannot be
    // read.
    if (failure.kind == FileError::Kind::NotFound)
        setError(error, makeError(MediaErrorKind::NotFound, QStringLiteral("The media file “%1” does not exist.").arg(path)));
    else
        setError(error, makeError(MediaErrorKind::Unreadable, failure.describe(path)));
    return nullptr;
}

} // namespace

std::unique_ptr<MovieReader> MovieReader::open(const QString& path, MediaError* error, int streams,
                                               const CancelToken& cancel)
{
    auto file = openMediaFile(path, error);
    if (!file)
        return nullptr;
    auto d = std::make_unique<MovieReaderPrivate>();
    d->path = path;
    d->device = std::move(file);
    // The lambda is inside a member, which gives it access to the private constructor.
    return finishOpen(std::move(d), streams, error, cancel, [](std::unique_ptr<MovieReaderPrivate> p) {
        return std::unique_ptr<MovieReader>(new MovieReader(std::move(p)));
    });
}

std::unique_ptr<MovieReader> MovieReader::openData(const QByteArray& bytes, MediaError* error, int streams,
                                                   const QString& nameHint, const CancelToken& cancel)
{
    auto buffer = std::make_unique<QBuffer>();
    // QBuffer keeps its own shared reference to the bytes, so the caller's array may go away while
    // the reader lives.
    buffer->setData(bytes);
    if (!buffer->open(QIODevice::ReadOnly)) {
        setError(error, makeError(MediaErrorKind::Unreadable, QStringLiteral("Media data cannot be read.")));
        return nullptr;
    }
    auto d = std::make_unique<MovieReaderPrivate>();
    d->nameHint = nameHint;
    d->device = std::move(buffer);
    return finishOpen(std::move(d), streams, error, cancel, [](std::unique_ptr<MovieReaderPrivate> p) {
        return std::unique_ptr<MovieReader>(new MovieReader(std::move(p)));
    });
}

namespace {
// A window [offset, offset + length) of a file as a device of its own.
class MovieRangeDevice : public QIODevice {
public:
    // Takes over the file; nobody else may move its position, though each read seeks first in any
    // case.
    MovieRangeDevice(std::unique_ptr<QFile> file, qint64 offset, qint64 length)
        : mFile(std::move(file)), mOffset(offset), mLength(length)
    {
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return mLength; }
    // Position mLength, just past the last byte, is allowed, as for a file. The base class must be
    // told too, since pos() in readData comes from there.
    bool seek(qint64 pos) override
    {
        if (pos < 0 || pos > mLength || !mFile->seek(mOffset + pos))
            return false;
        return QIODevice::seek(pos);
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Keeps reads inside the window. With offset 1000, length 500 and position 400, a request
        // for 256 bytes reads 100 from file position 1400, and the next one gives 0, which
        // readPacket reports as the end.
        const qint64 left = mLength - pos();
        if (left <= 0)
            return 0;
        if (!mFile->seek(mOffset + pos()))
            return -1;
        return mFile->read(data, std::min(maxSize, left));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<QFile> mFile;
    qint64 mOffset;
    qint64 mLength;
};
} // namespace

std::unique_ptr<MovieReader> MovieReader::openRange(const QString& path, qint64 offset, qint64 length,
                                                    MediaError* error, int streams, const QString& nameHint,
                                                    const CancelToken& cancel)
{
    auto file = openMediaFile(path, error);
    if (!file)
        return nullptr;
    const QFileInfo info(path);
    // Asked of the open file and not of the path, so the check applies to the very file that is
    // read.
    const qint64 size = file->size();
    // Written so that no sum can overflow: 0 <= offset, 1 <= length <= size - offset.
    if (offset < 0 || length < 1 || offset > size || length > size - offset) {
        setError(error, makeError(MediaErrorKind::Unreadable,
                                  QStringLiteral("The movie inside “%1” lies outside the file.").arg(info.fileName())));
        return nullptr;
    }
    auto device = std::make_unique<MovieRangeDevice>(std::move(file), offset, length);
    // Unbuffered, since libav already reads in blocks of its own and a second buffer would only
    // copy the data once more.
    if (!device->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        setError(error, makeError(MediaErrorKind::Unreadable,
                                  QStringLiteral("The media file “%1” cannot be read.").arg(info.fileName())));
        return nullptr;
    }
    auto d = std::make_unique<MovieReaderPrivate>();
    d->path = path;
    // Guides the probing by the inner movie's name, while messages still name the outer file from
    // path.
    d->nameHint = nameHint;
    d->device = std::move(device);
    return finishOpen(std::move(d), streams, error, cancel, [](std::unique_ptr<MovieReaderPrivate> p) {
        return std::unique_ptr<MovieReader>(new MovieReader(std::move(p)));
    });
}

QString MovieReader::path() const { return d->path; }
QString MovieReader::formatName() const { return QString::fromUtf8(d->fmt->iformat->name); }
bool MovieReader::hasVideo() const { return d->videoIndex >= 0; }
// Tells what the file holds, even if this reader was opened without decoding it; decodedStreams
// tells the rest.
bool MovieReader::hasAudio() const { return d->audioIndex >= 0; }
int MovieReader::decodedStreams() const { return (d->decodeVideo ? Video : 0) | (d->decodeAudio ? Audio : 0); }
QSize MovieReader::naturalSize() const { return d->natural; }
int MovieReader::rotation() const { return d->videoIndex >= 0 ? d->rotation : 0; }

QString MovieReader::software() const
{
    // The first key present wins, so the older one counts only for files that lack the newer.
    for (const char* key : {kMovieSoftwareKey, kMovieOldSoftwareKey})
        if (const AVDictionaryEntry* e = av::api().av_dict_get(d->fmt->metadata, key, nullptr, AV_DICT_MATCH_CASE))
            return QString::fromUtf8(e->value);
    return QString();
}

QImage MovieReader::coverImage() const
{
    if (d->coverIndex < 0)
        return QImage();
    const AVPacket& pic = d->fmt->streams[d->coverIndex]->attached_pic;
    if (!pic.data || pic.size <= 0)
        return QImage();
    // The cover is a picture file of its own (JPEG or PNG) inside the media
    // file: read it with the image readers, with the same size limits.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(pic.data), pic.size);
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer);
    // Turned as its EXIF orientation says, as every picture shown here is.
    reader.setAutoTransform(true);
    // Read from the picture's header, so an oversized cover is refused before memory is spent on
    // its pixels. Some formats cannot tell their size in advance, hence the second check after
    // reading.
    const QSize size = reader.size();
    if (size.isValid()
        && (size.width() > kMaxSide || size.height() > kMaxSide || qint64(size.width()) * size.height() > kMaxPixels))
        return QImage();
    QImage image = reader.read();
    if (image.isNull() || image.width() > kMaxSide || image.height() > kMaxSide)
        return QImage();
    return image.convertToFormat(QImage::Format_RGBA8888);
}
double MovieReader::duration() const { return d->duration; }
double MovieReader::frameRate() const { return d->frameRate; }

int MovieReader::timeScale() const
{
    // The picture's time base comes first, as it sets where frames can lie; the sound's is used
    // for files without a picture.
    const int index = d->videoIndex >= 0 ? d->videoIndex : d->audioIndex;
    if (index < 0)
        return kDefaultTimeScale;
    // Times of a 1/N or k/N base are whole multiples of 1/N seconds.
    const AVRational tb = d->fmt->streams[index]->time_base;
    // A base of 1001/30000 gives 30000 if the limit allows it, and a picture's time is then a
    // whole number of these units.
    if (tb.num >= 1 && tb.den >= 1 && tb.den <= kMaxTimeScale)
        return tb.den;
    return kDefaultTimeScale;
}
int MovieReader::audioSampleRate() const { return d->audioIndex >= 0 ? d->fmt->streams[d->audioIndex]->codecpar->sample_rate : 0; }
int MovieReader::audioChannels() const
{
    return d->audioIndex >= 0 ? d->fmt->streams[d->audioIndex]->codecpar->ch_layout.nb_channels : 0;
}

QSize MovieReader::outputSize() const { return d->output; }

bool MovieReader::setOutputSize(QSize size)
{
    // A refused size leaves the old one in force. An accepted one applies from the next converted
    // picture on; those already handed out keep theirs.
    if (size.width() < 1 || size.height() < 1 || size.width() > kMaxSide || size.height() > kMaxSide
        || qint64(size.width()) * size.height() > kMaxPixels)
        return false;
    d->output = size;
    return true;
}

QSize MovieReader::sizeWithin(QSize natural, int maxSide)
{
    if (natural.width() < 1 || natural.height() < 1 || maxSide < 1)
        return QSize();
    // Never enlarges: a picture that fits is returned as it is.
    if (natural.width() <= maxSide && natural.height() <= maxSide)
        return natural;
    // 1920 x 1080 within 1280 gives a scale of 2/3 and 1280 x 720. The lower clamp matters for
    // extreme shapes: 4000 x 1 within 100 would otherwise round to a height of 0.
    const double scale = double(maxSide) / std::max(natural.width(), natural.height());
    const int w = std::clamp(static_cast<int>(std::lround(natural.width() * scale)), 1, maxSide);
    const int h = std::clamp(static_cast<int>(std::lround(natural.height() * scale)), 1, maxSide);
    return QSize(w, h);
}

VideoFrame MovieReader::frameAt(double seconds, MediaError* error)
{
    setError(error, MediaError());
    if (!d->decodeVideo) {
        setError(error, makeError(MediaErrorKind::InvalidArgument, QStringLiteral("This reader decodes no picture.")));
        return VideoFrame();
    }
    // A time past the end gives the last picture, and one that is not a number counts as 0.
    const double t = std::isfinite(seconds) ? std::clamp(seconds, 0.0, d->duration) : 0.0;
    // Playing on, or asking for the same picture again, normally needs no seek. Otherwise each
    // attempt starts further back: for t = 12 from 12, 11, 7 and then 0, until a picture not after
    // t turns up.
    bool needSeek = !d->canReachForward(t);
    for (size_t attempt = 0; attempt < std::size(kSeekBackoff); ++attempt) {
        double seekTo = t;
        if (needSeek) {
            seekTo = std::max(0.0, t - kSeekBackoff[attempt]);
            if (!d->doSeek(seekTo, error))
                return VideoFrame();
            // Given t and not seekTo, so that sound read after this starts at the picture's time.
            d->resetAfterSeek(t);
        }
        if (!d->decodeForward(t, error))
            return VideoFrame();
        if (d->vCurrent)
            break;
        // The first frame decoded lies after t: before the movie's first
        // picture that is the answer, otherwise the seek landed too late.
        if (t <= d->vFirstTime + kTimeEpsilon || (needSeek && seekTo <= 0.0) || !d->vNext) {
            // The picture after t is the closest there is. When vNext is empty too, the stream
            // gave no picture at all, which the check below reports.
            d->vCurrent = std::move(d->vNext);
            break;
        }
        needSeek = true;
    }
    if (!d->vCurrent) {
        setError(error, d->corrupt(QStringLiteral("no picture can be found at %1 s.").arg(t)));
        return VideoFrame();
    }
    // vCurrent is kept, so the next call can start from it.
    return d->convert(d->vCurrent.get(), error);
}

VideoFrame MovieReader::nextFrame(MediaError* error)
{
    setError(error, MediaError());
    if (!d->decodeVideo) {
        setError(error, makeError(MediaErrorKind::InvalidArgument, QStringLiteral("This reader decodes no picture.")));
        return VideoFrame();
    }
    if (!d->vNext && !d->vEof) {
        // No picture is at or before minus infinity, so this decodes exactly one into vNext
        // without changing vCurrent.
        if (!d->decodeForward(-std::numeric_limits<double>::infinity(), error))
            return VideoFrame();
    }
    // The end of the movie: a null frame with no error, which is how callers tell it from a
    // failure.
    if (!d->vNext)
        return VideoFrame();
    // Moves on just as frameAt does, so the two can be mixed: after frameAt(t) this gives the
    // picture that follows.
    d->vCurrent = std::move(d->vNext);
    return d->convert(d->vCurrent.get(), error);
}

VideoFrame MovieReader::posterFrame(MediaError* error) { return frameAt(0.0, error); }

bool MovieReader::setAudioFormat(const AudioFormat& format)
{
    if (!format.isValid())
        return false;
    if (format == d->aFormat)
        return true;
    // Before any sound was converted the new format just takes effect. The block kept from opening
    // is still in its coded form, so it need not be read again.
    const bool started = !d->fifo.empty() || d->swr;
    d->aFormat = format;
    d->swr.reset();
    d->swrInFormat = -1;
    // Samples already converted are in the old format: start again from
    // the position reached.
    return !started || seek(d->aPosition);
}

AudioFormat MovieReader::audioFormat() const { return d->aFormat; }

bool MovieReader::seek(double seconds, MediaError* error)
{
    setError(error, MediaError());
    // Clamped like the time in frameAt, so both land at the same place for the same request.
    const double t = std::isfinite(seconds) ? std::clamp(seconds, 0.0, d->duration) : 0.0;
    if (!d->doSeek(t, error))
        return false;
    d->resetAfterSeek(t);
    // A new target gets the full list of retries; those used up for an earlier one must not count
    // against it.
    d->aSeekRetries = 0;
    return true;
}

// Fills out with up to maxFrames sound frames, one sample per channel each, and returns how many.
// Fewer than asked means the sound has ended, and 0 that nothing was left; -1 is a failure. The
// caller's buffer must hold maxFrames times the bytes per frame of the current format.
qint64 MovieReader::readAudio(void* out, qint64 maxFrames, MediaError* error)
{
    setError(error, MediaError());
    if (!d->decodeAudio) {
        setError(error, makeError(MediaErrorKind::InvalidArgument, QStringLiteral("This reader decodes no sound.")));
        return -1;
    }
    if (!out || maxFrames <= 0)
        return 0;
    const size_t bytesPerFrame = size_t(d->aFormat.bytesPerFrame());
    auto* dst = static_cast<uint8_t*>(out);
    qint64 produced = 0;
    while (produced < maxFrames) {
        const size_t available = (d->fifo.size() - d->fifoPos) / bytesPerFrame;
        if (available > 0) {
            const qint64 n = std::min<qint64>(qint64(available), maxFrames - produced);
            const size_t bytes = size_t(n) * bytesPerFrame;
            std::memcpy(dst + size_t(produced) * bytesPerFrame, d->fifo.data() + d->fifoPos, bytes);
            d->fifoPos += bytes;
            produced += n;
            continue;
        }
        // Less than a whole frame is left, so the read part can be dropped before more is added;
        // the fifo does not grow over a long movie.
        d->fifo.clear();
        d->fifoPos = 0;
        MediaError e;
        if (!d->fillFifo(&e)) {
            if (e.isError()) {
                setError(error, e);
                return -1;
            }
            // Without an error, false means the end. A true result may still bring no bytes, for
            // instance while sound before the target is dropped, and then the loop goes round
            // again.
            if (d->aEnded && d->fifo.empty())
                break;
        }
    }
    // Counted in output frames: 4800 of them at 48000 per second move the position by 0.1 s.
    d->aPosition += double(produced) / d->aFormat.sampleRate;
    return produced;
}

double MovieReader::audioPosition() const { return d->aPosition; }

// Only sets the flag and does not wait; a call running on another thread returns with a Cancelled
// error at its next check. Later reads keep failing until resetCancel.
void MovieReader::cancel() { d->cancelled.store(true); }
void MovieReader::resetCancel() { d->cancelled.store(false); }
bool MovieReader::isCancelled() const { return d->cancelled.load(); }

} // namespace platform
