// Movie decoding: our reader's decode-and-convert time per frame of a
// generated 1280x720 H.264 movie, next to FFmpeg's own decode of the same
// frames (alone, and with the same conversion to RGBA into one reused
// buffer). Each iteration goes back to the start and decodes every frame.
//
// Sound seeking: 100 scattered seeks in a generated 10-minute WAV, each
// followed by reading 256 frames, next to FFmpeg seeking there and decoding
// one packet. The sound object makes the same seeks through
// SetCastMediaTime on its player (a silent output); a seek decodes nothing
// until the sound plays, so its floor is FFmpeg's seek and decoder flush
// alone, and the program prints the ratio of the two.
//
// Decoding and uploading: the movie texture stepping through every frame
// (decode, convert, upload into its GL texture), next to FFmpeg decoding
// the same frames, converting them to RGBA into one reused buffer and
// uploading that into a texture of the same size. Both wait for GL to
// finish each upload. These need a display (Mesa under Xvfb will do);
// without one they are skipped.
//
// Decoding runs on several threads, so the picture figures are wall-clock
// time.
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLSong.h"
#include "Classes/Objects/GVGLTexMovie.h"
#include "Platform/Media/SilentAudioOutput.h"
#include "Platform/GLContext.h"
#include "Platform/Media/LibavHandles.h"
#include "Platform/Media/MovieReader.h"
#include "bench/BenchReporter.h"
#include "tests/Platform/Media/SyntheticMedia.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <QThread>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;

// Times video decoding, texture upload and sound seeking against bare FFmpeg calls on the same
// generated media. The media live in one object that files() builds on first use, and main asks
// for it before running anything, so making them falls outside the timings. Each benchmark opens
// its reader, decoder or object before its timed loop, and only the seeks, decodes and uploads
// repeat inside. PlainDecoder serves the FFmpeg side for both picture and sound. The two upload
// benchmarks share the context from glContext(). After the run, main looks up two of the collected
// sound timings by name and prints their ratio.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// At 24 frames a second this is two seconds of movie. The texture benchmark steps through exactly
// this many frames, while the decoder benchmarks run until the end of the stream.
constexpr int kFrames = 48;
constexpr double kSoundSeconds = 600.0;
constexpr int kSeeks = 100;

// Owns the temporary folder, which QTemporaryDir deletes along with the media when this object is
// destroyed, so the paths are good only as long as it lives. The seek times are kept here too, so
// that all sound benchmarks visit the same positions in the same order.
struct Files {
    QTemporaryDir dir;
    QString movie;
    QString sound;
    std::vector<double> seekTimes;

    Files()
    {
        movie = dir.filePath(QStringLiteral("bench-720p.mov"));
        mediatest::MovieRecipe recipe;
        recipe.width = kWidth;
        recipe.height = kHeight;
        recipe.fps = 24;
        recipe.frames = kFrames;
        // With 24 frames to a group at 24 fps, the 48 frames make two groups of one second each.
        recipe.gop = 24;
        // B-frames reach the decoder out of display order, so it holds pictures back;
        // PlainDecoder::decode must drain it at the end to get the last ones.
        recipe.bFrames = true;
        recipe.textured = true;
        recipe.videoCodec = QStringLiteral("libx264");
        QString error;
        if (!mediatest::writeMovie(movie, recipe, &error)) {
            std::fprintf(stderr, "cannot make the movie: %s\n", qPrintable(error));
            std::exit(1);
        }
        sound = dir.filePath(QStringLiteral("bench-10min.wav"));
        if (!mediatest::writeWav(sound, 8000, 2, kSoundSeconds)) {
            std::fprintf(stderr, "cannot make the sound\n");
            std::exit(1);
        }
        // A fixed seed makes the positions scattered yet the same on every run, so figures from
        // different runs can be compared. The arithmetic wraps modulo 2^32, which is well defined
        // for unsigned values.
        uint32_t x = 12345;
        for (int i = 0; i < kSeeks; ++i) {
            x = x * 1664525u + 1013904223u;
            // The low 8 bits are dropped because they repeat with a short period in this kind of
            // generator. The remainder is taken in integers before the division in double: the
            // first x is 87628868, shifted 342300, giving 34.23 s. Ending below 590 s leaves at
            // least 10 s of sound after any seek, far more than the 256 frames read there.
            seekTimes.push_back((x >> 8) % 5900000 / 10000.0); // 0 .. 590 s
        }
    }
};

