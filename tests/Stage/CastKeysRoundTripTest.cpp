// Every cast kind's stored keys against the bytes the program wrote before
// its key tables: one sprite of each kind made from a dictionary of
// values away from the defaults, its cast dictionary, its undo dictionary
// of every key and a default cast of the same kind, written as XML and
// compared with tests/fixtures/cast-keys/every-kind.plist. A document
// saved and opened again gives the same dictionaries, and the undo
// dictionary put on a default cast brings it to the same state.
//
// Each kind's input is its defaults as the fixture holds them, every value
// moved off. ANIMORA_WRITE_CAST_KEYS=<file> writes the fixture instead of
// comparing.
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Paths/PathCastClasses.h"
#include "Classes/Stage/StageCastClasses.h"
#include "Platform/PropertyList.h"
#include "Platform/Resources.h"
#include "Platform/Text/ANAttributedString.h"
#include "Platform/Archive.h"
#include "Platform/BezierPath.h"
#include "tests/Objects/Mesh3DSFile.h"
#include "tests/Platform/Media/MediaFixtures.h"
#include "tests/Stage/StageTestSupport.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <cstdlib>
#include <map>
#include <string>

namespace {

using namespace stagetest;

// Class name and sprite kind of every kind that writes a cast dictionary.
const struct {
    const char* className;
    int kind;
} kKinds[] = {
    {"GVGLGroup", 0},       {"GVGLSong", 1},         {"GVGLSphere", 2},   {"GVGLImage", 3},      {"GVGLCube", 4},
    {"GVGLCylinder", 5},    {"GVGLTube", 6},         {"GVGLCake", 8},     {"GVGLCone", 9},       {"GVGL3DText", 10},
    {"GVGLText", 12},       {"GVGLTorus", 13},       {"GVGLDisk", 14},    {"GVGLScript", 15},    {"GVGLPathExtrude", 16},
    {"GVGLPathRevolve", 17}, {"GVGLCamera", 18},     {"GVGL2DCounter", 19}, {"GVGLStar", 20},    {"GVGLLight", 21},
    {"GVGLChart", 22},      {"GVGLPath", 23},        {"GVGLObj", 24},     {"GVGL3DS", 25},
};

QString fixturePath()
{
    return testsupport::fixturesPath() + QStringLiteral("/cast-keys/every-kind.plist");
}

Dict kindItem(const QString& name, int kind, const Dict& cast)
{
    Dict time{{QStringLiteral("kTimeGenFade"), Value(100.0)}, {QStringLiteral("kTimeGenVolu"), Value(255.0)}};
    Dict sprite{{QStringLiteral("start"), Value(0.0)},
                {QStringLiteral("duration"), Value(100.0)},
                {QStringLiteral("gTimeDict"), time},
                {QStringLiteral("castDict"), cast}};
    return Dict{{QStringLiteral("kind"), Value(kind)},
                {QStringLiteral("name"), Value(name)},
                {QStringLiteral("onOff"), Value(true)},
                {QStringLiteral("spriteDict"), sprite}};
}

// A value moved off its default: booleans flipped, numbers moved up,
// the numbers of colour and rectangle strings scaled, containers walked.
Value movedOff(const QString& key, const Value& v)
{
    // Geometry made by the program (outlines, buffers) is kept as made.
    static const QStringList kept{QStringLiteral("className"),    QStringLiteral("newObject"),
                                  QStringLiteral("gPaths"),       QStringLiteral("gPath"),
                                  QStringLiteral("mFaceArray"),   QStringLiteral("mExtrudeArray"),
                                  QStringLiteral("mVertexArray"), QStringLiteral("vboArray")};
    if (kept.contains(key))
        return v;
    switch (v.type()) {
    case Value::Type::Bool:
        return Value(!v.boolValue());
    case Value::Type::Integer:
        return Value(v.intValue() + 1);
    case Value::Type::Real:
        return Value(v.doubleValue() * 0.75 + 0.5);
    case Value::Type::String: {
        static const QRegularExpression number(QStringLiteral("-?\\d+(?:\\.\\d+)?"));
        const QString s = v.toString();
        if (!s.startsWith(QLatin1Char('{')))
            return v;
        QString out;
        qsizetype at = 0;
        for (auto it = number.globalMatch(s); it.hasNext();) {
            const auto m = it.next();
            out += s.mid(at, m.capturedStart() - at);
            out += QString::number(m.captured(0).toDouble() * 0.5 + 0.25);
            at = m.capturedEnd();
        }
        return Value(out + s.mid(at));
    }
    case Value::Type::Array: {
        Array a;
        for (const Value& item : v.toArray())
            a.push_back(movedOff(QString(), item));
        return Value(a);
    }
    case Value::Type::Dict: {
        Dict d;
        for (const auto& [k, item] : v.toDict())
            d[k] = movedOff(k, item);
        return Value(d);
    }
    default:
        return v;
    }
}

// What a kind needs to be made at all: a text, a chart's cells, a model.
Dict madeWith(const QString& className, const QString& folder)
{
    Dict cast{{QStringLiteral("className"), className}};
    ANAttributedString text(QStringLiteral("Total [3.1] units"));
    if (className == QLatin1String("GVGLText"))
        cast[QStringLiteral("stringData")] = platform::archive::archivedDataWithAttributedString(text);
    // Few letters: their outlines are stored too.
    if (className == QLatin1String("GVGL3DText"))
        cast[QStringLiteral("stringData")] =
            platform::archive::archivedDataWithAttributedString(ANAttributedString(QStringLiteral("Ab")));
    if (className == QLatin1String("GVGLChart"))
        cast[QStringLiteral("gChartString")] = QStringLiteral("\tA\tB\nOne\t1\t2\nTwo\t3\t4");
    if (className == QLatin1String("GVGLObj"))
        cast[QStringLiteral("g3DString")] = QStringLiteral("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    if (className == QLatin1String("GVGL3DS"))
        cast[QStringLiteral("the3DSFilePath")] = folder + QStringLiteral("/model.3ds");
    if (className == QLatin1String("GVGLSong"))
        cast[QStringLiteral("songPath")] = QStringLiteral("tone.wav");
    if (className == QLatin1String("GVGLPathExtrude")) {
        platform::BezierPath square;
        square.moveToPoint(QPointF(0, 0));
        square.lineToPoint(QPointF(40, 0));
        square.lineToPoint(QPointF(40, 30));
        square.lineToPoint(QPointF(0, 30));
        square.closePath();
        cast[QStringLiteral("gPaths")] = Array{Dict{{QStringLiteral("path"), platform::archive::encodeBezierPath(square)},
                                                     {QStringLiteral("fillColor"),
                                                      platform::archive::encodeColor(QColor(0, 0, 255))}}};
    }
    if (className == QLatin1String("GVGLPathRevolve")) {
        platform::BezierPath profile;
        profile.moveToPoint(QPointF(10, 0));
        profile.lineToPoint(QPointF(20, 15));
        profile.lineToPoint(QPointF(10, 30));
        cast[QStringLiteral("gPath")] = Dict{{QStringLiteral("path"), platform::archive::encodeBezierPath(profile)}};
    }
    return cast;
}

// Keys a kind writes only when they hold something (texts, links to
// other sprites, an attached action object): given their own values.
void addOptionalKeys(const QString& className, Dict& cast)
{
    const Array sibling{Value(2)};
    if (className == QLatin1String("GVGL2DCounter")) {
        cast[QStringLiteral("stringData")] = platform::archive::archivedDataWithAttributedString(
            ANAttributedString(QStringLiteral("Total [3.1] units")));
        cast[QStringLiteral("parameterSpriteHierarchicalIndex")] = sibling;
    }
    if (className == QLatin1String("GVGLCamera") || className == QLatin1String("GVGLLight")) {
        cast[QStringLiteral("eyeSpriteHierarchicalIndex")] = sibling;
        cast[QStringLiteral("targetSpriteHierarchicalIndex")] = Array{Value(4)};
    }
    if (className == QLatin1String("GVGLScript"))
        cast[QStringLiteral("gLinkedSpriteToGoHierarchicalIndex")] = sibling;
    if (className == QLatin1String("GVGLPath")) {
        auto node = [](double x, double y, double length) {
            auto point = [](double px, double py) {
                return Dict{{QStringLiteral("x"), px}, {QStringLiteral("y"), py}, {QStringLiteral("z"), 0.0}};
            };
            return Dict{{QStringLiteral("po"), point(x, y)}, {QStringLiteral("c1"), point(x - 5, y)},
                        {QStringLiteral("c2"), point(x + 5, y)}, {QStringLiteral("an"), 0.0},
                        {QStringLiteral("le"), length}};
        };
        // Ends where it starts, as a closed path does.
        cast[QStringLiteral("mPathsArray")] = Array{Array{node(0, 0, 0), node(30, 10, 31.6), node(0, 0, 31.6)}};
    }
    if (className == QLatin1String("GVGLCube")) {
        cast[QStringLiteral("linkedPosSpriteHierarchicalIndex")] = sibling;
        cast[QStringLiteral("scriptCastDict")] = Dict{{QStringLiteral("className"), QStringLiteral("GVGLScript")},
                                                      {QStringLiteral("gEvent"), 2}};
    }
}

// Keys an undo dictionary carries (every asked key the document holds
// is copied) that restoring it does not set: the box is the sprite's
// channels 6 and 7, a model's factors come with its surfaces, the bars'
// kind with the chart, the fall-off with the light's channels, and the
// text of a 2D text comes back from its RTFD form "textData".
const std::map<QString, QStringList> kNotRestored{
    {QStringLiteral("GVGL2DCounter"), {QStringLiteral("mScrollingFrameString")}},
    {QStringLiteral("GVGLText"), {QStringLiteral("mScrollingFrameString"), QStringLiteral("stringData")}},
    {QStringLiteral("GVGL3DS"),
     {QStringLiteral("gScaleFactorX"), QStringLiteral("gScaleFactorY"), QStringLiteral("gScaleFactorZ"),
      QStringLiteral("gShiftFactorX"), QStringLiteral("gShiftFactorY"), QStringLiteral("gShiftFactorZ")}},
    {QStringLiteral("GVGLChart"), {QStringLiteral("gObjectsKind")}},
    {QStringLiteral("GVGLLight"),
     {QStringLiteral("decayConstant"), QStringLiteral("decayLinear"), QStringLiteral("decayQuadratic")}},
};

Dict without(Dict d, const QString& className)
{
    auto it = kNotRestored.find(className);
    if (it != kNotRestored.end())
        for (const QString& key : it->second)
            d.erase(key);
    return d;
}

// Keys the undo system asks for that a document does not hold.
const char* const kUndoOnlyKeys[] = {"textData", "mVBOs", "linkedPosSpriteHierarchicalIndex", "scriptCastDict",
                                     "parameterSpriteHierarchicalIndex", "eyeSpriteHierarchicalIndex",
                                     "targetSpriteHierarchicalIndex"};

QStringList keysOf(const Dict& d)
{
    QStringList keys;
    for (const auto& [k, v] : d)
        keys << k;
    return keys;
}

// The fixture names the program's resources folder by a placeholder, so
// that it holds wherever the tree is checked out.
const QString kResourcesPlaceholder = QStringLiteral("@RESOURCES@");

Value replacingPrefix(const Value& v, const QString& from, const QString& to)
{
    switch (v.type()) {
    case Value::Type::String: {
        const QString s = v.toString();
        return s.startsWith(from) ? Value(to + s.mid(from.size())) : v;
    }
    case Value::Type::Array: {
        Array a;
        for (const Value& item : v.toArray())
            a.push_back(replacingPrefix(item, from, to));
        return Value(a);
    }
    case Value::Type::Dict: {
        Dict d;
        for (const auto& [k, item] : v.toDict())
            d[k] = replacingPrefix(item, from, to);
        return Value(d);
    }
    default:
        return v;
    }
}

// As text, so that a failure shows the lines that differ.
std::string xml(const Value& v)
{
    return platform::plist::toXml(v).toStdString();
}

class CastKeysRoundTripTest : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        RegisterObjectCastClasses();
        RegisterPathCastClasses();
        RegisterStageCastClasses();
    }

