// The inspector palette controller: edits every value of the selection
// and shows the stage, background and antialias settings.
//
// Still missing: the inspector window with its tabs, value controls,
// surfaces list, script pane, media browser and fixed-lights tab. Until
// they exist the controller keeps the values its controls would show
// (stage size, TV safe area, antialias settings, master volume, the
// current sprite's name, the selected tab, the detached tabs) and the
// calls that only refresh controls do nothing.
#pragma once

#include "Classes/Document/ANInspectorSink.h"
#include "Platform/Value.h"

#include <QObject>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class AN2DTextEditor;
class ANBackground;
class ANDocumentHost;
class GVSprite;
class GVStaticLights;

class GVInspector : public QObject, public ANInspectorSink {
    Q_OBJECT
public:
    // Tabs on which the sprite name field is not shown.
    static constexpr int kTabsWithoutNameField[] = {0, 5, 7};

    explicit GVInspector(ANDocumentHost* mainObj = nullptr, QObject* parent = nullptr);
    ~GVInspector() override;

    ANDocumentHost* mMainObj() const { return m_mMainObj; }

    // The fixed-lights controller of the lights tab (not owned here until
    // the tab exists; the application controller may hand one in).
    GVStaticLights* oStaticLightsObj() const { return m_oStaticLightsObj; }
    void setOStaticLightsObj(GVStaticLights* lights) { m_oStaticLightsObj = lights; }
    // The text editor of the text objects, made on first use; none in the
    // player.
    AN2DTextEditor* o2DTextEditor();

    // ---- launch
    void InitVariables(const platform::Dict& prefs);
    void SetLockSizeIcons(const platform::Dict& prefs);
    void CollectsParameterSliders();
    void SetInspectorDetachedWindowsPrefs();
    // Indexes of the panes shown as detached windows; nothing when none.
    std::optional<platform::Array> GetInspectorDetachedWindowsPrefs() const;
    void setDetachedPanes(const platform::Array& panes) { mDetachedPanes = panes; }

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
    void SetStageWidthField(float width) { mStageSize.setWidth(width); }
    void SetStageHeightField(float height) { mStageSize.setHeight(height); }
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
    int SelectedTabViewTag() const { return mSelectedTab; }
    void SelectTabViewItem(int tab) { mSelectedTab = tab; }
    void SetTimingField(int code, float to) override;
    void UpdateTimingFields() override;
    void SetAnimationDurationField(float frames) override { mAnimationDurationField = frames; }
    float animationDurationField() const { return mAnimationDurationField; }
    void SetMeasurementUnits(int units) override { mMeasurementUnits = units; }
    int measurementUnits() const { return mMeasurementUnits; }
    void ActiveParameterOutlets_UpdateToCurrentTime() override;
    void EnableOutlets() override;
    void EnabledScriptOutlets(GVSprite* sprite) override;
    // The indicator shows the current sprite's keys: lit when it has one on
    // the channel at the play head.
    bool IsKeyFrameOnNow(int channel) const override;
    void SetPositionsSpriteLinkOutlets(GVSprite* sprite) override;

    // ---- window
    // Shows the palette; with a sender a visible palette is closed.
    void OpenInspectorWindow(QObject* sender = nullptr) override;
    void CloseInspectorWindow() override;
    void CloseInspectorAllWindows();
    // There is no window yet, so it is never visible.
    bool isWindowVisible() const override { return false; }

private:
    ANDocumentHost* m_mMainObj = nullptr;
    GVStaticLights* m_oStaticLightsObj = nullptr;
    std::unique_ptr<AN2DTextEditor> m_o2DTextEditor;
    platform::Array mDetachedPanes;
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
};
