// The application controller's launch and quit sequences, the Qt version
// check and the player's settings at launch.
#include "Classes/Shell/GVMain.h"
#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANNotificationNames.h"

#include "Classes/Shell/GVMainOwned.h"
#include "Classes/Inspector/ANBrowser.h"
#include "Classes/Inspector/AN2DTextEditor.h"

#include "Classes/Shell/ANBackStageView.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Shell/SingleInstance.h"
#include "Classes/Shell/NotBuiltCommands.h"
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


void GVMain::LaunchStep(const QString& name)
{
    mLaunchSteps << name;
    emit launchStepRan(name);
}

void GVMain::resetDocumentFields()
{
    gLaunchFinished = false;
    m_gFileToOpenAfterApplicationFinishedLaunching.clear();
    m_mMetadataDict.clear();
    m_pathDocumentFile.clear();
    m_isDocumentOpen = false;
    m_isDocumentSaved = false;
    m_isTempFile = false;
    mChangesLostBySave = false;
    m_mOldStageWinGroupedSize = QSizeF(-1, -1);
}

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
    InitRemoteControl();
    LaunchStep(QStringLiteral("awakeFromNib"));
}

void GVMain::applicationWillFinishLaunching()
{
    if (platform::isPlayer())
        PruneMenusForPlayer();
    resetDocumentFields();
    LaunchStep(QStringLiteral("applicationWillFinishLaunching"));
}

