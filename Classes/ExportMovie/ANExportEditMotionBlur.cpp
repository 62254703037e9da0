/*
 * Previews motion blur on real frames in a dialog while the user edits the weight curve and the
 * number of sub-frames. A new count stretches the timeline so that one output frame spans that
 * many timeline frames; the sub-frames at the chosen moment are then rendered, kept and blended
 * with weights taken from the curve. A curve edit only blends the kept pictures again, while a new
 * frame or count renders them afresh. The stretch changes the timeline behind mFrames itself, so
 * it is undone before the next stretch and on destruction.
 */
#include "Classes/ExportMovie/ANExportEditMotionBlur.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/ExportMovie/ANExportSettingsPanel.h"
#include "Classes/ExportMovie/MotionBlurView.h"
#include "Platform/Localization.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <cmath>

ANExportEditMotionBlur::ANExportEditMotionBlur(const ANMotionBlurEditInput& input, ANMotionBlurFrames* frames,
                                               QWidget* parent)
    : QDialog(parent), mInput(input), mFrames(frames), m_mMotionBlurBezier(&input.curve, this, true)
{
    setObjectName(QStringLiteral("ExportEditMotionBlur"));
    setWindowTitle(platform::localized("Motion Blur"));
    auto* grid = new QGridLayout(this);

    oImageView = new QLabel(this);
    oImageView->setObjectName(QStringLiteral("oImageView"));
    // A size with a zero or negative side falls back to 320 x 240, since the label is fixed to it.
    mMotionBlurImageSize = input.outSize.isValid() && !input.outSize.isEmpty() ? input.outSize : QSize(320, 240);
    oImageView->setFixedSize(mMotionBlurImageSize);
    oImageView->setScaledContents(true);
    grid->addWidget(oImageView, 0, 0, 1, 3);

    oShowFrameSlider = new QSlider(Qt::Horizontal, this);
    oShowFrameSlider->setObjectName(QStringLiteral("oShowFrameSlider"));
    // The slider counts frames of the unstretched timeline; LoadTestMotionBlur multiplies its
    // value by the resample factor.
    oShowFrameSlider->setRange(0, std::max(0, input.oldEndTime));
    grid->addWidget(oShowFrameSlider, 1, 0, 1, 3);

    oMotionBlurPopUp = new QComboBox(this);
    oMotionBlurPopUp->setObjectName(QStringLiteral("oMotionBlurPopUp"));
    ANExportSettingsPanel::PopulateMotionBlurPopUp(oMotionBlurPopUp);
    grid->addWidget(new QLabel(platform::localized("Motion blur frames:"), this), 2, 0);
    grid->addWidget(oMotionBlurPopUp, 2, 1);

    oCancelButton = new QPushButton(platform::localized("Cancel"), this);
    oCancelButton->setObjectName(QStringLiteral("cancel"));
    oApplyButton = new QPushButton(platform::localized("Apply"), this);
    oApplyButton->setObjectName(QStringLiteral("apply"));
    oApplyButton->setDefault(true);
    grid->addWidget(oCancelButton, 3, 1);
    grid->addWidget(oApplyButton, 3, 2);
    connect(oCancelButton, &QPushButton::clicked, this, [this] { Apply(0); });
    connect(oApplyButton, &QPushButton::clicked, this, [this] { Apply(1); });

    // The curve editor, beside the preview.
    m_mBezierView = new MotionBlurView(this);
    oCoordsField = new QLabel(this);
    oCoordsField->setObjectName(QStringLiteral("oCoordsField"));
    m_mBezierView->setCoordsField(oCoordsField);
    m_mBezierView->setCurve(&m_mMotionBlurBezier);
    m_mBezierView->setCurveChanged([this] { ShowMotionBlur(); });
    grid->addWidget(m_mBezierView, 0, 3, 3, 1);
    grid->addWidget(oCoordsField, 3, 3);

    // Scrolling and counters drawn for the preview follow the stretched
    // timeline.
    mPreviewMode.Begin();
    m_mResampleFactor = 1.0f;
    m_mStartFrameToShow = std::max(0, input.oldPlayBackTime);
    oShowFrameSlider->setValue(m_mStartFrameToShow);
    // Renders the first preview at once, so the popup, the curve view and the start frame must be
    // set by now.
    setMMotionBlurFrames(input.motionBlurFrames);

    connect(oShowFrameSlider, &QSlider::valueChanged, this, [this](int v) { setMStartFrameToShow(v); });
    // Qt emits activated only for the user's own choice, so the setCurrentIndex call inside the
    // setter does not come back here.
    connect(oMotionBlurPopUp, &QComboBox::activated, this,
            [this](int index) { setMMotionBlurFrames(oMotionBlurPopUp->itemData(index).toInt()); });
}

