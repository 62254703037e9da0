/*
 * A press here clears the window's focused widget and is accepted.
 */
#include "Classes/Inspector/GVColorTabView.h"

#include <QMouseEvent>

void GVColorTabView::mousePressEvent(QMouseEvent* event)
{
    if (QWidget* focus = window()->focusWidget())
        focus->clearFocus();
    event->accept();
}
