/*
 * Stores null, booleans and numbers inside the value itself and keeps strings, data, dates, arrays
 * and dictionaries in heap boxes with an atomic count. The type tag alone says which payload
 * member is live and what the box holds, so the casts here are right only while tag and box are
 * set together. Copies raise the count, release() lowers it and deletes the box at zero, and the
 * mutable accessors swap a shared box for a private copy before handing out a pointer. Readers
 * that return references fall back on static empty objects.
 */
#include "Platform/Value.h"

#include "Platform/NumericConversion.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace platform {

namespace {

const QString& emptyString()
{
    static const QString s;
    return s;
}

const QByteArray& emptyData()
{
    static const QByteArray d;
    return d;
}

const Array& emptyArray()
{
    static const Array a;
    return a;
}

const Dict& emptyDict()
{
    static const Dict d;
    return d;
}

// Scans a string leniently: leading white space, an optional sign, then
// as much of a number as there is.
double scanDouble(const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    const char* p = utf8.constData();
    const char* end = p + utf8.size();
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
        ++p;
    // std::from_chars takes a minus sign but no plus, so the plus is passed over here: "+2.5kg"
    // gives 2.5.
    if (p < end && *p == '+')
        ++p;
    double v = 0.0;
    auto res = std::from_chars(p, end, v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        const bool negative = p < end && *p == '-';
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (res.ec != std::errc())
        return 0.0;
    return v;
}

// Reads decimal digits up to the first other character, so "42px" gives 42 and "px" gives 0; a
// number too large saturates at the end of the range its sign points to.
int64_t scanInt64(const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    const char* p = utf8.constData();
    const char* end = p + utf8.size();
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    uint64_t v = 0;
    bool overflow = false;
    while (p < end && *p >= '0' && *p <= '9') {
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        // Tests before multiplying, so v never passes the int64_t maximum: at v =
        // 922337203685477580 a next digit 7 still fits and 8 sets the flag. "-9223372036854775808"
        // sets it too and still comes out right, because the saturated result is that very number.
        if (v > (static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) - digit) / 10)
            overflow = true;
        else
            v = v * 10 + digit;
        ++p;
    }
    if (overflow)
        return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
}

int clampIntegerToInt(int64_t v)
{
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

} // namespace

// Box has no virtual destructor and no record of T, so a box must be cast back to exactly the T it
// was made with.
template <typename T>
struct Value::BoxOf : Box {
    explicit BoxOf(T&& o) : object(std::move(o)) {}
    T object;
};

template <typename T>
Value::Box* Value::makeBox(T object)
{
    return new BoxOf<T>(std::move(object));
}

// Unchecked: the caller must have matched mType to T first. The reference lasts only as long as
// the box does.
template <typename T>
const T& Value::as() const
{
    return static_cast<const BoxOf<T>*>(mP.box)->object;
}

void Value::release() noexcept
{
    Box* b = mP.box;
    // fetch_sub returns the count before the drop, so 1 means this was the last holder. Acquire
    // and release ordering makes what other threads did with the object before letting go visible
    // to the one that deletes it.
    if (b->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Deleting through the real box type runs the right destructor, which for arrays and
    // dictionaries releases the elements in turn. A new boxed type needs a case here, or its boxes
    // are never freed.
    switch (mType) {
    case Type::String:
        delete static_cast<BoxOf<QString>*>(b);
        break;
    case Type::Data:
        delete static_cast<BoxOf<QByteArray>*>(b);
        break;
    case Type::Date:
        delete static_cast<BoxOf<QDateTime>*>(b);
        break;
    case Type::Array:
        delete static_cast<BoxOf<Array>*>(b);
        break;
    case Type::Dict:
        delete static_cast<BoxOf<Dict>*>(b);
        break;
    default:
        break;
    }
}

Value::Value(const QString& s) : mType(Type::String) { mP.box = makeBox(QString(s)); }
Value::Value(const char* s) : mType(Type::String) { mP.box = makeBox(QString::fromUtf8(s)); }
Value::Value(const QByteArray& data) : mType(Type::Data) { mP.box = makeBox(QByteArray(data)); }
Value::Value(const QDateTime& date) : mType(Type::Date) { mP.box = makeBox(QDateTime(date)); }
Value::Value(Array a) : mType(Type::Array) { mP.box = makeBox(std::move(a)); }
Value::Value(Dict d) : mType(Type::Dict) { mP.box = makeBox(std::move(d)); }
Value::Value(std::initializer_list<std::pair<const QString, Value>> dict) : mType(Type::Dict)
{
    mP.box = makeBox(Dict(dict));
}
Value::Value(const QStringList& strings) : mType(Type::Array)
{
    Array a;
    a.reserve(static_cast<size_t>(strings.size()));
    for (const QString& s : strings)
        a.emplace_back(s);
    mP.box = makeBox(std::move(a));
}

int Value::intValue() const
{
    return clampIntegerToInt(longLongValue());
}

int64_t Value::longLongValue() const
{
    switch (mType) {
    case Type::Bool:
    case Type::Integer:
        return mP.integer;
    case Type::Real:
        // A plain cast of a double outside the int64_t range is undefined behaviour, hence the
        // helper.
        return platform::clampToInt64(mP.real);
    case Type::String:
        return scanInt64(as<QString>());
    default:
        return 0;
    }
}

double Value::convertedDoubleValue() const
{
    switch (mType) {
    case Type::Bool:
    case Type::Integer:
        return static_cast<double>(mP.integer);
    case Type::Real:
        return mP.real;
    case Type::String:
        return scanDouble(as<QString>());
    default:
        return 0.0;
    }
}

bool Value::boolValue() const
{
    switch (mType) {
    case Type::Bool:
    case Type::Integer:
        return mP.integer != 0;
    case Type::Real:
        return mP.real != 0.0;
    case Type::String: {
        const QString& s = as<QString>();
        int i = 0;
        while (i < s.size() && s[i].isSpace())
            ++i;
        // One sign and then any zeros are passed over, so "-01" is true, "000" runs off the end
        // and is false, and "0.5" is false because the scan stops at the point.
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        while (i < s.size() && s[i] == u'0')
            ++i;
        if (i >= s.size())
            return false;
        const QChar c = s[i];
        return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
    }
    default:
        return false;
    }
}

const QString& Value::toString() const
{
    return mType == Type::String ? as<QString>() : emptyString();
}

QString Value::stringValue() const
{
    switch (mType) {
    case Type::String:
        return as<QString>();
    case Type::Bool:
    case Type::Integer:
        return QString::number(mP.integer);
    case Type::Real: {
        // to_chars without a precision writes the shortest text that reads back as the same
        // double, 0.1 as "0.1" and 1.0 as "1"; that takes at most 24 characters, so the buffer
        // cannot run out.
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, mP.real);
        return QString::fromLatin1(buf, static_cast<int>(res.ptr - buf));
    }
    default:
        return QString();
    }
}

const QByteArray& Value::toData() const
{
    return mType == Type::Data ? as<QByteArray>() : emptyData();
}

QDateTime Value::toDate() const
{
    return mType == Type::Date ? as<QDateTime>() : QDateTime();
}

const Array& Value::toArray() const
{
    return mType == Type::Array ? as<Array>() : emptyArray();
}

const Dict& Value::toDict() const
{
    return mType == Type::Dict ? as<Dict>() : emptyDict();
}

// The copy is one level deep: nested values keep sharing their boxes and detach only when they are
// themselves asked for mutable access.
Array* Value::mutableArray()
{
    if (mType == Type::Null) {
        *this = Value(Array{});
    }
    if (mType != Type::Array)
        return nullptr;
    // Shared with other values: this one takes a copy of its own.
    if (mP.box->refs.load(std::memory_order_acquire) > 1)
        *this = Value(Array(as<Array>()));
    // A copy of this value made later shares this very object, so writing through a pointer kept
    // from before would change the copy too; ask again after copying.
    return &static_cast<BoxOf<Array>*>(mP.box)->object;
}

Dict* Value::mutableDict()
{
    if (mType == Type::Null) {
        *this = Value(Dict{});
    }
    if (mType != Type::Dict)
        return nullptr;
    // Shared with other values: this one takes a copy of its own.
    if (mP.box->refs.load(std::memory_order_acquire) > 1)
        *this = Value(Dict(as<Dict>()));
    return &static_cast<BoxOf<Dict>*>(mP.box)->object;
}

// Missing keys and wrong types give the shared null value, so lookups chain without checks:
// v["a"]["b"] is null when "a" is absent.
const Value& Value::operator[](const QString& key) const
{
    if (mType != Type::Dict)
        return null();
    const Dict& d = as<Dict>();
    auto it = d.find(key);
    return it == d.end() ? null() : it->second;
}

bool Value::contains(const QString& key) const
{
    return mType == Type::Dict && as<Dict>().count(key) > 0;
}

const Value& Value::at(size_t index) const
{
    if (mType != Type::Array)
        return null();
    const Array& a = as<Array>();
    return index < a.size() ? a[index] : null();
}

size_t Value::count() const
{
    switch (mType) {
    case Type::Array:
        return as<Array>().size();
    case Type::Dict:
        return as<Dict>().size();
    case Type::String:
        return static_cast<size_t>(as<QString>().size());
    case Type::Data:
        return static_cast<size_t>(as<QByteArray>().size());
    default:
        return 0;
    }
}

bool Value::operator==(const Value& other) const
{
    if (isNumber() && other.isNumber()) {
        // One real makes it a comparison of doubles, which is false for NaN even against itself;
        // two integers compare exactly, without rounding through double.
        if (mType == Type::Real || other.mType == Type::Real)
            return doubleValue() == other.doubleValue();
        return mP.integer == other.mP.integer;
    }
    if (mType != other.mType)
        return false;
    // Past the number test and with equal tags, both sides are null or both boxed, so reading box
    // is valid. Sharing a box settles equality without a walk, and lets an array holding NaN equal
    // its own copy.
    if (mType == Type::Null || mP.box == other.mP.box)
        return true;
    switch (mType) {
    case Type::Null:
        return true;
    case Type::String:
        return as<QString>() == other.as<QString>();
    case Type::Data:
        return as<QByteArray>() == other.as<QByteArray>();
    case Type::Date:
        return as<QDateTime>() == other.as<QDateTime>();
    case Type::Array:
        return as<Array>() == other.as<Array>();
    case Type::Dict:
        return as<Dict>() == other.as<Dict>();
    default:
        return false;
    }
}

QString Value::description() const
{
    switch (mType) {
    case Type::Null:
        return QStringLiteral("(null)");
    case Type::Bool:
        return mP.integer ? QStringLiteral("YES") : QStringLiteral("NO");
    case Type::Integer:
    case Type::Real:
        return stringValue();
    case Type::String:
        return QLatin1Char('"') + toString() + QLatin1Char('"');
    case Type::Data:
        return QStringLiteral("<%1 bytes>").arg(toData().size());
    case Type::Date:
        return toDate().toString(Qt::ISODate);
    case Type::Array: {
        QStringList parts;
        for (const Value& v : toArray())
            parts << v.description();
        return QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    case Type::Dict: {
        QStringList parts;
        for (const auto& [k, v] : toDict())
            parts << k + QStringLiteral(" = ") + v.description();
        return QLatin1Char('{') + parts.join(QStringLiteral("; ")) + QLatin1Char('}');
    }
    }
    return QString();
}

const Value& Value::null()
{
    static const Value n;
    return n;
}

// The reference points into dict or at the shared null value, so dict must outlive its use; copy
// the result to keep it.
const Value& dictGet(const Dict& dict, const QString& key)
{
    auto it = dict.find(key);
    return it == dict.end() ? Value::null() : it->second;
}

bool dictHas(const Dict& dict, const QString& key)
{
    return dict.find(key) != dict.end();
}

} // namespace platform
