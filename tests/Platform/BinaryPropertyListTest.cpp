#include "Platform/BinaryPropertyList.h"
#include "Platform/PropertyList.h"

#include "tests/Platform/PlistTestSupport.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <QTimeZone>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>

using platform::Array;
using platform::Dict;
using platform::Value;
using platform::plist::BinaryPropertyList;
namespace plist = platform::plist;
using namespace plisttest;

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

constexpr int64_t kReferenceDateMSecs = 978307200000LL;

double realFromBits(uint64_t bits)
{
    double d = 0;
    std::memcpy(&d, &bits, 8);
    return d;
}

uint64_t bitsOf(double d)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &d, 8);
    return bits;
}

// libplist's node tree as a Value, the way an independent reader sees our
// output.
Value fromNode(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(b != 0);
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        return Value(static_cast<long long>(static_cast<int64_t>(u)));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return Value(d);
    }
    case PLIST_STRING: {
        char* s = nullptr;
        plist_get_string_val(node, &s);
        const Value v(QString::fromUtf8(s));
        std::free(s);
        return v;
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* d = plist_get_data_ptr(node, &length);
        return Value(QByteArray(d, static_cast<qsizetype>(length)));
    }
    case PLIST_DATE: {
        int32_t sec = 0;
        int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        const int64_t fraction = (std::llabs(static_cast<long long>(usec)) + 500) / 1000;
        const int64_t ms = int64_t(sec) * 1000 + (sec < 0 ? -fraction : fraction);
        return Value(QDateTime::fromMSecsSinceEpoch(ms + kReferenceDateMSecs, QTimeZone::utc()));
    }
    case PLIST_ARRAY: {
        Array a;
        plist_array_iter it = nullptr;
        plist_array_new_iter(node, &it);
        for (;;) {
            plist_t item = nullptr;
            plist_array_next_item(node, it, &item);
            if (!item)
                break;
            a.push_back(fromNode(item));
        }
        std::free(it);
        return Value(std::move(a));
    }
    case PLIST_DICT: {
        Dict d;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            if (!item) {
                std::free(key);
                break;
            }
            d[QString::fromUtf8(key)] = fromNode(item);
            std::free(key);
        }
        std::free(it);
        return Value(std::move(d));
    }
    default:
        ADD_FAILURE() << "unexpected libplist node type";
        return Value();
    }
}

// A Value as a libplist node tree, to have libplist write it.
plist_t toNode(const Value& v)
{
    switch (v.type()) {
    case Value::Type::Bool:
        return plist_new_bool(v.boolValue());
    case Value::Type::Integer:
        return plist_new_uint(static_cast<uint64_t>(v.longLongValue()));
    case Value::Type::Real:
        return plist_new_real(v.doubleValue());
    case Value::Type::String:
        return plist_new_string(v.toString().toUtf8().constData());
    case Value::Type::Data:
        return plist_new_data(v.toData().constData(), static_cast<uint64_t>(v.toData().size()));
    case Value::Type::Date: {
        const int64_t ms = v.toDate().toMSecsSinceEpoch() - kReferenceDateMSecs;
        return plist_new_date(static_cast<int32_t>(ms / 1000), static_cast<int32_t>((ms % 1000) * 1000));
    }
    case Value::Type::Array: {
        plist_t a = plist_new_array();
        for (const Value& item : v.toArray())
            plist_array_append_item(a, toNode(item));
        return a;
    }
    case Value::Type::Dict: {
        plist_t d = plist_new_dict();
        for (const auto& [key, item] : v.toDict())
            plist_dict_set_item(d, key.toUtf8().constData(), toNode(item));
        return d;
    }
    case Value::Type::Null:
        break;
    }
    return nullptr;
}

Value readWithLibplist(const QByteArray& bytes)
{
    plist_t root = nullptr;
    plist_from_bin(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root) {
        ADD_FAILURE() << "libplist refused our output";
        return Value();
    }
    const Value v = fromNode(root);
    plist_free(root);
    return v;
}

QByteArray writeWithLibplist(const Value& v)
{
    plist_t root = toNode(v);
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    plist_free(root);
    QByteArray out(bin, static_cast<qsizetype>(length));
    plist_to_bin_free(bin);
    return out;
}

struct Trailer {
    int offsetSize;
    int refSize;
    uint64_t objects;
};