    // The document is a file in its folder, so that the media it names
    // (a sound, a model) are found beside it.
    bool openFromFile(const Array& items)
    {
        if (!QFile::exists(mFolder + QStringLiteral("/tone.wav"))
            && !QFile::copy(mediatest::shortWav(), mFolder + QStringLiteral("/tone.wav")))
            return false;
        if (!meshtest::Write3DSFile(mFolder + QStringLiteral("/model.3ds"),
                                    {meshtest::Quad3DS("Front", -1, 1, -1, 1), meshtest::Quad3DS("Back", -1, 1, -1, 1, -1)},
                                    {}))
            return false;
        if (!platform::plist::writeFile(mFile, Value(documentOf(items))))
            return false;
        mMain->SetDocumentState(mFile, true);
        return mDoc->OpenFile(mFile, nullptr);
    }

    // The cast of the sprite of that name (a sprite whose cast could not
    // be made is not in the tree).
    GVGLObject* castNamed(const QString& name) const
    {
        GVTreeNode* root = mSprites->mRootNode();
        for (int i = 0; root && i < root->numberOfChildren(); ++i) {
            GVSprite* s = root->childAtIndex(i)->mSpriteOfItem();
            if (s && s->name() == name)
                return s->mCastOfSprite();
        }
        return nullptr;
    }

