// A cast kind's own stored keys and parameter codes, declared once: each
// key with the form of its value, its default, the parameter code it goes
// through, whether the undo system records it, and its limits; each code
// a kind offers beside its keys (a channel of its own, a value made of
// others) with its limits, its title and how an edit of it is undone. The
// kind's cast dictionary, its undo dictionary and the reading of both walk
// the table; the undo system finds the keys of a code in the tables, the
// inspector its ranges, titles and rows.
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
#include <optional>
#include <utility>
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

// What the undo system and the inspector need to know of a key or a code,
// whatever the kind.
struct CastKeyInfo {
    // The stored key; empty for a code that has none (a channel, or a
    // value the kind makes of others).
    QString key;
    CastKeyType type = CastKeyType::Real;
    double defaultValue = 0.0;
    // Whether a new cast starts at defaultValue (applyDefaults).
    bool hasDefault = false;
    // The fixed parameter or channel the value is set through
    // (SetFixedParameter), -1 when it has none; a range of codes runs from
    // code to codeLast.
    int code = -1;
    int codeLast = -1;
    // The range the inspector offers: a bound not declared here is the
    // next table's (the object's, then the sprite's codes), else +/-1e9.
    bool hasMin = false;
    bool hasMax = false;
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    bool stored = true;   // written to the cast dictionary of a document
    bool recorded = true; // recorded and restored by the undo system
    CastKeyPresence presence = CastKeyPresence::Checked;
    // The name of its row in the inspector (localised there), which also
    // names the undo step ("Set <title>"); a code without one has no row.
    const char* title = nullptr;
    // An edit of the code is undone with the whole sprite (its channels
    // and timing), not with cast keys.
    bool wholeSprite = false;
    // A value of the stage or the document, set without a sprite.
    bool isDocumentCode = false;
    // The key is what an edit of `code` changes (false: the control that
    // changes it names the key itself).
    bool undoneByCode = true;
    // Further codes whose edits change this key, as inclusive ranges.
    std::vector<std::pair<int, int>> changedByCodes;
    // The name the undo system asks for it by, when not the key.
    QString askedAs;

    bool hasCode(int c) const { return code >= 0 && c >= code && c <= std::max(code, codeLast); }
    // Whether an edit of code c changes this key.
    bool isChangedBy(int c) const
    {
        if (key.isEmpty() || !recorded)
            return false;
        if (undoneByCode && hasCode(c))
            return true;
        for (const auto& [first, last] : changedByCodes)
            if (c >= first && c <= last)
                return true;
        return false;
    }
    const QString& undoName() const { return askedAs.isEmpty() ? key : askedAs; }
};

