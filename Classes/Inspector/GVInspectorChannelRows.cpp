/*
 * Builds the inspector's channel and timing rows and keeps them in step with the current sprite.
 * Controls sit in a table indexed by channel, and null entries are skipped throughout. A refresh
 * first copies the sprite's channel flags and active list, because enabling, values and key-frame
 * lights all work from those copies. It then compares the play head with the sprite's span, and
 * the stored result (1 inside, 0 outside, -1 not yet known) decides whether rows are enabled or
 * just updated. The GVInspector methods at the end forward to the same rows.
 */
#include "Classes/Inspector/GVInspectorChannelRows.h"

#include "Classes/Document/ANParameterCodes.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Inspector/ANSlider.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/GVInspectorGeometryPage.h"
#include "Classes/Inspector/GVInspectorStagePage.h"
#include "Classes/Inspector/InspectorCodes.h"
#include "Classes/Objects/GVCastParameterCodes.h"

#include <QGridLayout>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

// ---- building ------------------------------------------------------------------------------

QWidget* GVInspectorChannelRows::BuildGeneralPane()
{
    // General page: channels 0-16, the timing sliders and the group buttons.
    auto* general = new QWidget;
    auto* grid = new QGridLayout(general);
    grid->setVerticalSpacing(1);
    int row = 0;
    for (int c = 0; c <= 16; ++c)
        AddChannelRow(general, grid, row++, c);
    // Size locks beside the size rows, show-point buttons beside the
    // centre and anchor groups.
    mInspector->geometryPage()->BuildLockButtons(general, grid, {{6, 6}, {7, 7}, {8, 8}, {9, 9}, {12, 12}});
    for (int i = 0; i < 3; ++i) {
        const int code = paramcode::kSpriteStart + i;
        // The call already advances row, so the seconds field below is placed at row - 1 to land
        // beside its slider.
        mTimingSliders[size_t(i)] = AddSliderRow(general, grid, row++, code, inspectorcodes::caption(code), false);
        auto* sec = new QLineEdit(general);
        sec->setReadOnly(true);
        sec->setFixedWidth(48);
        mTimingSliders[size_t(i)]->setFieldSec(sec);
        // The timing rows have no key-frame, group or lock buttons: the
        // seconds take their columns.
        grid->addWidget(sec, row - 1, 4, 1, 3, Qt::AlignLeft);
    }
    // Channels fill grid rows 0-16 and the timing sliders 17-19, so this check box lands on row
    // 20.
    grid->addWidget(mInspector->geometryPage()->BuildLockSpriteCheck(general), row++, 0, 1, 4);
    // Row is now 21, an empty row that takes the spare height and keeps the rows above packed
    // together.
    grid->setRowStretch(row, 1);
    return general;
}

void GVInspectorChannelRows::SetKeyboardOrder()
{
    // The order departs from the channel numbers after 8: channels 15 and 16 come next, then the
    // anchor group 12-14, and the centre group 9-11 last.
    static constexpr int kGeneralTabOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 12, 13, 14, 9, 10, 11};
    QWidget* previous = nullptr;
    for (int c : kGeneralTabOrder) {
        // A missing entry, or a control that is not a slider, casts to null and is skipped. Since
        // previous is left alone, the chain bridges the gap to the next field.
        auto* slider = dynamic_cast<ANSlider*>(mParameterControlTable[size_t(c)]);
        if (!slider || !slider->field())
            continue;
        if (previous)
            QWidget::setTabOrder(previous, slider->field());
        previous = slider->field();
    }
    if (previous && mTimingSliders[0] && mTimingSliders[0]->field())
        QWidget::setTabOrder(previous, mTimingSliders[0]->field());
}

// ---- the table and the refresh -----------------------------------------------------------

ANSlider* GVInspectorChannelRows::AddChannelRow(QWidget* page, QGridLayout* grid, int row, int channel)
{
    ANSlider* slider = AddSliderRow(page, grid, row, channel, inspectorcodes::channelCaption(channel));
    // The refresh methods reach a control just through this table, so a row left out of it would
    // never be enabled or given a value.
    mParameterControlTable[size_t(channel)] = slider;
    // The first channel of a group carries the group's key-frame button.
    for (size_t g = 0; g < kKeyFrameGroups.size(); ++g)
        if (kKeyFrameGroups[g].first == channel) {
            // Channel 3, for example, gets the button with code 7104, while 4 and 5 match no entry
            // and get none. The button starts disabled and waits for
            // ActiveParameterOutlets_SetEnabled.
            auto* group = new ANKeyFrameButton(mInspector, kKeyFrameGroups[g].second, page);
            group->setEnabled(false);
            mKeyFrameGroupButtons[g] = group;
            grid->addWidget(group, row, 5);
        }
    return slider;
}

