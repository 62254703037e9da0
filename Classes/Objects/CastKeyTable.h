// A cast kind's own stored keys, declared once: each key with the form of
// its value, its default, the parameter code it goes through, whether the
// undo system records it, and its limits. The kind's cast dictionary, its
// undo dictionary and the reading of both walk the table, and the
// inspector reads the same entries for its controls.
//
// The walker checks the form of every value it hands on (numbers must be
// finite), so a damaged document keeps what the cast had. What a value
// does once read (clamping, rebuilding geometry, linking) is the entry's
// own reader.
#pragma once

#include "Platform/Value.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

enum class CastKeyType {
    Bool,
    Int,
    Real,
    String,
    Data,
    Array,
    Dict,
    // A path of child numbers from the tree's root to a sprite: a link. A
    // null value in an undo dictionary means "not linked".
    SpriteIndex,
};

// When a reader is given a value.
enum class CastKeyPresence {
    Checked,  // the value has the entry's form (a finite number for numbers)
    NotNull,  // any value but null: the reader converts it
    Present,  // the key is there at all, even null
};

// What a control needs to know of a key, whatever the kind.
struct CastKeyInfo {
    QString key;
    CastKeyType type = CastKeyType::Real;
    double defaultValue = 0.0;
    // The fixed parameter or channel the value is set through
    // (SetFixedParameter), -1 when it has none.
    int code = -1;
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    bool stored = true;   // written to the cast dictionary of a document
    bool recorded = true; // recorded and restored by the undo system
    CastKeyPresence presence = CastKeyPresence::Checked;
};

namespace castkeys {
// A value read into a member of the kind's own type.
inline void assign(bool& m, const platform::Value& v) { m = v.boolValue(); }
inline void assign(int& m, const platform::Value& v) { m = v.intValue(); }
inline void assign(float& m, const platform::Value& v) { m = v.floatValue(); }
inline void assign(double& m, const platform::Value& v) { m = v.doubleValue(); }
inline void assign(QString& m, const platform::Value& v) { m = v.toString(); }
} // namespace castkeys

template <class Cast>
struct CastKey : CastKeyInfo {
    using Getter = platform::Value (*)(const Cast&);
    using Setter = void (*)(Cast&, const platform::Value&);

    // The value as written (null: not written).
    Getter get = nullptr;
    // Takes a value from a document (nullptr: the kind reads it itself).
    Setter read = nullptr;
    // Takes a value from an undo dictionary (nullptr: the reader, or
    // SetFixedParameter with the code when restoreThroughCode).
    Setter restore = nullptr;
    bool restoreThroughCode = false;
    // In an undo dictionary a null value is written too (it undoes a link).
    bool undoKeepsNull = false;
    // The name the undo system asks for it by, when not the key.
    QString askedAs;

    CastKey(const char* name, CastKeyType form)
    {
        key = QString::fromLatin1(name);
        type = form;
        undoKeepsNull = form == CastKeyType::SpriteIndex;
    }
    CastKey& withDefault(double value)
    {
        defaultValue = value;
        return *this;
    }
    CastKey& withCode(int parameter)
    {
        code = parameter;
        return *this;
    }
    CastKey& withLimits(double low, double high)
    {
        min = low;
        max = high;
        return *this;
    }
    // Only a document holds it / only the undo system asks for it.
    CastKey& documentOnly()
    {
        recorded = false;
        return *this;
    }
    CastKey& undoOnly()
    {
        stored = false;
        return *this;
    }
    CastKey& readWhen(CastKeyPresence when)
    {
        presence = when;
        return *this;
    }
    CastKey& askedFor(const char* name)
    {
        askedAs = QString::fromLatin1(name);
        return *this;
    }
    CastKey& keepNullInUndo(bool keep = true)
    {
        undoKeepsNull = keep;
        return *this;
    }
    // A member written as it is and read into as it is.
    template <auto Member>
    CastKey& member()
    {
        get = [](const Cast& c) { return platform::Value(c.*Member); };
        read = [](Cast& c, const platform::Value& v) { castkeys::assign(c.*Member, v); };
        return *this;
    }
    CastKey& getter(Getter g)
    {
        get = g;
        return *this;
    }
    CastKey& reader(Setter s)
    {
        read = s;
        return *this;
    }
    CastKey& restorer(Setter s)
    {
        restore = s;
        return *this;
    }
    // An undo step sets the value as the inspector does.
    CastKey& restoredThroughCode()
    {
        restoreThroughCode = true;
        return *this;
    }
};

