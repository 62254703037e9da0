// The base of every scene object ("cast"): the thing a sprite shows.
//
// A sprite creates its cast from the class named under "className" in its
// cast dictionary (through GVCastRegistry) and owns it. The cast reads the
// sprite's 76 current parameter values straight from the parameter
// table's array, whose address it keeps for life.
//
// The base keeps the faces of its kind, each with a material and one
// texture slot per texture unit (GVGLObjectRecords.h), writes and reads
// the cast dictionary, and answers the inspector's surface and texture
// queries. Textures come from the document controller's media registry
// and are given back when a slot is emptied.
//
// The implementation is split by concern: GVGLObject.cpp (life cycle,
// render switches, selection), GVGLObjectDict.cpp (cast dictionary, the
// older face arrays, undo dictionaries) and GVGLObjectSurfaces.cpp (faces,
// texture slots, surface and texture parameters, limits and nudges).
#pragma once

#include "Classes/Objects/DrawPass.h"
#include "Classes/Objects/GVGLObjectRecords.h"
#include "Platform/Text/ANAttributedString.h"
#include "Platform/Value.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ANAnimation;
class ANSpriteAnimation;
class ANUtilities;
class DrawPass;
class GVGLGroup;
class QMouseEvent;
class GVGLManager;
class GVGLTexture;
class ANStageView;
class ANInspectorSink;
class ANDocumentHost;
template <class Cast>
class CastKeyTable;
class GVSprite;
class ANTimelineSink;
class GVTextureUnitState;
class GVUtilities;

// Number of animated parameter channels of every sprite.
inline constexpr int kGVParameterCount = 76;
using GVParameterFlags = std::array<uint8_t, kGVParameterCount>;

class GeometrySink;
class GVGLObject {
public:
    using Matrix4 = std::array<double, 16>;

    // Documents whose movie starts are in hundredths of a second.
    static constexpr int kFirstVersionWithSecondsStart = 153000;
    // Documents whose old image-rectangle movie frames need adjusting.
    static constexpr int kFirstVersionWithCentredMovieFrames = 124000;

    GVGLObject();
    virtual ~GVGLObject();

    GVGLObject(const GVGLObject&) = delete;
    GVGLObject& operator=(const GVGLObject&) = delete;

    // Class operations of the base (the registry keeps each kind's own):
    // kind 0, and every channel offered.
    static int GetCastKind() { return 0; }
    static void GetCastParameterFlags(GVParameterFlags& flags) { flags.fill(1); }
    // The same into a plain array of kGVParameterCount bytes.
    static void GetCastParameterFlags(uint8_t* flags)
    {
        if (flags)
            std::fill(flags, flags + kGVParameterCount, uint8_t(1));
    }

    // Texture units per face: the count the GL reports (gMaxTextureUnits
    // once the document controller has read it), at least 3 (slot 2 holds
    // the reflection map) and at most 32; 8 while no GL was asked.
    static int TextureUnitCount();

    // The designated initialiser: keeps the sprite, takes its parameter
    // table and current-value array, sets the defaults, builds the faces
    // and reads the dictionary. Kinds put "mTotSurfaces" and "faceNames"
    // into the dictionary before calling the base. Answers false when the
    // object cannot be made (the registry then drops it).
    virtual bool initWithSprite(GVSprite* sprite, platform::Dict& castDict);

    // Identity, set by the registry when it creates the object.
    const QString& className() const { return mClassName; }
    int castKind() const { return mCastKind; }

