// The generator in process: the factory, the interface table and its
// counting, and what each document draws into a request.
#include "QuickLook/QuickLookGenerator.h"
#include "Platform/SafePictureReader.h"
#include "tests/QuickLook/QuickLookFixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <thread>
#include <vector>

namespace {

using QuickLookTestKind = QuickLookRequest::Kind;

// A generator as a host makes one: the factory, then the interface.
struct QuickLookTestGenerator {
    // Null when the factory refuses the type, so tests that dereference it directly assert on it
    // first.
    QuickLookGeneratorPluginInstance* instance = nullptr;
    // Reads the table through the instance on each call, so it needs a live, non-null instance.
    QuickLookGeneratorInterface* table() const { return instance->conduitInterface; }

    // Leaves the count at 2: the factory hands over the first reference and the answered query
    // adds the second. The query also fills the generate and cancel slots, which are null in a new
    // instance, so generateInto depends on it.
    QuickLookTestGenerator()
    {
        instance = static_cast<QuickLookGeneratorPluginInstance*>(
            QuickLookGeneratorPluginFactory(nullptr, kQLGeneratorTypeID));
        // The answer is the instance pointer itself, so it is dropped here; the reference it
        // carries is given back in the destructor.
        void* interface = nullptr;
        if (instance)
            QuickLookGeneratorQueryInterface(instance, kQLGeneratorCallbacksInterfaceID.data(), &interface);
    }
    ~QuickLookTestGenerator()
    {
        // One release for the factory's reference and one for the query's. The first must leave
        // the instance alive, since the second call looks the table up through it again; the
        // second takes the count to 0 and ends the instance.
        if (instance) {
            table()->Release(instance);
            table()->Release(instance);
        }
    }
};

// A request whose context is a picture of the asked size (or refused).
struct QuickLookDrawnRequest {
    // Stays null, with size 0 x 0, until the generator asks for a context and gets one.
    QImage picture;
    // Counts each call for a context, refused ones included, so 0 means the generator gave up
    // before wanting to draw.
    int asked = 0;
    QuickLookRequest request;
    // The callback captures this, so the object must stay where it was built and is passed on by
    // reference. The 64 x 64 differs from both stored sizes, which lets a test tell the stored
    // size from the requested one.
    QuickLookDrawnRequest(QuickLookTestKind kind, const QString& path, bool refuse = false)
        : request(kind, path, QSize(64, 64), [this, refuse](const QSize& size) -> QImage* {
            ++asked;
            if (refuse)
                return nullptr;
            // The size is the one the generator asks for. A new QImage holds uninitialised pixels,
            // hence the fill. The pointer returned is to a member, so the picture can still be
            // inspected after the request is done.
            picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            return &picture;
        })
    {
    }
};

// Goes through the instance's table and not the free functions, so it also exercises the slots
// that the query filled. The request's kind picks the slot.
QuickLookStatus generateInto(QuickLookTestGenerator& g, QuickLookDrawnRequest& d, const QString& path)
{
    if (d.request.kind() == QuickLookTestKind::Preview)
        return g.table()->GeneratePreviewForURL(g.instance, &d.request, path, QString(), QVariantMap());
    return g.table()->GenerateThumbnailForURL(g.instance, &d.request, path, QString(), QVariantMap(), QSize(64, 64));
}

class QuickLookGeneratorTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Writing truncates, so a name used again in the same test replaces the earlier document. A
    // failed write is reported but does not stop the test.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(qltest::writeFile(path, bytes));
        return path;
    }
};

