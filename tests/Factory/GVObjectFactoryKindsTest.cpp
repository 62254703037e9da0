// The factory's commands of every kind: their item dictionaries against a
// golden property list, their insertion through a real timeline (sprite,
// cast class, channel values, undo), the path's travel keys, the item
// names, the text objects, and the document controller's forwarding.
#include "Classes/Factory/GVObjectFactory.h"
#include "tests/Factory/FactoryTestSupport.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Factory/AN2DTextEditorSink.h"
#include "Classes/Inspector/GVBeziers.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/PropertyList.h"
#include "Platform/Text/ANAttributedString.h"
#include "Platform/UI/UiServices.h"
#include "Platform/UndoManager.h"
#include "tests/Document/TestDocumentHost.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

// Both the optional rewrite and the comparison in EveryCommandBuildsItsGoldenDictionary go through
// this one path, so a regenerated file is the one read back in the same run.
QString goldenFile()
{
    return testsupport::fixturesPath() + QStringLiteral("/factory/NewObjectItems.plist");
}

// Takes the place of the text editor window. It answers null, so a command that goes through it
// has no item to hand back, and a test looks at the recorded calls instead of the tree.
class RecordingEditor : public AN2DTextEditorSink {
public:
    GVTreeNode* Open2DTextEditorWindowWithCast(GVGLObject* cast, int spriteKind) override
    {
        opened.emplace_back(cast, spriteKind);
        return nullptr;
    }
    std::vector<std::pair<GVGLObject*, int>> opened;
};

class FactoryKindsTest : public factorytest::FactoryTimelineTest {
protected:
    // Every command's dictionary under its name, as at frame 0 with the
    // duration 800.
    Dict allItemDicts() const
    {
        Dict all;
        // The names are the keys of the golden property list, so renaming one here makes the
        // lookup against the stored file fail until that file is written again. The numbers are
        // the tags handed to MakeKindDict.
        const std::pair<const char*, int> kinds[] = {
            {"NewRectangle", 4002}, {"NewCube", 4003},  {"NewSphere", 4004},    {"NewCylinder", 4005},
            {"NewCake", 4006},      {"NewTube", 4007},  {"NewCone", 4008},      {"NewTorus", 4013},
            {"NewDisk", 4014},      {"NewStar", 4018},  {"NewCamera", 4026},    {"New2DCounter", 4027},
            {"NewLight", 4028},     {"NewPath", 4029},
        };
        for (const auto& [name, tag] : kinds)
            all[QString::fromLatin1(name)] = mFactory->MakeKindDict(tag);
        // Tag 0 lies outside the presets on purpose: it shows what a script gets when no preset
        // applies. Each tag has its own key, such as "NewScript:4021", so one preset cannot
        // overwrite another in the dictionary.
        for (int tag : {0, 4020, 4021, 4022, 4023, 4024})
            all[QStringLiteral("NewScript:%1").arg(tag)] = mFactory->MakeScriptDict(tag);
        all[QStringLiteral("MakeGroupDict")] = mFactory->MakeGroupDict();
        all[QStringLiteral("CreateNewTextWithData")] =
            mFactory->MakeTextDict(QByteArray("{\\rtf1 Title}"), QStringLiteral("Title"), QRectF(10, 20, 400, 150));
        all[QStringLiteral("New3DTextWithAttributedString")] =
            mFactory->Make3DTextDict(platform::ANAttributedString(QStringLiteral("Hello\nWorld")));
        return all;
    }

};

} // namespace

