/*
 * Hands out light unit numbers to owners, with one allocator per document in a registry keyed by
 * the document's address. Acquire scans upward from the fixed count and records the owner in
 * mHolders, the map that Release, UnitOf and the two setters also work on. The setters drop
 * holders whose unit has left the free range, and such an owner gets a new number only by calling
 * Acquire again.
 */
#include "Classes/Document/GVLightUnits.h"

#include <QtGlobal>

#include <algorithm>
#include <memory>

namespace {
std::map<const GVGLManager*, std::unique_ptr<GVLightUnits>>& lightUnitsRegistry()
{
    static std::map<const GVGLManager*, std::unique_ptr<GVLightUnits>> units;
    return units;
}
} // namespace

GVLightUnits::GVLightUnits(int maxUnits)
    : mMaxUnits(std::max(0, maxUnits))
{
}

GVLightUnits& GVLightUnits::forDocument(const GVGLManager* doc)
{
    std::unique_ptr<GVLightUnits>& units = lightUnitsRegistry()[doc];
    if (!units)
        units = std::make_unique<GVLightUnits>();
    return *units;
}

GVLightUnits* GVLightUnits::existingForDocument(const GVGLManager* doc)
{
    // find does not insert, unlike operator[] in forDocument, so asking after Forget does not
    // bring the allocator back.
    const auto it = lightUnitsRegistry().find(doc);
    return it == lightUnitsRegistry().end() ? nullptr : it->second.get();
}

void GVLightUnits::Forget(const GVGLManager* doc)
{
    lightUnitsRegistry().erase(doc);
}

void GVLightUnits::SetMaxUnits(int units)
{
    mMaxUnits = std::max(0, units);
    for (auto it = mHolders.begin(); it != mHolders.end();) {
        if (it->second >= mMaxUnits)
            it = mHolders.erase(it);
        else
            ++it;
    }
}

void GVLightUnits::SetFixedLights(int count)
{
    mFixed = std::clamp(count, 0, mMaxUnits);
    for (auto it = mHolders.begin(); it != mHolders.end();) {
        if (it->second < mFixed)
            it = mHolders.erase(it);
        else
            ++it;
    }
}

int GVLightUnits::Acquire(const void* owner)
{
    if (const int held = UnitOf(owner); held >= 0)
        return held;
    std::vector<bool> taken(static_cast<size_t>(mMaxUnits), false);
    for (const auto& [holder, unit] : mHolders)
        if (unit >= 0 && unit < mMaxUnits)
            taken[static_cast<size_t>(unit)] = true;
    // With 8 units, 2 of them fixed, and holders on 2 and 4, this returns 3.
    for (int unit = mFixed; unit < mMaxUnits; ++unit) {
        if (!taken[static_cast<size_t>(unit)]) {
            mHolders[owner] = unit;
            mLoggedFull = false;
            return unit;
        }
    }
    if (!mLoggedFull) {
        qWarning("GVLightUnits: all %d GL lights are in use; a light object lights nothing", mMaxUnits);
        mLoggedFull = true;
    }
    return -1;
}

void GVLightUnits::Release(const void* owner)
{
    if (mHolders.erase(owner))
        mLoggedFull = false;
}

int GVLightUnits::UnitOf(const void* owner) const
{
    const auto it = mHolders.find(owner);
    return it == mHolders.end() ? -1 : it->second;
}

int GVLightUnits::UsedUnits() const
{
    // Nothing is counted twice: holders start at mFixed, and SetFixedLights evicts those below it.
    return mFixed + static_cast<int>(mHolders.size());
}
