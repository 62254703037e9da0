// A light colour well of the inspector: an ANColorWell with a key-frame
// button and four components (red, green, blue, alpha in percent) that
// stand in the parameter control table like four numeric controls.
#pragma once

#include "Classes/Controls/ANColorWell.h"
#include "Classes/Inspector/ANSlider.h"

#include <array>
#include <memory>

class ANLightColorWell;

class ANColorWellComponent : public ANParameterControl {
public:
    ANColorWellComponent(ANLightColorWell* well, int tag)
        : m_gColorWell(well)
        , mTag(tag)
    {
    }
    ANLightColorWell* gColorWell() const { return m_gColorWell; }
    float gValue() const { return m_gValue; }

    int parameterTag() const override { return mTag; }
    void SetParameterEnabled(bool on) override;
    bool IsParameterEnabled() const override;
    // Stores only; the well recomposes on RefreshColorWell.
    void SetParameterValue(float value) override { m_gValue = value; }
    float ParameterValue() const override { return m_gValue; }
    void SetKeyFrameButtonState(bool on) override;
    bool gKeyFrameState() const override;
    void RefreshColorWell() override;

private:
    ANLightColorWell* m_gColorWell;
    int mTag;
    float m_gValue = 0.0f;
};

class ANLightColorWell : public ANColorWell {
    Q_OBJECT
public:
    // `tag` is the first of the four channels (34, 38 or 42).
    ANLightColorWell(GVInspector* inspector, ANColorPanel* panel, int tag, QWidget* parent = nullptr);
    ~ANLightColorWell() override;

    ANKeyFrameButton* kf() const { return mKf; }
    void setKf(ANKeyFrameButton* kf) { mKf = kf; }
    // Red, green, blue, alpha.
    std::array<ANColorWellComponent*, 4> GetColorComponents() const;
    ANColorWellComponent* gRedComponent() const { return mComponents[0].get(); }
    ANColorWellComponent* gGreenComponent() const { return mComponents[1].get(); }
    ANColorWellComponent* gBlueComponent() const { return mComponents[2].get(); }
    ANColorWellComponent* gAlphaComponent() const { return mComponents[3].get(); }
    // Shows the colour of the four components (x 0.01).
    void RefreshColorWell();
    void SetKeyFrameButtonState(bool on);
    bool gKeyFrameState() const { return m_gKeyFrameState; }

protected:
    void changeEvent(QEvent* event) override;

private:
    std::array<std::unique_ptr<ANColorWellComponent>, 4> mComponents;
    ANKeyFrameButton* mKf = nullptr;
    bool m_gKeyFrameState = false;
};
