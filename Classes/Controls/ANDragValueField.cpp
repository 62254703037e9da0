/*
 * Turns typing into one slider gesture and fits displayed numbers to the field's width. The first
 * textEdited signal opens the edit, and Return, Escape or loss of focus closes it by handing the
 * typed value to the slider; mEditing lets each edit close only once. Numbers set by code come
 * through showNumber, whose setText emits no textEdited and so opens no edit.
 */
#include "Classes/Controls/ANDragValueField.h"

#include "Classes/Controls/ANDragValueSlider.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cmath>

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
    // The parser also takes inf and nan, which give 0 here like text that is no number.
    return ok && std::isfinite(v) ? static_cast<float>(v) : 0.0f;
}

QString ANDragValueField::FitNumberText(const QString& text, const std::function<bool(const QString&)>& fits)
{
    if (fits(text))
        return text;
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return text;
    const QLocale c = QLocale::c();
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const qsizetype exponent = text.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    QString shortest = text;
    // Text in exponent form skips this step, since 'f' would write out all its digits. With room
    // for four characters, "3.14159" goes through "3.1416" and "3.142" to "3.14".
    if (exponent < 0) {
        // Fewer decimals, down to none.
        const int decimals = point < 0 ? 0 : int(text.size() - point - 1);
        for (int d = decimals - 1; d >= 0; --d) {
            shortest = c.toString(value, 'f', d);
            if (fits(shortest))
                return shortest;
        }
    }
    // Too many whole digits for the field: fewer significant digits.
    for (int digits = 6; digits >= 1; --digits) {
        // For "1234567" with room for five characters, the tries run from "1.23457e+06" down to
        // "1e+06", which fits.
        const QString t = c.toString(value, 'g', digits);
        if (t.size() < shortest.size())
            shortest = t;
        if (fits(t))
            return t;
    }
    return shortest;
}

int ANDragValueField::textRoom() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    // QLineEdit keeps two points free on either side of its text.
    return contents.width() - margins.left() - margins.right() - 4;
}

// With a width of 60 and a room of 50, a sample 30 wide needs 30 + 60 - 50 = 40.
int ANDragValueField::widthForText(const QString& sample) const
{
    // What the frame and margins take does not depend on the width.
    return fontMetrics().horizontalAdvance(sample) + width() - textRoom();
}

void ANDragValueField::showNumber(const QString& text)
{
    mNumberText = text;
    const QFontMetrics fm = fontMetrics();
    const int room = textRoom();
    setText(FitNumberText(text, [&](const QString& t) { return fm.horizontalAdvance(t) <= room; }));
    // From the first digit, should the field be scrolled.
    setCursorPosition(0);
}

void ANDragValueField::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    if (!mNumberText.isEmpty() && !mEditing && !hasFocus())
        showNumber(mNumberText);
}

void ANDragValueField::textDidBeginEditing()
{
    // Set before the slider is pressed: its ShowValue leaves the field alone during an edit, so
    // the typed text stays.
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
    mNumberText.clear();
}

void ANDragValueField::textDidEndEditing(bool endAll)
{
    if (!mEditing)
        return;
    // Cleared before setFloatValue, so that ShowValue puts the clamped number back into the field,
    // and so that the focus loss caused by clearFocus below finds no edit to end.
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
