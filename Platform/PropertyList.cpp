/*
 * Turns property lists into Value trees and back. Parsing sorts the bytes by how they begin:
 * binary goes to BinaryPropertyList, XML to the direct XmlPlistReader, and what that one declines
 * goes through XmlPlistScanner's check, then libplist, then NodeReader. Looking up a single root
 * entry tries to cut that entry's bytes out and parse them alone, and falls back to the whole
 * parse whenever a shortcut is unsure. XML is written here by XmlWriter without libplist, and
 * writeFile encodes the value before it touches the disk.
 */
#include "Platform/PropertyList.h"
#include "Platform/ErrorText.h"
#include "Platform/Files/RegularFile.h"
#include "Platform/Files/WholeFile.h"

#include "Platform/BinaryPropertyList.h"
#include "Platform/XmlPlistReader.h"
#include "Platform/XmlPlistScanner.h"

#include <plist/plist.h>

#include <QFile>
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
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <locale.h>

namespace platform::plist {

namespace {


// libplist reads reals with strtod, which follows the C library locale;
// the parse runs under the C locale for this thread only.
class CNumericLocale {
public:
    CNumericLocale()
    {
        // Made once, on first use, and kept for the life of the process; later parses only switch
        // to it.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        // uselocale answers the locale the thread had, LC_GLOBAL_LOCALE if it had none of its own.
        // A null mPrevious therefore means that nothing was switched, and the destructor leaves
        // the thread alone.
        if (cLocale)
            mPrevious = uselocale(cLocale);
    }
    ~CNumericLocale()
    {
        if (mPrevious)
            uselocale(mPrevious);
    }
    // A copy would put the old locale back a second time, perhaps after the thread had moved on to
    // another.
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t mPrevious = static_cast<locale_t>(nullptr);
};

// plist_free takes the whole tree below a node with it, so a PlistPtr may hold a root but not a
// node that still has a parent.
struct PlistFree {
    void operator()(void* p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Dates: libplist counts seconds from 2001-01-01 in 32 bits.

// Milliseconds from the reference date, clamped to what libplist keeps.
int64_t referenceMSecs(const QDateTime& date)
{
    const int64_t ms = date.toMSecsSinceEpoch() - kReferenceDateMSecs;
    return std::clamp(ms, kMinDateMSecs, kMaxDateMSecs);
}

// Text from libplist is UTF-8. QString::fromUtf8 drops a leading byte
// order mark, which would change the string (and could make two keys one):
// it is kept.
QString fromUtf8KeepingBom(const char* s, qsizetype length)
{
    QString text = QString::fromUtf8(s, length);
    // Looked for in the bytes, because the decoded text no longer shows whether a mark was there.
    if (length >= 3 && static_cast<uint8_t>(s[0]) == 0xEF && static_cast<uint8_t>(s[1]) == 0xBB
        && static_cast<uint8_t>(s[2]) == 0xBF)
        text.prepend(QChar(0xFEFF));
    return text;
}

// ---------------------------------------------------------------------
// libplist nodes to values.

// Dictionary keys repeat throughout a document ("name", "position", ...):
// sharing one QString per distinct key saves a decode and an allocation
// per entry and memory in the tree. Direct-mapped, a collision replaces.
class KeyCache {
public:
    QString get(const char* key)
    {
        const size_t length = std::strlen(key);
        // Longer keys are decoded on each call and not stored, which bounds both the hashing and
        // the bytes a slot keeps.
        if (length > 64)
            return fromUtf8KeepingBom(key, static_cast<qsizetype>(length));
        uint32_t h = 2166136261u; // FNV-1a
        for (size_t i = 0; i < length; ++i)
            h = (h ^ static_cast<uint8_t>(key[i])) * 16777619u;
        // Small property lists (a document's outer dictionary) need few
        // slots: the table starts small and grows, emptied, up to its size
        // once keys start to replace each other.
        if (mReplaced > mSlots.size() / 2 && mSlots.size() < kMaxSlots) {
            // The sizes go 64, 256, 1024, all powers of two as the mask below needs. With 64
            // slots, the 33rd replacement makes the count exceed 32 and the next short key grows
            // the table. This has to happen before a slot is picked, since assign would leave a
            // reference into the old table dangling.
            mSlots.assign(4 * mSlots.size(), Slot());
            mReplaced = 0;
        }
        Slot& slot = mSlots[h & (mSlots.size() - 1)];
        // Different keys can share a slot, so the key's bytes decide and not the hash; otherwise
        // one key would be answered with another's text.
        if (!slot.used || slot.key.size() != length || std::memcmp(slot.key.data(), key, length) != 0) {
            // Filling an empty slot does not count: only keys pushing each other out show that the
            // table is too small.
            mReplaced += slot.used ? 1 : 0;
            slot.used = true;
            slot.key.assign(key, length);
            slot.value = fromUtf8KeepingBom(key, static_cast<qsizetype>(length));
        }
        return slot.value;
    }

private:
    static constexpr size_t kFirstSlots = 64;
    static constexpr size_t kMaxSlots = 1024;
    size_t mReplaced = 0;
    struct Slot {
        bool used = false;
        std::string key;
        QString value;
    };
    std::vector<Slot> mSlots = std::vector<Slot>(kFirstSlots);
};

// Copies a libplist tree into a Value, depth first. The tree stays the caller's. When read answers
// false, error holds the reason and the value read so far is not to be used.
class NodeReader {
public:
    QString error;

    bool read(plist_t node, int depth, Value& out)
    {
        const plist_type type = plist_get_node_type(node);
        // The root is read at depth 1, so containers may nest exactly kMaxNestingDepth deep.
        // Scalars are not checked: one inside the deepest container still passes.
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
            // The 64 bits are taken over as a signed number, so 0xFFFFFFFFFFFFFFFF reads as -1.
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
            // This pointer leads into the node itself: it is copied from and must not be freed,
            // unlike the key text below, which libplist allocates for the caller.
            const char* s = plist_get_string_ptr(node, &length);
            out = Value(s ? fromUtf8KeepingBom(s, static_cast<qsizetype>(length)) : QString());
            return true;
        }
        case PLIST_KEY: {
            char* s = nullptr;
            plist_get_key_val(node, &s);
            out = Value(s ? fromUtf8KeepingBom(s, static_cast<qsizetype>(std::strlen(s))) : QStringLiteral(""));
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
            // The fraction has to point the same way as the seconds: -2 s with 250000 µs gives
            // -2000 - 250 = -2250 ms. Microseconds are rounded to the nearest millisecond first.
            const int64_t ms = int64_t(sec) * 1000 + (sec < 0 ? -fraction : fraction);
            out = Value(QDateTime::fromMSecsSinceEpoch(ms + kReferenceDateMSecs, QTimeZone::utc()));
            return true;
        }
        case PLIST_UID: {
            uint64_t uid = 0;
            plist_get_uid_val(node, &uid);
            // Value has no type for a UID, so it travels as a one-entry dictionary, and toXml
            // writes it like any other dictionary.
            out = Value(Dict{{QStringLiteral("CF$UID"), Value(static_cast<long long>(uid))}});
            return true;
        }
        case PLIST_ARRAY: {
            Array array;
            array.reserve(plist_array_get_size(node));
            plist_array_iter it = nullptr;
            // The iterator is memory the caller has to free, so both ways out of the loop free it:
            // the end of the array and an item that fails.
            plist_array_new_iter(node, &it);
            for (;;) {
                plist_t item = nullptr;
                plist_array_next_item(node, it, &item);
                if (!item)
                    break;
                // The item is read straight into its place in the array. If that fails, the whole
                // local array is dropped and out stays as it was.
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
                // The key is a fresh C string that is ours to free on each turn; the item still
                // belongs to the dictionary. A null item marks the end.
                plist_dict_next_item(node, it, &key, &item);
                if (!item) {
                    std::free(key);
                    break;
                }
                Value child;
                const bool ok = read(item, depth + 1, child);
                // Inserted only once the child has been read whole. If a key comes twice, the
                // later value replaces the earlier one.
                if (ok)
                    dict.insert_or_assign(mKeys.get(key ? key : ""), std::move(child));
                // The key cache has made its own QString by now, so nothing refers to the C string
                // any more.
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
        // One such node fails the whole read rather than being left out silently.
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

    // One cache serves the whole tree, so a key repeated in thousands of nested dictionaries
    // shares one text.
    KeyCache mKeys;
};

// ---------------------------------------------------------------------
// Values to XML.

class XmlWriter {
public:
    // When write answers false this ends in the middle of an element, so the caller has to throw
    // it away, as toXml does.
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
            // to_chars ignores the locale and writes no terminator, hence the length taken from
            // r.ptr. The longest value, -9223372036854775808, needs 20 of the 32 characters.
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
            // An invalid date has no text form and writes nothing, like a null; writable must
            // agree with this.
            if (!v.toDate().isValid())
                return true;
            indent(level);
            append("<date>");
            appendDate(v.toDate());
            append("</date>\n");
            return true;
        case Value::Type::Array: {
            // Level 0 here is depth 1 in NodeReader, so both stop at the same limit: a container
            // at level kMaxNestingDepth - 1 is still written, one a level deeper is refused.
            if (level + 1 > kMaxNestingDepth)
                return false;
            const Array& array = v.toArray();
            indent(level);
            // Items that write nothing are left out, so later ones move up: an array of null and 5
            // reads back as just 5. With nothing writable in it, the array takes the short empty
            // form.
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
                // Skipped before its key is written: a key with no value after it would make the
                // next key stand where a value belongs.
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

    // Has to answer false for exactly those values for which write puts nothing out. It looks at
    // the value alone, so an empty array or dictionary is writable.
    static bool writable(const Value& v)
    {
        return !v.isNull() && !(v.isDate() && !v.toDate().isValid());
    }

private:
    // Meant for string literals: N counts the closing zero, which is left off. A character buffer
    // passed here would be appended at its full size, whatever it holds.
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
            // Independent of the locale, so the decimal sign is a point everywhere. A whole number
            // loses its fraction (1.0 becomes 1), and it is the real tag that keeps it from being
            // read back as an integer.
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
        // Room for the worst case is made once, so the loop can write through w without checking
        // bounds. A unit outside ASCII needs at most 3 bytes and a surrogate pair 4 for its two
        // units. For "a&b" 15 bytes are made and 7 used; the truncate at the end gives back the
        // rest.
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
                // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as
                // F0 9F 98 80. The low half is used up here, so the index moves past it.
                c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
                ++i;
                *w++ = static_cast<char>(0xF0 | (c >> 18));
                *w++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *w++ = static_cast<char>(0x80 | (c & 0x3F));
                continue;
            }
            // The pair case above has already continued, so a surrogate that gets here has no
            // partner. Encoding it as it stands would not be valid UTF-8.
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
        // Plain division rounds toward zero, which would move dates before 2001 forward. For -1500
        // ms this gives -(2499 / 1000) = -2 s, and -2000 ms stays -2 s.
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

} // namespace

bool isBinary(const QByteArray& bytes)
{
    // Tests the name without the version digits, so that a binary list of another version gets its
    // own message in parse and is not taken for XML.
    return bytes.startsWith("bplist");
}

std::optional<Value> parse(const QByteArray& bytes, QString* error)
{
    if (bytes.isEmpty()) {
        setError(error, QStringLiteral("The property list is empty."));
        return std::nullopt;
    }
    // The same limit guards the 32-bit length that is later handed to libplist.
    if (bytes.size() > std::numeric_limits<int32_t>::max()) {
        setError(error, QStringLiteral("The property list is too large."));
        return std::nullopt;
    }
    if (isBinary(bytes)) {
        if (!bytes.startsWith("bplist00")) {
            setError(error, QStringLiteral("The binary property list has an unsupported version."));
            return std::nullopt;
        }
        return BinaryPropertyList::read(bytes, error);
    }
    // A cheap test that spares both XML readers. The tag may stand anywhere, since a declaration,
    // a doctype and comments can come before it.
    if (!bytes.contains("<plist")) {
        setError(error, QStringLiteral("The data is not a property list."));
        return std::nullopt;
    }
    // The plain form is read directly; what the direct reader leaves goes
    // through libplist behind the structural check.
    if (std::optional<Value> value = XmlPlistReader::read(bytes, kMaxNestingDepth))
        return value;
    // The direct reader declining gives no reason and need not mean bad data, so any error text
    // for XML comes from this second path.
    return parseXmlThroughLibplist(bytes, error);
}

std::optional<Value> parseXmlThroughLibplist(const QByteArray& bytes, QString* error)
{
    // Checked again because this function can be called without going through parse.
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<int32_t>::max()) {
        setError(error, QStringLiteral("The XML property list is malformed."));
        return std::nullopt;
    }
    // libplist frees and converts its tree recursively: nothing deeper than
    // the limit may reach it.
    const XmlPlistScanner::Result structure = XmlPlistScanner::scan(bytes, kMaxNestingDepth);
    if (!structure.ok) {
        setError(error, structure.error);
        return std::nullopt;
    }
    const auto length = static_cast<uint32_t>(bytes.size());
    plist_t root = nullptr;
    {
        // The scope ends right after the parse, so the thread has its own locale back before
        // anything else runs.
        CNumericLocale cLocale;
        plist_from_xml(bytes.constData(), length, &root);
    }
    if (!root) {
        setError(error, QStringLiteral("The XML property list is malformed."));
        return std::nullopt;
    }
    // Taken over at once, so that the tree is freed on each way out below.
    PlistPtr owner(root);
    NodeReader reader;
    Value value;
    if (!reader.read(root, 1, value)) {
        setError(error, reader.error);
        return std::nullopt;
    }
    return value;
}

std::optional<Value> parseRootEntry(const QByteArray& bytes, const QString& key, QString* error)
{
    // The empty function means that nobody is told about progress.
    return parseRootEntry(bytes, key, error, {});
}

namespace {

// Whether the bytes hold the text, looked for a step at a time so that a
// reader of a mapped file can give back what was looked through.
bool containsTellingProgress(const QByteArray& bytes, QByteArrayView text,
                             const std::function<void(qsizetype)>& scanned)
{
    if (!scanned)
        return bytes.contains(text);
    const qsizetype step = XmlPlistScanner::kProgressStep;
    // For "<plist" the overlap is 5 bytes: a tag whose first byte is the last of one step still
    // lies whole in that step's window.
    for (qsizetype from = 0; from < bytes.size(); from += step) {
        // Each window overlaps the next by the text's length, less one.
        const qsizetype length = std::min(bytes.size() - from, step + text.size() - 1);
        if (QByteArrayView(bytes.constData() + from, length).contains(text))
            return true;
        // Reports no further than the step itself, because the next window reads the overlapping
        // bytes again; a reader told about them might already have given them back.
        scanned(from + std::min(length, step));
    }
    return false;
}

// Whether the XML may hold a root key of that name: it is spelled out in
// the bytes, or something may spell it otherwise (an entity, or a comment
// or CDATA inside the key). Looked for a step at a time, telling progress.
bool mayHoldKey(const QByteArray& bytes, const QByteArray& key, const std::function<void(qsizetype)>& scanned)
{
    const qsizetype step = XmlPlistScanner::kProgressStep;
    // At least 2 bytes, even for a key of one letter.
    const qsizetype overlap = std::max<qsizetype>(key.size(), 3) - 1;
    for (qsizetype from = 0; from < bytes.size(); from += step) {
        const qsizetype length = std::min(bytes.size() - from, step + overlap);
        const char* const begin = bytes.constData() + from;
        const char* const end = begin + length;
        // One ampersand anywhere is enough, since the key could be spelled with entities. True
        // means no more than perhaps; false is the answer callers build on.
        if (std::memchr(begin, '&', static_cast<size_t>(length)))
            return true;
        // "<!-" or "<![" around each '!' (rare in documents, unlike '<').
        for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '!', static_cast<size_t>(end - p))));
             ++p) {
            // The neighbours are taken from the whole bytes and not from the window, so a "<!-"
            // cut by a window's edge is still seen. A plain "<!DOCTYPE" does not count.
            if (p > bytes.constData() && p[-1] == '<' && p + 1 < bytes.constData() + bytes.size()
                && (p[1] == '-' || p[1] == '['))
                return true;
        }
        if (::memmem(begin, static_cast<size_t>(length), key.constData(), static_cast<size_t>(key.size())))
            return true;
        if (scanned)
            scanned(from + std::min(length, step));
    }
    return false;
}

} // namespace

// Answers nullopt when the document is refused, and a null Value when it has no such root entry or
// its root is no dictionary. A key ruled out by the plain search is answered without looking at
// the document's structure. The shortcuts try to spare the whole parse; wholeThenPick is the slow
// path they fall back on.
std::optional<Value> parseRootEntry(const QByteArray& bytes, const QString& key, QString* error,
                                    const std::function<void(qsizetype)>& scanned)
{
    const auto wholeThenPick = [&]() -> std::optional<Value> {
        std::optional<Value> root = parse(bytes, error);
        if (!root)
            return std::nullopt;
        if (!root->isDict())
            return Value();
        return (*root)[key];
    };
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<int32_t>::max())
        return wholeThenPick(); // refused there
    // A key holding U+FFFD may be what the whole parse makes of bytes that
    // are no UTF-8: only the whole parse can tell.
    if (key.contains(QChar::ReplacementCharacter))
        return wholeThenPick();
    if (isBinary(bytes)) {
        bool unsure = false;
        std::optional<Value> entry = BinaryPropertyList::readRootEntry(bytes, key, error, &unsure);
        // When unsure is set, the entry is disregarded whatever it holds, and the whole parse
        // decides both the value and the error.
        return unsure ? wholeThenPick() : entry;
    }
    if (!containsTellingProgress(bytes, "<plist", scanned)) {
        setError(error, QStringLiteral("The data is not a property list."));
        return std::nullopt;
    }
    // A key that cannot be spelled anywhere in the document is no root
    // key of it: answered without a pass of the scanner (a large document
    // without a stored picture, say).
    const QByteArray wantedKey = key.toUtf8();
    // An empty key has no spelling to search for and goes straight to the scanner.
    if (!wantedKey.isEmpty() && !mayHoldKey(bytes, wantedKey, scanned))
        return Value();
    const XmlPlistScanner::Entry entry = XmlPlistScanner::findRootEntry(bytes, wantedKey, kMaxNestingDepth, scanned);
    if (!entry.ok) {
        setError(error, entry.error);
        return std::nullopt;
    }
    switch (entry.found) {
    case XmlPlistScanner::Entry::Found::No:
        return Value();
    case XmlPlistScanner::Entry::Found::Unsure:
        return wholeThenPick();
    case XmlPlistScanner::Entry::Found::Yes:
        break;
    }
    // The value's bytes, from begin up to but not including end, become a small document of their
    // own. parse then treats them as it would any other, and no Values are built for the rest of
    // the document.
    QByteArray fragment("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n");
    fragment.append(bytes.constData() + entry.begin, entry.end - entry.begin);
    fragment.append("\n</plist>\n");
    return parse(fragment, error);
}

