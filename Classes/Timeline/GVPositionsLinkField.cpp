/*
 * Makes selected objects follow the positions of a dragged sprite, through a callback that
 * linkSelected gets together with the undo names and the key the link changes.
 */
#include "Classes/Timeline/GVPositionsLinkField.h"

#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Platform/Localization.h"

bool GVPositionsLinkField::acceptsCurrentSprite(GVSprite* current) const
{
    return tag() == 0 && current->mItem() && !current->mItem()->locked();
}

bool GVPositionsLinkField::linkTo(GVSprite* dragged)
{
    return linkSelected(
        dragged,
        [&](GVSprite* t) {
            GVGLObject* cast = t->mCastOfSprite();
            // A sprite without a cast has nothing to link and answers false.
            if (!cast)
                return false;
            cast->LinkPositionsToSprite(dragged);
            return true;
        },
        platform::localized("Link Sprite"), platform::localized("Link Sprites"),
        {QStringLiteral("linkedPosSpriteHierarchicalIndex")});
}
