// The numeric field of a fixed-lights slider: typing starts the slider's
// gesture, ending the edit clamps the typed value into the slider's range
// and hands it to the lights controller.
#pragma once

#include "Classes/Controls/ANDragValueField.h"

class GVStaticLightsField : public ANDragValueField {
    Q_OBJECT
public:
    using ANDragValueField::ANDragValueField;
};
