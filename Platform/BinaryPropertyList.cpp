#include "Platform/BinaryPropertyList.h"
#include "Platform/ErrorText.h"

#include "Platform/PropertyList.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform::plist {

namespace {


// Dates count seconds from 2001-01-01. The range is the one the XML form
// and earlier files keep (32-bit seconds), so both forms hold the same.

inline uint64_t readBigEndian(const uint8_t* p, int n)
{
    // References and offsets take 1 to 4 bytes, numbers 1, 2, 4 or 8.
    switch (n) {
    case 1:
        return p[0];
    case 2:
        return qFromBigEndian<quint16>(p);
    case 3:
        return uint64_t(qFromBigEndian<quint16>(p)) << 8 | p[2];
    case 4:
        return qFromBigEndian<quint32>(p);
    case 8:
        return qFromBigEndian<quint64>(p);
    default: {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | p[i];
        return v;
    }
    }
}

double doubleFromBits(uint64_t bits)
{
    double d = 0.0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The fewest bytes that hold v (1 to 8).
int bytesFor(uint64_t v)
{
    int n = 1;
    while (n < 8 && (v >> (8 * n)) != 0)
        ++n;
    return n;
}

bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Replaces unpaired surrogates by U+FFFD, in place.
void repairSurrogates(char16_t* u, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        if (isHighSurrogate(u[i]) && i + 1 < n && isLowSurrogate(u[i + 1]))
            ++i;
        else if (u[i] >= 0xD800 && u[i] <= 0xDFFF)
            u[i] = 0xFFFD;
    }
}

// ---------------------------------------------------------------------
// Writer: the value tree is first flattened into numbered objects (equal
// strings, integers and reals share one), then written in that order once
// the reference size is known.

struct StringViewHash {
    size_t operator()(QStringView s) const { return qHash(s); }
};

class Writer {
public:
    QByteArray run(const Value& root)
    {
        if (add(root, 1) == kNone || mTooDeep)
            return {};
        return output();
    }

private:
    enum Kind : uint8_t { False, True, Integer, Real, String, Data, Date, Array, Dict };
    struct Object {
        Kind kind = False;
        uint32_t refsBegin = 0;
        uint32_t refCount = 0; // entries of an array, key-value pairs of a dictionary
        const Value* value = nullptr;
        QStringView text;
    };
    static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

    static bool writable(const Value& v) { return !v.isNull() && !(v.isDate() && !v.toDate().isValid()); }

    uint32_t push(Kind kind, const Value* value = nullptr, uint32_t refsBegin = 0, uint32_t refCount = 0)
    {
        Object o;
        o.kind = kind;
        o.value = value;
        o.refsBegin = refsBegin;
        o.refCount = refCount;
        mObjects.push_back(o);
        return static_cast<uint32_t>(mObjects.size() - 1);
    }

    uint32_t addString(QStringView s)
    {
        // Strings stop at U+0000, as in the XML form.
        const qsizetype nul = s.indexOf(QChar(0));
        if (nul >= 0)
            s.truncate(nul);
        const auto [it, added] = mStrings.try_emplace(s, static_cast<uint32_t>(mObjects.size()));
        if (added)
            mObjects[push(String)].text = s;
        return it->second;
    }

    uint32_t add(const Value& v, int level)
    {
        switch (v.type()) {
        case Value::Type::Null:
            return kNone;
        case Value::Type::Bool: {
            uint32_t& slot = v.boolValue() ? mTrue : mFalse;
            if (slot == kNone)
                slot = push(v.boolValue() ? True : False);
            return slot;
        }
        case Value::Type::Integer: {
            const auto [it, added] = mIntegers.try_emplace(v.longLongValue(), static_cast<uint32_t>(mObjects.size()));
            if (added)
                push(Integer, &v);
            return it->second;
        }
        case Value::Type::Real: {
            const double d = v.doubleValue();
            uint64_t bits = 0;
            std::memcpy(&bits, &d, sizeof bits);
            const auto [it, added] = mReals.try_emplace(bits, static_cast<uint32_t>(mObjects.size()));
            if (added)
                push(Real, &v);
            return it->second;
        }
        case Value::Type::String:
            return addString(v.toString());
        case Value::Type::Data:
            return push(Data, &v);
        case Value::Type::Date:
            if (!v.toDate().isValid())
                return kNone;
            return push(Date, &v);
        case Value::Type::Array: {
            if (level > kMaxNestingDepth) {
                mTooDeep = true;
                return kNone;
            }
            const platform::Array& array = v.toArray();
            const auto count = static_cast<uint32_t>(std::count_if(array.begin(), array.end(), writable));
            const auto begin = static_cast<uint32_t>(mRefs.size());
            const uint32_t index = push(Array, nullptr, begin, count);
            mRefs.resize(mRefs.size() + count);
            uint32_t i = begin;
            for (const Value& item : array) {
                const uint32_t ref = add(item, level + 1);
                if (mTooDeep)
                    return kNone;
                if (ref != kNone)
                    mRefs[i++] = ref;
            }
            return index;
        }
        case Value::Type::Dict: {
            if (level > kMaxNestingDepth) {
                mTooDeep = true;
                return kNone;
            }
            const platform::Dict& dict = v.toDict();
            const auto count = static_cast<uint32_t>(
                std::count_if(dict.begin(), dict.end(), [](const auto& e) { return writable(e.second); }));
            const auto begin = static_cast<uint32_t>(mRefs.size());
            const uint32_t index = push(Dict, nullptr, begin, count);
            mRefs.resize(mRefs.size() + 2 * size_t(count));
            uint32_t i = begin;
            for (const auto& [key, item] : dict) {
                if (writable(item))
                    mRefs[i++] = addString(key);
            }
            for (const auto& [key, item] : dict) {
                const uint32_t ref = add(item, level + 1);
                if (mTooDeep)
                    return kNone;
                if (ref != kNone)
                    mRefs[i++] = ref;
            }
            return index;
        }
        }
        return kNone;
    }

