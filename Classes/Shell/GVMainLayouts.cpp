// The application controller's window layouts: separate windows or the
// grouped window, one view or four, the split sizes kept in the
// preferences, full screen, the player's view sizes and the stage window's
// answers to its window events (close, resize).
#include "Classes/Shell/GVMain.h"
#include "Classes/Shell/GVMainLaunchSteps.h"
#include "Classes/Inspector/AN2DTextEditor.h"
#include "Classes/Document/ANDictionaryKeys.h"

#include "Classes/Shell/GVMainOwned.h"

#include "Classes/Shell/AN4ViewsSplitView.h"
#include "Classes/Shell/ANBackStageView.h"
#include "Classes/Timeline/ANSplitView.h"
#include "Classes/Shell/ANStageAndSpritesSplitView.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Classes/Shell/ANStageSplitView.h"
#include "Classes/Document/AnimoraAdditions.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Objects/StageCursor.h"
#include "Platform/UI/InputMapping.h"
#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Tags.h"
#include "Platform/NumericConversion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QOpenGLWidget>
#include <QScreen>
#include <QVBoxLayout>

namespace {
const QString kSpritesLeftSplitViewWidth = ANKeys::spritesLeftSplitViewWidth;
const QString kSpritesSplitViewHeight = ANKeys::spritesSplitViewHeight;
const QString kInspectorSplitViewWidth = QStringLiteral("inspectorSplitViewWidth");
const QString kWidthFactor = QStringLiteral("stage4ViewsSplitViewWidthFactor");
const QString kHeightFactor = QStringLiteral("stage4ViewsSplitViewHeightFactor");

QWidget* makePane(const QString& name, QWidget* parent)
{
    auto* pane = new QWidget(parent);
    pane->setObjectName(name);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return pane;
}

// A factor of the four-views split, 0.5 when missing or out of range.
float factorFrom(const platform::Dict& prefs, const QString& key)
{
    const platform::Value& v = platform::dictGet(prefs, key);
    if (!v.isNumber())
        return 0.5f;
    const float f = v.floatValue();
    return f >= 0.0f && f <= 1.0f ? f : 0.5f;
}

// The sender rule of the layout commands: a button group (the toolbar's
// matrix) selects by its checked tag; anything else toggles. Answers
// whether to switch, and to which state through enter.
bool decideSwitch(QObject* sender, bool current, int tagForOn, bool* enter)
{
    if (auto* group = qobject_cast<QButtonGroup*>(sender)) {
        const bool wanted = group->checkedId() == tagForOn;
        if (wanted == current)
            return false;
        *enter = wanted;
        return true;
    }
    *enter = !current;
    return true;
}

// Takes a widget out of its place (the backdrop, a layout) and its parent.
void detachFromItsPlace(QWidget* widget)
{
    if (!widget)
        return;
    QWidget* parent = widget->parentWidget();
    if (auto* backdrop = qobject_cast<ANBackStageView*>(parent); backdrop && backdrop->stage() == widget) {
        backdrop->TakeStage();
        return;
    }
    if (parent && parent->layout())
        parent->layout()->removeWidget(widget);
    widget->hide();
    widget->setParent(nullptr);
}

void setLayoutButtonImages(QAbstractButton* entering, QAbstractButton* leaving, const char* enteringFormat,
                           const char* leavingFormat)
{
    // The pressed look goes to the button of the layout being entered.
    if (entering) {
        entering->setProperty("imageName", QString::asprintf(enteringFormat, 1));
        entering->setChecked(true);
    }
    if (leaving)
        leaving->setProperty("imageName", QString::asprintf(leavingFormat, 0));
}
} // namespace

