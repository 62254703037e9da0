/*
 * Hosts the panel of a fixed-lights controller in page 5 of the inspector's tabs. Outside the
 * player the constructor makes the controller; HostPanel moves its panel into the page or the
 * detached window once, and ReleasePanel takes it out, which has to happen before the widgets
 * around it are deleted.
 */
#include "Classes/Inspector/GVInspectorLightsTab.h"

#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/GVPaletteWindow.h"
#include "Classes/Inspector/InspectorFit.h"
#include "Classes/Stage/GVStaticLights.h"
#include "Platform/PlayerFlavour.h"

#include <QStackedWidget>
#include <QVBoxLayout>

GVInspectorLightsTab::GVInspectorLightsTab(GVInspector* inspector)
    : GVInspectorPage(inspector)
{
    if (!platform::isPlayer()) {
        mOwnedStaticLights = std::make_unique<GVStaticLights>(inspector->mMainObj());
        m_oStaticLightsObj = mOwnedStaticLights.get();
    }
}

GVInspectorLightsTab::~GVInspectorLightsTab() = default;

void GVInspectorLightsTab::ReleasePanel()
{
    if (mHostedLightsPanel) {
        mHostedLightsPanel->hide();
        // Without a parent the panel is not deleted along with the palette's widgets.
        mHostedLightsPanel->setParent(nullptr);
    }
}

void GVInspectorLightsTab::HostPanel(QStackedWidget* tabView, GVPaletteWindow* detached)
{
    // In the player there is no controller, so this returns at once; a panel already hosted is not
    // moved again.
    if (mHostedLightsPanel || !m_oStaticLightsObj || !tabView)
        return;
    QWidget* panel = m_oStaticLightsObj->panel();
    QWidget* page = tabView->widget(5);
    QWidget* body = page ? page->findChild<QWidget*>(QStringLiteral("body"), Qt::FindDirectChildrenOnly) : nullptr;
    if (!body) // the tab is detached: its body is in its window
        if (detached)
            body = detached->findChild<QWidget*>(QStringLiteral("body"), Qt::FindDirectChildrenOnly);
    if (!panel || !body)
        return;
    if (!body->layout()) {
        auto* layout = new QVBoxLayout(body);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    panel->setParent(body, Qt::Widget);
    // In the palette the panel keeps to its width like the other pages.
    inspectorfit::compactPage(panel, true);
    body->layout()->addWidget(panel);
    panel->show();
    mHostedLightsPanel = panel;
}
