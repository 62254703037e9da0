/*
 * Runs the animation timeline: a transport bar above an outline of the sprite tree and a score of
 * bars that scroll together. The controller owns the tree and observes it, so each insertion or
 * removal brackets a change of the outline model and marks the flat table of visible rows stale;
 * the next row query rebuilds it. Selection commands change the outline's rows with notifications
 * blocked, then outlineViewSelectionDidChange reads the rows back into the shared selection lists,
 * the sprites' flags, the time marker and the other windows. Expansion is kept in mExpandedItems
 * and pushed to the view under a guard. A load builds the new tree completely before the old one
 * is let go.
 */
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVPointerSet.h"
#include "Classes/Timeline/GVSongDropSink.h"
#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANNotificationNames.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANCurveEditorSink.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Timeline/ANAnimationButton.h"
#include "Classes/Timeline/ANBeziersTimelineSink.h"
#include "Classes/Timeline/ANDisplayCounterFrameImageView.h"
#include "Classes/Timeline/ANSplitView.h"
#include "Classes/Timeline/GVSpriteBarGesture.h"
#include "Classes/Timeline/GVSpriteOutlineView.h"
#include "Classes/Timeline/GVSpriteToolTipWindow.h"
#include "Classes/Timeline/GVSpriteTreeModel.h"
#include "Classes/Timeline/GVSpritesRulerView.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Classes/Timeline/GVSpritesWindow.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Classes/Timeline/GVTimelineImages.h"
#include "Classes/Timeline/RulerView.h"
#include "Platform/Localization.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/UndoManager.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

const QString& kSpritesLoadedNewDocument = ANNotificationNames::LoadedNewDocument;

// Appends the sprite of a node before those of its children. A node without a sprite adds nothing
// itself, but its children are still visited. The list is not cleared first, and the walk recurses
// once per level of the tree.
void collectSpritesPreOrder(const GVTreeNode* node, std::vector<GVSprite*>& into)
{
    if (GVSprite* sprite = node->mSpriteOfItem())
        into.push_back(sprite);
    if (const GVTreeNode::Children* children = node->children()) {
        for (const auto& child : *children)
            collectSpritesPreOrder(child.get(), into);
    }
}

// Lists a whole subtree, the node itself included, parents before children. Removal needs this
// because destroying a node takes its descendants along.
void collectNodes(const GVTreeNode* node, std::vector<const GVTreeNode*>& into)
{
    into.push_back(node);
    if (const GVTreeNode::Children* children = node->children()) {
        for (const auto& child : *children)
            collectNodes(child.get(), into);
    }
}

// One tick is the base length and a second is 60 of them, so 90 ticks read as 1.5 seconds. The
// seconds unit is registered under its localized name, which is also the name SetSpriteRulerUnits
// hands to the ruler; the two must stay the same.
void registerRulerUnits()
{
    RulerView::registerUnitWithName({QStringLiteral("Ticks"), QStringLiteral("ticks"), 1.0, {10.0}, {0.5, 0.2}});
    RulerView::registerUnitWithName(
        {platform::localized("Seconds"), platform::localized("sec"), 60.0, {10.0}, {0.5, 0.2}});
}

platform::UndoManager* undoManager()
{
    return ANUndo::sharedUndoManager();
}

} // namespace

// The order matters: the zoom is set before buildWindow because that already calls
// SetZoomSpriteView, which computes the scale and label from it. The host may be null; the
// accessors further down then answer null.
GVSprites::GVSprites(ANDocumentHost* mainObj, QObject* parent)
    : QObject(parent), m_mMainObj(mainObj)
{
    // Process-wide state as a new timeline starts it.
    SnapMode = 0;
    ScoreScale = 1.0;
    ScoreZoom = 20.0;
    // Stands for no unit chosen yet, so the first real choice in SetSpriteRulerUnits is not
    // dismissed as unchanged. Until then the tool tips print plain ticks.
    RulerUnits = -1;
    SelectedSprites.clear();
    SelectedCastIcons.clear();
    // Leaves 100 ticks of room behind a sprite of default length: with a default of 800 the width
    // starts at 900.
    m_mEndSpritesViewWidth = DefaultSpriteDuration + 100;
    mOutlineModel = std::make_unique<GVSpriteTreeModel>(this);
    registerRulerUnits();
    buildWindow();
}

// Pointers to this controller and its sprites are taken out of shared state first, then the
// windows are deleted. The tree is a member, so it is destroyed only after this body has finished.
GVSprites::~GVSprites()
{
    // Frame commands register steps that run on this controller.
    if (platform::UndoManager* um = ANUndo::sharedUndoManager())
        um->removeAllActionsWithTarget(this);
    if (m_mRootNode) {
        // The selection lists are shared by the process, so only sprites found in this tree are
        // taken out of them. The comparison is by address and must happen while the tree still
        // exists.
        std::vector<GVSprite*> all;
        collectSpritesPreOrder(m_mRootNode.get(), all);
        if (std::find(all.begin(), all.end(), gSpritesSelectedSprite) != all.end())
            gSpritesSelectedSprite = nullptr;
        std::erase_if(SelectedSprites,
                      [&](GVSprite* s) { return std::find(all.begin(), all.end(), s) != all.end(); });
        SelectedCastIcons.clear();
        // The tree outlives this body for a moment; without an observer its destruction cannot
        // call back into a controller that is already coming apart.
        m_mRootNode->setTreeObserver(nullptr);
    }
    // The shared view pointers are cleared only while they still name this timeline's views. A
    // timeline built later has overwritten them, and its pointers must survive.
    if (TimelineOutlineView == m_oSpritesOutlineView) {
        TimelineOutlineView = nullptr;
        TimelineOutlineScrollView = nullptr;
        TimelineScoreScrollView = nullptr;
        TimelineRulerView = nullptr;
    }
    // The tool tips and snap lines are created without a parent, so Qt does not delete them along
    // with the window.
    delete m_mSpriteToolTipWindow;
    delete m_mSpriteInsertFramesToolTipWindow;
    delete m_mSnapLineWindowLeft;
    delete m_mSnapLineWindowRight;
    // The views go before the tree they show; the score's scroller stops
    // reporting to this controller first, since hiding it while the window
    // is torn down would reach half-destroyed views.
    if (m_oSpritesView)
        m_oSpritesView->horizontalScrollBar()->removeEventFilter(this);
    // Deletes the outline, the score and the bar too, since they are its child widgets. The model
    // and the tree they read are members and still exist at this point.
    delete m_oSpritesWindow;
    m_oSpritesWindow = nullptr;
    delete m_loadFileWindow;
}

