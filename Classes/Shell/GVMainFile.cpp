// The document file commands: new, open (panel, outside, pending at
// launch, script action), close with the save question, save, save as,
// the change test, copying the used media into a new document folder, the
// document paths, the stage window's title and the recent documents.
//
// A document is a file in a folder of its own that is also its media
// folder. Save As writes into a folder the user names: it never deletes
// anything without asking, never writes over or into a folder that holds
// the open document, the work folder or the home folder, and moves what
// it replaces to the trash.
#include "Classes/Shell/GVMain.h"
#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/GVPreferences.h"

#include "Classes/Shell/GVMainOwned.h"
#include "Classes/Shell/OpenAlerts.h"

#include "Classes/Shell/ANBackStageView.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Document/FileOperations.h"
#include "Classes/Document/ANAnimation.h"
#include "Platform/Localization.h"
#include "Platform/Paths.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/PropertyList.h"
#include "Platform/Resources.h"
#include "Platform/TimingTrace.h"
#include "Platform/UI/UiServices.h"
#include "Platform/UndoManager.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

const QString kUntitledFolderName = QStringLiteral("AnimoraTempDocFolder");
const QString kUntitledFileName = QStringLiteral("AnimoraTempFile.anm");
const QString kPackageDataFile = QStringLiteral("AnimationData.xml");
// The change test compares the file in chunks of this size.
constexpr qint64 kCompareChunk = 0x80000;

using platform::localized;

QString join(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The folder of the document a save panel's answer names. An "anm"
// extension typed after the name is the user naming the document: the
// folder takes the name without it ("Scene.anm" is the document Scene,
// not a folder "Scene.anm" holding "Scene.anm.anm"); a document's own
// file chosen in its folder (Scene/Scene.anm) names that folder.
QString documentFolderNamed(const QString& chosen)
{
    const QFileInfo info(QDir::cleanPath(QFileInfo(chosen).absoluteFilePath()));
    const QString name = info.fileName();
    const QString extension = QStringLiteral(".anm");
    if (name.size() <= extension.size() || !name.endsWith(extension, Qt::CaseInsensitive))
        return info.filePath();
    const QString base = name.chopped(extension.size());
    const QString parent = info.absolutePath();
    if (info.isFile() && QFileInfo(parent).fileName() == base)
        return parent;
    return join(parent, base);
}

// The alert of a save that failed: its message, and after it the
// system's reason when there is one.
bool cannotSave(const QString& message, const QString& reason = QString())
{
    platform::runAlert(localized("Cannot save the file:"), message, {localized("OK")}, platform::AlertRequest::Warning,
                       reason.isEmpty() ? QString() : localized("Reason: %1.").arg(reason));
    return false;
}

// An "anmp" package folder opens through its data file (any letter case).
QString packageDataFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir() || info.suffix().compare(QLatin1String("anmp"), Qt::CaseInsensitive) != 0)
        return path;
    const QStringList entries = QDir(path).entryList(QDir::Files);
    for (const QString& entry : entries) {
        if (entry.compare(kPackageDataFile, Qt::CaseInsensitive) == 0)
            return join(path, entry);
    }
    return path;
}

// The made player's folder that holds `folder` (or is it), or nothing.
QString madePlayerHolding(const QString& folder)
{
    for (QString inside = QDir::cleanPath(folder); !inside.isEmpty() && inside != QStringLiteral("/");
         inside = QFileInfo(inside).absolutePath()) {
        if (platform::isMadePlayerFolder(inside))
            return inside;
    }
    return QString();
}

} // namespace

// ---------------------------------------------------------------------------
// Paths

QString GVMain::UntitledFolderPath()
{
    return join(platform::paths::workFolder(), kUntitledFolderName);
}

QString GVMain::UntitledFilePath()
{
    return join(UntitledFolderPath(), kUntitledFileName);
}

QString GVMain::DocumentFileName() const
{
    return m_pathDocumentFile.isEmpty() ? QString() : QFileInfo(m_pathDocumentFile).fileName();
}

