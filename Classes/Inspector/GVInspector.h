// The inspector palette controller: edits every value of the selection
// and shows the stage, background and antialias settings.
//
// The palette (a tool window, or a pane of the grouped window) has a row
// of nine tab buttons over nine pages; a tab can be detached into a
// palette window of its own and goes back when that window closes. The
// 76 channel controls of the geometry and object pages are found by
// channel in the parameter control table; every numeric control writes
// through SetValueToSprite.
#pragma once

#include "Classes/Document/ANInspectorSink.h"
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

class GVInspector : public QObject, public ANInspectorSink {
    Q_OBJECT
public:
    // Tabs on which the sprite name field is not shown (they show a fixed
    // title): stage, fixed lights, sprite library, file browser.
    static constexpr int kTabsWithoutNameField[] = {0, 5, 7, 8};
    static constexpr int kInspectorTabCount = 9;
    static constexpr int kInspectorPaletteWidth = 252;
    // Channel groups of the nine key-frame group buttons: first channel and
    // group code.
    static constexpr std::array<std::pair<int, int>, 9> kKeyFrameGroups{
        {{0, 7103}, {3, 7104}, {6, 7105}, {9, 7106}, {12, 7107}, {17, 7108}, {20, 7109}, {25, 7110}, {28, 7111}}};

    explicit GVInspector(ANDocumentHost* mainObj = nullptr, QObject* parent = nullptr);
    ~GVInspector() override;

    ANDocumentHost* mMainObj() const { return m_mMainObj; }

    // The fixed-lights controller whose panel the lights tab hosts: made
    // here (none in the player); the application controller may hand in
    // another.
    GVStaticLights* oStaticLightsObj() const { return m_oStaticLightsObj; }
    void setOStaticLightsObj(GVStaticLights* lights);
    // The text editor of the text objects, made on first use; none in the
    // player.
    AN2DTextEditor* o2DTextEditor();

    // ---- the media tabs (GVInspectorMedia.cpp): the file browser and the
    // sprite library, made with the palette (none in the player).
    ANBrowser* oBrowserObj() const { return mBrowser.get(); }
    ANSpriteLibrary* oSpriteLibraryObj() const { return mSpriteLibrary.get(); }

    // ---- launch
    void InitVariables(const platform::Dict& prefs);
    void SetLockSizeIcons(const platform::Dict& prefs);
    void CollectsParameterSliders();
    // Detaches the tabs saved in the preferences (index 0 is not restored).
    void SetInspectorDetachedWindowsPrefs();
    void SetInspectorDetachedWindowsPrefs(const platform::Array& indexes);
    // Indexes of the tabs shown as detached windows; nothing when none.
    std::optional<platform::Array> GetInspectorDetachedWindowsPrefs() const;

    // ---- antialias and volume controls
    bool GetAntialiasCheck() const { return mAntialiasCheck; }
    // The box and the switch; the pop-up follows (GVInspectorStage.cpp).
    void SetAntialiasCheck(bool on);
    // Items above the maximum are disabled; below 2 antialiasing goes off.
    void EnableAntialiasPopUpMenuItems(int maxSamples);
    int antialiasMaxItem() const { return mAntialiasMaxItem; }
    void SetAntialiasPopUp(int samples);
    int antialiasPopUp() const { return mAntialiasPopUp; }
    // The check box's state becomes the antialias switch, and every stage
    // view of the document takes a pixel format for it.
    void ChooseAntialiasOn(QObject* sender = nullptr);
    // A new sample count is stored (preference "antialiasSamples") and
    // applied; the count in use changes nothing.
    void ChooseAntialiasPopUp(int samples);
    // Also the master volume every sound object plays at.
    void SetMasterVolumeSlider(float volume);
    float masterVolumeSlider() const { return mMasterVolume; }
    void SetAnimateMediaCheck(bool on);
    bool animateMediaCheck() const { return mAnimateMediaCheck; }

    // ---- stage fields
    void SetStageWidthField(float width);
    void SetStageHeightField(float height);
    QSizeF stageSizeFields() const { return mStageSize; }
    // Whole numbers are shown.
    void SetStageTVAreaFields(const QSizeF& size) override;
    QSizeF stageTVAreaFields() const { return mTVAreaSize; }
    void SetShowTVSafeArea(bool show) override;
    bool showTVSafeArea() const { return mShowTVSafeArea; }
    // The background's map picture; empty clears the field.
    void SetBackgroundImageField(const QString& path) override;
    QString backgroundImageField() const { return mBackgroundImageField; }
    void SetStageBackgroundOutlets(ANBackground* background) override;

