// The Stage menu's commands, the stage keys that share them and the tool
// buttons, in the launched editor: Option gives every view of the four
// the working view's grid or polygon mode, Command opens the grid window
// whose typed values every view draws, the zoom button pressed twice
// quickly puts every camera back; Help > OpenGL Parameters... shows the
// renderer's report; the see-through pop-up.
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Objects/StageCursor.h"
#include "Classes/Shell/GVMainGridWindow.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Platform/UI/InputMapping.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPushButton>
#include <QSurfaceFormat>
#include <QTest>
#include <QTextEdit>

#include <GL/gl.h>

#include <algorithm>

namespace {

constexpr unsigned kGLLine = 0x1B01;
constexpr unsigned kGLFill = 0x1B02;

class StageCommandsTest : public filetest::FileCommandsFixture {
protected:
    void SetUp() override
    {
        FileCommandsFixture::SetUp();
        if (HasFatalFailure())
            return;
        mMain->setModifierFlagsQuery([this] { return mFlags; });
    }
    // The four views, the working view first.
    std::vector<GVGLView*> fourViews()
    {
        if (!gFourViewsLayout)
            mMain->Choose4Views(nullptr);
        shelltest::settle();
        std::vector<GVGLView*> views{mMain->workingView()};
        for (int slot = 0; slot < 4; ++slot)
            if (GVGLView* v = mMain->stageView(slot); v && v != views.front())
                views.push_back(v);
        return views;
    }
    void triggerItem(int tag)
    {
        QAction* item = mMain->menuItemWithTag(tag);
        ASSERT_NE(item, nullptr) << tag;
        ASSERT_TRUE(mMain->validateMenuItem(item)) << tag;
        item->trigger();
        shelltest::settle();
    }
    // A key typed on the working view, with the keyboard's modifiers (what
    // the commands read) held meanwhile.
    void typeOnStage(Qt::Key key, unsigned flags)
    {
        mFlags = flags;
        QTest::keyClick(mMain->workingView(), key,
                        flags & platform::input::AlternateKeyMask ? Qt::AltModifier : Qt::NoModifier);
        shelltest::settle();
        mFlags = 0;
    }
    platform::Dict gridDict() const
    {
        return platform::dictGet(mMain->oPrefObj()->mPrefDict(), QStringLiteral("gridDict")).toDict();
    }
    int gridInt(const char* key) const { return platform::dictGet(gridDict(), QLatin1String(key)).intValue(); }
    QImage drawn(GVGLView* view)
    {
        doc()->mAnimationObj()->UpdateScreen();
        QApplication::processEvents();
        return view->grabFramebuffer();
    }

    unsigned mFlags = 0;
};

TEST_F(StageCommandsTest, OptionGivesEveryViewTheWorkingViewsGridOrPolygonMode)
{
    enum Via { Menu, Key };
    const struct {
        const char* what;
        Via via;
        bool option;
    } cases[] = {
        {"grid", Menu, false}, {"grid", Menu, true}, {"grid", Key, false}, {"grid", Key, true},
        {"polygon", Menu, false}, {"polygon", Menu, true}, {"polygon", Key, false}, {"polygon", Key, true},
    };
    const std::vector<GVGLView*> views = fourViews();
    ASSERT_EQ(views.size(), 4u);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << (c.via == Menu ? " menu" : " key") << (c.option ? " Option" : ""));
        const bool grid = QLatin1String(c.what) == QLatin1String("grid");
        // Mixed states to start from: the working view off or filled.
        for (size_t i = 0; i < views.size(); ++i) {
            views[i]->SetGrid(i % 2 == 1);
            views[i]->SetPolygonMode(i % 2 == 1 ? kGLLine : kGLFill);
        }
        const unsigned flags = c.option ? unsigned(platform::input::AlternateKeyMask) : 0u;
        if (c.via == Menu) {
            mFlags = flags;
            triggerItem(grid ? ANMenuTags::kTagGrid : ANMenuTags::kTagPolygonMode);
            mFlags = 0;
        } else {
            typeOnStage(grid ? Qt::Key_G : Qt::Key_Period, flags);
        }
        for (size_t i = 0; i < views.size(); ++i) {
            // The working view started off (filled) and is on (wireframe)
            // now; with Option every view follows it.
            const bool before = i % 2 == 1;
            const bool wantOn = i == 0 || c.option || before;
            if (grid) {
                EXPECT_EQ(views[i]->mGridOn(), wantOn) << "view " << i;
                EXPECT_EQ(views[i]->mPolygonMode(), before ? kGLLine : kGLFill) << "view " << i;
            } else {
                EXPECT_EQ(views[i]->mPolygonMode(), wantOn ? kGLLine : kGLFill) << "view " << i;
                EXPECT_EQ(views[i]->mGridOn(), before) << "view " << i;
            }
        }
    }
}