TEST_F(QuickLookGeneratorTest, FactoryAnswersOnlyTheGeneratorType)
{
    // The live count is shared by all instances in the process, so tests compare against its value
    // at the start and not against 0.
    const int live = QuickLookGeneratorLiveInstances();
    QuickLookUUID other = kQLGeneratorTypeID;
    // Flips the lowest bit of the last byte, B9 to B8: a near miss in the final byte must still be
    // refused, which shows that all of the identifier is compared up to its end.
    other[15] ^= 1;
    EXPECT_EQ(QuickLookGeneratorPluginFactory(nullptr, other), nullptr);
    EXPECT_EQ(QuickLookGeneratorLiveInstances(), live);

    auto* instance =
        static_cast<QuickLookGeneratorPluginInstance*>(QuickLookGeneratorPluginFactory(nullptr, kQLGeneratorTypeID));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(QuickLookGeneratorLiveInstances(), live + 1);
    EXPECT_EQ(instance->refCount.load(), 1);
    // The text is in lower case here and in upper case in the parser's own test; both spellings of
    // the digits are accepted.
    EXPECT_EQ(instance->factoryID, QuickLookUUIDFromString(QStringLiteral("5bca77f1-5dac-4257-aee5-82ac06052661")));
    // The instance's own copy of the template: the generator slots empty.
    ASSERT_NE(instance->conduitInterface, &myInterfaceFtbl);
    EXPECT_EQ(instance->conduitInterface->reserved, nullptr);
    EXPECT_EQ(instance->conduitInterface->QueryInterface, QuickLookGeneratorQueryInterface);
    EXPECT_EQ(instance->conduitInterface->GenerateThumbnailForURL, nullptr);
    EXPECT_EQ(instance->conduitInterface->CancelPreviewGeneration, nullptr);
    // Release returns the count that remains; at 0 the instance is gone and must not be touched
    // again.
    EXPECT_EQ(QuickLookGeneratorPluginRelease(instance), 0u);
    EXPECT_EQ(QuickLookGeneratorLiveInstances(), live);
}

TEST_F(QuickLookGeneratorTest, QueryInterfaceFillsTheSlotsAndCountsEachAnswer)
{
    const int live = QuickLookGeneratorLiveInstances();
    auto* instance =
        static_cast<QuickLookGeneratorPluginInstance*>(QuickLookGeneratorPluginFactory(nullptr, kQLGeneratorTypeID));
    ASSERT_NE(instance, nullptr);
    QuickLookGeneratorInterface* table = instance->conduitInterface;

    // Another interface: refused, out cleared, nothing counted or filled.
    void* out = reinterpret_cast<void*>(0x1);
    QuickLookUUID other = kQLGeneratorCallbacksInterfaceID;
    // A change in the first byte only, the counterpart of the last-byte change in the factory's
    // test.
    other[0] ^= 0x80;
    EXPECT_EQ(table->QueryInterface(instance, other.data(), &out), E_NOINTERFACE);
    // As a signed 32-bit number 0x80000004 is -2147483644, so the constant is compared with the
    // cast value and not with the unsigned literal.
    EXPECT_EQ(E_NOINTERFACE, static_cast<int32_t>(0x80000004u));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(instance->refCount.load(), 1);
    EXPECT_EQ(table->GeneratePreviewForURL, nullptr);

    // Asks twice because the second query meets a table that is already filled and must still
    // count: 1 becomes 2, then 3.
    for (int ask = 1; ask <= 2; ++ask) {
        out = nullptr;
        // Compared by value: a copy of the identifier's bytes is enough.
        const QuickLookUUID copy = kQLGeneratorCallbacksInterfaceID;
        EXPECT_EQ(table->QueryInterface(instance, copy.data(), &out), S_OK);
        // Interface and instance share one address and one count, so either pointer can be passed
        // to Release.
        EXPECT_EQ(out, instance);
        EXPECT_EQ(instance->refCount.load(), 1 + ask);
    }
    EXPECT_EQ(table->GenerateThumbnailForURL, GenerateThumbnailForURL);
    EXPECT_EQ(table->CancelThumbnailGeneration, CancelThumbnailGeneration);
    EXPECT_EQ(table->GeneratePreviewForURL, GeneratePreviewForURL);
    EXPECT_EQ(table->CancelPreviewGeneration, CancelPreviewGeneration);
    // The template stays as it was for the next instance.
    EXPECT_EQ(myInterfaceFtbl.GenerateThumbnailForURL, nullptr);

    // From 3 the count runs 2, 3, 2, 1, 0. The instance stays live down to 1, and only the last
    // release lowers the live count.
    EXPECT_EQ(table->Release(instance), 2u);
    EXPECT_EQ(table->AddRef(instance), 3u);
    EXPECT_EQ(table->Release(instance), 2u);
    EXPECT_EQ(table->Release(instance), 1u);
    EXPECT_EQ(QuickLookGeneratorLiveInstances(), live + 1);
    EXPECT_EQ(table->Release(instance), 0u);
    EXPECT_EQ(QuickLookGeneratorLiveInstances(), live);
}

