// The application controller: one per process. It creates and owns the
// controllers of every other subsystem, runs the launch and quit
// sequences, takes the first look at every input event, builds and
// validates the menus and the stage window's toolbar, switches the window
// layouts, and hands the controllers out through its accessors.
//
// The implementation is split by concern: GVMain.cpp (accessors, event
// routing), GVMainLaunch.cpp (launch, quit, version check, player
// settings), GVMainLaunchSteps.cpp (the launch's named steps),
// GVMainMenus.cpp (menus, validation, player pruning, the toolbar's
// delegate), GVMainLayouts.cpp (grouped and four-views layouts, split
// sizes, full screen, stage window events), GVMainFile.cpp (new, open,
// close, save, save as, the change test, media copies, document paths,
// window title) and GVMainDocument.cpp (metadata, sprite files,
// media-folder purge, export panels). Concerns that stand apart are
// objects it owns, their commands forwarded under the names other code
// calls: the routing of keys to commands (GVMainKeyRouting), the input
// devices (GVMainInputDevices), the web-player file and its host
// (GVMainWebPlayer), recent documents and panel folders
// (GVMainRecentDocuments), the stage window's toolbar (GVMainToolbar),
// Make Player (GVMainMakePlayer), the support page (GVMainSupportPage) and
// the export's host (GVMainExport).
//
// The controller can be made without any window (tests make bare ones and
// hand in the controllers they need); the windows come with the launch.
#pragma once

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/ANOpenResult.h"
#include "Classes/ExportMovie/ANExportAnimation.h"
#include "Classes/Inspector/ANTexturesOptions.h"
#include "Classes/Inspector/GVBeziers.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Shell/ANRemoteControl.h"
#include "Classes/Shell/GVMainInputDevices.h"
#include "Classes/Shell/GVMainKeyRouting.h"
#include "Classes/Shell/GVMainMakePlayer.h"
#include "Classes/Shell/GVMainToolbar.h"
#include "Classes/Shell/GVMainRecentDocuments.h"
#include "Classes/Shell/GVMainSupportPage.h"
#include "Classes/Shell/GVMainWebPlayer.h"
#include "Classes/Stage/GVStaticLights.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/Value.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

struct ANExportPanelContext;

namespace platform {
class UndoManager;
}

class ANApp;
class ANHiddenPointer;
class GVMain;
class AN4ViewsSplitView;
class ANBackStageView;
class ANBackground;
class ANPurgeMediaFolder;
class ANSplitView;
class ANStageAndSpritesSplitView;
class GVGLView;
class ANStageSplitView;
class ANTexturesOptions;
class ANTransparentCurtain;
class ANUndo;
class ANUtilities;
class GVBeziers;
class GVGLManager;
class GVInspector;
class GVPreferences;
class GVSprites;
class GVStageWindow;
class GVStaticLights;
class GVUtilities;
class QAbstractButton;
class QAction;
class QButtonGroup;
class QCheckBox;
class QDialog;
class QLineEdit;
class QEvent;
class QKeyEvent;
class GVObjectFactory;
class AN2DTextEditor;
class ANTextEditorTextView;
class GVGLObject;
class GVTreeNode;
class QMenu;
class QTimer;
class QMenuBar;
class QMouseEvent;
class QOpenGLContext;
class QSurfaceFormat;
class QTextEdit;
class GVMainGridWindow;
class QToolBar;
class QWidget;
class QWidgetAction;

// The application controller of the process, for code that has no other
// way to reach it (C callbacks, objects made from documents).
extern GVMain* gMainObj;
// False from the start of the launch until its very end.
extern bool gLaunchFinished;
// The most samples the stage's multisampling may use (the stage view
// declares gAntialiasOn and gAntialiasSamples; the stage cursor is in
// StageCursor.h).
extern int gAntialiasMaxSamples;
// Player settings ("PlayerDict.plist") are in force, and their full-screen
// request.
extern bool gPlayerSettingsOn;
extern bool gPlayerFullScreen;

// The remote control's delegate, too: its buttons come here.
class GVMain : public QObject, public ANDocumentHost, public ANMenuTags, public ANRemoteControlDelegate {
    Q_OBJECT
public:
    // The menu tags (ANMenuTags) are members, as GVMain::kTagPaste.
    // The inspector pane's width in the preferences that stands for "open
    // at its full width" (inspectorPaneWidth()): their default, and what
    // earlier versions stored for an open pane.
    static constexpr float kInspectorPaneWidth = 252.0f;

    GVMain();
    ~GVMain() override;