Trailer trailerOf(const QByteArray& bytes)
{
    const auto* t = reinterpret_cast<const uint8_t*>(bytes.constData() + bytes.size() - 32);
    uint64_t objects = 0;
    for (int i = 8; i < 16; ++i)
        objects = (objects << 8) | t[i];
    return Trailer{t[6], t[7], objects};
}

const std::vector<double>& edgeReals()
{
    static const std::vector<double> reals = {
        0.0, -0.0, 1.0, -1.5, 0.1, 1.0 / 3.0, 1e-300, 1e300,
        std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
        realFromBits(0x000FFFFFFFFFFFFFULL), // largest denormal
        std::numeric_limits<double>::min(), std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(), realFromBits(0x7FF8000000ABCDEFULL), realFromBits(0xFFF0000000000001ULL)};
    return reals;
}

const std::vector<int64_t>& edgeIntegers()
{
    static const std::vector<int64_t> ints = {
        0, 1, 14, 15, 127, 128, 255, 256, 65535, 65536, 16777215, 16777216, 2147483647, 2147483648LL,
        4294967295LL, 4294967296LL, -1, -128, -129, -32768, -2147483648LL, -2147483649LL,
        std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()};
    return ints;
}

// Every kind of value, with sizes on both sides of the inline-count limit.
Value everyType()
{
    Array reals;
    for (double d : edgeReals())
        reals.emplace_back(d);
    Array ints;
    for (int64_t i : edgeIntegers())
        ints.emplace_back(static_cast<long long>(i));
    QByteArray bytes;
    for (int i = 0; i < 300; ++i)
        bytes.append(static_cast<char>(i * 7));
    Array dates{utc(2001, 1, 1, 0, 0, 0), utc(2026, 12, 14, 5, 30, 15, 750), utc(1999, 12, 31, 23, 59, 58, 1),
                utc(1970, 1, 1, 0, 0, 0, 999), utc(2069, 1, 19, 3, 14, 7), utc(1932, 12, 13, 20, 45, 52)};
    Array strings{"", "a", "fourteen chars", "fifteen chars!!", "caf\u00e9", "\u65e5\u672c\u8a9e",
                  "emoji \U0001F600 pair", QString(70000, QLatin1Char('x')), QString(40000, QChar(0x263A))};
    Array mixed{true, false, 1, 1.0, "1", Value(QByteArray("1")), Array{}, Dict{}};
    Dict manyKeys;
    for (int i = 0; i < 40; ++i)
        manyKeys[QStringLiteral("key %1").arg(i)] = i % 3 == 0 ? Value(i) : Value(QStringLiteral("v%1").arg(i));
    return Value(Dict{{"reals", reals},
                      {"ints", ints},
                      {"data", Array{QByteArray(), QByteArray("\x00", 1), bytes, QByteArray(70000, '\x5A')}},
                      {"dates", dates},
                      {"strings", strings},
                      {"mixed", mixed},
                      {"manyKeys", manyKeys},
                      {"\u00fcber", Dict{{"nested", Array{Array{Array{Dict{{"deep", -0.0}}}}}}}}});
}

} // namespace

TEST(BinaryPropertyListTest, EveryTypeRoundTripsExactly)
{
    const Value doc = everyType();
    const QByteArray bytes = BinaryPropertyList::write(doc);
    ASSERT_TRUE(bytes.startsWith("bplist00"));
    QString error;
    const auto back = BinaryPropertyList::read(bytes, &error);
    ASSERT_TRUE(back) << error.toStdString();
    expectIdentical(doc, *back);
    // expectIdentical only asks a NaN to stay NaN; the payload and sign
    // survive as well.
    const Array& reals = (*back)["reals"].toArray();
    ASSERT_EQ(reals.size(), edgeReals().size());
    for (size_t i = 0; i < reals.size(); ++i)
        EXPECT_EQ(bitsOf(reals[i].doubleValue()), bitsOf(edgeReals()[i])) << i;
    // Scalars may be the root as well.
    for (const Value& root : {Value(42), Value("top"), Value(-0.0), Value(true), Value(QByteArray("x"))}) {
        const auto v = BinaryPropertyList::read(BinaryPropertyList::write(root));
        ASSERT_TRUE(v);
        expectIdentical(root, *v);
    }
}