    // ---- cast dictionary (GVGLObjectDict.cpp)
    // Base keys; "className" is written when the object came from the
    // registry.
    // The keys every kind stores (each kind adds its own table).
    static const CastKeyTable<GVGLObject>& BaseKeyTable();
    virtual platform::Dict GetCastDict() const;
    virtual void SetCastDict(const platform::Dict& castDict);
    // Undo: the values of the given base keys in the form GetCastDict
    // writes them; the null value stands for "none" where a key may be
    // absent. SetUndoCastDictWithDict applies only the keys present.
    virtual platform::Dict GetUndoCastDictWithKeys(const QStringList& keys) const;
    virtual void SetUndoCastDictWithDict(const platform::Dict& dict);
    // Faces: one dictionary per face, one texture dictionary per slot.
    platform::Array GetSurfacesArray() const;
    // Applies the faces of the array (a copy is padded with switched-off
    // faces when it holds fewer than the object). Answers true.
    bool SetSurfacesArray(const platform::Array& surfaces);
    platform::Dict GetTextureDictFromTexture(const GVTextureSlot& slot) const;
    // Null for an invalid face or slot number.
    std::optional<platform::Dict> GetTexFromFace(int face, int texIndex) const;
    // False without change for an invalid face or slot number.
    bool SetTexDict(const platform::Dict& texDict, int faceIndex, int texIndex);
    // Documents written before faces were stored as dictionaries.
    void SetSurfacesWithOldDict(const platform::Dict& castDict);
    void SetMapOnArray(const platform::Value& array);
    void SetColorFaceArray(const platform::Value& array);
    void SetPlasticValueArray(const platform::Value& array);
    void SetPlasticFlagArray(const platform::Value& array);
    void SetSpecularArray(const platform::Value& arrayOrString);
    void SetShininessArray(const platform::Value& arrayOrNumber);
    void SetImagePathsArray(const platform::Value& array);
    void SetImageFramesArray(const platform::Value& array);
    void SetMoviePathsArray(const platform::Value& array);
    void SetMovieFramesArray(const platform::Value& array);
    void SetMoviePathsHRArray(const platform::Value& array);
    void SetMovieStartArray(const platform::Value& array);
    void SetMovieAutorepeatArray(const platform::Value& array);
    void SetMovieDontRestartWhenLoopArray(const platform::Value& array);

    // The object version dictionaries are read with: gCurrentObjectVersion
    // unless a reader set one for this object.
    int ReadingObjectVersion() const;
    void SetReadingObjectVersion(int version) { mReadingObjectVersion = version; }

    // Parameters the kinds keep outside the 76 channels (camera 7001-7006,
    // path 8000-8011, ...). The base keeps none: 0.0. Setting a number
    // below 76 writes the current value and forces a recomputation.
    virtual float GetFixedParameter(int code) const;
    virtual void SetFixedParameter(int code, float to);

    // The sprite time of the last placement; -1 makes the next draw
    // recompute it. SetSpriteTime also sets the media time and rewinds the
    // play-back time of the object's movies.
    int mSpriteTime() const { return m_mSpriteTime; }
    void SetSpriteTime(int t);

    // Places and draws the object at a sprite time in a drawing pass
    // (GVGLObjectDraw.cpp): CalculatePositionAtSpriteTime, then
    // DrawCastAtSpriteTime's answer. The object draws with `pass` until it
    // returns.
    virtual bool PlaceObjectAtSpriteTime(int spriteTime, DrawPass& pass);
    // Media control of the movie and composition textures in mTexturesOn.
    virtual void StopMedia();
    // Rebuilds mTexturesOn: the distinct movie and composition textures of
    // the mapped slots that are on, of the faces that are on, in face
    // order. Stops the media first.
    void MakeTexturesOn();
    const std::vector<GVGLTexture*>& mTexturesOn() const { return m_mTexturesOn; }

    virtual void SetCanDraw(bool canDraw) { mCanDraw = canDraw; }
    bool canDraw() const { return mCanDraw; }

    // ---- selection
    virtual void SetSelected(bool selected);
    bool isSelected() const { return mSelected; }
    // Also chooses the outline colour.
    virtual void SetSelectedMulti(bool selectedMulti);
    bool mSelectedMulti() const { return m_mSelectedMulti; }
    const float* mStrokeColor() const { return m_mStrokeColor; }
    virtual void SelectImageFace(int face);
    virtual void SelectMovieFace(int face);
    virtual int ImageFaceSelected() const;
    virtual int MovieFaceSelected() const;
    void SelectTexture(int texIndex, int ofFace);
    int FaceSelected() const { return mSelectedFace; }
    int TextureSelected() const { return mSelectedFace < 0 ? -1 : mSelectedTexture; }
    void DetectionSurfaceSelection(bool on) { mDetectSurfaceSelectionOn = on; }
    void DetectionPointSelection(bool on) { mDetectPointSelectionOn = on; }
    // Picked points: the count, or 0 without a buffer.
    virtual void SelectPoints(int count, const unsigned* buffer);
    int mPointsSelected() const { return m_mPointsSelected; }
    virtual void CalculateSelectedPointsAnchor() {}
    virtual void DragSelectedPoints(const float*) {}
    // Reads the current GL viewport, modelview and projection into
    // mViewport, mModelMatrix and mProjMatrix (unchanged without a current
    // context).
    void GetMatrices();
    // Projects a point into window coordinates with the matrices
    // GetMatrices read, as the GLU projection does. Answers whether the
    // projection succeeded (toScreen2D is untouched otherwise).
    bool Point3D(const float point[3], double toScreen2D[3]) const;
    // Mouse edits of points: CheckMouseDown captures the matrices and
    // clears the drag flag; mouseDown keeps the press position in the
    // view's coordinates and starts the drag; mouseUp ends it.
    virtual void CheckMouseDown();
    virtual void mouseDown(const QMouseEvent* event, const ANStageView* inView);
    virtual void mouseUp(const QMouseEvent* event = nullptr);
    const QPointF& mMouseDownPoint() const { return m_mMouseDownPoint; }
    bool mDetectClickOnPoint() const { return m_mDetectClickOnPoint; }
    // The picking flag alone, set by a view around one point-picking draw.
    void SetDetectClickOnPoint(bool on) { m_mDetectClickOnPoint = on; }
    const std::array<int, 4>& mViewport() const { return m_mViewport; }
    const Matrix4& mModelMatrix() const { return m_mModelMatrix; }
    const Matrix4& mProjMatrix() const { return m_mProjMatrix; }

