// Shared set-up of the primitive tests: a probe of any primitive kind that
// owns its 76 parameter values (no sprite), lets the test set the shape
// values the list builders read, and puts stand-in textures on face slots
// so that texture coordinates are emitted; and helpers that record one
// face's geometry through the sink.
#pragma once

#include "Classes/Objects/GVGLCake.h"
#include "Classes/Objects/GVGLCone.h"
#include "Classes/Objects/GVGLCube.h"
#include "Classes/Objects/GVGLCylinder.h"
#include "Classes/Objects/GVGLDisk.h"
#include "Classes/Objects/GVGLImage.h"
#include "Classes/Objects/GVGLSphere.h"
#include "Classes/Objects/GVGLStar.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Objects/GVGLTorus.h"
#include "Classes/Objects/GVGLTube.h"
#include "Classes/Objects/GeometrySink.h"

#include <gtest/gtest.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <memory>
#include <type_traits>

namespace primtest {

using platform::Array;
using platform::Dict;
using platform::Value;

using Vec3 = std::array<float, 3>;
using Vec2 = std::array<float, 2>;

constexpr float kPi = 3.14159265358979f;

// A kind with its own parameter values and direct access to its shape
// values. Sizes start at 2 (half size 1, the unit box).
template <class K>
class Probe : public K {
public:
    Probe()
    {
        values.fill(0.0f);
        values[6] = values[7] = values[8] = 2.0f;
        values[12] = values[13] = values[14] = 50.0f;
        values[15] = 100.0f;
        values[16] = 255.0f;
        this->m_mTimeParameters = values.data();
    }
    ~Probe() override { forgetTextures(); }

    // Makes the object as the registry would, from a cast dictionary, and
    // builds its lists as its first draw would: the tests then change the
    // shape and call the builders themselves.
    bool init(Dict castDict = {})
    {
        if (!this->initWithSprite(nullptr, castDict))
            return false;
        if constexpr (std::is_base_of_v<GVGLPrimitive, K>)
            this->BuildPendingGeometry();
        return true;
    }

    void setShape(float p1, float p2 = 0, float p3 = 0, float p4 = 0, float p5 = 0)
    {
        this->mParameter1 = p1;
        this->mParameter2 = p2;
        this->mParameter3 = p3;
        this->mParameter4 = p4;
        this->mParameter5 = p5;
    }
    void setHalfSizes(float w, float h, float d)
    {
        this->mSizeW2 = w;
        this->mSizeH2 = h;
        this->mSizeD2 = d;
    }
    float halfWidth() const { return this->mSizeW2; }
    float halfHeight() const { return this->mSizeH2; }
    float halfDepth() const { return this->mSizeD2; }
    void setSmooth(bool on) { this->mSmoothSurface = on; }
    void setProjection(int face, unsigned projection) { this->m_mFaces[static_cast<size_t>(face)].projection = projection; }

    // A stand-in texture on the slot, so the face emits coordinates on
    // that unit. The probe forgets it before the base would give it back.
    void mapSlot(int face, int slot)
    {
        GVTextureSlot& s = this->m_mFaces[static_cast<size_t>(face)].texSlots[static_cast<size_t>(slot)];
        s.texture = &texture;
        s.on = 1;
        this->m_mFaces[static_cast<size_t>(face)].mappedSlots = {slot};
    }
    // The face's record as drawing reads it (tests change its state).
    GVFaceRecord& faceRecord(int face) { return this->m_mFaces[static_cast<size_t>(face)]; }
    void forgetTextures()
    {
        for (GVFaceRecord& f : this->m_mFaces) {
            for (GVTextureSlot& s : f.texSlots)
                s.texture = nullptr;
            f.mappedSlots.clear();
        }
        this->m_mTexturesOn.clear();
    }

    // The geometry of one face as BuildFace emits it now.
    RecordingGeometrySink record(int face)
    {
        RecordingGeometrySink sink;
        this->BuildFace(face, sink);
        return sink;
    }

    std::array<float, kGVParameterCount> values{};
    GVGLTexture texture;
};

// Made and initialised; null (with a test failure) when it cannot be.
template <class K>
std::unique_ptr<Probe<K>> makeProbe(Dict castDict = {})
{
    auto probe = std::make_unique<Probe<K>>();
    EXPECT_TRUE(probe->init(std::move(castDict)));
    return probe;
}

// A context of the stage's share group, current for the scope, for tests
// that run a drawing pass without looking at pixels.
class ScopedGL {
public:
    ScopedGL()
    {
        mSurface.setFormat(QSurfaceFormat::defaultFormat());
        mSurface.create();
        mContext.setFormat(QSurfaceFormat::defaultFormat());
        mContext.setShareContext(QOpenGLContext::globalShareContext());
        mOk = mContext.create() && mContext.makeCurrent(&mSurface);
    }
    ~ScopedGL()
    {
        if (mOk)
            mContext.doneCurrent();
    }
    bool ok() const { return mOk; }

private:
    QOffscreenSurface mSurface;
    QOpenGLContext mContext;
    bool mOk = false;
};

inline bool near3(const Vec3& a, const Vec3& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[static_cast<size_t>(i)] - b[static_cast<size_t>(i)]) <= tolerance))
            return false;
    return true;
}

inline bool near2(const Vec2& a, const Vec2& b, float tolerance = 1e-5f)
{
    return std::fabs(a[0] - b[0]) <= tolerance && std::fabs(a[1] - b[1]) <= tolerance;
}

inline ::testing::AssertionResult samePoint(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f)
{
    if (near3(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                         << ") is not (" << expected[0] << ", " << expected[1] << ", "
                                         << expected[2] << ")";
}

inline ::testing::AssertionResult sameST(const RecordingGeometrySink::Vertex& v, int unit, const Vec2& expected,
                                         float tolerance = 1e-5f)
{
    auto it = v.texCoords.find(unit);
    if (it == v.texCoords.end())
        return ::testing::AssertionFailure() << "no coordinate on unit " << unit;
    if (near2(it->second, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << it->second[0] << ", " << it->second[1] << ") is not ("
                                         << expected[0] << ", " << expected[1] << ")";
}

inline bool allFinite(const RecordingGeometrySink& sink)
{
    for (const auto& v : sink.allVertices()) {
        for (float c : v.position)
            if (!std::isfinite(c))
                return false;
        for (float c : v.normal)
            if (!std::isfinite(c))
                return false;
        for (const auto& [unit, st] : v.texCoords)
            if (!std::isfinite(st[0]) || !std::isfinite(st[1]))
                return false;
    }
    return true;
}

inline float length3(const Vec3& v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

} // namespace primtest
