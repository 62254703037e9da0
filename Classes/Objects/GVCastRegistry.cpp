/*
 * Holds one process-wide map from class name to entry, from which createCast looks up the factory,
 * makes the object and initialises it. Pointers answered by castClass point into the map and hold
 * until that name is unregistered.
 */
#include "Classes/Objects/GVCastRegistry.h"

#include <QtGlobal>

#include <algorithm>
#include <map>

namespace {

std::map<QString, GVCastRegistry::CastClass>& registry()
{
    // Made on first use, so registering works even from another file's static initialiser.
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

std::vector<const CastKeyInfo*> GVCastRegistry::keyInfosOfRegisteredClasses()
{
    std::vector<const CastKeyInfo*> out;
    std::vector<GVCastRegistry::KeyInfosFn> seen;
    for (const auto& [name, entry] : registry()) {
        // Classes that share a key function are recognised by its address, and their declarations
        // are added once.
        if (!entry.keyInfos || std::find(seen.begin(), seen.end(), entry.keyInfos) != seen.end())
            continue;
        seen.push_back(entry.keyInfos);
        for (const CastKeyInfo* info : entry.keyInfos())
            out.push_back(info);
    }
    return out;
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
    // Name and kind are set before initWithSprite, which can then rely on them. If it fails, the
    // object is destroyed here.
    cast->mClassName = className;
    cast->mCastKind = entry->castKind;
    if (!cast->initWithSprite(sprite, castDict))
        return nullptr;
    return cast;
}
