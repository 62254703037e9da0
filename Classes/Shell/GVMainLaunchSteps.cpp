// The launch's named steps (GVMainLaunchSteps.h).
#include "Classes/Shell/GVMainLaunchSteps.h"
#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANNotificationNames.h"

#include "Classes/Shell/GVMainOwned.h"
#include "Classes/Inspector/ANBrowser.h"

#include "Classes/Shell/ANBackStageView.h"
#include "Classes/Shell/ANStageSplitView.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Shell/InertCommands.h"
#include "Classes/Paths/PathCastClasses.h"
#include "Platform/Tags.h"
#include "Classes/Document/AnimoraAdditions.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesWindow.h"
#include "Classes/Timeline/GVSpritePromiseMimeData.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/PropertyList.h"
#include "Platform/Resources.h"
#include "Platform/TimingTrace.h"
#include "Platform/UndoManager.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QPointer>

bool GVMain::LaunchSteps::player() const
{
    return platform::isPlayer();
}

platform::Dict& GVMain::LaunchSteps::prefs()
{
    return m.m_oPrefObj->mPrefDict();
}

void GVMain::LaunchSteps::StartTiming()
{
    if (platform::timing::traceOn())
        mPartStart = std::chrono::steady_clock::now();
}

void GVMain::LaunchSteps::Ran(const QString& name)
{
    mRan << name;
    TracePart(name);
    emit m.launchStepRan(name);
}

void GVMain::LaunchSteps::TracePart(const QString& name)
{
    if (!platform::timing::traceOn())
        return;
    const auto now = std::chrono::steady_clock::now();
    if (mPartStart != std::chrono::steady_clock::time_point()) {
        const QByteArray what = "launch " + name.toLatin1();
        platform::timing::Span::write(what.constData(), 0, mPartStart, now);
    }
    mPartStart = now;
}

void GVMain::LaunchSteps::ResetDocumentFields()
{
    gLaunchFinished = false;
    m.m_gFileToOpenAfterApplicationFinishedLaunching.clear();
    m.m_mMetadataDict.clear();
    m.m_pathDocumentFile.clear();
    m.m_isDocumentOpen = false;
    m.m_isDocumentSaved = false;
    m.m_isTempFile = false;
    m.mChangesLostBySave = false;
    m.m_mOldStageWinGroupedSize = QSizeF(-1, -1);
}

QSizeF GVMain::LaunchSteps::StageSize() const
{
    if (!m.m_mDocObj)
        return QSizeF();
    if (!m.m_oPrefObj)
        return m.m_mDocObj->mDocStageSize();
    const QSizeF size = AnimoraAdditions::SizeFromString(
        platform::dictGet(m.m_oPrefObj->mPrefDict(), ANKeys::gCurrDocStageSize).toString());
    // The document controller keeps its own for a size of nothing.
    return size.width() > 0.0 && size.height() > 0.0 ? size : m.m_mDocObj->mDocStageSize();
}

void GVMain::applicationDidFinishLaunching()
{
    LaunchSteps& steps = *mLaunch;
    steps.HookUpNavigator();
    steps.RemoveLeftovers();
    steps.MakeUtilities();
    if (!steps.player()) {
        steps.MakeToolbar();
        steps.MakeUndoRegistrar();
        steps.MakeToolWindows();
    }
    steps.ReadPreferences();
    steps.LimitAntialiasing();
    steps.MakeDocumentController();
    steps.ApplyVariables();
    if (!steps.player())
        steps.RestoreLayouts();
    steps.RestoreSplitViews();
    if (!steps.CheckVersion())
        return;
    steps.OpenFirstDocument();
}

// The 3D mouse.
void GVMain::LaunchSteps::HookUpNavigator()
{
    m.InitNavigator();
    Ran(QStringLiteral("InitNavigator"));
}

// A work folder left by a run that did not quit cleanly goes, unless
// another editor is using it; so do sprite files promised to other
// programs by row drags more than a day ago.
void GVMain::LaunchSteps::RemoveLeftovers()
{
    if (player())
        return;
    m.DeleteWorkFolder();
    GVSpritePromiseMimeData::RemoveStaleFolders(QDir::tempPath(), QDateTime::currentDateTime().addDays(-1));
    Ran(QStringLiteral("DeleteWorkFolder"));
}

