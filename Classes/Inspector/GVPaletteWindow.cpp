#include "Classes/Inspector/GVPaletteWindow.h"

#include <QCloseEvent>

GVPaletteWindow::GVPaletteWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgbF(0.7f, 0.7f, 0.7f));
    setPalette(pal);
}

void GVPaletteWindow::closeEvent(QCloseEvent* event)
{
    if (mShouldClose && !mShouldClose(this)) {
        event->ignore();
        return;
    }
    event->accept();
}