QString GVMain::DocumentFolder() const
{
    if (m_pathDocumentFile.isEmpty())
        return QString();
    const int slash = m_pathDocumentFile.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : m_pathDocumentFile.left(slash);
}

QString GVMain::MediaFolder() const
{
    return DocumentFolder();
}

QString GVMain::GetAbsolutePathName(const QString& path) const
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return path;
    const QString folder = MediaFolder();
    // Without a document a relative path names nothing; it is never taken
    // from the working directory.
    if (folder.isEmpty())
        return QString();
    return join(folder, path);
}

bool GVMain::IsPackageDocumentPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.fileName().compare(kPackageDataFile, Qt::CaseInsensitive) == 0
        && QFileInfo(info.path()).suffix().compare(QLatin1String("anmp"), Qt::CaseInsensitive) == 0;
}

bool GVMain::documentLoading() const
{
    return m_mDocObj && m_mDocObj->mLoadingDocument();
}

const platform::Dict& GVMain::UserMetadataDict() const
{
    return m_mDocObj ? m_mDocObj->UserMetadataDict() : m_mMetadataDict;
}

QString GVMain::pathDocumentFile() const
{
    return m_pathDocumentFile;
}

const platform::Dict& GVMain::mMetadataDict() const
{
    return UserMetadataDict();
}

// ---------------------------------------------------------------------------
// Title and recent documents

QString GVMain::PlayerShowName(const QString& path)
{
    // A show embedded in a made player is stored under a fixed name,
    // <player>/Contents/Resources/EmbeddedAnimation/EmbeddedAnimation.anm;
    // the show is called what its player is called.
    const QFileInfo file(path);
    const QStringList parts = QDir::cleanPath(file.absoluteFilePath()).split(QLatin1Char('/'));
    const int n = int(parts.size());
    if (n >= 6 && parts[n - 1] == QLatin1String("EmbeddedAnimation.anm")
        && parts[n - 2] == QLatin1String("EmbeddedAnimation") && parts[n - 3] == QLatin1String("Resources")
        && parts[n - 4] == QLatin1String("Contents"))
        return QFileInfo(parts[n - 5]).completeBaseName();
    return file.completeBaseName();
}

void GVMain::SetStageWindowTitle(const QString& path)
{
    if (!m_oStageWindow)
        return;
    m_oStageWindow->setWindowFilePath(path);
    // The player's window belongs to the show, not to a stage being edited.
    if (platform::isPlayer())
        m_oStageWindow->setWindowTitle(PlayerShowName(path));
    else
        m_oStageWindow->setWindowTitle(
            QStringLiteral("%1 - %2").arg(localized("Stage"), QFileInfo(path).completeBaseName()));
}

void GVMain::SetStageWindowTitleUntitled()
{
    if (!m_oStageWindow)
        return;
    m_oStageWindow->setWindowFilePath(QString());
    m_oStageWindow->setWindowTitle(localized("Stage") + QStringLiteral(" - ") + localized("Untitled"));
}

// ---------------------------------------------------------------------------
// Another start of the editor

void GVMain::OpenRequestedByAnotherInstance(const QStringList& paths)
{
    for (const QString& path : paths)
        application(nullptr, path);
    BringStageWindowToFront();
}

void GVMain::BringStageWindowToFront()
{
    if (!m_oStageWindow)
        return;
    if (GVGLView* view = workingView(); view && view->mFullScreen()) {
        view->raise();
        view->activateWindow();
        return;
    }
    if (m_oStageWindow->isMinimized())
        m_oStageWindow->showNormal();
    m_oStageWindow->show();
    m_oStageWindow->raise();
    m_oStageWindow->activateWindow();
    applicationDidBecomeActive();
}

// ---------------------------------------------------------------------------
// New and open

