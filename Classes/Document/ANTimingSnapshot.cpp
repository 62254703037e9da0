#include "Classes/Document/ANTimingSnapshot.h"

#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVSprite.h"

#include <algorithm>

void ANTimingKeyBuffer::reserve(size_t curves, size_t elements)
{
    mCurves.reserve(mCurves.size() + curves);
    if (elements == 0)
        return;
    // Room for them all in one block (which the next curves fill first).
    if (mBlocks.empty() || mBlocks.back().capacity() - mBlocks.back().size() < elements) {
        mBlocks.emplace_back();
        mBlocks.back().reserve(std::max(elements, kBlockElements));
    }
}

void ANTimingKeyBuffer::append(int channel, const platform::BezierPath& path)
{
    const std::vector<Element>& elements = path.elements();
    // A curve's keys stay in one block; a full block is never grown (that
    // would copy its keys again), a new one is started.
    if (mBlocks.empty() || mBlocks.back().capacity() - mBlocks.back().size() < elements.size()) {
        mBlocks.emplace_back();
        mBlocks.back().reserve(std::max(elements.size(), kBlockElements));
    }
    std::vector<Element>& block = mBlocks.back();
    mCurves.push_back({channel, static_cast<uint32_t>(mBlocks.size() - 1), static_cast<uint32_t>(block.size()),
                       static_cast<uint32_t>(elements.size()), path.lineWidth(), path.flatness()});
    block.insert(block.end(), elements.begin(), elements.end());
    mElementCount += elements.size();
}

ANTimingSnapshot::ANTimingSnapshot(const GVSprite& sprite, KeyBuffer* keys)
    : mFrame(sprite.frame()), mWithCurves(keys != nullptr)
{
    const ANSpriteAnimation* params = sprite.mParams();
    if (!keys || !params)
        return;
    mFirstCurve = static_cast<uint32_t>(keys->mCurves.size());
    for (int n : params->mDynamicIndexes()) {
        const ANBezierPath* curve = params->mDynamicParameters(n);
        if (!curve)
            continue;
        keys->append(n, curve->mBP());
    }
    mCurveCount = static_cast<uint32_t>(keys->mCurves.size()) - mFirstCurve;
}

ANTimingSnapshot ANTimingSnapshot::BeforeKeyShift(const GVSprite& sprite, const KeyBuffer& keys)
{
    ANTimingSnapshot out;
    out.mFrame = sprite.frame();
    out.mWithCurves = true;
    out.mFirstCurve = static_cast<uint32_t>(keys.mCurves.size());
    return out;
}

void ANTimingSnapshot::KeysCopied(const KeyBuffer& keys)
{
    mCurveCount = static_cast<uint32_t>(keys.mCurves.size()) - mFirstCurve;
}

void ANTimingSnapshot::Restore(GVSprite& sprite, const KeyBuffer* keys) const
{
    const double oldDuration = sprite.frame().width();
    sprite.setFrame(mFrame);
    ANSpriteAnimation* params = sprite.mParams();
    if (params && mWithCurves && keys) {
        for (uint32_t i = mFirstCurve; i < mFirstCurve + mCurveCount && i < keys->mCurves.size(); ++i) {
            const KeyBuffer::Curve& c = keys->mCurves[i];
            ANBezierPath* curve = params->mDynamicParameters(c.channel);
            if (!curve)
                continue;
            platform::BezierPath path;
            const auto first = keys->mBlocks[c.block].begin() + c.first;
            path.setElements(std::vector<platform::BezierPath::Element>(first, first + c.count));
            path.setLineWidth(c.lineWidth);
            path.setFlatness(c.flatness);
            // The bake below replaces every table: none is filled for the
            // keys going out.
            curve->SetKeysBeforeBake(std::move(path));
        }
        // Bakes every channel from its keys at the restored duration.
        params->SetDuration();
        sprite.RemoveKeyFrameElements();
        params->CollectKeyFrameMarkerLocations();
    } else if (params && mFrame.width() != oldDuration) {
        params->SetDuration();
    }
    sprite.ResetSpriteTime();
}
