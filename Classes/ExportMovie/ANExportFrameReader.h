// Turns the stage into output frames: on every tick of the export driver
// it renders the current resampled frame at the render size, sums the
// sub-frames of motion blur with their weights, and on the last sub-frame
// of an output frame scales the result down to the output size.
#pragma once

#include "Classes/ExportMovie/ANExportFramePixels.h"
#include "Classes/ExportMovie/ExportSettings.h"

#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

class ANExportAccumulator;
class GVGLView;

// Where an export shows its frames and progress (the export monitor).
class ANExportMonitorSink {
public:
    virtual ~ANExportMonitorSink() = default;
    // The output frame just made; a null image clears the view.
    virtual void SetOutputImage(const QImage& image) = 0;
    // Number of the output frame just made, counted from exportFromFrameAbs.
    virtual void UpdateExportSheet(int frame) = 0;
    // Texts of the progress fields while the movie is finished; a null
    // string leaves its field as it is.
    virtual void WriteMonitorFields(const QString& frame, const QString& remaining)
    {
        (void)frame;
        (void)remaining;
    }
    // What the export prepares before its first frame, with its own
    // progress (done of total; a total of 0 for work whose length is not
    // known).
    virtual void ShowPreparation(const QString& what, int done, int total)
    {
        (void)what;
        (void)done;
        (void)total;
    }
    // Whether the user can see it yet (the window system has shown it).
    virtual bool IsOnScreen() const { return true; }
    // Draws now what is due to be drawn (the latest frame and progress),
    // while the renderer's threads draw a frame that this thread would
    // only wait for.
    virtual void DrawWhileRendering() {}
};

// What draws the frame at the play head into the render buffer.
class ANExportRenderer {
public:
    virtual ~ANExportRenderer() = default;
    // RGBA bytes, alpha premultiplied, bottom row first, rows of rowBytes
    // (a multiple of 4); never more than capacity bytes. False when nothing
    // could be drawn.
    virtual bool DrawFrame(uint8_t* buffer, size_t capacity, int rowBytes) = 0;
    // Work for this thread while the renderer's threads draw a frame (none
    // to clear it); renderers that do not draw on threads of their own
    // never call it.
    virtual void SetWhileDrawing(std::function<void()> work) { (void)work; }
};

// The stage view's offscreen framebuffer (CreateFBO must have succeeded),
// read with pack alignment 4 and the buffer's row length; the context's
// pack state is put back after each frame.
class ANExportStageRenderer : public ANExportRenderer {
public:
    explicit ANExportStageRenderer(GVGLView* view) : mView(view) {}
    bool DrawFrame(uint8_t* buffer, size_t capacity, int rowBytes) override;
    void SetWhileDrawing(std::function<void()> work) override { mWhileDrawing = std::move(work); }

private:
    GVGLView* mView;
    std::function<void()> mWhileDrawing;
};

class ANExportFrameReader {
public:
    // Error codes of Create, as the export alerts show them.
    static constexpr int kNoAccumulator = 10;
    static constexpr int kNoRenderBuffer = 1;

    ~ANExportFrameReader();
    // Null (with *error set when given) for an output or render size with a
    // 0 side, a render size smaller than the output, or buffers that cannot
    // be allocated. The monitor may be null.
    using Buffers = std::vector<std::vector<uint8_t>>;
    // Buffers of the render size given, as PrepareBuffers makes them, are
    // taken before any new one is made.
    static std::unique_ptr<ANExportFrameReader> Create(const ExportSettings& settings, ANExportRenderer* renderer,
                                                       ANExportMonitorSink* monitor, int* error = nullptr,
                                                       Buffers prepared = {});
    // Makes `count` frame buffers for renders of `renderSize` on a thread
    // of their own, their pages brought in, while the export prepares the
    // rest. Short of memory or of a thread, fewer or none.
    static std::future<Buffers> PrepareBuffers(const QSize& renderSize, size_t count);

    // What one tick yields.
    struct Result {
        // The tick ended an output frame (its last sub-frame).
        bool frameDone = false;
        // The output frame (RGBA, premultiplied, output size, upright);
        // null when a render of its sub-frames failed. The frame still
        // takes its place, so later frames keep their times.
        QImage image;
    };
    // Renders the resampled frame `counter` (the export's frame counter).
    Result ReadFrame(int counter);

    // What ReadRender yields: the render of a finished output frame, still
    // to be turned into the output (ANExportRender::ToOutput), for the
    // caller to do elsewhere; the monitor gets the progress but no picture.
    struct RenderResult {
        bool frameDone = false;
        ANExportRender render; // null when a render of its sub-frames failed
    };
    RenderResult ReadRender(int counter);
    // The output frame of a finished render: turned upright, scaled to the
    // output size and shown on the monitor; null for a null render.
    QImage NewCopyGLBufferToOutputBuffer(const ANExportRender& render);
    // A buffer of an earlier render, for the next ones (one of another
    // size is dropped).
    void RecycleBuffer(std::vector<uint8_t> buffer);
    // Makes up to `count` (at most kMaxSpareBuffers) spare buffers now, so
    // the first frames do not wait for new memory while the encoder starts
    // beside them. Short of memory, the frames make theirs as they go.
    void ReserveBuffers(size_t count);
    size_t spareBuffers() const { return mRecycled.size(); }
    static constexpr size_t kMaxSpareBuffers = 4;
    ANExportMonitorSink* monitor() const { return mExportMonitor; }

    // Bytes per render row (render width x 4 rounded up to 64) and in all.
    int mInputRowBytes() const { return m_mInputRowBytes; }
    size_t mInputBufferBytesSize() const { return mBufferBytes; }
    // Number the monitor gets for the next output frame.
    int mFrameToSaveCounter() const { return m_mFrameToSaveCounter; }
    bool hasAccumulator() const { return bool(mAcc); }

private:
    ANExportFrameReader() = default;
    // The render buffer (a prepared one of its size when there is one), the
    // spares, and with sub-frames the accumulator of the weights; the
    // monitor starts on a blank frame. 0, or kNoAccumulator or
    // kNoRenderBuffer.
    int InitInOutBuffers(const std::vector<double>& weights, int exportFromFrame, Buffers prepared);

    ANExportRenderer* mRenderer = nullptr;
    ANExportMonitorSink* mExportMonitor = nullptr;
    QSize mMovieSize;
    QSize mInputRenderSize;
    int m_mInputRowBytes = 0;
    int mMotionBlurFrames = 1;
    int m_mFrameToSaveCounter = 0;
    size_t mBufferBytes = 0;
    // Handed out with each finished frame; the next one is a recycled
    // buffer when there is one, else a new one.
    std::vector<uint8_t> mRGBABuffer;
    std::vector<std::vector<uint8_t>> mRecycled;
    std::vector<uint8_t> mBlendedBuffer;
    std::unique_ptr<ANExportAccumulator> mAcc;
    bool mGroupFailed = false;
};
