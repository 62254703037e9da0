// Index sets in archived data: the documented shape, the round trip and
// the refusals of the reader.
#include "Platform/Archive.h"
#include "Platform/IndexSetArchive.h"

#include <gtest/gtest.h>

#include <climits>

using namespace platform;
using namespace platform::archive;

// Checks both directions of the index set archive. The first test compares the encoded dictionary
// with a literal and sends sets through bytes and back; the second feeds the reader hand-made
// archives that it must turn down with a reason.
TEST(IndexSetArchiveTest, WritingSortsKeepsEachOnceAndReadsBack)
{
    // The 5 given twice is written once and -2 is dropped, which leaves 0, 3, 5.
    const Value encoded = encodeIndexSet({5, 3, 5, -2, 0});
    ASSERT_TRUE(encoded.isDict());
    EXPECT_EQ(dictGet(encoded.toDict(), kClassKey).toString(), QStringLiteral("NSIndexSet"));
    EXPECT_EQ(dictGet(encoded.toDict(), QStringLiteral("indexes")), Value(Array{Value(0), Value(3), Value(5)}));

    const QByteArray data = archivedDataWithIndexSet({7, 1, INT_MAX});
    const std::optional<std::vector<int>> back = unarchiveIndexSet(data);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, (std::vector<int>{1, 7, INT_MAX}));
    // An empty set comes back as an empty vector, not as nullopt, which is kept for refusals.
    EXPECT_EQ(unarchiveIndexSet(archivedDataWithIndexSet({})), std::vector<int>{});
}

TEST(IndexSetArchiveTest, RefusesEverythingElse)
{
    // Builds the dictionary by hand, since encodeIndexSet would sort the indexes and drop
    // negatives before the reader saw them.
    auto set = [](Array indexes) {
        return archivedDataWithRootObject(
            Value(Dict{{kClassKey, Value(kIndexSetClass)}, {QStringLiteral("indexes"), Value(std::move(indexes))}}));
    };
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"a negative index", set({Value(-1)})},
        {"an index past INT_MAX", set({Value(static_cast<long long>(INT_MAX) + 1)})},
        {"a real index", set({Value(1.5)})},
        {"a boolean index", set({Value(true)})},
        {"indexes out of order", set({Value(3), Value(2)})},
        {"an index twice", set({Value(2), Value(2)})},
        {"no indexes", archivedDataWithRootObject(Value(Dict{{kClassKey, Value(kIndexSetClass)}}))},
        {"another class", archivedDataWithRootObject(encodeColor(Qt::red))},
        {"a plain array", archivedDataWithRootObject(Value(Array{Value(1)}))},
        {"no archive", QByteArray("[1, 2]")},
        {"nothing", QByteArray()},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so an earlier reason cannot pass for this one.
        QString why;
        EXPECT_FALSE(unarchiveIndexSet(c.data, &why).has_value()) << c.what;
        EXPECT_FALSE(why.isEmpty()) << c.what;
    }
}
