// The windows of the editor and of a launched player on small screens,
// under a window manager: each lies whole within the screen's available
// area, frame included. The test program runs itself again on an X display
// of its own with a screen of each size (this process's display has its
// size for good); there the cases of OnASmallScreen run.
#include "tests/Shell/FileCommandsTestSupport.h"
#include "tests/Shell/LaunchedPrograms.h"
#include "tests/Platform/UI/GrabSupport.h"

#include "Classes/Document/ANMenuTags.h"
#include "Classes/Inspector/ANTexturesOptions.h"
#include "Classes/Inspector/GVBeziers.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Shell/ANBackStageView.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Timeline/GVSpritesWindow.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// What the test program runs under when it runs itself on a small screen:
// the size it was given ("1366x768").
const char* const kSmallScreenVariable = "ANIMORA_SMALL_SCREEN";

// ---- a display of its own ----------------------------------------------------------

// An X server with one screen of the given size, for as long as the object
// lives. The server picks a free display number itself and tells it
// through a pipe once it takes connections.
class PrivateDisplay {
public:
    explicit PrivateDisplay(QSize screen)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        mServer.setProgram(QStringLiteral("Xvfb"));
        mServer.setArguments({QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        mServer.setStandardOutputFile(QProcess::nullDevice());
        mServer.setStandardErrorFile(QProcess::nullDevice());
        mServer.start();
        ::close(fds[1]);
        QByteArray number;
        pollfd wait{fds[0], POLLIN, 0};
        while (mServer.waitForStarted(5000) && ::poll(&wait, 1, 10000) > 0) {
            char c = 0;
            if (::read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        ::close(fds[0]);
        if (!number.isEmpty())
            mName = QStringLiteral(":") + QString::fromLatin1(number);
    }
    ~PrivateDisplay()
    {
        mServer.terminate();
        if (!mServer.waitForFinished(5000)) {
            mServer.kill();
            mServer.waitForFinished(2000);
        }
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    // ":N", empty when the server did not start.
    QString name() const { return mName; }

private:
    QProcess mServer;
    QString mName;
};

std::string describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// ---- the cases, on a small screen -------------------------------------------------------

class OnASmallScreen : public filetest::FileCommandsFixture {
protected:
    void SetUp() override
    {
        const QStringList size = qEnvironmentVariable(kSmallScreenVariable).split(QLatin1Char('x'));
        if (size.size() != 2)
            GTEST_SKIP() << "run by SmallScreens, on a display of its own";
        ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(size[0].toInt(), size[1].toInt()));
        mManager.emplace();
        ASSERT_TRUE(mManager->running()) << "openbox did not take the display";
        FileCommandsFixture::SetUp();
    }
    void TearDown() override
    {
        if (mMain)
            FileCommandsFixture::TearDown();
    }
    static QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // The window's frame as the window manager drew it, none before.
    static std::optional<QRect> frameOf(QWidget* window)
    {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        return xframes::frameOnRoot(x11 ? x11->connection() : nullptr, xcb_window_t(window->winId()));
    }
    // Whether the window manager has answered everything asked of it
    // about the window so far (within a bounded time).
    static bool managerCaughtUp(QWidget* window)
    {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        return xframes::managerCaughtUp(x11 ? x11->connection() : nullptr, xcb_window_t(window->winId()));
    }
    // Runs events until the window is framed and lies within the screen,
    // and tells whether it still does once the window manager has
    // answered everything asked of it by then (a late move out is seen),
    // and the program has taken the place the server gives it.
    static bool framedWithin(QWidget* window)
    {
        const auto within = [window] {
            const std::optional<QRect> frame = window->isVisible() ? frameOf(window) : std::nullopt;
            return frame && area().contains(*frame);
        };
        // The server's place, the one the program asked for, and the one
        // it has heard back (what mapToGlobal reads) all agree.
        const auto taken = [window] {
            auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
            return xframes::placeOnRoot(x11 ? x11->connection() : nullptr, xcb_window_t(window->winId()))
                       == window->geometry()
                   && window->mapToGlobal(QPoint(0, 0)) == window->geometry().topLeft();
        };
        return shelltest::waitFor(within, 15000) && managerCaughtUp(window) && within()
               && shelltest::waitFor(taken, 15000);
    }

    std::optional<testsupport::ScopedWindowManager> mManager;
};

TEST_F(OnASmallScreen, TextureOptionsAndTheCurveEditorFromTheWindowMenuLieWhollyOnTheScreen)
{
    trigger(ANMenuTags::kTagNewSphere, true);
    shelltest::settle();
    const struct {
        int tag;
        std::function<QWidget*()> window;
    } commands[] = {
        {ANMenuTags::kTagTexturesOptionsWindow, [this] { return mMain->mTexturesOptionsObj()->texturesOptionsWindow(); }},
        {ANMenuTags::kTagCurveEditorWindow, [this] { return mMain->mBeziersObj()->beziersWindow(); }},
    };
    for (const auto& command : commands) {
        trigger(command.tag, true);
        QWidget* window = command.window();
        ASSERT_NE(window, nullptr) << command.tag;
        EXPECT_TRUE(framedWithin(window)) << window->windowTitle().toStdString() << ": frame "
                                          << describe(frameOf(window).value_or(QRect())) << " on " << describe(area());
        // Every control the window shows can be reached: none lies past the
        // screen's edge.
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->isWindow())
                continue;
            // What the window itself cuts off (a list's rows scrolled away)
            // is not shown.
            const QRect shown = QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).intersected(window->geometry());
            if (shown.isEmpty())
                continue;
            EXPECT_TRUE(area().contains(shown))
                << window->windowTitle().toStdString() << ": " << w->metaObject()->className() << " at "
                << describe(shown);
        }
        window->close();
        shelltest::settle();
    }
}

