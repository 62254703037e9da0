#include "Classes/Objects/Model3DSCheck.h"

#include <QtEndian>

#include <unordered_map>
#include <vector>

namespace model3ds {

namespace {

enum : uint16_t {
    kM3DMagic = 0x4D4D,
    kMLibMagic = 0x3DAA,
    kCMagic = 0xC23D,
    kMData = 0x3D3D,
    kMatEntry = 0xAFFF,
    kNamedObject = 0x4000,
    kTriObject = 0x4100,
    kPointArray = 0x4110,
    kPointFlagArray = 0x4111,
    kFaceArray = 0x4120,
    kMshMatGroup = 0x4130,
    kTexVerts = 0x4140,
    kSmoothGroup = 0x4150,
    kMshBoxmap = 0x4190,
    kKFData = 0xB000,
    kFirstNodeTag = 0xB001, // ambient, object, camera, target, light, light target, spot
    kLastNodeTag = 0xB007,
    kKFHdr = 0xB00A,
    kNodeHdr = 0xB010,
    kNodeId = 0xB030,
    kFirstTrack = 0xB020,
    kMorphTrack = 0xB026,
    kLastTrack = 0xB029,
    kNoParent = 0xFFFF,
};

constexpr int kNameField = 64;   // object, material, node and morph names
constexpr int kHeaderName = 13;  // the keyframe header's name

struct Chunk {
    uint16_t id;
    qsizetype body;
    qsizetype end;
    qsizetype length() const { return end - body; }
};

class Walker {
public:
    explicit Walker(QByteArray& bytes)
        : mData(reinterpret_cast<uchar*>(bytes.data())), mSize(bytes.size())
    {
    }

    CheckResult run()
    {
        CheckResult result;
        result.ok = top() && nodeTree();
        result.why = result.ok ? QString() : mWhy;
        result.rewrittenFaces = result.ok ? mRewritten : 0;
        return result;
    }

private:
    bool refuse(const QString& why)
    {
        if (mWhy.isEmpty())
            mWhy = why;
        return false;
    }
    uint16_t u16(qsizetype p) const { return qFromLittleEndian<uint16_t>(mData + p); }
    uint32_t u32(qsizetype p) const { return qFromLittleEndian<uint32_t>(mData + p); }

    // Each chunk in [p, end), which must be filled by whole chunks.
    template <class F>
    bool children(qsizetype p, qsizetype end, F&& visit)
    {
        while (p < end) {
            if (end - p < 6)
                return refuse(QStringLiteral("a chunk header at %1 is cut short").arg(p));
            // lib3ds ends a parent's loop at a chunk id of 0: what follows
            // is never read, so it is not looked at here either.
            if (u16(p) == 0)
                return true;
            const uint32_t size = u32(p + 2);
            if (size < 6 || size > static_cast<uint64_t>(end - p))
                return refuse(QStringLiteral("chunk 0x%1 at %2 does not fit in its parent")
                                  .arg(u16(p), 4, 16, QLatin1Char('0'))
                                  .arg(p));
            if (!visit(Chunk{u16(p), p + 6, p + static_cast<qsizetype>(size)}))
                return false;
            p += size;
        }
        return true;
    }

    // A name ending inside its chunk and its field; p moves past its end.
    bool name(qsizetype& p, qsizetype end, int field)
    {
        const qsizetype limit = std::min(end, p + field);
        for (qsizetype i = p; i < limit; ++i)
            if (mData[i] == 0) {
                p = i + 1;
                return true;
            }
        return refuse(QStringLiteral("a name at %1 does not end inside its chunk").arg(p));
    }

    // A count (16 bits) of records of `record` bytes after `prefix` bytes.
    bool count16(const Chunk& c, qsizetype prefix, qsizetype record, int* out)
    {
        if (c.length() < prefix + 2)
            return refuse(QStringLiteral("chunk 0x%1 is too short for its count").arg(c.id, 4, 16, QLatin1Char('0')));
        const int n = u16(c.body + prefix);
        if (prefix + 2 + n * record > c.length())
            return refuse(QStringLiteral("chunk 0x%1 at %2 claims %3 records it does not hold")
                              .arg(c.id, 4, 16, QLatin1Char('0'))
                              .arg(c.body - 6)
                              .arg(n));
        *out = n;
        return true;
    }

    bool top()
    {
        if (mSize < 6)
            return refuse(QStringLiteral("the file is shorter than a chunk"));
        const uint16_t id = u16(0);
        if (id != kM3DMagic && id != kMLibMagic && id != kCMagic)
            return refuse(QStringLiteral("the file is no 3DS model"));
        const uint32_t size = u32(2);
        if (size < 6 || size > static_cast<uint64_t>(mSize))
            return refuse(QStringLiteral("the model's chunk runs past the end of the file"));
        return children(6, size, [this](const Chunk& c) {
            switch (c.id) {
            case kMData: return mdata(c);
            case kKFData: return kfdata(c);
            case kMatEntry: return material(c);
            default: return true;
            }
        });
    }

