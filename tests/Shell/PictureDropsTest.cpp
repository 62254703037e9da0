// Pictures of every format the stage reads dropped on the stage of a
// launched editor with real drag events: onto the empty stage (a new
// rectangle), onto the face of the current object and, with Option, onto
// the stage's background. Each file is decoded once: the drop's check
// makes the texture and hands it on, and the texture holds the file's
// picture turned upright and scaled. Files the check refuses change
// nothing and are not decoded past what the refusal needs.
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Stage/GVGLView.h"
#include "Platform/Media/PictureWriter.h"
#include "Platform/SafePictureReader.h"
#include "Platform/UndoManager.h"
#include "tests/ExifJpeg.h"
#include "tests/PhotoPattern.h"

#include <QImageWriter>
#include <QLoggingCategory>
#include <QTest>

#include <GL/gl.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace {

// Counts the pictures the safe reader decodes while it lives, from its
// decode log (turned on for the while); other messages go on as before.
class DecodeCount {
public:
    DecodeCount()
    {
        sCount = 0;
        QLoggingCategory::setFilterRules(QStringLiteral("%1.debug=true").arg(QLatin1String(platform::picture::kDecodeLogCategory)));
        sPrevious = qInstallMessageHandler(&count);
    }
    ~DecodeCount()
    {
        qInstallMessageHandler(sPrevious);
        QLoggingCategory::setFilterRules(QString());
    }
    DecodeCount(const DecodeCount&) = delete;
    DecodeCount& operator=(const DecodeCount&) = delete;
    int decodes() const { return sCount.load(); }

private:
    // Decodes log from the renderer's threads too.
    static void count(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (context.category && std::strcmp(context.category, platform::picture::kDecodeLogCategory) == 0)
            ++sCount;
        else if (sPrevious)
            sPrevious(type, context, message);
    }
    static inline std::atomic<int> sCount{0};
    static inline QtMessageHandler sPrevious = nullptr;
};

class PictureDropsTest : public filetest::FileCommandsFixture {
protected:
    void SetUp() override
    {
        FileCommandsFixture::SetUp();
        // A saved document: what is dropped is copied into its folder, and
        // the texture is made of the copy.
        mShow = saveAsNamed(mScratch.file(QStringLiteral("Show")));
        mMain->oStageWindow()->show();
        mView = dynamic_cast<GVGLView*>(doc()->mView());
        ASSERT_NE(mView, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mView->window()));
        // A current cube in the middle of the stage (its front face under
        // the middle of the view); the stage's reflection map, which the
        // first object decodes, is made with it.
        trigger(ANMenuTags::kTagNewCube, true);
        shelltest::settle();
        mCube = current();
        ASSERT_NE(mCube, nullptr);
        mFolder = mScratch.file(QStringLiteral("Pictures"));
        ASSERT_TRUE(QDir().mkpath(mFolder));
    }
    GVGLObject* current() const
    {
        return gSpritesSelectedSprite ? gSpritesSelectedSprite->mCastOfSprite() : nullptr;
    }
    QString documentFile(const QString& name) const { return QFileInfo(mShow).dir().filePath(name); }

    // The pixels of the texture's first level, as the renderer holds them.
    static std::vector<uint8_t> texels(const GVGLTexture* texture)
    {
        std::vector<uint8_t> bytes;
        if (!texture || texture->mTexBind() == 0)
            return bytes;
        GVGLTexture::SharedContextScope scope;
        if (!scope.isValid())
            return bytes;
        bytes.resize(size_t(texture->texWidth()) * size_t(texture->texHeight()) * 4);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindTexture(GL_TEXTURE_2D, texture->mTexBind());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        return bytes;
    }
    // The first level a texture of that size holds of the file: its
    // picture, as Qt's reader decodes it, turned upright, scaled and
    // converted.
    static std::vector<uint8_t> texelsOfFile(const QString& path, const GVGLTexture* texture)
    {
        QImageReader reader(path);
        reader.setAutoTransform(false);
        const QImage picture = GVGLTexImage::TightRGBAImage(reader.read(), texture->texWidth(),
                                                            texture->texHeight(), reader.transformation());
        return std::vector<uint8_t>(picture.constBits(), picture.constBits() + picture.sizeInBytes());
    }

    QString mShow;
    QString mFolder;
    GVGLView* mView = nullptr;
    GVGLObject* mCube = nullptr;
};

// A picture whose four quarters differ (red, green, blue, white), stored
// in a format as a user's program writes it; the JPEG also stored on its
// side with an EXIF orientation, as a phone's portrait photo.
struct Format {
    const char* name;
    const char* suffix;
    int exif; // 0: none
};

