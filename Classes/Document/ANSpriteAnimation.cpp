#include "Classes/Document/ANSpriteAnimation.h"

#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/GVSprite.h"
#include "Platform/Archive.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANCurveEditorSink.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ANTimingSnapshot.h"
#include "Platform/PlayerFlavour.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <utility>

using platform::BezierPath;
using platform::Dict;
using platform::Value;

namespace {

// A keyframe curve is a move-to followed by line-tos and curve-tos, all of
// finite coordinates. Anything else cannot be baked meaningfully.
bool isKeyframePath(const BezierPath& path)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        const BezierPath::Element& e = path.element(i);
        const bool first = i == 0;
        if (first != (e.type == BezierPath::MoveTo))
            return false;
        if (e.type == BezierPath::ClosePath)
            return false;
        const int count = e.type == BezierPath::CurveTo ? 3 : 1;
        for (int p = 0; p < count; ++p)
            if (!std::isfinite(e.points[static_cast<size_t>(p)].x()) || !std::isfinite(e.points[static_cast<size_t>(p)].y()))
                return false;
    }
    return true;
}

// The curve editor as it is now (it is made after the first tables).
ANCurveEditorSink* spriteAnimationBeziersNow()
{
    const ANDocumentHost* host = ANDocumentHost::shared();
    return host && !platform::isPlayer() ? host->mBeziersObj() : nullptr;
}

} // namespace

ANSpriteAnimation::ANSpriteAnimation(GVSprite* sprite, const Dict* parameters)
    : m_mSprite(sprite)
    , m_mStaticParameters(new float[kTotParameters]())
{
    if (const ANDocumentHost* host = ANDocumentHost::shared()) {
        m_mSpritesObj = host->oSpritesObj();
        m_mBeziersObj = host->mBeziersObj();
        m_mANUtilObj = host->mANUtilObj();
    }
    if (m_mSprite)
        m_mAnimationObj = m_mSprite->mAnimationObj();
    // The play-back frame lives in the clock; the sprite points the table at
    // it (setMPlayBackTimePtr). Until then, or without a sprite, the table
    // keeps a frame of its own at 0.
    m_mPlayBackTimePtr = &m_mOwnPlayBackTime;
    SetAnimatedParameters(parameters);
}

ANSpriteAnimation::~ANSpriteAnimation() = default;

// ---------------------------------------------------------------- timing

void ANSpriteAnimation::SetSpriteTiming(float start, float duration)
{
    mOwnStart = start;
    mOwnDuration = duration;
}

double ANSpriteAnimation::SpriteStart() const
{
    return m_mSprite ? m_mSprite->start() : mOwnStart;
}

double ANSpriteAnimation::SpriteDuration() const
{
    return m_mSprite ? m_mSprite->duration() : mOwnDuration;
}

int ANSpriteAnimation::SpriteKind() const
{
    return m_mSprite ? m_mSprite->mSpriteKind() : 0;
}

void ANSpriteAnimation::ResetSpriteTime() const
{
    if (m_mSprite)
        m_mSprite->ResetSpriteTime();
}

int ANSpriteAnimation::localFrame(int t) const
{
    const double l = static_cast<double>(t) - std::trunc(SpriteStart());
    return static_cast<int>(std::clamp(l, -2147483648.0, 2147483647.0));
}

void ANSpriteAnimation::makePathCastParametersCode() const
{
    // A path sprite's cast rebuilds its own tables from the channels.
    if (m_mSprite && m_mSprite->mCastOfSprite())
        m_mSprite->mCastOfSprite()->MakeParametersCode();
}

// ---------------------------------------------------------------- loading and saving

void ANSpriteAnimation::SetAnimatedParameters(const Dict* parameters)
{
    for (auto& curve : m_mDynamicParameters)
        curve.reset();
    m_mDynamicIndexes.clear();
    std::fill(m_mStaticParameters.get(), m_mStaticParameters.get() + kTotParameters, 0.0f);
    m_mKeyFramesLocations.clear();

    if (parameters && !parameters->empty()) {
        if (!m_mANUtilObj) {
            qWarning() << "ANSpriteAnimation: no utilities object to map time keys; the channels stay fixed at 0";
        } else {
            for (const auto& [key, value] : *parameters) {
                const int n = m_mANUtilObj->TimeIndexFromKey(key);
                if (!validChannel(n))
                    continue; // not a time key
                if (value.isNumber()) {
                    m_mStaticParameters[n] = value.floatValue();
                    continue;
                }
                if (!value.isDict()) {
                    qWarning() << "ANSpriteAnimation: ignoring" << key << "- neither a number nor a bezier path";
                    continue;
                }
                QString err;
                std::optional<BezierPath> path = platform::archive::decodeBezierPath(value, &err);
                if (!path || !isKeyframePath(*path)) {
                    qWarning() << "ANSpriteAnimation: ignoring" << key << "- not a keyframe curve" << err;
                    continue;
                }
                m_mDynamicParameters[n] = std::make_unique<ANBezierPath>(n, m_mSprite, std::move(path), this);
                const ANBezierPath* curve = m_mDynamicParameters[n].get();
                if (curve->mAnimationCodeFrames() > 0)
                    m_mStaticParameters[n] = curve->FirstFrameValue();
            }
        }
    }
    rebuildDynamicIndexes();
}

