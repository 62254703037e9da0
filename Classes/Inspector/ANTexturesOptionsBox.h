// The lower pane of the texture options window: a click on it, beside its
// controls, ends the editing in the window and takes the focus from the
// field that had it, so a half-typed value is committed.
#pragma once

#include <QFrame>

class ANTexturesOptionsBox : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