TEST_F(StageCommandsTest, SwitchesAndPresetViewsFromTheMenusAndTheKeys)
{
    // The camera icons from the menu and the key, interactivity from the
    // menu: each flips the document's switch, and flips it back.
    const struct {
        const char* what;
        int tag;
        Qt::Key key;
        bool (GVGLManager::*state)() const;
    } switches[] = {
        {"camera icons, menu", ANMenuTags::kTagCameraIcon, Qt::Key_unknown, &GVGLManager::mShowCameraIcon},
        {"camera icons, key", 0, Qt::Key_Apostrophe, &GVGLManager::mShowCameraIcon},
        {"interactivity, menu", ANMenuTags::kTagAllowInteractivity, Qt::Key_unknown, &GVGLManager::mAllowInteractivity},
    };
    for (const auto& c : switches) {
        SCOPED_TRACE(c.what);
        const bool before = (doc()->*c.state)();
        for (int round = 1; round <= 2; ++round) {
            if (c.tag)
                triggerItem(c.tag);
            else
                typeOnStage(c.key, 0);
            EXPECT_EQ((doc()->*c.state)(), round == 1 ? !before : before) << "round " << round;
        }
    }
    // The preset views, Front to Sprites, in the working view.
    for (int index = 8; index >= 0; --index) {
        triggerItem(ANMenuTags::kTagCameraFirst + index);
        EXPECT_EQ(mMain->workingView()->mCurrCamIdx(), index);
    }
}

// The grid item's words follow Command while its menu is open, as what
// choosing it does follows the keys held then: pressed, it reads "Edit
// Grid..."; released, "Show Grid", and a click toggles the grid.
TEST_F(StageCommandsTest, TheGridItemsWordsFollowCommandWhileItsMenuIsOpen)
{
    QAction* grid = mMain->menuItemWithTag(ANMenuTags::kTagGrid);
    ASSERT_NE(grid, nullptr);
    QMenuBar* bar = mMain->mainMenu();
    QAction* top = nullptr;
    for (QAction* a : bar->actions())
        if (a->menu() && a->menu()->actions().contains(grid))
            top = a;
    ASSERT_NE(top, nullptr);
    GVStageWindow* window = mMain->oStageWindow();
    window->show();
    ASSERT_TRUE(shelltest::bringToFront(window));
    mMain->workingView()->SetGrid(false);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    QMenu* stage = top->menu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stage));
    EXPECT_EQ(grid->text(), QStringLiteral("Show Grid"));

    mFlags = platform::input::CommandKeyMask;
    QTest::keyPress(stage, Qt::Key_Control);
    EXPECT_EQ(grid->text(), QStringLiteral("Edit Grid..."));
    mFlags = 0;
    QTest::keyRelease(stage, Qt::Key_Control);
    EXPECT_EQ(grid->text(), QStringLiteral("Show Grid"));

    int windows = 0;
    mUi->onModal = [&](QDialog*) { ++windows; };
    QTest::mouseClick(stage, Qt::LeftButton, {}, stage->actionGeometry(grid).center());
    shelltest::settle();
    EXPECT_EQ(windows, 0);
    EXPECT_TRUE(mMain->workingView()->mGridOn());
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

