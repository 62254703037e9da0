// Building, dictionary form, structure and the play traversal of the
// sprite tree. The read-only queries are in GVTreeNodeQueries.cpp.
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANNotificationNames.h"

#include "Classes/Document/ANDocumentBudget.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/ANStageView.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/CastDrawBatch.h"
#include "Classes/Objects/GVTextureUnitState.h"
#include "Platform/NotificationCenter.h"
#include "Classes/Document/ANDocumentHost.h"

#include <QOpenGLContext>

#include <GL/gl.h>
#include <QDebug>

#include <algorithm>

using platform::Array;
using platform::Dict;
using platform::Value;

float gGlobalFade = 1.0f;
float gGlobalVolume = 1.0f;

namespace {

const QString kCheckBoxEnabledKey = QStringLiteral("checkBoxEnabled");
const QString kOnOffKey = ANKeys::onOff;
const QString kNameKey = ANKeys::name;
const QString kLockedKey = ANKeys::locked;
const QString kKindKey = ANKeys::kind;
const QString kIsItemExpandedKey = QStringLiteral("isItemExpanded");
const QString kSpriteDictKey = ANKeys::spriteDict;
const QString kSpriteDictsKey = QStringLiteral("spriteDicts");
const QString kSubItemsKey = ANKeys::subItems;
const QString& kAbortLoadingDocument = ANNotificationNames::AbortLoadingDocument;

// A flag entry counts only when it is a number; anything else is treated
// as missing and the default stays.
void readFlag(const Dict& dict, const QString& key, bool& into)
{
    const Value& v = platform::dictGet(dict, key);
    if (v.isNumber())
        into = v.boolValue();
}

// An item whose sprite names a cast class nobody registered: the file is
// fine, this program just cannot show it.
bool hasUnknownCastClass(const Dict& item)
{
    const Value* sprite = &platform::dictGet(item, ANKeys::spriteDict);
    if (!sprite->isDict()) {
        const Value& older = platform::dictGet(item, QStringLiteral("spriteDicts"));
        sprite = &older.at(0);
    }
    const Value& className = (*sprite)[ANKeys::castDict][ANKeys::className];
    return className.isString() && !GVCastRegistry::castClass(className.toString());
}

bool isFolderKind(int kind)
{
    return kind == GVSprite::kKindGroup || kind == GVSprite::kKindChart;
}

} // namespace

struct GVTreeNode::BuildContext {
    const LoadOptions& options;
    // Set when the tree nests too deep: the whole build is given up.
    bool refused = false;
    // Set when the progress callback asked to stop.
    bool stopped = false;
};

GVTreeNode::GVTreeNode(GVTreeNode* parent, ANDocumentHost* mainObj)
    : m_mMainObj(mainObj)
    , m_mDocObj(mainObj ? mainObj->mDocObj() : nullptr)
    , m_parent(parent)
{
}

GVTreeNode::~GVTreeNode()
{
    if (m_mObservesAbort)
        platform::NotificationCenter::defaultCenter().removeObserver(this, kAbortLoadingDocument);
    // Children go first, then the sprite, which leaves the selection and
    // the links of other sprites before it is destroyed.
    m_children.reset();
    if (m_mSpriteOfItem) {
        m_mSpriteOfItem->AbandonSprite();
        m_mSpriteOfItem.reset();
    }
}

// ---- building -------------------------------------------------------------

std::unique_ptr<GVTreeNode> GVTreeNode::TreeFromDictionary(const Dict& dict, ANDocumentHost* mainObj)
{
    return TreeFromDictionary(dict, mainObj, LoadOptions{});
}

std::unique_ptr<GVTreeNode> GVTreeNode::TreeFromDictionary(const Dict& dict, ANDocumentHost* mainObj,
                                                           const LoadOptions& options)
{
    // A detached non-root top node is placed like a top-level node.
    return build(dict, mainObj, 0, options);
}