    // --- output

    void putBigEndian(uint64_t v, int n)
    {
        char buf[8];
        for (int i = n - 1; i >= 0; --i) {
            buf[i] = static_cast<char>(v & 0xFF);
            v >>= 8;
        }
        mOut.append(buf, n);
    }

    void putByte(uint8_t b) { mOut.append(static_cast<char>(b)); }

    // A marker with a count; counts from 15 on follow as an integer object.
    void putMarker(uint8_t high, uint64_t count)
    {
        if (count < 15) {
            putByte(static_cast<uint8_t>(high | count));
            return;
        }
        putByte(static_cast<uint8_t>(high | 0x0F));
        putUnsigned(count);
    }

    void putUnsigned(uint64_t v)
    {
        const int n = v <= 0xFF ? 1 : v <= 0xFFFF ? 2 : v <= 0xFFFFFFFFu ? 4 : 8;
        putByte(static_cast<uint8_t>(0x10 | (n == 1 ? 0 : n == 2 ? 1 : n == 4 ? 2 : 3)));
        putBigEndian(v, n);
    }

    void putDouble(uint8_t marker, double d)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        putByte(marker);
        putBigEndian(bits, 8);
    }

    void putString(QStringView s)
    {
        const char16_t* u = s.utf16();
        const qsizetype n = s.size();
        bool ascii = true;
        for (qsizetype i = 0; i < n && ascii; ++i)
            ascii = u[i] < 0x80;
        if (ascii) {
            putMarker(0x50, static_cast<uint64_t>(n));
            const qsizetype at = mOut.size();
            mOut.resize(at + n);
            char* w = mOut.data() + at;
            for (qsizetype i = 0; i < n; ++i)
                w[i] = static_cast<char>(u[i]);
            return;
        }
        putMarker(0x60, static_cast<uint64_t>(n));
        const qsizetype at = mOut.size();
        mOut.resize(at + 2 * n);
        auto* w = reinterpret_cast<uint8_t*>(mOut.data() + at);
        for (qsizetype i = 0; i < n; ++i) {
            char16_t c = u[i];
            if (isHighSurrogate(c) && i + 1 < n && isLowSurrogate(u[i + 1])) {
                w[2 * i] = static_cast<uint8_t>(c >> 8);
                w[2 * i + 1] = static_cast<uint8_t>(c);
                ++i;
                c = u[i];
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD;
            }
            w[2 * i] = static_cast<uint8_t>(c >> 8);
            w[2 * i + 1] = static_cast<uint8_t>(c);
        }
    }

    QByteArray output()
    {
        const int refSize = bytesFor(mObjects.size() - 1);
        std::vector<uint64_t> offsets(mObjects.size());
        mOut.reserve(static_cast<qsizetype>(64 + mObjects.size() * 12 + mRefs.size() * size_t(refSize)));
        mOut.append("bplist00", 8);
        for (size_t index = 0; index < mObjects.size(); ++index) {
            const Object& o = mObjects[index];
            offsets[index] = static_cast<uint64_t>(mOut.size());
            switch (o.kind) {
            case False:
                putByte(0x08);
                break;
            case True:
                putByte(0x09);
                break;
            case Integer: {
                const int64_t v = o.value->longLongValue();
                if (v >= 0 && v <= 0xFFFFFFFFLL) {
                    putUnsigned(static_cast<uint64_t>(v));
                } else {
                    putByte(0x13); // 8 bytes, signed
                    putBigEndian(static_cast<uint64_t>(v), 8);
                }
                break;
            }
            case Real:
                putDouble(0x23, o.value->doubleValue());
                break;
            case String:
                putString(o.text);
                break;
            case Data: {
                const QByteArray& data = o.value->toData();
                putMarker(0x40, static_cast<uint64_t>(data.size()));
                mOut.append(data);
                break;
            }
            case Date: {
                const int64_t ms = std::clamp<int64_t>(o.value->toDate().toMSecsSinceEpoch() - kReferenceDateMSecs,
                                              kMinDateMSecs, kMaxDateMSecs);
                putDouble(0x33, static_cast<double>(ms) / 1000.0);
                break;
            }
            case Array:
            case Dict: {
                putMarker(o.kind == Array ? 0xA0 : 0xD0, o.refCount);
                const uint32_t refs = o.kind == Array ? o.refCount : 2 * o.refCount;
                const qsizetype at = mOut.size();
                mOut.resize(at + qsizetype(refs) * refSize);
                auto* w = reinterpret_cast<uint8_t*>(mOut.data() + at);
                for (uint32_t r = 0; r < refs; ++r) {
                    uint64_t ref = mRefs[o.refsBegin + r];
                    for (int b = refSize - 1; b >= 0; --b) {
                        w[b] = static_cast<uint8_t>(ref & 0xFF);
                        ref >>= 8;
                    }
                    w += refSize;
                }
                break;
            }
            }
        }
        const auto tableOffset = static_cast<uint64_t>(mOut.size());
        const int offsetSize = bytesFor(offsets.back());
        for (uint64_t offset : offsets)
            putBigEndian(offset, offsetSize);
        mOut.append(QByteArray(6, '\0'));
        putByte(static_cast<uint8_t>(offsetSize));
        putByte(static_cast<uint8_t>(refSize));
        putBigEndian(mObjects.size(), 8);
        putBigEndian(0, 8); // the top object is the first one
        putBigEndian(tableOffset, 8);
        return std::move(mOut);
    }