    // ---- sprite fields
    // Puts the current sprite's name into the name field, except on the
    // tabs without one.
    void UpdateSpriteNameAfterRenameSprite() override;
    QString spriteNameField() const { return mSpriteNameField; }
    void SetTimingField(int code, float to) override;
    void UpdateTimingFields() override;
    void SetAnimationDurationField(float frames) override;
    float animationDurationField() const { return mAnimationDurationField; }
    ANSlider* animationDurationSlider() const { return mAnimationDurationSlider; }
    // 0 counts frames, 1 seconds.
    void SetMeasurementUnits(int units) override;
    int measurementUnits() const { return mMeasurementUnits; }
    bool IsCountingInSeconds() const { return mMeasurementUnits == 1; }
    void ActiveParameterOutlets_UpdateToCurrentTime() override;
    void ActiveParameterOutlets_UpdateValues();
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
    int gMarkerFallsWithinSprite() const { return m_gMarkerFallsWithinSprite; }

    // ---- path node controls (8000-8011), by tag; other tags do nothing
    void SetEnablePathSlider(int id, bool to) override;
    void SetPointSlider(int id, float to) override;
    void SetSelectedNodeNumber(const QString& label) override;
    ANSlider* PathControl(int id) const;

    // ---- key frames: adds or removes keys on the selected sprites by
    // the modifiers (Control+Option+Command all, Option+Command the axis,
    // Option the key at the play head, else adds).
    void AddKeyFrame(int tag, Qt::KeyboardModifiers modifiers);
    static QPixmap KeyFrameImage(bool on);

    // ---- light choosers
    // A light colour well's colour goes to its four channels (x 100) of
    // every selected light. A drag in the colour dialog is one step: the
    // snapshot is taken at its first change, the step registered when the
    // button comes up.
    void ChooseSpriteLightColor(ANLightColorWell* well);
    // The new kind, then the spot angle that follows it: two steps.
    void ChooseSpriteLightKind(int kind);
    class QComboBox* lightSpriteKindPopUp() const { return mLightKindPopUp; }
    ANLightColorWell* LightWell(int index) const { return index >= 0 && index < 3 ? mLightWells[size_t(index)] : nullptr; }

    // ---- camera, light, position and counter choosers
    // (GVInspectorChoosers.cpp). Link tags: 7011 camera eye, 7012 camera
    // target, 5002 light source, 5003 light target, 1120 position, 64
    // counter source.
    // Adds the node and its subtree (a node without a sprite hides its
    // subtree); with filtering an item is disabled when any selected
    // sprite following it would close a cycle.
    void PutSpriteHierarchyFromItem(GVTreeNode* item, class QMenu* menu, int linkTag, bool filterAncestors);
    // The "ContextSprites" menu of a link button, or null when the guard
    // of that link fails.
    std::unique_ptr<class QMenu> SpriteLinkMenu(int linkTag);
    // The link buttons: the sprite menu pops up under the button.
    void ChooseLinkSpriteCamera(QAbstractButton* sender);
    void ChooseLinkSpriteLight(QAbstractButton* sender);
    void ChooseLinkSpritePositions(QAbstractButton* sender);
    void ChooseLinkSpriteCounter(QAbstractButton* sender);
    // A sprite chosen in a link menu.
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
    // Link displays; codes outside their ranges do nothing.
    void SetCameraSpriteLinkOutlets(GVSprite* sprite, int field);
    void SetLightSpriteLinkOutlets(GVSprite* sprite, int field);
    void SetCounterParameterSpriteLinkOutlets(GVSprite* sprite) override;
    void SetCameraDistanceField(float value);
    void SetCameraViewport(const QRectF& viewport);
    // The chooser controls, by link tag (7011, 7012, 5002, 5003, 1120, 64).
    QAbstractButton* LinkButton(int linkTag) const;
    QAbstractButton* UnlinkButton(int linkTag) const;
    QLineEdit* LinkedSpriteName(int linkTag) const;
    QAbstractButton* cameraOrtho() const { return mCameraOrtho; }
    QAbstractButton* cameraDepth() const { return mCameraDepth; }
    QAbstractButton* cameraClearDepthBuffer() const { return mCameraClearDepthBuffer; }
    QLabel* cameraDistanceZoomLabel() const { return mCameraDistanceZoomLabel; }
    // 7001 distance, 7002-7005 viewport, 7006 border; null otherwise.
    ANSlider* CameraFixedSlider(int code) const;
    class QComboBox* counter2DParameterPopUp() const { return mCounterParameterPopUp; }
    class QComboBox* oLookAhead() const { return mLookAheadPopUp; }
    class QComboBox* oLinkedSpriteLoopModePopUp() const { return mLoopModePopUp; }

