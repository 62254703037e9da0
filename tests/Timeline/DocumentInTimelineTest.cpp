// A document opened into the real timeline controller: its loading window
// (modal, counting the sprites, Cancel stops the build) and the outline
// rows of the opened tree.
#include "tests/Document/GVGLManagerTestSupport.h"

#include "Classes/Timeline/GVSprites.h"

#include "Classes/Document/GVSprite.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <map>

using namespace doctest;

namespace {

// Opens documents while a real GVSprites stands in for the fixture's own timeline object, then
// checks what the user would see. The two loading tests look inside the build through
// DocTestCast::onCreate, a hook that runs while OpenFile is still on the stack, and look again
// once OpenFile has returned. The third test opens a nested document and compares outline rows
// with the rows the sprites store. SetUp needs mMain from the base fixture, and TearDown hands the
// old timeline object back before the real one is destroyed.
class DocumentInTimelineTest : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        mTimeline = std::make_unique<GVSprites>(mMain.get());
        mMain->setOSpritesObj(mTimeline.get());
    }
    void TearDown() override
    {
        // mMain holds a plain pointer, so it is pointed back at mSprites before the reset frees
        // the timeline; otherwise the base TearDown would run with a dangling pointer.
        mMain->setOSpritesObj(mSprites.get());
        mTimeline.reset();
        DocFixture::TearDown();
    }
    std::unique_ptr<GVSprites> mTimeline;
};

TEST_F(DocumentInTimelineTest, WhileATreeLoadsTheLoadingWindowIsModalAndFileCommandsWait)
{
    gManageDocumentWindows = true;
    openDocumentState();
    bool checked = false;
    DocTestCast::onCreate = [&] {
        if (checked)
            return;
        // Set before the checks, so a failed ASSERT, which leaves just this lambda, or a further
        // cast does not run them a second time.
        checked = true;
        EXPECT_TRUE(mDoc->mLoadingDocument());
        QDialog* window = mTimeline->loadFileWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
        // The total already stands at 3 when the first cast is created, so items are counted
        // before they are built.
        EXPECT_EQ(mTimeline->mTotSpritesInFile(), 3);
        EXPECT_TRUE(mTimeline->TreeEditsBlocked());
        // File commands arriving now do nothing.
        Dict other = documentWith({"Other"});
        EXPECT_FALSE(mDoc->OpenFile(QString(), &other));
        EXPECT_FALSE(mDoc->SaveFileTo(mFile));
        EXPECT_FALSE(QFile::exists(mFile));
        // These two return nothing to check; what shows they did no harm is that the loading
        // window still has its Cancel button below.
        mDoc->NewFile();
        mDoc->DiscardCurrentDocument();
        // Cancel stops the build.
        auto* cancel = window->findChild<QPushButton*>(QStringLiteral("AbortLoadingDocFile"));
        ASSERT_NE(cancel, nullptr);
        // The click lands in the middle of the build, so the outer OpenFile has to notice it and
        // return false.
        cancel->click();
    };
    Dict doc = documentWith({"A", "B", "C"});
    EXPECT_FALSE(mDoc->OpenFile(QString(), &doc));
    // Without this, a hook that never ran would let the expectations inside it pass unnoticed.
    EXPECT_TRUE(checked);
    EXPECT_FALSE(mTimeline->loadFileWindow()->isVisible());
    EXPECT_FALSE(mDoc->mLoadingDocument());
    EXPECT_FALSE(mTimeline->TreeEditsBlocked());
    // A cancelled build leaves no partial tree behind, even though a cast had already been
    // created.
    EXPECT_EQ(mTimeline->mRootNode(), nullptr);
}

