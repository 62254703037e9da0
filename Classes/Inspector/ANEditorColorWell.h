// The text editor's colour well: a small button filled with its colour. A
// click toggles whether it is active; the active well is the one the
// editor's colour panel drives (ANTextEditorTextView::changeColor). The
// stage's wells share one panel outside any window, which a modal run
// would block; this one works with the panel of the editor's window.
#pragma once

#include <QColor>
#include <QToolButton>

class ANEditorColorWell : public QToolButton {
    Q_OBJECT
public:
    explicit ANEditorColorWell(QWidget* parent = nullptr);

    QColor color() const { return mColor; }
    // Sets the colour; colorChanged only for a new colour.
    void setColor(const QColor& color);
    bool isActive() const { return isChecked(); }
    void activate(bool active) { setChecked(active); }
    void deactivate() { setChecked(false); }

signals:
    // The well took a colour from the panel (its action).
    void colorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor mColor = Qt::black;
};