const Format kFormats[] = {
    {"JPEG", "jpg", 0}, {"PNG", "png", 0},         {"TIFF (LZW)", "tif", 0},
    {"GIF", "gif", 0},  {"BMP", "bmp", 0},         {"portrait JPEG (EXIF 6)", "jpg", 6},
};

// Large enough that its texture's storage is made while it is decoded.
constexpr int kWidth = 300;
constexpr int kHeight = 200;

bool writePicture(const Format& f, const QString& path)
{
    const QImage picture = testsupport::quartersPicture(kWidth, kHeight);
    const std::string suffix = f.suffix;
    if (f.exif)
        return testsupport::writeFile(path, testsupport::jpegWithOrientation(picture, f.exif));
    if (suffix == "gif")
        return platform::writePicture(picture, path, platform::PictureFormat::Gif);
    QImageWriter writer(path, suffix == "jpg" ? "jpeg" : suffix == "tif" ? "tiff" : f.suffix);
    if (suffix == "tif")
        writer.setCompression(1); // LZW
    return writer.write(picture);
}

} // namespace

TEST_F(PictureDropsTest, APictureOfEveryFormatIsDecodedOnceWhereverItIsDropped)
{
    const QPoint middle = mView->rect().center();
    ANBackground* background = mMain->oBackgroundObj();
    ASSERT_NE(background, nullptr);
    struct Target {
        const char* name;
        Qt::KeyboardModifiers mods;
        bool empty; // no current object: the drop makes a rectangle
    };
    const Target targets[] = {
        {"the empty stage", Qt::NoModifier, true},
        {"the current cube's face", Qt::NoModifier, false},
        {"the background (Option)", Qt::AltModifier, false},
    };
    int n = 0;
    for (const Format& f : kFormats) {
        for (const Target& t : targets) {
            SCOPED_TRACE(testing::Message() << f.name << " onto " << t.name);
            // A file of its own each time: none is in the document yet.
            const QString name = QStringLiteral("Picture%1.%2").arg(++n).arg(QLatin1String(f.suffix));
            const QString picture = QDir(mFolder).filePath(name);
            ASSERT_TRUE(writePicture(f, picture));
            if (t.empty)
                mMain->oSpritesObj()->SelectSprite(nullptr, false);
            else
                mMain->oSpritesObj()->SelectSprite(mCube->mSprite(), false);
            const size_t sprites = children().size();
            const DecodeCount decodes;

            const filetest::FileDrop drop = filetest::dropFiles(mView, {picture}, middle, t.mods);
            ASSERT_TRUE(drop.dropped);
            shelltest::settle();

            EXPECT_EQ(decodes.decodes(), 1);
            EXPECT_TRUE(mUi->alerts.empty()) << alertTitles().join(u'|').toStdString();
            const GVGLTexture* texture = nullptr;
            if (t.empty) {
                ASSERT_EQ(children().size(), sprites + 1);
                GVGLObject* rectangle = current();
                ASSERT_NE(rectangle, nullptr);
                texture = rectangle->GetTexObjOfFace(0, 0);
                EXPECT_EQ(doc()->ResolveMediaPath(rectangle->GetPathNameOfFace(0, 0)), documentFile(name));
            } else if (t.mods & Qt::AltModifier) {
                EXPECT_EQ(children().size(), sprites);
                ASSERT_TRUE(background->IsTexture());
                EXPECT_EQ(doc()->ResolveMediaPath(background->mTexture()->mapPath), documentFile(name));
                texture = background->mTexture()->texture;
            } else {
                EXPECT_EQ(children().size(), sprites);
                EXPECT_EQ(doc()->ResolveMediaPath(mCube->GetPathNameOfFace(0, 0)), documentFile(name));
                texture = mCube->GetTexObjOfFace(0, 0);
            }
            ASSERT_NE(texture, nullptr);
            // Upright, and the same pixels the file itself gives.
            EXPECT_EQ(texture->OriginalSize(), f.exif ? QSizeF(kHeight, kWidth) : QSizeF(kWidth, kHeight));
            const std::vector<uint8_t> shown = texels(texture);
            ASSERT_FALSE(shown.empty());
            EXPECT_TRUE(shown == texelsOfFile(documentFile(name), texture));
        }
    }
}

