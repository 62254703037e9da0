// The timeline's item commands: placing new items, duplicating, deleting,
// grouping and switching items, each one undo step.
#include "Classes/Timeline/GVSprites.h"
#include "Platform/NumericConversion.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/UndoManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_set>

namespace {


// Null without a document host or when the host has no undo object, so each caller tests the
// result before it registers anything.
ANUndo* undoOf(ANDocumentHost* main)
{
    return main ? main->mANUndoObj() : nullptr;
}

// Renames the current step of the shared undo manager and does nothing when there is none. The
// commands call it after their registrations, because a registration can carry a name of its own.
void nameStep(const QString& name)
{
    if (platform::UndoManager* m = ANUndo::sharedUndoManager())
        m->setActionName(name);
}

// The walk starts at the parent, so a node that is itself in the set does not count as its own
// ancestor. A null node gives false.
bool hasAncestorIn(const GVTreeNode* node, const std::unordered_set<const GVTreeNode*>& set)
{
    for (const GVTreeNode* p = node ? node->parent() : nullptr; p; p = p->parent())
        if (set.count(p))
            return true;
    return false;
}

// The sprite must not be null. One without a tree item counts as locked, so code that has passed
// this test may use mItem() without checking it again.
bool isLocked(const GVSprite* sprite)
{
    return !sprite->mItem() || sprite->mItem()->locked() || sprite->GetLocked();
}

} // namespace

int GVSprites::NewSpriteDuration() const
{
    return DefaultSpriteDuration;
}

// Needed after rows are added, removed or moved. The outline data is reloaded first, since the row
// refresh and the score view's height depend on the rows as they now stand. A negative row is
// taken as 0, so a row lookup that found nothing refreshes from the top.
void GVSprites::rowRefresh(int fromRow)
{
    reloadData();
    RefreshRowsFromRow(std::max(fromRow, 0));
    SetScoreViewHeightForRows();
    SetScoreViewNeedsDisplay();
}

std::vector<GVSprite*> GVSprites::GetMultiSelectionSpritesWithoutAncestors() const
{
    // A child selected before its group would otherwise be taken twice.
    std::unordered_set<const GVTreeNode*> selected;
    // The whole set is built before any sprite is tested against it, so the result does not depend
    // on whether the group or its child was selected first.
    for (GVSprite* s : SelectedSprites)
        if (s && s->mItem())
            selected.insert(s->mItem());
    std::vector<GVSprite*> out;
    std::unordered_set<const GVSprite*> seen;
    // The result keeps the order of selection, not that of the outline, and a sprite listed twice
    // comes out once.
    for (GVSprite* s : SelectedSprites) {
        if (!s || !s->mItem() || hasAncestorIn(s->mItem(), selected) || !seen.insert(s).second)
            continue;
        out.push_back(s);
    }
    return out;
}

