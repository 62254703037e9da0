// Files a user can be handed that are no documents at all, opened the ways
// a user opens them: a named pipe, a socket, a folder and a device, named
// like a document, from the command line, from File > Open Recent and
// from a second start of the editor. Each gives its alert within a second
// and the editor lives on. Documents whose media are pipes or whose
// pictures would decode past the document's budget open with the rest and
// name what they left out; pipes dropped on the stage are refused.
#include "tests/Shell/FileCommandsTestSupport.h"
#include "tests/Shell/LaunchedPrograms.h"

#include "Classes/Document/ANDocumentBudget.h"
#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/GVTreeNode.h"
#include "tests/Document/MediaItems.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Shell/SingleInstance.h"
#include "Classes/Stage/GVGLView.h"
#include "Platform/Archive.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

using platform::Array;
using platform::Dict;
using platform::Value;
using mediaitems::castItem;
using mediaitems::pictureRectangle;

namespace {

// Every kind of path that names no document file, named as one.
std::vector<testsupport::SpecialFile> hostileDocuments(const QString& folder)
{
    std::vector<testsupport::SpecialFile> files = testsupport::makeSpecialFiles(folder, QStringLiteral("Show.anm"));
    files.push_back({"the device itself", QStringLiteral("/dev/zero")});
    return files;
}

// A second; a build under the sanitizers runs several times slower.
constexpr qint64 kAlertWithinMs = testsupport::kAddressSanitized ? 10000 : 1000;
const QString kNotADocument = QStringLiteral("File corrupted:");

class HostileFilesTest : public filetest::FileCommandsFixture {
protected:
    void SetUp() override
    {
        FileCommandsFixture::SetUp();
        // The fixture's scripted interface, replaced by one with a clock.
        mUi.reset();
        mTimed = new filetest::TimedUi;
        mUi.reset(mTimed);
        mShow = saveAsNamed(mScratch.file(QStringLiteral("Open")));
        changeDocument(777);
    }
    // The document that was open is open as it was, and the editor still
    // takes commands.
    void expectAliveWithTheDocumentAsItWas()
    {
        EXPECT_TRUE(mMain->isDocumentOpen());
        EXPECT_EQ(mMain->DocumentFile(), mShow);
        EXPECT_EQ(doc()->mEndTime(), 777);
        const size_t before = children().size();
        trigger(ANMenuTags::kTagNewCube);
        EXPECT_EQ(children().size(), before + 1);
    }
    QString mShow;
    filetest::TimedUi* mTimed = nullptr;
};

} // namespace

// ---- documents that are no files

TEST(HostileCommandLine, APathThatIsNoFileGivesItsAlertAtLaunchAndTheEditorLivesOn)
{
    testsupport::ScratchDir scratch;
    gManageDocumentWindows = true;
    for (const testsupport::SpecialFile& file : hostileDocuments(scratch.path())) {
        SCOPED_TRACE(file.kind);
        shelltest::resetShellState();
        testsupport::HangGuard guard(60, "a launch asked to open a path that is no file");
        filetest::TimedUi ui;
        ui.expectAlerts(1);
        auto main = std::make_unique<GVMain>();
        // What the editor's main does with its command line.
        QObject::connect(main.get(), &GVMain::launchStepRan, [&ui](const QString& step) {
            if (step == QLatin1String("LaunchFinished"))
                ui.clock.start();
        });
        main->awakeFromNib();
        main->applicationWillFinishLaunching();
        main->application(nullptr, file.path);
        main->applicationDidFinishLaunching();
        QApplication::processEvents();
        ASSERT_EQ(ui.alerts.size(), 1u);
        EXPECT_EQ(ui.alerts[0].title, kNotADocument);
        EXPECT_TRUE(ui.alerts[0].message.contains(QFileInfo(file.path).fileName()))
            << ui.alerts[0].message.toStdString();
        ASSERT_EQ(ui.asked.size(), 1u);
        EXPECT_GE(ui.asked[0], 0);
        EXPECT_LT(ui.asked[0], kAlertWithinMs);
        // Launched: the stage window is there with New at hand.
        EXPECT_TRUE(gLaunchFinished);
        EXPECT_FALSE(main->isDocumentOpen());
        ASSERT_NE(main->oStageWindow(), nullptr);
        EXPECT_TRUE(main->oStageWindow()->isVisible());
        main->menuItemWithTag(ANMenuTags::kTagNew)->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(main->isDocumentOpen());
        main->SetDocumentState(QString(), false, false, false);
        main.reset();
    }
    shelltest::resetShellState();
}

