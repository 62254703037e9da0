#include "Classes/Inspector/GVScriptSpriteField.h"

#include "Classes/Document/GVSprite.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Classes/Objects/GVGLScript.h"
#include "Classes/Timeline/GVTimelineGlobals.h"

namespace {

// Its own cast when that is a script object, else the script attached to
// its cast.
GVGLScript* scriptOfSprite(GVSprite* s)
{
    GVGLObject* cast = s ? s->mCastOfSprite() : nullptr;
    if (!cast)
        return nullptr;
    if (auto* own = dynamic_cast<GVGLScript*>(cast))
        return own;
    return dynamic_cast<GVGLScript*>(cast->GetCastScript());
}

} // namespace

GVScriptSpriteField::GVScriptSpriteField(GVInspector* inspector, QWidget* parent)
    : GVSpriteLinkField(parent)
    , mInspector(inspector)
{
    setTag(castparam::kScriptCode);
}

bool GVScriptSpriteField::acceptsCurrentSprite(GVSprite* current) const
{
    return scriptOfSprite(current) != nullptr;
}

bool GVScriptSpriteField::linkTo(GVSprite* dragged)
{
    mInspector->SetLinkScriptToSpriteFromPopUp(dragged);
    return scriptOfSprite(CurrentSprite) && scriptOfSprite(CurrentSprite)->GetSpriteToGoStartOrEnd() == dragged;
}
