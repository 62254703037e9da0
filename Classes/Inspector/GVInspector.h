// The inspector palette controller: edits every value of the selection
// and shows the stage, background and antialias settings.
//
// The palette (a tool window, or a pane of the grouped window) has a row
// of nine tab buttons over nine pages; a tab can be detached into a
// palette window of its own and goes back when that window closes. Each
// page is an object of its own that owns its controls, their refresh and
// the choosers they send (GVInspector*Page, the channel rows, the surfaces
// tab); the inspector keeps the palette, the tabs, the selection and the
// refresh that runs through the pages, and answers the names every other
// part calls it by. Every numeric control writes through SetValueToSprite.
#pragma once

#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Inspector/GVInspectorTabView.h"
#include "Classes/Objects/GVGLObject.h"
#include "Platform/Value.h"

#include <QObject>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QSizeF>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class AN2DTextEditor;
class ANBrowser;
class ANSpriteLibrary;
class ANBackground;
class ANColorPanel;
class ANDocumentHost;
class ANKeyFrameButton;
class ANLightColorWell;
class ANParameterControl;
class ANSlider;
class ANUndo;
class GVPaletteWindow;
class GVSprite;
class GVStaticLights;
class GVTreeNode;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class QWidget;

// What one write of the inspector reads besides the value: the selection,
// the lock preferences, the modifiers and the timeline's units.
struct GVInspectorWriteContext {
    GVSprite* primary = nullptr;
    std::vector<GVSprite*> selected;
    bool shift = false;
    bool seconds = false;
    bool lockX = false;
    bool lockY = false;
    bool lockZ = false;
    bool lockCamera = false;
    bool lockPathControlPoints = false;
};

// The palette's header: the current sprite's name, its bar picture and
// its kind's picture (a fixed title over the tabs without a sprite).
struct GVInspectorHeader {
    QLabel* name = nullptr;
    QLabel* spriteIcon = nullptr;
    QLabel* castIcon = nullptr;
};

// Orderings the inspector sorts with, each answering -1, 0 or 1: two
// controls by their tags, ascending; two sprites by their current values of
// a parameter (-1 when b's is greater, 1 when a's is).
int CompareControlsByTag(const ANParameterControl* a, const ANParameterControl* b);
int CompareSpritesByParameterValue(const GVSprite* a, const GVSprite* b, int parameter);

namespace inspectorwrite {
// Seconds as whole frames, without losing a frame to the float rounding of
// a value that was itself a whole number of frames.
int WholeFramesOfSeconds(float seconds);
} // namespace inspectorwrite

class GVInspector : public QObject, public ANInspectorSink {
    Q_OBJECT
public:
    static constexpr int kInspectorTabCount = 9;
    // The narrowest the palette is made: it is as wide as its pages ask for
    // (PaletteWidth) when that is more.
    static constexpr int kInspectorPaletteWidth = 252;

    explicit GVInspector(ANDocumentHost* mainObj = nullptr, QObject* parent = nullptr);
    ~GVInspector() override;

    ANDocumentHost* mMainObj() const { return m_mMainObj; }

    // The fixed-lights controller whose panel the lights tab hosts: made
    // with the inspector (none in the player).
    GVStaticLights* oStaticLightsObj() const;
    // The text editor of the text objects, made on first use; none in the
    // player.
    AN2DTextEditor* o2DTextEditor();

    // ---- the media tabs (GVInspectorMediaPages.cpp): the file browser and
    // the sprite library, made with the palette (none in the player).
    ANBrowser* oBrowserObj() const;
    class GVInspectorMediaPages* mediaPages() const { return mMediaPages.get(); }

