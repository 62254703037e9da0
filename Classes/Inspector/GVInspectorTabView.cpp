#include "Classes/Inspector/GVInspectorTabView.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Inspector/ANTextureWells.h"
#include "Classes/Inspector/GVInspector.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMouseEvent>

namespace {

// The stage tab, the surfaces tab and the file browser keep their page.
constexpr int kSurfacesTab = 2;
bool tabKeepsItsPage(int tab)
{
    return tab == 0 || tab == kSurfacesTab || tab == 8;
}

} // namespace

GVInspectorTabView::GVInspectorTabView(GVInspector* inspector, QWidget* parent)
    : QStackedWidget(parent)
    , mInspector(inspector)
{
    setAcceptDrops(true);
}

QSize GVInspectorTabView::minimumSizeHint() const
{
    QWidget* page = currentWidget();
    return page ? page->minimumSizeHint().expandedTo(page->minimumSize()) : QStackedWidget::minimumSizeHint();
}

void GVInspectorTabView::draggingEntered(const QMimeData* data)
{
    if (!data || ExportRunning() || QApplication::activeModalWidget())
        return;
    if (texturewell::SingleMediaFile(mInspector->mMainObj(), data, true).isEmpty())
        return;
    if (!tabKeepsItsPage(mInspector->SelectedTabViewTag()))
        mInspector->SelectTabViewWithTag(kSurfacesTab);
}

void GVInspectorTabView::dragEnterEvent(QDragEnterEvent* event)
{
    draggingEntered(event->mimeData());
    event->ignore();
}

void GVInspectorTabView::mousePressEvent(QMouseEvent* event)
{
    // The pages take the focus, which ends the editing of the field that
    // had it; the click chooses no tab (the tab buttons do).
    setFocus(Qt::MouseFocusReason);
    update();
    event->accept();
}
