// Shared set-up of the stage background tests: a document controller whose
// media registry makes stand-in textures of chosen sizes (or real ones
// from files), a background with services that know media kinds by
// extension and record what they are asked, and an offscreen GL frame to
// draw into.
#pragma once

#include "Classes/Objects/DrawPass.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Objects/ANBackgroundOptionsView.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Document/ANUtilities.h"
#include "tests/Document/TestDocumentHost.h"
#include "tests/Objects/FakeTextures.h"
#include "Platform/PropertyList.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

#include <GL/gl.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace bgtest {

using platform::Array;
using platform::Dict;
using platform::Value;

// A picture of a chosen natural size; 2D, power-of-two texture.
class FakePicture : public texturetest::FakeStill {
public:
    FakePicture(const QString& path, int width, int height)
        : FakeStill(path, {width, height, 512, 256, 1.0f, 1.0f})
    {
        m_mThumbnail = QImage(8, 8, QImage::Format_RGB32);
    }
};

// A movie that records what it is told.
class BackgroundFakeMovie : public texturetest::LoopRecordingMovie {
public:
    explicit BackgroundFakeMovie(const QString& path)
        : LoopRecordingMovie(path, {320, 240, 512, 256, 0.625f, 0.9375f})
    {
    }
    void SetMediaVolume(int v) override { volume = v; }
    void SetMediaTime(float seconds, const ExportMode* exporting) override
    {
        times.push_back(seconds);
        toldExport = exporting;
    }
    void StartMedia(const ExportMode* exporting) override
    {
        ++starts;
        toldExport = exporting;
    }
    void StopMedia() override { ++stops; }
    void updateMovieTexture(const ExportMode* exporting) override
    {
        ++updates;
        toldExport = exporting;
    }
    float mMediaDuration() const override { return 12.5f; }
    int volume = -1;
    int starts = 0;
    int stops = 0;
    int updates = 0;
    std::vector<float> times;
    // The export the last call came with.
    const ExportMode* toldExport = nullptr;
};

// A window stand-in that remembers what the background shows in it.
class RecordingOptionsView : public ANBackgroundOptionsView {
public:
    void SelectFillMode(int mode) override { selectedMode = mode; }
    void SetAreaControls(const AreaValues* values) override
    {
        areaEnabled = values != nullptr;
        if (values)
            area = *values;
        ++areaUpdates;
    }
    void SetMovieControls(const MovieValues* values) override
    {
        movieEnabled = values != nullptr;
        if (values)
            movie = *values;
    }
    void SetLockState(int id, bool locked) override { locks[id] = locked; }
    void SetSourceKind(const QString& kind, const QString& fileName) override
    {
        sourceKind = kind;
        sourceFile = fileName;
    }
    void ShowSliderValue(int tag, float value) override { sliders[tag] = value; }
    float SliderValue(int tag) const override
    {
        auto it = sliders.find(tag);
        return it == sliders.end() ? 0.0f : it->second;
    }
    QString MovieHRPathText() const override { return typedHRPath; }
    bool IsVisible() const override { return visible; }
    void ShowWindow() override { visible = true; }
    void CloseWindow() override { visible = false; }

    int selectedMode = -1;
    bool areaEnabled = false;
    int areaUpdates = 0;
    AreaValues area;
    bool movieEnabled = false;
    MovieValues movie;
    std::map<int, bool> locks;
    QString sourceKind, sourceFile;
    std::map<int, float> sliders;
    QString typedHRPath;
    bool visible = false;
};

// The keys whose values differ between two dictionaries, with both
// values, for readable failures.
inline std::string dictDifference(const Dict& a, const Dict& b)
{
    std::string out;
    std::set<QString> keys;
    for (const auto& [k, v] : a)
        keys.insert(k);
    for (const auto& [k, v] : b)
        keys.insert(k);
    for (const QString& k : keys) {
        const Value& va = platform::dictGet(a, k);
        const Value& vb = platform::dictGet(b, k);
        if (va == vb)
            continue;
        out += k.toStdString() + ": " + platform::plist::toXml(va).toStdString() + " vs "
               + platform::plist::toXml(vb).toStdString() + "\n";
    }
    return out;
}

class BackgroundFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        mOldVersion = gCurrentObjectVersion;
        gCurrentObjectVersion = GVGLManager::kFileVersion;
        mMain = std::make_unique<modeltest::TestDocumentHost>();
        mUtil = std::make_unique<ANUtilities>();
        mMain->setMANUtilObj(mUtil.get());
        mDoc = std::make_unique<GVGLManager>(mMain.get());
        mMain->setMDocObj(mDoc.get());
        GVGLManager::TextureFactories factories;
        factories.image = [this](int target, const QString& path) -> std::unique_ptr<GVGLTexImage> {
            if (!QFile::exists(path))
                return nullptr;
            if (realImages)
                return GVGLTexImage::CreateForTarget(static_cast<unsigned>(target), path, nullptr);
            return std::make_unique<FakePicture>(path, pictureWidth, pictureHeight);
        };
        factories.movie = [this](const QString& path, bool) -> std::unique_ptr<GVGLTexture> {
            if (!QFile::exists(path))
                return nullptr;
            auto movie = std::make_unique<BackgroundFakeMovie>(path);
            movies[QFileInfo(path).fileName()] = movie.get();
            return movie;
        };
        mDoc->setTextureFactories(std::move(factories));
        mBackground = std::make_unique<ANBackground>(mMain.get());
        ANBackground::Services s;
        s.whichFileKind = [](const QString& path) {
            const QString ext = QFileInfo(path).suffix().toLower();
            if (ext == "png" || ext == "jpg")
                return 1;
            if (ext == "mov" || ext == "qtz")
                return 2;
            return 0;
        };
        s.isFileQuartz = [](const QString& path) { return path.endsWith(QLatin1String(".qtz")); };
        s.isFileMovie = [](const QString& path) { return path.endsWith(QLatin1String(".mov")); };
        s.setEndTime = [this](int frames) { endTimes.push_back(frames); };
        s.masterVolume = [this] { return masterVolume; };
        s.exportRunning = [this] { return exporting; };
        s.setStageClearColor = [this](const std::array<float, 4>& c) { clearColours.push_back(c); };
        s.makeOptionsView = [this](ANBackground*) {
            auto view = std::make_unique<RecordingOptionsView>();
            mView = view.get();
            return view;
        };
        mBackground->setServices(std::move(s));
    }

    void TearDown() override
    {
        if (mHasGL) {
            mBackground.reset();
            mContext.functions()->glBindFramebuffer(GL_FRAMEBUFFER, mPreviousFramebuffer);
            mFbo.reset();
            mContext.doneCurrent();
        }
        mBackground.reset();
        mMain->setMDocObj(nullptr);
        mDoc.reset();
        mMain->setMANUtilObj(nullptr);
        mUtil.reset();
        mMain.reset();
        gCurrentObjectVersion = mOldVersion;
    }

    // A media file that exists.
    QString mediaFile(const QString& name, const QImage& picture = QImage())
    {
        const QString path = mDir.file(name);
        if (!picture.isNull())
            picture.save(path);
        else
            testsupport::writeFile(path, "x");
        return path;
    }

    // Whether the registry holds a picture of that path.
    bool registered(const QString& path) const
    {
        for (const auto& e : mDoc->mAllImagesArray())
            if (e.imagePath == path)
                return true;
        return false;
    }

    // An offscreen frame of w x h pixels with identity matrices.
    bool startGL(int w, int h)
    {
        mSurface.setFormat(QSurfaceFormat::defaultFormat());
        mSurface.create();
        mContext.setFormat(QSurfaceFormat::defaultFormat());
        mContext.setShareContext(QOpenGLContext::globalShareContext());
        if (!mContext.create() || !mContext.makeCurrent(&mSurface))
            return false;
        mHasGL = true;
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        mPreviousFramebuffer = static_cast<GLuint>(previous);
        mFbo = std::make_unique<QOpenGLFramebufferObject>(w, h, QOpenGLFramebufferObject::CombinedDepthStencil);
        mFbo->bind();
        mW = w;
        mH = h;
        clearFrame();
        return true;
    }
    void clearFrame(float r = 0, float g = 0, float b = 0)
    {
        glViewport(0, 0, mW, mH);
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    ANBackground::Viewport viewport() const
    {
        ANBackground::Viewport v;
        v.width = mW;
        v.height = mH;
        v.polygonMode = mPass.polygonMode;
        v.units = mPass.texOld;
        return v;
    }
    // The drawing pass the background is drawn in (its polygon mode and
    // texture-unit cache reach it through the viewport).
    DrawPass mPass;
    // What was drawn, top row first.
    QImage readFrame()
    {
        QImage out(mW, mH, QImage::Format_RGBA8888);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, mW, mH, GL_RGBA, GL_UNSIGNED_BYTE, out.bits());
        return out.mirrored();
    }

    std::unique_ptr<modeltest::TestDocumentHost> mMain;
    std::unique_ptr<ANUtilities> mUtil;
    std::unique_ptr<GVGLManager> mDoc;
    std::unique_ptr<ANBackground> mBackground;
    RecordingOptionsView* mView = nullptr;
    testsupport::ScratchDir mDir;
    bool realImages = false;
    int pictureWidth = 400;
    int pictureHeight = 200;
    std::map<QString, BackgroundFakeMovie*> movies;
    std::vector<int> endTimes;
    std::vector<std::array<float, 4>> clearColours;
    float masterVolume = 255.0f;
    bool exporting = false;
    int mOldVersion = 0;

    QOffscreenSurface mSurface;
    QOpenGLContext mContext;
    std::unique_ptr<QOpenGLFramebufferObject> mFbo;
    GLuint mPreviousFramebuffer = 0;
    bool mHasGL = false;
    int mW = 0;
    int mH = 0;
};

} // namespace bgtest