// The first start opens the grouped window: the stage, the timeline and
// the inspector cannot all be at their sizes on such a screen, and the
// stage is shown whole, smaller, rather than cut to its middle.
TEST_F(OnASmallScreen, TheFirstStartShowsTheWholeStageInTheGroupedWindow)
{
    ASSERT_TRUE(gOneWindowLayout);
    GVStageWindow* window = mMain->oStageWindow();
    ASSERT_TRUE(framedWithin(window)) << "frame " << describe(frameOf(window).value_or(QRect())) << " on "
                                      << describe(area());
    GVGLView* view = mMain->renderingView();
    ANBackStageView* backdrop = mMain->oBackStageViewInSplit();
    ASSERT_EQ(backdrop->stage(), view);
    const QSizeF stage = mMain->mDocObj()->mDocStageSize();
    const QRect shown = view->geometry();
    EXPECT_TRUE(backdrop->rect().contains(shown))
        << "the stage view " << describe(shown) << " on a backdrop of " << describe(backdrop->rect());
    EXPECT_EQ(view->visibleRegion(), QRegion(view->rect())) << "part of the stage view is hidden";
    EXPECT_NEAR(double(shown.width()) / shown.height(), stage.width() / stage.height(), 0.01);
    EXPECT_TRUE(shown.width() == backdrop->width() || shown.height() == backdrop->height())
        << "the stage is not as large as its pane lets it be";
    testsupport::grabTo(window, qPrintable(QStringLiteral("first-start-%1x%2")
                                               .arg(QGuiApplication::primaryScreen()->size().width())
                                               .arg(QGuiApplication::primaryScreen()->size().height())));
}