void GVMain::LaunchSteps::MakeUtilities()
{
    if (!m.m_mGVUtilObj) {
        m.mOwned->gvUtil = std::make_unique<GVUtilities>();
        m.m_mGVUtilObj = m.mOwned->gvUtil.get();
    }
    if (!m.m_mANUtilObj) {
        m.mOwned->anUtil = std::make_unique<ANUtilities>();
        m.m_mANUtilObj = m.mOwned->anUtil.get();
    }
    Ran(QStringLiteral("Utilities"));
}

void GVMain::LaunchSteps::MakeToolbar()
{
    m.mToolbar->createToolbar();
    Ran(QStringLiteral("Toolbar"));
}

void GVMain::LaunchSteps::MakeUndoRegistrar()
{
    if (!m.m_mANUndoObj) {
        m.mOwned->undo = std::make_unique<ANUndo>(&m);
        m.m_mANUndoObj = m.mOwned->undo.get();
        if (platform::UndoManager* manager = ANUndo::sharedUndoManager())
            QObject::connect(manager, &platform::UndoManager::changed, &m, [main = &m] { main->retitleUndoItems(); });
    }
    Ran(QStringLiteral("UndoRegistrar"));
}

// The tool windows' controllers.
void GVMain::LaunchSteps::MakeToolWindows()
{
    Owned& owned = *m.mOwned;
    if (!m.m_mTexturesOptionsObj) {
        owned.texturesOptions = std::make_unique<ANTexturesOptions>(&m);
        m.m_mTexturesOptionsObj = owned.texturesOptions.get();
    }
    if (!m.m_mInspectorObj) {
        owned.inspector = std::make_unique<GVInspector>(&m);
        m.m_mInspectorObj = owned.inspector.get();
    }
    // The grouped window's inspector pane opens as wide as the palette.
    const int paneWidth = m.inspectorPaneWidth();
    if (m.m_oSplitViewMain)
        m.m_oSplitViewMain->setInspectorPaneMaxWidth(paneWidth);
    if (m.m_oInspectorViewInSplit)
        m.m_oInspectorViewInSplit->setMaximumWidth(paneWidth);
    m.mOwned->groupedInspectorWidth = paneWidth;
    // The inspector owns the fixed-lights controller its lights tab hosts.
    if (!m.m_mStaticLightsObj)
        m.m_mStaticLightsObj = m.m_mInspectorObj->oStaticLightsObj();
    if (!m.m_mBeziersObj) {
        owned.beziers = std::make_unique<GVBeziers>(&m);
        m.m_mBeziersObj = owned.beziers.get();
    }
    m.InitPurgeMediaFolder();
    // The separate layout's tool windows first appear beside each other.
    if (!player() && !owned.toolWindowsPlacement && m.m_oSpritesObj)
        owned.toolWindowsPlacement = std::make_unique<ANToolWindowsPlacement>(
            m.m_oStageWindow, m.m_mInspectorObj->inspectorWindow(), m.m_oSpritesObj->oSpritesWindow());
    // The Preferences window exists from now on, so the preferences
    // controller's own open and apply commands reach it.
    if (!owned.preferencesWindow && m.m_oPrefObj)
        owned.preferencesWindow = std::make_unique<GVPreferencesWindow>(m.m_oPrefObj, m.m_oStageWindow);
    Ran(QStringLiteral("ToolWindows"));
}

// The preferences, then the timeline.
void GVMain::LaunchSteps::ReadPreferences()
{
    if (player() && !m.m_mStaticLightsObj) {
        // The player has no inspector: it keeps the fixed lights itself.
        m.mOwned->staticLights = std::make_unique<GVStaticLights>(&m);
        m.m_mStaticLightsObj = m.mOwned->staticLights.get();
    }
    m.m_oPrefObj->InitVariables();
    if (m.m_oSpritesObj)
        m.m_oSpritesObj->InitVariables();
    m.mRecentDocuments->UpdateRecentDocumentsMenu();
    RegisterStateGatherers();
    Ran(QStringLiteral("Preferences"));
}

