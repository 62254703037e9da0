#include "Classes/Timeline/GVSprites.h"

#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Document/ANCurveEditorSink.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>

namespace {

const QString kLoadedNewDocument = QStringLiteral("LoadedNewDocument");

void collectNodes(const GVTreeNode* node, std::unordered_set<const GVTreeNode*>& into)
{
    into.insert(node);
    if (const GVTreeNode::Children* children = node->children()) {
        for (const auto& child : *children)
            collectNodes(child.get(), into);
    }
}

void collectSpritesPreOrder(const GVTreeNode* node, std::vector<GVSprite*>& into)
{
    if (GVSprite* sprite = node->mSpriteOfItem())
        into.push_back(sprite);
    if (const GVTreeNode::Children* children = node->children()) {
        for (const auto& child : *children)
            collectSpritesPreOrder(child.get(), into);
    }
}

} // namespace

GVSprites::GVSprites(ANDocumentHost* mainObj, QObject* parent)
    : QObject(parent)
    , m_mMainObj(mainObj)
{
}

GVSprites::~GVSprites()
{
    // The current sprite dies with the tree.
    std::vector<GVSprite*> all;
    if (m_mRootNode)
        collectSpritesPreOrder(m_mRootNode.get(), all);
    if (std::find(all.begin(), all.end(), gSpritesSelectedSprite) != all.end())
        gSpritesSelectedSprite = nullptr;
    delete mLoadingFileWindow;
}

void GVSprites::InitVariables()
{
    if (!m_mMainObj)
        return;
    m_mInspectorObj = m_mMainObj->mInspectorObj();
    m_mBeziersObj = m_mMainObj->mBeziersObj();
    // Setting up the score view waits for the timeline window.
}

// ---- the sprite tree --------------------------------------------------------

void GVSprites::setMRootNode(std::unique_ptr<GVTreeNode> root)
{
    deselectAll();
    mExpandedItems.clear();
    m_mRootNode = std::move(root);
    updateCurrentSprite();
    reloadData();
}

bool GVSprites::LoadSpritesDict(const platform::Dict& dict)
{
    return LoadSpritesDict(dict, GVTreeNode::kCurrentObjectVersion);
}

bool GVSprites::LoadSpritesDict(const platform::Dict& dict, int objectVersion)
{
    GVTreeNode::LoadOptions options;
    options.objectVersion = objectVersion;
    options.spriteLoaded = [this] {
        UpdateLoadingFileWindow();
        // While the loading window shows, its Cancel button is handled
        // between sprites: the build itself never processes events.
        if (mLoadingFileWindow && mLoadingFileWindow->isVisible())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        return true;
    };
    std::unique_ptr<GVTreeNode> root = GVTreeNode::TreeFromDictionary(dict, m_mMainObj, options);
    CloseLoadingFileWindow();
    if (!root)
        return false;
    setMRootNode(std::move(root));
    platform::NotificationCenter::defaultCenter().postNotificationName(kLoadedNewDocument, m_mRootNode.get());
    // All top-level items in one pass: expanding them one by one would
    // re-walk the whole outline for every item.
    if (const GVTreeNode::Children* children = m_mRootNode->children()) {
        std::vector<GVTreeNode*> items;
        items.reserve(children->size());
        for (const auto& child : *children)
            items.push_back(child.get());
        expandItemsOf(items);
    }
    reloadData();
    return true;
}

std::optional<platform::Dict> GVSprites::GetSpritesDict() const
{
    if (!m_mRootNode)
        return std::nullopt;
    return m_mRootNode->GetDict();
}

void GVSprites::ReleaseRootNode()
{
    deselectAll();
    for (const GVTreeNode* item : std::vector<const GVTreeNode*>(mExpandedItems.begin(), mExpandedItems.end()))
        mOutlineChanges.push_back({item, false});
    mExpandedItems.clear();
    updateCurrentSprite();
    platform::NotificationCenter::defaultCenter().postNotificationName(kLoadedNewDocument, nullptr);
    m_mRootNode.reset();
    reloadData();
}

// ---- selection --------------------------------------------------------------

std::vector<GVSprite*> GVSprites::AllSelectedSprites() const
{
    std::vector<GVSprite*> all;
    if (m_mRootNode)
        collectSpritesPreOrder(m_mRootNode.get(), all);
    std::vector<GVSprite*> selected;
    for (GVSprite* sprite : all) {
        if (std::find(mSelectedSprites.begin(), mSelectedSprites.end(), sprite) != mSelectedSprites.end())
            selected.push_back(sprite);
    }
    return selected;
}

