// Loading a sprite tree of 10,000 sprites from its dictionary form (100
// folders of 99 sprites each), the way a document open builds it, with the
// event delivery between nodes; and writing the tree back out.
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLObject.h"
#include "bench/BenchReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <clocale>

using platform::Array;
using platform::Dict;

namespace {

// The dictionaries carry these names as className, and main registers casts under the same two
// strings before the benchmarks run.
const QString kBenchCast = QStringLiteral("GVTreeBenchCast");
const QString kBenchFolder = QStringLiteral("GVTreeBenchFolder");

// The kind passed here matches the one main registers for the class: 1 for the leaves, 0 for the
// folders.
Dict item(const QString& name, const QString& cls, int kind, int start)
{
    return Dict{{"kind", kind},
                {"name", name},
                {"isItemExpanded", false},
                {"spriteDict", Dict{{"start", start},
                                    {"duration", 300},
                                    {"castDict", Dict{{"className", cls}}}}}};
}

Dict tenThousandSprites()
{
    Array folders;
    // Each folder counts as a sprite too: 100 folders plus 100 * 99 leaves make 10,000, with the
    // root left out. Within a folder the leaves start at 0, 3, 6 and so on up to 294.
    for (int f = 0; f < 100; ++f) {
        Array leaves;
        for (int i = 0; i < 99; ++i)
            leaves.emplace_back(item(QStringLiteral("Sprite %1.%2").arg(f).arg(i), kBenchCast, 1, i * 3));
        Dict folder = item(QStringLiteral("Folder %1").arg(f), kBenchFolder, 0, 0);
        folder[QStringLiteral("subItems")] = std::move(leaves);
        folders.emplace_back(std::move(folder));
    }
    return Dict{{"subItems", std::move(folders)}};
}

void BM_LoadTreeOf10000Sprites(benchmark::State& state)
{
    // Built once before the loop, so the cost of making the dictionaries stays out of the figure.
    const Dict dict = tenThousandSprites();
    for (auto _ : state) {
        std::unique_ptr<GVTreeNode> root = GVTreeNode::TreeFromDictionary(dict, nullptr);
        benchmark::DoNotOptimize(root.get());
        state.PauseTiming();
        // Frees the tree while the clock is stopped. Left to the end of the scope, the destructor
        // would run after ResumeTiming and be counted as loading.
        root.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_LoadTreeOf10000Sprites)->Unit(benchmark::kMillisecond);

void BM_TreeDictOf10000Sprites(benchmark::State& state)
{
    std::unique_ptr<GVTreeNode> root = GVTreeNode::TreeFromDictionary(tenThousandSprites(), nullptr);
    for (auto _ : state) {
        // Unlike the load above, the timed part includes destroying the result, since d goes out
        // of scope inside each iteration.
        Dict d = root->GetDict();
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TreeDictOf10000Sprites)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchoptions::Options options("bench_tree", "Loading a tree of 10,000 sprites from its dictionary form, as an open builds it, and writing\nit back out.");
    benchfigures::withGoogleBenchmark(options).parse(argc, argv);
    // The build delivers waiting events between nodes, so it runs inside
    // an application as it does in the program.
    QCoreApplication app(argc, argv);
    // Must follow the application object: on Unix its constructor adopts the environment's locale,
    // which could change the decimal separator used by C number functions.
    std::setlocale(LC_NUMERIC, "C");
    GVCastRegistry::registerCastClass(kBenchCast, {1, nullptr, [] { return std::make_unique<GVGLObject>(); }});
    GVCastRegistry::registerCastClass(kBenchFolder, {0, nullptr, [] { return std::make_unique<GVGLObject>(); }});
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv, so whatever remains besides the program
    // name ends the run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