// Picks the place in a fixed order: a drop in progress, then the batch's anchor, then the last
// selected node, then the end of the root. It only computes the place; insertItemDict does the
// insertion and refuses the null parent that comes out when there is no root.
void GVSprites::placeForNewItem(int kind, GVTreeNode** parent, int* index) const
{
    GVTreeNode* root = m_mRootNode.get();
    // Set by outlineViewAcceptDrop just around the paste or import, so items made during a drop
    // land where the user let go. The kind plays no part here, so a camera gets the same place.
    if (DropParentItem) {
        *parent = DropParentItem;
        *index = DropChildIndex;
        return;
    }
    GVTreeNode* anchor = nullptr;
    // During a batch the anchor is remembered instead of being read from the selection for each
    // new item.
    if (mBatchInsert && mBatchAnchorKnown) {
        anchor = mBatchAnchor;
    } else {
        const std::vector<GVTreeNode*> nodes = selectedNodes();
        anchor = nodes.empty() ? nullptr : nodes.back();
    }
    const bool camera = kind == GVSprite::kKindCamera;
    // A node with no parent has no siblings to stand among, so the item goes to the end of the
    // root.
    if (!anchor || !anchor->parent()) {
        *parent = root;
        *index = root ? root->numberOfChildren() : 0;
        return;
    }
    // Only an open group takes the item inside: a camera first, anything else last. A closed group
    // is treated like a plain row and the item goes beside it, where it can be seen.
    if (anchor->isGroup() && IsItemExpanded(anchor)) {
        *parent = anchor;
        *index = camera ? 0 : anchor->numberOfChildren();
        return;
    }
    GVTreeNode* siblings = anchor->parent();
    *parent = siblings;
    // The remembered index is trusted only if it is in range and the anchor still stands there;
    // otherwise the siblings are searched. With the anchor at 4, a camera goes in at 4 and the
    // remembered index becomes 5, while another item goes in at 5 and the index stays 4.
    int at = -1;
    if (mBatchInsert && mBatchAnchorKnown && mBatchAnchorIndex >= 0
        && mBatchAnchorIndex < siblings->numberOfChildren() && siblings->childAtIndex(mBatchAnchorIndex) == anchor)
        at = mBatchAnchorIndex;
    else
        at = siblings->indexOfChildIdenticalTo(anchor);
    *index = camera ? at : at + 1;
    // A camera goes in before the anchor, which moves down one place.
    if (mBatchInsert && mBatchAnchorKnown)
        mBatchAnchorIndex = camera && at >= 0 ? at + 1 : at;
}

// The common insertion step behind adding, duplicating and grouping. It neither refreshes the rows
// nor registers an undo, so the caller must do both, and can finish setting up the node first.
// Null means that nothing was inserted.
GVTreeNode* GVSprites::insertItemDict(const platform::Dict& itemDict, GVTreeNode* parent, int index,
                                      int objectVersion)
{
    if (!parent || !itemDict.count(QStringLiteral("kind")))
        return nullptr;
    GVTreeNode::LoadOptions options;
    options.objectVersion = objectVersion;
    std::unique_ptr<GVTreeNode> built = GVTreeNode::TreeFromDictionary(itemDict, m_mMainObj, options);
    // A dictionary that describes a root is refused, since a tree has one root and it cannot be a
    // child. The built tree is freed on return.
    if (!built || built->mIsRoot())
        return nullptr;
    // The plain pointer is taken before ownership moves to the parent, because built is empty
    // after the move.
    GVTreeNode* node = built.get();
    if (!parent->InsertChild(std::move(built), index))
        return nullptr;
    // The node and the sprites below it are marked visible, whatever the dictionary had stored for
    // them.
    node->SpritesSetIsVisible(true);
    for (GVSprite* s : SpritesDescendentOfItem(node))
        s->SetIsVisible(true);
    return node;
}

GVTreeNode* GVSprites::AddNewDataToSelection(const platform::Dict& itemDict)
{
    return AddNewDataToSelection(itemDict, GVTreeNode::kCurrentObjectVersion);
}

GVTreeNode* GVSprites::AddNewDataToSelection(const platform::Dict& itemDict, int objectVersion)
{
    // Checked before a place is looked for, because placeForNewItem may change the remembered
    // batch index.
    if (!m_mRootNode || platform::isPlayer() || TreeEditsBlocked())
        return nullptr;
    GVTreeNode* parent = nullptr;
    int index = 0;
    placeForNewItem(platform::dictGet(itemDict, QStringLiteral("kind")).intValue(), &parent, &index);
    GVTreeNode* node = insertItemDict(itemDict, parent, index, objectVersion);
    // In a batch the node is returned without a row refresh or an undo record; whoever runs the
    // batch has to see to both.
    if (!node || mBatchInsert)
        return node;
    rowRefresh(rowForItem(node));
    if (ANUndo* undo = undoOf(m_mMainObj))
        undo->RegisterUndoAddItem(node, QString());
    return node;
}

