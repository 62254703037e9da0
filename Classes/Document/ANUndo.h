// The undo registrar: every edit of the document becomes undoable through
// it and through the one undo manager the whole process shares.
//
// The pattern is always the same: before an edit the caller has the
// current values of what it will touch memorised (whole sprites, or some
// keys of their casts); after the edit it registers them under an action
// name. Undoing puts the memorised values back and registers the values it
// replaces, which the manager offers as the redo. Outline items (on/off,
// lock, name, adding and deleting) have their own record and restore pair.
// Every record also carries the selection of the moment, and undo and redo
// bring it back in the timeline and the curve editor.
//
// Records find their sprites again by the nested indexes of their outline
// items, so they survive edits that replace sprite objects as long as the
// outline keeps its shape; records that no longer resolve are skipped.
//
// A null QString stands for "no action name".
#pragma once

#include "Platform/Value.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace platform {
class UndoManager;
}

class ANCurveEditorSink;
class ANDocumentHost;
class GVSprite;
class ANTimelineSink;
class GVTreeNode;

class ANUndo : public QObject {
    Q_OBJECT
public:
    // Keys of the snapshot and record dictionaries.
    static const QString kUndoSpritesDicts;            // "undoSpritesDicts"
    static const QString kSelectedSpriteIndexes;       // "selectedSpriteIndexes"
    static const QString kSelectedSpritesIndexes;      // "selectedSpritesIndexes"
    static const QString kSelectedBeziersIndexes;      // "selectedBeziersIndexes"
    static const QString kSelectedBeziersSpotsIndexes; // "selectedBeziersSpotsIndexes"
    static const QString kItemIndexes;                 // "itemIndexes"
    static const QString kSpriteOldDict;               // "spriteOldDict"
    static const QString kCastOldDict;                 // "castOldDict"
    static const QString kItemDict;                    // "itemDict"

    // Keeps the application controller and its timeline controller and
    // creates the shared undo manager.
    explicit ANUndo(ANDocumentHost* mainObj, QObject* parent = nullptr);
    // Clears the shared manager's actions and destroys it.
    ~ANUndo() override;

    // The process-wide undo manager, null while no registrar exists (the
    // player has none).
    static platform::UndoManager* sharedUndoManager();

    ANDocumentHost* mMainObj() const { return m_mMainObj; }
    ANTimelineSink* mSpritesObj() const { return m_mSpritesObj; }
    // The curve editor, taken from the application controller each time:
    // it is made after the registrar.
    ANCurveEditorSink* mBeziersObj() const;
    // The pending snapshot.
    const platform::Dict& mUndoDicts() const { return m_mUndoDicts; }

    // ---- before an edit: each replaces the pending snapshot and switches
    // undo registration off until the matching register call.
    void MemorizeValuesForUndoWithSprites(const std::vector<GVSprite*>& sprites);
    void MemorizeValuesForUndoWithCasts(const std::vector<GVSprite*>& sprites, const QStringList& keys);
    // Whole sprites or cast keys, by the tag rule.
    void MemorizeValuesForUndoWithSpritesOrCasts(const std::vector<GVSprite*>& sprites, int tag);

    // ---- after an edit: each switches registration back on; with a name
    // it registers the restore of the pending snapshot under that name,
    // with a null name it only drops the snapshot's chance to register.
    void RegisterUndoSpritesWithActionName(const QString& name);
    void RegisterUndoCastsWithActionName(const QString& name, const QStringList& keys);
    void RegisterUndoSpritesOrCastsWithActionName(const QString& name, int tag);

