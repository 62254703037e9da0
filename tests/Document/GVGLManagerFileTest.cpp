// The document file: round trip, refusals, defaults, hostile files, the
// version state, the loading state and the Quick Look entry.
#include "tests/Document/GVGLManagerTestSupport.h"

#include "Classes/Document/GVSprite.h"

#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/UndoManager.h"
#include "Classes/Document/ANUndo.h"

#include <QBuffer>
#include <QImageReader>

#include <plist/plist.h>

#include <cstring>
#include <map>

#include <sys/resource.h>

using namespace doctest;

namespace {

// The file parsed independently of the project's reader.
struct CPlist {
    explicit CPlist(const QByteArray& xml)
    {
        plist_from_xml(xml.constData(), static_cast<uint32_t>(xml.size()), &root);
    }
    ~CPlist()
    {
        if (root)
            plist_free(root);
    }
    plist_t item(const char* key) const { return root ? plist_dict_get_item(root, key) : nullptr; }
    plist_type type(const char* key) const { return item(key) ? plist_get_node_type(item(key)) : PLIST_NONE; }
    QString string(const char* key) const
    {
        char* s = nullptr;
        if (type(key) == PLIST_STRING)
            plist_get_string_val(item(key), &s);
        QString out = QString::fromUtf8(s ? s : "");
        free(s);
        return out;
    }
    int64_t integer(const char* key) const
    {
        uint64_t v = 0;
        if (type(key) == PLIST_UINT)
            plist_get_uint_val(item(key), &v);
        return static_cast<int64_t>(v);
    }
    plist_t root = nullptr;
};

// Compression tag of the first directory of a little- or big-endian TIFF.
int tiffCompression(const QByteArray& tiff)
{
    if (tiff.size() < 8)
        return -1;
    const bool le = tiff.startsWith("II");
    auto u16 = [&](int at) {
        const auto* p = reinterpret_cast<const uint8_t*>(tiff.constData() + at);
        return le ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1];
    };
    auto u32 = [&](int at) {
        return le ? uint32_t(u16(at)) | (uint32_t(u16(at + 2)) << 16) : (uint32_t(u16(at)) << 16) | uint32_t(u16(at + 2));
    };
    const int ifd = static_cast<int>(u32(4));
    if (ifd + 2 > tiff.size())
        return -1;
    const int count = u16(ifd);
    for (int i = 0; i < count && ifd + 2 + i * 12 + 12 <= tiff.size(); ++i) {
        const int entry = ifd + 2 + i * 12;
        if (u16(entry) == 259)
            return u16(entry + 8);
    }
    return -1;
}

QByteArray xmlOf(const Value& v)
{
    return platform::plist::toXml(v);
}

} // namespace

class GVGLManagerFileTest : public DocFixture {
protected:
    // A live document with settings away from every default.
    void makeRichDocument()
    {
        openDocumentState();
        ASSERT_TRUE(mSprites->LoadSpritesDict(rootWith({spriteItem("Alpha"), spriteItem("Beta", 10, 50)})));
        mDoc->setMEndTime(1234);
        mDoc->setMPlayInLoop(false);
        mDoc->setMAllowInteractivity(true);
        mDoc->setMStageTVOn(true);
        mDoc->setMStageTVSize(QSizeF(300, 200));
        mDoc->SetStageWindowSize(QSizeF(800, 450));
        mDoc->setMAnwAutoPlay(true);
        mDoc->setMAnwCanStop(false);
        mLights->SetStaticLightsFromDocumentFile({Dict{{QStringLiteral("lightKind"), Value(2)}}});
        mLights->SetColorGlobalAmbient(QStringLiteral("{{0.5, 0.4}, {0.3, 1}}"));
        mBackground->SetBackgroundWithDict(Dict{{QStringLiteral("mColorUnique"), Value("{{1, 0}, {0, 1}}")}}, mDoc.get());
        mMain->Set4ViewsDicts({Dict{{QStringLiteral("mGridOn"), Value(1)}}, Dict(), Dict(), Dict()});
    }
};

