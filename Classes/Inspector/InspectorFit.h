// How the inspector's pages keep to the palette's width: value fields,
// slider bars and picture buttons are small and columns sit close
// together. The palette is as wide as its pages ask for, every caption
// and bar at the width its text needs (GVInspector::PaletteWidth); in a
// pane made narrower than that, a row's caption gives way to its controls
// (a caption too long for its column is drawn cut short with an ellipsis;
// its tooltip tells the whole text, and the label's own text is left as
// it is).
#pragma once

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace inspectorfit {

// A value field is wide enough for a signed number of four whole digits
// and two decimals; longer numbers are shown with fewer decimals.
inline const QString kFieldSample = QStringLiteral("-0000.00");
// The bar is dragged; the field beside it shows the value.
constexpr int kSliderMinimumWidth = 24;
// Lock and show-point buttons around their 16-point pictures.
constexpr int kPictureButtonSize = 18;
constexpr int kColumnSpacing = 2;

// The least room a row's caption keeps in a narrowed pane: a short
// caption ("Position X") stays whole, longer ones are cut short there.
inline int captionWidth(const QFontMetrics& fm)
{
    return fm.horizontalAdvance(QStringLiteral("Position X")) + 4;
}

// Paints its label's text cut short with an ellipsis when it does not fit,
// and gives the label the whole text as its tooltip then.
class CaptionElider : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* label = qobject_cast<QLabel*>(watched);
        if (!label || event->type() != QEvent::Paint || label->wordWrap() || label->textFormat() == Qt::RichText)
            return false;
        const QString text = label->text();
        const QRect r = label->contentsRect();
        const QFontMetrics fm = label->fontMetrics();
        const bool fits = fm.horizontalAdvance(text) <= r.width();
        if (fits) {
            if (!label->toolTip().isEmpty() && label->toolTip() == label->property("elidedToolTip").toString()) {
                label->setToolTip(QString());
                label->setProperty("elidedToolTip", QVariant());
            }
            return false;
        }
        if (label->toolTip().isEmpty() || label->toolTip() == label->property("elidedToolTip").toString()) {
            label->setToolTip(text);
            label->setProperty("elidedToolTip", text);
        }
        QPainter p(label);
        label->style()->drawItemText(&p, r, int(label->alignment()), label->palette(), label->isEnabled(),
                                     fm.elidedText(text, Qt::ElideRight, r.width()), label->foregroundRole());
        return true;
    }
};

// Lets a label be narrower than its text, which is then cut short.
inline void letLabelShrink(QLabel* label, int minimumWidth)
{
    if (!label || label->property("inspectorShrinks").toBool())
        return;
    label->setProperty("inspectorShrinks", true);
    label->setMinimumWidth(std::max(1, minimumWidth));
    label->installEventFilter(new CaptionElider(label));
}

// A row's caption: shown whole where the row has room (as the palette
// gives it), and in a narrowed pane never keeping more than a short
// caption needs.
inline void compactCaption(QLabel* label)
{
    if (!label)
        return;
    letLabelShrink(label, std::min(captionWidth(label->fontMetrics()), label->sizeHint().width()));
}

// Columns close together and no margins but a group's; with `captions`,
// the first-column caption of every row is compact and every other label
// may be narrower than its text.
inline void compactPage(QWidget* page, bool captions)
{
    if (!page)
        return;
    for (QLayout* layout : page->findChildren<QLayout*>()) {
        auto* box = qobject_cast<QGroupBox*>(layout->parentWidget());
        const bool topOfGroup = box && box->layout() == layout;
        layout->setContentsMargins(topOfGroup ? QMargins(4, 4, 4, 4) : QMargins(0, 0, 0, 0));
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            grid->setHorizontalSpacing(kColumnSpacing);
            if (!captions)
                continue;
            for (int i = 0; i < grid->count(); ++i) {
                auto* label = qobject_cast<QLabel*>(grid->itemAt(i)->widget());
                if (!label || label->wordWrap() || label->textFormat() == Qt::RichText)
                    continue;
                int row = 0, column = 0, rows = 0, columns = 0;
                grid->getItemPosition(i, &row, &column, &rows, &columns);
                if (column == 0 && columns == 1 && !label->text().isEmpty())
                    compactCaption(label);
                else
                    letLabelShrink(label, 1);
            }
        } else if (auto* line = qobject_cast<QBoxLayout*>(layout)) {
            if (line->direction() == QBoxLayout::LeftToRight || line->direction() == QBoxLayout::RightToLeft)
                line->setSpacing(kColumnSpacing);
        }
    }
}

} // namespace inspectorfit
