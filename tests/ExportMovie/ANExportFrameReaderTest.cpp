// The frame reader on a painted stand-in for the stage: supersampled
// renders scaled down, sub-frames summed with their weights, the monitor
// told of every frame.
#include "Classes/ExportMovie/ANExportFrameReader.h"

#include "tests/ExportMovie/ExportFakes.h"

#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>
#include <cmath>
#include <future>

using namespace exporttest;

namespace {

// Without weights the settings describe a single sub-frame per output frame; otherwise there is
// one sub-frame per weight. Starting the absolute numbering at 100 keeps the monitor's numbers
// apart from the counters, which start near 0.
ExportSettings readerSettings(QSize out, QSize render, std::vector<double> weights = {}, int from = 0)
{
    ExportSettings s;
    s.movieSize = out;
    s.renderSize = render;
    // The size has to be read before the next line moves the weights away.
    s.motionBlurFrames = weights.empty() ? 1 : int(weights.size());
    s.weights = std::move(weights);
    s.exportFromFrame = from;
    s.exportFromFrameAbs = 100;
    return s;
}

// Runs counters from..to through the reader, the renderer told each one.
std::vector<ANExportFrameReader::Result> readerRun(ANExportFrameReader& reader, FakeRenderer& renderer, int from, int to)
{
    // Holds one result per output frame, so counters 0 to 7 with four weights give two. A frame
    // whose render failed is still in the list, with a null image.
    std::vector<ANExportFrameReader::Result> out;
    for (int counter = from; counter <= to; ++counter) {
        // The fake renderer paints by this number, so it must be set before the read that draws
        // the frame.
        renderer.frame = counter;
        ANExportFrameReader::Result r = reader.ReadFrame(counter);
        if (r.frameDone)
            out.push_back(r);
    }
    return out;
}

QColor readerPixel(const QImage& image, int x, int y)
{
    // fromRgba keeps the alpha, which QColor's constructor from a QRgb would drop, so comparisons
    // with an opaque colour check the alpha too.
    return QColor::fromRgba(image.convertToFormat(QImage::Format_RGBA8888).pixel(x, y));
}

} // namespace

TEST(ANExportFrameReader, RefusesSizesItCannotUse)
{
    FakeRenderer renderer;
    int error = 0;
    EXPECT_FALSE(ANExportFrameReader::Create(readerSettings(QSize(0, 10), QSize(10, 10)), &renderer, nullptr, &error));
    EXPECT_NE(error, 0);
    // An output wider than the render is refused: the reader only scales down.
    EXPECT_FALSE(ANExportFrameReader::Create(readerSettings(QSize(20, 10), QSize(10, 10)), &renderer, nullptr));
    EXPECT_FALSE(ANExportFrameReader::Create(readerSettings(QSize(10, 10), QSize(10, 10)), nullptr, nullptr));
    // Three weights for four sub-frames.
    ExportSettings s = readerSettings(QSize(10, 10), QSize(10, 10), {0.25, 0.25, 0.5});
    // The helper set this to 3 to match the weights; raising it creates the mismatch.
    s.motionBlurFrames = 4;
    // Cleared so that the code left by the first refusal cannot pass for this one.
    error = 0;
    EXPECT_FALSE(ANExportFrameReader::Create(s, &renderer, nullptr, &error));
    EXPECT_EQ(error, ANExportFrameReader::kNoAccumulator);
}