TEST_F(GVGLManagerFileTest, SaveWritesEveryKeyOfTheDocumentAndOpenRestoresThem)
{
    makeRichDocument();
    mPrefs->mPrefDict()[QStringLiteral("expSaveQuickLookPreview")] = true;
    QImage frame(640, 360, QImage::Format_ARGB32);
    frame.fill(Qt::red);
    mDoc->setFrameImageSource([frame] { return frame; });
    ASSERT_TRUE(mDoc->SaveFileTo(mFile));

    const CPlist file(testsupport::readFile(mFile));
    ASSERT_NE(file.root, nullptr);
    const struct {
        const char* key;
        plist_type type;
    } table[] = {
        {"metadata", PLIST_DICT},          {"quickLookDict", PLIST_DICT},        {"glViewSize", PLIST_STRING},
        {"mStageTVSafeAreaOn", PLIST_BOOLEAN}, {"mStageTVSafeAreaSize", PLIST_STRING}, {"mAnwDict", PLIST_DICT},
        {"gColorGlobalAmbientStr", PLIST_STRING}, {"gStaticLights", PLIST_ARRAY}, {"gBackground", PLIST_DATA},
        {"spritesDict", PLIST_DATA},       {"g4Views", PLIST_UINT},              {"m4ViewsDicts", PLIST_ARRAY},
        {"gEndTime", PLIST_UINT},          {"gPlayInLoop", PLIST_UINT},          {"gAllowInteractivity", PLIST_UINT},
        {"fileVersion", PLIST_UINT},
    };
    for (const auto& row : table)
        EXPECT_EQ(file.type(row.key), row.type) << row.key;
    // No camera array without the stage view or a document that had one.
    EXPECT_EQ(file.type("mCameras"), PLIST_NONE);
    EXPECT_EQ(plist_dict_get_size(file.root), std::size(table));
    EXPECT_EQ(file.string("glViewSize"), QStringLiteral("{800, 450}"));
    EXPECT_EQ(file.string("mStageTVSafeAreaSize"), QStringLiteral("{300, 200}"));
    EXPECT_EQ(file.integer("gEndTime"), 1234);
    EXPECT_EQ(file.integer("gPlayInLoop"), 0);
    EXPECT_EQ(file.integer("gAllowInteractivity"), 1);
    EXPECT_EQ(file.integer("fileVersion"), 190000);
    EXPECT_EQ(plist_array_get_size(file.item("m4ViewsDicts")), 4u);
    EXPECT_EQ(plist_dict_get_size(file.item("mAnwDict")), 6u);

    // Metadata: file facts and the sprite names.
    const Value doc = *platform::plist::readFile(mFile);
    const Value& metadata = doc["metadata"];
    EXPECT_EQ(metadata["creator"].toString(), QStringLiteral("ANRO"));
    EXPECT_EQ(metadata["fileVersion"].intValue(), 190000);
    EXPECT_FLOAT_EQ(metadata["durationSeconds"].floatValue(), 1234.0f / 60.0f);
    EXPECT_EQ(metadata["pixelWidth"].floatValue(), 800.0f);
    EXPECT_EQ(metadata["spritenames"], Value(QStringList{"Alpha", "Beta"}));
    // Quick Look: LZW TIFFs, the thumbnail within 512 x 512.
    const Value& ql = doc["quickLookDict"];
    EXPECT_EQ(ql["quickLookVersion"].intValue(), 1);
    EXPECT_EQ(tiffCompression(ql["quickLookPreview"].toData()), 5);
    EXPECT_EQ(tiffCompression(ql["quickLookThumbnail"].toData()), 5);
    QImage thumb = QImage::fromData(ql["quickLookThumbnail"].toData());
    EXPECT_EQ(thumb.size(), QSize(512, 512));
    EXPECT_EQ(QImage::fromData(ql["quickLookPreview"].toData()).size(), QSize(640, 360));

    // Change everything, then open the file again.
    mDoc->setMEndTime(5);
    mDoc->setMPlayInLoop(true);
    mDoc->setMAllowInteractivity(false);
    mDoc->setMStageTVOn(false);
    mDoc->setMAnwAutoPlay(false);
    mLights->ReleaseAllStaticLights();
    mBackground->EmptyBackground();
    mMain->Set4ViewsDicts({});
    ASSERT_TRUE(mDoc->OpenFile(mFile, nullptr));
    EXPECT_TRUE(mMain->alerts.empty());
    EXPECT_EQ(mDoc->mEndTime(), 1234);
    EXPECT_FALSE(mDoc->mPlayInLoop());
    EXPECT_TRUE(mDoc->mAllowInteractivity());
    EXPECT_TRUE(mDoc->mStageTVOn());
    EXPECT_EQ(mDoc->mStageTVSize(), QSizeF(300, 200));
    EXPECT_EQ(mDoc->mDocStageSize(), QSizeF(800, 450));
    EXPECT_TRUE(mDoc->mAnwAutoPlay());
    EXPECT_FALSE(mDoc->mAnwCanStop());
    EXPECT_EQ(mLights->GetStaticLights().size(), 1u);
    EXPECT_EQ(mLights->GetColorGlobalAmbient(), QStringLiteral("{{0.5, 0.4}, {0.3, 1}}"));
    EXPECT_EQ(platform::dictGet(mBackground->GetCastDict(), QStringLiteral("mColorUnique")).toString(),
              QStringLiteral("{{1, 0}, {0, 1}}"));
    ASSERT_EQ(mMain->Get4ViewsDicts().size(), 4u);
    EXPECT_EQ(mMain->Get4ViewsDicts()[0]["mGridOn"].intValue(), 1);
    EXPECT_EQ(treeNames(), (QStringList{"Alpha", "Beta"}));
    EXPECT_TRUE(mInspector->showTVSafeArea());
    EXPECT_EQ(mDoc->gCurrentFileVersion(), 190000);
}

