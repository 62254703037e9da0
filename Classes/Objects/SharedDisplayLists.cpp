#include "Classes/Objects/SharedDisplayLists.h"

#include "Classes/Objects/GeometrySink.h"
#include "Platform/GLContext.h"

#include <QByteArray>
#include <QHash>

#include <GL/gl.h>

#include <cstring>

namespace {

// Writes every call into a byte string: the key of the geometry.
class KeyingGeometrySink : public GeometrySink {
public:
    void begin(unsigned primitive) override { put('b', primitive); }
    void end() override { put('e'); }
    void normal(float x, float y, float z) override { put('n', x, y, z); }
    void texCoord(int unit, float s, float t) override
    {
        put('t', static_cast<unsigned>(unit));
        put('c', s, t);
    }
    void vertex(float x, float y, float z) override { put('v', x, y, z); }
    void frontFace(unsigned winding) override { put('f', winding); }
    void translate(float x, float y, float z) override { put('m', x, y, z); }
    void rotate(float degrees, float x, float y, float z) override { put('r', degrees, x, y, z); }
    void scale(float x, float y, float z) override { put('s', x, y, z); }
    using GeometrySink::normal;
    using GeometrySink::vertex;

    QByteArray key;

private:
    void put(char op) { key.append(op); }
    void put(char op, unsigned value)
    {
        key.append(op);
        key.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    template <class... F>
    void put(char op, F... values)
    {
        key.append(op);
        // The bits, so that -0 and 0 (and every NaN) stay apart as GL
        // would keep them.
        for (float v : {values...})
            key.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
};

struct Entry {
    unsigned list = 0;
    int users = 0;
};

struct Registry {
    QHash<QByteArray, Entry> byKey;
    QHash<unsigned, QByteArray> keyOfList;
};

Registry& sharedListsRegistry()
{
    static Registry r;
    return r;
}

} // namespace

namespace SharedDisplayLists {

unsigned Acquire(const Builder& build)
{
    if (!build)
        return 0;
    KeyingGeometrySink keying;
    build(keying);
    Registry& r = sharedListsRegistry();
    auto found = r.byKey.find(keying.key);
    if (found != r.byKey.end()) {
        ++found->users;
        return found->list;
    }
    platform::gl::SharedContextScope scope;
    if (!scope.isValid())
        return 0;
    const unsigned list = glGenLists(1);
    if (list == 0)
        return 0;
    CompileDisplayList(list, build);
    r.byKey.insert(keying.key, Entry{list, 1});
    r.keyOfList.insert(list, keying.key);
    return list;
}

void Release(unsigned list)
{
    Registry& r = sharedListsRegistry();
    auto key = r.keyOfList.find(list);
    if (list == 0 || key == r.keyOfList.end())
        return;
    auto entry = r.byKey.find(key.value());
    if (entry != r.byKey.end() && --entry->users > 0)
        return;
    if (entry != r.byKey.end())
        r.byKey.erase(entry);
    r.keyOfList.erase(key);
    // Without the share group (the application is going away) the list
    // went with it.
    platform::gl::SharedContextScope scope;
    if (scope.isValid())
        glDeleteLists(list, 1);
}

int UserCount(unsigned list)
{
    const Registry& r = sharedListsRegistry();
    const auto key = r.keyOfList.find(list);
    if (key == r.keyOfList.end())
        return 0;
    const auto entry = r.byKey.find(key.value());
    return entry == r.byKey.end() ? 0 : entry->users;
}

int ListCount()
{
    return static_cast<int>(sharedListsRegistry().byKey.size());
}

} // namespace SharedDisplayLists
