// The stage background's side of its options window: opening and closing
// it, the pop-up, check boxes and lock buttons, applying the sliders with
// the locked pairs, and filling the area and movie controls.
#include "Classes/Objects/ANBackground.h"

#include "Classes/Objects/ANBackgroundOptionsView.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Platform/Localization.h"

#include <QFileInfo>

#include <cmath>

ANBackgroundOptionsView::~ANBackgroundOptionsView() = default;

namespace {

// The other member of a locked pair, or 0.
int partnerOf(int tag)
{
    switch (tag) {
    case 2006: return 2007;
    case 2007: return 2006;
    case ANBackground::kScaleX: return ANBackground::kScaleY;
    case ANBackground::kScaleY: return ANBackground::kScaleX;
    default: return 0;
    }
}

} // namespace

void ANBackground::OpenOptionWindow(QObject*)
{
    if (!m_mTexture)
        return;
    if (!mOptionsView) {
        if (!mServices.makeOptionsView)
            return;
        mOptionsView = mServices.makeOptionsView(this);
        if (!mOptionsView)
            return;
    }
    SetSourceKindField();
    mOptionsView->SelectFillMode(m_mTexture->fillMode);
    SetFillMode(m_mTexture->fillMode);
    SetTextureParameter(kRepetitionsLock, m_mRepetitionsLock ? 1.0f : 0.0f);
    SetTextureParameter(kScaleLock, m_mScaleLock ? 1.0f : 0.0f);
    SetMovieFields();
    mOptionsView->ShowWindow();
}

void ANBackground::CloseOptionWindow()
{
    if (!mOptionsView || !mOptionsView->IsVisible() || !m_mTexture)
        return;
    // The high-resolution path typed in the window takes effect now.
    SetMoviePathHR(mOptionsView->MovieHRPathText());
    mOptionsView->CloseWindow();
}

void ANBackground::ChooseFillPopUp(int tag)
{
    SetFillMode(tag);
}

void ANBackground::ChooseCheckBox(int tag, int state)
{
    if (tag == kScaleLock) {
        SetTextureParameter(kScaleLock, m_mScaleLock ? 0.0f : 1.0f);
        return;
    }
    if (tag == kRepetitionsLock) {
        SetTextureParameter(kRepetitionsLock, m_mRepetitionsLock ? 0.0f : 1.0f);
        return;
    }
    SetTextureParameter(tag, state ? 1.0f : 0.0f);
}

void ANBackground::TakePairRatio(int tag, float startValue)
{
    const int partner = partnerOf(tag);
    if (partner == 0)
        return;
    // A pair whose changed member starts at 0 has no ratio: its partner is
    // then left as it is.
    if (startValue == 0.0f || !std::isfinite(startValue)) {
        mPairRatio.reset();
        return;
    }
    const float ratio = GetTextureParameter(partner) / startValue;
    if (std::isfinite(ratio))
        mPairRatio = ratio;
    else
        mPairRatio.reset();
}

void ANBackground::ToggleMoviePlayback()
{
    if (!ExportRunning())
        PlayStopMovie();
}

void ANBackground::SetValueToSprite(int tag, float value)
{
    switch (tag) {
    case 2004:
    case 2005: SetTextureParameter(tag, value / 100.0f); break;
    case 2006:
    case 2007:
    case 2010:
    case 2015:
    case kMovieDuration:
    case kTileGap:
    case kScaleX:
    case kScaleY:
    case kMovieVolume: SetTextureParameter(tag, value); break;
    default: return;
    }
    const bool scalePair = tag == kScaleX || tag == kScaleY;
    const bool repeatPair = tag == 2006 || tag == 2007;
    if ((scalePair && m_mScaleLock) || (!scalePair && repeatPair && m_mRepetitionsLock)) {
        if (!mPairRatio)
            return;
        const int partner = partnerOf(tag);
        const float partnerValue = value * *mPairRatio;
        SetTextureParameter(partner, partnerValue);
        if (mOptionsView)
            mOptionsView->ShowSliderValue(partner, partnerValue);
    }
}

void ANBackground::SetZeroValueToAllAreaSliders()
{
    if (!mOptionsView)
        return;
    mOptionsView->ShowSliderValue(2004, 0.0f);
    mOptionsView->ShowSliderValue(2005, 0.0f);
    mOptionsView->ShowSliderValue(2006, 1.0f);
    mOptionsView->ShowSliderValue(2007, 1.0f);
    // Each with its value at that moment, so the lock acts on the last two.
    for (int tag : {2004, 2005, 2006, 2007})
        SetValueToSprite(tag, mOptionsView->SliderValue(tag));
}

void ANBackground::SetMovieFields()
{
    if (!mOptionsView)
        return;
    if (!IsTextureMovie()) {
        mOptionsView->SetMovieControls(nullptr);
        return;
    }
    const MapRecord& r = *m_mTexture;
    ANBackgroundOptionsView::MovieValues v;
    v.startAt = r.movieStart;
    v.duration = r.movieDuration;
    v.volume = r.movieVolume;
    v.loop = r.loop;
    v.restart = r.restart;
    v.linkDuration = r.movieLinkDuration;
    v.hrPath = r.hrMoviePath;
    mOptionsView->SetMovieControls(&v);
}

void ANBackground::SetSourceKindField()
{
    if (!mOptionsView)
        return;
    const GVGLTexture* texture = m_mTexture ? m_mTexture->texture : nullptr;
    const int kind = texture ? texture->texKind() : 0;
    QString word;
    if (kind == 0)
        word = platform::localized("None");
    else if (kind == GVGLTexture::kKindStill)
        word = platform::localized("Image");
    else if (kind == GVGLTexture::kKindTimeBased)
        word = platform::localized("Movie");
    const QString file = texture ? QFileInfo(m_mTexture->mapPath).fileName() : QString();
    mOptionsView->SetSourceKind(word, file);
}

void ANBackground::RefreshAreaControls()
{
    if (!mOptionsView || !m_mTexture)
        return;
    const MapRecord& r = *m_mTexture;
    if (r.fillMode != kFillTiles && r.fillMode != kFillMirroredTiles) {
        mOptionsView->SetAreaControls(nullptr);
        return;
    }
    ANBackgroundOptionsView::AreaValues v;
    v.originX = r.mapRect[0] * 100.0f;
    v.originY = r.mapRect[1] * 100.0f;
    v.repeatX = r.tileRepeat[0];
    v.repeatY = r.tileRepeat[1];
    v.scaleX = r.scale[0];
    v.scaleY = r.scale[1];
    v.gapExternal = r.tileGapExternal;
    v.angle = r.angle;
    v.tileGap = r.tileGap;
    mOptionsView->SetAreaControls(&v);
}
