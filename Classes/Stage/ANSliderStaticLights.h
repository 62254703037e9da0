// The drag sliders of the fixed-lights panel. The tag names the value the
// slider edits (1600-1602 position, 1603-1605 target, 1606 spot angle, 1607
// focus, 1608 constant, 1613 linear and 1614 quadratic attenuation); its
// range, drag class and stepper wrapping come from the tag. Every value is
// handed to the lights controller at once; nothing goes to the undo stack,
// as the fixed lights are document settings outside the scene.
#pragma once

#include "Classes/Controls/ANDragValueSlider.h"

class GVStaticLights;

class ANSliderStaticLights : public ANDragValueSlider {
    Q_OBJECT
public:
    struct Settings {
        float min, max;
        bool wraps;
        bool fine; // drag class: fine steps a tenth of the coarse ones
    };
    static Settings SettingsForTag(int tag);
    // The value a drag of `distance` points from `start` gives with the
    // modifiers held (Command snaps toward zero: multiples of 10 for
    // coarse sliders, whole numbers for fine ones).
    static float DragValue(int tag, float start, float distance, Qt::KeyboardModifiers modifiers);

    explicit ANSliderStaticLights(QWidget* parent = nullptr);

    GVStaticLights* staticLightsObj() const { return mStaticLightsObj; }
    void setStaticLightsObj(GVStaticLights* lights) { mStaticLightsObj = lights; }
    // The two sliders a Shift double click resets together with this one.
    ANSliderStaticLights* brotherA() const { return mBrotherA; }
    ANSliderStaticLights* brotherB() const { return mBrotherB; }
    void setBrothers(ANSliderStaticLights* a, ANSliderStaticLights* b)
    {
        mBrotherA = a;
        mBrotherB = b;
    }
    // Range and wrapping by tag; the field and the stepper take the tag.
    void awakeFromNib();

    void SetValueToSprite() override;
    void DoDoubleClick(Qt::KeyboardModifiers modifiers) override;

protected:
    float StartValue() const override;
    float ValueForDrag(float start, float distance, Qt::KeyboardModifiers modifiers) const override;

private:
    GVStaticLights* mStaticLightsObj = nullptr;
    ANSliderStaticLights* mBrotherA = nullptr;
    ANSliderStaticLights* mBrotherB = nullptr;
};