// Called once, from the constructor. Widgets placed in the window belong to it through their Qt
// parents, while the tool tips, the snap lines and the window itself are deleted by the
// destructor.
void GVSprites::buildWindow()
{
    m_oSpritesWindow = new GVSpritesWindow(this);
    m_oSpritesWindow->setWindowTitle(platform::localized("Timeline"));
    m_oSpritesWindow->resize(900, 320);
    auto* windowLayout = new QVBoxLayout(m_oSpritesWindow);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    m_oSpritesContentView = new QWidget(m_oSpritesWindow);
    m_oSpritesContentView->setObjectName(QStringLiteral("oSpritesContentView"));
    windowLayout->addWidget(m_oSpritesContentView);
    auto* content = new QVBoxLayout(m_oSpritesContentView);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);

    // Transport, counter and zoom.
    auto* bar = new QWidget(m_oSpritesContentView);
    bar->setObjectName(QStringLiteral("transportBar"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 3, 6, 3);
    barLayout->setSpacing(4);
    m_oXSpeedField = new QLabel(bar);
    m_oXSpeedField->setObjectName(QStringLiteral("oXSpeedField"));
    m_oXSpeedField->setMinimumWidth(36);
    // Each entry carries either an image or a text, and the tag becomes the button's role. Tag 0
    // is the play button, which is remembered because its image switches between play and pause.
    const struct {
        int tag;
        const char* name;
        const char* image;
        const char* text;
    } buttons[] = {{-2, "oAnimCtrlRewindBtn", nullptr, "|<"},
                   {-1, "oAnimCtrlRewindScrubBtn", nullptr, "<<"},
                   {0, "oAnimCtrlPlayBtn", "icn_tool_animctrl_play", nullptr},
                   {1, "oAnimCtrlForwardBtn", nullptr, ">>"},
                   {2, "oAnimCtrlEndBtn", nullptr, ">|"}};
    for (const auto& b : buttons) {
        auto* button = new ANAnimationButton(this, b.tag, m_oXSpeedField, bar);
        button->setObjectName(QString::fromLatin1(b.name));
        if (b.image)
            button->setImageName(QString::fromLatin1(b.image));
        else
            button->setText(QString::fromLatin1(b.text));
        barLayout->addWidget(button);
        if (b.tag == 0)
            m_oAnimCtrlPlayBtn = button;
    }
    // Has no transport role and so is wired by hand. The image set here agrees with the
    // SetPlayInLoop(true) at the end of this method.
    m_oAnimCtrlLoopBtn = new ANAnimationButton(this, ANAnimationButton::kNoRole, nullptr, bar);
    m_oAnimCtrlLoopBtn->setObjectName(QStringLiteral("oAnimCtrlLoopBtn"));
    m_oAnimCtrlLoopBtn->setImageName(QStringLiteral("icn_ctrl_loopon_up"));
    connect(m_oAnimCtrlLoopBtn, &QAbstractButton::clicked, this, [this] { ChoosePlayInLoop(m_oAnimCtrlLoopBtn); });
    barLayout->addWidget(m_oAnimCtrlLoopBtn);
    m_oDisplayCounterCenter = new ANDisplayCounterFrameImageView(this, m_oXSpeedField, bar);
    barLayout->addWidget(m_oDisplayCounterCenter);
    barLayout->addWidget(m_oXSpeedField);
    barLayout->addStretch(1);
    m_oSpritesZoomViewField = new QLabel(bar);
    m_oSpritesZoomViewField->setObjectName(QStringLiteral("oSpritesZoomViewField"));
    barLayout->addWidget(m_oSpritesZoomViewField);
    // The tags are the ones ChooseZoomSpriteViewOne expects: 1 zooms out, 0 returns to the normal
    // scale, 2 zooms in.
    const struct {
        int tag;
        const char* text;
    } zooms[] = {{1, "-"}, {0, "1:1"}, {2, "+"}};
    for (const auto& z : zooms) {
        auto* button = new QPushButton(QString::fromLatin1(z.text), bar);
        button->setObjectName(QStringLiteral("zoomButton%1").arg(z.tag));
        // A click on a zoom button leaves the keyboard focus where it was, for example in the
        // score.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedWidth(32);
        // Copied out of the table because the handler outlives this method, and the local array
        // does not.
        const int tag = z.tag;
        connect(button, &QPushButton::clicked, this, [this, tag] { ChooseZoomSpriteViewOne(tag); });
        barLayout->addWidget(button);
    }
    content->addWidget(bar);

    // Outline and score, side by side.
    m_oSpriteSplitView = new ANSplitView(m_oSpritesContentView);
    auto* left = new QWidget(m_oSpriteSplitView);
    left->setObjectName(QStringLiteral("oSpritesOutlineScrollView"));
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    // Level with the ruler, so the outline's first row lies level with
    // the score's.
    auto* rulerSpacer = new QWidget(left);
    rulerSpacer->setFixedHeight(RulerView::kRulerHeight);
    rulerSpacer->setAutoFillBackground(true);
    leftLayout->addWidget(rulerSpacer);
    m_oSpritesOutlineView = new GVSpriteOutlineView(this, left);
    leftLayout->addWidget(m_oSpritesOutlineView, 1);
    // Gets its height and visibility further down and in eventFilter, once the score and its
    // scroller exist.
    mOutlineBottomSpacer = new QWidget(left);
    mOutlineBottomSpacer->setObjectName(QStringLiteral("outlineBottomSpacer"));
    leftLayout->addWidget(mOutlineBottomSpacer);
    m_oSpritesView = new GVSpritesView(this, m_oSpriteSplitView);
    m_oSpritesView->setOMainObj(m_mMainObj);
    m_oSpritesOutlineView->setOSpritesView(m_oSpritesView);
    m_oSpriteSplitView->addWidget(left);
    m_oSpriteSplitView->addWidget(m_oSpritesView);
    // When the window grows or shrinks, the score takes the difference and the outline keeps its
    // width.
    m_oSpriteSplitView->setStretchFactor(0, 0);
    m_oSpriteSplitView->setStretchFactor(1, 1);
    m_oSpriteSplitView->setSizes({220, 680});
    content->addWidget(m_oSpriteSplitView, 1);

    // Both panes always show the same rows.
    QScrollBar* outlineBar = m_oSpritesOutlineView->verticalScrollBar();
    QScrollBar* scoreBar = m_oSpritesView->verticalScrollBar();
    // The value is carried over unchanged, so both scrollers must count in the same pixels. The
    // comparison ends the echo: the second bar's signal finds the first bar already at that value.
    connect(scoreBar, &QScrollBar::valueChanged, outlineBar, [outlineBar](int v) {
        if (outlineBar->value() != v)
            outlineBar->setValue(v);
    });
    connect(outlineBar, &QScrollBar::valueChanged, scoreBar, [scoreBar](int v) {
        if (scoreBar->value() != v)
            scoreBar->setValue(v);
    });
    // Lets eventFilter see the scroller appear and vanish. The strip starts hidden and follows
    // from the first Show event on.
    m_oSpritesView->horizontalScrollBar()->installEventFilter(this);
    mOutlineBottomSpacer->setFixedHeight(m_oSpritesView->horizontalScrollBar()->sizeHint().height());
    mOutlineBottomSpacer->setVisible(false);

    // Shared pointers for code that has no controller at hand. They name the timeline built last;
    // the destructor clears them if they are still its own.
    TimelineOutlineView = m_oSpritesOutlineView;
    TimelineOutlineScrollView = left;
    TimelineScoreScrollView = m_oSpritesView;
    TimelineRulerView = m_oSpritesView->rulerView();

    // Three fields hold start, end and duration. The window for inserted frames has eight: those
    // three before the insertion, the three after it, the insertion point and the inserted length.
    m_mSpriteToolTipWindow = new GVSpriteToolTipWindow(3);
    m_mSpriteToolTipWindow->setObjectName(QStringLiteral("mSpriteToolTipWindow"));
    m_mSpriteInsertFramesToolTipWindow = new GVSpriteToolTipWindow(8);
    m_mSpriteInsertFramesToolTipWindow->setObjectName(QStringLiteral("mSpriteInsertFramesToolTipWindow"));
    m_mSnapLineWindowLeft = new GVSnapLineWindow;
    m_mSnapLineWindowRight = new GVSnapLineWindow;

    m_oSpritesView->SetHeight(0);
    // The player gets no markers, which is why code that asks for the time marker has to allow for
    // null.
    if (!platform::isPlayer()) {
        m_oSpritesView->AddEndTimeMarkerAtLocation(static_cast<float>(DefaultSpriteDuration));
        m_oSpritesView->AddTimeMarkerAtLocation(0.0f);
    }
    m_oSpritesView->setCounterView(m_oDisplayCounterCenter);
    // These calls need finished widgets: the loop button for its image, the zoom label for its
    // text and the score for its scale. The counter is initialised after it has been handed to the
    // score.
    SetPlayInLoop(true);
    SetZoomSpriteView();
    m_oSpritesView->InitCounterDisplay();
}