// Antialiasing within what the renderer allows.
void GVMain::LaunchSteps::LimitAntialiasing()
{
    platform::Dict& p = prefs();
    gAntialiasOn = platform::dictGet(p, QStringLiteral("antialiasOn")).boolValue();
    gAntialiasSamples = platform::dictGet(p, QStringLiteral("antialiasSamples")).intValue();
    gAntialiasMaxSamples = GetAntialiasMax();
    if (gAntialiasSamples > gAntialiasMaxSamples)
        gAntialiasSamples = gAntialiasMaxSamples;
    if (gAntialiasSamples < 0)
        gAntialiasOn = false;
    p[QStringLiteral("antialiasOn")] = gAntialiasOn;
    p[QStringLiteral("antialiasSamples")] = gAntialiasSamples;
    Ran(QStringLiteral("Antialias"));
    if (m.m_oStageWindow)
        m.m_oStageWindow->SetLastAspectRatio();
}

void GVMain::LaunchSteps::MakeDocumentController()
{
    InstallStageViewFactory();
    // The path kinds register with their folder; the document controller
    // registers the object kinds and every stage view the camera and light.
    RegisterPathCastClasses();
    if (!m.m_mDocObj) {
        m.mOwned->docObj = std::make_unique<GVGLManager>(&m);
        m.m_mDocObj = m.mOwned->docObj.get();
    }
    AdoptMainStageView();
    // A save stores the working view's current frame as the document's
    // preview picture (read by the thumbnailer), without the marks of
    // editing (the selection's outline, icons).
    if (m.m_mDocObj)
        m.m_mDocObj->setFrameImageSource([main = &m] {
            GVGLView* view = main->workingView();
            return view ? view->GetCurrentPictureWithoutEditingMarks() : QImage();
        });
    MakeObjectFactory();
    if (ANTransparentCurtain* curtain = m.m_oTransparentCurtainObj) {
        curtain->setNewObjectHandler([main = &m](QObject* sender) { main->NewObject(sender); });
        // Palette buttons of inert commands are off.
        for (QWidget* pane : {curtain->o2DView(), curtain->o3DView(), curtain->oImportView()})
            for (QAbstractButton* button : pane->findChildren<QAbstractButton*>())
                if (platform::tag(button) != ANTransparentCurtain::kInertTag)
                    button->setEnabled(!inertcommands::isInert(platform::tag(button)));
    }
    LinkStageKeys();
    if (m.m_mStaticLightsObj)
        m.m_mStaticLightsObj->SetDrawingGLViewPtr(m.m_mDocObj);
    Ran(QStringLiteral("DocumentController"));
}

void GVMain::LaunchSteps::InstallStageViewFactory()
{
    GVGLView::setUndoManagerSource([] { return ANUndo::sharedUndoManager(); });
    // The player's stage opens dropped documents as File > Open would.
    GVGLView::setOpenFileHandler(
        [self = QPointer<GVMain>(&m)](const QString& path) { return self && self->application(nullptr, path); });
    // Its stage views are made here, in the stage window's layer.
    GVGLManager::setStageViewFactory([main = &m](GVGLManager* doc, bool extra, QWidget* parent) -> GVGLView* {
        GVGLView* view = extra ? GVGLView::initMultipleWithFrame(QRect(), parent, doc) : new GVGLView(main, doc, parent);
        view->setMStaticLightsObj(main->m_mStaticLightsObj);
        view->setMBackgroundObj(main->m_oBackgroundObj);
        // Back from full screen, the stage window is where the user works
        // (and holds the menus), even if it was hidden meanwhile.
        QObject::connect(view, &GVGLView::fullScreenChanged, main, [main](bool fullScreen) {
            if (!fullScreen && main->m_oStageWindow && !main->workingViewIsFullScreen())
                main->BringStageWindowToFront();
        });
        QObject::connect(view, &GVGLView::fullScreenCloseRequested, main,
                         [main, view] { main->FullScreenCloseRequested(view); });
        return view;
    });
}

void GVMain::LaunchSteps::MakeObjectFactory()
{
    Owned& owned = *m.mOwned;
    if (!m.m_mDocObj || platform::isPlayer() || owned.objectFactory)
        return;
    owned.objectFactory = std::make_unique<GVObjectFactory>(m.m_oSpritesObj);
    owned.objectFactory->setDocObj(m.m_mDocObj);
    m.m_mDocObj->setMObjectFactory(owned.objectFactory.get());
    // A dropped document opens as File > Open would.
    GVObjectFactory::MediaServices services = owned.objectFactory->mediaServices();
    services.openFile = [main = &m](const QString& path) { return main->application(nullptr, path); };
    owned.objectFactory->setMediaServices(std::move(services));
}