TEST_F(QuickLookGeneratorTest, CountingFromEightThreadsBalances)
{
    QuickLookTestGenerator g;
    ASSERT_NE(g.instance, nullptr);
    // The count is 2 here, from the factory and the query made by the helper.
    const int before = g.instance->refCount.load();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&g] {
            // Each round adds two references before dropping two, so no interleaving can take the
            // count below its starting value and end the instance under another thread. The eight
            // threads make 8 x 20000 x 4 = 640000 changes in all; a single lost update would show
            // in the final count.
            for (int i = 0; i < 20000; ++i) {
                g.table()->AddRef(g.instance);
                g.table()->AddRef(g.instance);
                g.table()->Release(g.instance);
                g.table()->Release(g.instance);
            }
        });
    // The count is read, and the instance released, only once all threads have finished.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(g.instance->refCount.load(), before);
}

TEST_F(QuickLookGeneratorTest, StoredPicturesAreDrawnAtTheirOwnSizeTopRowOnTop)
{
    const QString path = file(QStringLiteral("doc.anm"), qltest::documentBytes(qltest::standardQuickLookDict()));
    QuickLookTestGenerator g;
    // One generator serves both kinds in turn, each with its own request, so nothing from the
    // thumbnail may leak into the preview.
    for (const auto& [kind, expected] : {std::pair{QuickLookTestKind::Thumbnail, qltest::bandedPicture(300, 200)},
                                         std::pair{QuickLookTestKind::Preview, qltest::bandedPicture(800, 600)}}) {
        SCOPED_TRACE(kind == QuickLookTestKind::Preview ? "preview" : "thumbnail");
        QuickLookDrawnRequest d(kind, path);
        EXPECT_EQ(generateInto(g, d, path), 0);
        // Not the request's 64 x 64: the stored size.
        ASSERT_EQ(d.picture.size(), expected.size());
        EXPECT_EQ(d.request.flushedCount(), 1);
        // Both sides are brought to one format without alpha, then compared pixel for pixel, so
        // even slight scaling or smoothing fails.
        EXPECT_EQ(d.picture.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
        // The bands are a quarter of the height, 50 rows of 200 or 150 of 600, so row 2 lies in
        // the red one and the second row from the bottom in the blue one. An upside-down drawing
        // would swap them.
        EXPECT_EQ(d.picture.pixelColor(5, 2), QColor(220, 20, 20));
        EXPECT_EQ(d.picture.pixelColor(5, d.picture.height() - 2), QColor(20, 20, 220));
    }
}

TEST_F(QuickLookGeneratorTest, DocumentsWithoutAUsablePictureDrawNothing)
{
    using platform::Dict;
    using platform::Value;
    // Each variant below starts as a copy of this valid entry and spoils one aspect, so a refusal
    // can be traced to that aspect.
    const Dict standard = qltest::standardQuickLookDict();
    Dict version2 = standard;
    version2[QStringLiteral("quickLookVersion")] = 2;
    Dict noVersion = standard;
    noVersion.erase(QStringLiteral("quickLookVersion"));
    Dict noThumbnail = standard;
    noThumbnail.erase(QStringLiteral("quickLookThumbnail"));
    Dict hugeTiff = standard;
    hugeTiff[QStringLiteral("quickLookThumbnail")] = qltest::tiffDeclaring(100000, 100000);
    hugeTiff[QStringLiteral("quickLookPreview")] = qltest::tiffDeclaring(100000, 100000);
    Dict notAPicture = standard;
    // The length is explicit because the literal holds a NUL byte: 3 + 1 + 7 = 11. The first four
    // bytes are a valid little-endian TIFF signature, so the data fails only after its format has
    // been recognised.
    notAPicture[QStringLiteral("quickLookThumbnail")] = QByteArray("II*\0garbage", 11);
    notAPicture[QStringLiteral("quickLookPreview")] = QStringLiteral("a string, not data");
    const QByteArray whole = qltest::documentBytes(standard);

    struct Case {
        const char* name;
        QByteArray bytes;
        // There is no such flag for thumbnails, as none of the cases draws one. In particular, a
        // document with only a preview does not lend it to the thumbnail.
        bool previewDrawn;
    };
    const Case cases[] = {
        {"version 2", qltest::documentBytes(version2), false},
        {"no version", qltest::documentBytes(noVersion), false},
        {"no quickLookDict", qltest::documentBytes(Value()), false},
        {"quickLookDict not a dictionary", qltest::documentBytes(Value(QStringLiteral("x"))), false},
        {"no thumbnail, a preview", qltest::documentBytes(noThumbnail), true},
        {"a TIFF declaring 100000 x 100000", qltest::documentBytes(hugeTiff), false},
        {"pictures that are not pictures", qltest::documentBytes(notAPicture), false},
        {"not a property list", QByteArray("just some text\n"), false},
        {"a property list that is not a dictionary", platform::plist::toXml(Value(platform::Array{Value(1)})), false},
        {"truncated", whole.left(whole.size() / 2), false},
        {"empty", QByteArray(), false},
    };
    QuickLookTestGenerator g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QStringLiteral("case.anm"), c.bytes);
        QuickLookDrawnRequest thumbnail(QuickLookTestKind::Thumbnail, path);
        // Having nothing to draw is not an error: the status is 0 for damaged, empty and missing
        // documents alike, and only the request shows that no picture came.
        EXPECT_EQ(generateInto(g, thumbnail, path), 0);
        // The picture must be in hand before a context is requested, so a document without one
        // never causes the callback to run.
        EXPECT_EQ(thumbnail.asked, 0);
        EXPECT_EQ(thumbnail.request.flushedCount(), 0);
        QuickLookDrawnRequest preview(QuickLookTestKind::Preview, path);
        EXPECT_EQ(generateInto(g, preview, path), 0);
        EXPECT_EQ(preview.request.flushedCount(), c.previewDrawn ? 1 : 0);
        // 0 x 0 is the size of a null QImage, meaning that the callback never created the picture.
        EXPECT_EQ(preview.picture.size(), c.previewDrawn ? QSize(800, 600) : QSize(0, 0));
    }
    // A missing file and a folder.
    for (const QString& path : {dir.filePath(QStringLiteral("missing.anm")), dir.path()}) {
        QuickLookDrawnRequest d(QuickLookTestKind::Preview, path);
        EXPECT_EQ(generateInto(g, d, path), 0);
        EXPECT_EQ(d.asked, 0);
    }
}