    // ---- accessors
    GVGLManager* mDocObj() const override { return m_mDocObj; }
    void setMDocObj(GVGLManager* o) { m_mDocObj = o; }
    void ForgetDocumentController(GVGLManager* doc) override
    {
        if (m_mDocObj == doc)
            m_mDocObj = nullptr;
    }
    GVSprites* oSpritesObj() const override { return m_oSpritesObj; }
    void setOSpritesObj(GVSprites* o) { m_oSpritesObj = o; }
    GVInspector* mInspectorObj() const override { return m_mInspectorObj; }
    void setMInspectorObj(GVInspector* o) { m_mInspectorObj = o; }
    GVBeziers* mBeziersObj() const override { return m_mBeziersObj; }
    void setMBeziersObj(GVBeziers* o) { m_mBeziersObj = o; }
    ANTexturesOptions* mTexturesOptionsObj() const override { return m_mTexturesOptionsObj; }
    void setMTexturesOptionsObj(ANTexturesOptions* o) { m_mTexturesOptionsObj = o; }
    GVStaticLights* mStaticLightsObj() const override { return m_mStaticLightsObj; }
    void setMStaticLightsObj(GVStaticLights* o) { m_mStaticLightsObj = o; }
    ANBackground* oBackgroundObj() const override { return m_oBackgroundObj; }
    void setOBackgroundObj(ANBackground* o) { m_oBackgroundObj = o; }
    ANUndo* mANUndoObj() const override { return m_mANUndoObj; }
    void setMANUndoObj(ANUndo* o) { m_mANUndoObj = o; }
    GVUtilities* mGVUtilObj() const override { return m_mGVUtilObj; }
    void setMGVUtilObj(GVUtilities* o) { m_mGVUtilObj = o; }
    ANUtilities* mANUtilObj() const override { return m_mANUtilObj; }
    void setMANUtilObj(ANUtilities* o) { m_mANUtilObj = o; }
    GVPreferences* oPrefObj() const override { return m_oPrefObj; }
    void setOPrefObj(GVPreferences* o) { m_oPrefObj = o; }
    GVStageWindow* oStageWindow() const { return m_oStageWindow; }
    void setOStageWindow(GVStageWindow* w) { m_oStageWindow = w; }
    ANTransparentCurtain* oTransparentCurtainObj() const { return m_oTransparentCurtainObj; }
    void setOTransparentCurtainObj(ANTransparentCurtain* o) { m_oTransparentCurtainObj = o; }
    ANSplitView* oSplitViewSprites() const { return m_oSplitViewSprites; }
    void setOSplitViewSprites(ANSplitView* v) { m_oSplitViewSprites = v; }
    ANStageSplitView* oSplitViewMain() const { return m_oSplitViewMain; }
    ANStageAndSpritesSplitView* oSplitViewStageSprites() const { return m_oSplitViewStageSprites; }
    ANBackStageView* oBackStageViewInSplit() const { return m_oBackStageViewInSplit; }
    QWidget* oInspectorViewInSplit() const { return m_oInspectorViewInSplit; }
    QWidget* oSpritesSplitViewInSplit() const { return m_oSpritesSplitViewInSplit; }
    AN4ViewsSplitView* fourViewsMainSplit() const { return m_fourViewsMainSplit; }
    AN4ViewsSplitView* fourViewsTopSplit() const { return m_fourViewsTopSplit; }
    AN4ViewsSplitView* fourViewsBottomSplit() const { return m_fourViewsBottomSplit; }
    QWidget* fourViewsView(int index) const; // 0..3 = A..D
    QWidget* fourViewsWindow() const { return m_fourViewsWindow; }
    QWidget* fourViewsViewA() const { return m_fourViewsViews[0]; }
    QWidget* fourViewsViewB() const { return m_fourViewsViews[1]; }
    QWidget* fourViewsViewC() const { return m_fourViewsViews[2]; }
    QWidget* fourViewsViewD() const { return m_fourViewsViews[3]; }
    // The stage window's toolbar (GVMainToolbar) and its item views (made
    // with the toolbar at launch; null before, and always in the player).
    GVMainToolbar& stageToolbar() const { return *mToolbar; }
    QToolBar* toolbarCons() const { return mToolbar->toolbarCons(); }
    QWidget* toolBarView() const { return mToolbar->toolBarView(); }
    QWidget* toolBarAnimationControlsView() const { return mToolbar->toolBarAnimationControlsView(); }
    QAbstractButton* toolBarBtnArrow() const { return mToolbar->toolBarBtnArrow(); }
    QAbstractButton* toolBarBtnPen() const { return mToolbar->toolBarBtnPen(); }
    QAbstractButton* toolBarBtnZoom() const { return mToolbar->toolBarBtnZoom(); }
    QAbstractButton* toolBarBtnViews1() const { return mToolbar->toolBarBtnViews1(); }
    QAbstractButton* toolBarBtnViews4() const { return mToolbar->toolBarBtnViews4(); }
    QAbstractButton* toolBarBtnStageUnique() const { return mToolbar->toolBarBtnStageUnique(); }
    QAbstractButton* toolBarBtnStageGrouped() const { return mToolbar->toolBarBtnStageGrouped(); }
    QAbstractButton* toolBarBtnInspector() const { return mToolbar->toolBarBtnInspector(); }

    // The open document's metadata (kept by the document controller when
    // there is one).
    const platform::Dict& UserMetadataDict() const;
    QString DocumentFile() const override { return m_pathDocumentFile; }
    bool isDocumentOpen() const override { return m_isDocumentOpen; }
    bool isDocumentSaved() const { return m_isDocumentSaved; }
    bool isTempFile() const { return m_isTempFile; }
    QString gFileToOpenAfterApplicationFinishedLaunching() const { return m_gFileToOpenAfterApplicationFinishedLaunching; }
    const platform::Array& Get4ViewsDicts() const { return m_m4ViewsDicts; }
    void Set4ViewsDicts(const platform::Array& dicts) override { m_m4ViewsDicts = dicts; }
    QSizeF mOldStageWinGroupedSize() const { return m_mOldStageWinGroupedSize; }