// What the stage keys do here. The timeline's show-selected-only switch,
// its score view's own keys and play-head moves join as the timeline
// window is built.
void GVMain::LaunchSteps::LinkStageKeys()
{
    if (!m.m_mDocObj)
        return;
    GVMain* main = &m;
    const auto onWorkingView = [main](void (GVGLView::*command)()) {
        return [main, command] {
            if (GVGLView* view = main->workingView())
                (view->*command)();
        };
    };
    GVGLManager::StageKeyLinks keys;
    keys.cameraSetView = [main](int index) {
        if (GVGLView* view = main->workingView())
            view->CameraSetView(index);
    };
    keys.cameraToggleOrthogonal = onWorkingView(&GVGLView::CameraToggleOrthogonal);
    keys.setSelector = [main](int tool) { main->SetSelector(tool); };
    keys.toggleGrid = [main] { main->ToggleGrid(nullptr); };
    keys.choosePolygonMode = [main] { main->ChoosePolygonMode(nullptr); };
    keys.choose4Views = [main] { main->Choose4Views(nullptr); };
    keys.chooseShowCameraIcon = [main] { main->ChooseShowCameraIcon(nullptr); };
    keys.deselectAllSprites = [main] {
        if (main->m_oSpritesObj)
            main->m_oSpritesObj->SelectSprite(nullptr, false);
    };
    keys.hasCurrentSprite = [] { return gSpritesSelectedSprite != nullptr; };
    keys.workingViewIsFullScreen = [main] { return main->workingViewIsFullScreen(); };
    keys.goWindowedScreen = onWorkingView(&GVGLView::GoWindowedScreen);
    keys.goFullScreen = onWorkingView(&GVGLView::GoFullScreen);
    m.m_mDocObj->setStageKeyLinks(std::move(keys));
}

// The controller's variables, then the backdrop colour.
void GVMain::LaunchSteps::ApplyVariables()
{
    m.InitVariables();
    Ran(QStringLiteral("InitVariables"));
    const platform::Value& backColor = platform::dictGet(prefs(), QStringLiteral("backStageColor"));
    if (backColor.isString() && m.m_oBackStageViewInSplit)
        m.m_oBackStageViewInSplit->SetFillColor(AnimoraAdditions::RGBAColorFromString(backColor.toString()));
}

// The windows tell what the preferences changed; then four views and the
// grouped window, as they were left.
void GVMain::LaunchSteps::RestoreLayouts()
{
    platform::NotificationCenter::defaultCenter().postNotificationName(ANNotificationNames::PreferencesChanged);
    Ran(ANNotificationNames::PreferencesChanged);
    const platform::Dict& p = prefs();
    if (platform::dictGet(p, ANKeys::stageWindow4Views).boolValue()) {
        if (!m.m_m4ViewsDicts.empty() && m.m_m4ViewsDicts[0].isDict() && m.renderingView())
            m.renderingView()->SetCamerasDict(m.m_m4ViewsDicts[0].toDict());
        m.Choose4Views(nullptr);
    }
    // The grouped window keeps the window's frame.
    if (platform::dictGet(p, ANKeys::stageWindowOneWindow).boolValue() && m.m_oStageWindow) {
        const QRect frame = m.m_oStageWindow->geometry();
        keepStageWindowFrame = true;
        m.ChooseOneWindow(nullptr);
        keepStageWindowFrame = false;
        m.m_oStageWindow->setGeometry(frame);
    }
    // A view that waited for a grouped window that did not take it in goes
    // into the stage window.
    if (GVGLView* main = m.renderingView(); main && !main->parentWidget())
        m.putStageIntoStageWindow(main, platform::toSize(StageSize()));
    Ran(QStringLiteral("Layouts"));
}

// The split views, the windows' sizes and states, the remote's use.
void GVMain::LaunchSteps::RestoreSplitViews()
{
    platform::Dict& p = prefs();
    m.SetSplitViews();
    if (!player()) {
        if (m.m_mInspectorObj)
            m.m_mInspectorObj->SetInspectorDetachedWindowsPrefs();
        m.SetInspectorStageSize();
        if (m.m_oSpritesObj)
            m.m_oSpritesObj->SetSpriteRulerUnits(platform::dictGet(p, ANKeys::genSpritesRulerUnits).intValue());
        RestoreCurveEditor();
        RestoreMediaBrowser();
    }
    if (m.m_mDocObj)
        m.m_mDocObj->SetDefaultWindowsOpenStatus(p);
    m.SetUseRemoteControl(platform::dictGet(p, QStringLiteral("genUseRemoteControl")).boolValue());
    Ran(QStringLiteral("SplitViews"));
}

