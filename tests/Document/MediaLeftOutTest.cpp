// What an open leaves out of a document's media: pictures past the
// document's picture budget (counted from the sizes their files declare,
// before anything is decoded), and media paths that name a named pipe, a
// socket, a device or a folder. The open goes on with the rest, says what
// it left out, and the document saves every path back as it was.
#include "tests/Document/GVGLManagerTestSupport.h"

#include "Classes/Document/ANDocumentBudget.h"
#include "tests/Document/MediaItems.h"
#include "Classes/Objects/GVGLTexImage.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>

using namespace doctest;
using mediaitems::castItem;
using mediaitems::pictureRectangle;

namespace {

// A picture file of a few kilobytes that declares side x side pixels.
void writeLargePicture(const QString& path, int side)
{
    QImage picture(side, side, QImage::Format_Mono);
    picture.fill(0);
    ASSERT_TRUE(picture.save(path, "PNG"));
}


QStringList leftOutNames(const std::vector<ANMediaLeftOut>& leftOut, ANMediaLeftOut::Reason reason)
{
    QStringList names;
    for (const ANMediaLeftOut& m : leftOut)
        if (m.reason == reason)
            names << QFileInfo(m.path).fileName();
    return names;
}

} // namespace

class MediaLeftOutTest : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        openDocumentState();
        // The reflection map, made by the first object, is made here for
        // real: what is made below is the document's own media.
        mDoc->BuildReflectionMap();
        // Nothing is decoded: the textures are stand-ins, made only for
        // what the budget lets through.
        GVGLManager::TextureFactories factories;
        factories.image = [this](int, const QString& path) -> std::unique_ptr<GVGLTexImage> {
            mMade << QFileInfo(path).fileName();
            return std::make_unique<GVGLTexImage>();
        };
        factories.movie = [this](const QString& path, bool) -> std::unique_ptr<GVGLTexture> {
            mMade << QFileInfo(path).fileName();
            return std::make_unique<GVGLTexture>();
        };
        mDoc->setTextureFactories(factories);
    }
    ANOpenResult openTree(const Array& items)
    {
        Dict doc = documentWith({});
        doc[QStringLiteral("spritesDict")] = platform::archive::archivedDataWithRootObject(rootWith(items));
        EXPECT_TRUE(platform::plist::writeFile(mFile, Value(doc)));
        return mDoc->OpenDocument(mFile, nullptr);
    }
    // The saved document's tree as text: every path it names is in it.
    QByteArray savedTreeText()
    {
        EXPECT_TRUE(mDoc->SaveFileTo(mFile));
        const std::optional<Value> file = platform::plist::readFile(mFile);
        const std::optional<Value> tree =
            file ? platform::archive::unarchiveObjectWithData(platform::dictGet(file->toDict(), "spritesDict").toData())
                 : std::nullopt;
        EXPECT_TRUE(tree.has_value());
        return tree ? platform::plist::toXml(*tree) : QByteArray();
    }
    QStringList mMade;
};

TEST(PictureBudget, APictureCostsItsDecodedPixelsAndItsTexture)
{
    const long long mb = 1 << 20;
    // Decoded 4 bytes a pixel; the texture's sides the next powers of two,
    // its mipmaps a third more.
    EXPECT_EQ(ANDocumentBudget::PictureCost(4000, 4000, true, 16384), 64000000LL + 64 * mb + 64 * mb / 3);
    EXPECT_EQ(ANDocumentBudget::PictureCost(256, 256, true, 16384), 256LL * 1024 + (256 * 1024 + 256 * 1024 / 3));
    EXPECT_EQ(ANDocumentBudget::PictureCost(100, 60, true, 16384), 24000LL + 4 * 128 * 64 + 4 * 128 * 64 / 3);
    // Past the renderer's limit the texture is halved; no limit known: 16384.
    EXPECT_EQ(ANDocumentBudget::PictureCost(20000, 1, true, 8192), 80000LL + 4 * 8192 + 4 * 8192 / 3);
    EXPECT_EQ(ANDocumentBudget::PictureCost(20000, 1, true, 0), 80000LL + 4 * 16384 + 4 * 16384 / 3);
    // A rectangle texture keeps its block beside GL's copy.
    EXPECT_EQ(ANDocumentBudget::PictureCost(300, 200, false, 16384), 3LL * 4 * 300 * 200);
    EXPECT_EQ(ANDocumentBudget::PictureCost(0, 10, true, 16384), 0);

    // Within the free part, and beyond it by what the files hold.
    EXPECT_TRUE(ANDocumentBudget::PicturesWithinLimits(ANDocumentBudget::kFreePictureBytes, 0));
    EXPECT_FALSE(ANDocumentBudget::PicturesWithinLimits(ANDocumentBudget::kFreePictureBytes + 1, 0));
    EXPECT_TRUE(ANDocumentBudget::PicturesWithinLimits(ANDocumentBudget::kFreePictureBytes + 1000, 1000));
    EXPECT_FALSE(ANDocumentBudget::PicturesWithinLimits(
        ANDocumentBudget::kFreePictureBytes + 1000 * ANDocumentBudget::kPictureBytesPerFileByte + 1, 1000));
}