// Still uses mFrames, which must therefore outlive the dialog.
ANExportEditMotionBlur::~ANExportEditMotionBlur() { ResampleSpritesBack(); }

void ANExportEditMotionBlur::setMStartFrameToShow(int frame)
{
    frame = std::max(0, frame);
    if (frame == m_mStartFrameToShow)
        return;
    m_mStartFrameToShow = frame;
    LoadTestMotionBlur();
}

void ANExportEditMotionBlur::setMMotionBlurFrames(int count)
{
    count = std::clamp(count, 1, 256);
    // The factor depends on the count, so only a changed count needs a new stretch.
    if (count != m_mMotionBlurFrames) {
        m_mMotionBlurFrames = count;
        ResampleSprites();
    }
    // A count the popup does not offer leaves its selection as it was.
    const int index = oMotionBlurPopUp->findData(count);
    if (index >= 0)
        oMotionBlurPopUp->setCurrentIndex(index);
    m_mBezierView->setSubFrames(count);
    LoadTestMotionBlur();
}

void ANExportEditMotionBlur::ResampleSprites()
{
    // Must run before m_mResampleFactor is overwritten, because the way back divides by the old
    // factor; without it the stretches would multiply.
    ResampleSpritesBack();
    // At 30 fps with 4 sub-frames the factor is 30 / 60 x 4 = 2, so an end time of 100 becomes 200
    // and the play head below goes to 300.
    const float factor = mInput.exportFPS / 60.0f * float(m_mMotionBlurFrames);
    m_mResampleFactor = factor;
    mPreviewMode.setResampleFactor(factor);
    if (!mFrames)
        return;
    mFrames->SetPlayHead(int(std::trunc(mInput.oldEndTime * factor)) + 100);
    mFrames->ResampleForExportingMovie(factor, false);
    mResampled = true;
}

void ANExportEditMotionBlur::ResampleSpritesBack()
{
    // The flag makes a second call harmless: the timeline is shrunk once for each stretch.
    if (!mResampled || !mFrames)
        return;
    mFrames->ResampleForExportingMovie(1.0f / m_mResampleFactor, true);
    mResampled = false;
}

