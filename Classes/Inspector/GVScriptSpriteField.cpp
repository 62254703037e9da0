#include "Classes/Inspector/GVScriptSpriteField.h"

#include "Classes/Document/GVSprite.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/GVInspectorScriptPage.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Classes/Objects/GVGLScript.h"
#include "Classes/Timeline/GVTimelineGlobals.h"

GVScriptSpriteField::GVScriptSpriteField(GVInspector* inspector, QWidget* parent)
    : GVSpriteLinkField(parent)
    , mInspector(inspector)
{
    setTag(castparam::kScriptCode);
}

bool GVScriptSpriteField::acceptsCurrentSprite(GVSprite* current) const
{
    return ScriptOfSprite(current) != nullptr;
}

bool GVScriptSpriteField::linkTo(GVSprite* dragged)
{
    mInspector->SetLinkScriptToSpriteFromPopUp(dragged);
    return ScriptOfSprite(CurrentSprite) && ScriptOfSprite(CurrentSprite)->GetSpriteToGoStartOrEnd() == dragged;
}
