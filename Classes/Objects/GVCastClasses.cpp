/*
 * Fills the cast registry with the classes of this folder. Each registration is preceded by a
 * lookup of its name, so a second call changes nothing and an entry already present under one of
 * these names stays as it is.
 */
#include "Classes/Objects/GVCastClasses.h"

#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGL2DCounter.h"
#include "Classes/Objects/GVGLText.h"
#include "Classes/Objects/GVGLCake.h"
#include "Classes/Objects/GVGLChart.h"
#include "Classes/Objects/GVGLCone.h"
#include "Classes/Objects/GVGLCube.h"
#include "Classes/Objects/GVGLCylinder.h"
#include "Classes/Objects/GVGLDisk.h"
#include "Classes/Objects/GVGLGroup.h"
#include "Classes/Objects/GVGLImage.h"
#include "Classes/Objects/GVGLObj.h"
#include "Classes/Objects/GVGL3DS.h"
#include "Classes/Objects/GVGLScript.h"
#include "Classes/Objects/GVGLSong.h"
#include "Classes/Objects/GVGLSphere.h"
#include "Classes/Objects/GVGLStar.h"
#include "Classes/Objects/GVGLTorus.h"
#include "Classes/Objects/GVGLTube.h"

void RegisterObjectCastClasses()
{
    // registerCastClass replaces an entry of the same name, so without this test a later call
    // would overwrite it, and a CastClass pointer handed out by castClass would see its contents
    // change.
    if (!GVCastRegistry::castClass(QStringLiteral("GVGLGroup")))
        GVGLGroup::RegisterCastClass();
    // The name in a row has to be the one under which its RegisterCastClass registers. If the two
    // differed, the lookup in the loop would go on finding nothing and each call would register
    // the class again.
    const struct {
        const char* name;
        void (*registerClass)();
    } primitives[] = {{"GVGLSphere", &GVGLSphere::RegisterCastClass},     {"GVGLImage", &GVGLImage::RegisterCastClass},
                      {"GVGLCube", &GVGLCube::RegisterCastClass},         {"GVGLCylinder", &GVGLCylinder::RegisterCastClass},
                      {"GVGLTube", &GVGLTube::RegisterCastClass},         {"GVGLCake", &GVGLCake::RegisterCastClass},
                      {"GVGLCone", &GVGLCone::RegisterCastClass},         {"GVGLTorus", &GVGLTorus::RegisterCastClass},
                      {"GVGLDisk", &GVGLDisk::RegisterCastClass},         {"GVGLStar", &GVGLStar::RegisterCastClass}};
    for (const auto& p : primitives) {
        if (!GVCastRegistry::castClass(QString::fromLatin1(p.name)))
            p.registerClass();
    }
    if (!GVCastRegistry::castClass(QStringLiteral("GVGLChart")))
        GVGLChart::RegisterCastClass();
    if (!GVCastRegistry::castClass(QStringLiteral("GVGL2DCounter")))
        GVGL2DCounter::RegisterCastClass();
    if (!GVCastRegistry::castClass(QStringLiteral("GVGLText")))
        GVGLText::RegisterCastClass();
    if (!GVCastRegistry::castClass(QStringLiteral("GVGLScript")))
        GVGLScript::RegisterCastClass();
    if (!GVCastRegistry::castClass(QStringLiteral("GVGLSong")))
        GVGLSong::RegisterCastClass();
    if (!GVCastRegistry::castClass(QStringLiteral("GVGLObj")))
        GVGLObj::RegisterCastClass();
    if (!GVCastRegistry::castClass(QStringLiteral("GVGL3DS")))
        GVGL3DS::RegisterCastClass();
}
