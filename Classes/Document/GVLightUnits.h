// The GL light units (GL_LIGHT0 + n) of one document: the fixed lights keep
// the unit of their row, light objects take the lowest free unit above
// them and give it back. With no unit free a light object lights nothing,
// and that is logged once per document until a unit frees up.
//
#pragma once

#include <map>
#include <vector>

class GVGLManager;

class GVLightUnits {
public:
    explicit GVLightUnits(int maxUnits = 8);

    // The allocator of a document (made on first use); Forget drops it
    // when the document goes.
    static GVLightUnits& forDocument(const GVGLManager* doc);
    static void Forget(const GVGLManager* doc);
    // The allocator of a document that still has one, else null (a
    // document forgets its allocator first thing as it goes).
    static GVLightUnits* existingForDocument(const GVGLManager* doc);

    // GL_MAX_LIGHTS of the contexts drawn with.
    void SetMaxUnits(int units);
    int maxUnits() const { return mMaxUnits; }
    // Rows 0 .. count - 1 belong to the fixed lights. A light object whose
    // unit they now cover loses it (it takes another at its next
    // Acquire).
    void SetFixedLights(int count);
    int fixedLights() const { return mFixed; }

    // The owner's unit: the one it holds, else the lowest free one; -1
    // when none is free.
    int Acquire(const void* owner);
    void Release(const void* owner);
    // The unit the owner holds, -1 for none.
    int UnitOf(const void* owner) const;
    // Units in use: fixed lights plus light objects (mTotUsedLights).
    int UsedUnits() const;

private:
    int mMaxUnits = 8;
    int mFixed = 0;
    std::map<const void*, int> mHolders;
    bool mLoggedFull = false;
};