    int mVRAMbytes() const { return m_mVRAMbytes; }
    void setMVRAMbytes(int v) { m_mVRAMbytes = v; }
    int mSelector() const override { return m_mSelector; }
    void setMSelector(int v) override { m_mSelector = v; }
    bool mPassEvent() const { return m_mPassEvent; }
    void setMPassEvent(bool v) { m_mPassEvent = v; }
    bool mAnimateMediaOn() const override { return m_mAnimateMediaOn; }
    void setMAnimateMediaOn(bool v) override { m_mAnimateMediaOn = v; }

    int mSystemVersionLong() const { return m_mSystemVersionLong; }
    QString mSystemVersion() const { return m_mSystemVersion; }
    QString mSystemBuild() const { return m_mSystemBuild; }

    // The main stage view and the view that receives tools and commands.
    // The stage views belong to the document controller, which keeps them
    // in four slots (0 = the main view, 1-3 = the extra views of the
    // four-views layout); none exist before it does.
    GVGLView* renderingView() const;
    GVGLView* workingView() const;
    // A drag holds the mouse in a stage view, the score or an inspector
    // slider (keys then wait for its release: GVMainKeyRouting).
    bool dragInProgress() const;
    ANStageView* stageViewSlot(int slot) const override;
    GVGLView* stageView(int slot) const;
    bool workingViewIsFullScreen() const;

    // ---- life cycle: the launch runs these steps in this order
    // A host embedding the player code starts the controller here: the
    // launch steps in order, no document named. The host is not kept.
    static std::unique_ptr<GVMain> initFromPlugin(QObject* host);
    void awakeFromNib();
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    void applicationDidBecomeActive();
    // True: terminate now; false: the quit is cancelled.
    bool applicationShouldTerminate();
    void applicationWillTerminate();
    // The names of the launch steps run so far, in order.
    const QStringList& launchSteps() const;
    void InitVariables();
    // The Qt runtime against the version this program was built with;
    // false after the alert (the application is then told to quit).
    bool CheckQtVersion(const QString& runtimeVersion);
    // The launch's system check: the running Qt against the one this
    // program was built with (CheckQtVersion with the runtime's version).
    bool CheckMacOSXVersion();
    // ---- the remote control and the 3D mouse (GVMainInputDevices): the
    // commands under their names here, the devices and their state there.
    GVMainInputDevices& inputDevices() const { return *mInputDevices; }
    void RemoteControlButtonEvent(int index, bool pressed) override
    {
        mInputDevices->RemoteControlButtonEvent(index, pressed);
    }
    void SetUseRemoteControl(bool use) { mInputDevices->SetUseRemoteControl(use); }
    void ChooseUseRemoteControl(QObject* sender = nullptr);
    void InitRemoteControlTimer(int direction) { mInputDevices->InitRemoteControlTimer(direction); }
    void ReleaseRemoteControlTimer() { mInputDevices->ReleaseRemoteControlTimer(); }
    void LoopForward() { mInputDevices->LoopForward(); }
    void LoopRewind() { mInputDevices->LoopRewind(); }
    void InitNavigator() { mInputDevices->InitNavigator(); }
    void ReleaseNavigator() { mInputDevices->ReleaseNavigator(); }
    unsigned short fConnexionClientID() const { return mInputDevices->fConnexionClientID(); }
    using ConnexionDeviceState = GVMainInputDevices::ConnexionDeviceState;
    void ConnexionMessageHandler(const ConnexionDeviceState& state) { mInputDevices->ConnexionMessageHandler(state); }
    static int GetAntialiasMax();
    // Opens and plays the show the player's settings name, hiding the mouse
    // cursor over it when they ask for it (ANHiddenPointer); says which show
    // it cannot find.
    void ApplyPlayerSettings(const platform::Dict& playerDict, const QString& resourcesFolder,
                             const QString& applicationFolder);
    const ANHiddenPointer& hiddenPointer() const { return *mHiddenPointer; }
    // A made player's settings ("PlayerDict.plist" of its folder); nothing
    // when the folder is none or its settings cannot be read.
    static std::optional<platform::Dict> MadePlayerSettings(const QString& folder);
    // A made player handed to the running player (a drop): the show it
    // names opens, full screen when its settings ask, and plays. The
    // player's own preferences stay.
    bool PlayMadePlayer(const QString& folder, const platform::Dict& settings);
    // The player's file to open at launch from its settings, empty when none.
    static QString PlayerFileToOpen(const platform::Dict& playerDict, const QString& resourcesFolder,
                                    const QString& applicationFolder);
    // The same when the file is there; otherwise empty, with the alert
    // (title and message) that names the show the player cannot find, or
    // says that it names none.
    static QString PlayerShowToOpen(const platform::Dict& playerDict, const QString& resourcesFolder,
                                    const QString& applicationFolder, QString* title, QString* message);

    // Whether the work folder may be deleted (no other editor holds it).
    void setWorkFolderOwned(bool owned) { mWorkFolderOwned = owned; }
    bool workFolderOwned() const { return mWorkFolderOwned; }
    // Deletes what the work folder holds, keeping the single-instance lock.
    void DeleteWorkFolder();