    // ---- render switches
    virtual void SetDepth(bool on) { mDepth = on; }
    virtual bool GetDepth() const { return mDepth; }
    virtual void SetShowInternalFaces(bool on) { mShowInternalFaces = on; }
    virtual bool GetShowInternalFaces() const { return mShowInternalFaces; }
    virtual void SetReceiveLights(bool on) { mReceiveLights = on; }
    virtual bool GetReceiveLights() const { return mReceiveLights; }
    bool mMirror() const { return m_mMirror; }
    void setMMirror(bool on) { m_mMirror = on; }
    void SetWireFrame(bool on) { m_mWireFrame = on; }
    bool mWireFrameOn() const { return m_mWireFrame; }
    // True when the object draws in wire frame (GL_LINE).
    bool mWireFrame() const { return m_mWireFrame; }
    // GL_LINE in wire frame, else GL_FILL.
    unsigned WireFrameMode() const { return m_mWireFrame ? GVGLEnum::kLine : GVGLEnum::kFill; }
    // Stores the flag, sets the shade model and rebuilds the geometry.
    void SetSmoothSurface(bool on);
    bool GetSmoothSurface() const { return mSmoothSurface; }
    unsigned mShadeModel() const { return m_mShadeModel; }
    virtual bool CanSmoothSurface() const { return m_mTotSurfaces > 0; }
    // Stores the flag, recomputes the windings and rebuilds the geometry.
    void SetInvertNormals(bool on);
    bool mInvertNormals() const { return m_mInvertNormals; }
    // Front face counter-clockwise exactly when the kind's winding flag
    // differs from the invert-normals switch.
    void SetFrontFace();
    unsigned mFrontFace() const { return m_mFrontFace; }
    unsigned mBackFace() const { return m_mBackFace; }
    float mFrontNormalFace() const { return m_mFrontNormalFace; }
    float mBackNormalFace() const { return m_mBackNormalFace; }
    // Below 1 becomes 64, above 128 becomes 128.
    virtual void SetSlices(int slices);
    virtual int GetSlices() const { return mSlices; }
    // Never below 0.
    virtual void SetRadius(float radius);
    virtual float GetRadius() const { return mRadius; }
    int mLookAhead() const { return m_mLookAhead; }
    int mLinkedSpriteLoopMode() const { return m_mLinkedSpriteLoopMode; }
    // The followed sprite's hierarchical index, null when not following.
    const platform::Value& linkedPosSpriteHierarchicalIndex() const { return m_mLinkedPosSpriteHierarchicalIndex; }
    const platform::Value& mLinkedPosSpriteHierarchicalIndex() const { return m_mLinkedPosSpriteHierarchicalIndex; }

    // Kinds build their per-face geometry here; the base has none.
    virtual void CreateLists() {}
    // Used after reading old documents; the base does nothing.
    virtual void SetDefaultFillMode() {}
    // Whether a face of the kind takes a texture; the base: no.
    virtual bool CanMapFace(int) const { return false; }
    virtual bool AcceptsValuesOnPos(int) const { return true; }
    virtual void Init3DParametersArray() {}
    virtual const std::vector<int>& Get3DParametersArray() const { return m3DParametersArray; }

