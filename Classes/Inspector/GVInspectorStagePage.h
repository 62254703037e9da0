// The inspector's stage tab: the stage size and TV safe area, the
// document's duration, the background's colours and picture fill, the
// antialiasing of the stage views, the master volume and the animation of
// media while editing.
//
// The stage size, TV safe area and background belong to the document, so
// each change is an undo step that puts back a snapshot of them; the
// other controls are the program's settings and keep no history.
#pragma once

#include "Classes/Inspector/GVBackgroundImageView.h"
#include "Classes/Inspector/GVColorTabView.h"
#include "Classes/Inspector/GVInspectorPage.h"

#include <QSizeF>

#include <array>
#include <optional>

class ANBackground;
class ANColorPanel;
class ANColorWell;
class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QStackedWidget;

class GVInspectorStagePage : public GVInspectorPage {
public:
    using GVInspectorPage::GVInspectorPage;

    QWidget* BuildPage(ANColorPanel* colorPanel);

    // ---- fields the document and the launch set
    void SetStageWidthField(float width);
    void SetStageHeightField(float height);
    QSizeF stageSizeFields() const { return mStageSize; }
    // Whole numbers are shown.
    void SetStageTVAreaFields(const QSizeF& size);
    QSizeF stageTVAreaFields() const { return mTVAreaSize; }
    void SetShowTVSafeArea(bool show);
    bool showTVSafeArea() const { return mShowTVSafeArea; }
    // The background's map picture; empty clears the field.
    void SetBackgroundImageField(const QString& path);
    QString backgroundImageField() const { return mBackgroundImageField; }
    void SetStageBackgroundOutlets(ANBackground* background);
    void SetAnimationDurationField(float frames);
    // The timeline's units (0 ticks, 1 seconds): the duration and timing
    // values are shown in them, and the units field names them.
    void SetMeasurementUnits(int units);
    bool IsCountingInSeconds() const { return mMeasurementUnits == 1; }
    QLabel* animationDurationUnitsField() const { return mAnimationDurationUnitsField; }
    float animationDurationField() const { return mAnimationDurationField; }
    ANSlider* animationDurationSlider() const { return mAnimationDurationSlider; }

    // ---- antialias, volume and media animation
    bool GetAntialiasCheck() const { return mAntialiasCheck; }
    // The box and the switch; the pop-up follows.
    void SetAntialiasCheck(bool on);
    // Items above the maximum are disabled; below 2 antialiasing goes off.
    void EnableAntialiasPopUpMenuItems(int maxSamples);
    int antialiasMaxItem() const { return mAntialiasMaxItem; }
    void SetAntialiasPopUp(int samples);
    int antialiasPopUp() const { return mAntialiasPopUp; }
    // The check box's state becomes the antialias switch, and every stage
    // view of the document takes a pixel format for it.
    void ChooseAntialiasOn();
    // A new sample count is stored (preference "antialiasSamples") and
    // applied; the count in use changes nothing.
    void ChooseAntialiasPopUp(int samples);
    // The enabling of the antialias box and pop-up (the renderer's answer).
    void EnableAntialiasCheckAndPopUp(bool enabled);
    // Also the master volume every sound object plays at.
    void SetMasterVolumeSlider(float volume);
    float masterVolumeSlider() const { return mMasterVolume; }
    void ChooseMasterVolume(float volume);
    void SetAnimateMediaCheck(bool on);
    bool animateMediaCheck() const { return mAnimateMediaCheck; }
    void ChooseAnimateMediaOn(bool on);

    // ---- document choosers, each an undo step
    // A title "width x height"; fewer than three words do nothing.
    void ChooseBackgroundSizePopUp(const QString& title);
    void ChooseShowStageTVSafeArea(bool show);
    // The background's fill mode (ANBackground::kColorUnique, kColorGradient,
    // kColorNone); the page of the mode is shown.
    void ChooseBackgroundColorPopUp(int mode);
    // Well tags: 0 the single colour, 1 and 2 the gradient ends.
    void ChooseBackgroundColor(ANColorWell* well);
    void ChooseBackgroundColorAngle(int degrees);
    void ChooseBackgroundImagePopUp(int fillMode);
    void ChooseOpenBackgroundOptionsWindow();