void GVMain::applicationDidFinishLaunching()
{
    const bool player = platform::isPlayer();

    // 1. The 3D mouse.
    InitNavigator();
    LaunchStep(QStringLiteral("InitNavigator"));

    // 3. A work folder left by a run that did not quit cleanly goes, unless
    // another editor is using it; so do sprite files promised to other
    // programs by row drags more than a day ago.
    if (!player) {
        DeleteWorkFolder();
        GVSpritePromiseMimeData::RemoveStaleFolders(QDir::tempPath(), QDateTime::currentDateTime().addDays(-1));
        LaunchStep(QStringLiteral("DeleteWorkFolder"));
    }

    // 4. The utilities.
    if (!m_mGVUtilObj) {
        mOwned->gvUtil = std::make_unique<GVUtilities>();
        m_mGVUtilObj = mOwned->gvUtil.get();
    }
    if (!m_mANUtilObj) {
        mOwned->anUtil = std::make_unique<ANUtilities>();
        m_mANUtilObj = mOwned->anUtil.get();
    }
    LaunchStep(QStringLiteral("Utilities"));

    if (!player) {
        // 5. The toolbar.
        createToolbar();
        LaunchStep(QStringLiteral("Toolbar"));
        // 6. The undo registrar.
        if (!m_mANUndoObj) {
            mOwned->undo = std::make_unique<ANUndo>(this);
            m_mANUndoObj = mOwned->undo.get();
            if (platform::UndoManager* manager = ANUndo::sharedUndoManager())
                connect(manager, &platform::UndoManager::changed, this, [this] { retitleUndoItems(); });
        }
        LaunchStep(QStringLiteral("UndoRegistrar"));
        // 7. The tool windows' controllers.
        if (!m_mTexturesOptionsObj) {
            mOwned->texturesOptions = std::make_unique<ANTexturesOptions>(this);
            m_mTexturesOptionsObj = mOwned->texturesOptions.get();
        }
        if (!m_mInspectorObj) {
            mOwned->inspector = std::make_unique<GVInspector>(this);
            m_mInspectorObj = mOwned->inspector.get();
        }
        // The inspector owns the fixed-lights controller its lights tab hosts.
        if (!m_mStaticLightsObj)
            m_mStaticLightsObj = m_mInspectorObj->oStaticLightsObj();
        if (!m_mBeziersObj) {
            mOwned->beziers = std::make_unique<GVBeziers>(this);
            m_mBeziersObj = mOwned->beziers.get();
        }
        InitPurgeMediaFolder();
        // The Preferences window exists from now on, so the preferences
        // controller's own open and apply commands reach it.
        if (!mOwned->preferencesWindow && m_oPrefObj)
            mOwned->preferencesWindow = std::make_unique<GVPreferencesWindow>(m_oPrefObj, m_oStageWindow);
        LaunchStep(QStringLiteral("ToolWindows"));
    } else if (!m_mStaticLightsObj) {
        // The player has no inspector: it keeps the fixed lights itself.
        mOwned->staticLights = std::make_unique<GVStaticLights>(this);
        m_mStaticLightsObj = mOwned->staticLights.get();
    }

    // 8. Preferences, then the timeline.
    m_oPrefObj->InitVariables();
    if (m_oSpritesObj)
        m_oSpritesObj->InitVariables();
    UpdateRecentDocumentsMenu();
    registerStateGatherers();
    LaunchStep(QStringLiteral("Preferences"));

    // 9. Antialiasing within what the renderer allows.
    platform::Dict& prefs = m_oPrefObj->mPrefDict();
    gAntialiasOn = platform::dictGet(prefs, QStringLiteral("antialiasOn")).boolValue();
    gAntialiasSamples = platform::dictGet(prefs, QStringLiteral("antialiasSamples")).intValue();
    gAntialiasMaxSamples = GetAntialiasMax();
    if (gAntialiasSamples > gAntialiasMaxSamples)
        gAntialiasSamples = gAntialiasMaxSamples;
    if (gAntialiasSamples < 0)
        gAntialiasOn = false;
    prefs[QStringLiteral("antialiasOn")] = gAntialiasOn;
    prefs[QStringLiteral("antialiasSamples")] = gAntialiasSamples;
    LaunchStep(QStringLiteral("Antialias"));

    // 10.
    if (m_oStageWindow)
        m_oStageWindow->SetLastAspectRatio();

    // 11. The document controller.
    GVGLView::setUndoManagerSource([] { return ANUndo::sharedUndoManager(); });
    // The player's stage opens dropped documents as File > Open would.
    GVGLView::setOpenFileHandler(
        [self = QPointer<GVMain>(this)](const QString& path) { return self && self->application(nullptr, path); });
    // Its stage views are made here, in the stage window's layer.
    GVGLManager::setStageViewFactory([this](GVGLManager* doc, bool extra, QWidget* parent) -> GVGLView* {
        GVGLView* view = extra ? GVGLView::initMultipleWithFrame(QRect(), parent, doc) : new GVGLView(this, doc, parent);
        view->setMStaticLightsObj(m_mStaticLightsObj);
        view->setMBackgroundObj(m_oBackgroundObj);
        // Back from full screen, the stage window is where the user works
        // (and holds the menus), even if it was hidden meanwhile.
        connect(view, &GVGLView::fullScreenChanged, this, [this](bool fullScreen) {
            if (!fullScreen && m_oStageWindow && !workingViewIsFullScreen())
                BringStageWindowToFront();
        });
        return view;
    });
    // The path kinds register with their folder; the document controller
    // registers the object kinds and every stage view the camera and light.
    RegisterPathCastClasses();
    if (!m_mDocObj) {
        mOwned->docObj = std::make_unique<GVGLManager>(this);
        m_mDocObj = mOwned->docObj.get();
    }
    adoptMainStageView();
    // A save stores the working view's current frame as the document's
    // preview picture (read by the thumbnailer).
    if (m_mDocObj)
        m_mDocObj->setFrameImageSource([this] {
            GVGLView* view = workingView();
            return view ? view->GetCurrentImageFrame() : QImage();
        });
    if (m_mDocObj && !platform::isPlayer() && !mOwned->objectFactory) {
        mOwned->objectFactory = std::make_unique<GVObjectFactory>(m_oSpritesObj);
        mOwned->objectFactory->setDocObj(m_mDocObj);
        m_mDocObj->setMObjectFactory(mOwned->objectFactory.get());
        // A dropped document opens as File > Open would.
        GVObjectFactory::MediaServices services = mOwned->objectFactory->mediaServices();
        services.openFile = [this](const QString& path) { return application(nullptr, path); };
        mOwned->objectFactory->setMediaServices(std::move(services));
    }
    if (m_oTransparentCurtainObj) {
        m_oTransparentCurtainObj->setNewObjectHandler([this](QObject* sender) { NewObject(sender); });
        // Palette buttons of objects that cannot be made yet are off.
        for (QWidget* pane : {m_oTransparentCurtainObj->o2DView(), m_oTransparentCurtainObj->o3DView(),
                              m_oTransparentCurtainObj->oImportView()})
            for (QAbstractButton* button : pane->findChildren<QAbstractButton*>())
                if (platform::tag(button) != ANTransparentCurtain::kInertTag)
                    button->setEnabled(!notbuilt::isNotBuilt(platform::tag(button)));
    }
    if (m_mDocObj) {
        // What the stage keys do here. The timeline's show-selected-only
        // switch, its score view's own keys and play-head moves join as
        // the timeline window is built.
        GVGLManager::StageKeyLinks keys;
        keys.cameraSetView = [this](int index) {
            if (GVGLView* view = workingView())
                view->CameraSetView(index);
        };
        keys.cameraToggleOrthogonal = [this] {
            if (GVGLView* view = workingView())
                view->CameraToggleOrthogonal();
        };
        keys.setSelector = [this](int tool) { SetSelector(tool); };
        keys.toggleGrid = [this] {
            if (GVGLView* view = workingView())
                view->ToggleGrid();
        };
        keys.choosePolygonMode = [this] {
            if (GVGLView* view = workingView())
                view->TogglePolygonMode();
        };
        keys.choose4Views = [this] { Choose4Views(nullptr); };
        keys.chooseShowCameraIcon = [this] { m_mDocObj->setMShowCameraIcon(!m_mDocObj->mShowCameraIcon()); };
        keys.deselectAllSprites = [this] {
            if (m_oSpritesObj)
                m_oSpritesObj->SelectSprite(nullptr, false);
        };
        keys.hasCurrentSprite = [] { return gSpritesSelectedSprite != nullptr; };
        keys.workingViewIsFullScreen = [this] { return workingViewIsFullScreen(); };
        keys.goWindowedScreen = [this] {
            if (GVGLView* view = workingView())
                view->GoWindowedScreen();
        };
        keys.goFullScreen = [this] {
            if (GVGLView* view = workingView())
                view->GoFullScreen();
        };
        m_mDocObj->setStageKeyLinks(std::move(keys));
    }
    if (m_mStaticLightsObj)
        m_mStaticLightsObj->SetDrawingGLViewPtr(m_mDocObj);
    LaunchStep(QStringLiteral("DocumentController"));

    // 12.
    InitVariables();
    LaunchStep(QStringLiteral("InitVariables"));

    // 13. The backdrop colour.
    const platform::Value& backColor = platform::dictGet(prefs, QStringLiteral("backStageColor"));
    if (backColor.isString() && m_oBackStageViewInSplit)
        m_oBackStageViewInSplit->SetFillColor(AnimoraAdditions::RGBAColorFromString(backColor.toString()));

    if (!player) {
        // 14.
        platform::NotificationCenter::defaultCenter().postNotificationName(ANNotificationNames::PreferencesChanged);
        LaunchStep(ANNotificationNames::PreferencesChanged);
        // 15. Four views.
        if (platform::dictGet(prefs, ANKeys::stageWindow4Views).boolValue()) {
            if (!m_m4ViewsDicts.empty() && m_m4ViewsDicts[0].isDict() && renderingView())
                renderingView()->SetCamerasDict(m_m4ViewsDicts[0].toDict());
            Choose4Views(nullptr);
        }
        // 16. The grouped window, keeping the window's frame.
        if (platform::dictGet(prefs, ANKeys::stageWindowOneWindow).boolValue() && m_oStageWindow) {
            const QRect frame = m_oStageWindow->geometry();
            mKeepStageWindowFrame = true;
            ChooseOneWindow(nullptr);
            mKeepStageWindowFrame = false;
            m_oStageWindow->setGeometry(frame);
        }
        LaunchStep(QStringLiteral("Layouts"));
    }

    // 17.
    SetSplitViews();
    if (!player) {
        if (m_mInspectorObj)
            m_mInspectorObj->SetInspectorDetachedWindowsPrefs();
        SetInspectorStageSize();
        // 18.
        if (m_oSpritesObj)
            m_oSpritesObj->SetSpriteRulerUnits(platform::dictGet(prefs, ANKeys::genSpritesRulerUnits).intValue());
        // 19. The curve editor's colours and list width.
        if (m_mBeziersObj) {
            m_mBeziersObj->SetBezierColorsForAnySpriteArray(
                platform::dictGet(prefs, QStringLiteral("gBezierAnySpriteColors")).toData());
            m_mBeziersObj->SetBezierColorsForSpriteLighArray(
                platform::dictGet(prefs, QStringLiteral("gBezierSpriteLightColors")).toData());
            m_mBeziersObj->SetDrawer(platform::dictGet(prefs, QStringLiteral("beziersLeftSplitViewWidth")).floatValue());
            const auto colour = [&prefs](const char* key) {
                const platform::Value& v = platform::dictGet(prefs, QString::fromLatin1(key));
                return v.isString() ? AnimoraAdditions::RGBAColorFromString(v.toString()) : QColor();
            };
            m_mBeziersObj->SetBackgroundColor(colour("beziersBackgroundColor"));
            m_mBeziersObj->SetSmallGridColor(colour("beziersSmallGridColor"));
            m_mBeziersObj->SetBigGridColor(colour("beziersBigGridColor"));
            // Saving the preferences gives them back, with whether the
            // window is open (it reopens with the next document).
            if (m_oPrefObj) {
                QPointer<GVBeziers> kept(m_mBeziersObj);
                m_oPrefObj->addStateGatherer([kept](platform::Dict& d) {
                    if (!kept)
                        return;
                    d[QStringLiteral("gBezierAnySpriteColors")] = kept->gBezierAnySpriteColors();
                    d[QStringLiteral("gBezierSpriteLightColors")] = kept->gBezierSpriteLightColors();
                    d[QStringLiteral("beziersWindowOpen")] = kept->isWindowVisible();
                    d[QStringLiteral("beziersLeftSplitViewWidth")] = double(kept->GetBeziersLeftSplitViewWidth());
                    const auto colour = [&d](const char* key, const QColor& c) {
                        if (c.isValid())
                            d[QString::fromLatin1(key)] = AnimoraAdditions::RGBAString(c);
                    };
                    colour("beziersBackgroundColor", kept->BackgroundColor());
                    colour("beziersSmallGridColor", kept->SmallGridColor());
                    colour("beziersBigGridColor", kept->BigGridColor());
                });
            }
        }
        // 20. The media browser takes its folder, grid height and movie
        // volume, and gives them back when the preferences are saved.
        if (ANBrowser* browser = m_mInspectorObj ? m_mInspectorObj->oBrowserObj() : nullptr) {
            browser->InitVariables(prefs);
            if (m_oPrefObj) {
                QPointer<ANBrowser> kept(browser);
                m_oPrefObj->addStateGatherer([kept](platform::Dict& d) {
                    if (!kept)
                        return;
                    d[QStringLiteral("browserScanFolder")] = kept->mCurrScanFolder();
                    d[QStringLiteral("browserTopSplitViewHeight")] = double(kept->TopSplitViewHeight());
                    d[QStringLiteral("browserMovieViewVolume")] = double(kept->mMovieViewVolume());
                });
            }
        }
    }
    if (m_mDocObj)
        m_mDocObj->SetDefaultWindowsOpenStatus(prefs);
    // 21.
    SetUseRemoteControl(platform::dictGet(prefs, QStringLiteral("genUseRemoteControl")).boolValue());
    LaunchStep(QStringLiteral("SplitViews"));

    // 22.
    if (!CheckMacOSXVersion()) {
        LaunchStep(QStringLiteral("VersionRefused"));
        return;
    }
    LaunchStep(QStringLiteral("CheckQtVersion"));

    if (!player && m_mInspectorObj)
        m_mInspectorObj->CollectsParameterSliders();

    if (m_oStageWindow)
        m_oStageWindow->show();

    // 24.
    gLaunchFinished = true;
    LaunchStep(QStringLiteral("LaunchFinished"));
    if (!player) {
        const QString pending = m_gFileToOpenAfterApplicationFinishedLaunching;
        m_gFileToOpenAfterApplicationFinishedLaunching.clear();
        // A refused document leaves the window as a close does: no title
        // of a document, New and Open at hand.
        if (pending.isEmpty())
            FileNew(nullptr);
        else if (!application(nullptr, pending) && !m_isDocumentOpen)
            ShowEmptyStage();
        return;
    }

    // The player: its settings, when it carries them, choose the file.
    gPlayerFullScreen = false;
    const QString settingsPath = platform::pathForResource(QStringLiteral("PlayerDict"), QStringLiteral("plist"));
    const QString pending = m_gFileToOpenAfterApplicationFinishedLaunching;
    m_gFileToOpenAfterApplicationFinishedLaunching.clear();
    std::optional<platform::Value> settings;
    if (!settingsPath.isEmpty())
        settings = platform::plist::readFile(settingsPath);
    if (!settings || !settings->isDict()) {
        if (!pending.isEmpty())
            application(nullptr, pending);
        return;
    }
    ApplyPlayerSettings(settings->toDict(), platform::resourcesPath(), platform::applicationFolderPath());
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

void GVMain::ApplyPlayerSettings(const platform::Dict& playerDict, const QString& resourcesFolder,
                                 const QString& applicationFolder)
{
    gPlayerSettingsOn = true;
    gPlayerFullScreen = platform::dictGet(playerDict, QStringLiteral("fullScreen")).boolValue();
    const QString file = PlayerFileToOpen(playerDict, resourcesFolder, applicationFolder);
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    if (platform::dictGet(playerDict, QStringLiteral("hideMouseCursor")).boolValue())
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    if (ApplicationOpenFile(file, gPlayerFullScreen, false) && m_mDocObj && m_mDocObj->mAnimationObj())
        m_mDocObj->mAnimationObj()->PlayStopMovie();
}

void GVMain::InitVariables()
{
    const platform::Dict& prefs = m_oPrefObj ? m_oPrefObj->mPrefDict() : platform::Dict();
    // 1. The stored stage size becomes the document's; the window keeps its
    // place and size.
    if (m_mDocObj) {
        const QRect frame = m_oStageWindow ? m_oStageWindow->geometry() : QRect();
        const QSizeF size =
            AnimoraAdditions::SizeFromString(platform::dictGet(prefs, ANKeys::gCurrDocStageSize).toString());
        m_mDocObj->SetStageWindowSize(size);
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
    if (m_m4ViewsDicts.empty()) {
        // Without a stage view, the preset state: sprites view, grid off,
        // filled polygons.
        const platform::Dict defaults = renderingView() ? renderingView()->GetCamerasDict()
                                                        : platform::Dict{{QStringLiteral("mCurrentCamera"), 8},
                                                                         {QStringLiteral("mGridOn"), 0},
                                                                         {QStringLiteral("mPolygonMode"), 1}};
        for (int i = 0; i < 4; ++i)
            m_m4ViewsDicts.push_back(defaults);
    }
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
