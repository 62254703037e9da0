/*
 * Keeps the value snapshots and outline records that undo works from, and replays them when the
 * undo manager runs a step. A value edit runs in two halves: a memorise call fills m_mUndoDicts
 * and turns registration off, then the matching register call turns it on and copies that snapshot
 * into a closure. Each restore first registers its opposite, so undo and redo share the same code;
 * UndoAddItem and UndoDeleteItem register each other, as do their plural forms. Sprites and items
 * are held as index paths, never as pointers, and are looked up through the timeline when a step
 * runs. Outline restores therefore depend on order: paths are read while the item is in place, and
 * the timeline reloads before rows are looked up.
 */
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ANParameterCodes.h"
#include "Classes/Document/ANDictionaryKeys.h"

#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Document/ANCurveEditorSink.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Platform/Localization.h"
#include "Platform/UndoManager.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANTimelineSink.h"

#include <algorithm>
#include <unordered_set>

using platform::Array;
using platform::Dict;
using platform::Value;

const QString ANUndo::kUndoSpritesDicts = ANKeys::undoSpritesDicts;
const QString ANUndo::kSelectedSpriteIndexes = ANKeys::selectedSpriteIndexes;
const QString ANUndo::kSelectedSpritesIndexes = ANKeys::selectedSpritesIndexes;
const QString ANUndo::kSelectedBeziersIndexes = ANKeys::selectedBeziersIndexes;
const QString ANUndo::kSelectedBeziersSpotsIndexes = ANKeys::selectedBeziersSpotsIndexes;
// Shared by sprite, selection and outline item records, which is why GetSpriteFromUndoSpriteDict
// can also resolve the selection entries.
const QString ANUndo::kItemIndexes = QStringLiteral("itemIndexes");
const QString ANUndo::kSpriteOldDict = ANKeys::spriteOldDict;
const QString ANUndo::kCastOldDict = QStringLiteral("castOldDict");
const QString ANUndo::kItemDict = QStringLiteral("itemDict");

namespace {

// Not owned: it points into the registrar created last, whose mUndoManager holds the object.
platform::UndoManager* gUndoManager = nullptr;

const QString kOnOff = ANKeys::onOff;
const QString kLocked = ANKeys::locked;
const QString kName = ANKeys::name;

// Pointers to the static strings, so undoValues can carry the selection entries from one record to
// its opposite in a loop.
const QString* const kSelectionKeys[] = {&ANUndo::kSelectedSpriteIndexes, &ANUndo::kSelectedSpritesIndexes,
                                         &ANUndo::kSelectedBeziersIndexes,
                                         &ANUndo::kSelectedBeziersSpotsIndexes};

// The text is translated while it still holds the placeholder, because the placeholder is part of
// the lookup key. Untranslated, "Add %@" with an item named Ball gives "Add Ball".
QString nameAction(const char* format, const GVTreeNode* item)
{
    QString text = platform::localized(format);
    return text.replace(QLatin1String("%@"), item->name());
}

} // namespace

ANUndo::ANUndo(ANDocumentHost* mainObj, QObject* parent)
    : QObject(parent)
    , m_mMainObj(mainObj)
    , m_mSpritesObj(mainObj ? mainObj->oSpritesObj() : nullptr)
    , mUndoManager(std::make_unique<platform::UndoManager>())
{
    // A registrar created later takes the shared pointer over, which the destructor allows for.
    gUndoManager = mUndoManager.get();
}

ANUndo::~ANUndo()
{
    // The registered closures capture this registrar, so they are dropped while it is still whole.
    mUndoManager->removeAllActions();
    // Cleared only if it still points at this manager; a newer registrar's manager stays shared.
    if (gUndoManager == mUndoManager.get())
        gUndoManager = nullptr;
}

platform::UndoManager* ANUndo::sharedUndoManager()
{
    return gUndoManager;
}

platform::UndoManager* ANUndo::manager() const
{
    return mUndoManager.get();
}

ANCurveEditorSink* ANUndo::mBeziersObj() const
{
    return m_mMainObj ? m_mMainObj->mBeziersObj() : nullptr;
}