void ANSpriteAnimation::rebuildDynamicIndexes()
{
    m_mDynamicIndexes.clear();
    for (int n = 0; n < kTotParameters; ++n)
        if (m_mDynamicParameters[n])
            m_mDynamicIndexes.push_back(n);
}

Dict ANSpriteAnimation::GetTimeDict() const
{
    Dict dict;
    if (!m_mANUtilObj)
        return dict;
    for (int n = 0; n < kTotParameters; ++n) {
        const QString key = m_mANUtilObj->TimeKeyFromIndex(n);
        if (key.isEmpty())
            continue;
        if (const ANBezierPath* curve = m_mDynamicParameters[n].get())
            dict[key] = platform::archive::encodeBezierPath(curve->mBP());
        else if (m_mStaticParameters[n] != 0.0f)
            dict[key] = Value(static_cast<double>(m_mStaticParameters[n]));
    }
    return dict;
}

void ANSpriteAnimation::SetDuration()
{
    for (int n : m_mDynamicIndexes)
        m_mDynamicParameters[n]->SetDuration();
    if (SpriteKind() == ANBezierPath::kPathSpriteKind)
        makePathCastParametersCode();
    ResetSpriteTime();
}

// ---------------------------------------------------------------- reading values

ANBezierPath* ANSpriteAnimation::mDynamicParameters(int n) const
{
    return validChannel(n) ? m_mDynamicParameters[n].get() : nullptr;
}

void ANSpriteAnimation::UpdateFrameValues(int f)
{
    for (int c : m_mDynamicIndexes) {
        const ANBezierPath* curve = m_mDynamicParameters[c].get();
        const int frames = curve->mAnimationCodeFrames();
        if (frames > 0)
            m_mStaticParameters[c] = curve->mAnimationCode()[std::clamp(f, 0, frames - 1)];
    }
}

float ANSpriteAnimation::GetFastParameter(int n, int atSpriteTime) const
{
    if (!validChannel(n))
        return 0.0f;
    if (const ANBezierPath* curve = m_mDynamicParameters[n].get()) {
        const int frames = curve->mAnimationCodeFrames();
        if (frames > 0)
            return curve->mAnimationCode()[std::clamp(atSpriteTime, 0, frames - 1)];
    }
    return m_mStaticParameters[n];
}

float ANSpriteAnimation::GetAnimatedParameter(int n, int atSpriteTime) const
{
    if (!validChannel(n) || atSpriteTime < 0 || static_cast<double>(atSpriteTime) > SpriteDuration())
        return 0.0f;
    return GetFastParameter(n, atSpriteTime);
}

float ANSpriteAnimation::GetParameterAtPlayBackTime(int n) const
{
    return GetAnimatedParameter(n, localFrame(*m_mPlayBackTimePtr));
}

// ---------------------------------------------------------------- writing values

void ANSpriteAnimation::SetAnimatedParameter(int n, float atPlayBackTimeTo)
{
    SetAnimatedParameter(n, *m_mPlayBackTimePtr, atPlayBackTimeTo);
}

void ANSpriteAnimation::SetAnimatedParameter(int n, int atGlobalTime, float to)
{
    if (!validChannel(n))
        return;
    if (ANBezierPath* curve = m_mDynamicParameters[n].get()) {
        curve->SetValueAtGlobalTime(atGlobalTime, to);
    } else {
        m_mStaticParameters[n] = to;
        if (n == ANBezierPath::kPathProfileWidthChannel && SpriteKind() == ANBezierPath::kPathSpriteKind)
            makePathCastParametersCode();
    }
    ResetSpriteTime();
}

// ---------------------------------------------------------------- animated channels

void ANSpriteAnimation::AddDynamicParameter(int n)
{
    if (!validChannel(n) || m_mDynamicParameters[n])
        return;
    m_mDynamicParameters[n] = std::make_unique<ANBezierPath>(n, m_mSprite, std::nullopt, this);
    m_mDynamicIndexes.push_back(n);
}