GVTreeNode* GVSprites::AddNewItemWithDict(const platform::Dict& itemDict, GVTreeNode* toParent, int index)
{
    // A parent that is null, not a group or not in this tree makes the call fall back to the
    // selection's place, and the index is then ignored.
    if (!toParent || !toParent->isGroup() || !belongsToTree(toParent))
        return AddNewDataToSelection(itemDict);
    if (platform::isPlayer() || TreeEditsBlocked())
        return nullptr;
    // An index out of range appends: with 3 children, both -1 and 7 become 3.
    const int count = toParent->numberOfChildren();
    if (index < 0 || index > count)
        index = count;
    GVTreeNode* node = insertItemDict(itemDict, toParent, index);
    if (!node || mBatchInsert)
        return node;
    rowRefresh(rowForItem(node));
    if (ANUndo* undo = undoOf(m_mMainObj))
        undo->RegisterUndoAddItem(node, QString());
    return node;
}

// ---- duplicate ---------------------------------------------------------------

GVSprite* GVSprites::DuplicateSingleSprite(GVSprite* sprite)
{
    if (!sprite || !sprite->mItem() || !sprite->mItem()->parent())
        return nullptr;
    GVTreeNode* source = sprite->mItem();
    GVTreeNode* parent = source->parent();
    // Read from the source before the insertion and given to the copy below, so both start at the
    // same frame.
    const int start = platform::clampToInt(sprite->start());
    GVTreeNode* node = insertItemDict(source->GetDict(), parent, parent->indexOfChildIdenticalTo(source) + 1);
    if (!node || !node->mSpriteOfItem())
        return nullptr;
    // Set up first and registered after, so the redo brings back the
    // finished copy.
    platform::UndoManager* m = ANUndo::sharedUndoManager();
    // Timing changes made through SetTiming would otherwise leave records of their own beside the
    // one for the new item. Nothing may return between this and the matching enable, or
    // registration would stay off.
    if (m)
        m->disableUndoRegistration();
    rowRefresh(rowForItem(node));
    ExpandItems(node);
    node->mSpriteOfItem()->SetTiming(1101, static_cast<float>(start));
    if (m)
        m->enableUndoRegistration();
    if (ANUndo* undo = undoOf(m_mMainObj))
        undo->RegisterUndoAddItem(node, platform::localized("Duplicate Sprite %1").arg(node->name()));
    SetScoreViewNeedsDisplay();
    return node->mSpriteOfItem();
}

void GVSprites::DuplicateSprite(QObject*)
{
    if (!CurrentSprite || ExportRunning() || platform::isPlayer() || TreeEditsBlocked())
        return;
    std::vector<GVSprite*> copies;
    for (GVSprite* s : GetMultiSelectionSpritesWithoutAncestors())
        if (GVSprite* copy = DuplicateSingleSprite(s))
            copies.push_back(copy);
    // Each copy has registered under its own sprite's name; with two or more, a common name
    // replaces the last of them.
    if (copies.size() >= 2)
        nameStep(platform::localized("Duplicate Sprites"));
    if (!copies.empty())
        SelectSprites(copies, false);
}