// Watches the score's horizontal scroller and then passes the event on, so nothing is swallowed.
bool GVSprites::eventFilter(QObject* watched, QEvent* event)
{
    // The outline keeps an empty strip as high as the score's horizontal
    // scroller, so both panes show the same height of rows.
    if (m_oSpritesView && watched == m_oSpritesView->horizontalScrollBar()
        && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        mOutlineBottomSpacer->setVisible(event->type() == QEvent::Show);
    return QObject::eventFilter(watched, event);
}

// Keeps the host's inspector and curve editor as a fallback. mInspectorObj and mBeziersObj ask the
// host again on each call and use these copies only when it answers null. Without a host nothing
// changes.
void GVSprites::InitVariables()
{
    if (!m_mMainObj)
        return;
    m_mInspectorObj = m_mMainObj->mInspectorObj();
    m_mBeziersObj = m_mMainObj->mBeziersObj();
    m_oSpritesView->setOMainObj(m_mMainObj);
    m_oSpritesView->PreferencesChanged();
}

// Null in the player, so callers that test the result skip their inspector updates there without a
// check of their own.
ANInspectorSink* GVSprites::mInspectorObj() const
{
    if (platform::isPlayer())
        return nullptr;
    return m_mMainObj && m_mMainObj->mInspectorObj() ? m_mMainObj->mInspectorObj() : m_mInspectorObj;
}

// Follows the same rule as mInspectorObj: null in the player, then the host's current editor, then
// the one kept by InitVariables.
ANCurveEditorSink* GVSprites::mBeziersObj() const
{
    if (platform::isPlayer())
        return nullptr;
    return m_mMainObj && m_mMainObj->mBeziersObj() ? m_mMainObj->mBeziersObj() : m_mBeziersObj;
}

// Null when there is no curve editor or when the editor does not also implement the timeline
// interface; dynamic_cast passes a null pointer through.
ANBeziersTimelineSink* GVSprites::beziersTimeline() const
{
    return dynamic_cast<ANBeziersTimelineSink*>(mBeziersObj());
}

// Null without a host, so every caller has to test it; the clock below depends on it as well.
GVGLManager* GVSprites::docObj() const
{
    return m_mMainObj ? m_mMainObj->mDocObj() : nullptr;
}

ANAnimation* GVSprites::clock() const
{
    GVGLManager* doc = docObj();
    return doc ? doc->mAnimationObj() : nullptr;
}

// ---- the sprite tree --------------------------------------------------------

bool GVSprites::barDragInProgress() const
{
    return m_oSpritesView && m_oSpritesView->barGesture() && m_oSpritesView->barGesture()->isDragging();
}

// Takes ownership of the new tree; null leaves the timeline empty. What points into the old tree
// is cleared while that tree still exists, and DeselectAllSprites in particular has to walk it.
void GVSprites::setMRootNode(std::unique_ptr<GVTreeNode> root)
{
    // A drag holding sprites of the tree that goes ends first.
    if (m_mRootNode)
        spritesWillGo(nullptr);
    DeselectAllSprites();
    // From here to endRootChange the model is in a reset, so the views drop their indexes instead
    // of following single rows. The swap of trees must stay inside this bracket.
    mOutlineModel->beginRootChange();
    if (m_mRootNode)
        m_mRootNode->setTreeObserver(nullptr);
    mExpandedItems.clear();
    mLinkSerials.clear();
    m_oSpritesOutlineView->clearSelectionOrder();
    // The assignment destroys the old tree. The expansion set, the link serials and the outline's
    // selection order are keyed by its nodes or sprites and therefore had to be emptied above.
    m_mRootNode = std::move(root);
    if (m_mRootNode)
        m_mRootNode->setTreeObserver(this);
    invalidateRows();
    mOutlineModel->endRootChange();
    reloadData();
}

bool GVSprites::LoadSpritesDict(const platform::Dict& dict)
{
    return LoadSpritesDict(dict, GVTreeNode::kCurrentObjectVersion);
}

// Builds the new tree completely before touching the current one. If the build yields nothing, the
// old tree stays in place and the answer is false; otherwise the old tree is released and the new
// one installed, announced, linked, expanded and drawn.
bool GVSprites::LoadSpritesDict(const platform::Dict& dict, int objectVersion)
{
    GVTreeNode::LoadOptions options;
    options.objectVersion = objectVersion;
    options.spriteLoaded = [this] {
        UpdateLoadingFileWindow();
        // While the loading window shows, its Cancel button is handled
        // between sprites: the build itself never processes events.
        if (m_loadFileWindow && m_loadFileWindow->isVisible())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        return true;
    };
    std::unique_ptr<GVTreeNode> root = GVTreeNode::TreeFromDictionary(dict, m_mMainObj, options);
    // Comes before the test of the result, so the loading window disappears after a failed or
    // cancelled build too.
    CloseLoadingFileWindow();
    if (!root)
        return false;
    // The release also resets the document's camera counters and announces a null root, which
    // setMRootNode on its own does not do.
    if (m_mRootNode)
        ReleaseRootNode();
    setMRootNode(std::move(root));
    // Sent after the tree is installed, so a receiver that asks the controller for the tree
    // already finds the new one.
    PostNotificationNewRootNode(m_mRootNode.get());
    LinkedOwnersToSprites();
    // All top-level items in one pass: the outline is walked and the score
    // sized once.
    if (const GVTreeNode::Children* children = m_mRootNode->children()) {
        std::vector<GVTreeNode*> items;
        items.reserve(children->size());
        for (const auto& child : *children)
            items.push_back(child.get());
        expandItemsOf(items);
    }
    reloadData();
    SetZoomSpriteView();
    // A new or opened document is shown from its start and its first
    // rows, not where the score of the one before was scrolled.
    m_oSpritesView->scrollToVisibleOrigin(0, 0);
    return true;
}

// No tree gives nullopt, so a caller can tell it from a tree that saves to an empty dictionary.
std::optional<platform::Dict> GVSprites::GetSpritesDict() const
{
    if (!m_mRootNode)
        return std::nullopt;
    return m_mRootNode->GetDict();
}

// The root travels as the object of the notification. Null means the tree is going away, as
// ReleaseRootNode uses it.
void GVSprites::PostNotificationNewRootNode(GVTreeNode* root)
{
    platform::NotificationCenter::defaultCenter().postNotificationName(kSpritesLoadedNewDocument, root);
}

// Runs over the installed tree after a load: casts are linked to their sprites first, and each
// sprite is allowed to draw only after that. Sprites without a cast skip the linking.
void GVSprites::LinkedOwnersToSprites()
{
    if (!m_mRootNode)
        return;
    for (GVSprite* s : SpritesDescendentOfItem(m_mRootNode.get())) {
        if (GVGLObject* cast = s->mCastOfSprite())
            cast->LinkMeToSprites();
        s->SetCanDraw(true);
    }
}

// Empties the timeline: pointers are dropped, the model is reset, the loss is announced and only
// then are the nodes destroyed. Without a tree it still resets the camera counters and the views,
// but posts no notification.
void GVSprites::ReleaseRootNode()
{
    if (GVGLManager* doc = docObj()) {
        doc->setMCameraObjectIDCounter(0);
        doc->setMCameraObjectLastPlayed(0);
    }
    if (m_mRootNode)
        spritesWillGo(nullptr);
    DeselectAllSprites();
    // Logs a collapse for each item still open before the set is emptied below.
    for (const GVTreeNode* item : std::vector<const GVTreeNode*>(mExpandedItems.begin(), mExpandedItems.end()))
        mOutlineChanges.push_back({item, false});
    // Remembered now because m_mRootNode is null by the time the notification is considered.
    const bool hadRoot = m_mRootNode != nullptr;
    mOutlineModel->beginRootChange();
    if (m_mRootNode)
        m_mRootNode->setTreeObserver(nullptr);
    mExpandedItems.clear();
    m_oSpritesOutlineView->clearSelectionOrder();
    // The tree is kept alive in a local through the model reset and the notification, so receivers
    // can still let go of nodes that exist. It is destroyed by old.reset() further down.
    std::unique_ptr<GVTreeNode> old = std::move(m_mRootNode);
    invalidateRows();
    mOutlineModel->endRootChange();
    if (hadRoot)
        PostNotificationNewRootNode(nullptr);
    old.reset();
    reloadData();
    m_oSpritesView->SetHeight(0);
}

// ---- tree observer -------------------------------------------------------------

void GVSprites::treeWillInsert(GVTreeNode* parent, int first, int last)
{
    // The tree calls this before it adds the nodes and treeDidInsert afterwards. The two must come
    // in pairs, since Qt's models require each beginInsertRows to be closed by endInsertRows.
    mOutlineModel->beginInsert(parent, first, last);
}

void GVSprites::treeDidInsert()
{
    mOutlineModel->endInsert();
    invalidateRows();
}

// Called while the nodes are still in the tree. The whole subtrees are collected, not just the
// children from first to last, because their descendants go as well. References are dropped before
// the model announces the removal.
void GVSprites::treeWillRemove(GVTreeNode* parent, int first, int last)
{
    std::vector<const GVTreeNode*> nodes;
    for (int i = first; i <= last; ++i) {
        if (GVTreeNode* child = parent->childAtIndex(i))
            collectNodes(child, nodes);
    }
    forgetNodes(nodes);
    mOutlineModel->beginRemove(parent, first, last);
}

// The selection is read again only now, when the outline has finished removing its rows, and once
// for the whole range however many selected sprites went.
void GVSprites::treeDidRemove()
{
    mOutlineModel->endRemove();
    invalidateRows();
    if (mRemovedSelected) {
        mRemovedSelected = false;
        outlineViewSelectionDidChange();
    }
}

// Works on nodes that are about to be destroyed but can still be read. It corrects the selection
// lists directly and leaves a note in mRemovedSelected, so that treeDidRemove can bring the other
// windows up to date.
void GVSprites::forgetNodes(const std::vector<const GVTreeNode*>& nodes)
{
    // Everything that points at these nodes or their sprites lets go
    // before they are destroyed.
    std::unordered_set<const GVSprite*> sprites;
    // The set is built only when a drag is recorded, which spares ordinary removals the cost.
    if (!m_mDraggedNodes.empty()) {
        const std::unordered_set<const GVTreeNode*> gone(nodes.begin(), nodes.end());
        std::erase_if(m_mDraggedNodes, [&](GVTreeNode* n) { return gone.count(n) > 0; });
    }
    for (const GVTreeNode* node : nodes) {
        mExpandedItems.erase(node);
        m_oSpritesOutlineView->forgetNode(node);
        if (const GVSprite* s = node->mSpriteOfItem()) {
            sprites.insert(s);
            mLinkSerials.erase(s);
        }
    }
    if (!sprites.empty())
        spritesWillGo(&sprites);
    // A shorter list afterwards shows that a selected sprite went.
    const size_t before = SelectedSprites.size();
    std::erase_if(SelectedSprites, [&](GVSprite* s) { return sprites.count(s) > 0; });
    if (SelectedSprites.size() != before)
        mRemovedSelected = true;
    // A cast leaves the icon list as soon as one of the removed sprites uses it. The sprites are
    // still alive here, so asking them for their cast is valid.
    std::erase_if(SelectedCastIcons, [&](GVGLObject* cast) {
        for (const GVSprite* s : sprites)
            if (s->mCastOfSprite() == cast)
                return true;
        return false;
    });
    // A null CurrentSprite finds nothing, since only real sprites were put into the set.
    if (sprites.count(CurrentSprite)) {
        CurrentSprite = nullptr;
        mRemovedSelected = true;
    }
}

// Tells the bar gesture and the inspector to let go of sprites before they are destroyed. Null
// stands for all sprites, as in a change of root; a set names just those that are being removed.
void GVSprites::spritesWillGo(const std::unordered_set<const GVSprite*>* sprites)
{
    if (m_oSpritesView)
        m_oSpritesView->barGesture()->spritesWillGo(sprites);
    if (ANInspectorSink* inspector = mInspectorObj())
        inspector->SpritesWillGo(sprites);
}

// ---- selection --------------------------------------------------------------

std::vector<GVSprite*> GVSprites::AllSelectedSpritesSortedBySelection() const
{
    // The sprites in the order in which their rows were selected, as last read from the outline.
    // The caller gets a copy and may change the selection while walking it.
    return SelectedSprites;
}

std::vector<GVSprite*> GVSprites::AllSelectedSprites() const
{
    return m_oSpritesOutlineView->AllSelectedSprites();
}

// The selection together with everything below it, each sprite once. If a group and one of its
// children are both selected, the child appears at the place where it was first found and is not
// repeated. Descendants are looked up before the selected sprite itself is added.
std::vector<GVSprite*> GVSprites::GetMultiSelectionSpritesWithUniqueSprite() const
{
    std::vector<GVSprite*> out;
    std::unordered_set<GVSprite*> seen;
    for (GVSprite* sprite : SelectedSprites) {
        for (GVSprite* s : SpritesDescendentOfItem(sprite->mItem())) {
            if (seen.insert(s).second)
                out.push_back(s);
        }
        if (seen.insert(sprite).second)
            out.push_back(sprite);
    }
    return out;
}

// Null clears the selection, or changes nothing when extending.
void GVSprites::SelectSprite(GVSprite* sprite, bool byExtendingSelection)
{
    if (!sprite) {
        SelectSprites({}, byExtendingSelection);
        return;
    }
    SelectSprites({sprite}, byExtendingSelection);
}

// Changes the outline's rows with notifications blocked and then reads the result back once, so a
// selection of many sprites refreshes the windows a single time. An empty list clears the
// selection unless extending. Null sprites and sprites of another tree are skipped.
void GVSprites::SelectSprites(const std::vector<GVSprite*>& sprites, bool byExtendingSelection)
{
    if (sprites.empty()) {
        if (!byExtendingSelection) {
            m_mBlockOutlineSelectionNotification = true;
            m_oSpritesOutlineView->deselectAllRows();
            m_mBlockOutlineSelectionNotification = false;
            outlineViewSelectionDidChange();
        }
        return;
    }
    // Ancestors are opened for the whole list before any row is looked up: a sprite inside a
    // closed group has no row, and each opening shifts the rows below it.
    m_mBlockOutlineSelectionNotification = true;
    for (auto it = sprites.rbegin(); it != sprites.rend(); ++it) {
        if (*it && belongsToTree((*it)->mItem()))
            expandAncestors((*it)->mItem());
    }
    if (!byExtendingSelection) {
        // One change of the outline's selection for all the rows.
        std::vector<int> rows;
        rows.reserve(sprites.size());
        for (GVSprite* s : sprites)
            if (s && belongsToTree(s->mItem()))
                if (const int row = rowForItem(s->mItem()); row >= 0)
                    rows.push_back(row);
        m_oSpritesOutlineView->selectRows(rows);
        m_mBlockOutlineSelectionNotification = false;
        outlineViewSelectionDidChange();
        return;
    }
    // Extending toggles. With A and B selected, extending by B and C leaves A and C.
    bool first = true;
    for (GVSprite* s : sprites) {
        if (!s || !belongsToTree(s->mItem()))
            continue;
        const int row = rowForItem(s->mItem());
        if (row < 0)
            continue;
        // SelectedSprites does not change during this loop because the notification is blocked, so
        // the test refers to the selection as it was before the call.
        const bool selected = std::find(SelectedSprites.begin(), SelectedSprites.end(), s) != SelectedSprites.end();
        if (byExtendingSelection && selected)
            m_oSpritesOutlineView->deselectRow(row);
        else
            m_oSpritesOutlineView->selectRow(row, first ? byExtendingSelection : true);
        first = false;
    }
    m_mBlockOutlineSelectionNotification = false;
    outlineViewSelectionDidChange();
}

// The same condition that outlineViewSelectionDidChange tests on entry, offered to callers that
// need to know beforehand whether a change of rows will reach the sprites.
bool GVSprites::selectionChangesReachSprites() const
{
    return !m_mBlockOutlineSelectionNotification && !platform::isPlayer();
}

// For callers that have already cleared the flags of the sprites in the second list. Dropping
// those from SelectedSprites first keeps outlineViewSelectionDidChange from visiting each of them
// again. The list must not name sprites whose flag is still set.
void GVSprites::SelectSpriteAfterClearing(GVSprite* sprite, const std::vector<GVSprite*>& cleared)
{
    if (!cleared.empty()) {
        // Usually the cleared sprites are the selection in its order, less
        // the one that stays: one pass over both lists, no sprite visited.
        size_t next = 0;
        // With A, B, C, D selected and A, B, D cleared, the pass drops A and B, keeps C and drops
        // D, and next ends at 3, the length of the list.
        std::erase_if(SelectedSprites, [&](GVSprite* s) {
            if (next < cleared.size() && cleared[next] == s) {
                ++next;
                return true;
            }
            return false;
        });
        // Reached when the orders differ. With A to D selected and D, A cleared, the first pass
        // drops only D and next stops at 1, so the rest is removed through a set.
        if (next < cleared.size()) {
            GVPointerSet<GVSprite> gone(cleared.size());
            for (GVSprite* s : cleared)
                gone.insert(s);
            std::erase_if(SelectedSprites, [&](GVSprite* s) { return gone.contains(s); });
        }
        SetScoreViewNeedsDisplay();
    }
    SelectSprite(sprite, false);
}

// For commands that have set the flags of some sprites before selecting them. The selection update
// then skips those sprites, and clears the flag of any that did not become selected.
void GVSprites::SelectSpritesFlaggedAhead(const std::vector<GVSprite*>& sprites, const std::vector<GVSprite*>& flagged)
{
    if (flagged.empty()) {
        SelectSprites(sprites, false);
        return;
    }
    GVPointerSet<GVSprite> set(flagged.size());
    for (GVSprite* s : flagged)
        set.insert(s);
    // Points at the argument and at a local, so it is valid only during the SelectSprites call and
    // must be reset before this method returns.
    mFlaggedAhead = {&flagged, &set};
    SelectSprites(sprites, false);
    mFlaggedAhead = {};
    SetScoreViewNeedsDisplay();
}

// Makes the sprites agree with the outline's rows: flags are cleared for sprites that left and set
// for those selected, then the lists, the current sprite, the time marker and the other windows
// follow. It does nothing while notifications are blocked, so whoever blocks them has to call it
// afterwards.
void GVSprites::outlineViewSelectionDidChange()
{
    if (m_mBlockOutlineSelectionNotification || platform::isPlayer())
        return;
    const std::vector<GVSprite*> now =
        m_mRootNode ? m_oSpritesOutlineView->AllSelectedSpritesSortedBySelection() : std::vector<GVSprite*>();
    // An empty selection goes through the whole tree instead of the old list, so a flag set
    // outside that list is cleared too.
    if (now.empty()) {
        DeselectAllSprites();
        return;
    }
    GVPointerSet<GVSprite> stays(now.size());
    for (GVSprite* s : now)
        stays.insert(s);
    // Has to run before SelectedSprites is replaced, as that still holds the previous selection.
    // Sprites in both selections are not switched off and on again.
    for (GVSprite* s : SelectedSprites) {
        if (!stays.contains(s))
            s->SetSelectedObj(false);
    }
    // Sprites a command flagged ahead keep their flags when selected and
    // lose them otherwise.
    if (mFlaggedAhead.list) {
        for (GVSprite* s : *mFlaggedAhead.list)
            if (!stays.contains(s) && s->isSelected())
                s->SetSelectedObj(false);
    }
    SelectedSprites = now;
    for (GVSprite* s : SelectedSprites) {
        if (mFlaggedAhead.set && mFlaggedAhead.set->contains(s))
            continue;
        s->SetSelectedMultiSprite(true);
        s->SetSelected(true);
    }
    SelectedCastIcons = m_oSpritesOutlineView->AllSelectedCastsDrawingIconsArray();
    GVSprite* current = nullptr;
    // The most recently selected row that is shown.
    const int last = m_oSpritesOutlineView->selectedRow();
    // The outline's row can be -1 or, after a change, lie beyond the table; in both cases there is
    // no current sprite.
    if (last >= 0 && last < numberOfRows()) {
        if (GVTreeNode* node = itemAtRow(last))
            current = node->mSpriteOfItem();
    }
    // Set before the time marker is moved and the windows are refreshed, since both work from the
    // current sprite.
    setCurrent(current);
    if (current) {
        ScrollOutlineSpritesViewToSeeRow(last);
        SetTimeMarkerToStartSelectedSprite();
    }
    UpdateAllWindowsWithSelectedSprite();
}

void GVSprites::setCurrent(GVSprite* current)
{
    gSpritesSelectedSprite = current;
}

// The flag is up just for the length of the refresh, so code called from it can tell that it runs
// inside a selection update.
void GVSprites::UpdateAllWindowsWithSelectedSprite()
{
    UpdatingSelectionWindows = true;
    SetContentsWithSelectedSprite();
    if (ANCurveEditorSink* b = mBeziersObj())
        b->SetContentsWithSelectedSprite();
    if (ANInspectorSink* i = mInspectorObj())
        i->EnableOutlets();
    UpdatingSelectionWindows = false;
    m_oSpritesView->setNeedsDisplay();
    m_oSpritesOutlineView->viewport()->update();
}

void GVSprites::SetContentsWithSelectedSprite()
{
    m_oSpritesView->RefreshKeyFramesMarkersInRulerView();
}

// Clears flags, lists and the current sprite without sending the outline a row change, so
// outlineViewSelectionDidChange can call it without coming back to itself. Highlighted rows are
// the caller's business: SelectSprites deselects them before it gets here.
void GVSprites::DeselectAllSprites()
{
    if (m_mRootNode)
        DeselectAllSpritesOfItem(m_mRootNode.get());
    m_oSpritesView->HideKeyFramesMarkers();
    SelectedSprites.clear();
    SelectedCastIcons.clear();
    setCurrent(nullptr);
    m_oSpritesOutlineView->clearSelectionOrder();
    if (ANCurveEditorSink* b = mBeziersObj())
        b->SetContentsWithSelectedSprite();
    if (ANInspectorSink* i = mInspectorObj())
        i->EnableOutlets();
    m_oSpritesView->setNeedsDisplay();
}

// Lists the sprites first and then clears them, so the tree is not being walked while SetSelected
// runs. Sprites that are not selected are not called.
void GVSprites::DeselectAllSpritesOfItem(GVTreeNode* node)
{
    std::vector<GVSprite*> all;
    collectSpritesPreOrder(node, all);
    for (GVSprite* s : all) {
        if (s->isSelected())
            s->SetSelected(false);
    }
}

void GVSprites::selectAll(QObject*)
{
    if (platform::isPlayer())
        return;
    m_oSpritesOutlineView->selectAll();
}

void GVSprites::ChooseSelectAllBrothers(QObject*)
{
    if (platform::isPlayer())
        return;
    m_oSpritesOutlineView->ChooseSelectAllBrothers();
}

// Without a selection, a negative step starts at the last row and any other step at the first. A
// target outside the table leaves the selection as it is: with five rows and row 4 selected, a
// step of 1 gives 5 and nothing happens. An empty outline ends the same way.
void GVSprites::MoveSelectionRowTo(int step)
{
    const int rows = numberOfRows();
    const int selected = selectedOutlineRow();
    int target;
    if (selected < 0)
        target = step < 0 ? rows - 1 : 0;
    else
        target = selected + step;
    if (target < 0 || target >= rows)
        return;
    GVTreeNode* node = itemAtRow(target);
    m_mBlockOutlineSelectionNotification = true;
    m_oSpritesOutlineView->selectRow(target, false);
    m_mBlockOutlineSelectionNotification = false;
    (void)node;
    outlineViewSelectionDidChange();
}

int GVSprites::selectedOutlineRow() const
{
    return m_oSpritesOutlineView->selectedRow();
}

std::vector<GVTreeNode*> GVSprites::selectedNodes() const
{
    return m_oSpritesOutlineView->AllSelectedItems();
}

// Moves the marker only if it lies outside the current sprite. For a sprite from 100 with a length
// of 50, a marker at 120 or 150 stays, while one at 160 goes to 100. The clock is set first, so
// the clock and the marker agree.
void GVSprites::SetTimeMarkerToStartSelectedSprite()
{
    GVSprite* s = CurrentSprite;
    RulerMarker* marker = m_oSpritesView->gTimeMarker();
    if (!s || !marker)
        return;
    const double location = marker->markerLocation();
    const double start = s->frame().x();
    if (location < start || location > std::trunc(start + s->frame().width())) {
        if (ANAnimation* c = clock())
            c->setMPlayBackTime(static_cast<int>(start));
        m_oSpritesView->SetTimeMarkerTo(static_cast<float>(start));
    }
}

// Scrolls by the smallest amount that shows the row. With rows of 20 pixels and a view of 100, row
// 10 ends at 220, so the bar goes to 120. The score follows through the coupled scrollers.
void GVSprites::ScrollOutlineSpritesViewToSeeRow(int row)
{
    QScrollBar* bar = m_oSpritesOutlineView->verticalScrollBar();
    const int h = m_oSpritesOutlineView->viewport()->height();
    const int top = row * static_cast<int>(kRowHeight);
    if (top < bar->value())
        bar->setValue(top);
    else if (top + kRowHeight > bar->value() + h)
        bar->setValue(top + static_cast<int>(kRowHeight) - h);
}

// ---- outline rows -----------------------------------------------------------

void GVSprites::invalidateRows()
{
    // Only marks the table; several changes in a row cost one rebuild, at the next query.
    mRowsDirty = true;
}

// Rebuilds the list of shown nodes in display order if a change has marked it stale. The root is
// not a row. The reverse index from node to row is only marked here, since many callers never need
// it. Direct users of mRows must come through this first.
void GVSprites::ensureRowTable() const
{
    if (!mRowsDirty)
        return;
    mRowsDirty = false;
    mRowOfDirty = true;
    ++mRowTableBuilds;
    mRows.clear();
    if (!m_mRootNode)
        return;
    // Depth first without recursion: a deep tree must not exhaust the
    // stack.
    std::vector<std::pair<const GVTreeNode::Children*, size_t>> stack;
    if (const GVTreeNode::Children* c = m_mRootNode->children())
        stack.emplace_back(c, 0);
    while (!stack.empty()) {
        // Each stack entry is a list of children and the position of the next one. These are
        // references into the vector, so they must not be used after the push at the end of the
        // loop, which may move its elements.
        auto& [children, i] = stack.back();
        if (i >= children->size()) {
            stack.pop_back();
            continue;
        }
        GVTreeNode* node = (*children)[i++].get();
        mRows.push_back(node);
        // Only open groups are entered. A root with A, holding A1 and A2, and then B gives A, A1,
        // A2, B while A is open and A, B while it is closed. A group that is open inside a closed
        // one has no row.
        if (node->isGroup() && mExpandedItems.count(node) && node->children())
            stack.emplace_back(node->children(), 0);
    }
}

// Redraws cells and bars but does not rebuild the row table. A change of structure or expansion
// must also call invalidateRows.
void GVSprites::reloadData()
{
    ++mReloadCount;
    mOutlineModel->refreshAll();
    m_oSpritesOutlineView->viewport()->update();
    m_oSpritesView->setNeedsDisplay();
}

int GVSprites::numberOfRows() const
{
    ensureRowTable();
    return static_cast<int>(mRows.size());
}

// Builds the reverse index on the first lookup after a change. A negative answer means that the
// item has no row, for example because a group above it is closed; callers have to test for it.
int GVSprites::rowForItem(const GVTreeNode* item) const
{
    ensureRowTable();
    if (mRowOfDirty) {
        mRowOfDirty = false;
        mRowOf.assign(mRows);
    }
    return mRowOf.find(item);
}

int GVSprites::firstRowOfItems(const std::vector<GVTreeNode*>& items) const
{
    ensureRowTable();
    // With a valid index, or for a single item, each item is looked up and the smallest row wins.
    // Items without a row are ignored, and -1 comes back if none has one.
    if (!mRowOfDirty || items.size() == 1) {
        int first = -1;
        for (const GVTreeNode* item : items)
            if (const int row = rowForItem(item); row >= 0 && (first < 0 || row < first))
                first = row;
        return first;
    }
    // Right after a change, looking for the rows of the items is cheaper
    // than indexing every row.
    const std::unordered_set<const GVTreeNode*> wanted(items.begin(), items.end());
    for (size_t r = 0; r < mRows.size(); ++r)
        if (wanted.count(mRows[r]))
            return static_cast<int>(r);
    return -1;
}

// Answers null for a row outside the table, so callers may pass the -1 of a failed lookup.
GVTreeNode* GVSprites::itemAtRow(int row) const
{
    ensureRowTable();
    if (row < 0 || row >= static_cast<int>(mRows.size()))
        return nullptr;
    return mRows[static_cast<size_t>(row)];
}

bool GVSprites::IsItemExpanded(const GVTreeNode* item) const
{
    return item && mExpandedItems.count(item) > 0;
}

// The one step behind ExpandItem and CollapseItem: it changes the set, the node's own flag, the
// log and the view together. The score's height and the sprites' visibility are left to the
// callers.
void GVSprites::setExpanded(GVTreeNode* item, bool expanded)
{
    if (expanded)
        mExpandedItems.insert(item);
    else
        mExpandedItems.erase(item);
    item->setIsItemExpanded(expanded);
    mOutlineChanges.push_back({item, expanded});
    invalidateRows();
    // The view reports its own expansions back. The guard makes the outlineViewItemDid methods
    // ignore reports caused by this call, which would otherwise run the follow-up work twice.
    mSyncingExpansion = true;
    const QModelIndex index = mOutlineModel->indexOf(item);
    if (expanded)
        m_oSpritesOutlineView->expand(index);
    else
        m_oSpritesOutlineView->collapse(index);
    mSyncingExpansion = false;
}

// Ignores null, the root, nodes that are not groups and nodes of another tree. An item that is
// already open is passed to the view again, but the rows and the score are refreshed only if it
// was closed, and not during a bulk expansion.
void GVSprites::ExpandItem(GVTreeNode* item)
{
    if (!item || !item->isGroup() || item == m_mRootNode.get() || !belongsToTree(item))
        return;
    const bool was = IsItemExpanded(item);
    setExpanded(item, true);
    if (!was && !mBulkExpanding)
        outlineViewItemDidExpand(item);
}

void GVSprites::CollapseItem(GVTreeNode* item)
{
    if (!item || !item->isGroup() || item == m_mRootNode.get() || !belongsToTree(item))
        return;
    const bool was = IsItemExpanded(item);
    // Rows that disappear leave the selection.
    std::vector<GVTreeNode*> below;
    // Descendants are deselected while they still have rows. After setExpanded below they could no
    // longer be found in the row table.
    item->childrenAndGrandchildren(below);
    bool deselected = false;
    m_mBlockOutlineSelectionNotification = true;
    for (GVTreeNode* node : below) {
        const int row = rowForItem(node);
        // Read again for each node because deselecting a row changes this list.
        const std::vector<int> order = m_oSpritesOutlineView->AllSelectedSpritesIndexesSortedBySelection();
        if (row >= 0 && std::find(order.begin(), order.end(), row) != order.end()) {
            m_oSpritesOutlineView->deselectRow(row);
            deselected = true;
        }
    }
    m_mBlockOutlineSelectionNotification = false;
    setExpanded(item, false);
    if (was)
        outlineViewItemDidCollapse(item);
    // Reported after the collapse, so the selection is read from the rows that remain.
    if (deselected)
        outlineViewSelectionDidChange();
}

// Reached in two ways: from ExpandItem, which has already recorded the item as open, and from the
// outline when the user opens a row. Only the second needs the item recorded here.
void GVSprites::outlineViewItemDidExpand(GVTreeNode* item)
{
    if (mSyncingExpansion)
        return;
    if (!IsItemExpanded(item)) {
        // The user opened it in the outline.
        mExpandedItems.insert(item);
        item->setIsItemExpanded(true);
        invalidateRows();
    }
    SetVisibilityOfSubItems(item, true);
    // Rows above the item keep their numbers, so the refresh starts at the item. An item without a
    // row gives -1, which becomes 0 and refreshes everything.
    RefreshRowsFromRow(std::max(0, rowForItem(item)));
    SetScoreViewHeightForRows();
    SetScoreViewNeedsDisplay();
}

void GVSprites::outlineViewItemDidCollapse(GVTreeNode* item)
{
    if (mSyncingExpansion)
        return;
    // The user closed the row in the outline. CollapseItem does the full work, including the
    // selection, and then calls this method again; the item is closed by then, so the second pass
    // goes on to the refresh below.
    if (IsItemExpanded(item)) {
        mSyncingExpansion = true;
        mSyncingExpansion = false;
        CollapseItem(item);
        return;
    }
    SetVisibilityOfSubItems(item, false);
    RefreshRowsFromRow(std::max(0, rowForItem(item)));
    SetScoreViewHeightForRows();
    SetScoreViewNeedsDisplay();
}

// Shows a sprite only if every group between it and the item is open, because the result for a
// child is handed down as the limit for its own children. With visible false, everything below is
// hidden whatever its own state.
void GVSprites::SetVisibilityOfSubItems(const GVTreeNode* item, bool visible)
{
    const GVTreeNode::Children* children = item ? item->children() : nullptr;
    if (!children)
        return;
    for (const auto& child : *children) {
        const bool show = visible && IsItemExpanded(child->parent());
        child->SpritesSetIsVisible(show);
        SetVisibilityOfSubItems(child.get(), show);
    }
}

// Collects the groups from the inside outwards and opens them from the outside inwards, so each
// one has a row by the time it is opened. The root is left out because it has no row.
void GVSprites::expandAncestors(const GVTreeNode* item)
{
    std::vector<GVTreeNode*> ancestors;
    for (GVTreeNode* p = item ? item->parent() : nullptr; p && p != m_mRootNode.get(); p = p->parent())
        ancestors.push_back(p);
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        if (!IsItemExpanded(*it))
            ExpandItem(*it);
    }
}

