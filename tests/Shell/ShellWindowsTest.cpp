// The pop-up palette, the About box, the accelerator list and the media
// folder purge, driven with real mouse and key events.
#include "Classes/Shell/ANAbout.h"
#include "tests/Platform/UI/GrabSupport.h"
#include "Classes/Shell/ANCurtainButton.h"
#include "Classes/Shell/ANIO.h"
#include "Classes/Shell/ANPurgeMediaFolder.h"
#include "Classes/Shell/ANToolbarButton.h"
#include "Classes/Shell/ANTransparentCurtain.h"
#include "Classes/Shell/ANTransparentCurtainWindow.h"
#include "Classes/Shell/ANWindowAbout.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Tags.h"
#include "Platform/UI/UiServices.h"
#include "Platform/UndoManager.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

using platform::Dict;
using platform::Value;

namespace {

// Scripted alerts, but modal windows really run: the script acts on the
// window from inside its modal loop. A window the script fails to end is
// ended with -99 after a while, so a fault cannot hang the run.
class ModalDriver : public platform::ScriptedUiServices {
public:
    // Called once for each modal run, from inside the dialog's event loop. It has to end the
    // dialog itself; if it is left empty, the dialog stays up until the ten-second timer ends it.
    std::function<void(QDialog*)> duringModal;
    int runModal(QDialog* dialog) override
    {
        // Noted before the dialog runs, so an empty list proves that no modal window was opened.
        modalWindows.push_back(dialog->objectName());
        // The script is queued before exec() and runs when the loop starts, when the dialog is
        // already visible; a direct call here would act on a hidden window. With the dialog as
        // context, the timer cannot fire on a destroyed one.
        QTimer::singleShot(0, dialog, [this, dialog] {
            if (duringModal)
                duringModal(dialog);
        });
        QTimer::singleShot(10000, dialog, [dialog] { dialog->done(-99); });
        return dialog->exec();
    }
};

// ---------------------------------------------------------------------------
// Pop-up palette

// A main window with three toolbar buttons, and the application's routing
// of left mouse-downs to the palette.
class PaletteTest : public ::testing::Test, public QObject {
protected:
    void SetUp() override
    {
        // The curtain comes first because each toolbar button below is given a pointer to it.
        curtain = std::make_unique<ANTransparentCurtain>();
        // Stands in for the code that would build the object. It notes only the sender's tag, so
        // tests can compare exactly what was asked for, and how many times.
        curtain->setNewObjectHandler([this](QObject* sender) { created.push_back(platform::tag(sender)); });
        main = std::make_unique<QWidget>();
        main->setObjectName("mainWindow");
        auto* row = new QHBoxLayout(main.get());
        for (int tag : {4001, 4003, 4012}) {
            auto* b = new ANToolbarButton(curtain.get(), tag, main.get());
            b->setText(tag == 4001 ? "2D" : tag == 4003 ? "3D" : "Import");
            row->addWidget(b);
            toolbar[tag] = b;
        }
        auto* elsewhere = new QPushButton("Elsewhere", main.get());
        row->addWidget(elsewhere);
        other = elsewhere;
        main->setGeometry(200, 150, 420, 90);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        // Installed on the application and not on the main window, because presses on the palette,
        // a window of its own, must pass through eventFilter too.
        qApp->installEventFilter(this);
    }
    void TearDown() override
    {
        // The filter uses the curtain, so it goes before the curtain does; a press delivered in
        // between would otherwise reach a null pointer. The short wait at the end lets pending
        // events run before the next test starts.
        qApp->removeEventFilter(this);
        curtain.reset();
        main.reset();
        QTest::qWait(1);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt offers one press to the filter first for the QWindow and then for the widget under
        // it. Only the window's turn counts, so the curtain is asked once for each press.
        if (event->type() == QEvent::MouseButtonPress && watched->isWindowType()) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton)
                curtain->CloseTransparentCurtainB(watched, me);
        }
        // The press is never swallowed, so the widget under the pointer still gets it after the
        // curtain has had its say.
        return false;
    }
    // Mouse events go through the window system, as a user's would: the
    // window under the pointer first, then its widget (or the widget that
    // holds the mouse while a button is down).
    static QWindow* windowOf(QWidget* w) { return w->window()->windowHandle(); }
    static QPoint inWindow(QWidget* w, QPoint pos) { return w->mapTo(w->window(), pos); }
    static QPoint centreIn(QWidget* w) { return w->rect().center(); }
    void click(QWidget* w) { click(w, centreIn(w)); }
    void click(QWidget* w, QPoint pos)
    {
        // Sent to the QWindow on purpose. An event sent straight to the widget would never pass
        // the filter as a window's event, and the curtain would not hear of the press.
        QTest::mouseClick(windowOf(w), Qt::LeftButton, Qt::NoModifier, inWindow(w, pos));
        QTest::qWait(1);
    }
    // Leaves the button down, so a test that calls this goes on with dragTo or releaseAt on the
    // same widget.
    void press(QWidget* w) { QTest::mousePress(windowOf(w), Qt::LeftButton, Qt::NoModifier, inWindow(w, centreIn(w))); }
    // Moves and releases while the button is down go to the pressed
    // widget's window, wherever the pointer is.
    void dragTo(QWidget* pressed, QPoint global)
    {
        // The result may lie outside the pressed window, even at negative coordinates. That is
        // intended, as the palette being dragged over is a different window.
        QTest::mouseMove(windowOf(pressed), pressed->window()->mapFromGlobal(global));
        QTest::qWait(1);
    }
    void releaseAt(QWidget* pressed, QPoint global)
    {
        QTest::mouseRelease(windowOf(pressed), Qt::LeftButton, Qt::NoModifier, pressed->window()->mapFromGlobal(global));
        QTest::qWait(1);
    }
    ANTransparentCurtainWindow* palette() const { return curtain->mTransparentWindow(); }
    // Searches the pane that is open now, so it needs an open palette. A tag that the pane does
    // not have gives null.
    ANCurtainButton* paletteButton(int tag) const
    {
        return curtain->mCurtainView()->findChild<ANCurtainButton*>(QStringLiteral("curtainButton%1").arg(tag));
    }
    QPoint centreOf(QWidget* w) const { return w->mapToGlobal(w->rect().center()); }

    std::unique_ptr<ANTransparentCurtain> curtain;
    std::unique_ptr<QWidget> main;
    // The buttons belong to the main window as its children, so these pointers, and the one in
    // other, are good only until TearDown destroys it.
    std::map<int, ANToolbarButton*> toolbar;
    QWidget* other = nullptr;
    std::vector<int> created;
};