// The reflection map is made when an object first asks for it, maybe
// after the document's pictures took the whole budget: it is the
// program's own picture and is never left out.
class ReflectionMapBudgetTest : public DocFixture {};

TEST_F(ReflectionMapBudgetTest, TheMapIsMadeWhenThePicturesFilledTheBudget)
{
    if (mDoc->mReflectionTexturePath().isEmpty())
        ANIMORA_NO_GL("no GL context: no reflection map");
    openDocumentState();
    GVGLManager::TextureFactories factories;
    factories.image = [](int, const QString&) { return std::make_unique<GVGLTexImage>(); };
    mDoc->setTextureFactories(factories);
    const auto request = [this](const QString& name, int side) {
        writeLargePicture(mFolder + QLatin1Char('/') + name, side);
        return mDoc->AllImagesArrayGetImageObject(GVGLManager::kTargetTexture2D, name);
    };
    ASSERT_NE(request(QStringLiteral("Large.png"), 4000), nullptr);
    // Smaller and smaller pictures, each until one is left out: what is
    // left of the budget is far less than the map costs beyond what its
    // file adds to the budget.
    QStringList leftOut;
    for (const int side : {200, 64}) {
        int fitted = 0;
        while (fitted < 200 && request(QStringLiteral("Small%1-%2.png").arg(side).arg(fitted), side))
            ++fitted;
        ASSERT_LT(fitted, 200);
        leftOut << QStringLiteral("Small%1-%2.png").arg(side).arg(fitted);
    }
    const long long mapFileBytes = QFileInfo(mDoc->mReflectionTexturePath()).size();
    ASSERT_LT(ANDocumentBudget::PictureCost(64, 64, true, 0),
              ANDocumentBudget::PictureCost(256, 256, true, 0) - 128 * mapFileBytes);
    ASSERT_EQ(leftOutNames(mDoc->TakeMediaLeftOut(), ANMediaLeftOut::OverBudget), leftOut);

    GVGLTexImage* map =
        mDoc->AllImagesArrayGetImageObject(GVGLManager::kTargetTexture2D, QStringLiteral("reflection_map_default.jpg"));
    EXPECT_NE(map, nullptr);
    EXPECT_EQ(map, mDoc->mReflectionMapObj());
    EXPECT_TRUE(mDoc->TakeMediaLeftOut().empty());
}

