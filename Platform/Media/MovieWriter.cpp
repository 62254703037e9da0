#include "Platform/Media/MovieWriter.h"

#include "Platform/Files/WholeFile.h"
#include "Platform/Media/LibavHandles.h"
#include "Platform/TimingTrace.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <cstring>
#include <map>

#include <sys/stat.h>

namespace platform {

namespace {

enum class Family { X264, X265, Mpeg4, Mjpeg, Png, Rle, Raw, ProRes };

struct CodecRow {
    uint32_t type;
    const char* encoder;
    Family family;
    int profile; // prores_ks profile, -1 elsewhere
};

constexpr CodecRow kCodecs[] = {
    {fourCharCode("avc1"), "libx264", Family::X264, -1},
    {fourCharCode("hvc1"), "libx265", Family::X265, -1},
    {fourCharCode("mp4v"), "mpeg4", Family::Mpeg4, -1},
    {fourCharCode("jpeg"), "mjpeg", Family::Mjpeg, -1},
    {fourCharCode("png "), "png", Family::Png, -1},
    {fourCharCode("rle "), "qtrle", Family::Rle, -1},
    {fourCharCode("raw "), "rawvideo", Family::Raw, -1},
    {fourCharCode("apco"), "prores_ks", Family::ProRes, 0},
    {fourCharCode("apcs"), "prores_ks", Family::ProRes, 1},
    {fourCharCode("apcn"), "prores_ks", Family::ProRes, 2},
    {fourCharCode("apch"), "prores_ks", Family::ProRes, 3},
    {fourCharCode("ap4h"), "prores_ks", Family::ProRes, 4},
};

const CodecRow* findCodec(uint32_t type)
{
    for (const CodecRow& row : kCodecs) {
        if (row.type == type)
            return &row;
    }
    return nullptr;
}

QString writerErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av::api().av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

QString typeText(uint32_t type)
{
    QString s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((type >> shift) & 0xff);
        s += (c >= 32 && c < 127) ? QChar(c) : QChar('?');
    }
    return s;
}

// Sets *error from a failed call, logging the call by name. Without a
// reason of the system's, the message is the reason.
bool fail(MovieWriteError* error, int code, const QString& message, const QString& reason = QString())
{
    qWarning("MovieWriter: %s (error %d)", qUtf8Printable(message), code);
    if (error) {
        error->code = code;
        error->message = message;
        error->reason = reason.isEmpty() ? message : reason;
    }
    return false;
}

bool failAv(MovieWriteError* error, const char* call, int avError, const QString& what = QString())
{
    const QString reason = writerErrorText(avError);
    QString message = QStringLiteral("%1() failed: %2").arg(QString::fromLatin1(call), reason);
    if (!what.isEmpty())
        message += QStringLiteral(" (%1)").arg(what);
    return fail(error, movieErrorCode(avError), message, reason);
}

bool isFourTwoZero(AVPixelFormat f) { return f == AV_PIX_FMT_YUV420P || f == AV_PIX_FMT_YUVJ420P; }

bool encoderTakes(const AVCodec* codec, AVPixelFormat format)
{
    if (!codec->pix_fmts)
        return true; // rawvideo takes any
    for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
        if (*p == format)
            return true;
    }
    return false;
}

AVPixelFormat pixelFormatFor(const CodecRow& row, const AVCodec* codec, const MovieWriterSettings& s)
{
    const bool alpha = s.depth == 32;
    AVPixelFormat f = AV_PIX_FMT_NONE;
    switch (row.family) {
    case Family::X264:
    case Family::X265:
    case Family::Mpeg4: f = AV_PIX_FMT_YUV420P; break;
    case Family::Mjpeg: f = AV_PIX_FMT_YUVJ420P; break;
    case Family::Png: f = alpha ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24; break;
    case Family::Rle: f = alpha ? AV_PIX_FMT_ARGB : AV_PIX_FMT_RGB24; break;
    // Readers pad raw 24-bit rows to an even length, which the encoder
    // does not write: an odd width goes out as 32-bit pixels.
    case Family::Raw: f = (s.width & 1) ? AV_PIX_FMT_ARGB : AV_PIX_FMT_RGB24; break;
    case Family::ProRes: f = row.profile == 4 ? AV_PIX_FMT_YUVA444P10LE : AV_PIX_FMT_YUV422P10LE; break;
    }
    // 4:2:0 halves both sides: an odd side would lose its last column or row.
    if (isFourTwoZero(f) && ((s.width & 1) || (s.height & 1))) {
        const AVPixelFormat full = f == AV_PIX_FMT_YUVJ420P ? AV_PIX_FMT_YUVJ444P : AV_PIX_FMT_YUV444P;
        if (encoderTakes(codec, full))
            f = full;
    }
    return f;
}

