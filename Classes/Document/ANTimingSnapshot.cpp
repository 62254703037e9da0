#include "Classes/Document/ANTimingSnapshot.h"

#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVSprite.h"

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
        const platform::BezierPath& path = curve->mBP();
        const std::vector<platform::BezierPath::Element>& elements = path.elements();
        keys->mCurves.push_back({n, static_cast<uint32_t>(keys->mElements.size()),
                                 static_cast<uint32_t>(elements.size()), path.lineWidth(), path.flatness()});
        keys->mElements.insert(keys->mElements.end(), elements.begin(), elements.end());
    }
    mCurveCount = static_cast<uint32_t>(keys->mCurves.size()) - mFirstCurve;
}

ANTimingSnapshot::Size ANTimingSnapshot::KeysOf(const GVSprite& sprite)
{
    Size size;
    if (const ANSpriteAnimation* params = sprite.mParams())
        for (int n : params->mDynamicIndexes())
            if (const ANBezierPath* curve = params->mDynamicParameters(n)) {
                ++size.curves;
                size.elements += static_cast<size_t>(curve->mBP().elementCount());
            }
    return size;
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
            const auto first = keys->mElements.begin() + c.first;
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
