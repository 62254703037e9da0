#include "Platform/Value.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

using platform::Array;
using platform::Dict;
using platform::Value;

TEST(Value, NumericConversionsOfNumbersAndStrings)
{
    struct Case {
        Value v;
        int i;
        double d;
        bool b;
    };
    const Case cases[] = {
        {Value(), 0, 0.0, false},
        {Value(true), 1, 1.0, true},
        {Value(42), 42, 42.0, true},
        {Value(-2.9), -2, -2.9, true},
        {Value(0.4), 0, 0.4, true},
        {Value("  17abc"), 17, 17.0, true},
        {Value("-3.75"), -3, -3.75, true},
        {Value("YES"), 0, 0.0, true},
        {Value("no"), 0, 0.0, false},
        {Value("007"), 7, 7.0, true},
        {Value("000"), 0, 0.0, false},
        {Value(QByteArray("12")), 0, 0.0, false},
        {Value(Array{Value(1)}), 0, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v.description().toStdString());
        EXPECT_EQ(c.v.intValue(), c.i);
        EXPECT_DOUBLE_EQ(c.v.doubleValue(), c.d);
        EXPECT_EQ(c.v.boolValue(), c.b);
    }
}

TEST(Value, HugeNumbersSaturateInsteadOfOverflowing)
{
    EXPECT_EQ(Value(1e300).intValue(), std::numeric_limits<int>::max());
    EXPECT_EQ(Value(-1e300).longLongValue(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(Value(std::numeric_limits<double>::quiet_NaN()).intValue(), 0);
    EXPECT_EQ(Value("99999999999999999999999").longLongValue(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Value(int64_t(1) << 40).intValue(), std::numeric_limits<int>::max());
}

TEST(Value, MissingKeysAndWrongTypesReadAsDefaults)
{
    Value d = Dict{{"a", Value(1)}, {"s", Value("x")}};
    EXPECT_TRUE(d["missing"].isNull());
    EXPECT_EQ(d["missing"].intValue(), 0);
    EXPECT_TRUE(d["s"].toArray().empty());
    EXPECT_TRUE(d["a"].toDict().empty());
    EXPECT_TRUE(d["a"].toString().isEmpty());
    EXPECT_TRUE(Value(3)["a"].isNull());
    EXPECT_TRUE(Value(Array{}).at(5).isNull());
}

TEST(Value, CopiesAreIndependentAfterMutation)
{
    Value a = Dict{{"k", Value(Array{Value(1), Value(2)})}};
    Value b = a;
    (*b.mutableDict())["k"] = Value("changed");
    EXPECT_EQ(a["k"].count(), 2u);
    EXPECT_EQ(b["k"].toString(), QStringLiteral("changed"));
    Value n;
    ASSERT_NE(n.mutableArray(), nullptr);
    EXPECT_TRUE(n.isArray());
    EXPECT_EQ(Value(5).mutableDict(), nullptr);
}

TEST(Value, EqualityComparesNumbersByValueAndCollectionsDeeply)
{
    EXPECT_EQ(Value(true), Value(1));
    EXPECT_EQ(Value(1), Value(1.0));
    EXPECT_NE(Value(1), Value("1"));
    EXPECT_EQ(Value(Dict{{"a", Value(Array{Value(1.5)})}}), Value(Dict{{"a", Value(Array{Value(1.5)})}}));
    EXPECT_NE(Value(Dict{{"a", Value(1)}}), Value(Dict{{"b", Value(1)}}));
}

// Every kind with a shared part: copies, assignments and moves keep it
// alive exactly as long as some value holds it, and a value that is the
// only holder edits in place instead of copying.
TEST(Value, SharedPartsLiveAsLongAsTheirHolders)
{
    const std::vector<Value> kinds = {
        Value(QStringLiteral("text")),
        Value(QByteArray("\x01\x02", 2)),
        Value(QDateTime::fromMSecsSinceEpoch(86400000, QTimeZone::utc())),
        Value(Array{Value(1), Value("two")}),
        Value(Dict{{"k", Value(Array{Value(3.5)})}}),
    };
    for (const Value& original : kinds) {
        SCOPED_TRACE(original.description().toStdString());
        Value kept;
        {
            Value a = original;
            Value b;
            b = a;
            const Value& self = b;
            b = self; // assigned to itself
            kept = std::move(a);
            EXPECT_TRUE(a.isNull()); // a value moved from holds no shared part
            EXPECT_EQ(a.count(), 0u);
            Value c(std::move(b));
            EXPECT_TRUE(b.isNull());
            c = Value(7); // drops its hold on the shared part
        }
        EXPECT_EQ(kept, original);
        EXPECT_EQ(kept.type(), original.type());
        EXPECT_EQ(kept.description(), original.description());
    }

    // A number moved from stays as it was.
    Value number(2.5);
    const Value taken = std::move(number);
    EXPECT_EQ(number, Value(2.5));
    EXPECT_EQ(taken, Value(2.5));

    // The only holder of an array edits it in place; a second holder makes
    // it copy first, and once that holder is gone it is the only one again.
    Value alone = Array{Value(1)};
    const Array* storage = &alone.toArray();
    EXPECT_EQ(alone.mutableArray(), storage);
    {
        const Value other = alone;
        EXPECT_NE(alone.mutableArray(), storage);
        EXPECT_EQ(&other.toArray(), storage);
        storage = &alone.toArray();
    }
    EXPECT_EQ(alone.mutableArray(), storage);
}

// Values copied and dropped on several threads at once keep the count of
// holders right: afterwards the original is the only holder again.
TEST(Value, CopiesOnSeveralThreadsKeepTheCountOfHolders)
{
    Value shared = Dict{{"k", Value(Array{Value(1), Value(2)})}};
    const Dict* storage = &shared.toDict();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                Value copy = shared;
                Value moved = std::move(copy);
                if (moved["k"].count() != 2)
                    std::abort();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(shared.mutableDict(), storage);
}

// Dictionaries are written in key order and documents are compared byte
// for byte, so the keys' order must stay QString's: code units, then length.
TEST(Value, DictionaryKeysKeepQStringOrder)
{
    const std::vector<QString> keys = {
        QString(),
        QStringLiteral("a"),
        QStringLiteral("A"),
        QStringLiteral("ab"),
        QStringLiteral("abc"),
        QStringLiteral("abd"),
        QStringLiteral("b"),
        QStringLiteral("kTimeGenPosX"),
        QStringLiteral("kTimeGenPosY"),
        QStringLiteral("kTimeGenPos"),
        QStringLiteral("Z"),
        QStringLiteral("_"),
        QStringLiteral("~"),
        QString::fromUtf8("\xc3\xa9"),          // U+00E9: above every ASCII unit
        QString::fromUtf8("\xc4\x80"),          // U+0100: its low byte is below 'a'
        QString::fromUtf8("\xef\xbc\xa1"),      // U+FF21
        QString::fromUtf8("\xf0\x9f\x98\x80"),  // a surrogate pair, below U+FF21 by code unit
        QStringLiteral("a\u0100"),
        QStringLiteral("a\u00ff"),
    };
    Dict dict;
    for (const QString& key : keys)
        dict[key] = Value(1);
    std::vector<QString> expected = keys;
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    std::vector<QString> got;
    for (const auto& entry : dict)
        got.push_back(entry.first);
    EXPECT_EQ(got, expected);
    // A null and an empty key are one key, as QString compares them equal.
    EXPECT_EQ(dict.count(QStringLiteral("")), 1u);
    EXPECT_TRUE(dict.find(QStringLiteral("kTimeGenPos")) != dict.end());
    EXPECT_TRUE(dict.find(QStringLiteral("kTimeGenPo")) == dict.end());
}