// A file beside the target that appears only when committed: unnamed
// where the file system allows it, so that a kill leaves nothing.
std::unique_ptr<WholeFile> makeTemporary(const QString& target, bool removeAbandoned, MovieWriteError* error)
{
    int e = 0;
    std::unique_ptr<WholeFile> file = WholeFile::create(target, &e, removeAbandoned);
    if (!file) {
        const QString reason = QString::fromLocal8Bit(strerror(e));
        fail(error, movieErrorCode(AVERROR(e)),
             QStringLiteral("cannot create a temporary file in %1: %2").arg(QFileInfo(target).absolutePath(), reason),
             reason);
    }
    return file;
}

// Opens a mov muxer on `path` with one stream per entry of `streams` made by the caller.
AVFormatContext* openMuxer(const QString& path, MovieWriteError* error)
{
    AVFormatContext* oc = nullptr;
    const QByteArray name = QFile::encodeName(path);
    int r = av::api().avformat_alloc_output_context2(&oc, nullptr, "mov", name.constData());
    if (r < 0 || !oc) {
        failAv(error, "avformat_alloc_output_context2", r < 0 ? r : AVERROR(ENOMEM));
        return nullptr;
    }
    return oc;
}

bool openMuxerFile(AVFormatContext* oc, const QString& path, MovieWriteError* error)
{
    const QByteArray name = QFile::encodeName(path);
    const int r = av::api().avio_open(&oc->pb, name.constData(), AVIO_FLAG_WRITE);
    if (r < 0)
        return failAv(error, "avio_open", r, path);
    return true;
}

// Closes the muxer's file, reporting write errors that only show now.
bool closeMuxerFile(AVFormatContext* oc, MovieWriteError* error)
{
    if (!oc->pb)
        return true;
    const int pending = oc->pb->error;
    const int r = av::api().avio_closep(&oc->pb);
    if (pending < 0)
        return failAv(error, "avio_write", pending);
    if (r < 0)
        return failAv(error, "avio_closep", r);
    return true;
}

} // namespace

int movieErrorCode(int avError)
{
    if (avError >= 0)
        return 0;
    const int e = -avError;
    if (e < 4096) { // AVERROR(errno)
        if (e == EBUSY || e == ETXTBSY)
            return movieerror::kFileBusy;
        return e;
    }
    return avError;
}

int64_t moviePresentationTime(const MovieWriterSettings& s, int64_t index)
{
    if (index <= 0)
        return 0;
    if (s.exactSampleDuration || !(s.frameRate > 0.0))
        return index * s.sampleDuration;
    return int64_t(std::trunc(double(index) * double(s.timeScale) / s.frameRate));
}

double movieCrfForQuality(int quality)
{
    static constexpr double kPoints[][2] = {{0, 40}, {256, 32}, {512, 26}, {768, 20}, {1023, 14}, {1024, 10}};
    const double q = std::clamp(quality, 0, 1024);
    for (size_t i = 1; i < std::size(kPoints); ++i) {
        if (q <= kPoints[i][0]) {
            const double t = (q - kPoints[i - 1][0]) / (kPoints[i][0] - kPoints[i - 1][0]);
            return kPoints[i - 1][1] + t * (kPoints[i][1] - kPoints[i - 1][1]);
        }
    }
    return kPoints[std::size(kPoints) - 1][1];
}

double movieQscaleForQuality(int quality)
{
    return 31.0 - double(std::clamp(quality, 0, 1024)) * 30.0 / 1024.0;
}