    // ---- alignment, path, text and rendering switches
    // (GVInspectorGeometry.cpp).
    // Alignment tags: 4 x axis + mode (0 low, 1 centre, 2 high, 3
    // distribute, positions only).
    void ChooseAlignPositions(int tag);
    void ChooseAlignAnchors(int tag);
    QAbstractButton* AlignButton(bool positions, int tag) const;
    void ChooseClose3DPath(bool close);
    // 0 none, 1 strip, 2 pipe.
    void ChoosePathProfile(int kind);
    void ChooseScrollingTextDirectionPopUp(int direction);
    // Depth, smooth surface, internal faces, receive lights, wire frame and
    // invert normals by their codes 1303-1308, the mirror and draw-as-last
    // by the tags below.
    static constexpr int kMirrorSwitch = 1309;
    static constexpr int kDrawAsLastSwitch = 1310;
    void ChooseRenderingSwitch(int tag, bool on);
    QAbstractButton* RenderingSwitch(int tag) const;
    ANSlider* slicesSlider() const { return mSlicesSlider; }
    ANSlider* radiusSlider() const { return mRadiusSlider; }
    QAbstractButton* pathCloseCheckBox() const { return mPathCloseCheckBox; }
    class QComboBox* pathProfilePopUp() const { return mPathProfilePopUp; }
    class QComboBox* scrollingDirectionPopUp() const { return mScrollingDirectionPopUp; }
    ANSlider* scrollingSpeedSlider() const { return mScrollingSpeedSlider; }
    QWidget* alignPositionsBtn() const { return mAlignPositionsBtn; }

    // ---- lock and show-point buttons (GVInspectorGeometry.cpp); no undo.
    // Tags 6, 7, 8 (size axes), 7004 (camera width and height), 8003 (the
    // opposite handles of a path node) invert their preference.
    void ChooseLockSize(int tag);
    // Tags 9 (centres), 12 (anchors), 69 (path link points) invert what the
    // stage shows; -1 only shows the preferences' state.
    void ChooseToggleShowPoints(int tag);
    QAbstractButton* LockButton(int tag) const;
    QAbstractButton* ShowPointsButton(int tag) const;
    bool showAnchorPoint() const override { return mShowAnchorPoint; }
    bool showCenterPoint() const override { return mShowCenterPoint; }
    // The captions of the size rows (axis 0-2): "Scale (%)" for a folder,
    // whose size scales its members, "Size" otherwise.
    class QLabel* SizeLabel(int axis) const;

    // ---- script tab (GVInspectorScript.cpp)
    // The script of a sprite is its own cast when that is a script object,
    // else the script attached to its cast.
    void EnableScriptEventOutlets();
    void EnableScriptActionOutlets();
    void SetScriptSpriteToGoSpriteLinkOutlets(GVSprite* sprite) override;
    void ChooseScriptEvent(QObject* sender);
    // A null sender applies the action within the caller's undo step.
    void ChooseScriptAction(QObject* sender);
    // The append-key box (204) and the exit boxes (206-209).
    void ChooseScriptCheckBox(QAbstractButton* box);
    void ChooseLinkSpriteScriptToGo(QAbstractButton* sender);
    void SetLinkScriptToSpriteFromPopUp(GVSprite* target);
    void ChooseUnlinkSpriteScriptToGo(QAbstractButton* sender);
    // Runs the open panel, then SetScriptOpenFile.
    void ChooseAnimationFileToPlay();
    // The chosen file becomes the link of every selected script; relative
    // to the document file when asked, which an unsaved document cannot
    // give (an alert, nothing changes).
    bool SetScriptOpenFile(const QString& path, bool relative);
    class QComboBox* scriptEventPopUp() const { return mScriptEventPopUp; }
    class QComboBox* scriptActionPopUp() const { return mScriptActionPopUp; }
    QLineEdit* scriptHotKeysField() const { return mScriptHotKeysField; }
    QLineEdit* scriptLinkField() const { return mScriptLinkField; }
    QLabel* scriptLinkFieldLabel() const { return mScriptLinkFieldLabel; }
    QLineEdit* scriptSpriteField() const { return mScriptSpriteField; }
    QAbstractButton* scriptUnlinkSpriteBtn() const { return mScriptUnlinkSpriteBtn; }
    QAbstractButton* scriptChooseAnimationFileRelativePathCheck() const
    {
        return mScriptChooseAnimationFileRelativePathCheck;
    }
    // "link", "sprite", "exit", "file" and "area" (the action area).
    QWidget* ScriptSubView(const QString& name) const;
    QAbstractButton* ScriptCheck(int tag) const;
    QLineEdit* ScriptField(int tag) const;

