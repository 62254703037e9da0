#include "Classes/Paths/GVGLPathRevolve.h"

#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVCastParameterFlags.h"
#include "Classes/Objects/CastKeyTable.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Objects/GeometrySink.h"
#include "Classes/Document/AnimoraAdditions.h"
#include "Platform/Localization.h"

#include <QOpenGLContext>
#include <QtGlobal>

#include <GL/gl.h>

#include <cmath>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

const QString kGPath = QStringLiteral("gPath");
const QString kVertexOfPath = QStringLiteral("vertexOfPath");

bool sameValue(float a, float b)
{
    // A value that is not a number always counts as changed.
    return a == b;
}

} // namespace

void GVGLPathRevolve::GetCastParameterFlags(GVParameterFlags& flags)
{
    castparameterflags::SetGeneral(flags);
    castparameterflags::Add(flags, 65, 67);
}

void GVGLPathRevolve::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGLPathRevolve>(QStringLiteral("GVGLPathRevolve"));
}

GVGLPathRevolve::GVGLPathRevolve() = default;

GVGLPathRevolve::~GVGLPathRevolve()
{
    mCanDraw = false;
    ReleaseVBOBuffers();
}

bool GVGLPathRevolve::initWithSprite(GVSprite* sprite, Dict& castDict)
{
    mEndMakeObject = false;
    castDict[QStringLiteral("mTotSurfaces")] = 1;
    castDict[QStringLiteral("faceNames")] = Array{Value(platform::localized("External"))};
    if (!GVGLObject::initWithSprite(sprite, castDict))
        return false;
    Init3DParametersArray();
    const Value& path = platform::dictGet(castDict, kGPath);
    if (!path.isDict()) {
        qWarning("GVGLPathRevolve gPath is nil");
        return false;
    }
    m_gPath = path.toDict();
    CreateListWithPath();
    if (platform::dictGet(castDict, QStringLiteral("newObject")).boolValue()) {
        const float sizes[3] = {2.0f * mSizeW2, 2.0f * mSizeH2, 2.0f * mSizeD2};
        for (int i = 0; i < 3; ++i) {
            if (m_mParams)
                m_mParams->SetAnimatedParameter(6 + i, sizes[i]);
            else if (m_mTimeParameters)
                m_mTimeParameters[6 + i] = sizes[i];
        }
    } else {
        const Value& colors = platform::dictGet(castDict, QStringLiteral("gColorFaceArray"));
        if (colors.isArray())
            SetColorFaceArray(colors);
    }
    mEndMakeObject = true;
    mCanDraw = true;
    return true;
}

const CastKeyTable<GVGLPathRevolve>& GVGLPathRevolve::KeyTable()
{
    using K = CastKey<GVGLPathRevolve>;
    using T = CastKeyType;
    static const CastKeyTable<GVGLPathRevolve> table(
        QStringLiteral("GVGLPathRevolve"),
        {// The profile turned around the axis, with the face's colour as its
         // stroke (initWithSprite reads it and fails without it).
         K("gPath", T::Dict).getter([](const GVGLPathRevolve& r) {
             Dict path = r.m_gPath;
             path[ANKeys::strokeColorString] = AnimoraAdditions::RGBAString(r.GetColorFromFace(0));
             return Value(std::move(path));
         })});
    return table;
}



void GVGLPathRevolve::Init3DParametersArray()
{
    m3DParametersArray = {65, 66, 67};
}

void GVGLPathRevolve::SetSlices(int slices)
{
    GVGLObject::SetSlices(slices);
    CreateLists();
}

void GVGLPathRevolve::SetRadius(float radius)
{
    GVGLObject::SetRadius(radius);
    CreateLists();
}

void GVGLPathRevolve::CreateLists()
{
    if (mEndMakeObject)
        RevolvePath();
}

void GVGLPathRevolve::SetRevolveValues(float startAngle, float angle, float verticalStep)
{
    m_mRevolveStartAngle = startAngle;
    m_mRevolveAngle = angle;
    m_mRevolveVerticalStep = verticalStep;
}

// ---- the profile