ANTimelineSink* ANUndo::sprites() const
{
    if (m_mSpritesObj)
        return m_mSpritesObj;
    return m_mMainObj ? m_mMainObj->oSpritesObj() : nullptr;
}

// The test makes two memorise calls in a row switch registration off once, so the single enable
// call that follows is enough to answer them.
void ANUndo::disableRegistration()
{
    if (manager()->isUndoRegistrationEnabled())
        manager()->disableUndoRegistration();
}

// Does nothing when registration is already on, so callers such as RegisterUndoAddItem may use it
// without a memorise call before.
void ANUndo::enableRegistration()
{
    if (!manager()->isUndoRegistrationEnabled())
        manager()->enableUndoRegistration();
}

// ---- tags -------------------------------------------------------------------

// The codes are declared with the keys they change in the kinds' key
// tables, the object's and the sprite's (ANParameterCodes.h).
bool ANUndo::IsWholeSpriteTag(int tag)
{
    return paramcode::IsWholeSprite(tag);
}

QStringList ANUndo::GetUndoKeys(int tag)
{
    return paramcode::UndoKeys(tag);
}

// ---- records ----------------------------------------------------------------

std::optional<Dict> ANUndo::GetUndoSpriteDictFromSprite(GVSprite* sprite, bool withSpriteDict,
                                                        const QStringList* withCastDictkeys) const
{
    // The sprite is identified by the place of its outline item, so one without an item has
    // nothing to record.
    ANTimelineSink* timeline = sprites();
    if (!sprite || !timeline || !sprite->mItem())
        return std::nullopt;
    Array indexes = timeline->NestedIndexesOfItem(sprite->mItem());
    // A sprite outside the outline could never be found again.
    if (indexes.empty())
        return std::nullopt;
    Dict record;
    record[kItemIndexes] = std::move(indexes);
    // With neither dictionary asked for, the record is only a place, the form used for the current
    // sprite in the selection.
    if (withSpriteDict)
        record[kSpriteOldDict] = sprite->GetUndoSpriteDict();
    if (withCastDictkeys)
        record[kCastOldDict] = sprite->GetUndoCastDictWithKeys(*withCastDictkeys);
    return record;
}

// A non-null output pointer also says that its dictionary is required. The outputs are written
// only once the sprite is found, so on a null result they keep what the caller had in them.
GVSprite* ANUndo::GetSpriteFromUndoSpriteDict(const Dict& record, Dict* spriteOldDict, Dict* castOldDict) const
{
    ANTimelineSink* timeline = sprites();
    const Value& indexes = platform::dictGet(record, kItemIndexes);
    if (!timeline || !indexes.isArray() || indexes.toArray().empty())
        return nullptr;
    const Value& spriteOld = platform::dictGet(record, kSpriteOldDict);
    const Value& castOld = platform::dictGet(record, kCastOldDict);
    // Selection records carry no dictionaries and pass here because their callers give null for
    // both outputs.
    if ((spriteOldDict && !spriteOld.isDict()) || (castOldDict && !castOld.isDict()))
        return nullptr;
    GVSprite* sprite = timeline->SpriteOfHierarchicalIndex(indexes.toArray());
    if (!sprite)
        return nullptr;
    if (spriteOldDict)
        *spriteOldDict = spriteOld.toDict();
    if (castOldDict)
        *castOldDict = castOld.toDict();
    return sprite;
}

Dict ANUndo::snapshot(const std::vector<GVSprite*>& list, const QStringList* keys) const
{
    // Keeps the first occurrence of each sprite in the caller's order, so a sprite listed twice is
    // encoded once: A, B, A gives records for A and B. A null entry survives this pass but yields
    // no record below.
    std::vector<GVSprite*> unique;
    std::unordered_set<GVSprite*> seen;
    for (GVSprite* sprite : list) {
        if (seen.insert(sprite).second)
            unique.push_back(sprite);
    }
    Array records;
    for (GVSprite* sprite : unique) {
        if (std::optional<Dict> record = GetUndoSpriteDictFromSprite(sprite, true, keys))
            records.emplace_back(std::move(*record));
    }
    Dict dict;
    // Written even when no sprite gave a record. undoValues needs the array to be there, and with
    // an empty one it still brings the selection back.
    dict[kUndoSpritesDicts] = std::move(records);
    CollectSpriteAndBezierAndSpotSelection(dict);
    return dict;
}