void GVInspectorChannelRows::SetParameterControl(int channel, ANParameterControl* control)
{
    // A channel outside the table is ignored. A later call for the same channel replaces the
    // earlier control, and null empties the entry.
    if (channel >= 0 && channel < kGVParameterCount)
        mParameterControlTable[size_t(channel)] = control;
}

ANParameterControl* GVInspectorChannelRows::ParameterControl(int channel) const
{
    // The range is tested on the signed value, since -1 converted to size_t would become a huge
    // index.
    if (channel < 0 || channel >= kGVParameterCount)
        return nullptr;
    return mParameterControlTable[size_t(channel)];
}

ANSlider* GVInspectorChannelRows::TimingSlider(int code) const
{
    // The index is the distance from kSpriteStart, the same order in which BuildGeneralPane fills
    // the array. The result is also null while that pane has not been built.
    if (code < paramcode::kSpriteStart || code > paramcode::kSpriteDuration)
        return nullptr;
    return mTimingSliders[size_t(code - paramcode::kSpriteStart)];
}

bool GVInspectorChannelRows::SliderGestureOpen() const
{
    // The QPointer turns null when the slider is destroyed, so a gesture cannot outlive its
    // slider. The slider's own state decides otherwise, as the pointer may still name one whose
    // drag has ended.
    return mSliderInGesture && mSliderInGesture->gestureOpen();
}

ANKeyFrameButton* GVInspectorChannelRows::KeyFrameGroupButton(int index) const
{
    return index >= 0 && index < 9 ? mKeyFrameGroupButtons[size_t(index)] : nullptr;
}

void GVInspectorChannelRows::SetTimingField(int code, float to)
{
    // The value comes in frames and is shown at 60 frames to the second: 150 appears as 2.5 when
    // counting in seconds and as 150 otherwise. A code that is not a timing code does nothing.
    if (ANSlider* slider = TimingSlider(code))
        slider->setFloatValue(mInspector->stagePage()->IsCountingInSeconds() ? to / 60.0f : to);
}

void GVInspectorChannelRows::UpdateTimingFields()
{
    GVSprite* s = currentSprite();
    if (!s)
        return;
    const QRectF f = s->frame();
    const float div = mInspector->stagePage()->IsCountingInSeconds() ? 60.0f : 1.0f;
    // Start, end and duration, in the order of the sliders. A frame with x 120 and width 60 gives
    // 120, 180 and 60, or 2, 3 and 1 in seconds.
    const float values[] = {float(f.x()), float(f.x() + f.width()), float(f.width())};
    for (int i = 0; i < 3; ++i)
        if (mTimingSliders[size_t(i)])
            mTimingSliders[size_t(i)]->setFloatValue(values[i] / div);
}

void GVInspectorChannelRows::ReadParameterFlags()
{
    GVSprite* s = currentSprite();
    if (s) {
        // Both are copies, so a change in the sprite's active channels reaches the rows at the
        // next Refresh.
        mParametersFlags = s->GetParametersFlags();
        mParametersActive = s->GetParametersActive();
    } else {
        MakeNoObjectSelectedParametersFlags();
    }
}

void GVInspectorChannelRows::MakeNoObjectSelectedParametersFlags()
{
    mParametersFlags.fill(0);
    mParametersActive.clear();
}

void GVInspectorChannelRows::ActiveParameterOutlets_SetEnabled(bool flag)
{
    GVSprite* s = currentSprite();
    // No sprite or a locked one disables the active controls even when the caller passes true.
    const bool on = flag && s && !s->GetLocked();
    for (int p : mParametersActive) {
        ANParameterControl* control = ParameterControl(p);
        if (!control)
            continue;
        bool enable = on;
        // Channel 75 needs more than an editable sprite: its cast must have a linked sprite, and
        // that sprite must be of kind 23. Otherwise the control stays disabled while the others
        // are enabled.
        if (p == 75 && on) {
            GVGLObject* cast = s->mCastOfSprite();
            GVSprite* linked = cast ? cast->mLinkedSprite() : nullptr;
            enable = linked && linked->mSpriteKind() == 23;
        }
        control->SetParameterEnabled(enable);
        if (enable)
            control->SetMinMax(p);
    }
    // A group button follows the flag of its group's first channel alone; the other two channels
    // are not consulted.
    for (size_t g = 0; g < kKeyFrameGroups.size(); ++g)
        if (mKeyFrameGroupButtons[g])
            mKeyFrameGroupButtons[g]->setEnabled(on && mParametersFlags[size_t(kKeyFrameGroups[g].first)]);
}

