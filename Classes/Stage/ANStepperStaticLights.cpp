/*
 * Takes its step class from the slider's tag table, so a stepper and a slider with the same tag
 * agree: a fine tag with Option moves by 0.01, a coarse one with Control by 10.
 */
#include "Classes/Stage/ANStepperStaticLights.h"

#include "Classes/Stage/ANSliderStaticLights.h"
#include "Platform/UI/InputMapping.h"

double ANStepperStaticLights::IncrementFor(int tag, Qt::KeyboardModifiers modifiers)
{
    const double unit = ANSliderStaticLights::SettingsForTag(tag).fine ? 0.1 : 1.0;
    if (platform::input::isOptionDown(modifiers))
        return unit * 0.1;
    if (platform::input::isControlDown(modifiers))
        return unit * 10.0;
    return unit;
}

double ANStepperStaticLights::IncrementForPress(Qt::KeyboardModifiers modifiers) const
{
    return IncrementFor(tag(), modifiers);
}
