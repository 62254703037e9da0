#include "Classes/Stage/GVGLLight.h"

#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVLightUnits.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/CastKeyTable.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Classes/Stage/GVCamera.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Stage/GVHandleDragGesture.h"
#include "Classes/Stage/GVStaticLights.h"
#include "Classes/Stage/SpriteIndexPaths.h"
#include "Classes/Stage/StageIcons.h"
#include "Classes/Document/ANAnimation.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Platform/PlayerFlavour.h"

#include <QOpenGLContext>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

using platform::Array;
using platform::Dict;
using platform::Value;
using spriteindexpaths::IndexOf;

namespace {

const QString kLightClassName = QStringLiteral("GVGLLight");
const QString& kSourceIndexKey = ANKeys::eyeSpriteHierarchicalIndex;
// The first of the source's and the target's three channels.
constexpr int kSourceX = 25, kLightTargetX = 28;

// The unit vector from a to b; a zero difference counts as length 1.
void unitFromTo(const float a[3], const float b[3], float out[3])
{
    float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (len == 0)
        len = 1;
    for (int i = 0; i < 3; ++i)
        out[i] = d[i] / len;
}

} // namespace

void GVGLLight::GetCastParameterFlags(GVParameterFlags& flags)
{
    flags.fill(0);
    for (int n = 25; n <= 45; ++n)
        flags[static_cast<size_t>(n)] = n == 33 ? 0 : 1;
}

void GVGLLight::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGLLight>(kLightClassName);
}

GVGLLight::~GVGLLight()
{
    mCanDraw = false;
    // Unlinked without a word to the inspector, which may be gone already
    // when the document is torn down.
    RetieSprite(m_mSourceSprite, nullptr);
    RetieSprite(m_mTargetSprite, nullptr);
    // A document that is going has dropped its allocator first: then
    // neither it nor its views may be reached.
    GVLightUnits* units = m_mDocObj ? GVLightUnits::existingForDocument(m_mDocObj) : nullptr;
    if (!units)
        return;
    StopMedia();
    units->Release(this);
    if (mCountedInDocument)
        m_mDocObj->setMTotUsedLights(std::max(0, m_mDocObj->mTotUsedLights() - 1));
}

bool GVGLLight::initWithSprite(GVSprite* sprite, Dict& castDict)
{
    castDict[QStringLiteral("mTotSurfaces")] = 0;
    if (!GVGLObject::initWithSprite(sprite, castDict))
        return false;
    staticLightsObj = GVStaticLights::of(mMainObj());
    if (m_mDocObj) {
        (void)GVLightUnits::forDocument(m_mDocObj);
        m_mDocObj->setMTotUsedLights(m_mDocObj->mTotUsedLights() + 1);
        mCountedInDocument = true;
    }
    m_gLight.size = 0;
    m_gLight.decayConstant = 1;
    m_gLight.decayLinear = 0;
    m_gLight.decayQuadratic = 0;
    m_gLight.onStage = 0;
    SetKind(m_gLight.kind);
    KeyTable().read(*this, castDict);
    if (m_gLight.onStage)
        CreateConeList();
    GVGLObject::mCastMediaIsAnimating = false;
    mCanDraw = true;
    return true;
}

void GVGLLight::SetKind(int kind)
{
    m_gLight.kind = kind;
    const float w = kind == kLightSun ? 0.0f : 1.0f;
    m_sourcePos[3] = w;
    m_gLight.direction[3] = w;
    m_gLight.position[3] = w;
}

// ---- dictionaries -----------------------------------------------------------------