bool movieEncoderAvailable(uint32_t codecType)
{
    const CodecRow* row = findCodec(codecType);
    return row && av::load() && av::api().avcodec_find_encoder_by_name(row->encoder);
}

bool movieCodecIsLossless(uint32_t codecType)
{
    const CodecRow* row = findCodec(codecType);
    return row && (row->family == Family::Png || row->family == Family::Rle || row->family == Family::Raw);
}

QString movieLanguageTag(const QString& twoLetter)
{
    const QLocale::Language language = QLocale::codeToLanguage(twoLetter.left(2), QLocale::ISO639Part1);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return QStringLiteral("und");
    const QString code = QLocale::languageToCode(language, QLocale::ISO639Part2);
    return code.size() == 3 ? code : QStringLiteral("und");
}

class MovieWriterPrivate {
public:
    MovieWriterSettings settings;
    const CodecRow* row = nullptr;
    // The pictures as the encoder writes them, read back by the remux;
    // never put in place.
    std::unique_ptr<WholeFile> videoFile;
    av::OutputFormatContextPtr muxer;
    av::CodecContextPtr encoder;
    AVStream* stream = nullptr;
    av::FramePtr frame;
    av::PacketPtr packet;
    av::SwsPtr sws;
    std::map<int64_t, int64_t> durations; // pts -> duration of frames inside the encoder
    int64_t lastIndex = -1;
    int frames = 0;
    bool broken = false;
    bool finished = false;
    // A sound track encoded ahead of finish, and the samples it came from.
    struct SoundAhead {
        std::vector<float> samples;
        std::vector<av::PacketPtr> packets;
        av::CodecContextPtr holder;
        AVCodecContext* context = nullptr;
    };
    std::unique_ptr<SoundAhead> soundAhead;

    bool openEncoder(MovieWriteError* error);
    bool drain(MovieWriteError* error);
    bool encodeSound(const std::vector<float>& sound, std::vector<av::PacketPtr>& packets, AVCodecContext** out,
                     av::CodecContextPtr& holder, MovieWriteError* error);
    bool remux(const std::vector<float>* sound, const QString& finalPath, MovieWriteError* error);
};

