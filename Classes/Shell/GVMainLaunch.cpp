// The application controller's launch and quit sequences, the Qt version
// check and the player's settings at launch.
#include "Classes/Shell/GVMain.h"
#include "Classes/Shell/ANHiddenPointer.h"
#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANNotificationNames.h"

#include "Classes/Shell/GVMainLaunchSteps.h"
#include "Classes/Shell/GVMainOwned.h"
#include "Classes/Inspector/ANBrowser.h"
#include "Classes/Inspector/AN2DTextEditor.h"

#include "Classes/Shell/ANBackStageView.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Shell/SingleInstance.h"
#include "Classes/Shell/OpenAlerts.h"
#include "Classes/Paths/PathCastClasses.h"
#include "Platform/Tags.h"
#include <QAbstractButton>
#include "Classes/Document/AnimoraAdditions.h"
#include "Classes/Document/ANAnimation.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritePromiseMimeData.h"
#include "Platform/GLContext.h"
#include "Platform/UI/InputMapping.h"
#include "Platform/Localization.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/PropertyList.h"
#include "Platform/Resources.h"
#include "Platform/UI/UiServices.h"
#include "Platform/UndoManager.h"
#include "Platform/NumericConversion.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScreen>
#include <QSysInfo>
#include <QVersionNumber>

#include <GL/gl.h>

#ifndef GL_MAX_SAMPLES
#define GL_MAX_SAMPLES 0x8D57
#endif


// ---------------------------------------------------------------------------
// Launch

std::unique_ptr<GVMain> GVMain::initFromPlugin(QObject* host)
{
    Q_UNUSED(host);
    auto main = std::make_unique<GVMain>();
    main->awakeFromNib();
    main->applicationWillFinishLaunching();
    main->applicationDidFinishLaunching();
    return main;
}

void GVMain::awakeFromNib()
{
    mLaunch->StartTiming();
    // What the main interface holds: the preferences, timeline and
    // background controllers, the stage window with its layout views and
    // menus, and the toolbar's source view.
    if (!m_oPrefObj) {
        mOwned->prefObj = std::make_unique<GVPreferences>(this);
        m_oPrefObj = mOwned->prefObj.get();
    }
    if (!m_oSpritesObj) {
        mOwned->sprites = std::make_unique<GVSprites>(this);
        m_oSpritesObj = mOwned->sprites.get();
    }
    if (!m_oBackgroundObj) {
        mOwned->background = std::make_unique<ANBackground>(this);
        m_oBackgroundObj = mOwned->background.get();
        InstallBackgroundServices(m_oBackgroundObj);
    }
    if (!platform::isPlayer() && !m_oTransparentCurtainObj) {
        mOwned->curtain = std::make_unique<ANTransparentCurtain>();
        mOwned->curtain->setMMainObj(this);
        m_oTransparentCurtainObj = mOwned->curtain.get();
    }
    if (!m_oStageWindow) {
        createStageWindow();
        // Shown from the start, as a window of the main interface is: the
        // layouts of the launch are measured in it.
        m_oStageWindow->show();
    }

    qInfo("%s v. %s", qPrintable(QGuiApplication::applicationDisplayName()), ANIMORA_VERSION_STRING);
    gMainObj = this;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                applicationDidBecomeActive();
        });
    mInputDevices->InitRemoteControl();
    mLaunch->Ran(QStringLiteral("awakeFromNib"));
}

void GVMain::applicationWillFinishLaunching()
{
    if (platform::isPlayer())
        PruneMenusForPlayer();
    mLaunch->ResetDocumentFields();
    mLaunch->Ran(QStringLiteral("applicationWillFinishLaunching"));
}

QString GVMain::PlayerFileToOpen(const platform::Dict& playerDict, const QString& resourcesFolder,
                                 const QString& applicationFolder)
{
    if (platform::dictGet(playerDict, QStringLiteral("embeddedAnimation")).boolValue())
        return resourcesFolder + QStringLiteral("/EmbeddedAnimation/EmbeddedAnimation.anm");
    const platform::Value& first = platform::dictGet(playerDict, QStringLiteral("firstAnimationPath"));
    if (!first.isString() || first.toString().isEmpty())
        return QString();
    // The path is relative to the folder that holds the player; it may not
    // climb out of it.
    const QString base = QFileInfo(applicationFolder).absolutePath();
    const QString path = QDir::cleanPath(base + QLatin1Char('/') + first.toString());
    if (!path.startsWith(QDir::cleanPath(base) + QLatin1Char('/')))
        return QString();
    return path;
}