    // Sent around a drag edit of the sprite; only paths use them.
    virtual void SetBeforeEditing() {}
    virtual void SetAfterEditing() {}
    // Kind-specific rebuilds the sprite asks for after its values were
    // replaced: camera values (camera), text texture (2D text), path
    // tables (path). The base has nothing to rebuild.
    virtual bool CameraUpdateValues() { return false; }
    virtual void CreateTextureFromText() {}
    virtual void MakeParametersCode() {}
    // The plain text of the kinds whose text is the document's own (2D
    // and 3D text), for the document's searchable metadata; nothing for
    // the other kinds.
    virtual std::optional<QString> DocumentText() const { return std::nullopt; }
    // The styled text of the kinds that show one (2D text, counter, 3D
    // text), which the text commands change; the other kinds have none
    // and take none.
    virtual std::optional<platform::ANAttributedString> GetCastString() const { return std::nullopt; }
    virtual bool SetCastString(const platform::ANAttributedString&) { return false; }
    // Paths that keep a time-code length answer true and take the
    // granularity; the base does not.
    virtual bool AnswersUpdateTimeCodeLength() const { return false; }
    virtual void SetGranularity(int) {}
    virtual void UpdateTimeCodeLength() {}

    // ---- faces and texture slots (GVGLObjectSurfaces.cpp)
    // Face and slot numbers are checked by every operation below; invalid
    // ones answer the empty value (false, 0, null, -1 or "") and change
    // nothing.
    bool ValidFace(int face) const
    {
        return face >= 0 && face < m_mTotSurfaces && face < static_cast<int>(m_mFaces.size());
    }
    bool ValidSlot(int face, int slot) const;
    const std::vector<GVFaceRecord>& mFaces() const { return m_mFaces.records(); }
    // Null for invalid numbers.
    const GVFaceRecord* Face(int face) const;
    const GVTextureSlot* Slot(int face, int slot) const;
    int mMaxTextureUnits() const { return m_mMaxTextureUnits; }

    float GetSurfaceParameter(int id, int ofFace) const;
    void SetSurfaceParameter(int id, int ofFace, float toValue);
    float GetTextureParameter(int id, int ofFace, int ofTexture) const;
    void SetTextureParameter(int id, int ofFace, int ofTexture, float toValue);
    // The inspector's range of a code: the first of the cast's
    // declarations that gives each bound, else -1e9 and 1e9.
    virtual float GetMin(int code) const;
    virtual float GetMax(int code) const;
    virtual float IncrementParameter(int code, float to);

    // Maps a media file on a slot; an empty path empties the slot. A file
    // that is neither image nor movie changes nothing; a file that cannot
    // be loaded keeps its path (written back on save) and draws nothing.
    void SetTexPath(const QString& path, int faceIndex, int texIndex);
    void EmptyTexture(int texIndex, int ofFace);
    void MakeTexUnitMappedIndexesOfFace(int face);
    void SetTexFillMode(int mode, int faceIndex, int texIndex);
    void SetTextureBlendMode(int texIndex, int ofFace, int blendMode);
    void SetMinFilter(const GVTextureSlot& slot, int texIndex);
    // Recomputes the slot's texture matrix (and clamps to the border an
    // image that covers only part of the face).
    void SetTexUV(int texIndex, int ofFace);
    QRectF GetMapRectOfFace(int face, int ofTexture) const;
    void SetMapRect(const QRectF& rect, int toTexture, int ofFace);
    void SetTexRect(const QRectF& rect, int faceIndex, int texIndex);
    GVGLTexture* GetTexObjOfFace(int face, int ofTexture) const;
    QString GetPathNameOfFace(int face, int ofTexture) const;
    QString GetHRMoviePathNameOfFace(int face, int ofTexture) const;
    QSizeF GetOriginalTexSizeOfFace(int face, int ofTexture) const;
    QImage GetTextureThumbnailOfFace(int face, int ofTexture) const;
    void SetHRMoviePathName(const QString& path, int toFace, int toTexture);

    QColor GetColorFromFace(int face) const;
    void SetColor(const QColor& color, int toFace);
    void SetColorToAllFaces(const QColor& color);
    void SetEmission(float level, int toFace);
    void SetBlendColor(const QColor& color, int toFace);
    const std::array<float, 4>& mBlendColor() const { return m_mBlendColor; }
    QString GetSurfaceName(int face) const;
    bool GetSurfaceOnFromFace(int face) const;
    void SetSurfaceOn(bool on, int toFace);
    GVGLTexture* GetImageObj(int face) const;
    GVGLTexture* GetMovieObj(int face) const;
    QImage GetImageThumbnail(int face) const;
    QImage GetMovieThumbnail(int face) const;
    QString GetMoviePathHR(int face) const;
    void SetMoviePathHR(const QString& path, int toFace);
    bool mIsQuartzComposition() const { return m_mIsQuartzComposition; }

