// The export's stage renderer draws a frame in the stage view's context
// and puts back the context current before it (another one, or none).
#include "Classes/ExportMovie/ANExportFrameReader.h"

#include "tests/Stage/ContextPutBack.h"
#include "tests/Stage/StageTestSupport.h"

using namespace stagetest;

namespace {

class ExportStageContextTest : public StageFixture {};

TEST_F(ExportStageContextTest, TheRendererPutsTheContextBack)
{
    STAGE_REQUIRE_GL(view);
    ContextPutBack check;
    ASSERT_TRUE(check.create());
    ASSERT_TRUE(open({quadItem("Q", 0, 0, 100, QColor(0, 0, 255))}));
    view->CameraSetView(0);
    platform::Dict request{{QStringLiteral("fboSize"), Value(QStringLiteral("{64, 48}"))},
                           {QStringLiteral("mViewportTiled"), Value(false)}};
    ASSERT_TRUE(view->CreateFBO(request));
    ANExportStageRenderer renderer(view);
    // Rows padded to 64 bytes, as the export reads them.
    const int rowBytes = 320;
    std::vector<uint8_t> pixels(size_t(rowBytes) * 48);
    check.check({{"ANExportStageRenderer::DrawFrame", [&] {
                      std::fill(pixels.begin(), pixels.end(), 0);
                      EXPECT_TRUE(renderer.DrawFrame(pixels.data(), pixels.size(), rowBytes));
                      EXPECT_EQ(pixels[size_t(24 * rowBytes + 32 * 4 + 2)], 255); // blue at the centre
                  }}});
    view->ReleaseFBO();
}

} // namespace
