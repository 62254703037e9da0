// The Stage menu's commands and the stage keys that share them (grid,
// polygon mode, camera icons, preset views), the tool buttons, the
// interactivity switch, the grid window, and the see-through pop-up window.
#include "Classes/Shell/GVMain.h"
#include "Classes/Shell/GVMainOwned.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Shell/GVMainGridWindow.h"
#include "Classes/Stage/GVGLView.h"
#include "Platform/Resources.h"
#include "Platform/Tags.h"
#include "Platform/UI/InputMapping.h"
#include "Platform/UI/UiServices.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

namespace {
const QString kGridDict = QStringLiteral("gridDict");

// Every stage view of the document.
std::vector<GVGLView*> documentViews(GVGLManager* doc)
{
    std::vector<GVGLView*> views;
    if (doc)
        for (ANStageView* each : doc->mGLViewsArray())
            if (GVGLView* view = GVGLView::from(each))
                views.push_back(view);
    return views;
}

// The pop-up's picture: a click on it takes the window away (it has no
// frame to close it by).
class PopUpPicture : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        window()->close();
    }
};
} // namespace

void GVMain::ChooseMouseSelector(QObject* sender)
{
    if (ExportRunning()) {
        // The buttons keep showing the tool in use.
        QAbstractButton* shown = m_mSelector == 3 ? toolBarBtnPen() : m_mSelector == 5 ? toolBarBtnZoom() : toolBarBtnArrow();
        if (shown)
            shown->setChecked(true);
        return;
    }
    // A group of tool buttons answers with its chosen button's tag.
    if (auto* group = qobject_cast<QButtonGroup*>(sender)) {
        if (QAbstractButton* chosen = group->checkedButton())
            SetSelector(platform::tag(chosen));
        return;
    }
    SetSelector(sender ? platform::tag(sender) : 0);
}

void GVMain::ToggleGrid(QObject*)
{
    const unsigned flags = currentModifierFlags();
    if (flags & platform::input::CommandKeyMask) {
        OpenGridWindow();
        return;
    }
    GVGLView* working = workingView();
    if (!working)
        return;
    working->ToggleGrid();
    if (flags & platform::input::AlternateKeyMask)
        for (GVGLView* view : documentViews(m_mDocObj))
            view->SetGrid(working->mGridOn());
    RedisplayStageWindows();
}

void GVMain::ChoosePolygonMode(QObject*)
{
    GVGLView* working = workingView();
    if (!working)
        return;
    working->TogglePolygonMode();
    if (currentModifierFlags() & platform::input::AlternateKeyMask)
        for (GVGLView* view : documentViews(m_mDocObj))
            view->SetPolygonMode(working->mPolygonMode());
    RedisplayStageWindows();
}

void GVMain::ChooseShowCameraIcon(QObject*)
{
    if (m_mDocObj)
        m_mDocObj->setMShowCameraIcon(!m_mDocObj->mShowCameraIcon());
    RedisplayStageWindows();
}

void GVMain::ChooseAllowInteractivity(QObject*)
{
    if (m_mDocObj)
        m_mDocObj->setMAllowInteractivity(!m_mDocObj->mAllowInteractivity());
}

void GVMain::SetStageView(QObject* sender)
{
    GVGLView* working = workingView();
    if (!working || !sender)
        return;
    const int index = platform::tag(sender) - kTagCameraFirst;
    if (index >= 0 && index <= kTagCameraLast - kTagCameraFirst)
        working->CameraSetView(index);
    RedisplayStageWindows();
}

// ---------------------------------------------------------------------------
// The grid window

GVMainGridWindow* GVMain::gridWindow()
{
    if (!mOwned->gridWindow) {
        mOwned->gridWindow = std::make_unique<GVMainGridWindow>();
        mOwned->gridWindow->setButtonAction([this](QObject* sender) { ApplyGrid(sender); });
    }
    return mOwned->gridWindow.get();
}

void GVMain::OpenGridWindow()
{
    const platform::Value* grid = m_oPrefObj ? &platform::dictGet(m_oPrefObj->mPrefDict(), kGridDict) : nullptr;
    if (!grid || !grid->isDict()) {
        platform::beep();
        return;
    }
    GVMainGridWindow* window = gridWindow();
    window->FillFromGridDict(grid->toDict());
    platform::UiServices::instance().runModal(window);
    window->hide();
}

void GVMain::ApplyGrid(QObject* sender)
{
    GVMainGridWindow* window = mOwned->gridWindow.get();
    if (!window)
        return;
    const int tag = sender ? platform::tag(sender) : 0;
    if (tag == 1 && m_oPrefObj) {
        platform::Dict& prefs = m_oPrefObj->mPrefDict();
        const platform::Value& grid = platform::dictGet(prefs, kGridDict);
        prefs[kGridDict] = window->GridDictWithControls(grid.isDict() ? grid.toDict() : platform::Dict());
        // Every view draws the grid it was given: all of them take the new
        // one, not only the working view.
        for (GVGLView* view : documentViews(m_mDocObj))
            view->MakeGrid();
        RedisplayStageWindows();
    }
    window->done(tag);
}

// ---------------------------------------------------------------------------
// The see-through pop-up

QWidget* GVMain::OpenTransparentPopUpWindow(QObject* sender)
{
    const QPixmap picture(platform::pathForResource(QStringLiteral("tendinatest"), QStringLiteral("png")));
    auto* window = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                            | Qt::WindowDoesNotAcceptFocus);
    window->setObjectName(QStringLiteral("transparentPopUpWindow"));
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new PopUpPicture(window);
    label->setPixmap(picture);
    layout->addWidget(label);
    window->resize(picture.isNull() ? QSize(1, 1) : picture.size());
    // Beside the view that holds the sender: 5 points in from its left
    // edge, and as far below its bottom edge as its height less 5.
    auto* control = qobject_cast<QWidget*>(sender);
    if (QWidget* holder = control ? control->parentWidget() : nullptr) {
        const QPoint bottomLeft = holder->mapToGlobal(QPoint(0, holder->height()));
        window->move(bottomLeft.x() + 5, bottomLeft.y() + holder->height() - 5);
    }
    // One at a time: the last one goes when a new one comes.
    if (mOwned->transparentPopUpWindow)
        mOwned->transparentPopUpWindow->close();
    mOwned->transparentPopUpWindow = window;
    window->show();
    return window;
}