TEST_F(GVGLManagerFileTest, UserMetadataIsWrittenOnlyWhenThePreferenceSaysSo)
{
    makeRichDocument();
    mDoc->SetMetadataToCurrentFile(Dict{{"title", Value("My Show")}, {"creator", Value("Me")}});
    Dict off = *mDoc->GetCurrentFileMainDict();
    EXPECT_FALSE(off["metadata"].contains("title"));
    mPrefs->mPrefDict()[QStringLiteral("metadataOn")] = true;
    Dict on = *mDoc->GetCurrentFileMainDict();
    EXPECT_EQ(on["metadata"]["title"].toString(), QStringLiteral("My Show"));
    EXPECT_EQ(on["metadata"]["creator"].toString(), QStringLiteral("Me")); // the user's entries win
    // A file's metadata becomes the document's user metadata.
    ASSERT_TRUE(mDoc->SaveFileTo(mFile));
    mDoc->SetMetadataToCurrentFile({});
    ASSERT_TRUE(mDoc->OpenFile(mFile, nullptr));
    EXPECT_EQ(mDoc->UserMetadataDict().at("title").toString(), QStringLiteral("My Show"));
}

TEST_F(GVGLManagerFileTest, SavingTwiceWritesTheSameBytes)
{
    makeRichDocument();
    ASSERT_TRUE(mDoc->SaveFileTo(mFile));
    const QByteArray first = testsupport::readFile(mFile);
    ASSERT_TRUE(mDoc->OpenFile(mFile, nullptr));
    ASSERT_TRUE(mDoc->SaveFileTo(mFile));
    EXPECT_EQ(testsupport::readFile(mFile), first);
}

TEST_F(GVGLManagerFileTest, RefusalsComeInTheirOrderWithTheirKinds)
{
    const QByteArray notArchive("plain bytes");
    struct Case {
        const char* name;
        QByteArray bytes;
        ANOpenResult::Kind kind;
        int version;
    } cases[] = {
        {"not a property list", "garbage", ANOpenResult::NotADocument, 0},
        {"array root", xmlOf(Array{Value(1)}), ANOpenResult::NotADocument, 0},
        // Without "fileVersion", a damaged tree is not looked at.
        {"no version", xmlOf(Dict{{"spritesDict", Value(notArchive)}}), ANOpenResult::NoVersion, 0},
        {"version of the wrong type", xmlOf(Dict{{"fileVersion", Value("190000")}}), ANOpenResult::NoVersion, 0},
        // A newer version is refused before its contents are looked at.
        {"newer", xmlOf(Dict{{"fileVersion", Value(190001)}, {"spritesDict", Value(notArchive)}}),
         ANOpenResult::NewerVersion, 190001},
        {"huge version", xmlOf(Dict{{"fileVersion", Value(1e300)}}), ANOpenResult::NewerVersion, 2147483647},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(testsupport::writeFile(mFile, c.bytes));
        const ANOpenResult result = mDoc->OpenDocument(mFile, nullptr);
        EXPECT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.kind, c.kind) << c.name;
        EXPECT_EQ(result.version, c.version) << c.name;
        EXPECT_TRUE(result.needsAlert()) << c.name;
        EXPECT_FALSE(result.detail.isEmpty()) << c.name;
        EXPECT_FALSE(mDoc->OpenFile(mFile, nullptr)) << c.name;
        // The model tells nobody: the file commands alert.
        EXPECT_TRUE(mMain->alerts.empty()) << c.name;
        EXPECT_EQ(mDoc->mCameraObjectIDCounter(), 0);
        EXPECT_EQ(gCurrentObjectVersion, 190000) << c.name;
    }
    // The exact version opens.
    ASSERT_TRUE(testsupport::writeFile(mFile, xmlOf(documentWith({"A"}))));
    const ANOpenResult opened = mDoc->OpenDocument(mFile, nullptr);
    EXPECT_TRUE(opened.ok());
    EXPECT_EQ(opened.kind, ANOpenResult::Opened);
    EXPECT_EQ(opened.version, 190000);
    EXPECT_TRUE(opened.detail.isEmpty());
}

namespace {

// The process's peak resident memory so far, in kilobytes.
long peakResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

double cpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

// A large file of something else (here 900 MB of zeros, a sparse file that
// costs no disk) is refused by its first bytes, with the reason a whole
// parse gives, and is neither read whole nor held: in a fresh process,
// whose peak memory and processor time only the open adds to.
TEST_F(GVGLManagerFileTest, ALargeFileOfSomethingElseIsRefusedByItsBeginning)
{
    const QString reason = QStringLiteral("The data is not a property list.");
    if (qEnvironmentVariableIsSet("ANIMORA_LARGE_ZEROS")) {
        const QString zeros = qEnvironmentVariable("ANIMORA_LARGE_ZEROS");
        const long peakBefore = peakResidentKilobytes();
        const double cpuBefore = cpuSeconds();
        const ANOpenResult opened = mDoc->OpenDocument(zeros, nullptr);
        Dict dict;
        const ANOpenResult checked = mDoc->CheckDocument(zeros, dict);
        QString error;
        const std::optional<Value> read = platform::plist::readFile(zeros, &error);
        const double cpu = cpuSeconds() - cpuBefore;
        const long grown = peakResidentKilobytes() - peakBefore;
        for (const ANOpenResult& result : {opened, checked}) {
            EXPECT_EQ(result.kind, ANOpenResult::NotADocument);
            EXPECT_EQ(result.reason, reason);
        }
        EXPECT_FALSE(read);
        EXPECT_EQ(error, QStringLiteral("\"%1\": %2").arg(zeros, reason));
        EXPECT_LT(grown, 64 * 1024) << "kilobytes";
        EXPECT_LT(cpu, 5.0) << "seconds of processor time";
        return;
    }
    const QString zeros = mDir.file(QStringLiteral("Zeros.anm"));
    {
        QFile file(zeros);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(900) << 20));
    }
    const testsupport::ChildEnd end = testsupport::runTestInChild(QStringLiteral("ANIMORA_LARGE_ZEROS"), zeros);
    ASSERT_TRUE(end.finished);
    EXPECT_FALSE(end.crashed);
    EXPECT_EQ(end.exitCode, 0) << end.output.toStdString();
    EXPECT_FALSE(end.output.contains(QLatin1String("Failure"))) << end.output.toStdString();
}

