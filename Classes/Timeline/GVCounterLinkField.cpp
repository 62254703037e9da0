/*
 * Links a dragged sprite as the parameter of the selected 2D counters, by handing linkSelected a
 * function that links one sprite.
 */
#include "Classes/Timeline/GVCounterLinkField.h"

#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Objects/GVGL2DCounter.h"
#include "Platform/Localization.h"

bool GVCounterLinkField::acceptsCurrentSprite(GVSprite* current) const
{
    // A current sprite without a cast is turned down too, since dynamic_cast of null gives null.
    return !ExportRunning() && dynamic_cast<GVGL2DCounter*>(current->mCastOfSprite());
}

bool GVCounterLinkField::linkTo(GVSprite* dragged)
{
    return linkSelected(
        dragged,
        [&](GVSprite* t) {
            auto* counter = dynamic_cast<GVGL2DCounter*>(t->mCastOfSprite());
            // The selection may hold other kinds of sprite; those report false and are left
            // unlinked.
            if (!counter)
                return false;
            counter->LinkParameterToSprite(dragged);
            return true;
        },
        platform::localized("Link Counter Sprite"), platform::localized("Link Counters Sprite"),
        // The link lives in the cast, not in the sprite's timing or curves.
        {QStringLiteral("parameterSpriteHierarchicalIndex")});
}