void GVGLPathRevolve::CreateListWithPath()
{
    m_mMinX = m_mMinY = 1e6f;
    m_mMaxX = m_mMaxY = -1e6f;
    m_mRevolvePathPoints.clear();
    const Value& vertices = m_gPath.count(kVertexOfPath) ? m_gPath.at(kVertexOfPath) : Value::null();
    int dropped = 0;
    for (const Value& p : vertices.toArray()) {
        const Value& vx = p[QStringLiteral("x")];
        const Value& vy = p[QStringLiteral("y")];
        const float x = vx.floatValue();
        const float y = vy.floatValue();
        if (!vx.isNumber() || !vy.isNumber() || !std::isfinite(x) || !std::isfinite(y)) {
            ++dropped;
            continue;
        }
        ProfilePoint record;
        record.x = x;
        record.y = y;
        m_mRevolvePathPoints.push_back(record);
        m_mMinX = std::min(m_mMinX, x);
        m_mMaxX = std::max(m_mMaxX, x);
        m_mMinY = std::min(m_mMinY, y);
        m_mMaxY = std::max(m_mMaxY, y);
    }
    if (dropped > 0)
        qWarning("GVGLPathRevolve - %d profile points are not numbers; left out", dropped);
    const Value& color = m_gPath.count(ANKeys::strokeColorString) ? m_gPath.at(ANKeys::strokeColorString) : Value::null();
    if (color.isString())
        SetColor(AnimoraAdditions::RGBAColorFromString(color.toString()), 0);

    // Half sizes: the largest distance from the axis, and the mean height
    // taken positive (half the height range when the mean is 0), so that
    // profiles left of the axis or at and below y = 0 scale too; 1 where
    // nothing else is left.
    double largestX = 0.0;
    for (const ProfilePoint& p : m_mRevolvePathPoints)
        largestX = std::max(largestX, std::fabs(p.x));
    const double mean = m_mRevolvePathPoints.empty() ? 0.0 : (static_cast<double>(m_mMinY) + m_mMaxY) / 2.0;
    double halfHeight = std::fabs(mean);
    if (halfHeight == 0.0 && !m_mRevolvePathPoints.empty())
        halfHeight = (static_cast<double>(m_mMaxY) - m_mMinY) / 2.0;
    mSizeW2 = mSizeD2 = static_cast<float>(largestX > 0.0 ? largestX : 1.0);
    mSizeH2 = static_cast<float>(halfHeight > 0.0 ? halfHeight : 1.0);

    for (ProfilePoint& p : m_mRevolvePathPoints) {
        p.x = p.x / mSizeW2;
        p.y = (p.y - mean) / mSizeH2;
    }
    double total = 0.0;
    for (size_t i = 1; i < m_mRevolvePathPoints.size(); ++i)
        total += std::hypot(m_mRevolvePathPoints[i].x - m_mRevolvePathPoints[i - 1].x,
                            m_mRevolvePathPoints[i].y - m_mRevolvePathPoints[i - 1].y);
    double along = 0.0;
    for (size_t i = 0; i < m_mRevolvePathPoints.size(); ++i) {
        ProfilePoint& p = m_mRevolvePathPoints[i];
        if (i == 0) {
            p.nx = p.ny = p.v = 0.0;
            continue;
        }
        const double dx = p.x - m_mRevolvePathPoints[i - 1].x;
        const double dy = p.y - m_mRevolvePathPoints[i - 1].y;
        const double d = std::hypot(dx, dy);
        along += d;
        // A repeated point has no direction: its normal stays zero.
        p.nx = d > 0.0 ? -dy / d : 0.0;
        p.ny = d > 0.0 ? dx / d : 0.0;
        p.v = total > 0.0 ? along / total : 0.0;
    }
    // Each normal between its two segments; the last keeps its own.
    for (size_t i = 0; i + 1 < m_mRevolvePathPoints.size(); ++i) {
        ProfilePoint& p = m_mRevolvePathPoints[i];
        const ProfilePoint& next = m_mRevolvePathPoints[i + 1];
        if (i == 0) {
            p.nx = next.nx;
            p.ny = next.ny;
        } else {
            p.nx = (p.nx + next.nx) / 2.0;
            p.ny = (p.ny + next.ny) / 2.0;
        }
    }
    mEndMakeObject = true;
}

// ---- the surface

int GVGLPathRevolve::RevolveSteps() const
{
    // In 32-bit floats: 113 slices over 360 degrees give 112 steps.
    const float steps = static_cast<float>(mSlices) / 360.0f * m_mRevolveAngle;
    if (!(steps >= 1.0f))
        return 0;
    const double corners = (static_cast<double>(steps) + 1.0) * static_cast<double>(m_mRevolvePathPoints.size()) * 2.0;
    if (corners > kMaxSurfaceVertices)
        return 0;
    return static_cast<int>(steps);
}

