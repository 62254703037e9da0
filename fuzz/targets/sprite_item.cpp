// A sprite as a file holds it: a tree item dictionary (the item, its
// sprite, cast and curves, and any items below it) in a property list.
// The file commands that read and write sprite files are still missing;
// this fuzzes the reader they hand the dictionary to. What is built must
// write a dictionary that builds again to the same dictionary.
#include "fuzz/FuzzTarget.h"

#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Paths/PathCastClasses.h"
#include "Platform/Archive.h"
#include "Platform/PropertyList.h"
#include "tests/Document/TestDocumentHost.h"

namespace {

using platform::Array;
using platform::Dict;
using platform::Value;

struct Host {
    Host()
    {
        RegisterObjectCastClasses();
        RegisterPathCastClasses();
        host.setMANUtilObj(&util);
    }
    modeltest::TestDocumentHost host;
    ANUtilities util;
};

Host& host()
{
    static Host* h = new Host; // lives to the end of the process
    return *h;
}

Dict spriteItem(const QString& name, const QString& castClass, Dict timeDict = {})
{
    Dict cast{{"className", Value(castClass)}};
    Dict sprite{{"start", Value(0)}, {"duration", Value(90)}, {"castDict", Value(cast)}};
    if (!timeDict.empty())
        sprite[QStringLiteral("gTimeDict")] = timeDict;
    return Dict{{"kind", Value(4)}, {"name", Value(name)}, {"onOff", Value(true)}, {"spriteDict", Value(sprite)}};
}

} // namespace

std::vector<fuzz::Seed> fuzz::seeds()
{
    Host& h = host();
    platform::BezierPath path;
    path.moveToPoint({0, 0});
    path.curveToPoint({45, 9}, {10, 20}, {30, -5});
    path.lineToPoint({90, 1});
    const Dict times{{h.util.TimeKeyFromIndex(1), platform::archive::encodeBezierPath(path)},
                     {h.util.TimeKeyFromIndex(3), Value(0.25)}};
    Dict group = spriteItem(QStringLiteral("Group"), QStringLiteral("GVGLGroup"));
    group[QStringLiteral("subItems")] = Array{spriteItem(QStringLiteral("Cone"), QStringLiteral("GVGLCone"), times),
                                              spriteItem(QStringLiteral("Later"), QStringLiteral("GVGLFromALaterVersion"))};
    std::vector<Seed> out;
    const struct {
        const char* name;
        Dict dict;
    } sources[] = {{"cube", spriteItem(QStringLiteral("Cube"), QStringLiteral("GVGLCube"), times)}, {"group", group}};
    for (const auto& s : sources) {
        // Written as the program writes an item: built, then asked for its dictionary.
        std::unique_ptr<GVTreeNode> node = GVTreeNode::TreeFromDictionary(s.dict, &h.host);
        if (!node)
            continue;
        const Value written(node->GetDict());
        out.push_back({QString::fromLatin1(s.name) + QStringLiteral(".plist"), platform::plist::toXml(written)});
        out.push_back({QString::fromLatin1(s.name) + QStringLiteral("-binary.plist"), platform::plist::toBinary(written)});
    }
    return out;
}

bool fuzz::testOneInput(const uint8_t* data, size_t size)
{
    Host& h = host();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<Value> value = platform::plist::parse(bytes);
    if (!value || !value->isDict())
        return false;
    std::unique_ptr<GVTreeNode> node = GVTreeNode::TreeFromDictionary(value->toDict(), &h.host);
    if (!node)
        return false;
    const Dict written = node->GetDict();
    std::unique_ptr<GVTreeNode> again = GVTreeNode::TreeFromDictionary(written, &h.host);
    if (!again)
        fail("a written sprite does not build again");
    if (again->GetDict() != written)
        fail("a written sprite builds to another one");
    if (again->UnavailableItemCount() != node->UnavailableItemCount())
        fail("items kept unbuilt were lost");
    return true;
}
