// Building a 3D text of 200 glyphs (layout, glyph outlines, flattening,
// wall outlines, cap tessellation, unique vertices, wall geometry) next to
// the floor of tessellating the same flattened cap outlines alone. The
// goal is a build within twice the floor. Neither touches GL: the build
// hands its buffers and display lists to GL when the text is first drawn.
// With a display, a third figure adds that first draw (buffer fill, list
// compilation, one replay of the three faces) to the build.
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Paths/PathCastClasses.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Paths/GVGL3DText.h"
#include "Classes/Paths/PolygonTessellator.h"
#include "Platform/UI/AppSetup.h"
#include "bench/BenchReporter.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <GL/gl.h>

#include <algorithm>
#include <memory>

using platform::Dict;
using platform::Value;

namespace {

ANAttributedString text200()
{
    const QString line = QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789 ");
    QString s;
    while (s.size() < 200)
        s += line;
    s.truncate(200);
    platform::TextAttributes a;
    a.font = platform::TextFont{QStringLiteral("DejaVu Sans"), 72.0, false, false};
    return ANAttributedString(s, a);
}

std::unique_ptr<GVGLObject> makeText()
{
    RegisterObjectCastClasses();
    RegisterPathCastClasses();
    const ANAttributedString text = text200();
    Dict cast{{QStringLiteral("className"), Value(QStringLiteral("GVGL3DText"))},
              {QStringLiteral("g3DStringData"), Value(text.RTFDFromRange(text.fullRange()))}};
    return GVCastRegistry::createCast(QStringLiteral("GVGL3DText"), nullptr, cast);
}

void BM_Build3DText200Glyphs(benchmark::State& state)
{
    std::unique_ptr<GVGLObject> object = makeText();
    auto* text = dynamic_cast<GVGL3DText*>(object.get());
    if (!text) {
        state.SkipWithError("no 3D text");
        return;
    }
    const ANAttributedString string = text->GetString();
    text->CreateListsWithString(string); // warm-up
    for (auto _ : state) {
        text->CreateListsWithString(string);
        benchmark::DoNotOptimize(text->mVBOs().data());
    }
    state.counters["contours"] = static_cast<double>(text->mVertexArray().size());
    state.counters["triangles"] = text->mVBOs().empty() ? 0.0 : text->mVBOs()[0].indexCount / 3.0;
}

void BM_Build3DText200GlyphsAndFirstDraw(benchmark::State& state)
{
    std::unique_ptr<GVGLObject> object = makeText();
    auto* text = dynamic_cast<GVGL3DText*>(object.get());
    if (!text) {
        state.SkipWithError("no 3D text");
        return;
    }
    // The share group's offscreen context, current for the whole run.
    GVGLTexture::SharedContextScope scope;
    if (!scope.isValid()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    const ANAttributedString string = text->GetString();
    auto buildAndDraw = [&] {
        text->CreateListsWithString(string);
        glEnableClientState(GL_VERTEX_ARRAY);
        for (int face = 0; face < 3; ++face)
            text->DrawFace(face);
        glDisableClientState(GL_VERTEX_ARRAY);
        glFinish();
    };
    buildAndDraw(); // warm-up
    for (auto _ : state)
        buildAndDraw();
    state.counters["triangles"] = text->mVBOs().empty() ? 0.0 : text->mVBOs()[0].indexCount / 3.0;
}

void BM_FloorTessellateSameOutlines(benchmark::State& state)
{
    std::unique_ptr<GVGLObject> object = makeText();
    auto* text = dynamic_cast<GVGL3DText*>(object.get());
    if (!text) {
        state.SkipWithError("no 3D text");
        return;
    }
    // The contours exactly as the build hands them to the tessellator.
    float minX = 1e6f, minY = 1e6f, maxX = -1e6f, maxY = -1e6f;
    for (const auto& cap : text->mVertexArray()) {
        for (const auto& p : cap) {
            minX = std::min(minX, p[0]);
            maxX = std::max(maxX, p[0]);
            minY = std::min(minY, p[1]);
            maxY = std::max(maxY, p[1]);
        }
    }
    const double w2 = (maxX - minX) / 2.0, h2 = (maxY - minY) / 2.0;
    std::vector<PolygonTessellator::Contour> contours;
    for (const auto& cap : text->mVertexArray()) {
        PolygonTessellator::Contour c;
        for (size_t k = 0; k + 1 < cap.size(); ++k)
            c.push_back({(cap[k][0] - minX) / w2, (cap[k][1] - minY) / h2});
        contours.push_back(std::move(c));
    }
    benchmark::DoNotOptimize(PolygonTessellator::Tessellate(contours)); // warm-up
    size_t corners = 0;
    for (auto _ : state) {
        const PolygonTessellator::Result r = PolygonTessellator::Tessellate(contours);
        corners = r.triangles.size();
        benchmark::DoNotOptimize(corners);
    }
    state.counters["contours"] = static_cast<double>(contours.size());
    state.counters["triangles"] = static_cast<double>(corners) / 3.0;
}

} // namespace

BENCHMARK(BM_Build3DText200Glyphs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorTessellateSameOutlines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build3DText200GlyphsAndFirstDraw)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchoptions::Options options("bench_text3d", "Building a 3D text of 200 glyphs, against tessellating its caps alone (goal 2x).");
    benchfigures::withGoogleBenchmark(options).parse(argc, argv);
    // As the programs start: the share group's GL format and allocator.
    platform::prepareApplicationAttributes();
    QGuiApplication app(argc, argv);
    platform::finishApplicationSetup();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