    // ---- event routing: decides mPassEvent for an input event. receiver
    // is where the platform would deliver it. Keys go by the rule of the
    // key routing (GVMainKeyRouting).
    void sendEvent(QObject* receiver, QEvent* event);
    // The same without a receiver: a click then counts as inside the
    // palette by its screen position alone.
    void sendEvent(QEvent* event) { sendEvent(nullptr, event); }

    // ---- menus
    QMenuBar* mainMenu() const;
    // The menu item with a tag, or null.
    QAction* menuItemWithTag(int tag) const;
    // A menu item with a tag, a key equivalent and its command (none: the
    // item has no owner yet); the command runs when the item validates.
    QAction* addMenuItem(QMenu* menu, const QString& title, int tag, const QString& key,
                         std::function<void()> action);
    // Enables, titles and checks one item; true when it is enabled.
    bool validateMenuItem(QAction* item);
    // Validates every item of a menu (called as it opens).
    void validateMenu(QMenu* menu);
    // Player: whether the item goes from the menus; may retitle it.
    bool RemoveMenuItemFromProjector(QAction* item);
    // Player: prunes the menus and adds the View menu.
    void PruneMenusForPlayer();
    // The modifier flags validation reads (the live keyboard unless set).
    void setModifierFlagsQuery(std::function<unsigned()> query) { mModifierFlags = std::move(query); }
    unsigned currentModifierFlags() const override;

    // ---- the toolbar's delegate: each answers only for toolbarCons (empty
    // or null for any other toolbar).
    static int CompareViewsByFrameX(QWidget* a, QWidget* b) { return GVMainToolbar::CompareViewsByFrameX(a, b); }
    QStringList toolbarDefaultItemIdentifiers(QToolBar* toolbar) const;
    QStringList toolbarAllowedItemIdentifiers(QToolBar* toolbar) const;
    // The item for an identifier, labelled with it and holding its view;
    // null when no view matches.
    QAction* toolbar(QToolBar* toolbar, const QString& itemForItemIdentifier, bool willBeInsertedIntoToolbar);
    bool validateToolbarItem(QObject*) const { return true; }

    // The one undo manager every window shares (none in the player).
    platform::UndoManager* windowWillReturnUndoManager(QWidget* window) const;

    // ---- new objects: the Objects menu and the palette buttons
    // The object of the sender's tag; when one comes back its sprite is
    // selected alone and the tool becomes the arrow (the pen for a path).
    void NewObject(QObject* sender);
    void NewObjectOfTag(int tag);
    // Whether the palette of that toolbar tag holds an object that can be
    // made (a palette of only inert commands stays off).
    bool PaneHasObjectToMake(int paneTag) const;
    GVObjectFactory* mObjectFactory() const;

    // ---- layouts
    void Choose4Views(QObject* sender = nullptr) override;
    void ChooseOneWindow(QObject* sender = nullptr);
    void SetSplitViews();
    void ToggleInspectorSplitView();
    // The grouped window's inspector pane at its widest: as wide as the
    // inspector's palette.
    int inspectorPaneWidth() const;
    float stage4ViewsSplitViewWidthFactor() const;
    float stage4ViewsSplitViewHeightFactor() const;
    void SetNextWorkingView(int step) override;
    platform::Array Collect4ViewsDicts() override;
    // An extra stage view in a window of its own; closing the window (or
    // the document) removes the view from the document's list.
    void NewExtraGLView(QObject* sender = nullptr);
    std::vector<QWidget*> extraStageWindows() const;
    void CloseExtraStageWindows();
    // The working view's camera back to its preset; with Option, every
    // view's.
    void ResetCamera(QObject* sender = nullptr);
    // The support page (GVMainSupportPage).
    GVMainSupportPage& supportPage() { return mSupportPage; }
    void GoToAnimoraSupportPage(QObject* sender = nullptr) { Q_UNUSED(sender); mSupportPage.GoToAnimoraSupportPage(); }
    void OpenStageWindowOnly(QObject* sender = nullptr);
    void OpenStageWindow(QObject* sender = nullptr);
    QRect gStageFrame() const;
    void SetInspectorStageSize() override;
    void FollowStageSize() override;
    void FullScreenOrNormalSize(QObject* sender = nullptr);
    void SetViewSizeForPlayer(QObject* sender);
    // The document's stage size, through the document controller.
    QSizeF documentStageSize() const;
    // The stage window's close and resize answers.
    bool windowShouldClose(QWidget* window);
    // The window manager asked to close a stage view shown full screen.
    void FullScreenCloseRequested(GVGLView* view);
    // A player whose settings open its show full screen keeps it there:
    // neither Escape nor the Full Screen command take it out.
    static bool PlayerHeldFullScreen();
    void windowDidResize(QWidget* window, bool shiftDrag);
    QSize windowWillResize(QWidget* window, const QSize& toSize) const;

