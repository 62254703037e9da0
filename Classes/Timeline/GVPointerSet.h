// A set of pointers of a size known up front (a selection's sprites or
// rows), in one flat open-addressing table: no allocation per pointer, as
// a hash set of thousands of sprites would make on every selection change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gvpointertable {
// Slots for at most half full: the smallest power of two (16 at least)
// holding twice the count.
inline int bitsFor(size_t count)
{
    int bits = 4;
    while ((size_t{1} << bits) < 2 * count)
        ++bits;
    return bits;
}
// Fibonacci hashing: the top bits of the address times the golden ratio.
inline size_t slot(const void* p, int bits)
{
    return static_cast<size_t>((reinterpret_cast<std::uintptr_t>(p) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}
} // namespace gvpointertable

template <class T>
class GVPointerSet {
public:
    explicit GVPointerSet(size_t expected)
    {
        mBits = gvpointertable::bitsFor(expected);
        mTable.assign(size_t{1} << mBits, nullptr);
    }
    // Adds p; false when it was there already. Null is never added.
    bool insert(const T* p)
    {
        if (!p)
            return false;
        if (2 * (mCount + 1) > mTable.size())
            grow();
        for (size_t i = slot(p);; i = (i + 1) & (mTable.size() - 1)) {
            if (mTable[i] == p)
                return false;
            if (!mTable[i]) {
                mTable[i] = p;
                ++mCount;
                return true;
            }
        }
    }
    bool contains(const T* p) const
    {
        if (!p)
            return false;
        for (size_t i = slot(p);; i = (i + 1) & (mTable.size() - 1)) {
            if (mTable[i] == p)
                return true;
            if (!mTable[i])
                return false;
        }
    }

private:
    size_t slot(const T* p) const { return gvpointertable::slot(p, mBits); }
    void grow()
    {
        std::vector<const T*> old = std::move(mTable);
        ++mBits;
        mTable.assign(size_t{1} << mBits, nullptr);
        mCount = 0;
        for (const T* p : old)
            if (p)
                insert(p);
    }
    int mBits = 4;
    size_t mCount = 0;
    std::vector<const T*> mTable;
};

// The place of each pointer of a list (the first, for one listed twice),
// in one flat open-addressing table made at once: a look-up reads one or
// two neighbouring slots, where a hash map of thousands of rows would
// follow a node per look-up.
template <class T>
class GVPointerIndex {
public:
    void assign(const std::vector<T*>& pointers)
    {
        mBits = gvpointertable::bitsFor(pointers.size());
        mTable.assign(size_t{1} << mBits, Slot{});
        for (size_t k = 0; k < pointers.size(); ++k) {
            const T* p = pointers[k];
            if (!p)
                continue;
            for (size_t i = slot(p);; i = (i + 1) & (mTable.size() - 1)) {
                if (mTable[i].pointer == p)
                    break;
                if (!mTable[i].pointer) {
                    mTable[i] = {p, static_cast<int>(k)};
                    break;
                }
            }
        }
    }
    // The place of p in the list, or -1.
    int find(const T* p) const
    {
        if (!p || mTable.empty())
            return -1;
        for (size_t i = slot(p);; i = (i + 1) & (mTable.size() - 1)) {
            if (mTable[i].pointer == p)
                return mTable[i].index;
            if (!mTable[i].pointer)
                return -1;
        }
    }

private:
    struct Slot {
        const T* pointer = nullptr;
        int index = -1;
    };
    size_t slot(const T* p) const { return gvpointertable::slot(p, mBits); }
    int mBits = 4;
    std::vector<Slot> mTable;
};
