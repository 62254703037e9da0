#include "Classes/Inspector/ANSliderTexturesOptions.h"

#include "Classes/Controls/ANDragValueStepper.h"
#include "Classes/Inspector/ANTexturesOptions.h"
#include "Platform/UI/InputMapping.h"

ANSliderTexturesOptions::ANSliderTexturesOptions(ANTexturesOptions* controller, QWidget* parent)
    : ANDragValueSlider(parent)
    , mController(controller)
{
}

ANSliderTexturesOptions::Settings ANSliderTexturesOptions::SettingsForTag(int tag)
{
    switch (tag) {
    case 1212:
    case 1214:
    case 1215:
    case 1216: return {0.0f, 1.0f, 0.01f, 0.0f, false};
    case 1213: return {0.0f, 128.0f, 0.01f, 0.0f, false};
    case 2002: return {0.0f, 100.0f, 1.0f, 0.0f, false};
    case 2004:
    case 2005: return {-1e9f, 1e9f, 1.0f, 0.0f, false};
    case 2006:
    case 2007: return {-1e9f, 1e9f, 1.0f, 100.0f, false};
    case 2010: return {0.0f, 1e9f, 0.1f, 0.0f, false};
    case 2015: return {-1e9f, 1e9f, 1.0f, 0.0f, false};
    default: return {-1e9f, 1e9f, 0.01f, 0.0f, true};
    }
}

void ANSliderTexturesOptions::awakeFromNib()
{
    const Settings s = SettingsForTag(tag());
    BindRange(s.min, s.max, s.wraps);
}

void ANSliderTexturesOptions::SetSliderEnabled(bool on)
{
    setEnabled(on);
    if (arrow())
        arrow()->setEnabled(on);
    if (field()) {
        field()->setEnabled(on);
        if (!on)
            field()->clear();
    }
}

float ANSliderTexturesOptions::StartValue() const
{
    return mController ? mController->StartValueForSlider(tag(), gNewValue) : gNewValue;
}

void ANSliderTexturesOptions::GestureBegan()
{
    if (mController)
        mController->SliderGestureBegan();
}

float ANSliderTexturesOptions::ValueForDrag(float start, float distance, Qt::KeyboardModifiers modifiers) const
{
    float step = SettingsForTag(tag()).dragStep;
    if (platform::input::isControlDown(modifiers))
        step *= 10.0f;
    else if (platform::input::isOptionDown(modifiers))
        step *= 0.1f;
    return start + distance * step;
}

void ANSliderTexturesOptions::GestureEnded()
{
    if (mController)
        mController->SliderGestureEnded();
}

void ANSliderTexturesOptions::SetValueToSprite()
{
    if (mController)
        mController->SetValueToSprite(this);
}

void ANSliderTexturesOptions::DoDoubleClick(Qt::KeyboardModifiers modifiers)
{
    if (mController && platform::input::isShiftDown(modifiers)) {
        if (tag() >= 1212 && tag() <= 1216) {
            mController->SetZeroValueToAllSurfaceSliders();
            return;
        }
        if (tag() >= 2004 && tag() <= 2007) {
            mController->SetZeroValueToAllAreaSliders();
            return;
        }
    }
    setFloatValue(SettingsForTag(tag()).defaultValue);
    SetValueToSprite();
}