    // ---- commands served here or forwarded
    void AskQuit(QObject* sender = nullptr);
    void OpenPreferencesWindow(QObject* sender = nullptr);
    void OpenAboutWindow(QObject* sender = nullptr);
    void OpenInspectorWindow(QObject* sender = nullptr);
    void OpenBezierWindow(QObject* sender = nullptr);
    void OpenTexturesOptionsWindow(QObject* sender = nullptr);
    void undo(QObject* sender = nullptr);
    void redo(QObject* sender = nullptr);
    void customize(QObject* sender = nullptr) { Q_UNUSED(sender); mToolbar->customize(); }
    // The stage tool: 0 the arrow, 3 the pen, 5 the zoom. The pen starts
    // with the stage cursor at 0; the zoom chosen twice within a double
    // click resets every view's camera.
    void SetSelector(int tool);

    // ---- the stage commands (GVMainStageCommands.cpp)
    // The toolbar's tool buttons: the tool of the sender's chosen button
    // (its tag); nothing while an export runs.
    void ChooseMouseSelector(QObject* sender = nullptr);
    // With Command the grid window; otherwise the working view's grid on or
    // off, and with Option every view takes the working view's state.
    void ToggleGrid(QObject* sender = nullptr);
    // Filled or wireframe in the working view (with Option in every view).
    void ChoosePolygonMode(QObject* sender = nullptr);
    void ChooseShowCameraIcon(QObject* sender = nullptr);
    void ChooseAllowInteractivity(QObject* sender = nullptr);
    // The working view's preset view of the sender's tag (kTagCameraFirst
    // the front view).
    void SetStageView(QObject* sender);
    // The grid window over the preferences' "gridDict" (a beep without
    // one); its buttons end it with their tag, OK (1) storing the controls
    // and rebuilding the views' grids.
    void OpenGridWindow();
    void ApplyGrid(QObject* sender);
    GVMainGridWindow* gridWindow();
    // The OpenGL report (GVMainOpenGLInfo.cpp). Full: the whole text, lines
    // ending with a carriage return; otherwise only the values kept
    // (mVRAMbytes, gAntialiasMaxSamples, gMaxTextureUnits) are refreshed
    // and the text is null.
    QString GetOpenGLInfo(bool full);
    static QString PrintFormatInfo(const QSurfaceFormat& format);
    static QString PrintContextInfo(QOpenGLContext* context);
    // Shows the full report in its window, in front.
    void GetOpenGLParameters(QObject* sender = nullptr);
    QDialog* openGLParametersWindow();
    QTextEdit* openGLParametersTextView();
    // The picture "tendinatest" in a borderless, see-through window on top
    // of everything, beside the sender's enclosing view; the window shown.
    QWidget* OpenTransparentPopUpWindow(QObject* sender);

    // Four methods that do nothing.
    void DownloadCallBackStart(const platform::Dict&) {}
    void DownloadCallBackProgress(const platform::Dict&) {}
    void showhide(QObject*) {}
    // Makes no morphing text: answers null.
    QObject* New3DTextMorphing(QObject* sender = nullptr) { Q_UNUSED(sender); return nullptr; }
    // ---- the text windows (GVMainText.cpp)
    // The 3D text dialog: a new text (null) or the 3D text cast to edit.
    // Answers the new item; null after Cancel and after an edit.
    GVTreeNode* New3DText(GVGLObject* sender = nullptr) override;
    // Its buttons (1 OK): the tag the run ends with, or -1 when the dialog
    // stays open after an alert.
    int Apply3DText(int tag);
    QDialog* text3DWindow();
    ANTextEditorTextView* text3DTextView();
    // The text editor on a counter cast.
    void Edit2DCounter(GVGLObject* sender) override;
    // The inspector's text editor (none in the player).
    AN2DTextEditor* textEditor() const;
    // The text of the web-player panel's feedback field.
    QString newsTrailerFeedbackWebPage() const { return mWebPlayer->newsTrailerFeedbackWebPage(); }

    // ---- the web-player file and its host (GVMainWebPlayer): the commands
    // and outlets under their names here, the work there.
    GVMainWebPlayer& webPlayer() const { return *mWebPlayer; }
    void SaveWebpluginFile(QObject* sender = nullptr) { Q_UNUSED(sender); mWebPlayer->SaveWebpluginFile(); }
    void ANWSetProportionalStage(QObject* sender) { mWebPlayer->ANWSetProportionalStage(sender); }
    QWidget* oAnwAccessoryView() { return mWebPlayer->oAnwAccessoryView(); }
    QLineEdit* oAnwStageWidthField() { return mWebPlayer->oAnwStageWidthField(); }
    QLineEdit* oAnwStageHeightField() { return mWebPlayer->oAnwStageHeightField(); }
    QCheckBox* oAnwStageProportional() { return mWebPlayer->oAnwStageProportional(); }
    int TestMovie(const QString& path) const { return mWebPlayer->TestMovie(path); }
    void PlayStopMovieFromPlugin() { mWebPlayer->PlayStopMovieFromPlugin(); }
    bool WebPluginOpenZippedURL(const QString& url, std::function<void(const platform::Dict&)> callBack)
    {
        return mWebPlayer->WebPluginOpenZippedURL(url, std::move(callBack));
    }
    bool WebPluginOpenAnmDict(const platform::Dict& dict, const QString& url)
    {
        return mWebPlayer->WebPluginOpenAnmDict(dict, url);
    }
    void DownloadCallBackEnd(const platform::Dict& end) { mWebPlayer->DownloadCallBackEnd(end); }
    int AskUser(const QString& title, const QString& message, const QStringList& buttons) override;

