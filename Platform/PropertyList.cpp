#include "PropertyList.h"

#include <plist/plist.h>

#include <QFile>
#include <QSaveFile>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>
#include <locale.h>

namespace platform::plist {

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// libplist reads reals with strtod, which follows the C library locale;
// the parse runs under the C locale for this thread only.
class CNumericLocale {
public:
    CNumericLocale()
    {
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (cLocale)
            mPrevious = uselocale(cLocale);
    }
    ~CNumericLocale()
    {
        if (mPrevious)
            uselocale(mPrevious);
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t mPrevious = static_cast<locale_t>(nullptr);
};

struct PlistFree {
    void operator()(void* p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Dates: libplist counts seconds from 2001-01-01 in 32 bits.
constexpr int64_t kReferenceDateMSecs = 978307200000LL; // 2001-01-01 in Unix milliseconds
constexpr int64_t kMinDateMSecs = int64_t(std::numeric_limits<int32_t>::min()) * 1000;
constexpr int64_t kMaxDateMSecs = int64_t(std::numeric_limits<int32_t>::max()) * 1000;

// Milliseconds from the reference date, clamped to what libplist keeps.
int64_t referenceMSecs(const QDateTime& date)
{
    const int64_t ms = date.toMSecsSinceEpoch() - kReferenceDateMSecs;
    return std::clamp(ms, kMinDateMSecs, kMaxDateMSecs);
}

// ---------------------------------------------------------------------
// Structural check of binary property lists, before libplist sees them.
// libplist's reader recurses per level and expands shared containers, so
// depth, cycles and expansion are bounded here; sizes and references are
// checked against the file.

uint64_t readBigEndian(const uint8_t* p, int n)
{
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

class BinaryCheck {
public:
    explicit BinaryCheck(const QByteArray& bytes)
        : mData(reinterpret_cast<const uint8_t*>(bytes.constData())), mSize(static_cast<uint64_t>(bytes.size()))
    {
    }

    bool run(QString* why);

private:
    // A string holding U+0000 cannot be a key: libplist asserts on it.
    enum Kind : uint8_t { Scalar, String, StringWithNul, Array, Dict };
    struct Object {
        Kind kind = Scalar;
        uint64_t refCount = 0; // references held by an array or dictionary
        uint64_t refsAt = 0;   // file offset of the first reference
    };
    struct Frame {
        uint64_t index;
        Object object;
        uint64_t next = 0;
        uint32_t height = 0;
        uint64_t expanded = 0;
    };

    bool objectAt(uint64_t index, Object& out, QString* why) const;
    bool fail(QString* why, const QString& text) const
    {
        setError(why, QStringLiteral("Damaged binary property list: %1.").arg(text));
        return false;
    }

    const uint8_t* mData;
    uint64_t mSize;
    int mOffsetSize = 0;
    int mRefSize = 0;
    uint64_t mObjectCount = 0;
    uint64_t mTop = 0;
    uint64_t mTableOffset = 0;
};

bool BinaryCheck::objectAt(uint64_t index, Object& out, QString* why) const
{
    const uint64_t offset = readBigEndian(mData + mTableOffset + index * static_cast<uint64_t>(mOffsetSize), mOffsetSize);
    if (offset < 8 || offset >= mTableOffset)
        return fail(why, QStringLiteral("object %1 lies outside the object area").arg(index));
    const uint64_t limit = mTableOffset;
    uint64_t p = offset;
    const uint8_t marker = mData[p++];
    const int high = marker >> 4;
    const int low = marker & 0x0F;
    auto fits = [&](uint64_t n) { return n <= limit - p; };
    auto readLength = [&](uint64_t& length) {
        if (low != 0x0F) {
            length = static_cast<uint64_t>(low);
            return true;
        }
        if (!fits(1))
            return false;
        const uint8_t m = mData[p];
        if ((m >> 4) != 1 || (m & 0x0F) > 3)
            return false;
        const int n = 1 << (m & 0x0F);
        ++p;
        if (!fits(static_cast<uint64_t>(n)))
            return false;
        length = readBigEndian(mData + p, n);
        p += static_cast<uint64_t>(n);
        return true;
    };
    const QString truncated = QStringLiteral("object %1 runs past its area").arg(index);
    out = Object{};
    uint64_t length = 0;
    switch (high) {
    case 0x0:
        if (marker != 0x08 && marker != 0x09)
            break;
        return true;
    case 0x1: // integer of 2^low bytes
        if (low > 4)
            break;
        return fits(uint64_t(1) << low) || fail(why, truncated);
    case 0x2: // real of 4 or 8 bytes
        if (low != 2 && low != 3)
            break;
        return fits(uint64_t(1) << low) || fail(why, truncated);
    case 0x3:
        if (marker != 0x33)
            break;
        return fits(8) || fail(why, truncated);
    case 0x4: // data
        return (readLength(length) && fits(length)) || fail(why, truncated);
    case 0x5: // ASCII string
        if (!readLength(length) || !fits(length))
            return fail(why, truncated);
        out.kind = std::memchr(mData + p, 0, length) ? StringWithNul : String;
        return true;
    case 0x6: // UTF-16 string, length in code units
        if (!readLength(length) || length > (limit - p) / 2)
            return fail(why, truncated);
        out.kind = String;
        for (uint64_t i = 0; i < length; ++i) {
            if (mData[p + 2 * i] == 0 && mData[p + 2 * i + 1] == 0) {
                out.kind = StringWithNul;
                break;
            }
        }
        return true;
    case 0x8: // UID of low + 1 bytes
        if (low > 7)
            break;
        return fits(static_cast<uint64_t>(low) + 1) || fail(why, truncated);
    case 0xA:
        if (!readLength(length) || length > (limit - p) / static_cast<uint64_t>(mRefSize))
            return fail(why, truncated);
        out.kind = Array;
        out.refCount = length;
        out.refsAt = p;
        return true;
    case 0xD:
        if (!readLength(length) || length > (limit - p) / static_cast<uint64_t>(mRefSize) / 2)
            return fail(why, truncated);
        out.kind = Dict;
        out.refCount = length * 2;
        out.refsAt = p;
        return true;
    default:
        break;
    }
    return fail(why, QStringLiteral("object %1 has the unsupported type 0x%2")
                         .arg(index)
                         .arg(marker, 2, 16, QLatin1Char('0')));
}

bool BinaryCheck::run(QString* why)
{
    if (mSize < 8 + 1 + 32)
        return fail(why, QStringLiteral("it is too short"));
    const uint8_t* trailer = mData + mSize - 32;
    mOffsetSize = trailer[6];
    mRefSize = trailer[7];
    mObjectCount = readBigEndian(trailer + 8, 8);
    mTop = readBigEndian(trailer + 16, 8);
    mTableOffset = readBigEndian(trailer + 24, 8);
    if (mOffsetSize < 1 || mOffsetSize > 8 || mRefSize < 1 || mRefSize > 8)
        return fail(why, QStringLiteral("the trailer is invalid"));
    if (mObjectCount == 0 || mTop >= mObjectCount)
        return fail(why, QStringLiteral("the trailer names no valid top object"));
    if (mTableOffset < 9 || mTableOffset > mSize - 32
        || mObjectCount > (mSize - 32 - mTableOffset) / static_cast<uint64_t>(mOffsetSize))
        return fail(why, QStringLiteral("the offset table lies outside the file"));
    if (mObjectCount > mTableOffset - 8) // every object takes at least a byte
        return fail(why, QStringLiteral("it declares more objects than it can hold"));

    // Depth-first walk with an explicit stack; each object is analysed once
    // and remembers its height and how many nodes it expands to.
    enum State : uint8_t { New, Active, Done };
    std::vector<State> state(mObjectCount, New);
    std::vector<Kind> kinds(mObjectCount, Scalar);
    std::vector<uint32_t> heights(mObjectCount, 0);
    std::vector<uint64_t> expanded(mObjectCount, 0);
    // A tree without shared containers expands to at most one node per
    // reference, and every reference takes at least a byte.
    const uint64_t maxExpanded = mSize + 1;
    std::vector<Frame> stack;

    auto finish = [&](uint64_t index, uint32_t height, uint64_t count) {
        state[index] = Done;
        heights[index] = height;
        expanded[index] = count;
    };

    Object top;
    if (!objectAt(mTop, top, why))
        return false;
    kinds[mTop] = top.kind;
    if (top.kind != Array && top.kind != Dict)
        return true;
    state[mTop] = Active;
    stack.push_back(Frame{mTop, top});

    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next == f.object.refCount) {
            const Frame done = f;
            stack.pop_back();
            finish(done.index, done.height + 1, done.expanded + 1);
            if (!stack.empty()) {
                Frame& parent = stack.back();
                parent.height = std::max(parent.height, done.height + 1);
                parent.expanded += done.expanded + 1;
                if (parent.expanded > maxExpanded)
                    return fail(why, QStringLiteral("shared containers expand it beyond its size"));
            }
            continue;
        }
        const bool isKey = f.object.kind == Dict && f.next < f.object.refCount / 2;
        const uint64_t ref =
            readBigEndian(mData + f.object.refsAt + f.next * static_cast<uint64_t>(mRefSize), mRefSize);
        ++f.next;
        if (ref >= mObjectCount)
            return fail(why, QStringLiteral("object %1 refers to the missing object %2").arg(f.index).arg(ref));
        if (state[ref] == Active)
            return fail(why, QStringLiteral("object %1 contains itself").arg(ref));
        if (state[ref] == New) {
            Object child;
            if (!objectAt(ref, child, why))
                return false;
            kinds[ref] = child.kind;
            if (child.kind == Array || child.kind == Dict) {
                if (isKey)
                    return fail(why, QStringLiteral("a dictionary key is not a string without U+0000"));
                if (stack.size() + 1 > static_cast<size_t>(kMaxNestingDepth)) {
                    setError(why, QStringLiteral("The property list nests deeper than %1 levels.").arg(kMaxNestingDepth));
                    return false;
                }
                state[ref] = Active;
                stack.push_back(Frame{ref, child});
                continue;
            }
            finish(ref, 0, 1);
        }
        if (isKey && kinds[ref] != String)
            return fail(why, QStringLiteral("a dictionary key is not a string without U+0000"));
        if (stack.size() + heights[ref] > static_cast<size_t>(kMaxNestingDepth)) {
            setError(why, QStringLiteral("The property list nests deeper than %1 levels.").arg(kMaxNestingDepth));
            return false;
        }
        f.height = std::max(f.height, heights[ref]);
        f.expanded += expanded[ref];
        if (f.expanded > maxExpanded)
            return fail(why, QStringLiteral("shared containers expand it beyond its size"));
    }
    return true;
}

// ---------------------------------------------------------------------
// XML nesting check: libplist's XML reader and the tree it builds recurse
// per level, so the depth is measured first over the raw tags.

const char* findText(const char* from, const char* end, const char* what)
{
    const size_t n = std::strlen(what);
    if (static_cast<size_t>(end - from) < n)
        return nullptr;
    const void* hit = memmem(from, static_cast<size_t>(end - from), what, n);
    return static_cast<const char*>(hit);
}

bool startsWith(const char* p, const char* end, const char* what)
{
    const size_t n = std::strlen(what);
    return static_cast<size_t>(end - p) >= n && std::memcmp(p, what, n) == 0;
}

bool checkXmlDepth(const QByteArray& bytes, QString* why)
{
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    int depth = 0;
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
        if (!p)
            break;
        const char* close = nullptr;
        if (startsWith(p, end, "<!--")) {
            close = findText(p + 4, end, "-->");
        } else if (startsWith(p, end, "<![CDATA[")) {
            close = findText(p + 9, end, "]]>");
        } else if (startsWith(p, end, "<?")) {
            close = findText(p + 2, end, "?>");
        } else {
            const char* q = p + 1;
            const bool closing = q < end && *q == '/';
            if (closing)
                ++q;
            const char* nameStart = q;
            while (q < end && ((*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z')))
                ++q;
            const std::string_view name(nameStart, static_cast<size_t>(q - nameStart));
            close = static_cast<const char*>(std::memchr(q, '>', static_cast<size_t>(end - q)));
            if (close && (name == "dict" || name == "array")) {
                const bool selfClosing = close > q && close[-1] == '/';
                if (closing) {
                    --depth;
                } else if (!selfClosing && ++depth > kMaxNestingDepth) {
                    setError(why, QStringLiteral("The property list nests deeper than %1 levels.").arg(kMaxNestingDepth));
                    return false;
                }
            }
        }
        if (!close)
            break; // unterminated markup: libplist refuses it
        p = close + 1;
    }
    return true;
}

// ---------------------------------------------------------------------
// libplist nodes to values.

// Dictionary keys repeat throughout a document ("name", "position", ...):
// sharing one QString per distinct key saves a decode and an allocation
// per entry and memory in the tree. Direct-mapped, a collision replaces.
class KeyCache {
public:
    KeyCache() : mSlots(kSlots) {}

    QString get(const char* key)
    {
        const size_t length = std::strlen(key);
        if (length > 64)
            return QString::fromUtf8(key, static_cast<qsizetype>(length));
        uint32_t h = 2166136261u; // FNV-1a
        for (size_t i = 0; i < length; ++i)
            h = (h ^ static_cast<uint8_t>(key[i])) * 16777619u;
        Slot& slot = mSlots[h & (kSlots - 1)];
        if (!slot.used || slot.key.size() != length || std::memcmp(slot.key.data(), key, length) != 0) {
            slot.used = true;
            slot.key.assign(key, length);
            slot.value = QString::fromUtf8(key, static_cast<qsizetype>(length));
        }
        return slot.value;
    }

private:
    static constexpr size_t kSlots = 1024;
    struct Slot {
        bool used = false;
        std::string key;
        QString value;
    };
    std::vector<Slot> mSlots;
};

class NodeReader {
public:
    QString error;

    bool read(plist_t node, int depth, Value& out)
    {
        const plist_type type = plist_get_node_type(node);
        if ((type == PLIST_ARRAY || type == PLIST_DICT) && depth > kMaxNestingDepth)
            return fail(QStringLiteral("The property list nests deeper than %1 levels.").arg(kMaxNestingDepth));
        switch (type) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            out = Value(b != 0);
            return true;
        }
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            out = Value(static_cast<long long>(static_cast<int64_t>(u)));
            return true;
        }
        case PLIST_REAL: {
            double d = 0.0;
            plist_get_real_val(node, &d);
            out = Value(d);
            return true;
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char* s = plist_get_string_ptr(node, &length);
            out = Value(s ? QString::fromUtf8(s, static_cast<qsizetype>(length)) : QString());
            return true;
        }
        case PLIST_KEY: {
            char* s = nullptr;
            plist_get_key_val(node, &s);
            out = Value(QString::fromUtf8(s ? s : ""));
            std::free(s);
            return true;
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* d = plist_get_data_ptr(node, &length);
            out = Value(d ? QByteArray(d, static_cast<qsizetype>(length)) : QByteArray());
            return true;
        }
        case PLIST_DATE: {
            int32_t sec = 0;
            int32_t usec = 0;
            plist_get_date_val(node, &sec, &usec);
            // libplist answers the whole seconds truncated toward zero and
            // the fraction without its sign.
            const int64_t fraction = (std::llabs(static_cast<long long>(usec)) + 500) / 1000;
            const int64_t ms = int64_t(sec) * 1000 + (sec < 0 ? -fraction : fraction);
            out = Value(QDateTime::fromMSecsSinceEpoch(ms + kReferenceDateMSecs, QTimeZone::utc()));
            return true;
        }
        case PLIST_UID: {
            uint64_t uid = 0;
            plist_get_uid_val(node, &uid);
            out = Value(Dict{{QStringLiteral("CF$UID"), Value(static_cast<long long>(uid))}});
            return true;
        }
        case PLIST_ARRAY: {
            Array array;
            array.reserve(plist_array_get_size(node));
            plist_array_iter it = nullptr;
            plist_array_new_iter(node, &it);
            for (;;) {
                plist_t item = nullptr;
                plist_array_next_item(node, it, &item);
                if (!item)
                    break;
                array.emplace_back();
                if (!read(item, depth + 1, array.back())) {
                    std::free(it);
                    return false;
                }
            }
            std::free(it);
            out = Value(std::move(array));
            return true;
        }
        case PLIST_DICT: {
            Dict dict;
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
                Value child;
                const bool ok = read(item, depth + 1, child);
                if (ok)
                    dict.insert_or_assign(mKeys.get(key ? key : ""), std::move(child));
                std::free(key);
                if (!ok) {
                    std::free(it);
                    return false;
                }
            }
            std::free(it);
            out = Value(std::move(dict));
            return true;
        }
        default:
            return fail(QStringLiteral("The property list holds an object of an unknown type."));
        }
    }

private:
    bool fail(const QString& text)
    {
        error = text;
        return false;
    }