// A small document naming many large pictures of a few kilobytes each
// opens with those that fit, says which were left out, and saves every
// path back.
TEST_F(MediaLeftOutTest, PicturesPastTheBudgetAreLeftOutNamedAndKept)
{
    const int side = 4000;
    const long long cost = ANDocumentBudget::PictureCost(side, side, true, 0);
    // As many as the free part takes, and two more.
    const int fit = static_cast<int>(ANDocumentBudget::kFreePictureBytes / cost);
    const int count = fit + 2;
    Array items;
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("Large%1.png").arg(i);
        writeLargePicture(mFolder + QLatin1Char('/') + name, side);
        names << name;
        items.push_back(pictureRectangle(QStringLiteral("Picture %1").arg(i), name));
        // A small picture after the large ones still fits.
        if (i == fit) {
            writeLargePicture(mFolder + QStringLiteral("/Small.png"), 64);
            items.push_back(pictureRectangle(QStringLiteral("Small"), QStringLiteral("Small.png")));
        }
    }
    ASSERT_LT(QFileInfo(mFolder + QStringLiteral("/Large0.png")).size(), 10000);

    const ANOpenResult opened = openTree(items);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(treeNames().size(), count + 1);
    // The first that fit were made, once each (both faces share one), and
    // the small one; the others were never decoded.
    QStringList made = mMade;
    made.removeDuplicates();
    EXPECT_EQ(made, names.mid(0, fit) + QStringList{QStringLiteral("Small.png")});
    EXPECT_EQ(leftOutNames(opened.mediaLeftOut, ANMediaLeftOut::OverBudget), names.mid(fit));
    EXPECT_TRUE(leftOutNames(opened.mediaLeftOut, ANMediaLeftOut::NotAFile).isEmpty());
    long long held = 0;
    for (const GVGLManager::ImageEntry& entry : mDoc->mAllImagesArray())
        held += entry.cost;
    EXPECT_LE(held, ANDocumentBudget::kFreePictureBytes + ANDocumentBudget::kPictureBytesPerFileByte * 100000);

    // Nothing saved changes: every picture's path is still there.
    const QByteArray saved = savedTreeText();
    for (const QString& name : names)
        EXPECT_EQ(saved.count(name.toUtf8()), 2) << name.toStdString();
    // Files the document names stay in its folder after the save.
    for (const QString& name : names)
        EXPECT_TRUE(QFileInfo::exists(mFolder + QLatin1Char('/') + name)) << name.toStdString();

    // The next open starts from an empty list.
    const ANOpenResult again = mDoc->OpenDocument(mFile, nullptr);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(leftOutNames(again.mediaLeftOut, ANMediaLeftOut::OverBudget), names.mid(fit));
}

// Media paths naming what is no regular file are left out at once, the
// open goes on, and the paths are saved back.
TEST_F(MediaLeftOutTest, MediaThatAreNoFilesAreLeftOutAtOnceAndKept)
{
    const std::vector<testsupport::SpecialFile> special = testsupport::makeSpecialFiles(mFolder, QStringLiteral("x.png"));
    // Each kind of media a document names, as a named pipe.
    const QString picture = testsupport::makeNamedPipe(mFolder + QStringLiteral("/Pipe.png"));
    const QString movie = testsupport::makeNamedPipe(mFolder + QStringLiteral("/Pipe.mov"));
    const QString sound = testsupport::makeNamedPipe(mFolder + QStringLiteral("/Pipe.aif"));
    const QString model = testsupport::makeNamedPipe(mFolder + QStringLiteral("/Pipe.3ds"));
    Array items{
        pictureRectangle(QStringLiteral("Picture"), QStringLiteral("Pipe.png")),
        castItem(QStringLiteral("Movie"), kCastKindImage, QStringLiteral("GVGLImage"),
                 {{"gImagePaths", Array{}}, {"gMoviePaths", Array{Value(QStringLiteral("Pipe.mov"))}}}),
        castItem(QStringLiteral("Sound"), kCastKindSong, QStringLiteral("GVGLSong"), {{"songPath", Value(sound)}}),
        castItem(QStringLiteral("Model"), kCastKind3DS, QStringLiteral("GVGL3DS"), {{"the3DSFilePath", Value(model)}}),
    };
    // The other kinds of non-files as pictures: a socket, a folder, a
    // device (each with a picture's name).
    for (size_t i = 1; i < special.size(); ++i)
        items.push_back(pictureRectangle(QString::fromLatin1(special[i].kind), special[i].path));

    testsupport::HangGuard guard(30, "opening a document whose media are pipes and devices");
    QElapsedTimer clock;
    clock.start();
    const ANOpenResult opened = openTree(items);
    EXPECT_LT(clock.elapsed(), testsupport::kAddressSanitized ? 10000 : 1000);
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(mMade.isEmpty()) << mMade.join(QLatin1Char(' ')).toStdString();
    QStringList expected{QStringLiteral("Pipe.png"), QStringLiteral("Pipe.mov"), QStringLiteral("Pipe.aif"),
                         QStringLiteral("Pipe.3ds")};
    // The link to the device is taken by its target's name, which names
    // no picture: it is never opened at all.
    for (size_t i = 1; i < special.size(); ++i)
        if (std::string(special[i].kind) != "device")
            expected << QFileInfo(special[i].path).fileName();
    EXPECT_EQ(leftOutNames(opened.mediaLeftOut, ANMediaLeftOut::NotAFile), expected);

    const QByteArray saved = savedTreeText();
    for (const QString& name : expected + QStringList{QStringLiteral("device-x.png")})
        EXPECT_TRUE(saved.contains(name.toUtf8())) << name.toStdString();
    EXPECT_EQ(treeNames().size(), static_cast<qsizetype>(items.size()));
}