// An empty answer means that nothing speaks against the data so far; any other text is the reason
// to refuse it. readFile passes this along so that a file can be judged by its beginning.
QString beginningRefusal(const QByteArray& head)
{
    if (isBinary(head))
        return QString();
    // The blanks both XML readers pass over before the first markup.
    qsizetype i = 0;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
        ++i;
    // Nothing but blanks is not refused, because the first markup may still follow after this
    // head.
    if (i == head.size() || head[i] == '<')
        return QString();
    return QStringLiteral("The data is not a property list.");
}

std::optional<Value> readFile(const QString& path, QString* error)
{
    FileError failure;
    const std::optional<QByteArray> bytes = readRegularFile(path, kMaxFileSize, &failure, beginningRefusal);
    if (!bytes) {
        // A file over the limit and one that is not readable get their own wording; any other
        // failure is told as one of opening the file.
        if (failure.kind == FileError::Kind::TooLarge)
            setError(error, QStringLiteral("\"%1\" is too large to be a property list.").arg(path));
        else if (failure.kind == FileError::Kind::NotReadable)
            setError(error, QStringLiteral("\"%1\": %2").arg(path, failure.reason));
        else
            setError(error, QStringLiteral("Cannot open \"%1\": %2").arg(path, failure.reason));
        return std::nullopt;
    }
    // parse writes its reason into a string of its own, so that the path can be put in front of
    // it.
    QString why;
    std::optional<Value> value = parse(*bytes, &why);
    if (!value)
        setError(error, QStringLiteral("\"%1\": %2").arg(path, why));
    return value;
}

