#include "Classes/Objects/GVCastRegistry.h"

#include <QtGlobal>

#include <map>

namespace {

std::map<QString, GVCastRegistry::CastClass>& registry()
{
    static std::map<QString, GVCastRegistry::CastClass> classes;
    return classes;
}

} // namespace

bool GVCastRegistry::registerCastClass(const QString& className, CastClass entry)
{
    if (className.isEmpty() || !entry.factory)
        return false;
    registry()[className] = std::move(entry);
    return true;
}

void GVCastRegistry::unregisterCastClass(const QString& className)
{
    registry().erase(className);
}

const GVCastRegistry::CastClass* GVCastRegistry::castClass(const QString& className)
{
    auto it = registry().find(className);
    return it == registry().end() ? nullptr : &it->second;
}

std::unique_ptr<GVGLObject> GVCastRegistry::createCast(const QString& className, GVSprite* sprite,
                                                       platform::Dict& castDict)
{
    const CastClass* entry = castClass(className);
    if (!entry) {
        qWarning("GVCastRegistry - unknown cast class \"%s\"", qPrintable(className));
        return nullptr;
    }
    std::unique_ptr<GVGLObject> cast = entry->factory();
    if (!cast)
        return nullptr;
    cast->mClassName = className;
    cast->mCastKind = entry->castKind;
    if (!cast->initWithSprite(sprite, castDict))
        return nullptr;
    return cast;
}