void GVInspectorChannelRows::AllParameterOutlets_Disable()
{
    // Walks the whole table rather than the active list. During Refresh that list already
    // describes the new selection, so controls enabled for the previous sprite could be missed.
    for (ANParameterControl* control : mParameterControlTable)
        if (control)
            control->SetParameterEnabled(false);
    for (ANKeyFrameButton* b : mKeyFrameGroupButtons)
        if (b)
            b->setEnabled(false);
}

void GVInspectorChannelRows::ActiveKeyFrameIndicators_SetStateToOff()
{
    for (int p : mParametersActive)
        if (ANParameterControl* control = ParameterControl(p))
            control->SetKeyFrameButtonState(false);
    for (ANKeyFrameButton* b : mKeyFrameGroupButtons)
        if (b)
            b->SetOn(false);
    // Cleared so that ActiveKeyFrameIndicators_UpdateState does not switch everything off again at
    // each frame without a key.
    m_gOneKeyFrameIndicatorIsOn = false;
}

void GVInspectorChannelRows::AllKeyFrameIndicators_SetStateToOff()
{
    for (ANParameterControl* control : mParameterControlTable)
        if (control)
            control->SetKeyFrameButtonState(false);
    for (ANKeyFrameButton* b : mKeyFrameGroupButtons)
        if (b)
            b->SetOn(false);
    m_gOneKeyFrameIndicatorIsOn = false;
}

void GVInspectorChannelRows::ActiveParameterOutlets_UpdateToCurrentTime()
{
    GVSprite* s = currentSprite();
    if (!s)
        return;
    const int t = s->PlayBackTime();
    // The start is cut to a whole frame before subtracting: with x 10.6 and the play head at 15,
    // local is 5.
    const int local = t - int(std::trunc(s->frame().x()));
    // Both ends count as inside. With width 50, local 0 and 50 are inside and 51 is outside.
    const int inside = (local >= 0 && double(local) <= s->frame().width()) ? 1 : 0;
    // Enabling and the full value update run just when the play head crosses an edge. The -1 set
    // by Refresh differs from both results, so the first call after it always takes this branch.
    if (inside != m_gMarkerFallsWithinSprite) {
        // Stored before the calls below, because ActiveParameterOutlets_UpdateValues returns early
        // when it is 0.
        m_gMarkerFallsWithinSprite = inside;
        ActiveParameterOutlets_SetEnabled(inside == 1);
        ActiveParameterOutlets_UpdateValues();
    }
    // While inside, each step updates just the animated channels and the key-frame lights, which
    // spares the static rows.
    if (m_gMarkerFallsWithinSprite != 0) {
        ActiveParameterOutlets_UpdateDynamicValues();
        ActiveKeyFrameIndicators_UpdateState();
    }
}

void GVInspectorChannelRows::ActiveParameterOutlets_UpdateValues()
{
    GVSprite* s = currentSprite();
    if (!s || m_gMarkerFallsWithinSprite == 0)
        return;
    for (int p : mParametersActive) {
        ANParameterControl* control = ParameterControl(p);
        if (!control)
            continue;
        control->SetParameterValue(s->GetTimeParameter(p));
        // Channels 34-45 form three runs of four, ending at 37, 41 and 45. With all active
        // channels being written here, refreshing on a run's last channel avoids recomposing the
        // well for each component.
        if (p == 37 || p == 41 || p == 45)
            control->RefreshColorWell();
    }
}

void GVInspectorChannelRows::ActiveParameterOutlets_UpdateDynamicValues()
{
    GVSprite* s = currentSprite();
    ANSpriteAnimation* anim = s ? s->mParams() : nullptr;
    if (!anim)
        return;
    for (int p : anim->mDynamicIndexes()) {
        ANParameterControl* control = ParameterControl(p);
        if (!control)
            continue;
        control->SetParameterValue(s->GetTimeParameter(p));
        // The dynamic list may hold a single component of a colour, so any of the twelve channels
        // refreshes its well here.
        if (p >= 34 && p <= 45)
            control->RefreshColorWell();
    }
}

