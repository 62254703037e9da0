/*
 * Builds small stay-on-top windows for a drag: one shows its numbers, the other a line picture.
 * The numbers sit in a two-column grid, a title and a value label per row, and the value labels
 * are kept in row order, so a field number is both the grid row and the place in mFields. Callers
 * set and read texts by that number.
 */
#include "Classes/Timeline/GVSpriteToolTipWindow.h"

#include "Classes/Timeline/GVTimelineImages.h"
#include "Platform/Localization.h"

#include <QGridLayout>
#include <QPainter>

GVSpriteToolTipWindow::GVSpriteToolTipWindow(int fields, QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(1);
    QStringList titles;
    if (fields == 3) {
        titles = {platform::localized("Start"), platform::localized("End"), platform::localized("Duration")};
    } else {
        titles = {platform::localized("Start"), platform::localized("End"), platform::localized("Duration"),
                  platform::localized("Start"), platform::localized("End"), platform::localized("Duration"),
                  platform::localized("Insertion Point"), platform::localized("Inserted")};
    }
    QFont f = font();
    f.setPointSizeF(9);
    // value(i) answers an empty string past the end of the list, so a count above 8 gives untitled
    // rows rather than an out-of-range access.
    for (int i = 0; i < fields; ++i) {
        auto* title = new QLabel(titles.value(i), this);
        title->setFont(f);
        auto* value = new QLabel(this);
        value->setFont(f);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(48);
        grid->addWidget(title, i, 0);
        grid->addWidget(value, i, 1);
        mFields.push_back(value);
    }
    adjustSize();
}

void GVSpriteToolTipWindow::setFieldText(int field, const QString& text)
{
    // With three fields, numbers 0 to 2 are written and 3 is ignored.
    if (field >= 0 && field < fieldCount())
        mFields[static_cast<size_t>(field)]->setText(text);
}

QString GVSpriteToolTipWindow::fieldText(int field) const
{
    return field >= 0 && field < fieldCount() ? mFields[static_cast<size_t>(field)]->text() : QString();
}

void GVSpriteToolTipWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(250, 245, 205));
    p.setPen(QColor(120, 120, 100));
    // drawRect's outline reaches one pixel beyond the rectangle's width and height: in a window
    // 100 wide, the unadjusted right edge would fall on x = 100, past the last column, 99.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

GVSnapLineWindow::GVSnapLineWindow(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const QImage& img = timelineimages::image(QStringLiteral("icn_snap_line"));
    // Takes the picture's own size, so drawing it into rect() doesn't stretch it.
    resize(img.width(), img.height());
}

void GVSnapLineWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(rect(), timelineimages::image(QStringLiteral("icn_snap_line")));
}