    // ---- chart pane (GVInspectorChart.cpp); the chart records its own
    // undo steps.
    void ChooseChartObjectPopUp(int kind);
    // Tag 0 the bar labels, any other the key-frame labels.
    void ChooseChartLabelsOn(int tag, bool on);
    class QComboBox* chartObjectPopUp() const { return mChartObjectPopUp; }
    QAbstractButton* chartBarLabelsOn() const { return mChartBarLabelsOn; }
    QAbstractButton* chartKFLabelsOn() const { return mChartKFLabelsOn; }
    class ANChartData* chartDataObj() const { return mChartDataObj.get(); }

    // ---- the write path
    // Reads the sender's tag and value (an ANSlider, or a stage field).
    void SetValueToSprite(QObject* sender);
    // Writes `value` of `tag` under a context; `row` is the sender's face.
    void WriteValue(const GVInspectorWriteContext& context, int tag, float value, int row = 0);
    GVInspectorWriteContext WriteContext(Qt::KeyboardModifiers modifiers) const;
    // Seconds as whole frames, without losing a frame to the float
    // rounding of a value that was itself a whole number of frames.
    static int WholeFramesOfSeconds(float seconds);

    // ---- selection and services the controls use
    GVSprite* currentSprite() const;
    std::vector<GVSprite*> selectedSprites() const;
    std::vector<GVSprite*> selectedSpritesWithDescendants() const;
    ANUndo* undo() const;
    // "Set <parameter>" for channels, "Set <title>" for other tags.
    QString ActionNameForTag(int tag, const QString& title) const;
    void TimingGestureEnded();
    // The control of a channel 0-75, null outside or when missing.
    ANParameterControl* ParameterControl(int channel) const;
    ANSlider* TimingSlider(int code) const;
    ANKeyFrameButton* KeyFrameGroupButton(int index) const;

    // ---- tabs
    int SelectedTabViewTag() const { return mSelectedTab; }
    // Clamps to the pages.
    void SelectTabViewWithTag(int tab);
    void SelectTabViewItem(int tab) { SelectTabViewWithTag(tab); }
    void SelectTabViewItemWithIdentifier(const QString& identifier);
    // A press on a tab button: with Command detaches it.
    void ChooseTabView(int tab, Qt::KeyboardModifiers modifiers);
    void PutTabViewInAWindow(int tab);
    // A detached tab's window asks to close: its page goes back.
    bool windowShouldClose(GVPaletteWindow* window);
    GVPaletteWindow* DetachedWindow(int tab) const;
    void SetObjectTabView(int kind);
    void SetSpriteAreaInfo();
    // The parameters tab's picture: the sprite's kind laid on a blank tab,
    // or the plain parameters picture.
    QImage ParametersIcon(GVSprite* s) const;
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
    QWidget* inspectorContent() const { return mContent; }
    QButtonGroup* tabSelectorBtn() const { return mTabSelector; }
    QStackedWidget* inspectorTabView() const { return mTabView; }
    QStackedWidget* tabGeometricView() const { return mTabGeometricView; }
    QStackedWidget* tabObjectView() const { return mTabObjectView; }
    QLabel* inspectorSpriteName() const { return mSpriteNameLabel; }
    QLineEdit* stageWidthField() const { return mStageWidthField; }
    QLineEdit* stageHeightField() const { return mStageHeightField; }
    QLineEdit* positionsLinkedSpriteName() const { return mPositionsLinkedSpriteName; }
    QAbstractButton* positionsUnlinkSpriteBtn() const;
    QLabel* pathSelectedNode() const { return mPathSelectedNode; }
    // The grouped layout moves the content into its pane and back.
    void MoveContentInto(QWidget* pane);
    void MoveContentBackToWindow();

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
    class GVInspectorSurfaces* surfaces() const { return mSurfaces.get(); }