TEST_F(FactoryKindsTest, EveryCommandBuildsItsGoldenDictionary)
{
    const Dict actual = allItemDicts();
    // With the variable set, the golden file is replaced by the present output and then read back,
    // so the comparison below shows only that the dictionaries survive a property list round trip.
    // What changed has to be read from the difference in the fixture file itself.
    if (qEnvironmentVariableIsSet("ANIMORA_WRITE_GOLDEN")) {
        QDir().mkpath(QFileInfo(goldenFile()).absolutePath());
        ASSERT_TRUE(platform::plist::writeFile(goldenFile(), Value(actual)));
    }
    QString error;
    const std::optional<Value> golden = platform::plist::readFile(goldenFile(), &error);
    ASSERT_TRUE(golden.has_value()) << error.toStdString();
    ASSERT_TRUE(golden->isDict());
    const Dict& expected = golden->toDict();
    // The loop below walks the expected entries and so finds a command that has disappeared. A
    // command that was added here but is not in the golden file shows up only in this comparison
    // of sizes.
    EXPECT_EQ(expected.size(), actual.size());
    for (const auto& [command, item] : expected) {
        const auto found = actual.find(command);
        // This has to be an ASSERT, because the next line dereferences the iterator.
        ASSERT_NE(found, actual.end()) << command.toStdString();
        EXPECT_EQ(found->second, item) << command.toStdString() << "\n"
                                       << platform::plist::toXml(found->second).toStdString();
    }
    // The channel values are 32-bit floats and every channel key is one the
    // sprite knows; a misspelt key would silently start at 0.
    for (const auto& [command, item] : actual)
        for (const auto& [key, value] : item["spriteDict"]["gTimeDict"].toDict()) {
            EXPECT_TRUE(value.isReal()) << command.toStdString() << " " << key.toStdString();
            EXPECT_GE(mUtil->TimeIndexFromKey(key), 0) << command.toStdString() << " " << key.toStdString();
        }
    // A tag outside the presets: the common values and no event.
    const Value& plain = actual.at("NewScript:0")["spriteDict"]["castDict"];
    EXPECT_TRUE(plain["gEvent"].isNull());
    EXPECT_EQ(plain["gHotKeys"], Value(Array{Value("return")}));
    EXPECT_EQ(actual.at("NewScript:4023")["spriteDict"]["castDict"]["gLink"].toString(),
              QStringLiteral("https://example.com/"));
}

TEST_F(FactoryKindsTest, EveryCommandInsertsItsObjectThroughTheTimelineWithUndo)
{
    using Command = std::function<GVTreeNode*(GVGLManager&)>;
    // The name is the one the new tree item must carry, which is not always the command's: NewCake
    // makes a "Pie" and NewDisk a "Circle". The script row has a null key, which skips the channel
    // check.
    const struct {
        const char* name;
        Command command;
        int kind;
        const char* className;
        const char* key; // a channel the kind sets, and its value
        float value;
    } cases[] = {
        {"Rectangle", &GVGLManager::NewRectangle, 3, "GVGLImage", "kTimeGenSizY", 200},
        {"Cube", &GVGLManager::NewCube, 4, "GVGLCube", "kTimeGenSizZ", 300},
        {"Sphere", &GVGLManager::NewSphere, 2, "GVGLSphere", "kTimeParSphereVAngle", 180},
        {"Cylinder", &GVGLManager::NewCylinder, 5, "GVGLCylinder", "kTimeGenSizZ", 200},
        {"Pie", &GVGLManager::NewCake, 8, "GVGLCake", "kTimeParPieAngle", 270},
        {"Tube", &GVGLManager::NewTube, 6, "GVGLTube", "kTimeParTubeInternalRadius", 120},
        {"Cone", &GVGLManager::NewCone, 9, "GVGLCone", "kTimeParConeStartAngle", 90},
        {"Torus", &GVGLManager::NewTorus, 13, "GVGLTorus", "kTimeParTorusInternalRadius", 30},
        {"Circle", &GVGLManager::NewDisk, 14, "GVGLDisk", "kTimeGenSizX", 300},
        {"Star", &GVGLManager::NewStar, 20, "GVGLStar", "kTimeParStarEmboss", 100},
        {"Counter", &GVGLManager::New2DCounter, 19, "GVGL2DCounter", "kTimeGenSizY", 200},
        {"Camera", &GVGLManager::NewCamera, 18, "GVGLCamera", "kTimeCamEyeZ", 928},
        {"Light", &GVGLManager::NewLight, 21, "GVGLLight", "kTimeLigSouX", -1000},
        {"Path", &GVGLManager::NewPath, 23, "GVGLPath", "kTimePathStripEnd", 100},
        {"Script", [](GVGLManager& d) { return d.NewScript(4021); }, 15, "GVGLScript", nullptr, 0},
        {"New Folder", &GVGLManager::NewGroup, 0, "GVGLGroup", "kTimeGenSizX", 100},
    };
    // The rows of the tree: each item's name and kind, in order.
    const auto rows = [this] {
        // Copies names and kinds instead of keeping node pointers, so a snapshot stays usable
        // after undo has taken the nodes out of the tree.
        std::vector<std::pair<QString, int>> all;
        for (int i = 0; i < root()->numberOfChildren(); ++i)
            all.emplace_back(root()->childAtIndex(i)->name(), root()->childAtIndex(i)->kind());
        return all;
    };
    // The first snapshot is the tree before any command, so states[i] is the tree after cases[i -
    // 1]. Sixteen cases give seventeen snapshots, and the undo and redo loops depend on that shift
    // by one.
    std::vector<std::vector<std::pair<QString, int>>> states{rows()};
    for (const auto& c : cases) {
        // Each command gets a step call of its own. The loops at the end count on exactly one undo
        // for each case, so two commands in one step would put the snapshots out of line.
        GVTreeNode* item = step([&] { return c.command(*mDoc); });
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(item->name(), QString::fromLatin1(c.name));
        EXPECT_EQ(item->kind(), c.kind) << c.name;
        EXPECT_EQ(item->parent(), root()) << c.name;
        GVSprite* sprite = item->mSpriteOfItem();
        ASSERT_NE(sprite, nullptr) << c.name;
        ASSERT_NE(sprite->mCastOfSprite(), nullptr) << c.name;
        EXPECT_EQ(sprite->mCastOfSprite()->className(), QString::fromLatin1(c.className));
        // The width of a sprite's frame is its duration, here the 800 frames a new object gets
        // with the ruler's default units.
        EXPECT_EQ(sprite->frame().width(), 800.0) << c.name;
        if (c.key) {
            EXPECT_FLOAT_EQ(channel(item, c.key), c.value) << c.name << " " << c.key;
        }
        states.push_back(rows());
    }
    EXPECT_EQ(root()->numberOfChildren(), int(std::size(cases)));
    // Each insertion is one undo step, and redo brings the same tree back.
    for (size_t i = states.size() - 1; i > 0; --i) {
        // Going down, i = 16 undoes the folder and must give states[15], and i = 1 undoes the
        // rectangle and must give the starting tree states[0]. The loop stops before i reaches 0,
        // which has no earlier state.
        ASSERT_TRUE(um->canUndo());
        um->undo();
        EXPECT_EQ(rows(), states[i - 1]) << cases[i - 1].name;
    }
    for (size_t i = 1; i < states.size(); ++i) {
        um->redo();
        EXPECT_EQ(rows(), states[i]) << cases[i - 1].name;
    }
}

