/*
 * Lets one colour well answer as four separate parameter controls. Each component keeps its own
 * value but forwards enabling, key-frame state and refreshing to the shared well, so switching one
 * switches all four. New values show only after RefreshColorWell, which lets a caller set all four
 * and recompose once.
 */
#include "Classes/Inspector/ANLightColorWell.h"

#include <QEvent>

#include <algorithm>

void ANColorWellComponent::SetParameterEnabled(bool on)
{
    m_gColorWell->setEnabled(on);
}

bool ANColorWellComponent::IsParameterEnabled() const
{
    return m_gColorWell->isEnabled();
}

void ANColorWellComponent::SetKeyFrameButtonState(bool on)
{
    m_gColorWell->SetKeyFrameButtonState(on);
}

bool ANColorWellComponent::gKeyFrameState() const
{
    return m_gColorWell->gKeyFrameState();
}

void ANColorWellComponent::RefreshColorWell()
{
    m_gColorWell->RefreshColorWell();
}

ANLightColorWell::ANLightColorWell(GVInspector*, ANColorPanel* panel, int tag, QWidget* parent)
    : ANColorWell(panel, parent)
{
    setTag(tag);
    // A well with tag 34 gets components with the tags 34, 35, 36 and 37.
    for (int i = 0; i < 4; ++i)
        mComponents[size_t(i)] = std::make_unique<ANColorWellComponent>(this, tag + i);
}

ANLightColorWell::~ANLightColorWell() = default;

std::array<ANColorWellComponent*, 4> ANLightColorWell::GetColorComponents() const
{
    return {mComponents[0].get(), mComponents[1].get(), mComponents[2].get(), mComponents[3].get()};
}

void ANLightColorWell::RefreshColorWell()
{
    // Percent to unit range: 50 gives 0.5, while 130 is clamped to 1.0 because fromRgbF accepts
    // only 0 to 1 here.
    auto unit = [this](int i) { return std::clamp(double(mComponents[size_t(i)]->gValue()) * 0.01, 0.0, 1.0); };
    setColor(QColor::fromRgbF(float(unit(0)), float(unit(1)), float(unit(2)), float(unit(3))));
    update();
}

void ANLightColorWell::SetKeyFrameButtonState(bool on)
{
    if (!mKf || on == m_gKeyFrameState)
        return;
    mKf->SetOn(on);
    m_gKeyFrameState = on;
}

void ANLightColorWell::changeEvent(QEvent* event)
{
    ANColorWell::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && mKf)
        mKf->setEnabled(isEnabled());
}
