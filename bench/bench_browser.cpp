// The media browser on a folder of 5,000 pictures: a scan (listing, kind
// tests, the thumbnails of the visible rows) against the least any browser
// listing by name does (listing the folder, putting the names in order and
// decoding the same visible thumbnails with QImageReader alone, asked as
// the browser asks it), goal at most 1.5 times; and scrolling the grid one row per frame, goal within 16.7 ms a
// frame.
#include "bench/BenchReporter.h"
#include "bench/BenchRequireGL.h"

#include "Classes/Inspector/ANBrowser.h"
#include "Platform/FolderListing.h"
#include "Platform/Resources.h"
#include "tests/BuildPaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFiles = 5000;

// What every run shares: the folder, made once in main.
struct BrowserBench {
    QTemporaryDir dir;
    QString folder;
    int visibleThumbnails = 0;

    BrowserBench()
    {
        folder = dir.filePath(QStringLiteral("pictures"));
        QDir().mkpath(folder);
        QImage picture(320, 240, QImage::Format_RGB32);
        for (int i = 0; i < kFiles; ++i) {
            picture.fill(QColor::fromHsv(i % 360, 200, 200));
            picture.save(folder + QStringLiteral("/p%1.png").arg(i, 5, 10, QLatin1Char('0')), "PNG", 90);
        }
    }
};

std::unique_ptr<ANBrowser> makeBrowser()
{
    auto browser = std::make_unique<ANBrowser>(nullptr, nullptr);
    browser->widget()->resize(252, 600);
    browser->widget()->show();
    QApplication::processEvents();
    return browser;
}

void BM_BrowserScan(benchmark::State& state, BrowserBench* bench)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ANBrowser> browser = makeBrowser();
        state.ResumeTiming();
        browser->ScanCurrFolder(bench->folder);
        state.PauseTiming();
        bench->visibleThumbnails = int(browser->thumbnailCount());
        if (browser->mCurrFileList().size() != kFiles)
            state.SkipWithError("not every file listed");
        browser.reset();
        state.ResumeTiming();
    }
}

// One thumbnail decoded as the browser decodes it: the format named by
// the file's suffix (a reader left to guess it tries every format's
// plug-in on the bytes first), the picture turned by its orientation tag
// and decoded straight at the grid's size, the aspect kept and rounded as
// the browser rounds it.
QImage decodeThumbnail(const QString& path)
{
    constexpr int kSide = 76;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&file, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoTransform(true);
    const QSize declared = reader.size();
    if (!declared.isValid())
        return QImage();
    QSize scaled = declared;
    if (scaled.width() > kSide || scaled.height() > kSide) {
        const double scale = double(kSide) / std::max(declared.width(), declared.height());
        scaled = QSize(std::clamp(int(std::lround(declared.width() * scale)), 1, kSide),
                       std::clamp(int(std::lround(declared.height() * scale)), 1, kSide));
    }
    reader.setScaledSize(scaled);
    return reader.read();
}

void BM_ListAndDecode(benchmark::State& state, BrowserBench* bench)
{
    for (auto _ : state) {
        // The leanest listing there is (names and the kinds the folder
        // records), the one the browser itself uses, in a file manager's
        // order as the browser shows it.
        std::vector<platform::FolderEntry> names = platform::listFolder(bench->folder);
        platform::sortByName(names);
        int decoded = 0;
        for (const platform::FolderEntry& entry : names) {
            if (decoded >= bench->visibleThumbnails)
                break;
            if (entry.kind != platform::FolderEntry::Kind::File)
                continue;
            benchmark::DoNotOptimize(decodeThumbnail(bench->folder + QLatin1Char('/') + entry.name));
            ++decoded;
        }
        benchmark::DoNotOptimize(names.size());
    }
}

void BM_GridScrollFrame(benchmark::State& state, BrowserBench* bench)
{
    std::unique_ptr<ANBrowser> browser = makeBrowser();
    browser->ScanCurrFolder(bench->folder);
    QScrollBar* bar = browser->oImageList()->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        // One row further, drawn, and the cells' deferred thumbnails made.
        bar->setValue((++step * 91) % std::max(1, bar->maximum()));
        browser->oImageList()->viewport()->repaint();
        QApplication::processEvents();
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchoptions::Options options("bench_browser", "The media browser on a folder of 5,000 pictures: its scan against listing and decoding\nalone (goal 1.5x), and a grid scroll frame (goal 16.7 ms). Needs an X display.");
    benchfigures::withGoogleBenchmark(options).parse(argc, argv);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // The browser's preview is an OpenGL view, as in the editor: without a
    // display it cannot be made (it would crash on its first draw).
    if (!benchfigures::requireStageGL("bench_browser"))
        return 2;
    platform::setResourcesPathOverride(buildpaths::value("resources"));
    BrowserBench bench;
    // Rounds of scan, floor and scrolling one after the other, so that a
    // change in the machine's load reaches all three alike; each figure is
    // the median of its rounds.
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        const std::string suffix = "_" + std::to_string(round);
        benchmark::RegisterBenchmark(("BM_BrowserScan" + suffix).c_str(), BM_BrowserScan, &bench)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("BM_ListAndDecode" + suffix).c_str(), BM_ListAndDecode, &bench)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("BM_GridScrollFrame" + suffix).c_str(), BM_GridScrollFrame, &bench)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchfigures::CollectingReporter reporter(benchfigures::CollectingReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto median = [&](const std::string& name) {
        std::vector<double> figures;
        for (int round = 0; round < kRounds; ++round) {
            const auto it = reporter.times.find(name + "_" + std::to_string(round));
            if (it != reporter.times.end() && it->second > 0)
                figures.push_back(it->second);
        }
        if (figures.empty())
            return 0.0;
        std::sort(figures.begin(), figures.end());
        return figures[figures.size() / 2];
    };
    const double scan = median("BM_BrowserScan");
    const double floor = median("BM_ListAndDecode");
    const double frame = median("BM_GridScrollFrame");
    if (scan > 0 && floor > 0)
        std::printf("scan of %d files with %d thumbnails: %.1f ms, listing and decoding alone %.1f ms: %.2fx "
                    "(goal <= 1.5x; medians of %d interleaved rounds) [%s]\n",
                    kFiles, bench.visibleThumbnails, scan, floor, scan / floor, kRounds,
                    benchfigures::machineLoadText().c_str());
    else
        // Said, not left out: a scan that failed its check in every round
        // would otherwise look like a bench that has no such line.
        std::printf("scan against listing and decoding alone: not measured (%s)\n",
                    reporter.errors.empty() ? "not run" : reporter.errors.begin()->second.c_str());
    if (frame > 0)
        std::printf("grid scroll: %.2f ms a frame (goal <= 16.7 ms; median of %d rounds) [%s]\n", frame, kRounds,
                    benchfigures::machineLoadText().c_str());
    return 0;
}
