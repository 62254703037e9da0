// A node of the sprite tree: the root (no sprite) or one sprite, with the
// node's outline state (name, on/off, lock, expansion, check box) and, for
// a group, its children in outline order.
//
// The timeline owns the root; a node owns its children and its sprite,
// parents are plain back pointers. The tree's dictionary form is the
// document's "spritesDict": every node writes its own keys, a sprite node
// its "spriteDict", and a group its "subItems" (an empty array still makes
// a group).
//
// Loading a large tree takes a while, so the build reports each sprite it
// made to the caller's progress callback, which may stop it (answering
// false) or let a cancel button be handled meanwhile: the button posts
// "AbortLoadingDocument". Either way the build stops adding children at
// every level; the caller checks mAbortLoading() of the root afterwards.
// The build itself never processes events.
#pragma once

#include "Platform/Value.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class DrawPass;
class GVGLManager;
class ANDocumentHost;
class GVSprite;
class GVTreeNode;

// Told around every structural change of a tree it watches, so a view of
// the tree can move its rows instead of rebuilding them. Rows are child
// indexes of the parent, first to last inclusive.
class GVTreeObserver {
public:
    virtual ~GVTreeObserver() = default;
    virtual void treeWillInsert(GVTreeNode* parent, int first, int last) = 0;
    virtual void treeDidInsert() = 0;
    virtual void treeWillRemove(GVTreeNode* parent, int first, int last) = 0;
    virtual void treeDidRemove() = 0;
};

// The fade and volume factors of the cast being drawn. The stage view sets
// them before each frame, each drawn cast multiplies them by its own fade
// and volume, and a live node restores them after its subtree, so a
// folder's fade and volume apply to everything inside it.
extern float gGlobalFade;
extern float gGlobalVolume;

class GVTreeNode {
public:
    // The kind of a node without sprite.
    static constexpr int kRootKind = -2;
    // Deepest level a node may have (the root's children are level 0).
    // Deeper dictionaries are refused instead of exhausting the stack, and
    // structural edits that would go deeper are refused too, so no tree in
    // memory is deeper than one that may be loaded.
    static constexpr int kMaxHierarchyLevel = 255;
    // The object version of documents written now.
    static constexpr int kCurrentObjectVersion = 190000;
    // Answer of the index queries for "not there".
    static constexpr int NSNotFound = -1;

    using Children = std::vector<std::unique_ptr<GVTreeNode>>;

    // What a build reports while it runs.
    struct LoadOptions {
        // Called after each sprite is made (the loading window's bar);
        // answering false stops the build as a cancel does.
        std::function<bool()> spriteLoaded;
        // Set to a sentence when the whole build is refused.
        QString* error = nullptr;
        // The object version of the document being read (older sprite
        // dictionaries are upgraded by the sprite).
        int objectVersion = kCurrentObjectVersion;
    };

    // While one lives, a build of exactly that dictionary skips the cost
    // check (the caller has just made it).
    class BudgetCheckedScope {
    public:
        explicit BudgetCheckedScope(const platform::Dict* dict);
        ~BudgetCheckedScope();
        BudgetCheckedScope(const BudgetCheckedScope&) = delete;
        BudgetCheckedScope& operator=(const BudgetCheckedScope&) = delete;

    private:
        const platform::Dict* mPrevious;
    };

    // Builds a tree from its dictionary form. The result has no parent; it
    // is a root when the dictionary has no "kind". Null when the
    // dictionary describes a non-root node that has no usable sprite
    // dictionary, when the tree nests deeper than kMaxHierarchyLevel, or
    // when its tables and curves cost more than a document may
    // (ANDocumentBudget).
    static std::unique_ptr<GVTreeNode> TreeFromDictionary(const platform::Dict& dict, ANDocumentHost* mainObj);
    static std::unique_ptr<GVTreeNode> TreeFromDictionary(const platform::Dict& dict, ANDocumentHost* mainObj,
                                                          const LoadOptions& options);

    ~GVTreeNode();
    GVTreeNode(const GVTreeNode&) = delete;
    GVTreeNode& operator=(const GVTreeNode&) = delete;

    // A deep copy through the dictionary form, sprites included; null when
    // the copy cannot be built.
    std::unique_ptr<GVTreeNode> copy() const;
    std::unique_ptr<GVTreeNode> mutableCopy() const { return copy(); }