QByteArray toXml(const Value& value)
{
    // Without this a null root would produce a plist element with nothing inside. An empty result
    // is how callers learn that the value has no form.
    if (!XmlWriter::writable(value))
        return {};
    XmlWriter writer;
    writer.out.reserve(4096);
    writer.out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n");
    // The header and whatever was written before the limit was met are dropped here, so a partial
    // document never leaves this function.
    if (!writer.write(value, 0))
        return {};
    writer.out.append("</plist>\n");
    return std::move(writer.out);
}

QByteArray toBinary(const Value& value)
{
    return BinaryPropertyList::write(value);
}

bool writeFile(const QString& path, const Value& value, QString* error, QString* reason)
{
    // error gets the full sentence with the path, reason the bare cause for a caller that words
    // its own message.
    const auto fail = [&](const QString& why) {
        setError(error, QStringLiteral("Cannot write \"%1\": %2").arg(path, why));
        setError(reason, why);
        return false;
    };
    // Encoded before any file is made, so a value without a form leaves the disk untouched.
    const QByteArray xml = toXml(value);
    if (xml.isEmpty())
        return fail(QStringLiteral("the value has no property-list form (it is null or nests deeper than %1 levels).")
                        .arg(kMaxNestingDepth));
    // Made beside the file and put in its place whole: a kill or a full
    // disk leaves the file as it was.
    int e = 0;
    // Making, writing and committing run in that order and stop at the first that fails, so e
    // holds that step's error number for the message.
    const std::unique_ptr<WholeFile> file = WholeFile::create(path, &e);
    if (!file || !file->write(xml.constData(), xml.size(), &e) || !file->commit(&e))
        return fail(QString::fromLocal8Bit(std::strerror(e)));
    return true;
}

} // namespace platform::plist
