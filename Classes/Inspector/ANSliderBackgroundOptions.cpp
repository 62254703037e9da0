#include "Classes/Inspector/ANSliderBackgroundOptions.h"

#include "Classes/Controls/ANDragValueField.h"
#include "Classes/Controls/ANDragValueStepper.h"
#include "Classes/Objects/ANBackground.h"
#include "Platform/UI/InputMapping.h"

ANSliderBackgroundOptions::ANSliderBackgroundOptions(QWidget* parent)
    : ANDragValueSlider(parent)
{
}

ANSliderBackgroundOptions::Settings ANSliderBackgroundOptions::SettingsForTag(int tag)
{
    switch (tag) {
    case 2004:
    case 2005: return {-100.0f, 100.0f, 1.0f, 0.0f, false};
    case 2006:
    case 2007: return {-100.0f, 100.0f, 0.01f, 1.0f, false};
    case 2010: return {0.0f, 1e9f, 1.0f, 0.0f, false};
    case 2015: return {-1e9f, 1e9f, 1.0f, 0.0f, false};
    case 2016: return {0.0f, 1e9f, 1.0f, 0.0f, false};
    case 2018: return {0.0f, 1.0f, 0.001f, 0.0f, false};
    case 2020:
    case 2021: return {-1e9f, 1e9f, 0.01f, 1.0f, true};
    case 2022: return {0.0f, 255.0f, 1.0f, 0.0f, false};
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
    case 2004:
    case 2005: return mBackgroundObj->GetTextureParameter(tag()) * 100.0f;
    case 2006:
    case 2007:
    case 2010:
    case 2015:
    case 2016:
    case 2018:
    case 2020:
    case 2021:
    case 2022: return mBackgroundObj->GetTextureParameter(tag());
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
    if (platform::input::isShiftDown(modifiers) && tag() >= 2004 && tag() <= 2007) {
        if (mBackgroundObj)
            mBackgroundObj->SetZeroValueToAllAreaSliders();
        return;
    }
    SetDefaultValueToMe();
}
