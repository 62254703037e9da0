// The high-resolution movie field of the texture options window: the path
// of the movie an export shows in place of the slot's own movie. A path
// is typed, or one movie file is dropped on the field; either way the
// window writes it to the faces in editing as one undo step.
#pragma once

#include <QLineEdit>

class ANTexturesOptions;

class ANFieldHRMovie : public QLineEdit {
    Q_OBJECT
public:
    ANFieldHRMovie(ANTexturesOptions* controller, QWidget* parent = nullptr);

    // Whether a drag carrying `data` may be dropped: exactly one movie
    // file, while the field is editable (an unlocked current sprite, no
    // export, no modal window). The movie's path, or empty.
    QString AcceptedMovie(const class QMimeData* data) const;
    bool highlight() const { return mHighlight; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool Refuses() const;
    void SetHighlight(bool on);

    ANTexturesOptions* mController = nullptr;
    bool mHighlight = false;
};
