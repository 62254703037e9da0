// The timeline controller: owns the root of the open document's sprite
// tree, the outline's expansion and selection state and the score view's
// sizing, and answers the tree queries (hierarchical indexes, parents,
// descendants) that the rest of the program asks.
//
// Still missing: the timeline window itself (outline view, score canvas,
// ruler, transport buttons, tool tips, loading window) and the commands
// that edit the tree or the timing (copy, paste, delete, insert and delete
// frames, sprite files). Until the window exists, the controller keeps the
// state those views would show, and the calls that only act on the views
// do nothing.
#pragma once

#include "Classes/Document/ANTimelineSink.h"
#include "Platform/Value.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

class ANCurveEditorSink;
class ANDocumentHost;
class ANInspectorSink;
class GVSprite;
class GVTreeNode;
class QDialog;
class QLabel;
class QProgressBar;

class GVSprites : public QObject, public ANTimelineSink {
    Q_OBJECT
public:
    // Ruler units.
    static constexpr int kRulerTicks = 0;
    static constexpr int kRulerSeconds = 1;
    // Height of one outline row in the score.
    static constexpr float kRowHeight = 20.0f;

    explicit GVSprites(ANDocumentHost* mainObj = nullptr, QObject* parent = nullptr);
    ~GVSprites() override;

    // Caches the inspector and curve editor of the application controller.
    void InitVariables();

    ANDocumentHost* mMainObj() const { return m_mMainObj; }
    ANInspectorSink* mInspectorObj() const { return m_mInspectorObj; }
    ANCurveEditorSink* mBeziersObj() const { return m_mBeziersObj; }

    // ---- the sprite tree
    GVTreeNode* mRootNode() const override { return m_mRootNode.get(); }
    // Takes the tree of a document (or none); the outline is reloaded.
    void setMRootNode(std::unique_ptr<GVTreeNode> root);
    // Builds the tree from its dictionary form, posts "LoadedNewDocument",
    // expands the groups stored as expanded and reloads the outline.
    // False (and no tree) when the dictionary cannot be built.
    bool LoadSpritesDict(const platform::Dict& dict) override;
    // The same for a document of an older object version: older sprite
    // dictionaries are upgraded by that version. Every sprite built
    // advances the loading window.
    bool LoadSpritesDict(const platform::Dict& dict, int objectVersion) override;
    // The tree dictionary of the root; nothing without a root.
    std::optional<platform::Dict> GetSpritesDict() const override;
    // On document close: clears the selection, posts "LoadedNewDocument"
    // without a root, drops the tree and reloads the outline.
    void ReleaseRootNode() override;

    // ---- tree queries: NestedIndexesOfItem, ParentOfIndexes, GetParent,
    // HierarchicalIndexOfSprite, SpriteOfHierarchicalIndex,
    // SpritesDescendentOfItem and CollectVisibleSprites come with
    // ANTimelineSink.

    // ---- selection (the outline's selected rows)
    // The selected sprites in the order they were selected.
    std::vector<GVSprite*> AllSelectedSpritesSortedBySelection() const override { return mSelectedSprites; }
    // The same without duplicates (there are none), in outline order.
    std::vector<GVSprite*> AllSelectedSprites() const;
    // Every selected sprite followed by its descendant sprites, once each.
    std::vector<GVSprite*> GetMultiSelectionSpritesWithUniqueSprite() const;
    // Selects one sprite (and shows its row), extending the selection or
    // not; null without extending clears the selection.
    void SelectSprite(GVSprite* sprite, bool byExtendingSelection) override;
    // Expands the folders that hold the sprites and selects them, in the
    // given order; an empty array changes nothing. The last sprite
    // selected becomes the current sprite.
    void SelectSprites(const std::vector<GVSprite*>& sprites, bool byExtendingSelection) override;
    void selectAll(QObject* sender = nullptr);

    // ---- outline state
    // Reloads the outline from the tree (drops expansion and selection of
    // nodes that are gone).
    void reloadData() override;
    int reloadCount() const { return mReloadCount; }
    // Visible rows: the root's children, and the children of expanded
    // groups, in outline order.
    int numberOfRows() const;
    // -1 when the item is not shown.
    int rowForItem(const GVTreeNode* item) const override;
    GVTreeNode* itemAtRow(int row) const;
    bool IsItemExpanded(const GVTreeNode* item) const;
    void ExpandItem(GVTreeNode* item) override;
    void CollapseItem(GVTreeNode* item) override;
    // Expands the item when it is marked expanded, recursively for its
    // children; sizes the score; an item directly under the root has its
    // sprites update their rows and become visible.
    void ExpandItems(GVTreeNode* item) override;
    // Every row from row to the last has its sprite redraw its score row.
    void RefreshRowsFromRow(int row) override;
    int lastRefreshedFromRow() const { return mLastRefreshedFromRow; }