TEST_F(HostileFilesTest, AnOpenRecentItemThatIsNoFileGivesItsAlertAndLeavesTheDocumentOpen)
{
    const std::vector<testsupport::SpecialFile> files = hostileDocuments(mScratch.path());
    Array recent;
    for (const testsupport::SpecialFile& file : files)
        recent.push_back(file.path);
    mMain->oPrefObj()->mPrefDict()[QStringLiteral("recentDocuments")] = recent;
    mMain->recentDocuments().UpdateRecentDocumentsMenu();
    testsupport::HangGuard guard(60, "Open Recent of paths that are no files");
    for (const testsupport::SpecialFile& file : files) {
        SCOPED_TRACE(file.kind);
        QAction* item = nullptr;
        for (QAction* a : mMain->recentDocuments().openRecentMenu()->actions())
            if (a->data().toString() == file.path)
                item = a;
        ASSERT_NE(item, nullptr);
        mTimed->alerts.clear();
        mTimed->asked.clear();
        mTimed->expectAlerts(1);
        mTimed->clock.start();
        item->trigger();
        QApplication::processEvents();
        ASSERT_EQ(alertTitles(), QStringList{kNotADocument});
        EXPECT_LT(mTimed->asked[0], kAlertWithinMs);
        EXPECT_EQ(mMain->DocumentFile(), mShow);
        EXPECT_EQ(doc()->mEndTime(), 777);
    }
    expectAliveWithTheDocumentAsItWas();
}

// Chosen in File > Open, each path that holds no document gets the
// "File corrupted" alert with the name it is opened under and, after its
// message, why: what the path is instead of a file, what the system said,
// or what the bytes are not.
TEST_F(HostileFilesTest, FileOpenOfWhatIsNoDocumentSaysWhy)
{
    const QString folder = mScratch.file(QStringLiteral("Chosen"));
    QDir().mkpath(folder);
    std::vector<testsupport::SpecialFile> files = testsupport::makeSpecialFiles(folder, QStringLiteral("Show.anm"));
    const QString picture = folder + QStringLiteral("/Photo.png");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture, "PNG"));
    files.push_back({"picture", picture});
    const QString loop = folder + QStringLiteral("/Loop.anm");
    ASSERT_TRUE(QFile::link(loop, loop));
    files.push_back({"link to itself", loop});
    struct Expected {
        const char* kind;
        const char* name; // as the alert names it (links are followed)
        std::string reason;
    };
    const Expected expected[] = {
        {"named pipe", "pipe-Show.anm", "“pipe-Show.anm” is a named pipe, not a file."},
        {"socket", "socket-Show.anm", "“socket-Show.anm” is a socket, not a file."},
        {"folder", "folder-Show.anm", "“folder-Show.anm” is a folder, not a file."},
        {"device", "zero", "“zero” is a device, not a file."},
        {"picture", "Photo.png", "The data is not a property list."},
        {"link to itself", "Loop.anm", "Cannot read “Loop.anm”: " + std::string(strerror(ELOOP)) + "."},
    };
    ASSERT_EQ(files.size(), std::size(expected));
    testsupport::HangGuard guard(60, "File > Open of paths that hold no document");
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].kind);
        ASSERT_STREQ(files[i].kind, expected[i].kind);
        mTimed->alerts.clear();
        mTimed->expectAlerts(1);
        mTimed->openPanelAnswers.push_back({files[i].path});
        trigger(ANMenuTags::kTagOpen);
        ASSERT_EQ(alertTitles(), QStringList{kNotADocument});
        EXPECT_EQ(mTimed->alerts[0].message,
                  QStringLiteral("Cannot open \"%1\" because it doesn't contain an Animora object.")
                      .arg(QString::fromUtf8(expected[i].name)));
        EXPECT_EQ(mTimed->alerts[0].reason.toStdString(), expected[i].reason);
        EXPECT_EQ(mMain->DocumentFile(), mShow);
    }
    expectAliveWithTheDocumentAsItWas();
}

