#include "Classes/Timeline/GVIconCell.h"

#include "Classes/Document/GVTreeNode.h"
#include "Classes/Timeline/GVSpriteTreeModel.h"
#include "Classes/Timeline/GVTimelineGlobals.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>

#include <cmath>

GVIconCell::GVIconCell(QObject* parent) : QStyledItemDelegate(parent) {}

void GVIconCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QRect cell = option.rect;
    const auto* node = static_cast<const GVTreeNode*>(index.data(GVSpriteTreeModel::NodeRole).value<void*>());
    if (index.column() == GVSpriteTreeModel::ColumnOnOff) {
        QStyleOptionButton box;
        box.rect = QRect(cell.x() + (cell.width() - 13) / 2, cell.y() + (cell.height() - 13) / 2, 13, 13);
        box.state = index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        if (node && node->checkBoxEnabled())
            box.state |= QStyle::State_Enabled;
        QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, painter);
    } else {
        QRect frame = cell.adjusted(mIndent, 0, 0, 0);
        const QVariant deco = index.data(Qt::DecorationRole);
        QRect textFrame = frame;
        if (deco.canConvert<QImage>()) {
            const QImage img = deco.value<QImage>();
            const int top = cell.y() + static_cast<int>(std::ceil((cell.height() - img.height()) / 2.0));
            painter->setRenderHint(QPainter::Antialiasing, true);
            if (index.column() == GVSpriteTreeModel::ColumnLocked)
                painter->drawImage(QPoint(frame.x() + (frame.width() - img.width()) / 2, top), img);
            else
                painter->drawImage(QPoint(frame.x() + 2, top), img);
            textFrame.setLeft(frame.x() + kIconColumnWidth);
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            textFrame.adjust(0, 3, 0, -3);
            const QVariant fg = index.data(Qt::ForegroundRole);
            painter->setPen(fg.canConvert<QColor>() ? fg.value<QColor>() : QColor(Qt::black));
            QFont f = option.font;
            f.setPointSizeF(10);
            painter->setFont(f);
            painter->drawText(textFrame, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              painter->fontMetrics().elidedText(text, Qt::ElideRight, textFrame.width()));
        }
    }
    // A separator under every row.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(QRect(cell.x(), cell.bottom(), cell.width(), 1), TimelineGrayColor);
    painter->restore();
}

QSize GVIconCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(kRowHeight);
    return s;
}

QWidget* GVIconCell::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    QPalette pal = editor->palette();
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::Base, QColor::fromRgbF(0.9, 0.9, 0.9));
    editor->setPalette(pal);
    return editor;
}

void GVIconCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const QRect r = option.rect;
    editor->setGeometry(r.x() + mIndent + kIconColumnWidth, r.y() + 3, r.width() - (mIndent + 26), r.height() - 6);
}
