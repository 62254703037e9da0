// The timeline's frame commands: inserting and deleting frames, going to
// a frame and the key-frame menu.
#include "Classes/Timeline/GVSprites.h"
#include "Platform/NumericConversion.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANTimingSnapshot.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Timeline/ANBeziersTimelineSink.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Tags.h"
#include "Platform/UndoManager.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_set>

namespace {

const QString kSpritesIndexes = QStringLiteral("spritesIndexes");
const QString kAtFrame = QStringLiteral("atFrame");
const QString kChangeDuration = QStringLiteral("changeDuration");
const QString kSelSpriteIndexes = QStringLiteral("selSpriteIndexes");

} // namespace

platform::Dict GVSprites::FramesDictForSelection(bool changeDuration) const
{
    platform::Array paths;
    for (GVSprite* s : SelectedSprites)
        paths.push_back(HierarchicalIndexOfSprite(s));
    platform::Dict dict{{kSpritesIndexes, paths},
                        {kAtFrame, clock() ? clock()->mPlayBackTime() : 0},
                        {kChangeDuration, changeDuration}};
    if (CurrentSprite)
        dict[kSelSpriteIndexes] = HierarchicalIndexOfSprite(CurrentSprite);
    return dict;
}

void GVSprites::SetEndTime(float frames)
{
    m_oSpritesView->SetEndTime(frames);
}