bool ANSpriteAnimation::DeleteDynamicParameter(int n)
{
    if (!validChannel(n) || !m_mDynamicParameters[n])
        return false;
    m_mDynamicParameters[n].reset();
    m_mDynamicIndexes.erase(std::remove(m_mDynamicIndexes.begin(), m_mDynamicIndexes.end(), n),
                            m_mDynamicIndexes.end());
    return true;
}

bool ANSpriteAnimation::AddKeyFrameToAxis(int n, int atGlobalTime, float withValue, bool refresh)
{
    if (!validChannel(n))
        return false;
    const int l = localFrame(atGlobalTime);
    if (l < 0 || static_cast<double>(l) > SpriteDuration())
        return false;
    AddDynamicParameter(n);
    m_mDynamicParameters[n]->InsertKeyFrameAtPoint(QPointF(l, withValue));
    // With refresh, the curve editor reloads for the current sprite.
    if (refresh && m_mSprite && gSpritesSelectedSprite == m_mSprite)
        if (ANCurveEditorSink* b = spriteAnimationBeziersNow())
            b->SetContentsWithSelectedSprite();
    return true;
}

bool ANSpriteAnimation::RemoveKeyFrameFromAxis(int n, int atGlobalTime)
{
    if (!validChannel(n) || !m_mDynamicParameters[n])
        return false;
    if (m_mDynamicParameters[n]->mTotKeyFrames() == 1) {
        // A single key holds the channel at its value everywhere; the fixed
        // channel keeps showing that value even when no frame was drawn
        // since the key was set.
        m_mStaticParameters[n] = static_cast<float>(m_mDynamicParameters[n]->GetPointFromKeyFrameIndex(0).y());
        return DeleteDynamicParameter(n);
    }
    return m_mDynamicParameters[n]->RemoveKeyFrameAtGlobalTime(atGlobalTime);
}

bool ANSpriteAnimation::RemoveAllKeyFramesAtGlobalTime(int t)
{
    const std::vector<int> channels = m_mDynamicIndexes;
    for (int n : channels)
        RemoveKeyFrameFromAxis(n, t);
    return true;
}

void ANSpriteAnimation::RebuilDynamicParameters()
{
    std::vector<int> empty;
    for (int n : m_mDynamicIndexes)
        if (m_mDynamicParameters[n]->mBP().isEmpty())
            empty.push_back(n);
    for (int n : empty)
        DeleteDynamicParameter(n);
}

bool ANSpriteAnimation::MakeParametersCodeForAxis(int n)
{
    if (!validChannel(n) || !m_mDynamicParameters[n])
        return false;
    m_mDynamicParameters[n]->MakeParametersCode();
    return true;
}

void ANSpriteAnimation::MakeAllParametersCodes()
{
    for (int n : m_mDynamicIndexes)
        m_mDynamicParameters[n]->MakeParametersCode();
    if (SpriteKind() == ANBezierPath::kPathSpriteKind)
        makePathCastParametersCode();
    CollectKeyFrameMarkerLocations();
}

// ---------------------------------------------------------------- key navigation

QPointF ANSpriteAnimation::GetPreviousKeyPointFromAxis(int n) const
{
    if (!validChannel(n))
        return {};
    if (const ANBezierPath* curve = m_mDynamicParameters[n].get())
        return curve->GetPreviousKeyPoint();
    return QPointF(*m_mPlayBackTimePtr, m_mStaticParameters[n]);
}

QPointF ANSpriteAnimation::GetNextKeyPointFromAxis(int n) const
{
    if (!validChannel(n))
        return {};
    if (const ANBezierPath* curve = m_mDynamicParameters[n].get())
        return curve->GetNextKeyPoint();
    return QPointF(*m_mPlayBackTimePtr, m_mStaticParameters[n]);
}

int ANSpriteAnimation::GetGlobalTimeFromKeyFrameIndex(int i, int axis) const
{
    if (!validChannel(axis) || !m_mDynamicParameters[axis])
        return -1;
    return m_mDynamicParameters[axis]->GetGlobalTimeFromKeyFrameIndex(i);
}