// The separate layout, chosen with the toolbar's Separate button, then the
// Inspector and the Timeline from the Window menu: each lies whole on the
// screen, drawn, and neither covers the other. Before, the timeline opened
// over the inspector's first rows (Position, Rotation) and the inspector
// reached the screen's bottom edge.
TEST_F(OnASmallScreen, TheSeparateLayoutsInspectorAndTimelineLieSideBySide)
{
    ASSERT_TRUE(gOneWindowLayout);
    QAbstractButton* separate = mMain->toolBarBtnStageUnique();
    ASSERT_NE(separate, nullptr);
    QTest::mouseClick(separate, Qt::LeftButton);
    shelltest::settle();
    ASSERT_FALSE(gOneWindowLayout);
    trigger(ANMenuTags::kTagInspectorWindow, true);
    trigger(ANMenuTags::kTagTimelineWindow, true);
    QWidget* inspector = mMain->mInspectorObj()->inspectorWindow();
    QWidget* timeline = mMain->oSpritesObj()->oSpritesWindow();
    for (QWidget* window : {inspector, timeline})
        ASSERT_TRUE(framedWithin(window)) << window->windowTitle().toStdString() << ": frame "
                                          << describe(frameOf(window).value_or(QRect())) << " on " << describe(area());
    const QRect inspectorFrame = frameOf(inspector).value_or(QRect());
    const QRect timelineFrame = frameOf(timeline).value_or(QRect());
    EXPECT_FALSE(inspectorFrame.intersects(timelineFrame))
        << "inspector " << describe(inspectorFrame) << ", timeline " << describe(timelineFrame);
    // Every row of the inspector's page is shown, on the screen, clear of
    // the timeline.
    const QRect window(inspector->mapToGlobal(QPoint(0, 0)), inspector->size());
    int rows = 0;
    for (QLabel* caption : inspector->findChildren<QLabel*>()) {
        if (!caption->isVisible() || caption->text().isEmpty())
            continue;
        const QRect shown(caption->mapToGlobal(QPoint(0, 0)), caption->size());
        if (caption->text() == QLatin1String("Position X") || caption->text() == QLatin1String("Duration"))
            ++rows;
        EXPECT_TRUE(window.contains(shown) && area().contains(shown) && !timelineFrame.intersects(shown))
            << caption->text().toStdString() << " at " << describe(shown);
    }
    EXPECT_EQ(rows, 2) << "the first and last rows of the page";
    // Both windows are drawn where they lie: the screen shows their
    // light grey, not an empty black window.
    for (QWidget* shownWindow : {inspector, timeline}) {
        const QRect client(shownWindow->mapToGlobal(QPoint(0, 0)), shownWindow->size());
        bool drawn = false;
        shelltest::waitFor([&] {
            const QImage screen = QGuiApplication::primaryScreen()
                                      ->grabWindow(0, client.x(), client.y(), client.width(), client.height())
                                      .toImage();
            int light = 0;
            for (int y = 0; y < screen.height(); y += 4)
                for (int x = 0; x < screen.width(); x += 4)
                    light += screen.pixelColor(x, y).lightness() > 120 ? 1 : 0;
            drawn = light * 16 > screen.width() * screen.height() / 2;
            return drawn;
        });
        EXPECT_TRUE(drawn) << shownWindow->windowTitle().toStdString() << " is not drawn";
    }
    testsupport::grabTo(inspector, qPrintable(QStringLiteral("separate-inspector-%1")
                                                 .arg(QGuiApplication::primaryScreen()->size().width())));
}

// The program's own file panels, from File > Open and File > Save As, on
// a folder of documents: the size, kind and date of each are shown whole,
// beside the names, with the panel on the screen.
TEST_F(OnASmallScreen, TheFilePanelsShowTheSizeKindAndDateOfEveryFileWhole)
{
    const QString folder = mScratch.file(QStringLiteral("Shows"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Holiday Photos")));
    ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("/Show With A Long Name.anm"), QByteArray(123456, 'x')));
    ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("/Demo.anm"), QByteArray(2048, 'x')));
    platform::UiServices::setInstance(nullptr);
    const auto scripted = qScopeGuard([this] { platform::UiServices::setInstance(mUi.get()); });
    for (const int command : {ANMenuTags::kTagOpen, ANMenuTags::kTagSaveAs}) {
        SCOPED_TRACE(command);
        bool looked = false;
        triggerLookingAtModals(command, [&](QWidget* modal) {
            auto* panel = qobject_cast<QFileDialog*>(modal);
            if (!panel || looked)
                return;
            panel->setDirectory(folder);
            auto* list = panel->findChild<QTreeView*>(QStringLiteral("treeView"));
            const auto listed = [list] { return list && list->model()->rowCount(list->rootIndex()) == 3; };
            if (!listed() || !framedWithin(panel))
                return;
            looked = true;
            QApplication::processEvents();
            QHeaderView* header = list->header();
            for (int column = 1; column < 4; ++column) {
                const QString name = list->model()->headerData(column, Qt::Horizontal).toString();
                // What the rows on screen need in that column.
                const int needed = static_cast<QAbstractItemView*>(list)->sizeHintForColumn(column);
                EXPECT_GE(header->sectionSize(column), needed) << name.toStdString();
                EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column),
                          list->viewport()->width())
                    << name.toStdString() << " lies past the list's edge";
            }
            // The names keep a column they can be read in.
            EXPECT_GE(header->sectionSize(0), list->fontMetrics().horizontalAdvance(QStringLiteral("Holiday Photos")));
            testsupport::grabTo(panel, qPrintable(QStringLiteral("file-panel-%1").arg(command)));
            panel->reject();
        });
        EXPECT_TRUE(looked) << "the panel did not list the folder on the screen";
    }
}

