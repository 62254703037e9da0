/*
 * Puts a camera sprite on the stage: it takes an eye, a target, a field of view and a roll from
 * the sprite's channels and loads them into OpenGL as projection and view for the sprites drawn
 * after it. Two routes share mCamera. Playing goes through CalculatePositionAtSpriteTime, which
 * fills m_mEye and m_mTarget, and then DrawCastAtSpriteTime, which uses them. Editing works on the
 * orbit form (distance and two angles), turns it back into points and writes those to the
 * channels. m_mEndEditing guards these writes, and m_mSpriteTime marks the time whose values are
 * loaded.
 */
#include "Classes/Stage/GVGLCamera.h"
#include "Classes/Stage/StageIcons.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANNotificationNames.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/AnimoraAdditions.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/CastKeyTable.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Stage/GVHandleDragGesture.h"
#include "Classes/Stage/GVStaticLights.h"
#include "Classes/Stage/SpriteIndexPaths.h"
#include "Platform/UI/InputMapping.h"
#include "Platform/PlayerFlavour.h"
#include "Classes/Objects/GVGLTexImage.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

using platform::Array;
using platform::Dict;
using platform::Value;
using spriteindexpaths::IndexOf;

namespace {

// Used for both the class registration and the key table, so the two go by one name.
const QString kCameraClassName = QStringLiteral("GVGLCamera");
const QString& kEyeIndexKey = ANKeys::eyeSpriteHierarchicalIndex;

constexpr float kPi = 3.14159265358979f;

// The unit direction from the target towards the eye of an orbit.
void orbitDirection(const GVCamera& c, float out[3])
{
    // At th 0 and ph 0 the direction is (1, 0, 0); th 90 degrees turns it to (0, 0, 1), and ph 90
    // degrees to (0, 1, 0). The result has length 1 for any angles, so callers only multiply it by
    // the distance.
    out[0] = std::cos(c.ph) * std::cos(c.th);
    out[1] = std::sin(c.ph);
    out[2] = std::cos(c.ph) * std::sin(c.th);
}

// Keeps the orbit angles in range and records in wh whether the eye has gone over a pole, where
// the picture must turn upside down to stay continuous. With wh 0 and ph moved to 100 degrees, wh
// becomes 180 and UpFromTurnOver gives the up vector (0, -1). Moving ph back to 80 degrees takes
// wh to 0 again.
void applyAngleRules(GVCamera& c)
{
    // One turn at most is taken off or added, so a ph that was in range must not be moved by more
    // than a full turn before this runs.
    if (c.ph > kPi)
        c.ph -= 2 * kPi;
    else if (c.ph < -kPi)
        c.ph += 2 * kPi;
    if (c.ph > -kPi / 2 && c.ph < kPi / 2) {
        // Back from past a pole: the turn-over gained there is given back
        // (it is exactly pi when it started at 0).
        if (c.wh >= kPi)
            c.wh -= kPi;
    } else if (c.wh < kPi) {
        c.wh += kPi;
    }
    if (c.wh > 2 * kPi)
        c.wh -= 2 * kPi;
    else if (c.wh < 0)
        c.wh += 2 * kPi;
}

// Eye = target + distance times direction. The target, di and both angles must be current; nothing
// is written to the sprite until WriteEye.
void placeEyeFromTarget(GVCamera& c)
{
    float d[3];
    orbitDirection(c, d);
    c.ex = c.tx + c.di * d[0];
    c.ey = c.ty + c.di * d[1];
    c.ez = c.tz + c.di * d[2];
}

// The inverse of placeEyeFromTarget: it uses the same direction with the sign turned, so the eye
// stays fixed and the distance is kept.
void placeTargetFromEye(GVCamera& c)
{
    float d[3];
    orbitDirection(c, d);
    c.tx = c.ex - c.di * d[0];
    c.ty = c.ey - c.di * d[1];
    c.tz = c.ez - c.di * d[2];
}

// The first of the eye's and the target's three channels.
constexpr int kEyeX = 17, kCameraTargetX = 20;

int wholePart(double v) { return gvcamera::WholePart(v); }

} // namespace

// ---- class ------------------------------------------------------------------------

void GVGLCamera::GetCastParameterFlags(GVParameterFlags& flags)
{
    // The whole array is cleared first, so only the channels named here remain set.
    // AcceptsValuesOnPos names the same set, and the two must be changed together.
    flags.fill(0);
    for (int n = 17; n <= 24; ++n)
        flags[static_cast<size_t>(n)] = 1;
    // The roll about the line of sight, in degrees; DrawCastAtSpriteTime turns it into the up
    // vector.
    flags[68] = 1;
}

void GVGLCamera::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGLCamera>(kCameraClassName);
}

GVGLCamera::~GVGLCamera()
{
    mCanDraw = false;
    // The observer's callback holds a bare pointer to this camera, so it goes before the links are
    // taken apart.
    mResizeObserver.reset();
    // Unlinked without a word to the inspector, which may be gone already
    // when the document is torn down.
    RetieSprite(m_mEyeSprite, nullptr);
    RetieSprite(m_mTargetSprite, nullptr);
}

