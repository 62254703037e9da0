/*
 * Shows a colour as the face of a checkable button and emits a signal when setColor brings a
 * different, valid colour. The checked state appears as the highlight colour of the frame.
 */
#include "Classes/Inspector/ANEditorColorWell.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

ANEditorColorWell::ANEditorColorWell(QWidget* parent) : QToolButton(parent)
{
    setCheckable(true);
    setFixedSize(36, 24);
    setFocusPolicy(Qt::NoFocus);
}

void ANEditorColorWell::setColor(const QColor& color)
{
    if (!color.isValid() || color == mColor)
        return;
    mColor = color;
    update();
    emit colorChanged(mColor);
}

void ANEditorColorWell::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    QPainter p(this);
    const QRect swatch = rect().adjusted(5, 5, -5, -5);
    // Translucent colours over a checker, so their alpha shows.
    p.fillRect(swatch, Qt::white);
    p.fillRect(QRect(swatch.topLeft(), swatch.size() / 2), Qt::lightGray);
    // The 26 x 14 swatch halves to 13 x 7; its centre (17, 11) plus one is (18, 12), just where
    // the first grey square ends.
    p.fillRect(QRect(swatch.center() + QPoint(1, 1), swatch.size() / 2), Qt::lightGray);
    p.fillRect(swatch, mColor);
    p.setPen(isChecked() ? palette().highlight().color() : palette().mid().color());
    p.drawRect(swatch.adjusted(0, 0, -1, -1));
}