    bool mdata(const Chunk& m)
    {
        return children(m.body, m.end, [this](const Chunk& c) {
            if (c.id == kMatEntry)
                return material(c);
            if (c.id != kNamedObject)
                return true;
            if (++mObjects > kMaxObjects)
                return refuse(QStringLiteral("the model has more than %1 objects").arg(kMaxObjects));
            qsizetype p = c.body;
            if (!name(p, c.end, kNameField))
                return false;
            return children(p, c.end, [this](const Chunk& o) { return o.id == kTriObject ? mesh(o) : true; });
        });
    }

    bool material(const Chunk& m)
    {
        if (++mMaterials > kMaxMaterials)
            return refuse(QStringLiteral("the model has more than %1 materials").arg(kMaxMaterials));
        return children(m.body, m.end, [](const Chunk&) { return true; });
    }

    bool mesh(const Chunk& m)
    {
        int points = -1, flags = -1, texels = -1, faces = -1;
        qsizetype faceRecords = 0;
        const auto once = [this](int seen, const Chunk& c) {
            return seen < 0 ? true
                            : refuse(QStringLiteral("a mesh has chunk 0x%1 twice").arg(c.id, 4, 16, QLatin1Char('0')));
        };
        const bool walked = children(m.body, m.end, [&](const Chunk& c) {
            switch (c.id) {
            case kPointArray: return once(points, c) && count16(c, 0, 12, &points);
            case kPointFlagArray: return once(flags, c) && count16(c, 0, 2, &flags);
            case kTexVerts: return once(texels, c) && count16(c, 0, 8, &texels);
            case kFaceArray: {
                if (!once(faces, c) || !count16(c, 0, 8, &faces))
                    return false;
                faceRecords = c.body + 2;
                const int faceCount = faces;
                return children(faceRecords + 8LL * faces, c.end,
                                [this, faceCount](const Chunk& f) { return faceList(f, faceCount); });
            }
            default: return true;
            }
        });
        if (!walked)
            return false;
        if (faces <= 0)
            return true;
        if (points <= 0)
            return refuse(QStringLiteral("a mesh has faces and no points"));
        for (int f = 0; f < faces; ++f) {
            uchar* record = mData + faceRecords + 8LL * f;
            const uint16_t a = qFromLittleEndian<uint16_t>(record), b = qFromLittleEndian<uint16_t>(record + 2),
                           c = qFromLittleEndian<uint16_t>(record + 4);
            if (a < points && b < points && c < points)
                continue;
            for (int k = 0; k < 3; ++k)
                qToLittleEndian<uint16_t>(0, record + 2 * k);
            ++mRewritten;
        }
        return true;
    }

    bool faceList(const Chunk& c, int faces)
    {
        switch (c.id) {
        case kMshMatGroup: {
            qsizetype p = c.body;
            if (!name(p, c.end, kNameField))
                return false;
            if (c.end - p < 2)
                return refuse(QStringLiteral("a material's face list is cut short"));
            const int n = u16(p);
            p += 2;
            if (2LL * n > c.end - p)
                return refuse(QStringLiteral("a material's face list claims %1 faces it does not hold").arg(n));
            for (int i = 0; i < n; ++i)
                if (u16(p + 2LL * i) >= faces)
                    return refuse(QStringLiteral("a material names face %1 of %2").arg(u16(p + 2LL * i)).arg(faces));
            return true;
        }
        case kSmoothGroup:
            if (4LL * faces > c.length())
                return refuse(QStringLiteral("the smoothing groups are fewer than the faces"));
            return true;
        case kMshBoxmap: {
            qsizetype p = c.body;
            for (int i = 0; i < 6; ++i)
                if (!name(p, c.end, kNameField))
                    return false;
            return true;
        }
        default: return true;
        }
    }

    bool kfdata(const Chunk& k)
    {
        return children(k.body, k.end, [this](const Chunk& c) {
            if (c.id == kKFHdr) {
                qsizetype p = c.body + 2;
                if (p > c.end)
                    return refuse(QStringLiteral("the keyframe header is cut short"));
                return name(p, c.end, kHeaderName);
            }
            if (c.id < kFirstNodeTag || c.id > kLastNodeTag)
                return true;
            if (static_cast<int>(mNodes.size()) >= kMaxNodes)
                return refuse(QStringLiteral("the model has more than %1 nodes").arg(kMaxNodes));
            return node(c);
        });
    }