const CastKeyTable<GVGLLight>& GVGLLight::KeyTable()
{
    using K = CastKey<GVGLLight>;
    using T = CastKeyType;
    // A key that is there is read, whatever its value.
    constexpr CastKeyPresence present = CastKeyPresence::Present;
    static const CastKeyTable<GVGLLight> table(
        kLightClassName,
        {K("kind", T::Int)
             .withCode(castparam::kLightKind)
             .withLimits(kLightSun, kLightSpot)
             .readWhen(present)
             .getter([](const GVGLLight& l) { return Value(l.m_gLight.kind); })
             .reader([](GVGLLight& l, const Value& v) { l.SetKind(v.intValue()); })
             .restorer([](GVGLLight& l, const Value& v) {
                 l.SetFixedParameter(castparam::kLightKind, static_cast<float>(v.intValue()));
             }),
         // Fall-off with the distance: the inspector's decay rows set the
         // three factors, and an edit of one is undone by its key.
         K("decayConstant", T::Real)
             .withDefault(1)
             .withCode(1608)
             .withMin(0)
             .readWhen(present)
             .getter([](const GVGLLight& l) { return Value(static_cast<double>(l.m_gLight.decayConstant)); })
             .reader([](GVGLLight& l, const Value& v) { l.m_gLight.decayConstant = v.floatValue(); }),
         K("decayLinear", T::Real)
             .withCode(1613)
             .withMin(0)
             .readWhen(present)
             .getter([](const GVGLLight& l) { return Value(static_cast<double>(l.m_gLight.decayLinear)); })
             .reader([](GVGLLight& l, const Value& v) { l.m_gLight.decayLinear = v.floatValue(); }),
         K("decayQuadratic", T::Real)
             .withCode(1614)
             .withMin(0)
             .readWhen(present)
             .getter([](const GVGLLight& l) { return Value(static_cast<double>(l.m_gLight.decayQuadratic)); })
             .reader([](GVGLLight& l, const Value& v) { l.m_gLight.decayQuadratic = v.floatValue(); }),
         // The cone drawn on the stage, and its size. The on-stage switch
         // changes nothing from the inspector; an edit of the size is undone
         // by its key.
         K("onStage", T::Bool)
             .withCode(castparam::kLightOnStage)
             .notUndoneByCode()
             .readWhen(present)
             .getter([](const GVGLLight& l) { return Value(l.m_gLight.onStage != 0); })
             .reader([](GVGLLight& l, const Value& v) { l.m_gLight.onStage = v.boolValue() ? 1 : 0; })
             .restorer([](GVGLLight& l, const Value& v) {
                 l.SetFixedParameter(castparam::kLightOnStage, v.boolValue() ? 1.0f : 0.0f);
             }),
         K("size", T::Real)
             .withCode(castparam::kLightSize)
             .withMin(0)
             .readWhen(present)
             .getter([](const GVGLLight& l) { return Value(static_cast<double>(l.m_gLight.size)); })
             .reader([](GVGLLight& l, const Value& v) { l.m_gLight.size = v.floatValue(); })
             .restoredThroughCode(),
         // Links: a document keeps the index until the tree is built; an
         // undo step links at once.
         K("eyeSpriteHierarchicalIndex", T::SpriteIndex)
             .withCode(castparam::kLightSourceLink)
             .getter([](const GVGLLight& l) {
                 return l.m_mSourceSprite ? Value(IndexOf(l.m_mSourceSprite, l.m_mSprite)) : Value();
             })
             .reader([](GVGLLight& l, const Value& v) { l.mEyeSpriteHierarchicalIndex = v; })
             .restorer([](GVGLLight& l, const Value& v) { l.ApplyLinkKey(v, true); }),
         K("targetSpriteHierarchicalIndex", T::SpriteIndex)
             .withCode(castparam::kLightTargetLink)
             .getter([](const GVGLLight& l) {
                 return l.m_mTargetSprite ? Value(IndexOf(l.m_mTargetSprite, l.m_mSprite)) : Value();
             })
             .reader([](GVGLLight& l, const Value& v) { l.mTargetSpriteHierarchicalIndex = v; })
             .restorer([](GVGLLight& l, const Value& v) { l.ApplyLinkKey(v, false); }),
         // The spot's cut-off angle: to 360 degrees for a sun or a bulb, to
         // 180 for a spot; its focus to 512.
         K::Code(31).withMin(0).withMaxOf([](const GVGLLight& l) {
             return l.m_gLight.kind == kLightSun || l.m_gLight.kind == kLightBulb ? 360.0
                    : l.m_gLight.kind == kLightSpot                              ? 180.0
                                                                                 : 1e9;
         }),
         K::Code(32).withLimits(0, 512)});
    return table;
}



