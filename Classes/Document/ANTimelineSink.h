// What the document model asks of the timeline controller, which owns the
// open document's sprite tree, the selection and the outline and score
// that show them. The timeline controller (GVSprites) implements it; the
// document controller, sprites, casts and the undo registrar reach it
// through their main object's oSpritesObj().
//
// The queries that only walk the tree from its root are answered here,
// once, from mRootNode().
#pragma once

#include "Platform/Value.h"

#include <optional>
#include <variant>
#include <vector>

class GVSprite;
class GVTreeNode;
class QObject;

// The timeline's current sprite, null when none.
extern GVSprite* gSpritesSelectedSprite;

class ANTimelineSink {
public:
    virtual ~ANTimelineSink() = default;

    // The camera filming the current frame: none, one, or several.
    struct MultipleCameras {
        bool operator==(const MultipleCameras&) const = default;
    };
    using FirstCamera = std::variant<std::monostate, GVSprite*, MultipleCameras>;

    // ---- the sprite tree
    virtual GVTreeNode* mRootNode() const = 0;
    // Builds the tree from its dictionary form (of an older object version
    // when given), posts "LoadedNewDocument" and shows it. False (and no
    // tree) when the dictionary cannot be built.
    virtual bool LoadSpritesDict(const platform::Dict& dict) = 0;
    virtual bool LoadSpritesDict(const platform::Dict& dict, int objectVersion) = 0;
    // The tree dictionary of the root; nothing without a root.
    virtual std::optional<platform::Dict> GetSpritesDict() const = 0;
    // On document close: clears the selection, posts "LoadedNewDocument"
    // without a root and drops the tree.
    virtual void ReleaseRootNode() = 0;

    // ---- selection
    virtual std::vector<GVSprite*> AllSelectedSpritesSortedBySelection() const = 0;
    // Null without extending clears the selection.
    virtual void SelectSprite(GVSprite* sprite, bool byExtendingSelection) = 0;
    virtual void SelectSprites(const std::vector<GVSprite*>& sprites, bool byExtendingSelection) = 0;

    // ---- outline and score
    virtual void reloadData() = 0;
    // -1 when the item is not shown.
    virtual int rowForItem(const GVTreeNode* item) const = 0;
    virtual void ExpandItem(GVTreeNode* item) = 0;
    virtual void CollapseItem(GVTreeNode* item) = 0;
    virtual void ExpandItems(GVTreeNode* item) = 0;
    virtual void RefreshRowsFromRow(int row) = 0;
    virtual void SetScoreViewHeightForRows() = 0;
    virtual void SetScoreViewNeedsDisplay() = 0;
    // The score's key-frame markers again, after the current sprite's keys
    // changed.
    virtual void RefreshKeyFramesMarkersInRulerView() {}

    // ---- window, play-back and loading
    virtual void OpenSpritesWindow(QObject* sender) = 0;
    // The timeline's own window (a host without one: never shown).
    virtual bool isWindowVisible() const { return false; }
    virtual void CloseSpritesWindow() {}
    virtual void SetPlayInLoop(bool loop) = 0;
    virtual void UpdateWithPlayAnimation() = 0;
    virtual void UpdateWithStopAnimation() = 0;
    virtual void UpdateWhenPlayingAnimation(int frame, bool updateScroll) = 0;
    // The loading window around a document's tree build.
    virtual void ShowLoadingFileWindow(const platform::Dict& treeDict) = 0;
    virtual void CloseLoadingFileWindow() = 0;

    // ---- tree and timing commands a chart uses. The timeline controller's
    // own register their undo steps and redraw the score; these defaults
    // (a host without a timeline) act on the tree and the document
    // directly.
    // The document's end time in frames (the default sets nothing: the
    // timeline owns the end marker).
    virtual void SetEndTime(float frames);
    // Deletes the item with its sprite; the casts that follow or own the
    // sprite are told first (RemoveAllLinksToMe).
    virtual void DeleteItem(GVTreeNode* item);
    // Switches a sprite's tree item on or off.
    virtual void SetSprite(GVSprite* sprite, bool onOff);
    virtual bool IsItemExpanded(const GVTreeNode* item) const;
    // The camera sprite playing at the document's play head. The timeline
    // controller alerts the user when several play (and lets them select
    // the last); this default answers several without asking.
    virtual FirstCamera GetFirstCameraSprite();

    // ---- tree queries, answered from mRootNode()
    // The index of each ancestor in its parent from the root down to the
    // node itself; empty for the root, null item or a node of another tree.
    platform::Array NestedIndexesOfItem(const GVTreeNode* item) const;
    // The same for many items at once, each parent's children looked up
    // once: for records of large selections.
    std::vector<platform::Array> NestedIndexesOfItems(const std::vector<const GVTreeNode*>& items) const;
    // The item reached from the root through all indexes but the last (the
    // root for a one-element array); null for an empty array or a path
    // that leads nowhere.
    GVTreeNode* ParentOfIndexes(const platform::Array& indexes) const;
    // Hands out the parent and its child at the last index and answers
    // that index; -1 (and nulls) when the array is empty or the parent or
    // child is missing.
    int GetParent(GVTreeNode** parent, GVTreeNode** andChild, const platform::Array& fromIndexes) const;
    // The sprite's hierarchical index (the nested indexes of its item).
    platform::Array HierarchicalIndexOfSprite(const GVSprite* sprite) const;
    // The sprite at a hierarchical index; null for an empty index or one
    // that leads nowhere.
    GVSprite* SpriteOfHierarchicalIndex(const platform::Array& indexes) const;
    // The sprites at many hierarchical indexes (each an array in paths),
    // one per path in its order, null where SpriteOfHierarchicalIndex
    // answers null: a command on thousands of sprites walks from the root
    // fetched once, without a call per level.
    std::vector<GVSprite*> SpritesOfHierarchicalIndexes(const platform::Array& paths) const;
    // The root's children (none without a root).
    std::vector<GVTreeNode*> ChildrenOfRootNode() const;
    // The sprites of the items, in their order; items without a sprite
    // are skipped.
    std::vector<GVSprite*> SpritesFromItems(const std::vector<GVTreeNode*>& items) const;
    // The sprite of the node followed by the sprites below it, depth first.
    std::vector<GVSprite*> SpritesDescendentOfItem(const GVTreeNode* item) const;
    // The walk of SpritesDescendentOfItem: appends the item's sprite and
    // those below it, depth first in child order.
    void GetSpritesDescendentOfItem(const GVTreeNode* item, std::vector<GVSprite*>& spritesArray) const;
    // SpritesDescendentOfItem of the sprite's item; nothing for null.
    std::vector<GVSprite*> MeAndMyDescendentSprites(const GVSprite* sprite) const;
    // The sprites of the direct children of the sprite's item.
    std::vector<GVSprite*> SpritesChildrenOfSprite(const GVSprite* sprite) const;
    // All sprites of switched-on items, depth first from the root.
    std::vector<GVSprite*> CollectVisibleSprites() const;
    // The walk of CollectVisibleSprites: appends the sprites of the item
    // and of the items below it, depth first; a switched-off item (the
    // root excepted) adds nothing and hides its whole subtree.
    void AddVisibleSpriteTo(std::vector<GVSprite*>& array, const GVTreeNode* fromItem) const;
    // The camera sprites whose range holds the frame, in tree order; a
    // switched-off item hides its whole subtree.
    std::vector<GVSprite*> CameraSpritesPlayingAt(int frame) const;

protected:
    // Whether the item is a node of the tree below mRootNode().
    bool belongsToTree(const GVTreeNode* item) const;
};