    std::vector<Object> mObjects;
    std::vector<uint32_t> mRefs;
    std::unordered_map<QStringView, uint32_t, StringViewHash> mStrings;
    std::unordered_map<int64_t, uint32_t> mIntegers;
    std::unordered_map<uint64_t, uint32_t> mReals;
    uint32_t mFalse = kNone;
    uint32_t mTrue = kNone;
    bool mTooDeep = false;
    QByteArray mOut;
};

// Hashes of containers, each with the slot of the first container met
// with it: open addressing in one block, since documents hold tens of
// thousands of containers and a node per entry cost more than the rest
// of their sharing.
class ContainerTable {
public:
    // The slot recorded for hash; records slot when there is none.
    uint32_t firstWith(uint64_t hash, uint32_t slot)
    {
        if (2 * (mCount + 1) > mEntries.size())
            grow();
        const size_t mask = mEntries.size() - 1;
        for (size_t i = home(hash, mask);; i = (i + 1) & mask) {
            Entry& e = mEntries[i];
            if (!e.used) {
                e = Entry{hash, slot, true};
                ++mCount;
                return slot;
            }
            if (e.hash == hash)
                return e.slot;
        }
    }

private:
    struct Entry {
        uint64_t hash = 0;
        uint32_t slot = 0;
        bool used = false;
    };

    // The hashes of reals vary most in their high bits: these are mixed
    // into the low ones that pick the place, or equal arrays' neighbours
    // would pile up in long runs.
    static size_t home(uint64_t hash, size_t mask)
    {
        hash ^= hash >> 33;
        hash *= 0xFF51AFD7ED558CCDULL;
        hash ^= hash >> 33;
        return static_cast<size_t>(hash) & mask;
    }

    void grow()
    {
        std::vector<Entry> old(std::max<size_t>(64, 2 * mEntries.size()));
        old.swap(mEntries);
        const size_t mask = mEntries.size() - 1;
        for (const Entry& e : old) {
            if (!e.used)
                continue;
            size_t i = home(e.hash, mask);
            while (mEntries[i].used)
                i = (i + 1) & mask;
            mEntries[i] = e;
        }
    }

    std::vector<Entry> mEntries; // a power of two, at most half used
    size_t mCount = 0;
};

// ---------------------------------------------------------------------
// Reader: decodes each object once, depth first from the top object;
// objects referenced again share the value already decoded.

class Reader {
public:
    Reader(const QByteArray& bytes, QString* why, const BinaryPropertyList::DictionaryCheck* check)
        : mData(reinterpret_cast<const uint8_t*>(bytes.constData())),
          mSize(static_cast<uint64_t>(bytes.size())),
          mWhy(why),
          mCheck(check)
    {
    }

    std::optional<Value> run()
    {
        if (!readTrailer())
            return std::nullopt;
        mSlots.assign(mObjectCount, 0);
        // Growing this by doubling costs more than the decoding itself;
        // capped, as a file may declare far more objects than it uses.
        mDecoded.reserve(static_cast<size_t>(std::min<uint64_t>(mObjectCount, uint64_t(1) << 20)));
        mMaxExpanded = mSize + 1;
        return decodeFrom(mTop, 1);
    }

    // The value of the root dictionary's entry `key`, decoding that value
    // alone: null when the root has no such key. Wherever the answer could
    // differ from the whole read's (the root is no dictionary, a key is no
    // plain string, the key is there twice), *unsure is set and nothing is
    // answered: the caller reads the whole.
    std::optional<Value> rootEntry(const QString& key, bool* unsure)
    {
        *unsure = false;
        if (!readTrailer())
            return std::nullopt;
        const auto notSure = [unsure]() -> std::optional<Value> {
            *unsure = true;
            return std::nullopt;
        };
        uint64_t refsAt = 0;
        uint64_t count = 0;
        if (!dictionaryAt(mTop, refsAt, count))
            return notSure();
        std::optional<uint64_t> found;
        for (uint64_t i = 0; i < count; ++i) {
            const std::optional<QString> name = plainKey(readBigEndian(mData + refsAt + i * mRefSize, mRefSize));
            if (!name)
                return notSure();
            if (*name != key)
                continue;
            if (found)
                return notSure();
            found = i;
        }
        if (!found)
            return Value();
        const uint64_t ref = readBigEndian(mData + refsAt + (count + *found) * mRefSize, mRefSize);
        if (ref >= mObjectCount)
            return notSure();
        // Only the objects of the entry are met: their slots are kept by
        // object number, not in a table as long as the file's.
        mSparseSlots = true;
        mMaxExpanded = mSize + 1;
        return decodeFrom(ref, 2);
    }

private:
    // Whether the object is a dictionary; its references and entry count.
    bool dictionaryAt(uint64_t index, uint64_t& refsAt, uint64_t& count) const
    {
        uint64_t p = 0;
        int high = 0;
        if (!header(index, p, high, count) || high != 0xD)
            return false;
        if (count > (mTableOffset - p) / (2 * static_cast<uint64_t>(mRefSize)))
            return false;
        refsAt = p;
        return true;
    }