    // ---- attached action object
    // Attached from "scriptCastDict". Until the action kind is registered
    // the dictionary is kept as it was read and written back unchanged.
    GVGLObject* GetCastScript() const { return mCastScript.get(); }
    // An event number of 0 or more goes to the attached action object,
    // made by the document controller (NewSubScript) when there is none; a
    // negative one detaches it.
    virtual void SetEvent(int event);
    const platform::Value& mCastScriptDict() const { return m_mCastScriptDict; }

    GVSprite* mSprite() const { return m_mSprite; }
    ANSpriteAnimation* mParams() const { return m_mParams; }
    // The sprite's 76 current values (owned by the parameter table).
    float* mTimeParameters() const { return m_mTimeParameters; }
    int mTotSurfaces() const { return m_mTotSurfaces; }
    GVGLManager* mDocObj() const { return m_mDocObj; }
    ANDocumentHost* mMainObj() const { return m_mMainObj; }

    // ---- steps of initialisation and face removal
    // Defaults of a new object, before the dictionary is read.
    virtual void InitDefault();
    // Builds the face records from "mTotSurfaces" and "faceNames".
    void InitTextures(const platform::Dict& castDict);
    void CreateDefaultTexture(int texIndex, int ofFace);
    // Gives every face back and drops the face records.
    void ReleaseTextures();
    void RemoveSurfaceIndex(int face);
    // Drops the listed faces. Numbers outside the face list and repeated
    // numbers are ignored.
    void RemoveSurfaceAtIndexes(const std::vector<int>& indexes);

    // Vertex buffers of mesh kinds (one record per face, filled by those
    // kinds): deletes the buffers and client copies and drops the records;
    // nothing when there are none.
    void ReleaseVBOs();
    const std::vector<GVVBORecord>& mVBOs() const { return m_mVBOs; }
    bool mVBOReady() const { return m_mVBOReady; }

protected:
    // The media registry, through the document controller. The object
    // holds one use of every texture it keeps and gives it back.
    virtual GVGLTexture* AcquireTexture(int fileKind, const QString& path);
    virtual void ReleaseTexture(GVGLTexture* texture);
    // Media kind of a path (1 image, 2 movie or composition, 0 other) and
    // whether it is a composition, for the path made absolute against the
    // document folder.
    virtual int MediaFileKind(const QString& path) const;
    virtual bool MediaIsComposition(const QString& path) const;
    // Document bookkeeping of high-resolution substitutes.
    void DocumentAddHRMoviePath(const QString& path);
    void DocumentDeleteHRMoviePath(const QString& path);
    // Hands the slot's start, loop and restart to a time-based texture.
    void HandMovieSettings(GVTextureSlot& slot);
    bool SpriteLocked() const;
    // Attaches the action object of the dictionary (null value: detaches).
    void AttachScript(const platform::Value& scriptDict);