std::vector<GVSprite*> GVSprites::GetMultiSelectionSpritesWithUniqueSprite() const
{
    std::vector<GVSprite*> out;
    for (GVSprite* sprite : mSelectedSprites) {
        for (GVSprite* s : SpritesDescendentOfItem(sprite->mItem())) {
            if (std::find(out.begin(), out.end(), s) == out.end())
                out.push_back(s);
        }
        if (std::find(out.begin(), out.end(), sprite) == out.end())
            out.push_back(sprite);
    }
    return out;
}

void GVSprites::SelectSprite(GVSprite* sprite, bool byExtendingSelection)
{
    if (!sprite) {
        if (byExtendingSelection)
            return;
        deselectAll();
        updateCurrentSprite();
        return;
    }
    SelectSprites({sprite}, byExtendingSelection);
}

void GVSprites::SelectSprites(const std::vector<GVSprite*>& sprites, bool byExtendingSelection)
{
    if (sprites.empty())
        return;
    if (!byExtendingSelection) {
        deselectAll();
    }
    for (GVSprite* sprite : sprites) {
        if (!sprite || !belongsToTree(sprite->mItem()))
            continue;
        expandAncestors(sprite->mItem());
        auto it = std::find(mSelectedSprites.begin(), mSelectedSprites.end(), sprite);
        if (it != mSelectedSprites.end())
            continue;
        mSelectedSprites.push_back(sprite);
        sprite->SetSelected(true);
    }
    updateCurrentSprite();
}

void GVSprites::deselectAll()
{
    // Only sprites still in the tree are told: a selected sprite whose item
    // was just removed is gone.
    std::vector<GVSprite*> all;
    if (m_mRootNode)
        collectSpritesPreOrder(m_mRootNode.get(), all);
    for (GVSprite* sprite : all) {
        if (std::find(mSelectedSprites.begin(), mSelectedSprites.end(), sprite) != mSelectedSprites.end())
            sprite->SetSelected(false);
    }
    mSelectedSprites.clear();
}

void GVSprites::selectAll(QObject*)
{
    std::vector<GVSprite*> sprites;
    for (GVTreeNode* item : visibleRows()) {
        if (GVSprite* sprite = item->mSpriteOfItem())
            sprites.push_back(sprite);
    }
    SelectSprites(sprites, false);
}

void GVSprites::updateCurrentSprite()
{
    GVSprite* current = mSelectedSprites.empty() ? nullptr : mSelectedSprites.back();
    if (current == gSpritesSelectedSprite)
        return;
    gSpritesSelectedSprite = current;
    // The curve editor is made after the timeline; ask for it each time.
    ANCurveEditorSink* beziers = m_mMainObj ? m_mMainObj->mBeziersObj() : m_mBeziersObj;
    if (beziers)
        beziers->SetContentsWithSelectedSprite();
}

// ---- outline state ----------------------------------------------------------

void GVSprites::reloadData()
{
    ++mReloadCount;
    std::unordered_set<const GVTreeNode*> nodes;
    if (m_mRootNode)
        collectNodes(m_mRootNode.get(), nodes);
    for (auto it = mExpandedItems.begin(); it != mExpandedItems.end();) {
        if (nodes.count(*it))
            ++it;
        else
            it = mExpandedItems.erase(it);
    }
    // Selected sprites whose items left the tree are gone with them: only
    // the pointers are compared, never followed.
    std::unordered_set<const GVSprite*> sprites;
    for (const GVTreeNode* node : nodes) {
        if (const GVSprite* sprite = node->mSpriteOfItem())
            sprites.insert(sprite);
    }
    std::erase_if(mSelectedSprites, [&](GVSprite* s) { return !sprites.count(s); });
    // A current sprite that left the tree is replaced, and the curve
    // editor is told.
    updateCurrentSprite();
}

void GVSprites::appendVisibleRows(const GVTreeNode* node, std::vector<GVTreeNode*>& rows) const
{
    const GVTreeNode::Children* children = node->children();
    if (!children)
        return;
    for (const auto& child : *children) {
        rows.push_back(child.get());
        if (child->isGroup() && mExpandedItems.count(child.get()))
            appendVisibleRows(child.get(), rows);
    }
}

std::vector<GVTreeNode*> GVSprites::visibleRows() const
{
    std::vector<GVTreeNode*> rows;
    if (m_mRootNode)
        appendVisibleRows(m_mRootNode.get(), rows);
    return rows;
}

int GVSprites::numberOfRows() const
{
    return static_cast<int>(visibleRows().size());
}