void GVMain::createStageWindow()
{
    mOwned->stageWindow = std::make_unique<GVStageWindow>(this);
    m_oStageWindow = mOwned->stageWindow.get();
    m_oStageWindow->setWindowTitle(platform::localized("Stage") + QStringLiteral(" - ")
                                   + platform::localized("Untitled"));
    auto* central = new QWidget(m_oStageWindow);
    central->setObjectName(QStringLiteral("stageContent"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_oStageWindow->setCentralWidget(central);
    mOwned->stageCentral = central;
    // The stage view joins later in the launch, after the window is shown.
    // A window that holds a GL widget is drawn through GL, and one made
    // without would be destroyed and made again when the view joins:
    // mapped twice, the first time for nothing. A hidden GL widget of its
    // own (never initialised) makes it a GL window from the start.
    auto* glSurface = new QOpenGLWidget(m_oStageWindow);
    glSurface->setObjectName(QStringLiteral("stageWindowGLSurface"));
    glSurface->hide();
    createLayoutViews();
    createMenus();
    if (!platform::isPlayer())
        mToolbar->createToolbarSourceView();
    m_oStageWindow->resize(1024, 700);
}

// The launch's step that puts the document's main view in place, kept with
// the layouts it follows.
void GVMain::LaunchSteps::AdoptMainStageView()
{
    GVGLView* main = m.renderingView();
    if (!main)
        return;
    main->setObjectName(QStringLiteral("stageView0"));
    main->setMStaticLightsObj(m.m_mStaticLightsObj);
    main->setMBackgroundObj(m.m_oBackgroundObj);
    if (gFourViewsLayout && m.m_fourViewsViews[0]) {
        m.m_fourViewsViews[0]->layout()->addWidget(main);
    } else if (!player() && m.m_oPrefObj
               && platform::dictGet(m.m_oPrefObj->mPrefDict(), ANKeys::stageWindowOneWindow).boolValue()) {
        // The launch groups the windows next: the view waits, hidden, for
        // the grouped window's backdrop, and is shown once, there, at the
        // size it gets there (shown here first, it would make its
        // framebuffers twice).
        main->resize(platform::toSize(StageSize()));
    } else {
        m.putStageIntoStageWindow(main, platform::toSize(StageSize()));
    }
}

void GVMain::createLayoutViews()
{
    // Where the layout views wait while they are not shown.
    mOwned->fourViewsWindow = std::make_unique<QWidget>();
    m_fourViewsWindow = mOwned->fourViewsWindow.get();
    m_fourViewsWindow->setObjectName(QStringLiteral("fourViewsWindow"));

    // Four views: a main split of two rows, each a split of two panes.
    m_fourViewsMainSplit = new AN4ViewsSplitView(Qt::Vertical, m_fourViewsWindow);
    m_fourViewsMainSplit->setObjectName(QStringLiteral("fourViewsMainSplit"));
    m_fourViewsTopSplit = new AN4ViewsSplitView(Qt::Horizontal);
    m_fourViewsTopSplit->setObjectName(QStringLiteral("fourViewsTopSplit"));
    m_fourViewsBottomSplit = new AN4ViewsSplitView(Qt::Horizontal);
    m_fourViewsBottomSplit->setObjectName(QStringLiteral("fourViewsBottomSplit"));
    for (AN4ViewsSplitView* split : {m_fourViewsMainSplit, m_fourViewsTopSplit, m_fourViewsBottomSplit})
        split->setOMainObj(this);
    m_fourViewsTopSplit->setOSplitBrother(m_fourViewsBottomSplit);
    m_fourViewsBottomSplit->setOSplitBrother(m_fourViewsTopSplit);
    m_fourViewsMainSplit->addWidget(m_fourViewsTopSplit);
    m_fourViewsMainSplit->addWidget(m_fourViewsBottomSplit);
    const char* paneNames[] = {"fourViewsViewA", "fourViewsViewB", "fourViewsViewC", "fourViewsViewD"};
    for (int i = 0; i < 4; ++i) {
        m_fourViewsViews[i] = makePane(QString::fromLatin1(paneNames[i]), nullptr);
        (i < 2 ? m_fourViewsTopSplit : m_fourViewsBottomSplit)->addWidget(m_fourViewsViews[i]);
    }

    // The grouped window: stage and timeline on the left, inspector on the
    // right.
    m_oSplitViewMain = new ANStageSplitView(m_fourViewsWindow);
    m_oSplitViewMain->setOMainObj(this);
    m_oSplitViewStageSprites = new ANStageAndSpritesSplitView;
    m_oSplitViewStageSprites->setOMainObj(this);
    m_oBackStageViewInSplit = new ANBackStageView;
    m_oBackStageViewInSplit->setOSpritesObj(m_oSpritesObj);
    m_oSpritesSplitViewInSplit = makePane(QStringLiteral("oSpritesSplitViewInSplit"), nullptr);
    if (m_oSpritesObj && m_oSpritesObj->oSpriteSplitView()) {
        // The timeline's own split (outline | score): it lives in the
        // timeline window and moves into this pane while grouped.
        m_oSplitViewSprites = m_oSpritesObj->oSpriteSplitView();
    } else {
        // Without a timeline (a bare controller) the pane keeps an empty
        // split, so the sizes stored in the preferences still apply.
        m_oSplitViewSprites = new ANSplitView;
        for (const char* name : {"spritesOutlinePane", "spritesScorePane"}) {
            auto* pane = new QFrame;
            pane->setObjectName(QString::fromLatin1(name));
            pane->setFrameShape(QFrame::StyledPanel);
            pane->setMinimumWidth(20);
            m_oSplitViewSprites->addWidget(pane);
        }
        m_oSplitViewSprites->setStretchFactor(0, 0);
        m_oSplitViewSprites->setStretchFactor(1, 1);
        m_oSpritesSplitViewInSplit->layout()->addWidget(m_oSplitViewSprites);
    }
    m_oSplitViewStageSprites->addWidget(m_oBackStageViewInSplit);
    m_oSplitViewStageSprites->addWidget(m_oSpritesSplitViewInSplit);
    m_oSplitViewStageSprites->setStretchFactor(0, 1);
    m_oSplitViewStageSprites->setStretchFactor(1, 0);
    // The inspector's content moves into this pane while grouped.
    m_oInspectorViewInSplit = makePane(QStringLiteral("oInspectorViewInSplit"), nullptr);
    m_oInspectorViewInSplit->setMaximumWidth(m_oSplitViewMain->InspectorPaneMaxWidth());
    m_oSplitViewMain->addWidget(m_oSplitViewStageSprites);
    m_oSplitViewMain->addWidget(m_oInspectorViewInSplit);
    m_oSplitViewMain->setStretchFactor(0, 1);
    m_oSplitViewMain->setStretchFactor(1, 0);
    m_oSplitViewMain->setCollapsible(0, false);
}

QWidget* GVMain::currentStage() const
{
    return gFourViewsLayout ? static_cast<QWidget*>(m_fourViewsMainSplit)
                            : static_cast<QWidget*>(renderingView());
}


void GVMain::parkInFourViewsWindow(QWidget* widget)
{
    detachFromItsPlace(widget);
    widget->setParent(m_fourViewsWindow);
}

void GVMain::putStageIntoStageWindow(QWidget* stage, QSize shownAt)
{
    if (!stage || !mOwned->stageCentral)
        return;
    detachFromItsPlace(stage);
    stage->setMinimumSize(1, 1);
    stage->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto* layout = static_cast<QVBoxLayout*>(mOwned->stageCentral->layout());
    if (!shownAt.isValid() || shownAt.isEmpty()) {
        layout->insertWidget(0, stage, 1);
        stage->show();
        return;
    }
    // Showing a widget lays out the widgets around it, and a GL view makes
    // its framebuffers at the size that gives. So the view joins while its
    // place is hidden, the layouts run then, it takes its size, and its
    // place is shown again with nothing left to lay out: it is shown once,
    // at that size.
    if (QLayout* windowLayout = m_oStageWindow ? m_oStageWindow->layout() : nullptr)
        windowLayout->activate();
    const bool placeShown = !mOwned->stageCentral->isHidden();
    mOwned->stageCentral->hide();
    layout->insertWidget(0, stage, 1);
    stage->show();
    layout->activate();
    stage->resize(shownAt);
    if (placeShown)
        mOwned->stageCentral->show();
}

QSizeF GVMain::documentStageSize() const
{
    return m_mDocObj ? m_mDocObj->mDocStageSize() : QSizeF(GVGLManager::kDefaultStageWidth, GVGLManager::kDefaultStageHeight);
}

void GVMain::FollowStageSize()
{
    // The stage window shows the document's stage at its size.
    const QSize size = platform::toSize(documentStageSize());
    if (gOneWindowLayout) {
        if (renderingView() && !gFourViewsLayout && m_oBackStageViewInSplit)
            m_oBackStageViewInSplit->SetStageSize(size);
        return;
    }
    // A full-screen stage keeps the screen; the window takes the size when
    // the stage is back in it (a later change, or the user's resize).
    if (!m_oStageWindow || workingViewIsFullScreen())
        return;
    // A document's stage size can be anything: the window is kept on its
    // screen, with the stage's shape, as a window manager would place it.
    QSize content = size;
    if (const QScreen* screen = m_oStageWindow->screen(); screen && !content.isEmpty()) {
        const QSize chrome = m_oStageWindow->frameGeometry().size() - m_oStageWindow->contentSize();
        const QSize room = screen->availableGeometry().size() - chrome.expandedTo(QSize(0, 0));
        if (room.width() > 0 && room.height() > 0
            && (content.width() > room.width() || content.height() > room.height()))
            content = content.scaled(room, Qt::KeepAspectRatio);
    }
    m_oStageWindow->setContentSize(content);
}


// ---------------------------------------------------------------------------
// One view or four

void GVMain::Choose4Views(QObject* sender)
{
    if (platform::isPlayer() || workingViewIsFullScreen() || !renderingView())
        return;
    bool enter = false;
    if (!decideSwitch(sender, gFourViewsLayout, 1, &enter))
        return;
    if (enter)
        setLayoutButtonImages(toolBarBtnViews4(), toolBarBtnViews1(), "icn_tool_views4_%d", "icn_tool_views1_%d");
    else
        setLayoutButtonImages(toolBarBtnViews1(), toolBarBtnViews4(), "icn_tool_views1_%d", "icn_tool_views4_%d");

    GVGLView* main = renderingView();
    if (!enter) {
        Collect4ViewsDicts();
        m_mDocObj->setMWorkingGLView(main);
        detachFromItsPlace(main);
        for (int i = 1; i < 4; ++i) {
            delete m_mDocObj->mGLViews(i);
            m_mDocObj->setMGLViews(i, nullptr);
        }
        parkInFourViewsWindow(m_fourViewsMainSplit);
        gFourViewsLayout = false;
        if (gOneWindowLayout) {
            main->resize(platform::toSize(documentStageSize()));
            m_oBackStageViewInSplit->SetStage(main, false);
        } else {
            putStageIntoStageWindow(main);
            FollowStageSize();
        }
        main->SetGLParameters();
        main->MakeGrid();
    } else {
        gFourViewsLayout = true;
        m_mDocObj->setMWorkingGLView(main);
        detachFromItsPlace(main);
        m_fourViewsViews[0]->layout()->addWidget(main);
        main->show();
        main->SetGLParameters();
        main->setMIn4ViewsIndex(0);
        for (int i = 1; i < 4; ++i) {
            GVGLView* view = GVGLView::from(m_mDocObj->NewExtraGLViewIn(nullptr));
            if (!view)
                continue;
            view->setObjectName(QStringLiteral("stageView%1").arg(i));
            view->SetBackColor(main->backColor().redF(), main->backColor().greenF(), main->backColor().blueF(),
                               main->backColor().alphaF());
            if (size_t(i) < m_m4ViewsDicts.size() && m_m4ViewsDicts[size_t(i)].isDict())
                view->SetCamerasDict(m_m4ViewsDicts[size_t(i)].toDict());
            view->setMIn4ViewsIndex(i);
            m_fourViewsViews[i]->layout()->addWidget(view);
            view->show();
            m_mDocObj->setMGLViews(i, view);
        }
        detachFromItsPlace(m_fourViewsMainSplit);
        if (gOneWindowLayout)
            m_oBackStageViewInSplit->SetStage(m_fourViewsMainSplit, true);
        else
            putStageIntoStageWindow(m_fourViewsMainSplit);
        m_fourViewsMainSplit->show();
        if (m_oPrefObj)
            ApplyFourViewsFactors(factorFrom(m_oPrefObj->mPrefDict(), kWidthFactor),
                                  factorFrom(m_oPrefObj->mPrefDict(), kHeightFactor));
        else
            ApplyFourViewsFactors(0.5f, 0.5f);
        m_mDocObj->setMWorkingGLView(main);
        SetSelector(0);
        // The new views' contexts are lit like the others.
        if (m_mStaticLightsObj) {
            m_mStaticLightsObj->SetAllTableLightsToOpenGL();
            m_mStaticLightsObj->SetColorGlobalAmbient(m_mStaticLightsObj->GetColorGlobalAmbient());
        }
    }
    main->reshape();
    main->setFocus();
    if (m_oStageWindow)
        m_oStageWindow->update();
}

void GVMain::SetSelector(int tool)
{
    constexpr int kPen = 3, kZoom = 5;
    // The pen starts drawing at the origin, at no depth.
    if (tool == kPen) {
        gStageCursorLastY = 0.0f;
        gStageCursorDepth = 0.0f;
        gStageCursorPoint = QPointF(0, 0);
    }
    // The zoom chosen again within a double click: every view's camera
    // goes back to its preset, and the zoom stays.
    bool resetCameras = false;
    if (tool == kZoom && m_mANUtilObj && m_mANUtilObj->isDoubleClick()) {
        m_mSelector = -1;
        resetCameras = true;
    }
    if (m_mSelector == tool)
        return;
    m_mSelector = tool;
    // The tool buttons show the tool (the arrow for a tool without one).
    QAbstractButton* button = tool == kPen ? toolBarBtnPen() : tool == kZoom ? toolBarBtnZoom() : toolBarBtnArrow();
    if (button)
        button->setChecked(true);
    if (resetCameras && m_mDocObj) {
        for (ANStageView* each : m_mDocObj->mGLViewsArray())
            if (GVGLView* view = GVGLView::from(each))
                view->ResetCurrentCamera();
        RedisplayStageWindows();
    }
}

void GVMain::ApplyFourViewsFactors(float widthFactor, float heightFactor)
{
    if (!m_fourViewsMainSplit)
        return;
    QWidget* parent = m_fourViewsMainSplit->parentWidget();
    if (parent && parent->layout())
        parent->layout()->activate();
    const QSize bounds = m_fourViewsMainSplit->size();
    const int divider = m_fourViewsMainSplit->handleWidth();
    const int rowHeight = int((bounds.height() - divider) * heightFactor);
    m_fourViewsMainSplit->setSizes({bounds.height() - divider - rowHeight, rowHeight});
    const int dWidth = int((bounds.width() - m_fourViewsTopSplit->handleWidth()) * widthFactor);
    const int left = bounds.width() - m_fourViewsBottomSplit->handleWidth() - dWidth;
    m_fourViewsBottomSplit->setSizes({left, dWidth});
    m_fourViewsTopSplit->setSizes({left, dWidth});
}

float GVMain::stage4ViewsSplitViewWidthFactor() const
{
    if (!m_fourViewsTopSplit || !m_fourViewsViews[3])
        return 0.5f;
    const int usable = m_fourViewsTopSplit->width() - m_fourViewsTopSplit->handleWidth();
    return usable > 0 ? float(m_fourViewsViews[3]->width()) / float(usable) : 0.5f;
}

float GVMain::stage4ViewsSplitViewHeightFactor() const
{
    if (!m_fourViewsMainSplit || !m_fourViewsViews[3])
        return 0.5f;
    const int usable = m_fourViewsMainSplit->height() - m_fourViewsMainSplit->handleWidth();
    return usable > 0 ? float(m_fourViewsViews[3]->height()) / float(usable) : 0.5f;
}

void GVMain::SetNextWorkingView(int step)
{
    if (!gFourViewsLayout)
        return;
    int index = 0;
    for (int i = 1; i < 4; ++i)
        if (stageViewSlot(i) && stageViewSlot(i) == workingView())
            index = i;
    index += step;
    if (index >= 4)
        index = 0;
    else if (index < 0)
        index = 3;
    if (stageViewSlot(index))
        m_mDocObj->setMWorkingGLView(stageViewSlot(index));
}

platform::Array GVMain::Collect4ViewsDicts()
{
    while (m_m4ViewsDicts.size() < 4)
        m_m4ViewsDicts.push_back(platform::Dict());
    if (stageViewSlot(0))
        m_m4ViewsDicts[0] = stageViewSlot(0)->GetCamerasDict();
    if (gFourViewsLayout)
        for (int i = 1; i < 4; ++i)
            if (stageViewSlot(i))
                m_m4ViewsDicts[size_t(i)] = stageViewSlot(i)->GetCamerasDict();
    return m_m4ViewsDicts;
}

void GVMain::NewExtraGLView(QObject*)
{
    if (!m_mDocObj || !m_isDocumentOpen)
        return;
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("extraStageWindow"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(m_oStageWindow ? m_oStageWindow->windowTitle() : platform::localized("Stage"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The view is the window's child: it leaves the document's list (its
    // destructor does) when the window closes.
    GVGLView* view = GVGLView::from(m_mDocObj->NewExtraGLViewIn(window));
    if (!view) {
        delete window;
        return;
    }
    const QSizeF stage = documentStageSize();
    window->resize(stage.width() > 0 && stage.height() > 0 ? platform::toSize(stage) : QSize(640, 480));
    mOwned->extraStageWindows.emplace_back(window);
    window->show();
    window->raise();
    window->activateWindow();
}

std::vector<QWidget*> GVMain::extraStageWindows() const
{
    std::vector<QWidget*> windows;
    for (const QPointer<QWidget>& window : mOwned->extraStageWindows)
        if (window)
            windows.push_back(window.data());
    return windows;
}

void GVMain::CloseExtraStageWindows()
{
    // Deleted at once, not later: the views must leave the document's list
    // before the document they show goes.
    std::vector<QPointer<QWidget>> windows;
    windows.swap(mOwned->extraStageWindows);
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
}

void GVMain::ResetCamera(QObject*)
{
    if (!m_mDocObj || ExportRunning())
        return;
    if (currentModifierFlags() & platform::input::AlternateKeyMask) {
        const std::vector<ANStageView*> views = m_mDocObj->mGLViewsArray();
        for (ANStageView* each : views)
            if (GVGLView* view = GVGLView::from(each))
                view->ResetCurrentCamera();
    } else if (GVGLView* view = workingView()) {
        view->ResetCurrentCamera();
    }
    RedisplayStageWindows();
}

// ---------------------------------------------------------------------------
// Separate windows or one

void GVMain::ChooseOneWindow(QObject* sender)
{
    if (platform::isPlayer() || !m_oStageWindow || workingViewIsFullScreen())
        return;
    bool enter = false;
    if (!decideSwitch(sender, gOneWindowLayout, 0, &enter))
        return;
    if (enter)
        setLayoutButtonImages(toolBarBtnStageGrouped(), toolBarBtnStageUnique(), "icn_tool_stagegrouped_%d",
                              "icn_tool_stageunique_%d");
    else
        setLayoutButtonImages(toolBarBtnStageUnique(), toolBarBtnStageGrouped(), "icn_tool_stageunique_%d",
                              "icn_tool_stagegrouped_%d");
    // The key held now is released in another window's layout: no key
    // counts as held any more.
    if (m_mDocObj)
        m_mDocObj->setMCharCurrentlyPressed(-1);

    QWidget* stage = currentStage();
    auto* layout = static_cast<QVBoxLayout*>(mOwned->stageCentral->layout());
    if (enter) {
        // The inspector's content moves into its pane; its palette closes.
        if (m_mInspectorObj) {
            m_mInspectorObj->CloseInspectorWindow();
            m_mInspectorObj->MoveContentInto(m_oInspectorViewInSplit);
        }
        const QSize stageContent = m_oStageWindow->contentSize();
        detachFromItsPlace(stage);
        QSize grouped;
        if (m_mOldStageWinGroupedSize.width() != -1)
            grouped = m_mOldStageWinGroupedSize.toSize();
        else
            grouped = QSize(stageContent.width() + m_oSplitViewMain->handleWidth() + inspectorPaneWidth(),
                            stageContent.height() + m_oSplitViewStageSprites->handleWidth() + mOwned->groupedTimelineHeight);
        gOneWindowLayout = true;
        detachFromItsPlace(m_oSplitViewMain);
        layout->insertWidget(0, m_oSplitViewMain, 1);
        m_oSplitViewMain->show();
        if (!gFourViewsLayout)
            stage->resize(platform::toSize(documentStageSize()));
        m_oBackStageViewInSplit->SetStage(stage, gFourViewsLayout);
        moveTimelineIntoGroupedWindow();
        if (!mLaunch->keepStageWindowFrame)
            m_oStageWindow->setContentSize(grouped);
        m_oSplitViewStageSprites->SetBottomHeight(mOwned->groupedTimelineHeight);
        m_oSplitViewStageSprites->splitViewWillResizeSubviews();
        m_oSplitViewMain->SetInspectorWidth(mOwned->groupedInspectorWidth);
    } else {
        m_oStageWindow->setUpdatesEnabled(false);
        m_mOldStageWinGroupedSize = QSizeF(m_oStageWindow->contentSize());
        mOwned->groupedTimelineHeight = m_oSplitViewStageSprites->BottomHeight();
        mOwned->groupedInspectorWidth = m_oSplitViewMain->InspectorWidth();
        m_oBackStageViewInSplit->TakeStage();
        moveTimelineBackToItsWindow();
        if (m_mInspectorObj)
            m_mInspectorObj->MoveContentBackToWindow();
        parkInFourViewsWindow(m_oSplitViewMain);
        putStageIntoStageWindow(stage);
        gOneWindowLayout = false;
        if (gFourViewsLayout) {
            const QSizeF old = m_mOldStageWinGroupedSize;
            m_oStageWindow->setContentSize(
                QSize(int(old.width()) - (ANStageSplitView::kDividerThickness + inspectorPaneWidth()),
                      int(old.height()) - (mOwned->groupedTimelineHeight + ANStageAndSpritesSplitView::kDividerThickness)));
        } else {
            FollowStageSize();
        }
        m_oStageWindow->setUpdatesEnabled(true);
    }
    if (renderingView())
        renderingView()->setFocus();
    m_oStageWindow->update();
}

void GVMain::moveTimelineIntoGroupedWindow()
{
    if (!m_oSpritesObj || !m_oSpritesObj->oSpritesContentView() || m_oSplitViewSprites != m_oSpritesObj->oSpriteSplitView())
        return;
    m_oSpritesObj->CloseSpritesWindow();
    QWidget* content = m_oSpritesObj->oSpritesContentView();
    QWidget* bar = m_oSpritesObj->oSpritesZoomViewField()->parentWidget();
    // Everything but the bar that holds the zoom field goes into the pane.
    for (QWidget* child : content->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child == bar)
            continue;
        content->layout()->removeWidget(child);
        m_oSpritesSplitViewInSplit->layout()->addWidget(child);
        child->show();
    }
    // The bar runs across the whole window, under the panes.
    content->layout()->removeWidget(bar);
    mOwned->stageCentral->layout()->addWidget(bar);
    bar->show();
    if (GVSpritesView* score = m_oSpritesObj->oSpritesView())
        score->SetWidth();
}

void GVMain::moveTimelineBackToItsWindow()
{
    if (!m_oSpritesObj || !m_oSpritesObj->oSpritesContentView() || m_oSplitViewSprites != m_oSpritesObj->oSpriteSplitView())
        return;
    QWidget* content = m_oSpritesObj->oSpritesContentView();
    auto* contentLayout = static_cast<QVBoxLayout*>(content->layout());
    QWidget* bar = m_oSpritesObj->oSpritesZoomViewField()->parentWidget();
    mOwned->stageCentral->layout()->removeWidget(bar);
    contentLayout->insertWidget(0, bar);
    bar->show();
    for (QWidget* child : m_oSpritesSplitViewInSplit->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        m_oSpritesSplitViewInSplit->layout()->removeWidget(child);
        contentLayout->addWidget(child, 1);
        child->show();
    }
    if (GVSpritesView* score = m_oSpritesObj->oSpritesView())
        score->SetWidth();
}

void GVMain::SetSplitViews()
{
    if (!m_oPrefObj)
        return;
    const platform::Dict& prefs = m_oPrefObj->mPrefDict();
    if (m_oSplitViewMain && !gOneWindowLayout && m_oStageWindow) {
        // Parked panes take the size they will have when shown.
        const QSize content = m_oStageWindow->contentSize();
        m_oSplitViewMain->resize(content.width(), qMax(1, content.height() - 2));
    }
    const platform::Value& left = platform::dictGet(prefs, kSpritesLeftSplitViewWidth);
    if (left.isNumber() && m_oSplitViewSprites)
        m_oSplitViewSprites->SetLeftSideWidthTo(left.floatValue());
    const platform::Value& height = platform::dictGet(prefs, kSpritesSplitViewHeight);
    if (height.isNumber() && m_oSplitViewStageSprites) {
        mOwned->groupedTimelineHeight = qMax(0, platform::clampToInt(height.doubleValue()));
        m_oSplitViewStageSprites->SetBottomHeight(mOwned->groupedTimelineHeight);
        m_oSplitViewStageSprites->splitViewWillResizeSubviews();
    }
    const platform::Value& inspector = platform::dictGet(prefs, kInspectorSplitViewWidth);
    if (inspector.isNumber() && m_oSplitViewMain) {
        mOwned->groupedInspectorWidth = inspector.doubleValue() == double(kInspectorPaneWidth)
                                     ? inspectorPaneWidth()
                                     : platform::clampToInt(inspector.doubleValue(), 0, inspectorPaneWidth());
        m_oSplitViewMain->SetInspectorWidth(mOwned->groupedInspectorWidth);
    }
    if (gFourViewsLayout)
        ApplyFourViewsFactors(factorFrom(prefs, kWidthFactor), factorFrom(prefs, kHeightFactor));
}

int GVMain::inspectorPaneWidth() const
{
    return m_mInspectorObj ? m_mInspectorObj->PaletteWidth() : int(kInspectorPaneWidth);
}

void GVMain::ToggleInspectorSplitView()
{
    if (!m_oSplitViewMain)
        return;
    const int width = m_oSplitViewMain->InspectorWidth() < 2 ? inspectorPaneWidth() : 0;
    m_oSplitViewMain->SetInspectorWidth(width);
    mOwned->groupedInspectorWidth = width;
}

// The layouts' state, written with the preferences from the launch on.
void GVMain::LaunchSteps::RegisterStateGatherers()
{
    if (mGatherersRegistered || !m.m_oPrefObj || player())
        return;
    mGatherersRegistered = true;
    QPointer<GVMain> self(&m);
    m.m_oPrefObj->addStateGatherer([self](platform::Dict& prefs) {
        if (!self)
            return;
        prefs[ANKeys::stageWindowOneWindow] = gOneWindowLayout;
        prefs[ANKeys::stageWindow4Views] = gFourViewsLayout;
        if (self->m_oSplitViewSprites && gOneWindowLayout)
            prefs[kSpritesLeftSplitViewWidth] = double(self->m_oSplitViewSprites->LeftSideWidth());
        const int timeline = gOneWindowLayout && self->m_oSplitViewStageSprites
            ? self->m_oSplitViewStageSprites->BottomHeight()
            : self->mOwned->groupedTimelineHeight;
        prefs[kSpritesSplitViewHeight] = double(timeline);
        const int inspector = gOneWindowLayout && self->m_oSplitViewMain ? self->m_oSplitViewMain->InspectorWidth()
                                                                          : self->mOwned->groupedInspectorWidth;
        prefs[kInspectorSplitViewWidth] = double(inspector);
        if (gFourViewsLayout) {
            prefs[kWidthFactor] = double(self->stage4ViewsSplitViewWidthFactor());
            prefs[kHeightFactor] = double(self->stage4ViewsSplitViewHeightFactor());
        }
        if (self->m_oBackStageViewInSplit)
            prefs[QStringLiteral("backStageColor")] = AnimoraAdditions::RGBAString(self->m_oBackStageViewInSplit->mFillColor());
    });
}

// ---------------------------------------------------------------------------
// Stage window

void GVMain::OpenStageWindowOnly(QObject* sender)
{
    if (!platform::isPlayer()) {
        if (m_mInspectorObj) {
            m_mInspectorObj->CloseInspectorWindow();
            m_mInspectorObj->CloseInspectorAllWindows();
        }
        if (m_mBeziersObj)
            m_mBeziersObj->CloseBeziersWindow();
        if (m_mTexturesOptionsObj)
            m_mTexturesOptionsObj->CloseTexturesOptionsWindow();
    }
    if (m_oSpritesObj)
        m_oSpritesObj->CloseSpritesWindow();
    OpenStageWindow(sender);
}

void GVMain::OpenStageWindow(QObject*)
{
    if (workingViewIsFullScreen() || !m_oStageWindow)
        return;
    m_oStageWindow->show();
    m_oStageWindow->raise();
    for (int i = 0; i < 4; ++i)
        if (GVGLView* view = stageView(i))
            view->reshape();
}

QRect GVMain::gStageFrame() const
{
    return workingView() ? workingView()->geometry() : QRect();
}

void GVMain::SetInspectorStageSize()
{
    if (platform::isPlayer() || !m_mInspectorObj)
        return;
    const QSizeF size = documentStageSize();
    m_mInspectorObj->SetStageWidthField(float(size.width()));
    m_mInspectorObj->SetStageHeightField(float(size.height()));
}

void GVMain::FullScreenOrNormalSize(QObject*)
{
    GVGLView* view = workingView();
    if (!view)
        return;
    if (view->mFullScreen())
        view->GoWindowedScreen();
    else
        view->GoFullScreen();
}

void GVMain::SetViewSizeForPlayer(QObject* sender)
{
    if (workingViewIsFullScreen() || !m_mDocObj)
        return;
    QSizeF size = m_mDocObj->mDocStageSize();
    switch (platform::tag(sender)) {
    case kTagHalfSize:
        size /= 2.0;
        break;
    case kTagDoubleSize:
        size *= 2.0;
        break;
    case kTagFitToScreen: {
        QScreen* screen = m_oStageWindow ? m_oStageWindow->screen() : QGuiApplication::primaryScreen();
        if (screen && size.width() > 0 && size.height() > 0) {
            const QRect visible = screen->availableGeometry();
            const double scale = qMin(visible.width() / size.width(), visible.height() / size.height());
            size *= scale;
        }
        break;
    }
    default:
        break;
    }
    m_mDocObj->SetStageWindowSize(size);
    FollowStageSize();
}

bool GVMain::windowShouldClose(QWidget* window)
{
    const bool stageKey = m_oStageWindow && m_oStageWindow->isActiveWindow();
    if (window == m_oStageWindow || stageKey)
        return FileClose();
    if (AN2DTextEditor* editor = textEditor())
        editor->CheckIfCloseTextEditorWindow(window);
    return true;
}

// Closing the full-screen stage is leaving full screen, as Escape does;
// a player held full screen has no way out but quitting (Ctrl+Q), and
// closing its only window quits it the same way.
void GVMain::FullScreenCloseRequested(GVGLView* view)
{
    if (!view || !view->mFullScreen())
        return;
    if (PlayerHeldFullScreen()) {
        if (mKeys->commandAllowed(kTagQuit))
            AskQuit(nullptr);
        return;
    }
    view->GoWindowedScreen();
}

bool GVMain::PlayerHeldFullScreen()
{
    return platform::isPlayer() && gPlayerSettingsOn && gPlayerFullScreen;
}

void GVMain::windowDidResize(QWidget* window, bool shiftDrag)
{
    if (window != m_oStageWindow)
        return;
    if (!shiftDrag)
        m_oStageWindow->SetLastAspectRatio();
    if (gOneWindowLayout && m_oSpritesObj && m_oSpritesObj->oSpritesView())
        m_oSpritesObj->oSpritesView()->SetWidth();
}

QSize GVMain::windowWillResize(QWidget* window, const QSize& toSize) const
{
    if (window != m_oStageWindow)
        return toSize;
    QSize size = toSize;
    if (gOneWindowLayout && m_oSplitViewSprites && m_oSplitViewStageSprites && m_oSplitViewMain) {
        const int minWidth = int(m_oSplitViewSprites->LeftSideWidth()) + m_oSplitViewMain->InspectorWidth() + 116;
        const int minHeight = m_oSplitViewStageSprites->BottomHeight() + 100;
        size = size.expandedTo(QSize(minWidth, minHeight));
    }
    if (!platform::isPlayer() && (currentModifierFlags() & platform::input::ShiftKeyMask)) {
        // Proportional: the content keeps the recorded aspect ratio; the
        // window's own bars come on top.
        const int chrome = m_oStageWindow->height() - m_oStageWindow->contentSize().height();
        size.setHeight(int(m_oStageWindow->gLastAspectRatio() * size.width()) + chrome);
    }
    return size;
}

void GVMain::SetDocumentState(const QString& path, bool open, bool saved, bool tempFile)
{
    m_pathDocumentFile = path;
    m_isDocumentOpen = open;
    m_isDocumentSaved = saved;
    m_isTempFile = tempFile;
    mChangesLostBySave = false;
}
