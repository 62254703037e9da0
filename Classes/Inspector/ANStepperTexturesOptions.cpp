/*
 * Picks the step of an options-window stepper in two stages: the control's tag gives a base step,
 * then the modifier keys of the press scale it.
 */
#include "Classes/Inspector/ANStepperTexturesOptions.h"

#include "Classes/Objects/ANBackground.h"
#include "Classes/Objects/GVGLObjectRecords.h"
#include "Platform/UI/InputMapping.h"

double ANStepperTexturesOptions::IncrementForTag(int tag)
{
    if (tag == kTextureOpacity || (tag >= kTextureRectX && tag <= kTextureRectHeight) || tag == kTextureAngle
        || tag == ANBackground::kMovieVolume)
        return 1.0;
    if (tag == kTextureMovieStart)
        return 0.1;
    return 0.01;
}

double ANStepperTexturesOptions::IncrementForPress(Qt::KeyboardModifiers modifiers) const
{
    double increment = IncrementForTag(tag());
    // Control is tested first, so it wins when both keys are held; tag 2010 then steps by 0.1 * 10
    // = 1.
    if (platform::input::isControlDown(modifiers))
        increment *= 10.0;
    else if (platform::input::isOptionDown(modifiers))
        increment *= 0.1;
    return increment;
}