void GVMain::FileNew(QObject*)
{
    if (platform::isPlayer() || documentLoading())
        return;
    if (!FileClose())
        return;
    if (m_mDocObj)
        m_mDocObj->NewFile();

    // A fresh untitled folder in the work folder; without one the new
    // document has no path and cannot be saved in place.
    m_pathDocumentFile.clear();
    const QString folder = UntitledFolderPath();
    fileops::removeItem(folder);
    if (QDir().mkpath(folder))
        m_pathDocumentFile = join(folder, kUntitledFileName);
    if (m_mDocObj)
        m_mDocObj->SaveFileTo(m_pathDocumentFile);

    m_isDocumentOpen = true;
    m_isDocumentSaved = false;
    m_isTempFile = true;
    mChangesLostBySave = false;
    SetStageWindowTitleUntitled();
    if (m_oStageWindow && m_oStageWindow->centralWidget())
        m_oStageWindow->centralWidget()->update();
    if (m_oBackStageViewInSplit)
        m_oBackStageViewInSplit->update();
    if (m_mDocObj) {
        if (ANAnimation* clock = m_mDocObj->mAnimationObj())
            clock->UpdateScreen();
        m_mDocObj->ReopenWindowsAfterOpeningFile();
    }
}

void GVMain::FileOpen(QObject*)
{
    if (documentLoading())
        return;
    platform::OpenPanelRequest request;
    request.allowedExtensions = {QStringLiteral("anm"), QStringLiteral("fdq3d")};
    request.filterName = localized("Animora document");
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.allowsMultipleSelection = false;
    request.directory = mRecentDocuments->PanelStartFolder();
    // The player also opens a made player's folder, as its command line
    // does: it plays that player's show. A show played from inside one
    // starts the panel beside it.
    if (platform::isPlayer()) {
        request.isPackage = [](const QString& folder) { return platform::isMadePlayerFolder(folder); };
        if (const QString holding = madePlayerHolding(request.directory); !holding.isEmpty())
            request.directory = QFileInfo(holding).absolutePath();
    }
    request.parent = m_oStageWindow;
    const QStringList chosen = platform::UiServices::instance().runOpenPanel(request);
    if (chosen.isEmpty())
        return;
    QString path = chosen.constFirst();
    mRecentDocuments->NotePanelFolder(QFileInfo(path).absolutePath());
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (!resolved.isEmpty())
        path = resolved;
    application(nullptr, path);
}

bool GVMain::application(QObject*, const QString& openFile)
{
    if (openFile.isEmpty())
        return false;
    // The player handed a made player's folder plays what that player plays.
    if (platform::isPlayer() && platform::isMadePlayerFolder(openFile)) {
        if (const std::optional<platform::Dict> settings = MadePlayerSettings(openFile)) {
            if (gLaunchFinished)
                return PlayMadePlayer(openFile, *settings);
            // Handed at launch, it runs as if it had been started itself
            // (its preferences, its full screen), unless this player is a
            // made one: its own settings win over anything it is handed.
            if (platform::pathForResource(QStringLiteral("PlayerDict"), QStringLiteral("plist")).isEmpty())
                platform::setPlayedApplicationFolder(openFile);
            return true;
        }
    }
    if (!gLaunchFinished) {
        // Opened once the launch has finished, instead of a new document;
        // of several, the last one wins.
        m_gFileToOpenAfterApplicationFinishedLaunching = openFile;
        return true;
    }
    return ApplicationOpenFile(openFile, false, false);
}

