// The Objects menu and the palette buttons make objects in the open
// document: the new item's sprite becomes the only selection and the tool
// the arrow (the pen for a path); commands still missing stay off.
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Shell/ANCurtainButton.h"
#include "Classes/Shell/ANTransparentCurtain.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/Tags.h"
#include "Platform/UndoManager.h"
#include "tests/Platform/Media/SyntheticMedia.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

class ObjectsMenuTest : public filetest::FileCommandsFixture {};

} // namespace

TEST_F(ObjectsMenuTest, MenuItemsAddTheirObjectSelectedWithTheRightTool)
{
    const struct {
        int tag;
        const char* className;
        int tool;
    } cases[] = {
        {4003, "GVGLCube", 0},  {4029, "GVGLPath", 3},   {4002, "GVGLImage", 0}, {4028, "GVGLLight", 0},
        {4020, "GVGLScript", 0}, {4013, "GVGLTorus", 0}, {4011, "GVGLGroup", 0},
    };
    int count = root()->numberOfChildren();
    for (const auto& c : cases) {
        mMain->setMSelector(5);
        const std::vector<GVTreeNode*> before = children();
        trigger(c.tag);
        ASSERT_EQ(root()->numberOfChildren(), ++count) << c.tag;
        GVTreeNode* item = added(before);
        ASSERT_NE(item, nullptr) << c.tag;
        ASSERT_NE(item->mSpriteOfItem(), nullptr);
        EXPECT_EQ(item->mSpriteOfItem()->mCastOfSprite()->className(), QString::fromLatin1(c.className));
        EXPECT_EQ(gSpritesSelectedSprite, item->mSpriteOfItem()) << c.tag;
        EXPECT_EQ(mMain->oSpritesObj()->AllSelectedSpritesSortedBySelection().size(), 1u) << c.tag;
        EXPECT_EQ(mMain->mSelector(), c.tool) << c.tag;
    }
    // Each addition is undone on its own.
    platform::UndoManager* um = ANUndo::sharedUndoManager();
    ASSERT_NE(um, nullptr);
    ASSERT_TRUE(um->canUndo());
    um->undo();
    EXPECT_EQ(root()->numberOfChildren(), count - 1);
}