    // ---- the path page's node buttons and SVG import, the text page's
    // buttons (GVInspectorPathText.cpp)
    // Runs the open panel, then ImportSVGPathFile.
    void ChooseImportSVGPath();
    // The outlines of an SVG file replace the nodes of every selected path,
    // one step "Import Path <file name>". A file without a usable outline
    // gives an alert and changes nothing; answers whether it imported.
    bool ImportSVGPathFile(const QString& path);
    // Collapses the selected node's outgoing (1) or incoming (2) handle
    // onto the node; with Option both. One undo step.
    void ChooseZeroOutControlPointPath(int which, Qt::KeyboardModifiers modifiers);
    // Selects the next (+1) or previous (-1) node.
    void ChooseSelectNextPrevNode(int step);
    QAbstractButton* pathImportSVGBtn() const { return mPathImportSVGBtn; }
    // 1 and 2 the handle buttons, +1 and -1 the node step buttons.
    QAbstractButton* PathZeroOutButton(int which) const;
    QAbstractButton* PathNodeStepButton(int step) const;
    // Alignment tags: 0 left, 1 right, 2 centre, 3 justified. Every
    // selected text (with those inside selected folders) as one step.
    void ChooseAlignText(int tag);
    void ChooseTextForeColor(const QColor& color);
    // Opens the text editor on the current 2D text or counter, as a double
    // click on the stage does.
    void ChooseEdit2DText();
    QAbstractButton* TextAlignButton(int tag) const;
    class ANColorWell* textForeColorWell() const { return mTextForeColorWell; }
    QAbstractButton* textEditBtn() const { return mTextEditBtn; }

    // ---- the stage tab's size, TV area, background, antialias and sound
    // controls (GVInspectorStage.cpp). Document values (size, TV area,
    // background) change as undo steps; antialias, volume and media
    // animation are the program's settings and have none.
    // A title "width x height"; fewer than three words do nothing.
    void ChooseBackgroundSizePopUp(const QString& title);
    void ChooseShowStageTVSafeArea(bool show);
    // 0 none, 1 one colour, 2 gradient; the page of the mode is shown.
    void ChooseBackgroundColorPopUp(int mode);
    // Well tags: 0 the single colour, 1 and 2 the gradient ends.
    void ChooseBackgroundColor(class ANColorWell* well);
    void ChooseBackgroundColorAngle(int degrees);
    void ChooseBackgroundImagePopUp(int fillMode);
    void ChooseOpenBackgroundOptionsWindow();
    void ChooseMasterVolume(float volume);
    void ChooseAnimateMediaOn(bool on);
    // The enabling of the antialias box and pop-up (the renderer's answer).
    void EnableAntialiasCheckAndPopUp(bool enabled);
    class QComboBox* stageSizePopUp() const { return mStageSizePopUp; }
    QAbstractButton* stageShowTVSafeArea() const { return mStageShowTVSafeArea; }
    class QComboBox* backgroundColorPopUp() const { return mBackgroundColorPopUp; }
    QStackedWidget* backgroundColorTabView() const { return mBackgroundColorTabView; }
    class ANColorWell* BackgroundColorWell(int unit) const;
    class QSlider* backgroundColorAngleSlider() const { return mBackgroundColorAngleSlider; }
    QLineEdit* backgroundColorAngleField() const { return mBackgroundColorAngleField; }
    QLabel* backgroundImageWell() const { return mBackgroundImageWell; }
    class QComboBox* backgroundImagePopUp() const { return mBackgroundImagePopUp; }
    QAbstractButton* backgroundTexOptionBtn() const { return mBackgroundTexOptionBtn; }
    QAbstractButton* antialiasCheckBox() const { return mAntialiasCheckBox; }
    class QComboBox* antialiasPopUpMenu() const { return mAntialiasPopUpMenu; }
    class QSlider* stageMasterVolumeSlider() const { return mStageMasterVolumeSlider; }
    QAbstractButton* animateMediaCheckBox() const { return mAnimateMediaCheckBox; }
    QLineEdit* stageTVSafeAreaWidthField() const { return mTVAreaWidthField; }
    QLineEdit* stageTVSafeAreaHeightField() const { return mTVAreaHeightField; }

protected:
    // The tab buttons: the press chooses (Command detaches).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Every tab button's picture: unselected, the selected tab's selected,
    // the parameters tab's after the sprite.
    void SetTabSelectorIcons(GVSprite* s);
    void BuildWindow();
    QWidget* BuildStagePage();
    QWidget* BuildGeometryPage();
    QWidget* BuildObjectPage();
    // The library (7) and browser (8) pages.
    QWidget* BuildMediaPage(int tab);
    // One slider row: caption, slider, field, stepper, key-frame button.
    ANSlider* AddSliderRow(QWidget* page, class QGridLayout* grid, int row, int tag, const QString& caption,
                           bool keyFrame = true);
    void WriteStageField(int tag);
    void SaveDetachedFrame(GVPaletteWindow* window) const;
    void ReadParameterFlags();
    void FinishLightColorGesture();
    // Puts the fixed-lights panel into the lights tab (first shown).
    void HostStaticLightsPanel();
    QPointer<QWidget> mHostedLightsPanel;

