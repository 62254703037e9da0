/*
 * Renders frames through an ANExportRenderer into reusable buffers and, with motion blur, blends
 * each group of sub-frames into one. Create checks the sizes and sets up the buffers. After that,
 * each ReadRender call refills missing buffers, draws, accumulates and, when an output frame ends,
 * moves its pixels out to the caller. RecycleBuffer brings such memory back for later frames.
 * ReadFrame does the same and also scales the picture and shows it. The reader has no lock of its
 * own, so its calls must not overlap.
 */
#include "Classes/ExportMovie/ANExportFrameReader.h"

#include "Classes/ExportMovie/ANExportFramePixels.h"
#include "Classes/Stage/GVGLView.h"
#include "Platform/MemoryAdvice.h"
#include "Platform/TimingTrace.h"

#include <QDebug>
#include <QOpenGLContext>

#include <GL/gl.h>

#include <algorithm>
#include <new>
#include <system_error>

bool ANExportStageRenderer::DrawFrame(uint8_t* buffer, size_t capacity, int rowBytes)
{
    // GL_PACK_ROW_LENGTH counts pixels of 4 bytes, so rowBytes has to divide evenly: 7680 bytes
    // become a row length of 1920.
    if (!mView || !buffer || rowBytes <= 0 || rowBytes % 4 != 0 || !mView->hasExportFBO())
        return false;
    const platform::gl::ScopedContext self = mView->SetSelfContext();
    if (!self.isValid())
        return false;
    // The pack state belongs to the view's context: saved, set for the
    // buffer's rows (GL takes no alignment of 64, so the row length says
    // it), put back.
    GLint alignment = 4, rowLength = 0, skipRows = 0, skipPixels = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_PACK_SKIP_ROWS, &skipRows);
    glGetIntegerv(GL_PACK_SKIP_PIXELS, &skipPixels);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, rowBytes / 4);
    // A skip left over from other code would shift where the pixels land in the buffer.
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    // Empties errors left by earlier GL calls, so the test after the draw reports only this frame.
    while (glGetError() != GL_NO_ERROR) {
    }
    mView->DrawInFBO(buffer, capacity, mWhileDrawing);
    const bool ok = glGetError() == GL_NO_ERROR;
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_PACK_SKIP_ROWS, skipRows);
    glPixelStorei(GL_PACK_SKIP_PIXELS, skipPixels);
    return ok;
}

ANExportFrameReader::~ANExportFrameReader()
{
    // The monitor is called here, so it must outlive the reader.
    if (mExportMonitor)
        mExportMonitor->SetOutputImage(QImage());
}

namespace {

// Bytes of one render of `render`: rows of 64 bytes, so every row starts
// aligned for the scaling. Zero where too large to hold.
int64_t renderRowBytes(const QSize& render) { return (int64_t(render.width()) * 4 + 63) / 64 * 64; }

int64_t renderBytes(const QSize& render)
{
    const int64_t rowBytes = renderRowBytes(render);
    // Zero tells the callers to give up. The row limit keeps the later cast to int valid, and
    // being tested first it also keeps the product within 64 bits. A render 1918 wide needs 7672
    // bytes a row, rounded up to 7680; with 1080 rows that makes 8294400 bytes, far below the
    // limit of 2^33.
    if (render.isEmpty() || rowBytes > INT32_MAX || rowBytes * render.height() > (int64_t(1) << 33))
        return 0;
    return rowBytes * render.height();
}

} // namespace

std::future<ANExportFrameReader::Buffers> ANExportFrameReader::PrepareBuffers(const QSize& renderSize, size_t count)
{
    const int64_t bytes = renderBytes(renderSize);
    try {
        return std::async(std::launch::async, [bytes, count] {
            const platform::timing::Span span("frame buffers ahead", int(count));
            Buffers buffers;
            // Caught inside the task, so the buffers made so far are still returned instead of the
            // exception reaching the caller through the future.
            try {
                while (bytes > 0 && buffers.size() < count)
                    buffers.push_back(platform::memory::zeroedBuffer(size_t(bytes))); // its pages are in
            } catch (const std::bad_alloc&) {
            }
            return buffers;
        });
    } catch (const std::system_error&) {
        // No thread could be started: this future is not valid, so callers must test valid()
        // before get().
        return {};
    }
}