TEST_F(HostileFilesTest, ASecondStartHandingOverAPathThatIsNoFileGivesItsAlertAndLeavesTheDocumentOpen)
{
    const QString work = mScratch.file(QStringLiteral("work"));
    SingleInstance running(work);
    ASSERT_EQ(running.acquire(), SingleInstance::Role::Primary);
    // The clock starts as the request arrives, before the editor reads it.
    QObject::connect(&running, &SingleInstance::openRequested, [this](const QStringList&) { mTimed->clock.start(); });
    QObject::connect(&running, &SingleInstance::openRequested, mMain.get(), &GVMain::OpenRequestedByAnotherInstance);
    testsupport::HangGuard guard(60, "a hand-over of paths that are no files");
    for (const testsupport::SpecialFile& file : hostileDocuments(mScratch.path())) {
        SCOPED_TRACE(file.kind);
        mTimed->alerts.clear();
        mTimed->asked.clear();
        mTimed->expectAlerts(1);
        SingleInstance second(work);
        ASSERT_EQ(second.acquire(), SingleInstance::Role::Secondary);
        std::atomic<bool> done{false};
        std::atomic<bool> acknowledged{false};
        std::thread sender([&] {
            acknowledged = second.sendOpenRequest({file.path}, 5000);
            done = true;
        });
        const bool alerted = shelltest::waitFor([&] { return !mTimed->alerts.empty() && done.load(); }, 10000);
        sender.join();
        ASSERT_TRUE(alerted);
        EXPECT_TRUE(acknowledged.load());
        EXPECT_EQ(alertTitles(), QStringList{kNotADocument});
        EXPECT_LT(mTimed->asked[0], kAlertWithinMs);
        EXPECT_EQ(mMain->DocumentFile(), mShow);
    }
    expectAliveWithTheDocumentAsItWas();
}

// ---- media inside a document

namespace {


// A document of these items in its own folder.
QString writeDocument(const QString& folder, const Array& items)
{
    QDir().mkpath(folder);
    const Dict root{{"onOff", Value(true)}, {"checkBoxEnabled", Value(true)}, {"subItems", Value(items)}};
    const Dict document{{"fileVersion", Value(GVGLManager::kFileVersion)},
                        {"spritesDict", Value(platform::archive::archivedDataWithRootObject(root))}};
    const QString path = folder + QStringLiteral("/") + QFileInfo(folder).fileName() + QStringLiteral(".anm");
    EXPECT_TRUE(platform::plist::writeFile(path, Value(document)));
    return path;
}

} // namespace

