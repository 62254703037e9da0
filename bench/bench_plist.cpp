// Property-list throughput on a document-like dictionary of about 5 MB of
// XML: our reader and writer next to libplist's own XML reader and writer
// on the same bytes. Our reader includes the structural checks and the
// conversion to Value; libplist's includes freeing its node tree, as ours
// frees the nodes it converted.
#include "Platform/PropertyList.h"
#include "Platform/XmlPlistScanner.h"
#include "bench/BenchReporter.h"

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <QCoreApplication>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <memory>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

// Every value follows from n alone, so each run builds the same document. The mix covers nested
// dictionaries and arrays, reals, integers, booleans, text outside ASCII and text with characters
// that XML must escape.
Value makeSprite(int n)
{
    Array keyframes;
    for (int k = 0; k < 12; ++k) {
        // Twelve keys, 1/24 apart: k = 11 gives about 0.458. The + 1 in the divisor keeps it above
        // zero for n = 0 and k = 0.
        keyframes.emplace_back(Dict{{"time", k * 0.04166666666666666},
                                    {"value", 1.0 / (n + k + 1)},
                                    {"interpolation", k % 3},
                                    {"tangents", Array{0.25 * k, -0.125, 1e-3 * n, 0.5}}});
    }
    Array vertices;
    for (int v = 0; v < 24; ++v)
        vertices.emplace_back(std::sin(n * 0.1 + v) * 100.0);
    return Value(Dict{
        {"name", QStringLiteral("Sprite %1 \u2014 \u00e9l\u00e9ment").arg(n)},
        {"spriteType", n % 7},
        {"visible", n % 2 == 0},
        {"locked", false},
        {"position", Array{n * 1.5, -n * 0.25, 3.14159265358979}},
        {"rotation", Array{0.0, 90.0, 1.0 / 3.0}},
        {"scale", Array{1.0, 1.0, 1.0}},
        {"vertices", vertices},
        {"keyframes", keyframes},
        {"material", Dict{{"color", Array{0.2, 0.4, 0.6, 1.0}},
                          {"texture", QStringLiteral("Textures/texture-%1.png").arg(n % 50)},
                          {"shininess", 32},
                          {"options", Dict{{"smooth", true}, {"cull", false}, {"layer", n % 4}}}}},
        {"notes", QStringLiteral("Free text with <markup> & entities for sprite %1.").arg(n)},
    });
}

// One document in three forms: the Value tree, its XML, and libplist's tree read from that XML.
// The struct owns node through a raw pointer, so a copy would free it twice; use it by reference
// through fixture().
struct Fixture {
    Value doc;
    QByteArray xml;
    plist_t node = nullptr;

    Fixture()
    {
        Dict sprites;
        int n = 0;
        // Grow until the XML reaches about 5 MB.
        while (true) {
            // n carries on across rounds, so keys do not repeat: the second round starts at
            // "000250".
            for (int i = 0; i < 250; ++i, ++n)
                sprites.emplace(QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')), makeSprite(n));
            // Document and XML are rebuilt from all sprites so far, so the two match when the loop
            // ends. The last batch may carry the size past 5,242,880 bytes.
            doc = Value(Dict{{"spritesDict", sprites}, {"version", 19}, {"frameRate", 30.0}});
            xml = platform::plist::toXml(doc);
            if (xml.size() >= 5 * 1024 * 1024)
                break;
        }
        plist_from_xml(xml.constData(), static_cast<uint32_t>(xml.size()), &node);
    }
    ~Fixture() { plist_free(node); }
};

// Built on the first call, which main makes before the benchmarks run, so the cost of growing the
// document stays out of their times.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_ParseXml(benchmark::State& state)
{
    const QByteArray& xml = fixture().xml;
    for (auto _ : state) {
        // v is destroyed at the end of each pass, so releasing the tree is part of the measured
        // time.
        auto v = platform::plist::parse(xml);
        if (!v)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * xml.size());
}

// The structure check alone, part of BM_ParseXml.
void BM_ScanXmlStructure(benchmark::State& state)
{
    const QByteArray& xml = fixture().xml;
    for (auto _ : state) {
        // Only the verdict and the depth are used here. The gap between this time and
        // BM_ParseXml's is roughly what the rest of the reading costs.
        const auto r = platform::plist::XmlPlistScanner::scan(xml, platform::plist::kMaxNestingDepth);
        if (!r.ok)
            state.SkipWithError("scan failed");
        benchmark::DoNotOptimize(r.deepest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * xml.size());
}

void BM_LibplistFromXml(benchmark::State& state)
{
    const QByteArray& xml = fixture().xml;
    for (auto _ : state) {
        // Reset on each pass, so that a failed read shows as null and not as the pointer freed the
        // pass before.
        plist_t node = nullptr;
        plist_from_xml(xml.constData(), static_cast<uint32_t>(xml.size()), &node);
        if (!node)
            state.SkipWithError("plist_from_xml failed");
        plist_free(node);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * xml.size());
}

void BM_ToXml(benchmark::State& state)
{
    const Value& doc = fixture().doc;
    int64_t bytes = 0;
    for (auto _ : state) {
        QByteArray out = platform::plist::toXml(doc);
        // Counts the bytes really written, so the rate holds for whatever length the writer
        // produces.
        bytes += out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(bytes);
}

void BM_LibplistToXml(benchmark::State& state)
{
    plist_t node = fixture().node;
    int64_t bytes = 0;
    for (auto _ : state) {
        char* out = nullptr;
        uint32_t length = 0;
        plist_to_xml(node, &out, &length);
        bytes += length;
        // libplist allocates the text, and its own function must release it. That release is
        // timed, just as the destruction of out is in BM_ToXml.
        plist_to_xml_free(out);
    }
    state.SetBytesProcessed(bytes);
}

// The binary form, for comparison (archives and pasteboard payloads).
void BM_ParseBinary(benchmark::State& state)
{
    // Encoded before the loop, so only reading is timed. The rate counts binary bytes, so compare
    // it with BM_ParseXml by time per pass, not by bytes per second.
    const QByteArray bin = platform::plist::toBinary(fixture().doc);
    for (auto _ : state) {
        auto v = platform::plist::parse(bin);
        if (!v)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bin.size());
}

void BM_ToBinary(benchmark::State& state)
{
    const Value& doc = fixture().doc;
    int64_t bytes = 0;
    for (auto _ : state) {
        QByteArray out = platform::plist::toBinary(doc);
        bytes += out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(bytes);
}

BENCHMARK(BM_ParseXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanXmlStructure)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibplistFromXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibplistToXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToBinary)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchoptions::Options options("bench_plist", "Property-list reading and writing of a 5 MB document, against libplist's own.");
    benchfigures::withGoogleBenchmark(options).parse(argc, argv);
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    // Must follow the application object: on Unix, Qt's constructor adopts the user's locale,
    // which can turn the decimal point of the C number functions into a comma.
    std::setlocale(LC_NUMERIC, "C");
    // Removes the flags it knows from argv; whatever is left over ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("document: %.2f MB of XML\n", fixture().xml.size() / (1024.0 * 1024.0));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