TEST_F(QuickLookGeneratorTest, HostileInputIsRefusedBeforeItIsDecoded)
{
    // The TIFF's declared size is refused by the limits, not by a failed
    // allocation later.
    QByteArray huge = qltest::tiffDeclaring(100000, 100000);
    QBuffer buffer(&huge);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    platform::picture::ReadError error = platform::picture::ReadError::None;
    // The side is widened before the multiplication so that the pixel limit is computed in 64
    // bits.
    const platform::picture::ReadLimits limits{kQuickLookMaxPictureSide,
                                               int64_t(kQuickLookMaxPictureSide) * kQuickLookMaxPictureSide,
                                               kQuickLookAllocationLimitMB};
    EXPECT_TRUE(platform::picture::readSafely(reader, limits, &error).isNull());
    // The reason matters as much as the null picture: 100000 x 100000 is ten thousand million
    // pixels declared over a single real one, and a mere decoding failure would report something
    // other than TooLarge.
    EXPECT_EQ(error, platform::picture::ReadError::TooLarge);
    // Just within the side limit the size passes.
    EXPECT_TRUE(platform::picture::declaredSizeAcceptable(QSize(kQuickLookMaxPictureSide, 1), limits));
    // With a height of 1 the pixel count stays far below its limit, so it is the side limit alone
    // that refuses this size.
    EXPECT_FALSE(platform::picture::declaredSizeAcceptable(QSize(kQuickLookMaxPictureSide + 1, 1), limits));

    // A document past the size cap is never read: a 300 MiB file that is
    // one hole, and one just over the cap.
    for (const qint64 size : {qint64(300) << 20, kQuickLookMaxDocumentBytes + 1}) {
        const QString path = dir.filePath(QStringLiteral("big.anm"));
        // The size lies in a hole, so the 314572800 bytes of the first file cost almost no disk
        // space.
        ASSERT_TRUE(qltest::writeSparseFile(path, size));
        EXPECT_TRUE(QuickLookPictureFromDocumentFile(path, QuickLookTestKind::Preview).isNull());
    }
}