TEST_F(HostileFilesTest, ADocumentWhoseMediaArePipesOpensAtOnceAndNamesThem)
{
    const QString folder = mScratch.file(QStringLiteral("Pipes"));
    QDir().mkpath(folder);
    for (const char* name : {"Pipe.png", "Pipe.mov", "Pipe.aif", "Pipe.3ds"})
        testsupport::makeNamedPipe(folder + QLatin1Char('/') + QLatin1String(name));
    const QString path = writeDocument(
        folder, Array{pictureRectangle(QStringLiteral("Picture"), QStringLiteral("Pipe.png")),
                      castItem(QStringLiteral("Movie"), kCastKindImage, QStringLiteral("GVGLImage"),
                               {{"gImagePaths", Array{}}, {"gMoviePaths", Array{Value(QStringLiteral("Pipe.mov"))}}}),
                      castItem(QStringLiteral("Sound"), kCastKindSong, QStringLiteral("GVGLSong"),
                               {{"songPath", Value(QStringLiteral("Pipe.aif"))}}),
                      castItem(QStringLiteral("Model"), kCastKind3DS, QStringLiteral("GVGL3DS"),
                               {{"the3DSFilePath", Value(folder + QStringLiteral("/Pipe.3ds"))}})});
    const QByteArray onDisk = testsupport::readFile(path);
    testsupport::HangGuard guard(60, "opening a document whose media are pipes");
    mTimed->alerts.clear();
    mTimed->expectAlerts(2); // the save question is answered "Don't Save"
    mTimed->alertAnswers.front() = platform::UiServices::AlertSecondButtonReturn;
    mTimed->clock.start();
    ASSERT_TRUE(mMain->ApplicationOpenFile(path, false, false));
    EXPECT_EQ(mMain->DocumentFile(), path);
    ASSERT_EQ(mTimed->alerts.size(), 2u);
    const platform::AlertRequest& told = mTimed->alerts[1];
    EXPECT_EQ(told.title, QStringLiteral("Some media files are not shown:"));
    for (const char* name : {"Pipe.png", "Pipe.mov", "Pipe.aif", "Pipe.3ds"})
        EXPECT_TRUE(told.message.contains(QLatin1String(name))) << name << " in " << told.message.toStdString();
    EXPECT_TRUE(told.message.contains(QStringLiteral("a pipe, a device or a folder")));
    EXPECT_LT(mTimed->asked[1], kAlertWithinMs);
    EXPECT_EQ(children().size(), 4u);
    // Opening changed nothing on disk, and a save keeps every path.
    EXPECT_EQ(testsupport::readFile(path), onDisk);
    ASSERT_TRUE(mMain->SaveTheFile());
    const QByteArray saved = platform::plist::toXml(
        platform::archive::unarchiveObjectWithData(
            platform::dictGet(platform::plist::readFile(path).value_or(Value()).toDict(), "spritesDict").toData())
            .value_or(Value()));
    for (const char* name : {"Pipe.png", "Pipe.mov", "Pipe.aif", "Pipe.3ds"})
        EXPECT_TRUE(saved.contains(name)) << name;
}

TEST_F(HostileFilesTest, ADocumentOfPicturesPastTheBudgetOpensWithThoseThatFitAndNamesTheOthers)
{
    const QString folder = mScratch.file(QStringLiteral("Pictures"));
    QDir().mkpath(folder);
    // Pictures of a few kilobytes that decode into more than a hundred
    // megabytes each: the first fits, the next two do not.
    const int side = 3000;
    ASSERT_LT(ANDocumentBudget::PictureCost(side, side, true, 0), ANDocumentBudget::kFreePictureBytes);
    ASSERT_GT(2 * ANDocumentBudget::PictureCost(side, side, true, 0), ANDocumentBudget::kFreePictureBytes + 128 * 100000);
    QImage picture(side, side, QImage::Format_Mono);
    picture.fill(1);
    Array items;
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("Large%1.png").arg(i);
        ASSERT_TRUE(picture.save(folder + QLatin1Char('/') + name, "PNG"));
        items.push_back(pictureRectangle(name, name));
    }
    const QString path = writeDocument(folder, items);
    const QByteArray onDisk = testsupport::readFile(path);
    mTimed->alerts.clear();
    mTimed->expectAlerts(2);
    mTimed->alertAnswers.front() = platform::UiServices::AlertSecondButtonReturn;
    ASSERT_TRUE(mMain->ApplicationOpenFile(path, false, false));
    ASSERT_EQ(mTimed->alerts.size(), 2u);
    const platform::AlertRequest& told = mTimed->alerts[1];
    EXPECT_EQ(told.title, QStringLiteral("Some media files are not shown:"));
    EXPECT_TRUE(told.message.contains(QStringLiteral("\"Large1.png\", \"Large2.png\".")))
        << told.message.toStdString();
    EXPECT_FALSE(told.message.contains(QStringLiteral("Large0.png")));
    EXPECT_TRUE(told.message.contains(QStringLiteral("They stay in the document and are saved with it.")));
    // The one that fit is a texture; all three sprites are there.
    EXPECT_EQ(children().size(), 3u);
    ASSERT_EQ(doc()->mAllImagesArray().size() - (doc()->mReflectionMapObj() ? 1 : 0), 1u);
    EXPECT_EQ(testsupport::readFile(path), onDisk);
}

