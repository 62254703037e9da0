#include "Classes/Document/ANDocumentBudget.h"

#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Platform/Archive.h"

#include <cmath>
#include <vector>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

// The sprite dictionary of a tree item: "spriteDict", or the first of the
// older "spriteDicts".
const Value& spriteDictOf(const Dict& item)
{
    const Value& single = platform::dictGet(item, ANKeys::spriteDict);
    if (single.isDict())
        return single;
    return platform::dictGet(item, QStringLiteral("spriteDicts")).at(0);
}

// Table entries per animated channel of a sprite, as the sprite will size
// them; 0 for a sprite that will not be built.
long long framesOf(const Dict& sprite)
{
    const Value& castClass = platform::dictGet(sprite, ANKeys::castDict)[ANKeys::className];
    if (!castClass.isString() || !GVCastRegistry::castClass(castClass.toString()))
        return 0;
    const Value& start = platform::dictGet(sprite, ANKeys::start);
    const Value& duration = platform::dictGet(sprite, ANKeys::duration);
    double frames = GVSprite::kDefaultDuration;
    if (start.isNumber())
        frames = duration.isNumber() ? duration.doubleValue() : 0.0;
    if (!std::isfinite(frames) || frames > GVSprite::kMaxFrames)
        return 0;
    return static_cast<long long>(std::trunc(std::max(frames, 0.0) + 1.0));
}

} // namespace

ANDocumentBudget::Cost ANDocumentBudget::MeasureTree(const Dict& treeDict)
{
    Cost cost;
    std::vector<const Dict*> pending{&treeDict};
    while (!pending.empty() && cost.withinLimits()) {
        const Dict& item = *pending.back();
        pending.pop_back();
        const Value& sprite = spriteDictOf(item);
        if (sprite.isDict()) {
            const long long frames = framesOf(sprite.toDict());
            if (frames == 0)
                continue; // not built, nor is anything below it
            const Value& timeDict = sprite[ANKeys::gTimeDict];
            if (timeDict.isDict()) {
                for (const auto& [key, value] : timeDict.toDict()) {
                    if (!value.isDict())
                        continue;
                    std::optional<platform::BezierPath> path = platform::archive::decodeBezierPath(value);
                    if (!path)
                        continue;
                    cost.tableFloats += frames;
                    const long long room = kMaxFlattenedPoints - cost.flattenedPoints;
                    cost.flattenedPoints += path->flattenedElementCount(ANBezierPath::kBakeFlatness, room);
                    if (!cost.withinLimits())
                        return cost;
                }
            }
        }
        for (const Value& child : platform::dictGet(item, ANKeys::subItems).toArray()) {
            if (child.isDict())
                pending.push_back(&child.toDict());
        }
    }
    return cost;
}

bool ANDocumentBudget::CheckTree(const Dict& treeDict, QString* why)
{
    const Cost cost = MeasureTree(treeDict);
    if (cost.withinLimits())
        return true;
    if (why) {
        *why = cost.tableFloats > kMaxTableFloats
            ? QStringLiteral("the animation tables need more than %1 MB").arg(kMaxTableFloats * 4 / (1024 * 1024))
            : QStringLiteral("the keyframe curves flatten into more than %1 points").arg(kMaxFlattenedPoints);
    }
    return false;
}
