/*
 * Puts a delegate in a font combo box's list that chooses, row by row, who draws. install wraps
 * the delegate the list had; paint asks symbolRow about the family, then forwards the row or draws
 * it here. Sizes come from the wrapped delegate for both kinds of row while it exists.
 */
#include "Classes/Controls/ANFontListDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontInfo>
#include <QPainter>
#include <QStyle>
#include <QFontComboBox>
#include <QFontDatabase>

void ANFontListDelegate::install(QFontComboBox* box)
{
    QAbstractItemView* list = box ? box->view() : nullptr;
    // A second install on the same box stops here, so the delegate never wraps another of its
    // kind.
    if (!list || qobject_cast<ANFontListDelegate*>(list->itemDelegate()))
        return;
    // The list's former delegate stays the box's child: the list only
    // stops calling it (a view deletes no delegate it is given).
    list->setItemDelegate(new ANFontListDelegate(list->itemDelegate(), box));
}

ANFontListDelegate::ANFontListDelegate(QAbstractItemDelegate* preview, QObject* parent)
    : QStyledItemDelegate(parent)
    , mPreview(preview)
{
}

bool ANFontListDelegate::isSymbolFamily(const QString& family)
{
    return QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol);
}

bool ANFontListDelegate::symbolRow(const QModelIndex& index) const
{
    const QString family = index.data(Qt::DisplayRole).toString();
    auto known = mSymbolFamilies.constFind(family);
    // Each family is looked up in the font database once; later paints read the cached answer,
    // which is not refreshed.
    if (known == mSymbolFamilies.constEnd())
        known = mSymbolFamilies.insert(family, isSymbolFamily(family));
    return *known;
}

void ANFontListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // With the former delegate gone, the QPointer is null and every row is drawn below.
    if (mPreview && !symbolRow(index)) {
        mPreview->paint(painter, option, index);
        return;
    }
    // In the list's own font, as large as the other names and in line
    // with them (after the place of their font-kind icon).
    QStyleOptionViewItem row(option);
    initStyleOption(&row, index);
    const QString name = row.text;
    // With the text emptied, the style draws only the rest of the item; the name follows by hand.
    row.text.clear();
    const QWidget* list = option.widget;
    QStyle* style = list ? list->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &row, painter, list);
    QFont font = option.font;
    // QFontInfo gives a point size even for a font set in pixels, where QFont answers -1. Integer
    // arithmetic rounds down: 9 gives 27 / 2 = 13.
    font.setPointSize(QFontInfo(option.font).pointSize() * 3 / 2);
    const int indent = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, list) + 4;
    QRect text = option.rect.adjusted(indent, 0, 0, 0);
    painter->save();
    painter->setFont(font);
    painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                 : QPalette::Text));
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    painter->restore();
}

QSize ANFontListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (mPreview)
        return mPreview->sizeHint(option, index);
    return QStyledItemDelegate::sizeHint(option, index);
}
