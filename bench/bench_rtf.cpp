// Rich-text throughput: reading and writing RTF of growing size (the fitted
// complexity shows the work is linear), hostile RTF of the same sizes
// (groups nested far past the limit, fallback skips, many results of one
// long field, binary skips) next to ordinary text, and the archive form of
// the same strings.
#include "Platform/Archive.h"
#include "Platform/Text/ANAttributedString.h"
#include "Platform/Text/RTFReader.h"
#include "bench/BenchReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <clocale>
#include <cstdio>
#include <memory>

using platform::ANAttributedString;
using platform::TextAlignment;
using platform::TextAttributes;
using platform::TextFont;
using platform::TextShadow;

namespace {

// About n kilobytes of RTF: paragraphs of runs that change font, colour,
// stroke, shadow and alignment, with accents and characters beyond
// code page 1252.
ANAttributedString makeText(int64_t kilobytes)
{
    ANAttributedString batch;
    // The periods differ (2 to 7, and 9 for the line ends), so neighbouring runs rarely share
    // attributes and the writer keeps having to switch formatting. Run 12, for example, has both a
    // stroke and a shadow, while run 13 has neither.
    for (int i = 0; i < 50; ++i) {
        TextAttributes a;
        a.font = TextFont{i % 3 ? QStringLiteral("Helvetica") : QStringLiteral("Times"), 10.0 + i % 7, i % 2 == 0,
                          i % 5 == 0};
        // The remainder keeps each channel within 0 to 255: run 10 gives 114, 142, 130.
        a.foregroundColor = QColor((i * 37) % 256, (i * 91) % 256, (i * 13) % 256);
        a.alignment = static_cast<TextAlignment>(i % 5);
        if (i % 4 == 0)
            a.strokeWidth = -3;
        if (i % 6 == 0)
            a.shadow = TextShadow{QPointF(2, -2), 3, QColor(0, 0, 0, 128)};
        batch.appendAttributedString(ANAttributedString(
            QStringLiteral("Caf\u00e9 number %1 costs \u20ac%2, \u65e5\u672c \U0001F600.%3")
                .arg(i)
                .arg(i * 3)
                .arg(i % 9 == 0 ? QStringLiteral("\n") : QStringLiteral(" ")),
            a));
    }
    const int64_t batchBytes = batch.RTFFromRange(batch.fullRange()).size();
    ANAttributedString s;
    // Whole batches are added until their estimated size reaches the target, so the result is
    // approximate: with a batch of 10000 bytes, 64 KB (65536) takes seven. The callers therefore
    // report the size they measure, not the one they asked for.
    for (int64_t made = 0; made < kilobytes * 1024; made += batchBytes)
        s.appendAttributedString(batch);
    return s;
}

QByteArray hostile(int64_t bytes)
{
    // A quarter each: groups nested far past the limit, fallback skips,
    // results of one long hyperlink field, binary skips.
    const int64_t quarter = bytes / 4;
    QByteArray out = "{\\rtf1 ";
    // For 64 KB a quarter is 16384 bytes, which makes 8192 opening braces, the word, then as many
    // closing ones, so the root group is current again afterwards.
    out.append(QByteArray(quarter / 2, '{'));
    out.append("text");
    out.append(QByteArray(quarter / 2, '}'));
    out.append("{");
    while (out.size() < 2 * quarter)
        out.append("\\uc5 \\u8364 abcde");
    // The 8000-character address appears once, but each 12-byte result below belongs to it. A
    // reader that copied or parsed the address again per result would do far more work than the
    // input size suggests.
    out.append("{\\field{\\*\\fldinst HYPERLINK \"" + QByteArray(8000, 'x') + "\"}");
    while (out.size() < 3 * quarter)
        out.append("{\\fldrslt a}");
    out.append("}");
    // The four braces are the raw data announced by \bin4 and must not close groups. Each piece is
    // 10 bytes, so the output passes the requested size by 9 at most.
    while (out.size() < bytes)
        out.append("\\bin4 }}}}");
    return out;
}

void BM_ReadRTF(benchmark::State& state)
{
    const ANAttributedString text = makeText(state.range(0));
    const QByteArray rtf = text.RTFFromRange(text.fullRange());
    benchmark::DoNotOptimize(platform::RTFReader::read(rtf)); // warm-up
    for (auto _ : state) {
        auto r = platform::RTFReader::read(rtf);
        // Comparing lengths with the source text keeps a reader that drops content from passing as
        // a fast one.
        if (!r.text || r.text->length() != text.length())
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * rtf.size());
    state.SetComplexityN(rtf.size());
}

void BM_ReadHostileRTF(benchmark::State& state)
{
    const QByteArray rtf = hostile(state.range(0) * 1024);
    benchmark::DoNotOptimize(platform::RTFReader::read(rtf)); // warm-up
    for (auto _ : state) {
        // Unlike in BM_ReadRTF, the result is not checked; only the time taken matters here.
        auto r = platform::RTFReader::read(rtf);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * rtf.size());
    state.SetComplexityN(rtf.size());
}

void BM_WriteRTF(benchmark::State& state)
{
    const ANAttributedString text = makeText(state.range(0));
    int64_t bytes = text.RTFFromRange(text.fullRange()).size(); // warm-up
    // Drops the warm-up's size, so that the total covers timed iterations only.
    bytes = 0;
    for (auto _ : state) {
        QByteArray out = text.RTFFromRange(text.fullRange());
        bytes += out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(bytes);
    // The total divided by the iterations gives the size of one document; the lower bound of 1
    // avoids dividing by zero.
    state.SetComplexityN(bytes / std::max<int64_t>(1, state.iterations()));
}

void BM_ArchiveRoundTrip(benchmark::State& state)
{
    const ANAttributedString text = makeText(state.range(0));
    benchmark::DoNotOptimize(platform::archive::archivedDataWithAttributedString(text)); // warm-up
    for (auto _ : state) {
        const QByteArray data = platform::archive::archivedDataWithAttributedString(text);
        auto back = platform::archive::unarchiveAttributedString(data);
        if (!back)
            state.SkipWithError("archive failed");
        benchmark::DoNotOptimize(back);
    }
    // N is the text length in this case, not a byte count as in the other benchmarks.
    state.SetComplexityN(text.length());
}

// The multiplier has to be set before the range it expands: 64, 256, 1024 and 4096 kilobytes. The
// fit to oN also reports an error figure, which grows when the times stop following a straight
// line.
BENCHMARK(BM_ReadRTF)->RangeMultiplier(4)->Range(64, 4096)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadHostileRTF)->RangeMultiplier(4)->Range(64, 4096)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_WriteRTF)->RangeMultiplier(4)->Range(64, 4096)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ArchiveRoundTrip)->RangeMultiplier(4)->Range(64, 4096)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv)
{
    benchoptions::Options options("bench_rtf", "Rich-text reading and writing of growing and of hostile RTF, and its archive form.");
    benchfigures::withGoogleBenchmark(options).parse(argc, argv);
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    // Has to follow the application object, because on Unix Qt's constructor adopts the user's
    // locale, which could turn the decimal point into a comma in C number formatting and parsing.
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