// What the drop refuses it still refuses, from the header where the size
// says enough; a truncated file is shown or refused as before.
TEST_F(PictureDropsTest, PicturesThatCannotBeShownAreRefusedOnTheFaceAsBefore)
{
    const QPoint middle = mView->rect().center();
    const QString cannotBeRead = QStringLiteral("The file cannot be read as a picture or a movie:");
    const auto file = [this](const char* name) { return QDir(mFolder).filePath(QLatin1String(name)); };
    QImage huge(9000, 8000, QImage::Format_Mono);
    huge.fill(0);
    ASSERT_TRUE(huge.save(file("huge.png"), "PNG"));
    ASSERT_TRUE(testsupport::writeFile(file("junk.png"), "not a picture at all"));
    // Large enough that half of each file holds pixels.
    const QImage photo = testsupport::photoLike(640, 480);
    QImageWriter tiff(file("whole.tif"), "tiff");
    tiff.setCompression(1);
    ASSERT_TRUE(tiff.write(photo));
    ASSERT_TRUE(photo.save(file("whole.jpg"), "JPEG", 90));
    const QByteArray tiffBytes = testsupport::readFile(file("whole.tif"));
    const QByteArray jpegBytes = testsupport::readFile(file("whole.jpg"));
    ASSERT_TRUE(testsupport::writeFile(file("cut.tif"), tiffBytes.left(tiffBytes.size() / 2)));
    ASSERT_TRUE(testsupport::writeFile(file("cut.jpg"), jpegBytes.left(jpegBytes.size() / 2)));
    // A PNG whose pixel data fails its check sum halfway.
    ASSERT_TRUE(photo.save(file("whole.png"), "PNG"));
    QByteArray damaged = testsupport::readFile(file("whole.png"));
    damaged[damaged.size() / 2] = char(~damaged[damaged.size() / 2]);
    ASSERT_TRUE(testsupport::writeFile(file("damaged.png"), damaged));

    const struct {
        const char* dropped;
        QString message; // empty: shown
        int decodes;
    } cases[] = {
        {"huge.png", QStringLiteral("The picture “huge.png” is too large (9000 x 8000)."), 0},
        {"junk.png", QStringLiteral("“junk.png” is not a picture that can be read."), 0},
        // Its directory, written last, is gone.
        {"cut.tif", QStringLiteral("“cut.tif” is not a picture that can be read."), 0},
        {"damaged.png", QStringLiteral("“damaged.png” is not a picture that can be read (Unable to read image data)."), 1},
        // What a cut JPEG's decoder makes of it is shown.
        {"cut.jpg", QString(), 1},
    };
    const QStringList inFolder = QDir(QFileInfo(mShow).path()).entryList(QDir::Files);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dropped);
        mMain->oSpritesObj()->SelectSprite(mCube->mSprite(), false);
        ANUndo::sharedUndoManager()->removeAllActions();
        mUi->alerts.clear();
        mUi->expectAlerts(c.message.isEmpty() ? 0 : 1);
        const DecodeCount decodes;
        const filetest::FileDrop drop = filetest::dropFiles(mView, {file(c.dropped)}, middle);
        shelltest::settle();
        EXPECT_EQ(decodes.decodes(), c.decodes);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(drop.dropped);
            EXPECT_TRUE(mUi->alerts.empty());
            EXPECT_EQ(doc()->ResolveMediaPath(mCube->GetPathNameOfFace(0, 0)), documentFile(QLatin1String(c.dropped)));
            EXPECT_NE(mCube->GetTexObjOfFace(0, 0), nullptr);
            continue;
        }
        EXPECT_FALSE(drop.dropped);
        ASSERT_EQ(alertTitles(), QStringList{cannotBeRead});
        EXPECT_EQ(mUi->alerts[0].message.toStdString(), c.message.toStdString());
        EXPECT_TRUE(mCube->GetPathNameOfFace(0, 0).isEmpty());
        EXPECT_FALSE(ANUndo::sharedUndoManager()->canUndo());
        EXPECT_EQ(QDir(QFileInfo(mShow).path()).entryList(QDir::Files), inFolder);
    }
    EXPECT_TRUE(mMain->isDocumentOpen());
    EXPECT_EQ(mMain->DocumentFile(), mShow);
}

