// The motion-blur editor: one output frame of the animation blended from
// its sub-frames with the current weights, a slider for the frame, a
// pop-up for the number of sub-frames, and the curve editor beside them.
// While it is open the timeline is resampled by its factor; closing it
// resamples back. It ends with the tag of the button pressed (1 Apply).
#pragma once

#include "Classes/Document/ExportGlobals.h"
#include "Classes/ExportMovie/MBBezier.h"

#include <QDialog>
#include <QImage>
#include <QSize>

#include <vector>

class MotionBlurView;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

// What the editor needs of the document: the timeline's resampling, the
// play head, and the drawing view's frame.
class ANMotionBlurFrames {
public:
    virtual ~ANMotionBlurFrames() = default;
    virtual void ResampleForExportingMovie(float factor, bool resampleBack) = 0;
    virtual void SetPlayHead(int frame) = 0;
    // The frame at the play head, drawn now; null when none could be.
    virtual QImage GetCurrentImageFrame() = 0;
};

// What the export panel hands over.
struct ANMotionBlurEditInput {
    float exportFPS = 60.0f;
    int motionBlurFrames = 1;
    MBBezier curve;
    QSize outSize;
    int oldPlayBackTime = 0;
    int oldEndTime = 0;
};

class ANExportEditMotionBlur : public QDialog {
public:
    ANExportEditMotionBlur(const ANMotionBlurEditInput& input, ANMotionBlurFrames* frames, QWidget* parent = nullptr);
    ~ANExportEditMotionBlur() override;

    void setMStartFrameToShow(int frame);
    void setMMotionBlurFrames(int count);
    int mStartFrameToShow() const { return m_mStartFrameToShow; }
    int mMotionBlurFrames() const { return m_mMotionBlurFrames; }
    const MBBezier& mMotionBlurBezier() const { return m_mMotionBlurBezier; }
    const std::vector<double>& mWeights() const { return m_mWeights; }
    float mResampleFactor() const { return m_mResampleFactor; }
    MotionBlurView* mBezierView() const { return m_mBezierView; }
    // The preview shown, and the sub-frames it was blended from.
    const QImage& previewImage() const { return mPreview; }
    const std::vector<QImage>& subFrameImages() const { return mMotionBlurImagesTestArray; }

    void ResampleSprites();
    void ResampleSpritesBack();
    void LoadTestMotionBlur();
    void ShowMotionBlur();
    // Ends the modal run with the button's tag.
    void Apply(int tag) { done(tag); }

    // Images blended additively, each at its weight, at the first one's size.
    static QImage MixImages(const std::vector<QImage>& images, const std::vector<double>& weights);

    QLabel* oImageView = nullptr;
    QComboBox* oMotionBlurPopUp = nullptr;
    QSlider* oShowFrameSlider = nullptr;
    QLabel* oCoordsField = nullptr;
    QPushButton* oApplyButton = nullptr;
    QPushButton* oCancelButton = nullptr;

private:
    ANMotionBlurEditInput mInput;
    ANMotionBlurFrames* mFrames = nullptr;
    MotionBlurView* m_mBezierView = nullptr;
    std::vector<QImage> mMotionBlurImagesTestArray;
    QImage mPreview;
    QSize mMotionBlurImageSize;
    std::vector<double> m_mWeights;
    float m_mResampleFactor = 1.0f;
    bool mResampled = false;
    // The stretched timeline's factor while the editor lives (it ends
    // once the destructor has resampled the timeline back).
    ExportMode mPreviewMode{ExportMode::Purpose::Preview};
    int m_mMotionBlurFrames = -1;
    int m_mStartFrameToShow = 0;
    MBBezier m_mMotionBlurBezier;
};
