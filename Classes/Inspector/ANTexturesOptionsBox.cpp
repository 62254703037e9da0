/*
 * Takes the focus from the window's focused widget and consumes the press.
 */
#include "Classes/Inspector/ANTexturesOptionsBox.h"

#include <QMouseEvent>

void ANTexturesOptionsBox::mousePressEvent(QMouseEvent* event)
{
    if (QWidget* focus = window()->focusWidget())
        focus->clearFocus();
    event->accept();
}