    ANDocumentHost* m_mMainObj = nullptr;
    GVStaticLights* m_oStaticLightsObj = nullptr;
    std::unique_ptr<GVStaticLights> mOwnedStaticLights;
    std::unique_ptr<AN2DTextEditor> m_o2DTextEditor;
    bool mAntialiasCheck = true;
    int mAntialiasMaxItem = 0;
    int mAntialiasPopUp = 0;
    float mMasterVolume = 0.0f;
    bool mAnimateMediaCheck = false;
    QSizeF mStageSize;
    QSizeF mTVAreaSize;
    bool mShowTVSafeArea = false;
    QString mBackgroundImageField;
    QString mSpriteNameField;
    int mSelectedTab = 0;
    float mAnimationDurationField = 0.0f;
    int mMeasurementUnits = 0;

    // ---- refresh state
    int mCurrentSpriteKind = -1;
    GVParameterFlags mParametersFlags{};
    std::vector<int> mParametersActive;
    int m_gMarkerFallsWithinSprite = -1;
    // The sprite the surface rows were last built for, as a number only:
    // that sprite may have been freed since, so it is never followed.
    quintptr mLastSelectedSpriteId = 0;
    bool m_gOneKeyFrameIndicatorIsOn = false;

    // ---- window and controls (none in the player)
    std::unique_ptr<QWidget> mInspectorWindow;
    QWidget* mContent = nullptr;
    std::unique_ptr<ANColorPanel> mColorPanel;
    QButtonGroup* mTabSelector = nullptr;
    QStackedWidget* mTabView = nullptr;
    QStackedWidget* mTabGeometricView = nullptr;
    QStackedWidget* mTabObjectView = nullptr;
    QLabel* mSpriteNameLabel = nullptr;
    QLabel* mSpriteIconLabel = nullptr;
    QLabel* mCastIconLabel = nullptr;
    QLineEdit* mStageWidthField = nullptr;
    QLineEdit* mStageHeightField = nullptr;
    QLineEdit* mTVAreaWidthField = nullptr;
    QLineEdit* mTVAreaHeightField = nullptr;
    ANSlider* mAnimationDurationSlider = nullptr;
    std::array<ANSlider*, 3> mTimingSliders{};
    std::array<ANKeyFrameButton*, 9> mKeyFrameGroupButtons{};
    std::array<ANParameterControl*, kGVParameterCount> mParameterControlTable{};
    std::array<ANLightColorWell*, 3> mLightWells{};
    class QComboBox* mLightKindPopUp = nullptr;
    // The colour dialog's gesture: open from its first change until the
    // mouse comes up in the dialog.
    bool mLightColorGestureOpen = false;
    bool mLightColorMouseDown = false;
    bool mWatchingColorDialog = false;
    int mLightColorTag = 0;
    int mLightColorCount = 0;
    std::map<int, ANSlider*> mPathControls;
    QLabel* mPathSelectedNode = nullptr;
    QLineEdit* mPositionsLinkedSpriteName = nullptr;
    QToolButton* mPositionsUnlinkSpriteBtn = nullptr;
    // ---- chart controls (GVInspectorChart.cpp); declared after the
    // window so the data object (and its table) goes first.
    QWidget* BuildChartPage();
    void EnableChartOutlets(GVSprite* s);
    class QComboBox* mChartObjectPopUp = nullptr;
    QAbstractButton* mChartBarLabelsOn = nullptr;
    QAbstractButton* mChartKFLabelsOn = nullptr;
    std::unique_ptr<class ANChartData> mChartDataObj;
    // ---- lock and show-point controls (GVInspectorGeometry.cpp)
    void BuildLockButtons(QWidget* page, class QGridLayout* grid, const std::vector<std::pair<int, int>>& rows);
    QAbstractButton* AddLockButton(QWidget* page, int tag);
    QAbstractButton* AddShowPointsButton(QWidget* page, int tag);
    std::map<int, QAbstractButton*> mLockButtons;
    std::map<int, QAbstractButton*> mShowPointButtons;
    bool mShowAnchorPoint = false;
    bool mShowCenterPoint = false;
    // ---- script controls (GVInspectorScript.cpp)
    QWidget* BuildScriptPage();
    void WriteScriptField(QLineEdit* field);
    class QComboBox* mScriptEventPopUp = nullptr;
    class QComboBox* mScriptActionPopUp = nullptr;
    QLineEdit* mScriptHotKeysField = nullptr;
    QWidget* mScriptActionView = nullptr;
    QWidget* mScriptLinkView = nullptr;
    QLabel* mScriptLinkFieldLabel = nullptr;
    QLineEdit* mScriptLinkField = nullptr;
    QAbstractButton* mScriptAppendHotKeyOn = nullptr;
    QWidget* mScriptSpriteView = nullptr;
    QLineEdit* mScriptSpriteField = nullptr;
    QAbstractButton* mScriptLinkSpriteBtn = nullptr;
    QAbstractButton* mScriptUnlinkSpriteBtn = nullptr;
    QWidget* mScriptExitView = nullptr;
    QAbstractButton* mScriptExitIfClickCheck = nullptr;
    QAbstractButton* mScriptExitIfPressKeyCheck = nullptr;
    QLineEdit* mScriptExitIfPressKeyField = nullptr;
    QAbstractButton* mScriptExitAfterSecondsCheck = nullptr;
    QLineEdit* mScriptExitAfterSecondsField = nullptr;
    QAbstractButton* mScriptExitAfterRepetitionsCheck = nullptr;
    QLineEdit* mScriptExitAfterRepetitionsField = nullptr;
    QWidget* mScriptChooseAnimationFileBtnView = nullptr;
    QAbstractButton* mScriptChooseAnimationFileRelativePathCheck = nullptr;
    // ---- geometry controls (GVInspectorGeometry.cpp)
    // The page of a tab the base layout leaves blank: alignment, script.
    QWidget* BuildChooserPage(int tab);
    QWidget* BuildAlignmentPage();
    QWidget* BuildTextPage();
    QWidget* BuildRenderingSwitches(QWidget* parent);
    void BuildPathChooserControls(QWidget* page, class QGridLayout* grid, int& row);
    void EnableGeometryOutlets(GVSprite* s, GVGLObject* cast);
    std::vector<GVSprite*> AlignList() const;
    std::array<QAbstractButton*, 12> mAlignPositionButtons{};
    std::array<QAbstractButton*, 12> mAlignAnchorButtons{};
    QWidget* mAlignPositionsBtn = nullptr;
    QWidget* mAlignAnchorsBtn = nullptr;
    QAbstractButton* mPathCloseCheckBox = nullptr;
    class QComboBox* mPathProfilePopUp = nullptr;
    class QComboBox* mScrollingDirectionPopUp = nullptr;
    ANSlider* mScrollingSpeedSlider = nullptr;
    ANSlider* mScrollingInitialPositionSlider = nullptr;
    std::map<int, QAbstractButton*> mRenderingSwitches;
    ANSlider* mSlicesSlider = nullptr;
    ANSlider* mRadiusSlider = nullptr;
    // ---- chooser controls (GVInspectorChoosers.cpp)
    void BuildCameraChooserControls(QWidget* page, class QGridLayout* grid, int& row, QLabel* distanceLabel);
    void BuildLightChooserControls(QWidget* page, class QGridLayout* grid, int& row);
    QWidget* BuildCounterPage();
    void BuildPositionLinkControls(QWidget* page, class QVBoxLayout* layout);
    // The chooser part of the refresh: link displays, camera pane,
    // position link and counter pane.
    void EnableChooserOutlets(GVSprite* s, GVGLObject* cast);
    // The shared chooser bracket: memorise (by tag, or by keys when given),
    // change every selected sprite `change` accepts, register under the
    // singular or plural name (none when nothing changed). `beforeRegister`
    // runs between the change and the registration.
    int RunChooser(int tag, const QStringList& keys, const std::function<bool(GVSprite*)>& change, const char* one,
                   const char* several, const std::function<void()>& beforeRegister = {});
    void LinkHandleFromPopUp(int linkTag, GVSprite* target);
    struct LinkOutlets {
        QAbstractButton* link = nullptr;
        QLineEdit* name = nullptr;
        QAbstractButton* unlink = nullptr;
    };
    LinkOutlets* LinkOutletsFor(int linkTag);
    const LinkOutlets* LinkOutletsFor(int linkTag) const;
    std::map<int, LinkOutlets> mLinkOutlets;
    class ANColorWell* mCameraBorderColor = nullptr;
    QAbstractButton* mCameraOrtho = nullptr;
    QAbstractButton* mCameraDepth = nullptr;
    QAbstractButton* mCameraClearDepthBuffer = nullptr;
    QLabel* mCameraDistanceZoomLabel = nullptr;
    // The camera's fixed values 7001-7006: distance, viewport, border.
    std::array<ANSlider*, 6> mCameraFixedSliders{};
    class QComboBox* mCounterParameterPopUp = nullptr;
    class QComboBox* mLookAheadPopUp = nullptr;
    class QComboBox* mLoopModePopUp = nullptr;
    std::array<QPointer<GVPaletteWindow>, kInspectorTabCount> mTabDetachedWindows;
    std::map<QString, QRect> mDetachedFrames;
    // The surfaces tab (made with the window).
    std::unique_ptr<class GVInspectorSurfaces> mSurfaces;
    // After the window: they go first and take their pages with them.
    std::unique_ptr<ANBrowser> mBrowser;
    std::unique_ptr<ANSpriteLibrary> mSpriteLibrary;

