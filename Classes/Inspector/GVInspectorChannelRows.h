// The channel rows of the inspector: one control per channel 0-75 (the
// geometry tab's general, camera and light panes and the object tab's
// primitive and path pages enter theirs here), the sprite's timing rows
// and the nine key-frame group buttons, with their refresh when the
// selection changes and as the play head moves.
#pragma once

#include "Classes/Inspector/GVInspectorPage.h"
#include "Classes/Objects/GVGLObject.h"

#include <QPointer>

#include <array>
#include <utility>
#include <vector>

class ANKeyFrameButton;
class ANParameterControl;

class GVInspectorChannelRows : public GVInspectorPage {
public:
    using GVInspectorPage::GVInspectorPage;

    // Channel groups of the nine key-frame group buttons: first channel and
    // group code.
    static constexpr std::array<std::pair<int, int>, 9> kKeyFrameGroups{
        {{0, 7103}, {3, 7104}, {6, 7105}, {9, 7106}, {12, 7107}, {17, 7108}, {20, 7109}, {25, 7110}, {28, 7111}}};

    // The general pane of the geometry tab: channels 0-16, the size locks
    // and show-point buttons, the timing rows.
    QWidget* BuildGeneralPane();
    // The row of a channel, entered in the table (with the group button of
    // a group's first channel).
    ANSlider* AddChannelRow(QWidget* page, QGridLayout* grid, int row, int channel);
    void SetParameterControl(int channel, ANParameterControl* control);
    // Tab moves through the general pane's fields in channel-group order,
    // then to the timing start field.
    void SetKeyboardOrder();
    // The rows after a selection change: the current sprite's channels,
    // timing, enabling and key-frame indicators.
    void Refresh(GVSprite* s, GVGLObject* cast);

    // The control of a channel 0-75, null outside or when missing.
    ANParameterControl* ParameterControl(int channel) const;
    ANSlider* TimingSlider(int code) const;
    ANKeyFrameButton* KeyFrameGroupButton(int index) const;
    ANSlider* timingStartSlider() const { return mTimingSliders[0]; }
    ANSlider* timingEndSlider() const { return mTimingSliders[1]; }
    ANSlider* timingDurationSlider() const { return mTimingSliders[2]; }
    // The group buttons: position, rotation, size, centre, anchor; camera
    // eye and target; light source and target.
    ANKeyFrameButton* keyFrameGenGroup00() const { return mKeyFrameGroupButtons[0]; }
    ANKeyFrameButton* keyFrameGenGroup01() const { return mKeyFrameGroupButtons[1]; }
    ANKeyFrameButton* keyFrameGenGroup02() const { return mKeyFrameGroupButtons[2]; }
    ANKeyFrameButton* keyFrameGenGroup03() const { return mKeyFrameGroupButtons[3]; }
    ANKeyFrameButton* keyFrameGenGroup04() const { return mKeyFrameGroupButtons[4]; }
    ANKeyFrameButton* keyFrameCamGroup00() const { return mKeyFrameGroupButtons[5]; }
    ANKeyFrameButton* keyFrameCamGroup01() const { return mKeyFrameGroupButtons[6]; }
    ANKeyFrameButton* keyFrameLigGroup00() const { return mKeyFrameGroupButtons[7]; }
    ANKeyFrameButton* keyFrameLigGroup01() const { return mKeyFrameGroupButtons[8]; }
    const GVParameterFlags& parametersFlags() const { return mParametersFlags; }
    // No channel shown nor active: the flags with no sprite selected.
    void MakeNoObjectSelectedParametersFlags();
    int gMarkerFallsWithinSprite() const { return m_gMarkerFallsWithinSprite; }

    void SetTimingField(int code, float to);
    void UpdateTimingFields();
    void ActiveParameterOutlets_UpdateToCurrentTime();
    void ActiveParameterOutlets_UpdateValues();
    void ActiveParameterOutlets_UpdateDynamicValues();
    void ActiveKeyFrameIndicators_UpdateState();
    void ActiveParameterOutlets_SetEnabled(bool flag);
    void AllParameterOutlets_Disable();
    void ActiveKeyFrameIndicators_SetStateToOff();
    void AllKeyFrameIndicators_SetStateToOff();
    void SetCurrentValueToParameterOutletWithTag(int tag);

    // A slider's drag of sprite values is open, from its press to its
    // release: it holds the sprites it changes and undo registration. The
    // slider tells the rows when it opens one.
    void setSliderInGesture(ANSlider* slider) { mSliderInGesture = slider; }
    bool SliderGestureOpen() const;
    // The slider holding a gesture, null when none does.
    ANSlider* sliderInGesture() const { return SliderGestureOpen() ? mSliderInGesture.data() : nullptr; }

private:
    void ReadParameterFlags();

    GVParameterFlags mParametersFlags{};
    std::vector<int> mParametersActive;
    int m_gMarkerFallsWithinSprite = -1;
    bool m_gOneKeyFrameIndicatorIsOn = false;
    std::array<ANSlider*, 3> mTimingSliders{};
    std::array<ANKeyFrameButton*, 9> mKeyFrameGroupButtons{};
    std::array<ANParameterControl*, kGVParameterCount> mParameterControlTable{};
    QPointer<ANSlider> mSliderInGesture;
};