Dict ANUndo::GetUndoSpriteDicts(const std::vector<GVSprite*>& list) const
{
    return snapshot(list, nullptr);
}

Dict ANUndo::GetUndoCastDicts(const std::vector<GVSprite*>& list, const QStringList& keys) const
{
    return snapshot(list, &keys);
}

int ANUndo::UndoDictsCount() const
{
    // Before the first memorise call the key is absent and the count is 0. Sprites without a place
    // in the outline were left out of the records and are not counted.
    const Value& records = platform::dictGet(m_mUndoDicts, kUndoSpritesDicts);
    return records.isArray() ? static_cast<int>(records.count()) : 0;
}

// ---- memorise and register -------------------------------------------------

void ANUndo::MemorizeValuesForUndoWithSprites(const std::vector<GVSprite*>& list)
{
    // The values are read now, before the caller's edit. With registration off, whatever the edit
    // would register by itself stays off the stack, and the whole edit becomes the one step
    // registered afterwards.
    m_mUndoDicts = GetUndoSpriteDicts(list);
    disableRegistration();
}

void ANUndo::MemorizeValuesForUndoWithCasts(const std::vector<GVSprite*>& list, const QStringList& keys)
{
    m_mUndoDicts = GetUndoCastDicts(list, keys);
    disableRegistration();
}

void ANUndo::MemorizeValuesForUndoWithSpritesOrCasts(const std::vector<GVSprite*>& list, int tag)
{
    if (IsWholeSpriteTag(tag))
        MemorizeValuesForUndoWithSprites(list);
    else
        MemorizeValuesForUndoWithCasts(list, GetUndoKeys(tag));
}

// The closure owns copies of the snapshot and of the key list. The next memorise call can then
// replace m_mUndoDicts, and a caller may pass the address of a short-lived list, as the tag
// variant does with GetUndoKeys.
void ANUndo::registerRestore(const Dict& snap, const QStringList* keys)
{
    if (keys) {
        manager()->registerUndo(this, [this, snap, k = *keys] { UndoCasts(&snap, k); });
    } else {
        manager()->registerUndo(this, [this, snap] { UndoSprites(&snap); });
    }
}

void ANUndo::RegisterUndoSpritesWithActionName(const QString& name)
{
    // Comes before the name test so that an edit given up with a null name also ends the
    // switch-off begun by the memorise call.
    enableRegistration();
    // Only a null name cancels; an empty but non-null one still registers the step.
    if (name.isNull())
        return;
    registerRestore(m_mUndoDicts, nullptr);
    manager()->setActionName(name);
}

void ANUndo::RegisterUndoCastsWithActionName(const QString& name, const QStringList& keys)
{
    enableRegistration();
    if (name.isNull())
        return;
    registerRestore(m_mUndoDicts, &keys);
    manager()->setActionName(name);
}

// The tag must be the one given to the memorise call. A snapshot taken for whole sprites has no
// castOldDict, so a cast restore would skip every one of its records.
void ANUndo::RegisterUndoSpritesOrCastsWithActionName(const QString& name, int tag)
{
    if (IsWholeSpriteTag(tag))
        RegisterUndoSpritesWithActionName(name);
    else
        RegisterUndoCastsWithActionName(name, GetUndoKeys(tag));
}

// ---- restoring values -------------------------------------------------------

