#include "Classes/Controls/ANColorWell.h"

#include "Platform/Localization.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

ANColorPanel::ANColorPanel(QObject* parent)
    : QObject(parent)
{
}

ANColorPanel::~ANColorPanel()
{
    mActive = nullptr;
    delete mDialog.data();
}

QColorDialog* ANColorPanel::dialog()
{
    if (!mDialog) {
        mDialog = new QColorDialog();
        mDialog->setAttribute(Qt::WA_DeleteOnClose, false);
        mDialog->setObjectName(QStringLiteral("colorPanel"));
        mDialog->setWindowTitle(platform::localized("Colors"));
        mDialog->setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::NoButtons
                            | QColorDialog::DontUseNativeDialog);
        mDialog->setModal(false);
        connect(mDialog, &QColorDialog::currentColorChanged, this, [this](const QColor& c) {
            ANColorWell* well = mActive;
            if (!well || !well->isEnabled())
                return;
            well->setColor(c);
            emit well->colorChosen(well);
        });
    }
    return mDialog;
}

void ANColorPanel::activate(ANColorWell* well)
{
    QColorDialog* panel = dialog();
    mActive = nullptr; // no report while the dialog takes the well's colour
    {
        const QSignalBlocker block(panel);
        panel->setCurrentColor(well->color());
    }
    mActive = well;
    panel->show();
    panel->raise();
}

void ANColorPanel::release(ANColorWell* well)
{
    if (mActive == well)
        mActive = nullptr;
}

ANColorWell::ANColorWell(ANColorPanel* panel, QWidget* parent)
    : QPushButton(parent)
    , mPanel(panel)
{
    setIconSize(QSize(40, 14));
    setFixedSize(56, 24);
    setAutoDefault(false);
    setColor(mColor);
    connect(this, &QPushButton::clicked, this, &ANColorWell::activate);
}

ANColorWell::~ANColorWell()
{
    if (mPanel)
        mPanel->release(this);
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
    if (!mPanel || mPanel->activeWell() != this)
        return;
    QColorDialog* panel = mPanel->existingDialog();
    if (panel && panel->currentColor() != color) {
        const QSignalBlocker block(panel);
        panel->setCurrentColor(color);
    }
}

void ANColorWell::activate()
{
    if (mPanel)
        mPanel->activate(this);
}
