// 3DS files built chunk by chunk, for the model check's tests and the
// model fuzz target: well-formed models, and hostile ones of the kinds
// that made lib3ds hang, recurse without end or read outside its memory.
#pragma once

#include <QByteArray>
#include <QtEndian>

#include <array>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

namespace meshtest {

inline void Put16(QByteArray& b, uint16_t v)
{
    char c[2];
    qToLittleEndian<uint16_t>(v, c);
    b.append(c, 2);
}

inline void Put32(QByteArray& b, uint32_t v)
{
    char c[4];
    qToLittleEndian<uint32_t>(v, c);
    b.append(c, 4);
}

inline void PutFloat(QByteArray& b, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(b, v);
}

inline void PutName(QByteArray& b, const std::string& name)
{
    b.append(name.data(), static_cast<qsizetype>(name.size()));
    b.append('\0');
}

// A chunk around its body; `size` overrides the size its header claims.
inline QByteArray Chunk3DS(uint16_t id, const QByteArray& body, int64_t size = -1)
{
    QByteArray b;
    Put16(b, id);
    Put32(b, size < 0 ? static_cast<uint32_t>(6 + body.size()) : static_cast<uint32_t>(size));
    return b + body;
}

// Points (x = i, y = i % 2, z = 0); `declared` overrides the count.
inline QByteArray PointArray3DS(int points, int declared = -1)
{
    QByteArray b;
    Put16(b, static_cast<uint16_t>(declared < 0 ? points : declared));
    for (int i = 0; i < points; ++i) {
        PutFloat(b, static_cast<float>(i));
        PutFloat(b, static_cast<float>(i % 2));
        PutFloat(b, 0.0f);
    }
    return Chunk3DS(0x4110, b);
}

// The points given, in order.
inline QByteArray PointList3DS(const std::vector<std::array<float, 3>>& points)
{
    QByteArray b;
    Put16(b, static_cast<uint16_t>(points.size()));
    for (const auto& p : points)
        for (float f : p)
            PutFloat(b, f);
    return Chunk3DS(0x4110, b);
}

inline QByteArray FaceArray3DS(const std::vector<std::array<uint16_t, 3>>& faces, const QByteArray& lists = {})
{
    QByteArray b;
    Put16(b, static_cast<uint16_t>(faces.size()));
    for (const auto& f : faces) {
        Put16(b, f[0]);
        Put16(b, f[1]);
        Put16(b, f[2]);
        Put16(b, 7);
    }
    return Chunk3DS(0x4120, b + lists);
}

// A material's list of faces, inside a face array.
inline QByteArray MaterialFaces3DS(const std::string& material, const std::vector<uint16_t>& faces)
{
    QByteArray b;
    PutName(b, material);
    Put16(b, static_cast<uint16_t>(faces.size()));
    for (uint16_t f : faces)
        Put16(b, f);
    return Chunk3DS(0x4130, b);
}

inline QByteArray Mesh3DSChunk(const std::string& name, const QByteArray& meshBody)
{
    QByteArray b;
    PutName(b, name);
    return Chunk3DS(0x4000, b + Chunk3DS(0x4100, meshBody));
}

inline QByteArray Material3DSChunk(const std::string& name, const QByteArray& more = {})
{
    QByteArray n;
    PutName(n, name);
    QByteArray colour;
    PutFloat(colour, 1.0f);
    PutFloat(colour, 0.0f);
    PutFloat(colour, 0.0f);
    return Chunk3DS(0xAFFF, Chunk3DS(0xA000, n) + Chunk3DS(0xA020, Chunk3DS(0x0010, colour) + more));
}

// A rotation track: keys at the frames given, `declared` overrides their count.
// flags 1 marks a track that repeats past its last key.
inline QByteArray RotationTrack3DS(const std::vector<int32_t>& frames, int64_t declared = -1, uint16_t flags = 0)
{
    QByteArray b;
    Put16(b, flags);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, static_cast<uint32_t>(declared < 0 ? static_cast<int64_t>(frames.size()) : declared));
    for (int32_t f : frames) {
        Put32(b, static_cast<uint32_t>(f));
        Put16(b, 0);
        PutFloat(b, 0.5f);
        PutFloat(b, 0.0f);
        PutFloat(b, 0.0f);
        PutFloat(b, 1.0f);
    }
    return Chunk3DS(0xB021, b);
}

// An object node; id < 0 leaves out its id chunk.
inline QByteArray ObjectNode3DS(int id, uint16_t parent, const std::string& name, const QByteArray& tracks = {})
{
    QByteArray body;
    if (id >= 0) {
        QByteArray i;
        Put16(i, static_cast<uint16_t>(id));
        body += Chunk3DS(0xB030, i);
    }
    QByteArray h;
    PutName(h, name);
    Put16(h, 0);
    Put16(h, 0);
    Put16(h, parent);
    body += Chunk3DS(0xB010, h);
    return Chunk3DS(0xB002, body + tracks);
}

inline QByteArray Model3DS(const QByteArray& objects, const QByteArray& nodes)
{
    QByteArray version;
    Put32(version, 3);
    return Chunk3DS(0x4D4D, Chunk3DS(0x0002, version) + Chunk3DS(0x3D3D, objects) + Chunk3DS(0xB000, nodes));
}

// A model as many exporters write one: its objects and no keyframe
// section (so no nodes at all).
inline QByteArray Model3DSWithoutKeyframes(const QByteArray& objects)
{
    QByteArray version;
    Put32(version, 3);
    return Chunk3DS(0x4D4D, Chunk3DS(0x0002, version) + Chunk3DS(0x3D3D, objects));
}

// A closed box of twelve triangles from (x0, y0, z0) to (x1, y1, z1), its
// faces all of one material when one is named.
inline QByteArray Box3DSMesh(const std::string& name, std::array<float, 3> lo, std::array<float, 3> hi,
                             const std::string& material = {})
{
    std::vector<std::array<float, 3>> points;
    for (int i = 0; i < 8; ++i)
        points.push_back({(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]});
    const std::vector<std::array<uint16_t, 3>> faces = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6},
                                                        {0, 1, 5}, {0, 5, 4}, {2, 6, 7}, {2, 7, 3},
                                                        {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    std::vector<uint16_t> all(faces.size());
    for (size_t f = 0; f < all.size(); ++f)
        all[f] = static_cast<uint16_t>(f);
    return Mesh3DSChunk(name, PointList3DS(points)
                                  + FaceArray3DS(faces, material.empty() ? QByteArray() : MaterialFaces3DS(material, all)));
}

// A square of two triangles named `name`, with its node.
inline QByteArray Quad3DSMesh(const std::string& name, const QByteArray& lists = {})
{
    return Mesh3DSChunk(name, PointArray3DS(4) + FaceArray3DS({{0, 1, 2}, {0, 2, 3}}, lists));
}

inline QByteArray QuadModel3DS()
{
    return Model3DS(Quad3DSMesh("quad"), ObjectNode3DS(0, 0xFFFF, "quad"));
}

} // namespace meshtest
