// The inspector's drag-value controls: the slider (ANSlider), its numeric
// field (GVInspectorField), its arrow stepper (ANStepper) and its key-frame
// button (ANKeyFrameButton), over the drag-value family of Classes/Controls.
// Their tag is the parameter code they edit; every value goes through the
// inspector's write path, and one gesture (drag, stepper press, field edit,
// double click) is one undo step.
//
// ANParameterControl is what a slot of the inspector's parameter control
// table answers: the sliders of channels 0-75 and the four components of
// each light colour well.
#pragma once

#include "Classes/Controls/ANDragValueField.h"
#include "Classes/Controls/ANDragValueSlider.h"
#include "Classes/Controls/ANDragValueStepper.h"
#include "Classes/Document/ANParameterCodes.h"

#include <QToolButton>

#include <unordered_set>
#include <vector>

class GVInspector;
class GVSprite;
class QLineEdit;

class ANParameterControl {
public:
    virtual ~ANParameterControl() = default;
    virtual int parameterTag() const = 0;
    virtual void SetParameterEnabled(bool on) = 0;
    virtual bool IsParameterEnabled() const = 0;
    virtual void SetParameterValue(float value) = 0;
    virtual float ParameterValue() const = 0;
    virtual void SetKeyFrameButtonState(bool on) = 0;
    virtual bool gKeyFrameState() const = 0;
    // Limits from the current cast (no-op for controls without limits).
    virtual void SetMinMax(int tag) { (void)tag; }
    // Colour components recompose their well; others do nothing.
    virtual void RefreshColorWell() {}
};

// The key-frame button beside a slider, and the nine group buttons: a click
// asks the inspector to add or remove keys on its tag's channel or group.
class ANKeyFrameButton : public QToolButton {
    Q_OBJECT
public:
    ANKeyFrameButton(GVInspector* inspector, int tag, QWidget* parent = nullptr);
    int tag() const { return mTag; }
    void setTag(int tag) { mTag = tag; }
    bool isOn() const { return mOn; }
    // Shows the on or off image.
    void SetOn(bool on);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    GVInspector* mInspector = nullptr;
    int mTag = 0;
    bool mOn = false;
};

class ANSlider : public ANDragValueSlider, public ANParameterControl {
    Q_OBJECT
public:
    ANSlider(GVInspector* inspector, int tag, QWidget* parent = nullptr);

    GVInspector* inspectorManagerObj() const { return mInspector; }
    ANKeyFrameButton* kf() const { return mKf; }
    // From the press of a drag that changes sprite values to its release.
    bool gestureOpen() const { return mGestureOpen; }
    // Whether the open gesture changes one of these sprites (null: any).
    bool gestureHolds(const std::unordered_set<const GVSprite*>* sprites) const;
    void setKf(ANKeyFrameButton* kf);
    QLineEdit* fieldSec() const { return mFieldSec; }
    void setFieldSec(QLineEdit* field) { mFieldSec = field; }
    int row() const { return mRow; }
    void setRow(int row) { mRow = row; }
    void setTag(int tag) override;
    // Whether the value wraps instead of being clamped.
    bool GetWrapOfParam(int tag) const;
    void setWraps(bool wraps) { mWraps = wraps; }

    float ClampMinMax(float value) const override;
    void setFloatValue(float value) override;
    void setMinValue(double value) override;
    void setMaxValue(double value) override;
    // With Shift on a channel of a triple (position, rotation, size, ...)
    // the triple goes to 0; otherwise this value.
    void DoDoubleClick(Qt::KeyboardModifiers modifiers) override;
    void SetValueToSprite() override;
    // The modifiers of the gesture's last event (the write path reads
    // Shift from them).
    Qt::KeyboardModifiers gestureModifiers() const { return mModifiers; }

    // ---- ANParameterControl
    int parameterTag() const override { return tag(); }
    void SetParameterEnabled(bool on) override;
    bool IsParameterEnabled() const override { return isEnabled(); }
    void SetParameterValue(float value) override { setFloatValue(value); }
    float ParameterValue() const override { return floatValue(); }
    void SetKeyFrameButtonState(bool on) override;
    bool gKeyFrameState() const override { return m_gKeyFrameState; }
    void SetMinMax(int tag) override;

    // As wide as its caption needs to be drawn whole: the palette takes its
    // width from what its controls ask for.
    QSize sizeHint() const override;

    // The end of a gesture: one undo step when the value changed (named
    // after the parameter, or the slider's title for other tags).
    void EndMouseDown();

    // Timing tags hold seconds while the timeline counts in seconds.
    static bool IsTimingTag(int tag) { return tag >= paramcode::kSpriteStart && tag <= paramcode::kSpriteDuration; }

protected:
    bool AcceptsGesture() const override;
    float StartValue() const override;
    void GestureBegan() override;
    float ValueForDrag(float start, float distance, Qt::KeyboardModifiers modifiers) const override;
    void GestureEnded() override;
    void GestureDropped() override;
    QString FieldText(float value) const override;
    void ShowValue(float value) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool seconds() const;
    // The sprites a gesture of this tag touches.
    std::vector<GVSprite*> AffectedSprites() const;
    bool UsesCoarsePathTime() const;

    GVInspector* mInspector = nullptr;
    ANKeyFrameButton* mKf = nullptr;
    QLineEdit* mFieldSec = nullptr;
    int mRow = 0;
    bool mWraps = false;
    bool m_gKeyFrameState = false;
    bool mGestureOpen = false;
    int mAffectedCount = 0;
    std::vector<GVSprite*> mAffected;
    Qt::KeyboardModifiers mModifiers;
};

class GVInspectorField : public ANDragValueField {
    Q_OBJECT
public:
    explicit GVInspectorField(QWidget* parent = nullptr);
    void textDidEndEditing(bool endAll) override;

protected:
    float TypedValue() const override;
};

class ANStepper : public ANDragValueStepper {
    Q_OBJECT
public:
    explicit ANStepper(GVInspector* inspector, QWidget* parent = nullptr);
    void mouseDown(int direction, Qt::KeyboardModifiers modifiers) override;

protected:
    double IncrementForPress(Qt::KeyboardModifiers modifiers) const override;

private:
    GVInspector* mInspector = nullptr;
    Qt::KeyboardModifiers mPressModifiers;
};