// ---- files dropped on the stage

TEST_F(HostileFilesTest, PipesAndDevicesDroppedOnTheStageAreRefusedWithAnAlert)
{
    auto* view = dynamic_cast<GVGLView*>(doc()->mView());
    ASSERT_NE(view, nullptr);
    mMain->oStageWindow()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mMain->oStageWindow()));
    const QString folder = mScratch.file(QStringLiteral("Drops"));
    QDir().mkpath(folder);
    QStringList dropped;
    for (const char* name : {"a.png", "a.mov", "a.aif", "a.svg", "a.obj", "a.3ds"})
        dropped << testsupport::makeNamedPipe(folder + QLatin1Char('/') + QLatin1String(name));
    for (const testsupport::SpecialFile& file : testsupport::makeSpecialFiles(folder, QStringLiteral("b.png")))
        if (std::string(file.kind) != "folder")
            dropped << file.path;
    testsupport::HangGuard guard(60, "drops of pipes and devices");
    const QPoint at = view->rect().center();
    for (const QString& file : dropped) {
        SCOPED_TRACE(file.toStdString());
        mTimed->alerts.clear();
        mTimed->asked.clear();
        mTimed->expectAlerts(1);
        const size_t before = children().size();
        mTimed->clock.start();
        ASSERT_TRUE(filetest::dropFiles(view, {file}, at).entered);
        ASSERT_EQ(mTimed->alerts.size(), 1u);
        EXPECT_LT(mTimed->asked[0], kAlertWithinMs);
        EXPECT_EQ(children().size(), before);
    }
    expectAliveWithTheDocumentAsItWas();
}