int GVSprites::rowForItem(const GVTreeNode* item) const
{
    if (mRowIndex) {
        const auto it = mRowIndex->find(item);
        return it == mRowIndex->end() ? -1 : it->second;
    }
    const std::vector<GVTreeNode*> rows = visibleRows();
    auto it = std::find(rows.begin(), rows.end(), item);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

GVTreeNode* GVSprites::itemAtRow(int row) const
{
    const std::vector<GVTreeNode*> rows = visibleRows();
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return nullptr;
    return rows[static_cast<size_t>(row)];
}

bool GVSprites::IsItemExpanded(const GVTreeNode* item) const
{
    return item && mExpandedItems.count(item) > 0;
}

void GVSprites::setExpanded(const GVTreeNode* item, bool expanded)
{
    if (expanded)
        mExpandedItems.insert(item);
    else
        mExpandedItems.erase(item);
    mOutlineChanges.push_back({item, expanded});
}

void GVSprites::ExpandItem(GVTreeNode* item)
{
    if (!item || !item->isGroup() || item == m_mRootNode.get() || !belongsToTree(item))
        return;
    setExpanded(item, true);
    item->setIsItemExpanded(true);
}

void GVSprites::CollapseItem(GVTreeNode* item)
{
    if (!item || !item->isGroup() || item == m_mRootNode.get() || !belongsToTree(item))
        return;
    setExpanded(item, false);
    item->setIsItemExpanded(false);
}

void GVSprites::expandAncestors(const GVTreeNode* item)
{
    std::vector<GVTreeNode*> ancestors;
    for (GVTreeNode* p = item ? item->parent() : nullptr; p && p != m_mRootNode.get(); p = p->parent())
        ancestors.push_back(p);
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        if (!mExpandedItems.count(*it))
            ExpandItem(*it);
    }
}

void GVSprites::ExpandItems(GVTreeNode* item)
{
    expandItemsOf({item});
}