TEST_F(PaletteTest, ToolbarButtonOpensItsPaneBelowItselfAndASecondClickClosesIt)
{
    for (const auto& [tag, pane] : std::vector<std::pair<int, QWidget*>>{
             {4001, curtain->o2DView()}, {4003, curtain->o3DView()}, {4012, curtain->oImportView()}}) {
        SCOPED_TRACE(tag);
        ANToolbarButton* b = toolbar[tag];
        click(b);
        ASSERT_NE(palette(), nullptr);
        EXPECT_TRUE(palette()->isVisible());
        EXPECT_EQ(curtain->mCurtainView(), pane);
        const QPoint topLeft = b->mapToGlobal(QPoint(0, 0));
        // The stored rectangle is the button's own, raised by 5, and the palette overlaps the
        // button by 5. With a button at (210, 160) that is 30 high, the rectangle starts at (210,
        // 155) and the palette at (212, 185).
        EXPECT_EQ(gTransparentCurtainButtonRect, QRect(topLeft.x(), topLeft.y() - 5, b->width(), b->height()));
        EXPECT_EQ(palette()->pos(), QPoint(topLeft.x() + 2, topLeft.y() + b->height() - 5));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(palette()));
        testsupport::grabTo(palette(), QStringLiteral("palette-%1").arg(tag).toLatin1().constData());
        // The press of this click closes the palette, and the same click must not open it again on
        // its way through the button.
        click(b);
        EXPECT_EQ(palette(), nullptr);
        EXPECT_TRUE(gTransparentCurtainButtonRect.isNull());
        // Qt deletes child widgets with their parent. A pane still attached to the palette window
        // would be lost with it and could not be shown a second time.
        EXPECT_EQ(pane->parent(), nullptr) << "the pane goes back to the controller";
    }
    EXPECT_TRUE(created.empty());
}

TEST_F(PaletteTest, AnotherToolbarButtonFirstClosesTheOpenPalette)
{
    click(toolbar[4001]);
    ASSERT_NE(palette(), nullptr);
    // The first click on a different button is spent on closing the open palette. It takes a
    // second click on that button to open its own pane, which is why the click is repeated below.
    click(toolbar[4003]);
    EXPECT_EQ(palette(), nullptr);
    click(toolbar[4003]);
    ASSERT_NE(palette(), nullptr);
    EXPECT_EQ(curtain->mCurtainView(), curtain->o3DView());
}