template <class Cast>
class CastKeyTable {
public:
    CastKeyTable(QString className, std::initializer_list<CastKey<Cast>> keys) : mClassName(std::move(className)), mKeys(keys) {}

    const QString& className() const { return mClassName; }
    const std::vector<CastKey<Cast>>& keys() const { return mKeys; }
    std::vector<const CastKeyInfo*> infos() const
    {
        std::vector<const CastKeyInfo*> out;
        for (const CastKey<Cast>& k : mKeys)
            out.push_back(&k);
        return out;
    }
    // The first entry of a key that a document or the undo system uses.
    const CastKey<Cast>* find(const QString& key, bool forUndo = false) const
    {
        for (const CastKey<Cast>& k : mKeys)
            if (k.key == key && (forUndo ? k.recorded : k.stored))
                return &k;
        return nullptr;
    }

    // The stored keys into d, with the class name (a table without one
    // is the object's, shared by every kind).
    void write(const Cast& cast, platform::Dict& d) const
    {
        if (!mClassName.isEmpty())
            d[QStringLiteral("className")] = mClassName;
        for (const CastKey<Cast>& k : mKeys) {
            if (!k.stored || !k.get)
                continue;
            platform::Value v = k.get(cast);
            if (!v.isNull())
                d[k.key] = std::move(v);
        }
    }

    // The recorded keys among keys into d, with the class name.
    void writeUndo(const Cast& cast, const QStringList& keys, platform::Dict& d) const
    {
        if (!mClassName.isEmpty())
            d[QStringLiteral("className")] = mClassName;
        for (const CastKey<Cast>& k : mKeys) {
            if (!k.recorded || !k.get || !keys.contains(k.askedAs.isEmpty() ? k.key : k.askedAs)
                || &k != find(k.key, true))
                continue;
            platform::Value v = k.get(cast);
            if (!v.isNull() || k.undoKeepsNull)
                d[k.key] = std::move(v);
        }
    }

    // Every stored key of a document that has a reader, in table order.
    void read(Cast& cast, const platform::Dict& d) const
    {
        for (const CastKey<Cast>& k : mKeys) {
            if (!k.stored || !k.read)
                continue;
            auto it = d.find(k.key);
            if (it != d.end() && accepts(k, it->second, false))
                k.read(cast, it->second);
        }
    }

    // The recorded keys of an undo dictionary of this class, in table
    // order; a dictionary of another class changes nothing.
    void restore(Cast& cast, const platform::Dict& d) const
    {
        if (!mClassName.isEmpty() && platform::dictGet(d, QStringLiteral("className")).stringValue() != mClassName)
            return;
        for (const CastKey<Cast>& k : mKeys) {
            if (!k.recorded)
                continue;
            auto it = d.find(k.key);
            if (it == d.end() || !accepts(k, it->second, true))
                continue;
            if (k.restore)
                k.restore(cast, it->second);
            else if (k.restoreThroughCode && k.code >= 0)
                cast.SetFixedParameter(k.code, it->second.floatValue());
            else if (k.read)
                k.read(cast, it->second);
        }
    }

    static bool accepts(const CastKey<Cast>& k, const platform::Value& v, bool undo)
    {
        if (k.presence == CastKeyPresence::Present)
            return true;
        if (undo && k.undoKeepsNull)
            return true; // null undoes a link or an attachment
        if (v.isNull())
            return false;
        if (k.presence == CastKeyPresence::NotNull)
            return true;
        switch (k.type) {
        case CastKeyType::Bool:
        case CastKeyType::Int:
        case CastKeyType::Real:
            return v.isNumber() && std::isfinite(v.doubleValue());
        case CastKeyType::String:
            return v.isString();
        case CastKeyType::Data:
            return v.isData();
        case CastKeyType::Array:
        case CastKeyType::SpriteIndex:
            return v.isArray();
        case CastKeyType::Dict:
            return v.isDict();
        }
        return false;
    }

private:
    QString mClassName;
    std::vector<CastKey<Cast>> mKeys;
};
