#include "Classes/Controls/ANDragValueField.h"

#include "Classes/Controls/ANDragValueSlider.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>

ANDragValueField::ANDragValueField(QWidget* parent)
    : QLineEdit(parent)
{
    // No focus ring.
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAlignment(Qt::AlignRight);
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!mEditing)
            textDidBeginEditing();
        textDidChange();
    });
    connect(this, &QLineEdit::returnPressed, this, [this] { textDidEndEditing(true); });
}

float ANDragValueField::fieldValue() const
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text().trimmed(), &ok);
    return ok && std::isfinite(v) ? static_cast<float>(v) : 0.0f;
}

void ANDragValueField::textDidBeginEditing()
{
    mEditing = true;
    mOldValue = m_gSlider ? m_gSlider->floatValue() : fieldValue();
    mChanged = false;
    // The slider's gesture starts without an event: no double click.
    if (m_gSlider)
        m_gSlider->mouseDown(nullptr);
}

void ANDragValueField::textDidChange()
{
    mChanged = true;
}

void ANDragValueField::textDidEndEditing(bool endAll)
{
    if (!mEditing)
        return;
    mEditing = false;
    if (m_gSlider) {
        m_gSlider->setFloatValue(TypedValue());
        if (mChanged) {
            m_gSlider->SetValueToSprite();
            m_gSlider->mouseUp(nullptr);
        }
    }
    mChanged = false;
    if (endAll) {
        // No field of the window stays active.
        if (QWidget* w = window())
            if (QWidget* focus = w->focusWidget())
                focus->clearFocus();
        clearFocus();
    }
}

void ANDragValueField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        textDidEndEditing(true);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void ANDragValueField::focusOutEvent(QFocusEvent* event)
{
    textDidEndEditing(false);
    QLineEdit::focusOutEvent(event);
}