    KeyCache mKeys;
};

// ---------------------------------------------------------------------
// Values to XML.

class XmlWriter {
public:
    QByteArray out;

    // False when the value nests too deep. Null values write nothing.
    bool write(const Value& v, int level)
    {
        switch (v.type()) {
        case Value::Type::Null:
            return true;
        case Value::Type::Bool:
            indent(level);
            if (v.boolValue())
                append("<true/>\n");
            else
                append("<false/>\n");
            return true;
        case Value::Type::Integer: {
            indent(level);
            append("<integer>");
            char buf[32];
            const auto r = std::to_chars(buf, buf + sizeof buf, v.longLongValue());
            out.append(buf, r.ptr - buf);
            append("</integer>\n");
            return true;
        }
        case Value::Type::Real:
            indent(level);
            append("<real>");
            appendReal(v.doubleValue());
            append("</real>\n");
            return true;
        case Value::Type::String:
            indent(level);
            append("<string>");
            appendText(v.toString());
            append("</string>\n");
            return true;
        case Value::Type::Data:
            indent(level);
            append("<data>");
            out.append(v.toData().toBase64());
            append("</data>\n");
            return true;
        case Value::Type::Date:
            if (!v.toDate().isValid())
                return true;
            indent(level);
            append("<date>");
            appendDate(v.toDate());
            append("</date>\n");
            return true;
        case Value::Type::Array: {
            if (level + 1 > kMaxNestingDepth)
                return false;
            const Array& array = v.toArray();
            indent(level);
            if (!std::any_of(array.begin(), array.end(), writable)) {
                append("<array/>\n");
                return true;
            }
            append("<array>\n");
            for (const Value& item : array) {
                if (!write(item, level + 1))
                    return false;
            }
            indent(level);
            append("</array>\n");
            return true;
        }
        case Value::Type::Dict: {
            if (level + 1 > kMaxNestingDepth)
                return false;
            const Dict& dict = v.toDict();
            indent(level);
            if (!std::any_of(dict.begin(), dict.end(), [](const auto& e) { return writable(e.second); })) {
                append("<dict/>\n");
                return true;
            }
            append("<dict>\n");
            for (const auto& [key, item] : dict) {
                if (!writable(item))
                    continue;
                indent(level + 1);
                append("<key>");
                appendText(key);
                append("</key>\n");
                if (!write(item, level + 1))
                    return false;
            }
            indent(level);
            append("</dict>\n");
            return true;
        }
        }
        return true;
    }

