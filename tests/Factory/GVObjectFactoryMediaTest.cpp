// Objects from media files, the model and sprite-file imports and dropped
// files, inserted into a real sprite tree through a timeline of the test's
// own that keeps every item dictionary it was given.
#include "Classes/Factory/ANNewItemSink.h"
#include "Classes/Factory/GVObjectFactory.h"

#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Inspector/GVBeziers.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/Media/ANLayeredImageReader.h"
#include "Platform/UI/InputMapping.h"
#include "Platform/UI/UiServices.h"
#include "Platform/UndoManager.h"
#include "tests/Document/TestDocumentHost.h"
#include "tests/Factory/FactoryTestSupport.h"
#include "tests/Objects/Model3DSBytes.h"
#include "tests/TestSupport.h"

#include <Magick++.h>

#include <QBuffer>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <list>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

// Both pointers are borrowed from the fixture, so this object has to be destroyed before the
// sprites and the undo object are. MediaFactoryTest::TearDown keeps that order.
class RecordingTimeline : public ANNewItemSink {
public:
    RecordingTimeline(GVSprites* sprites, ANUndo* undo)
        : mSprites(sprites)
        , mUndo(undo)
    {
    }
    GVTreeNode* AddNewDataToSelection(const Dict& itemDict) override
    {
        // The dictionary is stored before anything can refuse it. A test can thus tell an item the
        // timeline turned down, where the count grows, from one the factory gave up on earlier,
        // where the count stays.
        dicts.push_back(itemDict);
        GVTreeNode* root = mSprites->mRootNode();
        if (refuse || !root)
            return nullptr;
        // The index is the present number of children, so a new item goes to the end of the root
        // whatever is selected.
        GVTreeNode* added = root->InsertChildDict(itemDict, root->numberOfChildren());
        // Returning here means that an item the tree could not build, for instance because its
        // cast class is not registered, is neither reloaded nor registered for undo.
        if (!added)
            return nullptr;
        mSprites->reloadData();
        mUndo->RegisterUndoAddItem(added, QString());
        return added;
    }
    // The requested parent and index are ignored and the item goes to the end of the root like any
    // other. A test that needs an exact place has to look at the tree and not at this call.
    GVTreeNode* AddNewItemWithDict(const Dict& itemDict, GVTreeNode*, int) override
    {
        return AddNewDataToSelection(itemDict);
    }
    void expandItem(GVTreeNode*) override {}
    void collapseItem(GVTreeNode*) override {}
    int NewSpriteDuration() const override { return 800; }
    // Pasted archives are kept apart from the item dictionaries, so a test can see that a sprite
    // file took this way and that its bytes arrived unchanged.
    GVTreeNode* PasteSprite(const QByteArray& data) override
    {
        pasted.push_back(data);
        return mSprites->PasteSprite(data);
    }
    void ChooseGroupSprites(QObject* sender) override { mSprites->ChooseGroupSprites(sender); }

    std::vector<Dict> dicts;
    std::vector<QByteArray> pasted;
    bool refuse = false;

private:
    GVSprites* mSprites;
    ANUndo* mUndo;
};

// Builds a silent WAV file in memory: 16-bit mono PCM, so a frame takes two bytes. The number of
// frames divided by the rate gives the length that the sound tests rely on; 500 frames at 1000 a
// second are half a second.
QByteArray wavBytes(int sampleRate, int frames)
{
    QByteArray out;
    auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    const quint32 data = static_cast<quint32>(frames) * 2;
    out.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes. What follows is "WAVE" (4), the format chunk
    // (8 + 16) and the data chunk's header (8), which makes 36, and then the samples. For 500
    // frames that is 36 + 1000 = 1036.
    u32(36 + data);
    out.append("WAVEfmt ");
    u32(16);
    // The two ones are the PCM format code and the number of channels. The byte rate, the block
    // size of 2 and the 16 bits written after them all follow from one 16-bit channel and have to
    // change together with it.
    u16(1);
    u16(1);
    u32(static_cast<quint32>(sampleRate));
    u32(static_cast<quint32>(sampleRate) * 2);
    u16(2);
    u16(16);
    out.append("data");
    u32(data);
    out.append(QByteArray(static_cast<int>(data), '\0'));
    return out;
}

// A multi-page grey TIFF whose pages all share one deflated strip: a few
// kilobytes on disk, pages x side x side pixels once decoded.
QByteArray TiffBomb(int pages, int side)
{
    // The explicit length keeps the zero byte that ends the little-endian TIFF mark. The offset of
    // the first directory must come next, and it can be written only once the strip's compressed
    // size is known.
    QByteArray out("II*\0", 4);
    const auto u16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    const auto u32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    // zlib data: qCompress's own, without its length prefix. Past 16 MB
    // the strip is short: such pages are refused before they are decoded.
    const qsizetype area = std::min<qsizetype>(qsizetype(side) * side, qsizetype(16) << 20);
    const QByteArray strip = qCompress(QByteArray(area, '\0'), 9).mid(4);
    // The strip is written straight after the 8-byte header, so the first directory begins at 8
    // plus the strip's size. Each page's strip offset points back to the same byte 8.
    u32(8 + static_cast<quint32>(strip.size()));
    out += strip;
    const quint32 stripAt = 8;
    for (int page = 0; page < pages; ++page) {
        // A directory takes 2 bytes for its count, 9 entries of 12 bytes and 4 for the link, 114
        // in all, and the next one follows at once. The sum is taken before any of this page is
        // written. The last page links to 0, which ends the chain.
        const quint32 next = page + 1 < pages ? static_cast<quint32>(out.size() + 2 + 9 * 12 + 4) : 0;
        u16(9);
        // Each entry must come to 12 bytes. A short value (type 3) fills only the first two bytes
        // of the 4-byte value field, so two zero bytes are added; without them the later entries
        // would be out of place.
        const auto entry = [&](quint16 tag, quint16 type, quint32 value) {
            u16(tag);
            u16(type);
            u32(1);
            if (type == 3) {
                u16(static_cast<quint16>(value));
                u16(0);
            } else {
                u32(value);
            }
        };
        entry(256, 4, side);                     // width
        entry(257, 4, side);                     // height
        entry(258, 3, 8);                        // bits per sample
        entry(259, 3, 8);                        // deflate
        entry(262, 3, 1);                        // black is zero
        entry(273, 4, stripAt);                  // the one strip
        entry(277, 3, 1);                        // one sample a pixel
        entry(278, 4, side);                     // rows per strip
        entry(279, 4, static_cast<quint32>(strip.size()));
        u32(next);
    }
    return out;
}

// Adds a recording timeline and a factory of its own to the host fixture. The media services are
// lambdas over the members below, so a test changes the factory's surroundings by setting refused
// or modifiers, and reads finalPathCalls and opened afterwards.
class MediaFactoryTest : public factorytest::FactoryHostTest {
protected:
    void SetUp() override
    {
        FactoryHostTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function. Without this check
        // the setup would go on with sprites and an undo object that may not exist.
        if (HasFatalFailure())
            return;
        // The timeline is made first because the factory is given a plain pointer to it.
        mTimeline = std::make_unique<RecordingTimeline>(mSprites.get(), mUndo.get());
        mFactory = std::make_unique<GVObjectFactory>(mTimeline.get());
        QDir().mkpath(docFolder());
        GVObjectFactory::MediaServices services;
        // Media files stay where they are unless a test refuses one.
        services.GetFinalPathName = [this](const QString& path) {
            // The path is noted before the decision, so refused files appear in finalPathCalls
            // too. An empty answer stands for a refusal, whether a test asked for it or the file
            // is simply not there.
            finalPathCalls << path;
            return refused.contains(path) || !QFileInfo::exists(path) ? QString() : path;
        };
        services.DocumentFolder = [this] { return docFolder(); };
        services.currentModifierFlags = [this] { return modifiers; };
        services.openFile = [this](const QString& path) {
            opened << path;
            return true;
        };
        mFactory->setMediaServices(services);
    }
    void TearDown() override
    {
        // The factory goes first since it points to the timeline, then the timeline since it
        // points to the base fixture's sprites and undo object, and the base fixture last.
        mFactory.reset();
        mTimeline.reset();
        FactoryHostTest::TearDown();
    }

