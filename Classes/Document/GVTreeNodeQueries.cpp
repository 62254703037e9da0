// Read-only queries over the sprite tree: children and indexes, ancestry,
// covers of selections and the sprites live within a span.
#include "Classes/Document/GVTreeNode.h"

#include "Classes/Document/GVSprite.h"

#include <cmath>
#include <unordered_set>

namespace {

// A sprite's span in whole frames: [trunc(start), trunc(start + duration)].
struct Span {
    long long s = 0;
    long long e = 0;
};

Span spanOf(const GVSprite* sprite)
{
    const double start = sprite->start();
    return Span{static_cast<long long>(std::trunc(start)),
                static_cast<long long>(std::trunc(start + sprite->duration()))};
}

} // namespace

GVTreeNode* GVTreeNode::childAtIndex(int index) const
{
    // The negative test has to come before the lookup, because the vector takes an unsigned index
    // and checks nothing itself.
    if (!m_children || index < 0 || index >= static_cast<int>(m_children->size()))
        return nullptr;
    return (*m_children)[index].get();
}

int GVTreeNode::numberOfChildren() const
{
    // An empty group answers 0 and a leaf -1, so a test for "nothing below" must accept both.
    return m_children ? static_cast<int>(m_children->size()) : -1;
}

int GVTreeNode::indexOfChild(const GVTreeNode* node) const
{
    return indexOfChildIdenticalTo(node);
}

int GVTreeNode::indexOfChildIdenticalTo(const GVTreeNode* node) const
{
    if (!m_children)
        return NSNotFound;
    for (size_t i = 0; i < m_children->size(); ++i) {
        // Only addresses are compared; the node passed in is never dereferenced.
        if ((*m_children)[i].get() == node)
            return static_cast<int>(i);
    }
    return NSNotFound;
}

bool GVTreeNode::isDescendantOfNode(const GVTreeNode* node) const
{
    // Climbs from this node upward, so the cost depends on depth and not on tree size. A null
    // argument answers false.
    for (const GVTreeNode* n = this; n; n = n->m_parent) {
        if (n == node)
            return true;
    }
    return false;
}

bool GVTreeNode::isDescendantOfNodeInArray(const std::vector<GVTreeNode*>& nodes) const
{
    for (const GVTreeNode* node : nodes) {
        if (node && isDescendantOfNode(node))
            return true;
    }
    return false;
}

void GVTreeNode::childrenAndGrandchildren(std::vector<GVTreeNode*>& into) const
{
    if (!m_children)
        return;
    // Appends without clearing the caller's vector and leaves this node out. With children A
    // (holding A1) and B, the order is A, A1, B.
    for (const std::unique_ptr<GVTreeNode>& child : *m_children) {
        into.push_back(child.get());
        child->childrenAndGrandchildren(into);
    }
}

std::vector<GVTreeNode*> GVTreeNode::Family() const
{
    std::vector<GVTreeNode*> family;
    for (GVTreeNode* n = const_cast<GVTreeNode*>(this); n && !n->m_mIsRoot; n = n->m_parent)
        family.push_back(n);
    return family;
}

std::vector<GVSprite*> GVTreeNode::SpritesFamily() const
{
    std::vector<GVSprite*> sprites;
    // Unlike Family, this needs a parent, so the top of a detached subtree is left out. Nodes
    // without a sprite are skipped, so indexes need not match those of Family.
    for (const GVTreeNode* n = this; n && n->m_parent && !n->m_mIsRoot; n = n->m_parent) {
        if (n->m_mSpriteOfItem)
            sprites.push_back(n->m_mSpriteOfItem.get());
    }
    return sprites;
}

GVTreeNode* GVTreeNode::ChildOfMaxParent(const GVTreeNode* maxParent)
{
    if (!maxParent)
        return this;
    GVTreeNode* n = this;
    // In root > A > B > C, asking C with A as the limit gives B; with a limit that is not an
    // ancestor it gives A.
    while (n->m_parent && n->m_parent != maxParent && !n->m_parent->m_mIsRoot)
        n = n->m_parent;
    return n;
}

