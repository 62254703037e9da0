// The GL light units of a document: fixed lights keep their rows' units,
// light objects share the rest without colliding.
#include "Classes/Document/GVLightUnits.h"
#include "tests/Stage/StageTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(GVLightUnitsTest, ObjectsTakeTheLowestFreeUnitAboveTheFixedLights)
{
    GVLightUnits units(8);
    units.SetFixedLights(2);
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(units.Acquire(&a), 2);
    EXPECT_EQ(units.Acquire(&b), 3);
    EXPECT_EQ(units.Acquire(&a), 2); // held: the same unit again
    units.Release(&a);
    EXPECT_EQ(units.UnitOf(&a), -1);
    EXPECT_EQ(units.Acquire(&c), 2); // the freed unit is reused
    EXPECT_EQ(units.UsedUnits(), 4);
    // More fixed lights: the object on their rows loses its unit and takes
    // a free one next time.
    units.SetFixedLights(3);
    EXPECT_EQ(units.UnitOf(&c), -1);
    EXPECT_EQ(units.UnitOf(&b), 3);
    EXPECT_EQ(units.Acquire(&c), 4);
}

TEST(GVLightUnitsTest, NoneFreeLightsNothing)
{
    GVLightUnits units(8);
    units.SetFixedLights(6);
    std::vector<int> owners(4);
    EXPECT_EQ(units.Acquire(&owners[0]), 6);
    EXPECT_EQ(units.Acquire(&owners[1]), 7);
    // Past GL_MAX_LIGHTS: no unit, never GL_LIGHT0 + 8.
    EXPECT_EQ(units.Acquire(&owners[2]), -1);
    EXPECT_EQ(units.Acquire(&owners[3]), -1);
    units.Release(&owners[0]);
    EXPECT_EQ(units.Acquire(&owners[3]), 6);
    // Fewer units in the context: units beyond it are given back.
    units.SetMaxUnits(7);
    EXPECT_EQ(units.UnitOf(&owners[1]), -1);
    EXPECT_EQ(units.UsedUnits(), 7);
}

class GVLightUnitsDocumentTest : public stagetest::StageFixture {};

TEST_F(GVLightUnitsDocumentTest, FollowsTheDocumentsFixedLights)
{
    ASSERT_TRUE(open({stagetest::quadItem("Q", 0, 0, 10, QColor(255, 0, 0))}));
    lights->SetDefaultLights();
    ASSERT_GT(lights->mTotTableLights(), 0);
    GVLightUnits& units = GVLightUnits::forDocument(mDoc.get());
    EXPECT_EQ(units.fixedLights(), lights->mTotTableLights());
    int object = 0;
    EXPECT_EQ(units.Acquire(&object), lights->mTotTableLights());
}

} // namespace
