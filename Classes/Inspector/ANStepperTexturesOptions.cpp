#include "Classes/Inspector/ANStepperTexturesOptions.h"

#include "Platform/UI/InputMapping.h"

double ANStepperTexturesOptions::IncrementForTag(int tag)
{
    if (tag == 2002 || (tag >= 2004 && tag <= 2007) || tag == 2015 || tag == 2022)
        return 1.0;
    if (tag == 2010)
        return 0.1;
    return 0.01;
}

double ANStepperTexturesOptions::IncrementForPress(Qt::KeyboardModifiers modifiers) const
{
    double increment = IncrementForTag(tag());
    if (platform::input::isControlDown(modifiers))
        increment *= 10.0;
    else if (platform::input::isOptionDown(modifiers))
        increment *= 0.1;
    return increment;
}