void GVGLLight::ApplyLinkKey(const Value& value, bool source)
{
    Value& stored = source ? mEyeSpriteHierarchicalIndex : mTargetSpriteHierarchicalIndex;
    stored = value.isArray() ? value : Value();
    GVSprite* sprite = spriteindexpaths::LinkableAt(value, m_mSprite, "GVGLLight");
    if (source)
        LinkSourceToSprite(sprite);
    else
        LinkTargetToSprite(sprite);
}


// ---- parameters -------------------------------------------------------------------

bool GVGLLight::AcceptsValuesOnPos(int code) const
{
    if (code == 33)
        return false;
    return (code >= 25 && code <= 45) || code == 1900 || code == 1608 || code == 1613 || code == 1614;
}

float GVGLLight::GetFixedParameter(int code) const
{
    const GVLightObjectRecord& L = m_gLight;
    if (code >= 25 && code <= 27)
        return L.position[code - 25];
    if (code >= 28 && code <= 30)
        return L.target[code - 28];
    if (code >= 34 && code <= 37)
        return L.ambient[code - 34] * 100.0f;
    if (code >= 38 && code <= 41)
        return L.diffuse[code - 38] * 100.0f;
    if (code >= 42 && code <= 45)
        return L.specular[code - 42] * 100.0f;
    switch (code) {
    case 31: return L.spotAngle;
    case 33:
    case 1608: return L.decayConstant;
    case 1613: return L.decayLinear;
    case 1614: return L.decayQuadratic;
    case 1900: return L.size;
    case 1901: return static_cast<float>(L.onStage);
    case 5001: return static_cast<float>(L.kind);
    default: return GVGLObject::GetFixedParameter(code);
    }
}

void GVGLLight::SetFixedParameter(int code, float to)
{
    GVLightObjectRecord& L = m_gLight;
    if (code >= 25 && code <= 27) {
        L.position[code - 25] = to;
        return;
    }
    if (code >= 28 && code <= 30) {
        L.target[code - 28] = to;
        return;
    }
    if (code >= 34 && code <= 37) {
        L.ambient[code - 34] = to * 0.01f;
        return;
    }
    if (code >= 38 && code <= 41) {
        L.diffuse[code - 38] = to * 0.01f;
        return;
    }
    if (code >= 42 && code <= 45) {
        L.specular[code - 42] = to * 0.01f;
        return;
    }
    switch (code) {
    case 31: L.spotAngle = to; return;
    case 33:
    case 1608: L.decayConstant = to; return;
    case 1613: L.decayLinear = to; return;
    case 1614: L.decayQuadratic = to; return;
    case castparam::kLightSize:
        L.size = to;
        CreateConeList();
        return;
    case castparam::kLightOnStage: L.onStage = gvcamera::WholePart(to) != 0 ? 1 : 0; return;
    case castparam::kLightKind: SetKind(gvcamera::WholePart(to)); return;
    default: GVGLObject::SetFixedParameter(code, to);
    }
}

// ---- GL units and media -----------------------------------------------------------

void GVGLLight::AcquireUnit()
{
    if (!m_mDocObj) {
        m_gLight.lightNum = 0;
        return;
    }
    GVLightUnits& units = GVLightUnits::forDocument(m_mDocObj);
    if (QOpenGLContext::currentContext()) {
        GLint max = 0;
        glGetIntegerv(GL_MAX_LIGHTS, &max);
        if (max > 0 && max != units.maxUnits())
            units.SetMaxUnits(max);
    }
    const int unit = units.Acquire(this);
    m_gLight.lightNum = unit >= 0 ? GL_LIGHT0 + static_cast<unsigned>(unit) : 0;
}

int GVGLLight::LightUnit() const
{
    return m_gLight.lightNum ? static_cast<int>(m_gLight.lightNum - GL_LIGHT0) : -1;
}

void GVGLLight::StartMedia()
{
    GVGLObject::mCastMediaIsAnimating = true;
    AcquireUnit();
    if (m_gLight.lightNum && QOpenGLContext::currentContext())
        glEnable(m_gLight.lightNum);
    if (mCastScript)
        mCastScript->StartMedia();
}