std::vector<GVSprite*> GVSprites::DuplicateSpriteMultipleWith(int totalSprites, int startDelay, int durationDelay,
                                                               const std::vector<std::pair<int, float>>& valueOffsets,
                                                               const std::vector<std::pair<int, float>>& curveOffsets)
{
    // totalSprites counts the source too, so 4 makes three copies of each selected sprite, and
    // anything below 2 makes none. The result is empty when nothing was done.
    std::vector<GVSprite*> copies;
    if (!CurrentSprite || totalSprites < 2 || platform::isPlayer() || TreeEditsBlocked())
        return copies;
    ANUndo* undo = undoOf(m_mMainObj);
    platform::UndoManager* m = ANUndo::sharedUndoManager();
    const std::vector<GVSprite*> sources = GetMultiSelectionSpritesWithoutAncestors();
    QString lastName;
    int duplicated = 0;
    for (GVSprite* sprite : sources) {
        GVTreeNode* item = sprite->mItem();
        GVTreeNode* parent = item ? item->parent() : nullptr;
        if (!parent)
            continue;
        // Taken once per source, so every copy is built from the source's own state and not from
        // the copy before it.
        const platform::Dict dict = item->GetDict();
        int index = parent->indexOfChildIdenticalTo(item);
        const int start = platform::clampToInt(sprite->start());
        const int duration = platform::clampToInt(sprite->duration());
        lastName = item->name();
        ++duplicated;
        // Offsets grow with j from the source's values. With a start of 10, a startDelay of 5 and
        // a total of 4, the copies start at 15, 20 and 25.
        for (int j = 1; j < totalSprites; ++j) {
            GVTreeNode* node = insertItemDict(dict, parent, index);
            // This exit comes before registration is switched off, so the disable and enable calls
            // below stay paired.
            if (!node || !node->mSpriteOfItem())
                break;
            ++index;
            if (m)
                m->disableUndoRegistration();
            GVSprite* copy = node->mSpriteOfItem();
            // A delay of zero leaves the timing that came with the dictionary untouched.
            if (startDelay != 0)
                copy->SetTiming(1101, static_cast<float>(start + j * startDelay));
            if (durationDelay != 0)
                copy->SetTiming(1103, static_cast<float>(duration + j * durationDelay));
            for (const auto& [k, v] : valueOffsets)
                if (k >= 0 && k < 76 && v != 0.0f)
                    // The source's present value: the copy's values are
                    // only computed once the clock places it.
                    copy->SetTimeParameter(k, sprite->GetTimeParameter(k) + static_cast<float>(j) * v);
            // Keys outside 0 to 75 and zero offsets are skipped here as for the values above, and
            // a copy without parameters has no curves to shift.
            for (const auto& [k, v] : curveOffsets)
                if (k >= 0 && k < 76 && v != 0.0f && copy->mParams())
                    copy->mParams()->TranslateBezierAxis(k, static_cast<float>(j) * v, 0.0f);
            copies.push_back(copy);
            if (m)
                m->enableUndoRegistration();
            // Registered once set up, so the redo brings back the graded copy.
            if (undo)
                undo->RegisterUndoAddItem(node, QString());
        }
    }
    if (copies.empty())
        return copies;
    rowRefresh(0);
    // The count is of sources, not copies: one sprite copied five times still gets the step name
    // with its own name in it.
    nameStep(duplicated >= 2 ? platform::localized("Duplicate Sprites")
                             : platform::localized("Duplicate Sprite %1").arg(lastName));
    SelectSprites(copies, false);
    return copies;
}

// ---- delete ------------------------------------------------------------------

void GVSprites::UnlinkSpriteFromOwners(GVSprite* sprite)
{
    if (!sprite || !sprite->mOwners())
        return;
    // A copy of the list, so the loop stays valid if removing the links changes the sprite's
    // owners.
    const std::vector<GVSprite*> owners = *sprite->mOwners();
    for (GVSprite* owner : owners)
        if (owner && owner->mCastOfSprite())
            owner->mCastOfSprite()->RemoveAllLinksToMe(sprite);
}

void GVSprites::UnlinkDeletedSpriteFromCastScripts(GVSprite* sprite)
{
    if (sprite && sprite->mCastOfSprite())
        sprite->mCastOfSprite()->RemoveAllLinksToMe(sprite);
}

namespace {

// The selection after a deletion: the first selected row, else the last
// row, else nothing.
GVSprite* spriteAfterDeletion(const GVSprites& timeline)
{
    // Runs after the rows have been refreshed, so row numbers here are those of the remaining
    // tree. An empty outline gives null, which clears the selection.
    if (!SelectedSprites.empty())
        return SelectedSprites.front();
    const int rows = timeline.numberOfRows();
    if (rows > 0)
        if (GVTreeNode* last = timeline.itemAtRow(rows - 1))
            return last->mSpriteOfItem();
    return nullptr;
}

} // namespace

