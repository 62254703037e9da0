// The numeric field of a background options slider.
#pragma once

#include "Classes/Controls/ANDragValueField.h"

class ANFieldBackgroundOptions : public ANDragValueField {
    Q_OBJECT
public:
    using ANDragValueField::ANDragValueField;
};