    QString docFolder() const { return mDir.file(QStringLiteral("doc")); }
    // Returns the absolute path of a plain red picture in the scratch folder. The file format
    // follows from the extension in the name, so "flat.tif" really is a TIFF.
    QString picture(const QString& name, QSize size = QSize(4, 2))
    {
        const QString path = mDir.file(name);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = mDir.file(name);
        EXPECT_TRUE(testsupport::writeFile(path, bytes));
        return path;
    }
    // A layered picture: a white canvas and layers of the given places.
    QString layered(const QString& name, const std::vector<std::pair<QRect, QString>>& layers)
    {
        // The first image of the list is the whole 100 x 80 canvas and the layers come after it.
        // The reader gives them back in that order, so index 0 is the whole picture and the first
        // layer has index 1.
        std::list<Magick::Image> images;
        images.emplace_back(Magick::Geometry(100, 80), Magick::Color("white"));
        for (const auto& [rect, label] : layers) {
            Magick::Image layer(Magick::Geometry(rect.width(), rect.height()), Magick::Color("blue"));
            // The page geometry carries the layer's place on the canvas. Without it the layer
            // would have its size but no offset, and the checks on positions would have nothing to
            // compare.
            layer.page(Magick::Geometry(rect.width(), rect.height(), rect.x(), rect.y()));
            if (!label.isEmpty())
                layer.label(label.toStdString());
            images.push_back(layer);
        }
        const QString path = mDir.file(name);
        Magick::writeImages(images.begin(), images.end(), QFile::encodeName(path).toStdString());
        return path;
    }

    // The reference points into the timeline's vector, and the next insertion may move its
    // elements. Take it again after each command, as the tests do, and call it only once something
    // has been recorded.
    const Dict& lastDict() const { return mTimeline->dicts.back(); }
    static Value cast(const Dict& item) { return item.at("spriteDict")["castDict"]; }
    static QStringList strings(const Value& array)
    {
        QStringList out;
        for (const Value& v : array.toArray())
            out << v.toString();
        return out;
    }

    std::unique_ptr<RecordingTimeline> mTimeline;
    std::unique_ptr<GVObjectFactory> mFactory;
    testsupport::ScratchDir mDir;
    QStringList finalPathCalls;
    QStringList refused;
    QStringList opened;
    unsigned modifiers = 0;
};

} // namespace

TEST(MediaArrangement, FaceWordsPlacePicturesOnFaces)
{
    struct Case {
        bool cube;
        QStringList in;
        QStringList out;
    };
    const QString f = "/m/front.png", b = "/m/back.png", xb = "/m/x_back.png", y = "/m/y.png";
    const QString p1 = "/m/p1.png", p2 = "/m/p2.png", p3 = "/m/p3.png";
    const QString l = "/m/left.jpg", x = "/m/x.jpg", yj = "/m/y.jpg";
    // On a cube the list is stretched to seven by repeating the last path, and a face word then
    // fills its own slots: front 0 and 1, left 2 and 3, top or bottom 4 and 5. So {top, b} becomes
    // top, b, b, b, b, b, b and ends as top, b, b, b, top, top, b. A rectangle has two slots,
    // front and back.
    const Case cases[] = {
        {false, {"/m/a.jpg"}, {"/m/a.jpg", "/m/a.jpg"}},
        {false, {xb, y}, {xb, xb}},
        {false, {b, f}, {f, b}},
        {false, {"/m/FRONTBACK.png", y}, {"/m/FRONTBACK.png", "/m/FRONTBACK.png"}},
        // Only the first two paths are looked at on a rectangle.
        {false, {y, p1, f}, {y, p1, f}},
        {true, {p1, p2, p3}, {p1, p2, p3, p3, p3, p3, p3}},
        {true, {l, x, yj}, {l, x, l, l, yj, yj, yj}},
        {true, {"/m/top.png", "/m/b.png"}, {"/m/top.png", "/m/b.png", "/m/b.png", "/m/b.png", "/m/top.png",
                                           "/m/top.png", "/m/b.png"}},
        {true, {"/m/bottom.png", f}, {f, f, f, f, "/m/bottom.png", "/m/bottom.png", f}},
    };
    for (const Case& c : cases) {
        // The arranging functions change the list they are given, so each case works on a copy and
        // keeps its input for the failure message.
        QStringList paths = c.in;
        c.cube ? GVObjectFactory::ArrangeImagesOnCube(paths) : GVObjectFactory::ArrangeImagesOnRectangle(paths);
        EXPECT_EQ(paths, c.out) << c.in.join(',').toStdString();
    }
    QStringList empty;
    // An empty list stays empty: there is no last path to repeat, so it must not be stretched to
    // seven.
    GVObjectFactory::ArrangeImagesOnCube(empty);
    EXPECT_TRUE(empty.isEmpty());
}

TEST_F(MediaFactoryTest, PicturesAndMoviesOnRectanglesAndCubes)
{
    const QString a = picture("a.png");
    GVTreeNode* item = step([&] { return mFactory->NewRectangleWithImageFiles({a}); });
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->name(), QStringLiteral("a"));
    EXPECT_EQ(item->kind(), 3);
    {
        const Dict& d = lastDict();
        EXPECT_EQ(d.at("kind").intValue(), 3);
        const Value c = cast(d);
        EXPECT_EQ(c["className"].toString(), QStringLiteral("GVGLImage"));
        // One picture is put on both faces of the rectangle, so the list has two equal entries.
        EXPECT_EQ(strings(c["gImagePaths"]), (QStringList{a, a}));
        EXPECT_EQ(strings(c["gMoviePaths"]), QStringList());
        EXPECT_EQ(c["mSlices"].intValue(), 16);
        EXPECT_TRUE(c["ResizeObjectFromImages"].boolValue());
        const Value t = d.at("spriteDict")["gTimeDict"];
        EXPECT_EQ(t["kTimeGenSizX"].doubleValue(), 300.0);
        EXPECT_EQ(t["kTimeGenSizY"].doubleValue(), 200.0);
        EXPECT_EQ(t["kTimeGenSizZ"].doubleValue(), 0.0);
    }
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Add a"));

    // A movie and a picture: the pictures are arranged, the movies stay
    // as dropped. Movies are brought in first.
    const QString movie = file("clip.mov", "not really a movie");
    // Clears what the first rectangle recorded, so that the comparison below sees the calls of
    // this command alone.
    finalPathCalls.clear();
    ASSERT_NE(mFactory->NewRectangleWithImageFiles({movie, a}), nullptr);
    EXPECT_EQ(finalPathCalls, (QStringList{movie, a}));
    EXPECT_EQ(strings(cast(lastDict())["gImagePaths"]), (QStringList{a, a}));
    EXPECT_EQ(strings(cast(lastDict())["gMoviePaths"]), (QStringList{movie}));
    EXPECT_EQ(lastDict().at("name").toString(), QStringLiteral("a"));

    // Only movies: named after the first and arranged.
    ASSERT_NE(mFactory->NewCubeWithImageFiles({movie}), nullptr);
    {
        const Dict& d = lastDict();
        EXPECT_EQ(d.at("kind").intValue(), 4);
        EXPECT_EQ(d.at("name").toString(), QStringLiteral("clip"));
        EXPECT_EQ(cast(d)["className"].toString(), QStringLiteral("GVGLCube"));
        // A lone movie is spread over the seven slots of a cube just as a lone picture would be.
        EXPECT_EQ(strings(cast(d)["gMoviePaths"]).size(), 7);
        EXPECT_FALSE(cast(d).toDict().count("mSlices"));
        EXPECT_EQ(d.at("spriteDict")["gTimeDict"]["kTimeGenSizZ"].doubleValue(), 200.0);
    }

    // A picture refused by the document stays as an empty face.
    const QString b = picture("b.png");
    refused << b;
    ASSERT_NE(mFactory->NewRectangleWithImageFiles({a, b}), nullptr);
    // The refused picture keeps its slot as an empty string. Dropping the entry instead would move
    // the pictures after it to other faces.
    EXPECT_EQ(strings(cast(lastDict())["gImagePaths"]), (QStringList{a, QString("")}));

    // Nothing usable: null and nothing inserted.
    const int before = root()->numberOfChildren();
    // Now both pictures are refused. One usable file was still enough for an item above; with none
    // left the command must give null and leave the tree as it is.
    refused << a;
    EXPECT_EQ(mFactory->NewRectangleWithImageFiles({a, b}), nullptr);
    EXPECT_EQ(mFactory->NewCubeWithImageFiles({file("notes.xyz", "x")}), nullptr);
    EXPECT_EQ(mFactory->NewCubeWithImageFiles({}), nullptr);
    EXPECT_EQ(root()->numberOfChildren(), before);
}

