/*
 * Registers four path kinds with the cast registry, each only if a lookup by its name finds
 * nothing.
 */
#include "Classes/Paths/PathCastClasses.h"

#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Paths/GVGL3DText.h"
#include "Classes/Paths/GVGLPath.h"
#include "Classes/Paths/GVGLPathExtrude.h"
#include "Classes/Paths/GVGLPathRevolve.h"

void RegisterPathCastClasses()
{
    // The name looked up must be the one the class registers under, or a second call would
    // register it again.
    if (!GVCastRegistry::castClass(QStringLiteral("GVGLPath")))
        GVGLPath::RegisterCastClass();
    if (!GVCastRegistry::castClass(QStringLiteral("GVGLPathExtrude")))
        GVGLPathExtrude::RegisterCastClass();
    if (!GVCastRegistry::castClass(QStringLiteral("GVGLPathRevolve")))
        GVGLPathRevolve::RegisterCastClass();
    if (!GVCastRegistry::castClass(QStringLiteral("GVGL3DText")))
        GVGL3DText::RegisterCastClass();
}
