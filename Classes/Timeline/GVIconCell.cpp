/*
 * Paints the cells of the sprite tree and places the line editor used to edit a cell. paint draws
 * either a check box or an optional icon followed by text, and closes each cell with a separator
 * line. Two costly steps go through caches that belong to the delegate: elided keeps shortened
 * texts, and checkBoxImage keeps the rendered boxes. Each cache empties itself when the font,
 * resolution, style or pixel ratio it was filled for changes.
 */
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
    // The role carries a bare void*, so the model must store exactly a GVTreeNode pointer there; a
    // missing one leaves node null and the box drawn disabled.
    const auto* node = static_cast<const GVTreeNode*>(index.data(GVSpriteTreeModel::NodeRole).value<void*>());
    if (index.column() == GVSpriteTreeModel::ColumnOnOff) {
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        const bool enabled = node && node->checkBoxEnabled();
        const QPoint at(cell.x() + (cell.width() - 13) / 2, cell.y() + (cell.height() - 13) / 2);
        // The picture is larger than the box by the margin on every side, so it starts that much
        // further up and left to land the 13-point box on at.
        painter->drawImage(at - QPoint(kCheckBoxMargin, kCheckBoxMargin),
                           checkBoxImage(on, enabled, painter->device() ? painter->device()->devicePixelRatioF() : 1.0));
    } else {
        QRect frame = cell.adjusted(mIndent, 0, 0, 0);
        const QVariant deco = index.data(Qt::DecorationRole);
        QRect textFrame = frame;
        if (deco.canConvert<QImage>()) {
            const QImage img = deco.value<QImage>();
            // An odd leftover puts the extra pixel above the image: a cell 17 high with a 14-high
            // image leaves 3, so 1.5 becomes 2.
            const int top = cell.y() + static_cast<int>(std::ceil((cell.height() - img.height()) / 2.0));
            painter->setRenderHint(QPainter::Antialiasing, true);
            if (index.column() == GVSpriteTreeModel::ColumnLocked)
                painter->drawImage(QPoint(frame.x() + (frame.width() - img.width()) / 2, top), img);
            else
                painter->drawImage(QPoint(frame.x() + 2, top), img);
            // setLeft moves just the left edge, so the text gives up the icon's column and still
            // ends at the cell's right.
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
                              elided(text, textFrame.width(), painter->font(),
                                     painter->device() ? painter->device()->logicalDpiX() : 0,
                                     painter->fontMetrics()));
        }
    }
    // A separator under every row.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(QRect(cell.x(), cell.bottom(), cell.width(), 1), TimelineGrayColor);
    painter->restore();
}

QString GVIconCell::elided(const QString& text, int width, const QFont& font, int dpi,
                          const QFontMetrics& metrics) const
{
    // Eliding lays the text out: every row of every scrolled page would
    // do that for names that rarely change.
    if (font != mElidedFont || dpi != mElidedDpi) {
        mElided.clear();
        mElidedFont = font;
        mElidedDpi = dpi;
    }
    // The text is the key and the width part of the entry, so a resized column misses and
    // overwrites the old result instead of adding another.
    auto it = mElided.find(text);
    if (it != mElided.end() && it->width == width)
        return it->text;
    // A full cache is dropped whole, which bounds its size without tracking use.
    if (mElided.size() >= kElidedCacheSize)
        mElided.clear();
    const QString out = metrics.elidedText(text, Qt::ElideRight, width);
    mElided.insert(text, {width, out});
    return out;
}

const QImage& GVIconCell::checkBoxImage(bool on, bool enabled, qreal dpr) const
{
    // The style draws a check box with gradients and strokes: each of the
    // four pictures is drawn once (again when the style or the screen's
    // pixel ratio changes), with a margin for anything drawn past the box.
    const QStyle* style = QApplication::style();
    if (style != mCheckBoxStyle || dpr != mCheckBoxRatio) {
        for (QImage& img : mCheckBoxes)
            img = QImage();
        mCheckBoxStyle = style;
        mCheckBoxRatio = dpr;
    }
    // The two flags pick one of four slots: checked but disabled is 2, checked and enabled 3.
    QImage& img = mCheckBoxes[(on ? 2 : 0) + (enabled ? 1 : 0)];
    if (img.isNull()) {
        const int side = 13 + 2 * kCheckBoxMargin;
        img = QImage(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
        // Set before painting, so that the drawing below works in logical points: at ratio 2 the
        // 13-point box covers 26 pixels.
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        QStyleOptionButton box;
        box.rect = QRect(kCheckBoxMargin, kCheckBoxMargin, 13, 13);
        box.state = on ? QStyle::State_On : QStyle::State_Off;
        if (enabled)
            box.state |= QStyle::State_Enabled;
        QPainter p(&img);
        QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, &p);
    }
    return img;
}

QSize GVIconCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // Every row gets the same height whatever its text or icon needs; just the width comes from
    // the base class.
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
    // The left edge and the 3-point inset match those of text beside an icon in paint, so the
    // editor opens where the name was drawn.
    editor->setGeometry(r.x() + mIndent + kIconColumnWidth, r.y() + 3, r.width() - (mIndent + 26), r.height() - 6);
}
