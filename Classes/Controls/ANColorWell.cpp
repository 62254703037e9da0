/*
 * Routes colour changes between one shared dialog and whichever well is bound to it. A click binds
 * the well through the panel's activate; from then on a pick in the dialog goes to the well's
 * setColor and then out as colorChosen. In the other direction, setColor on the bound well updates
 * the dialog with its signals blocked, so a colour set by code is not reported as a pick.
 */
#include "Classes/Controls/ANColorWell.h"

#include "Platform/Localization.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

ANColorPanel::ANColorPanel(QObject* parent)
    : QObject(parent)
{
}

ANColorPanel::~ANColorPanel()
{
    // Unbound first, so that a colour signal during the deletion finds no well.
    mActive = nullptr;
    delete mDialog.data();
}

QColorDialog* ANColorPanel::dialog()
{
    // The pointer turns null if the dialog is destroyed elsewhere, and the next call then builds
    // and connects a new one.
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
            // Stored before the signal, so that a receiver reading color() gets the new colour.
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
    update();
    if (!mPanel || mPanel->activeWell() != this)
        return;
    QColorDialog* panel = mPanel->existingDialog();
    // A pick arrives here with the dialog already on that colour, so nothing is sent back.
    if (panel && panel->currentColor() != color) {
        const QSignalBlocker block(panel);
        panel->setCurrentColor(color);
    }
}

void ANColorWell::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);
    // The colour fills the button inside its bevel, framed dark so that a
    // white or a light colour still shows as a well.
    const QRect well = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(1, 1, -1, -1);
    if (well.width() < 2 || well.height() < 2)
        return;
    painter.fillRect(well, QColor(Qt::white));
    if (mColor.alpha() < 255) {
        // Transparency shows over a checkerboard.
        const int cell = 4;
        // Odd rows start one cell further right: the row 4 below the top starts at left + 4, then
        // steps by 8. The intersection trims cells that overhang the right and bottom edges.
        for (int y = well.top(); y <= well.bottom(); y += cell)
            for (int x = well.left() + ((y - well.top()) / cell % 2) * cell; x <= well.right(); x += 2 * cell)
                painter.fillRect(QRect(x, y, cell, cell).intersected(well), QColor(204, 204, 204));
    }
    painter.fillRect(well, mColor);
    painter.setPen(QColor(isEnabled() ? 64 : 150, isEnabled() ? 64 : 150, isEnabled() ? 64 : 150));
    // The outline reaches one pixel past the rectangle's width and height, hence the shrinking.
    painter.drawRect(well.adjusted(0, 0, -1, -1));
}

void ANColorWell::activate()
{
    if (mPanel)
        mPanel->activate(this);
}
