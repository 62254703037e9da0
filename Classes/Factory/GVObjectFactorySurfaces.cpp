// Surfaces of a 3DS mesh leaving it for a sprite of their own.
#include "Classes/Factory/GVObjectFactory.h"

#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Factory/ANNewItemSink.h"
#include "Classes/Objects/GVGL3DS.h"
#include "Platform/IndexSetArchive.h"
#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/UndoManager.h"

#include <QDebug>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

constexpr int kKind3DS = 25;
const QString& kSurfacesKey = ANKeys::mSurfacesArray;

// The current sprite's 3DS mesh, or null.
GVGL3DS* current3DS()
{
    // The selection can be absent, have no item or be of another kind. The class is checked as
    // well as the kind, so a null or foreign cast also gives null.
    GVSprite* sprite = gSpritesSelectedSprite;
    if (!sprite || !sprite->mItem() || sprite->mItem()->kind() != kKind3DS)
        return nullptr;
    return dynamic_cast<GVGL3DS*>(sprite->mCastOfSprite());
}

Value NumberArray(const std::vector<int>& numbers)
{
    Array list;
    list.reserve(numbers.size());
    for (int n : numbers)
        list.emplace_back(n);
    return Value(std::move(list));
}

} // namespace

// Copies the chosen surfaces of the selected mesh into a new item and selects it. The source mesh
// keeps its surfaces; taking them away is left to the caller.
GVTreeNode* GVObjectFactory::Create3DSItemWithSurfaces(const std::vector<int>& surfaces)
{
    if (platform::isPlayer() || !mTimeline)
        return nullptr;
    GVSprite* source = gSpritesSelectedSprite;
    GVGL3DS* cast = current3DS();
    if (!cast)
        return nullptr;
    // The sprite's dictionary while its cast reports only these surfaces;
    // values are copied on write, so the copy is a deep one.
    cast->SetSurfacesIndexesToGet(NumberArray(surfaces));
    // The limit on the surfaces is lifted right after this copy. If it stayed set, later reads of
    // the mesh would go on seeing only the chosen surfaces.
    Dict spriteDict = source->GetDict();
    cast->SetSurfacesIndexesToGet(Value());

    const Dict castDict = platform::dictGet(spriteDict, QStringLiteral("castDict")).toDict();
    // An empty list means that none of the indexes gave a surface, so no item is added. Otherwise
    // the first surface lends its name to the new item.
    const Value& copied = platform::dictGet(castDict, kSurfacesKey);
    if (!copied.isArray() || copied.toArray().empty())
        return nullptr;
    const QString name = platform::dictGet(copied.toArray().front().toDict(), QStringLiteral("name")).toString();
    const Dict item{{QStringLiteral("onOff"), true},      {QStringLiteral("checkBoxEnabled"), true},
                    {QStringLiteral("locked"), false},    {QStringLiteral("kind"), kKind3DS},
                    {QStringLiteral("name"), name},       {QStringLiteral("spriteDict"), std::move(spriteDict)}};
    GVTreeNode* added = mTimeline->AddNewDataToSelection(item);
    if (!added)
        return nullptr;
    ANDocumentHost* host = ANDocumentHost::shared();
    if (ANTimelineSink* timeline = host ? host->oSpritesObj() : nullptr; timeline && added->mSpriteOfItem())
        timeline->SelectSprite(added->mSpriteOfItem(), false);
    return added;
}

// Splits dragged surfaces off the selected mesh: copy them to a new item first, then remove them
// from the source. Every check comes before the copy, and a failed copy returns before the
// removal, so surfaces don't leave the source without having arrived elsewhere.
GVTreeNode* GVObjectFactory::Create3DSItemWithSurfacesDragged(const QByteArray& data)
{
    if (platform::isPlayer() || data.isEmpty())
        return nullptr;
    QString why;
    const std::optional<std::vector<int>> indexes = platform::archive::unarchiveIndexSet(data, &why);
    if (!indexes) {
        qWarning().noquote() << QStringLiteral("Surfaces to sprite: %1").arg(why);
        return nullptr;
    }
    // Source and cast are fetched before the new item is made, because making it moves the
    // selection. Asking for the current mesh afterwards could give the new one.
    GVSprite* source = gSpritesSelectedSprite;
    GVGL3DS* cast = current3DS();
    if (!cast || indexes->empty())
        return nullptr;
    // Every number must name a surface, not only the first.
    const int total = cast->mTotSurfaces();
    // With 4 surfaces the highest valid index is 3, so a drag of 1 and 4 is refused as a whole and
    // not cut down to 1.
    for (int i : *indexes)
        if (i >= total)
            return nullptr;

    GVTreeNode* item = Create3DSItemWithSurfaces(*indexes);
    if (!item)
        return nullptr;
    // The removal joins the insertion's undo step, so undoing the split
    // gives the surfaces back to the source as well.
    ANDocumentHost* host = ANDocumentHost::shared();
    ANUndo* undo = host ? host->mANUndoObj() : nullptr;
    platform::UndoManager* manager = ANUndo::sharedUndoManager();
    // The name left by the insertion is kept for the joint step; a name is made up from the new
    // item only if there is none.
    QString actionName = manager ? manager->undoActionName() : QString();
    if (actionName.isEmpty())
        actionName = platform::localized("Add %@").replace(QLatin1String("%@"), item->name());
    // The old surfaces have to be recorded before the removal and the step registered after it, so
    // that both states are known to the undo.
    if (undo)
        undo->MemorizeValuesForUndoWithCasts({source}, {kSurfacesKey});
    cast->RemoveSurfacesWithIndexes(NumberArray(*indexes));
    if (undo)
        undo->RegisterUndoCastsWithActionName(actionName, {kSurfacesKey});
    if (GVTreeNode* row = source->mItem())
        row->SpritesUpdateRow();
    return item;
}