namespace {
thread_local const Dict* tBudgetChecked = nullptr;
}

GVTreeNode::BudgetCheckedScope::BudgetCheckedScope(const Dict* dict) : mPrevious(tBudgetChecked)
{
    tBudgetChecked = dict;
}

GVTreeNode::BudgetCheckedScope::~BudgetCheckedScope()
{
    tBudgetChecked = mPrevious;
}

std::unique_ptr<GVTreeNode> GVTreeNode::build(const Dict& dict, ANDocumentHost* mainObj, int topLevel,
                                              const LoadOptions& options)
{
    BuildContext context{options};
    if (options.error)
        options.error->clear();
    // Pasted, undone or imported items come from outside as much as a
    // document does.
    if (&dict != tBudgetChecked) {
        QString why;
        if (!ANDocumentBudget::CheckTree(dict, &why)) {
            qWarning().noquote() << "GVTreeNode:" << why;
            if (options.error)
                *options.error = why;
            return nullptr;
        }
    }
    std::unique_ptr<GVTreeNode> top = initFromDictionary(dict, nullptr, mainObj, context, topLevel);
    if (context.refused)
        return nullptr;
    return top;
}

std::unique_ptr<GVTreeNode> GVTreeNode::initFromDictionary(const Dict& dict, GVTreeNode* parent, ANDocumentHost* mainObj,
                                                           BuildContext& context, int topLevel)
{
    std::unique_ptr<GVTreeNode> node(new GVTreeNode(parent, mainObj));
    GVTreeNode& n = *node;

    readFlag(dict, kCheckBoxEnabledKey, n.m_checkBoxEnabled);
    bool onOff = true;
    readFlag(dict, kOnOffKey, onOff);
    readFlag(dict, kLockedKey, n.m_locked);
    const Value& name = platform::dictGet(dict, kNameKey);
    if (name.isString())
        n.SetName(name.toString());
    const Value& kind = platform::dictGet(dict, kKindKey);
    if (kind.isNumber())
        n.m_mSpriteKind = kind.intValue();
    readFlag(dict, kIsItemExpandedKey, n.m_isItemExpanded);
    n.SetOnOff(onOff);
    n.SetKind(n.m_mSpriteKind);

    if (parent) {
        // Only the top of a tree may be a root; a child without a kind is
        // damaged data and is left out like any child that cannot be built.
        if (n.m_mIsRoot) {
            qWarning() << "GVTreeNode: a sprite tree item without \"kind\" below the top was left out";
            return nullptr;
        }
        n.m_mHierarchyLevel = parent->m_mHierarchyLevel + 1;
    } else {
        n.m_mHierarchyLevel = n.m_mIsRoot ? -1 : topLevel;
    }
    n.SetRootParent();

    if (!n.m_mIsRoot) {
        const Dict* spriteDict = nullptr;
        const Value& single = platform::dictGet(dict, kSpriteDictKey);
        if (single.isDict()) {
            spriteDict = &single.toDict();
        } else {
            const Value& older = platform::dictGet(dict, kSpriteDictsKey);
            if (older.isArray() && older.at(0).isDict())
                spriteDict = &older.at(0).toDict();
        }
        if (!spriteDict)
            return nullptr;
        n.m_mSpriteOfItem = GVSprite::Create(&n, *spriteDict, context.options.objectVersion);
        if (!n.m_mSpriteOfItem)
            return nullptr;
        // The node's kind follows its sprite's.
        if (n.m_mSpriteOfItem->mSpriteKind() != n.m_mSpriteKind)
            n.SetKind(n.m_mSpriteOfItem->mSpriteKind());
        if (context.options.spriteLoaded && !context.options.spriteLoaded()) {
            context.stopped = true;
            if (GVTreeNode* root = n.m_mRootNode)
                root->m_mAbortLoading = true;
        }
    } else {
        n.m_mAbortLoading = false;
        n.m_mObservesAbort = true;
        GVTreeNode* self = &n;
        platform::NotificationCenter::defaultCenter().addObserver(
            self, kAbortLoadingDocument, [self](const platform::Notification&) { self->AbortLoadingDocument(); });
    }

    const Value& subItems = platform::dictGet(dict, kSubItemsKey);
    if (!subItems.isArray())
        return node;
    const Array& items = subItems.toArray();
    if (!items.empty() && n.m_mHierarchyLevel + 1 > kMaxHierarchyLevel) {
        context.refused = true;
        const QString message = QStringLiteral("The sprite tree nests deeper than %1 levels and cannot be read.")
                                    .arg(kMaxHierarchyLevel + 1);
        qWarning().noquote() << "GVTreeNode:" << message;
        if (context.options.error)
            *context.options.error = message;
        return nullptr;
    }
    n.m_children = std::make_unique<Children>();
    n.m_children->reserve(items.size());
    GVTreeNode* root = n.m_mIsRoot ? &n : n.m_mRootNode;
    for (size_t index = 0; index < items.size(); ++index) {
        const Value& item = items[index];
        if (!item.isDict()) {
            qWarning() << "GVTreeNode: a sprite tree item that is not a dictionary was left out";
        } else if (hasUnknownCastClass(item.toDict())) {
            const GVTreeNode* after = n.m_children->empty() ? nullptr : n.m_children->back().get();
            n.m_unavailableItems.push_back({static_cast<int>(index), after, nullptr, item.toDict()});
        } else if (std::unique_ptr<GVTreeNode> child = initFromDictionary(item.toDict(), &n, mainObj, context, 0)) {
            // The child was built with this node as parent, so its level and
            // roots are already right down its subtree.
            GVTreeNode* c = child.get();
            for (auto kept = n.m_unavailableItems.rbegin(); kept != n.m_unavailableItems.rend() && !kept->before; ++kept)
                kept->before = c;
            n.m_children->push_back(std::move(child));
            if (n.m_onOff)
                c->SetCheckBoxOnOffEnabled(n.m_checkBoxEnabled);
        }
        if (context.refused)
            return nullptr;
        if (context.stopped || (root && root->m_mAbortLoading))
            break;
    }
    return node;
}