void GVGLLight::DisableInEveryView()
{
    if (!m_gLight.lightNum)
        return;
    const unsigned num = m_gLight.lightNum;
    // Every view of the document draws with its own context; the one
    // current before is made current again.
    const bool any = GVGLView::InEveryView(m_mDocObj, [num](GVGLView*) { glDisable(num); });
    if (!any && QOpenGLContext::currentContext())
        glDisable(num);
}

void GVGLLight::StopMedia()
{
    GVGLObject::mCastMediaIsAnimating = false;
    if (m_mDocObj && GVLightUnits::existingForDocument(m_mDocObj))
        DisableInEveryView();
    if (mCastScript)
        mCastScript->StopMedia();
}

// ---- placing and drawing ----------------------------------------------------------

void GVGLLight::CalculatePositionAtSpriteTime(int time)
{
    // A light reached again through its own links keeps its values, also
    // while points are picked.
    if (FollowingLinksNow() || !m_mParams || !m_mTimeParameters)
        return;
    if (!m_mDetectClickOnPoint && (time == m_mSpriteTime || !mCanDraw))
        return;
    m_mSpriteTime = time;
    m_mParams->UpdateFrameValues(time);
    const float* p = m_mTimeParameters;
    for (int i = 0; i < 3; ++i) {
        m_gLight.position[i] = p[25 + i];
        m_sourcePos[static_cast<size_t>(i)] = p[25 + i];
        m_gLight.target[i] = p[28 + i];
        m_targetPos[static_cast<size_t>(i)] = p[28 + i];
    }
    if ((m_mSourceSprite || m_mTargetSprite) && m_mSprite) {
        // Both ends at the play head, also when they follow one sprite.
        const int playHead = m_mSprite->PlayBackTime();
        AddHandleLinks({{m_mSourceSprite, playHead, m_sourcePos.data()},
                        {m_mTargetSprite, playHead, m_targetPos.data()}},
                       gvcamera::WholePart(p[75]), linkPoint);
    }
    // The light has no position of its own: a sprite following it follows
    // its source, where it shines from.
    if (m_mSprite && m_mSprite->mOwners())
        CalculateABSMatrix();
}

void GVGLLight::CalculateABSMatrix()
{
    // GL takes the source in the frame current when the light is played
    // (the view and the enclosing folders): that frame places it in the
    // world.
    if (!QOpenGLContext::currentContext())
        return;
    glGetDoublev(GL_MODELVIEW_MATRIX, mCurrModelMatrix.data());
    MultiplyMatrix4x4(mObjectMatrix.data(), drawPass().viewMatrix.GetInverseViewMatrix(), mCurrModelMatrix.data());
    const float source[3] = {m_sourcePos[0], m_sourcePos[1], m_sourcePos[2]};
    float world[3];
    TransformPointByMatrix(mObjectMatrix.data(), source, world);
    mAbsolutePoint = {world[0], world[1], world[2]};
}