    // ---- launch
    void InitVariables(const platform::Dict& prefs);
    void SetLockSizeIcons(const platform::Dict& prefs);
    void CollectsParameterSliders();
    // Detaches the tabs saved in the preferences (index 0 is not restored).
    void SetInspectorDetachedWindowsPrefs();
    void SetInspectorDetachedWindowsPrefs(const platform::Array& indexes);
    // Indexes of the tabs shown as detached windows; nothing when none.
    std::optional<platform::Array> GetInspectorDetachedWindowsPrefs() const;

    // ---- the stage tab (GVInspectorStagePage.cpp): stage size, TV safe
    // area, background, antialias, volume and media animation
    bool GetAntialiasCheck() const;
    void SetAntialiasCheck(bool on) override;
    void EnableAntialiasPopUpMenuItems(int maxSamples);
    void SetAntialiasPopUp(int samples);
    void ChooseAntialiasOn(QObject* sender = nullptr);
    void ChooseAntialiasPopUp(int samples);
    void EnableAntialiasCheckAndPopUp(bool enabled) override;
    void SetMasterVolumeSlider(float volume);
    void ChooseMasterVolume(float volume);
    void SetAnimateMediaCheck(bool on);
    void ChooseAnimateMediaOn(bool on);
    void SetStageWidthField(float width);
    void SetStageHeightField(float height);
    void SetStageTVAreaFields(const QSizeF& size) override;
    void SetShowTVSafeArea(bool show) override;
    void SetBackgroundImageField(const QString& path) override;
    void SetStageBackgroundOutlets(ANBackground* background) override;
    void SetAnimationDurationField(float frames) override;
    void ChooseBackgroundSizePopUp(const QString& title);
    void ChooseShowStageTVSafeArea(bool show);
    void ChooseBackgroundColorPopUp(int mode);
    void ChooseBackgroundColor(class ANColorWell* well);
    void ChooseBackgroundColorAngle(int degrees);
    void ChooseBackgroundImagePopUp(int fillMode);
    void ChooseOpenBackgroundOptionsWindow();
    class GVInspectorStagePage* stagePage() const { return mStagePage.get(); }

    // ---- sprite fields
    // Puts the current sprite's name into the name field, except on the
    // tabs without one.
    void UpdateSpriteNameAfterRenameSprite() override;
    QString spriteNameField() const { return mSpriteNameField; }
    void SetTimingField(int code, float to) override;
    void UpdateTimingFields() override;
    // 0 counts frames, 1 seconds.
    void SetMeasurementUnits(int units) override;
    void ActiveParameterOutlets_UpdateToCurrentTime() override;
    void ActiveParameterOutlets_UpdateValues() override;
    void ActiveParameterOutlets_UpdateDynamicValues();
    void ActiveKeyFrameIndicators_UpdateState();
    void ActiveParameterOutlets_SetEnabled(bool flag);
    void AllParameterOutlets_Disable();
    void ActiveKeyFrameIndicators_SetStateToOff();
    void AllKeyFrameIndicators_SetStateToOff();
    void SetCurrentValueToParameterOutletWithTag(int tag) override;
    void EnableOutlets() override;
    void EnabledScriptOutlets(GVSprite* sprite) override;
    // The indicator shows the current sprite's keys: lit when it has one on
    // the channel at the play head.
    bool IsKeyFrameOnNow(int channel) const override;
    void SetPositionsSpriteLinkOutlets(GVSprite* sprite) override;
    int CurrentSpriteKind() const { return mCurrentSpriteKind; }

    // ---- path node controls (8000-8011), by tag; other tags do nothing
    void SetEnablePathSlider(int id, bool to) override;
    void SetPointSlider(int id, float to) override;
    void SetSelectedNodeNumber(const QString& label) override;

    // ---- key frames: adds or removes keys on the selected sprites by
    // the modifiers (Control+Option+Command all, Option+Command the axis,
    // Option the key at the play head, else adds).
    void AddKeyFrame(int tag, Qt::KeyboardModifiers modifiers) override;

