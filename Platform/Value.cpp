#include "Platform/Value.h"

#include "Platform/NumericConversion.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace platform {

namespace {

template <typename T>
const T& sharedAs(const std::shared_ptr<void>& p)
{
    return *static_cast<const T*>(p.get());
}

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

Value::Value(const QString& s) : mType(Type::String), mShared(std::make_shared<QString>(s)) {}
Value::Value(const char* s) : mType(Type::String), mShared(std::make_shared<QString>(QString::fromUtf8(s))) {}
Value::Value(const QByteArray& data) : mType(Type::Data), mShared(std::make_shared<QByteArray>(data)) {}
Value::Value(const QDateTime& date) : mType(Type::Date), mShared(std::make_shared<QDateTime>(date)) {}
Value::Value(Array a) : mType(Type::Array), mShared(std::make_shared<Array>(std::move(a))) {}
Value::Value(Dict d) : mType(Type::Dict), mShared(std::make_shared<Dict>(std::move(d))) {}
Value::Value(std::initializer_list<std::pair<const QString, Value>> dict)
    : mType(Type::Dict), mShared(std::make_shared<Dict>(dict))
{
}
Value::Value(const QStringList& strings) : mType(Type::Array)
{
    auto a = std::make_shared<Array>();
    a->reserve(static_cast<size_t>(strings.size()));
    for (const QString& s : strings)
        a->emplace_back(s);
    mShared = std::move(a);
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
        return mInt;
    case Type::Real:
        return platform::clampToInt64(mReal);
    case Type::String:
        return scanInt64(sharedAs<QString>(mShared));
    default:
        return 0;
    }
}

double Value::convertedDoubleValue() const
{
    switch (mType) {
    case Type::Bool:
    case Type::Integer:
        return static_cast<double>(mInt);
    case Type::Real:
        return mReal;
    case Type::String:
        return scanDouble(sharedAs<QString>(mShared));
    default:
        return 0.0;
    }
}

bool Value::boolValue() const
{
    switch (mType) {
    case Type::Bool:
    case Type::Integer:
        return mInt != 0;
    case Type::Real:
        return mReal != 0.0;
    case Type::String: {
        const QString& s = sharedAs<QString>(mShared);
        int i = 0;
        while (i < s.size() && s[i].isSpace())
            ++i;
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
    return mType == Type::String ? sharedAs<QString>(mShared) : emptyString();
}

QString Value::stringValue() const
{
    switch (mType) {
    case Type::String:
        return sharedAs<QString>(mShared);
    case Type::Bool:
    case Type::Integer:
        return QString::number(mInt);
    case Type::Real: {
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, mReal);
        return QString::fromLatin1(buf, static_cast<int>(res.ptr - buf));
    }
    default:
        return QString();
    }
}

const QByteArray& Value::toData() const
{
    return mType == Type::Data ? sharedAs<QByteArray>(mShared) : emptyData();
}

QDateTime Value::toDate() const
{
    return mType == Type::Date ? sharedAs<QDateTime>(mShared) : QDateTime();
}

const Array& Value::toArray() const
{
    return mType == Type::Array ? sharedAs<Array>(mShared) : emptyArray();
}

const Dict& Value::toDict() const
{
    return mType == Type::Dict ? sharedAs<Dict>(mShared) : emptyDict();
}

Array* Value::mutableArray()
{
    if (mType == Type::Null) {
        *this = Value(Array{});
    }
    if (mType != Type::Array)
        return nullptr;
    if (mShared.use_count() > 1)
        mShared = std::make_shared<Array>(sharedAs<Array>(mShared));
    return static_cast<Array*>(mShared.get());
}

Dict* Value::mutableDict()
{
    if (mType == Type::Null) {
        *this = Value(Dict{});
    }
    if (mType != Type::Dict)
        return nullptr;
    if (mShared.use_count() > 1)
        mShared = std::make_shared<Dict>(sharedAs<Dict>(mShared));
    return static_cast<Dict*>(mShared.get());
}

const Value& Value::operator[](const QString& key) const
{
    if (mType != Type::Dict)
        return null();
    const Dict& d = sharedAs<Dict>(mShared);
    auto it = d.find(key);
    return it == d.end() ? null() : it->second;
}

bool Value::contains(const QString& key) const
{
    return mType == Type::Dict && sharedAs<Dict>(mShared).count(key) > 0;
}

const Value& Value::at(size_t index) const
{
    if (mType != Type::Array)
        return null();
    const Array& a = sharedAs<Array>(mShared);
    return index < a.size() ? a[index] : null();
}

size_t Value::count() const
{
    switch (mType) {
    case Type::Array:
        return sharedAs<Array>(mShared).size();
    case Type::Dict:
        return sharedAs<Dict>(mShared).size();
    case Type::String:
        return static_cast<size_t>(sharedAs<QString>(mShared).size());
    case Type::Data:
        return static_cast<size_t>(sharedAs<QByteArray>(mShared).size());
    default:
        return 0;
    }
}

bool Value::operator==(const Value& other) const
{
    if (isNumber() && other.isNumber()) {
        if (mType == Type::Real || other.mType == Type::Real)
            return doubleValue() == other.doubleValue();
        return mInt == other.mInt;
    }
    if (mType != other.mType)
        return false;
    if (mShared == other.mShared)
        return true;
    switch (mType) {
    case Type::Null:
        return true;
    case Type::String:
        return sharedAs<QString>(mShared) == sharedAs<QString>(other.mShared);
    case Type::Data:
        return sharedAs<QByteArray>(mShared) == sharedAs<QByteArray>(other.mShared);
    case Type::Date:
        return sharedAs<QDateTime>(mShared) == sharedAs<QDateTime>(other.mShared);
    case Type::Array:
        return sharedAs<Array>(mShared) == sharedAs<Array>(other.mShared);
    case Type::Dict:
        return sharedAs<Dict>(mShared) == sharedAs<Dict>(other.mShared);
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
        return mInt ? QStringLiteral("YES") : QStringLiteral("NO");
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