TEST_F(GVGLManagerFileTest, HostileFilesAreRefusedAndLeaveTheOpenDocumentAlone)
{
    Dict first = documentWith({"Keep"});
    first[QStringLiteral("gEndTime")] = 321;
    first[QStringLiteral("gStaticLights")] = Array{Dict{{QStringLiteral("l"), Value(1)}}};
    ASSERT_TRUE(mDoc->OpenFile(QString(), &first));
    const GVTreeNode* root = mSprites->mRootNode();
    ASSERT_NE(root, nullptr);

    // A tree nested deeper than a tree may be.
    Dict deep = spriteItem("leaf");
    for (int i = 0; i < GVTreeNode::kMaxHierarchyLevel + 5; ++i) {
        Dict group = spriteItem("g");
        group[QStringLiteral("subItems")] = Array{deep};
        deep = group;
    }
    // A keyed archive of another system, in binary form.
    const QByteArray keyed = platform::plist::toBinary(
        Dict{{"$archiver", Value("NSKeyedArchiver")}, {"$objects", Array{Value("$null")}}, {"$top", Dict()}});
    const QByteArray valid = xmlOf(documentWith({"X"}));
    QByteArray nested;
    for (int i = 0; i < 5000; ++i)
        nested += "<array>";
    const auto withTree = [](const Value& tree) {
        Dict d = documentWith({});
        d[QStringLiteral("spritesDict")] = tree;
        return xmlOf(d);
    };
    const auto withBackground = [](const Value& bg) {
        Dict d = documentWith({});
        d[QStringLiteral("gBackground")] = bg;
        return xmlOf(d);
    };
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"truncated XML", valid.left(valid.size() / 2)},
        {"truncated binary", platform::plist::toBinary(documentWith({"X"})).left(60)},
        {"deep nesting", "<?xml version=\"1.0\"?><plist version=\"1.0\">" + nested},
        {"tree is a string", withTree(Value("tree"))},
        {"tree is no archive", withTree(Value(QByteArray("\x00\x01garbage", 9)))},
        {"tree is an XML plist", withTree(Value(xmlOf(rootWith({}))))},
        {"tree is a typed stream", withTree(Value(QByteArray("\x04\x0bstreamtyped\x81\xe8\x03", 16)))},
        {"tree is a keyed archive", withTree(Value(keyed))},
        {"tree archive holds an array", withTree(Value(platform::archive::archivedDataWithRootObject(Array{Value(1)})))},
        {"tree top is not a root", withTree(Value(platform::archive::archivedDataWithRootObject(spriteItem("S"))))},
        {"tree too deep", withTree(Value(platform::archive::archivedDataWithRootObject(rootWith({deep}))))},
        {"background is no archive", withBackground(Value(QByteArray("nope")))},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(testsupport::writeFile(mFile, c.bytes));
        const ANOpenResult result = mDoc->OpenDocument(mFile, nullptr);
        EXPECT_EQ(result.kind, ANOpenResult::NotADocument) << c.name;
        EXPECT_FALSE(result.detail.isEmpty()) << c.name;
        EXPECT_TRUE(mMain->alerts.empty()) << c.name;
        EXPECT_EQ(mSprites->mRootNode(), root) << c.name;
        EXPECT_EQ(treeNames(), QStringList{"Keep"}) << c.name;
        EXPECT_EQ(mDoc->mEndTime(), 321) << c.name;
        EXPECT_EQ(mLights->GetStaticLights().size(), 1u) << c.name;
        EXPECT_FALSE(mDoc->mLoadingDocument());
    }
}

