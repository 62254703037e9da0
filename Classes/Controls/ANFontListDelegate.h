// Draws the names of a font list (a QFontComboBox's pop-up). The list
// shows each name in its own font; a symbol font's letters are pictures
// (Greek letters, dingbats), so its name would read as those: such a name
// is drawn in the list's own font instead. Every other row is drawn by the
// list's own delegate, as before.
#pragma once

#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>

class QFontComboBox;

class ANFontListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Takes over the drawing of the box's list, handing the names of the
    // fonts that can show them to the delegate the list had.
    static void install(QFontComboBox* box);

    // Whether the family's letters are symbols rather than the letters of
    // its name.
    static bool isSymbolFamily(const QString& family);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    ANFontListDelegate(QAbstractItemDelegate* preview, QObject* parent);
    bool symbolRow(const QModelIndex& index) const;

    QPointer<QAbstractItemDelegate> mPreview;
    mutable QHash<QString, bool> mSymbolFamilies;
};
