#include "Classes/Inspector/GVBeziersRulerView.h"

#include <QPainter>

const QString GVBeziersRulerView::kPointsUnit = QStringLiteral("Points");

GVBeziersRulerView::GVBeziersRulerView(Qt::Orientation orientation, QWidget* parent)
    : RulerView(parent)
{
    registerPointsUnit();
    setOrientation(orientation);
    if (orientation == Qt::Vertical)
        setMeasurementUnits(kPointsUnit);
}

void GVBeziersRulerView::registerPointsUnit()
{
    if (!unitNamed(kPointsUnit))
        registerUnitWithName({kPointsUnit, QStringLiteral("pt"), 1.0, {10.0}, {0.5, 0.2}});
}

void GVBeziersRulerView::drawBackgroundInRect(QPainter& painter, const QRect& rect)
{
    // The value ruler takes the grid's grey; the time ruler the score's.
    if (orientation() == Qt::Vertical)
        painter.fillRect(rect, QColor(190, 190, 190));
    else
        RulerView::drawBackgroundInRect(painter, rect);
}