QString GVMain::PlayerShowToOpen(const platform::Dict& playerDict, const QString& resourcesFolder,
                                 const QString& applicationFolder, QString* title, QString* message)
{
    using platform::localized;
    const QString player = openalerts::DisplayName(applicationFolder);
    const QString file = PlayerFileToOpen(playerDict, resourcesFolder, applicationFolder);
    const bool embedded = platform::dictGet(playerDict, QStringLiteral("embeddedAnimation")).boolValue();
    const QString first = platform::dictGet(playerDict, QStringLiteral("firstAnimationPath")).toString();
    if (file.isEmpty()) {
        if (first.isEmpty()) {
            *title = localized("The player names no animation to play:");
            *message = player;
        } else {
            *title = localized("The player cannot find its animation:");
            *message = localized("\"%1\" names \"%2\", which is not within the folder that holds it.").arg(player, first);
        }
        return QString();
    }
    if (!QFileInfo::exists(file)) {
        *title = localized("The player cannot find its animation:");
        *message = embedded ? localized("\"%1\" holds no embedded animation: there is no file at %2.").arg(player, file)
                            : localized("\"%1\" plays \"%2\" from the folder that holds it: there is no file at %3.")
                                  .arg(player, first, file);
        return QString();
    }
    return file;
}

void GVMain::ApplyPlayerSettings(const platform::Dict& playerDict, const QString& resourcesFolder,
                                 const QString& applicationFolder)
{
    gPlayerSettingsOn = true;
    gPlayerFullScreen = platform::dictGet(playerDict, QStringLiteral("fullScreen")).boolValue();
    // A show that is not there is named over the empty stage.
    QString title, message;
    const QString file = PlayerShowToOpen(playerDict, resourcesFolder, applicationFolder, &title, &message);
    if (file.isEmpty()) {
        ShowEmptyStage();
        platform::runAlert(title, message, {platform::localized("OK")});
        return;
    }
    if (platform::dictGet(playerDict, QStringLiteral("hideMouseCursor")).boolValue())
        mHiddenPointer->Hide();
    if (!ApplicationOpenFile(file, gPlayerFullScreen, false) || !m_mDocObj) {
        // The show did not open: the pointer is given back (it showed over
        // the alert that says why).
        mHiddenPointer->Show();
        return;
    }
    mHiddenPointer->WatchShowIn(workingView());
    if (m_mDocObj->mAnimationObj())
        m_mDocObj->mAnimationObj()->PlayStopMovie();
}

void GVMain::ShowPlayedToTheEnd()
{
    mHiddenPointer->Show();
}

std::optional<platform::Dict> GVMain::MadePlayerSettings(const QString& folder)
{
    if (!platform::isMadePlayerFolder(folder))
        return std::nullopt;
    const std::optional<platform::Value> settings =
        platform::plist::readFile(folder + QStringLiteral("/Contents/Resources/PlayerDict.plist"));
    if (!settings || !settings->isDict())
        return std::nullopt;
    return settings->toDict();
}

bool GVMain::PlayMadePlayer(const QString& folder, const platform::Dict& settings)
{
    QString title, message;
    const QString file =
        PlayerShowToOpen(settings, folder + QStringLiteral("/Contents/Resources"), folder, &title, &message);
    if (file.isEmpty()) {
        platform::runAlert(title, message, {platform::localized("OK")});
        return false;
    }
    // Full screen as the made player opens, but not held there: the user
    // was already playing other shows in this player, and Escape brings
    // this one back to the window. The pointer stays too.
    if (!ApplicationOpenFile(file, platform::dictGet(settings, QStringLiteral("fullScreen")).boolValue(), false))
        return false;
    if (ANAnimation* clock = m_mDocObj ? m_mDocObj->mAnimationObj() : nullptr; clock && !clock->mAnimationOn())
        clock->PlayStopMovie();
    return true;
}

void GVMain::InitVariables()
{
    const platform::Dict& prefs = m_oPrefObj ? m_oPrefObj->mPrefDict() : platform::Dict();
    // 1. The stored stage size becomes the document's; the window keeps its
    // place and size.
    if (m_mDocObj) {
        const QRect frame = m_oStageWindow ? m_oStageWindow->geometry() : QRect();
        m_mDocObj->SetStageWindowSize(mLaunch->StageSize());
        if (GVGLView* view = renderingView(); view && !gFourViewsLayout)
            view->resize(platform::toSize(documentStageSize()));
        if (m_oStageWindow)
            m_oStageWindow->setGeometry(frame);
    }
    // 2.
    if (m_mStaticLightsObj)
        m_mStaticLightsObj->SetDefaultLights();
    // 3. The four views' cameras.
    if (m_m4ViewsDicts.empty() && m_mDocObj)
        m_m4ViewsDicts = m_mDocObj->Get4CamerasDictDefault();
    // 4.
    m_mAnimateMediaOn = platform::dictGet(prefs, QStringLiteral("animateMediaOn")).boolValue();
    // 5.
    if (platform::isPlayer()) {
        if (m_mDocObj)
            m_mDocObj->SetAntialiasToViews();
        return;
    }
    if (m_mInspectorObj) {
        m_mInspectorObj->SetAntialiasCheck(gAntialiasOn);
        m_mInspectorObj->EnableAntialiasPopUpMenuItems(gAntialiasMaxSamples);
        m_mInspectorObj->SetAntialiasPopUp(gAntialiasSamples);
        m_mInspectorObj->ChooseAntialiasOn(nullptr);
        m_mInspectorObj->SetMasterVolumeSlider(platform::dictGet(prefs, ANKeys::masterVolume).floatValue());
        m_mInspectorObj->SetAnimateMediaCheck(m_mAnimateMediaOn);
        m_mInspectorObj->SetLockSizeIcons(prefs);
        m_mInspectorObj->InitVariables(prefs);
    }
    InitTextEditors(prefs);
}

