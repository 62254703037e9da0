// Shared set-up of the scene-object base tests: an application controller
// with utilities and a document controller whose media registry makes
// fake textures (no GL), and test cast classes with faces registered for
// the run of one test.
#pragma once

#include "Classes/Document/GVGLManager.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Platform/Value.h"
#include "Classes/Document/ANUtilities.h"
#include "tests/Document/TestDocumentHost.h"
#include "tests/Objects/FakeTextures.h"
#include "Classes/Document/GVPreferences.h"
#include "tests/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace objectrecordtest {

using platform::Array;
using platform::Dict;
using platform::Value;

// A still image the registry hands out.
class FakeImage : public texturetest::FakeStill {
public:
    explicit FakeImage(const QString& path)
        : FakeStill(path, {320, 200, 512, 256, 0.625f, 0.78125f})
    {
    }
};

// A movie that records what the object hands it.
class FakeMovie : public texturetest::LoopRecordingMovie {
public:
    explicit FakeMovie(const QString& path)
        : LoopRecordingMovie(path, {640, 480})
    {
    }
};

// The controllers the casts of one test use.
struct Env {
    static inline GVGLManager* doc = nullptr;
    static inline ANUtilities* util = nullptr;
};

// A kind with N faces named "Face 0", ... (the last one unnamed when
// Unnamed is set, to show names past the list read as "").
template <int N, int Kind = 3>
class FaceCast : public GVGLObject {
public:
    static int GetCastKind() { return Kind; }
    static void GetCastParameterFlags(GVParameterFlags& flags) { flags.fill(1); }

    FaceCast()
    {
        m_mDocObj = Env::doc;
        m_mANUtilObj = Env::util;
        m_mTimeParameters = values.data();
        values.fill(0.0f);
        values[6] = values[7] = values[8] = 100.0f;
    }
    bool initWithSprite(GVSprite* sprite, Dict& castDict) override
    {
        castDict[QStringLiteral("mTotSurfaces")] = N;
        Array names;
        for (int i = 0; i < N; ++i)
            names.emplace_back(QStringLiteral("Face %1").arg(i));
        castDict[QStringLiteral("faceNames")] = std::move(names);
        return GVGLObject::initWithSprite(sprite, castDict);
    }
    void CreateLists() override { ++createLists; }
    void SetDefaultFillMode() override { ++defaultFillModes; }

    // Reach into the protected parts the tests check.
    using GVGLObject::RemoveSurfaceAtIndexes;
    void setWinding(bool ccw) { mFrontFaceCounterClockWise = ccw; }
    void setSelectedFace(int face, int slot)
    {
        mSelectedFace = face;
        mSelectedTexture = slot;
    }

    int createLists = 0;
    int defaultFillModes = 0;
    std::array<float, kGVParameterCount> values{};
};

// A kind that gives no face names: it gets no faces.
class NoFaceCast : public GVGLObject {
public:
    static int GetCastKind() { return 18; }
    static void GetCastParameterFlags(GVParameterFlags& flags) { flags.fill(1); }
    NoFaceCast()
    {
        m_mDocObj = Env::doc;
        m_mANUtilObj = Env::util;
    }
};

inline const QString kThree = QStringLiteral("ObjRecTestThree");   // 3 faces, image kind
inline const QString kFive = QStringLiteral("ObjRecTestFive");     // 5 faces
inline const QString kCube = QStringLiteral("ObjRecTestCube");     // 6 faces, cube kind
inline const QString kSphere = QStringLiteral("ObjRecTestSphere"); // 1 face, sphere kind
inline const QString kNoFace = QStringLiteral("ObjRecTestNoFace");

using Three = FaceCast<3>;
using Five = FaceCast<5>;
using Cube = FaceCast<6, 4>;
using Sphere = FaceCast<1, 2>;

class ObjectRecordFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        mOldUnits = gMaxTextureUnits;
        mOldVersion = gCurrentObjectVersion;
        gMaxTextureUnits = 8;
        gCurrentObjectVersion = 190000;
        mMain = std::make_unique<modeltest::TestDocumentHost>();
        mUtil = std::make_unique<ANUtilities>();
        mMain->setMANUtilObj(mUtil.get());
        mDoc = std::make_unique<GVGLManager>(mMain.get());
        mMain->setMDocObj(mDoc.get());
        Env::doc = mDoc.get();
        Env::util = mUtil.get();
        // The reflection map, made by the first object, is made here for
        // real: the counts below are of the tests' own media.
        mDoc->BuildReflectionMap();
        GVGLManager::TextureFactories factories;
        factories.image = [this](int, const QString& path) -> std::unique_ptr<GVGLTexImage> {
            ++imagesMade;
            if (!QFile::exists(path))
                return nullptr;
            return std::make_unique<FakeImage>(path);
        };
        factories.movie = [this](const QString& path, bool) -> std::unique_ptr<GVGLTexture> {
            ++moviesMade;
            if (!QFile::exists(path))
                return nullptr;
            return std::make_unique<FakeMovie>(path);
        };
        mDoc->setTextureFactories(std::move(factories));
        reg<Three>(kThree);
        reg<Five>(kFive);
        reg<Cube>(kCube);
        reg<Sphere>(kSphere);
        reg<NoFaceCast>(kNoFace);
    }
    void TearDown() override
    {
        for (const QString& name : mRegistered)
            GVCastRegistry::unregisterCastClass(name);
        Env::doc = nullptr;
        Env::util = nullptr;
        mMain->setMDocObj(nullptr);
        mDoc.reset();
        mMain->setMANUtilObj(nullptr);
        mUtil.reset();
        mMain.reset();
        gMaxTextureUnits = mOldUnits;
        gCurrentObjectVersion = mOldVersion;
    }

    template <class T>
    void reg(const QString& name)
    {
        GVCastRegistry::registerCastClass<T>(name);
        mRegistered.push_back(name);
    }

    // Makes a cast of the class from a cast dictionary (as a sprite does).
    template <class T = GVGLObject>
    std::unique_ptr<T> make(const QString& className, Dict castDict = {})
    {
        castDict[QStringLiteral("className")] = className;
        std::unique_ptr<GVGLObject> cast = GVCastRegistry::createCast(className, nullptr, castDict);
        return std::unique_ptr<T>(static_cast<T*>(cast.release()));
    }

    // A media file that exists (its content does not matter to the fakes).
    QString mediaFile(const QString& name)
    {
        const QString path = mDir.file(name);
        testsupport::writeFile(path, "x");
        return path;
    }

    // Use count of the registry's image (or movie) entry of a path; 0 when
    // there is none.
    int imageUses(const QString& path) const
    {
        for (const auto& e : mDoc->mAllImagesArray())
            if (e.imagePath.compare(path, Qt::CaseInsensitive) == 0)
                return e.retainCount;
        return 0;
    }
    int movieUses(const QString& path) const
    {
        for (const auto& e : mDoc->mAllMoviesArray())
            if (e.moviePath.compare(path, Qt::CaseInsensitive) == 0)
                return e.retainCount;
        return 0;
    }

    static Dict texDict(const GVGLObject& cast, int face, int slot)
    {
        std::optional<Dict> d = cast.GetTexFromFace(face, slot);
        return d ? *d : Dict();
    }

    std::unique_ptr<modeltest::TestDocumentHost> mMain;
    std::unique_ptr<ANUtilities> mUtil;
    std::unique_ptr<GVGLManager> mDoc;
    std::vector<QString> mRegistered;
    testsupport::ScratchDir mDir;
    int imagesMade = 0;
    int moviesMade = 0;
    int mOldUnits = 0;
    int mOldVersion = 0;
};

} // namespace objectrecordtest