    QLineEdit* stageWidthField() const { return mStageWidthField; }
    QLineEdit* stageHeightField() const { return mStageHeightField; }
    QLineEdit* stageTVSafeAreaWidthField() const { return mTVAreaWidthField; }
    QLineEdit* stageTVSafeAreaHeightField() const { return mTVAreaHeightField; }
    QComboBox* stageSizePopUp() const { return mStageSizePopUp; }
    QAbstractButton* stageShowTVSafeArea() const { return mStageShowTVSafeArea; }
    QComboBox* backgroundColorPopUp() const { return mBackgroundColorPopUp; }
    GVColorTabView* backgroundColorTabView() const { return mBackgroundColorTabView; }
    ANColorWell* BackgroundColorWell(int unit) const;
    ANColorWell* backgroundColorField() const { return mBackgroundColorWells[0]; }
    ANColorWell* backgroundColor1Field() const { return mBackgroundColorWells[1]; }
    ANColorWell* backgroundColor2Field() const { return mBackgroundColorWells[2]; }
    QSlider* backgroundColorAngleSlider() const { return mBackgroundColorAngleSlider; }
    QLineEdit* backgroundColorAngleField() const { return mBackgroundColorAngleField; }
    GVBackgroundImageView* backgroundImageWell() const { return mBackgroundImageWell; }
    QComboBox* backgroundImagePopUp() const { return mBackgroundImagePopUp; }
    QAbstractButton* backgroundTexOptionBtn() const { return mBackgroundTexOptionBtn; }
    QAbstractButton* antialiasCheckBox() const { return mAntialiasCheckBox; }
    QComboBox* antialiasPopUpMenu() const { return mAntialiasPopUpMenu; }
    QSlider* stageMasterVolumeSlider() const { return mStageMasterVolumeSlider; }
    QAbstractButton* animateMediaCheckBox() const { return mAnimateMediaCheckBox; }

private:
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
    void BuildStageControls(QWidget* page, QGridLayout* grid, int& row, ANColorPanel* colorPanel);
    void WriteStageField(int tag);
    // The stage controls show the document's values.
    void RefreshStageOutlets();

    bool mAntialiasCheck = true;
    int mAntialiasMaxItem = 0;
    int mAntialiasPopUp = 0;
    bool mAntialiasControlsEnabled = true;
    float mMasterVolume = 0.0f;
    bool mAnimateMediaCheck = false;
    QSizeF mStageSize;
    QSizeF mTVAreaSize;
    bool mShowTVSafeArea = false;
    QString mBackgroundImageField;
    float mAnimationDurationField = 0.0f;
    int mMeasurementUnits = 0;
    int mStageStepDepth = 0;
    std::optional<StageState> mStageStepBefore;

    QLineEdit* mStageWidthField = nullptr;
    QLineEdit* mStageHeightField = nullptr;
    QLineEdit* mTVAreaWidthField = nullptr;
    QLineEdit* mTVAreaHeightField = nullptr;
    ANSlider* mAnimationDurationSlider = nullptr;
    QLabel* mAnimationDurationUnitsField = nullptr;
    QComboBox* mStageSizePopUp = nullptr;
    QAbstractButton* mStageShowTVSafeArea = nullptr;
    QComboBox* mBackgroundColorPopUp = nullptr;
    GVColorTabView* mBackgroundColorTabView = nullptr;
    std::array<ANColorWell*, 3> mBackgroundColorWells{};
    QSlider* mBackgroundColorAngleSlider = nullptr;
    QLineEdit* mBackgroundColorAngleField = nullptr;
    GVBackgroundImageView* mBackgroundImageWell = nullptr;
    QComboBox* mBackgroundImagePopUp = nullptr;
    QAbstractButton* mBackgroundTexOptionBtn = nullptr;
    QAbstractButton* mAntialiasCheckBox = nullptr;
    QComboBox* mAntialiasPopUpMenu = nullptr;
    QSlider* mStageMasterVolumeSlider = nullptr;
    QAbstractButton* mAnimateMediaCheckBox = nullptr;
};