    // Links are made once the whole tree is there.
    void linkAll()
    {
        for (const auto& k : kKinds)
            if (GVGLObject* a = castNamed(QStringLiteral("A ") + QString::fromLatin1(k.className)))
                a->LinkMeToSprites();
    }

    // Opens one sprite per kind from inputs, then one default sprite per
    // kind, and answers, per class, what each writes: its dictionary, its
    // undo dictionary of every key, and the default cast's dictionary.
    Dict measure(const Dict& inputs)
    {
        Array items;
        for (const auto& k : kKinds) {
            const QString name = QString::fromLatin1(k.className);
            items.push_back(kindItem(QStringLiteral("A ") + name, k.kind, platform::dictGet(inputs, name).toDict()));
        }
        for (const auto& k : kKinds) {
            const QString name = QString::fromLatin1(k.className);
            items.push_back(kindItem(QStringLiteral("B ") + name, k.kind, madeWith(name, mFolder)));
        }
        EXPECT_TRUE(openFromFile(items));
        linkAll();
        Dict out;
        for (const auto& k : kKinds) {
            const QString name = QString::fromLatin1(k.className);
            GVGLObject* a = castNamed(QStringLiteral("A ") + name);
            GVGLObject* b = castNamed(QStringLiteral("B ") + name);
            EXPECT_NE(a, nullptr) << k.className;
            EXPECT_NE(b, nullptr) << k.className;
            if (!a || !b)
                continue;
            const Dict written = a->GetCastDict();
            QStringList keys = keysOf(written);
            for (const char* extra : kUndoOnlyKeys)
                if (!keys.contains(QLatin1String(extra)))
                    keys << QString::fromLatin1(extra);
            const Dict undo = a->GetUndoCastDictWithKeys(keys);
            out[name] = Dict{{QStringLiteral("written"), written},
                             {QStringLiteral("undo"), undo},
                             {QStringLiteral("defaultWritten"), b->GetCastDict()}};
            // The undo dictionary brings a default cast to the same state.
            b->SetUndoCastDictWithDict(undo);
            const Dict restored = b->GetUndoCastDictWithKeys(keys);
            EXPECT_EQ(xml(Value(without(restored, name))), xml(Value(without(undo, name)))) << k.className;
        }
        return out;
    }
};