void ANUndo::undoValues(const Dict* dict, const QStringList* keys)
{
    // Runs in three stages: find the sprites, register their present values, then write the old
    // ones. The middle stage needs the full sprite list before the first value is overwritten.
    if (!dict)
        return;
    const Value& records = platform::dictGet(*dict, kUndoSpritesDicts);
    if (!records.isArray())
        return;

    std::vector<std::pair<GVSprite*, Dict>> resolved;
    std::vector<GVSprite*> list;
    for (const Value& record : records.toArray()) {
        Dict old;
        // keys decides which dictionary is read: null asks for the sprite's, non-null for the
        // cast's. A record lacking the one asked for is skipped like a sprite that is gone.
        GVSprite* sprite = GetSpriteFromUndoSpriteDict(record.toDict(), keys ? nullptr : &old, keys ? &old : nullptr);
        if (!sprite)
            continue;
        resolved.emplace_back(sprite, std::move(old));
        list.push_back(sprite);
    }

    // The values about to be replaced become the opposite step, with the
    // selection of the record they answer.
    Dict counter = snapshot(list, keys);
    // snapshot has just stored the present selection in counter; entries found in the record
    // replace it. An entry the record lacks keeps the present selection's value.
    for (const QString* key : kSelectionKeys) {
        auto it = dict->find(*key);
        if (it != dict->end())
            counter[*key] = it->second;
    }
    // Must precede the loop below, and passes keys on so that the opposite step covers the same
    // cast keys.
    registerRestore(counter, keys);

    for (auto& [sprite, old] : resolved) {
        if (keys)
            sprite->SetUndoCastDict(old);
        else
            sprite->SetUndoSpriteDict(old);
        // The row is refreshed per sprite, after its values are in.
        if (GVTreeNode* item = sprite->mItem())
            item->SpritesUpdateRow();
    }
    // Last, when the restored sprites already hold the values that the curve and spot indexes were
    // taken with.
    RestoreSpriteAndBezierAndSpotSelection(*dict);
}

void ANUndo::UndoSprites(const Dict* dict)
{
    undoValues(dict, nullptr);
}

void ANUndo::UndoCasts(const Dict* dict, const QStringList& keys)
{
    undoValues(dict, &keys);
}

// ---- selection --------------------------------------------------------------

void ANUndo::CollectSpriteAndBezierAndSpotSelection(Dict& dict, bool withSelectedSprites) const
{
    // Without a current sprite nothing is added, not even the list of selected sprites. Restoring
    // such a record leaves the selection as it is.
    if (!gSpritesSelectedSprite)
        return;
    if (std::optional<Dict> current = GetUndoSpriteDictFromSprite(gSpritesSelectedSprite, false, nullptr))
        dict[kSelectedSpriteIndexes] = std::move(*current);
    if (ANTimelineSink* timeline = withSelectedSprites ? sprites() : nullptr) {
        // All the items' places in one pass: a large selection would
        // otherwise search its parent's children once per sprite.
        const std::vector<GVSprite*> sprites = timeline->AllSelectedSpritesSortedBySelection();
        std::vector<const GVTreeNode*> items;
        items.reserve(sprites.size());
        for (GVSprite* sprite : sprites)
            items.push_back(sprite ? sprite->mItem() : nullptr);
        // Each path becomes a small dictionary of the same shape as a sprite record: the first
        // child of the third top-level item is stored as itemIndexes = [2, 0].
        Array selected;
        selected.reserve(items.size());
        for (Array& indexes : timeline->NestedIndexesOfItems(items)) {
            // A sprite outside the outline could never be found again.
            if (!indexes.empty())
                selected.emplace_back(Dict{{kItemIndexes, std::move(indexes)}});
        }
        // Stored even when empty, unlike the curve entry below, so a restore then passes
        // SelectSprites an empty list instead of skipping the call.
        dict[kSelectedSpritesIndexes] = std::move(selected);
    }
    // The curve editor is made after the registrar: ask for it now.
    ANCurveEditorSink* beziers = m_mMainObj ? m_mMainObj->mBeziersObj() : nullptr;
    if (!beziers)
        return;
    // Left out when no curve is selected, in which case the restore does not touch the curve
    // selection.
    if (!beziers->mSelectedBezierPaths().empty())
        dict[kSelectedBeziersIndexes] = beziers->SelectedBezierPathsIndexesArray();
    if (std::optional<Array> spots = beziers->SelectedSpotsIndexesArray())
        dict[kSelectedBeziersSpotsIndexes] = std::move(*spots);
}