bool MovieWriterPrivate::openEncoder(MovieWriteError* error)
{
    const MovieWriterSettings& s = settings;
    const AVCodec* codec = av::api().avcodec_find_encoder_by_name(row->encoder);
    if (!codec)
        return fail(error, AVERROR_ENCODER_NOT_FOUND,
                    QStringLiteral("avcodec_find_encoder_by_name() found no encoder \"%1\" for '%2'")
                        .arg(QLatin1String(row->encoder), typeText(s.codecType)));
    encoder.reset(av::api().avcodec_alloc_context3(codec));
    if (!encoder)
        return failAv(error, "avcodec_alloc_context3", AVERROR(ENOMEM));
    AVCodecContext* c = encoder.get();
    c->width = s.width;
    c->height = s.height;
    c->pix_fmt = pixelFormatFor(*row, codec, s);
    if (!encoderTakes(codec, c->pix_fmt))
        return fail(error, AVERROR_ENCODER_NOT_FOUND,
                    QStringLiteral("encoder \"%1\" cannot take %2").arg(QLatin1String(row->encoder),
                                                                      QLatin1String(av::api().av_get_pix_fmt_name(c->pix_fmt))));
    c->time_base = AVRational{1, s.timeScale};
    c->framerate = av::api().av_d2q(s.frameRate, 1000000);
    c->sample_aspect_ratio = AVRational{1, 1};
    if (c->pix_fmt == AV_PIX_FMT_YUVJ420P || c->pix_fmt == AV_PIX_FMT_YUVJ444P) {
        c->color_range = AVCOL_RANGE_JPEG;
    } else if (!(av::api().av_pix_fmt_desc_get(c->pix_fmt)->flags & AV_PIX_FMT_FLAG_RGB)) {
        c->color_range = AVCOL_RANGE_MPEG;
        c->colorspace = AVCOL_SPC_SMPTE170M;
        c->color_primaries = AVCOL_PRI_SMPTE170M;
        c->color_trc = AVCOL_TRC_SMPTE170M;
    }
    if (s.keyFrameRate > 0)
        c->gop_size = s.keyFrameRate;
    // No frame reordering: packets leave in presentation order (libx264
    // and libx265 make B-frames unless told not to).
    c->max_b_frames = 0;
    if (muxer->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    av::Dictionary options;
    switch (row->family) {
    case Family::X264:
    case Family::X265: {
        const QByteArray crf = QByteArray::number(movieCrfForQuality(s.quality), 'f', 2);
        options.set("crf", crf.constData());
        if (row->family == Family::X265)
            options.set("x265-params", "log-level=error");
        break;
    }
    case Family::Mpeg4:
    case Family::Mjpeg:
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = int(std::lround(FF_QP2LAMBDA * movieQscaleForQuality(s.quality)));
        c->qmin = 1;
        c->qmax = 31;
        break;
    case Family::ProRes:
        // The encoder's own option: it ignores the context's profile.
        options.set("profile", QByteArray::number(row->profile).constData());
        break;
    case Family::Png:
    case Family::Rle:
    case Family::Raw:
        break;
    }
    // A data-rate limit bounds the lossy inter-frame encoders; the others
    // code every frame at its own quality.
    if (s.dataRate > 0
        && (row->family == Family::X264 || row->family == Family::X265 || row->family == Family::Mpeg4)) {
        const int64_t bits = std::min<int64_t>(s.dataRate, std::numeric_limits<int64_t>::max() / 16) * 8;
        c->rc_max_rate = bits;
        c->rc_buffer_size = int(std::min<int64_t>(bits * 2, std::numeric_limits<int>::max()));
    }
    int r = av::api().avcodec_open2(c, codec, options.address());
    if (r < 0)
        return failAv(error, "avcodec_open2", r, QLatin1String(row->encoder));

    stream = av::api().avformat_new_stream(muxer.get(), nullptr);
    if (!stream)
        return failAv(error, "avformat_new_stream", AVERROR(ENOMEM));
    r = av::api().avcodec_parameters_from_context(stream->codecpar, c);
    if (r < 0)
        return failAv(error, "avcodec_parameters_from_context", r);
    // The codec type chosen is the one the file names ('hvc1' rather than
    // 'hev1', the ProRes flavour).
    stream->codecpar->codec_tag = MKTAG((s.codecType >> 24) & 0xff, (s.codecType >> 16) & 0xff,
                                        (s.codecType >> 8) & 0xff, s.codecType & 0xff);
    if (row->family == Family::Rle || row->family == Family::Raw || row->family == Family::Png)
        stream->codecpar->codec_tag = 0; // the muxer picks the tag of the pixel layout
    stream->time_base = c->time_base;
    stream->avg_frame_rate = c->framerate;
    av::api().av_dict_set(&stream->metadata, "language", s.language.toLatin1().constData(), 0);

    frame = av::makeFrame();
    packet = av::makePacket();
    if (!frame || !packet)
        return failAv(error, "av_frame_alloc", AVERROR(ENOMEM));
    frame->format = c->pix_fmt;
    frame->width = c->width;
    frame->height = c->height;
    frame->color_range = c->color_range;
    frame->colorspace = c->colorspace;
    r = av::api().av_frame_get_buffer(frame.get(), 0);
    if (r < 0)
        return failAv(error, "av_frame_get_buffer", r);
    return true;
}

// Hands every packet the encoder has ready to the muxer.
bool MovieWriterPrivate::drain(MovieWriteError* error)
{
    for (;;) {
        int r = av::api().avcodec_receive_packet(encoder.get(), packet.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return failAv(error, "avcodec_receive_packet", r);
        // Durations before rescaling, or the last frame comes out short.
        const auto it = durations.find(packet->pts);
        if (it != durations.end()) {
            packet->duration = it->second;
            durations.erase(it);
        } else if (packet->duration <= 0) {
            packet->duration = settings.sampleDuration;
        }
        av::api().av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        r = av::api().av_interleaved_write_frame(muxer.get(), packet.get());
        if (r < 0)
            return failAv(error, "av_interleaved_write_frame", r);
    }
}

MovieWriter::MovieWriter(std::unique_ptr<MovieWriterPrivate> p) : d(std::move(p)) {}
MovieWriter::~MovieWriter() = default; // the temporaries remove themselves

std::unique_ptr<MovieWriter> MovieWriter::create(const MovieWriterSettings& s, MovieWriteError* error)
{
    if (error)
        *error = MovieWriteError();
    if (s.path.isEmpty()) {
        fail(error, movieerror::kEmptyPath, QStringLiteral("no movie path"));
        return nullptr;
    }
    const int einval = movieErrorCode(AVERROR(EINVAL));
    if (s.width <= 0 || s.height <= 0 || s.width > 32767 || s.height > 32767) {
        fail(error, einval, QStringLiteral("movie size %1x%2 out of range").arg(s.width).arg(s.height));
        return nullptr;
    }
    if (s.timeScale <= 0 || s.sampleDuration <= 0 || !(s.frameRate > 0.0) || !std::isfinite(s.frameRate)) {
        fail(error, einval, QStringLiteral("time scale %1, sample duration %2, rate %3 out of range")
                                .arg(s.timeScale).arg(s.sampleDuration).arg(s.frameRate));
        return nullptr;
    }
    QString missing;
    if (!av::load(&missing)) {
        fail(error, AVERROR_ENCODER_NOT_FOUND, missing);
        return nullptr;
    }
    auto d = std::make_unique<MovieWriterPrivate>();
    d->settings = s;
    d->row = findCodec(s.codecType);
    if (!d->row) {
        fail(error, AVERROR_ENCODER_NOT_FOUND, QStringLiteral("unknown codec type '%1'").arg(typeText(s.codecType)));
        return nullptr;
    }
    // What a killed export left beside the movie goes first.
    d->videoFile = makeTemporary(s.path, true, error);
    if (!d->videoFile)
        return nullptr;
    const QString videoPath = d->videoFile->reopenPath();
    d->muxer.reset(openMuxer(videoPath, error));
    if (!d->muxer || !d->openEncoder(error) || !openMuxerFile(d->muxer.get(), videoPath, error))
        return nullptr;
    av::Dictionary options;
    options.set("video_track_timescale", QByteArray::number(s.timeScale).constData());
    const int r = av::api().avformat_write_header(d->muxer.get(), options.address());
    if (r < 0) {
        failAv(error, "avformat_write_header", r);
        return nullptr;
    }
    return std::unique_ptr<MovieWriter>(new MovieWriter(std::move(d)));
}

bool MovieWriter::writeFrame(const QImage& image, int64_t index, MovieWriteError* error)
{
    const MovieWriterSettings& s = d->settings;
    if (d->broken || d->finished)
        return fail(error, movieErrorCode(AVERROR(EINVAL)), QStringLiteral("writeFrame after a failure or the end"));
    if (index <= d->lastIndex || index < 0)
        return fail(error, movieErrorCode(AVERROR(EINVAL)),
                    QStringLiteral("frame %1 does not follow frame %2").arg(index).arg(d->lastIndex));
    if (image.width() != s.width || image.height() != s.height)
        return fail(error, movieErrorCode(AVERROR(EINVAL)),
                    QStringLiteral("frame of %1x%2 for a movie of %3x%4")
                        .arg(image.width()).arg(image.height()).arg(s.width).arg(s.height));
    const QImage rgba = image.format() == QImage::Format_RGBA8888 ? image
                                                                   : image.convertToFormat(QImage::Format_RGBA8888);
    AVFrame* f = d->frame.get();
    int r = av::api().av_frame_make_writable(f);
    if (r < 0) {
        d->broken = true;
        return failAv(error, "av_frame_make_writable", r);
    }
    d->sws.reset(av::api().sws_getCachedContext(d->sws.release(), s.width, s.height, AV_PIX_FMT_RGBA, s.width, s.height,
                                      AVPixelFormat(f->format), SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                      nullptr, nullptr, nullptr));
    if (!d->sws) {
        d->broken = true;
        return failAv(error, "sws_getCachedContext", AVERROR(EINVAL));
    }
    const uint8_t* src[4] = {rgba.constBits(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {int(rgba.bytesPerLine()), 0, 0, 0};
    av::api().sws_scale(d->sws.get(), src, srcStride, 0, s.height, f->data, f->linesize);
    const int64_t pts = moviePresentationTime(s, index);
    f->pts = pts;
    d->durations[pts] = std::max<int64_t>(1, moviePresentationTime(s, index + 1) - pts);
    d->lastIndex = index;
    r = av::api().avcodec_send_frame(d->encoder.get(), f);
    if (r < 0) {
        d->broken = true;
        return failAv(error, "avcodec_send_frame", r);
    }
    if (!d->drain(error)) {
        d->broken = true;
        return false;
    }
    ++d->frames;
    return true;
}

bool MovieWriterPrivate::encodeSound(const std::vector<float>& sound, std::vector<av::PacketPtr>& packets,
                                     AVCodecContext** out, av::CodecContextPtr& holder, MovieWriteError* error)
{
    const bool pcm = movieCodecIsLossless(settings.codecType);
    const AVCodec* codec = av::api().avcodec_find_encoder(pcm ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_AAC);
    if (!codec)
        return fail(error, AVERROR_ENCODER_NOT_FOUND, QStringLiteral("avcodec_find_encoder() found no sound encoder"));
    holder.reset(av::api().avcodec_alloc_context3(codec));
    if (!holder)
        return failAv(error, "avcodec_alloc_context3", AVERROR(ENOMEM));
    AVCodecContext* c = holder.get();
    c->sample_rate = MovieWriter::kSoundRate;
    av::api().av_channel_layout_default(&c->ch_layout, MovieWriter::kSoundChannels);
    c->sample_fmt = pcm ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
    c->time_base = AVRational{1, MovieWriter::kSoundRate};
    if (!pcm)
        c->bit_rate = 256000;
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = av::api().avcodec_open2(c, codec, nullptr);
    if (r < 0)
        return failAv(error, "avcodec_open2", r, QLatin1String(codec->name));
    *out = c;

    const int channels = MovieWriter::kSoundChannels;
    const int64_t total = int64_t(sound.size()) / channels;
    const int chunk = c->frame_size > 0 ? c->frame_size : 4096;
    av::FramePtr f = av::makeFrame();
    av::PacketPtr pkt = av::makePacket();
    if (!f || !pkt)
        return failAv(error, "av_frame_alloc", AVERROR(ENOMEM));
    auto receive = [&]() -> bool {
        for (;;) {
            r = av::api().avcodec_receive_packet(c, pkt.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return failAv(error, "avcodec_receive_packet", r, QStringLiteral("sound"));
            packets.emplace_back(av::api().av_packet_alloc());
            if (!packets.back())
                return failAv(error, "av_packet_alloc", AVERROR(ENOMEM));
            av::api().av_packet_move_ref(packets.back().get(), pkt.get());
        }
    };
    for (int64_t at = 0; at < total; at += chunk) {
        const int n = int(std::min<int64_t>(chunk, total - at));
        av::api().av_frame_unref(f.get());
        f->nb_samples = n;
        f->format = c->sample_fmt;
        f->sample_rate = c->sample_rate;
        r = av::api().av_channel_layout_copy(&f->ch_layout, &c->ch_layout);
        if (r >= 0)
            r = av::api().av_frame_get_buffer(f.get(), 0);
        if (r < 0)
            return failAv(error, "av_frame_get_buffer", r, QStringLiteral("sound"));
        const float* in = sound.data() + at * channels;
        if (pcm) {
            auto* dst = reinterpret_cast<int16_t*>(f->data[0]);
            for (int i = 0; i < n * channels; ++i)
                dst[i] = int16_t(std::lrint(std::clamp(in[i], -1.0f, 1.0f) * 32767.0f));
        } else {
            for (int ch = 0; ch < channels; ++ch) {
                auto* dst = reinterpret_cast<float*>(f->data[ch]);
                for (int i = 0; i < n; ++i)
                    dst[i] = std::clamp(in[i * channels + ch], -1.0f, 1.0f);
            }
        }
        f->pts = at;
        r = av::api().avcodec_send_frame(c, f.get());
        if (r < 0)
            return failAv(error, "avcodec_send_frame", r, QStringLiteral("sound"));
        if (!receive())
            return false;
    }
    r = av::api().avcodec_send_frame(c, nullptr);
    if (r < 0 && r != AVERROR_EOF)
        return failAv(error, "avcodec_send_frame", r, QStringLiteral("sound"));
    return receive();
}

bool MovieWriter::encodeSoundAhead(const std::vector<float>& sound, MovieWriteError* error)
{
    if (error)
        *error = MovieWriteError();
    d->soundAhead.reset();
    if (sound.size() < size_t(kSoundChannels))
        return true;
    auto ahead = std::make_unique<MovieWriterPrivate::SoundAhead>();
    if (!d->encodeSound(sound, ahead->packets, &ahead->context, ahead->holder, error))
        return false;
    ahead->samples = sound;
    d->soundAhead = std::move(ahead);
    return true;
}

bool MovieWriterPrivate::remux(const std::vector<float>* sound, const QString& finalPath, MovieWriteError* error)
{
    // The pictures as the first pass wrote them.
    AVFormatContext* rawInput = nullptr;
    const QByteArray videoName = QFile::encodeName(videoFile->reopenPath());
    int r = av::api().avformat_open_input(&rawInput, videoName.constData(), av::api().av_find_input_format("mov"), nullptr);
    if (r < 0)
        return failAv(error, "avformat_open_input", r, QStringLiteral("picture temporary"));
    av::FormatContextPtr input(rawInput);
    if (input->nb_streams != 1)
        return failAv(error, "avformat_open_input", AVERROR_INVALIDDATA, QStringLiteral("picture temporary"));
    AVStream* inStream = input->streams[0];

    av::OutputFormatContextPtr out(openMuxer(finalPath, error));
    if (!out)
        return false;
    AVStream* video = av::api().avformat_new_stream(out.get(), nullptr);
    if (!video)
        return failAv(error, "avformat_new_stream", AVERROR(ENOMEM));
    r = av::api().avcodec_parameters_copy(video->codecpar, inStream->codecpar);
    if (r < 0)
        return failAv(error, "avcodec_parameters_copy", r);
    // What the demuxer leaves unset (the sides of MPEG-4 part 2) comes from
    // the encoder.
    AVCodecParameters* par = video->codecpar;
    if (par->width <= 0 || par->height <= 0) {
        par->width = stream->codecpar->width;
        par->height = stream->codecpar->height;
    }
    if (par->format < 0)
        par->format = stream->codecpar->format;
    par->codec_tag = stream->codecpar->codec_tag;
    video->time_base = inStream->time_base;
    video->avg_frame_rate = stream->avg_frame_rate;
    av::api().av_dict_set(&video->metadata, "language", settings.language.toLatin1().constData(), 0);

    std::vector<av::PacketPtr> soundPackets;
    av::CodecContextPtr soundEncoder;
    AVCodecContext* soundContext = nullptr;
    AVStream* audio = nullptr;
    if (sound && sound->size() >= size_t(MovieWriter::kSoundChannels)) {
        if (soundAhead && soundAhead->samples == *sound) {
            soundPackets = std::move(soundAhead->packets);
            soundEncoder = std::move(soundAhead->holder);
            soundContext = soundAhead->context;
            soundAhead.reset();
        } else if (!encodeSound(*sound, soundPackets, &soundContext, soundEncoder, error)) {
            return false;
        }
        audio = av::api().avformat_new_stream(out.get(), nullptr);
        if (!audio)
            return failAv(error, "avformat_new_stream", AVERROR(ENOMEM));
        r = av::api().avcodec_parameters_from_context(audio->codecpar, soundContext);
        if (r < 0)
            return failAv(error, "avcodec_parameters_from_context", r);
        audio->time_base = soundContext->time_base;
        av::api().av_dict_set(&audio->metadata, "language", settings.language.toLatin1().constData(), 0);
    }
    // With use_metadata_tags every item goes into the 'mdta' key list
    // under its full key name; the item carries no language of its own.
    if (!settings.software.isEmpty())
        av::api().av_dict_set(&out->metadata, kMovieSoftwareKey, settings.software.toUtf8().constData(), 0);
    if (!openMuxerFile(out.get(), finalPath, error))
        return false;
    av::Dictionary options;
    // The movie header first, so players start before the whole file is read.
    options.set("movflags", "+faststart+use_metadata_tags");
    options.set("video_track_timescale", QByteArray::number(settings.timeScale).constData());
    r = av::api().avformat_write_header(out.get(), options.address());
    if (r < 0)
        return failAv(error, "avformat_write_header", r);

    size_t nextSound = 0;
    auto writeSoundUntil = [&](const AVPacket* videoPacket) -> bool {
        for (; nextSound < soundPackets.size(); ++nextSound) {
            AVPacket* p = soundPackets[nextSound].get();
            if (videoPacket
                && av::api().av_compare_ts(p->dts, soundContext->time_base, videoPacket->dts, video->time_base) > 0)
                return true;
            av::api().av_packet_rescale_ts(p, soundContext->time_base, audio->time_base);
            p->stream_index = audio->index;
            r = av::api().av_interleaved_write_frame(out.get(), p);
            if (r < 0)
                return failAv(error, "av_interleaved_write_frame", r, QStringLiteral("sound"));
        }
        return true;
    };
    av::PacketPtr pkt = av::makePacket();
    if (!pkt)
        return failAv(error, "av_packet_alloc", AVERROR(ENOMEM));
    for (;;) {
        r = av::api().av_read_frame(input.get(), pkt.get());
        if (r == AVERROR_EOF)
            break;
        if (r < 0)
            return failAv(error, "av_read_frame", r, QStringLiteral("picture temporary"));
        av::api().av_packet_rescale_ts(pkt.get(), inStream->time_base, video->time_base);
        if (!writeSoundUntil(pkt.get()))
            return false;
        pkt->stream_index = video->index;
        pkt->pos = -1;
        r = av::api().av_interleaved_write_frame(out.get(), pkt.get());
        if (r < 0)
            return failAv(error, "av_interleaved_write_frame", r);
    }
    if (!writeSoundUntil(nullptr))
        return false;
    r = av::api().av_write_trailer(out.get());
    if (r < 0)
        return failAv(error, "av_write_trailer", r);
    return closeMuxerFile(out.get(), error);
}

bool MovieWriter::finish(const std::vector<float>* sound, MovieWriteError* error)
{
    if (error)
        *error = MovieWriteError();
    if (d->broken || d->finished)
        return fail(error, movieErrorCode(AVERROR(EINVAL)), QStringLiteral("finish after a failure or the end"));
    d->broken = true; // until every step has passed
    {
        const timing::Span span("drain", d->frames);
        int r = av::api().avcodec_send_frame(d->encoder.get(), nullptr);
        if (r < 0)
            return failAv(error, "avcodec_send_frame", r, QStringLiteral("flush"));
        if (!d->drain(error))
            return false;
    }
    const timing::Span span("remux", d->frames);
    int r = av::api().av_write_trailer(d->muxer.get());
    if (r < 0)
        return failAv(error, "av_write_trailer", r);
    if (!closeMuxerFile(d->muxer.get(), error))
        return false;

    std::unique_ptr<WholeFile> finalFile = makeTemporary(d->settings.path, false, error);
    if (!finalFile || !d->remux(sound, finalFile->reopenPath(), error))
        return false;
    int e = 0;
    if (!finalFile->commit(&e, false)) {
        const QString reason = QString::fromLocal8Bit(strerror(e));
        return fail(error, movieErrorCode(AVERROR(e)),
                    QStringLiteral("rename() onto %1 failed: %2").arg(d->settings.path, reason), reason);
    }
    d->broken = false;
    d->finished = true;
    return true;
}

int MovieWriter::framesWritten() const { return d->frames; }
const MovieWriterSettings& MovieWriter::settings() const { return d->settings; }

} // namespace platform