// Pictures that cannot be shown dropped on the empty stage, alone, among
// others or in a dropped folder, a link named like a picture that leads
// to a device, and a folder named like a picture with nothing in it: no
// new object with a blank face, but an alert naming the file and why;
// nothing is copied into the document's folder.
TEST_F(PictureDropsTest, PicturesThatCannotBeShownMakeNoNewObjectAndSayWhy)
{
    const QPoint middle = mView->rect().center();
    const auto file = [this](const QString& name) { return QDir(mFolder).filePath(name); };
    const QImage photo = testsupport::photoLike(64, 48);
    for (const char* name : {"one.png", "two.png", "Holiday/a.png", "Holiday/b.png"}) {
        QDir().mkpath(QFileInfo(file(QLatin1String(name))).path());
        ASSERT_TRUE(photo.save(file(QLatin1String(name)), "PNG"));
    }
    ASSERT_TRUE(testsupport::writeFile(file("junk.png"), "not a picture at all"));
    // A PNG whose pixel data fails its check sum halfway: its header reads.
    QByteArray damaged = testsupport::readFile(file("one.png"));
    damaged[damaged.size() / 2] = char(~damaged[damaged.size() / 2]);
    ASSERT_TRUE(testsupport::writeFile(file("damaged.png"), damaged));
    ASSERT_TRUE(testsupport::writeFile(file("Holiday/c.png"), damaged));
    ASSERT_TRUE(QDir().mkpath(file("Empty.jpg")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), file("zero.png")));

    const QString cannotBeRead = QStringLiteral("The file cannot be read as a picture or a movie:");
    const QString cannotBeAdded = QStringLiteral("The file cannot be added:");
    const QString junkWhy = QStringLiteral("“junk.png” is not a picture that can be read.");
    const struct {
        const char* what;
        QStringList dropped;
        QString title;
        QString message;
    } cases[] = {
        {"a file that is no picture", {file("junk.png")}, cannotBeRead, junkWhy},
        {"a picture that does not decode", {file("damaged.png")}, cannotBeRead,
         QStringLiteral("“damaged.png” is not a picture that can be read (Unable to read image data).")},
        {"the back of a rectangle", {file("one.png"), file("junk.png")}, cannotBeRead, junkWhy},
        {"a face of a cube", {file("one.png"), file("two.png"), file("junk.png")}, cannotBeRead, junkWhy},
        {"a face of a folder's cube", {file("Holiday")}, cannotBeRead,
         QStringLiteral("“c.png” is not a picture that can be read (Unable to read image data).")},
        {"a folder named like a picture", {file("Empty.jpg")}, cannotBeAdded,
         QStringLiteral("“Empty.jpg” is a folder with no pictures or movies in it.")},
        {"a link to a device", {file("zero.png")}, cannotBeAdded, QStringLiteral("“zero.png” is a device, not a file.")},
    };
    const QString documentFolder = QFileInfo(mShow).path();
    const QStringList inFolder = QDir(documentFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mMain->oSpritesObj()->SelectSprite(nullptr, false);
        mUi->alerts.clear();
        mUi->expectAlerts(1);
        const size_t sprites = children().size();
        const filetest::FileDrop drop = filetest::dropFiles(mView, c.dropped, middle);
        shelltest::settle();
        EXPECT_TRUE(drop.entered);
        EXPECT_FALSE(drop.dropped);
        ASSERT_EQ(alertTitles(), QStringList{c.title});
        EXPECT_EQ(mUi->alerts[0].message.toStdString(), c.message.toStdString());
        EXPECT_EQ(children().size(), sprites);
        EXPECT_EQ(QDir(documentFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), inFolder);
    }
}

// A folder of pictures made in another order than their names', dropped
// on the empty stage: the cube takes them in the order the media browser
// lists them (numbers by their value, case left aside), each picture
// decoded once.
TEST_F(PictureDropsTest, AFolderOfPicturesIsTakenInTheOrderOfTheirNames)
{
    const QString photos = QDir(mFolder).filePath(QStringLiteral("Photos"));
    ASSERT_TRUE(QDir().mkpath(photos));
    for (const char* name : {"pic10.png", "Pic6.png", "pic1.png", "pic12.png", "pic05.png", "pic2.png"})
        ASSERT_TRUE(testsupport::photoLike(40, 30).save(QDir(photos).filePath(QLatin1String(name)), "PNG"));
    mMain->oSpritesObj()->SelectSprite(nullptr, false);
    const size_t sprites = children().size();
    const DecodeCount decodes;
    const filetest::FileDrop drop = filetest::dropFiles(mView, {photos}, mView->rect().center());
    shelltest::settle();
    ASSERT_TRUE(drop.dropped);
    EXPECT_TRUE(mUi->alerts.empty()) << alertTitles().join(u'|').toStdString();
    ASSERT_EQ(children().size(), sprites + 1);
    GVGLObject* cube = current();
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->mSprite()->name(), QStringLiteral("pic1"));
    // Front, back, left, right, top, bottom and the bevel, which takes the
    // last again.
    const QStringList expected = {"pic1.png", "pic2.png", "pic05.png", "Pic6.png", "pic10.png", "pic12.png", "pic12.png"};
    QStringList faces;
    for (int face = 0; face < int(expected.size()); ++face) {
        faces << QFileInfo(doc()->ResolveMediaPath(cube->GetPathNameOfFace(face, 0))).fileName();
        EXPECT_NE(cube->GetTexObjOfFace(face, 0), nullptr) << face;
    }
    EXPECT_EQ(faces, expected);
    EXPECT_EQ(decodes.decodes(), 6);
}