TEST_F(MediaFactoryTest, SoundsLastTheirLengthRoundedUp)
{
    struct Case {
        int rate;
        int frames;
        int duration;
    };
    // Durations count 60 frames a second. 84000 / 8000 is 10.5 seconds and gives exactly 630;
    // 80080 / 8000 is 10.01 seconds, 600.6 frames, and is rounded up to 601; 500 / 1000 is half a
    // second and gives 30.
    for (const Case& c : {Case{8000, 84000, 630}, Case{8000, 80080, 601}, Case{1000, 500, 30}}) {
        const QString path = file(QStringLiteral("s%1.wav").arg(c.frames), wavBytes(c.rate, c.frames));
        GVTreeNode* item = step([&] { return mFactory->NewSong(path); });
        ASSERT_NE(item, nullptr) << c.frames;
        EXPECT_EQ(item->kind(), 1);
        EXPECT_EQ(item->name(), QStringLiteral("s%1").arg(c.frames));
        EXPECT_EQ(item->mSpriteOfItem()->duration(), c.duration) << c.frames;
        const Dict& d = lastDict();
        EXPECT_EQ(cast(d)["songPath"].toString(), path);
        EXPECT_EQ(cast(d)["className"].toString(), QStringLiteral("GVGLSong"));
        const Dict time = d.at("spriteDict")["gTimeDict"].toDict();
        EXPECT_EQ(time.size(), 2u);
        EXPECT_EQ(time.at("kTimeGenVolu").doubleValue(), 255.0);
    }
    // A sound copied into the document's folder comes as a name relative to
    // it, which the object keeps (the editor's import test checks its length).
    const QString copied = QDir(docFolder()).filePath(QStringLiteral("copied.wav"));
    {
        // The inner block ends the file object's life, which flushes and closes the file before
        // NewSong reads it.
        QFile out(copied);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(wavBytes(8000, 16000));
    }
    GVTreeNode* relative = step([&] { return mFactory->NewSong(QStringLiteral("copied.wav")); });
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(cast(lastDict())["songPath"].toString(), QStringLiteral("copied.wav"));
    // A sound that cannot be read makes no object.
    const int before = root()->numberOfChildren();
    EXPECT_EQ(mFactory->NewSong(QStringLiteral("missing.wav")), nullptr);
    // The file is there but stops after the first mark, so its length cannot be found. It must end
    // like a missing file and an empty path, with null and no new item.
    EXPECT_EQ(mFactory->NewSong(file("broken.wav", "RIFF....")), nullptr);
    EXPECT_EQ(mFactory->NewSong(QString()), nullptr);
    EXPECT_EQ(root()->numberOfChildren(), before);
}

TEST_F(MediaFactoryTest, ChartsNeedSevenBitTextAndLoseTheLastLineEnd)
{
    // The rows are separated by a carriage return. The one between the rows has to stay in the
    // chart's string, and only the one at the very end is removed.
    const QString good = file("sales.txt", "\tQ1\tQ2\rNorth\t3\t5\r");
    GVTreeNode* item = mFactory->NewChart(good);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind(), 22);
    EXPECT_TRUE(item->mIsFolder());
    EXPECT_TRUE(item->onOff());
    const Dict& d = lastDict();
    EXPECT_EQ(d.at("name").toString(), QStringLiteral("sales"));
    EXPECT_TRUE(d.at("subItems").isArray());
    EXPECT_EQ(cast(d)["gChartString"].toString(), QStringLiteral("\tQ1\tQ2\rNorth\t3\t5"));
    EXPECT_EQ(cast(d)["gObjectsKind"].intValue(), 4);
    EXPECT_FALSE(cast(d)["mShowInternalFaces"].boolValue());

    // A table with letters outside ASCII (UTF-8 as editors save it,
    // Latin-1 as older programs wrote it, UTF-16 with its byte-order mark)
    // or a file that cannot be read makes nothing, and says why.
    const QString words = QStringLiteral("Sales\tJan\r\u00c4pfel\t1\r");
    QByteArray utf16{"\xff\xfe"};
    for (const QChar c : words)
        utf16 += QByteArray(1, char(c.unicode() & 0xff)) + QByteArray(1, char(c.unicode() >> 8));
    auto* host = static_cast<modeltest::TestDocumentHost*>(mMain.get());
    const struct {
        const char* what;
        QString path;
        QString reason;
    } refused[] = {
        {"UTF-8", file("caf\xc3\xa9.txt", words.toUtf8()),
         QStringLiteral("“caf\u00e9.txt” cannot be read as a chart: line 2 holds characters that are not ASCII.")},
        {"Latin-1 after line feeds", file("latin.txt", "a\tb\nc\t1\r\n\xc4pfel\t2\n"),
         QStringLiteral("“latin.txt” cannot be read as a chart: line 3 holds characters that are not ASCII.")},
        {"UTF-16", file("unicode.txt", utf16),
         QStringLiteral("“unicode.txt” cannot be read as a chart: line 1 holds characters that are not ASCII.")},
        {"missing", mDir.file("missing.txt"), QStringLiteral("Cannot read “missing.txt”")},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        // The host keeps its alerts from one case to the next, so they are cleared for the check
        // that exactly one was shown.
        host->alerts.clear();
        const size_t before = mTimeline->dicts.size();
        EXPECT_EQ(mFactory->NewChart(r.path), nullptr);
        // An unchanged count shows that the chart was turned down before the timeline was asked,
        // not refused by it.
        EXPECT_EQ(mTimeline->dicts.size(), before);
        ASSERT_EQ(host->alerts.size(), 1u);
        EXPECT_EQ(host->alerts[0].first, QStringLiteral("The file cannot be added:"));
        // Only the beginning is compared, which leaves room for a further reason after the fixed
        // words.
        EXPECT_TRUE(host->alerts[0].second.startsWith(r.reason)) << host->alerts[0].second.toStdString();
    }
}