void ANUndo::RestoreSpriteAndBezierAndSpotSelection(const Dict& dict)
{
    ANTimelineSink* timeline = sprites();
    if (!timeline)
        return;
    // Resolved only as a test: the sprite itself is not passed on, but without it the curve and
    // spot parts are skipped.
    const Value& currentRecord = platform::dictGet(dict, kSelectedSpriteIndexes);
    GVSprite* current = currentRecord.isDict() ? GetSpriteFromUndoSpriteDict(currentRecord.toDict(), nullptr, nullptr)
                                               : nullptr;

    const Value& selectedRecords = platform::dictGet(dict, kSelectedSpritesIndexes);
    if (selectedRecords.isArray()) {
        std::vector<GVSprite*> selected;
        std::unordered_set<GVSprite*> seen;
        for (const Value& record : selectedRecords.toArray()) {
            // Sprites that no longer resolve drop out, and two records leading to the same sprite
            // select it once.
            GVSprite* sprite = GetSpriteFromUndoSpriteDict(record.toDict(), nullptr, nullptr);
            if (sprite && seen.insert(sprite).second)
                selected.push_back(sprite);
        }
        timeline->SelectSprites(selected, false);
    }

    // Curves and spots come after the sprites, curves first, since their indexes were collected
    // under that sprite selection.
    if (!current)
        return;
    ANCurveEditorSink* beziers = m_mMainObj ? m_mMainObj->mBeziersObj() : nullptr;
    if (!beziers)
        return;
    const Value& curves = platform::dictGet(dict, kSelectedBeziersIndexes);
    if (curves.isArray())
        beziers->SelectBezierPathFromIndexesArray(curves.toArray());
    const Value& spots = platform::dictGet(dict, kSelectedBeziersSpotsIndexes);
    if (spots.isArray())
        beziers->SelectSpotsFromIndexesArray(spots.toArray());
}

// ---- outline items ----------------------------------------------------------

Dict ANUndo::itemRecord(GVTreeNode* item, bool wholeItem) const
{
    Dict record;
    // The whole form is what insertItemFromDict later rebuilds an item from. The short form serves
    // UndoItem, which reads only the on/off state, the lock and the name.
    record[kItemDict] = wholeItem ? item->GetDict() : item->GetItemDict();
    ANTimelineSink* timeline = sprites();
    // The path is read from the live outline, so an added item must already be inserted and an
    // item to be deleted must not yet be removed.
    record[kItemIndexes] = timeline ? timeline->NestedIndexesOfItem(item) : Array();
    CollectSpriteAndBezierAndSpotSelection(record);
    return record;
}

GVTreeNode* ANUndo::itemOfIndexes(const Array& indexes) const
{
    ANTimelineSink* timeline = sprites();
    GVTreeNode* child = nullptr;
    // A negative answer means that the path leads to no item.
    if (!timeline || timeline->GetParent(nullptr, &child, indexes) < 0)
        return nullptr;
    return child;
}

// Takes the restore as a member pointer so that one closure form serves all the outline steps. The
// record is copied into it. No action name is set here; the public register calls do that for new
// commands.
void ANUndo::registerItemRestore(void (ANUndo::*restore)(const Dict&), const Dict& record)
{
    manager()->registerUndo(this, [this, restore, record] { (this->*restore)(record); });
}

void ANUndo::RegisterUndoItem(GVTreeNode* item, const QString& actionName)
{
    if (!item)
        return;
    // The state is read at this moment, so the call has to come before the change. UndoItem uses
    // it the same way, with a null name, for its opposite step.
    registerItemRestore(&ANUndo::UndoItem, itemRecord(item, false));
    if (!actionName.isNull())
        manager()->setActionName(actionName);
}

void ANUndo::RegisterUndoAddItem(GVTreeNode* item, const QString& actionName)
{
    enableRegistration();
    if (!item)
        return;
    // UndoAddItem hands this dictionary on unchanged, so a redo rebuilds the item as it was here.
    registerItemRestore(&ANUndo::UndoAddItem, itemRecord(item, true));
    manager()->setActionName(actionName.isNull() ? nameAction("Add %@", item) : actionName);
}

