// The windows of the editor and of a launched player on small screens,
// under a window manager: each lies whole within the screen's available
// area, frame included. The test program runs itself again on an X display
// of its own with a screen of each size (this process's display has its
// size for good); there the cases of OnASmallScreen run.
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/ANMenuTags.h"
#include "Classes/Inspector/ANTexturesOptions.h"
#include "Classes/Inspector/GVBeziers.h"

#include <QProcess>
#include <QScreen>
#include <QScopeGuard>
#include <QWindow>

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <cstring>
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

// ---- windows of another process on this display --------------------------------------

// The frames of the windows a process shows, as the window manager framed
// them: the client area's place on the root and its _NET_FRAME_EXTENTS.
class ShownFrames {
public:
    ShownFrames() : mConnection(xcb_connect(nullptr, nullptr)) {}
    ~ShownFrames() { xcb_disconnect(mConnection); }
    ShownFrames(const ShownFrames&) = delete;
    ShownFrames& operator=(const ShownFrames&) = delete;

    // The framed windows of `pid` (those without a frame yet are left out).
    std::vector<QRect> framesOf(qint64 pid)
    {
        std::vector<QRect> frames;
        if (xcb_connection_has_error(mConnection))
            return frames;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data->root;
        collect(root, root, quint32(pid), frames, 0);
        return frames;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(mConnection, xcb_intern_atom(mConnection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }
    std::vector<quint32> cardinals(xcb_window_t window, const char* name)
    {
        std::vector<quint32> values;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            mConnection, xcb_get_property(mConnection, 0, window, atom(name), XCB_ATOM_CARDINAL, 0, 16), nullptr);
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }
    std::optional<QRect> frameOf(xcb_window_t window, xcb_window_t root)
    {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(mConnection, xcb_get_window_attributes(mConnection, window), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        const std::vector<quint32> extents = cardinals(window, "_NET_FRAME_EXTENTS");
        if (!viewable || extents.size() != 4)
            return std::nullopt;
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(mConnection, xcb_get_geometry(mConnection, window), nullptr);
        xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
            mConnection, xcb_translate_coordinates(mConnection, window, root, 0, 0), nullptr);
        std::optional<QRect> frame;
        if (geometry && at)
            frame = QRect(at->dst_x, at->dst_y, geometry->width, geometry->height)
                        .marginsAdded(QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3])));
        std::free(geometry);
        std::free(at);
        return frame;
    }
    void collect(xcb_window_t window, xcb_window_t root, quint32 pid, std::vector<QRect>& frames, int depth)
    {
        const std::vector<quint32> owner = cardinals(window, "_NET_WM_PID");
        if (owner.size() == 1 && owner[0] == pid) {
            if (const std::optional<QRect> frame = frameOf(window, root))
                frames.push_back(*frame);
            return;
        }
        if (depth > 2)
            return;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(mConnection, xcb_query_tree(mConnection, window), nullptr);
        if (!tree)
            return;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const std::vector<xcb_window_t> list(children, children + xcb_query_tree_children_length(tree));
        std::free(tree);
        for (xcb_window_t child : list)
            collect(child, root, pid, frames, depth + 1);
    }

    xcb_connection_t* mConnection;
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
    // Runs events until the window is framed and lies within the screen,
    // then a little longer, so that a late move out would be seen.
    static bool framedWithin(QWidget* window)
    {
        const auto within = [window] {
            return window->isVisible() && window->frameGeometry() != window->geometry() &&
                   area().contains(window->frameGeometry());
        };
        shelltest::waitFor(within, 15000);
        QTest::qWait(400);
        return within();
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
                                          << describe(window->frameGeometry()) << " on " << describe(area());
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

TEST_F(OnASmallScreen, TheWindowOfALaunchedPlayerLiesWhollyOnTheScreen)
{
    const QString document = saveAsNamed(mScratch.file(QStringLiteral("Show")));
    ASSERT_FALSE(document.isEmpty());
    QProcess player;
    player.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    player.setStandardOutputFile(QProcess::nullDevice());
    player.start(testsupport::playerProgram(), {document});
    ASSERT_TRUE(player.waitForStarted(10000));
    const auto stop = qScopeGuard([&player] {
        player.kill();
        player.waitForFinished(10000);
    });
    ShownFrames shown;
    std::vector<QRect> frames;
    const auto within = [&] {
        frames = shown.framesOf(player.processId());
        return !frames.empty() &&
               std::all_of(frames.begin(), frames.end(), [](const QRect& f) { return area().contains(f); });
    };
    // The launch draws through the software renderer: it may take a while.
    shelltest::waitFor(within, 60000);
    QTest::qWait(500);
    ASSERT_FALSE(frames.empty()) << "the player showed no framed window";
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
        EXPECT_TRUE(output.contains("[  PASSED  ] 2 tests.") && !output.contains("SKIPPED"))
            << what << ":\n" << output.toStdString();
    }
}