    // ---- document commands (GVMainFile.cpp). While a document's tree is
    // being built they do nothing (and answer false).
    bool documentLoading() const;
    // Documents from outside (command line, another editor instance):
    // deferred until the launch has finished.
    bool application(QObject* application, const QString& openFile);
    // Opens a document file, or the data file of an "anmp" package folder.
    // A file that cannot be opened is reported with its alert.
    virtual bool ApplicationOpenFile(const QString& path, bool fullScreen, bool isURL);
    // A file that cannot be opened is reported with its alert (OpenAlerts).
    virtual void FileNew(QObject* sender = nullptr);
    void FileOpen(QObject* sender = nullptr);
    // The open action of a script object: an existing "anm"/"anmx" file,
    // relative paths taken from the document folder. Unsaved changes are
    // asked about first; a failed open goes back to the previous document.
    bool OpenFileFromSpriteScript(const QString& path);
    // Closes the current document; false when the user cancels.
    virtual bool FileClose();
    void SaveFile(QObject* sender = nullptr);
    void SaveFileAs(QObject* sender = nullptr);
    bool SaveTheFile();
    bool SaveTheFileAs();
    // The document differs from its file: something to undo, or the file
    // holds other values than it would write (compared byte for byte
    // first, then, for a file laid out by another writer, value for
    // value), or the file cannot be read.
    bool IsDocumentChanged() const;
    // Whether the file's bytes are exactly these.
    static bool SameBytesAsFile(const QByteArray& data, const QString& path);
    bool CheckDocumentHasToBeSaved(bool* saved);
    // Copies the media the document uses from the media folder into a new
    // folder (made here; it must not exist yet).
    bool CopyMediaFilesFrom(const QString& from, const QString& to);
    // The same, listing in missing the names the document refers to that
    // the source folder lacks; when the new folder cannot be made, reason
    // says why.
    bool CopyMediaFilesFrom(const QString& from, const QString& to, QStringList* missing,
                            QString* reason = nullptr);
    QString DocumentFileName() const;
    // The document state under the fields' own names.
    QString pathDocumentFile() const;
    const platform::Dict& mMetadataDict() const;
    QString DocumentFolder() const override;
    QString MediaFolder() const;
    // Empty and absolute paths unchanged; others inside the media folder.
    QString GetAbsolutePathName(const QString& path) const;
    // "AnimationData.xml" inside a folder with the extension "anmp".
    static bool IsPackageDocumentPath(const QString& path);
    bool IsPackageDocument() const { return IsPackageDocumentPath(m_pathDocumentFile); }
    // The untitled document's folder and file in the work folder.
    static QString UntitledFolderPath();
    static QString UntitledFilePath();
    // The document state the file commands keep (no document, untitled,
    // named).
    void SetDocumentState(const QString& path, bool open, bool saved, bool tempFile);
    // The stage window's title for a document file, or "Stage - Untitled".
    // In the player, the show's name alone (PlayerShowName).
    void SetStageWindowTitle(const QString& path);
    void SetStageWindowTitleUntitled();
    // The name a player shows for a show file: the file's base name, or the
    // made player's own name for the show embedded in it.
    static QString PlayerShowName(const QString& path);
    // After a close: the stage window stays, empty and titled "Stage".
    void ShowEmptyStage();
    // Recent documents (File > Open Recent) and where panels start.
    GVMainRecentDocuments& recentDocuments() const { return *mRecentDocuments; }

    // Another start of the editor asked for these documents (none: it only
    // wants the running editor in front).
    void OpenRequestedByAnotherInstance(const QStringList& paths);
    // Shows the stage window (unless the stage is full screen) and brings
    // it to the front with the keyboard.
    void BringStageWindowToFront();

    // ---- Make Player (GVMainMakePlayer): the command and the accessory's
    // outlets. oPlayerEmbedAnimation's checked id is 1 to embed the current
    // animation, 0 to use the first animation file.
    GVMainMakePlayer& makePlayer() const { return *mMakePlayer; }
    void MakePlayer(QObject* sender = nullptr) { Q_UNUSED(sender); mMakePlayer->MakePlayer(); }
    void PickFirstAnimationForMakePlayer(QObject* sender = nullptr)
    {
        Q_UNUSED(sender);
        mMakePlayer->PickFirstAnimationForMakePlayer();
    }
    QWidget* oPlayerMakeAccessoryView() { return mMakePlayer->oPlayerMakeAccessoryView(); }
    QButtonGroup* oPlayerEmbedAnimation() { return mMakePlayer->oPlayerEmbedAnimation(); }
    QLineEdit* oPlayerFirstAnimationPath() { return mMakePlayer->oPlayerFirstAnimationPath(); }
    QCheckBox* oPlayerFullScreen() { return mMakePlayer->oPlayerFullScreen(); }
    QCheckBox* oPlayerHideMouseCursor() { return mMakePlayer->oPlayerHideMouseCursor(); }

