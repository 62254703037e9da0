#include "Classes/Timeline/GVCameraLinkField.h"

#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Classes/Stage/GVGLCamera.h"

namespace {


} // namespace

bool GVCameraLinkField::acceptsCurrentSprite(GVSprite* current) const
{
    return current->mItem() && !current->mItem()->locked() && current->mItem()->kind() == GVSprite::kKindCamera;
}

bool GVCameraLinkField::linkTo(GVSprite* dragged)
{
    auto* camera = dynamic_cast<GVGLCamera*>(CurrentSprite->mCastOfSprite());
    if (!camera)
        return false;
    if (GVGLObject* cast = dragged->mCastOfSprite(); cast && cast->IsCircularLinkedSprite(CurrentSprite))
        return false;
    if (tag() == 20) {
        setText(dragged->name());
        camera->LinkTargetToSprite(dragged);
        return true;
    }
    if (tag() == 17) {
        setText(dragged->name());
        camera->LinkEyeToSprite(dragged);
        return true;
    }
    return false;
}