TEST_F(MediaFactoryTest, ModelItemDictionaries)
{
    const QByteArray obj = "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3\r\n";
    const QString objPath = file("model.OBJ", obj);
    GVTreeNode* item = step([&] { return mFactory->ImportObjFile(objPath); });
    ASSERT_EQ(mTimeline->dicts.size(), 1u);
    {
        const Dict& d = lastDict();
        EXPECT_EQ(d.at("kind").intValue(), 24);
        EXPECT_EQ(d.at("name").toString(), QStringLiteral("model"));
        const Value c = cast(d);
        EXPECT_EQ(c["className"].toString(), QStringLiteral("GVGLObj"));
        // The model is kept twice, as text and as the raw bytes, and both must equal the file with
        // its CR LF line ends untouched.
        EXPECT_EQ(c["g3DString"].toString(), QString::fromLatin1(obj));
        EXPECT_EQ(c["objData"].toData(), obj);
        EXPECT_FALSE(c["mShowInternalFaces"].boolValue());
        EXPECT_TRUE(c["newObject"].boolValue());
        EXPECT_EQ(d.at("spriteDict")["gTimeDict"]["kTimeGenSizX"].doubleValue(), 100.0);
        EXPECT_EQ(d.at("spriteDict")["gTimeDict"]["kTimeGenAncZ"].doubleValue(), 50.0);
    }
    // The item exists exactly when the mesh kind is there to build it; a
    // refused insertion leaves the tree as it was.
    const bool meshKinds = GVCastRegistry::castClass(QStringLiteral("GVGLObj")) != nullptr;
    EXPECT_EQ(item != nullptr, meshKinds);
    if (!item) {
        EXPECT_EQ(root()->numberOfChildren(), 0);
    } else {
        EXPECT_EQ(item->kind(), 24);
    }

    // Not ASCII, or not there: refused before the timeline is asked.
    EXPECT_EQ(mFactory->ImportObjFile(file("bad.obj", "v 0 0 0\nf \xff\n")), nullptr);
    EXPECT_EQ(mFactory->ImportObjFile(mDir.file("none.obj")), nullptr);
    // The count is still 1, from the first model, so neither of the two bad files reached the
    // timeline.
    EXPECT_EQ(mTimeline->dicts.size(), 1u);
    EXPECT_FALSE(mFactory->MakeObjItemDict(mDir.file("none.obj")).has_value());

    // The content is no model at all. The dictionary has to be built from the path alone, so the
    // name, kind and path below are right all the same.
    const QString model = file("ship.3ds", "not opened here");
    mFactory->Import3DSFile(model);
    ASSERT_EQ(mTimeline->dicts.size(), 2u);
    const Dict& d = lastDict();
    EXPECT_EQ(d.at("kind").intValue(), 25);
    EXPECT_EQ(d.at("name").toString(), QStringLiteral("ship"));
    EXPECT_EQ(cast(d)["className"].toString(), QStringLiteral("GVGL3DS"));
    EXPECT_EQ(cast(d)["the3DSFilePath"].toString(), model);
    EXPECT_TRUE(cast(d)["mShowInternalFaces"].boolValue());
    EXPECT_EQ(d.at("spriteDict")["gTimeDict"]["kTimeGenSizY"].doubleValue(), 100.0);
    // An empty path, as from a panel without a choice, gives null, and the count on the next line
    // shows that the timeline was not asked.
    EXPECT_EQ(mFactory->Import3DSFile(QString()), nullptr);
    EXPECT_EQ(mTimeline->dicts.size(), 2u);
}