void GVSprites::ExpandItems(GVTreeNode* item)
{
    expandItemsOf({item});
}

// Opens groups whose own flag says open, such as those just loaded, but which are not yet in
// mExpandedItems. The per-item refresh is switched off meanwhile, and the score and sprites are
// updated once at the end. Items that are null or belong to another tree are skipped.
void GVSprites::expandItemsOf(const std::vector<GVTreeNode*>& items)
{
    std::vector<GVTreeNode*> placed;
    bool any = false;
    mBulkExpanding = true;
    for (GVTreeNode* item : items) {
        if (!item || !belongsToTree(item))
            continue;
        any = true;
        std::vector<GVTreeNode*> stack{item};
        while (!stack.empty()) {
            GVTreeNode* node = stack.back();
            stack.pop_back();
            if (node->isGroup() && node->isItemExpanded() && node != m_mRootNode.get() && !IsItemExpanded(node))
                ExpandItem(node);
            // The walk also goes below closed groups, so the state of nested groups is restored
            // for the day their parent is opened. Pushing in reverse makes the first child come
            // off the stack first.
            if (const GVTreeNode::Children* children = node->children()) {
                for (auto it = children->rbegin(); it != children->rend(); ++it)
                    stack.push_back(it->get());
            }
        }
        if (item->parent() && item->parent() == m_mRootNode.get()) {
            placed.push_back(item);
            item->childrenAndGrandchildren(placed);
        }
    }
    mBulkExpanding = false;
    if (!any)
        return;
    SetScoreViewHeightForRows();
    updateRowsOf(placed, true);
}

