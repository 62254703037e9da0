/*
 * Sets up a four-column table of lights and decides where each key press goes. Delete keys go to
 * the lights object, navigation keys stay with the table, and the rest are offered to the stage
 * first. Whatever is not taken, or arrives while mLights is null, ends in QTableWidget's own
 * handling.
 */
#include "Classes/Stage/GVStaticLightsTableView.h"

#include "Classes/Stage/GVStaticLights.h"
#include "Platform/Localization.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace {
// The order must match the header labels set in the constructor. The count 4 is written out there
// and in both lookups, so a new column changes all of them.
const char* const kColumns[] = {"num", "on", "icon", "name"};
}

GVStaticLightsTableView::GVStaticLightsTableView(GVStaticLights* lights, QWidget* parent)
    : QTableWidget(0, 4, parent)
    , mLights(lights)
{
    setHorizontalHeaderLabels({QStringLiteral("#"), platform::localized("On"), QString(), platform::localized("Name")});
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(true);
}

int GVStaticLightsTableView::columnOf(const QString& identifier) const
{
    for (int c = 0; c < 4; ++c)
        if (identifier == QLatin1String(kColumns[c]))
            return c;
    return -1;
}

QString GVStaticLightsTableView::identifierOf(int column) const
{
    return column >= 0 && column < 4 ? QString::fromLatin1(kColumns[column]) : QString();
}

void GVStaticLightsTableView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // While a cell is being edited the key goes to the base class, so erasing text cannot
        // delete a light.
        if (state() != QAbstractItemView::EditingState && mLights) {
            mLights->DeleteStaticLight();
            event->accept();
            return;
        }
        break;
    // Listed so that they are not offered to the stage, which could otherwise take them from row
    // movement and editing.
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        break;
    default:
        // The stage's keys work while the table has the focus.
        if (state() != QAbstractItemView::EditingState && mLights && mLights->ForwardKeyToStage(event)) {
            event->accept();
            return;
        }
        break;
    }
    QTableWidget::keyPressEvent(event);
}