TEST_F(FactoryKindsTest, StartFollowsTheClockAndDurationTheRulerUnits)
{
    // The playback time is set before the command runs because the new sprite takes its start from
    // it: time 100 gives a frame that begins at x = 100.
    mClock.setMPlayBackTime(100);
    GVTreeNode* path = step([&] { return mDoc->NewPath(); });
    ASSERT_NE(path, nullptr);
    GVSprite* sprite = path->mSpriteOfItem();
    EXPECT_EQ(sprite->frame().x(), 100.0);
    EXPECT_EQ(sprite->frame().width(), 800.0);
    // The object travels the path from the first to the last frame.
    ANSpriteAnimation* params = sprite->mParams();
    // Key times are read on the document's clock: the sprite starts at 100 and lasts 800, so its
    // two keys stand at 100 and 900.
    EXPECT_EQ(params->GetGlobalTimeFromKeyFrameIndex(0, 69), 100);
    EXPECT_EQ(params->GetGlobalTimeFromKeyFrameIndex(1, 69), 900);
    EXPECT_FLOAT_EQ(params->GetAnimatedParameter(69, 0), 0.0f);
    // The time passed here counts from the sprite's start, not from the document's. At 400 of 800
    // frames the value is half of 100. If 400 were a document time, the sprite would be only 300
    // frames in and a straight run would give 37.5.
    EXPECT_FLOAT_EQ(params->GetAnimatedParameter(69, 400), 50.0f);
    EXPECT_FLOAT_EQ(params->GetAnimatedParameter(69, 800), 100.0f);
    // Other kinds get no keys.
    GVTreeNode* cube = step([&] { return mDoc->NewCube(); });
    ASSERT_NE(cube, nullptr);
    // The answer -1 means there is no such key, so the cube has none on the channel that the path
    // animates.
    EXPECT_EQ(cube->mSpriteOfItem()->mParams()->GetGlobalTimeFromKeyFrameIndex(0, 69), -1);

    // With the ruler in seconds a new object lasts 720 frames.
    mClock.setMPlayBackTime(0);
    mSprites->SetSpriteRulerUnits(GVSprites::kRulerSeconds);
    GVTreeNode* inSeconds = step([&] { return mDoc->NewCube(); });
    // The units go back to 0 before any check can end the test, and the last cube below needs them
    // there to get 800 frames again.
    mSprites->SetSpriteRulerUnits(0);
    ASSERT_NE(inSeconds, nullptr);
    EXPECT_EQ(inSeconds->mSpriteOfItem()->frame().width(), 720.0);
    EXPECT_EQ(inSeconds->mSpriteOfItem()->frame().x(), 0.0);
    GVTreeNode* inTicks = step([&] { return mDoc->NewCube(); });
    EXPECT_EQ(inTicks->mSpriteOfItem()->frame().width(), 800.0);
}