// Refreshes the row of each node's sprites and, if asked, shows just those that have a row in the
// table. It depends on the expansion being final.
void GVSprites::updateRowsOf(const std::vector<GVTreeNode*>& nodes, bool setVisible)
{
    for (GVTreeNode* node : nodes) {
        node->SpritesUpdateRow();
        if (setVisible)
            node->SpritesSetIsVisible(rowForItem(node) >= 0);
    }
}

// Closes all groups for the table and the view, but leaves the nodes' own expanded flags unchanged
// here, so ExpandItems can still open the same groups again. The set is emptied before the view
// collapses, so its reports find the items already closed.
void GVSprites::CollapseAllItems()
{
    if (!m_mRootNode || !m_mRootNode->children())
        return;
    for (const auto& child : *m_mRootNode->children()) {
        std::vector<GVTreeNode*> all{child.get()};
        child->childrenAndGrandchildren(all);
        for (GVTreeNode* node : all) {
            if (IsItemExpanded(node)) {
                mExpandedItems.erase(node);
                mOutlineChanges.push_back({node, false});
            }
        }
    }
    invalidateRows();
    m_oSpritesOutlineView->collapseAll();
    reloadData();
}

// Updates the given row and those below it, which is enough after an expansion or collapse there.
// numberOfRows comes first because it brings mRows up to date before it is read directly.
void GVSprites::RefreshRowsFromRow(int row)
{
    mLastRefreshedFromRow = row;
    const int rows = numberOfRows();
    for (int r = std::max(row, 0); r < rows; ++r)
        mRows[static_cast<size_t>(r)]->SpritesUpdateRow();
}

