/*
 * Paints the exposed part of the pane an opaque mid grey, and nothing outside the event's
 * rectangle.
 */
#include "Classes/Inspector/GVBeziersDrawerContentView.h"

#include <QPaintEvent>
#include <QPainter>

GVBeziersDrawerContentView::GVBeziersDrawerContentView(QWidget* parent)
    : QWidget(parent)
{
}

void GVBeziersDrawerContentView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor::fromRgbF(0.6f, 0.6f, 0.6f));
}