std::unique_ptr<GVTreeNode> GVTreeNode::copy() const
{
    return TreeFromDictionary(GetDict(), m_mMainObj);
}

// ---- dictionary form ------------------------------------------------------

Dict GVTreeNode::GetItemDict() const
{
    Dict dict;
    dict[kCheckBoxEnabledKey] = m_checkBoxEnabled;
    dict[kOnOffKey] = m_onOff;
    if (!m_name.isNull())
        dict[kNameKey] = m_name;
    if (!m_mIsRoot) {
        dict[kLockedKey] = m_locked;
        dict[kKindKey] = m_mSpriteKind;
        dict[kIsItemExpandedKey] = m_isItemExpanded;
    }
    return dict;
}

Dict GVTreeNode::GetDict() const
{
    Dict dict = GetItemDict();
    if (!m_mIsRoot && m_mSpriteOfItem)
        dict[kSpriteDictKey] = m_mSpriteOfItem->GetDict();
    if (m_children) {
        Array items;
        items.reserve(m_children->size() + m_unavailableItems.size());
        const auto isChild = [this](const GVTreeNode* node) {
            return node && std::any_of(m_children->begin(), m_children->end(),
                                       [node](const std::unique_ptr<GVTreeNode>& c) { return c.get() == node; });
        };
        std::vector<bool> placed(m_unavailableItems.size(), false);
        const auto emitKept = [&](const auto& where) {
            for (size_t k = 0; k < m_unavailableItems.size(); ++k) {
                if (!placed[k] && where(m_unavailableItems[k])) {
                    items.emplace_back(m_unavailableItems[k].dict);
                    placed[k] = true;
                }
            }
        };
        for (const std::unique_ptr<GVTreeNode>& child : *m_children) {
            const GVTreeNode* c = child.get();
            emitKept([c](const UnavailableItem& k) { return k.before == c; });
            items.emplace_back(child->GetDict());
            emitKept([c, &isChild](const UnavailableItem& k) { return k.after == c && !isChild(k.before); });
        }
        // Both neighbours gone (or never there): at their places.
        for (size_t k = 0; k < m_unavailableItems.size(); ++k) {
            if (placed[k])
                continue;
            const size_t at = std::min(items.size(), static_cast<size_t>(std::max(0, m_unavailableItems[k].index)));
            items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), Value(m_unavailableItems[k].dict));
        }
        dict[kSubItemsKey] = std::move(items);
    }
    return dict;
}