TEST(MakeSpriteName, CutsFirstThenTurnsLineBreaksIntoSpaces)
{
    // The lengths sit around the limit of 32 characters. 40 is plainly over it, 30 plus a CR and
    // LF is exactly 32 and keeps both as spaces, and 31 plus the same two is one too many and
    // loses the LF.
    const QString letters40(40, QChar(u'x'));
    const QString letters30(30, QChar(u'y'));
    const QString letters31(31, QChar(u'z'));
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {letters40, letters40.left(32)},
        {QStringLiteral("a\r\vb"), QStringLiteral("a b")},
        {QStringLiteral("a\t\vb"), QStringLiteral("a b")},
        {QStringLiteral("a\n\vb"), QStringLiteral("a b")},
        {QStringLiteral("a\tb"), QStringLiteral("a\tb")},
        {QStringLiteral("a\vb"), QStringLiteral("a\vb")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a  b")},
        {letters30 + QStringLiteral("\r\n"), letters30 + QStringLiteral("  ")},
        // 33 characters: the cut keeps the CR, which becomes one space.
        {letters31 + QStringLiteral("\r\n"), letters31 + QStringLiteral(" ")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GVGLManager::MakeSpriteName(c.in), c.out) << c.in.toStdString();
}

TEST_F(FactoryKindsTest, TextObjectsTakeTheirSizeAndName)
{
    const QByteArray rtf = platform::ANAttributedString(QStringLiteral("Hi")).RTFDFromRange({0, 2});
    GVTreeNode* text = step([&] {
        return mDoc->CreateNewTextWithData(rtf, QStringLiteral("A long title that goes on and on and on"),
                                           QRectF(0, 0, 400, 150));
    });
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->kind(), 12);
    // These are the first 32 characters of the title. The insertion cuts a long name the same way
    // as the MakeSpriteName cases above.
    EXPECT_EQ(text->name(), QStringLiteral("A long title that goes on and on"));
    EXPECT_EQ(text->mSpriteOfItem()->mCastOfSprite()->className(), QStringLiteral("GVGLText"));
    EXPECT_FLOAT_EQ(channel(text, "kTimeGenSizX"), 400.0f);
    EXPECT_FLOAT_EQ(channel(text, "kTimeGenSizY"), 150.0f);
    EXPECT_FLOAT_EQ(channel(text, "kTimeGenSizZ"), 0.0f);
    const Dict dict = mFactory->MakeTextDict(rtf, QStringLiteral("t"), QRectF(0, 0, 400, 150));
    EXPECT_EQ(dict.at("spriteDict")["castDict"]["mScrollingFrameString"].toString(),
              QStringLiteral("{{0, 0}, {400, 150}}"));

    platform::ANAttributedString hello(QStringLiteral("Hello\nWorld"));
    // Only "Hello" is red. The colour read back at index 0 below therefore shows that attributes
    // of a part of the text survive storing, not just its characters.
    hello.setForegroundColor(Qt::red, {0, 5});
    GVTreeNode* solid = step([&] { return mDoc->New3DTextWithAttributedString(hello); });
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->kind(), 10);
    // The line break in the text has become a space in the item's name, while the stored text read
    // back below still equals the original string.
    EXPECT_EQ(solid->name(), QStringLiteral("Hello World"));
    EXPECT_EQ(solid->mSpriteOfItem()->mCastOfSprite()->className(), QStringLiteral("GVGL3DText"));
    // A new 3D text sizes itself from its glyphs; it starts from 600 x 300 x 50.
    EXPECT_FLOAT_EQ(mFactory->Make3DTextDict(hello).at("spriteDict")["gTimeDict"]["kTimeGenSizX"].floatValue(), 600.0f);
    // The stored text keeps its attributes.
    const QByteArray stored = mFactory->Make3DTextDict(hello).at("spriteDict")["castDict"]["g3DStringData"].toData();
    const auto back = platform::ANAttributedString::initWithRTFD(stored);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->string(), hello.string());
    EXPECT_EQ(back->attributesAtIndex(0).foregroundColor, std::optional<QColor>(QColor(Qt::red)));

    // The plain text helper: Helvetica 42 points, grey, over the whole text.
    const platform::ANAttributedString plain = GVGLManager::GetAttributedString(QStringLiteral("Label"));
    EXPECT_EQ(plain.string(), QStringLiteral("Label"));
    // A single run means the look covers the whole text, and index 4 below is the last letter of
    // "Label".
    ASSERT_EQ(plain.runs().size(), 1u);
    const platform::TextAttributes& look = plain.attributesAtIndex(4);
    ASSERT_TRUE(look.font.has_value());
    EXPECT_EQ(look.font->family, QStringLiteral("Helvetica"));
    EXPECT_EQ(look.font->pointSize, 42.0);
    ASSERT_TRUE(look.foregroundColor.has_value());
    EXPECT_EQ(look.foregroundColor->red(), look.foregroundColor->blue());
    EXPECT_NEAR(look.foregroundColor->redF(), 0.5, 0.01);

    // The counter starts with the resource text.
    const auto counter = platform::ANAttributedString::initWithRTFD(GVObjectFactory::CounterTextData());
    ASSERT_TRUE(counter.has_value());
    EXPECT_EQ(counter->string(), QStringLiteral("0"));

    // Only the two commands run through step have added items. The direct calls of MakeTextDict
    // and Make3DTextDict build dictionaries and insert nothing, so a single undo takes away the 3D
    // text and leaves the first text.
    EXPECT_EQ(root()->numberOfChildren(), 2);
    um->undo();
    EXPECT_EQ(root()->numberOfChildren(), 1);
}

