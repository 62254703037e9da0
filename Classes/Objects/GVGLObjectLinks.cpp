// Links between sprites: a cast that follows another sprite's position.
//
// The follower registers its sprite as one of the followed sprite's owners;
// while a sprite has owners its cast stores its world matrix each time its
// position is computed, and the follower reads the world position (and,
// for look-ahead, the rotation) from it. Links are stored in cast
// dictionaries as hierarchical indexes of the sprite tree and resolved once
// the whole tree exists (LinkMeToSprites).
#include "Classes/Objects/GVGLObject.h"

#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Platform/PlayerFlavour.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANTimelineSink.h"

#include <QtGlobal>

#include <cmath>
#include <unordered_set>

using platform::Array;
using platform::Value;

namespace {

// Longest chain of links the cycle test follows; a longer one is treated
// as a cycle (only a damaged document or a bug makes one).
constexpr int kMaxLinkChain = 256;

ANInspectorSink* inspectorOf(const GVSprite* sprite)
{
    ANDocumentHost* main = sprite ? sprite->mMainObj() : nullptr;
    return main ? main->mInspectorObj() : nullptr;
}

// The hierarchical index of a sprite: the timeline's answer when the
// sprite belongs to its tree, else the child indexes within the sprite's
// own tree.
Array hierarchicalIndexOf(const GVSprite* sprite, const GVSprite* asker)
{
    if (!sprite)
        return {};
    if (ANTimelineSink* timeline = asker ? asker->mSpritesObj() : nullptr) {
        Array indexes = timeline->HierarchicalIndexOfSprite(sprite);
        if (!indexes.empty())
            return indexes;
    }
    Array indexes;
    for (const GVTreeNode* node = sprite->mItem(); node && node->parent(); node = node->parent()) {
        const int index = node->parent()->indexOfChild(node);
        if (index < 0)
            return {};
        indexes.insert(indexes.begin(), Value(index));
    }
    return indexes;
}

// The sprite at a hierarchical index: through the timeline when it has a
// tree, else within the tree of the asking sprite.
GVSprite* spriteAtIndex(const Array& indexes, const GVSprite* asker)
{
    if (indexes.empty() || !asker)
        return nullptr;
    ANTimelineSink* timeline = asker->mSpritesObj();
    if (timeline && timeline->mRootNode())
        return timeline->SpriteOfHierarchicalIndex(indexes);
    const GVTreeNode* node = asker->mItem() ? asker->mItem()->mRootNode() : nullptr;
    for (const Value& v : indexes) {
        if (!node || !v.isNumber())
            return nullptr;
        node = node->childAtIndex(v.intValue());
    }
    return node ? node->mSpriteOfItem() : nullptr;
}

} // namespace

ANInspectorSink* GVGLObject::editingInspector() const
{
    return platform::isPlayer() ? nullptr : inspectorOf(m_mSprite);
}

GVGLObject* GVGLObject::mLinkedCast() const
{
    return m_mLinkedSprite ? m_mLinkedSprite->mCastOfSprite() : nullptr;
}

void GVGLObject::LinkPositionsToSprite(GVSprite* sprite)
{
    // A link that would close a cycle (from a damaged document or a
    // pasted tree) would make the followers compute each other forever:
    // it is refused and the object stops following.
    GVGLObject* candidate = sprite ? sprite->mCastOfSprite() : nullptr;
    if (sprite && (sprite == m_mSprite || (candidate && candidate->IsCircularLinkedSprite(m_mSprite)))) {
        qWarning("GVGLObject - LinkPositionsToSprite: a link to \"%s\" would close a cycle; not linked",
                 qPrintable(sprite->name()));
        sprite = nullptr;
    }
    if (m_mLinkedSprite)
        m_mLinkedSprite->RemoveOwner(m_mSprite);
    ANInspectorSink* inspector = editingInspector();
    if (sprite) {
        m_mLinkedSprite = sprite;
        sprite->AddOwner(m_mSprite);
        if (inspector)
            inspector->SetPositionsSpriteLinkOutlets(sprite);
        const Array indexes = hierarchicalIndexOf(sprite, m_mSprite);
        m_mLinkedPosSpriteHierarchicalIndex = indexes.empty() ? Value() : Value(indexes);
    } else {
        m_mLinkedSprite = nullptr;
        if (inspector)
            inspector->SetPositionsSpriteLinkOutlets(nullptr);
        m_mLinkedPosSpriteHierarchicalIndex = Value();
        mOutOfLink = false;
    }
    m_mSpriteTime = -1;
    if (mCastScript)
        mCastScript->RemoveAllLinksToMe(sprite);
}

