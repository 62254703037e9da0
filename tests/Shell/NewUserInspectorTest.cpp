// The inspector, the texture options window and the curve editor as a new
// user meets them in the launched editor, under a window manager, with
// real clicks and keys.
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Inspector/ANTextureWells.h"
#include "Classes/Inspector/ANTexturesOptions.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Shell/GVStageWindow.h"
#include "tests/TestSupport.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QTest>

using namespace shelltest;
using filetest::FileCommandsFixture;

namespace {

bool bringToFront(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

class NewUserInspectorTest : public FileCommandsFixture {
protected:
    void SetUp() override
    {
        FileCommandsFixture::SetUp();
        ASSERT_TRUE(mManager.running()) << "openbox did not take the test display";
        ASSERT_TRUE(bringToFront(mMain->oStageWindow()));
    }
    void TearDown() override
    {
        if (ANTexturesOptions* options = mMain->mTexturesOptionsObj())
            options->CloseTexturesOptionsWindow();
        FileCommandsFixture::TearDown();
    }
    GVInspector* inspector() const { return mMain->mInspectorObj(); }
    // Objects > Sphere, then the inspector's tab of that index, both with
    // the mouse.
    GVSprite* newSphereOnTab(int tab)
    {
        trigger(ANMenuTags::kTagNewSphere, true);
        settle();
        GVSprite* sphere = inspector()->currentSprite();
        if (!sphere)
            return nullptr;
        QAbstractButton* button = inspector()->tabSelectorBtn()->button(tab);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        return inspector()->SelectedTabViewTag() == tab ? sphere : nullptr;
    }

    testsupport::ScopedWindowManager mManager;
    RoutingFilter mFilter;
};

// ----- the texture wells of the surfaces tab

TEST_F(NewUserInspectorTest, ADoubleClickOnATextureWellOpensTheOptionsWindowOnThatSlot)
{
    ASSERT_NE(newSphereOnTab(2), nullptr);
    for (int slot : {0, 1}) {
        ANTextureWell* well = slot == 0 ? inspector()->GetOutletImageFieldForFace(0)
                                        : inspector()->GetOutletMovieFieldForFace(0);
        ASSERT_NE(well, nullptr);
        ASSERT_TRUE(well->isVisible());
        // The second time the window is already open and comes back to the
        // front from behind the stage.
        if (slot == 1) {
            ASSERT_TRUE(bringToFront(mMain->oStageWindow()));
        }
        QTest::mouseDClick(well, Qt::LeftButton, {}, well->rect().center());
        ANTexturesOptions* options = mMain->mTexturesOptionsObj();
        ASSERT_NE(options, nullptr);
        QWidget* window = options->texturesOptionsWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << slot;
        settle();
        // The window edits face 0 and the slot of the well, whose well in
        // the window holds the focus.
        EXPECT_EQ(options->mFaceInEdiding(), 0) << slot;
        EXPECT_EQ(options->mTextureInEditing(), slot) << slot;
        ANTexOptRowController* row = options->rowController(0);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), row->well(slot)) << slot;
    }
}

} // namespace