    // The node's own keys ("checkBoxEnabled", "onOff", "name", and for a
    // non-root "locked", "kind", "isItemExpanded").
    platform::Dict GetItemDict() const;
    // GetItemDict plus "spriteDict" (not for the root) and "subItems" (for
    // a group).
    platform::Dict GetDict() const;
    platform::Dict itemDict() const { return GetDict(); }

    // Structure. The inserting calls take ownership; they refuse (answer
    // false / null, logged) a node that would end deeper than
    // kMaxHierarchyLevel, and give nothing back in that case.
    // Appends when index is not below the number of children. Makes this
    // node a group when it was a leaf. InsertChildDict builds the subtree
    // from a non-root item dictionary (null for a root dictionary).
    bool InsertChild(std::unique_ptr<GVTreeNode> node, int atIndex);
    bool InsertChildren(std::vector<std::unique_ptr<GVTreeNode>> nodes, int atIndex);
    GVTreeNode* InsertChildDict(const platform::Dict& dict, int atIndex);
    // Detaches the child (its parent becomes null) and hands it back; null
    // when it is not a child.
    std::unique_ptr<GVTreeNode> RemoveChild(const GVTreeNode* node);
    // Sets the parent pointer and recomputes levels and roots down the
    // subtree. Ownership is not moved: use InsertChild / RemoveChild.
    void setParent(GVTreeNode* node);
    void SetRootParent();

    // Accessors.
    GVTreeNode* parent() const { return m_parent; }
    // Null for a node that is not a group.
    const Children* children() const { return m_children.get(); }
    GVTreeNode* mRootNode() const { return m_mRootNode; }
    GVTreeNode* mRootParent() const { return m_mRootParent; }
    int mHierarchyLevel() const { return m_mHierarchyLevel; }
    bool mAbortLoading() const { return m_mAbortLoading; }
    ANDocumentHost* mMainObj() const { return m_mMainObj; }
    void setMMainObj(ANDocumentHost* mainObj) { m_mMainObj = mainObj; }
    GVGLManager* mDocObj() const { return m_mDocObj; }
    GVSprite* mSpriteOfItem() const { return m_mSpriteOfItem.get(); }
    int kind() const { return m_mSpriteKind; }
    int mSpriteKind() const { return m_mSpriteKind; }
    void SetKind(int kind);
    bool mIsFolder() const { return m_mIsFolder; }
    bool mIsRoot() const { return m_mIsRoot; }
    // Null when the node has no name.
    const QString& name() const { return m_name; }
    void SetName(const QString& name);
    bool onOff() const { return m_onOff; }
    void SetOnOff(bool onOff);
    bool locked() const { return m_locked; }
    void SetLocked(bool locked) { m_locked = locked; }
    bool checkBoxEnabled() const { return m_checkBoxEnabled; }
    void SetCheckBoxOnOffEnabled(bool enabled);
    // The expansion state written to the dictionary; the timeline keeps it
    // in step with its outline.
    bool isItemExpanded() const { return m_isItemExpanded; }
    void setIsItemExpanded(bool expanded) { m_isItemExpanded = expanded; }
    bool isLeaf() const { return !m_children; }
    bool isGroup() const { return static_cast<bool>(m_children); }

    // The observer of the tree this node heads (set on a root); changes
    // anywhere below it are reported to it.
    void setTreeObserver(GVTreeObserver* observer) { m_treeObserver = observer; }
    GVTreeObserver* treeObserver() const { return m_treeObserver; }

    // Stops the media of the node's sprite and of every sprite below it.
    void SetMediaOff();

    // Draws the subtree for a global frame: every switched-on node whose
    // sprite is live at the frame places its cast, and its children play
    // only when it drew. The tree's play is part of `pass`.
    void Play(int frame, DrawPass& pass);
    // Asks for what playing the members after member `i` will read, a few
    // members ahead, in steps that each follow pointers the step before
    // asked for.
    void PrefetchMembersAfter(size_t i) const;

