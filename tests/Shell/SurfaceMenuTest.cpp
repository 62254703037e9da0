// Sprite > Surfaces to New Sprite, chosen with the mouse in the menu bar:
// the surfaces selected in the inspector's surface list leave a 3DS model
// for a new sprite, and Undo and Redo from the keyboard take the split
// back and do it again.
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Objects/GVGL3DS.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/Tags.h"
#include "tests/Objects/Mesh3DSFile.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

// The inspector with rows selected in its surface list.
class RowsInspector : public GVInspector {
public:
    using GVInspector::GVInspector;
    // Returns whatever the test last put in rows, so a selection can be changed between two menu
    // choices without touching a list widget.
    std::vector<int> SelectedSurfaceRows() const override { return rows; }
    std::vector<int> rows;
};

using shelltest::settle;

class SurfaceMenuTest : public filetest::FileCommandsFixture {
protected:
    void TearDown() override
    {
        // A failed assertion can leave a menu open, and popups may be nested, so they are closed
        // until none is active.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // The main object must not keep pointing at mOwnedRows, which is destroyed with the
        // fixture after TearDown. mOldInspector is still null if the test stopped before the swap,
        // and then there is nothing to put back.
        if (mMain && mOldInspector)
            mMain->setMInspectorObj(mOldInspector);
        FileCommandsFixture::TearDown();
    }
    GVTreeNode* root() const { return mMain->oSpritesObj()->mRootNode(); }
    static GVGL3DS* model(GVTreeNode* item)
    {
        // Null when the sprite's cast is not a 3DS model; the callers below dereference the result
        // unchecked.
        return dynamic_cast<GVGL3DS*>(item->mSpriteOfItem()->mCastOfSprite());
    }
    // Opens Sprite in the menu bar and clicks the item; false when the
    // item is missing or disabled.
    bool chooseSurfacesToNewSprite()
    {
        QMenuBar* bar = mMain->mainMenu();
        QAction* top = nullptr;
        for (QAction* a : bar->actions())
            if (platform::tag(a) == GVMain::kMenuSprite)
                top = a;
        if (!top || !top->menu())
            return false;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
        // The item's rectangle is only worth clicking once the popup is really on screen.
        if (!QTest::qWaitForWindowExposed(top->menu()))
            return false;
        // The enabled state is read while the menu is open, as a user would see it.
        QAction* item = mMain->menuItemWithTag(ANMenuTags::kTagSurfacesToNewSprite);
        const bool enabled = item && item->isEnabled();
        if (enabled)
            QTest::mouseClick(top->menu(), Qt::LeftButton, {}, top->menu()->actionGeometry(item).center());
        // Nothing is clicked when the item is off, so the menu would otherwise stay open and take
        // the next mouse and key events.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        settle();
        return enabled;
    }

    RowsInspector* mRows = nullptr;
    GVInspector* mOldInspector = nullptr;
    std::unique_ptr<RowsInspector> mOwnedRows;
    testsupport::ScratchDir mDir;
};

} // namespace

TEST_F(SurfaceMenuTest, TheSelectedSurfaceRowsBecomeANewSpriteAndUndoFromTheKeyboardTakesItBack)
{
    GVStageWindow* window = mMain->oStageWindow();
    ASSERT_NE(window, nullptr);
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    // Qt matches keyboard shortcuts against the active window, so the Undo and Redo keys further
    // down depend on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    std::vector<meshtest::Mesh3DS> meshes;
    // Names follow the index and materials alternate: wing0 and wing2 are RED, wing1 and wing3 are
    // BLUE.
    for (int i = 0; i < 4; ++i)
        meshes.push_back(meshtest::Quad3DS("wing" + std::to_string(i), float(i), float(i) + 1, 0, 1, 0,
                                           i % 2 ? "BLUE" : "RED"));
    const QString path = mDir.file(QStringLiteral("plane.3ds"));
    ASSERT_TRUE(meshtest::Write3DSFile(path, meshes, {{"RED", {1, 0, 0, 1}, {}}, {"BLUE", {0, 0, 1, 1}, {}}}));
    ASSERT_TRUE(doc()->ImportDraggedFiles({path}, QPointF(0, 0)));
    settle();
    // Counted after the import, so the model is the last child, at before - 1, and a sprite added
    // later lands at before.
    const int before = root()->numberOfChildren();
    GVTreeNode* source = root()->childAtIndex(before - 1);
    ASSERT_EQ(gSpritesSelectedSprite, source->mSpriteOfItem());
    ASSERT_EQ(model(source)->mTotSurfaces(), 4);

    mOwnedRows = std::make_unique<RowsInspector>(mMain.get());
    // The old inspector has to be read before the setter replaces it, or TearDown could not
    // restore it.
    mOldInspector = mMain->mInspectorObj();
    mMain->setMInspectorObj(mOwnedRows.get());

    // No row selected: the item is off and nothing happens.
    EXPECT_FALSE(chooseSurfacesToNewSprite());
    EXPECT_EQ(root()->numberOfChildren(), before);

    // The rows are not adjacent on purpose: if row 0 were removed first and the rest renumbered,
    // row 2 would then mean wing3 instead of wing2.
    mOwnedRows->rows = {0, 2};
    ASSERT_TRUE(chooseSurfacesToNewSprite());
    ASSERT_EQ(root()->numberOfChildren(), before + 1);
    GVTreeNode* added = root()->childAtIndex(before);
    EXPECT_EQ(added->name(), QStringLiteral("wing0"));
    EXPECT_EQ(model(added)->GetSurfacesNames(), (QStringList{QStringLiteral("wing0"), QStringLiteral("wing2")}));
    EXPECT_EQ(model(source)->GetSurfacesNames(), (QStringList{QStringLiteral("wing1"), QStringLiteral("wing3")}));

    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(root()->numberOfChildren(), before);
    // The node is looked up again by position, so the check does not rely on Undo keeping the same
    // node object.
    EXPECT_EQ(model(root()->childAtIndex(before - 1))->mTotSurfaces(), 4);

    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    ASSERT_EQ(root()->numberOfChildren(), before + 1);
    // The four surfaces are split two and two again, with the source still ahead of the new
    // sprite.
    EXPECT_EQ(model(root()->childAtIndex(before - 1))->mTotSurfaces(), 2);
    EXPECT_EQ(model(root()->childAtIndex(before))->mTotSurfaces(), 2);
}
