// A launched editor with an untitled document, a scripted user interface
// and helpers that make, change and read documents on temporary folders.
#pragma once

#include "tests/Shell/GVMainTestSupport.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Platform/PropertyList.h"
#include "Platform/UI/UiServices.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QStandardPaths>

#include <memory>

namespace filetest {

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

    testsupport::ScratchDir mScratch;
    std::unique_ptr<platform::ScriptedUiServices> mUi;
};

} // namespace filetest