TEST_F(MediaFactoryTest, AModelThatCannotBeReadIsImportedWithoutItsMeshAndTheUserIsTold)
{
    auto* host = mMain.get();
    // A node its own parent: lib3ds would recurse until the stack ran out.
    const QByteArray hostile =
        meshtest::Model3DS(meshtest::Quad3DSMesh("quad"), meshtest::ObjectNode3DS(1, 1, "quad"));
    const struct {
        const char* name;
        QByteArray bytes;
        bool readable;
    } cases[] = {
        {"loop.3ds", hostile, false},
        {"good.3ds", meshtest::QuadModel3DS(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host->alerts.clear();
        GVTreeNode* item = mFactory->Import3DSFile(file(QString::fromLatin1(c.name), c.bytes));
        // Without the cast class no item can be inserted, so there would be nothing to check. The
        // macro leaves the whole test, not just this case.
        if (!GVCastRegistry::castClass(QStringLiteral("GVGL3DS"))) {
            GTEST_SKIP() << "no 3DS kind in this build";
        }
        ASSERT_NE(item, nullptr);
        const Dict saved = cast(lastDict()).toDict();
        // The path is stored for both files. Whether the model can be read decides about the
        // alert, not about what the item remembers.
        EXPECT_EQ(saved.at("the3DSFilePath").toString(), mDir.file(QString::fromLatin1(c.name)));
        if (c.readable) {
            EXPECT_TRUE(host->alerts.empty());
            continue;
        }
        ASSERT_EQ(host->alerts.size(), 1u);
        EXPECT_EQ(host->alerts[0].first, QStringLiteral("Cannot read the model"));
        EXPECT_TRUE(host->alerts[0].second.startsWith(QStringLiteral("cannot read the model \"loop.3ds\"")))
            << host->alerts[0].second.toStdString();
        // The item stays and, saved, still names its file.
        const Dict written = item->mSpriteOfItem()->mCastOfSprite()->GetCastDict();
        // Looks at the dictionary the living object writes, not the one it was made from. Losing
        // the path there would drop the link to the model the next time the document is saved.
        EXPECT_EQ(platform::dictGet(written, QStringLiteral("the3DSFilePath")).toString(), mDir.file("loop.3ds"));
    }
}

TEST_F(MediaFactoryTest, ImportPanels)
{
    // With no answers queued each panel counts as cancelled. Answers pushed later are used up one
    // for each panel, so every import below pushes its own just before the call.
    platform::ScriptedUiServices ui;
    // Cancelled panels: null.
    EXPECT_EQ(mFactory->AskImportAudioFile(), nullptr);
    EXPECT_EQ(mFactory->AskImportSpriteFile(), nullptr);
    EXPECT_EQ(mFactory->AskImportOBJFile(), nullptr);
    EXPECT_EQ(mFactory->AskImport3DSFile(), nullptr);
    // The panels are recorded in the order they were opened, and the indices below follow the four
    // calls above.
    ASSERT_EQ(ui.openPanels.size(), 4u);
    EXPECT_EQ(ui.openPanels[0].title, QStringLiteral("Import Audio File"));
    EXPECT_EQ(ui.openPanels[0].allowedExtensions, mUtil->mAudioExtensionsArray());
    EXPECT_EQ(ui.openPanels[1].title, QStringLiteral("Import Sprite"));
    EXPECT_EQ(ui.openPanels[1].allowedExtensions, (QStringList{"anmobj", "ANMOBJ"}));
    EXPECT_EQ(ui.openPanels[2].title, QStringLiteral("Import OBJ model file"));
    EXPECT_EQ(ui.openPanels[2].allowedExtensions, (QStringList{"obj", "OBJ"}));
    EXPECT_EQ(ui.openPanels[2].accessory, mFactory->revolveAccessoryView());
    EXPECT_EQ(ui.openPanels[3].title, QStringLiteral("Import 3DS model file"));
    EXPECT_EQ(ui.openPanels[3].accessory, mFactory->revolveAccessoryView());
    for (const auto& panel : ui.openPanels) {
        EXPECT_FALSE(panel.allowsMultipleSelection);
        EXPECT_FALSE(panel.canChooseDirectories);
    }

    // Audio: brought into the document first; a refusal gives null.
    const QString wav = file("beat.wav", wavBytes(8000, 8000));
    ui.openPanelAnswers.push_back({wav});
    GVTreeNode* song = mFactory->AskImportAudioFile();
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->kind(), 1);
    // 8000 frames at 8000 a second are one second, which is 60 frames of the timeline.
    EXPECT_EQ(song->mSpriteOfItem()->duration(), 60);
    // The same file has just been accepted, so the null that follows can only come from the
    // document's refusal.
    refused << wav;
    ui.openPanelAnswers.push_back({wav});
    EXPECT_EQ(mFactory->AskImportAudioFile(), nullptr);

    // Sprite files: the extension is tested in lower case.
    const QString upper = file("thing.ANMOBJ", "archive bytes");
    ui.openPanelAnswers.push_back({upper});
    // The result is not checked, because these bytes are no real sprite archive. What matters is
    // that they reach PasteSprite unchanged.
    mFactory->AskImportSpriteFile();
    ASSERT_EQ(mTimeline->pasted.size(), 1u);
    EXPECT_EQ(mTimeline->pasted[0], QByteArray("archive bytes"));
    // The extension is tested after the panel has closed as well: a file the panel's filter would
    // not offer is turned down and its bytes are not pasted.
    ui.openPanelAnswers.push_back({file("thing.txt", "archive bytes")});
    EXPECT_EQ(mFactory->AskImportSpriteFile(), nullptr);
    EXPECT_EQ(mTimeline->pasted.size(), 1u);

    // The radius field is shown at 0 and not read.
    mFactory->revolveRadius()->setValue(12.0);
    // The start value -1 cannot be confused with a shown radius. If the accessory callback were
    // not called, the comparison with 0 would fail instead of passing by chance.
    double shown = -1;
    ui.onPanelAccessory = [&](QWidget*) { shown = mFactory->revolveRadius()->value(); };
    ui.openPanelAnswers.push_back({file("m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")});
    mFactory->AskImportOBJFile();
    EXPECT_EQ(shown, 0.0);
    EXPECT_EQ(lastDict().at("kind").intValue(), 24);
}

TEST(LayerFileNames, OneSafeComponent)
{
    struct Case {
        QString layer;
        QString base;
        int n;
        QString expected;
    };
    // Slashes become underscores and leading dots are taken off, so "../evil" turns into ".._evil"
    // and then "_evil", which cannot lead out of the folder. A zero character is dropped. A layer
    // name with nothing left falls back to the picture's name and the layer's number, and that
    // name loses its leading dots too.
    const Case cases[] = {
        {"", "poster", 3, "poster_layer_3.tif"},
        {"Sky", "poster", 1, "Sky.tif"},
        {"../evil", "poster", 1, "_evil.tif"},
        {"..", "poster", 2, "poster_layer_2.tif"},
        {".", "poster", 4, "poster_layer_4.tif"},
        {".hidden", "poster", 1, "hidden.tif"},
        {"a/b/c", "poster", 1, "a_b_c.tif"},
        {QString("x") + QChar(0) + "y", "poster", 1, "xy.tif"},
        {"", ".dots", 1, "dots_layer_1.tif"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GVObjectFactory::LayerFileName(c.layer, c.base, c.n), c.expected) << c.layer.toStdString();
    // Long names are cut to 255 bytes of UTF-8, whole characters only.
    const QString longName = QString(300, QChar(0x00E9));
    const QString cut = GVObjectFactory::LayerFileName(longName, "p", 1);
    EXPECT_LE(cut.toUtf8().size(), 255);
    EXPECT_TRUE(cut.endsWith(".tif"));
    // Each letter takes 2 bytes. Of the 255 bytes ".tif" needs 4, which leaves 251, room for 125
    // whole letters or 250 bytes; 250 + 4 = 254. A total of 255 would mean that a letter had been
    // cut in half.
    EXPECT_EQ(cut.toUtf8().size(), 254);
}

TEST_F(MediaFactoryTest, LayeredPictureReaderGivesLayersWithPlaces)
{
    const QString path = layered("poster.psd", {{QRect(10, 20, 30, 10), "Sky"}, {QRect(0, 0, 20, 20), ""}});
    const auto read = platform::ANLayeredImageReader::readImages(path);
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    EXPECT_EQ(read.width, 100);
    EXPECT_EQ(read.height, 80);
    // Three images come from two layers, because the whole picture is counted as the first.
    ASSERT_EQ(read.images.size(), 3u);
    EXPECT_EQ(read.images[1].x, 10);
    EXPECT_EQ(read.images[1].y, 20);
    EXPECT_EQ(read.images[1].width, 30);
    EXPECT_EQ(read.images[1].height, 10);
    EXPECT_EQ(read.images[1].name, QStringLiteral("Sky"));
    EXPECT_EQ(read.images[1].image.size(), QSize(30, 10));
    EXPECT_EQ(QColor(read.images[1].image.pixel(5, 5)), QColor(Qt::blue));
    EXPECT_EQ(QColor(read.images[0].image.pixel(1, 1)), QColor(Qt::white));

    // A failed read must give a reason and no images, so a caller cannot go on with half of a
    // picture.
    const auto bad = platform::ANLayeredImageReader::readImages(file("broken.psd", "8BPS\0\1garbage"));
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.error.isEmpty());
    EXPECT_TRUE(bad.images.empty());
    EXPECT_FALSE(platform::ANLayeredImageReader::readImages(mDir.file("nothing.psd")).ok);

    // The content never picks the decoder: a drawing script named .psd is
    // no picture, and other extensions are not read at all.
    const QString script = file("script.psd", "push graphic-context\nviewbox 0 0 10 10\n"
                                              "fill red\nrectangle 0,0 10,10\npop graphic-context\n");
    EXPECT_FALSE(platform::ANLayeredImageReader::readImages(script).ok);
    EXPECT_FALSE(platform::ANLayeredImageReader::readImages(picture("plain.png")).ok);
}

namespace {

// A picture of the stored layout: white with a layer's pixels painted
// where the layer lies; the layer's own pixels differ on each side so
// that a turn shows.
QImage layerPixels(QSize size)
{
    QImage image(size, QImage::Format_RGBA8888);
    // Red rises from left to right and green from top to bottom: in a layer 30 pixels wide, column
    // 15 has a red of 127. A mirrored picture therefore differs from a turned one, which a plain
    // colour would not show.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgba(x * 255 / size.width(), y * 255 / size.height(), 200, 255));
    return image;
}

Magick::Image toMagick(const QImage& rgba)
{
    // RGBA8888 stores its bytes in the order named here and needs no padding at the end of a row,
    // as a row is 4 bytes times the width. Other formats would have to be converted before their
    // bytes are handed over like this.
    return Magick::Image(size_t(rgba.width()), size_t(rgba.height()), "RGBA", Magick::CharPixel, rgba.constBits());
}

// The PSD with an EXIF resource (0x0422) stating the orientation, as a
// TIFF header and directory, with or without the "Exif" mark.
QByteArray withExifResource(const QByteArray& psd, int orientation, bool marked)
{
    // A big-endian TIFF header of 8 bytes whose directory follows at offset 8, and then the
    // directory's count of one entry. The explicit lengths here and below are needed because the
    // literals contain zero bytes.
    QByteArray tiff("MM\0*\0\0\0\x08\0\x01", 10);
    // The single 12-byte entry is the orientation tag 0x0112 as one short. In big-endian order the
    // value is a zero byte and then the orientation, and two more zero bytes fill the field.
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01\0", 9) + char(orientation) + QByteArray(2, '\0');
    tiff += QByteArray(4, '\0');
    if (marked)
        tiff.prepend(QByteArray("Exif\0\0", 6));
    // A Photoshop resource block: its mark, the number 0x0422, an empty name padded to two bytes,
    // and then the length and the data. The length leaves out the padding byte that the lines
    // below add to data of odd size.
    QByteArray block("8BIM\x04\x22\0\0", 8);
    char length[4];
    qToBigEndian(quint32(tiff.size()), length);
    block += QByteArray(length, 4) + tiff;
    if (block.size() % 2)
        block += '\0';
    // After the header and the colour data, the resources' length.
    const qsizetype at = 26 + 4 + qFromBigEndian<quint32>(psd.constData() + 26);
    // The old length is read before the new one is built. The resources section has to grow by the
    // size of the whole block, or a reader would look for the layers in the middle of it.
    const quint32 resources = qFromBigEndian<quint32>(psd.constData() + at);
    qToBigEndian(quint32(resources + block.size()), length);
    return psd.left(at) + QByteArray(length, 4) + psd.mid(at + 4, resources) + block + psd.mid(at + 4 + resources);
}

} // namespace

TEST_F(MediaFactoryTest, LayeredPicturesAreTurnedAsTheirFilesSay)
{
    // A 100 x 80 picture with one layer, as stored.
    const QRect storedPlace(10, 20, 30, 10);
    const QImage layer = layerPixels(storedPlace.size());
    QImage flattened(100, 80, QImage::Format_RGBA8888);
    flattened.fill(Qt::white);
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x)
            flattened.setPixel(storedPlace.x() + x, storedPlace.y() + y, layer.pixel(x, y));
    // The first picture is the whole and the second, if there is one, the layer. An orientation of
    // 0 writes no tag, which the PSD cases use because withExifResource gives them theirs. With no
    // list of pictures it writes the stored picture and its layer.
    const auto write = [&](const char* format, int orientation, std::vector<QImage> pictures = {}) {
        if (pictures.empty())
            pictures = {flattened, layer};
        std::list<Magick::Image> images;
        for (const QImage& picture : pictures)
            images.push_back(toMagick(picture));
        if (pictures.size() > 1)
            std::next(images.begin())->page(Magick::Geometry(30, 10, storedPlace.x(), storedPlace.y()));
        for (Magick::Image& image : images) {
            image.magick(format);
            if (orientation > 0)
                image.orientation(Magick::OrientationType(orientation));
        }
        Magick::Blob blob;
        Magick::writeImages(images.begin(), images.end(), &blob);
        return QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length()));
    };
    // Each picture alone as Qt's reader turns a TIFF of that orientation
    // (EXIF values mean what TIFF's do).
    const auto turnedByQt = [&](const QImage& picture, int orientation) {
        // The bytes need a name of their own, since the buffer reads from them in place and does
        // not own a copy.
        QByteArray bytes = write("TIFF", orientation, {picture});
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "tiff");
        // QImageReader does not apply the orientation unless told to. Without this line the
        // expected pictures would be the stored ones, unturned.
        reader.setAutoTransform(true);
        return reader.read().convertToFormat(QImage::Format_RGBA8888);
    };
    struct Kind {
        const char* name;
        std::function<QString(int)> file;
        // A TIFF page keeps no offset of its own here.
        bool places;
    };
    const Kind kinds[] = {
        {"PSD, EXIF as a TIFF header",
         [&](int o) { return file(QStringLiteral("raw%1.psd").arg(o), withExifResource(write("PSD", 0), o, false)); },
         true},
        {"PSD, EXIF marked",
         [&](int o) { return file(QStringLiteral("marked%1.psd").arg(o), withExifResource(write("PSD", 0), o, true)); },
         true},
        {"TIFF pages' tags", [&](int o) { return file(QStringLiteral("pages%1.tif").arg(o), write("TIFF", o)); },
         false},
    };
    for (const Kind& kind : kinds) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(testing::Message() << kind.name << ", orientation " << orientation);
            const auto read = platform::ANLayeredImageReader::readImages(kind.file(orientation));
            ASSERT_TRUE(read.ok) << read.error.toStdString();
            ASSERT_EQ(read.images.size(), 2u);
            // Orientations 5 to 8 include a quarter turn, so the stored 100 x 80 comes out as 80 x
            // 100. The values 1 to 4 only mirror or turn by half and keep the size.
            const bool sideways = orientation >= 5;
            EXPECT_EQ(QSize(read.width, read.height), sideways ? QSize(80, 100) : QSize(100, 80));
            const QImage whole = read.images[0].image.convertToFormat(QImage::Format_RGBA8888);
            EXPECT_EQ(whole, turnedByQt(flattened, orientation));
            const auto& turned = read.images[1];
            EXPECT_EQ(turned.orientation, orientation);
            EXPECT_EQ(turned.image.convertToFormat(QImage::Format_RGBA8888), turnedByQt(layer, orientation));
            EXPECT_EQ(QSize(turned.width, turned.height), turned.image.size());
            // The layer lies where its pixels lie in the whole.
            if (kind.places) {
                // Cutting the turned whole at the layer's reported place must give the layer's own
                // turned pixels. This checks the position and the turn against each other without
                // working out the place for each orientation.
                EXPECT_EQ(whole.copy(turned.x, turned.y, turned.width, turned.height),
                          turned.image.convertToFormat(QImage::Format_RGBA8888));
            }
        }
    }

    // Split on the stage, a phone's quarter turn: the layer's rectangle
    // stands where the upright picture (80 x 100) has it, (50, 10) to
    // (60, 40); its centre relative to the picture's, y up.
    modifiers = platform::input::CommandKeyMask;
    const auto result = step([&] { return mFactory->ImportDraggedFiles({kinds[0].file(6)}, QPointF(0, 0)); });
    ASSERT_NE(result.item, nullptr);
    // The picture has a single layer. The test accepts a folder with the rectangle in it as well
    // as a bare rectangle, since only the place matters here.
    GVTreeNode* rectangle = result.item->kind() == 0 ? result.item->childAtIndex(0) : result.item;
    ASSERT_NE(rectangle, nullptr);
    GVSprite* sprite = rectangle->mSpriteOfItem();
    ASSERT_NE(sprite, nullptr);
    // The layer's centre in the upright picture is (55, 25) and the picture's own is (40, 50).
    // That gives 55 - 40 = 15 across and, with y pointing up, 50 - 25 = 25.
    EXPECT_FLOAT_EQ(sprite->GetTimeParameter(0), 15.0f);
    EXPECT_FLOAT_EQ(sprite->GetTimeParameter(1), 25.0f);
}