bool GVMain::ApplicationOpenFile(const QString& path, bool fullScreen, bool)
{
    if (!gLaunchFinished) {
        m_gFileToOpenAfterApplicationFinishedLaunching = path;
        return true;
    }
    if (path.isEmpty() || documentLoading())
        return false;
    const QString file = packageDataFile(path);
    if (!m_mDocObj)
        return false;
    const auto openStarted = std::chrono::steady_clock::now();
    // A file that cannot be opened is refused before the open document is
    // closed: it stays as it was.
    platform::Dict dict;
    if (const ANOpenResult checked = m_mDocObj->CheckDocument(file, dict); !checked.ok()) {
        openalerts::AlertOpenFailure(checked, path);
        return false;
    }
    if (!FileClose())
        return true;

    m_pathDocumentFile = file;
    const ANOpenResult opened = m_mDocObj->OpenDocument(file, &dict);
    if (!opened.ok()) {
        // The tree itself could not be built (or its build was cancelled)
        // after the previous document was closed: there is none now.
        m_pathDocumentFile.clear();
        openalerts::AlertOpenFailure(opened, path);
        return false;
    }
    // Traced from the file's check to its tree built (the question about
    // unsaved changes included).
    if (platform::timing::traceOn())
        platform::timing::Span::write("open", 0, openStarted, std::chrono::steady_clock::now());
    const bool player = platform::isPlayer();
    m_isDocumentOpen = true;
    m_isDocumentSaved = true;
    m_isTempFile = false;
    mChangesLostBySave = false;
    SetStageWindowTitle(file);
    mRecentDocuments->NoteRecentDocument(file);
    if (const auto texts = openalerts::MediaLeftOutAlert(opened.mediaLeftOut))
        platform::runAlert(texts->first, texts->second, {localized("OK")}, platform::AlertRequest::Informational);
    if (opened.unavailableObjects > 0)
        platform::runAlert(localized("Some objects cannot be shown:"),
                           localized("This document holds %1 object(s) of a kind this version cannot show. They are kept "
                             "and saved back unchanged.")
                               .arg(opened.unavailableObjects),
                           {localized("OK")}, platform::AlertRequest::Informational);

    if (m_oStageWindow && !fullScreen)
        m_oStageWindow->show();
    const platform::Dict prefs = m_oPrefObj ? m_oPrefObj->mPrefDict() : platform::Dict();
    if (platform::dictGet(prefs, ANKeys::spritesWindowOpen).boolValue() && m_oSpritesObj)
        m_oSpritesObj->OpenSpritesWindow(nullptr);
    if (!player && platform::dictGet(prefs, ANKeys::inspectorWindowOpen).boolValue())
        OpenInspectorWindow(nullptr);
    if (fullScreen) {
        if (GVGLView* view = workingView())
            view->GoFullScreen();
    } else if (m_oStageWindow) {
        m_oStageWindow->raise();
        m_oStageWindow->activateWindow();
    }
    if (!player && m_oPrefObj)
        m_oPrefObj->SavePreferences();
    return true;
}

bool GVMain::OpenFileFromSpriteScript(const QString& path)
{
    if (documentLoading() || path.isEmpty())
        return false;
    ANAnimation* clock = m_mDocObj ? m_mDocObj->mAnimationObj() : nullptr;
    const int playBackTime = clock ? clock->mPlayBackTime() : 0;

    QString file = path;
    if (!file.startsWith(QLatin1Char('/'))) {
        const QString folder = DocumentFolder();
        if (folder.isEmpty())
            return false;
        file = join(folder, file);
    }
    file = QDir::cleanPath(file);
    const QFileInfo info(file);
    const QString extension = info.suffix().toLower();
    if (!info.exists() || info.isDir() || (extension != QLatin1String("anm") && extension != QLatin1String("anmx")))
        return false;

    // The script replaces the document without the usual close question;
    // unsaved edits are asked about here, before anything changes.
    if (m_isDocumentOpen && !CheckDocumentHasToBeSaved(nullptr))
        return false;

    if (clock)
        clock->setMAnimationOn(false);
    gManageDocumentWindows = false;
    // The stage keeps showing its last picture while the document changes
    // (and behind the alerts of a document that cannot be opened).
    const QPointer<GVGLView> still = workingView();
    if (still)
        still->PutTemporaryImage();
    const QString previous = m_pathDocumentFile;
    bool result = application(nullptr, file);
    if (!result && !previous.isEmpty()) {
        result = application(nullptr, previous);
        if (m_mDocObj && m_mDocObj->mAnimationObj())
            m_mDocObj->mAnimationObj()->setMPlayBackTime(playBackTime);
    }
    if (still)
        still->RemoveTemporaryImage();
    if (m_oStageWindow) {
        if (m_oStageWindow->centralWidget())
            m_oStageWindow->centralWidget()->update();
        if (GVGLView* view = renderingView())
            view->setFocus();
        m_oStageWindow->raise();
    }
    if (result) {
        QPointer<GVMain> self(this);
        QTimer::singleShot(100, this, [self] {
            if (self && self->m_mDocObj && self->m_mDocObj->mAnimationObj())
                self->m_mDocObj->mAnimationObj()->PlayStopMovie();
        });
    }
    gManageDocumentWindows = true;
    return result;
}

