#include "Classes/Controls/ANFontListDelegate.h"

#include <QAbstractItemView>
#include <QFontComboBox>
#include <QFontDatabase>

void ANFontListDelegate::install(QFontComboBox* box)
{
    QAbstractItemView* list = box ? box->view() : nullptr;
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
    if (known == mSymbolFamilies.constEnd())
        known = mSymbolFamilies.insert(family, isSymbolFamily(family));
    return *known;
}

void ANFontListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (mPreview && !symbolRow(index)) {
        mPreview->paint(painter, option, index);
        return;
    }
    // In the list's own font, in the middle of a row as high as the others.
    QStyleOptionViewItem row(option);
    row.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    QStyledItemDelegate::paint(painter, row, index);
}

QSize ANFontListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (mPreview)
        return mPreview->sizeHint(option, index);
    return QStyledItemDelegate::sizeHint(option, index);
}
