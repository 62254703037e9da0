// The outline's cell: an icon in a 25-point column before the text, a
// separator under every row, the text inset by 3 points top and bottom.
// For the on/off column it draws a mini check box, enabled only when the
// node's check box is.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStyledItemDelegate>

class QStyle;

class GVIconCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kIconColumnWidth = 25;
    static constexpr int kRowHeight = 20;

    explicit GVIconCell(QObject* parent = nullptr);

    // Shift of icon and text to the right.
    void setIndent(int indent) { mIndent = indent; }
    int indent() const { return mIndent; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    static constexpr int kCheckBoxMargin = 2;
    // The on/off column's check box, drawn once per state.
    const QImage& checkBoxImage(bool on, bool enabled, qreal dpr) const;

    // The name as drawn in a column of the given width, kept per name for
    // the font it was measured in.
    QString elided(const QString& text, int width, const QFont& font, int dpi, const QFontMetrics& metrics) const;
    static constexpr qsizetype kElidedCacheSize = 4096;
    struct Elided {
        int width = 0;
        QString text;
    };

    int mIndent = 0;
    mutable QHash<QString, Elided> mElided;
    mutable QFont mElidedFont;
    mutable int mElidedDpi = 0;
    mutable QImage mCheckBoxes[4];
    mutable const QStyle* mCheckBoxStyle = nullptr;
    mutable qreal mCheckBoxRatio = 0.0;
};