std::vector<double> ANSpriteAnimation::CollectKeyFrameMarkerLocationsOfVisibleBeziers(const std::vector<bool>* visible) const
{
    std::vector<double> list;
    for (int n : m_mDynamicIndexes) {
        if (visible && (static_cast<size_t>(n) >= visible->size() || !(*visible)[static_cast<size_t>(n)]))
            continue;
        const ANBezierPath* curve = m_mDynamicParameters[n].get();
        for (int i = 0; i < curve->mTotKeyFrames(); ++i)
            list.push_back(std::trunc(curve->GetPointFromKeyFrameIndex(i).x()));
    }
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

void ANSpriteAnimation::CollectKeyFrameMarkerLocations()
{
    m_mKeyFramesLocations = CollectKeyFrameMarkerLocationsOfVisibleBeziers(nullptr);
}

// ---------------------------------------------------------------- whole-channel transforms

void ANSpriteAnimation::ScaleParameterXFactor(int n, float f)
{
    ANBezierPath* curve = mDynamicParameters(n);
    if (!curve || curve->mBP().isEmpty())
        return;
    curve->ScaleBezierX(f);
}

void ANSpriteAnimation::ScaleParameterYFactor(int n, float f)
{
    if (!validChannel(n))
        return;
    if (ANBezierPath* curve = m_mDynamicParameters[n].get()) {
        if (curve->mBP().isEmpty())
            return;
        curve->ScaleBezierY(f);
    } else {
        m_mStaticParameters[n] *= f;
    }
    MakeParametersCodeForAxis(n);
}

void ANSpriteAnimation::TranslateBezierAxis(int n, float X, float Y)
{
    if (ANBezierPath* curve = mDynamicParameters(n))
        curve->TranslateBezierX(X, Y);
}

void ANSpriteAnimation::FlipBezierAxis(int n)
{
    if (!validChannel(n))
        return;
    if (ANBezierPath* curve = m_mDynamicParameters[n].get())
        curve->FlipBezier();
    else
        m_mStaticParameters[n] = -m_mStaticParameters[n];
}

void ANSpriteAnimation::MirrorBezierAxis(int n, int offsetKind)
{
    if (ANBezierPath* curve = mDynamicParameters(n))
        curve->MirrorTimeBezier(offsetKind);
}

void ANSpriteAnimation::MirrorAllBeziers(int tag)
{
    for (int n : m_mDynamicIndexes)
        m_mDynamicParameters[n]->MirrorTimeBezier(tag);
}

void ANSpriteAnimation::PrepareAllBeziersResample()
{
    for (int n : m_mDynamicIndexes)
        m_mDynamicParameters[n]->PrepareBezierResample();
}

void ANSpriteAnimation::ResampleAllBeziers(float f)
{
    for (int n : m_mDynamicIndexes)
        m_mDynamicParameters[n]->ResampleBezier(f);
}

void ANSpriteAnimation::ShiftAllKeyFramesFromLocalTime(int frame, int insertedFrames)
{
    for (int n : m_mDynamicIndexes)
        m_mDynamicParameters[n]->ShiftAllKeyFramesFromLocalTime(frame, insertedFrames);
}

void ANSpriteAnimation::ShiftKeyFramesAfterGlobalTime(int frame, int insertedFrames, ANTimingKeyBuffer* keep)
{
    for (int n : m_mDynamicIndexes) {
        ANBezierPath* curve = m_mDynamicParameters[n].get();
        if (keep)
            keep->append(n, std::as_const(*curve).mBP());
        curve->ShiftKeyFramesAfterGlobalTime(frame, insertedFrames);
    }
}

void ANSpriteAnimation::CopyKeys(ANTimingKeyBuffer& keep) const
{
    for (int n : m_mDynamicIndexes)
        keep.append(n, std::as_const(*m_mDynamicParameters[n]).mBP());
}

void ANSpriteAnimation::TranslateAllResampledBeziersX(float dx, float Y)
{
    for (int n : m_mDynamicIndexes)
        m_mDynamicParameters[n]->TranslateResampledBeziersX(dx, Y);
    // For the current sprite the curve editor re-fits its width and origin.
    if (m_mSprite && gSpritesSelectedSprite == m_mSprite)
        if (ANCurveEditorSink* b = spriteAnimationBeziersNow())
            b->AdjustWidthAndOrigin();
}

// ---------------------------------------------------------------- movie-export volume

void ANSpriteAnimation::SetUpVolumeArrayForExportingMovie(bool on)
{
    if (on) {
        const double size = std::trunc(SpriteDuration() + 1.0);
        m_mVolumeForExporting.assign((size > 0.0 && size < 1e9) ? static_cast<size_t>(size) : 0, 0.0f);
    } else {
        m_mVolumeForExporting.clear();
        m_mVolumeForExporting.shrink_to_fit();
    }
}

void ANSpriteAnimation::SetValueToVolumeArrayForExportingMovie(float v, int atSpriteTime)
{
    if (atSpriteTime < 0 || atSpriteTime >= mDurationOfVolumeForExporting()
        || static_cast<double>(atSpriteTime) > SpriteDuration())
        return;
    m_mVolumeForExporting[static_cast<size_t>(atSpriteTime)] = v;
}