std::unique_ptr<ANExportFrameReader> ANExportFrameReader::Create(const ExportSettings& settings,
                                                                 ANExportRenderer* renderer,
                                                                 ANExportMonitorSink* monitor, int* error,
                                                                 Buffers prepared)
{
    auto refuse = [&](int code, const char* what) {
        qWarning("ANExportFrameReader: %s (error %d)", what, code);
        if (error)
            *error = code;
        return nullptr;
    };
    const QSize out = settings.movieSize;
    const QSize render = settings.renderSize;
    if (!renderer || out.isEmpty() || render.isEmpty() || render.width() < out.width()
        || render.height() < out.height())
        return refuse(-50, "no renderer, or sizes that cannot make a frame");
    // The constructor is private, which rules out std::make_unique here.
    std::unique_ptr<ANExportFrameReader> reader(new ANExportFrameReader);
    reader->mRenderer = renderer;
    reader->mExportMonitor = monitor;
    reader->mMovieSize = out;
    reader->mInputRenderSize = render;
    reader->mMotionBlurFrames = std::max(1, settings.motionBlurFrames);
    reader->m_mFrameToSaveCounter = settings.exportFromFrameAbs;
    // On a refusal the half-built reader is destroyed, and its destructor clears the monitor.
    if (const int code = reader->InitInOutBuffers(settings.weights, settings.exportFromFrame, std::move(prepared)))
        return refuse(code, code == kNoAccumulator ? "no motion-blur accumulator for these weights or this memory"
                                                   : "no memory for the render buffer, or a render size too large");
    return reader;
}

int ANExportFrameReader::InitInOutBuffers(const std::vector<double>& weights, int exportFromFrame, Buffers prepared)
{
    const int64_t rowBytes = renderRowBytes(mInputRenderSize);
    const int64_t bytes = renderBytes(mInputRenderSize);
    if (bytes == 0)
        return kNoRenderBuffer;
    // Made ahead for another size, they are no use.
    std::erase_if(prepared, [bytes](const std::vector<uint8_t>& b) { return b.size() != size_t(bytes); });
    m_mInputRowBytes = int(rowBytes);
    mBufferBytes = size_t(bytes);
    try {
        if (mMotionBlurFrames > 1) {
            // The accumulator takes its group length from the number of weights, so a different
            // count would end output frames on the wrong ticks.
            if (weights.size() != size_t(mMotionBlurFrames))
                return kNoAccumulator;
            mAcc = std::make_unique<ANExportAccumulator>(size_t(bytes), weights, exportFromFrame);
            mBlendedBuffer.resize(size_t(bytes));
        }
    } catch (const std::bad_alloc&) {
        return kNoAccumulator;
    }
    try {
        if (!prepared.empty()) {
            mRGBABuffer = std::move(prepared.back());
            prepared.pop_back();
        } else {
            mRGBABuffer.resize(size_t(bytes));
        }
        // One prepared buffer is already in use, so five fill the render buffer and all four
        // spares; any beyond that are freed on return.
        while (!prepared.empty() && mRecycled.size() < kMaxSpareBuffers) {
            mRecycled.push_back(std::move(prepared.back()));
            prepared.pop_back();
        }
    } catch (const std::bad_alloc&) {
        return kNoRenderBuffer;
    }
    if (mExportMonitor) {
        QImage blank(mMovieSize, QImage::Format_RGBA8888_Premultiplied);
        // A new QImage of a given size has undefined pixels until it is filled.
        blank.fill(Qt::transparent);
        mExportMonitor->SetOutputImage(blank);
    }
    return 0;
}

QImage ANExportFrameReader::NewCopyGLBufferToOutputBuffer(const ANExportRender& render)
{
    if (render.isNull())
        return QImage();
    QImage image = render.ToOutput();
    if (mExportMonitor && !image.isNull())
        mExportMonitor->SetOutputImage(image);
    return image;
}

