#include "Platform/BackgroundRelease.h"

#include <gtest/gtest.h>

#include <QByteArray>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

// A tree whose leaves share one block of data with the test, so that the
// block's count shows whether the tree is gone.
Dict treeSharing(const QByteArray& block, int sprites)
{
    Array items;
    for (int i = 0; i < sprites; ++i)
        items.emplace_back(Dict{{"name", QStringLiteral("Sprite %1").arg(i)}, {"data", block}});
    return Dict{{"subItems", items}};
}

} // namespace

TEST(BackgroundRelease, FreesTheTreeAndLeavesWhatOthersStillHold)
{
    const QByteArray block(4096, 'x');
    Dict tree = treeSharing(block, 200);
    // A part still used elsewhere, as a built object keeps its dictionary.
    Value kept = tree["subItems"].toArray().at(7);
    kept.mutableDict()->insert_or_assign(QStringLiteral("data"), QByteArray("own"));
    ASSERT_FALSE(block.isDetached());
    platform::releaseInBackground(std::move(tree));
    platform::waitForBackgroundReleases();
    EXPECT_TRUE(block.isDetached()) << "the tree and every leaf sharing the block are freed";
    EXPECT_EQ(kept.toDict().at("name").toString(), QStringLiteral("Sprite 7"));
    EXPECT_EQ(kept.toDict().at("data").toData(), QByteArray("own"));
}

TEST(BackgroundRelease, EveryValueHandedOverIsFreed)
{
    const QByteArray block(64, 'y');
    for (int i = 0; i < 50; ++i) {
        if (i % 2)
            platform::releaseInBackground(treeSharing(block, 20));
        else
            platform::releaseInBackground(Value(treeSharing(block, 20)));
    }
    platform::waitForBackgroundReleases();
    EXPECT_TRUE(block.isDetached());
}