    static bool writable(const Value& v)
    {
        return !v.isNull() && !(v.isDate() && !v.toDate().isValid());
    }

private:
    template <size_t N>
    void append(const char (&text)[N])
    {
        out.append(text, N - 1);
    }
    void indent(int level) { out.append(level, '\t'); }

    void appendReal(double d)
    {
        if (std::isnan(d)) {
            append("nan");
        } else if (std::isinf(d)) {
            if (d > 0)
                append("+infinity");
            else
                append("-infinity");
        } else {
            char buf[64];
            const auto r = std::to_chars(buf, buf + sizeof buf, d); // shortest round-trip form
            out.append(buf, r.ptr - buf);
        }
    }

    // UTF-16 to UTF-8 with the XML escapes, in one pass. Stops at U+0000
    // like the binary form (libplist keeps C strings); a lone surrogate
    // becomes U+FFFD.
    void appendText(const QString& s)
    {
        const char16_t* u = reinterpret_cast<const char16_t*>(s.utf16());
        const qsizetype n = s.size();
        const qsizetype start = out.size();
        out.resize(start + n * 5); // "&amp;" is the longest form of one unit
        char* w = out.data() + start;
        for (qsizetype i = 0; i < n; ++i) {
            uint32_t c = u[i];
            if (c < 0x80) {
                if (c == 0)
                    break;
                if (c == '&') {
                    std::memcpy(w, "&amp;", 5);
                    w += 5;
                } else if (c == '<') {
                    std::memcpy(w, "&lt;", 4);
                    w += 4;
                } else if (c == '>') {
                    std::memcpy(w, "&gt;", 4);
                    w += 4;
                } else {
                    *w++ = static_cast<char>(c);
                }
                continue;
            }
            if (c < 0x800) {
                *w++ = static_cast<char>(0xC0 | (c >> 6));
                *w++ = static_cast<char>(0x80 | (c & 0x3F));
                continue;
            }
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
                ++i;
                *w++ = static_cast<char>(0xF0 | (c >> 18));
                *w++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *w++ = static_cast<char>(0x80 | (c & 0x3F));
                continue;
            }
            if (c >= 0xD800 && c <= 0xDFFF)
                c = 0xFFFD;
            *w++ = static_cast<char>(0xE0 | (c >> 12));
            *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *w++ = static_cast<char>(0x80 | (c & 0x3F));
        }
        out.truncate(w - out.constData());
    }