TEST_F(ObjectsMenuTest, PaletteButtonsMakeTheirObjectAndMissingCommandsStayOff)
{
    ANTransparentCurtain* curtain = mMain->oTransparentCurtainObj();
    ASSERT_NE(curtain, nullptr);
    ANCurtainButton* disc = curtain->o2DView()->findChild<ANCurtainButton*>(QStringLiteral("curtainButton4014"));
    ASSERT_NE(disc, nullptr);
    EXPECT_TRUE(disc->isEnabled());
    const std::vector<GVTreeNode*> start = children();
    const int before = int(start.size());
    curtain->NewObject(disc);
    ASSERT_EQ(root()->numberOfChildren(), before + 1);
    GVTreeNode* item = added(start);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->mSpriteOfItem()->mCastOfSprite()->className(), QStringLiteral("GVGLDisk"));

    // The text windows are on; cancelled, they add nothing.
    for (int tag : {4001, 4015}) {
        QAction* item = mMain->menuItemWithTag(tag);
        ASSERT_NE(item, nullptr) << tag;
        EXPECT_TRUE(mMain->validateMenuItem(item)) << tag;
        const size_t windows = mUi->modalWindows.size();
        mMain->NewObjectOfTag(tag);
        auto* button = curtain->PaneForTag(tag == 4001 ? 4001 : 4003)
                           ->findChild<ANCurtainButton*>(QStringLiteral("curtainButton%1").arg(tag));
        ASSERT_NE(button, nullptr) << tag;
        EXPECT_TRUE(button->isEnabled()) << tag;
        curtain->NewObject(button);
        EXPECT_EQ(mUi->modalWindows.size(), windows + 2) << tag;
    }
    EXPECT_EQ(root()->numberOfChildren(), before + 1);
    // The importers are on; a cancelled panel adds nothing.
    for (int tag : {4012, 4030, 4031, 4032}) {
        QAction* item = mMain->menuItemWithTag(tag);
        ASSERT_NE(item, nullptr) << tag;
        EXPECT_TRUE(mMain->validateMenuItem(item)) << tag;
        auto* button = curtain->PaneForTag(4012)->findChild<ANCurtainButton*>(QStringLiteral("curtainButton%1").arg(tag));
        ASSERT_NE(button, nullptr) << tag;
        EXPECT_TRUE(button->isEnabled()) << tag;
        const size_t panels = mUi->openPanels.size();
        mUi->openPanelAnswers.push_back(QStringList());
        curtain->NewObject(button);
        EXPECT_EQ(mUi->openPanels.size(), panels + 1) << tag;
        EXPECT_EQ(root()->numberOfChildren(), before + 1) << tag;
    }
    // File > Import Sprite File... asks for a sprite file the same way.
    {
        QAction* item = mMain->menuItemWithTag(ANMenuTags::kTagImportSpriteFile);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(mMain->validateMenuItem(item));
        const size_t panels = mUi->openPanels.size();
        mUi->openPanelAnswers.push_back(QStringList());
        item->trigger();
        EXPECT_EQ(mUi->openPanels.size(), panels + 1);
        EXPECT_EQ(root()->numberOfChildren(), before + 1);
    }
    // A model chosen in the panel becomes a mesh sprite, selected alone.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString obj = dir.filePath(QStringLiteral("tri.obj"));
    {
        QFile f(obj);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    }
    const std::vector<GVTreeNode*> beforeImport = children();
    mUi->openPanelAnswers.push_back(QStringList{obj});
    mMain->NewObjectOfTag(4030);
    ASSERT_EQ(root()->numberOfChildren(), before + 2);
    GVTreeNode* mesh = added(beforeImport);
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->mSpriteOfItem(), nullptr);
    EXPECT_EQ(mesh->mSpriteOfItem()->mCastOfSprite()->className(), QStringLiteral("GVGLObj"));
    EXPECT_EQ(gSpritesSelectedSprite, mesh->mSpriteOfItem());
    // Lettering is refused with a beep.
    const int beeps = mUi->beeps;
    trigger(ANMenuTags::kTagNewLettering);
    EXPECT_EQ(mUi->beeps, beeps + 1);
    EXPECT_EQ(root()->numberOfChildren(), before + 2);
}

// Objects › Import Audio File into a saved document, as the preferences
// start (media copied into the document's folder): the sound arrives under
// a name relative to that folder and its sprite lasts as long as it plays.
TEST_F(ObjectsMenuTest, ImportAudioFileCopiesTheSoundIntoTheDocumentAndAddsItsSprite)
{
    ASSERT_EQ(mMain->oPrefObj()->mPrefDict()[QStringLiteral("importFileMode")].intValue(), 0);
    const QString saved = saveAsNamed(mScratch.file("Show"));
    ASSERT_FALSE(saved.isEmpty());
    const QString tone = mScratch.file("tone.wav");
    ASSERT_TRUE(mediatest::writeWav(tone, 8000, 1, 2.0));
    mUi->openPanelAnswers.push_back({tone});
    const std::vector<GVTreeNode*> before = children();
    trigger(ANMenuTags::kTagImportAudio, true);
    GVTreeNode* item = added(before);
    ASSERT_NE(item, nullptr) << "no sound sprite was added";
    GVGLObject* song = item->mSpriteOfItem()->mCastOfSprite();
    EXPECT_EQ(song->className(), QStringLiteral("GVGLSong"));
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(saved).dir().filePath(QStringLiteral("tone.wav"))));
    EXPECT_EQ(song->GetCastDict()[QStringLiteral("songPath")].toString(), QStringLiteral("tone.wav"));
    EXPECT_EQ(item->mSpriteOfItem()->duration(), 120);
}
