#include "Classes/Inspector/ANSliderBackgroundOptions.h"

#include "Classes/Controls/ANDragValueField.h"
#include "Classes/Controls/ANDragValueStepper.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Objects/GVGLObjectRecords.h"
#include "Platform/UI/InputMapping.h"

ANSliderBackgroundOptions::ANSliderBackgroundOptions(QWidget* parent)
    : ANDragValueSlider(parent)
{
}

ANSliderBackgroundOptions::Settings ANSliderBackgroundOptions::SettingsForTag(int tag)
{
    switch (tag) {
    case kTextureRectX:
    case kTextureRectY: return {-100.0f, 100.0f, 1.0f, 0.0f, false};
    case kTextureRectWidth:
    case kTextureRectHeight: return {-100.0f, 100.0f, 0.01f, 1.0f, false};
    case kTextureMovieStart: return {0.0f, 1e9f, 1.0f, 0.0f, false};
    case kTextureAngle: return {-1e9f, 1e9f, 1.0f, 0.0f, false};
    case ANBackground::kMovieDuration: return {0.0f, 1e9f, 1.0f, 0.0f, false};
    case ANBackground::kTileGap: return {0.0f, 1.0f, 0.001f, 0.0f, false};
    case ANBackground::kScaleX:
    case ANBackground::kScaleY: return {-1e9f, 1e9f, 0.01f, 1.0f, true};
    case ANBackground::kMovieVolume: return {0.0f, 255.0f, 1.0f, 0.0f, false};
    default: return {-1e9f, 1e9f, 0.01f, 0.0f, false};
    }
}

void ANSliderBackgroundOptions::awakeFromNib()
{
    const Settings s = SettingsForTag(tag());
    BindRange(s.min, s.max, s.wraps);
}

float ANSliderBackgroundOptions::StartValue() const
{
    if (!mBackgroundObj)
        return gNewValue;
    switch (tag()) {
    case kTextureRectX:
    case kTextureRectY: return mBackgroundObj->GetTextureParameter(tag()) * 100.0f;
    case kTextureRectWidth:
    case kTextureRectHeight:
    case kTextureMovieStart:
    case kTextureAngle:
    case ANBackground::kMovieDuration:
    case ANBackground::kTileGap:
    case ANBackground::kScaleX:
    case ANBackground::kScaleY:
    case ANBackground::kMovieVolume: return mBackgroundObj->GetTextureParameter(tag());
    default: return gNewValue;
    }
}

void ANSliderBackgroundOptions::GestureBegan()
{
    if (mBackgroundObj)
        mBackgroundObj->TakePairRatio(tag(), m_gOldValue);
}

float ANSliderBackgroundOptions::ValueForDrag(float start, float distance, Qt::KeyboardModifiers modifiers) const
{
    float step = SettingsForTag(tag()).dragStep;
    if (platform::input::isControlDown(modifiers))
        step *= 10.0f;
    else if (platform::input::isOptionDown(modifiers))
        step *= 0.1f;
    return start + distance * step;
}

void ANSliderBackgroundOptions::SetValueToSprite()
{
    if (mBackgroundObj)
        mBackgroundObj->SetValueToSprite(tag(), floatValue());
}

void ANSliderBackgroundOptions::SetDefaultValueToMe()
{
    setFloatValue(SettingsForTag(tag()).defaultValue);
    SetValueToSprite();
}

void ANSliderBackgroundOptions::DoDoubleClick(Qt::KeyboardModifiers modifiers)
{
    if (platform::input::isShiftDown(modifiers) && tag() >= kTextureRectX && tag() <= kTextureRectHeight) {
        if (mBackgroundObj)
            mBackgroundObj->SetZeroValueToAllAreaSliders();
        return;
    }
    SetDefaultValueToMe();
}
