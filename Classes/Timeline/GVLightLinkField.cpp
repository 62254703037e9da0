/*
 * Points the source or target handle of selected lights at a dragged sprite. linkTo hands
 * linkSelected a callback that links one sprite, the undo names for one or several, and the key of
 * the cast that the link changes.
 */
#include "Classes/Timeline/GVLightLinkField.h"

#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/ANHandleLinks.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Platform/Localization.h"

namespace {

constexpr int kLightKind = 21;

} // namespace

bool GVLightLinkField::acceptsCurrentSprite(GVSprite* current) const
{
    // The item is checked before its lock and kind are read; current itself must not be null.
    return current->mItem() && !current->mItem()->locked() && current->mItem()->kind() == kLightKind;
}

bool GVLightLinkField::linkTo(GVSprite* dragged)
{
    if (tag() != 25 && tag() != 28)
        return false;
    const bool source = tag() == 25;
    return linkSelected(
        dragged,
        [&](GVSprite* t) {
            // A cast without handles to link, or no cast at all, answers false here.
            auto* light = dynamic_cast<ANHandleLinks*>(t->mCastOfSprite());
            if (!light)
                return false;
            light->LinkHandleToSprite(source ? ANHandleLinks::Handle::Eye : ANHandleLinks::Handle::Target, dragged);
            return true;
        },
        platform::localized(source ? "Link Light Source" : "Link Light Target"),
        platform::localized(source ? "Link Lights Source" : "Link Lights Target"),
        // The link lives in the cast: a whole-sprite snapshot (timing and
        // curves) would leave it as it is on undo.
        {source ? ANKeys::eyeSpriteHierarchicalIndex : ANKeys::targetSpriteHierarchicalIndex});
}
