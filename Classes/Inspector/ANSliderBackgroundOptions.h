// The sliders of the stage background's options window. The tag is the
// background parameter id the slider edits; its range, drag step, reset
// value and stepper wrapping come from the tag. Values are applied to the
// background at once, without undo.
#pragma once

#include "Classes/Controls/ANDragValueSlider.h"

class ANBackground;

class ANSliderBackgroundOptions : public ANDragValueSlider {
    Q_OBJECT
public:
    // The settings of a tag.
    struct Settings {
        float min, max;
        float dragStep;     // per point
        float defaultValue; // the double-click reset
        bool wraps;
    };
    static Settings SettingsForTag(int tag);

    explicit ANSliderBackgroundOptions(QWidget* parent = nullptr);

    ANBackground* backgroundObj() const { return mBackgroundObj; }
    void setBackgroundObj(ANBackground* background) { mBackgroundObj = background; }
    // Range and stepper wrapping by tag; binds the field and the stepper.
    void awakeFromNib();

    void SetValueToSprite() override;
    // The tag's reset value, set and applied.
    void SetDefaultValueToMe();
    void DoDoubleClick(Qt::KeyboardModifiers modifiers) override;

protected:
    float StartValue() const override;
    void GestureBegan() override;
    float ValueForDrag(float start, float distance, Qt::KeyboardModifiers modifiers) const override;

private:
    ANBackground* mBackgroundObj = nullptr;
};
