/*
 * Links the current camera's eye or target handle to a sprite dragged to the field, with the tag
 * choosing the handle.
 */
#include "Classes/Timeline/GVCameraLinkField.h"

#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/ANHandleLinks.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Timeline/GVTimelineGlobals.h"

bool GVCameraLinkField::acceptsCurrentSprite(GVSprite* current) const
{
    // mItem is tested first because the other two tests go through it.
    return current->mItem() && !current->mItem()->locked() && current->mItem()->kind() == GVSprite::kKindCamera;
}

bool GVCameraLinkField::linkTo(GVSprite* dragged)
{
    auto* camera = dynamic_cast<ANHandleLinks*>(CurrentSprite->mCastOfSprite());
    if (!camera)
        return false;
    // A link that the dragged sprite's cast reports as circular is refused before the field's text
    // changes; a sprite without a cast skips the test.
    if (GVGLObject* cast = dragged->mCastOfSprite(); cast && cast->IsCircularLinkedSprite(CurrentSprite))
        return false;
    if (tag() == 20) {
        setText(dragged->name());
        camera->LinkHandleToSprite(ANHandleLinks::Handle::Target, dragged);
        return true;
    }
    if (tag() == 17) {
        setText(dragged->name());
        camera->LinkHandleToSprite(ANHandleLinks::Handle::Eye, dragged);
        return true;
    }
    return false;
}