// Without an accumulator every call ends an output frame. With one, calls before the last
// sub-frame return early with frameDone false, and neither the frame number nor the monitor moves.
ANExportFrameReader::RenderResult ANExportFrameReader::ReadRender(int counter)
{
    RenderResult result;
    std::vector<uint8_t>* frame = &mRGBABuffer;
    bool drawn = false;
    try {
        // The buffers go with the frames they hold: others for the next.
        const auto refill = [this](std::vector<uint8_t>& buffer) {
            // A buffer handed out with the last frame was left empty, so its size shows that it
            // needs replacing. Recycled memory still holds old pixels; only new memory is zeroed.
            if (buffer.size() == mBufferBytes)
                return;
            if (!mRecycled.empty()) {
                buffer = std::move(mRecycled.back());
                mRecycled.pop_back();
            } else {
                buffer.assign(mBufferBytes, 0);
            }
        };
        refill(mRGBABuffer);
        if (mAcc)
            refill(mBlendedBuffer);
        drawn = mRenderer->DrawFrame(mRGBABuffer.data(), mRGBABuffer.size(), m_mInputRowBytes);
    } catch (const std::bad_alloc&) {
        qWarning("ANExportFrameReader: no memory for the render buffer of frame %d", m_mFrameToSaveCounter);
        // Left empty so that the next call tries to get a buffer again.
        mRGBABuffer.clear();
        drawn = false;
    }
    if (mAcc) {
        // Clears the mark of an earlier group that was cut short before its last sub-frame.
        if (mAcc->SubFrameIndex(counter) == 0)
            mGroupFailed = false;
        // One bad sub-frame spoils the whole output frame: if the second of four fails, the other
        // three are still summed, but the fourth call returns frameDone with a null render.
        if (!drawn || mBlendedBuffer.size() != mBufferBytes)
            mGroupFailed = true;
        // A failed render adds nothing, but its group still ends on time.
        if (!mAcc->Accumulate(drawn ? mRGBABuffer.data() : nullptr, counter,
                              mBlendedBuffer.size() == mBufferBytes ? mBlendedBuffer.data() : nullptr))
            return result;
        frame = &mBlendedBuffer;
    }
    result.frameDone = true;
    if (drawn && !mGroupFailed) {
        result.render.bytes = std::move(*frame);
        // A moved-from vector has no guaranteed content; clearing it makes sure the size test in
        // refill fails next time.
        frame->clear();
        result.render.renderSize = mInputRenderSize;
        result.render.rowBytes = m_mInputRowBytes;
        result.render.outSize = mMovieSize;
    } else {
        qWarning("ANExportFrameReader: frame %d could not be rendered", m_mFrameToSaveCounter);
    }
    mGroupFailed = false;
    if (mExportMonitor)
        mExportMonitor->UpdateExportSheet(m_mFrameToSaveCounter);
    // Advanced for failed frames too, and only after the monitor has been given this frame's
    // number.
    ++m_mFrameToSaveCounter;
    return result;
}

void ANExportFrameReader::RecycleBuffer(std::vector<uint8_t> buffer)
{
    // A buffer that is turned away is freed when the parameter goes out of scope.
    if (buffer.size() == mBufferBytes && mRecycled.size() < kMaxSpareBuffers)
        mRecycled.push_back(std::move(buffer));
}

void ANExportFrameReader::ReserveBuffers(size_t count)
{
    try {
        // The count is a target, not an addition: with two spares present, a request for three
        // makes one more, and a request for nine stops at four.
        while (mRecycled.size() < std::min(count, kMaxSpareBuffers))
            mRecycled.emplace_back(mBufferBytes, uint8_t(0)); // written, so its pages are in
    } catch (const std::bad_alloc&) {
    }
}

ANExportFrameReader::Result ANExportFrameReader::ReadFrame(int counter)
{
    RenderResult rendered = ReadRender(counter);
    Result result;
    result.frameDone = rendered.frameDone;
    // In the middle of a group the render is null, so the image is null too and the monitor keeps
    // its last picture.
    result.image = NewCopyGLBufferToOutputBuffer(rendered.render);
    return result;
}