void GVInspectorChannelRows::ActiveKeyFrameIndicators_UpdateState()
{
    GVSprite* s = currentSprite();
    if (!s)
        return;
    const int t = s->PlayBackTime();
    // Key positions are measured from the sprite's start: with the play head at 130 and a start of
    // 100, the search is for exactly 30.
    const double local = double(t - int(std::trunc(s->frame().x())));
    ANSpriteAnimation* anim = s->mParams();
    const bool anyKey = anim
        && std::find(anim->mKeyFramesLocations().begin(), anim->mKeyFramesLocations().end(), local)
            != anim->mKeyFramesLocations().end();
    // Between keys the lights are switched off once, and later frames cost no more than the
    // search.
    if (!anyKey) {
        if (m_gOneKeyFrameIndicatorIsOn)
            ActiveKeyFrameIndicators_SetStateToOff();
        return;
    }
    const std::vector<bool> flags = s->CollectKeyFrameOnOff(t);
    std::array<int, 9> lit{};
    for (size_t i = 0; i < flags.size() && i < size_t(kGVParameterCount); ++i) {
        if (!mParametersFlags[i])
            continue;
        if (ANParameterControl* control = mParameterControlTable[i])
            control->SetKeyFrameButtonState(flags[i]);
        if (!flags[i])
            continue;
        m_gOneKeyFrameIndicatorIsOn = true;
        // A group covers three channels from its first: channel 4 counts for the group starting at
        // 3, while 15 belongs to none.
        for (size_t g = 0; g < kKeyFrameGroups.size(); ++g)
            if (int(i) >= kKeyFrameGroups[g].first && int(i) <= kKeyFrameGroups[g].first + 2)
                ++lit[g];
    }
    // The group lights when all three of its channels have a key here; two out of three leave it
    // off.
    for (size_t g = 0; g < kKeyFrameGroups.size(); ++g)
        if (mKeyFrameGroupButtons[g])
            mKeyFrameGroupButtons[g]->SetOn(lit[g] == 3);
}

void GVInspectorChannelRows::SetCurrentValueToParameterOutletWithTag(int tag)
{
    GVSprite* s = currentSprite();
    ANParameterControl* control = ParameterControl(tag);
    if (!s || !control)
        return;
    control->SetParameterValue(s->GetTimeParameter(tag));
    // Any component of a light colour recomposes its well.
    if (tag >= 34 && tag <= 45)
        control->RefreshColorWell();
}

void GVInspectorChannelRows::Refresh(GVSprite* s, GVGLObject* cast)
{
    const int kind = CurrentSpriteKind();
    // This and the calls below work on currentSprite(), while the timing sliders are enabled from
    // s, so the caller must pass the current sprite.
    ReadParameterFlags();
    const bool editable = s && !s->GetLocked();
    for (ANSlider* timing : mTimingSliders)
        if (timing)
            timing->setEnabled(editable);
    UpdateTimingFields();
    // Forgets the previous sprite's state, forcing the update below to enable the rows and load
    // their values afresh.
    m_gMarkerFallsWithinSprite = -1;
    // Runs before the rows read their values further down.
    if (kind == 18 && cast)
        cast->CameraUpdateValues();
    AllParameterOutlets_Disable();
    AllKeyFrameIndicators_SetStateToOff();
    ActiveParameterOutlets_UpdateToCurrentTime();
    // Spot angle and focus only for spot lights.
    if (kind == 21 && cast && std::trunc(cast->GetFixedParameter(castparam::kLightKind)) != 2)
        for (int c : {31, 32})
            if (ANParameterControl* control = ParameterControl(c))
                control->SetParameterEnabled(false);
}

// ---- the inspector's entry points on this page ---------------------------------------------

void GVInspector::SetTimingField(int code, float to)
{
    // The forwarders use mChannelRows without a null check, so the rows must exist before any of
    // them is called.
    mChannelRows->SetTimingField(code, to);
}

void GVInspector::UpdateTimingFields()
{
    mChannelRows->UpdateTimingFields();
}

void GVInspector::ActiveParameterOutlets_UpdateToCurrentTime()
{
    mChannelRows->ActiveParameterOutlets_UpdateToCurrentTime();
}

void GVInspector::ActiveParameterOutlets_UpdateValues()
{
    mChannelRows->ActiveParameterOutlets_UpdateValues();
}

void GVInspector::ActiveParameterOutlets_UpdateDynamicValues()
{
    mChannelRows->ActiveParameterOutlets_UpdateDynamicValues();
}

void GVInspector::ActiveKeyFrameIndicators_UpdateState()
{
    mChannelRows->ActiveKeyFrameIndicators_UpdateState();
}

void GVInspector::ActiveParameterOutlets_SetEnabled(bool flag)
{
    mChannelRows->ActiveParameterOutlets_SetEnabled(flag);
}

void GVInspector::AllParameterOutlets_Disable()
{
    mChannelRows->AllParameterOutlets_Disable();
}

void GVInspector::ActiveKeyFrameIndicators_SetStateToOff()
{
    mChannelRows->ActiveKeyFrameIndicators_SetStateToOff();
}

void GVInspector::AllKeyFrameIndicators_SetStateToOff()
{
    mChannelRows->AllKeyFrameIndicators_SetStateToOff();
}

void GVInspector::SetCurrentValueToParameterOutletWithTag(int tag)
{
    // With no current sprite, or no control for the tag, nothing changes.
    mChannelRows->SetCurrentValueToParameterOutletWithTag(tag);
}
