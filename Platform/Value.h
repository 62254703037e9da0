// A property-list value with lenient conversions between its kinds.
//
// Arrays and dictionaries are shared copy-on-write, so passing whole
// document trees around by value is cheap; a mutable accessor detaches.
// Readers never fail on a value of the wrong type: they get the default
// (0, false, empty string, empty array or dictionary).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

class Value;

// Orders keys exactly as QString's operator< does (UTF-16 code units, then
// length), inline: key comparisons were an eighth of reading a document,
// most of it the call into the library's general comparison.
struct KeyLess {
    bool operator()(const QString& a, const QString& b) const noexcept
    {
        const char16_t* p = QStringView(a).utf16();
        const char16_t* q = QStringView(b).utf16();
        const qsizetype na = a.size(), nb = b.size();
        const qsizetype n = na < nb ? na : nb;
        for (qsizetype i = 0; i < n; ++i) {
            if (p[i] != q[i])
                return p[i] < q[i];
        }
        return na < nb;
    }
};

using Array = std::vector<Value>;
using Dict = std::map<QString, Value, KeyLess>;

class Value {
public:
    enum class Type { Null, Bool, Integer, Real, String, Data, Date, Array, Dict };

    // User-provided, so that a const Value may be default-initialised.
    Value() noexcept {}
    Value(std::nullptr_t) noexcept {}
    Value(bool b) noexcept : mType(Type::Bool), mP{b ? 1 : 0} {}
    Value(int i) noexcept : mType(Type::Integer), mP{i} {}
    Value(unsigned int i) noexcept : mType(Type::Integer), mP{i} {}
    Value(long i) noexcept : mType(Type::Integer), mP{i} {}
    Value(long long i) noexcept : mType(Type::Integer), mP{i} {}
    Value(unsigned long i) noexcept : mType(Type::Integer), mP{static_cast<int64_t>(i)} {}
    Value(unsigned long long i) noexcept : mType(Type::Integer), mP{static_cast<int64_t>(i)} {}
    Value(double d) noexcept : mType(Type::Real) { mP.real = d; }
    Value(float f) noexcept : mType(Type::Real) { mP.real = f; }
    Value(const QString& s);
    Value(const char* s);
    Value(const QByteArray& data);
    Value(const QDateTime& date);
    Value(Array a);
    Value(Dict d);
    Value(std::initializer_list<std::pair<const QString, Value>> dict);
    Value(const QStringList& strings);

    // Copies share the string, data, date, array or dictionary; a value
    // moved from keeps its number, or is null when it held one of those.
    Value(const Value& other) noexcept : mType(other.mType), mP(other.mP)
    {
        if (boxed())
            mP.box->refs.fetch_add(1, std::memory_order_relaxed);
    }
    Value(Value&& other) noexcept : mType(other.mType), mP(other.mP)
    {
        if (boxed()) {
            other.mType = Type::Null;
            other.mP.integer = 0;
        }
    }
    Value& operator=(const Value& other) noexcept
    {
        Value copy(other);
        swap(copy);
        return *this;
    }
    Value& operator=(Value&& other) noexcept
    {
        Value taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~Value()
    {
        if (boxed())
            release();
    }
    void swap(Value& other) noexcept
    {
        std::swap(mType, other.mType);
        std::swap(mP, other.mP);
    }

    Type type() const { return mType; }
    bool isNull() const { return mType == Type::Null; }
    bool isBool() const { return mType == Type::Bool; }
    bool isInteger() const { return mType == Type::Integer; }
    bool isReal() const { return mType == Type::Real; }
    // A number: bool, integer or real.
    bool isNumber() const { return mType == Type::Bool || mType == Type::Integer || mType == Type::Real; }
    bool isString() const { return mType == Type::String; }
    bool isData() const { return mType == Type::Data; }
    bool isDate() const { return mType == Type::Date; }
    bool isArray() const { return mType == Type::Array; }
    bool isDict() const { return mType == Type::Dict; }

    // Conversions. Numbers convert between each other (reals truncate
    // toward zero); strings are parsed in the C locale: leading blanks, an
    // optional sign and digits, anything after ignored; everything else
    // gives 0 / false.
    int intValue() const;
    int64_t longLongValue() const;
    double doubleValue() const { return mType == Type::Real ? mP.real : convertedDoubleValue(); }
    float floatValue() const { return static_cast<float>(doubleValue()); }
    // Non-zero numbers; strings starting (after blanks and zeros) with
    // Y, y, T, t or a non-zero digit.
    bool boolValue() const;

    // The string if this is a string, else an empty string.
    const QString& toString() const;
    // The string if this is a string; a number's description; else empty.
    QString stringValue() const;
    const QByteArray& toData() const;
    QDateTime toDate() const;
    // The array or dictionary if this is one, else a shared empty one.
    const Array& toArray() const;
    const Dict& toDict() const;

    // Mutable access. Converts a null value into an empty array or
    // dictionary; returns nullptr for a value of another type.
    Array* mutableArray();
    Dict* mutableDict();

    // Dictionary lookup: null when this is no dictionary or the key is
    // missing.
    const Value& operator[](const QString& key) const;
    const Value& operator[](const char* key) const { return (*this)[QString::fromLatin1(key)]; }
    bool contains(const QString& key) const;
    // Array element: null when out of range or not an array.
    const Value& at(size_t index) const;
    // Element count of an array or dictionary, length of data or string.
    size_t count() const;

    // Deep equality: numbers compare by value (so true equals 1 and 1
    // equals 1.0), collections element-wise.
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    // The string, data, date, array or dictionary this value shares with
    // its copies, to tell a shared value from an equal one; nullptr for
    // null, booleans and numbers.
    const void* sharedObject() const noexcept { return boxed() ? mP.box : nullptr; }

    // A short debugging description, not a persistent form.
    QString description() const;

    static const Value& null();

private:
    // The shared part of a string, data, date, array or dictionary: a count
    // of the values holding it, then the object (see Value.cpp).
    struct Box {
        std::atomic<int> refs{1};
    };
    template <typename T>
    struct BoxOf;
    template <typename T>
    static Box* makeBox(T object);
    template <typename T>
    const T& as() const;

    bool boxed() const { return mType >= Type::String; }
    void release() noexcept;
    double convertedDoubleValue() const;

    Type mType = Type::Null;
    // Booleans and integers use the integer, reals the real, the other
    // kinds the box: one word for all keeps a value at 16 bytes, and the
    // large arrays of numbers that documents hold small.
    union Payload {
        int64_t integer;
        double real;
        Box* box;
    } mP{0};
};

// Convenience readers over dictionaries, for code that fills its fields
// from a dictionary and keeps the current value when a key is missing or
// of the wrong type.
const Value& dictGet(const Dict& dict, const QString& key);
bool dictHas(const Dict& dict, const QString& key);

} // namespace platform
