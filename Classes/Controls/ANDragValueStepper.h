// The arrow stepper bound to a drag-value slider: an up and a down arrow
// holding a value with limits, an increment and wrapping. Pressing an
// arrow presses the slider (never as a double click), steps once, keeps
// stepping while the arrow is held, and releases the slider at the end, so
// one press is one gesture. Each step hands the value to the slider
// (ArrowChangedValue). A press whose release went elsewhere (a move
// without the button, the window hidden or no longer the focus window)
// ends as if the release had come.
#pragma once

#include "Platform/UI/DragWatch.h"

#include <QWidget>

class ANDragValueSlider;
class QTimer;
class QToolButton;

class ANDragValueStepper : public QWidget {
    Q_OBJECT
public:
    explicit ANDragValueStepper(QWidget* parent = nullptr);

    ANDragValueSlider* target() const { return mTarget; }
    void setTarget(ANDragValueSlider* slider) { mTarget = slider; }
    int tag() const { return mTag; }
    void setTag(int tag) { mTag = tag; }

    double value() const { return mValue; }
    void setValue(double value) { mValue = value; }
    double minValue() const { return mMin; }
    double maxValue() const { return mMax; }
    void setMinValue(double value) { mMin = value; }
    void setMaxValue(double value) { mMax = value; }
    double increment() const { return mIncrement; }
    void setIncrement(double increment) { mIncrement = increment; }
    bool valueWraps() const { return mWraps; }
    void setValueWraps(bool wraps) { mWraps = wraps; }

    QToolButton* upButton() const { return mUp; }
    QToolButton* downButton() const { return mDown; }

    // A press on an arrow (+1 up, -1 down) with the modifiers held.
    virtual void mouseDown(int direction, Qt::KeyboardModifiers modifiers);
    // The end of the press.
    virtual void mouseUp();
    // Ends a press without releasing the slider (its gesture was dropped).
    void DropPress();
    // One step in a direction, wrapping or clamping.
    void Step(int direction);

protected:
    // The increment of a press by the family's rule.
    virtual double IncrementForPress(Qt::KeyboardModifiers modifiers) const { return mIncrement; }

private:
    ANDragValueSlider* mTarget = nullptr;
    int mTag = 0;
    double mValue = 0.0;
    double mMin = -1e9;
    double mMax = 1e9;
    double mIncrement = 1.0;
    bool mWraps = false;
    int mDirection = 0;
    QToolButton* mUp = nullptr;
    QToolButton* mDown = nullptr;
    QTimer* mRepeat = nullptr;
    platform::DragWatch mWatch;
};