    // An object's type and length (its count, for a container), and where
    // its body starts.
    bool header(uint64_t index, uint64_t& body, int& high, uint64_t& length) const
    {
        if (index >= mObjectCount)
            return false;
        const uint64_t offset =
            readBigEndian(mData + mTableOffset + index * static_cast<uint64_t>(mOffsetSize), mOffsetSize);
        if (offset < 8 || offset >= mTableOffset)
            return false;
        uint64_t p = offset;
        const uint8_t marker = mData[p++];
        high = marker >> 4;
        length = marker & 0x0F;
        if (length == 0x0F) {
            if (p >= mTableOffset)
                return false;
            const uint8_t m = mData[p++];
            if ((m >> 4) != 1 || (m & 0x0F) > 3)
                return false;
            const int n = 1 << (m & 0x0F);
            if (static_cast<uint64_t>(n) > mTableOffset - p)
                return false;
            length = readBigEndian(mData + p, n);
            p += static_cast<uint64_t>(n);
        }
        body = p;
        return true;
    }

    // A key as the whole read would take it (the same decoding), or
    // nothing when the whole read would refuse it.
    std::optional<QString> plainKey(uint64_t index) const
    {
        uint64_t p = 0;
        int high = 0;
        uint64_t length = 0;
        if (!header(index, p, high, length))
            return std::nullopt;
        if (high == 0x5) {
            if (length > mTableOffset - p)
                return std::nullopt;
            const auto* text = reinterpret_cast<const char*>(mData + p);
            if (std::memchr(text, 0, length))
                return std::nullopt;
            return QString::fromUtf8(text, static_cast<qsizetype>(length));
        }
        if (high == 0x6) {
            if (length > (mTableOffset - p) / 2)
                return std::nullopt;
            QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
            auto* u = reinterpret_cast<char16_t*>(text.data());
            for (uint64_t i = 0; i < length; ++i) {
                u[i] = static_cast<char16_t>((mData[p + 2 * i] << 8) | mData[p + 2 * i + 1]);
                if (u[i] == 0)
                    return std::nullopt;
            }
            repairSurrogates(u, static_cast<qsizetype>(length));
            return text;
        }
        return std::nullopt;
    }

    uint32_t slotOf(uint64_t index) const
    {
        if (!mSparseSlots)
            return mSlots[index];
        const auto it = mSparse.find(index);
        return it == mSparse.end() ? 0 : it->second;
    }
    void setSlot(uint64_t index, uint32_t slot)
    {
        if (mSparseSlots)
            mSparse[index] = slot;
        else
            mSlots[index] = slot;
    }

    // Decodes the object and everything below it; level is the object's.
    std::optional<Value> decodeFrom(uint64_t start, int level)
    {
        const int64_t top = open(start, level, false);
        if (top < 0 && top != kInline)
            return std::nullopt;
        // Containers are decoded with a stack of their own rather than by
        // recursion, so the depth limit, not the thread's stack, bounds it.
        while (!mStack.empty()) {
            Frame& f = mStack.back();
            if (f.next == f.refTotal) {
                const int64_t closed = close(f);
                if (closed < 0)
                    return std::nullopt;
                const auto slot = static_cast<uint32_t>(closed);
                mStack.pop_back();
                if (!mStack.empty() && !adopt(mStack.back(), mDecoded[slot], slot))
                    return std::nullopt;
                continue;
            }
            // A dictionary's references are its keys, then its values;
            // they are taken pairwise.
            const bool isKey = f.isDict && f.next % 2 == 0;
            const uint64_t at = !f.isDict ? f.next : isKey ? f.next / 2 : f.refTotal / 2 + f.next / 2;
            ++f.next;
            const uint64_t ref = readBigEndian(mData + f.refsAt + at * static_cast<uint64_t>(mRefSize), mRefSize);
            if (ref >= mObjectCount) {
                fail(QStringLiteral("object %1 refers to the missing object %2").arg(f.index).arg(ref));
                return std::nullopt;
            }
            if (!f.isDict && takeNumber(f, ref))
                continue;
            const size_t depth = mStack.size();
            const int64_t c = open(ref, f.level + 1, isKey); // may push a frame: f is stale from here
            if (c < 0 && c != kInline)
                return std::nullopt;
            if (mStack.size() == depth
                && !adopt(mStack.back(), c == kInline ? mInline : mDecoded[static_cast<size_t>(c)], static_cast<uint32_t>(c)))
                return std::nullopt;
        }
        return std::move(top == kInline ? mInline.value : mDecoded[static_cast<size_t>(top)].value);
    }