// Questions about codes over a list of declarations, in order (a kind's,
// then the object's, then the sprite's codes: the first that answers wins).
namespace castcodes {
// The first declaration of the code that has a title, else the first at all.
inline const CastKeyInfo* find(const std::vector<const CastKeyInfo*>& infos, int code)
{
    const CastKeyInfo* any = nullptr;
    for (const CastKeyInfo* info : infos) {
        if (!info->hasCode(code))
            continue;
        if (info->title)
            return info;
        if (!any)
            any = info;
    }
    return any;
}
inline bool isWholeSprite(const std::vector<const CastKeyInfo*>& infos, int code)
{
    for (const CastKeyInfo* info : infos)
        if (info->wholeSprite && info->hasCode(code))
            return true;
    return false;
}
// The keys an edit of the code changes, each once, in declaration order.
inline QStringList undoKeys(const std::vector<const CastKeyInfo*>& infos, int code)
{
    QStringList keys;
    for (const CastKeyInfo* info : infos)
        if (info->isChangedBy(code) && !keys.contains(info->undoName()))
            keys.push_back(info->undoName());
    return keys;
}
} // namespace castcodes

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
    using Bound = double (*)(const Cast&);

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
    // Limits that follow the cast (its other values, its sprite).
    Bound minOf = nullptr;
    Bound maxOf = nullptr;

    CastKey(const char* name, CastKeyType form)
    {
        key = QString::fromLatin1(name);
        type = form;
        undoKeepsNull = form == CastKeyType::SpriteIndex;
    }
    // A code the kind offers without a key of its own: neither stored nor
    // recorded; it carries a title, limits and how its edits are undone.
    static CastKey Code(int parameter) { return Codes(parameter, parameter); }
    static CastKey Codes(int first, int last)
    {
        CastKey k("", CastKeyType::Real);
        k.code = first;
        k.codeLast = last;
        k.stored = false;
        k.recorded = false;
        return k;
    }
    CastKey& withDefault(double value)
    {
        defaultValue = value;
        hasDefault = true;
        return *this;
    }
    CastKey& withCode(int parameter)
    {
        code = parameter;
        codeLast = parameter;
        return *this;
    }
    CastKey& withLimits(double low, double high)
    {
        return withMin(low).withMax(high);
    }
    CastKey& withMin(double low)
    {
        min = low;
        hasMin = true;
        return *this;
    }
    CastKey& withMax(double high)
    {
        max = high;
        hasMax = true;
        return *this;
    }
    CastKey& withMinOf(Bound low)
    {
        minOf = low;
        hasMin = true;
        return *this;
    }
    CastKey& withMaxOf(Bound high)
    {
        maxOf = high;
        hasMax = true;
        return *this;
    }
    CastKey& titled(const char* name)
    {
        title = name;
        return *this;
    }
    CastKey& undoneWithWholeSprite()
    {
        wholeSprite = true;
        return *this;
    }
    CastKey& ofDocument()
    {
        isDocumentCode = true;
        return *this;
    }
    // Edits of these codes change the key too.
    CastKey& changedBy(int first, int last)
    {
        changedByCodes.emplace_back(first, last);
        return *this;
    }
    // The control that sets the code records the key by name itself.
    CastKey& notUndoneByCode()
    {
        undoneByCode = false;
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
    // The limits for a cast of the kind, when the entry declares them.
    std::optional<double> minFor(const Cast& cast) const
    {
        if (!hasMin)
            return std::nullopt;
        return minOf ? minOf(cast) : min;
    }
    std::optional<double> maxFor(const Cast& cast) const
    {
        if (!hasMax)
            return std::nullopt;
        return maxOf ? maxOf(cast) : max;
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
            if (!k.key.isEmpty() && k.key == key && (forUndo ? k.recorded : k.stored))
                return &k;
        return nullptr;
    }
    // The bounds of a code for a cast: the first entry of the code that
    // declares each, or none.
    std::optional<double> minFor(const Cast& cast, int code) const
    {
        for (const CastKey<Cast>& k : mKeys)
            if (k.hasCode(code) && k.hasMin)
                return k.minFor(cast);
        return std::nullopt;
    }
    std::optional<double> maxFor(const Cast& cast, int code) const
    {
        for (const CastKey<Cast>& k : mKeys)
            if (k.hasCode(code) && k.hasMax)
                return k.maxFor(cast);
        return std::nullopt;
    }

    // A new cast starts at the defaults its entries declare (the reader
    // takes each as it would a document's value).
    void applyDefaults(Cast& cast) const
    {
        for (const CastKey<Cast>& k : mKeys) {
            if (!k.hasDefault || !k.read)
                continue;
            switch (k.type) {
            case CastKeyType::Bool: k.read(cast, platform::Value(k.defaultValue != 0.0)); break;
            case CastKeyType::Int: k.read(cast, platform::Value(static_cast<long long>(k.defaultValue))); break;
            case CastKeyType::Real: k.read(cast, platform::Value(k.defaultValue)); break;
            default: break;
            }
        }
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
            if (!k.recorded || !k.get || !keys.contains(k.undoName()) || &k != find(k.key, true))
                continue;
            platform::Value v = k.get(cast);
            if (!v.isNull() || k.undoKeepsNull)
                d[k.key] = std::move(v);
        }
    }

    // A new cast: the defaults, then the document's keys.
    void readWithDefaults(Cast& cast, const platform::Dict& d) const
    {
        applyDefaults(cast);
        read(cast, d);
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