    // ---- outline items
    // Before an item's on/off state, lock or name changes.
    void RegisterUndoItem(GVTreeNode* item, const QString& actionName);
    // After an item was added; the name defaults to "Add <item name>".
    void RegisterUndoAddItem(GVTreeNode* item, const QString& actionName);
    // Before an item is deleted; the name defaults to "Delete <item name>".
    void RegisterUndoDeleteItem(GVTreeNode* item, const QString& actionName);
    // After one command added several items, none inside another: one
    // record for all of them. Undo removes them with one outline refresh
    // and keeps their dictionaries then, so redo brings them back as they
    // were; nothing is encoded while the command runs.
    void RegisterUndoAddItems(const std::vector<GVTreeNode*>& items, const QString& actionName);

    // ---- restore operations (what the manager runs)
    // Nothing for a null argument or one without "undoSpritesDicts".
    void UndoSprites(const platform::Dict* dict);
    void UndoCasts(const platform::Dict* dict, const QStringList& keys);
    void UndoItem(const platform::Dict& record);
    void UndoAddItem(const platform::Dict& record);
    void UndoDeleteItem(const platform::Dict& record);
    void UndoAddItems(const platform::Dict& record);
    void UndoDeleteItems(const platform::Dict& record);

    // ---- queries
    // Sprite records in the pending snapshot.
    int UndoDictsCount() const;
    // The cast keys that change with a tag, as the key tables of the
    // registered kinds and the object declare them; empty for the
    // whole-sprite tags and for tags nothing declares.
    static QStringList GetUndoKeys(int tag);
    // Tags undone with whole sprites: the channels and the sprite's timing,
    // and the codes a kind declares so (the camera's distance).
    static bool IsWholeSpriteTag(int tag);
    platform::Dict GetUndoSpriteDicts(const std::vector<GVSprite*>& sprites) const;
    platform::Dict GetUndoCastDicts(const std::vector<GVSprite*>& sprites, const QStringList& keys) const;
    // One sprite record; "spriteOldDict" only with withSpriteDict,
    // "castOldDict" only with keys. Nothing for a sprite without an item
    // in the outline.
    std::optional<platform::Dict> GetUndoSpriteDictFromSprite(GVSprite* sprite, bool withSpriteDict,
                                                              const QStringList* withCastDictkeys) const;
    // The sprite of a record, handing out the requested old dictionaries;
    // null when the record has no "itemIndexes", a requested dictionary is
    // missing, or the outline has no such item.
    GVSprite* GetSpriteFromUndoSpriteDict(const platform::Dict& record, platform::Dict* spriteOldDict,
                                          platform::Dict* castOldDict) const;

    // ---- selection
    // withSelectedSprites false leaves out the selected sprites' list, for
    // callers that keep those index paths themselves.
    void CollectSpriteAndBezierAndSpotSelection(platform::Dict& dict, bool withSelectedSprites = true) const;
    void RestoreSpriteAndBezierAndSpotSelection(const platform::Dict& dict);

private:
    platform::UndoManager* manager() const;
    void disableRegistration();
    void enableRegistration();
    // The timeline controller: the one taken at creation, else the
    // application controller's current one.
    ANTimelineSink* sprites() const;
    platform::Dict itemRecord(GVTreeNode* item, bool wholeItem) const;
    GVTreeNode* itemOfIndexes(const platform::Array& indexes) const;
    // Builds an item from its dictionary and inserts it at the index path
    // (non-empty); answers it, or null when nothing was inserted.
    GVTreeNode* insertItemFromDict(ANTimelineSink* timeline, const platform::Array& path,
                                   const platform::Dict& itemDict);
    platform::Dict snapshot(const std::vector<GVSprite*>& sprites, const QStringList* keys) const;
    void registerRestore(const platform::Dict& snapshot, const QStringList* keys);
    void undoValues(const platform::Dict* dict, const QStringList* keys);
    void registerItemRestore(void (ANUndo::*restore)(const platform::Dict&), const platform::Dict& record);

    ANDocumentHost* m_mMainObj = nullptr;
    ANTimelineSink* m_mSpritesObj = nullptr;
    platform::Dict m_mUndoDicts;
    std::unique_ptr<platform::UndoManager> mUndoManager;
};