// ---- outline cells -------------------------------------------------------------

QString GVSprites::IconNameForSpriteKind(int kind)
{
    // A kind without a case, such as 3, 7 or 11, gets the rectangle. Kinds 16, 24 and 25 share one
    // icon.
    switch (kind) {
    case 0: return QStringLiteral("icn_folder");
    case 1: return QStringLiteral("icn_song");
    case 2: return QStringLiteral("icn_sphere");
    case 4: return QStringLiteral("icn_cube");
    case 5: return QStringLiteral("icn_cylinder");
    case 6: return QStringLiteral("icn_tube");
    case 8: return QStringLiteral("icn_pie");
    case 9: return QStringLiteral("icn_cone");
    case 10: return QStringLiteral("icn_3d_text");
    case 12: return QStringLiteral("icn_2d_text");
    case 13: return QStringLiteral("icn_torus");
    case 14: return QStringLiteral("icn_circle");
    case 15: return QStringLiteral("icn_script");
    case 16: case 24: case 25: return QStringLiteral("icn_extrude");
    case 17: return QStringLiteral("icn_revolve");
    case 18: return QStringLiteral("icn_camera");
    case 19: return QStringLiteral("icn_counter");
    case 20: return QStringLiteral("icn_star");
    case 21: return QStringLiteral("icn_light");
    case 22: return QStringLiteral("icn_chart");
    case 23: return QStringLiteral("icn_path");
    case 28: return QStringLiteral("icn_filter");
    default: return QStringLiteral("icn_rectangle");
    }
}

const QImage& GVSprites::IconForSpriteKind(int kind)
{
    return timelineimages::image(IconNameForSpriteKind(kind));
}

// Shared by the on/off and lock columns. The clicked row decides the new value and the others take
// it over: if it is on, a mixed selection ends all off. The result counts items that really
// changed. The target is written only once the checks have passed, and the name is that of the
// last item changed, so it is useful when the count is 1.
int GVSprites::ToggleItemsFromRow(int row, bool lock, bool* target, QString* name)
{
    if (platform::isPlayer() || TreeEditsBlocked())
        return 0;
    GVTreeNode* node = itemAtRow(row);
    // A disabled check box blocks the on/off column but not the lock.
    if (!node || (!lock && !node->checkBoxEnabled()))
        return 0;
    auto get = [lock](const GVTreeNode* item) { return lock ? item->locked() : item->onOff(); };
    *target = !get(node);
    // A click on a selected row acts on the whole selection.
    std::vector<GVSprite*> affected;
    GVSprite* clicked = node->mSpriteOfItem();
    if (clicked && std::find(SelectedSprites.begin(), SelectedSprites.end(), clicked) != SelectedSprites.end())
        affected = SelectedSprites;
    else if (clicked)
        affected = {clicked};
    ANUndo* undo = m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr;
    int changed = 0;
    auto apply = [&](GVTreeNode* item) {
        if (!item || get(item) == *target)
            return;
        // Registered before the change so that the step holds the old value. The name is left
        // empty because the callers set it once the number of changed items is known.
        if (undo)
            undo->RegisterUndoItem(item, QString());
        if (lock)
            item->SetLocked(*target);
        else
            item->SetOnOff(*target);
        ++changed;
        *name = item->name();
    };
    // A node without a sprite cannot be part of the selection, so it is changed on its own.
    if (affected.empty())
        apply(node);
    for (GVSprite* s : affected)
        apply(s->mItem());
    return changed;
}

// A change of one item puts its name into the undo text; several items get the general wording.
// Nothing changed means no undo name and no redraw.
void GVSprites::SetSpriteOnOffFromCheckBox(int row)
{
    bool target = false;
    QString name;
    const int changed = ToggleItemsFromRow(row, false, &target, &name);
    if (!changed)
        return;
    const QString onOff = platform::localized(target ? "On" : "Off");
    if (platform::UndoManager* m = undoManager()) {
        if (changed == 1)
            m->setActionName(platform::localized("Set Sprite %1 %2").arg(name, onOff));
        else
            m->setActionName(platform::localized("Set Sprites %1").arg(onOff));
    }
    reloadData();
}

void GVSprites::ToggleSpriteLock(int row)
{
    bool target = false;
    QString name;
    const int changed = ToggleItemsFromRow(row, true, &target, &name);
    if (!changed)
        return;
    const QString lock = platform::localized(target ? "Lock" : "Unlock");
    if (platform::UndoManager* m = undoManager()) {
        if (changed == 1)
            m->setActionName(platform::localized("%1 Sprite %2").arg(lock, name));
        else
            m->setActionName(platform::localized("%1 Sprites").arg(lock));
    }
    // The inspector has to enable or disable its controls according to the new lock.
    if (ANInspectorSink* i = mInspectorObj())
        i->EnableOutlets();
    reloadData();
}

// Starts from the current sprite's row, so the whole selection is toggled if that sprite is part
// of it. If the sprite has no row, the lookup fails and nothing happens.
void GVSprites::ChooseToggleSpriteLock(QObject*)
{
    if (CurrentSprite && CurrentSprite->mItem())
        ToggleSpriteLock(rowForItem(CurrentSprite->mItem()));
}

// Setting the same name again returns early and leaves no undo step. The item is registered before
// the new name goes in, so undo brings back the old one.
void GVSprites::SetItemName(GVTreeNode* item, const QString& name)
{
    if (!item || platform::isPlayer() || item->name() == name)
        return;
    if (ANUndo* undo = m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr)
        undo->RegisterUndoItem(item, platform::localized("Set Sprite Name %1").arg(name));
    item->SetName(name);
    if (ANCurveEditorSink* b = mBeziersObj())
        b->setWindowTitle(platform::localized("Bezier") + QStringLiteral(" - ") + name);
    if (ANInspectorSink* i = mInspectorObj())
        i->UpdateSpriteNameAfterRenameSprite();
    reloadData();
}

// ---- score view -------------------------------------------------------------

void GVSprites::SetScoreViewHeightForRows()
{
    // The height counts only shown rows, so it must be set again after groups open or close.
    m_oSpritesView->SetHeight(kRowHeight * static_cast<float>(numberOfRows()));
}

float GVSprites::scoreViewHeight() const
{
    return static_cast<float>(m_oSpritesView->frameHeight());
}

void GVSprites::SetScoreViewNeedsDisplay()
{
    ++mScoreDisplayRequests;
    if (m_oSpritesView)
        m_oSpritesView->setNeedsDisplay();
}

// ---- playback ----------------------------------------------------------------

void GVSprites::GoToTheBeginning(QObject*)
{
    ANAnimation* c = clock();
    if (c) {
        c->setMPlayBackTime(0);
        // A running animation is switched off just for this one screen update and then goes on
        // from frame 0.
        if (c->mAnimationOn()) {
            c->setMAnimationOn(false);
            c->UpdateScreen();
            c->setMAnimationOn(true);
        } else {
            c->UpdateScreen();
        }
    }
    m_oSpritesView->UpdateWithPlayBackTimer();
}

void GVSprites::GoToTheEnd(QObject*)
{
    if (ANAnimation* c = clock())
        c->setMPlayBackTime(m_oSpritesView->endTime());
    m_oSpritesView->UpdateWithPlayBackTimer();
}

// Moves the clock by a signed number of frames. With an end of 800, going 10 forward from 795
// gives 805: looping turns that into 0, otherwise it stops at 800. Going 10 back from 5 gives -5,
// which becomes 800 when looping and 0 otherwise.
void GVSprites::GoFastRewindForward(float frames)
{
    ANAnimation* c = clock();
    if (!c)
        return;
    const int end = m_oSpritesView->endTime();
    const bool loop = docObj() && docObj()->mPlayInLoop();
    // Computed in 64 bits and brought into range before the cast to int below, so a step past the
    // int range does not overflow.
    long long t = static_cast<long long>(std::trunc(c->mPlayBackTime() + static_cast<double>(frames)));
    if (loop) {
        if (t < 0)
            t = end;
        else if (t >= end)
            t = 0;
    } else {
        if (t < 0)
            t = 0;
        else if (t >= end)
            t = end;
    }
    c->setMPlayBackTime(static_cast<int>(t));
    m_oSpritesView->SetTimeMarkerTo(static_cast<float>(t));
    m_oSpritesView->SyncTimeMarkerInBeziersWindow();
}

// Without a document there is no state to reverse, so the button simply shows looping as on.
void GVSprites::ChoosePlayInLoop(QObject*)
{
    GVGLManager* doc = docObj();
    const bool loop = doc ? !doc->mPlayInLoop() : true;
    SetPlayInLoop(loop);
}

// Sets the document's flag and the button's image together so that they cannot disagree;
// ChoosePlayInLoop and buildWindow both come through here.
void GVSprites::SetPlayInLoop(bool loop)
{
    if (GVGLManager* doc = docObj())
        doc->setMPlayInLoop(loop);
    if (m_oAnimCtrlLoopBtn)
        m_oAnimCtrlLoopBtn->setImageName(loop ? QStringLiteral("icn_ctrl_loopon_up")
                                              : QStringLiteral("icn_ctrl_loopoff_up"));
}