TEST_F(MediaFactoryTest, LayerSplitMakesAFolderOfRectangles)
{
    // Two layers share the name "Sky" on purpose. Their files lie in the same folder, so the
    // second must become Sky_1.tif or it would overwrite the first.
    const QString path = layered("poster.psd", {{QRect(10, 20, 30, 10), "Sky"},
                                                {QRect(0, 0, 20, 20), "Sky"},
                                                {QRect(50, 40, 50, 40), "Ground"}});
    // The user's own folder of the work folder's name survives.
    const QString userFolder = docFolder() + "/TempSplitPhotoshopLayersFiles";
    ASSERT_TRUE(QDir().mkpath(userFolder));
    ASSERT_TRUE(testsupport::writeFile(userFolder + "/keep.txt", "mine"));

    modifiers = platform::input::CommandKeyMask;
    const auto result = step([&] { return mFactory->ImportDraggedFiles({path}, QPointF(0, 0)); });
    ASSERT_NE(result.item, nullptr);
    GVTreeNode* folder = result.item;
    EXPECT_EQ(folder->kind(), 0);
    EXPECT_EQ(folder->name(), QStringLiteral("poster"));
    ASSERT_EQ(folder->numberOfChildren(), 3);
    struct Place {
        float x, y, z;
        const char* file;
    };
    // Centres relative to the picture's centre (100 x 80), y up.
    const Place places[] = {{-25, 15, 0, "Sky.tif"}, {-40, 30, 100, "Sky_1.tif"}, {25, -20, 200, "Ground.tif"}};
    QStringList layerFiles;
    for (int i = 0; i < 3; ++i) {
        GVSprite* s = folder->childAtIndex(i)->mSpriteOfItem();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(folder->childAtIndex(i)->kind(), 3);
        // For the first layer the rectangle (10, 20, 30, 10) has its centre at (25, 25); less the
        // picture's centre (50, 40), with y turned up, that is (-25, 15). Each further layer
        // stands 100 nearer in z than the last, so the order of the layers is kept.
        EXPECT_FLOAT_EQ(s->GetTimeParameter(0), places[i].x) << i;
        EXPECT_FLOAT_EQ(s->GetTimeParameter(1), places[i].y) << i;
        EXPECT_FLOAT_EQ(s->GetTimeParameter(2), places[i].z) << i;
    }
    // The list of calls holds the three layer files and nothing else, so the split did not also
    // bring the layered picture itself into the document.
    for (const QString& p : finalPathCalls)
        layerFiles << QFileInfo(p).fileName();
    EXPECT_EQ(layerFiles, (QStringList{"Sky.tif", "Sky_1.tif", "Ground.tif"}));
    // The layer files were written in a folder of the split's own, at 72
    // dots per inch, and that folder is gone again.
    EXPECT_NE(QFileInfo(finalPathCalls.first()).absolutePath(), userFolder);
    EXPECT_FALSE(QFileInfo::exists(finalPathCalls.first()));
    EXPECT_EQ(testsupport::readFile(userFolder + "/keep.txt"), QByteArray("mine"));
    // The user's folder is the only one left. The split has to remove exactly what it made, even
    // though a folder with the work folder's name was there before.
    EXPECT_EQ(QDir(docFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{"TempSplitPhotoshopLayersFiles"});
    // The action is named after the dropped file and not after a layer, although several items
    // were made.
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Add poster.psd"));
}

TEST_F(MediaFactoryTest, LayeredPicturesWithoutSplitOrLayers)
{
    const QString psd = layered("poster.psd", {{QRect(0, 0, 10, 10), "A"}, {QRect(5, 5, 10, 10), "B"}});
    // Without Command: one rectangle of the flattened picture.
    auto result = mFactory->ImportDraggedFiles({psd}, QPointF(0, 0));
    ASSERT_NE(result.item, nullptr);
    EXPECT_EQ(result.item->kind(), 3);
    EXPECT_EQ(result.item->name(), QStringLiteral("poster"));
    // The generic drop splits it.
    result = mFactory->ImportDraggedFiles({psd}, QPointF(-2.4, 0));
    ASSERT_NE(result.item, nullptr);
    EXPECT_EQ(result.item->kind(), 0);
    EXPECT_EQ(result.item->numberOfChildren(), 2);

    // A picture without layers, and a damaged file, with Command: one
    // rectangle; no work folder is left behind.
    modifiers = platform::input::CommandKeyMask;
    const QString flat = picture("flat.tif");
    result = mFactory->ImportDraggedFiles({flat}, QPointF(0, 0));
    ASSERT_NE(result.item, nullptr);
    EXPECT_EQ(result.item->kind(), 3);
    EXPECT_EQ(strings(cast(lastDict())["gImagePaths"]), (QStringList{flat, flat}));
    // A damaged file falls back to one rectangle with its path. That differs from a picture over
    // the size limits, which is refused altogether in the next test.
    const QString broken = file("broken.tif", "II*\0garbage");
    result = mFactory->ImportDraggedFiles({broken}, QPointF(0, 0));
    ASSERT_NE(result.item, nullptr);
    EXPECT_EQ(result.item->kind(), 3);
    EXPECT_TRUE(QDir(docFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    // Without a document folder the split gives nothing.
    mFactory->setMediaServices([&] {
        // Takes a copy of the services in use and changes the document folder alone, so the null
        // below cannot come from another service that was lost on the way.
        auto s = mFactory->mediaServices();
        s.DocumentFolder = [] { return QString(); };
        return s;
    }());
    EXPECT_EQ(mFactory->AllImagesInFilePSD(psd), nullptr);
}

TEST_F(MediaFactoryTest, LayeredPictureBombsAreRefusedFromTheirHeaders)
{
    // Each entry goes over a different limit: 400 pages of 2048 x 2048 are about 1.7 thousand
    // million pixels in all, a side of 40000 is too large for a single page, and the last has one
    // page too many of one pixel each.
    struct Bomb {
        const char* name;
        int pages;
        int side;
        const char* why;
    };
    // Each under 256 KB; the first two would decode to gigabytes.
    const Bomb bombs[] = {
        {"pages.tif", 400, 2048, "more pixels"},
        {"side.tif", 2, 40000, "unusable size"},
        {"count.tif", platform::ANLayeredImageReader::kMaxImages + 1, 1, "more"},
    };
    for (const Bomb& b : bombs) {
        SCOPED_TRACE(b.name);
        const QString path = file(QString::fromLatin1(b.name), TiffBomb(b.pages, b.side));
        EXPECT_LT(QFileInfo(path).size(), 256 * 1024);
        const auto read = platform::ANLayeredImageReader::readImages(path);
        EXPECT_FALSE(read.ok);
        // The flag sets a picture over the limits apart from one that is only damaged.
        // ImportDraggedFiles treats the two differently, so a plain failure would not be enough.
        EXPECT_TRUE(read.overLimit);
        EXPECT_TRUE(read.error.startsWith(QString::fromLatin1(b.name))) << read.error.toStdString();
        EXPECT_TRUE(read.error.contains(QLatin1String(b.why))) << read.error.toStdString();
        EXPECT_TRUE(read.images.empty());
    }
    // Just under the bound, a real one reads (and the same writer makes it).
    const int side = 1024;
    // The whole number of 1024 x 1024 pages that fits in the limit. The division rounds down, so
    // this many stay within it and one page more, tried below, must go over it.
    const int pages = static_cast<int>(platform::ANLayeredImageReader::kMaxTotalPixels / (side * side));
    const auto fits = platform::ANLayeredImageReader::readImages(file("fits.tif", TiffBomb(pages, side)));
    ASSERT_TRUE(fits.ok) << fits.error.toStdString();
    EXPECT_EQ(fits.images.size(), static_cast<size_t>(pages));
    // The last pixel of the last page shows that the pages were decoded to the end. It is black
    // because the shared strip is all zeros and the pages state that zero is black.
    EXPECT_EQ(fits.images.back().image.pixelColor(side - 1, side - 1), QColor(Qt::black));
    const auto over = platform::ANLayeredImageReader::readImages(file("over.tif", TiffBomb(pages + 1, side)));
    EXPECT_TRUE(over.overLimit);

    // Dropped with Command (split): refused with an alert naming the file,
    // and nothing else is made of it, not even the first page.
    auto* host = static_cast<modeltest::TestDocumentHost*>(mMain.get());
    // Alerts from earlier reads would spoil the check for exactly one. The bomb dropped below is
    // the file that the loop above has already written.
    host->alerts.clear();
    modifiers = platform::input::CommandKeyMask;
    const QString bomb = mDir.file(QStringLiteral("pages.tif"));
    const size_t before = mTimeline->dicts.size();
    const auto result = mFactory->ImportDraggedFiles({bomb}, QPointF(0, 0));
    EXPECT_EQ(result.item, nullptr);
    EXPECT_EQ(mTimeline->dicts.size(), before);
    ASSERT_EQ(host->alerts.size(), 1u);
    EXPECT_TRUE(host->alerts[0].second.contains(QLatin1String("pages.tif"))) << host->alerts[0].second.toStdString();
    EXPECT_TRUE(QDir(docFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    // A later drop of a good picture is not held back by it.
    modifiers = 0;
    EXPECT_NE(mFactory->ImportDraggedFiles({picture("after.png")}, QPointF(0, 0)).item, nullptr);
}

TEST_F(MediaFactoryTest, DropDispatch)
{
    const QString p1 = picture("p1.png"), p2 = picture("p2.png"), p3 = picture("p3.png");
    const QString wav = file("tune.wav", wavBytes(8000, 800));
    const QString svg = file("cup.svg", "<?xml version=\"1.0\"?>\n<svg width=\"100\" height=\"100\">"
                                        "<rect x=\"0\" y=\"0\" width=\"50\" height=\"200\"/></svg>\n");
    // Two pictures lie in the folder itself, one in a subfolder, and a text file beside them. The
    // result tells whether the scan went too deep: two pictures make a rectangle, and a third
    // would have made a cube.
    const QString pics = mDir.file("pics");
    ASSERT_TRUE(QDir().mkpath(pics + "/sub"));
    QImage(2, 2, QImage::Format_RGB32).save(pics + "/one.png");
    QImage(2, 2, QImage::Format_RGB32).save(pics + "/two.png");
    QImage(2, 2, QImage::Format_RGB32).save(pics + "/sub/deep.png");
    testsupport::writeFile(pics + "/readme.txt", "x");
    const QString link = mDir.file("alias.png");
    // The drop follows the link to its target, so its row in the table expects the action "Add
    // p1.png" and not the name of the link.
    ASSERT_TRUE(QFile::link(p1, link));

    struct Case {
        QStringList paths;
        double x;
        int kind;           // -1: refused
        const char* className;
        const char* action; // "Add %@" filled
    };
    // The first path decides what is made: a sound followed by pictures gives a song, a picture
    // followed by a sound gives a rectangle. One or two pictures go on a rectangle and three on a
    // cube. For an SVG file the x of the drop point chooses between extruding at 0 and revolving
    // at -1.
    const Case cases[] = {
        {{p1}, 0, 3, "GVGLImage", "Add p1.png"},
        {{p1, p2}, 0, 3, "GVGLImage", "Add p1.png"},
        {{p1, p2, p3}, 0, 4, "GVGLCube", "Add p1.png"},
        {{pics}, 0, 3, "GVGLImage", "Add pics"},
        {{wav, p1, p2}, 0, 1, "GVGLSong", "Add tune.wav"},
        {{p1, wav}, 0, 3, "GVGLImage", "Add p1.png"},
        {{svg}, 0, 16, "GVGLPathExtrude", "Add cup.svg"},
        {{svg}, -1, 17, "GVGLPathRevolve", "Add cup.svg"},
        {{file("chart.txt", "\ta\r1\t2\r")}, 0, 22, "GVGLChart", "Add chart.txt"},
        {{file("mesh.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")}, 0, 24, "GVGLObj", "Add mesh.obj"},
        {{file("mesh.3ds", "x")}, 0, 25, "GVGL3DS", "Add mesh.3ds"},
        {{link}, 0, 3, "GVGLImage", "Add p1.png"},
        {{file("other.xyz", "x")}, 0, -1, nullptr, nullptr},
        {{mDir.file("missing.png")}, 0, -1, nullptr, nullptr},
        {{}, 0, -1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paths.join(',').toStdString());
        const size_t dictsBefore = mTimeline->dicts.size();
        // Empties the action name first, so a name left from the row before cannot pass for this
        // one's. Several rows expect the same "Add p1.png".
        um->setActionName(QString());
        const auto result = step([&] { return mFactory->ImportDraggedFiles(c.paths, QPointF(c.x, 0)); });
        if (c.kind < 0) {
            EXPECT_FALSE(result);
            EXPECT_EQ(mTimeline->dicts.size(), dictsBefore);
            continue;
        }
        // The dictionary must have been recorded even where the timeline then refuses the item,
        // which is why this check comes before the one for missing mesh kinds.
        ASSERT_GT(mTimeline->dicts.size(), dictsBefore);
        EXPECT_EQ(lastDict().at("spriteDict")["castDict"]["className"].toString(), QString(c.className));
        // Models need their mesh kinds: without them the timeline refuses
        // the item and so does the drop.
        if (c.kind >= 24 && !GVCastRegistry::castClass(QString(c.className))) {
            EXPECT_FALSE(result);
            continue;
        }
        ASSERT_TRUE(result);
        ASSERT_NE(result.item, nullptr);
        EXPECT_EQ(result.item->kind(), c.kind);
        EXPECT_EQ(um->undoActionName(), QString(c.action));
        // The new sprite is selected alone.
        EXPECT_EQ(mSprites->AllSelectedSpritesSortedBySelection(),
                  std::vector<GVSprite*>{result.item->mSpriteOfItem()});
    }
    // The folder gave its own pictures, not its subfolder's.
    // (checked through the scan itself)
    QStringList found;
    EXPECT_EQ(mFactory->CheckForImageFiles({pics}, found), 2);
    // The order in which a folder lists its files is not fixed, so the paths are sorted before
    // they are compared.
    found.sort();
    EXPECT_EQ(found, (QStringList{pics + "/one.png", pics + "/two.png"}));
    found.clear();
    const QString movie = file("m.mov", "x");
    // The number returned is not the length of the list: the movie given twice is listed twice,
    // making three entries, while the answer is 2. The sound is left out of the list.
    EXPECT_EQ(mFactory->CheckForImageFiles({movie, p1, movie, wav}, found), 2);
    EXPECT_EQ(found, (QStringList{movie, p1, movie}));
    EXPECT_EQ(mFactory->CheckForImageFiles({}, found), 0);
    EXPECT_EQ(mFactory->CheckForImageFiles({mDir.file("emptydir")}, found), 0);

    // A document opens and selects nothing; an audio file the document
    // refuses is a refused drop.
    const QString doc = file("story.anm", "x");
    const auto opened = mFactory->ImportDraggedFiles({doc}, QPointF());
    EXPECT_TRUE(opened);
    // A drop can succeed without an item, as a document is opened and nothing is inserted. Code
    // that uses the result has to test the item as well as the result itself.
    EXPECT_EQ(opened.item, nullptr);
    // The drop reports the canonical path, so the expected one must be made canonical too; the
    // scratch folder may itself lie behind a link.
    EXPECT_EQ(opened.documentPath, QFileInfo(doc).canonicalFilePath());
    // The local result hides the fixture's list of the same name, hence the explicit this.
    EXPECT_EQ(this->opened, QStringList{QFileInfo(doc).canonicalFilePath()});
    refused << wav;
    EXPECT_FALSE(mFactory->ImportDraggedFiles({wav}, QPointF()));
}

TEST_F(MediaFactoryTest, DroppedSpriteFilesArePasted)
{
    // A sprite file made by copying a sprite of this document.
    ASSERT_NE(mFactory->NewRectangleWithImageFiles({picture("a.png")}), nullptr);
    // CopySprite works on the selection, so the sprite has to be selected before the archive is
    // taken.
    mSprites->SelectSprite(root()->childAtIndex(0)->mSpriteOfItem(), false);
    const QByteArray archive = mSprites->CopySprite();
    ASSERT_FALSE(archive.isEmpty());
    const QString anmobj = file("thing.anmobj", archive);
    const QString package = mDir.file("lib.anmslo");
    ASSERT_TRUE(QDir().mkpath(package));
    // An .anmslo package is a folder, and the drop takes the file sprite.anmobj from inside it.
    // The same archive is used both ways, so the loop can expect the same item from either path.
    ASSERT_TRUE(testsupport::writeFile(package + "/sprite.anmobj", archive));

    for (const QString& path : {anmobj, package}) {
        const int before = root()->numberOfChildren();
        const auto result = step([&] { return mFactory->ImportDraggedFiles({path}, QPointF()); });
        ASSERT_TRUE(result) << path.toStdString();
        EXPECT_EQ(root()->numberOfChildren(), before + 1);
        EXPECT_EQ(result.item->name(), QStringLiteral("a"));
        // The bytes must reach the paste unchanged, whether they came from the single file or from
        // inside the package.
        EXPECT_EQ(mTimeline->pasted.back(), archive);
    }
    // A package without its sprite file is refused.
    const QString empty = mDir.file("empty.anmslo");
    QDir().mkpath(empty);
    EXPECT_FALSE(mFactory->ImportDraggedFiles({empty}, QPointF()));
}
