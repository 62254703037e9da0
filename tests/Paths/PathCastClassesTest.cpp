// The path kinds are registered by their own folder: the object kinds'
// registration leaves them out, the paths' registration adds each under
// its class name with its kind, and may run again.
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Paths/GVGL3DText.h"
#include "Classes/Paths/GVGLPath.h"
#include "Classes/Paths/GVGLPathExtrude.h"
#include "Classes/Paths/GVGLPathRevolve.h"
#include "Classes/Paths/PathCastClasses.h"

#include <gtest/gtest.h>

TEST(PathCastClasses, ThePathsFolderRegistersItsOwnKinds)
{
    const struct {
        const char* name;
        int kind;
    } kinds[] = {{"GVGLPath", GVGLPath::GetCastKind()},
                 {"GVGLPathExtrude", GVGLPathExtrude::GetCastKind()},
                 {"GVGLPathRevolve", GVGLPathRevolve::GetCastKind()},
                 {"GVGL3DText", GVGL3DText::GetCastKind()}};
    for (const auto& k : kinds)
        GVCastRegistry::unregisterCastClass(QString::fromLatin1(k.name));
    RegisterObjectCastClasses();
    for (const auto& k : kinds)
        EXPECT_EQ(GVCastRegistry::castClass(QString::fromLatin1(k.name)), nullptr) << k.name;
    ASSERT_NE(GVCastRegistry::castClass(QStringLiteral("GVGLCube")), nullptr);

    RegisterPathCastClasses();
    RegisterPathCastClasses();
    for (const auto& k : kinds) {
        const GVCastRegistry::CastClass* entry = GVCastRegistry::castClass(QString::fromLatin1(k.name));
        ASSERT_NE(entry, nullptr) << k.name;
        EXPECT_EQ(entry->castKind, k.kind) << k.name;
        EXPECT_TRUE(entry->factory()) << k.name;
    }
}