Files& files()
{
    static Files f;
    return f;
}

// FFmpeg on its own: demuxer and decoder of one stream, opened once.
struct PlainDecoder {
    av::FormatContextPtr fmt;
    av::CodecContextPtr dec;
    int stream = -1;
    av::PacketPtr pkt = av::makePacket();
    av::FramePtr frame = av::makeFrame();

    explicit PlainDecoder(const QString& path, AVMediaType type)
    {
        // avformat_open_input allocates the context and frees it itself on failure, so the smart
        // pointer takes ownership only after success.
        AVFormatContext* raw = nullptr;
        if (avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr) < 0)
            std::abort();
        fmt.reset(raw);
        avformat_find_stream_info(fmt.get(), nullptr);
        stream = av_find_best_stream(fmt.get(), type, -1, -1, nullptr, 0);
        const AVCodec* codec = avcodec_find_decoder(fmt->streams[stream]->codecpar->codec_id);
        dec.reset(avcodec_alloc_context3(codec));
        avcodec_parameters_to_context(dec.get(), fmt->streams[stream]->codecpar);
        // Lets the decoder interpret packet timestamps, which are counted in the stream's own
        // units.
        dec->pkt_timebase = fmt->streams[stream]->time_base;
        // Same threading as the reader.
        if (type == AVMEDIA_TYPE_VIDEO)
            dec->thread_count = std::min(4, std::max(1, QThread::idealThreadCount()));
        // Opening comes last because the stream parameters and the thread count are read here;
        // changing the count afterwards would have no effect. Video gets between 1 and 4 threads:
        // a 16-core machine uses 4, a 2-core one 2.
        avcodec_open2(dec.get(), codec, nullptr);
    }

    // Takes a timestamp in the stream's time base, not seconds, and lands on a seek point at or
    // before it where the demuxer can.
    void seek(int64_t ts)
    {
        av_seek_frame(fmt.get(), stream, ts, AVSEEK_FLAG_BACKWARD);
        // Drops pictures still buffered from the old position and also ends the drained state.
        // Without it, a decoder that decode() ran to the end would keep answering end of file, and
        // every iteration after the first would decode nothing.
        avcodec_flush_buffers(dec.get());
    }

    // Calls f for each decoded frame until it answers false or the end.
    template <typename F>
    void decode(F f)
    {
        // Set once the end of the file has been signalled to the decoder. From then on, any answer
        // other than a frame ends the loop, so no packet is sent after the signal.
        bool draining = false;
        for (;;) {
            // Output is asked for before input, since one packet can yield no frame or several.
            // The same AVFrame is reused and its old contents released by this call, so the
            // callback must not keep the pointer.
            int r = avcodec_receive_frame(dec.get(), frame.get());
            if (r == 0) {
                if (!f(frame.get()))
                    return;
                continue;
            }
            if (r == AVERROR_EOF || draining)
                return;
            r = av_read_frame(fmt.get(), pkt.get());
            if (r < 0) {
                // A null packet tells the decoder that no more input comes; the next rounds then
                // collect the frames it held back for reordering and threading.
                avcodec_send_packet(dec.get(), nullptr);
                draining = true;
                continue;
            }
            if (pkt->stream_index == stream)
                avcodec_send_packet(dec.get(), pkt.get());
            // The packet is reused for the next read, so its reference is released whether it was
            // sent or belonged to another stream.
            av_packet_unref(pkt.get());
        }
    }
};

