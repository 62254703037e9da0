// Sprites copied to the clipboard keep their media when their document
// closes: the media are copied into the program's copy folder and the
// clipboard's archive points at the copies.
#include "tests/Shell/GVMainTestSupport.h"

#include "Classes/Timeline/GVSprites.h"
#include "Platform/Archive.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>

using namespace shelltest;
using platform::Array;
using platform::Dict;

namespace {

const QString kSpriteType = QStringLiteral("application/x-animora-GVSpritePboardType");

class PasteboardCopiesTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        launch();
        QDir(GVMain::TempCopyFolder()).removeRecursively();
    }
    void TearDown() override
    {
        QApplication::clipboard()->clear();
        ShellFixture::TearDown();
    }
    static void putOnClipboard(const QStringList& used)
    {
        Array paths;
        for (const QString& p : used)
            paths.push_back(p);
        const Dict archive{{"itemDictArray", Array{}}, {"usedCastFiles", paths}, {"spriteVersion", 190000}};
        auto* mime = new QMimeData;
        mime->setData(kSpriteType, platform::archive::archivedDataWithRootObject(archive));
        QApplication::clipboard()->setMimeData(mime);
    }
    static QStringList clipboardPaths()
    {
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        const auto v = platform::archive::unarchiveObjectWithData(mime ? mime->data(kSpriteType) : QByteArray());
        QStringList out;
        if (v && v->isDict())
            for (const platform::Value& p : platform::dictGet(v->toDict(), QStringLiteral("usedCastFiles")).toArray())
                out << p.toString();
        return out;
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    testsupport::ScratchDir mScratch;
};

TEST_F(PasteboardCopiesTest, MediaAreCopiedAndTheClipboardPointsAtTheCopies)
{
    const QString pic = mScratch.file("pic.png");
    const QString song = mScratch.file("song.wav");
    testsupport::writeFile(pic, "new picture");
    testsupport::writeFile(song, "sound");
    // A copy left by an earlier document under the same name gives way.
    QDir().mkpath(GVMain::TempCopyFolder());
    const QString folder = QFileInfo(GVMain::TempCopyFolder()).canonicalFilePath();
    testsupport::writeFile(folder + "/pic.png", "old picture");
    putOnClipboard({pic, song});

    mMain->CheckPasterboard();
    const QStringList expected{folder + "/pic.png", folder + "/song.wav"};
    EXPECT_EQ(clipboardPaths(), expected);
    EXPECT_EQ(read(folder + "/pic.png"), "new picture");
    EXPECT_EQ(read(folder + "/song.wav"), "sound");

    // The document's files go; a second close keeps the copies it made.
    QFile::remove(pic);
    QFile::remove(song);
    mMain->CheckPasterboard();
    EXPECT_EQ(clipboardPaths(), expected);
    EXPECT_EQ(read(folder + "/pic.png"), "new picture");
    EXPECT_EQ(read(folder + "/song.wav"), "sound");
}

TEST_F(PasteboardCopiesTest, OnlyPlainNamesInTheCopyFolderAreRemoved)
{
    QDir().mkpath(GVMain::TempCopyFolder());
    const QString folder = GVMain::TempCopyFolder();
    testsupport::writeFile(folder + "/a.png", "a");
    testsupport::writeFile(mScratch.file("outside.png"), "keep");
    QDir().mkpath(folder + "/sub");
    mMain->RemoveCastFilesNotInPasteboardFromTempCopyFolder(
        {"/elsewhere/a.png", "", "..", "/x/sub", mScratch.file("outside.png")});
    EXPECT_FALSE(QFileInfo::exists(folder + "/a.png"));
    EXPECT_TRUE(QFileInfo(folder + "/sub").isDir()) << "a folder is never removed";
    EXPECT_EQ(read(mScratch.file("outside.png")), "keep");
}

TEST_F(PasteboardCopiesTest, OtherClipboardContentsAreLeftAlone)
{
    QApplication::clipboard()->setText("plain text");
    mMain->CheckPasterboard();
    EXPECT_EQ(QApplication::clipboard()->text(), "plain text");
    EXPECT_FALSE(QFileInfo::exists(GVMain::TempCopyFolder()));
}

} // namespace