TEST(BinaryPropertyListTest, IntegersUseTheSmallestFormAndNegativesEightBytes)
{
    struct Case {
        int64_t value;
        QByteArray encoded;
    };
    const std::vector<Case> cases = {
        {0, QByteArray("\x10\x00", 2)},
        {255, QByteArray("\x10\xFF", 2)},
        {256, QByteArray("\x11\x01\x00", 3)},
        {65536, QByteArray("\x12\x00\x01\x00\x00", 5)},
        {4294967296LL, QByteArray("\x13\x00\x00\x00\x01\x00\x00\x00\x00", 9)},
        {-1, QByteArray("\x13\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const QByteArray bytes = BinaryPropertyList::write(Value(static_cast<long long>(c.value)));
        EXPECT_EQ(bytes.mid(8, c.encoded.size()), c.encoded);
        EXPECT_EQ(BinaryPropertyList::read(bytes)->longLongValue(), c.value);
    }
    // Reals stay 8-byte doubles, strings ASCII or UTF-16BE.
    EXPECT_EQ(BinaryPropertyList::write(Value(0.5)).mid(8, 9), QByteArray("\x23\x3F\xE0\0\0\0\0\0\0", 9));
    EXPECT_EQ(BinaryPropertyList::write(Value("ab")).mid(8, 3), QByteArray("\x52" "ab", 3));
    EXPECT_EQ(BinaryPropertyList::write(Value("\u00e9")).mid(8, 3), QByteArray("\x61\x00\xE9", 3));
}

TEST(BinaryPropertyListTest, LibplistReadsOurOutputAlike)
{
    const Value doc = everyType();
    const QByteArray ours = BinaryPropertyList::write(doc);
    expectIdentical(doc, readWithLibplist(ours));
}

TEST(BinaryPropertyListTest, WeReadLibplistOutputAlike)
{
    const Value doc = everyType();
    QString error;
    const auto back = BinaryPropertyList::read(writeWithLibplist(doc), &error);
    ASSERT_TRUE(back) << error.toStdString();
    expectIdentical(doc, *back);
}

TEST(BinaryPropertyListTest, LargeArraysGrowReferenceAndOffsetSizes)
{
    struct Case {
        int count;
        int refSize;
    };
    // Distinct integers, so each is an object of its own: the array plus
    // its elements decide the reference size.
    for (const Case c : {Case{200, 1}, Case{70000, 3}}) {
        SCOPED_TRACE(c.count);
        Array a;
        a.reserve(size_t(c.count));
        for (int i = 0; i < c.count; ++i)
            a.emplace_back(static_cast<long long>(i) * 1000003LL);
        const Value v(std::move(a));
        const QByteArray bytes = BinaryPropertyList::write(v);
        const Trailer t = trailerOf(bytes);
        EXPECT_EQ(t.refSize, c.refSize);
        EXPECT_EQ(t.objects, uint64_t(c.count) + 1);
        EXPECT_EQ(t.offsetSize, bytes.size() > 0xFFFF ? 3 : bytes.size() > 0xFF ? 2 : 1);
        const auto back = BinaryPropertyList::read(bytes);
        ASSERT_TRUE(back);
        EXPECT_TRUE(*back == v);
        EXPECT_TRUE(readWithLibplist(bytes) == v);
        EXPECT_TRUE(*BinaryPropertyList::read(writeWithLibplist(v)) == v);
    }
}

TEST(BinaryPropertyListTest, EqualScalarsAreWrittenOnceAndOutputIsDeterministic)
{
    const QString longText(500, QLatin1Char('q'));
    Array items;
    for (int i = 0; i < 1000; ++i)
        items.emplace_back(Dict{{"name", longText}, {"scale", 1.5}, {"count", 1000000}});
    const Value v(items);
    const QByteArray bytes = BinaryPropertyList::write(v);
    // One copy of the text, the keys and the numbers; 1000 small dicts.
    EXPECT_LT(bytes.size(), 20000);
    EXPECT_EQ(trailerOf(bytes).objects, 1u + 1000u + 3u + 3u);
    EXPECT_TRUE(*BinaryPropertyList::read(bytes) == v);

    // The same content built in another order writes the same bytes.
    Dict a;
    a["zeta"] = 1;
    a["alpha"] = Array{"x", 2.5, true};
    Dict b;
    b["alpha"] = Array{"x", 2.5, true};
    b["zeta"] = 1;
    EXPECT_EQ(BinaryPropertyList::write(Value(a)), BinaryPropertyList::write(Value(b)));
    EXPECT_EQ(BinaryPropertyList::write(everyType()), BinaryPropertyList::write(*plist::parse(plist::toBinary(everyType()))));
    // 1 and true and 1.0 and "1" stay distinct objects.
    const auto mixed = BinaryPropertyList::read(BinaryPropertyList::write(Value(Array{1, true, 1.0, "1", 1, true})));
    ASSERT_TRUE(mixed);
    expectIdentical(*mixed, Value(Array{1, true, 1.0, "1", 1, true}));
}

TEST(BinaryPropertyListTest, TextEdgesAreHandledConsistently)
{
    // Lone surrogates are written as U+FFFD, and read as U+FFFD too.
    const QString lone = QString(QChar(0xD800)) + "a" + QChar(0xDC00) + QStringLiteral("\U0001F600");
    const auto back = BinaryPropertyList::read(BinaryPropertyList::write(Value(lone)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toString(), QString(QChar(0xFFFD)) + "a" + QChar(0xFFFD) + QStringLiteral("\U0001F600"));
    const QByteArray hostile = makeBplist({QByteArray("\x63\xD8\x00\x00\x41\xDC\x01", 7)}, 0);
    const auto read = BinaryPropertyList::read(hostile);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->toString(), QString(QChar(0xFFFD)) + "A" + QChar(0xFFFD));

    // Strings stop at U+0000 as in XML; a value string from elsewhere that
    // holds one is kept, a key holding one is refused.
    const Value withNul(Dict{{QString::fromLatin1("k\0x", 3), QString::fromLatin1("v\0w", 3)}});
    EXPECT_EQ(*BinaryPropertyList::read(BinaryPropertyList::write(withNul)), Value(Dict{{"k", "v"}}));
    const auto nulValue = BinaryPropertyList::read(makeBplist({asciiObject(QByteArray("a\0b", 3))}, 0));
    ASSERT_TRUE(nulValue);
    EXPECT_EQ(nulValue->toString(), QString::fromLatin1("a\0b", 3));
}

TEST(BinaryPropertyListTest, OtherWritersFormsAreRead)
{
    // 4-byte reals, 16-byte integers (low 64 bits), repeated keys (the last
    // wins), unsorted keys, UIDs of 1 to 8 bytes.
    const QByteArray float4 = makeBplist({QByteArray("\x22\x3F\xC0\x00\x00", 5)}, 0);
    EXPECT_EQ(BinaryPropertyList::read(float4)->doubleValue(), 1.5);
    const QByteArray int16 = makeBplist({QByteArray("\x14", 1) + bigEndian(0, 8) + bigEndian(uint64_t(-5), 8)}, 0);
    EXPECT_EQ(BinaryPropertyList::read(int16)->longLongValue(), -5);
    const QByteArray keys = makeBplist(
        {dictObject({1, 2, 1}, {3, 4, 5}), asciiObject("z"), asciiObject("a"), intObject(1), intObject(2), intObject(3)},
        0);
    EXPECT_EQ(*BinaryPropertyList::read(keys), Value(Dict{{"a", 2}, {"z", 3}}));
    const QByteArray uid = makeBplist({QByteArray("\x87", 1) + bigEndian(0x0102030405060708ULL, 8)}, 0);
    EXPECT_EQ(*BinaryPropertyList::read(uid), Value(Dict{{"CF$UID", 0x0102030405060708LL}}));
}

// A number inside an array reads exactly as the same object at the top:
// every width of integer and real, booleans, and the damaged forms, which
// are refused with the same reason.
TEST(BinaryPropertyListTest, NumbersInArraysReadAsAtTheTop)
{
    struct Case {
        const char* what;
        QByteArray object;
    };
    const std::vector<Case> cases = {
        {"1-byte integer", QByteArray("\x10\xFF", 2)},
        {"2-byte integer", QByteArray("\x11", 1) + bigEndian(0xBEEF, 2)},
        {"4-byte integer", QByteArray("\x12", 1) + bigEndian(0xFFFFFFFFULL, 4)},
        {"8-byte negative integer", QByteArray("\x13", 1) + bigEndian(uint64_t(-7), 8)},
        {"16-byte integer", QByteArray("\x14", 1) + bigEndian(1, 8) + bigEndian(uint64_t(-9), 8)},
        {"4-byte real", QByteArray("\x22\xBF\xC0\x00\x00", 5)},
        {"8-byte real with NaN payload", QByteArray("\x23", 1) + bigEndian(0x7FF8000000000123ULL, 8)},
        {"negative zero", QByteArray("\x23", 1) + bigEndian(0x8000000000000000ULL, 8)},
        {"true", QByteArray("\x09", 1)},
        {"false", QByteArray("\x08", 1)},
        {"8-byte integer cut short", QByteArray("\x13\x01\x02\x03", 4)},
        {"4-byte integer cut short", QByteArray("\x12\x01", 2)},
        {"8-byte real cut short", QByteArray("\x23\x40\x00", 3)},
        {"4-byte real cut short", QByteArray("\x22\x40", 2)},
        {"32-byte integer", QByteArray("\x15", 1) + QByteArray(32, '\x01')},
        {"2-byte real", QByteArray("\x21\x00\x00", 3)},
        {"fill byte", QByteArray("\x0F", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The number is object 1 in both files, so reasons name it alike.
        QString topError;
        const std::optional<Value> top = BinaryPropertyList::read(makeBplist({arrayObject({}), c.object}, 1), &topError);
        QString inArrayError;
        const std::optional<Value> inArray =
            BinaryPropertyList::read(makeBplist({arrayObject({1, 1}), c.object}, 0), &inArrayError);
        ASSERT_EQ(top.has_value(), inArray.has_value()) << inArrayError.toStdString();
        if (!top) {
            EXPECT_EQ(inArrayError, topError);
            continue;
        }
        ASSERT_EQ(inArray->count(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const Value& v = inArray->at(i);
            EXPECT_EQ(v.type(), top->type());
            if (top->isReal()) {
                EXPECT_EQ(bitsOf(v.doubleValue()), bitsOf(top->doubleValue()));
            } else {
                EXPECT_EQ(v.longLongValue(), top->longLongValue());
            }
        }
    }
    // A few of them with their expected values, so that both readings
    // cannot be wrong alike.
    const std::optional<Value> mixed = BinaryPropertyList::read(makeBplist(
        {arrayObject({1, 2, 3, 4}), cases[1].object, cases[3].object, cases[5].object, cases[4].object}, 0));
    ASSERT_TRUE(mixed);
    EXPECT_EQ(*mixed, Value(Array{0xBEEF, -7, -1.5, -9}));
    EXPECT_TRUE(mixed->at(2).isReal());
}

TEST(BinaryPropertyListTest, HostileStructuresAreRefused)
{
    const int max = plist::kMaxNestingDepth;
    // A chain of max - 1 arrays that the root holds both directly and
    // below one more array: the second reference is one level too deep.
    std::vector<QByteArray> chain;
    const uint64_t chainStart = 3;
    chain.push_back(arrayObject({chainStart, 1}, 2)); // 0: root
    chain.push_back(arrayObject({chainStart}, 2));    // 1: one level more
    chain.push_back(intObject(0));                    // 2: unused
    for (int i = 0; i < max - 2; ++i)
        chain.push_back(arrayObject({chainStart + uint64_t(i) + 1}, 2));
    chain.push_back(arrayObject({}, 2));

    struct Case {
        const char* what;
        QByteArray bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"shared container reached too deep", makeBplist(chain, 0, 2), "deeper than"},
        {"container as a key", makeBplist({dictObject({1}, {1}), arrayObject({})}, 0), "key"},
        {"NaN date", makeBplist({QByteArray("\x33", 1) + bigEndian(0x7FF8000000000000ULL, 8)}, 0), "date"},
        {"length marker not an integer", makeBplist({QByteArray("\x5F\x23", 2) + bigEndian(3, 8)}, 0), "past"},
        {"fill byte", makeBplist({QByteArray("\x0F", 1)}, 0), "unsupported"},
        {"real of 2 bytes", makeBplist({QByteArray("\x21\x00\x00", 3)}, 0), "unsupported"},
        {"dict refs past the end", makeBplist({QByteArray("\xD3\x01", 2)}, 0), "past"},
        {"not bplist00", QByteArray("bplist01") + QByteArray(40, '\0'), "not a binary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_FALSE(BinaryPropertyList::read(c.bytes, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    }
    // The same chain is fine when only reached directly.
    chain[0] = arrayObject({chainStart, chainStart}, 2);
    QString error;
    EXPECT_TRUE(BinaryPropertyList::read(makeBplist(chain, 0, 2), &error)) << error.toStdString();
}

TEST(BinaryPropertyListTest, MutatedOutputNeverCrashes)
{
    // Our own output in three reference sizes, mutated in its bytes, its
    // trailer and its length.
    Array big;
    for (int i = 0; i < 300; ++i)
        big.emplace_back(Dict{{QStringLiteral("k%1").arg(i % 17), i}, {"s", QStringLiteral("\u00e9%1").arg(i)}});
    const QByteArray inputs[] = {BinaryPropertyList::write(everyType()),
                                 BinaryPropertyList::write(Value(Dict{{"a", Array{1, 2.5, "x", true}}, {"b", Dict{}}})),
                                 BinaryPropertyList::write(Value(big))};
    std::mt19937 rng(4242);
    int refused = 0;
    int accepted = 0;
    for (const QByteArray& good : inputs) {
        const auto size = static_cast<uint32_t>(good.size());
        for (int round = 0; round < 2000; ++round) {
            QByteArray bytes = good;
            const int flips = 1 + static_cast<int>(rng() % 6);
            for (int i = 0; i < flips; ++i) {
                // Half of the changes hit the trailer and offset table,
                // where one byte moves everything.
                const uint32_t at = rng() % 2 ? rng() % size : size - 1 - rng() % std::min<uint32_t>(size, 64);
                bytes[static_cast<qsizetype>(at)] = static_cast<char>(rng());
            }
            if (rng() % 8 == 0)
                bytes.remove(static_cast<qsizetype>(8 + rng() % (size - 8)), static_cast<qsizetype>(1 + rng() % 16));
            QString error;
            const auto v = BinaryPropertyList::read(bytes, &error);
            if (v) {
                ++accepted;
                // Whatever is accepted writes out again.
                EXPECT_TRUE(BinaryPropertyList::read(BinaryPropertyList::write(*v)));
            } else {
                ++refused;
                EXPECT_FALSE(error.isEmpty());
            }
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(accepted, 0);
}

// Arrays of numbers that repeat are read as one shared value; each reads
// back exactly (type and bits), and changing one copy leaves the others.
TEST(BinaryPropertyListTest, EqualNumberArraysShareOneValueThatCopiesOnWrite)
{
    const double nan = realFromBits(0x7FF8000000000123ULL);
    const Array cases{
        Array{1, 2},          // 0
        Array{1, 2},          // 1: shares 0
        Array{1.0, 2.0},      // 2: reals, not 0
        Array{true, 2},       // 3: a boolean, not 0
        Array{0.0},           // 4
        Array{-0.0},          // 5: other bits than 4
        Array{nan, 1.5},      // 6
        Array{nan, 1.5},      // 7: shares 6
        Array{1, 2, 3},       // 8: longer than 0
        Array{},              // 9
        Array{},              // 10: shares 9
        Array{"1", 2},        // 11: a string the writer shares
        Array{"1", 2},        // 12: shares 11
        Array{1.0, 2.0},      // 13: shares 2
    };
    // Equal arrays at different places, inside dictionaries too.
    const Value doc(Dict{{"cases", cases}, {"again", Dict{{"a", Array{1, 2}}, {"b", Array{true, 2}}}}});
    const auto back = BinaryPropertyList::read(BinaryPropertyList::write(doc));
    ASSERT_TRUE(back);
    expectIdentical(doc, *back);
    const Array& read = (*back)["cases"].toArray();
    ASSERT_EQ(read.size(), cases.size());
    EXPECT_EQ(bitsOf(read[5].at(0).doubleValue()), bitsOf(-0.0));
    EXPECT_EQ(bitsOf(read[6].at(0).doubleValue()), bitsOf(nan));

    const auto shared = [&read](size_t a, size_t b) { return &read[a].toArray() == &read[b].toArray(); };
    struct Pair {
        size_t a, b;
        bool share;
    };
    for (const Pair& p : {Pair{0, 1, true}, Pair{6, 7, true}, Pair{9, 10, true}, Pair{2, 13, true},
                          Pair{11, 12, true}, Pair{0, 2, false}, Pair{0, 3, false}, Pair{4, 5, false},
                          Pair{0, 8, false}})
        EXPECT_EQ(shared(p.a, p.b), p.share) << p.a << " and " << p.b;
    EXPECT_EQ(&(*back)["again"]["a"].toArray(), &read[0].toArray());
    EXPECT_EQ(&(*back)["again"]["b"].toArray(), &read[3].toArray());

    // A change through one copy is not seen through the others.
    Value edited = *back;
    Array* editedCases = (*edited.mutableDict())["cases"].mutableArray();
    (*editedCases)[0].mutableArray()->push_back(3);
    (*editedCases)[1].mutableArray()->at(0) = 7;
    expectIdentical((*editedCases)[0], Value(Array{1, 2, 3}));
    expectIdentical((*editedCases)[1], Value(Array{7, 2}));
    expectIdentical(edited["again"]["a"], Value(Array{1, 2}));
    expectIdentical(*back, doc);
}

// A check given to the reader sees every dictionary once (a shared one
// once, a UID as its reference dictionary), inner ones before the ones
// holding them; the value read is the one read without a check, and a
// refusal stops the read.
TEST(BinaryPropertyListTest, ADictionaryCheckSeesEachDictionaryOnceAndCanRefuse)
{
    // 0: {"outer": [2, 2, uid], "plain": 3}; 2 is a shared {"inner": 1}.
    const QByteArray bytes = makeBplist({dictObject({5, 6}, {1, 3}),             // 0
                                         arrayObject({2, 2, 4}),                 // 1
                                         dictObject({7}, {8}),                   // 2
                                         dictObject({}, {}),                     // 3
                                         QByteArray("\x80\x09", 2),              // 4: UID 9
                                         asciiObject("outer"), asciiObject("plain"), asciiObject("inner"),
                                         intObject(1)},
                                        0);
    const Value expected(Dict{{"outer", Array{Dict{{"inner", 1}}, Dict{{"inner", 1}}, Dict{{"CF$UID", 9}}}},
                              {"plain", Dict{}}});
    std::vector<Dict> seen;
    const auto back = BinaryPropertyList::read(bytes, nullptr, [&seen](const Dict& d) {
        seen.push_back(d);
        return true;
    });
    ASSERT_TRUE(back);
    expectIdentical(*back, expected);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(Value(seen[0]), Value(Dict{{"inner", 1}}));
    EXPECT_EQ(Value(seen[1]), Value(Dict{{"CF$UID", 9}}));
    EXPECT_EQ(Value(seen[2]), Value(Dict{}));
    EXPECT_EQ(Value(seen[3]), expected);

    // Refusing any one of them refuses the whole read, with a reason.
    for (size_t refused = 0; refused < seen.size(); ++refused) {
        SCOPED_TRACE(refused);
        size_t calls = 0;
        QString error;
        EXPECT_FALSE(BinaryPropertyList::read(bytes, &error, [&](const Dict&) { return calls++ != refused; }));
        EXPECT_EQ(calls, refused + 1);
        EXPECT_FALSE(error.isEmpty());
    }
}

// Dictionaries and arrays that repeat, nested ones too, read as one shared
// value once their children are the same: each reads back exactly as
// libplist reads it, a change through one copy is not seen through the
// others, and containers that differ anywhere (a key, a type, the bits of
// a real, an element) stay apart.
TEST(BinaryPropertyListTest, EqualContainersShareOneValueThatCopiesOnWrite)
{
    const auto slot = [](double opacity, int mode) {
        return Value(Dict{{"mapOn", true}, {"mapPath", ""}, {"mapRect", "{{0, 0}, {1, 1}}"},
                          {"mapBlendOpacity", opacity}, {"mapBlendMode", mode}});
    };
    const auto face = [&](double opacity) {
        return Value(Dict{{"gFaceOn", 1}, {"gFaceTexturesArray", Array{slot(opacity, 0), slot(1.0, 1), slot(1.0, 1)}}});
    };
    const Array cases{
        face(1.0),                                     // 0
        face(1.0),                                     // 1: shares 0, and its slots those of 0
        face(0.25),                                    // 2: one nested real differs
        Dict{{"gFaceOn", true}},                       // 3
        Dict{{"gFaceOn", 1}},                          // 4: an integer, not a boolean
        Dict{{"a", 0.0}},                              // 5
        Dict{{"a", -0.0}},                             // 6: other bits
        Dict{{"b", 0.0}},                              // 7: another key
        Dict{},                                        // 8
        Dict{},                                        // 9: shares 8
        Array{Dict{{"a", 0.0}}, Dict{{"a", 0.0}}},     // 10: its elements share 5
        Array{Dict{{"a", 0.0}}, Dict{{"a", 0.0}}},     // 11: shares 10
        Array{Dict{{"a", 0.0}}, Dict{{"a", -0.0}}},    // 12: not 10
        Array{"x", Array{1, 2}},                       // 13
        Array{"x", Array{1, 2}},                       // 14: shares 13
        Array{"y", Array{1, 2}},                       // 15: not 13
    };
    const Value doc(Dict{{"cases", cases}, {"again", Dict{{"face", face(1.0)}}}});
    const QByteArray bytes = BinaryPropertyList::write(doc);
    const auto back = BinaryPropertyList::read(bytes);
    ASSERT_TRUE(back);
    expectIdentical(doc, *back);
    expectIdentical(readWithLibplist(bytes), *back);
    const Array& read = (*back)["cases"].toArray();
    ASSERT_EQ(read.size(), cases.size());
    const auto shared = [](const Value& a, const Value& b) { return a.sharedObject() == b.sharedObject(); };
    struct Pair {
        size_t a, b;
        bool share;
    };
    for (const Pair& p : {Pair{0, 1, true}, Pair{8, 9, true}, Pair{10, 11, true}, Pair{13, 14, true},
                          Pair{0, 2, false}, Pair{3, 4, false}, Pair{5, 6, false}, Pair{5, 7, false},
                          Pair{10, 12, false}, Pair{13, 15, false}})
        EXPECT_EQ(shared(read[p.a], read[p.b]), p.share) << p.a << " and " << p.b;
    EXPECT_TRUE(shared(read[10].at(0), read[5]));
    EXPECT_TRUE(shared((*back)["again"]["face"], read[0]));
    // The slots equal inside one face and across faces are one value.
    const Value& slots0 = read[0]["gFaceTexturesArray"];
    const Value& slots2 = read[2]["gFaceTexturesArray"];
    EXPECT_TRUE(shared(slots0.at(1), slots0.at(2)));
    EXPECT_TRUE(shared(slots0.at(1), slots2.at(1)));
    EXPECT_FALSE(shared(slots0.at(0), slots2.at(0)));

    // A change through one copy is not seen through the others.
    Value edited = *back;
    Array* editedCases = (*edited.mutableDict())["cases"].mutableArray();
    Dict* firstSlot = (*(*(*editedCases)[0].mutableDict())["gFaceTexturesArray"].mutableArray())[1].mutableDict();
    (*firstSlot)["mapPath"] = "/pictures/a.png";
    (*(*editedCases)[8].mutableDict())["new"] = 1;
    EXPECT_EQ(edited["cases"].at(0)["gFaceTexturesArray"].at(1)["mapPath"].toString(), QStringLiteral("/pictures/a.png"));
    EXPECT_EQ(edited["cases"].at(0)["gFaceTexturesArray"].at(2)["mapPath"].toString(), QString());
    EXPECT_EQ(edited["cases"].at(9).count(), 0u);
    expectIdentical(edited["cases"].at(1), face(1.0));
    expectIdentical(edited["again"]["face"], face(1.0));
    expectIdentical(*back, doc);
}

// Dictionaries from other writers share only where the result is the same:
// unsorted keys read as the sorted dictionary they equal, a repeated key
// keeps its last value, and the check still sees every dictionary of the
// file, equal ones each time.
TEST(BinaryPropertyListTest, SharingKeepsOtherWritersDictionariesAsTheyRead)
{
    // 0: [ {z:1, a:2}, {a:2, z:1}, {a:1, a:2}, {a:2}, {a:1, z:1} ]
    const QByteArray bytes = makeBplist({arrayObject({1, 2, 3, 4, 5}),      // 0
                                         dictObject({6, 7}, {8, 9}),        // 1: unsorted
                                         dictObject({7, 6}, {9, 8}),        // 2: the same, sorted
                                         dictObject({7, 7}, {8, 9}),        // 3: "a" twice
                                         dictObject({7}, {9}),              // 4
                                         dictObject({7, 6}, {8, 8}),        // 5
                                         asciiObject("z"), asciiObject("a"), intObject(1), intObject(2)},
                                        0);
    size_t checks = 0;
    const auto back = BinaryPropertyList::read(bytes, nullptr, [&checks](const Dict&) {
        ++checks;
        return true;
    });
    ASSERT_TRUE(back);
    const Value expected(Array{Dict{{"a", 2}, {"z", 1}}, Dict{{"a", 2}, {"z", 1}}, Dict{{"a", 2}}, Dict{{"a", 2}},
                               Dict{{"a", 1}, {"z", 1}}});
    expectIdentical(*back, expected);
    expectIdentical(*back, *BinaryPropertyList::read(bytes));
    EXPECT_EQ(checks, 5u);
    // Reading the values back writes and reads the same.
    expectIdentical(*BinaryPropertyList::read(BinaryPropertyList::write(*back)), expected);
}
