// The sliders of the surface and texture options window and their fields.
// The tag is the surface (1212-1216) or texture (2002-2015) parameter the
// slider edits; its range, drag speed and reset value come from the tag.
// Every value is written through the window's controller at once; one
// gesture is one undo step "Set Texture Parameters" of the casts' surfaces.
#pragma once

#include "Classes/Controls/ANDragValueField.h"
#include "Classes/Controls/ANDragValueSlider.h"

class ANTexturesOptions;

class ANSliderTexturesOptions : public ANDragValueSlider {
    Q_OBJECT
public:
    struct Settings {
        float min, max;
        float dragStep;     // per point
        float defaultValue; // the double-click reset
        bool wraps;
    };
    static Settings SettingsForTag(int tag);

    explicit ANSliderTexturesOptions(ANTexturesOptions* controller, QWidget* parent = nullptr);

    ANTexturesOptions* texturesOptionsObj() const { return mController; }
    // Range and stepper wrapping by tag; binds the field and the stepper.
    void awakeFromNib();

    void SetValueToSprite() override;
    // With Shift the surface sliders all go to 0, the area sliders back to
    // the whole face; else this slider takes its tag's default.
    void DoDoubleClick(Qt::KeyboardModifiers modifiers) override;
    // Disabling empties the field.
    void SetSliderEnabled(bool on);

protected:
    float StartValue() const override;
    void GestureBegan() override;
    float ValueForDrag(float start, float distance, Qt::KeyboardModifiers modifiers) const override;
    void GestureEnded() override;

private:
    ANTexturesOptions* mController = nullptr;
};

class ANFieldTexturesOptions : public ANDragValueField {
    Q_OBJECT
public:
    using ANDragValueField::ANDragValueField;
};
