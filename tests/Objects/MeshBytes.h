// Stored mesh data as the mesh objects write it: little-endian 32-bit
// floats and indexes.
#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace meshtest {

inline QByteArray FloatBytes(std::initializer_list<float> values)
{
    QByteArray out;
    for (float f : values) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        char le[4];
        qToLittleEndian(bits, le);
        out.append(le, 4);
    }
    return out;
}

inline QByteArray IndexBytes(std::initializer_list<uint32_t> values)
{
    QByteArray out;
    for (uint32_t v : values) {
        char le[4];
        qToLittleEndian(v, le);
        out.append(le, 4);
    }
    return out;
}

} // namespace meshtest
