// The drag-value control shared by the inspector, the fixed-lights panel
// and the options windows: a slider drawn as a button, bound to a numeric
// field (ANDragValueField) and an arrow stepper (ANDragValueStepper).
//
// A gesture is a press (the start value is read from the model), then
// either a horizontal drag that changes the value by the distance times a
// step (with modifier keys changing the step, also when pressed or released
// without moving), a double click that resets, a stepper press that steps
// the value, or an edit of the field; every intermediate value is written
// to the model at once. The button's own tracking never runs. A press
// ends at its release, or when the release went elsewhere (a move without
// the button, the window hidden or no longer the focus window) as if it
// had come.
//
// The families (inspector, surface and texture options, background
// options) subclass it and give the start value, the value of a drag, the
// reset and the write; the tags are the parameter codes they edit.
#pragma once

#include "Platform/UI/DragWatch.h"

#include <QPushButton>

class ANDragValueField;
class ANDragValueStepper;
class QKeyEvent;
class QMouseEvent;

class ANDragValueSlider : public QPushButton {
    Q_OBJECT
public:
    explicit ANDragValueSlider(QWidget* parent = nullptr);
    ~ANDragValueSlider() override;

    // ---- the parts; the tag is given to the field and the stepper too
    ANDragValueField* field() const { return mField; }
    ANDragValueStepper* arrow() const { return mArrow; }
    void setField(ANDragValueField* field);
    void setArrow(ANDragValueStepper* arrow);
    int tag() const { return mTag; }
    virtual void setTag(int tag);
    // The width at which the caption is drawn whole (a narrower bar draws
    // it cut short).
    int widthForCaption() const;

    // ---- value and range
    float floatValue() const { return gNewValue; }
    // Stores the value (clamped by the family's rule) and shows it in the
    // field and the stepper.
    virtual void setFloatValue(float value);
    float minValue() const { return gMinValue; }
    float maxValue() const { return gMaxValue; }
    // The limit is passed on to the stepper.
    virtual void setMinValue(double value);
    virtual void setMaxValue(double value);
    // Sets the range and the stepper's wrapping, and binds the field and
    // the stepper to this slider under its tag (what the families do when
    // they wake).
    void BindRange(float min, float max, bool wraps);
    // The family's clamp (the upper limit first, the lower one last).
    virtual float ClampMinMax(float value) const;
    float gOldValue() const { return m_gOldValue; }
    bool gDisableDoubleClick() const { return m_gDisableDoubleClick; }

    // ---- gesture (null events: a press from the field or the stepper)
    virtual void mouseDown(const QMouseEvent* event);
    void mouseDownNoDoubleClick(const QMouseEvent* event);
    virtual void mouseUp(const QMouseEvent* event);
    virtual void DoDoubleClick(Qt::KeyboardModifiers modifiers);
    // A step of the stepper: its value, clamped, stored, shown and written.
    virtual void ArrowChangedValue(ANDragValueStepper* sender);
    // Writes the current value to the model.
    virtual void SetValueToSprite() = 0;
    bool isDragging() const { return mDragging; }
    // Ends a gesture whose values are about to go (the document is
    // replaced) without its end steps: the keyboard is given back, the
    // stepper's press ends, and the family forgets what the gesture held
    // (GestureDropped).
    void DropGesture();

protected:
    // Whether a gesture may start (enabled; families add their own test).
    virtual bool AcceptsGesture() const { return isEnabled(); }
    // The model's value when a gesture starts; the default keeps the
    // slider's own.
    virtual float StartValue() const { return gNewValue; }
    // Called after the start value was taken (pair ratios, undo snapshot).
    virtual void GestureBegan() {}
    // The value a drag of `distance` points from the start gives with the
    // modifiers held.
    virtual float ValueForDrag(float start, float distance, Qt::KeyboardModifiers modifiers) const = 0;
    // After the gesture (undo registration).
    virtual void GestureEnded() {}
    // After a press or drag that was dropped: nothing of it is kept.
    virtual void GestureDropped() {}
    // How a double click is recognised: the event's click count (the
    // families that use the application's click timer override it).
    virtual bool IsDoubleClick(const QMouseEvent* event) const;
    // Shows the value in the field (and the secondary field).
    virtual void ShowValue(float value);
    // How the field shows a value.
    virtual QString FieldText(float value) const;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The bar with its caption cut short (with an ellipsis) when the bar
    // is narrower than it: the value field beside it keeps its room.
    void paintEvent(QPaintEvent* event) override;

    float m_gOldValue = 0.0f;
    float gNewValue = 0.0f;
    float gMinValue = -1e9f;
    float gMaxValue = 1e9f;
    bool m_gDisableDoubleClick = false;

private:
    // Recomputes the drag value at the current position with modifiers.
    void DragTo(Qt::KeyboardModifiers modifiers);
    void EndDrag(const QMouseEvent* event);
    void press(const QMouseEvent* event, int clickCount);

    ANDragValueField* mField = nullptr;
    ANDragValueStepper* mArrow = nullptr;
    int mTag = 0;
    bool mPressed = false;
    Qt::MouseButton mPressButton = Qt::NoButton;
    bool mDragging = false;
    float mReferenceX = 0.0f;
    float mCurrentX = 0.0f;
    int mPressClickCount = 1;
    // A press whose release went elsewhere ends as the release would.
    platform::DragWatch mWatch;
};