// Sets defaults first, then lets the dictionary override them, and only then allows drawing and
// channel writes. A failed base initialisation returns with mCanDraw false, so neither
// CalculatePositionAtSpriteTime nor DrawCastAtSpriteTime does anything.
bool GVGLCamera::initWithSprite(GVSprite* sprite, Dict& castDict)
{
    castDict[QStringLiteral("mTotSurfaces")] = 0;
    mCanDraw = false;
    if (!GVGLObject::initWithSprite(sprite, castDict))
        return false;
    mCanDraw = false;
    // The counter is raised before it is read, so from 0 the first camera gets 1.
    // DrawCastAtSpriteTime reads a last played id of 0 as "no camera yet", so an id must not be 0.
    if (m_mDocObj) {
        m_mDocObj->setMCameraObjectIDCounter(m_mDocObj->mCameraObjectIDCounter() + 1);
        m_mCameraObjectID = m_mDocObj->mCameraObjectIDCounter();
    }
    m_mEndEditing = false;
    mCamera = GVCamera();
    mCamera.ux = 0;
    mCamera.uy = 1;
    mCamera.uz = 0;
    mCamera.ho = 0;
    mCamera.zo = 1;
    mCamera.fo = 45;
    mCamera.de = 1;
    mCamera.cd = 0;
    mCamera.sp = 1;
    m_mBorder = 0;
    mBorderColor = {1, 1, 1, 1};
    const QSizeF stage = stageSize();
    // Set through SetFixedParameter, not directly, so that the fractions pox, poy, pwi and phe are
    // filled along with the pixels. This precedes the key table's read: a dictionary without
    // viewport keys leaves the camera covering the stage.
    SetFixedParameter(castparam::kCameraOriginX, 0);
    SetFixedParameter(castparam::kCameraOriginY, 0);
    SetFixedParameter(castparam::kCameraWidth, static_cast<float>(stage.width()));
    SetFixedParameter(castparam::kCameraHeight, static_cast<float>(stage.height()));

    KeyTable().read(*this, castDict);
    if (m_mDocObj) {
        GVGLManager* doc = m_mDocObj;
        mResizeObserver = std::make_unique<platform::ScopedObserver>(
            ANNotificationNames::ResizeCameraWithStageSize,
            [this](const platform::Notification& n) {
                const Dict size = n.userInfo.toDict();
                ResizeCameraWithStageSize(QSizeF(platform::dictGet(size, QStringLiteral("width")).doubleValue(),
                                                 platform::dictGet(size, QStringLiteral("height")).doubleValue()));
            },
            doc);
    }
    // m_mEndEditing is still false here, so WritePoint drops the writes and these moves change
    // mCamera alone. Starting from angles of 0, the 90 degree turn puts the eye on the positive z
    // side of the target. With Shift held, the first move shifts eye and target together.
    if (platform::dictGet(castDict, QStringLiteral("newObject")).boolValue()) {
        const bool shift = m_mMainObj && (m_mMainObj->currentModifierFlags() & platform::input::ShiftKeyMask);
        CameraAddDistance(gvcamera::kPresetDistance, shift);
        CameraRotateEyeX(90, 0);
    }
    mCanDraw = true;
    m_mEndEditing = true;
    return true;
}

// Both sides are positive whatever the document says, because SetFixedParameter divides by them.
// Without a document a 640 by 480 stage is assumed.
QSizeF GVGLCamera::stageSize() const
{
    const QSizeF s = m_mDocObj ? m_mDocObj->mDocStageSize() : QSizeF(640, 480);
    return QSizeF(s.width() > 0 ? s.width() : 1, s.height() > 0 ? s.height() : 1);
}

// ---- dictionaries -----------------------------------------------------------------

namespace {

// Viewport values are whole stage pixels.
template <int Code>
void setPixels(GVGLCamera& camera, const Value& v)
{
    camera.SetFixedParameter(Code, static_cast<float>(v.intValue()));
}

QRectF rectOf(const Value& v)
{
    return AnimoraAdditions::RectFromString(v.toString());
}

} // namespace

// Ties each dictionary key to its parameter code and to the functions that get and set it. Where a
// key has both a reader and a restorer, the reader serves the loading of a document and the
// restorer an undo step.
const CastKeyTable<GVGLCamera>& GVGLCamera::KeyTable()
{
    using K = CastKey<GVGLCamera>;
    using T = CastKeyType;
    // Keys written by older versions are taken as they come: a key that
    // is there is read, whatever its value.
    constexpr CastKeyPresence present = CastKeyPresence::Present;
    // Built on the first call and shared by every camera after that, which is why the functions
    // take the camera as an argument and capture nothing.
    static const CastKeyTable<GVGLCamera> table(
        kCameraClassName,
        {K("ortho", T::Bool)
             .withCode(castparam::kCameraOrtho)
             .readWhen(present)
             .getter([](const GVGLCamera& c) { return Value(c.mCamera.ho != 0); })
             .reader([](GVGLCamera& c, const Value& v) { c.SetOrtho(v.boolValue()); }),
         K("depth", T::Bool)
             .withDefault(1)
             .withCode(castparam::kCameraDepth)
             .readWhen(present)
             .getter([](const GVGLCamera& c) { return Value(c.mCamera.de != 0); })
             .reader([](GVGLCamera& c, const Value& v) { c.SetDepth(v.boolValue()); }),
         K("clearDepthBuffer", T::Bool)
             .withCode(castparam::kCameraClearDepthBuffer)
             .readWhen(present)
             .getter([](const GVGLCamera& c) { return Value(c.mCamera.cd != 0); })
             .reader([](GVGLCamera& c, const Value& v) { c.SetClearDepthBuffer(v.boolValue()); }),
         // The viewport in whole stage pixels (a new camera covers the
         // stage); the inspector offers any value.
         K("originX", T::Int)
             .withCode(castparam::kCameraOriginX)
             .readWhen(present)
             .getter([](const GVGLCamera& c) { return Value(c.mCamera.ox); })
             .reader(&setPixels<castparam::kCameraOriginX>)
             .restorer(&setPixels<castparam::kCameraOriginX>),
         K("originY", T::Int)
             .withCode(castparam::kCameraOriginY)
             .readWhen(present)
             .getter([](const GVGLCamera& c) { return Value(c.mCamera.oy); })
             .reader(&setPixels<castparam::kCameraOriginY>)
             .restorer(&setPixels<castparam::kCameraOriginY>),
         K("width", T::Int)
             .withCode(castparam::kCameraWidth)
             .readWhen(present)
             .getter([](const GVGLCamera& c) { return Value(c.mCamera.wi); })
             .reader(&setPixels<castparam::kCameraWidth>)
             .restorer(&setPixels<castparam::kCameraWidth>),
         K("height", T::Int)
             .withCode(castparam::kCameraHeight)
             .readWhen(present)
             .getter([](const GVGLCamera& c) { return Value(c.mCamera.he); })
             .reader(&setPixels<castparam::kCameraHeight>)
             .restorer(&setPixels<castparam::kCameraHeight>),
         // Stored as given; the limits are the inspector's.
         K("border", T::Real)
             .withCode(castparam::kCameraBorder)
             .withLimits(-128, 128)
             .readWhen(present)
             .getter([](const GVGLCamera& c) { return Value(static_cast<double>(c.m_mBorder)); })
             .reader([](GVGLCamera& c, const Value& v) { c.SetFixedParameter(castparam::kCameraBorder, v.floatValue()); }),
         // The four components in the rectangle form of the strings.
         K("borderColorStr", T::String)
             .withCode(castparam::kCameraBorderColor)
             .readWhen(present)
             .getter([](const GVGLCamera& c) { return Value(AnimoraAdditions::StringFromFloat4(c.mBorderColor.data())); })
             .reader([](GVGLCamera& c, const Value& v) {
                 // The rectangle only carries four numbers: x, y, width and height are red, green,
                 // blue and alpha.
                 const QRectF r = rectOf(v);
                 c.mBorderColor = {static_cast<float>(r.x()), static_cast<float>(r.y()), static_cast<float>(r.width()),
                                   static_cast<float>(r.height())};
             }),
         // Links: a document keeps the index until the tree is built; an
         // undo step links at once.
         K("eyeSpriteHierarchicalIndex", T::SpriteIndex)
             .withCode(castparam::kCameraEyeLink)
             .getter([](const GVGLCamera& c) {
                 // An unlinked eye yields an empty value. Given back to ApplyLinkKey, that is not
                 // an array, so it clears the stored index.
                 return c.m_mEyeSprite ? Value(IndexOf(c.m_mEyeSprite, c.m_mSprite)) : Value();
             })
             .reader([](GVGLCamera& c, const Value& v) { c.mEyeSpriteHierarchicalIndex = v; })
             .restorer([](GVGLCamera& c, const Value& v) { c.ApplyLinkKey(kEyeIndexKey, v, true); }),
         K("targetSpriteHierarchicalIndex", T::SpriteIndex)
             .withCode(castparam::kCameraTargetLink)
             .getter([](const GVGLCamera& c) {
                 return c.m_mTargetSprite ? Value(IndexOf(c.m_mTargetSprite, c.m_mSprite)) : Value();
             })
             .reader([](GVGLCamera& c, const Value& v) { c.mTargetSpriteHierarchicalIndex = v; })
             .restorer([](GVGLCamera& c, const Value& v) {
                 c.ApplyLinkKey(ANKeys::targetSpriteHierarchicalIndex, v, false);
             }),
         // The distance to the target moves the camera's sprite: undone
         // with the whole sprite.
         K::Code(castparam::kCameraDistance).undoneWithWholeSprite(),
         // The fade channel in percent.
         K::Code(24).withLimits(0, 100)});
    return table;
}