void GVSprites::expandItemsOf(const std::vector<GVTreeNode*>& items)
{
    std::vector<GVTreeNode*> placed;
    bool expandedAny = false;
    for (GVTreeNode* item : items) {
        if (!item || !belongsToTree(item))
            continue;
        expandedAny = true;
        // Walk the subtree first, then size the score once.
        std::vector<GVTreeNode*> stack{item};
        while (!stack.empty()) {
            GVTreeNode* node = stack.back();
            stack.pop_back();
            if (node->isGroup() && node->isItemExpanded() && node != m_mRootNode.get())
                ExpandItem(node);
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
    if (!expandedAny)
        return;
    SetScoreViewHeightForRows();
    updateRowsOf(placed, true);
}

void GVSprites::updateRowsOf(const std::vector<GVTreeNode*>& nodes, bool setVisible)
{
    if (nodes.empty())
        return;
    // Placing a bar neither expands nor edits the tree, so one index of the
    // visible rows serves the whole batch.
    const std::vector<GVTreeNode*> rows = visibleRows();
    std::unordered_map<const GVTreeNode*, int> index;
    index.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        index.emplace(rows[i], static_cast<int>(i));
    struct IndexScope {
        const std::unordered_map<const GVTreeNode*, int>*& slot;
        ~IndexScope() { slot = nullptr; }
    } scope{mRowIndex};
    mRowIndex = &index;
    for (GVTreeNode* node : nodes) {
        node->SpritesUpdateRow();
        if (setVisible)
            node->SpritesSetIsVisible(true);
    }
}

void GVSprites::RefreshRowsFromRow(int row)
{
    mLastRefreshedFromRow = row;
    const std::vector<GVTreeNode*> rows = visibleRows();
    if (static_cast<size_t>(std::max(row, 0)) >= rows.size())
        return;
    updateRowsOf(std::vector<GVTreeNode*>(rows.begin() + std::max(row, 0), rows.end()), false);
}

// ---- score view -------------------------------------------------------------

void GVSprites::SetScoreViewHeightForRows()
{
    mScoreViewHeight = kRowHeight * static_cast<float>(numberOfRows());
}

void GVSprites::SetScoreViewNeedsDisplay()
{
    // The score canvas does not exist yet; the request is counted so the
    // canvas can tell a pending redraw once it does.
    ++mScoreDisplayRequests;
}

void GVSprites::SetSpriteRulerUnits(int units)
{
    if ((units != kRulerTicks && units != kRulerSeconds) || units == m_mSpriteRulerUnits)
        return;
    m_mSpriteRulerUnits = units;
    // The score ruler, the time marker images and the curve editor's ruler
    // follow once those views exist.
}

// ---- window and play-back hooks ----------------------------------------------
// Each of these acts only on the timeline window, the clock or the
// pasteboard, none of which exists yet.

void GVSprites::OpenSpritesWindow(QObject*) {}

void GVSprites::SetPlayInLoop(bool)
{
    // The loop flag is the document's and the button the window's.
}

void GVSprites::UpdateWithPlayAnimation() {}
void GVSprites::UpdateWithStopAnimation() {}
void GVSprites::UpdateWhenPlayingAnimation(int, bool) {}
void GVSprites::GoToTheBeginning(QObject*) {}
void GVSprites::GoToTheEnd(QObject*) {}
void GVSprites::GoFastRewindForward(float) {}
int GVSprites::CountChildren(const platform::Array& items)
{
    // Iterative, so a hostile nesting cannot exhaust the stack.
    int count = 0;
    std::vector<const platform::Array*> pending{&items};
    while (!pending.empty()) {
        const platform::Array* list = pending.back();
        pending.pop_back();
        for (const platform::Value& item : *list) {
            if (!item.isDict())
                continue;
            ++count;
            const platform::Value& sub = item[QStringLiteral("subItems")];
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

void GVSprites::ShowLoadingFileWindow(const platform::Dict& treeDict)
{
    m_mTotSpritesInFile = CountChildren(platform::dictGet(treeDict, QStringLiteral("subItems")).toArray());
    if (m_mTotSpritesInFile < 1)
        return;
    m_mCurrentSpriteIndexLoading = 0;
    if (!mLoadingFileWindow) {
        mLoadingFileWindow = new QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        mLoadingFileWindow->setObjectName(QStringLiteral("LoadingFileWindow"));
        mLoadingFileWindow->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* layout = new QVBoxLayout(mLoadingFileWindow);
        mLoadingFileLabel = new QLabel(mLoadingFileWindow);
        mLoadingFileBar = new QProgressBar(mLoadingFileWindow);
        mLoadingFileBar->setTextVisible(false);
        auto* stop = new QPushButton(QCoreApplication::translate("Localizable", "Cancel"), mLoadingFileWindow);
        stop->setObjectName(QStringLiteral("AbortLoadingDocFile"));
        QObject::connect(stop, &QPushButton::clicked, mLoadingFileWindow, [] {
            platform::NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("AbortLoadingDocument"));
        });
        layout->addWidget(mLoadingFileLabel);
        layout->addWidget(mLoadingFileBar);
        layout->addWidget(stop, 0, Qt::AlignRight);
        // Escape would close the window without stopping the build.
        mLoadingFileWindow->setWindowFlag(Qt::WindowCloseButtonHint, false);
    }
    // Application-modal but not run modally: the tree builder delivers
    // the waiting events itself, and everything but this window is blocked.
    mLoadingFileWindow->setWindowModality(Qt::ApplicationModal);
    mLoadingFileBar->setRange(0, m_mTotSpritesInFile);
    mLoadingFileBar->setValue(0);
    mLoadingFileLabel->setText(loadingText(1, m_mTotSpritesInFile));
    mLoadingFileWindow->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        mLoadingFileWindow->move(screen->availableGeometry().center() - mLoadingFileWindow->rect().center());
    mLoadingFileWindow->show();
}

void GVSprites::UpdateLoadingFileWindow()
{
    if (!mLoadingFileWindow || !mLoadingFileWindow->isVisible())
        return;
    ++m_mCurrentSpriteIndexLoading;
    mLoadingFileLabel->setText(loadingText(std::min(m_mCurrentSpriteIndexLoading, m_mTotSpritesInFile),
                                           m_mTotSpritesInFile));
    mLoadingFileBar->setValue(std::min(m_mCurrentSpriteIndexLoading, m_mTotSpritesInFile));
}

void GVSprites::CloseLoadingFileWindow()
{
    if (mLoadingFileWindow && mLoadingFileWindow->isVisible())
        mLoadingFileWindow->hide();
}
bool GVSprites::TreeEditsBlocked() const
{
    // The tree being built lets events through; edits wait for it.
    return m_mMainObj && m_mMainObj->mDocObj() && m_mMainObj->mDocObj()->mLoadingDocument();
}

// The tree edits themselves come with the timeline's commands; they start
// with the loading test.
void GVSprites::DeleteSelectedItems()
{
    if (TreeEditsBlocked())
        return;
}

void GVSprites::CopySprite() {}

void GVSprites::PasteSprite(const QByteArray&)
{
    if (TreeEditsBlocked())
        return;
}

bool GVSprites::SaveSprite(GVSprite*, const QString&, bool)
{
    // Sprite files are written by the timeline's file commands.
    return false;
}
