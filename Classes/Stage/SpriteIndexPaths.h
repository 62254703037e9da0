// Index paths of linked sprites as the camera and light objects store
// them: through the timeline when it holds the tree, else within the
// asking sprite's own tree.
#pragma once

#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Platform/Value.h"

namespace spriteindexpaths {

// The sprite at an index path, null when it does not resolve.
inline GVSprite* SpriteAt(const platform::Array& indexes, const GVSprite* asker)
{
    if (indexes.empty() || !asker)
        return nullptr;
    ANTimelineSink* timeline = asker->mSpritesObj();
    if (timeline && timeline->mRootNode())
        return timeline->SpriteOfHierarchicalIndex(indexes);
    const GVTreeNode* node = asker->mItem() ? asker->mItem()->mRootNode() : nullptr;
    for (const platform::Value& v : indexes) {
        if (!node || !v.isNumber())
            return nullptr;
        node = node->childAtIndex(v.intValue());
    }
    return node ? node->mSpriteOfItem() : nullptr;
}

// The index path of a sprite, empty for none.
inline platform::Array IndexOf(const GVSprite* sprite, const GVSprite* asker)
{
    if (!sprite)
        return {};
    if (ANTimelineSink* timeline = asker ? asker->mSpritesObj() : nullptr) {
        platform::Array indexes = timeline->HierarchicalIndexOfSprite(sprite);
        if (!indexes.empty())
            return indexes;
    }
    platform::Array indexes;
    for (const GVTreeNode* node = sprite->mItem(); node && node->parent(); node = node->parent())
        indexes.insert(indexes.begin(), platform::Value(node->parent()->indexOfChild(node)));
    return indexes;
}

// A sprite that may be linked to `self`'s object: not its own sprite and
// not one whose object already follows it (logged and refused).
inline GVSprite* Linkable(GVSprite* candidate, GVSprite* self, const char* who)
{
    if (candidate && (candidate == self || (candidate->mCastOfSprite() &&
                                            candidate->mCastOfSprite()->IsCircularLinkedSprite(self)))) {
        qWarning("%s - a link to \"%s\" would close a cycle; not linked", who, qPrintable(candidate->name()));
        return nullptr;
    }
    return candidate;
}

// The sprite a stored index path (an array, else nothing) points at, when
// `self`'s object may follow it.
inline GVSprite* LinkableAt(const platform::Value& index, GVSprite* self, const char* who)
{
    return Linkable(index.isArray() ? SpriteAt(index.toArray(), self) : nullptr, self, who);
}

} // namespace spriteindexpaths
