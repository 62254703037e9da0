#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Objects/GVCastRegistry.h"

#include <gtest/gtest.h>

TEST(CastClasses, BuiltInClassesAreRegisteredOnceAndUnknownOnesStayClosed)
{
    RegisterObjectCastClasses();
    RegisterObjectCastClasses();
    const GVCastRegistry::CastClass* group = GVCastRegistry::castClass(QStringLiteral("GVGLGroup"));
    ASSERT_NE(group, nullptr);
    // Names that are not built in never map to a factory.
    EXPECT_EQ(GVCastRegistry::castClass(QStringLiteral("NSObject")), nullptr);
    EXPECT_EQ(GVCastRegistry::castClass(QStringLiteral("")), nullptr);
}
