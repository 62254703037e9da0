// The stepper of the options windows (surface and texture options,
// background options): its increment comes from its tag, times 10 with
// Control held or 0.1 with Option held.
#pragma once

#include "Classes/Controls/ANDragValueStepper.h"

class ANStepperTexturesOptions : public ANDragValueStepper {
    Q_OBJECT
public:
    using ANDragValueStepper::ANDragValueStepper;

    // 1 for tags 2002, 2004-2007, 2015 and 2022, 0.1 for 2010, 0.01 for
    // every other tag.
    static double IncrementForTag(int tag);

protected:
    double IncrementForPress(Qt::KeyboardModifiers modifiers) const override;
};