// The curve editor's colours and list width. Saving the preferences gives
// them back, with whether the window is open (it reopens with the next
// document).
void GVMain::LaunchSteps::RestoreCurveEditor()
{
    GVBeziers* beziers = m.m_mBeziersObj;
    if (!beziers)
        return;
    const platform::Dict& p = prefs();
    beziers->SetBezierColorsForAnySpriteArray(platform::dictGet(p, QStringLiteral("gBezierAnySpriteColors")).toData());
    beziers->SetBezierColorsForSpriteLighArray(
        platform::dictGet(p, QStringLiteral("gBezierSpriteLightColors")).toData());
    beziers->SetDrawer(platform::dictGet(p, QStringLiteral("beziersLeftSplitViewWidth")).floatValue());
    const auto colour = [&p](const char* key) {
        const platform::Value& v = platform::dictGet(p, QString::fromLatin1(key));
        return v.isString() ? AnimoraAdditions::RGBAColorFromString(v.toString()) : QColor();
    };
    beziers->SetBackgroundColor(colour("beziersBackgroundColor"));
    beziers->SetSmallGridColor(colour("beziersSmallGridColor"));
    beziers->SetBigGridColor(colour("beziersBigGridColor"));
    if (!m.m_oPrefObj)
        return;
    QPointer<GVBeziers> kept(beziers);
    m.m_oPrefObj->addStateGatherer([kept](platform::Dict& d) {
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

// The media browser takes its folder, grid height and movie volume, and
// gives them back when the preferences are saved.
void GVMain::LaunchSteps::RestoreMediaBrowser()
{
    ANBrowser* browser = m.m_mInspectorObj ? m.m_mInspectorObj->oBrowserObj() : nullptr;
    if (!browser)
        return;
    browser->InitVariables(prefs());
    if (!m.m_oPrefObj)
        return;
    QPointer<ANBrowser> kept(browser);
    m.m_oPrefObj->addStateGatherer([kept](platform::Dict& d) {
        if (!kept)
            return;
        d[QStringLiteral("browserScanFolder")] = kept->mCurrScanFolder();
        d[QStringLiteral("browserTopSplitViewHeight")] = double(kept->TopSplitViewHeight());
        d[QStringLiteral("browserMovieViewVolume")] = double(kept->mMovieViewVolume());
    });
}

bool GVMain::LaunchSteps::CheckVersion()
{
    if (!m.CheckMacOSXVersion()) {
        Ran(QStringLiteral("VersionRefused"));
        return false;
    }
    Ran(QStringLiteral("CheckQtVersion"));
    return true;
}

// The launch ends; then the document asked for before it ended opens, or a
// new one (the player: the one its settings name).
void GVMain::LaunchSteps::OpenFirstDocument()
{
    if (!player() && m.m_mInspectorObj)
        m.m_mInspectorObj->CollectsParameterSliders();
    if (m.m_oStageWindow)
        m.m_oStageWindow->show();

    gLaunchFinished = true;
    Ran(QStringLiteral("LaunchFinished"));
    const QString pending = m.m_gFileToOpenAfterApplicationFinishedLaunching;
    m.m_gFileToOpenAfterApplicationFinishedLaunching.clear();
    if (player()) {
        OpenPlayerDocument(pending);
        return;
    }
    // A refused document leaves the window as a close does: no title of a
    // document, New and Open at hand.
    if (pending.isEmpty())
        m.FileNew(nullptr);
    else if (!m.application(nullptr, pending) && !m.m_isDocumentOpen)
        m.ShowEmptyStage();
    TracePart(QStringLiteral("first document"));
}

// The player's settings, when it carries them, choose the file.
void GVMain::LaunchSteps::OpenPlayerDocument(const QString& pending)
{
    gPlayerFullScreen = false;
    const QString settingsPath = platform::playerSettingsPath();
    std::optional<platform::Value> settings;
    if (!settingsPath.isEmpty())
        settings = platform::plist::readFile(settingsPath);
    if (!settings || !settings->isDict()) {
        if (!pending.isEmpty())
            m.application(nullptr, pending);
        return;
    }
    m.ApplyPlayerSettings(settings->toDict(), platform::playedResourcesPath(), platform::playedApplicationFolder());
}
