// The base of every scene object ("cast"): the thing a sprite shows.
//
// A sprite creates its cast from the class named under "className" in its
// cast dictionary (through GVCastRegistry) and owns it. The cast reads the
// sprite's 76 current parameter values straight from the parameter
// table's array, whose address it keeps for life.
//
// This is the part of the base that sprites rely on: creation from a cast
// dictionary, the render switches and link keys of the cast dictionary,
// the partial dictionaries of the undo system, fixed parameters and the
// cached sprite time. Still missing, to be added with the scene objects:
// faces, materials and texture slots ("mSurfacesArray" and the old face
// arrays), the action object ("scriptCastDict"), resolving links between
// sprites, placing and drawing, and media control. Until then the base
// draws nothing and reports so.
#pragma once

#include "Platform/Value.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

class ANSpriteAnimation;
class GVSprite;

// Number of animated parameter channels of every sprite.
inline constexpr int kGVParameterCount = 76;
using GVParameterFlags = std::array<uint8_t, kGVParameterCount>;

class GVGLObject {
public:
    GVGLObject();
    virtual ~GVGLObject();

    GVGLObject(const GVGLObject&) = delete;
    GVGLObject& operator=(const GVGLObject&) = delete;

    // Class operations of the base (the registry keeps each kind's own):
    // kind 0, and every channel offered.
    static int GetCastKind() { return 0; }
    static void GetCastParameterFlags(GVParameterFlags& flags) { flags.fill(1); }

    // The designated initialiser: keeps the sprite, takes its parameter
    // table and current-value array, sets the defaults, then reads the
    // dictionary. Kinds put "mTotSurfaces" and "faceNames" into the
    // dictionary before calling the base. Answers false when the object
    // cannot be made (the registry then drops it).
    virtual bool initWithSprite(GVSprite* sprite, platform::Dict& castDict);

    // Identity, set by the registry when it creates the object.
    const QString& className() const { return mClassName; }
    int castKind() const { return mCastKind; }

    // Cast dictionary (base keys; "className" is written when the object
    // came from the registry).
    virtual platform::Dict GetCastDict() const;
    virtual void SetCastDict(const platform::Dict& castDict);
    // Undo: the values of the given base keys in the form GetCastDict
    // writes them; the null value stands for "none" where a key may be
    // absent. SetUndoCastDictWithDict applies only the keys present.
    virtual platform::Dict GetUndoCastDictWithKeys(const QStringList& keys) const;
    virtual void SetUndoCastDictWithDict(const platform::Dict& dict);

    // Parameters the kinds keep outside the 76 channels (camera 7001-7006,
    // path 8000-8011, ...). The base keeps none: 0.0. Setting a number
    // below 76 writes the current value and forces a recomputation.
    virtual float GetFixedParameter(int code) const;
    virtual void SetFixedParameter(int code, float to);

    // The sprite time of the last placement; -1 makes the next draw
    // recompute it.
    int mSpriteTime() const { return m_mSpriteTime; }
    void SetSpriteTime(int t) { m_mSpriteTime = t; }

    // Placing and drawing at a sprite time. The base has no geometry and
    // no GL drawing yet, so it draws nothing and answers false.
    virtual bool PlaceObjectAtSpriteTime(int spriteTime);
    // Media control: the base has no media.
    virtual void StopMedia() {}

    virtual void SetCanDraw(bool canDraw) { mCanDraw = canDraw; }
    bool canDraw() const { return mCanDraw; }

    virtual void SetSelected(bool selected);
    bool isSelected() const { return mSelected; }
    virtual void SetSelectedMulti(bool selectedMulti) { m_mSelectedMulti = selectedMulti; }
    bool mSelectedMulti() const { return m_mSelectedMulti; }

    // Render switches.
    virtual void SetDepth(bool on) { mDepth = on; }
    virtual bool GetDepth() const { return mDepth; }
    virtual void SetShowInternalFaces(bool on) { mShowInternalFaces = on; }
    virtual bool GetShowInternalFaces() const { return mShowInternalFaces; }
    virtual void SetReceiveLights(bool on) { mReceiveLights = on; }
    virtual bool GetReceiveLights() const { return mReceiveLights; }
    void SetWireFrame(bool on) { mWireFrame = on; }
    bool mWireFrameOn() const { return mWireFrame; }
    // Below 1 becomes 64, above 128 becomes 128.
    virtual void SetSlices(int slices);
    virtual int GetSlices() const { return mSlices; }
    // Never below 0.
    virtual void SetRadius(float radius);
    virtual float GetRadius() const { return mRadius; }
    int mLookAhead() const { return m_mLookAhead; }
    int mLinkedSpriteLoopMode() const { return m_mLinkedSpriteLoopMode; }
    // The followed sprite's hierarchical index, null when not following.
    const platform::Value& linkedPosSpriteHierarchicalIndex() const { return mLinkedPosSpriteHierarchicalIndex; }

    // Sent around a drag edit of the sprite; only paths use them.
    virtual void SetBeforeEditing() {}
    virtual void SetAfterEditing() {}
    // Kind-specific rebuilds the sprite asks for after its values were
    // replaced: camera values (camera), text texture (2D text), path
    // tables (path). The base has nothing to rebuild.
    virtual void CameraUpdateValues() {}
    virtual void CreateTextureFromText() {}
    virtual void MakeParametersCode() {}
    // Paths that keep a time-code length answer true and take the
    // granularity; the base does not.
    virtual bool AnswersUpdateTimeCodeLength() const { return false; }
    virtual void SetGranularity(int) {}
    virtual void UpdateTimeCodeLength() {}

    GVSprite* mSprite() const { return m_mSprite; }
    ANSpriteAnimation* mParams() const { return m_mParams; }
    // The sprite's 76 current values (owned by the parameter table).
    float* mTimeParameters() const { return m_mTimeParameters; }
    int mTotSurfaces() const { return m_mTotSurfaces; }

protected:
    // Defaults of a new object, before the dictionary is read.
    virtual void InitDefault();

    bool mCanDraw = false;
    bool mEndMakeObject = false;
    GVSprite* m_mSprite = nullptr;
    ANSpriteAnimation* m_mParams = nullptr;
    float* m_mTimeParameters = nullptr;
    int m_mTotSurfaces = 0;
    int m_mSpriteTime = -1;
    bool mSelected = false;
    bool m_mSelectedMulti = false;
    bool mDepth = true;
    bool mShowInternalFaces = false;
    bool mReceiveLights = true;
    bool mWireFrame = false;
    bool mInvertNormals = false;
    bool mSmoothSurface = true;
    int mSlices = 64;
    float mRadius = 0.0f;
    int m_mLookAhead = -1;
    int m_mLinkedSpriteLoopMode = 0;
    platform::Value mLinkedPosSpriteHierarchicalIndex;

private:
    friend class GVCastRegistry;
    QString mClassName;
    int mCastKind = 0;
};
