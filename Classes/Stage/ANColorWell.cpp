#include "Classes/Stage/ANColorWell.h"

#include "Platform/Localization.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

namespace {
QPointer<QColorDialog> gPanel;
QPointer<ANColorWell> gActive;
} // namespace

ANColorWell::ANColorWell(QWidget* parent)
    : QPushButton(parent)
{
    setIconSize(QSize(40, 14));
    setFixedSize(56, 24);
    setAutoDefault(false);
    setColor(mColor);
    connect(this, &QPushButton::clicked, this, &ANColorWell::activate);
}

ANColorWell::~ANColorWell()
{
    if (gActive == this)
        gActive = nullptr;
}

void ANColorWell::setColor(const QColor& color)
{
    mColor = color;
    QPixmap pixmap(iconSize());
    pixmap.fill(color);
    QPainter p(&pixmap);
    p.setPen(Qt::gray);
    p.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    p.end();
    setIcon(QIcon(pixmap));
    if (gActive == this && gPanel && gPanel->currentColor() != color) {
        const QSignalBlocker block(gPanel);
        gPanel->setCurrentColor(color);
    }
}

QColorDialog* ANColorWell::colorPanel()
{
    if (!gPanel) {
        gPanel = new QColorDialog();
        gPanel->setAttribute(Qt::WA_DeleteOnClose, false);
        gPanel->setObjectName(QStringLiteral("colorPanel"));
        gPanel->setWindowTitle(platform::localized("Colors"));
        gPanel->setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
        gPanel->setModal(false);
        QObject::connect(gPanel, &QColorDialog::currentColorChanged, gPanel, [](const QColor& c) {
            if (!gActive || !gActive->isEnabled())
                return;
            gActive->setColor(c);
            emit gActive->colorChosen(gActive);
        });
    }
    return gPanel;
}

ANColorWell* ANColorWell::activeWell()
{
    return gActive;
}

void ANColorWell::activate()
{
    QColorDialog* panel = colorPanel();
    gActive = nullptr; // no report while the panel takes this well's colour
    {
        const QSignalBlocker block(panel);
        panel->setCurrentColor(mColor);
    }
    gActive = this;
    panel->show();
    panel->raise();
}