TEST(ANExportFrameReader, OneSubFrameYieldsEveryTickUprightAndTellsTheMonitor)
{
    FakeRenderer renderer;
    renderer.size = QSize(30, 20); // 120 bytes a row: padded to 128
    // Red in the upper half carries the frame number and the lower half is plain blue, so one
    // picture shows both a wrong frame and a wrong orientation.
    renderer.paint = [](int frame, int, int y) { return y < 10 ? QColor(frame, 0, 0) : QColor(0, 0, 255); };
    // Declared before the reader and so destroyed after it, because the reader still clears the
    // monitor's image when it goes.
    FakeMonitor monitor;
    auto reader = ANExportFrameReader::Create(readerSettings(QSize(30, 20), QSize(30, 20)), &renderer, &monitor);
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->hasAccumulator());
    EXPECT_EQ(reader->mInputRowBytes(), 128);
    // The size counts padded rows: 128 x 20 = 2560 bytes, not 120 x 20 = 2400.
    EXPECT_EQ(reader->mInputBufferBytesSize(), 128u * 20u);
    const auto frames = readerRun(*reader, renderer, 0, 2);
    ASSERT_EQ(frames.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        ASSERT_FALSE(frames[size_t(k)].image.isNull());
        EXPECT_EQ(frames[size_t(k)].image.size(), QSize(30, 20));
        EXPECT_EQ(readerPixel(frames[size_t(k)].image, 5, 2), QColor(k, 0, 0)) << "the top row is on top";
        EXPECT_EQ(readerPixel(frames[size_t(k)].image, 5, 17), QColor(0, 0, 255));
    }
    // The renderer has to write with the same padded row length that the reader uses to find its
    // rows.
    EXPECT_EQ(renderer.rowBytesSeen.front(), 128);
    EXPECT_EQ(monitor.frames, (std::vector<int>{100, 101, 102})) << "numbered from exportFromFrameAbs";
    EXPECT_EQ(monitor.image, frames.back().image) << "the monitor shows the frame written";
    reader.reset();
    EXPECT_TRUE(monitor.image.isNull()) << "cleared when the reader goes";
}

// Each finished render is handed over whole; the buffer given back when
// its frame is done serves the next render (with or without sub-frames),
// which holds its own frame, not the old one.
TEST(ANExportFrameReader, RendersAreHandedOverAndTheirBuffersServeAgain)
{
    // One sub-frame hands over the render itself, two go through the accumulator; buffers must
    // circulate the same way on both paths.
    for (const int subFrames : {1, 2}) {
        SCOPED_TRACE(subFrames);
        FakeRenderer renderer;
        renderer.size = QSize(16, 8);
        renderer.paint = [](int frame, int, int) { return QColor(10 * frame, 0, 0); };
        const std::vector<double> weights = subFrames == 1 ? std::vector<double>{} : std::vector<double>{0.5, 0.5};
        auto reader = ANExportFrameReader::Create(readerSettings(QSize(16, 8), QSize(16, 8), weights), &renderer, nullptr);
        ASSERT_TRUE(reader);
        std::vector<const uint8_t*> handed;
        std::vector<int> reds;
        for (int counter = 0; counter < 3 * subFrames; ++counter) {
            renderer.frame = counter;
            // ReadRender stops short of scaling; the scaled picture is made later by ToOutput,
            // from the bytes handed over.
            ANExportFrameReader::RenderResult r = reader->ReadRender(counter);
            if (!r.frameDone)
                continue;
            ASSERT_FALSE(r.render.isNull());
            EXPECT_EQ(r.render.bytes.size(), reader->mInputBufferBytesSize());
            reds.push_back(readerPixel(r.render.ToOutput(), 3, 3).red());
            // Moving a vector passes its allocation on, so this address identifies the buffer
            // after it has been given back. It has to be noted before the move below leaves the
            // vector empty.
            handed.push_back(r.render.bytes.data());
            // Given back before the next ReadRender, which can then draw into it instead of
            // allocating.
            reader->RecycleBuffer(std::move(r.render.bytes));
        }
        ASSERT_EQ(handed.size(), 3u);
        EXPECT_EQ(handed[1], handed[0]) << "the buffer given back served the next render";
        EXPECT_EQ(handed[2], handed[0]);
        // Single frames keep their own red. In pairs, counters 0 and 1 give (0 + 10) / 2 = 5, then
        // (20 + 30) / 2 = 25 and (40 + 50) / 2 = 45, so leftovers of an older render would shift
        // the values.
        if (subFrames == 1)
            EXPECT_EQ(reds, (std::vector<int>{0, 10, 20}));
        else
            EXPECT_EQ(reds, (std::vector<int>{5, 25, 45})) << "the mean of each pair of sub-frames";
    }
}