void ANUndo::RegisterUndoDeleteItem(GVTreeNode* item, const QString& actionName)
{
    if (!item)
        return;
    registerItemRestore(&ANUndo::UndoDeleteItem, itemRecord(item, true));
    manager()->setActionName(actionName.isNull() ? nameAction("Delete %@", item) : actionName);
}

void ANUndo::UndoItem(const Dict& record)
{
    const Value& indexes = platform::dictGet(record, kItemIndexes);
    const Value& itemDict = platform::dictGet(record, kItemDict);
    if (!indexes.isArray() || !itemDict.isDict())
        return;
    GVTreeNode* item = itemOfIndexes(indexes.toArray());
    ANTimelineSink* timeline = sprites();
    if (!item || !timeline)
        return;

    // The present state is the opposite step.
    RegisterUndoItem(item, QString());

    // Only the registrar's own switch-off is undone afterwards, so an
    // outer caller's disabled registration stays disabled.
    const bool disabledHere = manager()->isUndoRegistrationEnabled();
    // The opposite step is already registered; with registration off, the setters below cannot add
    // further steps beside it.
    if (disabledHere)
        manager()->disableUndoRegistration();

    const Dict& d = itemDict.toDict();
    // A missing entry leaves the state alone, and a value equal to the present one skips the
    // setter. The lock and the name follow the same rule.
    const Value& onOff = platform::dictGet(d, kOnOff);
    if (!onOff.isNull() && onOff.boolValue() != item->onOff())
        item->SetOnOff(onOff.boolValue());
    const Value& locked = platform::dictGet(d, kLocked);
    if (!locked.isNull() && locked.boolValue() != item->locked())
        item->SetLocked(locked.boolValue());
    const Value& name = platform::dictGet(d, kName);
    if (name.isString() && name.toString() != item->name()) {
        item->SetName(name.toString());
        // The curve editor's title contains the name, so it has to follow the rename, as does the
        // inspector's name field.
        if (ANCurveEditorSink* beziers = m_mMainObj ? m_mMainObj->mBeziersObj() : nullptr)
            beziers->setWindowTitle(platform::localized("Bezier") + QStringLiteral(" - ") + name.toString());
        if (ANInspectorSink* inspector = m_mMainObj ? m_mMainObj->mInspectorObj() : nullptr)
            inspector->UpdateSpriteNameAfterRenameSprite();
    }

    timeline->reloadData();
    timeline->RefreshRowsFromRow(timeline->rowForItem(item));
    RestoreSpriteAndBezierAndSpotSelection(record);
    timeline->SetScoreViewNeedsDisplay();

    if (disabledHere)
        manager()->enableUndoRegistration();
}

// The last index is the position within the parent and the ones before it lead to that parent: for
// [1, 3] the item goes to position 3 under the second top-level item. The path must not be empty,
// because back() is read without a test.
GVTreeNode* ANUndo::insertItemFromDict(ANTimelineSink* timeline, const Array& path, const Dict& itemDict)
{
    GVTreeNode* parent = timeline->ParentOfIndexes(path);
    const int index = path.back().intValue();
    if (!parent || index < 0)
        return nullptr;
    std::unique_ptr<GVTreeNode> node = GVTreeNode::TreeFromDictionary(itemDict, m_mMainObj);
    // A root dictionary is no outline item.
    if (!node || node->mIsRoot())
        return nullptr;
    // Taken before the move, which leaves node empty.
    GVTreeNode* item = node.get();
    return parent->InsertChild(std::move(node), index) ? item : nullptr;
}