// The input of a kind: its defaults moved off, with its optional keys.
Dict inputOf(const QString& name, const Dict& defaults)
{
    Dict input = movedOff(QString(), defaults).toDict();
    // A model's surfaces hold its geometry with their counts.
    if (name == QLatin1String("GVGL3DS"))
        input[QStringLiteral("mSurfacesArray")] = platform::dictGet(defaults, QStringLiteral("mSurfacesArray"));
    addOptionalKeys(name, input);
    return input;
}

// The fixture keeps of an undo dictionary what differs from the cast
// dictionary ("undoChanged", with the keys it adds) and the written keys
// it leaves out ("undoLeftOut").
Dict undoAgainst(const Dict& undo, const Dict& written)
{
    Dict changed;
    Array leftOut;
    for (const auto& [key, value] : undo) {
        auto it = written.find(key);
        if (it == written.end() || xml(it->second) != xml(value))
            changed[key] = value;
    }
    for (const auto& [key, value] : written)
        if (!undo.count(key))
            leftOut.push_back(Value(key));
    return Dict{{QStringLiteral("undoChanged"), changed}, {QStringLiteral("undoLeftOut"), leftOut}};
}

Dict undoFrom(const Dict& entry)
{
    Dict undo = platform::dictGet(entry, QStringLiteral("written")).toDict();
    for (const Value& key : platform::dictGet(entry, QStringLiteral("undoLeftOut")).toArray())
        undo.erase(key.toString());
    for (const auto& [key, value] : platform::dictGet(entry, QStringLiteral("undoChanged")).toDict())
        undo[key] = value;
    return undo;
}

