#include "Classes/Document/ANParameterCodes.h"

#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLObject.h"

namespace paramcode {

const CastKeyTable<GVGLObject>& Table()
{
    using K = CastKey<GVGLObject>;
    static const CastKeyTable<GVGLObject> table(
        QString(),
        {// The bar: its start, its end at least four frames after the
         // start, its duration at least four frames.
         K::Code(kSpriteStart).titled("Start").withLimits(0, 1e9).undoneWithWholeSprite(),
         K::Code(kSpriteEnd)
             .titled("End")
             .withMinOf([](const GVGLObject& o) {
                 return double((o.mSprite() ? o.mSprite()->start() : 0.0f) + 4.0f);
             })
             .withMax(1e9)
             .undoneWithWholeSprite(),
         K::Code(kSpriteDuration).titled("Duration").withLimits(4, 1e9).undoneWithWholeSprite(),
         // Anchor and fade in percent, the volume up to 255, the camera's
         // fade up to 100 percent.
         K::Codes(12, 15).withLimits(0, 100),
         K::Code(16).withLimits(0, 255),
         K::Code(24).withMax(100),
         // Every channel is a value of the sprite's curves.
         K::Codes(0, kGVParameterCount - 1).undoneWithWholeSprite(),
         // The stage and the document.
         K::Code(kStageWidth).titled("Width").ofDocument(),
         K::Code(kStageHeight).titled("Height").ofDocument(),
         K::Code(kTVAreaWidth).titled("TV Safe Area Width").ofDocument(),
         K::Code(kTVAreaHeight).titled("TV Safe Area Height").ofDocument(),
         K::Code(kDocumentDuration).titled("Duration").withLimits(0, 1e9).ofDocument()});
    return table;
}

std::vector<const CastKeyInfo*> AllDeclarations()
{
    std::vector<const CastKeyInfo*> out = GVCastRegistry::keyInfosOfRegisteredClasses();
    for (const CastKeyInfo* info : GVGLObject::BaseKeyTable().infos())
        out.push_back(info);
    for (const CastKeyInfo* info : Table().infos())
        out.push_back(info);
    return out;
}

const CastKeyInfo* Declaration(int code)
{
    return castcodes::find(AllDeclarations(), code);
}

bool IsWholeSprite(int code)
{
    return castcodes::isWholeSprite(AllDeclarations(), code);
}

QStringList UndoKeys(int code)
{
    if (IsWholeSprite(code))
        return {};
    return castcodes::undoKeys(AllDeclarations(), code);
}

} // namespace paramcode
