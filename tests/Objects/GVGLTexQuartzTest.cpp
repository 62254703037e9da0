// Composition textures: when they render and at which time, against a
// renderer that records its calls; what reaches the GL texture; the
// placeholder renderer; and the media registry handing them out.
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Objects/GVGLTexMovie.h"
#include "Classes/Objects/GVGLTexQuartz.h"
#include "Platform/Media/CompositionRenderer.h"
#include "tests/Document/TestDocumentHost.h"
#include "tests/Objects/TimeBasedTextureTestSupport.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>

#include <GL/gl.h>

#include <vector>

namespace {

// Paints the top half red and the bottom half blue, and records the times
// it was asked for.
class RecordingRenderer : public platform::CompositionRenderer {
public:
    explicit RecordingRenderer(std::vector<double>* times) : mTimes(times) {}
    bool render(double seconds, QImage& image) override
    {
        mTimes->push_back(seconds);
        QPainter p(&image);
        p.fillRect(0, 0, image.width(), image.height() / 2, Qt::red);
        p.fillRect(0, image.height() / 2, image.width(), image.height() - image.height() / 2, Qt::blue);
        return true;
    }

private:
    std::vector<double>* mTimes;
};

class CompositionTextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mGL.makeCurrent())
            ANIMORA_NO_GL("no OpenGL context on this display");
        platform::CompositionRenderer::setFactory([this](const QString& path, QString*) {
            mOpened << path;
            return std::make_unique<RecordingRenderer>(&mTimes);
        });
        mComposition = mDir.file(QStringLiteral("Swirl.qtz"));
        testsupport::writeFile(mComposition, "bplist00 composition");
    }
    void TearDown() override
    {
        platform::CompositionRenderer::setFactory({});
        mGL.release();
    }

    std::unique_ptr<GVGLTexQuartz> open(const QString& path)
    {
        auto texture = std::make_unique<GVGLTexQuartz>();
        texture->SetClockPointers(&mFrame, &mRunning, &mAnimateMedia);
        if (!texture->initWithCompositionPath(path, nullptr))
            return nullptr;
        texture->SetClockPointers(&mFrame, &mRunning, &mAnimateMedia);
        return texture;
    }

    // Draws at a clock frame; answers the times rendered by that draw.
    std::vector<double> drawAt(GVGLTexQuartz& t, int frame)
    {
        const size_t before = mTimes.size();
        mFrame = frame;
        t.updateMovieTexture(mExport);
        return std::vector<double>(mTimes.begin() + static_cast<std::ptrdiff_t>(before), mTimes.end());
    }

    testsupport::ScratchDir mDir;
    QString mComposition;
    texturetest::SharedGLContext mGL;
    std::vector<double> mTimes;
    QStringList mOpened;
    int mFrame = 0;
    bool mRunning = false;
    bool mAnimateMedia = true;
    // The export the frames are drawn for; null while they are seen.
    const ExportMode* mExport = nullptr;
};

