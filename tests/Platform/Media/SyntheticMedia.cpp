/*
 * Builds small media files by running generated pictures and sound through libav encoders and a
 * muxer, and writes plain WAV files by hand. writeMovie sets up encoders and streams, opens the
 * output and writes the header, then the cover, then feeds pictures and sound in time order
 * through drain, which passes packets to the muxer. Streams have to exist before the header, and
 * both encoders are flushed before the trailer. The content is position-coded: colourForFrame and
 * frameForColour map between picture numbers and colours, wavSample and wavPosition between sample
 * numbers and sample values, so a test can tell which part of a file it got back.
 */
#include "tests/Platform/Media/SyntheticMedia.h"

#include "Platform/Media/LibavHandles.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <QBuffer>
#include <QImageReader>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace mediatest {

namespace {

using namespace platform::av;

struct OutputFormatDeleter {
    void operator()(AVFormatContext* oc) const
    {
        // avformat_free_context does not close the output file, so it is closed first here.
        // Formats flagged AVFMT_NOFILE manage their own output, and their pb must be left alone.
        if (!oc)
            return;
        if (oc->pb && !(oc->oformat->flags & AVFMT_NOFILE))
            avio_closep(&oc->pb);
        avformat_free_context(oc);
    }
};

// Always returns false, so that a failing step can report and leave in one statement. The error
// pointer may be null.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

QString errText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// The stream belongs to the format context and is only borrowed here, while the encoder context is
// owned. Both stay null when the recipe leaves that kind of track out.
struct Track {
    AVStream* stream = nullptr;
    CodecContextPtr ctx;
};

// Sends one frame to the encoder and writes every packet it has ready. A null frame starts the
// flush, after which the encoder hands out what it still holds and takes no more input.
bool drain(AVFormatContext* oc, Track& track, AVFrame* frame, QString* error)
{
    int r = avcodec_send_frame(track.ctx.get(), frame);
    if (r < 0)
        return fail(error, QStringLiteral("send_frame: ") + errText(r));
    PacketPtr pkt = makePacket();
    for (;;) {
        r = avcodec_receive_packet(track.ctx.get(), pkt.get());
        // EAGAIN means the encoder wants another frame first, which is normal while it delays
        // pictures for reordering. EOF ends a flush. Neither is a failure.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return fail(error, QStringLiteral("receive_packet: ") + errText(r));
        pkt->stream_index = track.stream->index;
        // The duration must be set before rescaling, or the last frame is
        // cut short in the file.
        if (pkt->duration <= 0 && track.ctx->codec_type == AVMEDIA_TYPE_VIDEO)
            pkt->duration = 1;
        // The encoder counts in its own time base, but the muxer may have picked another for the
        // stream when the header was written. At 10 fps a duration of 1 becomes 1000 if the stream
        // counts in 1/10000 s.
        av_packet_rescale_ts(pkt.get(), track.ctx->time_base, track.stream->time_base);
        // The muxer takes over the packet's data and leaves the packet blank, so the same packet
        // can be filled again on the next round.
        r = av_interleaved_write_frame(oc, pkt.get());
        if (r < 0)
            return fail(error, QStringLiteral("write_frame: ") + errText(r));
    }
}

void fillTextured(QImage& rgba, int k)
{
    for (int y = 0; y < rgba.height(); ++y) {
        uchar* row = rgba.scanLine(y);
        for (int x = 0; x < rgba.width(); ++x) {
            // Vertical bars 32 pixels wide that move 8 pixels to the left with each picture, so
            // their position repeats after 8 pictures. The other terms also shift with k, which
            // keeps such pictures apart.
            const int bar = ((x + 8 * k) / 32) % 2;
            row[4 * x + 0] = static_cast<uchar>((x * 3 + k * 5) & 0xff);
            row[4 * x + 1] = static_cast<uchar>((y * 2 + bar * 90) & 0xff);
            row[4 * x + 2] = static_cast<uchar>(((x ^ y) + k * 3) & 0xff);
            row[4 * x + 3] = 255;
        }
    }
}

} // namespace