// Links to themselves or to nothing (alone or in a dropped folder), and a
// movie or a picture larger than the stage can show, dropped on the stage:
// each is refused with an alert saying which and why; nothing is added and
// nothing is copied into the document's folder.
TEST_F(HostileFilesTest, LinksThatLeadNowhereAndMediaTooLargeDroppedOnTheStageSayWhy)
{
    auto* view = dynamic_cast<GVGLView*>(doc()->mView());
    ASSERT_NE(view, nullptr);
    mMain->oStageWindow()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mMain->oStageWindow()));
    const QString folder = mScratch.file(QStringLiteral("Drops"));
    QDir().mkpath(folder + QStringLiteral("/Loops"));
    const auto at = [&folder](const char* name) { return folder + QLatin1Char('/') + QLatin1String(name); };
    ASSERT_TRUE(QFile::link(at("loop.mov"), at("loop.mov")));
    ASSERT_TRUE(QFile::link(at("nowhere.png"), at("gone.png")));
    ASSERT_TRUE(QFile::link(at("Loops/x.png"), at("Loops/x.png")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), at("zero.txt")));
    testsupport::writeFile(at("large.mov"), "YUV4MPEG2 W16000 H12000 F25:1 Ip A1:1 C420jpeg\nFRAME\n" + QByteArray(64, '\x80'));
    // More pixels than a picture on the stage may have, in a small file.
    QImage huge(9000, 8000, QImage::Format_Mono);
    huge.fill(0);
    ASSERT_TRUE(huge.save(at("huge.png"), "PNG"));

    const QString cannotBeAdded = QStringLiteral("The file cannot be added:");
    const QString cannotBeRead = QStringLiteral("The file cannot be read as a picture or a movie:");
    const QString loopReason = QString::fromLocal8Bit(strerror(ELOOP));
    struct Case {
        const char* dropped;
        QString title;
        QString message;
    };
    const Case cases[] = {
        {"loop.mov", cannotBeAdded, QStringLiteral("Cannot read “loop.mov”: %1.").arg(loopReason)},
        {"gone.png", cannotBeAdded, QStringLiteral("Cannot read “gone.png”: %1.").arg(QString::fromLocal8Bit(strerror(ENOENT)))},
        {"Loops", cannotBeAdded, QStringLiteral("Cannot read “x.png”: %1.").arg(loopReason)},
        {"zero.txt", cannotBeAdded, QStringLiteral("“zero.txt” is a device, not a file.")},
        {"large.mov", cannotBeRead, QStringLiteral("The picture of “large.mov” is too large (16000 x 12000).")},
        {"huge.png", cannotBeRead, QStringLiteral("The picture “huge.png” is too large (9000 x 8000).")},
    };
    testsupport::HangGuard guard(60, "drops of links that lead nowhere and media too large");
    const QString documentFolder = QFileInfo(mShow).absolutePath();
    const QStringList inFolder = QDir(documentFolder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    const QPoint point = view->rect().center();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropped);
        mMain->oSpritesObj()->SelectSprite(nullptr, false);
        mTimed->alerts.clear();
        mTimed->expectAlerts(1);
        const size_t before = children().size();
        const filetest::FileDrop drop = filetest::dropFiles(view, {at(c.dropped)}, point);
        ASSERT_TRUE(drop.entered);
        EXPECT_FALSE(drop.dropped);
        ASSERT_EQ(alertTitles(), QStringList{c.title});
        EXPECT_EQ(mTimed->alerts[0].message.toStdString(), c.message.toStdString());
        EXPECT_EQ(children().size(), before);
        EXPECT_EQ(QDir(documentFolder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), inFolder);
    }
    expectAliveWithTheDocumentAsItWas();
}

// ---- the editor as a user starts it

namespace {

// How many dialogs the process shows on the test's display (its message
// boxes carry the application's name as their title).
std::vector<xcb_window_t> dialogsShownBy(qint64 pid)
{
    QProcess tree;
    tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    if (!tree.waitForFinished(10000))
        return {};
    std::vector<xcb_window_t> shown;
    for (const QByteArray& line : tree.readAllStandardOutput().split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.startsWith("0x") || !trimmed.contains("\"Animora\":"))
            continue;
        const QString id = QString::fromLatin1(trimmed.left(trimmed.indexOf(' ')));
        QProcess props;
        props.start(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_PID"), QStringLiteral("_NET_WM_WINDOW_TYPE")});
        QProcess info;
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        if (!props.waitForFinished(10000) || !info.waitForFinished(10000))
            continue;
        const QByteArray p = props.readAllStandardOutput();
        if (p.contains("_NET_WM_PID(CARDINAL) = " + QByteArray::number(pid) + "\n")
            && p.contains("_NET_WM_WINDOW_TYPE_DIALOG") && info.readAllStandardOutput().contains("IsViewable"))
            shown.push_back(xcb_window_t(id.toUInt(nullptr, 16)));
    }
    return shown;
}

} // namespace