namespace {

// The distinct sprites a frames command names, in its order, with their
// index paths.
struct FramesTargets {
    // The command's list of index paths, shared rather than copied path by
    // path: the undo step keeps it as it is.
    platform::Value pathList;
    std::vector<GVSprite*> sprites;
    std::vector<uint32_t> paths; // the sprites' places in pathList
};

// Whether a pointer appears twice, through an open-addressing table of
// twice the list's length: no allocation per pointer and no sort.
bool hasRepeats(const std::vector<GVSprite*>& pointers)
{
    int bits = 4;
    while ((size_t{1} << bits) < 2 * pointers.size())
        ++bits;
    const size_t mask = (size_t{1} << bits) - 1;
    std::vector<const GVSprite*> table(mask + 1, nullptr);
    for (const GVSprite* p : pointers) {
        size_t i = static_cast<size_t>((reinterpret_cast<uint64_t>(p) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
        while (table[i]) {
            if (table[i] == p)
                return true;
            i = (i + 1) & mask;
        }
        table[i] = p;
    }
    return false;
}

FramesTargets framesTargets(const ANTimelineSink& timeline, const platform::Dict& with)
{
    FramesTargets t;
    t.pathList = platform::dictGet(with, kSpritesIndexes);
    const platform::Array& paths = t.pathList.toArray();
    // Paths that lead nowhere are dropped in place.
    t.sprites = timeline.SpritesOfHierarchicalIndexes(paths);
    t.paths.reserve(paths.size());
    size_t found = 0;
    for (size_t i = 0; i < t.sprites.size(); ++i)
        if (GVSprite* s = t.sprites[i]) {
            t.sprites[found++] = s;
            t.paths.push_back(static_cast<uint32_t>(i));
        }
    t.sprites.resize(found);
    // A sprite named twice is shifted once. Lists rarely repeat one, so
    // the check is one pass over a flat table before anything is removed.
    if (!hasRepeats(t.sprites))
        return t;
    std::unordered_set<GVSprite*> seen;
    seen.reserve(t.sprites.size());
    size_t kept = 0;
    for (size_t i = 0; i < t.sprites.size(); ++i)
        if (seen.insert(t.sprites[i]).second) {
            t.sprites[kept] = t.sprites[i];
            t.paths[kept] = t.paths[i];
            ++kept;
        }
    t.sprites.resize(kept);
    t.paths.resize(kept);
    return t;
}

// What a command keeps of the sprites its shift changes, for its undo step.
struct ShiftKeeping {
    // Told the index of each sprite just before it changes; answers the
    // snapshot that takes the sprite's keys as they shift, or null.
    std::function<ANTimingSnapshot*(size_t)> beforeChange;
    // Where those keys go.
    ANTimingSnapshot::KeyBuffer* keys = nullptr;
};

// Shifts the sprites' bars and keys at frame f by n, then selects toSelect
// alone (or nothing) and moves the play head to f.
void shiftFrames(GVSprites& timeline, int n, int f, const std::vector<GVSprite*>& sprites, GVSprite* toSelect,
                 bool changeDuration, const ShiftKeeping* keeping = nullptr)
{
    if (changeDuration)
        timeline.SetEndTime(static_cast<float>(timeline.oSpritesView()->endTime() + n));
    // The sprites leaving the selection lose their flags here, while each
    // is at hand, rather than in a second pass over all of them.
    const bool clearAhead = timeline.selectionChangesReachSprites();
    std::vector<GVSprite*> cleared;
    if (clearAhead)
        cleared.reserve(sprites.size());
    for (size_t i = 0; i < sprites.size(); ++i) {
        GVSprite* sprite = sprites[i];
        if (clearAhead && sprite != toSelect && sprite->isSelected()) {
            sprite->SetSelectedFlags(false);
            cleared.push_back(sprite);
        }
        const int s = platform::clampToInt(sprite->start());
        const double d = sprite->duration();
        const int end = platform::clampToInt(s + d);
        if (f > s && f >= end)
            continue;
        ANTimingSnapshot* takingKeys = keeping ? keeping->beforeChange(i) : nullptr;
        if (f > s) {
            // Frames deleted past the sprite's end cut it at f: it keeps
            // at least the frames before f.
            const double newDuration = std::max(d + n, static_cast<double>(f - s));
            QRectF frame = sprite->frame();
            frame.setWidth(newDuration);
            sprite->setFrame(frame);
            if (sprite->mParams())
                sprite->mParams()->SetDuration();
            // The keys are copied for the undo step as the shift reads them.
            sprite->ShiftPointsAfter(f, n, takingKeys ? keeping->keys : nullptr);
            if (takingKeys)
                takingKeys->KeysCopied(*keeping->keys);
        } else if (n > 0 || s + n >= 0) {
            // Only this sprite moves: the ones below it are in the list
            // themselves when they move.
            QRectF frame = sprite->frame();
            frame.moveLeft(s + n);
            sprite->setFrame(frame);
            sprite->ResetSpriteTime();
        } else {
            const int c = platform::clampToInt(-(s + n));
            const double newDuration = std::max(d - c, 1.0);
            QRectF frame = sprite->frame();
            frame.moveLeft(0);
            frame.setWidth(newDuration);
            sprite->setFrame(frame);
            sprite->ResetSpriteTime();
            if (sprite->mParams())
                sprite->mParams()->SetDuration();
            sprite->ShiftPointsAfter(0, -c);
        }
    }
    // One change of the selection, to the current sprite or to none.
    timeline.SelectSpriteAfterClearing(toSelect, cleared);
    timeline.GoToFrame(f);
}

// The selection a frames step brings back: whether there was one, the
// selected sprites' index paths in selection order, and the rest as the
// registrar records it. A step and the steps that answer it share it.
struct FramesSelection {
    bool recorded = false;
    // When the selection is the sprites the command names, in its order
    // (the usual case, the command made from the selection), its paths are
    // places in the command's list rather than paths of their own.
    bool inPathList = false;
    std::vector<uint32_t> places;
    std::vector<platform::Value> paths;
    platform::Dict rest;
};

std::shared_ptr<const FramesSelection> recordFramesSelection(const GVSprites& timeline, const FramesTargets& targets)
{
    auto out = std::make_shared<FramesSelection>();
    ANDocumentHost* host = timeline.mMainObj();
    ANUndo* undo = host ? host->mANUndoObj() : nullptr;
    if (!undo)
        return out;
    undo->CollectSpriteAndBezierAndSpotSelection(out->rest, false);
    if (!gSpritesSelectedSprite)
        return out;
    out->recorded = true;
    const std::vector<GVSprite*> selected = timeline.AllSelectedSpritesSortedBySelection();
    if (selected == targets.sprites) {
        out->inPathList = true;
        out->places = targets.paths;
        return out;
    }
    out->paths.reserve(selected.size());
    std::vector<const GVTreeNode*> items;
    items.reserve(selected.size());
    for (GVSprite* sprite : selected)
        items.push_back(sprite ? sprite->mItem() : nullptr);
    for (platform::Array& indexes : timeline.NestedIndexesOfItems(items))
        if (!indexes.empty())
            out->paths.emplace_back(std::move(indexes));
    return out;
}

} // namespace

// One changed sprite of the step. Moved sprites and sprites whose keys
// only move (frames inserted) keep their bar and keys as they are, which
// is cheap and exact; sprites that can lose keys (frames deleted across
// or before them) keep their whole dictionary, which brings back removed
// keys and channels as well.
struct GVSprites::FramesUndoRecord {
    static constexpr uint32_t kNoWhole = UINT32_MAX;
    // Small, as a step of thousands of sprites writes one for each: the
    // rare whole dictionaries live apart.
    struct Entry {
        ANTimingSnapshot timing;
        uint32_t path = 0;         // in pathList
        uint32_t whole = kNoWhole; // in wholes, or the timing alone
    };
    // The command's index paths, one shared list for the step and the
    // steps that answer it.
    platform::Value pathList;
    std::vector<Entry> entries;
    std::vector<platform::Dict> wholes;
    ANTimingSnapshot::KeyBuffer keys;
    // The selection to bring back.
    std::shared_ptr<const FramesSelection> selection;
};

void GVSprites::InsertFrames(int count, const platform::Dict& with)
{
    if (platform::isPlayer() || ExportRunning() || TreeEditsBlocked())
        return;
    ANUndo* undo = m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr;
    platform::UndoManager* um = undo ? ANUndo::sharedUndoManager() : nullptr;
    const bool changeDuration = platform::dictGet(with, kChangeDuration).boolValue();
    const QString name = platform::localized(count >= 0 ? "Insert Frames" : "Delete Frames");
    const int f = platform::dictGet(with, kAtFrame).intValue();
    const FramesTargets targets = framesTargets(*this, with);

    // Every sprite the command changes is recorded, not only the selected
    // ones, and the end time joins the same step.
    std::shared_ptr<FramesUndoRecord> record;
    ShiftKeeping keeping;
    if (um) {
        record = std::make_shared<FramesUndoRecord>();
        record->pathList = targets.pathList;
        record->entries.reserve(targets.sprites.size());
        keeping.keys = &record->keys;
        // The entry of sprite i, which the command changes; a stretched
        // sprite's keys are copied by its shift.
        keeping.beforeChange = [&targets, f, count, record = record.get()](size_t i) -> ANTimingSnapshot* {
            GVSprite* sprite = targets.sprites[i];
            const int s = platform::clampToInt(sprite->start());
            // Made in place: thousands of entries are not moved one by one.
            FramesUndoRecord::Entry& entry = record->entries.emplace_back();
            entry.path = targets.paths[i];
            const bool stretched = f > s;
            if (count < 0 && (stretched || s + count < 0)) {
                entry.whole = static_cast<uint32_t>(record->wholes.size());
                record->wholes.push_back(sprite->GetUndoSpriteDict());
                return nullptr;
            }
            if (!stretched) {
                entry.timing = ANTimingSnapshot(*sprite, nullptr);
                return nullptr;
            }
            entry.timing = ANTimingSnapshot::BeforeKeyShift(*sprite, record->keys);
            return &entry.timing;
        };
        // Inserting keeps each sprite's bar just before the shift changes
        // it and its keys as the shift reads them (the shift of a sprite
        // changes no other sprite's). Deleting keeps whole dictionaries,
        // all taken before anything changes.
        if (count < 0)
            for (size_t i = 0; i < targets.sprites.size(); ++i) {
                const int s = platform::clampToInt(targets.sprites[i]->start());
                if (!(f > s && f >= platform::clampToInt(s + targets.sprites[i]->duration())))
                    keeping.beforeChange(i);
            }
        record->selection = recordFramesSelection(*this, targets);
        um->beginUndoGrouping();
        um->disableUndoRegistration();
    }
    GVSprite* toSelect = nullptr;
    if (const platform::Value& sel = platform::dictGet(with, kSelSpriteIndexes); sel.isArray())
        toSelect = SpriteOfHierarchicalIndex(sel.toArray());
    shiftFrames(*this, count, f, targets.sprites, toSelect, false, um && count >= 0 ? &keeping : nullptr);
    if (um) {
        um->enableUndoRegistration();
        registerFramesUndo(record);
        um->setActionName(name);
    }
    if (changeDuration) {
        SetEndTime(static_cast<float>(m_oSpritesView->endTime() + count));
        if (um)
            um->setActionName(name);
    }
    if (um)
        um->endUndoGrouping();
}

void GVSprites::registerFramesUndo(std::shared_ptr<const FramesUndoRecord> record)
{
    if (platform::UndoManager* um = ANUndo::sharedUndoManager())
        um->registerUndo(this, [this, record] { restoreFrames(*record); });
}

void GVSprites::restoreFrames(const FramesUndoRecord& record)
{
    // The present state of the same sprites, in the same form, is the
    // opposite step; it brings back the selection of the step it answers.
    auto counter = std::make_shared<FramesUndoRecord>();
    counter->pathList = record.pathList;
    counter->selection = record.selection;
    counter->entries.reserve(record.entries.size());
    counter->wholes.reserve(record.wholes.size());
    // The opposite step keeps the keys of the same curves.
    counter->keys.reserve(record.keys.curveCount(), record.keys.elementCount());
    const platform::Array& paths = record.pathList.toArray();
    // Restoring changes no item's place: the paths are resolved once for
    // the entries and the selection.
    const std::vector<GVSprite*> spriteOfPath = SpritesOfHierarchicalIndexes(paths);
    auto spriteOf = [&](const FramesUndoRecord::Entry& entry) {
        return entry.path < spriteOfPath.size() ? spriteOfPath[entry.path] : nullptr;
    };
    // The opposite entry of a sprite: its state now, in the same form.
    auto keepNow = [&](const FramesUndoRecord::Entry& entry, GVSprite& sprite) {
        FramesUndoRecord::Entry& now = counter->entries.emplace_back();
        now.path = entry.path;
        if (entry.whole != FramesUndoRecord::kNoWhole) {
            now.whole = static_cast<uint32_t>(counter->wholes.size());
            counter->wholes.push_back(sprite.GetUndoSpriteDict());
        } else {
            now.timing = ANTimingSnapshot(sprite, entry.timing.withCurves() ? &counter->keys : nullptr);
        }
    };
    auto restore = [&](const FramesUndoRecord::Entry& entry, GVSprite& sprite) {
        if (entry.whole != FramesUndoRecord::kNoWhole)
            sprite.SetUndoSpriteDict(record.wholes[entry.whole]);
        else
            entry.timing.Restore(sprite, &record.keys);
        if (GVTreeNode* item = sprite.mItem())
            item->SpritesUpdateRow();
    };
    const FramesSelection* selection = record.selection.get();
    // The opposite step is registered first and filled as the sprites are
    // restored (it runs only later).
    registerFramesUndo(counter);
    std::vector<GVSprite*> flagged;
    if (record.wholes.empty()) {
        // Bars and keys alone: restoring one sprite changes no other's, so
        // each sprite is kept and restored in one visit, while at hand.
        // When the selection to bring back is named by the command's list,
        // the sprites of it restored here get their selected flags in the
        // same visit.
        std::vector<char> selectedPlace;
        if (selection && selection->recorded && selection->inPathList && selectionChangesReachSprites()) {
            selectedPlace.assign(paths.size(), 0);
            for (uint32_t i : selection->places)
                if (i < paths.size())
                    selectedPlace[i] = 1;
            flagged.reserve(record.entries.size());
        }
        for (const FramesUndoRecord::Entry& entry : record.entries)
            if (GVSprite* sprite = spriteOf(entry)) {
                keepNow(entry, *sprite);
                restore(entry, *sprite);
                if (entry.path < selectedPlace.size() && selectedPlace[entry.path]) {
                    sprite->SetSelectedMultiSprite(true);
                    sprite->SetSelectedFlags(true);
                    flagged.push_back(sprite);
                }
            }
    } else {
        // Whole dictionaries are all taken before anything changes.
        std::vector<std::pair<GVSprite*, const FramesUndoRecord::Entry*>> resolved;
        resolved.reserve(record.entries.size());
        for (const FramesUndoRecord::Entry& entry : record.entries)
            if (GVSprite* sprite = spriteOf(entry)) {
                keepNow(entry, *sprite);
                resolved.emplace_back(sprite, &entry);
            }
        for (const auto& [sprite, entry] : resolved)
            restore(*entry, *sprite);
    }
    if (selection && selection->recorded) {
        std::vector<GVSprite*> selected;
        if (selection->inPathList) {
            selected.reserve(selection->places.size());
            for (uint32_t i : selection->places)
                if (i < spriteOfPath.size() && spriteOfPath[i])
                    selected.push_back(spriteOfPath[i]);
        } else {
            selected = SpritesOfHierarchicalIndexes(selection->paths);
            std::erase(selected, nullptr);
        }
        // Paths that now lead to one sprite twice select it once, where
        // it came first.
        if (hasRepeats(selected)) {
            std::unordered_set<GVSprite*> seen;
            std::erase_if(selected, [&](GVSprite* sprite) { return !seen.insert(sprite).second; });
        }
        SelectSpritesFlaggedAhead(selected, flagged);
    }
    // The curve editor's selection, which follows the sprites'.
    if (ANUndo* undo = m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr)
        undo->RestoreSpriteAndBezierAndSpotSelection(selection ? selection->rest : platform::Dict());
}

void GVSprites::DeleteFrames(int count, const platform::Dict& with)
{
    InsertFrames(-count, with);
}

void GVSprites::DeleteInsertFrames(int n, const platform::Dict& with)
{
    GVSprite* toSelect = nullptr;
    if (const platform::Value& sel = platform::dictGet(with, kSelSpriteIndexes); sel.isArray())
        toSelect = SpriteOfHierarchicalIndex(sel.toArray());
    shiftFrames(*this, n, platform::dictGet(with, kAtFrame).intValue(), framesTargets(*this, with).sprites, toSelect,
                platform::dictGet(with, kChangeDuration).boolValue());
}

void GVSprites::GoToFrame(int frame)
{
    const int end = m_oSpritesView->endTime();
    const int t = std::clamp(frame, 0, std::max(end, 0));
    if (ANAnimation* c = clock())
        c->setMPlayBackTime(t);
    m_oSpritesView->SetTimeMarkerTo(static_cast<float>(t));
    m_oSpritesView->SyncTimeMarkerInBeziersWindow();
    m_oSpritesView->UpdateWithPlayBackTimer();
    SetScoreViewNeedsDisplay();
}

std::vector<int> GVSprites::KeyFrameSubMenuEntries(const std::vector<bool>& flags)
{
    static const std::unordered_set<int> lastOfGroup{2,  5,  8,  11, 14, 16, 19, 22, 24, 27, 30, 33, 37,
                                                     41, 45, 50, 53, 56, 57, 60, 63, 64, 67, 68, 69};
    std::vector<int> out;
    int previous = -1;
    for (int k = 0; k < 76 && k < static_cast<int>(flags.size()); ++k) {
        if (!flags[static_cast<size_t>(k)])
            continue;
        if (previous >= 0 && lastOfGroup.count(previous))
            out.push_back(-1);
        out.push_back(k);
        previous = k;
    }
    return out;
}

bool GVSprites::ChooseKeyFrameMenu(int tag, int superMenuTag)
{
    if (!CurrentSprite || SelectedSprites.empty() || platform::isPlayer() || ExportRunning())
        return false;
    if (!((tag >= 7099 && tag <= 7111) || (tag >= 0 && tag <= 75)))
        return false;
    ANUndo* undo = m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr;
    const std::vector<GVSprite*> sprites = SelectedSprites;
    if (undo)
        undo->MemorizeValuesForUndoWithSprites(sprites);
    int changed = 0;
    for (GVSprite* s : sprites)
        if (s->ExecuteActionFromKeyFramePopUp(tag, superMenuTag))
            ++changed;
    if (undo)
        undo->RegisterUndoSpritesWithActionName(changed ? platform::localized("Set Key Frame") : QString());
    if (changed)
        UpdateAllWindowsWithSelectedSprite();
    return changed > 0;
}

namespace {

// The item whose submenu holds the given item, or null.
QAction* enclosingItem(const QAction* item)
{
    if (!item)
        return nullptr;
    for (QObject* o : item->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(o); menu && menu->menuAction() != item)
            return menu->menuAction();
    return nullptr;
}

bool isActionTag(int tag)
{
    return tag == -101 || tag == -102 || tag == -103;
}

} // namespace

bool GVSprites::ChooseKeyFrameMenu(QAction* item)
{
    if (!item)
        return false;
    QAction* up = enclosingItem(item);
    int action = up ? platform::tag(up) : 0;
    if (!isActionTag(action)) {
        QAction* further = enclosingItem(up);
        action = further ? platform::tag(further) : 0;
    }
    return ChooseKeyFrameMenu(platform::tag(item), action);
}