TEST_F(CastKeysRoundTripTest, EveryKindWritesReadsAndRestoresItsKeysAsBefore)
{
    if (const char* writeTo = std::getenv("ANIMORA_WRITE_CAST_KEYS")) {
        Array items;
        for (const auto& k : kKinds) {
            const QString name = QString::fromLatin1(k.className);
            items.push_back(kindItem(name, k.kind, madeWith(name, mFolder)));
        }
        ASSERT_TRUE(openFromFile(items));
        Dict inputs;
        for (const auto& k : kKinds) {
            const QString name = QString::fromLatin1(k.className);
            GVGLObject* cast = castNamed(name);
            ASSERT_NE(cast, nullptr) << k.className;
            inputs[name] = inputOf(name, cast->GetCastDict());
        }
        Dict fixture;
        for (const auto& [name, v] : measure(inputs)) {
            const Dict& entry = v.toDict();
            Dict kept = undoAgainst(platform::dictGet(entry, QStringLiteral("undo")).toDict(),
                                    platform::dictGet(entry, QStringLiteral("written")).toDict());
            kept[QStringLiteral("written")] = platform::dictGet(entry, QStringLiteral("written"));
            kept[QStringLiteral("defaultWritten")] = platform::dictGet(entry, QStringLiteral("defaultWritten"));
            fixture[name] = kept;
        }
        ASSERT_TRUE(platform::plist::writeFile(
            QString::fromLocal8Bit(writeTo),
            replacingPrefix(Value(fixture), platform::resourcesPath(), kResourcesPlaceholder)));
        return;
    }

    const std::optional<Value> stored = platform::plist::readFile(fixturePath());
    ASSERT_TRUE(stored && stored->isDict());
    const std::optional<Value> expected = replacingPrefix(*stored, kResourcesPlaceholder, platform::resourcesPath());
    Dict inputs;
    for (const auto& [name, entry] : expected->toDict())
        inputs[name] = inputOf(name, platform::dictGet(entry.toDict(), QStringLiteral("defaultWritten")).toDict());
    const Dict measured = measure(inputs);
    ASSERT_EQ(measured.size(), std::size(kKinds));
    for (const auto& [name, entry] : measured) {
        SCOPED_TRACE(name.toStdString());
        const Dict& want = platform::dictGet(expected->toDict(), name).toDict();
        for (const char* part : {"written", "defaultWritten"}) {
            SCOPED_TRACE(part);
            EXPECT_EQ(xml(platform::dictGet(entry.toDict(), QString::fromLatin1(part))),
                      xml(platform::dictGet(want, QString::fromLatin1(part))));
        }
        EXPECT_EQ(xml(platform::dictGet(entry.toDict(), QStringLiteral("undo"))), xml(Value(undoFrom(want))));
    }

    // A document saved and opened again: every cast writes what it wrote.
    mDoc->setFrameImageSource([] { return QImage(); });
    ASSERT_TRUE(mDoc->SaveFileTo(mFile));
    ASSERT_TRUE(mDoc->OpenFile(mFile, nullptr));
    linkAll();
    for (const auto& k : kKinds) {
        SCOPED_TRACE(k.className);
        GVGLObject* cast = castNamed(QStringLiteral("A ") + QString::fromLatin1(k.className));
        ASSERT_NE(cast, nullptr);
        const Dict& want = platform::dictGet(measured, QString::fromLatin1(k.className)).toDict();
        EXPECT_EQ(xml(cast->GetCastDict()), xml(platform::dictGet(want, QStringLiteral("written"))));
    }
}

} // namespace