    bool node(const Chunk& n)
    {
        NodeRecord record;
        const bool walked = children(n.body, n.end, [&](const Chunk& c) {
            if (c.id == kNodeId) {
                if (c.length() < 2)
                    return refuse(QStringLiteral("a node id is cut short"));
                record.id = u16(c.body);
                record.idAt.push_back(c.body);
                return true;
            }
            if (c.id == kNodeHdr) {
                qsizetype p = c.body;
                if (!name(p, c.end, kNameField))
                    return false;
                if (c.end - p < 6)
                    return refuse(QStringLiteral("a node header is cut short"));
                record.parent = u16(p + 4);
                record.parentAt.push_back(p + 4);
                return true;
            }
            if (c.id >= kFirstTrack && c.id <= kLastTrack)
                return track(c);
            return true;
        });
        if (!walked)
            return false;
        if (record.parentAt.empty())
            return refuse(QStringLiteral("a node has no header"));
        // lib3ds numbers a node without an id by its place.
        if (record.id < 0)
            record.id = static_cast<int>(mNodes.size());
        mNodes.push_back(std::move(record));
        return true;
    }

    bool track(const Chunk& t)
    {
        if (t.length() < 14)
            return refuse(QStringLiteral("a track is cut short"));
        const int32_t keys = static_cast<int32_t>(u32(t.body + 10));
        if (keys < 0 || keys > kMaxTrackKeys)
            return refuse(QStringLiteral("a track claims %1 keys").arg(keys));
        mKeyWork += static_cast<long long>(keys) * keys;
        if (mKeyWork > kMaxKeyWork)
            return refuse(QStringLiteral("the tracks hold too many keys"));
        qsizetype value = 0;
        switch (t.id) {
        case 0xB020: case 0xB022: case 0xB025: value = 12; break; // position, scale, colour
        case 0xB021: value = 16; break;                           // rotation: angle and axis
        case 0xB029: value = 0; break;                            // hide
        case kMorphTrack: value = -1; break;                      // a name
        default: value = 4; break;                                // one number
        }
        qsizetype p = t.body + 14;
        for (int32_t k = 0; k < keys; ++k) {
            if (t.end - p < 6)
                return refuse(QStringLiteral("the keys of a track run past it"));
            const uint16_t flags = u16(p + 4);
            p += 6;
            for (int bit = 0; bit < 5; ++bit)
                if (flags & (1u << bit))
                    p += 4;
            if (value < 0) {
                if (p > t.end || !name(p, t.end, kNameField))
                    return refuse(QStringLiteral("the keys of a track run past it"));
            } else {
                p += value;
            }
            if (p > t.end)
                return refuse(QStringLiteral("the keys of a track run past it"));
        }
        return true;
    }

    // lib3ds hangs each node under the first node it finds with the id its
    // header names, and moves nodes again as their parents arrive: ids
    // shared by several nodes or a parent chain that loops make it recurse
    // without end. The tree is worked out here (a node's parent is the
    // first other node with that id), refused when it loops or nests too
    // deep, and written back with each node's place as its id.
    bool nodeTree()
    {
        std::unordered_map<int, std::vector<int>> byId;
        for (size_t i = 0; i < mNodes.size(); ++i) {
            std::vector<int>& holders = byId[mNodes[i].id];
            if (holders.size() < 2)
                holders.push_back(static_cast<int>(i));
        }
        std::vector<int> parentOf(mNodes.size(), -1);
        for (size_t i = 0; i < mNodes.size(); ++i) {
            if (mNodes[i].parent == kNoParent)
                continue;
            const auto it = byId.find(mNodes[i].parent);
            if (it == byId.end())
                continue;
            for (int j : it->second)
                if (j != static_cast<int>(i)) {
                    parentOf[i] = j;
                    break;
                }
            if (mNodes[i].parent == mNodes[i].id && parentOf[i] < 0)
                return refuse(QStringLiteral("a node is its own parent"));
        }
        for (size_t i = 0; i < mNodes.size(); ++i) {
            int depth = 0;
            for (int p = parentOf[i]; p >= 0; p = parentOf[static_cast<size_t>(p)])
                if (++depth > kMaxNodeDepth)
                    return refuse(QStringLiteral("the node tree loops or nests deeper than %1").arg(kMaxNodeDepth));
        }
        for (size_t i = 0; i < mNodes.size(); ++i) {
            for (qsizetype at : mNodes[i].idAt)
                qToLittleEndian<uint16_t>(static_cast<uint16_t>(i), mData + at);
            const uint16_t parent = parentOf[i] < 0 ? uint16_t(kNoParent) : static_cast<uint16_t>(parentOf[i]);
            for (qsizetype at : mNodes[i].parentAt)
                qToLittleEndian<uint16_t>(parent, mData + at);
        }
        return true;
    }

    struct NodeRecord {
        int id = -1;
        int parent = kNoParent;
        std::vector<qsizetype> idAt;     // every id chunk of the node (the last counts)
        std::vector<qsizetype> parentAt; // every header's parent field
    };

    uchar* mData;
    qsizetype mSize;
    QString mWhy;
    int mRewritten = 0;
    int mObjects = 0;
    int mMaterials = 0;
    long long mKeyWork = 0;
    std::vector<NodeRecord> mNodes;
};

} // namespace

CheckResult CheckAndMend(QByteArray& bytes)
{
    return Walker(bytes).run();
}

} // namespace model3ds