TEST_F(StageCommandsTest, TheGridWindowStoresWhatIsTypedAndEveryViewDrawsIt)
{
    const std::vector<GVGLView*> views = fourViews();
    for (GVGLView* v : views) {
        v->SetGrid(true);
        v->CameraSetView(kViewDefault);
    }
    std::vector<QImage> before;
    for (GVGLView* v : views)
        before.push_back(drawn(v));
    const platform::Dict grid0 = gridDict();
    ASSERT_EQ(gridInt("gridXSteps"), 25);

    // Command with the grid item: the window, filled from the preferences;
    // the grid itself stays on.
    int runs = 0;
    mUi->onModal = [&](QDialog* dialog) {
        ++runs;
        GVMainGridWindow* w = mMain->gridWindow();
        ASSERT_EQ(dialog, w);
        EXPECT_EQ(w->gridXSteps()->text(), "25");
        EXPECT_EQ(w->gridXSize()->text(), "50");
        EXPECT_TRUE(w->gridXOn()->isChecked());
        EXPECT_FALSE(w->gridYOn()->isChecked());
        EXPECT_TRUE(w->gridXNegative()->isChecked());
        ASSERT_TRUE(shelltest::bringToFront(w));
        QTest::mouseClick(w->gridYOn(), Qt::LeftButton);
        QTest::mouseClick(w->gridXNegative(), Qt::LeftButton);
        w->gridXSteps()->setFocus();
        w->gridXSteps()->selectAll();
        QTest::keyClicks(w->gridXSteps(), QStringLiteral("4x"));
        w->gridXSize()->setFocus();
        w->gridXSize()->selectAll();
        QTest::keyClicks(w->gridXSize(), QStringLiteral("-120"));
        QTest::mouseClick(w->okButton(), Qt::LeftButton);
        EXPECT_EQ(w->result(), 1);
    };
    mFlags = platform::input::CommandKeyMask;
    triggerItem(ANMenuTags::kTagGrid);
    mFlags = 0;
    ASSERT_EQ(runs, 1);
    EXPECT_TRUE(mMain->workingView()->mGridOn()) << "Command only opens the window";
    EXPECT_EQ(gridInt("gridXSteps"), 4) << "a letter is no digit";
    EXPECT_EQ(gridInt("gridXSize"), 120) << "a minus is no digit";
    EXPECT_TRUE(platform::dictGet(gridDict(), QStringLiteral("gridYOn")).boolValue());
    EXPECT_FALSE(platform::dictGet(gridDict(), QStringLiteral("gridXNegative")).boolValue());
    EXPECT_EQ(platform::dictGet(gridDict(), QStringLiteral("gridZSteps")), platform::dictGet(grid0, QStringLiteral("gridZSteps")));
    for (size_t i = 0; i < views.size(); ++i)
        EXPECT_NE(drawn(views[i]), before[i]) << "view " << i << " draws the new grid";

    // Cancel keeps everything.
    const platform::Dict grid1 = gridDict();
    std::vector<QImage> after;
    for (GVGLView* v : views)
        after.push_back(drawn(v));
    mUi->onModal = [&](QDialog*) {
        GVMainGridWindow* w = mMain->gridWindow();
        EXPECT_EQ(w->gridXSteps()->text(), "4");
        ASSERT_TRUE(shelltest::bringToFront(w));
        w->gridXSteps()->setFocus();
        w->gridXSteps()->selectAll();
        QTest::keyClicks(w->gridXSteps(), QStringLiteral("9"));
        QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
        EXPECT_EQ(w->result(), 0);
    };
    mFlags = platform::input::CommandKeyMask;
    triggerItem(ANMenuTags::kTagGrid);
    mFlags = 0;
    EXPECT_EQ(gridDict(), grid1);
    for (size_t i = 0; i < views.size(); ++i)
        EXPECT_EQ(drawn(views[i]), after[i]) << "view " << i;

    // Without grid settings only a beep.
    mMain->oPrefObj()->mPrefDict().erase(QStringLiteral("gridDict"));
    const size_t windows = mUi->modalWindows.size();
    const int beeps = mUi->beeps;
    mFlags = platform::input::CommandKeyMask;
    triggerItem(ANMenuTags::kTagGrid);
    mFlags = 0;
    EXPECT_EQ(mUi->beeps, beeps + 1);
    EXPECT_EQ(mUi->modalWindows.size(), windows);
}

