// A launched editor with an untitled document, a scripted user interface
// and helpers that make, change and read documents on temporary folders.
#pragma once

#include "tests/Shell/GVMainTestSupport.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/PropertyList.h"
#include "Platform/UI/UiServices.h"
#include "tests/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace filetest {

// The scripted interface, noting when each alert was asked (from a clock
// the test starts; -1 before it does) and calling back as it is.
class TimedUi : public platform::ScriptedUiServices {
public:
    QElapsedTimer clock;
    std::vector<qint64> asked;
    std::function<void()> onAsked;
    int runAlert(const platform::AlertRequest& request) override
    {
        asked.push_back(clock.isValid() ? clock.elapsed() : -1);
        if (onAsked)
            onAsked();
        return ScriptedUiServices::runAlert(request);
    }
};

// Files dragged onto a widget and dropped at a point as a file manager's
// drag does them (enter, move, drop, then the events they queued); whether
// the widget took the drag in and whether it took the drop.
struct FileDrop {
    bool entered = false;
    bool dropped = false;
};
inline FileDrop dropFiles(QWidget* target, const QStringList& files, QPoint at)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    data.setUrls(urls);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return {};
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QApplication::processEvents();
    return {true, drop.isAccepted()};
}

class FileCommandsFixture : public shelltest::ShellFixture {
protected:
    void SetUp() override
    {
        shelltest::ShellFixture::SetUp();
        gManageDocumentWindows = true;
        mUi = std::make_unique<platform::ScriptedUiServices>();
        launch();
        ASSERT_TRUE(mMain->isDocumentOpen());
        mMain->oPrefObj()->mPrefDict()[QStringLiteral("expSaveQuickLookPreview")] = false;
    }
    void TearDown() override
    {
        mUi->alertAnswers.clear();
        // Nothing may ask while the controller goes.
        mMain->SetDocumentState(QString(), false, false, false);
        shelltest::ShellFixture::TearDown();
        mUi.reset();
        gManageDocumentWindows = true;
    }

    GVGLManager* doc() const { return mMain->mDocObj(); }
    // Saves the open (untitled) document as folder/name/name.anm.
    QString saveAsNamed(const QString& folder)
    {
        mUi->savePanelAnswers.push_back(folder);
        EXPECT_TRUE(mMain->SaveTheFileAs());
        return mMain->DocumentFile();
    }
    // An edit that is not registered for undo: only the bytes tell.
    void changeDocument(int endTime = 4321) { doc()->setMEndTime(endTime); }
    static int endTimeInFile(const QString& path)
    {
        const std::optional<platform::Value> v = platform::plist::readFile(path);
        return v && v->isDict() ? platform::dictGet(v->toDict(), QStringLiteral("gEndTime")).intValue() : -1;
    }
    QStringList alertTitles() const
    {
        QStringList titles;
        for (const platform::AlertRequest& a : mUi->alerts)
            titles << a.title;
        return titles;
    }
    static QString trashFiles()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files");
    }

    // The timeline's top-level items, and the one among them that was not
    // there before (null when none or several were added).
    GVTreeNode* root() const { return mMain->oSpritesObj()->mRootNode(); }
    std::vector<GVTreeNode*> children() const
    {
        std::vector<GVTreeNode*> all;
        for (int i = 0; i < root()->numberOfChildren(); ++i)
            all.push_back(root()->childAtIndex(i));
        return all;
    }
    GVTreeNode* added(const std::vector<GVTreeNode*>& before) const
    {
        GVTreeNode* found = nullptr;
        for (GVTreeNode* child : children())
            if (std::find(before.begin(), before.end(), child) == before.end()) {
                if (found)
                    return nullptr;
                found = child;
            }
        return found;
    }
    // Runs events until no export runs (or the time is up); whether it ended.
    bool waitForEnd(int ms = 300000)
    {
        QElapsedTimer t;
        t.start();
        while (mMain->exportAnimation() && t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return !mMain->exportAnimation();
    }
    // Chooses the menu item of that tag as a user would; with
    // mustBeEnabled the item must be on for the current state first.
    void trigger(int tag, bool mustBeEnabled = false)
    {
        QAction* item = mMain->menuItemWithTag(tag);
        ASSERT_NE(item, nullptr) << tag;
        if (mustBeEnabled) {
            ASSERT_TRUE(mMain->validateMenuItem(item)) << tag;
        }
        item->trigger();
        QApplication::processEvents();
    }
    // Chooses the command of that tag (it must be on) and, until it
    // returns, hands `look` the modal window in front every 20 ms: the
    // panels and windows the command runs are looked at and answered as a
    // user would.
    void triggerLookingAtModals(int tag, const std::function<void(QWidget* modal)>& look)
    {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&look] {
            if (QWidget* modal = QApplication::activeModalWidget())
                look(modal);
        });
        poll.start(20);
        trigger(tag, true);
        poll.stop();
    }

    // The object a new-object command makes, selected (null when none).
    GVSprite* newObject(int tag)
    {
        trigger(tag, true);
        shelltest::settle();
        return gSpritesSelectedSprite;
    }
    // A sprite's 76 channels at the play head.
    static std::vector<float> channelValues(const GVSprite* sprite)
    {
        std::vector<float> values;
        for (int code = 0; code < kGVParameterCount; ++code)
            values.push_back(sprite->GetTimeParameter(code));
        return values;
    }

    testsupport::ScratchDir mScratch;
    std::unique_ptr<platform::ScriptedUiServices> mUi;
};

} // namespace filetest
