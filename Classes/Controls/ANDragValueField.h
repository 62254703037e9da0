// The numeric field bound to a drag-value slider. Beginning to type starts
// the slider's gesture (without a double click), every change marks the
// field changed, and ending the edit sets the slider from the typed value
// (clamped) and, when it changed, writes it and ends the gesture. Return
// and Escape end all editing in the window.
#pragma once

#include <QLineEdit>

#include <functional>

class ANDragValueSlider;

class ANDragValueField : public QLineEdit {
    Q_OBJECT
public:
    explicit ANDragValueField(QWidget* parent = nullptr);

    void SetSlider(ANDragValueSlider* slider) { m_gSlider = slider; }
    ANDragValueSlider* gSlider() const { return m_gSlider; }
    int tag() const { return mTag; }
    void setTag(int tag) { mTag = tag; }
    bool changed() const { return mChanged; }
    float oldValue() const { return mOldValue; }
    bool isEditing() const { return mEditing; }

    void textDidBeginEditing();
    void textDidChange();
    // Ends the edit; `endAll` (Return, Escape) also ends the editing of
    // every field of the window.
    virtual void textDidEndEditing(bool endAll);
    // The number the field holds now (C locale; 0 for no number).
    float fieldValue() const;
    // Shows a number as given when it fits the field, else with fewer
    // decimals (or, past that, fewer digits): its leading digits are never
    // cut off. Typing replaces it as usual.
    void showNumber(const QString& text);
    // The room the field has for its text, in points.
    int textRoom() const;
    // The width at which the field shows that text whole.
    int widthForText(const QString& sample) const;
    // The text of the number that fits `fits`: the text itself, else the
    // number with fewer decimals, else in exponent form with fewer digits;
    // the shortest form when none fits. A text that is not a finite number
    // is left as it is.
    static QString FitNumberText(const QString& text, const std::function<bool(const QString&)>& fits);

protected:
    // What ending an edit does besides setting the slider: families change
    // the typed value first (whole frames) or skip the write.
    virtual float TypedValue() const { return fieldValue(); }
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ANDragValueSlider* m_gSlider = nullptr;
    int mTag = 0;
    bool mChanged = false;
    bool mEditing = false;
    float mOldValue = 0.0f;
    // The number last given to showNumber, shown again when the field's
    // width changes; empty once the user types.
    QString mNumberText;
};