TEST_F(GVGLManagerFileTest, MissingOrMistypedKeysTakeTheirDefaults)
{
    mDoc->setMPlayInLoop(false);
    mDoc->setMAllowInteractivity(true);
    mDoc->setMStageTVOn(true);
    mDoc->setMAnwAutoPlay(true);
    mDoc->SetStageWindowSize(QSizeF(700, 500));
    // Only the version: the template tree, every default.
    Dict minimal{{"fileVersion", Value(190000)}};
    ASSERT_TRUE(mDoc->OpenFile(QString(), &minimal));
    EXPECT_TRUE(mMain->alerts.empty());
    ASSERT_NE(mSprites->mRootNode(), nullptr);
    EXPECT_TRUE(treeNames().isEmpty());
    EXPECT_EQ(mDoc->mEndTime(), gDefaultSpriteDuration);
    EXPECT_FALSE(mDoc->mPlayInLoop()); // kept from before
    EXPECT_FALSE(mDoc->mAllowInteractivity());
    EXPECT_FALSE(mDoc->mStageTVOn());
    EXPECT_EQ(mDoc->mStageTVSize(), QSizeF(514, 386));
    EXPECT_EQ(mDoc->mDocStageSize(), QSizeF(700, 500)); // kept
    EXPECT_FALSE(mDoc->mAnwAutoPlay());
    EXPECT_TRUE(mDoc->mAnwCanStop());
    EXPECT_EQ(mDoc->mAnwStageSize(), QSizeF(700, 500));
    EXPECT_EQ(mLights->GetColorGlobalAmbient(), ANFixedLightsSink::DefaultColorGlobalAmbient());
    EXPECT_EQ(mDoc->UserMetadataDict(), (Dict{{QStringLiteral("authors"), Value("Prefs Author")}}));
    // The background takes its defaults: black, no map.
    const Dict bg = mBackground->GetCastDict();
    EXPECT_EQ(platform::dictGet(bg, QStringLiteral("mColorFillMode")).intValue(), 0);
    EXPECT_EQ(platform::dictGet(bg, QStringLiteral("mColorUnique")).toString(), QStringLiteral("{{0, 0}, {0, 1}}"));
    EXPECT_FALSE(bg.count(QStringLiteral("mapPath")));

    // Wrong types, huge numbers and short arrays read as missing.
    mMain->Set4ViewsDicts({Dict{{QStringLiteral("mine"), Value(1)}}, Dict(), Dict(), Dict()});
    mDoc->setMPlayInLoop(true);
    Dict odd = documentWith({"A"});
    odd[QStringLiteral("gEndTime")] = 1e18;
    odd[QStringLiteral("gPlayInLoop")] = Value("no");
    odd[QStringLiteral("gAllowInteractivity")] = Array();
    odd[QStringLiteral("glViewSize")] = Value("{1e308, 5}");
    odd[QStringLiteral("mStageTVSafeAreaSize")] = 42;
    odd[QStringLiteral("mStageTVSafeAreaOn")] = Value("yes");
    odd[QStringLiteral("metadata")] = Value("meta");
    odd[QStringLiteral("mAnwDict")] = Array();
    odd[QStringLiteral("gColorGlobalAmbientStr")] = 7;
    odd[QStringLiteral("m4ViewsDicts")] = Array{Dict(), Dict(), Dict()};
    odd[QStringLiteral("gStaticLights")] = Value("lights");
    ASSERT_TRUE(mDoc->OpenFile(QString(), &odd));
    EXPECT_TRUE(mMain->alerts.empty());
    EXPECT_EQ(mDoc->mEndTime(), gDefaultSpriteDuration);
    EXPECT_TRUE(mDoc->mPlayInLoop());
    EXPECT_FALSE(mDoc->mAllowInteractivity());
    EXPECT_EQ(mDoc->mDocStageSize(), QSizeF(700, 500));
    EXPECT_EQ(mDoc->mStageTVSize(), QSizeF(514, 386));
    EXPECT_FALSE(mDoc->mStageTVOn());
    EXPECT_EQ(mMain->Get4ViewsDicts()[0]["mine"].intValue(), 1); // collected, not replaced
    EXPECT_EQ(treeNames(), QStringList{"A"});

    // Four dictionaries (or more) are taken.
    Dict four = documentWith({"B"});
    four[QStringLiteral("m4ViewsDicts")] =
        Array{Dict{{QStringLiteral("file"), Value(1)}}, Dict(), Dict(), Dict(), Dict()};
    ASSERT_TRUE(mDoc->OpenFile(QString(), &four));
    ASSERT_EQ(mMain->Get4ViewsDicts().size(), 4u);
    EXPECT_EQ(mMain->Get4ViewsDicts()[0]["file"].intValue(), 1);
}

TEST_F(GVGLManagerFileTest, OldFilesKeepDefaultLightsAndCarryTheirBackgroundKeys)
{
    Dict old = documentWith({"A"}, 901);
    old[QStringLiteral("gStaticLights")] = Array{Dict{{QStringLiteral("old"), Value(1)}}};
    old[QStringLiteral("gBackgroundColor")] = Value("{{0, 1}, {0, 1}}");
    old[QStringLiteral("gBackground")] = platform::archive::archivedDataWithRootObject(
        Dict{{"gFillMode", Value(2)}, {"imagePath", Value("back.png")}, {"other", Value(3)}});
    ASSERT_TRUE(mDoc->OpenFile(QString(), &old));
    EXPECT_TRUE(mLights->GetStaticLights().empty());
    // The old keys reach the background under their new names (the
    // picture is missing, so its path and settings are kept as they were).
    const Dict bg = mBackground->GetCastDict();
    EXPECT_EQ(platform::dictGet(bg, QStringLiteral("mColorUnique")).toString(), QStringLiteral("{{0, 1}, {0, 1}}"));
    EXPECT_EQ(platform::dictGet(bg, QStringLiteral("mapFillMode")).intValue(), 2);
    EXPECT_EQ(platform::dictGet(bg, QStringLiteral("mapPath")).toString(), QStringLiteral("back.png"));
    EXPECT_EQ(mDoc->gCurrentFileVersion(), 901);

    // No archived background: the old colour alone makes one.
    Dict colourOnly = documentWith({"A"}, 902);
    colourOnly[QStringLiteral("gBackgroundColor")] = Value("{{1, 1}, {1, 1}}");
    colourOnly[QStringLiteral("gStaticLights")] = Array{Dict{{QStringLiteral("new"), Value(1)}}};
    ASSERT_TRUE(mDoc->OpenFile(QString(), &colourOnly));
    const Dict colour = mBackground->GetCastDict();
    EXPECT_EQ(platform::dictGet(colour, QStringLiteral("mColorUnique")).toString(), QStringLiteral("{{1, 1}, {1, 1}}"));
    EXPECT_FALSE(colour.count(QStringLiteral("mapPath")));
    EXPECT_EQ(mLights->GetStaticLights().size(), 1u);
}

