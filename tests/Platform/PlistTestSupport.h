// Helpers shared by the property-list and archive tests: a hand builder
// for binary property lists (to make damaged and hostile ones) and a
// strict comparison that tells -0.0 from 0.0 and integers from reals.
#pragma once

#include "Platform/Value.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace plisttest {

// Sends out the highest of the requested bytes first, so bigEndian(0x1234, 2) gives 12 34. Bits
// above the requested width are dropped: with a width of 1 only 34 is left.
inline QByteArray bigEndian(uint64_t v, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

// A bplist00 holding the given encoded objects; object i is at index i.
inline QByteArray makeBplist(const std::vector<QByteArray>& objects, uint64_t top, int refSize = 1)
{
    QByteArray out("bplist00");
    std::vector<uint64_t> offsets;
    for (const QByteArray& o : objects) {
        offsets.push_back(static_cast<uint64_t>(out.size()));
        out += o;
    }
    const uint64_t table = static_cast<uint64_t>(out.size());
    // Each object starts before the table, so a width that holds the table's position holds every
    // offset. A table at 300 needs 2 bytes per offset.
    const int offsetSize = table < 0x100 ? 1 : table < 0x10000 ? 2 : 4;
    for (uint64_t off : offsets)
        out += bigEndian(off, offsetSize);
    // The trailer is 32 bytes: these 6 zeros, the two widths, then object count, top index and
    // table position at 8 bytes each. The top is not checked against the objects, so a test can
    // pass one that does not exist.
    out += QByteArray(6, '\0');
    out.append(static_cast<char>(offsetSize));
    out.append(static_cast<char>(refSize));
    out += bigEndian(objects.size(), 8);
    out += bigEndian(top, 8);
    out += bigEndian(table, 8);
    return out;
}

// Container markers with their references (counts below 15).
inline QByteArray arrayObject(const std::vector<uint64_t>& refs, int refSize = 1)
{
    // The count sits in the low four bits. A 15 there means that an integer with the real count
    // follows, which is why this form stops at 14.
    QByteArray o(1, static_cast<char>(0xA0 | refs.size()));
    for (uint64_t r : refs)
        o += bigEndian(r, refSize);
    return o;
}

inline QByteArray dictObject(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& values, int refSize = 1)
{
    // The count comes from the keys alone, so both lists must have the same length.
    QByteArray o(1, static_cast<char>(0xD0 | keys.size()));
    for (uint64_t r : keys)
        o += bigEndian(r, refSize);
    for (uint64_t r : values)
        o += bigEndian(r, refSize);
    return o;
}

inline QByteArray asciiObject(const QByteArray& s)
{
    return QByteArray(1, static_cast<char>(0x50 | s.size())) + s;
}

inline QByteArray intObject(uint8_t v)
{
    return QByteArray("\x10", 1) + QByteArray(1, static_cast<char>(v));
}

// Deep comparison that also checks types and the bits of reals.
inline void expectIdentical(const platform::Value& a, const platform::Value& b, const std::string& where = "/")
{
    using T = platform::Value::Type;
    ASSERT_EQ(static_cast<int>(a.type()), static_cast<int>(b.type())) << "type differs at " << where;
    switch (a.type()) {
    case T::Real: {
        const double x = a.doubleValue();
        const double y = b.doubleValue();
        // NaN differs from itself, so two NaNs count as identical whatever their bits.
        if (std::isnan(x)) {
            EXPECT_TRUE(std::isnan(y)) << where;
        } else {
            uint64_t bx = 0;
            uint64_t by = 0;
            std::memcpy(&bx, &x, 8);
            std::memcpy(&by, &y, 8);
            EXPECT_EQ(bx, by) << "real " << x << " read back as " << y << " at " << where;
        }
        break;
    }
    case T::Array:
        ASSERT_EQ(a.toArray().size(), b.toArray().size()) << where;
        for (size_t i = 0; i < a.toArray().size(); ++i)
            expectIdentical(a.toArray()[i], b.toArray()[i], where + std::to_string(i) + "/");
        break;
    case T::Dict: {
        ASSERT_EQ(a.toDict().size(), b.toDict().size()) << where;
        // The two dictionaries are walked side by side, which relies on both giving their keys in
        // the same order. The size check above keeps ib from running past the end.
        auto ib = b.toDict().begin();
        for (const auto& [key, item] : a.toDict()) {
            ASSERT_EQ(key, ib->first) << where;
            expectIdentical(item, ib->second, where + key.toStdString() + "/");
            ++ib;
        }
        break;
    }
    default:
        EXPECT_TRUE(a == b) << "at " << where << ": " << a.description().toStdString() << " vs "
                            << b.description().toStdString();
    }
}

} // namespace plisttest