    // ---- link choosers, the camera, light and counter panes and the
    // position link (GVInspectorLinksPage.cpp)
    void ChooseSpriteLightColor(ANLightColorWell* well);
    void ChooseSpriteLightKind(int kind);
    void ChooseLightOnStage(QObject* sender = nullptr);
    void PutSpriteHierarchyFromItem(GVTreeNode* item, class QMenu* menu, int linkTag, bool filterAncestors);
    void ChooseLinkSpriteCamera(QAbstractButton* sender);
    void ChooseLinkSpriteLight(QAbstractButton* sender);
    void ChooseLinkSpritePositions(QAbstractButton* sender);
    void ChooseLinkSpriteCounter(QAbstractButton* sender);
    void SetLinkCameraEyeToSpriteFromPopUp(GVSprite* target);
    void SetLinkCameraTargetToSpriteFromPopUp(GVSprite* target);
    void SetLinkLightSourceToSpriteFromPopUp(GVSprite* target);
    void SetLinkLightTargetToSpriteFromPopUp(GVSprite* target);
    void SetLinkPositionsToSpriteFromPopUp(GVSprite* target);
    void SetLinkCounterToSpriteFromPopUp(GVSprite* target);
    void ChooseUnlinkSpriteCamera(int tag);
    void ChooseUnlinkSpriteLight(int tag);
    void ChooseUnlinkSpritePositions();
    void ChooseUnlinkSpriteCounter();
    void ChooseCameraBorderColor(const QColor& color);
    void ChooseCameraOrtho(bool on);
    void ChooseCameraDepth(bool on);
    void ChooseCameraClearDepthBuffer(bool on);
    void ChooseLookAhead(int side);
    void ChooseLinkedSpriteLoopMode(int mode);
    void Choose2DCounterParameterPopUp(int source);
    void SetCameraSpriteLinkOutlets(GVSprite* sprite, int field) override;
    void SetLightSpriteLinkOutlets(GVSprite* sprite, int field) override;
    void SetCounterParameterSpriteLinkOutlets(GVSprite* sprite) override;
    void SetCameraDistanceField(float value);
    void SetCameraViewport(const QRectF& viewport) override;
    void SetOutletCameraViewPointCurrentValue();
    class GVInspectorLinksPage* linksPage() const { return mLinksPage.get(); }

    // ---- alignment, path and scrolling-text choosers, size locks and
    // show-point buttons (GVInspectorGeometryPage.cpp)
    // The rendering switches of the geometry page, each one undo step on
    // the selection; draw-as-last and the filter kind change nothing.
    void ChooseDepth(bool on);
    void ChooseSmoothSurface(bool on);
    void ChooseShowInternalFaces(bool on);
    void ChooseReceiveLights(bool on);
    void ChooseWireFrame(bool on);
    void ChooseInvertNormals(bool on);
    void ChooseMirror(bool on);
    void ChooseDrawAsLast(bool on);
    void ChooseFilterKindPopUp(int kind);
    void ChooseAlignPositions(int tag);
    void ChooseAlignAnchors(int tag);
    void ChooseClose3DPath(bool close);
    void ChoosePathProfile(int kind);
    void ChooseScrollingTextDirectionPopUp(int direction);
    void ChooseLockSize(int tag);
    void ChooseToggleShowPoints(int tag);
    bool showAnchorPoint() const override;
    bool showCenterPoint() const override;
    class GVInspectorGeometryPage* geometryPage() const { return mGeometryPage.get(); }

    // ---- script tab (GVInspectorScriptPage.cpp)
    void EnableScriptEventOutlets();
    void EnableScriptActionOutlets();
    void SetScriptSpriteToGoSpriteLinkOutlets(GVSprite* sprite) override;
    void ChooseScriptEvent(QObject* sender);
    void ChooseScriptAction(QObject* sender);
    void ChooseScriptCheckBox(QAbstractButton* box);
    void ChooseLinkSpriteScriptToGo(QAbstractButton* sender);
    void SetLinkScriptToSpriteFromPopUp(GVSprite* target);
    void ChooseUnlinkSpriteScriptToGo(QAbstractButton* sender);
    void ChooseAnimationFileToPlay();
    class GVInspectorScriptPage* scriptPage() const { return mScriptPage.get(); }