// Stores the index and links at once, for undo, when the sprite tree already exists. Both are
// needed: LinkMeToSprites resolves the stored index again, and a stale one there would bring the
// old link back.
void GVGLCamera::ApplyLinkKey(const QString& key, const Value& value, bool eye)
{
    Value& stored = eye ? mEyeSpriteHierarchicalIndex : mTargetSpriteHierarchicalIndex;
    stored = value.isArray() ? value : Value();
    GVSprite* sprite = spriteindexpaths::LinkableAt(value, m_mSprite, "GVGLCamera");
    (void)key;
    if (eye)
        LinkEyeToSprite(sprite);
    else
        LinkTargetToSprite(sprite);
}


// ---- parameters -------------------------------------------------------------------

bool GVGLCamera::AcceptsValuesOnPos(int code) const
{
    return (code >= 17 && code <= 24) || code == 68;
}

float GVGLCamera::GetFixedParameter(int code) const
{
    switch (code) {
    case castparam::kCameraDistance:
        // Asking for the distance is not a plain read: it reloads mCamera from the channels at the
        // play head, hence the cast.
        return const_cast<GVGLCamera*>(this)->CameraGetCalculatedDistance();
    case castparam::kCameraOriginX: return static_cast<float>(mCamera.ox);
    case castparam::kCameraOriginY: return static_cast<float>(mCamera.oy);
    case castparam::kCameraWidth: return static_cast<float>(mCamera.wi);
    case castparam::kCameraHeight: return static_cast<float>(mCamera.he);
    case castparam::kCameraBorder: return m_mBorder;
    default: return GVGLObject::GetFixedParameter(code);
    }
}

// A viewport value is kept twice, as whole pixels and as a fraction of the stage. An origin of 160
// on a stage 640 wide gives pox 0.25, and GetViewPort, drawing and stage resizes all work from
// that fraction. Setting the pixels without the fraction would leave the drawn viewport where it
// was.
void GVGLCamera::SetFixedParameter(int code, float to)
{
    const QSizeF stage = stageSize();
    switch (code) {
    case castparam::kCameraDistance:
        // Ignored during initialisation and while WritePoint is running, so a channel write that
        // leads back here cannot move the eye a second time.
        if (m_mEndEditing)
            CameraSetDistance(to);
        return;
    case castparam::kCameraOriginX:
        mCamera.ox = wholePart(to);
        pox = static_cast<float>(mCamera.ox / stage.width());
        return;
    case castparam::kCameraOriginY:
        mCamera.oy = wholePart(to);
        poy = static_cast<float>(mCamera.oy / stage.height());
        return;
    case castparam::kCameraWidth:
        mCamera.wi = wholePart(to);
        pwi = static_cast<float>(mCamera.wi / stage.width());
        return;
    case castparam::kCameraHeight:
        mCamera.he = wholePart(to);
        phe = static_cast<float>(mCamera.he / stage.height());
        return;
    case castparam::kCameraBorder:
        m_mBorder = to;
        return;
    default:
        GVGLObject::SetFixedParameter(code, to);
    }
}

void GVGLCamera::SetBorderColor(const QColor& color)
{
    // Converted first so that a colour given in another model, such as HSV, is stored as red,
    // green, blue and alpha.
    const QColor rgb = color.toRgb();
    mBorderColor = {static_cast<float>(rgb.redF()), static_cast<float>(rgb.greenF()), static_cast<float>(rgb.blueF()),
                    static_cast<float>(rgb.alphaF())};
}

QColor GVGLCamera::GetBorderColor() const
{
    return QColor::fromRgbF(mBorderColor[0], mBorderColor[1], mBorderColor[2], mBorderColor[3]);
}

// ---- values at the play head ------------------------------------------------------

