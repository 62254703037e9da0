// The floating tooltips of a dragged bar (start, end, duration) and of
// frames being inserted by dragging (before, after, insertion point and
// count), and the snap lines at the dragged bar's edges: frameless tool
// windows above everything.
#pragma once

#include <QLabel>
#include <QWidget>

#include <vector>

class GVSpriteToolTipWindow : public QWidget {
    Q_OBJECT
public:
    // Three fields for the bar tooltip; eight for the insert-frames one
    // (before start, end, duration; after start, end, duration; insertion
    // point; inserted).
    explicit GVSpriteToolTipWindow(int fields, QWidget* parent = nullptr);
    void setFieldText(int field, const QString& text);
    QString fieldText(int field) const;
    // The label of a field, null outside 0 .. fieldCount() - 1.
    QLabel* field(int field) const
    {
        return field >= 0 && field < fieldCount() ? mFields[static_cast<size_t>(field)] : nullptr;
    }
    int fieldCount() const { return static_cast<int>(mFields.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QLabel*> mFields;
};

class GVSnapLineWindow : public QWidget {
    Q_OBJECT
public:
    explicit GVSnapLineWindow(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