    // Fields, in the order of the model they mirror.
    bool mCanDraw = false;
    bool mEndMakeObject = false;
    bool mOutOfLink = false;
    GVSprite* m_mSprite = nullptr;
    ANDocumentHost* m_mMainObj = nullptr;
    GVGLManager* m_mDocObj = nullptr;
    ANTimelineSink* m_mSpritesObj = nullptr;
    ANAnimation* m_mAnimationObj = nullptr;
    ANUtilities* m_mANUtilObj = nullptr;
    ANInspectorSink* m_mInspectorObj = nullptr;
    GVUtilities* m_mGVUtilObj = nullptr;
    // The texture-unit state cache of the document controller.
    GVTextureUnitState* mTexOld = nullptr;
    int m_mMaxTextureUnits = 0;
    ANSpriteAnimation* m_mParams = nullptr;
    float* m_mTimeParameters = nullptr;
    float mSizeW2 = 0.5f;
    float mSizeH2 = 0.5f;
    float mSizeD2 = 0.5f;
    float mSizeScaleFactor = 2.0f;
    float mParameter1 = 0.0f;
    float mParameter2 = 0.0f;
    float mParameter3 = 0.0f;
    float mParameter4 = 0.0f;
    float mParameter5 = 0.0f;
    // Movie and composition textures of the mapped slots (not owned).
    std::vector<GVGLTexture*> m_mTexturesOn;
    GVFaceRecords m_mFaces;
    int m_mTotSurfaces = 0;
    unsigned mSurfacesList = 0;
    bool mReceiveLights = true;
    std::array<float, 4> m_mBlendColor{1.0f, 0.0f, 0.0f, 0.25f};
    const float* m_mStrokeColor = nullptr;
    bool mFrontFaceCounterClockWise = true;
    bool m_mInvertNormals = false;
    unsigned m_mFrontFace = GVGLEnum::kCCW;
    unsigned m_mBackFace = GVGLEnum::kCW;
    float m_mFrontNormalFace = 1.0f;
    float m_mBackNormalFace = -1.0f;
    bool mDepth = true;
    bool mSmoothSurface = true;
    bool mShowInternalFaces = false;
    bool m_mMirror = false;
    int mSlices = 64;
    bool m_mWireFrame = false;
    float mRadius = 0.0f;
    unsigned m_mShadeModel = GVGLEnum::kSmooth;
    std::vector<int> m3DParametersArray;
    Matrix4 mBoundingBoxModelViewMatrix{};
    Matrix4 mObjectMatrix{};
    Matrix4 m_mRotationMatrix{};
    Matrix4 mScaleMatrix{};
    bool m_mIsQuartzComposition = false;
    int mSelectedFace = -1;
    int mSelectedTexture = -1;
    int gFaceSelectedKind = 0; // 0 none, 1 image face, 2 movie face
    bool mDetectSurfaceSelectionOn = false;
    bool mDetectPointSelectionOn = false;
    bool mCastMediaIsAnimating = false;
    std::unique_ptr<GVGLObject> mCastScript;
    // "scriptCastDict" as read, while no action object can be made of it.
    platform::Value m_mCastScriptDict;
    platform::Value m_mLinkedPosSpriteHierarchicalIndex;
    int m_mLookAhead = -1;
    int m_mLinkedSpriteLoopMode = 0;
    bool m_mDetectClickOnPoint = false;
    QPointF m_mMouseDownPoint;
    std::array<int, 4> m_mViewport{};
    Matrix4 m_mModelMatrix{};
    Matrix4 m_mProjMatrix{};
    Matrix4 mModelInvMatrix{};
    Matrix4 mWorldToLocalMatrix{};
    Matrix4 mLocModelMatrix{};
    Matrix4 mLocModelInvMatrix{};
    std::vector<GVVBORecord> m_mVBOs;
    bool m_mVBOReady = false;
    int m_mPointsSelected = 0;
    std::array<float, 3> mPointsSelectedAnchorPoint{};
    int m_mSpriteTime = -1;
    int mMediaTime = -1;
    bool mSelected = false;
    bool m_mSelectedMulti = false;
    bool mShowSelectedSpriteOnlyHasDrawn = false;
    std::array<float, 3> mAbsolutePoint{};
    Matrix4 mCurrModelMatrix{};
    Matrix4 mLinkedSpriteRotationMatrix{};
    Matrix4 mLinkedSpriteScaleMatrix{};
    // The object's stored transform for linked sprites, or null.
    double* mTransformationMatrix = nullptr;
    GVGLGroup* mBoundingBoxFolder = nullptr;
    // The pass the object draws in now (PassScope), and the one it makes
    // for itself when drawing code runs outside any.
    DrawPass* mPass = nullptr;
    mutable std::unique_ptr<DrawPass> mOwnPass;

    // --- Placing, drawing and links ---
    // (GVGLObjectDraw.cpp, GVGLObjectLinks.cpp)
public:
    // The drawing pass the object draws in now; else the frame a view of
    // its document is drawing; outside any (tools and tests calling
    // drawing code directly) a pass of the object's own.
    DrawPass& drawPass() const;
    // Draws with `pass` for the life of the guard, then with the pass it
    // drew with before (a cast may be drawn again inside its own draw, by
    // a pass of another view).
    class PassScope {
    public:
        PassScope(GVGLObject& object, DrawPass& pass)
            : PassScope(object, &pass)
        {
        }
        // Null changes nothing.
        PassScope(GVGLObject& object, DrawPass* pass)
            : mObject(object)
            , mPrevious(object.mPass)
        {
            if (pass)
                object.mPass = pass;
        }
        ~PassScope() { mObject.mPass = mPrevious; }
        PassScope(const PassScope&) = delete;
        PassScope& operator=(const PassScope&) = delete;

    private:
        GVGLObject& mObject;
        DrawPass* mPrevious;
    };