bool GVGLCamera::FillValuesAtPlayHead()
{
    // Loads the eye and target keyed at the play head into mCamera, without the offsets of linked
    // sprites. It returns false, with mCamera untouched, when the play head lies outside the
    // sprite.
    if (!m_mSprite || !m_mParams || !m_mTimeParameters)
        return false;
    const int playHead = m_mDocObj && m_mDocObj->mAnimationObj() ? m_mDocObj->mAnimationObj()->mPlayBackTime() : 0;
    // Channel times count from the sprite's start: with a start of 100 and the play head at 130, t
    // is 30. The end itself, t equal to the duration, still counts as inside.
    const int t = playHead - wholePart(m_mSprite->start());
    if (t < 0 || t > m_mSprite->duration())
        return false;
    m_mParams->UpdateFrameValues(t);
    // The next draw must fill the values of its own time again.
    m_mSpriteTime = -1;
    const float* p = m_mTimeParameters;
    mCamera.ex = p[17];
    mCamera.ey = p[18];
    mCamera.ez = p[19];
    mCamera.tx = p[20];
    mCamera.ty = p[21];
    mCamera.tz = p[22];
    return true;
}

// Rebuilds the orbit form from the keyed points so that the next move starts from what the
// timeline holds. An eye at (3, 4, 0) from the target gives a distance of 5, th 0 and ph about 53
// degrees. The up vector comes from the roll channel here, whereas the moves take it from wh.
bool GVGLCamera::CameraUpdateValues()
{
    if (!FillValuesAtPlayHead())
        return false;
    GVCamera& c = mCamera;
    const float dx = c.ex - c.tx, dy = c.ey - c.ty, dz = c.ez - c.tz;
    c.di = std::sqrt(dx * dx + dy * dy + dz * dz);
    c.th = std::atan2(dz, dx);
    // The second argument is never negative, so ph comes out between -90 and 90 degrees. An eye
    // that had gone over a pole is therefore described by another pair of angles after this, and
    // wh is left as it was.
    c.ph = std::atan2(dy, std::sqrt(dx * dx + dz * dz));
    const float roll = m_mTimeParameters[68] * gvcamera::kDegreesToRadians;
    c.ux = std::sin(roll);
    c.uy = std::cos(roll);
    c.fo = m_mTimeParameters[23];
    return true;
}

// In an orthographic camera the zoom stands in for the distance. Otherwise the orbit form is
// refreshed as in CameraUpdateValues, but the up vector is taken from wh and the field of view is
// left alone. Outside the sprite's time the answer is 0.
float GVGLCamera::CameraGetCalculatedDistance()
{
    if (mCamera.ho)
        return mCamera.zo;
    if (!FillValuesAtPlayHead())
        return 0;
    GVCamera& c = mCamera;
    const float dx = c.ex - c.tx, dy = c.ey - c.ty, dz = c.ez - c.tz;
    c.di = std::sqrt(dx * dx + dy * dy + dz * dz);
    c.th = std::atan2(dz, dx);
    c.ph = std::atan2(dy, std::sqrt(dx * dx + dz * dz));
    UpFromTurnOver();
    return c.di;
}

// wh is measured from upright: 0 gives (0, 1) and half a turn gives (0, -1).
void GVGLCamera::UpFromTurnOver()
{
    mCamera.ux = std::sin(mCamera.wh);
    mCamera.uy = std::cos(mCamera.wh);
}

void GVGLCamera::WriteEye()
{
    WritePoint(17, mCamera.ex, mCamera.ey, mCamera.ez);
}

void GVGLCamera::WriteTarget()
{
    WritePoint(20, mCamera.tx, mCamera.ty, mCamera.tz);
}

// Writes three neighbouring channels, x first. m_mEndEditing is false in between, so anything the
// sprite sets off that comes back to a write of this camera returns at once. It also means that
// nothing is written before initWithSprite is done.
void GVGLCamera::WritePoint(int firstParameter, float x, float y, float z)
{
    if (!m_mEndEditing || !m_mSprite)
        return;
    m_mEndEditing = false;
    m_mSprite->SetTimeParameter(firstParameter, x);
    m_mSprite->SetTimeParameter(firstParameter + 1, y);
    m_mSprite->SetTimeParameter(firstParameter + 2, z);
    m_mEndEditing = true;
}

// ---- moves ------------------------------------------------------------------------

void GVGLCamera::CameraRotateEyeX(float dx, float dy)
{
    RotateAround(true, dx, dy);
}

void GVGLCamera::CameraRotateTargetX(float dx, float dy)
{
    RotateAround(false, dx, dy);
}

// Turns one point about the other at a constant distance. With th 0, a dx of 90 moves the eye from
// the positive x side of the target to its positive z side. The order matters: the angles are
// brought into range first because that may change wh, from which the up vector is made. Only the
// point that moved is written.
void GVGLCamera::RotateAround(bool eye, float dx, float dy)
{
    // The eye orbits the target; the target turns the other way about the
    // eye.
    const float sign = eye ? 1.0f : -1.0f;
    mCamera.th += sign * dx * gvcamera::kDegreesToRadians;
    mCamera.ph += sign * dy * gvcamera::kDegreesToRadians;
    applyAngleRules(mCamera);
    if (eye)
        placeEyeFromTarget(mCamera);
    else
        placeTargetFromEye(mCamera);
    UpFromTurnOver();
    if (eye)
        WriteEye();
    else
        WriteTarget();
}

// Sets the roll outright, it does not add to it. mCamera keeps its old up vector until
// CameraUpdateValues or the next draw reads the channel.
void GVGLCamera::CameraRotateEyeZ(float degrees)
{
    if (!m_mEndEditing || !m_mSprite)
        return;
    m_mEndEditing = false;
    m_mSprite->SetTimeParameter(68, degrees);
    m_mEndEditing = true;
}

// Pans eye and target together in the picture plane. dx and dy are pixels of a view viewHeight
// high, and dz has no effect.
void GVGLCamera::CameraTranslateX(float dx, float dy, float dz, double viewHeight)
{
    (void)dz;
    GVCamera& c = mCamera;
    const float D = c.ho ? c.zo * gvcamera::kPresetDistance : c.di;
    if (D != 0) {
        const double h = viewHeight >= 1.0 ? viewHeight : 1.0;
        // The distance at which one unit covers one pixel. For a view 480 high and a 45 degree
        // field it is 480 / (2 * 0.4142), about 579, so with the target 579 away a 10 pixel drag
        // moves it 10 units, and at twice the distance 20. With D equal to 0 the pixels are used
        // as units unchanged.
        const double s = h / (2.0 * std::tan(c.fo * 0.5 * gvcamera::kDegreesToRadians));
        if (s != 0.0 && std::isfinite(s)) {
            dx = static_cast<float>(dx / s * D);
            dy = static_cast<float>(dy / s * D);
        }
    }
    // Splits the move into a part along the picture's width and a part along its height, which the
    // next lines turn by the up vector left from the last update. Seen from the positive z side
    // (th 90 degrees, ph 0, up (0, 1)), dx goes straight to x and dy to y.
    const double a = dx * std::sin(c.th) - dy * std::sin(c.ph) * std::cos(c.th);
    const double b = dy * std::cos(c.ph);
    c.tx = static_cast<float>(c.tx + b * c.ux + a * c.uy);
    c.ty = static_cast<float>(c.ty + b * c.uy - a * c.ux);
    c.tz = static_cast<float>(c.tz - dx * std::cos(c.th) - dy * std::sin(c.ph) * std::sin(c.th));
    // Only the target was moved above. The eye is put back at the same distance and angles, so the
    // direction of view does not change.
    placeEyeFromTarget(c);
    UpFromTurnOver();
    WriteEye();
    WriteTarget();
}