TEST_F(GVGLManagerFileTest, AnOldDocumentsVersionIsInForceOnlyWhileItLoads)
{
    int seen = 0;
    DocTestCast::onCreate = [&seen] { seen = gCurrentObjectVersion; };
    Dict old = documentWith({"A"}, 120000);
    ASSERT_TRUE(mDoc->OpenFile(QString(), &old));
    EXPECT_EQ(seen, 120000);
    EXPECT_EQ(mDoc->gCurrentFileVersion(), 120000);
    EXPECT_EQ(gCurrentObjectVersion, 190000);
    EXPECT_EQ(mDoc->gCurrentObjectVersionValue(), 190000);
}

TEST_F(GVGLManagerFileTest, NewFileTakesTheTemplateAndDefaults)
{
    openDocumentState();
    ASSERT_TRUE(mSprites->LoadSpritesDict(rootWith({spriteItem("Old")})));
    mDoc->setMPlayInLoop(false);
    mDoc->setMAllowInteractivity(true);
    mDoc->setMStageTVOn(true);
    mDoc->setMStageTVSize(QSizeF(10, 10));
    mDoc->setMEndTime(3);
    mBackground->SetBackgroundWithDict(Dict{{"x", Value(1)}}, mDoc.get());
    gCurrentObjectVersion = 5;
    mDoc->NewFile();
    ASSERT_NE(mSprites->mRootNode(), nullptr);
    EXPECT_TRUE(treeNames().isEmpty());
    EXPECT_TRUE(mDoc->mPlayInLoop());
    EXPECT_FALSE(mDoc->mAllowInteractivity());
    EXPECT_FALSE(mDoc->mStageTVOn());
    EXPECT_EQ(mDoc->mStageTVSize(), QSizeF(10, 10)); // the size stays
    EXPECT_EQ(mDoc->mEndTime(), gDefaultSpriteDuration);
    EXPECT_EQ(platform::dictGet(mBackground->GetCastDict(), QStringLiteral("mColorFillMode")).intValue(), 0);
    EXPECT_FALSE(mBackground->GetCastDict().count(QStringLiteral("mapPath")));
    EXPECT_EQ(gCurrentObjectVersion, 190000);
    ASSERT_NE(mDoc->mAnimationObj(), nullptr);
    EXPECT_NE(mDoc->mAnimationObj()->mRenderTimer(), nullptr);
    EXPECT_TRUE(GVGLManager::TemplateSpriteDict().has_value());
}

TEST_F(GVGLManagerFileTest, DiscardEmptiesTheDocumentOnlyWhenOneIsOpen)
{
    ASSERT_TRUE(mSprites->LoadSpritesDict(rootWith({spriteItem("A")})));
    mLights->SetStaticLightsFromDocumentFile({Dict()});
    mDoc->DiscardCurrentDocument(); // nothing open: nothing happens
    EXPECT_NE(mSprites->mRootNode(), nullptr);
    openDocumentState();
    mDoc->mAllMediaFilesImportedByAnimora() << QStringLiteral("a.png");
    mDoc->mAnimationObj()->InitRender();
    mDoc->DiscardCurrentDocument();
    EXPECT_EQ(mSprites->mRootNode(), nullptr);
    EXPECT_TRUE(mLights->GetStaticLights().empty());
    EXPECT_TRUE(mDoc->mAllMediaFilesImportedByAnimora().isEmpty());
    EXPECT_EQ(mDoc->mAnimationObj()->mRenderTimer(), nullptr);
}

TEST_F(GVGLManagerFileTest, AbortingTheLoadEmptiesTheDocumentWithoutAlert)
{
    int made = 0;
    DocTestCast::onCreate = [&made] {
        if (++made == 2)
            platform::NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("AbortLoadingDocument"));
    };
    mLights->SetStaticLightsFromDocumentFile({Dict()});
    Dict doc = documentWith({"A", "B", "C"});
    EXPECT_FALSE(mDoc->OpenFile(QString(), &doc));
    EXPECT_TRUE(mMain->alerts.empty());
    EXPECT_EQ(mSprites->mRootNode(), nullptr);
    EXPECT_TRUE(mLights->GetStaticLights().empty());
    EXPECT_FALSE(mDoc->mLoadingDocument());
}