    // Placing at a sprite time (frames from the sprite's start): the
    // parameters, half sizes and link values of that time.
    virtual void CalculatePositionAtSpriteTime(int time);
    // True when drawn, or when the sprite tree may go on with the sprite's
    // members; false when the object may not be drawn.
    virtual bool DrawCastAtSpriteTime(int time);
    virtual void ApplyTransformation();
    // The moves of ApplyTransformation after any link, in its order: the
    // position and the turn about the pivot, then the anchor and the size.
    // The GL transform and the CPU placement of casts drawn together
    // (CastDrawBatch) both come from these.
    void EmitPositionAndTurn(GeometrySink& sink) const;
    void EmitAnchorAndSize(GeometrySink& sink) const;
    virtual void CalculateABSMatrix();
    bool CheckShowSelectedSpriteOnly();
    void CheckMedia();
    // Asks for the memory placing and drawing the object at a frame reads,
    // without waiting for it (the tree asks it of the members after the one
    // it plays): first the object's own fields, a step later, once those
    // have arrived, the blocks they point to.
    void PrefetchFields() const;
    virtual void PrefetchPointedTo() const;
    // Colour, material and texture units of one face; kinds call it just
    // before they draw the face.
    void MakeTextureForFace(int face);
    // Lighting, depth test, culling, shading and line width of the object,
    // set before its faces.
    void SetCastDrawState();
    // Kinds that may leave their geometry to the batch of casts drawn
    // together (CastDrawBatch) rather than draw it themselves.
    virtual bool MayJoinCastBatch() const { return false; }
    // Adds the object to that batch instead of drawing it, when it can
    // be drawn that way now; answers whether it was.
    virtual bool DrawInCastBatch() { return false; }
    // Draws a batch with this object's state, as its own draw would: its
    // render state, the colour, material and units of `face`, then
    // `geometry`, then the units left to the next object or reset.
    void DrawWithCastState(int face, const std::function<void()>& geometry);
    // How many objects of the pass are drawing now, one inside another's
    // faces.
    int CastsDrawing() const;
    virtual void ResetTex();
    // What ResetTex does besides resetting the units, done instead of it
    // when the object leaves its units to the next one.
    virtual void ResetAllButTextureUnits() {}
    virtual void DrawStrokeLines();
    virtual void DrawBoundingBoxObjectList();
    // Kinds that draw nothing textured but right after MakeTextureForFace
    // set the face's units, and set no unit outside the texture-unit
    // cache: they may start with the units the object before left on (the
    // first face sets every unit) and leave theirs to the next object.
    virtual bool TakesOverTextureUnits() const { return false; }
    // Kinds whose faces are drawn only by MakeTextureForFace and their face
    // lists, with no GL state of their own in between.
    virtual bool DrawsOnlyThroughFaceLists() const { return false; }
    // Kinds draw their faces here; the base has no geometry.
    virtual void DrawFaces() {}
    virtual void DrawFace(int) {}
    virtual void DrawSelectedFaces(const std::vector<int>&) {}
    // Selection boxes of folders: the folder whose box this object
    // extends (null: none); the group object overrides the rest.
    void SetMakeBoundingBox(GVGLGroup* folder) { mBoundingBoxFolder = folder; }
    // The folder's form (mark or unmark its members); objects that are no
    // folder have no members to mark.
    virtual void SetMakeBoundingBox(bool) {}
    GVGLGroup* BoundingBoxFolder() const { return mBoundingBoxFolder; }
    virtual void MakeBoundingBox();
    virtual void DrawBoundingBox() {}
    virtual void DrawFlare() {}

    // Media.
    virtual void StartMedia();
    virtual void SetCastMediaTime(int frames);
    virtual float mMediaDuration() const { return 800.0f; }
    // The movie textures of the mapped slots whose GL texture exists.
    std::vector<GVGLTexture*> GetMovieObjArray() const;
    // Export substitutes: before an export every mapped movie slot that is
    // on and has a high-resolution path other than its map path shows the
    // high-resolution file; afterwards the map path again. The map path
    // itself never changes.
    void ChangeLRMoviesToHRMovies();
    void ChangeHRMoviesToLRMovies();
    // Gives the slot's texture back and takes the registry's texture for
    // the path, with the slot's start, loop and restart.
    void SetMovieHRLR(const QString& path, int toFace, int toTextureIndex);

    // The world position of the object's origin, the world matrix and
    // the rotation followers turn with (cameras and paths give their own).
    const std::array<float, 3>& GetAbsolutePoint() const { return mAbsolutePoint; }
    const Matrix4& GetObjectMatrix() const { return mObjectMatrix; }
    virtual const double* GetRotationMatrix() const { return mObjectMatrix.data(); }
    // The rotation followers turn with: the address of mObjectMatrix in the
    // base (cameras and paths override GetRotationMatrix).
    const double* mRotationMatrix() const { return GetRotationMatrix(); }
    // The stored world matrix for followers, or null.
    const double* GetTransformationMatrix() const { return mTransformationMatrix; }
    float GetSizeW2() const { return mSizeW2; }
    float GetSizeH2() const { return mSizeH2; }
    float GetSizeD2() const { return mSizeD2; }
    bool GetOutOfLink() const { return mOutOfLink; }

