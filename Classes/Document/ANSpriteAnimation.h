// The 76 animated parameters (channels) of one sprite.
//
// Each channel is either a fixed float or a keyframe curve (ANBezierPath)
// baked to one value per sprite-local frame. The table also owns one float
// per channel, the channel's current value: the sprite's cast keeps the
// address of that array for its whole life and reads every parameter from
// it, so the array is allocated once and never moved. Before a cast draws
// a sprite time the table copies the baked values of the animated channels
// into it (UpdateFrameValues).
//
// Time dictionary ("gTimeDict"): time key -> archived bezier path (an
// animated channel) or number (a fixed channel's value). Fixed values of
// 0.0 are not written; keys that are not time keys are dropped; a value of
// any other type counts as missing.
#pragma once

#include "Platform/Value.h"

#include <QPointF>

#include <array>
#include <memory>
#include <vector>

class ANAnimation;
class ANBezierPath;
class ANUtilities;
class ANCurveEditorSink;
class GVSprite;
class ANTimelineSink;
class ANTimingKeyBuffer;

class ANSpriteAnimation {
public:
    static constexpr int kTotParameters = 76;
    // Channel of the sound volume (read by the movie export).
    static constexpr int kVolumeChannel = 16;


    // sprite may be null (a table outside any sprite, as in tests and tools);
    // its timing then comes from SetSpriteTiming. parameters is the time
    // dictionary or null (every channel fixed at 0.0).
    explicit ANSpriteAnimation(GVSprite* sprite, const platform::Dict* parameters = nullptr);
    ~ANSpriteAnimation();
    ANSpriteAnimation(const ANSpriteAnimation&) = delete;
    ANSpriteAnimation& operator=(const ANSpriteAnimation&) = delete;

    // ---- loading and saving
    // Drops every curve, zeroes the current values in place and loads the
    // time dictionary (null: every channel fixed at 0.0).
    void SetAnimatedParameters(const platform::Dict* parameters);
    platform::Dict GetTimeDict() const;
    // After a duration change every curve re-sizes and re-bakes its table.
    void SetDuration();

    // ---- timing of the owning sprite
    // With a sprite, start and duration are read from its bar each time;
    // without one, from the values given here (start 0, duration 0 at first).
    void SetSpriteTiming(float start, float duration);
    double SpriteStart() const;
    double SpriteDuration() const;
    // The owning sprite's cast kind; 0 without a sprite.
    int SpriteKind() const;
    // The sprite forgets its drawn time (nothing without a sprite).
    void ResetSpriteTime() const;

    // ---- reading values (f is sprite-local)
    // Copies entry f of every animated channel's table into the current
    // values; f is clamped into each table.
    void UpdateFrameValues(int f);
    // The table entry of an animated channel (f clamped into the table),
    // else the fixed value. For per-frame loops; n must be 0..75.
    float GetFastParameter(int n, int atSpriteTime) const;
    // 0.0 when n is out of 0..75, f < 0 or f > duration; else as above.
    float GetAnimatedParameter(int n, int atSpriteTime) const;
    float GetParameterAtPlayBackTime(int n) const;

    // ---- writing values
    // An animated channel sets its curve at the play head / at global frame
    // t; a fixed channel takes the value. Channels out of 0..75 are ignored.
    void SetAnimatedParameter(int n, float atPlayBackTimeTo);
    void SetAnimatedParameter(int n, int atGlobalTime, float to);

    // A curve the path's tables read changed: a path sprite's cast
    // rebuilds them.
    void PathChannelChanged() const
    {
        if (SpriteKind() == 23) // a path
            makePathCastParametersCode();
    }

    // ---- animated channels
    void AddDynamicParameter(int n);
    bool DeleteDynamicParameter(int n);
    bool AddKeyFrameToAxis(int n, int atGlobalTime, float withValue, bool refresh);
    bool RemoveKeyFrameFromAxis(int n, int atGlobalTime);
    bool RemoveAllKeyFramesAtGlobalTime(int t);
    // Turns every animated channel whose curve holds no key back to fixed.
    void RebuilDynamicParameters();
    bool MakeParametersCodeForAxis(int n);
    void MakeAllParametersCodes();

