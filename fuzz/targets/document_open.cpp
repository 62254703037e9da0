// Document open from bytes: the property list, the nested archives, the
// open-time limits, the sprite tree with every built-in kind of cast and
// its keyframe curves, on the offscreen platform with stand-ins for the
// windows and no GL. What opens must save, and what is saved must open.
#include "fuzz/FuzzTarget.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Paths/PathCastClasses.h"
#include "Platform/Archive.h"
#include "Platform/PropertyList.h"
#include "tests/Document/TestDocumentHost.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace {

using platform::Array;
using platform::Dict;
using platform::Value;

// The document controller and the neighbours a document touches.
struct Editor {
    Editor()
    {
        RegisterObjectCastClasses();
        RegisterPathCastClasses();
        gManageDocumentWindows = false;
        prefs.mPrefDict()[QStringLiteral("expSaveQuickLookPreview")] = false;
        host.setMANUtilObj(&util);
        host.setOSpritesObj(&sprites);
        host.setMStaticLightsObj(&lights);
        host.setOBackgroundObj(&background);
        host.setMInspectorObj(&inspector);
        host.setOPrefObj(&prefs);
        doc = std::make_unique<GVGLManager>(&host);
        host.setMDocObj(doc.get());
        host.SetDocumentState(fuzz::scratchFolder() + QStringLiteral("/Show/Show.anm"), true);
    }
    ~Editor()
    {
        if (doc->mAnimationObj())
            doc->mAnimationObj()->ReleaseRender();
        host.setMDocObj(nullptr);
        doc.reset();
    }
    modeltest::TestDocumentHost host;
    ANUtilities util;
    modeltest::TestTimeline sprites{&host};
    modeltest::TestFixedLights lights;
    ANBackground background{&host};
    modeltest::TestInspector inspector;
    GVPreferences prefs;
    std::unique_ptr<GVGLManager> doc;
};

Editor& editor()
{
    static Editor* e = new Editor; // lives to the end of the process
    return *e;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Value curveThrough(std::initializer_list<QPointF> keys)
{
    platform::BezierPath path;
    auto it = keys.begin();
    path.moveToPoint(*it++);
    for (; it != keys.end(); ++it)
        path.curveToPoint(*it, QPointF(it->x() - 5, it->y() + 3), QPointF(it->x() - 1, it->y() - 2));
    return platform::archive::encodeBezierPath(path);
}

Dict item(const QString& name, const QString& castClass, int kind, Dict timeDict = {}, Dict cast = {})
{
    cast[QStringLiteral("className")] = castClass;
    Dict sprite{{"start", Value(10)}, {"duration", Value(120)}, {"castDict", Value(cast)}};
    if (!timeDict.empty())
        sprite[QStringLiteral("gTimeDict")] = timeDict;
    return Dict{{"kind", Value(kind)}, {"name", Value(name)}, {"onOff", Value(true)}, {"spriteDict", Value(sprite)}};
}

} // namespace

std::vector<fuzz::Seed> fuzz::seeds()
{
    Editor& e = editor();
    const QString path = scratchFolder() + QStringLiteral("/Show/Show.anm");
    QDir().mkpath(scratchFolder() + QStringLiteral("/Show"));
    std::vector<Seed> out;
    // The template document, as a new file makes it.
    e.doc->NewFile();
    if (e.doc->SaveFileTo(path))
        out.push_back({QStringLiteral("new.anm"), fileBytes(path)});
    // A tree with groups, several kinds of casts, curves and fixed values,
    // and an item of a kind this build cannot make.
    const Dict times{{e.util.TimeKeyFromIndex(0), curveThrough({{0, 0}, {40, 10}, {120, -4}})},
                     {e.util.TimeKeyFromIndex(2), Value(1.5)},
                     {e.util.TimeKeyFromIndex(5), curveThrough({{0, 1}, {60, 0}})}};
    Dict group = item(QStringLiteral("Group"), QStringLiteral("GVGLGroup"), 0);
    group[QStringLiteral("subItems")] =
        Array{item(QStringLiteral("Cube"), QStringLiteral("GVGLCube"), 4, times),
              item(QStringLiteral("Sphere"), QStringLiteral("GVGLSphere"), 4, {}, {{"gImagePaths", Array{Value("tex.png")}}})};
    const Dict root{{"onOff", Value(true)},
                    {"subItems", Array{group, item(QStringLiteral("Torus"), QStringLiteral("GVGLTorus"), 4, times),
                                       item(QStringLiteral("Later"), QStringLiteral("GVGLFromALaterVersion"), 99)}}};
    Dict doc{{"fileVersion", Value(GVGLManager::kFileVersion)},
             {"spritesDict", Value(platform::archive::archivedDataWithRootObject(root))},
             {"gEndTime", Value(600)}};
    if (e.doc->OpenDocument(QString(), &doc).ok() && e.doc->SaveFileTo(path)) {
        const QByteArray xml = fileBytes(path);
        out.push_back({QStringLiteral("tree.anm"), xml});
        if (const std::optional<Value> v = platform::plist::parse(xml))
            out.push_back({QStringLiteral("tree-binary.anm"), platform::plist::toBinary(*v)});
    }
    return out;
}

bool fuzz::testOneInput(const uint8_t* data, size_t size)
{
    Editor& e = editor();
    const QString folder = scratchFolder() + QStringLiteral("/Show");
    const QString path = folder + QStringLiteral("/Show.anm");
    QDir().mkpath(folder);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail("cannot write the document");
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const ANOpenResult opened = e.doc->OpenDocument(path, nullptr);
    if (!e.host.alerts.empty())
        fail("the reader raised an alert itself");
    if (!opened.ok()) {
        if (opened.needsAlert() && opened.detail.isEmpty())
            fail("refused without a reason");
        return false;
    }
    if (!e.doc->SaveFileTo(path))
        fail("an opened document cannot be saved");
    const ANOpenResult again = e.doc->OpenDocument(path, nullptr);
    if (!again.ok())
        fail("a saved document does not open again");
    if (again.unavailableObjects != opened.unavailableObjects)
        fail("items kept unbuilt were lost on save");
    return true;
}