TEST_F(PaletteTest, ClicksOutsideAndMenusCloseItClicksInsideDoNot)
{
    click(toolbar[4001]);
    ASSERT_NE(palette(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(palette()));
    // The pane's title is part of the palette: the palette stays.
    click(curtain->mCurtainView()->findChild<ANCurtainButton*>("paneTitle"));
    ASSERT_NE(palette(), nullptr);
    // A press in the main window but on none of the toolbar buttons counts as outside, which
    // closes the palette.
    click(other);
    EXPECT_EQ(palette(), nullptr);

    click(toolbar[4012]);
    ASSERT_NE(palette(), nullptr);
    QMenu menu;
    menu.addAction("Item");
    // popup() returns at once, unlike exec(), so the palette can be checked while the menu is
    // still open. The position is clear of the main window, which ends at x 620 and y 240.
    menu.popup(QPoint(700, 500));
    EXPECT_EQ(palette(), nullptr);
    menu.close();
    EXPECT_TRUE(created.empty());
}

TEST_F(PaletteTest, ClickingAPaletteButtonCreatesItsObject)
{
    click(toolbar[4003]);
    ASSERT_NE(palette(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(palette()));
    ANCurtainButton* sphere = paletteButton(ANMenuTags::kTagNewSphere);
    ASSERT_NE(sphere, nullptr);
    // The pointer is moved first without a button down, so the highlight has to come from plain
    // hovering and not from the click that follows.
    QTest::mouseMove(windowOf(sphere), inWindow(sphere, centreIn(sphere)));
    QTest::qWait(1);
    EXPECT_TRUE(sphere->IsRollover());
    click(sphere);
    // The whole list is compared, so the click must create exactly one object, once. The number
    // also pins the value of kTagNewSphere.
    EXPECT_EQ(created, std::vector<int>{4004});
    EXPECT_EQ(palette(), nullptr);
    // The button can still be asked because its pane outlives the palette window. Its highlight
    // must be gone, or the pane would open next time with this button still lit.
    EXPECT_FALSE(sphere->IsRollover());
}

TEST_F(PaletteTest, PressDragAndReleaseOnAPaletteButtonCreatesIt)
{
    ANToolbarButton* b = toolbar[4003];
    // The palette opens on the press, before any release, which is what makes dragging into it
    // possible.
    press(b);
    ASSERT_NE(palette(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(palette()));
    ANCurtainButton* cube = paletteButton(ANMenuTags::kTagNewCube);
    ANCurtainButton* torus = paletteButton(ANMenuTags::kTagNewTorus);
    // Over the cube, then the torus: only the one under the mouse is lit.
    dragTo(b, centreOf(cube));
    EXPECT_TRUE(cube->IsRollover());
    // The toolbar button holds the mouse during the drag, so the palette's buttons get no enter or
    // leave events of their own. The highlight has to be worked out from the pointer's global
    // position, and moved from one button to the next.
    dragTo(b, centreOf(torus));
    EXPECT_FALSE(cube->IsRollover());
    EXPECT_TRUE(torus->IsRollover());
    testsupport::grabTo(palette(), "palette-3d-rollover");
    releaseAt(b, centreOf(torus));
    // The object comes from where the mouse is released, the torus, and not from the cube it
    // passed over on the way.
    EXPECT_EQ(created, std::vector<int>{4013});
    EXPECT_EQ(palette(), nullptr);
}

TEST_F(PaletteTest, ReleasingAwayFromThePaletteButtonsCreatesNothing)
{
    ANToolbarButton* b = toolbar[4001];
    press(b);
    ASSERT_NE(palette(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(palette()));
    ANCurtainButton* text = paletteButton(ANMenuTags::kTagNew2DText);
    dragTo(b, centreOf(text));
    // Without a lit button at this point, the check after the next drag would pass even if the
    // highlight were never cleared.
    ASSERT_TRUE(text->IsRollover());
    // Between the palette's buttons: on its title.
    const QPoint title = centreOf(curtain->mCurtainView()->findChild<ANCurtainButton*>("paneTitle"));
    dragTo(b, title);
    EXPECT_FALSE(text->IsRollover());
    // The release is inside the palette but on no object button. It creates nothing, and it still
    // closes the palette.
    releaseAt(b, title);
    EXPECT_TRUE(created.empty());
    EXPECT_EQ(palette(), nullptr);
}

TEST_F(PaletteTest, AShortClickLeavesThePaletteOpenAndReleasingAwayClosesIt)
{
    ANToolbarButton* b = toolbar[4001];
    press(b);
    // The pointer moves by only 2 and 1 pixels, so this has to pass for a click and leave the
    // palette open. A release after a real drag, as in the test above, closes it.
    dragTo(b, centreOf(b) + QPoint(2, 1));
    releaseAt(b, centreOf(b) + QPoint(2, 1));
    EXPECT_NE(palette(), nullptr);
    click(b);
    ASSERT_EQ(palette(), nullptr);
}

TEST_F(PaletteTest, LabelButtonsStayUnchangedAndOthersRepaintOnlyOnChange)
{
    // The inert tag marks a button that is only a label: entering it gives no highlight, pressing
    // it creates nothing, and neither asks for a repaint.
    ANCurtainButton label(curtain.get(), ANTransparentCurtain::kInertTag);
    label.mouseEntered();
    EXPECT_FALSE(label.IsRollover());
    label.mouseDown();
    EXPECT_EQ(label.repaintRequests(), 0);
    EXPECT_TRUE(created.empty());

    ANCurtainButton cone(curtain.get(), 4008);
    cone.mouseEntered();
    // A second enter without an exit changes nothing and must not ask for another repaint. The
    // count is 1 after both enters and 2 after both exits.
    cone.mouseEntered();
    EXPECT_TRUE(cone.IsRollover());
    EXPECT_EQ(cone.repaintRequests(), 1);
    cone.mouseExited();
    cone.mouseExited();
    EXPECT_EQ(cone.repaintRequests(), 2);
}

TEST_F(PaletteTest, EveryPaletteButtonCarriesANewObjectTag)
{
    for (QWidget* pane : {curtain->o2DView(), curtain->o3DView(), curtain->oImportView()}) {
        for (ANCurtainButton* b : pane->findChildren<ANCurtainButton*>()) {
            const int tag = platform::tag(b);
            // Labels inside the panes are of the same class but create no object, so they have no
            // place in the tag range and no title to check.
            if (tag == ANTransparentCurtain::kInertTag)
                continue;
            EXPECT_TRUE(tag >= 4001 && tag <= 4032) << tag;
            EXPECT_FALSE(ANTransparentCurtain::ObjectTitle(tag).isEmpty()) << tag;
            // Equal pictures would make the highlight invisible, even with the rollover state set
            // correctly.
            EXPECT_NE(b->mNormalIcon().toImage(), b->mRolloverIcon().toImage()) << tag;
        }
    }
}

// The palette's pictures are made when first needed, at the size its
// buttons were laid out with: the same pictures the icon drawing gives.
TEST_F(PaletteTest, ButtonPicturesHaveTheButtonsSizeAndTheDrawnPictures)
{
    int buttons = 0;
    for (QWidget* pane : {curtain->o2DView(), curtain->o3DView(), curtain->oImportView()}) {
        for (ANCurtainButton* b : pane->findChildren<ANCurtainButton*>()) {
            const int tag = platform::tag(b);
            SCOPED_TRACE(tag);
            ++buttons;
            ASSERT_FALSE(b->mNormalIcon().isNull());
            // The picture's size is compared after division by its pixel ratio. At a ratio of 2, a
            // picture of 96 by 64 pixels fits a button of 48 by 32.
            EXPECT_EQ(b->size(), b->mNormalIcon().deviceIndependentSize().toSize());
            EXPECT_EQ(b->mRolloverIcon().size(), b->mNormalIcon().size());
            if (tag == ANTransparentCurtain::kInertTag)
                continue;
            const QString title = ANTransparentCurtain::ObjectTitle(tag);
            EXPECT_EQ(b->mNormalIcon().toImage(), ANTransparentCurtain::CurtainIcon(tag, title, false).toImage());
            EXPECT_EQ(b->mRolloverIcon().toImage(), ANTransparentCurtain::CurtainIcon(tag, title, true).toImage());
        }
    }
    // Guards against loops that ran over empty panes and so checked nothing. Labels are counted as
    // well, since the counter goes up before they are skipped.
    EXPECT_GT(buttons, 20);
}

// ---------------------------------------------------------------------------
// About box

TEST(AboutBox, ShowsTheProgramsNameAndVersionWithAnEmptyBadge)
{
    struct Case {
        bool player;
        const char* interface;
        const char* name;
    };
    for (const Case& c : {Case{false, "AboutForEditor", "Animora"}, Case{true, "AboutForPlayer", "Animora Player"}}) {
        SCOPED_TRACE(c.interface);
        // Has to be set before the About object is made, because the window's object name and
        // program name both follow the flavour. It holds for one pass of the loop.
        const platform::ScopedPlayerFlavour flavour(c.player);
        ANAbout about;
        ANWindowAbout* w = about.aboutWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), c.interface);
        EXPECT_EQ(w->oAboutObj(), &about);
        EXPECT_EQ(w->findChild<QLabel*>("aboutNameField")->text(), c.name);
        EXPECT_TRUE(w->findChild<QLabel*>("aboutVersionField")->text().contains(ANIMORA_VERSION_STRING));
        ASSERT_NE(about.aboutBetaImageField(), nullptr);
        EXPECT_TRUE(about.aboutBetaImageField()->pixmap().isNull());
        EXPECT_TRUE(about.aboutBetaImageField()->text().isEmpty());
        // The picture is drawn, not blank: the orange ball and blue cube.
        const QImage art = w->findChild<QLabel*>("aboutArtField")->pixmap().toImage();
        ASSERT_FALSE(art.isNull());
        // The points are fractions of the picture, so they follow its size: in one of 400 by 200
        // they are (80, 100) and (310, 110). The limits below are loose so that shading does not
        // matter: orange is strong in red and weak in blue, the cube the reverse.
        const QColor ball = art.pixelColor(int(art.width() * 0.2), int(art.height() * 0.5));
        const QColor cube = art.pixelColor(int(art.width() * 0.8) - 10, int(art.height() * 0.5) + 10);
        EXPECT_GT(ball.red(), 150);
        EXPECT_LT(ball.blue(), 100);
        EXPECT_GT(cube.blue(), 120);
        EXPECT_LT(cube.red(), 100);
        if (!c.player) {
            w->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
            testsupport::grabTo(w, "about");
            w->hide();
        }
    }
}

TEST(AboutBox, AClickOrAKeyEndsItsModalRun)
{
    const std::vector<std::pair<const char*, std::function<void(QDialog*)>>> ways = {
        {"click", [](QDialog* d) { QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20)); }},
        {"key", [](QDialog* d) { QTest::keyClick(d, Qt::Key_A); }},
    };
    for (const auto& [name, act] : ways) {
        SCOPED_TRACE(name);
        // The driver is passed to nobody: it takes effect by existing, so it must be made before
        // the window opens. A new one for each pass keeps the list of modal windows at one entry.
        ModalDriver ui;
        bool wasShown = false;
        ui.duringModal = [&](QDialog* d) {
            // Visibility has to be read before acting, since the click or key closes the dialog.
            wasShown = d->isVisible();
            act(d);
        };
        EXPECT_EQ(ANAbout::OpenAboutWindow(), 0);
        EXPECT_TRUE(wasShown);
        EXPECT_EQ(ui.modalWindows, std::vector<QString>{"AboutForEditor"});
    }
}