// The stored picture shown is the one the editor keeps, however the
// document spells its root keys: libplist cuts a key at a NUL byte, reads
// entities and skips comments, and the last of two equal keys wins.
TEST_F(QuickLookGeneratorTest, TheEntryShownIsTheOneTheEditorKeeps)
{
    using platform::Dict;
    using platform::Value;
    // The width serves as a label: it tells which of several competing entries was picked.
    const auto entryWith = [](int width) {
        return Value(Dict{{QStringLiteral("quickLookVersion"), Value(1)},
                          {QStringLiteral("quickLookThumbnail"), Value(qltest::tiffBytes(qltest::bandedPicture(width, 20)))}});
    };
    // Built by length and value, since a plain string literal would end at the NUL byte.
    const QByteArray nul(1, '\0');
    const QByteArray name = "quickLookDict";
    struct Case {
        const char* what;
        // A list of pairs and not a Dict, because the order counts and equal keys must both reach
        // the document.
        std::vector<std::pair<QByteArray, Value>> entries;
        int shownWidth; // 0: nothing
    };
    // Cut at the NUL byte, the twin's key becomes quickLookDict too, so whichever comes second
    // wins, 60 in both orders. With the NUL byte in front the key is cut to nothing and no entry
    // matches, giving 0. The entity &#68; is the letter D.
    const std::vector<Case> cases = {
        {"the key, then a twin holding a NUL byte", {{name, entryWith(30)}, {name + nul + "x", entryWith(60)}}, 60},
        {"a twin holding a NUL byte, then the key", {{name + nul + "x", entryWith(30)}, {name, entryWith(60)}}, 60},
        {"only the key holding a NUL byte", {{name + nul + "junk", entryWith(40)}}, 40},
        {"a NUL byte before the name", {{nul + name, entryWith(40)}}, 0},
        {"the key twice", {{name, entryWith(30)}, {name, entryWith(60)}}, 60},
        {"the key written with an entity", {{"quickLook&#68;ict", entryWith(50)}}, 50},
        {"the key around a comment", {{"quickLook<!-- - -->Dict", entryWith(50)}}, 50},
        {"the key among others", {{"a", Value(1)}, {name, entryWith(70)}, {"z", Value(2)}}, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray document = qltest::documentWithRootEntries(c.entries);
        // What the editor reads: the whole document.
        const std::optional<Value> whole = platform::plist::parse(document);
        ASSERT_TRUE(whole.has_value());
        const QByteArray kept = (*whole)[QStringLiteral("quickLookDict")][QStringLiteral("quickLookThumbnail")].toData();
        const int keptWidth = kept.isEmpty() ? 0 : QImage::fromData(kept).width();
        // The full parse and the generator are each checked against the expected width, so a
        // mistake common to both cannot pass as agreement.
        EXPECT_EQ(keptWidth, c.shownWidth);
        const QImage shown = QuickLookPictureFromDocumentFile(file(QStringLiteral("keys.anm"), document),
                                                              QuickLookTestKind::Thumbnail);
        EXPECT_EQ(shown.isNull() ? 0 : shown.width(), c.shownWidth);
    }
}

// A large document is read from its mapped file a window at a time: its
// entry is found at the end, and one without it draws nothing.
TEST_F(QuickLookGeneratorTest, ALargeDocumentIsReadFromItsMappedFile)
{
    using platform::Value;
    const Value picture(qltest::standardQuickLookDict());
    for (const bool withEntry : {true, false}) {
        SCOPED_TRACE(withEntry ? "with the entry last" : "without the entry");
        // Written a piece at a time: the test holds no copy of it.
        const QString path = dir.filePath(QStringLiteral("large.anm"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const QByteArray document = qltest::documentWithRootEntries(
            {{"aaBigData", Value(QByteArray("FILLER"))}, {"quickLookDict", picture}});
        const qsizetype filler = document.indexOf("RklMTEVS"); // "FILLER" in base64
        // Six bytes encode to exactly eight base64 characters without padding, so the placeholder
        // can be cut out of the text cleanly.
        ASSERT_GT(filler, 0);
        out.write(document.left(filler));
        // A run of A is valid base64 for zero bytes. Each block is 1048576 characters, a multiple
        // of four, so the 36 blocks need no padding: 36 MiB of text that stands for 27 MiB of
        // data.
        const QByteArray block(1 << 20, 'A');
        for (int i = 0; i < 36; ++i)
            out.write(block);
        const QByteArray rest = document.mid(filler + 8);
        // Without the entry, the text is cut just before its key and the dictionary and list are
        // closed by hand, so the document stays well formed and lacks only the entry.
        out.write(withEntry ? rest : rest.left(rest.indexOf("<key>quickLookDict")) + "</dict>\n</plist>\n");
        // Closing flushes the buffered writes; the size check and the reader below open the path
        // on their own and need the whole file there.
        out.close();
        ASSERT_GT(QFileInfo(path).size(), qint64(32) << 20);
        const QImage shown = QuickLookPictureFromDocumentFile(path, QuickLookTestKind::Thumbnail);
        EXPECT_EQ(shown.size(), withEntry ? QSize(300, 200) : QSize(0, 0));
    }
}

TEST_F(QuickLookGeneratorTest, RefusedContextDrawsNothingAndCancelsChangeNothing)
{
    const QString path = file(QStringLiteral("doc.anm"), qltest::documentBytes(qltest::standardQuickLookDict()));
    QuickLookTestGenerator g;
    QuickLookDrawnRequest refused(QuickLookTestKind::Thumbnail, path, true);
    EXPECT_EQ(generateInto(g, refused, path), 0);
    // The picture was found and a context requested exactly once; a refusal is not retried and
    // still gives status 0.
    EXPECT_EQ(refused.asked, 1);
    EXPECT_EQ(refused.request.flushedCount(), 0);
    EXPECT_TRUE(refused.picture.isNull());

    // Cancels return at once and leave the instance, its table and the
    // request as they were.
    const int count = g.instance->refCount.load();
    // A copy of the whole table, compared byte by byte after the cancels, so a change to any slot
    // shows.
    const QuickLookGeneratorInterface before = *g.table();
    QuickLookDrawnRequest d(QuickLookTestKind::Preview, path);
    g.table()->CancelPreviewGeneration(g.instance, &d.request);
    g.table()->CancelThumbnailGeneration(g.instance, &d.request);
    // A cancel must also cope with a null request.
    g.table()->CancelThumbnailGeneration(g.instance, nullptr);
    EXPECT_EQ(g.instance->refCount.load(), count);
    EXPECT_EQ(std::memcmp(&before, g.table(), sizeof before), 0);
    EXPECT_EQ(d.asked, 0);
    // The request that was cancelled above is used again and still draws in full, so a cancel
    // leaves no mark that would stop later work.
    EXPECT_EQ(generateInto(g, d, path), 0);
    EXPECT_EQ(d.picture.size(), QSize(800, 600));
}

TEST(QuickLookUUIDTest, ParsesOnlyTheCanonicalForm)
{
    const std::optional<QuickLookUUID> uuid = QuickLookUUIDFromString(QStringLiteral("5E2D9680-5022-40FA-B806-43349622E5B9"));
    ASSERT_TRUE(uuid);
    EXPECT_EQ(*uuid, kQLGeneratorTypeID);
    // Bytes are stored in the order they are written, without swapping within groups: the first
    // pair lands at index 0 and the last at index 15.
    EXPECT_EQ((*uuid)[0], 0x5E);
    EXPECT_EQ((*uuid)[15], 0xB9);
    // In turn: empty, no hyphens, a letter beyond F, a plus in place of a hyphen, one digit too
    // many, and a leading plus, which a lenient number parser would take as the sign of E.
    for (const char* bad : {"", "5E2D9680502240FAB80643349622E5B9", "5E2D9680-5022-40FA-B806-43349622E5BG",
                            "5E2D9680-5022-40FA-B806+43349622E5B9", "5E2D9680-5022-40FA-B806-43349622E5B9A",
                            "+E2D9680-5022-40FA-B806-43349622E5B9"})
        EXPECT_FALSE(QuickLookUUIDFromString(QString::fromLatin1(bad))) << bad;
}

} // namespace