QColor colourForFrame(int k)
{
    // Wraps k into 0..63, negative values too: -1 gives 63.
    k = ((k % 64) + 64) % 64;
    // The three base-4 digits of k choose red, green and blue from the levels 32, 96, 160 and 224.
    // For k = 27 the digits are 3, 2, 1, which gives (224, 160, 96).
    return QColor(32 + 64 * (k % 4), 32 + 64 * ((k / 4) % 4), 32 + 64 * ((k / 16) % 4));
}

int frameForColour(QColor colour)
{
    const int channels[3] = {colour.red(), colour.green(), colour.blue()};
    int k = 0;
    int scale = 1;
    for (int c : channels) {
        // Finds the nearest level and rejects a channel more than 24 away from it, which leaves
        // room for coding loss. 120 is taken as 96, 121 is refused. Pure black and pure white are
        // refused as well, being 32 and 31 away from the end levels.
        const int step = static_cast<int>(std::lround((c - 32) / 64.0));
        if (step < 0 || step > 3 || std::abs(c - (32 + 64 * step)) > 24)
            return -1;
        // Puts the digits together again, red being the lowest: 3 + 2 * 4 + 1 * 16 = 27. Numbers
        // of 64 and above come back modulo 64.
        k += step * scale;
        scale *= 4;
    }
    return k;
}

