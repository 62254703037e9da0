// A colour well: a button showing a colour; a click opens the colour panel
// (one shared, non-modal panel with alpha) bound to this well, and every
// colour picked there is shown and reported at once.
#pragma once

#include <QColor>
#include <QPushButton>

class QColorDialog;

class ANColorWell : public QPushButton {
    Q_OBJECT
public:
    explicit ANColorWell(QWidget* parent = nullptr);
    ~ANColorWell() override;

    int tag() const { return mTag; }
    void setTag(int tag) { mTag = tag; }
    QColor color() const { return mColor; }
    // Shows a colour without reporting it.
    void setColor(const QColor& color);
    // The shared panel, made on first use.
    static QColorDialog* colorPanel();
    // The well the panel edits now, null for none.
    static ANColorWell* activeWell();
    // Binds the panel to this well and shows it.
    void activate();

signals:
    void colorChosen(ANColorWell* well);

private:
    int mTag = 0;
    QColor mColor = Qt::white;
};
