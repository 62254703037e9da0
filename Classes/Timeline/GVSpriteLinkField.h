// A text field of the inspector that names the sprite an object follows
// and takes an outline row dragged onto it: the drag carries the sprite-link
// payload, and a drop links the object to the dragged sprite. The kinds of
// field (camera, light, counter, positions) say which current sprite they
// accept and what a drop links.
#pragma once

#include <QLineEdit>

#include <functional>

class GVSprite;
class GVSprites;
class QMimeData;

class GVSpriteLinkField : public QLineEdit {
    Q_OBJECT
public:
    static const QString kSpriteLinkPboardType;

    explicit GVSpriteLinkField(QWidget* parent = nullptr);

    // What the field links (the inspector's control tag).
    int tag() const { return mTag; }
    void setTag(int tag) { mTag = tag; }
    // The timeline that reads the payload; the shared host's when unset.
    void setTimeline(GVSprites* timeline) { mTimeline = timeline; }
    GVSprites* timeline() const;

    // A link drag is over the field.
    bool highlight() const { return mHighlight; }
    // Whether a link drag may enter and be dropped now.
    bool acceptsDrag() const;
    // The drop itself; false changes nothing.
    bool performDragOperation(const QMimeData* data);

protected:
    // The current sprite is of the field's kind and its own conditions
    // hold (beyond a current sprite and no modal window).
    virtual bool acceptsCurrentSprite(GVSprite* current) const = 0;
    // Links the object(s) to the dragged sprite; answers whether anything
    // was linked.
    virtual bool linkTo(GVSprite* dragged) = 0;

    // The selected sprites linked to `dragged` one by one with undo; the
    // step is named `one` or `several` after the count. Undo restores the
    // cast keys given, or the whole sprites without keys. False when
    // nothing was linked (and nothing registered).
    bool linkSelected(GVSprite* dragged, const std::function<bool(GVSprite*)>& link, const QString& one,
                      const QString& several, const QStringList& castKeys = {});

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHighlight(bool on);

    int mTag = 0;
    bool mHighlight = false;
    GVSprites* mTimeline = nullptr;
};