int GVTreeNode::UnavailableItemCount() const
{
    int count = static_cast<int>(m_unavailableItems.size());
    if (m_children) {
        for (const std::unique_ptr<GVTreeNode>& child : *m_children)
            count += child->UnavailableItemCount();
    }
    return count;
}

// ---- structure ------------------------------------------------------------

int GVTreeNode::SubtreeHeight() const
{
    int height = 0;
    if (m_children) {
        for (const std::unique_ptr<GVTreeNode>& child : *m_children)
            height = std::max(height, 1 + child->SubtreeHeight());
    }
    return height;
}

bool GVTreeNode::AcceptsSubtree(const GVTreeNode* node) const
{
    if (m_mHierarchyLevel + 1 + node->SubtreeHeight() <= kMaxHierarchyLevel)
        return true;
    qWarning() << "GVTreeNode: refused to nest the sprite tree deeper than" << kMaxHierarchyLevel + 1 << "levels";
    return false;
}

namespace {
// Puts a node into a children list at an index; an index out of range
// appends.
template <class Children>
GVTreeNode* placeChild(Children& children, std::unique_ptr<GVTreeNode> node, GVTreeNode* parent, int atIndex)
{
    GVTreeNode* n = node.get();
    n->setParent(parent);
    if (atIndex < 0 || atIndex >= static_cast<int>(children.size()))
        children.push_back(std::move(node));
    else
        children.insert(children.begin() + atIndex, std::move(node));
    return n;
}
} // namespace

GVTreeObserver* GVTreeNode::observerOfTree() const
{
    const GVTreeNode* top = this;
    while (top->m_parent)
        top = top->m_parent;
    return top->m_treeObserver;
}

namespace {
// Tells the observer around one insertion or removal of a block of rows.
class StructureChange {
public:
    StructureChange(GVTreeObserver* observer, GVTreeNode* parent, int first, int last, bool insert)
        : mObserver(observer), mInsert(insert)
    {
        if (!mObserver)
            return;
        if (mInsert)
            mObserver->treeWillInsert(parent, first, last);
        else
            mObserver->treeWillRemove(parent, first, last);
    }
    ~StructureChange()
    {
        if (!mObserver)
            return;
        if (mInsert)
            mObserver->treeDidInsert();
        else
            mObserver->treeDidRemove();
    }
    StructureChange(const StructureChange&) = delete;
    StructureChange& operator=(const StructureChange&) = delete;

private:
    GVTreeObserver* mObserver;
    bool mInsert;
};

int placeIndex(const GVTreeNode::Children* children, int atIndex)
{
    const int count = children ? static_cast<int>(children->size()) : 0;
    return (atIndex < 0 || atIndex >= count) ? count : atIndex;
}
} // namespace

bool GVTreeNode::InsertChild(std::unique_ptr<GVTreeNode> node, int atIndex)
{
    if (!node || !AcceptsSubtree(node.get()))
        return false;
    if (!m_children)
        m_children = std::make_unique<Children>();
    const int at = placeIndex(m_children.get(), atIndex);
    GVTreeNode* n = nullptr;
    {
        StructureChange change(observerOfTree(), this, at, at, true);
        n = placeChild(*m_children, std::move(node), this, at);
    }
    n->SetCheckBoxOnOffEnabled(m_onOff);
    return true;
}

