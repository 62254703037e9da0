#include "Classes/Document/ANTimingSnapshot.h"

#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVSprite.h"

ANTimingSnapshot::ANTimingSnapshot(const GVSprite& sprite, bool withCurves)
    : mFrame(sprite.frame()), mWithCurves(withCurves)
{
    const ANSpriteAnimation* params = sprite.mParams();
    if (!withCurves || !params)
        return;
    mCurves.reserve(params->mDynamicIndexes().size());
    for (int n : params->mDynamicIndexes())
        if (const ANBezierPath* curve = params->mDynamicParameters(n))
            mCurves.emplace_back(n, curve->mBP());
}

void ANTimingSnapshot::Restore(GVSprite& sprite) const
{
    const double oldDuration = sprite.frame().width();
    sprite.setFrame(mFrame);
    ANSpriteAnimation* params = sprite.mParams();
    if (params && mWithCurves) {
        for (const auto& [n, path] : mCurves)
            if (ANBezierPath* curve = params->mDynamicParameters(n))
                curve->setMBP(path);
        // Bakes every channel from its keys at the restored duration.
        params->SetDuration();
        sprite.RemoveKeyFrameElements();
        params->CollectKeyFrameMarkerLocations();
    } else if (params && mFrame.width() != oldDuration) {
        params->SetDuration();
    }
    sprite.ResetSpriteTime();
}