bool GVGLLight::DrawCastAtSpriteTime(int time)
{
    mProjectedForIcons = false;
    if (!mCanDraw || !m_mTimeParameters)
        return true;
    CheckMedia();
    const float* p = m_mTimeParameters;
    GVLightObjectRecord& L = m_gLight;
    L.spotAngle = p[31];
    L.focus = p[32];
    for (int i = 0; i < 4; ++i) {
        L.ambient[i] = p[34 + i] * 0.01f;
        L.diffuse[i] = p[38 + i] * 0.01f;
        L.specular[i] = p[42 + i] * 0.01f;
    }
    AcquireUnit();
    if (L.lightNum) {
        const GLenum n = L.lightNum;
        glEnable(n);
        float dir[3];
        if (L.kind == kLightBulb) {
            glLightfv(n, GL_POSITION, m_sourcePos.data());
            glLightf(n, GL_SPOT_CUTOFF, 180.0f);
        } else if (L.kind == kLightSun) {
            unitFromTo(m_targetPos.data(), m_sourcePos.data(), dir);
            L.direction[0] = dir[0];
            L.direction[1] = dir[1];
            L.direction[2] = dir[2];
            L.direction[3] = 0;
            glLightfv(n, GL_POSITION, L.direction);
            glLightf(n, GL_SPOT_CUTOFF, 180.0f);
        } else {
            unitFromTo(m_sourcePos.data(), m_targetPos.data(), dir);
            L.direction[0] = dir[0];
            L.direction[1] = dir[1];
            L.direction[2] = dir[2];
            glLightfv(n, GL_POSITION, m_sourcePos.data());
            glLightfv(n, GL_SPOT_DIRECTION, L.direction);
            glLightf(n, GL_SPOT_EXPONENT, L.focus);
            glLightf(n, GL_SPOT_CUTOFF, L.spotAngle * 0.5f);
        }
        glLightfv(n, GL_AMBIENT, L.ambient);
        glLightfv(n, GL_DIFFUSE, L.diffuse);
        glLightfv(n, GL_SPECULAR, L.specular);
        glLightf(n, GL_CONSTANT_ATTENUATION, L.decayConstant);
        glLightf(n, GL_LINEAR_ATTENUATION, L.decayLinear / 100000.0f);
        glLightf(n, GL_QUADRATIC_ATTENUATION, L.decayQuadratic / 10000000.0f);
    }
    if (m_mDetectClickOnPoint)
        CalculateBasicMatrix();
    if (isSelected() || mSelectedMulti()) {
        DrawPathsAtSpriteTime(time);
    } else if (L.onStage) {
        GetMatrices();
        Point3D(m_sourcePos.data(), mSourceScreenCoords);
        Point3D(m_targetPos.data(), mTargetScreenCoords);
        mProjectedForIcons = true;
    }
    if (L.onStage)
        GetMatrices();
    if (mCastScript)
        mCastScript->PlaceObjectAtSpriteTime(time, drawPass());
    return true;
}

void GVGLLight::CalculateBasicMatrix()
{
    GetMatrices();
    MultiplyMatrix4x4(mModelInvMatrix.data(), drawPass().viewMatrix.GetInverseViewMatrix(), m_mModelMatrix.data());
    glPushMatrix();
    glLoadIdentity();
    if (m_mLinkedSprite && m_mLookAhead != -1)
        glMultMatrixd(mLinkedSpriteRotationMatrix.data());
    glGetDoublev(GL_MODELVIEW_MATRIX, mLocModelMatrix.data());
    InvertMatrix4x4(mLocModelMatrix.data(), mLocModelInvMatrix.data());
    glPopMatrix();
}

void GVGLLight::DrawPathsAtSpriteTime(int time)
{
    (void)time;
    if (!GVGLObject::mCastMediaIsAnimating || !m_mTimeParameters || !m_mSprite)
        return;
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glLineWidth(1.0f);
    const float* p = m_mTimeParameters;
    const int start = gvcamera::WholePart(m_mSprite->start());
    const int duration = gvcamera::WholePart(m_mSprite->duration());
    const int offset = gvcamera::WholePart(p[75]);
    auto path = [&](GVSprite* linked, int first, const float colour[4]) {
        glColor4fv(colour);
        glBegin(GL_LINE_STRIP);
        GVGLObject* cast = linked ? linked->mCastOfSprite() : nullptr;
        for (int f = start; f < start + std::max(duration, 1); ++f) {
            float point[3] = {p[first], p[first + 1], p[first + 2]};
            float lp[3] = {0, 0, 0};
            if (cast && cast->GetLinkedPoint(lp, f, offset, 0))
                for (int i = 0; i < 3; ++i)
                    point[i] += lp[i];
            glVertex3fv(point);
            if (!cast)
                break;
        }
        glEnd();
    };
    static const float red[4] = {1, 0, 0, 1};
    static const float cyan[4] = {0.2f, 1, 1, 1};
    // The followed sprites are placed at other frames; one that follows
    // this light back leaves its source and target as they are.
    WhileFollowingLinks([&] {
        path(m_mSourceSprite, 25, red);
        path(m_mTargetSprite, 28, cyan);
    });
    // The linked casts were moved to other times: the next draw places them again.
    m_mSpriteTime = -1;
    if (m_gLight.kind != kLightBulb) {
        glColor4f(1, 1, 0, 1);
        glBegin(GL_LINES);
        glVertex3fv(m_sourcePos.data());
        glVertex3fv(m_targetPos.data());
        glEnd();
    }
    if (m_gLight.kind == kLightSpot) {
        const float dx = m_sourcePos[0] - m_targetPos[0], dy = m_sourcePos[1] - m_targetPos[1],
                    dz = m_sourcePos[2] - m_targetPos[2];
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        const float pitch = std::atan2(dy, std::sqrt(dx * dx + dz * dz));
        const float yaw = std::atan2(dz, dx);
        const float R = std::tan(m_gLight.spotAngle * 0.5f * gvcamera::kDegreesToRadians) * d;
        glPushMatrix();
        glTranslatef(m_targetPos[0], m_targetPos[1], m_targetPos[2]);
        glRotatef(90.0f - yaw / gvcamera::kDegreesToRadians, 0, 1, 0);
        glRotatef(-pitch / gvcamera::kDegreesToRadians, 1, 0, 0);
        glColor4f(0, 0.2f, 1, 1);
        glBegin(GL_LINE_STRIP);
        for (int a = 0; a <= 360; ++a)
            glVertex3f(R * std::cos(a * gvcamera::kDegreesToRadians), R * std::sin(a * gvcamera::kDegreesToRadians), 0);
        glEnd();
        glColor4f(0.5f, 1, 0.5f, 1);
        glBegin(GL_LINES);
        for (int a = 0; a < 360; a += 90) {
            glVertex3f(0, 0, d);
            glVertex3f(R * std::cos(a * gvcamera::kDegreesToRadians), R * std::sin(a * gvcamera::kDegreesToRadians), 0);
        }
        glEnd();
        glPopMatrix();
    }
    GetMatrices();
    Point3D(m_sourcePos.data(), mSourceScreenCoords);
    Point3D(m_targetPos.data(), mTargetScreenCoords);
    mProjectedForIcons = true;
    glEnable(GL_LIGHTING);
}

