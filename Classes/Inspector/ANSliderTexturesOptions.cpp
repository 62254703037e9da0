#include "Classes/Inspector/ANSliderTexturesOptions.h"

#include "Classes/Controls/ANDragValueStepper.h"
#include "Classes/Document/ANParameterCodes.h"
#include "Classes/Inspector/ANTexturesOptions.h"
#include "Classes/Objects/GVGLObjectRecords.h"
#include "Platform/UI/InputMapping.h"

ANSliderTexturesOptions::ANSliderTexturesOptions(ANTexturesOptions* controller, QWidget* parent)
    : ANDragValueSlider(parent)
    , mController(controller)
{
}

ANSliderTexturesOptions::Settings ANSliderTexturesOptions::SettingsForTag(int tag)
{
    switch (tag) {
    case kSurfaceSpecular:
    case kSurfaceShininess:
    case kSurfaceAmbient:
    case kSurfaceDiffuse:
    case kSurfaceEmission: {
        // The face's material limits are the object's key table's.
        Settings s{-1e9f, 1e9f, 0.01f, 0.0f, false};
        if (const CastKeyInfo* declared = paramcode::Declaration(tag)) {
            if (declared->hasMin)
                s.min = static_cast<float>(declared->min);
            if (declared->hasMax)
                s.max = static_cast<float>(declared->max);
        }
        return s;
    }
    case kTextureOpacity: return {0.0f, 100.0f, 1.0f, 0.0f, false};
    case kTextureRectX:
    case kTextureRectY: return {-1e9f, 1e9f, 1.0f, 0.0f, false};
    case kTextureRectWidth:
    case kTextureRectHeight: return {-1e9f, 1e9f, 1.0f, 100.0f, false};
    case kTextureMovieStart: return {0.0f, 1e9f, 0.1f, 0.0f, false};
    case kTextureAngle: return {-1e9f, 1e9f, 1.0f, 0.0f, false};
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
        if (tag() >= kSurfaceSpecular && tag() <= kSurfaceEmission) {
            mController->SetZeroValueToAllSurfaceSliders();
            return;
        }
        if (tag() >= kTextureRectX && tag() <= kTextureRectHeight) {
            mController->SetZeroValueToAllAreaSliders();
            return;
        }
    }
    setFloatValue(SettingsForTag(tag()).defaultValue);
    SetValueToSprite();
}