TEST(HostileFilesInTheEditorProgram, APipeOnTheCommandLineAndADeviceHandedOverEachShowAnAlertAndTheEditorLivesOn)
{
    testsupport::ScratchDir scratch;
    const QString pipe = testsupport::makeNamedPipe(scratch.file(QStringLiteral("Show.anm")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess editor;
    editor.setProcessEnvironment(environment);
    editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    editor.start(testsupport::editorProgram(), {pipe});
    ASSERT_TRUE(editor.waitForStarted(10000));
    // Ended as a session ends it, so that it takes its socket along.
    const auto stop = qScopeGuard([&editor] {
        editor.terminate();
        if (!editor.waitForFinished(10000)) {
            editor.kill();
            editor.waitForFinished(10000);
        }
    });
    const qint64 pid = editor.processId();
    // Launching takes a while on a loaded machine; the open refused at
    // its end must not hang it.
    // It lives on: the alert's window answers a ping, as the editor's
    // event loop runs.
    launched::DisplayWindows display;
    ASSERT_TRUE(display.connected());
    std::vector<xcb_window_t> alerts;
    EXPECT_TRUE(shelltest::waitFor([&] { return (alerts = dialogsShownBy(pid)).size() == 1; }, 60000));
    for (const xcb_window_t alert : alerts)
        EXPECT_TRUE(display.answersPing(alert)) << "the editor does not answer with its alert shown";
    EXPECT_EQ(editor.state(), QProcess::Running);

    // A second start hands the device over and ends; the first says so too.
    QProcess second;
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(testsupport::editorProgram(), {QStringLiteral("/dev/zero")});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(shelltest::waitFor([&] { return (alerts = dialogsShownBy(pid)).size() == 2; }, 20000));
    for (const xcb_window_t alert : alerts)
        EXPECT_TRUE(display.answersPing(alert)) << "the editor does not answer with its alerts shown";
    EXPECT_EQ(editor.state(), QProcess::Running);
}

// ---- files chosen in an import panel

// Each import command handed a named pipe by its panel: an alert naming
// the pipe comes at once, and nothing is copied into the document's
// folder. (A model that cannot be read still becomes an item keeping its
// path, as in a document.)
TEST_F(HostileFilesTest, PipesChosenInTheImportPanelsGiveTheirAlertAtOnce)
{
    const QString folder = mScratch.file(QStringLiteral("Imports"));
    QDir().mkpath(folder);
    struct Import {
        int tag;
        const char* file;
        const char* title;
        size_t added;
    };
    const Import imports[] = {
        {ANMenuTags::kTagImportSVGExtrude, "a.svg", "No shapes to import in \"a.svg\"", 0},
        {ANMenuTags::kTagImportSVGRevolve, "b.svg", "No shapes to import in \"b.svg\"", 0},
        {ANMenuTags::kTagImportOBJ, "a.obj", "The file cannot be added:", 0},
        {ANMenuTags::kTagImport3DS, "a.3ds", "Cannot read the model", 1},
        {ANMenuTags::kTagImportAudio, "a.aif", "The file cannot be added:", 0},
        {ANMenuTags::kTagImportSprite, "a.anmobj", "The file cannot be added:", 0},
        {ANMenuTags::kTagImportSpriteFile, "b.anmobj", "The file cannot be added:", 0},
    };
    testsupport::HangGuard guard(60, "imports of named pipes");
    for (const Import& import : imports) {
        SCOPED_TRACE(import.file);
        const QString pipe = testsupport::makeNamedPipe(folder + QLatin1Char('/') + QLatin1String(import.file));
        mTimed->alerts.clear();
        mTimed->asked.clear();
        mTimed->expectAlerts(1);
        const size_t before = children().size();
        mTimed->openPanelAnswers.push_back({pipe});
        mTimed->clock.start();
        trigger(import.tag);
        ASSERT_EQ(alertTitles(), QStringList{QString::fromUtf8(import.title)});
        EXPECT_TRUE(mTimed->alerts[0].message.contains(QStringLiteral("a named pipe")))
            << mTimed->alerts[0].message.toStdString();
        EXPECT_LT(mTimed->asked[0], kAlertWithinMs);
        EXPECT_EQ(children().size(), before + import.added);
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(mShow).absolutePath() + QLatin1Char('/') + QLatin1String(import.file)));
    }
    expectAliveWithTheDocumentAsItWas();
}