    // What the outline was told to do with groups, oldest first; the
    // outline view replays it once it exists.
    struct OutlineChange {
        const GVTreeNode* item = nullptr;
        bool expanded = false;
    };
    const std::vector<OutlineChange>& outlineChanges() const { return mOutlineChanges; }
    void clearOutlineChanges() { mOutlineChanges.clear(); }

    // ---- score view
    // The score canvas height for the current number of rows.
    void SetScoreViewHeightForRows() override;
    float scoreViewHeight() const { return mScoreViewHeight; }
    // Asks the score for a redraw.
    void SetScoreViewNeedsDisplay() override;
    int scoreDisplayRequests() const { return mScoreDisplayRequests; }

    // 0 ticks, 1 seconds; anything else, or the units already set, is
    // ignored.
    void SetSpriteRulerUnits(int units);
    int mSpriteRulerUnits() const { return m_mSpriteRulerUnits; }

    // ---- window and play-back hooks (the window does not exist yet)
    void OpenSpritesWindow(QObject* sender = nullptr) override;
    void SetPlayInLoop(bool loop) override;
    void UpdateWithPlayAnimation() override;
    void UpdateWithStopAnimation() override;
    void UpdateWhenPlayingAnimation(int frame, bool updateScroll) override;
    void GoToTheBeginning(QObject* sender = nullptr);
    void GoToTheEnd(QObject* sender = nullptr);
    void GoFastRewindForward(float frames);
    // The loading window: application-modal while a document's tree is
    // built, so nothing else can be clicked; its Cancel button posts
    // "AbortLoadingDocument", which stops the build. Shown only when the
    // tree has at least one item ("Loading Object %d of %d").
    void ShowLoadingFileWindow(const platform::Dict& treeDict) override;
    void UpdateLoadingFileWindow();
    void CloseLoadingFileWindow() override;
    // Items of a tree: 1 per dictionary plus its "subItems", recursively.
    static int CountChildren(const platform::Array& items);
    QDialog* loadingFileWindow() const { return mLoadingFileWindow; }
    int mTotSpritesInFile() const { return m_mTotSpritesInFile; }
    int mCurrentSpriteIndexLoading() const { return m_mCurrentSpriteIndexLoading; }
    // True while the document controller builds a document's tree: tree
    // edits (delete, paste, drops) do nothing then.
    bool TreeEditsBlocked() const;
    void DeleteSelectedItems();
    void CopySprite();
    void PasteSprite(const QByteArray& data);
    // False: sprite files are not written yet.
    bool SaveSprite(GVSprite* sprite, const QString& toFile, bool includeTextures);

private:
    void appendVisibleRows(const GVTreeNode* node, std::vector<GVTreeNode*>& rows) const;
    std::vector<GVTreeNode*> visibleRows() const;
    void expandAncestors(const GVTreeNode* item);
    // ExpandItems for several items at once: the outline is walked, the
    // score sized and the rows placed once for all of them.
    void expandItemsOf(const std::vector<GVTreeNode*>& items);
    // Places every node of the subtrees in its row with one row index
    // built for all of them.
    void updateRowsOf(const std::vector<GVTreeNode*>& nodes, bool setVisible);
    void setExpanded(const GVTreeNode* item, bool expanded);
    void updateCurrentSprite();
    void deselectAll();

    ANDocumentHost* m_mMainObj = nullptr;
    ANInspectorSink* m_mInspectorObj = nullptr;
    ANCurveEditorSink* m_mBeziersObj = nullptr;
    std::unique_ptr<GVTreeNode> m_mRootNode;
    std::vector<GVSprite*> mSelectedSprites;
    std::set<const GVTreeNode*> mExpandedItems;
    std::vector<OutlineChange> mOutlineChanges;
    // While set, rowForItem answers from it: the row index of a batch of
    // row updates, which do not change the outline.
    const std::unordered_map<const GVTreeNode*, int>* mRowIndex = nullptr;
    int mReloadCount = 0;
    int mLastRefreshedFromRow = -1;
    float mScoreViewHeight = 0.0f;
    int mScoreDisplayRequests = 0;
    int m_mSpriteRulerUnits = kRulerTicks;
    QDialog* mLoadingFileWindow = nullptr;
    QLabel* mLoadingFileLabel = nullptr;
    QProgressBar* mLoadingFileBar = nullptr;
    int m_mTotSpritesInFile = 0;
    int m_mCurrentSpriteIndexLoading = 0;
};