    // A string holding U+0000 cannot be a key.
    enum Kind : uint8_t { Scalar, Key, StringWithNul, Container };
    struct Decoded {
        Value value;
        uint64_t expanded = 1; // nodes once shared containers are expanded
        uint32_t height = 0;   // container levels, itself included
        Kind kind = Scalar;
        bool active = false;   // being decoded: a reference to it is a cycle
    };
    // A container being decoded.
    struct Frame {
        uint32_t slot = 0;
        int level = 0;
        bool isDict = false;
        uint64_t index = 0;
        uint64_t refsAt = 0;   // file offset of its references
        uint64_t refTotal = 0; // references: entries, or keys plus values
        uint64_t next = 0;     // references taken so far
        uint64_t expanded = 1;
        uint32_t height = 0; // of its tallest child
        size_t firstChild = 0; // its children are mChildren from here on
        uint32_t keySlot = 0; // of the key whose value comes next
    };
    // A child of a container being decoded, with the slot of its key in a
    // dictionary.
    struct Child {
        Value value;
        uint32_t keySlot = 0;
    };

    bool fail(const QString& text)
    {
        setError(mWhy, QStringLiteral("Damaged binary property list: %1.").arg(text));
        return false;
    }

    int64_t refuse(const QString& text)
    {
        fail(text);
        return -1;
    }

    bool tooDeep()
    {
        setError(mWhy, QStringLiteral("The property list nests deeper than %1 levels.").arg(kMaxNestingDepth));
        return false;
    }

    bool readTrailer()
    {
        if (mSize < 8 + 1 + 32)
            return fail(QStringLiteral("it is too short"));
        const uint8_t* trailer = mData + mSize - 32;
        mOffsetSize = trailer[6];
        mRefSize = trailer[7];
        mObjectCount = readBigEndian(trailer + 8, 8);
        mTop = readBigEndian(trailer + 16, 8);
        mTableOffset = readBigEndian(trailer + 24, 8);
        if (mOffsetSize < 1 || mOffsetSize > 8 || mRefSize < 1 || mRefSize > 8)
            return fail(QStringLiteral("the trailer is invalid"));
        if (mObjectCount == 0 || mTop >= mObjectCount)
            return fail(QStringLiteral("the trailer names no valid top object"));
        if (mTableOffset < 9 || mTableOffset > mSize - 32
            || mObjectCount > (mSize - 32 - mTableOffset) / static_cast<uint64_t>(mOffsetSize))
            return fail(QStringLiteral("the offset table lies outside the file"));
        if (mObjectCount > mTableOffset - 8) // every object takes at least a byte
            return fail(QStringLiteral("it declares more objects than it can hold"));
        return true;
    }

    // Adds a decoded child to the container on top of the stack.
    bool adopt(Frame& f, const Decoded& d, uint32_t slot)
    {
        const bool isKey = f.isDict && (f.next - 1) % 2 == 0;
        if (isKey && d.kind != Key)
            return fail(QStringLiteral("a dictionary key is not a string without U+0000"));
        // A container decoded earlier may sit deeper here than where it
        // was first met.
        if (static_cast<uint64_t>(f.level) + d.height > static_cast<uint64_t>(kMaxNestingDepth))
            return tooDeep();
        f.expanded += d.expanded;
        if (f.expanded > mMaxExpanded)
            return fail(QStringLiteral("shared containers expand it beyond its size"));
        f.height = std::max(f.height, d.height);
        if (isKey) // a string always has a slot: every use of one key shares its text
            f.keySlot = slot;
        else
            mChildren.push_back(Child{d.value, f.isDict ? f.keySlot : 0});
        return true;
    }

    // Appends the integer or real object index to the array of f when it
    // is one and nothing is wrong with it, the bulk of a document's
    // references; false leaves it to open() and adopt(), which also name
    // whatever is wrong.
    bool takeNumber(Frame& f, uint64_t index)
    {
        const uint64_t offset =
            readBigEndian(mData + mTableOffset + index * static_cast<uint64_t>(mOffsetSize), mOffsetSize);
        if (offset < 8 || offset >= mTableOffset || f.expanded + 1 > mMaxExpanded)
            return false;
        const uint8_t marker = mData[offset];
        const uint64_t room = mTableOffset - offset - 1;
        const uint8_t* p = mData + offset + 1;
        const int low = marker & 0x0F;
        if (marker == 0x23 && room >= 8) {
            mChildren.push_back(Child{Value(doubleFromBits(readBigEndian(p, 8)))});
        } else if (marker == 0x22 && room >= 4) {
            const auto bits = static_cast<uint32_t>(readBigEndian(p, 4));
            float single = 0.0f;
            std::memcpy(&single, &bits, sizeof single);
            mChildren.push_back(Child{Value(static_cast<double>(single))});
        } else if ((marker >> 4) == 0x1 && low <= 3 && room >= (uint64_t(1) << low)) {
            mChildren.push_back(Child{Value(static_cast<long long>(static_cast<int64_t>(readBigEndian(p, 1 << low))))});
        } else {
            return false;
        }
        f.expanded += 1;
        return true;
    }