    // Links between sprites.
    void LinkPositionsToSprite(GVSprite* sprite);
    virtual void LinkMeToSprites();
    virtual void RemoveAllLinksToMe(GVSprite* sprite);
    // The cast of a sprite this object keeps a link to is going: drop the
    // link (the sprite itself is still there) without telling anyone (the
    // panels may be gone already). The base forwards to its attached action
    // object; kinds that keep other sprites (a counter's source) drop them.
    virtual void ForgetGoneSprite(GVSprite* sprite);
    bool IsCircularLinkedSprite(GVSprite* sprite) const;
    // The sprites a kind is tied to besides the followed one: cameras have
    // an eye and a target, lights a source and a target. None in the base.
    virtual GVSprite* mEyeSprite() const { return nullptr; }
    virtual GVSprite* mTargetSprite() const { return nullptr; }
    virtual GVSprite* mSourceSprite() const { return nullptr; }
    GVSprite* mLinkedSprite() const { return m_mLinkedSprite; }
    // The followed sprite's cast, asked of the sprite each time (a sprite
    // may rebuild its cast).
    GVGLObject* mLinkedCast() const;
    void SetLookAhead(int mode);
    void SetLinkedSpriteLoopMode(int mode);
    virtual bool GetLinkedPoint(float out[3], int atGlobalTime, int offset, int loopMode);
    void AddLinkedSpriteValues();
    void StoreValuesForLinkedSprites();

protected:
    // Points a link slot of this object (a camera's eye, a light's source,
    // a target) at another sprite: the old sprite stops and the new one
    // starts counting this object's sprite among its owners, and the next
    // drawing recomputes the linked place.
    void RetieSprite(GVSprite*& slot, GVSprite* sprite);
    // The inspector that shows this object's links and fields; null in the
    // player, which has none to update.
    ANInspectorSink* editingInspector() const;
    // The texture-unit state cache to draw with, or null.
    GVTextureUnitState* TextureUnits() const;
    // The stage view switches the polygon mode (and texturing with it).
    void EnableTexturesWithPolygonMode(unsigned mode);
    // Flat faces drawn from rectangle textures (2D text, counter): unit
    // scale over the half box, flat shading, straight-alpha blending, unit
    // 0 modulating with an identity texture matrix; units another object
    // left on are switched off, but for a rectangle picture on unit 0 (the
    // caller binds its own there before drawing). Answers the texture
    // units (null without them); the caller scales back by the half box.
    GVTextureUnitState* BeginFlatTextureFace();
    // The half box as one untextured quad.
    void DrawFlatBox(GVTextureUnitState* units) const;
    // Leaves the rectangle texture and the blending as other casts expect.
    void ResetFlatTextureFace();
    // Its blending part alone.
    void ResetFlatTextureFaceBlending();

    GVSprite* m_mLinkedSprite = nullptr;
    std::array<float, 3> mAbsoluteLinkedPoint{};

private:
    // Drops the links to and from this object when it goes away.
    struct LinkGuard {
        GVGLObject* owner;
        ~LinkGuard();
    };
    LinkGuard mLinkGuard{this};
    // --- end of placing, drawing and links ---

private:
    // What one texture slot's dictionary says, read once and applied to
    // every slot of the object that shares that dictionary (GVGLObjectDict.cpp).
    struct SlotSettings;
    void ApplySlotSettings(const SlotSettings& settings, int faceIndex, int texIndex);

    friend class GVCastRegistry;
    QString mClassName;
    int mCastKind = 0;
    int mReadingObjectVersion = 0; // 0: gCurrentObjectVersion
    // While whole face lists are read, mTexturesOn is rebuilt once at the
    // end rather than after every slot.
    int mTexturesOnBatch = 0;
    bool mTexturesOnPending = false;
    friend struct GVTexturesOnBatch;
};

// Rebuilds an object's mTexturesOn once, when the outermost batch ends,
// instead of after each slot mapped inside it.
struct GVTexturesOnBatch {
    explicit GVTexturesOnBatch(GVGLObject* object);
    ~GVTexturesOnBatch();
    GVTexturesOnBatch(const GVTexturesOnBatch&) = delete;
    GVTexturesOnBatch& operator=(const GVTexturesOnBatch&) = delete;

private:
    GVGLObject* mObject;
};