void GVGLObject::ForgetGoneSprite(GVSprite* sprite)
{
    if (mCastScript)
        mCastScript->ForgetGoneSprite(sprite);
}

void GVGLObject::LinkMeToSprites()
{
    if (mCastScript)
        mCastScript->LinkMeToSprites();
    GVSprite* target = nullptr;
    if (m_mLinkedPosSpriteHierarchicalIndex.isArray())
        target = spriteAtIndex(m_mLinkedPosSpriteHierarchicalIndex.toArray(), m_mSprite);
    if (target == m_mLinkedSprite && target) {
        m_mSpriteTime = -1;
        return;
    }
    LinkPositionsToSprite(target);
}

void GVGLObject::RemoveAllLinksToMe(GVSprite* sprite)
{
    if (m_mLinkedSprite && sprite && (sprite == m_mLinkedSprite || sprite == m_mSprite)) {
        m_mLinkedSprite->RemoveOwner(m_mSprite);
        m_mLinkedSprite = nullptr;
        m_mLinkedPosSpriteHierarchicalIndex = Value();
        mOutOfLink = false;
    }
    m_mSpriteTime = -1;
}

namespace {

bool circularFrom(const GVGLObject* cast, const GVSprite* sprite, int depth,
                  std::unordered_set<const GVGLObject*>& visited)
{
    if (!cast)
        return false;
    if (sprite == cast->mSprite())
        return true;
    if (depth >= kMaxLinkChain)
        return true;
    // A cast reached before has been answered already (ties may join).
    if (!visited.insert(cast).second)
        return false;
    // Every sprite the cast is tied to, in this order: eye, target, source
    // (cameras and lights), then the followed sprite.
    for (const GVSprite* tied : {cast->mEyeSprite(), cast->mTargetSprite(), cast->mSourceSprite(),
                                 cast->mLinkedSprite()}) {
        if (tied && circularFrom(tied->mCastOfSprite(), sprite, depth + 1, visited))
            return true;
    }
    return false;
}

} // namespace

bool GVGLObject::IsCircularLinkedSprite(GVSprite* sprite) const
{
    // Whether the chain of sprites this object follows reaches `sprite`:
    // then `sprite` following this object's sprite would close a cycle.
    std::unordered_set<const GVGLObject*> visited;
    return sprite && circularFrom(this, sprite, 0, visited);
}

void GVGLObject::SetLookAhead(int mode)
{
    m_mLookAhead = mode;
    m_mSpriteTime = -1;
}

void GVGLObject::SetLinkedSpriteLoopMode(int mode)
{
    m_mLinkedSpriteLoopMode = mode;
    m_mSpriteTime = -1;
}