// ---------------------------------------------------------------------------
// Close

bool GVMain::FileClose()
{
    // A document whose tree is being built cannot go away under it (nor
    // can the program quit meanwhile).
    if (documentLoading())
        return false;
    if (!m_isDocumentOpen)
        return true;
    if (platform::isPlayer()) {
        if (gManageDocumentWindows && !CheckDocumentHasToBeSaved(nullptr))
            return false;
        if (m_mDocObj)
            m_mDocObj->DiscardCurrentDocument();
        SetDocumentState(QString(), false, false, false);
        ShowEmptyStage();
        return true;
    }
    if (gManageDocumentWindows && !CheckDocumentHasToBeSaved(nullptr))
        return false;
    CheckPasterboard();
    // The history goes, and nothing the tear-down does is registered.
    // (Clearing the history also ends any switch-off of registration.)
    platform::UndoManager* manager = ANUndo::sharedUndoManager();
    bool registrationWasEnabled = false;
    if (manager) {
        manager->removeAllActions();
        registrationWasEnabled = manager->isUndoRegistrationEnabled();
        if (registrationWasEnabled)
            manager->disableUndoRegistration();
    }
    CloseExtraStageWindows();
    if (m_mDocObj)
        m_mDocObj->DiscardCurrentDocument();
    SetDocumentState(QString(), false, false, false);
    m_mMetadataDict.clear();
    if (mOwned->metadataWindowHolder && m_oPrefObj)
        FillMetadataWindowWith(platform::dictGet(m_oPrefObj->mPrefDict(), ANKeys::metadata).toDict());
    if (manager && registrationWasEnabled && !manager->isUndoRegistrationEnabled())
        manager->enableUndoRegistration();
    ShowEmptyStage();
    return true;
}

void GVMain::ShowEmptyStage()
{
    // The menus live in the stage window: it stays, titled for no document,
    // so New, Open and Open Recent remain at hand.
    if (!m_oStageWindow)
        return;
    m_oStageWindow->setWindowFilePath(QString());
    m_oStageWindow->setWindowTitle(localized("Stage"));
    if (!m_oStageWindow->isVisible() && !workingViewIsFullScreen())
        m_oStageWindow->show();
    RedisplayStageWindows();
    if (m_mDocObj)
        if (ANAnimation* clock = m_mDocObj->mAnimationObj())
            clock->UpdateScreen();
}

