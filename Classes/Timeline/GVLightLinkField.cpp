#include "Classes/Timeline/GVLightLinkField.h"

#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Classes/Stage/GVGLLight.h"
#include "Platform/Localization.h"

namespace {

constexpr int kLightKind = 21;

} // namespace

bool GVLightLinkField::acceptsCurrentSprite(GVSprite* current) const
{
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
            auto* light = dynamic_cast<GVGLLight*>(t->mCastOfSprite());
            if (!light)
                return false;
            if (source)
                light->LinkSourceToSprite(dragged);
            else
                light->LinkTargetToSprite(dragged);
            return true;
        },
        platform::localized(source ? "Link Light Source" : "Link Light Target"),
        platform::localized(source ? "Link Lights Source" : "Link Lights Target"),
        // The link lives in the cast: a whole-sprite snapshot (timing and
        // curves) would leave it as it is on undo.
        {source ? ANKeys::eyeSpriteHierarchicalIndex : ANKeys::targetSpriteHierarchicalIndex});
}
