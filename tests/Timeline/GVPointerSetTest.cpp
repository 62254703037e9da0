#include "Classes/Timeline/GVPointerSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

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

// Each pointer answers its first place in the list, for lists shorter and
// longer than the smallest table; pointers not listed and null answer -1,
// and assigning again forgets the previous list.
TEST(GVPointerSetTest, IndexAnswersFirstPlacesInTheList)
{
    std::array<int, 300> objects{};
    for (size_t length : {size_t{0}, size_t{1}, size_t{8}, size_t{9}, size_t{300}}) {
        SCOPED_TRACE(length);
        std::vector<int*> list;
        for (size_t k = 0; k < length; ++k)
            list.push_back(&objects[(k * 7) % objects.size()]);
        if (length > 2) {
            list.push_back(list[1]); // listed twice: keeps its first place
            list.push_back(nullptr);
        }
        GVPointerIndex<int> index;
        EXPECT_EQ(index.find(&objects[0]), -1) << "empty";
        index.assign(list);
        for (size_t i = 0; i < objects.size(); ++i) {
            const auto it = std::find(list.begin(), list.end(), &objects[i]);
            EXPECT_EQ(index.find(&objects[i]), it == list.end() ? -1 : static_cast<int>(it - list.begin())) << i;
        }
        EXPECT_EQ(index.find(nullptr), -1);
        index.assign({&objects[299]});
        EXPECT_EQ(index.find(&objects[299]), 0);
        EXPECT_EQ(index.find(&objects[0]), -1) << "the previous list is forgotten";
    }
}

} // namespace
