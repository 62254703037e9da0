// A colour well: a button showing a colour; a click opens its colour
// panel bound to this well, and every colour picked there is shown and
// reported at once.
//
// The panel (ANColorPanel) belongs to the window or controller whose
// wells share it: one non-modal colour dialog with alpha, bound to one of
// its wells at a time. Wells of different owners never see each other's
// colours.
#pragma once

#include <QColor>
#include <QColorDialog>
#include <QObject>
#include <QPointer>
#include <QPushButton>

class ANColorWell;

class ANColorPanel : public QObject {
    Q_OBJECT
public:
    explicit ANColorPanel(QObject* parent = nullptr);
    // Closes and deletes the dialog.
    ~ANColorPanel() override;

    // The dialog, made on first use.
    QColorDialog* dialog();
    // The dialog if it was made, else null.
    QColorDialog* existingDialog() const { return mDialog; }
    // The well the dialog edits now, null for none.
    ANColorWell* activeWell() const { return mActive; }
    // Binds the dialog to the well (showing its colour, reporting
    // nothing) and shows it.
    void activate(ANColorWell* well);
    // The well goes: the dialog edits no well until another is activated.
    void release(ANColorWell* well);

private:
    QPointer<QColorDialog> mDialog;
    QPointer<ANColorWell> mActive;
};

class ANColorWell : public QPushButton {
    Q_OBJECT
public:
    // The well opens `panel` (which must outlive it or be deleted first);
    // without one a click opens nothing.
    explicit ANColorWell(ANColorPanel* panel, QWidget* parent = nullptr);
    ~ANColorWell() override;

    int tag() const { return mTag; }
    void setTag(int tag) { mTag = tag; }
    QColor color() const { return mColor; }
    // Shows a colour without reporting it (and in the panel, when the
    // panel edits this well).
    void setColor(const QColor& color);
    ANColorPanel* colorPanel() const { return mPanel; }
    // Binds the panel to this well and shows it.
    void activate();

signals:
    void colorChosen(ANColorWell* well);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<ANColorPanel> mPanel;
    int mTag = 0;
    QColor mColor = Qt::white;
};
