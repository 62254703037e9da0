// The inspector's file browser and sprite library tabs in a launched
// editor: the launch hands the browser its stored folder, saving the
// preferences writes the folder shown back, and the two tabs show their
// panes (grabbed to ANIMORA_GRAB_DIR when it is set).
#include "tests/Shell/FileCommandsTestSupport.h"
#include "Classes/Inspector/GVInspectorMediaPages.h"
#include "tests/Platform/UI/GrabSupport.h"

#include "Classes/Document/GVPreferences.h"
#include "Classes/Inspector/ANBrowser.h"
#include "Classes/Inspector/ANSpriteLibrary.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Shell/ANStageSplitView.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Platform/PropertyList.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QButtonGroup>
#include <QDir>
#include <QImage>
#include <QStackedWidget>
#include <QTest>

#include <optional>

namespace {

class MediaTabsTest : public shelltest::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        mUi = std::make_unique<platform::ScriptedUiServices>();
        mFolder = mScratch.file("shown");
        ASSERT_TRUE(QDir().mkpath(mFolder + "/sub"));
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(mFolder + "/picture.png"));
        launchShowing(mFolder);
    }
    // Launches the editor (anew) with stored preferences that show the
    // folder in the browser, in the grouped window or separate ones when
    // said.
    void launchShowing(const QString& folder, std::optional<bool> grouped = std::nullopt)
    {
        mMain.reset();
        shelltest::resetShellState();
        {
            GVPreferences stored;
            stored.InitVariables();
            stored.mPrefDict()[QStringLiteral("browserScanFolder")] = folder;
            if (grouped)
                stored.mPrefDict()[QStringLiteral("stageWindowOneWindow")] = *grouped;
            ASSERT_TRUE(stored.SavePreferences());
        }
        launch();
    }
    void TearDown() override
    {
        if (mMain)
            mMain->SetDocumentState(QString(), false, false, false);
        ShellFixture::TearDown();
        mUi.reset();
    }
    GVInspector* inspector() const { return mMain->mInspectorObj(); }

    testsupport::ScratchDir mScratch;
    std::unique_ptr<platform::ScriptedUiServices> mUi;
    QString mFolder;
};

} // namespace

TEST_F(MediaTabsTest, TheBrowserStartsInTheStoredFolderAndSavesTheOneShown)
{
    ANBrowser* browser = inspector()->oBrowserObj();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->mCurrScanFolder(), mFolder);
    EXPECT_EQ(browser->mCurrFileList().size(), 2);

    browser->OpenFolder(mFolder + "/sub");
    ASSERT_TRUE(mMain->oPrefObj()->SavePreferences());
    const std::optional<platform::Value> file = platform::plist::readFile(platform::paths::preferencesFile());
    ASSERT_TRUE(file && file->isDict());
    const platform::Dict prefs = platform::dictGet(file->toDict(), QStringLiteral("AnimoraPreferences")).toDict();
    EXPECT_EQ(platform::dictGet(prefs, QStringLiteral("browserScanFolder")).toString(), mFolder + "/sub");
    EXPECT_TRUE(platform::dictGet(prefs, QStringLiteral("browserTopSplitViewHeight")).isNumber());
    EXPECT_EQ(platform::dictGet(prefs, QStringLiteral("browserMovieViewVolume")).doubleValue(), 1.0);
}

TEST_F(MediaTabsTest, TheTabsShowTheLibraryAndTheBrowser)
{
    inspector()->OpenInspectorWindow(nullptr);
    QWidget* palette = inspector()->inspectorContent()->window();
    palette->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(palette));
    struct Tab {
        int tag;
        QWidget* pane;
        const char* grab;
    };
    ASSERT_NE(inspector()->mediaPages()->oSpriteLibraryObj(), nullptr);
    ASSERT_TRUE(inspector()->mediaPages()->oSpriteLibraryObj()->isValid());
    const Tab tabs[] = {{7, inspector()->mediaPages()->oSpriteLibraryObj()->widget(), "inspector-sprite-library"},
                        {8, inspector()->oBrowserObj()->widget(), "inspector-file-browser"}};
    for (const Tab& t : tabs) {
        SCOPED_TRACE(t.tag);
        QAbstractButton* button = inspector()->tabSelectorBtn()->button(t.tag);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(inspector()->SelectedTabViewTag(), t.tag);
        EXPECT_TRUE(t.pane->isVisible());
        EXPECT_GT(t.pane->height(), 200);
        testsupport::grabTo(palette, t.grab);
    }
    // The grid's height is read without switching tabs.
    QTest::mouseClick(inspector()->tabSelectorBtn()->button(0), Qt::LeftButton);
    EXPECT_GT(inspector()->oBrowserObj()->TopSplitViewHeight(), 0.0f);
    EXPECT_EQ(inspector()->SelectedTabViewTag(), 0);
}

