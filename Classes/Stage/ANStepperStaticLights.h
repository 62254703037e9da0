// The arrow stepper of a fixed-lights slider: its increment follows the
// slider's drag class and the modifiers of the press (Option a tenth,
// Control ten times, Option first).
#pragma once

#include "Classes/Controls/ANDragValueStepper.h"

class ANStepperStaticLights : public ANDragValueStepper {
    Q_OBJECT
public:
    using ANDragValueStepper::ANDragValueStepper;

    static double IncrementFor(int tag, Qt::KeyboardModifiers modifiers);

protected:
    double IncrementForPress(Qt::KeyboardModifiers modifiers) const override;
};