TEST_F(StageCommandsTest, ToolButtonsChooseTheirToolAndTheZoomTwiceQuicklyResetsEveryCamera)
{
    double now = 100.0;
    mMain->mANUtilObj()->setClock([&now] { return now; });
    const std::vector<GVGLView*> views = fourViews();
    ASSERT_TRUE(shelltest::bringToFront(mMain->oStageWindow()));
    const auto click = [](QAbstractButton* b) {
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
        shelltest::settle();
    };

    gStageCursorDepth = 5;
    gStageCursorLastY = 7;
    gStageCursorPoint = QPointF(3, 4);
    click(mMain->toolBarBtnPen());
    EXPECT_EQ(mMain->mSelector(), 3);
    EXPECT_TRUE(mMain->toolBarBtnPen()->isChecked());
    EXPECT_EQ(gStageCursorDepth, 0.0f);
    EXPECT_EQ(gStageCursorLastY, 0.0f);
    EXPECT_EQ(gStageCursorPoint, QPointF(0, 0));

    // Every view's camera moved; one press on the zoom keeps them, a
    // second within the double-click time puts them back.
    // (A perspective camera zooms by its distance, an orthographic one by
    // its scale.)
    const auto distances = [&views] {
        std::vector<std::pair<float, float>> d;
        for (GVGLView* v : views)
            d.emplace_back(v->CurrentGVCamera().di, v->CurrentGVCamera().zo);
        return d;
    };
    const auto presets = distances();
    for (GVGLView* v : views)
        v->CameraIncreaseZoom(40);
    const auto moved = distances();
    for (size_t i = 0; i < views.size(); ++i)
        ASSERT_NE(moved[i], presets[i]) << "view " << i;
    click(mMain->toolBarBtnZoom());
    EXPECT_EQ(mMain->mSelector(), 5);
    EXPECT_EQ(distances(), moved);
    now += 1.0; // too late for a double click
    click(mMain->toolBarBtnZoom());
    EXPECT_EQ(distances(), moved);
    now += 0.1;
    click(mMain->toolBarBtnZoom());
    EXPECT_EQ(mMain->mSelector(), 5);
    EXPECT_TRUE(mMain->toolBarBtnZoom()->isChecked());
    EXPECT_EQ(distances(), presets);

    click(mMain->toolBarBtnArrow());
    EXPECT_EQ(mMain->mSelector(), 0);

    // While an export runs the buttons keep showing the tool in use.
    const ScopedExportRunning exporting;
    click(mMain->toolBarBtnPen());
    EXPECT_EQ(mMain->mSelector(), 0);
    EXPECT_TRUE(mMain->toolBarBtnArrow()->isChecked());
}