    // ---- chart pane (GVInspectorChartPage.cpp)
    void ChooseChartObjectPopUp(int kind);
    void ChooseChartLabelsOn(int tag, bool on);
    // Shows the chart data window, or closes it when it is shown.
    void ChooseChartEditData(QObject* sender = nullptr);
    class GVInspectorChartPage* chartPage() const { return mChartPage.get(); }

    // ---- the write path
    // Reads the sender's tag and value (an ANSlider, or a stage field).
    void SetValueToSprite(QObject* sender);
    // Writes `value` of `tag` under a context; `row` is the sender's face.
    void WriteValue(const GVInspectorWriteContext& context, int tag, float value, int row = 0);
    GVInspectorWriteContext WriteContext(Qt::KeyboardModifiers modifiers) const;

    // ---- selection and services the controls use
    GVSprite* currentSprite() const;
    std::vector<GVSprite*> selectedSprites() const;
    std::vector<GVSprite*> selectedSpritesWithDescendants() const;
    ANUndo* undo() const;
    // The slider's gesture lets go of sprites that are about to go.
    void SpritesWillGo(const std::unordered_set<const GVSprite*>* sprites) override;
    // The channel rows (with the control of each channel 0-75), the timing
    // rows and the group buttons (GVInspectorChannelRows.cpp).
    class GVInspectorChannelRows* channelRows() const { return mChannelRows.get(); }

    // ---- tabs
    int SelectedTabViewTag() const { return mSelectedTab; }
    // Clamps to the pages.
    void SelectTabViewWithTag(int tab);
    void SelectTabViewItemWithIdentifier(const QString& identifier);
    // A press on a tab button: with Command detaches it.
    void ChooseTabView(int tab, Qt::KeyboardModifiers modifiers);
    void PutTabViewInAWindow(int tab);
    // A detached tab's window asks to close: its page goes back.
    bool windowShouldClose(GVPaletteWindow* window);
    GVPaletteWindow* DetachedWindow(int tab) const;
    void SetObjectTabView(int kind);
    void SetSpriteAreaInfo();
    QImage CreateParametersIcon(const QImage& image) const;

    // ---- window
    // Shows the palette; with a sender a visible palette is closed.
    void OpenInspectorWindow(QObject* sender = nullptr) override;
    void CloseInspectorWindow() override;
    void CloseInspectorAllWindows();
    bool isWindowVisible() const override;
    // The palette, or (grouped layout) the pane's content; null in the
    // player.
    QWidget* inspectorWindow() const { return mInspectorWindow.get(); }
    // The width of the palette, of a detached tab's window and of the
    // grouped window's inspector pane: what the widest page asks for, so
    // that every caption reads whole there, and never below
    // kInspectorPaletteWidth.
    int PaletteWidth() const { return mPaletteWidth; }
    QWidget* inspectorContent() const { return mContent; }
    QButtonGroup* tabSelectorBtn() const { return mTabSelector; }
    GVInspectorTabView* inspectorTabView() const { return mTabView; }
    QStackedWidget* tabGeometricView() const { return mTabGeometricView; }
    // The object tab's pages, one per cast kind, named by the kind.
    QStackedWidget* tabObjectView() const { return mTabObjectView; }
    // The header: the current sprite's name, its bar picture and its
    // kind's picture.
    QLabel* inspectorSpriteName() const { return mHeader.name; }
    QLabel* inspectorSpriteIcon() const { return mHeader.spriteIcon; }
    QLabel* inspectorCastIcon() const { return mHeader.castIcon; }
    // The grouped layout moves the content into its pane and back.
    void MoveContentInto(QWidget* pane);
    void MoveContentBackToWindow();
    // The palette stops being key or main: a half-typed value is
    // committed.
    void windowDidResignKey();
    void windowDidResignMain();