bool GVTreeNode::InsertChildren(std::vector<std::unique_ptr<GVTreeNode>> nodes, int atIndex)
{
    for (const std::unique_ptr<GVTreeNode>& node : nodes) {
        if (node && !AcceptsSubtree(node.get()))
            return false;
    }
    if (!m_children)
        m_children = std::make_unique<Children>();
    const int count = static_cast<int>(m_children->size());
    const int at = (atIndex < 0 || atIndex > count) ? count : atIndex;
    std::vector<std::unique_ptr<GVTreeNode>> block;
    block.reserve(nodes.size());
    for (std::unique_ptr<GVTreeNode>& node : nodes) {
        if (!node)
            continue;
        node->setParent(this);
        block.push_back(std::move(node));
    }
    if (!block.empty()) {
        StructureChange change(observerOfTree(), this, at, at + static_cast<int>(block.size()) - 1, true);
        m_children->insert(m_children->begin() + at, std::make_move_iterator(block.begin()),
                           std::make_move_iterator(block.end()));
    }
    SetCheckBoxOnOffEnabled(m_checkBoxEnabled);
    return true;
}

GVTreeNode* GVTreeNode::InsertChildDict(const Dict& dict, int atIndex)
{
    LoadOptions options;
    std::unique_ptr<GVTreeNode> node = build(dict, m_mMainObj, m_mHierarchyLevel + 1, options);
    if (!node || node->m_mIsRoot || !AcceptsSubtree(node.get()))
        return nullptr;
    if (!m_children)
        m_children = std::make_unique<Children>();
    const int at = placeIndex(m_children.get(), atIndex);
    StructureChange change(observerOfTree(), this, at, at, true);
    return placeChild(*m_children, std::move(node), this, at);
}

std::unique_ptr<GVTreeNode> GVTreeNode::RemoveChild(const GVTreeNode* node)
{
    if (!m_children || !node)
        return nullptr;
    auto it = std::find_if(m_children->begin(), m_children->end(),
                           [node](const std::unique_ptr<GVTreeNode>& c) { return c.get() == node; });
    if (it == m_children->end())
        return nullptr;
    const int row = static_cast<int>(it - m_children->begin());
    std::unique_ptr<GVTreeNode> removed;
    {
        StructureChange change(observerOfTree(), this, row, row, false);
        removed = std::move(*it);
        m_children->erase(it);
    }
    // A detached subtree must not point back into a tree that may go away.
    removed->setParent(nullptr);
    return removed;
}

void GVTreeNode::setParent(GVTreeNode* node)
{
    m_parent = node;
    if (node)
        m_mHierarchyLevel = node->m_mHierarchyLevel + 1;
    else
        m_mHierarchyLevel = m_mIsRoot ? -1 : 0;
    if (m_children) {
        for (const std::unique_ptr<GVTreeNode>& child : *m_children)
            child->setParent(this);
    }
    SetRootParent();
}

void GVTreeNode::SetRootParent()
{
    GVTreeNode* current = this;
    while (current->m_parent && !current->m_parent->m_mIsRoot)
        current = current->m_parent;
    m_mRootParent = current;
    m_mRootNode = current->m_parent;
}

void GVTreeNode::SetKind(int kind)
{
    m_mSpriteKind = kind;
    m_mIsFolder = isFolderKind(kind);
    m_mIsRoot = kind == kRootKind;
}

void GVTreeNode::SetName(const QString& name)
{
    m_name = name;
    SpritesSetNameField(name);
}

void GVTreeNode::SetOnOff(bool onOff)
{
    m_onOff = onOff;
    if (!onOff)
        SetMediaOff();
    if (m_children) {
        for (const std::unique_ptr<GVTreeNode>& child : *m_children)
            child->SetCheckBoxOnOffEnabled(onOff);
    }
}