TEST_F(StageCommandsTest, OpenGLParametersShowsTheRenderersReport)
{
    QString renderer;
    GLint units = 0, samples = 0;
    {
        GVGLView* view = mMain->renderingView();
        ASSERT_NE(view, nullptr);
        view->makeCurrent();
        QOpenGLFunctions* gl = view->context()->functions();
        renderer = QString::fromLatin1(reinterpret_cast<const char*>(gl->glGetString(GL_RENDERER)));
        gl->glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
        gl->glGetIntegerv(0x8D57, &samples); // GL_MAX_SAMPLES
        view->doneCurrent();
    }
    ASSERT_FALSE(renderer.isEmpty());

    EXPECT_TRUE(mMain->GetOpenGLInfo(false).isNull()) << "only the kept values";
    EXPECT_EQ(gMaxTextureUnits, units);
    EXPECT_EQ(gAntialiasMaxSamples, samples);

    triggerItem(ANMenuTags::kTagOpenGLParameters);
    QDialog* window = mMain->openGLParametersWindow();
    ASSERT_TRUE(window->isVisible());
    const QString text = mMain->openGLParametersTextView()->toPlainText();
    EXPECT_FALSE(text.contains(QLatin1Char('\r')));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& wanted :
         {QStringLiteral("OpenGL Parameters ========================"), QStringLiteral("\tModel:\t\t") + renderer,
          QStringLiteral("\tMax Texture Units:\t\t%1").arg(units),
          QStringLiteral("\tMax Samples (antialias):\t\t%1").arg(samples), QStringLiteral("GL Pixel Format:"),
          QStringLiteral("\tDepthSize\t24"), QStringLiteral("GL Context Parameters:")})
        EXPECT_TRUE(lines.contains(wanted)) << qPrintable(wanted);
    // The extensions, one a line, in order.
    const qsizetype first = lines.indexOf(QRegularExpression(QStringLiteral("^Supported Extension:\t.*")));
    ASSERT_GE(first, 0);
    QStringList extensions{lines.at(first).section(QLatin1Char('\t'), 1)};
    for (qsizetype i = first + 1; i < lines.size() && lines.at(i).startsWith(QLatin1Char('\t')); ++i)
        extensions << lines.at(i).mid(1);
    EXPECT_GT(extensions.size(), 10);
    EXPECT_TRUE(std::is_sorted(extensions.begin(), extensions.end())) << qPrintable(extensions.join(u' '));
    EXPECT_TRUE(extensions.contains(QStringLiteral("GL_ARB_multitexture")));

    // Not while an export draws.
    const ScopedExportRunning exporting;
    EXPECT_FALSE(mMain->validateMenuItem(mMain->menuItemWithTag(ANMenuTags::kTagOpenGLParameters)));
}

TEST(OpenGLReport, FormatAndContextLines)
{
    QSurfaceFormat format;
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setSamples(4);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setVersion(2, 1);
    EXPECT_EQ(GVMain::PrintFormatInfo(format),
              "GL Pixel Format:\n\tDoubleBuffer\t1\n\tTripleBuffer\t0\n\tColorSize\t24\n\tAlphaSize\t8\n"
              "\tDepthSize\t24\n\tStencilSize\t8\n\tSamples\t4\n\tStereo\t0\n\tSwapInterval\t1\n"
              "\tMajorVersion\t2\n\tMinorVersion\t1\n\tProfile\t0\n\tDeprecatedFunctions\t0\n\tDebug\t0\n");
    EXPECT_EQ(GVMain::PrintContextInfo(nullptr), "GL Context Parameters:\n");
}

TEST_F(StageCommandsTest, TheSeeThroughPopUpOpensBelowTheSendersViewAndAClickTakesItAway)
{
    QWidget holder;
    holder.setGeometry(200, 150, 120, 40);
    auto* button = new QPushButton(QStringLiteral("Pop"), &holder);
    ASSERT_TRUE(shelltest::bringToFront(&holder));
    const QPoint bottomLeft = holder.mapToGlobal(QPoint(0, holder.height()));

    QPointer<QWidget> popUp = mMain->OpenTransparentPopUpWindow(button);
    ASSERT_TRUE(popUp);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popUp));
    EXPECT_EQ(popUp->pos(), QPoint(bottomLeft.x() + 5, bottomLeft.y() + holder.height() - 5));
    EXPECT_TRUE(popUp->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(popUp->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(popUp->windowFlags() & Qt::WindowStaysOnTopHint);
    auto* picture = popUp->findChild<QLabel*>();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixmap().size(), QSize(240, 150));
    // The picture is see-through at its rounded corner, solid inside.
    const QImage image = picture->pixmap().toImage();
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_GT(qAlpha(image.pixel(120, 20)), 100);

    // A second one replaces the first.
    QPointer<QWidget> second = mMain->OpenTransparentPopUpWindow(button);
    EXPECT_TRUE(testsupport::waitFor([&] { return !popUp; }));
    ASSERT_TRUE(second);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
    QTest::mouseClick(second->findChild<QLabel*>(), Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitFor([&] { return !second; }));
}

} // namespace
