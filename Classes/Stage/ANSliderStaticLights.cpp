/*
 * Maps drags and double clicks on the panel's sliders to numbers, with what differs between
 * sliders looked up by tag in one table. awakeFromNib copies range and wrapping from it once,
 * while DragValue asks it for the step class on each call, so the tag must be set before
 * awakeFromNib runs. Without a lights controller, StartValue falls back to gNewValue and nothing
 * is handed on.
 */
#include "Classes/Stage/ANSliderStaticLights.h"

#include "Classes/Controls/ANDragValueField.h"
#include "Classes/Controls/ANDragValueStepper.h"
#include "Classes/Stage/GVStaticLights.h"
#include "Platform/UI/InputMapping.h"

#include <cmath>

ANSliderStaticLights::ANSliderStaticLights(QWidget* parent)
    : ANDragValueSlider(parent)
{
}

ANSliderStaticLights::Settings ANSliderStaticLights::SettingsForTag(int tag)
{
    switch (tag) {
    case 1606: return {0.0f, 180.0f, false, false};
    case 1607: return {0.0f, 128.0f, false, false};
    case 1608:
    case 1614: return {0.0f, 1000.0f, false, true};
    case 1613: return {0.0f, 1000.0f, false, false};
    default: return {-1000000000.0f, 1000000000.0f, true, false};
    }
}

float ANSliderStaticLights::DragValue(int tag, float start, float distance, Qt::KeyboardModifiers modifiers)
{
    const bool fine = SettingsForTag(tag).fine;
    const float unit = fine ? 0.1f : 1.0f;
    // Command is tested first, then Option, then Control; the first one held decides. Coarse: 47
    // dragged by -60 is -13, and as % keeps the sign, -13 + 3 = -10. Fine: 1.0 dragged by 15 is
    // 2.5, so 2.
    if (platform::input::isCommandDown(modifiers)) {
        const float v = start + distance * unit;
        const long n = static_cast<long>(v); // toward zero
        return static_cast<float>(fine ? n : n - n % 10);
    }
    if (platform::input::isOptionDown(modifiers))
        return start + distance * unit * 0.1f;
    if (platform::input::isControlDown(modifiers))
        return start + distance * unit * 10.0f;
    return start + distance * unit;
}

void ANSliderStaticLights::awakeFromNib()
{
    const Settings s = SettingsForTag(tag());
    BindRange(s.min, s.max, s.wraps);
}

float ANSliderStaticLights::StartValue() const
{
    return mStaticLightsObj ? mStaticLightsObj->GetFixedParameter(tag()) : gNewValue;
}

float ANSliderStaticLights::ValueForDrag(float start, float distance, Qt::KeyboardModifiers modifiers) const
{
    return DragValue(tag(), start, distance, modifiers);
}

void ANSliderStaticLights::SetValueToSprite()
{
    if (mStaticLightsObj)
        mStaticLightsObj->SetValueToSprite(this);
}

void ANSliderStaticLights::DoDoubleClick(Qt::KeyboardModifiers modifiers)
{
    const bool brothers = platform::input::isShiftDown(modifiers);
    setFloatValue(0.0f);
    if (brothers) {
        for (ANSliderStaticLights* b : {mBrotherA, mBrotherB})
            if (b)
                b->setFloatValue(0.0f);
    }
    // The zeros are set in the whole group first, so no value is handed over while a brother still
    // holds its old one.
    SetValueToSprite();
    if (brothers) {
        for (ANSliderStaticLights* b : {mBrotherA, mBrotherB})
            if (b)
                b->SetValueToSprite();
    }
}
