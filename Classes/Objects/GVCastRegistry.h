// The closed list of cast classes a sprite can be made of.
//
// Documents name the class of each cast under "className"; only the
// classes registered here can be created from that name, so a document can
// never make the program instantiate anything else. A name that is not
// registered is logged and the sprite that asked for it is left out, while
// its siblings still load.
#pragma once

#include "Classes/Objects/CastKeyTable.h"
#include "Classes/Objects/GVGLObject.h"
#include "Platform/Value.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class GVSprite;

class GVCastRegistry {
public:
    // Makes an uninitialised object of the class; the registry then runs
    // its initWithSprite.
    using Factory = std::function<std::unique_ptr<GVGLObject>()>;
    using ParameterFlagsFn = std::function<void(GVParameterFlags&)>;

    using KeyInfosFn = std::vector<const CastKeyInfo*> (*)();

    // What a sprite asks of a class before and while it makes its cast.
    struct CastClass {
        int castKind = 0;             // GetCastKind of the class
        ParameterFlagsFn parameterFlags; // GetCastParameterFlags of the class
        Factory factory;
        // The keys and codes the class declares beyond the object's (its
        // key tables), or null.
        KeyInfosFn keyInfos = nullptr;
    };

    // Adds (or replaces) a class. Answers false for an empty name or an
    // entry without a factory.
    static bool registerCastClass(const QString& className, CastClass entry);
    // Convenience for a kind T with static GetCastKind and
    // GetCastParameterFlags and a default constructor.
    // A kind with key tables (KeyedCast) declares its keys and codes with it.
    template <class T>
    static bool registerCastClass(const QString& className)
    {
        CastClass entry{T::GetCastKind(), [](GVParameterFlags& f) { T::GetCastParameterFlags(f); },
                        [] { return std::unique_ptr<GVGLObject>(new T()); }};
        if constexpr (requires { T::KindKeyInfos(); })
            entry.keyInfos = &T::KindKeyInfos;
        return registerCastClass(className, std::move(entry));
    }
    static void unregisterCastClass(const QString& className);

    // The registered class of that name, or null.
    static const CastClass* castClass(const QString& className);
    // The key and code declarations of every registered class, by class
    // name (a class registered under several names counts once).
    static std::vector<const CastKeyInfo*> keyInfosOfRegisteredClasses();

    // Makes and initialises a cast of the named class for the sprite from
    // its cast dictionary. Null when the name is not registered (logged)
    // or the object's initialisation fails.
    static std::unique_ptr<GVGLObject> createCast(const QString& className, GVSprite* sprite,
                                                  platform::Dict& castDict);
};