void setFrameCounters(benchmark::State& state, int64_t frames)
{
    state.SetItemsProcessed(frames);
    // The rate is frames per second and kInvert turns it over: 48 frames in 0.24 s are 200 a
    // second, shown as 0.005 s per frame.
    state.counters["s_per_frame"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReaderDecodeRgba(benchmark::State& state)
{
    auto reader = MovieReader::open(files().movie, nullptr, MovieReader::Video);
    int64_t frames = 0;
    for (auto _ : state) {
        reader->seek(0.0);
        for (;;) {
            VideoFrame f = reader->nextFrame();
            // A null frame is how the reader reports the end of the movie, which closes the
            // iteration.
            if (f.isNull())
                break;
            benchmark::DoNotOptimize(f.image.constBits());
            ++frames;
        }
    }
    setFrameCounters(state, frames);
}

void BM_FfmpegDecode(benchmark::State& state)
{
    PlainDecoder d(files().movie, AVMEDIA_TYPE_VIDEO);
    int64_t frames = 0;
    for (auto _ : state) {
        d.seek(0);
        d.decode([&](AVFrame* f) {
            benchmark::DoNotOptimize(f->data[0]);
            ++frames;
            return true;
        });
    }
    setFrameCounters(state, frames);
}

void BM_FfmpegDecodeRgba(benchmark::State& state)
{
    PlainDecoder d(files().movie, AVMEDIA_TYPE_VIDEO);
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
    av::SwsPtr sws;
    int64_t frames = 0;
    for (auto _ : state) {
        d.seek(0);
        d.decode([&](AVFrame* f) {
            // sws_getCachedContext frees or reuses the context it is given, so ownership is
            // released to it first and its answer taken back; keeping the old pointer in sws would
            // free it twice. The source format comes from each decoded frame, and the context is
            // rebuilt only if a parameter changes.
            sws.reset(sws_getCachedContext(sws.release(), f->width, f->height, AVPixelFormat(f->format), kWidth,
                                           kHeight, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
            uint8_t* dst[4] = {rgba.data(), nullptr, nullptr, nullptr};
            int stride[4] = {kWidth * 4, 0, 0, 0};
            sws_scale(sws.get(), f->data, f->linesize, 0, f->height, dst, stride);
            benchmark::DoNotOptimize(rgba.data());
            ++frames;
            return true;
        });
    }
    setFrameCounters(state, frames);
}

// The share group's offscreen context, current for the whole run; null
// without a display.
QOpenGLContext* glContext()
{
    static QOpenGLContext* context = nullptr;
    // Remembers a failed attempt as well, so that the second upload benchmark does not try again.
    static bool tried = false;
    if (tried)
        return context;
    tried = true;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    QSurface* surface = nullptr;
    QOpenGLContext* ctx = platform::gl::offscreenContext(&surface);
    if (!ctx || !ctx->makeCurrent(surface))
        return nullptr;
    context = ctx;
    return context;
}

void BM_TextureDecodeUpload(benchmark::State& state)
{
    if (!glContext()) {
        state.SkipWithError("no display for OpenGL");
        return;
    }
    auto texture = GVGLTexMovie::Create(files().movie, nullptr);
    if (!texture) {
        state.SkipWithError("the movie texture cannot be made");
        return;
    }
    int clock = 0;
    bool running = false;
    bool animateMedia = true;
    // The texture gets addresses rather than values. The loop changes only clock; running stays
    // false and animateMedia true.
    texture->SetClockPointers(&clock, &running, &animateMedia);
    const double fps = 24.0;
    int64_t frames = 0;
    for (auto _ : state) {
        // Media time runs from 0 to 47/24, about 1.96 s, then returns to 0 in the next iteration,
        // the counterpart of the seek to 0 in the FFmpeg version.
        for (int k = 0; k < kFrames; ++k) {
            ++clock;
            // Frames seen while editing (no export).
            texture->SetMediaTime(static_cast<float>(k / fps), nullptr);
            texture->updateMovieTexture(nullptr);
            glFinish();
            ++frames;
        }
    }
    setFrameCounters(state, frames);
    // The texture's own count, to set beside the number of steps and see whether each step really
    // uploaded.
    state.counters["uploads"] = texture->uploadCount();
}

void BM_FfmpegDecodeRgbaUpload(benchmark::State& state)
{
    if (!glContext()) {
        state.SkipWithError("no display for OpenGL");
        return;
    }
    PlainDecoder d(files().movie, AVMEDIA_TYPE_VIDEO);
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
    av::SwsPtr sws;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Storage is allocated once, without data, so the loop times only copies into it. 2048x1024 is
    // the smallest power-of-two size that holds 1280x720.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2048, 1024, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Zero means rows follow each other at the uploaded width, here 5120 bytes. Pixel store
    // settings belong to the context, which the other upload benchmark uses too, so both are set
    // explicitly.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    int64_t frames = 0;
    for (auto _ : state) {
        d.seek(0);
        d.decode([&](AVFrame* f) {
            sws.reset(sws_getCachedContext(sws.release(), f->width, f->height, AVPixelFormat(f->format), kWidth,
                                           kHeight, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
            uint8_t* dst[4] = {rgba.data(), nullptr, nullptr, nullptr};
            int stride[4] = {kWidth * 4, 0, 0, 0};
            sws_scale(sws.get(), f->data, f->linesize, 0, f->height, dst, stride);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            glFinish();
            ++frames;
            return true;
        });
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &name);
    setFrameCounters(state, frames);
}

void BM_ReaderSoundSeeks(benchmark::State& state)
{
    auto reader = MovieReader::open(files().sound, nullptr, MovieReader::Audio);
    reader->setAudioFormat({8000, 2, SampleFormat::S16});
    // Room for 256 frames of two interleaved 16-bit channels, 512 values in all.
    std::vector<int16_t> pcm(256 * 2);
    for (auto _ : state) {
        for (double t : files().seekTimes) {
            reader->seek(t);
            benchmark::DoNotOptimize(reader->readAudio(pcm.data(), 256));
        }
    }
    state.SetItemsProcessed(state.iterations() * kSeeks);
}

void BM_FfmpegSoundSeeks(benchmark::State& state)
{
    PlainDecoder d(files().sound, AVMEDIA_TYPE_AUDIO);
    const AVRational tb = d.fmt->streams[d.stream]->time_base;
    for (auto _ : state) {
        for (double t : files().seekTimes) {
            // Converts seconds to stream ticks: with a time base of 1/8000, 34.23 s becomes about
            // tick 273840.
            d.seek(static_cast<int64_t>(t / av_q2d(tb)));
            d.decode([](AVFrame* f) {
                benchmark::DoNotOptimize(f->data[0]);
                // Stops after the first frame; what the decoder still holds is flushed by the next
                // seek.
                return false;
            });
        }
    }
    state.SetItemsProcessed(state.iterations() * kSeeks);
}

// The same work as a seek of the sound object: position the demuxer and
// flush the decoder; nothing is decoded.
void BM_FfmpegSoundSeekFloor(benchmark::State& state)
{
    PlainDecoder d(files().sound, AVMEDIA_TYPE_AUDIO);
    const AVRational tb = d.fmt->streams[d.stream]->time_base;
    for (auto _ : state) {
        for (double t : files().seekTimes) {
            d.seek(static_cast<int64_t>(t / av_q2d(tb)));
            benchmark::DoNotOptimize(d.fmt->pb);
        }
    }
    state.SetItemsProcessed(state.iterations() * kSeeks);
}

void BM_SongSoundSeeks(benchmark::State& state)
{
    // The factory is shared by the whole class, so it is installed before the object is created
    // and put back to empty at the end.
    GVGLSong::SetPlayerFactory([](const QString& path, QString* error) {
        return GVGLSong::OpenFilePlayer(path, error, [](const AudioFormat& wanted) -> std::unique_ptr<AudioOutput> {
            return std::make_unique<SilentAudioOutput>(wanted);
        });
    });
    GVGLSong::RegisterCastClass();
    platform::Dict cast{{QStringLiteral("className"), QStringLiteral("GVGLSong")},
                        {QStringLiteral("songPath"), files().sound}};
    std::unique_ptr<GVGLObject> song = GVCastRegistry::createCast(QStringLiteral("GVGLSong"), nullptr, cast);
    if (!song) {
        state.SkipWithError("the sound object cannot load the sound");
        return;
    }
    std::vector<int> frames;
    for (double t : files().seekTimes)
        frames.push_back(static_cast<int>(t * 60.0));
    // The times were turned into 60ths of a second beforehand, outside the timing. The cast
    // truncates, so 34.23 s becomes 2053, up to one 60th earlier than the floor's position.
    for (auto _ : state) {
        for (int f : frames) {
            song->SetCastMediaTime(f);
            benchmark::DoNotOptimize(static_cast<GVGLSong*>(song.get())->mQTMovie()->currentTime());
        }
    }
    state.SetItemsProcessed(state.iterations() * kSeeks);
    // The object goes first, while the factory is still the one installed above.
    song.reset();
    GVGLSong::SetPlayerFactory({});
}

// The picture benchmarks use real time because the library's default CPU clock covers the calling
// thread only and would miss the decoder's worker threads. The sound ones keep CPU time, which is
// also the clock main's reporter asks for.
BENCHMARK(BM_ReaderDecodeRgba)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->UseRealTime();
BENCHMARK(BM_FfmpegDecodeRgba)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->UseRealTime();
BENCHMARK(BM_FfmpegDecode)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->UseRealTime();
BENCHMARK(BM_TextureDecodeUpload)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->UseRealTime();
BENCHMARK(BM_FfmpegDecodeRgbaUpload)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->UseRealTime();
BENCHMARK(BM_ReaderSoundSeeks)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
BENCHMARK(BM_FfmpegSoundSeeks)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
BENCHMARK(BM_FfmpegSoundSeekFloor)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
BENCHMARK(BM_SongSoundSeeks)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

} // namespace

int main(int argc, char** argv)
{
    benchoptions::Options options("bench_movie", "Movie decoding and sound seeks, against FFmpeg's own (goal 1.5x).");
    benchfigures::withGoogleBenchmark(options).parse(argc, argv);
    // The upload figures need GL, and GL needs a display.
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
            app = std::make_unique<QGuiApplication>(argc, argv);
        else
            app = std::make_unique<QCoreApplication>(argc, argv);
    }
    av_log_set_level(AV_LOG_ERROR);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("movie: %dx%d H.264, %d frames; sound: %.0f s WAV, %d seeks\n", kWidth, kHeight, kFrames,
                kSoundSeconds, kSeeks);
    // Builds the media now, so the first benchmark does not pay for it and a failure ends the
    // program before any figure is printed.
    files();
    benchfigures::CollectingReporter reporter(benchfigures::CollectingReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto song = reporter.times.find("BM_SongSoundSeeks");
    const auto floor = reporter.times.find("BM_FfmpegSoundSeekFloor");
    // Either entry can be absent, for instance when a filter selects other benchmarks; then no
    // ratio is printed. The times cover one iteration, all 100 seeks: 3 ms against a floor of 2 ms
    // gives 1.50x.
    if (song != reporter.times.end() && floor != reporter.times.end() && floor->second > 0)
        std::printf("%d sound seeks: object %.3f ms, floor %.3f ms, ratio %.2fx (goal 1.5x)\n", kSeeks, song->second,
                    floor->second, song->second / floor->second);
    return 0;
}