// Gives the score the keyboard focus for the time of playback and turns the play button into a
// pause button.
void GVSprites::UpdateWithPlayAnimation()
{
    if (platform::isPlayer())
        return;
    m_oSpritesView->setFocus();
    m_oAnimCtrlPlayBtn->setImageName(QStringLiteral("icn_tool_animctrl_pause"));
}

// Puts the marker where the clock really stopped, which may differ from the last frame drawn.
void GVSprites::UpdateWithStopAnimation()
{
    if (platform::isPlayer())
        return;
    m_oAnimCtrlPlayBtn->setImageName(QStringLiteral("icn_tool_animctrl_play"));
    if (ANAnimation* c = clock())
        m_oSpritesView->SetTimeMarkerTo(static_cast<float>(c->mPlayBackTime()));
    if (CurrentSprite)
        if (ANInspectorSink* i = mInspectorObj())
            i->ActiveParameterOutlets_UpdateToCurrentTime();
}

void GVSprites::UpdateWhenPlayingAnimation(int frame, bool updateScroll)
{
    if (platform::isPlayer())
        return;
    // The marker is moved only if the timeline can be seen, in its own window or inside the single
    // main window, which spares playback the work otherwise.
    if (m_oSpritesWindow->isVisible() || gOneWindowLayout) {
        m_oSpritesView->SetTimeMarkerTo(static_cast<float>(frame));
        ANAnimation* c = clock();
        // Scrolls once the clock has run past the right edge of what the score shows.
        if (updateScroll && c && c->mPlayBackTime() > m_oSpritesView->mRightMarginSpriteView())
            m_oSpritesView->ScrollSpriteViewDuringAnimation();
    }
    if (ANCurveEditorSink* b = mBeziersObj(); b && b->isWindowVisible())
        m_oSpritesView->SyncTimeMarkerInBeziersWindow();
}

// ---- zoom and units ------------------------------------------------------------

void GVSprites::ChooseZoomSpriteViewOne(int tag)
{
    // Refused during an export and in the player. The step is not limited here: SetZoomSpriteView
    // clamps the value, and a tag other than 0, 1 or 2 changes nothing.
    if (ExportRunning() || platform::isPlayer())
        return;
    if (tag == 0)
        ScoreZoom = 20.0;
    else if (tag == 2)
        ScoreZoom += 1.0;
    else if (tag == 1)
        ScoreZoom -= 1.0;
    else
        return;
    SetZoomSpriteView();
}

void GVSprites::SetZoomSpriteView()
{
    if (ExportRunning())
        return;
    // Within the steps that give a sensible scale.
    ScoreZoom = std::clamp(ScoreZoom, kMinScoreZoom, kMaxScoreZoom);
    // Skips 0, so that the scale has no gap or division problem around the normal size. Zoom 20
    // gives 1, shown as 1:1; 22 gives 3, shown as 1:3; 19 gives -1, shown as 2:1.
    const int s = ScoreZoom >= 20.0 ? static_cast<int>(ScoreZoom) - 20 + 1 : static_cast<int>(ScoreZoom) - 20;
    if (s > 0)
        m_oSpritesZoomViewField->setText(platform::localized("Scale: 1:%1").arg(s));
    else
        m_oSpritesZoomViewField->setText(platform::localized("Scale: %1:1").arg(1 - s));
    // Continues the same numbers: 22 gives a scale of 3, 20 gives 1, 19 gives 1/2 and 18 gives
    // 1/3.
    ScoreScale = s > 0 ? static_cast<double>(s) : 1.0 / (1.0 - s);
    m_oSpritesView->applyZoomScale();
    if (m_mRootNode)
        for (GVSprite* sprite : SpritesDescendentOfItem(m_mRootNode.get()))
            (void)sprite; // Labels are drawn at a fixed size by the score.
    m_oSpritesView->SetWidth();
}

// Switches the ruler, the marker image, the curve editor, the inspector and the counter together.
// Choosing the current unit again does nothing. A value that is neither ticks nor seconds is
// remembered, but nothing else changes.
void GVSprites::SetSpriteRulerUnits(int units)
{
    if (units == RulerUnits)
        return;
    RulerUnits = units;
    if (units != kRulerTicks && units != kRulerSeconds)
        return;
    registerRulerUnits();
    RulerView* ruler = m_oSpritesView->rulerView();
    const bool seconds = units == kRulerSeconds;
    ruler->setMeasurementUnits(seconds ? platform::localized("Seconds") : QStringLiteral("Ticks"));
    if (RulerMarker* marker = m_oSpritesView->gTimeMarker())
        marker->setImage(timelineimages::image(seconds ? QStringLiteral("timerMarkerSeconds")
                                                       : QStringLiteral("timerMarker_blue")));
    if (ANBeziersTimelineSink* b = beziersTimeline())
        b->SetCurveRulerUnits(units);
    // In seconds the default length is a whole number: 720 ticks at 60 per second are 12 seconds,
    // whereas 800 would be 13.33.
    DefaultSpriteDuration = seconds ? 720 : 800;
    if (ANInspectorSink* i = mInspectorObj())
        i->SetMeasurementUnits(units);
    if (ANAnimation* c = clock())
        m_oSpritesView->SetTimeMarkerTo(static_cast<float>(c->mPlayBackTime()));
    m_oSpritesView->InitCounterDisplay();
    // Placed once more after the counter was initialised, so the marker ends at the clock's time
    // whatever that call did.
    if (ANAnimation* c = clock())
        m_oSpritesView->SetTimeMarkerTo(static_cast<float>(c->mPlayBackTime()));
}

int GVSprites::mSpriteRulerUnits() const
{
    return RulerUnits;
}

// ---- bar tooltips ---------------------------------------------------------------

void GVSprites::placeToolTip(QWidget* tip, GVSprite* sprite, float mouseX)
{
    // Puts the tip 10 pixels right of the mouse and 2 below the bar. The positions are relative to
    // the viewport and have to be mapped to the screen because the tip is a window of its own.
    QWidget* vp = m_oSpritesView->viewport();
    const QRectF bar = m_oSpritesView->barRectInViewport(sprite);
    QPoint at = vp->mapToGlobal(QPoint(static_cast<int>(mouseX) + 10, static_cast<int>(bar.bottom()) + 2));
    // Fits the tip to its new text first, as the limits below use its width and height.
    tip->adjustSize();
    if (const QScreen* screen = vp->screen()) {
        const QRect s = screen->geometry();
        at.setX(std::min(at.x(), s.right() - tip->width()));
        // std::clamp needs the lower limit not to exceed the upper, so the tip must not be taller
        // than the screen.
        at.setY(std::clamp(at.y(), s.top(), s.bottom() - tip->height()));
    }
    tip->move(at);
    if (!tip->isVisible())
        tip->show();
}

void GVSprites::UpdateSpriteToolTip(GVSprite* sprite, float currMousePos)
{
    if (!CurrentSprite || !m_mSpriteToolTipWindow || !sprite || !m_oSpritesView->isVisible())
        return;
    const QRectF f = sprite->frame();
    // Frames are kept in ticks. A bar from 90 with a length of 60 reads 1.50, 2.50 and 1.00 in
    // seconds. In ticks, fractions are cut off and not rounded.
    if (RulerUnits != 0 && RulerUnits != -1) {
        m_mSpriteToolTipWindow->setFieldText(0, QString::asprintf("%.2f", f.x() / 60.0));
        m_mSpriteToolTipWindow->setFieldText(1, QString::asprintf("%.2f", (f.x() + f.width()) / 60.0));
        m_mSpriteToolTipWindow->setFieldText(2, QString::asprintf("%.2f", f.width() / 60.0));
    } else {
        m_mSpriteToolTipWindow->setFieldText(0, QString::number(static_cast<long long>(f.x())));
        m_mSpriteToolTipWindow->setFieldText(1, QString::number(static_cast<long long>(f.x() + f.width())));
        m_mSpriteToolTipWindow->setFieldText(2, QString::number(static_cast<long long>(f.width())));
    }
    placeToolTip(m_mSpriteToolTipWindow, sprite, currMousePos);
    updateSnapLines(sprite);
}

// Draws a line over the full height of the score at the bar's edges: SnapMode 1 shows the left
// one, 2 the right one, 3 both and any other value none. An edge too far outside the viewport
// hides its line.
void GVSprites::updateSnapLines(GVSprite* sprite)
{
    QWidget* vp = m_oSpritesView->viewport();
    const QRectF bar = m_oSpritesView->barRectInViewport(sprite);
    const int height = vp->height();
    const QPoint top = vp->mapToGlobal(QPoint(0, 0));
    // Tolerance around the viewport, about 4 pixels: scales 1 and 3 both give 4, while 1/3 gives
    // trunc(1.33) / (1/3) = 3.
    const double margin = std::trunc(4.0 * ScoreScale) / ScoreScale;
    auto place = [&](GVSnapLineWindow* line, double x, bool wanted) {
        const bool inside = x >= -margin && x <= vp->width() + margin;
        if (!wanted || !inside) {
            line->hide();
            return;
        }
        line->setGeometry(top.x() + static_cast<int>(x) - line->width() / 2, top.y(), line->width(), height);
        line->show();
    };
    place(m_mSnapLineWindowLeft, bar.x(), SnapMode == 1 || SnapMode == 3);
    place(m_mSnapLineWindowRight, bar.right(), SnapMode == 2 || SnapMode == 3);
}

// One null test is enough, because buildWindow creates the tip and both lines together.
void GVSprites::HideSpriteToolTip()
{
    if (!m_mSpriteToolTipWindow)
        return;
    for (QWidget* w : {static_cast<QWidget*>(m_mSpriteToolTipWindow), static_cast<QWidget*>(m_mSnapLineWindowLeft),
                       static_cast<QWidget*>(m_mSnapLineWindowRight)}) {
        if (w->isVisible())
            w->hide();
    }
}