void GVSprites::DeleteSelectedItems()
{
    if (!CurrentSprite || ExportRunning() || platform::isPlayer() || TreeEditsBlocked())
        return;
    // Items with an unlocked, selected ancestor go with it; removing them
    // first would break the ancestor's recorded place.
    std::vector<GVTreeNode*> items;
    // Holds only unlocked items, so a child of a locked, selected group is still deleted by
    // itself.
    std::unordered_set<const GVTreeNode*> chosen;
    for (GVSprite* s : SelectedSprites)
        if (s && !isLocked(s) && chosen.insert(s->mItem()).second)
            items.push_back(s->mItem());
    std::erase_if(items, [&](GVTreeNode* n) { return hasAncestorIn(n, chosen); });
    if (items.empty())
        return;
    // Outline order, removed from the last: each record's indexes stay
    // valid, and undo puts them back first to last.
    std::sort(items.begin(), items.end(),
              [this](GVTreeNode* a, GVTreeNode* b) { return rowForItem(a) < rowForItem(b); });
    // Worked out before anything is removed, since a deleted item no longer has a row to ask for.
    int smallestRow = INT_MAX;
    for (GVTreeNode* n : items)
        smallestRow = std::min(smallestRow, rowForItem(n));
    ANUndo* undo = undoOf(m_mMainObj);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        // The record is made while the item is still in the tree, where its parent and index can
        // be read. The qualified call avoids this class's own DeleteItem, which would register a
        // second record and refresh the rows for each item.
        GVTreeNode* n = *it;
        if (undo)
            undo->RegisterUndoDeleteItem(n, QString());
        ANTimelineSink::DeleteItem(n);
    }
    rowRefresh(smallestRow == INT_MAX ? 0 : smallestRow);
    SelectSprite(spriteAfterDeletion(*this), false);
    if (ANInspectorSink* i = mInspectorObj())
        i->EnableOutlets();
}

void GVSprites::DeleteItem(GVTreeNode* item)
{
    if (!item || item->mIsRoot() || !belongsToTree(item) || platform::isPlayer())
        return;
    // The row has to be read before the removal, for the same reason as in DeleteSelectedItems.
    const int row = rowForItem(item);
    if (ANUndo* undo = undoOf(m_mMainObj))
        undo->RegisterUndoDeleteItem(item, QString());
    ANTimelineSink::DeleteItem(item);
    rowRefresh(row);
    SelectSprite(spriteAfterDeletion(*this), false);
    if (ANInspectorSink* i = mInspectorObj())
        i->EnableOutlets();
}

// ---- group -------------------------------------------------------------------