bool writeMovie(const QString& path, const MovieRecipe& recipe, QString* error)
{
    AVFormatContext* raw = nullptr;
    const QByteArray file = path.toUtf8();
    const QByteArray container = recipe.container.toUtf8();
    int r = avformat_alloc_output_context2(&raw, nullptr, container.constData(), file.constData());
    // Takes ownership before the result is checked, so each return below closes and frees the
    // output. The tracks are declared later and are therefore destroyed before it.
    std::unique_ptr<AVFormatContext, OutputFormatDeleter> oc(raw);
    if (r < 0 || !oc)
        return fail(error, QStringLiteral("no muxer ") + recipe.container);

    // Such containers keep the codec's setup data in the file header rather than in the packets.
    // The encoders must be told before they are opened.
    const bool globalHeader = oc->oformat->flags & AVFMT_GLOBALHEADER;
    Track video;
    Track audio;
    if (!recipe.videoCodec.isEmpty()) {
        const AVCodec* codec = avcodec_find_encoder_by_name(recipe.videoCodec.toUtf8().constData());
        if (!codec)
            return fail(error, QStringLiteral("no encoder ") + recipe.videoCodec);
        video.stream = avformat_new_stream(oc.get(), nullptr);
        video.ctx.reset(avcodec_alloc_context3(codec));
        AVCodecContext* c = video.ctx.get();
        c->width = recipe.width;
        c->height = recipe.height;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        // Motion JPEG takes limited-range pictures only when told they are.
        if (recipe.videoCodec == QLatin1String("mjpeg")) {
            c->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
            c->color_range = AVCOL_RANGE_MPEG;
        }
        // One tick per picture, so a picture's timestamp is simply its number.
        c->time_base = AVRational{1, recipe.fps};
        c->framerate = AVRational{recipe.fps, 1};
        c->gop_size = recipe.gop;
        c->keyint_min = recipe.gop;
        c->max_b_frames = recipe.bFrames ? 2 : 0;
        if (recipe.videoCodec == QLatin1String("libx264")) {
            av_opt_set(c->priv_data, "preset", "veryfast", 0);
            av_opt_set(c->priv_data, "crf", "16", 0);
            // The flat colours change with every picture, which x264 could take for scene cuts and
            // answer with key frames outside the recipe's gop.
            av_opt_set(c->priv_data, "x264-params", "scenecut=0", 0);
        } else {
            // Keeps the quantiser low, so that the decoded colours stay close to those that were
            // drawn.
            c->qmin = 1;
            c->qmax = 3;
            c->bit_rate = 4000000;
        }
        if (globalHeader)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        r = avcodec_open2(c, codec, nullptr);
        if (r < 0)
            return fail(error, QStringLiteral("open video encoder: ") + errText(r));
        // Copied only after the encoder is open, because opening fills in the setup data the
        // container needs.
        avcodec_parameters_from_context(video.stream->codecpar, c);
        video.stream->time_base = c->time_base;
        if (recipe.rotation != 0) {
            auto* matrix = reinterpret_cast<int32_t*>(
                av_stream_new_side_data(video.stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
            if (!matrix)
                return fail(error, QStringLiteral("no display matrix"));
            // Setting takes a clockwise angle; reading the matrix back
            // answers the counter-clockwise one (-90 for a quarter turn
            // clockwise), as for a movie shot with the camera upright.
            av_display_rotation_set(matrix, recipe.rotation);
        }
    }
    if (!recipe.audioCodec.isEmpty()) {
        const AVCodec* codec = avcodec_find_encoder_by_name(recipe.audioCodec.toUtf8().constData());
        if (!codec)
            return fail(error, QStringLiteral("no encoder ") + recipe.audioCodec);
        audio.stream = avformat_new_stream(oc.get(), nullptr);
        audio.ctx.reset(avcodec_alloc_context3(codec));
        AVCodecContext* c = audio.ctx.get();
        c->sample_rate = recipe.sampleRate;
        av_channel_layout_default(&c->ch_layout, recipe.channels);
        c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        // Starts from the encoder's first listed format but prefers planar float where it is
        // offered. The loop that fills the samples below writes planar float and interleaved
        // 16-bit; a frame in another format would stay silent.
        for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f) {
            if (*f == AV_SAMPLE_FMT_FLTP)
                c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        }
        // One tick per sample, so a frame's timestamp is the number of its first sample.
        c->time_base = AVRational{1, recipe.sampleRate};
        c->bit_rate = 128000;
        if (globalHeader)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        r = avcodec_open2(c, codec, nullptr);
        if (r < 0)
            return fail(error, QStringLiteral("open audio encoder: ") + errText(r));
        avcodec_parameters_from_context(audio.stream->codecpar, c);
        audio.stream->time_base = c->time_base;
    }

    AVStream* coverStream = nullptr;
    QByteArray coverBytes = recipe.coverJpeg;
    // Ready JPEG bytes win over the cover image when both are given. They go into the file
    // unchanged, and are read here only to learn the picture's size.
    if (!recipe.cover.isNull() || !coverBytes.isEmpty()) {
        QSize size = recipe.cover.size();
        if (coverBytes.isEmpty()) {
            QBuffer buffer(&coverBytes);
            buffer.open(QIODevice::WriteOnly);
            recipe.cover.save(&buffer, "PNG");
        } else {
            QBuffer buffer(&coverBytes);
            buffer.open(QIODevice::ReadOnly);
            size = QImageReader(&buffer).size();
        }
        coverStream = avformat_new_stream(oc.get(), nullptr);
        // Marks the stream as a still attached to the file, so that players do not take it for a
        // second movie track.
        coverStream->disposition |= AV_DISPOSITION_ATTACHED_PIC;
        coverStream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        coverStream->codecpar->codec_id = recipe.coverJpeg.isEmpty() ? AV_CODEC_ID_PNG : AV_CODEC_ID_MJPEG;
        coverStream->codecpar->width = size.width();
        coverStream->codecpar->height = size.height();
        coverStream->time_base = AVRational{1, 90000};
    }

    r = avio_open(&oc->pb, file.constData(), AVIO_FLAG_WRITE);
    if (r < 0)
        return fail(error, QStringLiteral("avio_open: ") + errText(r));
    // This may change the time bases of the streams, so drain reads them from the stream for each
    // packet instead of keeping a copy.
    r = avformat_write_header(oc.get(), nullptr);
    if (r < 0)
        return fail(error, QStringLiteral("write_header: ") + errText(r));
    if (coverStream) {
        PacketPtr pic = makePacket();
        if (av_new_packet(pic.get(), static_cast<int>(coverBytes.size())) < 0)
            return fail(error, QStringLiteral("no cover packet"));
        memcpy(pic->data, coverBytes.constData(), size_t(coverBytes.size()));
        pic->stream_index = coverStream->index;
        pic->flags |= AV_PKT_FLAG_KEY;
        r = av_write_frame(oc.get(), pic.get());
        if (r < 0)
            return fail(error, QStringLiteral("write cover: ") + errText(r));
    }

    FramePtr vframe = makeFrame();
    SwsPtr sws;
    QImage rgba;
    if (video.ctx) {
        vframe->format = AV_PIX_FMT_YUV420P;
        vframe->width = recipe.width;
        vframe->height = recipe.height;
        // The format and size must be set before this call, as they determine how much is
        // allocated.
        av_frame_get_buffer(vframe.get(), 0);
        // Source and target have the same size, so this only converts RGBA to YUV 4:2:0.
        sws.reset(sws_getContext(recipe.width, recipe.height, AV_PIX_FMT_RGBA, recipe.width, recipe.height,
                                 AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
        rgba = QImage(recipe.width, recipe.height, QImage::Format_RGBA8888);
    }
    FramePtr aframe = makeFrame();
    int audioFrameSize = 0;
    int64_t audioTotal = 0;
    if (audio.ctx) {
        // A frame size of 0 means that the encoder takes any number of samples, as PCM does; 1024
        // is then used.
        audioFrameSize = audio.ctx->frame_size > 0 ? audio.ctx->frame_size : 1024;
        // A negative length follows the pictures, even when no picture track is written: 20 frames
        // at 10 fps give 2 s, or 96000 samples at 48000 Hz.
        const double seconds = recipe.audioSeconds >= 0 ? recipe.audioSeconds : double(recipe.frames) / recipe.fps;
        audioTotal = static_cast<int64_t>(std::llround(seconds * recipe.sampleRate));
    }

    int k = 0;
    int64_t samplesDone = 0;
    const int frames = video.ctx ? recipe.frames : 0;
    // Always writes the track that is behind, pictures first on a tie, so both advance together in
    // the file. At 10 fps and 48000 Hz with 1024-sample frames, five sound frames follow picture
    // 0, since the fifth starts at 0.085 s and a sixth would start at 0.107 s. A finished track
    // gets the time 1e300 and is not chosen again.
    while (k < frames || samplesDone < audioTotal) {
        const double videoTime = k < frames ? double(k) / recipe.fps : 1e300;
        const double audioTime = samplesDone < audioTotal ? double(samplesDone) / recipe.sampleRate : 1e300;
        if (videoTime <= audioTime) {
            if (recipe.textured)
                fillTextured(rgba, k);
            else
                rgba.fill(colourForFrame(k));
            if (recipe.cornerMark) {
                for (int y = 0; y < recipe.height / 2; ++y) {
                    auto* row = reinterpret_cast<uint32_t*>(rgba.scanLine(y));
                    std::fill(row, row + recipe.width / 2, 0xffffffffu);
                }
            }
            // The encoder may still hold a reference to the previous picture's buffer. This gives
            // the frame a buffer of its own in that case, so that drawing does not alter a picture
            // waiting to be encoded.
            av_frame_make_writable(vframe.get());
            const uint8_t* src[4] = {rgba.constBits(), nullptr, nullptr, nullptr};
            const int srcStride[4] = {static_cast<int>(rgba.bytesPerLine()), 0, 0, 0};
            sws_scale(sws.get(), src, srcStride, 0, recipe.height, vframe->data, vframe->linesize);
            vframe->pts = k;
            if (!drain(oc.get(), video, vframe.get(), error))
                return false;
            ++k;
        } else {
            const int n = static_cast<int>(std::min<int64_t>(audioFrameSize, audioTotal - samplesDone));
            // Lets go of the previous buffer and resets the fields, which is why format, rate and
            // layout are set anew for each frame.
            av_frame_unref(aframe.get());
            aframe->format = audio.ctx->sample_fmt;
            aframe->sample_rate = recipe.sampleRate;
            av_channel_layout_copy(&aframe->ch_layout, &audio.ctx->ch_layout);
            // Fixed-size encoders take a short last frame only when they say so.
            const bool variable = audio.ctx->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
            // A fixed-size encoder gets a full last frame, with silence after the real samples.
            // With 1024-sample frames, 96000 samples leave 768 for the 94th frame, followed by 256
            // silent ones.
            aframe->nb_samples = (audio.ctx->frame_size > 0 && !variable) ? audio.ctx->frame_size : n;
            av_frame_get_buffer(aframe.get(), 0);
            av_samples_set_silence(aframe->extended_data, 0, aframe->nb_samples, recipe.channels,
                                   static_cast<AVSampleFormat>(aframe->format));
            for (int i = 0; i < n; ++i) {
                // Counts from the start of the sound, not of the frame, so the tone and the
                // pattern run on across frame borders.
                const int64_t s = samplesDone + i;
                for (int c = 0; c < recipe.channels; ++c) {
                    if (aframe->format == AV_SAMPLE_FMT_FLTP) {
                        reinterpret_cast<float*>(aframe->extended_data[c])[i] =
                            0.5f * std::sin(2.0 * M_PI * 440.0 * double(s) / recipe.sampleRate);
                    } else if (aframe->format == AV_SAMPLE_FMT_S16) {
                        reinterpret_cast<int16_t*>(aframe->data[0])[i * recipe.channels + c] = wavSample(s, c);
                    }
                }
            }
            aframe->pts = samplesDone;
            if (!drain(oc.get(), audio, aframe.get(), error))
                return false;
            samplesDone += n;
        }
    }
    // Encoders may hold back frames, reordered pictures above all. Without this flush the end of
    // the track would be missing from the file.
    if (video.ctx && !drain(oc.get(), video, nullptr, error))
        return false;
    if (audio.ctx && !drain(oc.get(), audio, nullptr, error))
        return false;
    r = av_write_trailer(oc.get());
    if (r < 0)
        return fail(error, QStringLiteral("write_trailer: ") + errText(r));
    return true;
}

// For n = 100000 channel 0 is 10000 - 15000 = -5000 and channel 1 is 3. Channel 0 stays within
// -15000..14999; channel 1 fits 16 bits as long as n is below 983040000.
int16_t wavSample(int64_t n, int c)
{
    if (c == 1)
        return static_cast<int16_t>(n / 30000);
    return static_cast<int16_t>(n % 30000 - 15000);
}

// Undoes wavSample: (-5000, 3) gives -5000 + 15000 + 90000 = 100000. Both channels are needed,
// since channel 0 alone repeats every 30000 samples.
int64_t wavPosition(int16_t left, int16_t right)
{
    return int64_t(left) + 15000 + int64_t(right) * 30000;
}

bool writeWav(const QString& path, int sampleRate, int channels, double seconds)
{
    const int64_t frames = static_cast<int64_t>(std::llround(seconds * sampleRate));
    const uint32_t dataBytes = static_cast<uint32_t>(frames * channels * 2);
    QByteArray bytes;
    // WAV fields are little-endian, so bytes are appended lowest first, whatever the machine's own
    // order.
    auto u32 = [&bytes](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.append(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&bytes](uint16_t v) {
        bytes.append(static_cast<char>(v & 0xff));
        bytes.append(static_cast<char>(v >> 8));
    };
    bytes.append("RIFF");
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data chunk's header make 36. One second of 48000 Hz stereo has 192000 data bytes, so
    // 192036 is written.
    u32(36 + dataBytes);
    bytes.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(sampleRate));
    u32(static_cast<uint32_t>(sampleRate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    bytes.append("data");
    u32(dataBytes);
    bytes.reserve(bytes.size() + int(dataBytes));
    for (int64_t n = 0; n < frames; ++n) {
        for (int c = 0; c < channels; ++c)
            u16(static_cast<uint16_t>(wavSample(n, c)));
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace mediatest