// ---- links ------------------------------------------------------------------------

void GVGLLight::LinkSourceToSprite(GVSprite* sprite)
{
    RetieSprite(m_mSourceSprite, sprite);
    if (ANInspectorSink* inspector = editingInspector())
        inspector->SetLightSpriteLinkOutlets(sprite, castparam::kLightSourceLink);
}

void GVGLLight::LinkTargetToSprite(GVSprite* sprite)
{
    RetieSprite(m_mTargetSprite, sprite);
    if (ANInspectorSink* inspector = editingInspector())
        inspector->SetLightSpriteLinkOutlets(sprite, castparam::kLightTargetLink);
}

void GVGLLight::LinkHandleToSprite(Handle handle, GVSprite* sprite)
{
    if (handle == Handle::Eye)
        LinkSourceToSprite(sprite);
    else
        LinkTargetToSprite(sprite);
}

QString GVGLLight::GetSourceLinkedSpriteName() const
{
    return m_mSourceSprite ? m_mSourceSprite->name() : QString();
}

QString GVGLLight::GetTargetLinkedSpriteName() const
{
    return m_mTargetSprite ? m_mTargetSprite->name() : QString();
}

void GVGLLight::RemoveAllLinksToMe(GVSprite* sprite)
{
    GVGLObject::RemoveAllLinksToMe(sprite);
    const bool all = sprite && sprite == m_mSprite;
    if (m_mSourceSprite && (all || m_mSourceSprite == sprite))
        LinkSourceToSprite(nullptr);
    if (m_mTargetSprite && (all || m_mTargetSprite == sprite))
        LinkTargetToSprite(nullptr);
}

void GVGLLight::LinkMeToSprites()
{
    GVGLObject::LinkMeToSprites();
    LinkSourceToSprite(spriteindexpaths::LinkableAt(mEyeSpriteHierarchicalIndex, m_mSprite, "GVGLLight"));
    LinkTargetToSprite(spriteindexpaths::LinkableAt(mTargetSpriteHierarchicalIndex, m_mSprite, "GVGLLight"));
}

// ---- stage icons ------------------------------------------------------------------

const GVGLTexImage* GVGLLight::HandleIcon(int handle) const
{
    if (!m_mDocObj)
        return nullptr;
    if (handle != 0)
        return m_mDocObj->mCameraStageIcon(1);
    const int kind = m_gLight.kind == kLightSun || m_gLight.kind == kLightBulb ? m_gLight.kind : kLightSpot;
    return m_mDocObj->mLightStageIcon(kind);
}