TEST_F(GVGLManagerFileTest, WhileATreeLoadsFileCommandsWaitAndTheProgressCanStopIt)
{
    gManageDocumentWindows = true;
    openDocumentState();
    bool checked = false;
    DocTestCast::onCreate = [&] {
        if (checked)
            return;
        checked = true;
        EXPECT_TRUE(mDoc->mLoadingDocument());
        EXPECT_TRUE(mSprites->loadingWindowShown);
        // File commands arriving now do nothing.
        Dict other = documentWith({"Other"});
        EXPECT_EQ(mDoc->OpenDocument(QString(), &other).kind, ANOpenResult::Busy);
        EXPECT_FALSE(mDoc->SaveFileTo(mFile));
        EXPECT_FALSE(QFile::exists(mFile));
        mDoc->NewFile();
        mDoc->DiscardCurrentDocument();
    };
    // The loading window's progress answers "stop" after the second sprite.
    mSprites->stopAfter = 2;
    Dict doc = documentWith({"A", "B", "C"});
    const ANOpenResult result = mDoc->OpenDocument(QString(), &doc);
    EXPECT_EQ(result.kind, ANOpenResult::Aborted);
    EXPECT_FALSE(result.needsAlert());
    EXPECT_TRUE(checked);
    EXPECT_EQ(mSprites->spritesLoaded, 2);
    EXPECT_FALSE(mSprites->loadingWindowShown);
    EXPECT_FALSE(mDoc->mLoadingDocument());
    EXPECT_EQ(mSprites->mRootNode(), nullptr);
    EXPECT_TRUE(mMain->alerts.empty());
}

TEST_F(GVGLManagerFileTest, SaveClearsUndoAndTheManualImportsButAFailedWriteBeeps)
{
    openDocumentState();
    ASSERT_TRUE(mSprites->LoadSpritesDict(rootWith({spriteItem("A")})));
    ANUndo undo(mMain.get());
    platform::UndoManager* manager = ANUndo::sharedUndoManager();
    ASSERT_NE(manager, nullptr);
    int target = 0;
    manager->setGroupsByEvent(false);
    manager->beginUndoGrouping();
    manager->registerUndo(&target, [] {});
    manager->endUndoGrouping();
    ASSERT_TRUE(manager->canUndo());
    ASSERT_TRUE(testsupport::writeFile(mFolder + QStringLiteral("/manual.png"), "png"));
    mDoc->mAllMediaFilesImportedManuallyByAnimora() << QStringLiteral("manual.png");

    // A write into a missing folder fails: beep, nothing else changes.
    EXPECT_FALSE(mDoc->SaveFileTo(mDir.path() + QStringLiteral("/missing/x.anm")));
    EXPECT_EQ(mMain->beeps, 1);
    EXPECT_TRUE(manager->canUndo());
    EXPECT_EQ(mDoc->mAllMediaFilesImportedManuallyByAnimora(), QStringList{"manual.png"});

    ASSERT_TRUE(mDoc->SaveFileTo(mFile));
    EXPECT_FALSE(manager->canUndo());
    EXPECT_TRUE(mDoc->mAllMediaFilesImportedManuallyByAnimora().isEmpty());
    // "Don't Save" later must not delete what the saved document uses.
    mDoc->DeleteCastFilesImportedAndNotUsed(false);
    EXPECT_TRUE(QFile::exists(mFolder + QStringLiteral("/manual.png")));
}

TEST_F(GVGLManagerFileTest, TheWorkFileKeepsTheQuickLookEntryOnDisk)
{
    mPrefs->mPrefDict()[QStringLiteral("expSaveQuickLookPreview")] = true;
    const QString work = platform::paths::workFolder() + QStringLiteral("/AnimoraTempDocFolder/AnimoraTempFile.anm");
    QDir().mkpath(QFileInfo(work).absolutePath());
    mMain->SetDocumentState(work, true);
    ASSERT_TRUE(mSprites->LoadSpritesDict(rootWith({})));
    Dict onDisk = documentWith({});
    onDisk[QStringLiteral("quickLookDict")] = Dict{{"quickLookVersion", Value(1)}, {"mark", Value(7)}};
    ASSERT_TRUE(platform::plist::writeFile(work, onDisk));
    QImage frame(64, 64, QImage::Format_ARGB32);
    frame.fill(Qt::blue);
    mDoc->setFrameImageSource([frame] { return frame; });
    ASSERT_TRUE(mDoc->SaveFileTo(work));
    const Value saved = *platform::plist::readFile(work);
    EXPECT_EQ(saved["quickLookDict"]["mark"].intValue(), 7);
    EXPECT_FALSE(saved["quickLookDict"].contains(QStringLiteral("quickLookPreview")));
    QFile::remove(work);
}