    // ---- the surfaces tab (GVInspectorSurfaces.cpp)
    std::vector<int> SelectedSurfaceRows() const override;
    void ReloadSurfacesList() override;
    void SelectSurfacesListRows(const std::vector<int>& rows) override;
    void SetCubeImageFieldIndex(int face, const QImage& image) override;
    void SetCubeMovieFieldIndex(int face, const QImage& image) override;
    // The wells of a face's row; null without a current sprite or row.
    class ANTextureWell* GetOutletImageFieldForFace(int face) const;
    class ANTextureWell* GetOutletMovieFieldForFace(int face) const;
    void SelectImageField(int face);
    void SelectMovieField(int face);
    // Opens the texture options window when a row is selected.
    void DoubleClickSurfaceListRow();
    // The faces whose rows are selected, ascending.
    std::vector<int> mSurfacesSelectedIndexes() const { return SelectedSurfaceRows(); }
    class GVInspectorSurfaces* surfaces() const { return mSurfaces.get(); }

    // ---- the path page and the text page's buttons
    // (GVInspectorPathTextPage.cpp)
    void ChooseImportSVGPath();
    void ChooseZeroOutControlPointPath(int which, Qt::KeyboardModifiers modifiers);
    void ChooseSelectNextPrevNode(int step);
    void ChooseAlignText(int tag);
    void ChooseTextForeColor(const QColor& color);
    void ChooseEdit2DText();
    class GVInspectorPathTextPage* pathTextPage() const { return mPathTextPage.get(); }

private:
    void BuildWindow();

    ANDocumentHost* m_mMainObj = nullptr;
    // The fixed-lights tab (it goes after the palette).
    std::unique_ptr<class GVInspectorLightsTab> mLightsTab;
    std::unique_ptr<AN2DTextEditor> m_o2DTextEditor;
    QString mSpriteNameField;
    int mSelectedTab = 0;

    // ---- refresh state
    int mCurrentSpriteKind = -1;

    // ---- window and controls (none in the player)
    std::unique_ptr<QWidget> mInspectorWindow;
    // The tab buttons and header over the scroll area of the pages; the
    // grouped layout moves it into its pane.
    QWidget* mPalette = nullptr;
    // The pages, inside the scroll area.
    QWidget* mContent = nullptr;
    int mPaletteWidth = kInspectorPaletteWidth;
    std::unique_ptr<ANColorPanel> mColorPanel;
    QButtonGroup* mTabSelector = nullptr;
    GVInspectorTabView* mTabView = nullptr;
    QStackedWidget* mTabGeometricView = nullptr;
    QStackedWidget* mTabObjectView = nullptr;
    GVInspectorHeader mHeader;
    std::array<QPointer<GVPaletteWindow>, kInspectorTabCount> mTabDetachedWindows;
    std::map<QString, QRect> mDetachedFrames;
    // The surfaces tab (made with the window).
    std::unique_ptr<class GVInspectorSurfaces> mSurfaces;
    // The pages (made with the inspector, before its window).
    std::unique_ptr<class GVInspectorScriptPage> mScriptPage;
    std::unique_ptr<class GVInspectorStagePage> mStagePage;
    std::unique_ptr<class GVInspectorLinksPage> mLinksPage;
    std::unique_ptr<class GVInspectorGeometryPage> mGeometryPage;
    std::unique_ptr<class GVInspectorPathTextPage> mPathTextPage;
    std::unique_ptr<class GVInspectorChartPage> mChartPage;
    std::unique_ptr<class GVInspectorChannelRows> mChannelRows;
    // After the window: they go first and take their pages with them.
    std::unique_ptr<class GVInspectorMediaPages> mMediaPages;
};