bool GVGLObject::GetLinkedPoint(float out[3], int atGlobalTime, int offset, int loopMode)
{
    if (!m_mSprite)
        return false;
    const int start = static_cast<int>(std::trunc(m_mSprite->start()));
    const int duration = static_cast<int>(std::trunc(m_mSprite->duration()));
    int t = atGlobalTime - start;
    switch (loopMode) {
    case 1:
        t = t < 0 ? 0 : (t > duration ? duration : t);
        break;
    case 2:
        // A sprite of no length has nothing to wrap over: it sits at its
        // first frame.
        if (duration <= 0)
            t = 0;
        else
            t = ((t % duration) + duration) % duration;
        break;
    default:
        if (t < 0 || t > duration)
            return false;
        break;
    }

    const GVTreeNode* item = m_mSprite->mItem();
    const GVTreeNode* parent = item ? item->parent() : nullptr;
    if (parent && !parent->mIsRoot()) {
        // Inside folders the enclosing folders are brought to the same
        // global time first, outermost first. Their times are kept within
        // their own ranges, where their tables have values; the followed
        // sprite itself takes the time of the loop mode.
        const std::vector<GVTreeNode*> family = item->Family();
        for (auto it = family.rbegin(); it != family.rend(); ++it) {
            GVSprite* s = (*it)->mSpriteOfItem();
            GVGLObject* cast = s ? s->mCastOfSprite() : nullptr;
            if (!cast)
                continue;
            if (cast == this) {
                CalculatePositionAtSpriteTime(t);
                continue;
            }
            const int sStart = static_cast<int>(std::trunc(s->start()));
            const int sDuration = static_cast<int>(std::trunc(s->duration()));
            int st = atGlobalTime - sStart;
            st = st < 0 ? 0 : (st > sDuration ? sDuration : st);
            cast->CalculatePositionAtSpriteTime(st);
        }
    } else {
        CalculatePositionAtSpriteTime(t);
    }
    (void)offset; // paths place their point along themselves with it
    out[0] = mAbsolutePoint[0];
    out[1] = mAbsolutePoint[1];
    out[2] = mAbsolutePoint[2];
    return true;
}

void GVGLObject::AddLinkedSpriteValues()
{
    GVGLObject* followed = mLinkedCast();
    if (!followed || followed == this || !m_mSprite)
        return;
    const float* p = m_mTimeParameters;
    const int offset = p ? static_cast<int>(p[75]) : 0;
    const bool found = followed->GetLinkedPoint(mAbsoluteLinkedPoint.data(), m_mSprite->PlayBackTime(), offset,
                                                m_mLinkedSpriteLoopMode);
    mOutOfLink = !found;
    if (m_mLookAhead >= 0) {
        const double* r = followed->GetRotationMatrix();
        for (int i = 0; i < 16; ++i)
            mLinkedSpriteRotationMatrix[static_cast<size_t>(i)] = r[i];
        mLinkedSpriteRotationMatrix[12] = 0.0;
        mLinkedSpriteRotationMatrix[13] = 0.0;
        mLinkedSpriteRotationMatrix[14] = 0.0;
    }
}

GVGLObject::LinkGuard::~LinkGuard()
{
    GVGLObject* self = owner;
    GVSprite* mine = self->m_mSprite;
    // Stop following: the followed sprite is alive (had it gone, its
    // cast would have dropped this link first, below).
    if (self->m_mLinkedSprite && mine)
        self->m_mLinkedSprite->RemoveOwner(mine);
    self->m_mLinkedSprite = nullptr;
    // The casts following this object's sprite must not keep a sprite
    // that may be about to go. A sprite clears its cast pointer before the
    // cast goes, whether the sprite itself is going or the cast is being
    // rebuilt from a dictionary; followers are re-linked from their stored
    // index (LinkMeToSprites), so they drop the link in both cases.
    if (!mine || mine->mCastOfSprite() == self)
        return;
    const std::vector<GVSprite*>* owners = mine->mOwners();
    if (!owners)
        return;
    const std::vector<GVSprite*> followers = *owners;
    for (GVSprite* follower : followers) {
        GVGLObject* cast = follower ? follower->mCastOfSprite() : nullptr;
        if (cast && cast != self && cast->m_mLinkedSprite == mine) {
            mine->RemoveOwner(follower);
            cast->m_mLinkedSprite = nullptr;
            cast->mOutOfLink = false;
            cast->m_mSpriteTime = -1;
        }
        if (cast && cast != self)
            cast->ForgetGoneSprite(mine);
        // Cameras and lights tie their ends to sprites as well.
        if (cast && cast != self &&
            (cast->mEyeSprite() == mine || cast->mTargetSprite() == mine || cast->mSourceSprite() == mine))
            cast->RemoveAllLinksToMe(mine);
    }
}
