#include "Classes/Objects/GVCastClasses.h"

#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLGroup.h"

void RegisterBuiltInCastClasses()
{
    if (!GVCastRegistry::castClass(QStringLiteral("GVGLGroup")))
        GVGLGroup::RegisterCastClass();
    // The primitive, path, text, mesh, sound, action, camera, light and
    // chart kinds join here as their classes are built.
}