// Shows the sprite before and after frames are inserted. The sprite's frame already includes them,
// so the earlier values are found by subtraction: a frame from 100 with a length of 250 and 50
// inserted shows 100, 300, 200 before and 100, 350, 250 after.
void GVSprites::UpdateInsertFramesSpriteToolTip(GVSprite* sprite, float currMousePos, const QRectF& insertingFrame)
{
    if (!m_mSpriteInsertFramesToolTipWindow || !sprite || !m_oSpritesView->isVisible())
        return;
    const bool seconds = RulerUnits != 0 && RulerUnits != -1;
    const double u = seconds ? 60.0 : 1.0;
    auto text = [seconds](double v) { return QString::asprintf(seconds ? "%.2f" : "%.0f", v); };
    const QRectF f = sprite->frame();
    const double inserted = insertingFrame.width() / u;
    GVSpriteToolTipWindow* tip = m_mSpriteInsertFramesToolTipWindow;
    tip->setFieldText(0, text(f.x() / u));
    tip->setFieldText(1, text((f.x() + f.width()) / u - inserted));
    tip->setFieldText(2, text(f.width() / u - inserted));
    tip->setFieldText(3, text(f.x() / u));
    tip->setFieldText(4, text((f.x() + f.width()) / u));
    tip->setFieldText(5, text(f.width() / u));
    tip->setFieldText(6, text(insertingFrame.x() / u));
    tip->setFieldText(7, text(inserted));
    placeToolTip(tip, sprite, currMousePos);
}

void GVSprites::HideInsertFramesSpriteToolTip()
{
    if (m_mSpriteInsertFramesToolTipWindow && m_mSpriteInsertFramesToolTipWindow->isVisible()) {
        m_mSpriteInsertFramesToolTipWindow->hide();
        m_oSpritesView->setNeedsDisplay();
    }
}

// The field numbers in these accessors must follow the order in which UpdateSpriteToolTip fills
// the window.
QWidget* GVSprites::mSpriteToolTipView() const { return m_mSpriteToolTipWindow; }
QLabel* GVSprites::mSpriteToolTipStartField() const { return m_mSpriteToolTipWindow->field(0); }
QLabel* GVSprites::mSpriteToolTipEndField() const { return m_mSpriteToolTipWindow->field(1); }
QLabel* GVSprites::mSpriteToolTipDurationField() const { return m_mSpriteToolTipWindow->field(2); }
QWidget* GVSprites::insertFramesToolTipView() const { return m_mSpriteInsertFramesToolTipWindow; }
// Fields 0 to 2 hold the values before the insertion, 3 to 5 those after it, then the insertion
// point and the inserted length, as UpdateInsertFramesSpriteToolTip writes them.
QLabel* GVSprites::insertFramesBStart() const { return m_mSpriteInsertFramesToolTipWindow->field(0); }
QLabel* GVSprites::insertFramesBEnd() const { return m_mSpriteInsertFramesToolTipWindow->field(1); }
QLabel* GVSprites::insertFramesBDuration() const { return m_mSpriteInsertFramesToolTipWindow->field(2); }
QLabel* GVSprites::insertFramesAStart() const { return m_mSpriteInsertFramesToolTipWindow->field(3); }
QLabel* GVSprites::insertFramesAEnd() const { return m_mSpriteInsertFramesToolTipWindow->field(4); }
QLabel* GVSprites::insertFramesADuration() const { return m_mSpriteInsertFramesToolTipWindow->field(5); }
QLabel* GVSprites::insertFramesInsertionPoint() const { return m_mSpriteInsertFramesToolTipWindow->field(6); }
QLabel* GVSprites::insertFramesInserted() const { return m_mSpriteInsertFramesToolTipWindow->field(7); }

// ---- window --------------------------------------------------------------------

void GVSprites::OpenSpritesWindow(QObject*)
{
    if (platform::isPlayer())
        return;
    GVGLManager* doc = docObj();
    // With the single main window or in full screen the timeline has no window of its own to open.
    if (gOneWindowLayout || (doc && doc->mFullScreen()))
        return;
    m_oSpritesWindow->show();
    // Done after show, so the width is worked out for the window as it appears, and the marker
    // catches up with the clock.
    m_oSpritesView->SetWidth();
    m_oSpritesView->UpdateWithPlayBackTimer();
    m_oSpritesWindow->raise();
    m_oSpritesWindow->activateWindow();
}

bool GVSprites::isWindowVisible() const
{
    return m_oSpritesWindow && m_oSpritesWindow->isVisible();
}

// Only hides the window. The views, the tree and the selection stay, and OpenSpritesWindow brings
// the same window back.
void GVSprites::CloseSpritesWindow()
{
    m_oSpritesWindow->hide();
}

// buildWindow sizes the window before the score is created, so a resize can find no score yet.
void GVSprites::windowDidResize()
{
    if (!m_oSpritesView)
        return;
    m_oSpritesView->SetWidth();
    // The ruler is redrawn 10 milliseconds later, once the layout has settled. The timer is bound
    // to this object, so it does not fire after the controller is gone.
    QTimer::singleShot(10, this, [this] { RefreshHRuler(); });
}

void GVSprites::RefreshHRuler()
{
    if (m_oSpritesView)
        m_oSpritesView->rulerView()->update();
}

// ---- loading -------------------------------------------------------------------

int GVSprites::CountChildren(const platform::Array& items)
{
    // Iterative, so a hostile nesting cannot exhaust the stack.
    int count = 0;
    // Holds pointers into the caller's arrays, which must not change during the count. The order
    // of the visits does not matter for a total: two items, one of them with three sub-items, give
    // 5. Entries that are not dictionaries are left out together with what they contain.
    std::vector<const platform::Array*> pending{&items};
    while (!pending.empty()) {
        const platform::Array* list = pending.back();
        pending.pop_back();
        for (const platform::Value& item : *list) {
            if (!item.isDict())
                continue;
            ++count;
            const platform::Value& sub = item[ANKeys::subItems];
            if (sub.isArray())
                pending.push_back(&sub.toArray());
        }
    }
    return count;
}

namespace {
QString loadingText(int index, int total)
{
    return QCoreApplication::translate("Localizable", "Loading Object %1 of %2").arg(index).arg(total);
}
} // namespace

// Builds the window on first use and keeps it for later loads. It has no parent, so the destructor
// deletes it.
void GVSprites::buildLoadFileWindow()
{
    if (m_loadFileWindow)
        return;
    m_loadFileWindow = new QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_loadFileWindow->setObjectName(QStringLiteral("LoadingFileWindow"));
    // Closing must not delete the dialog, because m_loadFileWindow would then point at a destroyed
    // window.
    m_loadFileWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(m_loadFileWindow);
    m_loadFileField = new QLabel(m_loadFileWindow);
    m_loadFileProgressBar = new QProgressBar(m_loadFileWindow);
    m_loadFileProgressBar->setTextVisible(false);
    auto* stop = new QPushButton(QCoreApplication::translate("Localizable", "Cancel"), m_loadFileWindow);
    stop->setObjectName(QStringLiteral("AbortLoadingDocFile"));
    // Cancel only posts a notification and leaves it to the loading code to stop. The window stays
    // up until CloseLoadingFileWindow is called.
    QObject::connect(stop, &QPushButton::clicked, m_loadFileWindow, [] {
        platform::NotificationCenter::defaultCenter().postNotificationName(ANNotificationNames::AbortLoadingDocument);
    });
    layout->addWidget(m_loadFileField);
    layout->addWidget(m_loadFileProgressBar);
    layout->addWidget(stop, 0, Qt::AlignRight);
    // Escape would close the window without stopping the build.
    m_loadFileWindow->setWindowFlag(Qt::WindowCloseButtonHint, false);
}

// Builds the window if needed, like the two accessors below, so they can be used before a load has
// started.
QDialog* GVSprites::loadFileWindow()
{
    buildLoadFileWindow();
    return m_loadFileWindow;
}

QLabel* GVSprites::loadFileField()
{
    buildLoadFileWindow();
    return m_loadFileField;
}

QProgressBar* GVSprites::loadFileProgressBar()
{
    buildLoadFileWindow();
    return m_loadFileProgressBar;
}

// Has to be called before LoadSpritesDict with the same dictionary: it counts the sprites for the
// total, and the progress hook does nothing unless this window is showing. A tree without items
// gets no window.
void GVSprites::ShowLoadingFileWindow(const platform::Dict& treeDict)
{
    m_mTotSpritesInFile = CountChildren(platform::dictGet(treeDict, ANKeys::subItems).toArray());
    if (m_mTotSpritesInFile < 1)
        return;
    m_mCurrentSpriteIndexLoading = 0;
    buildLoadFileWindow();
    // Application-modal but not run modally: the tree builder delivers
    // the waiting events itself, and everything but this window is blocked.
    m_loadFileWindow->setWindowModality(Qt::ApplicationModal);
    m_loadFileProgressBar->setRange(0, m_mTotSpritesInFile);
    m_loadFileProgressBar->setValue(0);
    // The text begins with object 1 although the counter is at 0, since the first object is the
    // one now being loaded.
    m_loadFileField->setText(loadingText(1, m_mTotSpritesInFile));
    m_loadFileWindow->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_loadFileWindow->move(screen->availableGeometry().center() - m_loadFileWindow->rect().center());
    m_loadFileWindow->show();
}

// Called once for each sprite loaded. The number is capped at the total, so with three items
// counted a fourth call still reads 3 of 3 and the bar does not run past its end.
void GVSprites::UpdateLoadingFileWindow()
{
    if (!m_loadFileWindow || !m_loadFileWindow->isVisible())
        return;
    ++m_mCurrentSpriteIndexLoading;
    m_loadFileField->setText(loadingText(std::min(m_mCurrentSpriteIndexLoading, m_mTotSpritesInFile),
                                           m_mTotSpritesInFile));
    m_loadFileProgressBar->setValue(std::min(m_mCurrentSpriteIndexLoading, m_mTotSpritesInFile));
}

// Hides the window and keeps it for the next load; harmless if none was shown.
void GVSprites::CloseLoadingFileWindow()
{
    if (m_loadFileWindow && m_loadFileWindow->isVisible())
        m_loadFileWindow->hide();
}
// True while the document reports that it is loading. Clicks can arrive then, because
// LoadSpritesDict processes events between sprites. Without a host or document, edits are allowed.
bool GVSprites::TreeEditsBlocked() const
{
    // The tree being built lets events through; edits wait for it.
    return m_mMainObj && m_mMainObj->mDocObj() && m_mMainObj->mDocObj()->mLoadingDocument();
}

// A sink set on this controller takes precedence; otherwise the shared one is used, so the result
// is not null.
ANSoundDropSink* GVSprites::soundDropSink() const
{
    return mSoundDropSink ? mSoundDropSink : &GVSongDropSink::shared();
}