TEST_F(CompositionTextureTest, OpeningRendersTheStartTwiceAndKeepsTheClock)
{
    mFrame = 50;
    auto t = open(mComposition);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(mOpened, QStringList{mComposition});
    EXPECT_EQ(mTimes, (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(mFrame, 50);
    EXPECT_EQ(t->mLastFrameDone(), 0);

    EXPECT_EQ(t->texKind(), GVGLTexture::kKindTimeBased);
    EXPECT_EQ(t->mTexTarget(), GVGLTexture::kTexture2D);
    EXPECT_EQ(t->texWidth(), 512);
    EXPECT_EQ(t->texHeight(), 512);
    EXPECT_EQ(t->OriginalSize(), QSizeF(512, 512));
    EXPECT_EQ(t->size(), QSizeF(512, 512));
    EXPECT_EQ(t->texRatioWidth(), 1.0f);
    EXPECT_EQ(t->texRatioHeight(), 1.0f);
    EXPECT_EQ(t->texWrap(), GL_REPEAT);
    EXPECT_EQ(t->mMediaPath(), mComposition);
    EXPECT_EQ(t->mMediaDuration(), 800.0f);
    EXPECT_EQ(t->mStartAt(), 0.0f);
    EXPECT_FALSE(t->mThumbnail().isNull());
    // Compositions have no sound: they are not listed for the sound export.
    EXPECT_EQ(t->getTexture(), nullptr);
    EXPECT_TRUE(glIsTexture(t->mTexBind()));

    // The next draw renders the clock's own frame.
    EXPECT_EQ(drawAt(*t, 50), (std::vector<double>{50.0 / 60.0}));
}

TEST_F(CompositionTextureTest, RendersOncePerClockFrameAtClockTimePlusOffset)
{
    auto t = open(mComposition);
    ASSERT_NE(t, nullptr);
    t->SetStartAt(1.5f);
    EXPECT_EQ(t->mLastFrameDone(), GVGLTexQuartz::kForceRender);
    EXPECT_EQ(drawAt(*t, 120), (std::vector<double>{3.5}));
    EXPECT_TRUE(drawAt(*t, 120).empty());
    // A new offset renders again at the same frame.
    t->SetStartAt(0.5f);
    EXPECT_EQ(drawAt(*t, 120), (std::vector<double>{2.5}));
    // Media operations of movies do nothing here.
    t->StartMedia(mExport);
    t->SetMediaTime(9.0f, mExport);
    t->SetAutoRepeat(true);
    t->StopMedia();
    EXPECT_TRUE(drawAt(*t, 120).empty());
}

TEST_F(CompositionTextureTest, ExportRendersEveryNthFrameOfTheResampleFactor)
{
    auto t = open(mComposition);
    ASSERT_NE(t, nullptr);
    // Frames drawn for an export; none runs in the process.
    ExportMode exporting;
    mExport = &exporting;
    struct Case {
        float factor;
        std::vector<int> rendered; // export frame counters 1..6 that render
    };
    const Case cases[] = {
        {1.0f, {1, 2, 3, 4, 5, 6}},
        {2.0f, {1, 3, 5}},
        {3.7f, {1, 4}},
        // Below 1 there is no whole n: every frame renders.
        {0.5f, {1, 2, 3, 4, 5, 6}},
        {0.0f, {1, 2, 3, 4, 5, 6}},
    };
    int frame = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        exporting.setResampleFactor(c.factor);
        std::vector<int> rendered;
        for (int counter = 1; counter <= 6; ++counter) {
            exporting.setFrameCounter(counter);
            const std::vector<double> times = drawAt(*t, ++frame);
            if (!times.empty()) {
                rendered.push_back(counter);
                const double r = c.factor > 0.0f ? c.factor : 1.0;
                EXPECT_DOUBLE_EQ(times.front(), frame / r / 60.0);
            }
        }
        EXPECT_EQ(rendered, c.rendered);
    }
}

TEST_F(CompositionTextureTest, TheTextureHoldsTheRenderedRowsBottomToTop)
{
    auto t = open(mComposition);
    ASSERT_NE(t, nullptr);
    std::vector<uint8_t> texels(512 * 512 * 4);
    glBindTexture(GL_TEXTURE_2D, t->mTexBind());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const auto texel = [&](int x, int y) {
        const uint8_t* p = texels.data() + (size_t(y) * 512 + size_t(x)) * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    // Row 0 of the texture is the bottom of the picture.
    EXPECT_EQ(texel(10, 10), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(texel(500, 500), (std::vector<int>{255, 0, 0, 255}));
    // The picture kept for the thumbnail runs top to bottom.
    EXPECT_EQ(t->renderedImage().pixelColor(10, 10), QColor(Qt::red));
}

TEST_F(CompositionTextureTest, OnlyCompositionFilesAreOpened)
{
    const QString movie = mDir.file(QStringLiteral("clip.mov"));
    testsupport::writeFile(movie, "x");
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { messages << m; });
    EXPECT_EQ(open(movie), nullptr);
    EXPECT_EQ(open(QStringLiteral("relative.qtz")), nullptr);
    const QStringList quiet = messages;
    EXPECT_EQ(open(QString()), nullptr);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(quiet.isEmpty()) << qPrintable(quiet.join('\n'));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith(QStringLiteral("GVGLTexQuartz Error. path is")));
    EXPECT_TRUE(mOpened.isEmpty());

    // A renderer that cannot be made leaves no texture.
    platform::CompositionRenderer::setFactory([](const QString&, QString* error) {
        if (error)
            *error = QStringLiteral("refused");
        return std::unique_ptr<platform::CompositionRenderer>();
    });
    EXPECT_EQ(open(mComposition), nullptr);
}

TEST(PlaceholderCompositionRenderer, DrawsAPatternThatMovesWithTime)
{
    testsupport::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("Rings.qtz"));
    testsupport::writeFile(path, "composition");
    QString error;
    auto renderer = platform::PlaceholderCompositionRenderer::open(path, &error);
    ASSERT_NE(renderer, nullptr) << qPrintable(error);
    EXPECT_EQ(renderer->fileName(), QStringLiteral("Rings.qtz"));

    const auto draw = [&](double t) {
        QImage image(512, 512, QImage::Format_RGBA8888_Premultiplied);
        image.fill(Qt::transparent);
        EXPECT_TRUE(renderer->render(t, image));
        return image;
    };
    const QImage a = draw(0.0);
    const QImage b = draw(0.5);
    // Opaque everywhere, not one flat colour, and the stripes moved.
    EXPECT_EQ(qAlpha(a.pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(a.pixel(511, 511)), 255);
    EXPECT_NE(a.pixel(20, 5), a.pixel(52, 5));
    EXPECT_NE(a, b);
    // A whole stripe period later the pattern is where it was (away from
    // the name plate in the middle).
    const double period =
        platform::PlaceholderCompositionRenderer::kStripePeriod / platform::PlaceholderCompositionRenderer::kPixelsPerSecond;
    const QImage c = draw(period);
    EXPECT_EQ(a.copy(0, 0, 512, 100), c.copy(0, 0, 512, 100));
    // Nothing to draw on, or no file.
    QImage none;
    EXPECT_FALSE(renderer->render(1.0, none));
    EXPECT_EQ(platform::PlaceholderCompositionRenderer::open(dir.file(QStringLiteral("none.qtz")), &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(platform::PlaceholderCompositionRenderer::open(dir.path(), &error), nullptr);
}

// ---------------------------------------------------------------------------
// Through the document's media registry

class CompositionRegistryTest : public CompositionTextureTest {
protected:
    void SetUp() override
    {
        CompositionTextureTest::SetUp();
        if (IsSkipped())
            return;
        mRegistry = std::make_unique<texturetest::RegistryDocument>(mDir.file(QStringLiteral("Show.anm")));
        mHost = mRegistry->host.get();
        mDoc = mRegistry->doc.get();
    }
    void TearDown() override
    {
        mRegistry.reset();
        CompositionTextureTest::TearDown();
    }
    std::unique_ptr<texturetest::RegistryDocument> mRegistry;
    modeltest::TestDocumentHost* mHost = nullptr;
    GVGLManager* mDoc = nullptr;
};

TEST_F(CompositionRegistryTest, CompositionFilesBecomeCompositionTexturesSharedByUseCount)
{
    GVGLTexture* a = mDoc->AllMoviesArrayGetMovieObjectForPath(QStringLiteral("Swirl.qtz"));
    ASSERT_NE(a, nullptr);
    auto* composition = dynamic_cast<GVGLTexQuartz*>(a);
    ASSERT_NE(composition, nullptr);
    EXPECT_EQ(composition->mMediaPath(), QStringLiteral("Swirl.qtz"));
    EXPECT_EQ(mDoc->AllMoviesArrayGetMovieObjectForPath(QStringLiteral("swirl.QTZ")), a);
    ASSERT_EQ(mDoc->mAllMoviesArray().size(), 1u);
    EXPECT_EQ(mDoc->mAllMoviesArray()[0].retainCount, 2);
    EXPECT_EQ(mDoc->MediaKindRank(mComposition), 1);

    // Replaced on disk: the same object opens the file again and keeps its
    // start offset.
    composition->SetStartAt(2.0f);
    mOpened.clear();
    mDoc->ReloadTexture(QStringLiteral("Swirl.qtz"));
    EXPECT_EQ(mOpened.size(), 1);
    EXPECT_EQ(mDoc->mAllMoviesArray()[0].movieObj.get(), a);
    EXPECT_EQ(composition->mStartAt(), 2.0f);
    EXPECT_TRUE(glIsTexture(composition->mTexBind()));

    mDoc->AllMoviesArrayDeleteMovie(a);
    mDoc->AllMoviesArrayDeleteMovie(a);
    EXPECT_TRUE(mDoc->mAllMoviesArray().empty());
}

} // namespace