// The panels with settings below their file list, Save for Web and Export
// Pictures from the File menu, on a folder of a dozen files: the list
// shows at least six of them, and the panel lies whole on the screen.
// Before, the settings took the list's room and two or three rows were
// left.
TEST_F(OnASmallScreen, ThePanelsWithSettingsStillListTheirFiles)
{
    const QString folder = mScratch.file(QStringLiteral("Pictures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("/Picture %1.png").arg(i), QByteArray(100, 'x')));
    platform::UiServices::setInstance(nullptr);
    const auto scripted = qScopeGuard([this] { platform::UiServices::setInstance(mUi.get()); });
    for (const int command : {ANMenuTags::kTagSaveForWeb, ANMenuTags::kTagExportPictures}) {
        SCOPED_TRACE(command);
        int rows = -1;
        triggerLookingAtModals(command, [&](QWidget* modal) {
            auto* panel = qobject_cast<QFileDialog*>(modal);
            if (!panel || rows >= 0)
                return;
            panel->setDirectory(folder);
            auto* list = panel->findChild<QTreeView*>(QStringLiteral("treeView"));
            const auto listed = [list] { return list && list->model()->rowCount(list->rootIndex()) == 12; };
            if (!listed() || !framedWithin(panel))
                return;
            QApplication::processEvents();
            const int row = list->sizeHintForRow(0);
            rows = row > 0 ? list->viewport()->height() / row : 0;
            testsupport::grabTo(panel, qPrintable(QStringLiteral("settings-panel-%1").arg(command)));
            panel->reject();
        });
        EXPECT_GE(rows, 6) << "file rows shown";
    }
}

// The Compression Settings window, from the Export Movie panel's
// Settings... button, as the window manager shows it: its title is written
// whole in the title bar. Widening the window then adds nothing to the
// title's text; a title cut in its middle would grow.
TEST_F(OnASmallScreen, TheCompressionSettingsTitleIsWrittenWhole)
{
    platform::UiServices::setInstance(nullptr);
    const auto scripted = qScopeGuard([this] { platform::UiServices::setInstance(mUi.get()); });
    // Titled as the editor titles its windows: the program's name follows.
    const QString displayName = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Animora"));
    const auto named = qScopeGuard([displayName] { QGuiApplication::setApplicationDisplayName(displayName); });
    // The light pixels of the window's title bar on the screen: the text
    // (and the buttons, the same whatever the width).
    const auto titleInk = [](QWidget* window) {
        const std::optional<QRect> frame = frameOf(window);
        const int barBottom = window->mapToGlobal(QPoint(0, 0)).y();
        if (!frame || barBottom <= frame->top())
            return -1;
        const QImage bar = QGuiApplication::primaryScreen()
                               ->grabWindow(0, frame->left(), frame->top(), frame->width(), barBottom - frame->top())
                               .toImage();
        int ink = 0;
        for (int y = 0; y < bar.height(); ++y)
            for (int x = 0; x < bar.width(); ++x)
                ink += bar.pixelColor(x, y).lightness() > 235 ? 1 : 0;
        return ink;
    };
    int narrow = -1, wide = -1;
    // The frame's width before and after the window is widened.
    int narrowFrame = -1, wideFrame = -1;
    bool pressed = false;
    triggerLookingAtModals(ANMenuTags::kTagExportMovie, [&](QWidget* modal) {
        if (auto* panel = qobject_cast<QFileDialog*>(modal)) {
            if (pressed) {
                panel->reject();
                return;
            }
            auto* settings = panel->findChild<QPushButton*>(QStringLiteral("exportMovieCompressionSettingsBtn"));
            if (!settings || !framedWithin(panel))
                return;
            pressed = true;
            QTimer::singleShot(0, settings, [settings] { QTest::mouseClick(settings, Qt::LeftButton); });
            return;
        }
        if (modal->objectName() != QLatin1String("CompressionSettings") || !framedWithin(modal))
            return;
        if (narrow < 0) {
            narrow = titleInk(modal);
            narrowFrame = frameOf(modal).value_or(QRect()).width();
            modal->resize(modal->width() + 400, modal->height());
            return;
        }
        // The manager has drawn the wider bar once the frame shows the new
        // width (no wider than the screen lets it be) and the manager has
        // answered everything asked of it by then.
        const int widened = std::min(narrowFrame + 400, area().width());
        const auto frameWidth = [modal] { return frameOf(modal).value_or(QRect()).width(); };
        if (shelltest::waitFor([&] { return frameWidth() == widened; }, 15000) && managerCaughtUp(modal))
            wideFrame = frameWidth();
        wide = titleInk(modal);
        testsupport::grabTo(modal, "compression-settings");
        static_cast<QDialog*>(modal)->reject();
    });
    ASSERT_TRUE(pressed) << "no Settings... button on the Export Movie panel";
    ASSERT_GT(narrow, 0) << "the Compression Settings window was not framed";
    ASSERT_GT(wideFrame, narrowFrame) << "the frame was not drawn wider (" << narrowFrame << " px wide before)";
    ASSERT_GT(wide, 0);
    EXPECT_LE(std::abs(wide - narrow), narrow / 50) << "the title bar's text grew from " << narrow << " to " << wide
                                                    << " light pixels when the window was widened";
}

TEST_F(OnASmallScreen, TheWindowOfALaunchedPlayerLiesWhollyOnTheScreen)
{
    const QString document = saveAsNamed(mScratch.file(QStringLiteral("Show")));
    ASSERT_FALSE(document.isEmpty());
    // The player writes its timing trace: its document is open and drawn
    // once a frame of its clock follows the open.
    QProcess player;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ANIMORA_TIMING_TRACE"), QStringLiteral("1"));
    player.setProcessEnvironment(environment);
    player.setStandardOutputFile(QProcess::nullDevice());
    player.setReadChannel(QProcess::StandardError);
    bool opened = false, drawn = false;
    QObject::connect(&player, &QProcess::readyReadStandardError, [&] {
        while (player.canReadLine()) {
            const QByteArray line = player.readLine();
            const QList<QByteArray> words = line.split(' ');
            if (words.size() < 3 || words[0] != "timing") {
                std::fputs(line.constData(), stderr); // the player's own messages
                continue;
            }
            opened = opened || words[2] == "open";
            drawn = drawn || (opened && words[2] == "clock");
        }
    });
    player.start(testsupport::playerProgram(), {document});
    ASSERT_TRUE(player.waitForStarted(10000));
    const auto stop = qScopeGuard([&player] {
        player.kill();
        player.waitForFinished(10000);
    });
    launched::DisplayWindows shown;
    ASSERT_TRUE(shown.connected());
    std::vector<QRect> frames;
    const auto within = [&] {
        frames = shown.framesOf(player.processId());
        return !frames.empty() &&
               std::all_of(frames.begin(), frames.end(), [](const QRect& f) { return area().contains(f); });
    };
    // The launch draws through the software renderer: it may take a while.
    // Once the document is drawn and the window manager has answered
    // everything the player asked of it by then (its launch places its
    // window anew), the frames lie within the screen, the player's own
    // fitting given its time.
    ASSERT_TRUE(shelltest::waitFor([&] { return drawn; }, 60000)) << "the player did not draw its document";
    const std::vector<launched::DisplayWindows::Window> windows = shown.shownWindowsOf(player.processId());
    for (const launched::DisplayWindows::Window& w : windows)
        EXPECT_TRUE(xframes::managerCaughtUp(nullptr, w.id)) << "the window manager did not answer";
    shelltest::waitFor(within, 15000);
    ASSERT_FALSE(windows.empty() || frames.empty()) << "the player showed no framed window";
    for (const QRect& frame : frames)
        EXPECT_TRUE(area().contains(frame)) << "the player's frame " << describe(frame) << " on " << describe(area());
}

} // namespace

// ---- the screens -----------------------------------------------------------------------

TEST(SmallScreens, EveryWindowLiesWhollyOnTheScreenOfALaptopAndOfAnOldDisplay)
{
    for (const QSize size : {QSize(1366, 768), QSize(1024, 768)}) {
        const std::string what = describe(QRect(QPoint(), size));
        PrivateDisplay display(size);
        ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start for " << what;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display.name());
        environment.insert(QString::fromLatin1(kSmallScreenVariable),
                           QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
        // This run is one shard's; the cases below run whole.
        environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
        environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
        environment.remove(QStringLiteral("GTEST_OUTPUT"));
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=OnASmallScreen.*")});
        ASSERT_TRUE(run.waitForStarted(10000));
        const bool finished = run.waitForFinished(240000);
        if (!finished)
            run.kill();
        const QByteArray output = run.readAll();
        EXPECT_TRUE(finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0)
            << what << ":\n" << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 7 tests.") && !output.contains("SKIPPED"))
            << what << ":\n" << output.toStdString();
    }
}