TEST(GVGLManagerThumbnail, FitsAndCentresUnlessStrictlyLarger)
{
    QImage square(512, 512, QImage::Format_ARGB32);
    square.fill(Qt::white);
    const QImage same = GVGLManager::MakeThumbnail(square, QSizeF(512, 512));
    EXPECT_EQ(same.size(), QSize(512, 512));
    EXPECT_NE(same.cacheKey(), square.cacheKey()); // not strictly larger: a new image

    QImage small(100, 50, QImage::Format_ARGB32);
    small.fill(Qt::white);
    EXPECT_EQ(GVGLManager::MakeThumbnail(small, QSizeF(512, 512)).cacheKey(), small.cacheKey());

    QImage wide(200, 100, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    const QImage fitted = GVGLManager::MakeThumbnail(wide, QSizeF(100, 100));
    ASSERT_EQ(fitted.size(), QSize(100, 100));
    EXPECT_EQ(qAlpha(fitted.pixel(50, 10)), 0);   // band above
    EXPECT_EQ(fitted.pixelColor(50, 50), QColor(Qt::red));
    EXPECT_EQ(qAlpha(fitted.pixel(50, 90)), 0);   // band below
}

TEST(GVGLManagerText, RemoveUnusefulSpacesCollapsesBlanks)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\n\nb", "a b"}, {"c\td", "c d"}, {"  x  \r\n y ", " x y "}, {"", ""}, {"a     b", "a b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GVGLManager::RemoveUnusefulSpaces(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST_F(GVGLManagerFileTest, ThePlayerNeitherMakesNorWritesDocuments)
{
    const platform::ScopedPlayerFlavour player(true);
    openDocumentState();
    mDoc->NewFile();
    EXPECT_EQ(mSprites->mRootNode(), nullptr);
    EXPECT_TRUE(mDoc->SaveFileTo(mFile));
    EXPECT_FALSE(QFile::exists(mFile));
    Dict doc = documentWith({"P"});
    EXPECT_TRUE(mDoc->OpenFile(QString(), &doc));
    EXPECT_EQ(treeNames(), QStringList{"P"});
}

TEST_F(GVGLManagerFileTest, SpritesOfAnOpenedDocumentFollowTheClocksPlayHead)
{
    Dict doc = documentWith({QStringLiteral("a"), QStringLiteral("b")});
    ASSERT_TRUE(mDoc->OpenFile(QString(), &doc));
    ANAnimation* clock = mDoc->mAnimationObj();
    ASSERT_NE(clock, nullptr);
    const std::vector<GVSprite*> sprites = mSprites->SpritesDescendentOfItem(mSprites->mRootNode());
    ASSERT_EQ(sprites.size(), 2u);
    for (int frame : {0, 37, 99}) {
        clock->setMPlayBackTime(frame);
        for (GVSprite* s : sprites)
            EXPECT_EQ(s->PlayBackTime(), frame);
    }
}
TEST_F(GVGLManagerFileTest, DictionariesCanBeHandedByValue)
{
    // Web-player settings: present keys set, absent keys stay.
    mDoc->setMAnwAutoPlay(true);
    mDoc->SetAnwVariablesWithDict(Dict{{QStringLiteral("mAnwCanStop"), Value(false)}});
    EXPECT_FALSE(mDoc->mAnwCanStop());
    EXPECT_TRUE(mDoc->mAnwAutoPlay());

    const Dict doc = documentWith({QStringLiteral("byValue")});
    ASSERT_TRUE(mDoc->OpenFile(QString(), doc));
    EXPECT_EQ(treeNames(), QStringList{QStringLiteral("byValue")});
}

TEST_F(GVGLManagerFileTest, SpriteNamesAreDistinctInTreeOrder)
{
    ASSERT_TRUE(mSprites->LoadSpritesDict(
        rootWith({spriteItem("B"), spriteItem("A"), spriteItem("B"), spriteItem(""), spriteItem("C"), spriteItem("A")})));
    EXPECT_EQ(platform::dictGet(mDoc->GetFileMetadata(), QStringLiteral("spritenames")), Value(QStringList{"B", "A", "C"}));
}

TEST_F(GVGLManagerFileTest, TheDeepestTreeAllowedSavesAndOpensWithinTheNestingLimit)
{
    // 256 levels of sprites, the deepest a tree may be, each written back
    // with everything a sprite saves.
    Dict deep = spriteItem("n255");
    for (int i = GVTreeNode::kMaxHierarchyLevel - 1; i >= 0; --i) {
        Dict group = spriteItem(QStringLiteral("n%1").arg(i));
        group[QStringLiteral("subItems")] = Array{deep};
        deep = group;
    }
    Dict doc = documentWith({});
    doc[QStringLiteral("spritesDict")] = platform::archive::archivedDataWithRootObject(rootWith(Array{deep}));
    ASSERT_TRUE(mDoc->OpenFile(QString(), &doc));
    const std::optional<Dict> saved = mDoc->GetCurrentFileMainDict();
    ASSERT_TRUE(saved);
    const auto tree = platform::archive::unarchiveObjectWithData(platform::dictGet(*saved, QStringLiteral("spritesDict")).toData());
    ASSERT_TRUE(tree);
    int depth = 0;
    std::vector<std::pair<const Value*, int>> pending{{&*tree, 1}};
    while (!pending.empty()) {
        auto [v, level] = pending.back();
        pending.pop_back();
        if (v->isArray() || v->isDict())
            depth = std::max(depth, level);
        for (const Value& child : v->toArray())
            pending.push_back({&child, level + 1});
        for (const auto& [key, child] : v->toDict())
            pending.push_back({&child, level + 1});
    }
    // Two containers per level, and room to spare for richer sprites.
    EXPECT_GT(depth, 2 * (GVTreeNode::kMaxHierarchyLevel + 1));
    EXPECT_LT(depth + 256, platform::plist::kMaxNestingDepth) << depth;
    ASSERT_TRUE(mDoc->OpenFile(QString(), &*saved));
    EXPECT_EQ(treeNames().size(), GVTreeNode::kMaxHierarchyLevel + 1);
}
