// The stage tab's picture well of the stage background: a picture or
// movie file dropped on it, or a picture pasted into it, becomes the
// background's map; Delete takes the map away, a double click opens the
// background's options, and Tab moves on to the duration field (Shift-Tab
// back to the stage height field) while there is a map.
#pragma once

#include <QLabel>
#include <QPointer>

class ANBackground;
class ANDocumentHost;
class GVInspector;
class QMimeData;

class GVBackgroundImageView : public QLabel {
    Q_OBJECT
public:
    explicit GVBackgroundImageView(GVInspector* inspector, QWidget* parent = nullptr);

    ANDocumentHost* mMainObj() const;
    // A usable drag hovers over the well.
    bool highlight() const { return mHighlight; }
    // Where Tab and Shift-Tab go.
    void setAnimationDurationField(QWidget* field) { mAnimationDurationField = field; }
    QWidget* animationDurationField() const { return mAnimationDurationField; }
    void setStageSizeHeightField(QWidget* field) { mStageSizeHeightField = field; }
    QWidget* stageSizeHeightField() const { return mStageSizeHeightField; }

    // A single picture or movie file, while no export runs and no modal
    // window is up.
    bool acceptsDrag(const QMimeData* data) const;
    // The file becomes the background's map; false changes nothing.
    bool performDragOperation(const QMimeData* data);
    // A picture on the clipboard is written into the document's folder and
    // becomes the background's map.
    void paste();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ANBackground* background() const;
    bool hasMap() const;
    // The map a file brought into the document; the stage tab shows it.
    bool SetMap(const QString& path);
    void setHighlight(bool on);

    GVInspector* mInspector;
    QPointer<QWidget> mAnimationDurationField;
    QPointer<QWidget> mStageSizeHeightField;
    bool mHighlight = false;
};
