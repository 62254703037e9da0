// The whole editor torn down as a quit does it, in both layouts, with a
// document open from its file and a sprite selected: the document
// controller goes after the windows and must not reach their views (run
// under AddressSanitizer, `make test-sanitize`, a late call is a
// use-after-free report; in other builds it may crash).
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/GVSprite.h"
#include "Classes/Timeline/GVSpriteOutlineView.h"

#include <QItemSelectionModel>

namespace {

class EditorTeardown : public filetest::FileCommandsFixture, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override
    {
        if (mMain) {
            filetest::FileCommandsFixture::TearDown();
            return;
        }
        shelltest::ShellFixture::TearDown();
        mUi.reset();
        gManageDocumentWindows = true;
    }
};

} // namespace

TEST_P(EditorTeardown, WithADocumentOpenAndASpriteSelected)
{
    const bool oneWindow = GetParam();
    if (oneWindow != gOneWindowLayout)
        mMain->ChooseOneWindow(nullptr);
    ASSERT_EQ(gOneWindowLayout, oneWindow);

    // A document with two cubes, saved, closed and opened from its file.
    trigger(ANMenuTags::kTagNewCube);
    trigger(ANMenuTags::kTagNewCube);
    const QString path = saveAsNamed(mScratch.file(QStringLiteral("Show")));
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(mMain->FileClose());
    ASSERT_TRUE(mMain->application(nullptr, path));
    ASSERT_EQ(mMain->DocumentFile(), path);
    ASSERT_EQ(root()->numberOfChildren(), 2);

    GVSprites* timeline = mMain->oSpritesObj();
    timeline->SelectSprite(root()->childAtIndex(1)->mSpriteOfItem(), false);
    QApplication::processEvents();
    GVSpriteOutlineView* outline = timeline->oSpritesOutlineView();
    ASSERT_NE(outline, nullptr);
    ASSERT_TRUE(outline->selectionModel()->hasSelection());
    ASSERT_TRUE(outline->isVisible());

    mUi->alertAnswers.clear();
    mUi->expectAlerts(0);
    mMain.reset();
    // Nothing was left asking, and the host of the process is gone with it.
    EXPECT_TRUE(mUi->alerts.empty());
    EXPECT_EQ(ANDocumentHost::shared(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, EditorTeardown, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("OneWindow") : std::string("SeparateWindows");
                         });

// A host that was handed a document controller it does not own (as
// benchmarks and tools put one together) may see it go first: the
// controller makes the host forget it, and the host's own teardown then
// leaves it alone instead of deleting what the freed controller's view
// slots held.
TEST(EditorTeardownOrder, ADocumentControllerHandedToTheHostMayGoFirst)
{
    auto ui = std::make_unique<platform::ScriptedUiServices>();
    auto main = std::make_unique<GVMain>();
    auto doc = std::make_unique<GVGLManager>(main.get());
    main->setMDocObj(doc.get());
    ASSERT_EQ(main->mDocObj(), doc.get());
    doc.reset();
    EXPECT_EQ(main->mDocObj(), nullptr);
    main.reset();

    // A controller the host never named leaves the host's alone.
    main = std::make_unique<GVMain>();
    auto named = std::make_unique<GVGLManager>(main.get());
    main->setMDocObj(named.get());
    std::make_unique<GVGLManager>(main.get()).reset();
    EXPECT_EQ(main->mDocObj(), named.get());
    main->setMDocObj(nullptr);
    named.reset();
    main.reset();
}