void GVTreeNode::SetCheckBoxOnOffEnabled(bool enabled)
{
    m_checkBoxEnabled = enabled;
    if (m_children) {
        const bool childEnabled = enabled && m_onOff;
        for (const std::unique_ptr<GVTreeNode>& child : *m_children)
            child->SetCheckBoxOnOffEnabled(childEnabled);
    }
}

void GVTreeNode::SetMediaOff()
{
    if (m_mSpriteOfItem)
        m_mSpriteOfItem->TurnSpriteOutPlayBack();
    if (m_children) {
        for (const std::unique_ptr<GVTreeNode>& child : *m_children)
            child->SetMediaOff();
    }
}

// ---- playing --------------------------------------------------------------

void GVTreeNode::PrefetchMembersAfter(size_t i) const
{
    // Members' nodes, sprites and casts lie all over the heap, and playing
    // one mostly waits on its memory: a thousand cubes wait on tens of
    // thousands of lines a frame, longer the more the machine's caches are
    // shared. Asked for a few members ahead, those waits overlap the play
    // of the members before. Each step follows pointers that the step
    // before, one member earlier, asked for.
    const Children& c = *m_children;
    const size_t n = c.size();
    if (i + 4 < n) {
        const GVTreeNode* node = c[i + 4].get();
        __builtin_prefetch(&node->m_onOff);
        __builtin_prefetch(&node->m_mSpriteOfItem);
        __builtin_prefetch(&node->m_children);
    }
    if (i + 3 < n) {
        if (const GVSprite* s = c[i + 3]->m_mSpriteOfItem.get())
            s->PrefetchFields();
    }
    if (i + 2 < n) {
        const GVSprite* s = c[i + 2]->m_mSpriteOfItem.get();
        if (const GVGLObject* cast = s ? s->mCastOfSprite() : nullptr)
            cast->PrefetchFields();
    }
    if (i + 1 < n) {
        const GVSprite* s = c[i + 1]->m_mSpriteOfItem.get();
        if (const GVGLObject* cast = s ? s->mCastOfSprite() : nullptr)
            cast->PrefetchPointedTo();
    }
}