TEST_F(DocumentInTimelineTest, TheLoadingWindowCountsTheItemsAsTheyAreBuilt)
{
    gManageDocumentWindows = true;
    // A document without items shows no loading window.
    Dict empty = documentWith({});
    EXPECT_TRUE(mDoc->OpenFile(QString(), &empty));
    EXPECT_EQ(mTimeline->mTotSpritesInFile(), 0);
    EXPECT_FALSE(mTimeline->loadFileWindow()->isVisible());

    // Three items, two of them nested.
    Dict folder = spriteItem(QStringLiteral("A"));
    // B sits inside A and C beside it, so a total of 3 proves that nested items are counted too.
    folder[QStringLiteral("subItems")] = Array{spriteItem(QStringLiteral("B"))};
    Dict doc;
    doc[QStringLiteral("fileVersion")] = GVGLManager::kFileVersion;
    doc[QStringLiteral("spritesDict")] =
        platform::archive::archivedDataWithRootObject(rootWith(Array{folder, spriteItem(QStringLiteral("C"))}));
    std::vector<std::pair<QString, int>> seen;
    DocTestCast::onCreate = [&] {
        EXPECT_TRUE(mTimeline->loadFileWindow()->isVisible());
        EXPECT_EQ(mTimeline->loadFileProgressBar()->maximum(), 3);
        // Records the label and the bar together at each cast, before that cast's own item has
        // been added to the bar.
        seen.emplace_back(mTimeline->loadFileField()->text(), mTimeline->loadFileProgressBar()->value());
    };
    EXPECT_TRUE(mDoc->OpenFile(QString(), &doc));
    // The hook refers to the local vector, so it is cleared as soon as the load is over.
    DocTestCast::onCreate = nullptr;
    // The bar counts finished items: 0, 1 and 2 at the three casts. The label never says 0, so "1
    // of 3" appears twice, and 3 is reached after the last cast.
    const std::vector<std::pair<QString, int>> expected{
        {QStringLiteral("Loading Object 1 of 3"), 0},
        {QStringLiteral("Loading Object 1 of 3"), 1},
        {QStringLiteral("Loading Object 2 of 3"), 2},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(mTimeline->loadFileField()->text(), QStringLiteral("Loading Object 3 of 3"));
    EXPECT_EQ(mTimeline->loadFileProgressBar()->value(), 3);
    EXPECT_FALSE(mTimeline->loadFileWindow()->isVisible());
}

TEST_F(DocumentInTimelineTest, OpenedSpritesSitInTheirOutlineRows)
{
    // Rows follow the outline: open groups show their children, closed
    // ones hide them (a hidden sprite keeps its earlier row).
    const auto group = [](const QString& name, bool expanded, Array children) {
        Dict item = spriteItem(name);
        item[QStringLiteral("kind")] = GVSprite::kKindGroup;
        Dict sprite = item[QStringLiteral("spriteDict")].toDict();
        sprite[QStringLiteral("castDict")] = Dict{{QStringLiteral("className"), Value("GVGLGroup")}};
        // The inner dictionary was changed as a local copy, so it has to be stored back into the
        // item.
        item[QStringLiteral("spriteDict")] = sprite;
        item[QStringLiteral("isItemExpanded")] = expanded;
        item[QStringLiteral("subItems")] = std::move(children);
        return item;
    };
    Dict doc;
    doc[QStringLiteral("fileVersion")] = GVGLManager::kFileVersion;
    doc[QStringLiteral("spritesDict")] = platform::archive::archivedDataWithRootObject(rootWith(
        {spriteItem("A"), group("G", true, {spriteItem("G1"), group("GG", true, {spriteItem("GG1")})}),
         group("H", false, {spriteItem("H1")}), spriteItem("B")}));
    ASSERT_TRUE(mDoc->OpenFile(QString(), &doc));

    // H1 is left out on purpose: H is closed, so B follows H directly at row 6, and a name not
    // found here is expected at row -1.
    const std::map<QString, int> expected{{"A", 0}, {"G", 1}, {"G1", 2}, {"GG", 3}, {"GG1", 4}, {"H", 5}, {"B", 6}};
    std::vector<GVTreeNode*> nodes;
    mTimeline->mRootNode()->childrenAndGrandchildren(nodes);
    // The walk reaches every depth and includes the hidden H1 but not the root: 8 nodes against 7
    // rows.
    ASSERT_EQ(nodes.size(), 8u);
    EXPECT_EQ(mTimeline->numberOfRows(), 7);
    for (GVTreeNode* node : nodes) {
        const auto it = expected.find(node->name());
        EXPECT_EQ(mTimeline->rowForItem(node), it == expected.end() ? -1 : it->second) << qPrintable(node->name());
        if (it != expected.end() && node->mSpriteOfItem()) {
            EXPECT_EQ(node->mSpriteOfItem()->mItemRow(), it->second) << qPrintable(node->name());
        }
    }
}

} // namespace