TEST(ANExportFrameReader, SubFramesBlendWithTheirWeights)
{
    const std::vector<double> weights = {0.1, 0.2, 0.3, 0.4};
    struct Case {
        const char* name;
        std::function<QColor(int frame, int x, int y)> paint;
        std::function<QColor()> expected;
    };
    // One grey per sub-frame: 0.1 x 0 + 0.2 x 60 + 0.3 x 120 + 0.4 x 180 = 12 + 36 + 72 = 120. A
    // plain mean would give 90, so ignored weights are noticed.
    const int greys[] = {0, 60, 120, 180};
    double sum = 0.0;
    for (int i = 0; i < 4; ++i)
        sum += weights[size_t(i)] * greys[i];
    const int grey = int(std::lround(sum));
    const Case cases[] = {
        {"a constant colour stays exact", [](int, int, int) { return QColor(200, 100, 50, 255); },
         [] { return QColor(200, 100, 50, 255); }},
        {"greys give the rounded weighted sum", [&](int f, int, int) { return QColor(greys[f % 4], greys[f % 4], greys[f % 4]); },
         [&] { return QColor(grey, grey, grey); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRenderer renderer;
        renderer.size = QSize(48, 36); // supersampled 2.4 times
        renderer.paint = c.paint;
        auto reader = ANExportFrameReader::Create(readerSettings(QSize(20, 15), QSize(48, 36), weights), &renderer, nullptr);
        ASSERT_TRUE(reader);
        // Eight counters make two groups of four. The second would come out too bright if the sums
        // of the first were not cleared.
        const auto frames = readerRun(*reader, renderer, 0, 7);
        ASSERT_EQ(frames.size(), 2u);
        for (const auto& f : frames)
            for (int y = 0; y < 15; y += 7)
                for (int x = 0; x < 20; x += 6)
                    EXPECT_EQ(readerPixel(f.image, x, y), c.expected()) << x << "," << y;
    }
}

TEST(ANExportFrameReader, AnExportStartingOffAMultipleGroupsFromItsFirstFrame)
{
    // Start at resampled frame 2 with 4 sub-frames: the first output frame
    // is made of frames 2-5, each painted with 10 x its number.
    FakeRenderer renderer;
    renderer.size = QSize(8, 8);
    renderer.paint = [](int f, int, int) { return QColor(10 * f, 0, 0); };
    const std::vector<double> weights = {0.25, 0.25, 0.25, 0.25};
    // The last argument is the first exported frame, which must count as sub-frame 0 of the first
    // group.
    auto reader = ANExportFrameReader::Create(readerSettings(QSize(8, 8), QSize(8, 8), weights, 2), &renderer, nullptr);
    ASSERT_TRUE(reader);
    std::vector<int> doneAt;
    std::vector<QImage> images;
    // Eleven counters fill two groups of four and leave three over.
    for (int counter = 2; counter <= 12; ++counter) {
        renderer.frame = counter;
        const auto r = reader->ReadFrame(counter);
        if (r.frameDone) {
            doneAt.push_back(counter);
            images.push_back(r.image);
        }
    }
    // Groups counted from frame 0 would have ended at 3, 7 and 11 instead.
    EXPECT_EQ(doneAt, (std::vector<int>{5, 9})) << "the partial group 10-12 is never written";
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(readerPixel(images[0], 3, 3).red(), 35); // (20 + 30 + 40 + 50) / 4
    // Frames 6 to 9: (60 + 70 + 80 + 90) / 4 = 75.
    EXPECT_EQ(readerPixel(images[1], 3, 3).red(), 75);
}

TEST(ANExportFrameReader, SupersampledColumnsAverageSmoothly)
{
    // Black and white columns at twice the output width: every output
    // pixel covers one of each.
    FakeRenderer renderer;
    // Only the width is supersampled, 64 to 32; the height stays at 20.
    renderer.size = QSize(64, 20);
    renderer.paint = [](int, int x, int) { return x % 2 ? QColor(255, 255, 255) : QColor(0, 0, 0); };
    auto reader = ANExportFrameReader::Create(readerSettings(QSize(32, 20), QSize(64, 20)), &renderer, nullptr);
    ASSERT_TRUE(reader);
    const auto frames = readerRun(*reader, renderer, 0, 0);
    ASSERT_EQ(frames.size(), 1u);
    // Two columns at either edge are left out of the check.
    for (int x = 2; x < 30; ++x) {
        const int v = readerPixel(frames[0].image, x, 10).red();
        // The mean of 0 and 255 is 127.5, so rounding either way is accepted.
        EXPECT_GE(v, 127) << x;
        EXPECT_LE(v, 128) << x;
    }
}

// A failed render must not shift the frames after it: its group still ends and uses up a number,
// only without a picture.
TEST(ANExportFrameReader, AFailedRenderStillTakesItsPlace)
{
    FakeRenderer renderer;
    renderer.size = QSize(8, 8);
    renderer.paint = [](int, int, int) { return QColor(90, 90, 90); };
    FakeMonitor monitor;
    const std::vector<double> weights = {0.5, 0.5};
    auto reader = ANExportFrameReader::Create(readerSettings(QSize(8, 8), QSize(8, 8), weights), &renderer, &monitor);
    ASSERT_TRUE(reader);
    std::vector<bool> written;
    for (int counter = 0; counter < 6; ++counter) {
        renderer.frame = counter;
        // Counter 3 of the same group renders well, yet the whole group is given up, since its sum
        // would lack half of its weight.
        renderer.fail = counter == 2; // the first sub-frame of the second group
        // For the failed group frameDone still comes at counter 3, its last sub-frame, with a null
        // image. Callers have to check both.
        const auto r = reader->ReadFrame(counter);
        if (r.frameDone)
            written.push_back(!r.image.isNull());
    }
    EXPECT_EQ(written, (std::vector<bool>{true, false, true})) << "the group with a failed sub-frame is not written";
    EXPECT_EQ(monitor.frames, (std::vector<int>{100, 101, 102})) << "but it keeps its number";
    // The number the next frame would get: 100 plus three finished frames, the failed one
    // included.
    EXPECT_EQ(reader->mFrameToSaveCounter(), 103);
}

// Buffers reserved before the export serve its first renders (no new
// memory while the encoder starts beside them), each still holding its
// own frame; the reserve is bounded.
TEST(ANExportFrameReader, ReservedBuffersServeTheFirstRenders)
{
    FakeRenderer renderer;
    renderer.size = QSize(16, 8);
    renderer.paint = [](int frame, int, int) { return QColor(10 * frame, 0, 0); };
    auto reader = ANExportFrameReader::Create(readerSettings(QSize(16, 8), QSize(16, 8)), &renderer, nullptr);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->spareBuffers(), 0u);
    reader->ReserveBuffers(3);
    EXPECT_EQ(reader->spareBuffers(), 3u);
    std::vector<size_t> sparesAfter;
    std::vector<int> reds;
    // Nothing here goes back through RecycleBuffer, so the spares can only run down.
    std::vector<ANExportRender> kept; // held, as the queue and the worker hold them
    for (int counter = 0; counter < 5; ++counter) {
        renderer.frame = counter;
        ANExportFrameReader::RenderResult r = reader->ReadRender(counter);
        ASSERT_TRUE(r.frameDone);
        ASSERT_FALSE(r.render.isNull());
        EXPECT_EQ(r.render.bytes.size(), reader->mInputBufferBytesSize());
        reds.push_back(readerPixel(r.render.ToOutput(), 3, 3).red());
        // The first read hands over the buffer the reader already had, so three spares remain.
        // Each later read first takes a spare to replace the one given away, until the fifth finds
        // none and needs new memory.
        sparesAfter.push_back(reader->spareBuffers());
        kept.push_back(std::move(r.render));
    }
    EXPECT_EQ(sparesAfter, (std::vector<size_t>{3, 2, 1, 0, 0})) << "the reserve first, then new buffers";
    EXPECT_EQ(reds, (std::vector<int>{0, 10, 20, 30, 40}));

    reader->ReserveBuffers(100);
    // A request for 100 is cut to the limit, not refused.
    EXPECT_EQ(reader->spareBuffers(), ANExportFrameReader::kMaxSpareBuffers);
}

// Buffers made ahead on their own thread come zeroed, one render each, and
// a reader takes them for its first renders; ones made for another render
// size are no use to it and go. A render size too large to hold makes none.
TEST(ANExportFrameReader, BuffersMadeAheadServeTheFirstRendersOfTheirSize)
{
    const QSize render(40, 10); // rows of 160 bytes, padded to 192
    std::future<ANExportFrameReader::Buffers> ahead = ANExportFrameReader::PrepareBuffers(render, 4);
    ASSERT_TRUE(ahead.valid());
    // Waits for the thread to finish and takes the buffers out; a future gives its result only
    // once.
    ANExportFrameReader::Buffers buffers = ahead.get();
    ASSERT_EQ(buffers.size(), 4u);
    for (const std::vector<uint8_t>& b : buffers) {
        ASSERT_EQ(b.size(), 192u * 10u);
        EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](uint8_t v) { return v == 0; }));
    }
    // This address stays good through the push_back below and the move into Create, since moving a
    // vector keeps its allocation.
    const uint8_t* madeAheadBytes = buffers.front().data();
    // One of another size among them.
    buffers.push_back(std::vector<uint8_t>(100, 0));

    FakeRenderer renderer;
    renderer.size = render;
    renderer.paint = [](int frame, int, int) { return QColor(10 * frame, 0, 0); };
    // The reader takes ownership of the whole set and sorts out by byte size which buffers it can
    // use.
    auto reader = ANExportFrameReader::Create(readerSettings(QSize(20, 5), render), &renderer, nullptr, nullptr,
                                              std::move(buffers));
    ASSERT_TRUE(reader);
    // Of the five given, four have the 1920 bytes of a render; one of them becomes the current
    // render buffer.
    EXPECT_EQ(reader->spareBuffers(), 3u) << "one render buffer and three spares, the odd one gone";
    std::vector<const uint8_t*> used;
    std::vector<ANExportRender> kept;
    for (int counter = 0; counter < 4; ++counter) {
        renderer.frame = counter;
        ANExportFrameReader::RenderResult r = reader->ReadRender(counter);
        ASSERT_FALSE(r.render.isNull());
        EXPECT_EQ(readerPixel(r.render.ToOutput(), 3, 3).red(), 10 * counter);
        used.push_back(r.render.bytes.data());
        // Held until the end, so no buffer can serve twice and four reads need four different
        // ones.
        kept.push_back(std::move(r.render));
    }
    // The first read used the render buffer and the other three one spare each, which leaves
    // nothing over.
    EXPECT_EQ(reader->spareBuffers(), 0u);
    // Which read gets which buffer is left open; it only matters that this one was used.
    EXPECT_NE(std::find(used.begin(), used.end(), madeAheadBytes), used.end()) << "the buffers made ahead drew";

    // At 4 bytes a pixel this would be 2^62 bytes. The future still delivers, with an empty set
    // instead of an exception, so a caller can go on without buffers made ahead.
    EXPECT_TRUE(ANExportFrameReader::PrepareBuffers(QSize(1 << 30, 1 << 30), 2).get().empty());
}
