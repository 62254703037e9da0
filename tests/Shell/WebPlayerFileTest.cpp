// File > Save for Web as a user would: the panel's accessory, the written
// file read back by the web-player reader, its movie opened in place; and
// hostile files refused by the reader and the diagnostic.
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/GVUtilities.h"
#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Shell/GVSaveForWebField.h"
#include "Platform/Media/MovieReader.h"
#include "Platform/WebPlayerFile.h"
#include "tests/Platform/Media/MediaFixtures.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>

namespace {

namespace web = platform::webplayer;

// Drives File > Save for Web through a scripted save panel, then checks the written file with the
// web-player reader, the movie reader and the document loader. The file is a length field, a
// zipped info dictionary and a body; the dictionary gives each block's offset within the body,
// which filePosition turns into a position in the file. Two tests inspect real saves, one the
// panel's linked size fields, and the last feeds hand-built files with bad ranges to the readers.
// Panel answers and the accessory hook are shared state, so they must be set before the menu
// command is triggered.
class WebPlayerFileTest : public filetest::FileCommandsFixture {
protected:
    // Chooses File > Save for Web; the script fills the accessory.
    QString saveForWeb(const QString& name, std::function<void()> fill = {})
    {
        const QString path = mScratch.file(name);
        mUi->savePanelAnswers.push_back(path);
        // The hook holds its own copy of fill and runs while the panel is up, inside trigger;
        // fields filled in after trigger returns would come too late for the save.
        mUi->onPanelAccessory = [fill](QWidget*) {
            if (fill)
                fill();
        };
        trigger(2008, true);
        // Cleared so that a later panel in the same test does not run this script again.
        mUi->onPanelAccessory = nullptr;
        return path;
    }
    // Replaces the text key by key, so the field passes through an empty text and each prefix
    // ("3", "32", "320"). Code that follows the edits has to cope with all of them.
    static void typeInto(QLineEdit* field, const QString& text)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    // A file that can't be opened gives an empty array, the same as an empty file.
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString picture()
    {
        const QString path = mScratch.file(QStringLiteral("red.png"));
        QImage image(32, 32, QImage::Format_RGB32);
        image.fill(Qt::red);
        // EXPECT, not ASSERT: ASSERT returns without a value, which does not compile in a function
        // returning QString.
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // Writes a web-player file whose info dictionary is the one given over
    // a body of the length given.
    QString handMade(const QString& name, const platform::Dict& info, qint64 bodyLength, qint64 lengthField = -1)
    {
        // The dictionary is zipped under the entry name infoDict.plist, so only the values in it
        // are bad and the container around it is well formed.
        const QByteArray infoZip = mMain->mGVUtilObj()->ZipData(platform::plist::toXml(info), QStringLiteral("infoDict.plist"));
        QByteArray bytes = web::assemble(infoZip, QByteArray(bodyLength, 'b'));
        // The first eight bytes are the length of the zipped dictionary, lowest byte first. The
        // default -1 keeps the true length, while 0 is written like any other value. For 1 << 20,
        // byte 2 becomes 0x10 and the other seven 0.
        if (lengthField >= 0)
            for (int i = 0; i < 8; ++i)
                bytes[i] = char((quint64(lengthField) >> (8 * i)) & 0xff);
        const QString path = mScratch.file(name);
        EXPECT_TRUE(testsupport::writeFile(path, bytes));
        return path;
    }
    static platform::Dict block(qint64 offset, qint64 length)
    {
        platform::Dict d;
        d[QStringLiteral("offset")] = offset;
        d[QStringLiteral("length")] = length;
        return d;
    }
};

TEST_F(WebPlayerFileTest, SavedFileHoldsThePreviewTheDocumentAndTheMediaInPlace)
{
    const QString movie = mediatest::colourMovie();
    const QString image = picture();
    // The picture and the movie go in together, so one save covers both ways of storing media:
    // zipped and raw.
    ASSERT_NE(mMain->mObjectFactory()->NewRectangleWithImageFiles({image, movie}), nullptr);
    doc()->setMDocStageSize(QSizeF(640, 480));
    doc()->setMAnwStageProportional(true);

    // Width 320 in the panel makes the height 240; the panel's values go
    // into the document.
    testsupport::LogLines log;
    // The log collector must exist before this call, as the lines checked further down are written
    // during the save. The height comes from the stage: 320 * 480 / 640 = 240.
    const QString path = saveForWeb(QStringLiteral("web.anw"), [this] {
        EXPECT_TRUE(mMain->oAnwStageProportional()->isChecked());
        typeInto(mMain->oAnwStageWidthField(), QStringLiteral("320"));
        EXPECT_EQ(mMain->oAnwStageHeightField()->text(), "240");
    });
    EXPECT_EQ(mUi->savePanels.back().requiredExtension, "anw");
    EXPECT_EQ(mUi->savePanels.back().title, "Save the animation for the web");
    EXPECT_EQ(doc()->mAnwStageSize(), QSizeF(320, 240));
    EXPECT_TRUE(mUi->alerts.empty());

    QString error;
    // Fatal checks follow because the optionals are dereferenced and the media looked up with
    // at(), which throws on a missing name.
    const std::optional<web::Info> info = web::readInfoFile(path, &error);
    ASSERT_TRUE(info.has_value()) << error.toStdString();
    EXPECT_EQ(info->fileVersion, 190000);
    ASSERT_TRUE(info->preview.has_value());
    // Offset 0 is the start of the body, not of the file: the preview comes first when there is
    // one.
    EXPECT_EQ(info->preview->offset, 0);
    ASSERT_TRUE(info->document.has_value());
    ASSERT_EQ(info->media.size(), 2u);
    const QString movieName = QFileInfo(movie).fileName();
    const QString imageName = QFileInfo(image).fileName();
    ASSERT_TRUE(info->media.count(movieName));
    ASSERT_TRUE(info->media.count(imageName));

    // The blocks follow each other, the last one ending at the end.
    qint64 lastEnd = 0;
    // Media are looked up by name, which tells nothing of their order in the file, so the largest
    // end is taken instead of the end of the last one listed.
    for (const web::Block& b : {*info->preview, *info->document, info->media.at(imageName), info->media.at(movieName)})
        lastEnd = std::max(lastEnd, info->filePosition(b) + b.length);
    EXPECT_EQ(lastEnd, QFileInfo(path).size());
    // The log says so, of the last media block.
    const qint64 size = QFileInfo(path).size();
    EXPECT_EQ(log.startingWith(QStringLiteral("written ")), QStringList{QStringLiteral("written 1, totLen %1").arg(size)});
    // The log line is about the block written last, which is the one with the larger offset,
    // whichever name it has.
    const web::Block last = info->media.at(movieName).offset > info->media.at(imageName).offset
        ? info->media.at(movieName)
        : info->media.at(imageName);
    EXPECT_EQ(log.startingWith(QStringLiteral("movieOff ")),
              QStringList{QStringLiteral("movieOff %1 + movieLen %2 = %3, totLen %4, check is OK!!!")
                              .arg(info->filePosition(last))
                              .arg(last.length)
                              .arg(info->filePosition(last) + last.length)
                              .arg(size)});

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The preview: a JPEG of the web size.
    const QByteArray jpeg = web::readZippedBlock(file, *info, *info->preview, QStringLiteral("previewImage.tiff"), 1 << 24);
    // The format is given outright because the entry's name says tiff while its bytes are JPEG.
    // Data that can't be decoded gives a null image of size 0 x 0, so the size check catches that
    // too.
    const QImage preview = QImage::fromData(jpeg, "JPEG");
    EXPECT_EQ(preview.size(), QSize(320, 240));
    // The document as it is.
    const QByteArray anm = web::readZippedBlock(file, *info, *info->document, QStringLiteral("animation.anm"), 1 << 26);
    const std::optional<platform::Value> stored = platform::plist::parse(anm);
    ASSERT_TRUE(stored && stored->isDict());
    const std::optional<platform::Dict> now = doc()->GetCurrentFileMainDict();
    ASSERT_TRUE(now.has_value());
    // Both sides go through the same XML writer, so the comparison is of content and not of how
    // the values are held in memory. The document must not change between the save and this point.
    EXPECT_EQ(platform::plist::toXml(*stored), platform::plist::toXml(*now));
    // The picture zipped, the movie byte for byte and playable where it lies.
    const web::Block imageBlock = info->media.at(imageName);
    EXPECT_EQ(web::readZippedBlock(file, *info, imageBlock, imageName, 1 << 20), bytesOf(image));
    const web::Block movieBlock = info->media.at(movieName);
    // The movie is stored unzipped, so it is read straight from its absolute position instead of
    // through readZippedBlock.
    ASSERT_TRUE(file.seek(info->filePosition(movieBlock)));
    EXPECT_EQ(file.read(movieBlock.length), bytesOf(movie));
    platform::MediaError e;
    // Opens the range by path, separately from the QFile above. A raw movie block is what lets it
    // play without being extracted first.
    auto reader = platform::MovieReader::openRange(path, info->filePosition(movieBlock), movieBlock.length, &e);
    ASSERT_NE(reader, nullptr) << e.message.toStdString();
    EXPECT_EQ(reader->naturalSize(), QSize(64, 48));
    EXPECT_FALSE(reader->frameAt(1.0).image.isNull());
    EXPECT_EQ(mMain->TestMovie(path), 1);

    // The document opens again from the file's block.
    doc()->setMEndTime(4321);
    // The end time was changed just before, so finding the stored gEndTime again shows that the
    // load replaced the document's value.
    ASSERT_TRUE(mMain->WebPluginOpenAnmDict(stored->toDict(), path));
    EXPECT_EQ(doc()->mEndTime(), platform::dictGet(stored->toDict(), QStringLiteral("gEndTime")).intValue());
}

TEST_F(WebPlayerFileTest, NoMediaNoUsedMediaAndNoPreviewPutsTheDocumentFirst)
{
    doc()->setMDocStageSize(QSizeF(640, 480));
    testsupport::LogLines log;
    const QString path = saveForWeb(QStringLiteral("bare.anw"), [this] {
        // Unlinked first, so that typing 0 as the width leaves the height alone.
        mMain->oAnwStageProportional()->setChecked(false);
        typeInto(mMain->oAnwStageWidthField(), QStringLiteral("0"));
    });
    const std::optional<web::Info> info = web::readInfoFile(path);
    ASSERT_TRUE(info.has_value());
    EXPECT_FALSE(info->infoDict.count(QStringLiteral("usedMediaDict")));
    EXPECT_FALSE(info->preview.has_value()) << "nothing to render at width 0";
    ASSERT_TRUE(info->document.has_value());
    // With neither preview nor media the document is the only block: it starts the body and also
    // ends the file.
    EXPECT_EQ(info->document->offset, 0);
    EXPECT_EQ(info->filePosition(*info->document) + info->document->length, QFileInfo(path).size());
    // Without media the check is made on the document's block.
    EXPECT_EQ(log.startingWith(QStringLiteral("movieOff ")),
              QStringList{QStringLiteral("movieOff %1 + movieLen %2 = %3, totLen %3, check is OK!!!")
                              .arg(info->filePosition(*info->document))
                              .arg(info->document->length)
                              .arg(QFileInfo(path).size())});

    // Cancel writes nothing.
    mUi->savePanelAnswers.push_back(QString());
    // Triggered directly, as saveForWeb would queue a path as the answer and this run needs a
    // cancelled panel.
    trigger(2008, true);
    EXPECT_FALSE(QFileInfo::exists(mScratch.file(QStringLiteral("Untitled.anw"))));
}

TEST_F(WebPlayerFileTest, ProportionalSizeKeepsToTheStageAndIgnoresAStageWithoutASide)
{
    doc()->setMDocStageSize(QSizeF(640, 480));
    QLineEdit* width = mMain->oAnwStageWidthField();
    QLineEdit* height = mMain->oAnwStageHeightField();
    mMain->oAnwStageProportional()->setChecked(true);
    typeInto(width, QStringLiteral("320"));
    EXPECT_EQ(height->text(), "240");
    // The link works in both directions: 120 * 640 / 480 = 160.
    typeInto(height, QStringLiteral("120"));
    EXPECT_EQ(width->text(), "160");
    // Off: the fields are free.
    mMain->oAnwStageProportional()->setChecked(false);
    typeInto(width, QStringLiteral("500"));
    EXPECT_EQ(height->text(), "120");
    // Switched on: the height follows the width.
    mMain->oAnwStageProportional()->setChecked(true);
    // 500 * 480 / 640 = 375. Had the height led instead, the width would have dropped back to 160.
    EXPECT_EQ(height->text(), "375");
    // A stage with a zero side divides by nothing.
    for (const QSizeF stage : {QSizeF(0, 480), QSizeF(640, 0), QSizeF(0.5, 480)}) {
        // A side under one pixel counts as missing too: with a width of 0.5, typing 300 would
        // otherwise ask for a height of 288000. The height before is 375 on the first pass and 10
        // on the later ones, left by the typing below.
        doc()->setMDocStageSize(stage);
        const QString heightBefore = height->text();
        typeInto(width, QStringLiteral("300"));
        EXPECT_EQ(height->text(), heightBefore) << stage.width() << "x" << stage.height();
        typeInto(height, QStringLiteral("10"));
        EXPECT_EQ(width->text(), "300") << stage.width() << "x" << stage.height();
    }
    // The accessor returns a plain QLineEdit pointer, so the cast checks that the field built is
    // really the class made for this panel.
    EXPECT_NE(dynamic_cast<GVSaveForWebField*>(width), nullptr);
}

TEST_F(WebPlayerFileTest, HostileOffsetsAndLengthsAreRefused)
{
    const qint64 body = 1000;
    const qint64 big = std::numeric_limits<qint64>::max();
    // A block is valid when its offset is not negative, its length is above zero and it ends
    // within the 1000 bytes of the body. 995 + 10 = 1005 runs over. For big - 5 and 10 the sum
    // overflows, so comparing offset + length with the size can't be relied on. The last case
    // would be in range if its strings were converted, and is refused for its type.
    const struct {
        const char* what;
        platform::Value offset, length;
    } blocks[] = {
        {"negative offset", qint64(-1), qint64(10)},
        {"empty", qint64(0), qint64(0)},
        {"negative length", qint64(10), qint64(-5)},
        {"past the end", qint64(995), qint64(10)},
        {"offset past the end", qint64(1001), qint64(1)},
        {"wrapping sum", big - 5, qint64(10)},
        {"huge length", qint64(1), big},
        {"not numbers", QStringLiteral("0"), QStringLiteral("10")},
    };
    for (const auto& b : blocks) {
        platform::Dict entry;
        entry[QStringLiteral("offset")] = b.offset;
        entry[QStringLiteral("length")] = b.length;
        // The same bad block is tried as document, as preview and as a media entry, since one bad
        // entry in any of these places must refuse the whole file.
        for (const char* key : {"anmDocDict", "previewDict", "media"}) {
            platform::Dict info;
            info[QStringLiteral("fileVersion")] = 190000;
            if (QLatin1String(key) == QLatin1String("media")) {
                platform::Dict media;
                media[QStringLiteral("clip.mov")] = entry;
                info[QStringLiteral("usedMediaDict")] = media;
            } else {
                info[QString::fromLatin1(key)] = entry;
            }
            const QString path = handMade(QStringLiteral("hostile.anw"), info, body);
            QString error;
            EXPECT_FALSE(web::readInfoFile(path, &error).has_value()) << b.what << " in " << key;
            EXPECT_FALSE(error.isEmpty());
            // TestMovie has three answers in these tests: -1 for a file the reader refuses, 0 for
            // a readable file whose media hold no movie, 1 for a playable one.
            EXPECT_EQ(mMain->TestMovie(path), -1) << b.what << " in " << key;
        }
    }
    // The same block inside the file is taken, and the last byte is in.
    platform::Dict info;
    platform::Dict media;
    // 990 + 10 = 1000 ends exactly at the body's end. This dictionary has no fileVersion, document
    // or preview and is still accepted, so the refusals above come from the bad blocks and not
    // from missing keys.
    media[QStringLiteral("clip.mov")] = block(990, 10);
    info[QStringLiteral("usedMediaDict")] = media;
    const QString good = handMade(QStringLiteral("edge.anw"), info, body);
    ASSERT_TRUE(web::readInfoFile(good).has_value());
    EXPECT_EQ(mMain->TestMovie(good), 0) << "listed, but no movie";

    // A length field past the file, or zero; a file too short.
    EXPECT_FALSE(web::readInfoFile(handMade(QStringLiteral("n.anw"), info, body, 1 << 20)).has_value());
    EXPECT_FALSE(web::readInfoFile(handMade(QStringLiteral("n0.anw"), info, body, 0)).has_value());
    // With the largest 64-bit value, adding the size of the length field itself would overflow, so
    // this length has to be refused before any such sum.
    EXPECT_FALSE(web::readInfoFile(handMade(QStringLiteral("nmax.anw"), info, body, big)).has_value());
    // Eight bytes are room for the length field alone, with no dictionary after it.
    ASSERT_TRUE(testsupport::writeFile(mScratch.file(QStringLiteral("short.anw")), QByteArray(8, '\0')));
    EXPECT_FALSE(web::readInfoFile(mScratch.file(QStringLiteral("short.anw"))).has_value());

    // The movie reader's own range check.
    platform::MediaError e;
    // Offsets here count from the start of the file, not of the body. The pairs cover a negative
    // start, an empty range, two sums that overflow, and a range starting at the file's size, one
    // past its last byte.
    for (const auto& [offset, length] : std::vector<std::pair<qint64, qint64>>{
             {-1, 10}, {0, 0}, {10, big}, {big, 1}, {QFileInfo(good).size(), 1}})
        EXPECT_EQ(platform::MovieReader::openRange(good, offset, length, &e), nullptr) << offset << " " << length;
}

} // namespace
