#include "Classes/Document/ANTimelineSink.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVGLObject.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

GVSprite* gSpritesSelectedSprite = nullptr;

namespace {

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

bool ANTimelineSink::belongsToTree(const GVTreeNode* item) const
{
    const GVTreeNode* root = mRootNode();
    if (!item || !root)
        return false;
    const GVTreeNode* node = item;
    while (node->parent())
        node = node->parent();
    return node == root;
}

platform::Array ANTimelineSink::NestedIndexesOfItem(const GVTreeNode* item) const
{
    platform::Array indexes;
    if (!belongsToTree(item))
        return indexes;
    for (const GVTreeNode* node = item; node->parent(); node = node->parent()) {
        const int index = node->parent()->indexOfChild(node);
        if (index < 0)
            return {};
        indexes.insert(indexes.begin(), platform::Value(index));
    }
    return indexes;
}

std::vector<platform::Array> ANTimelineSink::NestedIndexesOfItems(const std::vector<const GVTreeNode*>& items) const
{
    std::vector<platform::Array> out(items.size());
    const GVTreeNode* root = mRootNode();
    if (!root)
        return out;
    // A few look-ups in a group scan its children; past that the group's
    // children are hashed once, so many items of one large group stay
    // linear.
    constexpr int kScansBeforeHashing = 4;
    std::unordered_map<const GVTreeNode*, int> indexInParent;
    std::unordered_map<const GVTreeNode*, int> lookUpsInParent;
    auto indexOf = [&](const GVTreeNode* node) {
        const GVTreeNode* parent = node->parent();
        const GVTreeNode::Children* children = parent->children();
        if (!children)
            return -1;
        int& lookUps = lookUpsInParent[parent];
        if (lookUps < kScansBeforeHashing) {
            ++lookUps;
            for (size_t i = 0; i < children->size(); ++i)
                if ((*children)[i].get() == node)
                    return static_cast<int>(i);
            return -1;
        }
        if (lookUps == kScansBeforeHashing) {
            ++lookUps;
            indexInParent.reserve(indexInParent.size() + children->size());
            for (size_t i = 0; i < children->size(); ++i)
                indexInParent.emplace((*children)[i].get(), static_cast<int>(i));
        }
        auto it = indexInParent.find(node);
        return it == indexInParent.end() ? -1 : it->second;
    };
    for (size_t k = 0; k < items.size(); ++k) {
        const GVTreeNode* node = items[k];
        if (!node)
            continue;
        platform::Array indexes;
        bool found = true;
        for (; node->parent(); node = node->parent()) {
            const int index = indexOf(node);
            if (index < 0) {
                found = false;
                break;
            }
            indexes.emplace_back(index);
        }
        if (!found || node != root)
            continue;
        std::reverse(indexes.begin(), indexes.end());
        out[k] = std::move(indexes);
    }
    return out;
}

GVTreeNode* ANTimelineSink::ParentOfIndexes(const platform::Array& indexes) const
{
    GVTreeNode* node = mRootNode();
    if (indexes.empty() || !node)
        return nullptr;
    for (size_t i = 0; i + 1 < indexes.size() && node; ++i)
        node = node->childAtIndex(indexes[i].intValue());
    return node;
}

int ANTimelineSink::GetParent(GVTreeNode** parent, GVTreeNode** andChild, const platform::Array& fromIndexes) const
{
    if (parent)
        *parent = nullptr;
    if (andChild)
        *andChild = nullptr;
    GVTreeNode* p = ParentOfIndexes(fromIndexes);
    if (!p)
        return -1;
    const int last = fromIndexes.back().intValue();
    GVTreeNode* child = p->childAtIndex(last);
    if (!child)
        return -1;
    if (parent)
        *parent = p;
    if (andChild)
        *andChild = child;
    return last;
}

platform::Array ANTimelineSink::HierarchicalIndexOfSprite(const GVSprite* sprite) const
{
    return sprite ? NestedIndexesOfItem(sprite->mItem()) : platform::Array();
}

GVSprite* ANTimelineSink::SpriteOfHierarchicalIndex(const platform::Array& indexes) const
{
    GVTreeNode* child = nullptr;
    if (GetParent(nullptr, &child, indexes) < 0)
        return nullptr;
    return child->mSpriteOfItem();
}

std::vector<GVSprite*> ANTimelineSink::SpritesOfHierarchicalIndexes(const platform::Array& paths) const
{
    std::vector<GVSprite*> sprites(paths.size(), nullptr);
    const GVTreeNode* root = mRootNode();
    if (!root)
        return sprites;
    for (size_t i = 0; i < paths.size(); ++i) {
        const platform::Array& indexes = paths[i].toArray();
        const GVTreeNode* node = indexes.empty() ? nullptr : root;
        for (const platform::Value& index : indexes) {
            const GVTreeNode::Children* children = node->children();
            const int k = index.intValue();
            if (!children || k < 0 || k >= static_cast<int>(children->size())) {
                node = nullptr;
                break;
            }
            node = (*children)[static_cast<size_t>(k)].get();
        }
        if (node)
            sprites[i] = node->mSpriteOfItem();
    }
    return sprites;
}

std::vector<GVTreeNode*> ANTimelineSink::ChildrenOfRootNode() const
{
    std::vector<GVTreeNode*> children;
    const GVTreeNode* root = mRootNode();
    if (const GVTreeNode::Children* list = root ? root->children() : nullptr) {
        children.reserve(list->size());
        for (const auto& child : *list)
            children.push_back(child.get());
    }
    return children;
}

std::vector<GVSprite*> ANTimelineSink::SpritesFromItems(const std::vector<GVTreeNode*>& items) const
{
    std::vector<GVSprite*> sprites;
    sprites.reserve(items.size());
    for (const GVTreeNode* item : items)
        if (GVSprite* sprite = item ? item->mSpriteOfItem() : nullptr)
            sprites.push_back(sprite);
    return sprites;
}

std::vector<GVSprite*> ANTimelineSink::SpritesDescendentOfItem(const GVTreeNode* item) const
{
    std::vector<GVSprite*> sprites;
    GetSpritesDescendentOfItem(item, sprites);
    return sprites;
}

void ANTimelineSink::GetSpritesDescendentOfItem(const GVTreeNode* item, std::vector<GVSprite*>& spritesArray) const
{
    if (item)
        collectSpritesPreOrder(item, spritesArray);
}

std::vector<GVSprite*> ANTimelineSink::MeAndMyDescendentSprites(const GVSprite* sprite) const
{
    return sprite ? SpritesDescendentOfItem(sprite->mItem()) : std::vector<GVSprite*>();
}

std::vector<GVSprite*> ANTimelineSink::SpritesChildrenOfSprite(const GVSprite* sprite) const
{
    std::vector<GVSprite*> sprites;
    const GVTreeNode* item = sprite ? sprite->mItem() : nullptr;
    if (const GVTreeNode::Children* children = item ? item->children() : nullptr)
        for (const auto& child : *children)
            if (GVSprite* s = child->mSpriteOfItem())
                sprites.push_back(s);
    return sprites;
}

std::vector<GVSprite*> ANTimelineSink::CollectVisibleSprites() const
{
    std::vector<GVSprite*> sprites;
    AddVisibleSpriteTo(sprites, mRootNode());
    return sprites;
}

void ANTimelineSink::AddVisibleSpriteTo(std::vector<GVSprite*>& array, const GVTreeNode* fromItem) const
{
    if (!fromItem)
        return;
    // Iterative: a deep tree cannot exhaust the stack. A switched-off
    // folder hides everything inside it, as in play-back.
    std::vector<const GVTreeNode*> stack{fromItem};
    while (!stack.empty()) {
        const GVTreeNode* node = stack.back();
        stack.pop_back();
        if (!node->mIsRoot() && !node->onOff())
            continue;
        if (GVSprite* sprite = node->mSpriteOfItem())
            array.push_back(sprite);
        if (const GVTreeNode::Children* children = node->children()) {
            for (auto it = children->rbegin(); it != children->rend(); ++it)
                stack.push_back(it->get());
        }
    }
}

std::vector<GVSprite*> ANTimelineSink::CameraSpritesPlayingAt(int frame) const
{
    std::vector<GVSprite*> cameras;
    for (GVSprite* s : CollectVisibleSprites())
        if (s->mItem() && s->mItem()->kind() == GVSprite::kKindCamera && s->start() <= frame &&
            frame <= std::trunc(s->start() + s->duration()))
            cameras.push_back(s);
    return cameras;
}

ANTimelineSink::FirstCamera ANTimelineSink::GetFirstCameraSprite()
{
    const GVTreeNode* root = mRootNode();
    const GVGLManager* doc = root ? root->mDocObj() : nullptr;
    const ANAnimation* clock = doc ? doc->mAnimationObj() : nullptr;
    const std::vector<GVSprite*> cameras = CameraSpritesPlayingAt(clock ? clock->mPlayBackTime() : 0);
    if (cameras.empty())
        return std::monostate();
    if (cameras.size() == 1)
        return cameras.front();
    return MultipleCameras();
}

void ANTimelineSink::SetEndTime(float) {}

void ANTimelineSink::DeleteItem(GVTreeNode* item)
{
    if (!item || !belongsToTree(item) || item->mIsRoot())
        return;
    // Every cast that keeps a link to a sprite of the item (or below it)
    // lets it go.
    std::vector<GVSprite*> goneSprites;
    collectSpritesPreOrder(item, goneSprites);
    for (GVSprite* gone : goneSprites) {
        if (!gone)
            continue;
        if (const std::vector<GVSprite*>* owners = gone->mOwners()) {
            const std::vector<GVSprite*> copy = *owners;
            for (GVSprite* owner : copy)
                if (owner && owner->mCastOfSprite())
                    owner->mCastOfSprite()->RemoveAllLinksToMe(gone);
        }
    }
    if (GVTreeNode* parent = item->parent())
        parent->RemoveChild(item);
}

void ANTimelineSink::SetSprite(GVSprite* sprite, bool onOff)
{
    if (sprite && sprite->mItem())
        sprite->mItem()->SetOnOff(onOff);
}

bool ANTimelineSink::IsItemExpanded(const GVTreeNode* item) const
{
    return item && item->isItemExpanded();
}