    // Queries.
    GVTreeNode* childAtIndex(int index) const;
    // -1 for a node that is not a group.
    int numberOfChildren() const;
    // Nodes compare by identity, so both answer the same; NSNotFound when
    // missing or without children.
    int indexOfChild(const GVTreeNode* node) const;
    int indexOfChildIdenticalTo(const GVTreeNode* node) const;
    // True when this is the node or lies below it.
    bool isDescendantOfNode(const GVTreeNode* node) const;
    bool isDescendantOfNodeInArray(const std::vector<GVTreeNode*>& nodes) const;
    // Appends every descendant, depth first, in pre-order.
    void childrenAndGrandchildren(std::vector<GVTreeNode*>& into) const;
    // This node and its ancestors, nearest first, ending below the root.
    std::vector<GVTreeNode*> Family() const;
    // The sprites of those nodes.
    std::vector<GVSprite*> SpritesFamily() const;
    // The ancestor (or this node) whose parent is maxParent; the top-level
    // ancestor when maxParent is not met; this node for null.
    GVTreeNode* ChildOfMaxParent(const GVTreeNode* maxParent);
    // The enclosing group's sprite (null directly below the root).
    GVSprite* SpriteParentOfSprite(GVSprite* ignored = nullptr) const;
    GVSprite* SpriteAlignedWithSprite(GVSprite* ignored = nullptr) const { return mSpriteOfItem(); }
    // The smallest set of subtree roots covering the nodes, in the order
    // they are reached.
    static std::vector<GVTreeNode*> minimumNodeCoverFromNodesInArray(const std::vector<GVTreeNode*>& nodes);
    // The sprite, then recursively each child whose span touches the
    // sprite's span (with the child's own visible children).
    std::vector<GVSprite*> AllChildrenSpritesVisibleWithinSprite(GVSprite* sprite) const;
    // The sprites of the direct children starting inside the sprite's span
    // (whole frames, both ends included).
    std::vector<GVSprite*> ChildrenOfSpriteInLiveRange(GVSprite* sprite) const;

    // Forwards to the sprite's score bar.
    void SpritesSetSpriteNameFieldScale();
    void SpritesSetNameField(const QString& name);
    void SpritesSetIsVisible(bool visible);
    void SpritesSetSelected(bool selected);
    void SpritesSetCanDraw(bool canDraw);
    void SpritesUpdateRow();

    // Debugging aid: logs the names of the subtree, indented by level.
    void PrintRetainCount() const;

    // A child item whose cast class this program cannot build (written by
    // a version with more kinds of objects). It is kept verbatim, with its
    // place among the children of the file, is neither drawn nor listed,
    // and is written back unchanged.
    struct UnavailableItem {
        // Its place among the items of the file, and the built siblings it
        // stood between (null: none), compared by identity only: it goes
        // back before the next one while that is still a child, else after
        // the previous one, else at its place.
        int index = 0;
        const GVTreeNode* after = nullptr;
        const GVTreeNode* before = nullptr;
        platform::Dict dict;
    };
    const std::vector<UnavailableItem>& unavailableItems() const { return m_unavailableItems; }
    bool mHasUnavailableItems() const { return !m_unavailableItems.empty(); }
    // Kept items here and in the whole subtree.
    int UnavailableItemCount() const;

private:
    struct BuildContext;

    GVTreeNode(GVTreeNode* parent, ANDocumentHost* mainObj);
    // Builds a node and its subtree from a stored dictionary.
    // topLevel is the level of a node built without parent.
    static std::unique_ptr<GVTreeNode> initFromDictionary(const platform::Dict& dict, GVTreeNode* parent,
                                                          ANDocumentHost* mainObj, BuildContext& context, int topLevel);
    static std::unique_ptr<GVTreeNode> build(const platform::Dict& dict, ANDocumentHost* mainObj, int topLevel,
                                             const LoadOptions& options);
    void AbortLoadingDocument() { m_mAbortLoading = true; }
    // Levels below this node (0 for a leaf or an empty group).
    int SubtreeHeight() const;
    bool AcceptsSubtree(const GVTreeNode* node) const;
    // The observer of the topmost ancestor, or null.
    GVTreeObserver* observerOfTree() const;

    ANDocumentHost* m_mMainObj = nullptr;
    GVGLManager* m_mDocObj = nullptr;
    bool m_mAbortLoading = false;
    bool m_mObservesAbort = false;
    GVTreeNode* m_parent = nullptr;
    std::unique_ptr<Children> m_children;
    std::unique_ptr<GVSprite> m_mSpriteOfItem;
    GVTreeNode* m_mRootParent = nullptr;
    GVTreeNode* m_mRootNode = nullptr;
    int m_mSpriteKind = kRootKind;
    bool m_mIsFolder = false;
    bool m_mIsRoot = true;
    int m_mHierarchyLevel = 0;
    bool m_onOff = true;
    bool m_locked = false;
    QString m_name;
    bool m_isItemExpanded = true;
    bool m_checkBoxEnabled = true;
    GVTreeObserver* m_treeObserver = nullptr;
    std::vector<UnavailableItem> m_unavailableItems;
};