    // ---- other document commands (GVMainDocument.cpp)
    void OpenMetadataWindow(QObject* sender = nullptr);
    void ApplyMetadata(QObject* sender);
    void FillMetadataWindowWith(const platform::Dict& metadata);
    platform::Dict GetMetadataFromWindow();
    void SetMetadataToCurrentFile(const platform::Dict& metadata);
    // No dictionary: the document has no user metadata.
    void SetMetadataToCurrentFile(std::nullptr_t);
    QDialog* metadataWindow();
    // The field of a metadata key ("authors", "title", ...), or null.
    QLineEdit* metadataField(const QString& key);
    static const QStringList& MetadataKeys();
    // The metadata window's fields, one per key.
    QLineEdit* metadataAuthors();
    QLineEdit* metadataCompany();
    QLineEdit* metadataCity();
    QLineEdit* metadataState();
    QLineEdit* metadataCountry();
    QLineEdit* metadataContacts();
    QLineEdit* metadataPhone();
    QLineEdit* metadataEmail();
    QLineEdit* metadataURL();
    QLineEdit* metadataTitle();
    QLineEdit* metadataAlbum();
    QLineEdit* metadataArtist();
    QLineEdit* metadataComposer();
    QLineEdit* metadataGenre();
    QLineEdit* metadataYear();
    QLineEdit* metadataDescription();
    QLineEdit* metadataComments();
    QLineEdit* metadataKeywords();
    QLineEdit* metadataCopyright();
    QLineEdit* metadataRights();
    void SaveSprite(QObject* sender = nullptr);
    // When a document closes, the media of sprites on the clipboard are
    // copied into the temporary copy folder and the clipboard's archive
    // points at the copies, so a later paste still finds them
    // (GVMainPasteboard.cpp).
    void CheckPasterboard();
    // Deletes from the copy folder the files named like the given paths.
    void RemoveCastFilesNotInPasteboardFromTempCopyFolder(const QStringList& paths);
    static QString TempCopyFolder();
    QCheckBox* saveSpriteAccessory();
    // The insert/delete frames window (GVMainFrames.cpp): tags
    // kTagInsertFrames and kTagDeleteFrames. Apply answers the tag the window ends
    // with, or -1 when it stays open after an alert.
    void InsertDeleteFramesOpen(int tag);
    // Play or stop (kTagPlay); kTagPlayFromStart plays from frame 0
    // (GVMainFrames.cpp).
    void PlayStop(int senderTag);
    void PlayStop(QObject* sender);
    // kTagNextKeyFrame: the score's next keyframe, kTagPreviousKeyFrame:
    // its previous one.
    void GoToKeyFrame(int senderTag);
    void GoToKeyFrame(QObject* sender);
    // The Animation menu's keys at the play head: kTagKeyAllParameters to
    // kTagKeySize name groups of channels, kTagKeyChannelFirst + k channel
    // k, each set to its present value.
    void ChooseSetKeyFrame(int tag);
    int InsertDeleteFramesApply(int tag);
    QDialog* insertFramesWindow();
    QLineEdit* insertFramesField() const;
    int insertFramesFieldTag() const;
    QCheckBox* insertFramesChangeDuration() const;
    QCheckBox* insertFramesSelectedSpritesOnly() const;
    void PurgeMediaFolder(QObject* sender = nullptr);
    ANPurgeMediaFolder* mPurgeMediaFolderObj();
    // Export the animation into a file (pictures: a stem) chosen in the
    // export save panel, whose accessory view shows the last settings.
    void ExportPicture(QObject* sender = nullptr);
    void ExportMovie(QObject* sender = nullptr);
    // Runs an export with chosen settings; false when it could not start
    // (the alert was shown and everything is as it was). A movie that
    // cannot be written is found while the export prepares: it ends then,
    // with the alert, before any frame is drawn.
    bool RunExport(const ExportSettings& settings);
    // The export running or ending, null when none.
    ANExportAnimation* exportAnimation() const;
    // Where exports show their frames and progress (null: nowhere).
    void setExportMonitor(ANExportMonitorSink* monitor);
    // What the export panels read of the document and the preferences.
    ANExportPanelContext ExportPanelContext();
    // The background movie's file, start and volume, whose sound an
    // exported movie carries; nothing when the background has no movie
    // with sound or its volume is below 1.
    std::optional<ANExportBackgroundSound> GetBackgroundSoundtrack() const;
    // Gives the background what it needs of the program around the model:
    // media kinds, the end time, the master volume, the export flag,
    // play-back and its options window.
    void InstallBackgroundServices(ANBackground* background);

    // ---- what routing and the stage window hand to the neighbours: keys
    // to the document controller, the play-head commands to the timeline,
    // a click outside the object palette to the palette; the one place
    // they are called from.
    virtual void SendKeyDownToDocument(QKeyEvent* event);
    virtual void SendKeyUpToDocument(QKeyEvent* event);
    virtual void SpritesGoToTheEnd();
    virtual void SpritesGoToTheBeginning();
    virtual void CloseTransparentCurtain(QObject* receiver, QMouseEvent* event);