    // ---- key navigation
    QPointF GetPreviousKeyPointFromAxis(int n) const;
    QPointF GetNextKeyPointFromAxis(int n) const;
    int GetGlobalTimeFromKeyFrameIndex(int i, int axis) const;
    // Key times (sprite-local frames) of the animated channels whose entry
    // in visible (indexed by channel) is set, of all animated channels when
    // visible is null; each once, increasing.
    std::vector<double> CollectKeyFrameMarkerLocationsOfVisibleBeziers(const std::vector<bool>* visible) const;
    void CollectKeyFrameMarkerLocations();

    // ---- whole-channel transforms (n out of 0..75 does nothing)
    void ScaleParameterXFactor(int n, float f);
    void ScaleParameterYFactor(int n, float f);
    void TranslateBezierAxis(int n, float X, float Y);
    void FlipBezierAxis(int n);
    void MirrorBezierAxis(int n, int offsetKind);
    void MirrorAllBeziers(int tag);
    void PrepareAllBeziersResample();
    void ResampleAllBeziers(float f);
    // Insert (k > 0) or delete (k < 0) frames at global frame `frame` on
    // every curve, from the copies taken by PrepareAllBeziersResample.
    void ShiftAllKeyFramesFromLocalTime(int frame, int insertedFrames);
    // The same on the current curves (no copies needed). With keep, each
    // channel's keys are appended to it just before they shift, for an
    // undo step that puts them back.
    void ShiftKeyFramesAfterGlobalTime(int frame, int insertedFrames, ANTimingKeyBuffer* keep = nullptr);
    // Appends every channel's keys to keep, as they are.
    void CopyKeys(ANTimingKeyBuffer& keep) const;
    void TranslateAllResampledBeziersX(float dx, float Y);

    // ---- movie-export volume
    void SetUpVolumeArrayForExportingMovie(bool on);
    void SetValueToVolumeArrayForExportingMovie(float v, int atSpriteTime);

    // ---- accessors
    GVSprite* mSprite() const { return m_mSprite; }
    ANTimelineSink* mSpritesObj() const { return m_mSpritesObj; }
    ANCurveEditorSink* mBeziersObj() const { return m_mBeziersObj; }
    ANAnimation* mAnimationObj() const { return m_mAnimationObj; }
    ANUtilities* mANUtilObj() const { return m_mANUtilObj; }
    ANSpriteAnimation* mParams() { return this; }
    std::vector<double>& mKeyFramesLocations() { return m_mKeyFramesLocations; }
    const std::vector<double>& mKeyFramesLocations() const { return m_mKeyFramesLocations; }
    int mTotBeziers() const { return static_cast<int>(m_mDynamicIndexes.size()); }
    const std::vector<int>& mDynamicIndexes() const { return m_mDynamicIndexes; }
    // The curve of channel n; null for a fixed channel or n out of 0..75.
    ANBezierPath* mDynamicParameters(int n) const;
    // The current values: 76 floats, at a fixed address for the table's life.
    float* mStaticParameters() { return m_mStaticParameters.get(); }
    const float* mStaticParameters() const { return m_mStaticParameters.get(); }
    const float* mVolumeForExporting() const { return m_mVolumeForExporting.empty() ? nullptr : m_mVolumeForExporting.data(); }
    int mDurationOfVolumeForExporting() const { return static_cast<int>(m_mVolumeForExporting.size()); }
    // The document's play-back frame (never null): the clock's, once the
    // sprite hands it over, else a frame of the table's own (0).
    int* mPlayBackTimePtr() const { return m_mPlayBackTimePtr; }
    void setMPlayBackTimePtr(int* p) { m_mPlayBackTimePtr = p ? p : &m_mOwnPlayBackTime; }

private:
    static bool validChannel(int n) { return n >= 0 && n < kTotParameters; }
    int localFrame(int t) const;
    void rebuildDynamicIndexes();
    void makePathCastParametersCode() const;

    GVSprite* m_mSprite = nullptr;
    ANTimelineSink* m_mSpritesObj = nullptr;
    ANCurveEditorSink* m_mBeziersObj = nullptr;
    ANAnimation* m_mAnimationObj = nullptr;
    std::vector<double> m_mKeyFramesLocations;
    ANUtilities* m_mANUtilObj = nullptr;
    std::vector<int> m_mDynamicIndexes;
    std::array<std::unique_ptr<ANBezierPath>, kTotParameters> m_mDynamicParameters;
    std::unique_ptr<float[]> m_mStaticParameters;
    std::vector<float> m_mVolumeForExporting;
    int* m_mPlayBackTimePtr = nullptr;
    int m_mOwnPlayBackTime = 0;
    double mOwnStart = 0.0;
    double mOwnDuration = 0.0;
};