    // Whole seconds, UTC; sub-seconds are dropped (floored).
    void appendDate(const QDateTime& date)
    {
        const int64_t ms = referenceMSecs(date);
        const int64_t sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        const QDateTime t = QDateTime::fromSecsSinceEpoch(sec + kReferenceDateMSecs / 1000, QTimeZone::utc());
        const QDate d = t.date();
        const QTime tm = t.time();
        char buf[40];
        const int len = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", d.year(), d.month(), d.day(),
                                      tm.hour(), tm.minute(), tm.second());
        out.append(buf, len);
    }
};

// ---------------------------------------------------------------------
// Values to libplist nodes, for the binary writer. Null when the value has
// no plist form; sets tooDeep and answers null on excess nesting.

plist_t toNode(const Value& v, int depth, bool& tooDeep)
{
    switch (v.type()) {
    case Value::Type::Null:
        return nullptr;
    case Value::Type::Bool:
        return plist_new_bool(v.boolValue() ? 1 : 0);
    case Value::Type::Integer:
        return plist_new_uint(static_cast<uint64_t>(v.longLongValue()));
    case Value::Type::Real:
        return plist_new_real(v.doubleValue());
    case Value::Type::String:
        return plist_new_string(v.toString().toUtf8().constData());
    case Value::Type::Data:
        return plist_new_data(v.toData().constData(), static_cast<uint64_t>(v.toData().size()));
    case Value::Type::Date: {
        if (!v.toDate().isValid())
            return nullptr;
        const int64_t ms = referenceMSecs(v.toDate());
        return plist_new_date(static_cast<int32_t>(ms / 1000), static_cast<int32_t>((ms % 1000) * 1000));
    }
    case Value::Type::Array: {
        if (depth > kMaxNestingDepth) {
            tooDeep = true;
            return nullptr;
        }
        plist_t array = plist_new_array();
        for (const Value& item : v.toArray()) {
            plist_t child = toNode(item, depth + 1, tooDeep);
            if (tooDeep) {
                plist_free(array);
                return nullptr;
            }
            if (child)
                plist_array_append_item(array, child);
        }
        return array;
    }
    case Value::Type::Dict: {
        if (depth > kMaxNestingDepth) {
            tooDeep = true;
            return nullptr;
        }
        plist_t dict = plist_new_dict();
        for (const auto& [key, item] : v.toDict()) {
            plist_t child = toNode(item, depth + 1, tooDeep);
            if (tooDeep) {
                plist_free(dict);
                return nullptr;
            }
            if (child)
                plist_dict_set_item(dict, key.toUtf8().constData(), child);
        }
        return dict;
    }
    }
    return nullptr;
}

} // namespace