// ---------------------------------------------------------------------------
// Accelerator list

TEST(AcceleratorList, ListsTheCardsOfTheDeviceListInOrder)
{
    // A made-up device directory, so the result does not depend on the graphics cards of the
    // machine that runs the test.
    testsupport::ScratchDir drm;
    const QDir root(drm.path());
    auto device = [&](const QString& card) {
        root.mkpath(card + "/device");
        return drm.file(card + "/device");
    };
    const QString card0 = device("card0");
    testsupport::writeFile(card0 + "/vendor", "0x8086\n");
    // The files end in a line break, as the kernel's do, and the expected values have none, so the
    // reader must trim what it reads.
    testsupport::writeFile(card0 + "/device", "0x591b\n");
    root.mkpath("drivers/i915");
    // The driver's name is the last part of the link's target, here "i915". The two other cards
    // have no link and give their driver in the DRIVER line of uevent, so both sources are
    // covered.
    QFile::link(drm.file("drivers/i915"), card0 + "/driver");
    const QString card10 = device("card10");
    testsupport::writeFile(card10 + "/vendor", "0x10de\n");
    testsupport::writeFile(card10 + "/device", "0x1c82\n");
    testsupport::writeFile(card10 + "/uevent", "PCI_SLOT_NAME=0000:01:00.0\nDRIVER=nouveau\n");
    const QString card2 = device("card2");
    testsupport::writeFile(card2 + "/uevent", "DRIVER=virtio_gpu\n");
    // A connector, a render node and a plain file sit beside the cards and must not be listed: the
    // count stays 3.
    root.mkpath("card0-HDMI-A-1");
    root.mkpath("renderD128");
    testsupport::writeFile(drm.file("version"), "drm 1.1.0\n");

    {
        // The block ends the object's life before the list is asked for again. The references
        // taken inside it must not be used after it.
        ANIO io(drm.path(), false);
        ASSERT_EQ(ANIO::AcceleratorCount(), 3);
        const auto& list = ANIO::Accelerators();
        EXPECT_EQ(list[0].name, "card0");
        EXPECT_EQ(list[0].vendorId, "0x8086");
        EXPECT_EQ(list[0].deviceId, "0x591b");
        EXPECT_EQ(list[0].vendorName, "Intel");
        EXPECT_EQ(list[0].driver, "i915");
        // Cards are ordered by number. Plain text order would put card10 before card2.
        EXPECT_EQ(list[1].name, "card2");
        // A card without vendor and device files is still listed, with those fields left empty.
        EXPECT_TRUE(list[1].vendorId.isEmpty());
        EXPECT_EQ(list[1].driver, "virtio_gpu");
        EXPECT_EQ(list[2].name, "card10");
        EXPECT_EQ(list[2].driver, "nouveau");
        EXPECT_TRUE(io.Report().contains("card10:\tNVIDIA\t0x10de:0x1c82\tdriver nouveau"));
    }
    EXPECT_EQ(ANIO::AcceleratorCount(), 0) << "the list lives as long as its object";

    // A directory that does not exist gives an empty list and no error.
    ANIO none(drm.file("missing"), false);
    EXPECT_EQ(ANIO::AcceleratorCount(), 0);
}