void GVSprites::ChooseGroupSprites(QObject*)
{
    if (!CurrentSprite || !CurrentSprite->mItem() || ExportRunning() || platform::isPlayer() || TreeEditsBlocked())
        return;
    GVTreeNode* place = CurrentSprite->mItem()->parent();
    int placeIndex = place ? place->indexOfChildIdenticalTo(CurrentSprite->mItem()) : -1;
    std::vector<GVTreeNode*> items;
    std::unordered_set<const GVTreeNode*> seen;
    // Start values chosen so that the first sprite replaces both. Sprites at 10 for 20 frames and
    // at 25 for 30 give a start of 10 and an end of 55, so the group lasts 45.
    double start = 1000000.0;
    double end = 0.0;
    for (GVSprite* s : SelectedSprites) {
        if (!s || isLocked(s) || !seen.insert(s->mItem()).second)
            continue;
        items.push_back(s->mItem());
        start = std::min(start, static_cast<double>(platform::clampToInt(s->start())));
        end = std::max(end, static_cast<double>(platform::clampToInt(s->start()) + platform::clampToInt(s->duration())));
    }
    // Reached when everything selected is locked; nothing has been changed yet.
    if (items.empty()) {
        if (m_mMainObj)
            m_mMainObj->SystemBeep();
        return;
    }
    std::vector<GVTreeNode*> cover = GVTreeNode::minimumNodeCoverFromNodesInArray(items);
    std::sort(cover.begin(), cover.end(),
              [this](GVTreeNode* a, GVTreeNode* b) { return rowForItem(a) < rowForItem(b); });
    // The group's place shifts when moved items stood before it there.
    if (place)
        for (GVTreeNode* n : cover)
            if (n->parent() == place && place->indexOfChildIdenticalTo(n) < placeIndex)
                --placeIndex;
    // A group never goes inside one of the items it takes.
    for (GVTreeNode* p = place; p; p = p->parent())
        if (std::find(cover.begin(), cover.end(), p) != cover.end()) {
            // For example, with a group and its child both selected and the child current, the
            // place is inside the group that would be moved. The test comes before the first
            // removal, so leaving here needs no repair.
            if (m_mMainObj)
                m_mMainObj->SystemBeep();
            return;
        }
    ANUndo* undo = undoOf(m_mMainObj);
    std::vector<std::unique_ptr<GVTreeNode>> moved;
    for (auto it = cover.rbegin(); it != cover.rend(); ++it) {
        GVTreeNode* n = *it;
        if (undo)
            undo->RegisterUndoDeleteItem(n, QString());
        // The loop runs backwards, so inserting at the front brings the items back into outline
        // order. From here until they are inserted again, this vector owns them.
        moved.insert(moved.begin(), n->parent()->RemoveChild(n));
    }
    GVObjectFactory factory(nullptr);
    GVTreeNode* group = insertItemDict(factory.MakeGroupDict(), place ? place : m_mRootNode.get(),
                                       place ? placeIndex : m_mRootNode->numberOfChildren());
    if (!group || !group->mSpriteOfItem()) {
        // Put everything back where it was.
        if (undo && ANUndo::sharedUndoManager())
            ANUndo::sharedUndoManager()->disableUndoRegistration();
        for (size_t i = 0; i < moved.size(); ++i)
            (place ? place : m_mRootNode.get())->InsertChild(std::move(moved[i]), placeIndex + static_cast<int>(i));
        if (undo && ANUndo::sharedUndoManager())
            ANUndo::sharedUndoManager()->enableUndoRegistration();
        rowRefresh(0);
        return;
    }
    group->SetName(platform::localized("Grouped Objects"));
    GVSprite* gs = group->mSpriteOfItem();
    platform::UndoManager* m = ANUndo::sharedUndoManager();
    // The group's timing is part of its creation, so it gets no records of its own; the group is
    // registered once it is finished.
    if (m)
        m->disableUndoRegistration();
    gs->SetTiming(1101, static_cast<float>(start));
    gs->SetTiming(1103, static_cast<float>(end - start));
    if (m)
        m->enableUndoRegistration();
    // The empty, finished group is what the redo re-creates.
    if (undo)
        undo->RegisterUndoAddItem(group, QString());
    // Plain pointers are kept because the vector gives up its nodes on the next insertion, while
    // the registrations below still need them.
    std::vector<GVTreeNode*> raw;
    for (auto& n : moved)
        raw.push_back(n.get());
    group->InsertChildren(std::move(moved), 0);
    ExpandItem(group);
    rowRefresh(0);
    SelectSprite(gs, false);
    // Registered after the group itself, so undo takes the items out first, then the group, and
    // then puts the items back in their old places.
    if (undo)
        for (GVTreeNode* n : raw)
            undo->RegisterUndoAddItem(n, QString());
    nameStep(platform::localized("Group Sprites"));
}

void GVSprites::SetSprite(GVSprite* sprite, bool onOff)
{
    if (!sprite || !sprite->mItem())
        return;
    GVTreeNode* item = sprite->mItem();
    // Registered before the switch, while the item still has its old state.
    if (ANUndo* undo = undoOf(m_mMainObj))
        undo->RegisterUndoItem(item, platform::localized("Set Sprite %1 %2")
                                         .arg(item->name(), platform::localized(onOff ? "On" : "Off")));
    item->SetOnOff(onOff);
    // No row is added or removed, so a reload and a redraw are enough and the score view keeps its
    // height.
    reloadData();
    SetScoreViewNeedsDisplay();
}
