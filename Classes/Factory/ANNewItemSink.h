// What the object factory needs of the timeline: inserting a new item
// dictionary into the sprite tree (which creates the sprite and its cast
// and registers the undo of the addition), expanding and collapsing an
// item's row, and the duration new sprites get.
//
// The timeline controller implements it; tests insert into a tree of
// their own. A null sink makes the factory's commands answer null.
#pragma once

#include "Platform/Value.h"

#include <QByteArray>

class GVTreeNode;
class QObject;

class ANNewItemSink {
public:
    virtual ~ANNewItemSink() = default;

    // Inserts next to the selection (or at the drop place); the new item
    // or null when the tree refused it.
    virtual GVTreeNode* AddNewDataToSelection(const platform::Dict& itemDict) = 0;
    // Inserts into a folder at the index (below 0 or past the end:
    // appended); a parent that is no folder behaves as
    // AddNewDataToSelection.
    virtual GVTreeNode* AddNewItemWithDict(const platform::Dict& itemDict, GVTreeNode* toParent, int index) = 0;
    // The outline row of the item (the root's when null).
    virtual void expandItem(GVTreeNode* item) = 0;
    virtual void collapseItem(GVTreeNode* item) = 0;
    // Frames a new sprite lasts: 800, or 720 while the ruler shows
    // seconds.
    virtual int NewSpriteDuration() const = 0;

    // ---- what file drops and imports need beyond insertion (a sink
    // without them refuses sprite files and leaves layers ungrouped)
    // Pastes archived sprite data; the last pasted item or null.
    virtual GVTreeNode* PasteSprite(const QByteArray& data)
    {
        (void)data;
        return nullptr;
    }
    // Groups the selected sprites into a new folder, which becomes the
    // current sprite.
    virtual void ChooseGroupSprites(QObject* sender) { (void)sender; }
};