TEST(AcceleratorList, AsksOpenGLAndLeavesTheCurrentContextCurrent)
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext mine;
    ASSERT_TRUE(mine.create());
    // A caller's context must be current beforehand, or there would be nothing for the query to
    // disturb.
    ASSERT_TRUE(mine.makeCurrent(&surface));

    ANIO io(QStringLiteral("/nonexistent"), true);
    const ANIO::RendererInfo& r = io.Renderer();
    ASSERT_TRUE(r.valid);
    EXPECT_FALSE(r.vendor.isEmpty());
    EXPECT_FALSE(r.renderer.isEmpty());
    EXPECT_FALSE(r.version.isEmpty());
    // The query needs a current context too, and has to hand this one back. If it did not, the
    // caller's next OpenGL calls would go to the wrong context or to none.
    EXPECT_EQ(QOpenGLContext::currentContext(), &mine);
    EXPECT_TRUE(io.Report().startsWith("Renderer:\t" + r.renderer));
    mine.doneCurrent();
}

// ---------------------------------------------------------------------------
// Media folder purge

class PurgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = dir.path() + "/Movie Project";
        QDir().mkpath(folder);
        document = folder + "/Movie.anm";
        // Besides three unused files, the folder holds the document, a used file and two spellings
        // of the desktop's own file, all of which the list must leave out.
        for (const char* name : {"Movie.anm", "used.png", "a-unused.png", "b-unused.mov", "c-unused.wav", ".DS_Store",
                                 ".ds_store"})
            ASSERT_TRUE(testsupport::writeFile(folder + "/" + name, QByteArray("bytes of ") + name));
        QDir().mkpath(folder + "/Sub folder");
        testsupport::writeFile(folder + "/Sub folder/inside.png", "x");
        purge.setDocumentHooks({[this] { return folder; }, [this] { return document; }, [] { return false; },
                                [](const QString&) -> std::function<bool(const QString&)> {
                                    // Ignores case, so the file used.png counts as used although
                                    // the name is spelled USED.PNG here.
                                    return [](const QString& name) { return name.compare("USED.PNG", Qt::CaseInsensitive) == 0; };
                                }});
        purge.setUndoManager(&undo);
        int target = 0;
        // With grouping by event switched off, the group is closed by hand and counts at once. The
        // action itself does nothing; it only gives the undo list one entry, whose loss or
        // survival the tests can see.
        undo.setGroupsByEvent(false);
        undo.beginUndoGrouping();
        undo.registerUndo(&target, [] {});
        undo.endUndoGrouping();
        ASSERT_EQ(undo.undoCount(), 1);
    }
    static QString trashed(const QString& name)
    {
        // The place where the desktop trash keeps file contents: the user's data directory, then
        // Trash/files.
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files/" + name;
    }
    // Unticks a row with the space bar, as a user would.
    void toggleRow(QDialog* d, int row)
    {
        QTableView* table = purge.oPurgeMediaFolderList();
        table->setFocus();
        // The space bar acts on the current cell, so the tick column has to be current and the
        // table focused before the key is sent. Sending it again would tick the row again.
        table->setCurrentIndex(purge.index(row, ANPurgeMediaFolder::kColumnOn));
        QTest::keyClick(table, Qt::Key_Space);
    }

    testsupport::ScratchDir dir;
    QString folder;
    QString document;
    ANPurgeMediaFolder purge;
    platform::UndoManager undo;
};

