#include "Classes/Objects/GVCastClasses.h"

#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLGroup.h"
#include "Classes/Paths/GVGLPath.h"
#include "Classes/Paths/GVGLPathExtrude.h"
#include "Classes/Paths/GVGLPathRevolve.h"

void RegisterBuiltInCastClasses()
{
    if (!GVCastRegistry::castClass(QStringLiteral("GVGLGroup")))
        GVGLGroup::RegisterCastClass();
    if (!GVCastRegistry::castClass(QStringLiteral("GVGLPath")))
        GVGLPath::RegisterCastClass();
    if (!GVCastRegistry::castClass(QStringLiteral("GVGLPathExtrude")))
        GVGLPathExtrude::RegisterCastClass();
    if (!GVCastRegistry::castClass(QStringLiteral("GVGLPathRevolve")))
        GVGLPathRevolve::RegisterCastClass();
    // The primitive, path, text, mesh, sound, action, camera, light and
    // chart kinds join here as their classes are built.
}