void GVGLLight::DrawIcons(GVGLView* view)
{
    // Drawn by the view in its frame, after the sprite tree.
    const PassScope drawingIn(*this, view ? view->framePass() : nullptr);
    // Only what this frame's draw of the light projected is shown: a light
    // that did not play has nothing current to show.
    const bool projected = mProjectedForIcons;
    mProjectedForIcons = false;
    m_mIconsDrawn = false;
    GVGLView* drawing = m_mDocObj ? GVGLView::from(m_mDocObj->mDrawingGLView()) : nullptr;
    if (platform::isPlayer() || !drawing || !m_mSprite || !projected || !GVGLObject::mCastMediaIsAnimating)
        return;
    ANAnimation* clock = m_mDocObj->mAnimationObj();
    const int playHead = clock ? clock->mPlayBackTime() : 0;
    if (playHead < m_mSprite->start() || playHead > m_mSprite->start() + m_mSprite->duration())
        return;
    m_mIconsDrawn = true;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    const bool stopped = !clock || !clock->mAnimationOn();
    // While stopped, a handle keyed at the play head on all three of its
    // channels shows the keyframe marker.
    const ANInspectorSink* inspector = stopped ? m_mDocObj->mInspectorObj() : nullptr;
    const auto keyed = [inspector](int first) { return stageicons::KeyedNow(inspector, first); };
    const GVGLTexImage* marker = m_mDocObj->mCameraStageIcon(2);
    const GVGLTexImage* sourceIcon = HandleIcon(0);
    // A bulb shines all round: it has no target icon.
    const GVGLTexImage* targetIcon = m_gLight.kind != kLightBulb ? HandleIcon(1) : nullptr;
    stageicons::DrawHandleIcons(
        *drawing,
        {{sourceIcon, mSourceScreenCoords, keyed(kSourceX) ? marker : nullptr,
          QPointF(stageicons::IconSize(sourceIcon).width(), 5)},
         {targetIcon, mTargetScreenCoords, keyed(kLightTargetX) ? marker : nullptr, stageicons::MarkerOffset(targetIcon)}},
        stopped);
    EnableTexturesWithPolygonMode(drawPass().polygonMode);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}

QRectF GVGLLight::HandleIconRect(int handle) const
{
    // A bulb shines all round: it has no target icon.
    if (!m_mIconsDrawn || (handle != 0 && m_gLight.kind == kLightBulb))
        return QRectF();
    return stageicons::IconRectAt(HandleIcon(handle), handle == 0 ? mSourceScreenCoords : mTargetScreenCoords);
}

bool GVGLLight::ClickedOnEyeIcon(const QPointF& widgetPoint, GVGLView* view)
{
    if (!view || platform::isPlayer())
        return false;
    m_mIconsDrawn = false;
    // The source is placed with the matrices its own draw stores.
    SetDetectClickOnPoint(true);
    view->drawRect(QRect());
    SetDetectClickOnPoint(false);
    return HandleIconRect(0).contains(view->ViewPointFromWidget(widgetPoint));
}

bool GVGLLight::ClickedOnTargetIcon(const QPointF& widgetPoint, GVGLView* view)
{
    if (!view || platform::isPlayer())
        return false;
    m_mIconsDrawn = false;
    view->drawRect(QRect());
    return HandleIconRect(1).contains(view->ViewPointFromWidget(widgetPoint));
}

bool GVGLLight::CheckDragEyeIcon(const QPointF& widgetPoint, GVGLView* view)
{
    if (!view || !ClickedOnEyeIcon(widgetPoint, view))
        return false;
    view->setGesture(GVHandleDragGesture::Of(view, this, 0, widgetPoint));
    return true;
}

bool GVGLLight::CheckDragTargetIcon(const QPointF& widgetPoint, GVGLView* view)
{
    if (!view || !ClickedOnTargetIcon(widgetPoint, view))
        return false;
    view->setGesture(GVHandleDragGesture::Of(view, this, 1, widgetPoint));
    return true;
}