TEST_F(PurgeTest, ListsOnlyTheUnusedFilesOfTheFolder)
{
    const auto rows = ANPurgeMediaFolder::UnusedMediaFiles(
        folder, document, false, [](const QString& name) { return name == "used.png"; });
    // Eight entries shrink to three: the document, the used file, the two desktop files and the
    // sub folder drop out. The file inside the sub folder is not listed either, so the search does
    // not go down into folders.
    ASSERT_EQ(rows.size(), 3u);
    const char* expected[] = {"a-unused.png", "b-unused.mov", "c-unused.wav"};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(platform::dictGet(rows[i], "filePath").stringValue(), folder + "/" + expected[i]);
        EXPECT_TRUE(platform::dictGet(rows[i], "on").boolValue());
    }

    // A package: its data file is never offered, whatever its case.
    const QString package = dir.path() + "/Show.anmp";
    QDir().mkpath(package);
    testsupport::writeFile(package + "/ANIMATIONDATA.XML", "doc");
    testsupport::writeFile(package + "/left.png", "x");
    // A package is its own document, so the same path is passed twice, and the data file has to be
    // recognised by name. The empty predicate means that nothing counts as used.
    const auto packageRows = ANPurgeMediaFolder::UnusedMediaFiles(package, package, true, {});
    ASSERT_EQ(packageRows.size(), 1u);
    EXPECT_EQ(platform::dictGet(packageRows[0], "filePath").stringValue(), package + "/left.png");
}

