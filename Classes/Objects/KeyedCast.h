// What every cast kind with a key table has in common, written once: its
// cast dictionary, its undo dictionary and the restoring of one walk the
// kind's table after its base's, and its limits, keys and codes are the
// table's before its base's. A kind derives from KeyedCast<Kind> (or
// KeyedCast<Kind, Family> for a family such as GVGLPrimitive) and declares
// `static const CastKeyTable<Kind>& KeyTable()`; it overrides the three
// dictionary operations only for what they do beyond the table, calling
// KeyedCast's first.
#pragma once

#include "Classes/Objects/CastKeyTable.h"
#include "Classes/Objects/GVGLObject.h"

#include <QStringList>

#include <vector>

template <class Kind, class Base = GVGLObject>
class KeyedCast : public Base {
public:
    using Base::Base;

    // The keys and codes the kind declares, then those of the kinds it
    // derives from (not the object's).
    static std::vector<const CastKeyInfo*> KindKeyInfos()
    {
        std::vector<const CastKeyInfo*> out = Kind::KeyTable().infos();
        if constexpr (requires { Base::KindKeyInfos(); })
            for (const CastKeyInfo* info : Base::KindKeyInfos())
                out.push_back(info);
        return out;
    }

    platform::Dict GetCastDict() const override
    {
        platform::Dict d = Base::GetCastDict();
        Kind::KeyTable().write(self(), d);
        return d;
    }
    platform::Dict GetUndoCastDictWithKeys(const QStringList& keys) const override
    {
        platform::Dict d = Base::GetUndoCastDictWithKeys(keys);
        Kind::KeyTable().writeUndo(self(), keys, d);
        return d;
    }
    void SetUndoCastDictWithDict(const platform::Dict& dict) override
    {
        Base::SetUndoCastDictWithDict(dict);
        Kind::KeyTable().restore(self(), dict);
    }
    float GetMin(int code) const override
    {
        if (const auto low = Kind::KeyTable().minFor(self(), code))
            return static_cast<float>(*low);
        return Base::GetMin(code);
    }
    float GetMax(int code) const override
    {
        if (const auto high = Kind::KeyTable().maxFor(self(), code))
            return static_cast<float>(*high);
        return Base::GetMax(code);
    }

private:
    const Kind& self() const { return static_cast<const Kind&>(*this); }
    Kind& self() { return static_cast<Kind&>(*this); }
};