// The browser tab on a folder of photos: the grid lists them as a file
// manager does, and it keeps following the folder when it is removed and
// made again at its path (a camera's import that empties and refills it).
TEST_F(MediaTabsTest, TheBrowserListsByNameAndFollowsItsFolderMadeAgain)
{
    const QString photos = mScratch.file("photos");
    ASSERT_TRUE(QDir().mkpath(photos));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkYellow);
    // Made in an order no listing by name has, forwards or backwards.
    for (const char* name : {"pic06.png", "pic01.png", "Pic10.png", "pic2.png", "Album", "pic05.png"}) {
        if (QString::fromLatin1(name).endsWith(QLatin1String(".png")))
            ASSERT_TRUE(picture.save(photos + QLatin1Char('/') + QLatin1String(name)));
        else
            ASSERT_TRUE(QDir().mkpath(photos + QLatin1Char('/') + QLatin1String(name)));
    }
    launchShowing(photos, false);
    inspector()->OpenInspectorWindow(nullptr);
    QWidget* palette = inspector()->inspectorContent()->window();
    palette->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(palette));
    QTest::mouseClick(inspector()->tabSelectorBtn()->button(8), Qt::LeftButton);
    ANBrowser* browser = inspector()->oBrowserObj();
    ASSERT_TRUE(browser->widget()->isVisible());
    ASSERT_EQ(browser->mCurrScanFolder(), photos);
    // What the grid's cells show, row by row.
    const auto shown = [browser] {
        QStringList names;
        for (int row = 0; row < browser->rowCount(); ++row)
            for (int column = 0; column < browser->columnCount(); ++column) {
                const QString name = browser->index(row, column).data().toString();
                if (!name.isEmpty())
                    names << name;
            }
        return names;
    };
    EXPECT_EQ(shown(), QStringList({"Album", "pic01.png", "pic2.png", "pic05.png", "pic06.png", "Pic10.png"}));
    testsupport::grabTo(palette, "inspector-browser-by-name");

    // Removed: the grid empties; made again with another photo: it shows.
    ASSERT_TRUE(QDir(photos).removeRecursively());
    EXPECT_TRUE(testsupport::waitFor([&] { return shown().isEmpty(); })) << shown().join(' ').toStdString();
    ASSERT_TRUE(QDir().mkpath(photos));
    ASSERT_TRUE(picture.save(photos + QStringLiteral("/new.png")));
    EXPECT_TRUE(testsupport::waitFor([&] { return shown() == QStringList{"new.png"}; }))
        << shown().join(' ').toStdString();
    // And it is watched again, not only listed once.
    ASSERT_TRUE(picture.save(photos + QStringLiteral("/after.png")));
    EXPECT_TRUE(testsupport::waitFor([&] { return shown() == QStringList({"after.png", "new.png"}); }))
        << shown().join(' ').toStdString();
}

TEST_F(MediaTabsTest, TheBrowsersBarFitsTheGroupedPaneAtItsNarrowest)
{
    // Launched again into the grouped window.
    launchShowing(mFolder, true);
    QApplication::processEvents();
    ASSERT_TRUE(gOneWindowLayout);
    mMain->oStageWindow()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mMain->oStageWindow()));
    inspector()->SelectTabViewWithTag(8);
    ANBrowser* browser = inspector()->oBrowserObj();
    QWidget* pane = mMain->oInspectorViewInSplit();
    auto* disks = browser->widget()->findChild<QToolButton*>(QStringLiteral("browserDisks"));
    ASSERT_NE(disks, nullptr);
    // The widest and the narrowest the divider lets the pane be, in a
    // window tall enough and in one so short that the page scrolls.
    const int narrowest = pane->minimumSizeHint().width();
    for (const int height : {1000, 420})
        for (const int width : {252, narrowest}) {
            SCOPED_TRACE(testing::Message() << width << " x " << height);
            mMain->oStageWindow()->resize(1200, height);
            QApplication::processEvents();
            mMain->oSplitViewMain()->SetInspectorWidth(width);
            shelltest::settle();
            EXPECT_LE(pane->width(), 252);
            EXPECT_GE(pane->width(), narrowest);
            ASSERT_TRUE(disks->isVisible());
            // Inside the bar's parent, and inside what the pane shows.
            const QRect inParent = disks->geometry();
            EXPECT_TRUE(disks->parentWidget()->rect().contains(inParent))
                << inParent.x() << "," << inParent.y() << " " << inParent.width() << " in "
                << disks->parentWidget()->width();
            const QRect shown(disks->mapTo(pane, QPoint(0, 0)), disks->size());
            EXPECT_TRUE(pane->rect().contains(shown))
                << shown.x() << "+" << shown.width() << " in " << pane->width();
            auto* scroll = pane->findChild<QScrollArea*>();
            ASSERT_NE(scroll, nullptr);
            const QRect inViewport(disks->mapTo(scroll->viewport(), QPoint(0, 0)), disks->size());
            EXPECT_TRUE(scroll->viewport()->rect().contains(inViewport))
                << inViewport.x() << "+" << inViewport.width() << " in " << scroll->viewport()->width();
            EXPECT_GE(disks->width(), disks->minimumSizeHint().width());
            // The folder pop-up keeps room for a name.
            EXPECT_GE(browser->oFolderPopUp()->width(), 40);
            testsupport::grabTo(mMain->oStageWindow(),
                                qPrintable(QStringLiteral("grouped-browser-%1x%2").arg(width).arg(height)));
        }
}