TEST_F(FactoryKindsTest, TheTextEditorOpensForTextsAndLetteringOnlyBeeps)
{
    // The object is not passed to anything: constructing it is enough for the beeps of the
    // commands below to be counted in it, so it has to exist before they run.
    platform::ScriptedUiServices ui;
    RecordingEditor editor;
    // The editor is a local of this test while the factory belongs to the fixture and outlives it.
    // The later setTextEditor(nullptr) also keeps the factory from holding a dangling pointer.
    mFactory->setTextEditor(&editor);
    EXPECT_EQ(mDoc->New2DText(), nullptr);
    ASSERT_EQ(editor.opened.size(), 1u);
    // The null cast means there is no existing text to edit, and 12 is the kind that a finished 2D
    // text item has in the tree.
    EXPECT_EQ(editor.opened[0], std::make_pair(static_cast<GVGLObject*>(nullptr), 12));

    // Without the editor window only the refusal of lettering remains.
    mFactory->setTextEditor(nullptr);
    EXPECT_EQ(mDoc->NewLettering(), nullptr);
    EXPECT_EQ(ui.beeps, 1);
    mDoc->Edit2DTextLettering(nullptr);
    EXPECT_EQ(ui.beeps, 2);
    // With no editor the command quietly returns null. The beep count stays at 2, so the beeps
    // come from the lettering commands alone.
    EXPECT_EQ(mDoc->New2DText(), nullptr);
    EXPECT_EQ(ui.beeps, 2);
    EXPECT_EQ(root()->numberOfChildren(), 0);
}

TEST_F(FactoryKindsTest, WithoutAFactoryOrATimelineNothingIsMade)
{
    // Two separate gaps are covered: a manager that has no factory to forward to, and a factory
    // that has no timeline to insert into. Either way the commands must return null instead of
    // following a null pointer.
    GVGLManager bare(nullptr);
    EXPECT_EQ(bare.NewCube(), nullptr);
    EXPECT_EQ(bare.NewPath(), nullptr);
    EXPECT_EQ(bare.NewScript(4020), nullptr);
    GVObjectFactory orphan;
    EXPECT_EQ(orphan.NewPath(), nullptr);
    EXPECT_EQ(orphan.NewLight(), nullptr);
    EXPECT_EQ(root()->numberOfChildren(), 0);
}