void GVTreeNode::Play(int frame, DrawPass& pass)
{
    if (!m_onOff)
        return;
    // Objects may leave their texture units to the next one while the
    // tree plays; the outermost play finishes that.
    // Casts drawn together are drawn by the end of the outermost play.
    class TreePlay {
    public:
        explicit TreePlay(DrawPass& pass)
            : mPass(pass)
        {
            pass.BeginTree();
        }
        ~TreePlay()
        {
            if (mPass.InOutermostTree())
                mPass.FlushCastBatch();
            mPass.EndTree();
        }
        TreePlay(const TreePlay&) = delete;
        TreePlay& operator=(const TreePlay&) = delete;

    private:
        DrawPass& mPass;
    } play(pass);
    if (!m_mSpriteOfItem) {
        // By index: a cast's action may change the tree while it plays.
        for (size_t i = 0; m_children && i < m_children->size(); ++i) {
            PrefetchMembersAfter(i);
            (*m_children)[i]->Play(frame, pass);
        }
        pass.FlushCastBatch();
        return;
    }
    GVSprite* sprite = m_mSpriteOfItem.get();
    if (!sprite->ShouldPlayFrame(frame)) {
        if (sprite->mIsPlaying())
            SetMediaOff();
        return;
    }

    const float savedFade = gGlobalFade;
    const float savedVolume = gGlobalVolume;
    // The tree is also played without a GL context (loading checks, tests):
    // matrices and the viewport are only touched when one is current.
    const bool hasGL = QOpenGLContext::currentContext() != nullptr;
    // A leaf whose cast may be drawn together with its siblings mostly
    // leaves the matrices alone: the cast pushes them itself when it
    // draws by itself (the pushes and pops are a good part of a cube's
    // cost to the software renderer).
    GVGLObject* leafCast = sprite->mCastOfSprite();
    const bool castPushes = hasGL && !m_mIsFolder && (!m_children || m_children->empty()) && leafCast
        && leafCast->MayJoinCastBatch();
    GLint savedViewport[4] = {0, 0, 0, 0};
    if (hasGL && !castPushes) {
        if (m_mIsFolder)
            glGetIntegerv(GL_VIEWPORT, savedViewport);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
    }
    // A camera inside a folder holds only for the rest of the folder: the
    // document's last-played camera and the working view's empty-camera
    // index are put back after the members.
    GVGLManager* doc = m_mIsFolder ? sprite->mDocObj() : nullptr;
    ANStageView* working = doc ? doc->mWorkingGLView() : nullptr;
    const int savedCamera = doc ? doc->mCameraObjectLastPlayed() : 0;
    const int savedEmptyCamera = working ? working->mCurrEmptyCamIdx() : -1;
    pass.matricesLeftTo = castPushes ? leafCast : nullptr;
    const bool placed = sprite->PlaceObjectAtTime(frame, pass);
    pass.matricesLeftTo = nullptr;
    if (placed) {
        for (size_t i = 0; m_children && i < m_children->size(); ++i) {
            PrefetchMembersAfter(i);
            (*m_children)[i]->Play(frame, pass);
        }
        // Members drawn together are drawn inside this sprite's transform.
        if (m_children && !m_children->empty())
            pass.FlushCastBatch();
        if (m_mIsFolder && hasGL) {
            GVGLObject* cast = sprite->mCastOfSprite();
            if (cast && (cast->isSelected() || cast->mSelectedMulti()) && pass.drawsSelection()) {
                // The box is drawn in its own colour without textures.
                pass.FinishDeferredResetTex();
                cast->DrawBoundingBox();
            }
            glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
        }
        if (doc)
            doc->setMCameraObjectLastPlayed(savedCamera);
        if (working && savedEmptyCamera >= 0)
            working->setMCurrEmptyCamIdx(savedEmptyCamera);
    }
    if (hasGL && !castPushes) {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    gGlobalFade = savedFade;
    gGlobalVolume = savedVolume;
}

// ---- score bar forwards ---------------------------------------------------

void GVTreeNode::SpritesSetSpriteNameFieldScale()
{
    // The score paints each bar's name from its sprite: no label to scale.
}

void GVTreeNode::SpritesSetNameField(const QString&)
{
    // The score paints each bar's name from its sprite: no label to set.
}

void GVTreeNode::SpritesSetIsVisible(bool visible)
{
    if (m_mSpriteOfItem)
        m_mSpriteOfItem->SetIsVisible(visible);
}

void GVTreeNode::SpritesSetSelected(bool selected)
{
    if (m_mSpriteOfItem)
        m_mSpriteOfItem->SetSelected(selected);
}

void GVTreeNode::SpritesSetCanDraw(bool canDraw)
{
    if (m_mSpriteOfItem)
        m_mSpriteOfItem->SetCanDraw(canDraw);
}

void GVTreeNode::SpritesUpdateRow()
{
    if (m_mSpriteOfItem)
        m_mSpriteOfItem->UpdateRow();
}

void GVTreeNode::PrintRetainCount() const
{
    // Nodes are owned by exactly one parent, so there is no count to show;
    // the names and depths of the subtree are what this is used for.
    qDebug().noquote() << QString(std::max(0, m_mHierarchyLevel + 1) * 2, QLatin1Char(' '))
                       << (m_name.isNull() ? QStringLiteral("(no name)") : m_name);
    if (m_children) {
        for (const std::unique_ptr<GVTreeNode>& child : *m_children)
            child->PrintRetainCount();
    }
}