void GVGLPathRevolve::EmitSurface(GeometrySink& sink) const
{
    if (m_mRevolvePathPoints.size() < 2)
        return;
    const int n = RevolveSteps();
    if (n < 1)
        return;
    const float sweep = m_mRevolveAngle;
    const float startAngle = m_mRevolveStartAngle;
    const float step = m_mRevolveVerticalStep;
    if (!std::isfinite(startAngle) || !std::isfinite(step))
        return;
    const double offset = mSizeW2 != 0.0f ? static_cast<double>(mRadius) / mSizeW2 : 0.0;
    const double s = mFrontFace() == GVGLEnum::kCCW ? 1.0 : -1.0;
    const GVFaceRecord* face = Face(0);
    const unsigned projection = face ? face->projection : 0;
    sink.frontFace(mFrontFace());
    auto corner = [&](const ProfilePoint& p, int k) {
        const double a = static_cast<double>(k) * sweep / n;
        const double theta = (startAngle + a) * M_PI / 180.0;
        const double rise = step * a / 360.0;
        const double r = offset + p.x;
        const double c = std::cos(theta);
        const double sn = std::sin(theta);
        const float X = static_cast<float>(r * c);
        const float Y = static_cast<float>(p.y + rise);
        const float Z = static_cast<float>(-r * sn);
        sink.normal(static_cast<float>(s * p.nx * c), static_cast<float>(s * p.ny), static_cast<float>(s * -p.nx * sn));
        if (face) {
            float u = 0.0f, v = 0.0f;
            switch (projection) {
            case 1: u = Z / 2.0f + 0.5f; v = Y / 2.0f + 0.5f; break;
            case 2: u = X / 2.0f + 0.5f; v = Z / 2.0f + 0.5f; break;
            case 3: u = X / 2.0f + 0.5f; v = Y / 2.0f + 0.5f; break;
            default: u = static_cast<float>(k) / n; v = static_cast<float>(p.v); break;
            }
            EmitFaceTexCoords(sink, *face, u, v);
        }
        sink.vertex(X, Y, Z);
    };
    for (size_t i = 0; i + 1 < m_mRevolvePathPoints.size(); ++i) {
        sink.begin(GL_QUAD_STRIP);
        for (int k = 0; k <= n; ++k) {
            corner(m_mRevolvePathPoints[i], k);
            corner(m_mRevolvePathPoints[i + 1], k);
        }
        sink.end();
    }
}

void GVGLPathRevolve::RevolvePath()
{
    GVGLTexture::SharedContextScope scope;
    if (!scope.isValid() || !QOpenGLContext::currentContext())
        return;
    if (mSurfacesList == 0)
        mSurfacesList = glGenLists(1);
    CompileDisplayList(mSurfacesList, [this](GeometrySink& sink) {
        glShadeModel(GL_SMOOTH);
        EmitSurface(sink);
        sink.frontFace(GVGLEnum::kCCW);
    });
}

void GVGLPathRevolve::UpdateFromParameters()
{
    const float* p = m_mTimeParameters;
    if (!p)
        return;
    if (sameValue(p[65], m_mRevolveStartAngle) && sameValue(p[66], m_mRevolveAngle)
        && sameValue(p[67], m_mRevolveVerticalStep))
        return;
    SetRevolveValues(p[65], p[66], p[67]);
    RevolvePath();
}

void GVGLPathRevolve::DrawFaces()
{
    if (!ValidFace(0) || !m_mFaces[0].on)
        return;
    UpdateFromParameters();
    if (mDetectSurfaceSelectionOn)
        DrawSubObjectDetectionQuads(0);
    MakeTextureForFace(0);
    if (mSurfacesList)
        glCallList(mSurfacesList);
}

void GVGLPathRevolve::DrawSelectedFaces(const std::vector<int>& faces)
{
    if (!ValidFace(0) || !m_mFaces[0].on || faces.empty())
        return;
    UpdateFromParameters();
    if (mSurfacesList)
        glCallList(mSurfacesList);
}

void GVGLPathRevolve::DrawBoundingBoxObjectList()
{
    const float a = mSizeW2 != 0.0f ? mRadius / mSizeW2 : 0.0f;
    const float b = mSizeD2 != 0.0f ? mRadius / mSizeD2 : 0.0f;
    const float x = 1.0f + a;
    const float z = 1.0f + b;
    glLineWidth(1.5f);
    for (float zz : {z, -z}) {
        glBegin(GL_LINE_LOOP);
        glVertex3f(x, 1.0f, zz);
        glVertex3f(-x, 1.0f, zz);
        glVertex3f(-x, -1.0f, zz);
        glVertex3f(x, -1.0f, zz);
        glEnd();
    }
    glBegin(GL_LINES);
    for (float xx : {x, -x}) {
        for (float yy : {1.0f, -1.0f}) {
            glVertex3f(xx, yy, z);
            glVertex3f(xx, yy, -z);
        }
    }
    glEnd();
}

float GVGLPathRevolve::GetDeltaX(float*, float*) const
{
    return 0.0f;
}

float GVGLPathRevolve::GetDeltaY(float* min, float* max) const
{
    if (min)
        *min = m_mMinY;
    if (max)
        *max = m_mMaxY;
    return (m_mMinY + m_mMaxY) / 2.0f;
}

void GVGLPathRevolve::DrawSubObjectDetectionQuads(int)
{
    glLoadName(0);
}

void GVGLPathRevolve::ReleaseVBOBuffers()
{
    // The surface lives in the display list (freed by the base); no
    // buffer names are held.
    if (!QOpenGLContext::currentContext())
        return;
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}