void ANExportEditMotionBlur::LoadTestMotionBlur()
{
    // Emptied first, so that after the single-frame path a curve edit finds nothing to blend and
    // leaves that frame showing.
    mMotionBlurImagesTestArray.clear();
    if (!mFrames)
        return;
    const double factor = m_mResampleFactor;
    int n = m_mMotionBlurFrames;
    int start = int(std::trunc(m_mStartFrameToShow * factor));
    int end = start + n;
    const int lastFrame = int(std::trunc(mInput.oldEndTime * factor));
    // A window running past the end slides back whole. With factor 2, 4 sub-frames and an end time
    // of 100, frame 99 gives 198 to 202, which becomes 196 to 200, the end excluded.
    if (end > mInput.oldEndTime * factor) {
        end = lastFrame;
        start = end - n;
        if (start < 0) {
            if (n != mInput.motionBlurFrames) {
                // Back to the panel's count, which may fit.
                setMMotionBlurFrames(mInput.motionBlurFrames);
                return;
            }
            // Not even the panel's count fits: as many sub-frames as the
            // animation has, from its start.
            start = 0;
            // With an end time of 1, factor 2 and 4 sub-frames, start was -2; the window becomes 0
            // to 2 and n drops to 2.
            n = std::max(0, end - start);
        }
    }
    if (n < 2) {
        // One frame (or none): shown as it is, without blending.
        mFrames->SetPlayHead(std::max(0, start));
        const QImage single = mFrames->GetCurrentImageFrame();
        mPreview = single;
        oImageView->setPixmap(QPixmap::fromImage(single));
        m_mWeights.clear();
        return;
    }
    for (int frame = start; frame < start + n; ++frame) {
        mFrames->SetPlayHead(frame);
        QImage image = mFrames->GetCurrentImageFrame();
        // A skipped frame shortens the array, which is why ShowMotionBlur takes its count from the
        // array and not from the popup.
        if (image.isNull()) {
            qWarning("LoadTestMotionBlur - Cannot add the image from frame %d, mResampleFactor %f", frame, factor);
            continue;
        }
        mMotionBlurImagesTestArray.push_back(std::move(image));
    }
    // Back to the frame the slider shows, which is not the window's start when the window was
    // moved.
    mFrames->SetPlayHead(int(std::trunc(m_mStartFrameToShow * factor)));
    ShowMotionBlur();
}

QImage ANExportEditMotionBlur::MixImages(const std::vector<QImage>& images, const std::vector<double>& weights)
{
    if (images.empty())
        return QImage();
    // Additive blending, each picture at its weight: out = sum of w x src,
    // saturated, on premultiplied channels. Summed here rather than with
    // QPainter's Plus mode, which at an opacity below 1 blends the alpha
    // channel instead of adding it, so a sum of opaque pictures whose
    // weights add up to 1 would not come out opaque.
    const QSize size = images.front().size();
    // Kept in doubles and rounded once at the end: four reds of 255 at weight 0.25 give exactly
    // 255, where rounding each share to 64 would give 256.
    std::vector<double> sum(size_t(size.width()) * size_t(size.height()) * 4, 0.0);
    // The shorter list decides, so pictures without a weight are left out; pictures of another
    // size are scaled to the first one's.
    for (size_t i = 0; i < images.size() && i < weights.size(); ++i) {
        QImage src = images[i].size() == size ? images[i] : images[i].scaled(size, Qt::IgnoreAspectRatio,
                                                                             Qt::SmoothTransformation);
        src = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const double w = weights[i];
        for (int y = 0; y < size.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            double* out = &sum[size_t(y) * size_t(size.width()) * 4];
            for (int x = 0; x < size.width(); ++x, out += 4) {
                out[0] += w * qRed(line[x]);
                out[1] += w * qGreen(line[x]);
                out[2] += w * qBlue(line[x]);
                out[3] += w * qAlpha(line[x]);
            }
        }
    }
    // QImage leaves new pixels uninitialised; the loop below writes each of them.
    QImage mixed(size, QImage::Format_ARGB32_Premultiplied);
    const auto channel = [](double v) { return int(std::clamp(std::lround(v), 0L, 255L)); };
    for (int y = 0; y < size.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(mixed.scanLine(y));
        const double* in = &sum[size_t(y) * size_t(size.width()) * 4];
        for (int x = 0; x < size.width(); ++x, in += 4) {
            const int a = channel(in[3]);
            // Premultiplied: no channel above its alpha.
            line[x] = qRgba(std::min(channel(in[0]), a), std::min(channel(in[1]), a), std::min(channel(in[2]), a), a);
        }
    }
    return mixed;
}

void ANExportEditMotionBlur::ShowMotionBlur()
{
    const int n = int(mMotionBlurImagesTestArray.size());
    if (n < 2)
        return;
    // Weights are made anew for the number of pictures held, so each picture has its own even when
    // some frames were skipped.
    m_mWeights = m_mMotionBlurBezier.CreateBlurWeight(n);
    mPreview = MixImages(mMotionBlurImagesTestArray, m_mWeights);
    oImageView->setPixmap(QPixmap::fromImage(mPreview));
}