void ANUndo::UndoDeleteItem(const Dict& record)
{
    const Value& indexes = platform::dictGet(record, kItemIndexes);
    const Value& itemDict = platform::dictGet(record, kItemDict);
    ANTimelineSink* timeline = sprites();
    if (!timeline || !indexes.isArray() || indexes.toArray().empty() || !itemDict.isDict())
        return;
    GVTreeNode* item = insertItemFromDict(timeline, indexes.toArray(), itemDict.toDict());
    // Nothing is registered when the insertion fails, so no opposite step can name an item that
    // was not put back.
    if (!item)
        return;
    GVTreeNode* parent = item->parent();

    timeline->reloadData();
    timeline->RefreshRowsFromRow(timeline->rowForItem(item));
    timeline->SetScoreViewHeightForRows();
    if (parent != timeline->mRootNode()) {
        // Re-lays the folder's rows around the new one.
        timeline->CollapseItem(parent);
        timeline->ExpandItem(parent);
    } else {
        item->SpritesUpdateRow();
        item->SpritesSetIsVisible(true);
    }
    timeline->ExpandItems(item);
    // The same record serves both directions, so the path and dictionary go back and forth
    // unchanged through repeated undo and redo.
    registerItemRestore(&ANUndo::UndoAddItem, record);
    // The selection may include the item just put back, so it is restored only after the insertion
    // and the reload.
    RestoreSpriteAndBezierAndSpotSelection(record);
    timeline->SetScoreViewNeedsDisplay();
}

void ANUndo::UndoAddItem(const Dict& record)
{
    const Value& indexes = platform::dictGet(record, kItemIndexes);
    ANTimelineSink* timeline = sprites();
    if (!timeline || !indexes.isArray())
        return;
    GVTreeNode* parent = nullptr;
    GVTreeNode* child = nullptr;
    if (timeline->GetParent(&parent, &child, indexes.toArray()) == -1)
        return;

    // The opposite step has to be registered even if a memorise call left registration off.
    enableRegistration();
    registerItemRestore(&ANUndo::UndoDeleteItem, record);

    // Read before the removal, since the item has no row afterwards. The refresh then starts at
    // this row, where the following items move up.
    const int row = timeline->rowForItem(child);
    // RemoveChild hands over ownership and reset destroys the item at once; child must not be used
    // below.
    parent->RemoveChild(child).reset();

    timeline->reloadData();
    timeline->RefreshRowsFromRow(row);
    timeline->SetScoreViewHeightForRows();
    timeline->SetScoreViewNeedsDisplay();
    RestoreSpriteAndBezierAndSpotSelection(record);
}

// ---- several added items as one record --------------------------------------

namespace {

const QString kItemsIndexes = QStringLiteral("itemsIndexes");
// Runs parallel to itemsIndexes, one dictionary per path. It is present only in redo records,
// being filled when the addition is undone.
const QString kItemDicts = QStringLiteral("itemDicts");

} // namespace

void ANUndo::RegisterUndoAddItems(const std::vector<GVTreeNode*>& items, const QString& actionName)
{
    enableRegistration();
    ANTimelineSink* timeline = sprites();
    if (items.empty() || !timeline)
        return;
    std::vector<const GVTreeNode*> nodes(items.begin(), items.end());
    std::vector<Array> paths = timeline->NestedIndexesOfItems(nodes);
    std::erase_if(paths, [](const Array& p) { return p.empty(); });
    // Outline order: undo removes from the last, so every earlier path
    // still names its item, and redo inserts from the first.
    std::sort(paths.begin(), paths.end(), [](const Array& a, const Array& b) {
        // Paths compare index by index as numbers, so [2] comes before [10] and [1, 4] before [2].
        // A path that is the start of another comes first.
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](const Value& x, const Value& y) { return x.intValue() < y.intValue(); });
    });
    Array indexes;
    indexes.reserve(paths.size());
    for (Array& p : paths)
        indexes.emplace_back(std::move(p));
    Dict record{{kItemsIndexes, std::move(indexes)}};
    CollectSpriteAndBezierAndSpotSelection(record);
    registerItemRestore(&ANUndo::UndoAddItems, record);
    // The default name needs a single item to take it from. With several items and a null name,
    // the null name is passed on as it is.
    manager()->setActionName(actionName.isNull() && items.size() == 1 ? nameAction("Add %@", items.front())
                                                                         : actionName);
}