TEST_F(PurgeTest, APurgedFolderIsSaidToBeSoWithoutAWindow)
{
    purge.setDocumentHooks({[this] { return folder; }, [this] { return document; }, [] { return false; },
                            [](const QString&) -> std::function<bool(const QString&)> {
                                // Calls everything used except the document itself. The list is
                                // empty only if the document is left out by its path and not by
                                // this test.
                                return [](const QString& name) { return name != "Movie.anm"; };
                            }});
    ModalDriver ui;
    ui.expectAlerts(1);
    purge.PurgeMediaFolder();
    EXPECT_TRUE(ui.modalWindows.empty());
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_EQ(ui.alerts[0].title, "Purge Media Folder:");
    EXPECT_EQ(ui.alerts[0].message, "The Media folder is already purged.");

    // No saved document: nothing at all.
    purge.setDocumentHooks({[this] { return folder; }, [] { return QString(); }, {}, {}});
    // With an empty document path the command ends silently, so the alert count stays at the 1
    // from the first call.
    purge.PurgeMediaFolder();
    EXPECT_EQ(ui.alerts.size(), 1u);
    EXPECT_TRUE(ui.modalWindows.empty());
}

TEST_F(PurgeTest, TheTickedFileGoesToTheTrashAndTheUndoListGoes)
{
    ModalDriver ui;
    // The first button confirms. Without a confirming answer the window would stay open and
    // nothing would be moved.
    ui.alertAnswers = {platform::UiServices::AlertFirstButtonReturn};
    QString message;
    ui.duringModal = [&](QDialog* d) {
        message = purge.oPurgeMediaFolderMsgField()->text();
        EXPECT_EQ(purge.rowCount(), 3);
        testsupport::grabTo(d, "purge");
        // Rows start ticked, so switching off rows 0 and 2 leaves only row 1, b-unused.mov, to be
        // deleted.
        toggleRow(d, 0);
        toggleRow(d, 2);
        QTest::mouseClick(purge.oDeleteButton(), Qt::LeftButton);
    };
    purge.PurgeMediaFolder();
    EXPECT_EQ(ui.modalWindows, std::vector<QString>{"PurgeMediaFolder"});
    // The window counts the listed files, 3, while the question that follows counts the ticked
    // ones, 1.
    EXPECT_EQ(message, "3 items in the Media folder are not used by the animation.\nDo you want to delete them?");
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_EQ(ui.alerts[0].title, "Purge Media Folder");
    EXPECT_TRUE(ui.alerts[0].message.startsWith("Animora is going to move 1 item to the trash."));
    EXPECT_TRUE(ui.alerts[0].message.contains("cannot be undone"));
    EXPECT_EQ(ui.alerts[0].buttons, (QStringList{"OK", "Cancel"}));

    EXPECT_FALSE(QFile::exists(folder + "/b-unused.mov"));
    EXPECT_EQ(testsupport::readFile(trashed("b-unused.mov")), "bytes of b-unused.mov");
    for (const char* kept : {"a-unused.png", "c-unused.wav", "used.png", "Movie.anm", ".DS_Store"})
        EXPECT_TRUE(QFile::exists(folder + "/" + kept)) << kept;
    EXPECT_TRUE(QFile::exists(folder + "/Sub folder/inside.png"));
    EXPECT_EQ(purge.lastTrashedFiles(), QStringList{folder + "/b-unused.mov"});
    // SetUp left one undo step, and a purge that moved files drops the whole list. A cancelled
    // purge keeps it, as the next test shows.
    EXPECT_EQ(undo.undoCount(), 0);
    EXPECT_EQ(purge.rowCount(), 0);
}