    // ---- path node buttons and text buttons (GVInspectorPathText.cpp)
    void BuildPathNodeButtons(QWidget* page, class QGridLayout* grid, int& row);
    void BuildTextButtons(QWidget* page, class QGridLayout* grid, int& row);
    void EnablePathTextOutlets(GVSprite* s, GVGLObject* cast);
    QAbstractButton* mPathImportSVGBtn = nullptr;
    std::array<QAbstractButton*, 2> mPathZeroOutButtons{};
    std::array<QAbstractButton*, 2> mPathNodeStepButtons{};
    std::array<QAbstractButton*, 4> mTextAlignButtons{};
    class ANColorWell* mTextForeColorWell = nullptr;
    QAbstractButton* mTextEditBtn = nullptr;

    // ---- stage tab controls (GVInspectorStage.cpp)
    // What the stage tab's undo steps keep of the document: stage size,
    // TV safe area and the background's colours and picture fill.
    struct StageState {
        QSizeF size;
        QSizeF tvSize;
        bool tvOn = false;
        int colorFillMode = 0;
        std::array<std::array<float, 4>, 3> colors{};
        float angle = 0.0f;
        int mapFillMode = -1; // -1: no picture
        bool operator==(const StageState& o) const;
    };
    std::optional<StageState> CaptureStageState() const;
    // Puts a state back, with the step that puts the present one back.
    void RestoreStageState(const StageState& state, const QString& name);
    // Around a change of the stage tab: the state before, and the step
    // when the change made a difference (nested brackets count once).
    void BeginStageStep();
    void EndStageStep(const QString& name);
    void BuildStageControls(QWidget* page, class QGridLayout* grid, int& row);
    // The stage controls show the document's values.
    void RefreshStageOutlets();
    int mStageStepDepth = 0;
    std::optional<StageState> mStageStepBefore;
    class QComboBox* mStageSizePopUp = nullptr;
    QAbstractButton* mStageShowTVSafeArea = nullptr;
    class QComboBox* mBackgroundColorPopUp = nullptr;
    QStackedWidget* mBackgroundColorTabView = nullptr;
    std::array<class ANColorWell*, 3> mBackgroundColorWells{};
    class QSlider* mBackgroundColorAngleSlider = nullptr;
    QLineEdit* mBackgroundColorAngleField = nullptr;
    QLabel* mBackgroundImageWell = nullptr;
    class QComboBox* mBackgroundImagePopUp = nullptr;
    QAbstractButton* mBackgroundTexOptionBtn = nullptr;
    QAbstractButton* mAntialiasCheckBox = nullptr;
    class QComboBox* mAntialiasPopUpMenu = nullptr;
    class QSlider* mStageMasterVolumeSlider = nullptr;
    QAbstractButton* mAnimateMediaCheckBox = nullptr;
    bool mAntialiasControlsEnabled = true;
};
