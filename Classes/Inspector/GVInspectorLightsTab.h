// The inspector's fixed-lights tab: it hosts the panel of the fixed-lights
// controller the inspector makes (none in the player).
#pragma once

#include "Classes/Inspector/GVInspectorPage.h"

#include <QPointer>

#include <memory>

class GVPaletteWindow;
class GVStaticLights;
class QStackedWidget;

class GVInspectorLightsTab : public GVInspectorPage {
public:
    explicit GVInspectorLightsTab(GVInspector* inspector);
    ~GVInspectorLightsTab() override;

    GVStaticLights* oStaticLightsObj() const { return m_oStaticLightsObj; }
    // Puts the controller's panel into the tab's page, or into the tab's
    // window while the tab is detached (first shown).
    void HostPanel(QStackedWidget* tabView, GVPaletteWindow* detached);
    // The panel belongs to its controller, not to the tab: it leaves before
    // the palette goes.
    void ReleasePanel();

private:
    GVStaticLights* m_oStaticLightsObj = nullptr;
    std::unique_ptr<GVStaticLights> mOwnedStaticLights;
    QPointer<QWidget> mHostedLightsPanel;
};