TEST_F(PurgeTest, NothingTickedOrNotConfirmedKeepsTheWindowCancelDeletesNothing)
{
    ModalDriver ui;
    // The answers are used in order: the first dismisses the notice that nothing is ticked, the
    // second refuses the question about the one ticked file.
    ui.alertAnswers = {platform::UiServices::AlertFirstButtonReturn, platform::UiServices::AlertSecondButtonReturn};
    bool openAfterEmptyDelete = false;
    bool openAfterRefusal = false;
    ui.duringModal = [&](QDialog* d) {
        for (int row = 0; row < purge.rowCount(); ++row)
            toggleRow(d, row);
        QTest::mouseClick(purge.oDeleteButton(), Qt::LeftButton);
        openAfterEmptyDelete = d->isVisible();
        // All rows were unticked above, so this switches row 1 on again and the question speaks of
        // 1 item.
        toggleRow(d, 1);
        QTest::mouseClick(purge.oDeleteButton(), Qt::LeftButton); // answered Cancel
        openAfterRefusal = d->isVisible();
        QTest::mouseClick(purge.oCancelButton(), Qt::LeftButton);
    };
    const auto rows = ANPurgeMediaFolder::UnusedMediaFiles(folder, document, false, {});
    // Four rows and not three, because the empty predicate lets used.png through as unused.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(purge.OpenPurgeWindow(rows, false), 0);
    EXPECT_TRUE(openAfterEmptyDelete);
    EXPECT_TRUE(openAfterRefusal);
    ASSERT_EQ(ui.alerts.size(), 2u);
    EXPECT_EQ(ui.alerts[0].message, "Select at least one file to delete or cancel the whole task.");
    EXPECT_TRUE(ui.alerts[1].message.startsWith("Animora is going to move 1 item"));
    for (const auto& row : rows)
        EXPECT_TRUE(QFile::exists(platform::dictGet(row, "filePath").stringValue()));
    EXPECT_EQ(undo.undoCount(), 1);
    EXPECT_EQ(purge.rowCount(), 0);
}

TEST_F(PurgeTest, FilesThatCannotBeTrashedAreReported)
{
    ModalDriver ui;
    ui.expectAlerts(2); // the question, then the report
    const auto rows = ANPurgeMediaFolder::UnusedMediaFiles(folder, document, false, {});
    ASSERT_GE(rows.size(), 4u);
    // The first listed file vanishes before the user confirms.
    const QString gone = platform::dictGet(rows[0], "filePath").stringValue();
    ui.duringModal = [&](QDialog*) {
        // The file is removed after the list was made and before the deletion, so it is still a
        // ticked row but can no longer be moved.
        QFile::remove(gone);
        QTest::mouseClick(purge.oDeleteButton(), Qt::LeftButton);
    };
    // One failure does not stop the rest: of four files, three reach the trash and one is
    // reported. The window still closes, and the result differs from the 0 of a cancelled run.
    EXPECT_EQ(purge.OpenPurgeWindow(rows, false), 1);
    EXPECT_EQ(purge.lastFailedFiles(), QStringList{gone});
    EXPECT_EQ(purge.lastTrashedFiles().size(), static_cast<qsizetype>(rows.size() - 1));
    ASSERT_EQ(ui.alerts.size(), 2u);
    EXPECT_EQ(ui.alerts[1].title, "Purge Media Folder");
    EXPECT_TRUE(ui.alerts[1].message.startsWith("1 item could not be moved to the trash:"));
    EXPECT_TRUE(ui.alerts[1].message.contains(gone));
}

TEST_F(PurgeTest, PackagesShowFileNamesAndOnlyTheTickCanBeEdited)
{
    ModalDriver ui;
    std::vector<QString> shown;
    ui.duringModal = [&](QDialog* d) {
        for (int row = 0; row < purge.rowCount(); ++row)
            shown.push_back(purge.data(purge.index(row, ANPurgeMediaFolder::kColumnFilePath)).toString());
        // The write to the path must have no effect, so the value read back below is still the old
        // name, while the tick does change to off.
        purge.setObjectValue(Value("elsewhere"), "filePath", 0);
        purge.setObjectValue(Value(false), "on", 0);
        shown.push_back(purge.objectValue("filePath", 0).stringValue());
        shown.push_back(purge.objectValue("on", 0).boolValue() ? "on" : "off");
        d->done(0);
    };
    const std::vector<Dict> rows = {Dict{{"on", true}, {"filePath", folder + "/a-unused.png"}}};
    purge.OpenPurgeWindow(rows, true);
    EXPECT_EQ(shown, (std::vector<QString>{"a-unused.png", "a-unused.png", "off"}));
    // The script adds to this list and runs again for the second window, so the earlier values
    // have to go first. With the package flag off, the same row shows its full path.
    shown.clear();
    purge.OpenPurgeWindow(rows, false);
    EXPECT_EQ(shown.front(), folder + "/a-unused.png");
}

} // namespace
