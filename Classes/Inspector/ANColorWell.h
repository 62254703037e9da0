// A colour well: a small button filled with its colour. A click toggles
// whether it is active; the active well is the one the colour panel
// drives (see ANTextEditorTextView::changeColor).
#pragma once

#include <QColor>
#include <QToolButton>

class ANColorWell : public QToolButton {
    Q_OBJECT
public:
    explicit ANColorWell(QWidget* parent = nullptr);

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
