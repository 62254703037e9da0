// The inspector palette controller: edits every value of the selection
// and shows the stage, background and antialias settings.
//
// The palette (a tool window, or a pane of the grouped window) has a row
// of nine tab buttons over nine pages; a tab can be detached into a
// palette window of its own and goes back when that window closes. The
// 76 channel controls of the geometry and object pages are found by
// channel in the parameter control table; every numeric control writes
// through SetValueToSprite.
//
// Still missing: the surfaces list, the script pane and the kind-specific
// choosers.
#pragma once

#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Objects/GVGLObject.h"
#include "Platform/Value.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <array>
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
    void SetAntialiasCheck(bool on) { mAntialiasCheck = on; }
    // Items above the maximum are disabled; below 2 antialiasing goes off.
    void EnableAntialiasPopUpMenuItems(int maxSamples);
    int antialiasMaxItem() const { return mAntialiasMaxItem; }
    void SetAntialiasPopUp(int samples) { mAntialiasPopUp = samples; }
    int antialiasPopUp() const { return mAntialiasPopUp; }
    // Applies the check box to the stage views (which do not exist yet).
    void ChooseAntialiasOn(QObject* sender = nullptr);
    // Also the master volume every sound object plays at.
    void SetMasterVolumeSlider(float volume);
    float masterVolumeSlider() const { return mMasterVolume; }
    void SetAnimateMediaCheck(bool on) { mAnimateMediaCheck = on; }
    bool animateMediaCheck() const { return mAnimateMediaCheck; }

    // ---- stage fields
    void SetStageWidthField(float width);
    void SetStageHeightField(float height);
    QSizeF stageSizeFields() const { return mStageSize; }
    // Whole numbers are shown.
    void SetStageTVAreaFields(const QSizeF& size) override;
    QSizeF stageTVAreaFields() const { return mTVAreaSize; }
    void SetShowTVSafeArea(bool show) override { mShowTVSafeArea = show; }
    bool showTVSafeArea() const { return mShowTVSafeArea; }
    // The background's map picture; empty clears the field.
    void SetBackgroundImageField(const QString& path) override { mBackgroundImageField = path; }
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

protected:
    // The tab buttons: the press chooses (Command detaches).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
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
    std::array<QPointer<GVPaletteWindow>, kInspectorTabCount> mTabDetachedWindows;
    std::map<QString, QRect> mDetachedFrames;
    // The surfaces tab (made with the window).
    std::unique_ptr<class GVInspectorSurfaces> mSurfaces;
    // After the window: they go first and take their pages with them.
    std::unique_ptr<ANBrowser> mBrowser;
    std::unique_ptr<ANSpriteLibrary> mSpriteLibrary;
};