    // The same child: bit-exact equality of numbers and booleans (true is
    // not 1, 1 is not 1.0, the bits of a real count), the very same shared
    // object for everything else.
    static bool sameChild(const Value& a, const Value& b)
    {
        if (a.type() != b.type())
            return false;
        if (a.sharedObject() || b.sharedObject())
            return a.sharedObject() == b.sharedObject();
        return childBits(a) == childBits(b);
    }

    static uint64_t childBits(const Value& v)
    {
        if (const void* object = v.sharedObject())
            return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object));
        if (!v.isReal())
            return static_cast<uint64_t>(v.longLongValue());
        const double d = v.doubleValue();
        uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        return bits;
    }

    // A container whose children are the same as those of one decoded
    // before shares that one's value. Values are copy-on-write, so no
    // reader can tell; documents repeat such containers by the thousand
    // (the element types of curves, curves copied from sprite to sprite,
    // the texture slots and faces of every cast), each entry of a
    // dictionary costs a node and each element a whole Value. Containers
    // are compared by what they hold after their own children were shared,
    // so equal trees are found from the leaves up with one comparison each.
    bool shareContainer(const Frame& f, Decoded& d)
    {
        const Child* children = mChildren.data() + f.firstChild;
        const size_t count = mChildren.size() - f.firstChild;
        // Seeded, so that a hostile file cannot pile its containers into
        // one bucket of the table.
        static const uint64_t seed = QRandomGenerator::system()->generate64();
        uint64_t hash = seed ^ count ^ (f.isDict ? uint64_t(1) << 63 : 0);
        for (size_t i = 0; i < count; ++i) {
            const Value& v = children[i].value;
            uint64_t bits = childBits(v) ^ (static_cast<uint64_t>(v.type()) << 56);
            if (f.isDict)
                bits ^= childBits(mDecoded[children[i].keySlot].value) * 31;
            hash = (hash ^ bits) * 1099511628211ULL;
            hash ^= hash >> 29;
        }
        // One candidate per hash: the first container met with it.
        // Containers that merely collide are kept apart, and every
        // container costs at most one comparison.
        const uint32_t first = mContainers.firstWith(hash, f.slot);
        if (first == f.slot)
            return false;
        const Value& other = mDecoded[first].value;
        if (!f.isDict) {
            const platform::Array& elements = other.toArray();
            if (!other.isArray() || elements.size() != count)
                return false;
            for (size_t i = 0; i < count; ++i)
                if (!sameChild(elements[i], children[i].value))
                    return false;
        } else {
            // Entries compare in key order: a dictionary whose keys came
            // unsorted or repeated is simply kept apart.
            const platform::Dict& entries = other.toDict();
            if (!other.isDict() || entries.size() != count)
                return false;
            size_t i = 0;
            for (const auto& [key, value] : entries) {
                if (key != mDecoded[children[i].keySlot].value.toString() || !sameChild(value, children[i].value))
                    return false;
                ++i;
            }
        }
        d.value = other;
        return true;
    }

    // The slot of the finished container, or -1 when the check refuses it.
    int64_t close(Frame& f)
    {
        Decoded& d = mDecoded[f.slot];
        if (!shareContainer(f, d)) {
            const auto from = mChildren.begin() + static_cast<std::ptrdiff_t>(f.firstChild);
            if (f.isDict) {
                platform::Dict dict;
                // Keys usually come sorted, so the end is the right hint; a
                // repeated key keeps the last value.
                for (auto c = from; c != mChildren.end(); ++c)
                    dict.insert_or_assign(dict.end(), mDecoded[c->keySlot].value.toString(), std::move(c->value));
                d.value = Value(std::move(dict));
            } else {
                platform::Array array;
                array.reserve(static_cast<size_t>(mChildren.end() - from));
                for (auto c = from; c != mChildren.end(); ++c)
                    array.push_back(std::move(c->value));
                d.value = Value(std::move(array));
            }
        }
        mChildren.resize(f.firstChild);
        if (f.isDict && !checked(d.value, f.index))
            return -1;
        d.expanded = f.expanded;
        d.height = f.height + 1;
        d.active = false;
        return f.slot;
    }

    bool checked(const Value& dict, uint64_t index)
    {
        if (!mCheck || (*mCheck)(dict.toDict()))
            return true;
        return fail(QStringLiteral("object %1 was refused").arg(index));
    }

    // Decodes a scalar, or starts a container by pushing its frame. The
    // object's slot, kInline for a number or boolean (decoded into
    // mInline), or -1 on failure. level is the nesting level the
    // object has if it is a container; a key must be a string.
    int64_t open(uint64_t index, int level, bool isKey)
    {
        if (const uint32_t s = slotOf(index); s != 0) {
            if (mDecoded[s - 1].active)
                return refuse(QStringLiteral("object %1 contains itself").arg(index));
            return s - 1;
        }
        const uint64_t offset =
            readBigEndian(mData + mTableOffset + index * static_cast<uint64_t>(mOffsetSize), mOffsetSize);
        if (offset < 8 || offset >= mTableOffset)
            return refuse(QStringLiteral("object %1 lies outside the object area").arg(index));
        // Numbers and booleans live inside their Value: they are decoded
        // again at each reference instead of taking a slot, which would
        // cost several times the Value (and a document's curves hold
        // hundreds of thousands of distinct reals).
        const bool inlined = (mData[offset] >> 4) <= 0x2;
        const auto slot = static_cast<uint32_t>(mDecoded.size());
        if (!inlined) {
            mDecoded.emplace_back();
            setSlot(index, slot + 1);
        }

        const uint8_t marker = mData[offset];
        Object o{index, offset + 1, marker, marker >> 4, marker & 0x0F, inlined, slot};
        if (isKey && o.high != 0x5 && o.high != 0x6)
            return refuse(QStringLiteral("a dictionary key is not a string without U+0000"));
        std::optional<int64_t> opened;
        switch (o.high) {
        case 0x0:
        case 0x1:
        case 0x2:
        case 0x3:
            opened = openNumber(o);
            break;
        case 0x4:
        case 0x5:
        case 0x6:
            opened = openBytes(o, isKey);
            break;
        case 0x8:
            opened = openUid(o);
            break;
        case 0xA:
        case 0xD:
            opened = openContainer(o, level);
            break;
        default:
            break;
        }
        if (opened)
            return *opened;
        if (isKey)
            return refuse(QStringLiteral("a dictionary key is not a string without U+0000"));
        return refuse(QStringLiteral("object %1 has the unsupported type 0x%2").arg(index).arg(marker, 2, 16, QLatin1Char('0')));
    }

    // An object open: its marker, where its bytes are read (the byte after
    // the marker, then after the length) and the slot it takes.
    struct Object {
        uint64_t index;
        uint64_t p;
        uint8_t marker;
        int high;
        int low;
        bool inlined;
        uint32_t slot;
    };

    // Whether n more bytes lie inside the object area.
    bool fits(const Object& o, uint64_t n) const { return n <= mTableOffset - o.p; }
    // The length in the marker, or in the integer after it.
    bool readLength(Object& o, uint64_t& length)
    {
        if (o.low != 0x0F) {
            length = static_cast<uint64_t>(o.low);
            return true;
        }
        if (!fits(o, 1))
            return false;
        const uint8_t m = mData[o.p];
        if ((m >> 4) != 1 || (m & 0x0F) > 3)
            return false;
        const int n = 1 << (m & 0x0F);
        ++o.p;
        if (!fits(o, static_cast<uint64_t>(n)))
            return false;
        length = readBigEndian(mData + o.p, n);
        o.p += static_cast<uint64_t>(n);
        return true;
    }
    int64_t truncated(const Object& o) { return refuse(QStringLiteral("object %1 runs past its area").arg(o.index)); }
    int64_t done(const Object& o, Value v, Kind kind = Scalar)
    {
        Decoded& d = o.inlined ? mInline : mDecoded[o.slot];
        d.value = std::move(v);
        d.kind = kind;
        return o.inlined ? kInline : int64_t(o.slot);
    }

    // A boolean, an integer, a real or a date; nothing when the marker is
    // no such type.
    std::optional<int64_t> openNumber(Object& o)
    {
        const uint64_t index = o.index;
        const uint8_t marker = o.marker;
        const int low = o.low;
        switch (o.high) {
        case 0x0:
            if (marker != 0x08 && marker != 0x09)
                break;
            return done(o, Value(marker == 0x09));
        case 0x1: { // integer of 2^low bytes; 8 and 16 bytes are signed
            if (low > 4)
                break;
            const uint64_t n = uint64_t(1) << low;
            if (!fits(o, n))
                return truncated(o);
            // Of a 16-byte integer only the low 64 bits fit a Value.
            const uint64_t u = readBigEndian(mData + o.p + (n > 8 ? n - 8 : 0), static_cast<int>(std::min<uint64_t>(n, 8)));
            return done(o, Value(static_cast<long long>(static_cast<int64_t>(u))));
        }
        case 0x2: { // real of 4 or 8 bytes
            if (low != 2 && low != 3)
                break;
            if (!fits(o, uint64_t(1) << low))
                return truncated(o);
            if (low == 2) {
                const auto bits = static_cast<uint32_t>(readBigEndian(mData + o.p, 4));
                float f = 0.0f;
                std::memcpy(&f, &bits, sizeof f);
                return done(o, Value(static_cast<double>(f)));
            }
            return done(o, Value(doubleFromBits(readBigEndian(mData + o.p, 8))));
        }
        case 0x3: {
            if (marker != 0x33)
                break;
            if (!fits(o, 8))
                return truncated(o);
            const double seconds = doubleFromBits(readBigEndian(mData + o.p, 8));
            if (std::isnan(seconds))
                return refuse(QStringLiteral("object %1 is not a valid date").arg(index));
            const double ms = std::clamp(seconds * 1000.0, double(kMinDateMSecs), double(kMaxDateMSecs));
            return done(o, Value(QDateTime::fromMSecsSinceEpoch(std::llround(ms) + kReferenceDateMSecs, QTimeZone::utc())));
        }
        default:
            break;
        }
        return std::nullopt;
    }

    // Data or a string; nothing for a key with U+0000.
    std::optional<int64_t> openBytes(Object& o, bool isKey)
    {
        uint64_t length = 0;
        switch (o.high) {
        case 0x4: // data
            if (!readLength(o, length) || !fits(o, length))
                return truncated(o);
            return done(o, Value(QByteArray(reinterpret_cast<const char*>(mData + o.p), static_cast<qsizetype>(length))));
        case 0x5: { // ASCII string; other bytes are taken as UTF-8
            if (!readLength(o, length) || !fits(o, length))
                return truncated(o);
            const auto* s = reinterpret_cast<const char*>(mData + o.p);
            const bool nul = std::memchr(s, 0, length) != nullptr;
            if (isKey && nul)
                break;
            return done(o, Value(QString::fromUtf8(s, static_cast<qsizetype>(length))), nul ? StringWithNul : Key);
        }
        case 0x6: { // UTF-16BE string, length in code units
            if (!readLength(o, length) || length > (mTableOffset - o.p) / 2)
                return truncated(o);
            QString s(static_cast<qsizetype>(length), Qt::Uninitialized);
            auto* u = reinterpret_cast<char16_t*>(s.data());
            bool nul = false;
            const uint8_t* r = mData + o.p;
            for (uint64_t i = 0; i < length; ++i) {
                u[i] = static_cast<char16_t>((r[2 * i] << 8) | r[2 * i + 1]);
                nul = nul || u[i] == 0;
            }
            if (isKey && nul)
                break;
            repairSurrogates(u, static_cast<qsizetype>(length));
            return done(o, Value(s), nul ? StringWithNul : Key);
        }
        default:
            break;
        }
        return std::nullopt;
    }

    // A UID of low + 1 bytes.
    std::optional<int64_t> openUid(Object& o)
    {
        if (o.low > 7)
            return std::nullopt;
        if (!fits(o, static_cast<uint64_t>(o.low) + 1))
            return truncated(o);
        const uint64_t uid = readBigEndian(mData + o.p, o.low + 1);
        Value reference(platform::Dict{{QStringLiteral("CF$UID"), Value(static_cast<long long>(uid))}});
        if (!checked(reference, o.index))
            return -1;
        return done(o, std::move(reference));
    }

    // An array or a dictionary: its frame pushed, its children decoded
    // as the frame is worked through.
    std::optional<int64_t> openContainer(Object& o, int level)
    {
        uint64_t length = 0;
        const uint64_t perEntry = static_cast<uint64_t>(mRefSize) * (o.high == 0xD ? 2 : 1);
        if (!readLength(o, length) || length > (mTableOffset - o.p) / perEntry)
            return truncated(o);
        if (level > kMaxNestingDepth) {
            tooDeep();
            return -1;
        }
        Decoded& d = mDecoded[o.slot];
        d.kind = Container;
        d.active = true;
        Frame& f = mStack.emplace_back();
        f.slot = o.slot;
        f.level = level;
        f.isDict = o.high == 0xD;
        f.index = o.index;
        f.refsAt = o.p;
        f.refTotal = f.isDict ? 2 * length : length;
        f.firstChild = mChildren.size();
        return o.slot;
    }

    const uint8_t* mData;
    uint64_t mSize;
    QString* mWhy;
    const BinaryPropertyList::DictionaryCheck* mCheck;
    int mOffsetSize = 0;
    int mRefSize = 0;
    uint64_t mObjectCount = 0;
    uint64_t mTop = 0;
    uint64_t mTableOffset = 0;
    uint64_t mMaxExpanded = 0;
    // Per object of the file: 0 while not met, else its slot + 1. Decoded
    // values live only for the objects reached, so a file declaring many
    // objects it never uses costs four bytes for each.
    std::vector<uint32_t> mSlots;
    // The same, for a read of one entry.
    bool mSparseSlots = false;
    std::unordered_map<uint64_t, uint32_t> mSparse;
    std::vector<Decoded> mDecoded;
    std::vector<Frame> mStack;
    // The children of the containers on the stack, each container's after
    // those of the one holding it.
    std::vector<Child> mChildren;
    static constexpr int64_t kInline = -2;
    Decoded mInline; // the last number or boolean decoded
    // Hash of a container's children -> the slot of the first container
    // with that hash.
    ContainerTable mContainers;
};

} // namespace

QByteArray BinaryPropertyList::write(const Value& value)
{
    return Writer().run(value);
}

std::optional<Value> BinaryPropertyList::read(const QByteArray& bytes, QString* error)
{
    if (!bytes.startsWith("bplist00")) {
        setError(error, QStringLiteral("The data is not a binary property list."));
        return std::nullopt;
    }
    return Reader(bytes, error, nullptr).run();
}

std::optional<Value> BinaryPropertyList::readRootEntry(const QByteArray& bytes, const QString& key, QString* error,
                                                       bool* unsure)
{
    bool notSure = false;
    std::optional<Value> value;
    if (bytes.startsWith("bplist00"))
        value = Reader(bytes, error, nullptr).rootEntry(key, &notSure);
    else
        notSure = true;
    if (unsure)
        *unsure = notSure;
    return value;
}

std::optional<Value> BinaryPropertyList::read(const QByteArray& bytes, QString* error, const DictionaryCheck& check)
{
    if (!bytes.startsWith("bplist00")) {
        setError(error, QStringLiteral("The data is not a binary property list."));
        return std::nullopt;
    }
    return Reader(bytes, error, check ? &check : nullptr).run();
}

} // namespace platform::plist