bool isBinary(const QByteArray& bytes)
{
    return bytes.startsWith("bplist");
}

std::optional<Value> parse(const QByteArray& bytes, QString* error)
{
    if (bytes.isEmpty()) {
        setError(error, QStringLiteral("The property list is empty."));
        return std::nullopt;
    }
    if (bytes.size() > std::numeric_limits<int32_t>::max()) {
        setError(error, QStringLiteral("The property list is too large."));
        return std::nullopt;
    }
    const auto length = static_cast<uint32_t>(bytes.size());
    plist_t root = nullptr;
    if (isBinary(bytes)) {
        if (!bytes.startsWith("bplist00")) {
            setError(error, QStringLiteral("The binary property list has an unsupported version."));
            return std::nullopt;
        }
        BinaryCheck check(bytes);
        if (!check.run(error))
            return std::nullopt;
        plist_from_bin(bytes.constData(), length, &root);
        if (!root) {
            setError(error, QStringLiteral("Damaged binary property list."));
            return std::nullopt;
        }
    } else {
        if (!bytes.contains("<plist")) {
            setError(error, QStringLiteral("The data is not a property list."));
            return std::nullopt;
        }
        if (!checkXmlDepth(bytes, error))
            return std::nullopt;
        CNumericLocale cLocale;
        plist_from_xml(bytes.constData(), length, &root);
        if (!root) {
            setError(error, QStringLiteral("The XML property list is malformed."));
            return std::nullopt;
        }
    }
    PlistPtr owner(root);
    NodeReader reader;
    Value value;
    if (!reader.read(root, 1, value)) {
        setError(error, reader.error);
        return std::nullopt;
    }
    return value;
}