// Dollies the camera. A positive d moves the eye away from the target, or lowers the zoom of an
// orthographic camera: d 100 multiplies it by 0.9. The zoom is kept in mCamera alone and no
// channel is written.
void GVGLCamera::CameraAddDistance(float d, bool moveTarget)
{
    GVCamera& c = mCamera;
    if (c.ho) {
        c.zo = c.zo * (1.0f - d / 1000.0f);
        // A zoom of 0 could never be dollied back.
        if (!(c.zo >= gvcamera::kMinZoom))
            c.zo = gvcamera::kMinZoom;
        return;
    }
    // Makes the step proportional to the distance: at twice the preset distance the same d moves
    // twice as far. At a distance of 0 the scaling would hold the eye there for good, so d is
    // taken as it is.
    if (c.di != 0)
        d = d / gvcamera::kPresetDistance * c.di;
    // Both points shift by the same amount along the line of sight, so di and the angles stay
    // valid.
    if (moveTarget) {
        float dir[3];
        orbitDirection(c, dir);
        c.ex += d * dir[0];
        c.ey += d * dir[1];
        c.ez += d * dir[2];
        c.tx += d * dir[0];
        c.ty += d * dir[1];
        c.tz += d * dir[2];
        WriteTarget();
        WriteEye();
        return;
    }
    c.di += d;
    // A step past the target stops just in front of it. At 0 or below, the eye would sit on the
    // target or change sides.
    if (c.di <= 0)
        c.di = gvcamera::kMinDistance;
    placeEyeFromTarget(c);
    UpFromTurnOver();
    WriteEye();
}

// The limit comes first and is written to let NaN fail it too. For an orthographic camera the
// value is then stored as the zoom.
void GVGLCamera::CameraSetDistance(float d)
{
    if (!(d > 0))
        d = gvcamera::kMinDistance;
    if (mCamera.ho) {
        mCamera.zo = d;
        return;
    }
    mCamera.di = d;
    placeEyeFromTarget(mCamera);
    UpFromTurnOver();
    // The eye is written before the channels are read back. In the other order CameraUpdateValues
    // would replace the new distance with the old keyed one.
    if (m_mEndEditing) {
        WriteEye();
        CameraUpdateValues();
    }
}

// ---- viewport ---------------------------------------------------------------------

void GVGLCamera::GetViewPort(int viewWidth, int viewHeight, int* ox, int* oy, int* wi, int* he) const
{
    // Scales the stored fractions to the given view: with pwi 0.5, a view 800 wide gives 400. An
    // output passed as null is skipped.
    if (ox)
        *ox = wholePart(viewWidth * pox);
    if (oy)
        *oy = wholePart(viewHeight * poy);
    if (wi)
        *wi = wholePart(viewWidth * pwi);
    if (he)
        *he = wholePart(viewHeight * phe);
}

void GVGLCamera::GetViewPort(int out[4]) const
{
    out[0] = mCamera.ox;
    out[1] = mCamera.oy;
    out[2] = mCamera.wi;
    out[3] = mCamera.he;
}

// Tests a 1 by 1 square at the point, so the pixel has to fit in whole: in a viewport from 0 to
// 640, x 639 is inside and 639.5 is not.
bool GVGLCamera::IsMouseWithinViewPort(const QPointF& point) const
{
    return QRectF(mCamera.ox, mCamera.oy, mCamera.wi, mCamera.he).contains(QRectF(point, QSizeF(1, 1)));
}

// Recomputes the pixels from the fractions: pox 0.25 on a stage 1280 wide gives 320. The fractions
// stay untouched, so repeated resizes do not pile up rounding errors. A size that is zero,
// negative or NaN is ignored.
void GVGLCamera::ResizeCameraWithStageSize(const QSizeF& size)
{
    if (!(size.width() > 0) || !(size.height() > 0))
        return;
    mCamera.ox = wholePart(pox * size.width());
    mCamera.oy = wholePart(poy * size.height());
    mCamera.wi = wholePart(pwi * size.width());
    mCamera.he = wholePart(phe * size.height());
    if (m_mSprite && m_mSprite == gSpritesSelectedSprite)
        if (ANInspectorSink* inspector = editingInspector())
            inspector->SetCameraViewport(QRectF(mCamera.ox, mCamera.oy, mCamera.wi, mCamera.he));
}

// ---- placing and drawing ----------------------------------------------------------

void GVGLCamera::CalculatePositionAtSpriteTime(int time)
{
    // A camera reached again through its own links keeps its values.
    if (time == m_mSpriteTime || FollowingLinksNow() || !mCanDraw || !m_mParams || !m_mTimeParameters)
        return;
    // Set before the links are followed, so a second call for the same time returns at once. Code
    // that changes links or channels resets it to -1 to force a new computation.
    m_mSpriteTime = time;
    m_mParams->UpdateFrameValues(time);
    const float* p = m_mTimeParameters;
    m_mEye = {p[17], p[18], p[19]};
    m_mTarget = {p[20], p[21], p[22]};
    if ((m_mEyeSprite || m_mTargetSprite) && m_mSprite) {
        // Links are followed in document time, so the sprite's start is added back to its local
        // time.
        const int g = wholePart(m_mSprite->start()) + time;
        // When eye and target follow the same sprite, the target asks for it one frame later. At
        // frame 30 the eye uses 30 and the target 31; with equal times both would follow the very
        // same position.
        AddHandleLinks({{m_mEyeSprite, g, m_mEye.data()},
                        {m_mTargetSprite, m_mTargetSprite == m_mEyeSprite ? g + 1 : g, m_mTarget.data()}},
                       wholePart(p[75]), mAbsoluteLinkedPoint.data());
    }
    // Its eye is where the camera is, in the scene's frame whatever folder
    // holds it (the camera sets its view from the identity): what sprites
    // following it take, in every view and before it is drawn.
    mAbsolutePoint = m_mEye;
    mCamera.fo = p[23];
}