int GVMain::GetAntialiasMax()
{
    // The largest sample count the renderer of the primary screen offers.
    if (!QGuiApplication::primaryScreen())
        return 0;
    platform::gl::SharedContextScope scope;
    if (!scope.isValid())
        return 0;
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    GLint samples = 0;
    gl->glGetIntegerv(GL_MAX_SAMPLES, &samples);
    while (gl->glGetError() != GL_NO_ERROR) {
    }
    return samples > 0 ? int(samples) : 0;
}

bool GVMain::CheckMacOSXVersion()
{
    return CheckQtVersion(QString::fromLatin1(qVersion()));
}

bool GVMain::CheckQtVersion(const QString& runtimeVersion)
{
    const QVersionNumber runtime = QVersionNumber::fromString(runtimeVersion);
    const QVersionNumber required(QT_VERSION_MAJOR, QT_VERSION_MINOR, QT_VERSION_PATCH);
    // Qt keeps binary compatibility forward within a major version.
    const bool accepted = runtime.majorVersion() == required.majorVersion() && runtime >= required;
    if (accepted) {
        m_mSystemVersionLong =
            (runtime.majorVersion() << 16) | ((runtime.minorVersion() & 0xFF) << 8) | (runtime.microVersion() & 0xFF);
        m_mSystemVersion = QStringLiteral("%1.%2.%3")
                               .arg(runtime.majorVersion())
                               .arg(runtime.minorVersion())
                               .arg(runtime.microVersion());
        m_mSystemBuild = QSysInfo::buildAbi();
        return true;
    }
    platform::beep();
    platform::runAlert(platform::localized("Qt requirements:"),
                       platform::localized("The minimum Qt version required is %1. Cannot run.")
                           .arg(required.toString()),
                       {platform::localized("OK")});
    return false;
}

void GVMain::applicationDidBecomeActive()
{
    // The program's document windows come to the front together. Popups
    // (menus, tool tips, the object palette) are never raised, and nothing
    // is raised while a popup is open: the click that made the program
    // active is usually the one that opened it, and a window raised now
    // would cover it.
    if (QApplication::activePopupWidget())
        return;
    const auto isDocumentWindow = [](QWidget* w) {
        if (!w->isVisible() || !w->isWindow())
            return false;
        switch (w->windowType()) {
        case Qt::Window:
        case Qt::Dialog:
        case Qt::Tool:
            return true;
        default:
            return false;
        }
    };
    const auto staysOnTop = [](QWidget* w) { return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); };
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != m_oStageWindow && isDocumentWindow(w) && !staysOnTop(w))
            w->raise();
    }
    if (m_oStageWindow && isDocumentWindow(m_oStageWindow))
        m_oStageWindow->raise();
    // Windows that float over the others (the toolbar's object palette,
    // whose opening is often what made the program active) stay over them,
    // and an open alert or panel stays in front of all: it is what the
    // program is waiting for.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (isDocumentWindow(w) && staysOnTop(w))
            w->raise();
    if (QWidget* modal = QApplication::activeModalWidget())
        modal->raise();
}

// ---------------------------------------------------------------------------
// Work folder

void GVMain::DeleteWorkFolder()
{
    if (!mWorkFolderOwned)
        return;
    const QString folder = platform::paths::workFolder();
    QDir dir(folder);
    if (!dir.exists())
        return;
    // Everything goes but the lock that keeps a second editor out.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith(SingleInstance::kLockFileName))
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

// ---------------------------------------------------------------------------
// Quit

void GVMain::AskQuit(QObject*)
{
    if (!applicationShouldTerminate())
        return;
    applicationWillTerminate();
    QCoreApplication::quit();
}

bool GVMain::applicationShouldTerminate()
{
    if (!gLaunchFinished)
        return true;
    if (m_oPrefObj)
        m_oPrefObj->SavePreferences();
    return FileClose();
}

void GVMain::applicationWillTerminate()
{
    if (!platform::isPlayer()) {
        DeleteWorkFolder();
        if (AN2DTextEditor* editor = textEditor())
            editor->CloseTextEditorWindow();
        if (m_mTexturesOptionsObj)
            m_mTexturesOptionsObj->CloseTexturesOptionsWindow();
    }
    if (m_mDocObj) {
        m_mDocObj->DiscardCurrentDocument();
        // Its stage views point at it: they go first (the windows that hold
        // them outlive it).
        for (int slot = 3; slot >= 0; --slot)
            delete m_mDocObj->mGLViews(slot);
        if (mOwned->docObj.get() == m_mDocObj)
            mOwned->docObj.reset();
        m_mDocObj = nullptr;
    }
    m_gFileToOpenAfterApplicationFinishedLaunching.clear();
    m_mSystemVersion.clear();
}