void ANUndo::UndoAddItems(const Dict& record)
{
    ANTimelineSink* timeline = sprites();
    const Value& indexes = platform::dictGet(record, kItemsIndexes);
    if (!timeline || !indexes.isArray())
        return;
    enableRegistration();
    Array kept;
    Array dicts;
    int firstRow = -1;
    const Array& all = indexes.toArray();
    // Removing from the end keeps the remaining paths valid. With siblings at 3 and 5, taking 3
    // out first would move the other to 4 and its path would miss it.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        GVTreeNode* parent = nullptr;
        GVTreeNode* child = nullptr;
        if (!it->isArray() || timeline->GetParent(&parent, &child, it->toArray()) == -1)
            continue;
        const int row = timeline->rowForItem(child);
        // Keeps the topmost row of the removed items; -1 stands for none so far, and items without
        // a row are ignored. Rows 9 and then 4 give 4, where the refresh begins.
        if (row >= 0 && (firstRow < 0 || row < firstRow))
            firstRow = row;
        // Encoded just before the removal, so redo also brings back changes made to the item since
        // it was added.
        dicts.emplace_back(child->GetDict());
        kept.push_back(*it);
        parent->RemoveChild(child).reset();
    }
    // Both lists were filled backwards; turning them together restores outline order and keeps
    // each path beside its dictionary.
    std::reverse(kept.begin(), kept.end());
    std::reverse(dicts.begin(), dicts.end());
    // Starting from a copy carries the selection entries over to the redo record.
    Dict redo = record;
    redo[kItemsIndexes] = std::move(kept);
    redo[kItemDicts] = std::move(dicts);
    registerItemRestore(&ANUndo::UndoDeleteItems, redo);

    timeline->reloadData();
    timeline->RefreshRowsFromRow(std::max(firstRow, 0));
    timeline->SetScoreViewHeightForRows();
    timeline->SetScoreViewNeedsDisplay();
    RestoreSpriteAndBezierAndSpotSelection(record);
}

void ANUndo::UndoDeleteItems(const Dict& record)
{
    ANTimelineSink* timeline = sprites();
    const Value& indexes = platform::dictGet(record, kItemsIndexes);
    const Value& dicts = platform::dictGet(record, kItemDicts);
    // Paths and dictionaries are paired by position, so lists of different lengths are refused
    // before anything is inserted.
    if (!timeline || !indexes.isArray() || !dicts.isArray() || indexes.count() != dicts.count())
        return;
    Array kept;
    std::vector<GVTreeNode*> added;
    for (size_t i = 0; i < indexes.toArray().size(); ++i) {
        const Value& path = indexes.toArray()[i];
        const Value& dict = dicts.toArray()[i];
        if (!path.isArray() || path.toArray().empty() || !dict.isDict())
            continue;
        // Goes from first to last: an item's earlier siblings are back before it, so its stored
        // position is right again. Items at 3 and 5 return to 3 and 5.
        GVTreeNode* item = insertItemFromDict(timeline, path.toArray(), dict.toDict());
        if (!item)
            continue;
        added.push_back(item);
        // Only paths that were really inserted are kept, so the opposite step does not remove an
        // item this one did not add.
        kept.push_back(path);
    }
    timeline->reloadData();
    int firstRow = -1;
    // Rows are looked up after all the insertions and the reload, because each later insertion
    // could still move them.
    for (GVTreeNode* item : added) {
        const int row = timeline->rowForItem(item);
        if (row >= 0 && (firstRow < 0 || row < firstRow))
            firstRow = row;
    }
    timeline->RefreshRowsFromRow(std::max(firstRow, 0));
    timeline->SetScoreViewHeightForRows();
    std::unordered_set<GVTreeNode*> relaid;
    for (GVTreeNode* item : added) {
        GVTreeNode* parent = item->parent();
        if (parent != timeline->mRootNode()) {
            // Re-lays the folder's rows around the new ones.
            if (relaid.insert(parent).second) {
                timeline->CollapseItem(parent);
                timeline->ExpandItem(parent);
            }
        } else {
            item->SpritesUpdateRow();
            item->SpritesSetIsVisible(true);
        }
        timeline->ExpandItems(item);
    }
    Dict undo = record;
    // The dictionaries are dropped because the next undo encodes the items afresh, with whatever
    // changed in between.
    undo.erase(kItemDicts);
    undo[kItemsIndexes] = std::move(kept);
    registerItemRestore(&ANUndo::UndoAddItems, undo);
    RestoreSpriteAndBezierAndSpotSelection(record);
    timeline->SetScoreViewNeedsDisplay();
}
