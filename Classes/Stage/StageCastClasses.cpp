/*
 * Registers the camera and light cast classes, each only if the registry does not already know its
 * name.
 */
#include "Classes/Stage/StageCastClasses.h"

#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Stage/GVGLCamera.h"
#include "Classes/Stage/GVGLLight.h"

void RegisterStageCastClasses()
{
    if (!GVCastRegistry::castClass(QStringLiteral("GVGLCamera")))
        GVGLCamera::RegisterCastClass();
    if (!GVCastRegistry::castClass(QStringLiteral("GVGLLight")))
        GVGLLight::RegisterCastClass();
}