    // ---- what the document model asks of the application (ANDocumentHost)
    void HideStageWindow() override;
    void ShowStageWindow() override;
    void RedisplayStageWindows() override;
    void SystemBeep() override;
    void AlertUser(const QString& title, const QString& message) override;
    void ShowPlayedToTheEnd() override;

signals:
    // A launch step ran (its name).
    void launchStepRan(const QString& step);

private:
    friend class GVStageWindow;
    // The launch's steps, what they ran and their timing
    // (GVMainLaunchSteps.h).
    struct LaunchSteps;
    std::unique_ptr<LaunchSteps> mLaunch;

    void createStageWindow();
    void createLayoutViews();
    void createMenus();
    // The Animation menu's keys at the play head, and the Sprite menu of
    // the timeline's commands (placed before the given top item).
    void createSetKeyFrameMenu(QMenu* animation);
    void createSpriteMenu(QMenuBar* bar, QAction* before);
    void retitleUndoItems();
    // Given a size, the stage is laid out and takes it before it is shown:
    // a GL view then makes its framebuffers once, at the size it keeps.
    void putStageIntoStageWindow(QWidget* stage, QSize shownAt = QSize());
    QWidget* currentStage() const;
    void parkInFourViewsWindow(QWidget* widget);
    // The timeline window's outline and score go into the grouped window's
    // timeline pane, its transport and zoom bar below the panes; and back.
    void moveTimelineIntoGroupedWindow();
    void moveTimelineBackToItsWindow();
    void ApplyFourViewsFactors(float widthFactor, float heightFactor);

    // Owned or borrowed controllers.
    GVGLManager* m_mDocObj = nullptr;
    GVSprites* m_oSpritesObj = nullptr;
    GVInspector* m_mInspectorObj = nullptr;
    GVBeziers* m_mBeziersObj = nullptr;
    ANTexturesOptions* m_mTexturesOptionsObj = nullptr;
    GVStaticLights* m_mStaticLightsObj = nullptr;
    ANBackground* m_oBackgroundObj = nullptr;
    ANUndo* m_mANUndoObj = nullptr;
    GVUtilities* m_mGVUtilObj = nullptr;
    ANUtilities* m_mANUtilObj = nullptr;
    GVPreferences* m_oPrefObj = nullptr;
    ANTransparentCurtain* m_oTransparentCurtainObj = nullptr;

    // What the launch creates is owned here (the accessors above also take
    // controllers a test hands in, which stay the test's).
    struct Owned;
    std::unique_ptr<Owned> mOwned;

    // Windows and layout views (Qt parent ownership below the windows).
    GVStageWindow* m_oStageWindow = nullptr;
    ANStageSplitView* m_oSplitViewMain = nullptr;
    ANStageAndSpritesSplitView* m_oSplitViewStageSprites = nullptr;
    ANSplitView* m_oSplitViewSprites = nullptr;
    ANBackStageView* m_oBackStageViewInSplit = nullptr;
    QWidget* m_oInspectorViewInSplit = nullptr;
    QWidget* m_oSpritesSplitViewInSplit = nullptr;
    QWidget* m_fourViewsWindow = nullptr;
    AN4ViewsSplitView* m_fourViewsMainSplit = nullptr;
    AN4ViewsSplitView* m_fourViewsTopSplit = nullptr;
    AN4ViewsSplitView* m_fourViewsBottomSplit = nullptr;
    QWidget* m_fourViewsViews[4]{};

    // The stage window's toolbar.
    std::unique_ptr<GVMainToolbar> mToolbar;

    // Document state.
    QString m_gFileToOpenAfterApplicationFinishedLaunching;
    platform::Dict m_mMetadataDict;
    QString m_pathDocumentFile;
    bool m_isDocumentOpen = false;
    bool m_isDocumentSaved = false;
    bool m_isTempFile = false;
    // A Save As of the untitled document wrote it to the work folder, then
    // failed to move it out: the edits are in no file the user has, though
    // the history and the work-folder copy no longer tell.
    bool mChangesLostBySave = false;

    int m_mSystemVersionLong = 0;
    QString m_mSystemVersion;
    QString m_mSystemBuild;
    QSizeF m_mOldStageWinGroupedSize{-1, -1};
    platform::Array m_m4ViewsDicts;
    int m_mVRAMbytes = 0;
    bool m_mPassEvent = true;
    bool m_mAnimateMediaOn = true;
    int m_mSelector = 0;

    // Document commands (their windows are in Owned).
    void InitPurgeMediaFolder();
    ANPurgeMediaFolder* m_mPurgeMediaFolderObj = nullptr; // a child of this object

    // The text windows.
    void InitTextEditors(const platform::Dict& prefs);
    bool mWorkFolderOwned = true;
    std::function<unsigned()> mModifierFlags;
    // Keys on their way to commands.
    std::unique_ptr<GVMainKeyRouting> mKeys;
    // The remote control and the 3D mouse.
    std::unique_ptr<GVMainInputDevices> mInputDevices;
    // The web-player file and its host.
    std::unique_ptr<GVMainWebPlayer> mWebPlayer;
    std::unique_ptr<GVMainRecentDocuments> mRecentDocuments;
    std::unique_ptr<GVMainMakePlayer> mMakePlayer;
    // The pointer a made player hides over its show ("hideMouseCursor").
    std::unique_ptr<ANHiddenPointer> mHiddenPointer;
    GVMainSupportPage mSupportPage;
};