std::optional<Value> readFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("Cannot open \"%1\": %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    if (file.size() > kMaxFileSize) {
        setError(error, QStringLiteral("\"%1\" is too large to be a property list.").arg(path));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setError(error, QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    QString why;
    std::optional<Value> value = parse(bytes, &why);
    if (!value)
        setError(error, QStringLiteral("\"%1\": %2").arg(path, why));
    return value;
}

QByteArray toXml(const Value& value)
{
    if (!XmlWriter::writable(value))
        return {};
    XmlWriter writer;
    writer.out.reserve(4096);
    writer.out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n");
    if (!writer.write(value, 0))
        return {};
    writer.out.append("</plist>\n");
    return std::move(writer.out);
}

QByteArray toBinary(const Value& value)
{
    bool tooDeep = false;
    PlistPtr root(toNode(value, 1, tooDeep));
    if (!root || tooDeep)
        return {};
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.get(), &bin, &length);
    if (!bin)
        return {};
    QByteArray out(bin, static_cast<qsizetype>(length));
    plist_to_bin_free(bin);
    return out;
}

bool writeFile(const QString& path, const Value& value, QString* error)
{
    const QByteArray xml = toXml(value);
    if (xml.isEmpty()) {
        setError(error, QStringLiteral("Cannot write \"%1\": the value has no property-list form "
                                       "(it is null or nests deeper than %2 levels).")
                            .arg(path)
                            .arg(kMaxNestingDepth));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
        return false;
    }
    if (file.write(xml) != xml.size() || !file.commit()) {
        setError(error, QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace platform::plist