bool GVMain::CheckDocumentHasToBeSaved(bool* saved)
{
    if (saved)
        *saved = false;
    if (platform::isPlayer() || !IsDocumentChanged())
        return true;
    platform::AlertRequest request;
    request.title = localized("Do you want to save changes to this document before closing?");
    request.message = localized("If you don't save, your changes will be lost.");
    request.buttons = {localized("Save"), localized("Don't Save"), localized("Cancel")};
    request.parent = m_oStageWindow;
    switch (platform::UiServices::instance().runAlert(request)) {
    case platform::UiServices::AlertFirstButtonReturn: {
        const bool ok = SaveTheFile();
        if (saved)
            *saved = ok;
        return ok;
    }
    case platform::UiServices::AlertSecondButtonReturn:
        if (m_mDocObj)
            m_mDocObj->DeleteCastFilesImportedAndNotUsed(false);
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// The change test

bool GVMain::IsDocumentChanged() const
{
    if (platform::isPlayer())
        return false;
    if (mChangesLostBySave)
        return true;
    if (platform::UndoManager* manager = ANUndo::sharedUndoManager(); manager && manager->canUndo())
        return true;
    if (!m_mDocObj)
        return false;
    const std::optional<platform::Dict> dict = m_mDocObj->GetCurrentFileMainDict();
    if (!dict)
        return false;
    const QByteArray data = platform::plist::toXml(platform::Value(*dict));
    if (data.isEmpty())
        return true;
    if (m_pathDocumentFile.isEmpty())
        return true;
    if (SameBytesAsFile(data, m_pathDocumentFile))
        return false;
    // Another writer lays the same document out in other bytes (spacing,
    // archive layout): what counts is what the file holds.
    return !GVGLManager::FileHoldsDocument(m_pathDocumentFile, *dict);
}

bool GVMain::SameBytesAsFile(const QByteArray& data, const QString& path)
{
    QFile file(path);
    if (QFileInfo(path).size() != data.size() || !file.open(QIODevice::ReadOnly))
        return false;
    // One chunk in memory at a time. A read that fails or comes up short
    // cannot show the file is the same.
    for (qint64 offset = 0; offset < data.size(); offset += kCompareChunk) {
        const qint64 length = std::min<qint64>(kCompareChunk, data.size() - offset);
        const QByteArray chunk = file.read(length);
        if (chunk.size() != length)
            return false;
        if (std::memcmp(chunk.constData(), data.constData() + offset, size_t(length)) != 0)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Save

void GVMain::SaveFile(QObject*)
{
    if (platform::isPlayer())
        return;
    SaveTheFile();
}

void GVMain::SaveFileAs(QObject*)
{
    if (platform::isPlayer())
        return;
    if (m_mDocObj)
        SaveTheFileAs();
}

bool GVMain::SaveTheFile()
{
    if (platform::isPlayer() || documentLoading())
        return false;
    if (!m_pathDocumentFile.isEmpty() && !m_isTempFile) {
        // The folder renamed or removed behind the program's back: say so
        // and offer to save elsewhere.
        if (!QFileInfo(DocumentFolder()).isDir()) {
            const int answer = platform::runAlert(
                localized("Cannot save the file:"),
                localized("The folder of the document %1 has been renamed, moved or removed. "
                  "Use Save As to save the document in a new folder.")
                    .arg(DocumentFolder()),
                {localized("Save As..."), localized("Cancel")});
            if (answer != platform::UiServices::AlertFirstButtonReturn)
                return false;
            return SaveTheFileAs();
        }
        QString reason;
        if (m_mDocObj && m_mDocObj->SaveFileTo(m_pathDocumentFile, &reason)) {
            mChangesLostBySave = false;
            return true;
        }
        return cannotSave(localized("Cannot save the file to %1").arg(m_pathDocumentFile), reason);
    }
    if (!m_isDocumentOpen)
        return true;
    return SaveTheFileAs();
}

bool GVMain::SaveTheFileAs()
{
    if (platform::isPlayer() || documentLoading() || !m_mDocObj)
        return false;
    const QString oldPath = m_pathDocumentFile;
    const bool wasAnm = QFileInfo(oldPath).suffix().compare(QLatin1String("anm"), Qt::CaseInsensitive) == 0;

    platform::SavePanelRequest request;
    request.fileName = m_isDocumentSaved ? QFileInfo(oldPath).completeBaseName() : localized("Untitled");
    // The documents already there show; the name typed names the new
    // document's folder.
    request.nameFilters = {localized("Animora document (*.anm)")};
    // A named document's folder cannot take the new document (that is
    // refused below): the panel starts in the folder that holds it.
    if (m_isDocumentSaved && !m_isTempFile && !DocumentFolder().isEmpty())
        request.directory = QFileInfo(DocumentFolder()).absolutePath();
    else
        request.directory = mRecentDocuments->PanelStartFolder();
    request.parent = m_oStageWindow;
    const QString chosen = platform::UiServices::instance().runSavePanel(request);
    if (chosen.isEmpty())
        return false;
    mRecentDocuments->NotePanelFolder(QFileInfo(QDir::cleanPath(QFileInfo(chosen).absoluteFilePath())).absolutePath());

    const QString oldFolder = DocumentFolder();
    const QString newFolder = documentFolderNamed(chosen);
    const QString newPath = join(newFolder, QFileInfo(newFolder).fileName() + QStringLiteral(".anm"));

    // The folder that already holds a named document: save in place.
    if (!m_isTempFile && !oldFolder.isEmpty()
        && fileops::canonicalPath(newFolder) == fileops::canonicalPath(oldFolder)) {
        QString reason;
        if (!m_mDocObj->SaveFileTo(oldPath, &reason))
            return cannotSave(localized("Cannot save the file to %1").arg(oldPath), reason);
        mChangesLostBySave = false;
        m_isDocumentOpen = true;
        m_isDocumentSaved = true;
        m_isTempFile = false;
        return true;
    }

    // The new folder replaces whatever is at its path: never the open
    // document's folder or one that holds it, the work folder (emptied at
    // quit), the home folder or the root.
    const QString workFolder = platform::paths::workFolder();
    const QString home = platform::paths::homeFolder();
    if (newFolder == QLatin1String("/") || fileops::isSameOrInside(home, newFolder)
        || (!oldFolder.isEmpty() && fileops::isSameOrInside(oldFolder, newFolder))
        || fileops::overlaps(newFolder, workFolder))
        return cannotSave(localized("Cannot save the file to the folder %1: it holds the current document, "
                            "the temporary work folder or your home folder.")
                              .arg(newFolder));
    if (!oldFolder.isEmpty() && fileops::isSameOrInside(QFileInfo(newFolder).absolutePath(), oldFolder))
        return cannotSave(localized("Cannot save the file within the same current document folder %1.").arg(oldFolder));

    QString replacedInTrash;
    if (fileops::itemExists(newFolder)) {
        platform::AlertRequest question;
        question.title = localized("\"%1\" already exists. Do you want to replace it?").arg(openalerts::DisplayName(newFolder));
        question.message = localized("The existing item will be moved to the trash.");
        question.buttons = {localized("Replace"), localized("Cancel")};
        question.parent = m_oStageWindow;
        if (platform::UiServices::instance().runAlert(question) != platform::UiServices::AlertFirstButtonReturn)
            return false;
        if (!fileops::moveToTrash(newFolder, &replacedInTrash))
            return cannotSave(localized("Cannot delete the existing folder %1 therefore cannot save the new file therein.")
                                  .arg(newFolder));
    }
    // From here a failure puts the replaced folder back from the trash.
    const auto failed = [&](const QString& message, const QString& reason) {
        if (!replacedInTrash.isEmpty() && !fileops::itemExists(newFolder)
            && !fileops::restoreFromTrash(replacedInTrash, newFolder))
            qWarning("SaveTheFileAs cannot put %s back from the trash", qPrintable(newFolder));
        return cannotSave(message, reason);
    };

    QStringList missing;
    QString reason;
    const QString withinFolder = localized("Cannot save the file within the folder: %1").arg(newFolder);
    if (!m_isTempFile) {
        if (QFileInfo(oldFolder).isDir()) {
            if (!CopyMediaFilesFrom(MediaFolder(), newFolder, &missing, &reason))
                return failed(withinFolder, reason);
        } else {
            // The folder went away outside the program: the document is
            // saved all the same, without the media it held.
            missing = m_mDocObj->MediaNamesReferencedIn(oldFolder);
            if (!fileops::makeFolderPath(newFolder, &reason))
                return failed(withinFolder, reason);
        }
        m_pathDocumentFile = newPath;
        if (!m_mDocObj->SaveFileTo(newPath, &reason)) {
            // Back to the document as it was; the half-made folder goes.
            m_pathDocumentFile = oldPath;
            fileops::removeItem(newFolder);
            return failed(localized("Cannot save the new file to %1").arg(newPath), reason);
        }
    } else {
        const bool changed = IsDocumentChanged();
        if (!m_mDocObj->SaveFileTo(oldPath, &reason))
            return failed(localized("Cannot save the current file to %1").arg(oldPath), reason);
        // Writing the work-folder copy cleared the history: from here a
        // failure must keep the document counted as changed.
        mChangesLostBySave = changed;
        // The folders above the new one first: when one cannot be made,
        // that says why.
        if (!fileops::makeFolderPath(QFileInfo(newFolder).absolutePath(), &reason)
            || !fileops::moveItem(oldFolder, newFolder, &reason))
            return failed(withinFolder, reason);
        const QString moved = join(newFolder, QFileInfo(oldPath).fileName());
        QString finalPath = moved;
        if (wasAnm && moved != newPath) {
            if (!QFile::rename(moved, newPath)) {
                // The untitled document goes back where it was, intact.
                fileops::moveItem(newFolder, oldFolder);
                if (!replacedInTrash.isEmpty() && !fileops::itemExists(newFolder))
                    fileops::restoreFromTrash(replacedInTrash, newFolder);
                platform::runAlert(localized("Cannot save the file:"),
                                   localized("Cannot rename the file: %1\rto: %2").arg(moved, newPath), {localized("OK")});
                return false;
            }
            finalPath = newPath;
        }
        m_pathDocumentFile = finalPath;
        // The work copy is written without the preview picture (it is
        // saved often); the document it has become carries one.
        if (m_oPrefObj && platform::dictGet(m_oPrefObj->mPrefDict(), ANKeys::expSaveQuickLookPreview).boolValue()
            && !m_mDocObj->SaveFileTo(finalPath))
            qWarning("SaveTheFileAs cannot add the preview picture to %s", qPrintable(finalPath));
    }

    m_isDocumentOpen = true;
    m_isDocumentSaved = true;
    m_isTempFile = false;
    mChangesLostBySave = false;
    SetStageWindowTitle(m_pathDocumentFile);
    mRecentDocuments->NoteRecentDocument(m_pathDocumentFile);
    if (!missing.isEmpty()) {
        missing.sort(Qt::CaseInsensitive);
        platform::runAlert(localized("Some media files are missing:"),
                           localized("The document was saved, but these files it uses were not found and could not be "
                             "copied:\r%1")
                               .arg(missing.join(QStringLiteral("\r"))),
                           {localized("OK")});
    }
    return true;
}

// ---------------------------------------------------------------------------
// Media copies

bool GVMain::CopyMediaFilesFrom(const QString& from, const QString& to)
{
    return CopyMediaFilesFrom(from, to, nullptr);
}

bool GVMain::CopyMediaFilesFrom(const QString& from, const QString& to, QStringList* missing, QString* reason)
{
    if (from.isEmpty() || to.isEmpty() || m_pathDocumentFile.isEmpty())
        return false;
    const QFileInfo source(from);
    if (!source.isDir() || fileops::itemExists(to))
        return false;
    // A destination inside the source would copy into itself.
    if (fileops::isSameOrInside(to, from))
        return false;
    const QStringList entries =
        QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    if (entries.isEmpty())
        return false;
    if (!fileops::makeFolderPath(to, reason))
        return false;

    const bool package = IsPackageDocument();
    const QString documentPath = QDir::cleanPath(m_pathDocumentFile);
    // Everything the document refers to goes along, whether or not a
    // registry counts it (movies, sounds, pictures that failed to load).
    const QStringList referenced = m_mDocObj ? m_mDocObj->MediaNamesReferencedIn(from) : QStringList();
    const std::function<bool(const QString&)> inUse =
        m_mDocObj ? m_mDocObj->MediaInUseTest(from) : std::function<bool(const QString&)>();
    if (missing) {
        for (const QString& name : referenced) {
            if (!fileops::itemExists(join(from, name)))
                missing->append(name);
        }
    }
    for (const QString& name : entries) {
        const QString entryPath = join(from, name);
        if (!package && QDir::cleanPath(entryPath) == documentPath)
            continue;
        if (!inUse || !inUse(name))
            continue;
        const QString target = join(to, name);
        if (!fileops::copyItem(entryPath, target)) {
            qWarning("CopyMediaFilesFrom cannot copy file %s to %s", qPrintable(entryPath), qPrintable(target));
            fileops::removeItem(to);
            return false;
        }
    }
    return true;
}