GVSprite* GVTreeNode::SpriteParentOfSprite(GVSprite*) const
{
    return m_parent ? m_parent->mSpriteOfItem() : nullptr;
}

std::vector<GVTreeNode*> GVTreeNode::minimumNodeCoverFromNodesInArray(const std::vector<GVTreeNode*>& nodes)
{
    // Selected nodes not yet handled. Duplicates in the input collapse here.
    std::unordered_set<const GVTreeNode*> remaining;
    for (GVTreeNode* node : nodes) {
        if (node)
            remaining.insert(node);
    }
    std::vector<GVTreeNode*> kept;
    std::unordered_set<const GVTreeNode*> keptSet;
    for (GVTreeNode* first : nodes) {
        if (!first || !remaining.count(first))
            continue;
        // Climb while the parent is selected too.
        GVTreeNode* node = first;
        while (node->m_parent && remaining.count(node->m_parent)) {
            remaining.erase(node);
            node = node->m_parent;
        }
        remaining.erase(node);
        // A sibling may already have climbed to the shared parent and taken it out of the
        // remaining set, which ends this climb early. Looking through the ancestors for a kept
        // node catches that.
        bool covered = false;
        for (const GVTreeNode* a = node; a && !covered; a = a->m_parent)
            covered = keptSet.count(a) != 0;
        if (!covered) {
            kept.push_back(node);
            keptSet.insert(node);
        }
    }
    // A node kept before one of its ancestors was reached (the ancestor's
    // selected descendant sat below an unselected node) is covered by that
    // ancestor: leave it out, or a drag or grouping would move it twice.
    std::vector<GVTreeNode*> cover;
    cover.reserve(kept.size());
    for (GVTreeNode* node : kept) {
        bool covered = false;
        // Starts at the parent, since every node here is itself in the kept set and would
        // otherwise drop out. With A > X > C and only C and A selected, in that order, both are
        // kept at first and C is dropped here.
        for (const GVTreeNode* a = node->m_parent; a && !covered; a = a->m_parent)
            covered = keptSet.count(a) != 0;
        if (!covered)
            cover.push_back(node);
    }
    return cover;
}

std::vector<GVSprite*> GVTreeNode::AllChildrenSpritesVisibleWithinSprite(GVSprite* sprite) const
{
    std::vector<GVSprite*> result;
    if (!sprite)
        return result;
    result.push_back(sprite);
    if (!m_children)
        return result;
    const Span span = spanOf(sprite);
    for (const std::unique_ptr<GVTreeNode>& child : *m_children) {
        GVSprite* childSprite = child->mSpriteOfItem();
        if (!childSprite)
            continue;
        const Span c = spanOf(childSprite);
        // Start inside, end inside, or child enclosing the span. For a span of 10 to 20, a child
        // at 20 to 30 touches, one at 21 to 30 does not, and one at 5 to 25 passes only by the
        // last test.
        const bool touches = (c.s >= span.s && c.s <= span.e) || (c.e >= span.s && c.e <= span.e)
                             || (c.s < span.s && c.e > span.e);
        if (touches) {
            // The child's own span becomes the measure one level down, so a deeper sprite can be
            // listed although it lies outside the outermost span.
            const std::vector<GVSprite*> inner = child->AllChildrenSpritesVisibleWithinSprite(childSprite);
            result.insert(result.end(), inner.begin(), inner.end());
        }
    }
    return result;
}

std::vector<GVSprite*> GVTreeNode::ChildrenOfSpriteInLiveRange(GVSprite* sprite) const
{
    std::vector<GVSprite*> result;
    if (!sprite || !m_children)
        return result;
    const Span span = spanOf(sprite);
    for (const std::unique_ptr<GVTreeNode>& child : *m_children) {
        GVSprite* childSprite = child->mSpriteOfItem();
        if (!childSprite)
            continue;
        // Only the start counts: a child running from 5 to 15 is left out for a span of 10 to 20,
        // though it overlaps. Truncation lets a start of 20.9 still match.
        const long long a = static_cast<long long>(std::trunc(static_cast<double>(childSprite->start())));
        if (a >= span.s && a <= span.e)
            result.push_back(childSprite);
    }
    return result;
}
