#include "Classes/Timeline/GVPointerSet.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace {

// Inserts and lookups against a std::set, for sets sized below, at and
// far above the number of pointers they get (the table grows), with
// repeats and null.
TEST(GVPointerSetTest, AnswersAsAnOrderedSetWhateverItsExpectedSize)
{
    std::array<int, 300> objects{};
    for (size_t expected : {size_t{0}, size_t{1}, size_t{17}, size_t{300}, size_t{5000}}) {
        SCOPED_TRACE(expected);
        GVPointerSet<int> set(expected);
        std::set<const int*> reference;
        // Every third object twice, in an order that is not the memory's.
        for (size_t k = 0; k < 2 * objects.size(); ++k) {
            const int* p = &objects[(k * 7) % objects.size()];
            if (k % 3 == 1 && k >= objects.size())
                continue;
            EXPECT_EQ(set.insert(p), reference.insert(p).second) << k;
        }
        for (size_t i = 0; i < objects.size(); ++i)
            EXPECT_EQ(set.contains(&objects[i]), reference.count(&objects[i]) == 1) << i;
        EXPECT_FALSE(set.insert(nullptr));
        EXPECT_FALSE(set.contains(nullptr));
        const int outside = 0;
        EXPECT_FALSE(set.contains(&outside));
    }
}

} // namespace