// Replaces the projection and view for the sprites that follow. CalculatePositionAtSpriteTime must
// have run for this time, since m_mEye, m_mTarget and the channel values are taken as they stand.
// A fade of 0 or less returns false and leaves the previous camera in force.
bool GVGLCamera::DrawCastAtSpriteTime(int time)
{
    if (!mCanDraw || !m_mTimeParameters || m_mTimeParameters[24] <= 0)
        return false;
    GVGLView* view = m_mDocObj ? GVGLView::from(m_mDocObj->mDrawingGLView()) : nullptr;
    const int W = view ? view->mViewportWidth() : 0;
    const int H = view ? view->mViewportHeight() : 0;
    nOriginX = W * pox;
    nOriginY = H * poy;
    nWidth = wholePart(W * pwi);
    nHeight = wholePart(H * phe);
    // In a view that looks through another camera only the script runs, and the matrices stay as
    // they are.
    if (!view || view->mCurrCamIdx() != kViewSprites) {
        if (mCastScript)
            mCastScript->PlaceObjectAtSpriteTime(time, drawPass());
        return true;
    }
    // Drops the level the sprite tree pushed around this sprite, so that the camera's matrices are
    // loaded into the level beneath. The two pushes further down restore the depth; a return
    // between the two places would unbalance the tree's pops.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    if (GVGLView* working = m_mDocObj ? GVGLView::from(m_mDocObj->mWorkingGLView()) : nullptr)
        working->setMCurrEmptyCamIdx(kViewSprites);
    view->setMCurrCameraPtr(&mCamera);
    const int vx = view->mViewportOriginX() + wholePart(nOriginX);
    const int vy = view->mViewportOriginY() + wholePart(nOriginY);
    glViewport(vx, vy, nWidth, nHeight);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // OpenGL multiplies on the right, so the tile and pick adjustments must come after the
    // identity and before the projection. Placed later, they would act on the scene and not on the
    // picture.
    if (drawPass().exporting() && view->mTileForExport())
        view->ApplyTileViewport();
    double aspect = gvcamera::RatioAtLeastOne(nWidth, nHeight);
    if (drawPass().picking()) {
        GLint v[4];
        glGetIntegerv(GL_VIEWPORT, v);
        // A pick rectangle selects an area. Without one, the pick is a 5 by 5 pixel square around
        // the pick point.
        if (const QRectF& rect = view->pickRect(); !rect.isEmpty())
            gluPickMatrix(rect.center().x(), rect.center().y(), rect.width(), rect.height(), v);
        else
            gluPickMatrix(gPickPoint.x(), gPickPoint.y(), 5.0, 5.0, v);
        aspect = gvcamera::RatioAtLeastOne(v[2], v[3]);
    }
    if (mCamera.ho) {
        // A zoom driven to 0 by a dolly would make the box infinite.
        const double zo = std::max(mCamera.zo, gvcamera::kMinZoom);
        // Half the box's width, W / k, works out as the viewport's width over 2 * zo * zo. With W
        // and wi both 640 and a zoom of 1, k is 2 and the box spans -320 to 320, one unit per
        // pixel; a zoom of 2 gives -80 to 80, four times as large.
        const double s = 2.0 * zo * zo * W / (mCamera.wi > 0 ? mCamera.wi : 1);
        const double k = s != 0.0 ? s : 1.0;
        glOrtho(-W / k, W / k, -H / k, H / k, gvcamera::kNear, gvcamera::kFar);
    } else {
        gluPerspective(mCamera.fo, aspect, gvcamera::kNear, gvcamera::kFar);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The roll channel decides the up vector when drawing and overwrites what the moves left: 0
    // degrees gives (0, 1), 90 degrees (1, 0).
    const float roll = m_mTimeParameters[68] * gvcamera::kDegreesToRadians;
    mCamera.ux = std::sin(roll);
    mCamera.uy = std::cos(roll);
    mCamera.uz = 0;
    mCamera.ex = m_mEye[0];
    mCamera.ey = m_mEye[1];
    mCamera.ez = m_mEye[2];
    mCamera.tx = m_mTarget[0];
    mCamera.ty = m_mTarget[1];
    mCamera.tz = m_mTarget[2];
    gluLookAt(mCamera.ex, mCamera.ey, mCamera.ez, mCamera.tx, mCamera.ty, mCamera.tz, mCamera.ux, mCamera.uy, 0);

    // The grid belongs to the first camera played, so it is drawn while no id has been recorded
    // yet. It is left out of picking.
    if (m_mDocObj->mCameraObjectLastPlayed() == 0 && !drawPass().picking())
        view->DrawGrid();
    // OpenGL transforms a light's position by the modelview matrix current when it is set, so the
    // lights must follow gluLookAt to stay fixed in the scene.
    if (view->mStaticLightsObj())
        view->mStaticLightsObj()->DisplayLights();
    // glClear takes no notice of the viewport: the depth of the whole buffer goes, and what is
    // drawn from here on covers everything before it.
    if (mCamera.cd)
        glClear(GL_DEPTH_BUFFER_BIT);
    // Must come before CalculateABSMatrix, which uses the inverse of the view stored here.
    drawPass().viewMatrix.StoreViewMatrix();
    m_mDocObj->setMCameraObjectLastPlayed(m_mCameraObjectID);
    if (m_mSprite && m_mSprite->mOwners())
        CalculateABSMatrix();
    // The sprite tree pops these after this sprite: the camera's
    // projection and view stay for the sprites after it.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (m_mBorder != 0 && !drawPass().picking())
        DrawBorder();
    if (mCastScript)
        mCastScript->PlaceObjectAtSpriteTime(time, drawPass());
    return true;
}

// Draws four bars around the viewport, or just inside it when the border is negative. It needs
// nOriginX, nOriginY, nWidth and nHeight from the current draw, and it puts the matrices and the
// viewport back for the sprites that follow.
void GVGLCamera::DrawBorder()
{
    GVGLView* view = m_mDocObj ? GVGLView::from(m_mDocObj->mDrawingGLView()) : nullptr;
    if (!view)
        return;
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    const float b = std::max(m_mBorder, 0.0f);
    const int vx = view->mViewportOriginX() + wholePart(nOriginX);
    const int vy = view->mViewportOriginY() + wholePart(nOriginY);
    const int bi = wholePart(b);
    // Viewport and box grow by the same border, so one unit stays one pixel: a width of 640 with a
    // border of 10 gives 660 for both. A negative border leaves them at the camera's own size,
    // since its bars lie inside.
    glViewport(vx - bi, vy - bi, nWidth + 2 * bi, nHeight + 2 * bi);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(nOriginX - b, nOriginX + nWidth + b, nOriginY - b, nOriginY + nHeight + b, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glColor4fv(mBorderColor.data());
    const float B = m_mBorder;
    const float x0 = nOriginX, y0 = nOriginY, w = static_cast<float>(nWidth), h = static_cast<float>(nHeight);
    // Both windings face the viewer: clockwise outside, counter-clockwise
    // inside.
    glFrontFace(B >= 0 ? GL_CW : GL_CCW);
    auto quad = [](float xa, float ya, float xb, float yb) {
        glVertex2f(xa, ya);
        glVertex2f(xa, yb);
        glVertex2f(xb, yb);
        glVertex2f(xb, ya);
    };
    // The bars do not overlap, so a translucent colour is blended once everywhere. With a positive
    // border the lower and upper bars take the corners; with a negative one the side bars do.
    glBegin(GL_QUADS);
    quad(x0 - B, y0, x0, y0 + h);
    quad(x0 + w, y0, x0 + w + B, y0 + h);
    quad(x0 - B, y0 - B, x0 + w + B, y0);
    quad(x0 - B, y0 + h, x0 + w + B, y0 + h + B);
    glEnd();
    glFrontFace(GL_CCW);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Lighting is switched on whatever its state was before, so the border must be drawn at a
    // point where the scene expects it on.
    glEnable(GL_LIGHTING);
    EnableTexturesWithPolygonMode(drawPass().polygonMode);
    glViewport(vx, vy, nWidth, nHeight);
}

void GVGLCamera::CalculateABSMatrix()
{
    glGetDoublev(GL_MODELVIEW_MATRIX, mCurrModelMatrix.data());
    // Takes the view out of the current modelview matrix, which leaves the placement in the scene.
    MultiplyMatrix4x4(mObjectMatrix.data(), drawPass().viewMatrix.GetInverseViewMatrix(), mCurrModelMatrix.data());
    double eye[4] = {m_mEye[0], m_mEye[1], m_mEye[2], 1};
    double out[3];
    // The matrix is stored by columns, so elements 12 to 14 are the translation, added once
    // because the eye's fourth component is 1. The identity returns the eye unchanged.
    for (int r = 0; r < 3; ++r)
        out[r] = mObjectMatrix[r] * eye[0] + mObjectMatrix[4 + r] * eye[1] + mObjectMatrix[8 + r] * eye[2] +
                 mObjectMatrix[12 + r];
    mAbsolutePoint = {static_cast<float>(out[0]), static_cast<float>(out[1]), static_cast<float>(out[2])};
}

// Builds three axes at right angles from the line of sight and stores them as columns: Y, X, then
// the direction from target to eye. The result lives in a member, so the pointer stays good as
// long as the camera does, but the next call overwrites what it shows.
const double* GVGLCamera::GetRotationMatrix() const
{
    double d[3] = {m_mEye[0] - m_mTarget[0], m_mEye[1] - m_mTarget[1], m_mEye[2] - m_mTarget[2]};
    double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Avoids a division by zero when eye and target coincide. The axes then stay zero, as
    // normalise leaves a zero vector alone.
    if (len == 0)
        len = 1;
    for (double& v : d)
        v /= len;
    // A helper that must not be parallel to d, or the cross product would vanish. Shifting along z
    // does this except when d itself lies on the z axis, where y is used. For d (0, 0, 1) the
    // helper is (0, -5, 1), which gives X (1, 0, 0) and Y (0, -1, 0).
    double u[3] = {d[0], d[1], d[2]};
    if (d[0] == 0 && d[1] == 0)
        u[1] -= 5;
    else
        u[2] -= 5;
    auto cross = [](const double a[3], const double b[3], double o[3]) {
        o[0] = a[1] * b[2] - a[2] * b[1];
        o[1] = a[2] * b[0] - a[0] * b[2];
        o[2] = a[0] * b[1] - a[1] * b[0];
    };
    auto normalise = [](double v[3]) {
        const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (l > 0)
            for (int i = 0; i < 3; ++i)
                v[i] /= l;
    };
    double X[3], Y[3];
    cross(d, u, X);
    normalise(X);
    cross(X, d, Y);
    normalise(Y);
    Matrix4& m = const_cast<Matrix4&>(mCameraRotationMatrix);
    m = {Y[0], Y[1], Y[2], 0, X[0], X[1], X[2], 0, d[0], d[1], d[2], 0, 0, 0, 0, 1};
    return m.data();
}

// ---- links ------------------------------------------------------------------------

void GVGLCamera::LinkEyeToSprite(GVSprite* sprite)
{
    // The link is changed first and the inspector told afterwards, if one is editing this camera.
    // A null sprite removes the link.
    RetieSprite(m_mEyeSprite, sprite);
    if (ANInspectorSink* inspector = editingInspector())
        inspector->SetCameraSpriteLinkOutlets(sprite, castparam::kCameraEyeLink);
}

void GVGLCamera::LinkTargetToSprite(GVSprite* sprite)
{
    RetieSprite(m_mTargetSprite, sprite);
    if (ANInspectorSink* inspector = editingInspector())
        inspector->SetCameraSpriteLinkOutlets(sprite, castparam::kCameraTargetLink);
}

void GVGLCamera::LinkHandleToSprite(Handle handle, GVSprite* sprite)
{
    if (handle == Handle::Eye)
        LinkEyeToSprite(sprite);
    else
        LinkTargetToSprite(sprite);
}

QString GVGLCamera::GetEyeLinkedSpriteName() const
{
    return m_mEyeSprite ? m_mEyeSprite->name() : QString();
}

QString GVGLCamera::GetTargetLinkedSpriteName() const
{
    return m_mTargetSprite ? m_mTargetSprite->name() : QString();
}

// Drops the links that point to the given sprite. When it is the camera's own sprite, both links
// go.
void GVGLCamera::RemoveAllLinksToMe(GVSprite* sprite)
{
    GVGLObject::RemoveAllLinksToMe(sprite);
    const bool all = sprite && sprite == m_mSprite;
    if (m_mEyeSprite && (all || m_mEyeSprite == sprite))
        LinkEyeToSprite(nullptr);
    if (m_mTargetSprite && (all || m_mTargetSprite == sprite))
        LinkTargetToSprite(nullptr);
    // The loaded eye and target may still hold the removed sprite's offset, so the next call must
    // compute them again.
    m_mSpriteTime = -1;
}

// Turns the indexes kept by the readers into links. It needs the complete sprite tree, because a
// linked sprite may come after the camera in the document.
void GVGLCamera::LinkMeToSprites()
{
    GVGLObject::LinkMeToSprites();
    LinkEyeToSprite(spriteindexpaths::LinkableAt(mEyeSpriteHierarchicalIndex, m_mSprite, "GVGLCamera"));
    LinkTargetToSprite(spriteindexpaths::LinkableAt(mTargetSpriteHierarchicalIndex, m_mSprite, "GVGLCamera"));
}

// ---- stage icons ------------------------------------------------------------------

void GVGLCamera::DrawIcons(GVGLView* view)
{
    // Drawn by the view in its frame, after the sprite tree.
    const PassScope drawingIn(*this, view ? view->framePass() : nullptr);
    GVGLView* drawing = m_mDocObj ? GVGLView::from(m_mDocObj->mDrawingGLView()) : nullptr;
    if (platform::isPlayer() || !drawing || drawing->mCurrCamIdx() == kViewSprites || !m_mSprite)
        return;
    ANAnimation* clock = m_mDocObj->mAnimationObj();
    const int playHead = clock ? clock->mPlayBackTime() : 0;
    // The icons show only while the play head is within the sprite, both ends included. Leaving
    // here keeps m_mIconsDrawn as it was, which the click tests rely on.
    if (playHead < m_mSprite->start() || playHead > m_mSprite->start() + m_mSprite->duration())
        return;
    // The scene's matrices: the icons are placed with them and the drags
    // compute their moves with them.
    GetMatrices();
    // The screen positions are kept in members, since HandleIconRect needs them after drawing.
    Point3D(m_mEye.data(), mEyeScreenCoords);
    Point3D(m_mTarget.data(), mTarScreenCoords);
    m_mIconsDrawn = true;
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glLineWidth(1.0f);
    glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
    // The line of sight is drawn with the depth test on, so the scene can hide parts of it; the
    // icons after it are drawn with the test off and stay visible.
    glBegin(GL_LINES);
    glVertex3fv(m_mEye.data());
    glVertex3fv(m_mTarget.data());
    glEnd();

    glDisable(GL_DEPTH_TEST);
    const bool stopped = !clock || !clock->mAnimationOn();
    // While stopped, a handle keyed at the play head on all three of its
    // channels shows the keyframe marker.
    const GVGLTexImage* eyeIcon = m_mDocObj->mCameraStageIcon(0);
    const GVGLTexImage* targetIcon = m_mDocObj->mCameraStageIcon(1);
    const GVGLTexImage* marker = m_mDocObj->mCameraStageIcon(2);
    const ANInspectorSink* inspector = stopped ? m_mDocObj->mInspectorObj() : nullptr;
    const auto keyed = [inspector](int first) { return stageicons::KeyedNow(inspector, first); };
    stageicons::DrawHandleIcons(*drawing,
                                {{eyeIcon, mEyeScreenCoords, keyed(kEyeX) ? marker : nullptr,
                                  stageicons::MarkerOffset(eyeIcon)},
                                 {targetIcon, mTarScreenCoords, keyed(kCameraTargetX) ? marker : nullptr,
                                  stageicons::MarkerOffset(targetIcon)}},
                                stopped);
    EnableTexturesWithPolygonMode(drawPass().polygonMode);
    glEnable(GL_LIGHTING);
}

// Handle 0 is the eye, any other value the target. Until the icons have been drawn the rectangle
// is empty and contains no point, so a click on it misses.
QRectF GVGLCamera::HandleIconRect(int handle) const
{
    if (!m_mIconsDrawn)
        return QRectF();
    return stageicons::IconRectAt(m_mDocObj ? m_mDocObj->mCameraStageIcon(handle == 0 ? 0 : 1) : nullptr,
                                  handle == 0 ? mEyeScreenCoords : mTarScreenCoords);
}

// Redraws the view before testing, so that the icon's position matches the current matrices. The
// flag is cleared first: if DrawIcons leaves early in this redraw, it stays false and an icon from
// an earlier frame cannot be hit.
bool GVGLCamera::ClickedOnEyeIcon(const QPointF& widgetPoint, GVGLView* view)
{
    if (!view || platform::isPlayer())
        return false;
    m_mIconsDrawn = false;
    view->drawRect(QRect());
    return HandleIconRect(0).contains(view->ViewPointFromWidget(widgetPoint));
}

bool GVGLCamera::ClickedOnTargetIcon(const QPointF& widgetPoint, GVGLView* view)
{
    if (!view || platform::isPlayer())
        return false;
    m_mIconsDrawn = false;
    view->drawRect(QRect());
    return HandleIconRect(1).contains(view->ViewPointFromWidget(widgetPoint));
}

// Tests the click and, on a hit, hands the view a drag of handle 0, the eye. A miss leaves the
// view's present gesture alone.
bool GVGLCamera::CheckDragEyeIcon(const QPointF& widgetPoint, GVGLView* view)
{
    if (!view || !ClickedOnEyeIcon(widgetPoint, view))
        return false;
    view->setGesture(GVHandleDragGesture::Of(view, this, 0, widgetPoint));
    return true;
}

// The same for handle 1, the target. It redraws the view again for its own test, so trying both
// icons costs two redraws.
bool GVGLCamera::CheckDragTargetIcon(const QPointF& widgetPoint, GVGLView* view)
{
    if (!view || !ClickedOnTargetIcon(widgetPoint, view))
        return false;
    view->setGesture(GVHandleDragGesture::Of(view, this, 1, widgetPoint));
    return true;
}
