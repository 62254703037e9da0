// Timeline edits on large documents, each against a floor doing the same
// work without the command around it:
// - pasting 500 copied sprites into a 2,000-sprite document, against
//   building and inserting the same items from their dictionaries alone
//   (the same clipboard pasted again), and against reading each archive
//   anew and building the same items (each paste of a new clipboard);
// - inserting frames across 2,000 animated sprites with undo, against the
//   bare per-sprite shifts (frame, tables and keys) of the same sprites;
//   and its undo, against the bare shifts back.
// Both floors leave the tree as the command does, and the same clean-up
// runs outside the timed part for both.
#include "bench/BenchReporter.h"
#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Timeline/GVSpriteArchive.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Platform/Archive.h"
#include "Platform/Resources.h"
#include "Platform/UndoManager.h"
#include "tests/Document/TestDocumentHost.h"
#include "tests/BuildPaths.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

const QString kBenchCast = QStringLiteral("TimelineEditBenchCast");

Value curve(std::initializer_list<std::pair<double, double>> keys)
{
    ANBezierPath c(0, nullptr, std::nullopt, nullptr);
    for (const auto& [x, y] : keys)
        c.InsertKeyFrameAtPoint(QPointF(x, y), false);
    return platform::archive::encodeBezierPath(c.mBP());
}

Dict item(int i, ANUtilities& util, bool animated)
{
    Dict sprite{{"start", (i * 37) % 900},
                {"duration", 200 + (i * 53) % 600},
                {"castDict", Dict{{"className", kBenchCast}}}};
    if (animated)
        sprite["gTimeDict"] = Dict{{util.TimeKeyFromIndex(0), curve({{0, 1}, {50, 5}, {150, 2}})},
                                   {util.TimeKeyFromIndex(3), curve({{0, 0}, {100, 90}})}};
    return Dict{{"kind", 4}, {"name", QStringLiteral("Sprite %1").arg(i)}, {"spriteDict", sprite}};
}

// A document with its host, undo registrar, clock and timeline.
struct Document {
    modeltest::TestDocumentHost host;
    ANUtilities util;
    std::unique_ptr<ANUndo> undo;
    std::unique_ptr<GVGLManager> doc;
    std::unique_ptr<GVSprites> timeline;

    Document(int sprites, bool animated)
    {
        if (animated && util.TimeKeyFromIndex(0).isEmpty())
            qFatal("bench_timeline_edit: the parameter names list is missing, so no sprite would have curves");
        host.setMANUtilObj(&util);
        undo = std::make_unique<ANUndo>(&host);
        host.setMANUndoObj(undo.get());
        doc = std::make_unique<GVGLManager>(&host);
        host.setMDocObj(doc.get());
        doc->setMEndTime(2000);
        timeline = std::make_unique<GVSprites>(&host);
        host.setOSpritesObj(timeline.get());
        timeline->InitVariables();
        timeline->SetSpriteRulerUnits(0);
        Array items;
        for (int i = 0; i < sprites; ++i)
            items.emplace_back(item(i, util, animated));
        timeline->LoadSpritesDict(Dict{{"subItems", items}});
        ANUndo::sharedUndoManager()->setGroupsByEvent(false);
    }
    ~Document()
    {
        host.setOSpritesObj(nullptr);
        timeline.reset();
        host.setMDocObj(nullptr);
        doc.reset();
        host.setMANUndoObj(nullptr);
        undo.reset();
        host.setMANUtilObj(nullptr);
    }
    GVTreeNode* root() const { return timeline->mRootNode(); }
    // Removes the children past the first `keep`, without undo.
    void trimTo(int keep)
    {
        platform::UndoManager* um = ANUndo::sharedUndoManager();
        um->disableUndoRegistration();
        while (root()->numberOfChildren() > keep)
            root()->RemoveChild(root()->childAtIndex(root()->numberOfChildren() - 1));
        um->enableUndoRegistration();
        um->removeAllActions();
        timeline->reloadData();
    }
};

// ---- paste

QByteArray copiedArchive(Document& d, int count, int from = 0)
{
    std::vector<GVSprite*> sprites;
    for (int i = from; i < from + count; ++i)
        sprites.push_back(d.root()->childAtIndex(i)->mSpriteOfItem());
    d.timeline->SelectSprites(sprites, false);
    QByteArray data = d.timeline->CopySprite();
    // Pasted after the last row.
    d.timeline->SelectSprite(d.root()->childAtIndex(d.root()->numberOfChildren() - 1)->mSpriteOfItem(), false);
    return data;
}

// A paste as the Edit menu runs it: inside the undo group of its event.
GVTreeNode* pasteInOneGroup(Document& d, const QByteArray& data)
{
    platform::UndoManager* um = ANUndo::sharedUndoManager();
    um->beginUndoGrouping();
    GVTreeNode* last = d.timeline->PasteSprite(data);
    um->endUndoGrouping();
    return last;
}

void BM_Paste500Into2000(benchmark::State& state)
{
    Document d(2000, false);
    const QByteArray data = copiedArchive(d, 500);
    for (int i = 0; i < 2; ++i) {
        pasteInOneGroup(d, data);
        d.trimTo(2000);
    }
    for (auto _ : state) {
        GVTreeNode* last = pasteInOneGroup(d, data);
        benchmark::DoNotOptimize(last);
        state.PauseTiming();
        d.trimTo(2000);
        d.timeline->SelectSprite(d.root()->childAtIndex(1999)->mSpriteOfItem(), false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Paste500Into2000)->Unit(benchmark::kMillisecond);

// Two clipboards pasted in turn: every paste reads its archive anew.
void BM_FirstPaste500Into2000(benchmark::State& state)
{
    Document d(2000, false);
    const QByteArray data[2] = {copiedArchive(d, 500), copiedArchive(d, 500, 1)};
    size_t next = 0;
    for (int i = 0; i < 2; ++i) {
        pasteInOneGroup(d, data[next++ % 2]);
        d.trimTo(2000);
    }
    for (auto _ : state) {
        GVTreeNode* last = pasteInOneGroup(d, data[next++ % 2]);
        benchmark::DoNotOptimize(last);
        state.PauseTiming();
        d.trimTo(2000);
        d.timeline->SelectSprite(d.root()->childAtIndex(1999)->mSpriteOfItem(), false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPaste500Into2000)->Unit(benchmark::kMillisecond);

void BM_Build500FromDictionaries(benchmark::State& state)
{
    Document d(2000, false);
    Array items;
    for (int i = 0; i < 500; ++i)
        items.push_back(d.root()->childAtIndex(i)->GetDict());
    auto build = [&] {
        for (const Value& v : items) {
            std::unique_ptr<GVTreeNode> node = GVTreeNode::TreeFromDictionary(v.toDict(), &d.host);
            d.root()->InsertChild(std::move(node), d.root()->numberOfChildren());
        }
    };
    for (int i = 0; i < 2; ++i) {
        build();
        d.trimTo(2000);
    }
    for (auto _ : state) {
        build();
        state.PauseTiming();
        d.trimTo(2000);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Build500FromDictionaries)->Unit(benchmark::kMillisecond);

// The floor of a paste of a new clipboard: the same two clipboards in
// turn, each archive read anew (as a new clipboard must be), then its
// items built and inserted from their dictionaries.
void BM_ReadAndBuild500FromNewClipboards(benchmark::State& state)
{
    Document d(2000, false);
    const QByteArray data[2] = {copiedArchive(d, 500), copiedArchive(d, 500, 1)};
    size_t next = 0;
    auto readAndBuild = [&] {
        GVSpriteArchive archive;
        if (GVSpriteArchive::Read(data[next++ % 2], archive) != GVSpriteArchive::Error::None)
            std::abort();
        for (const Value& v : archive.items) {
            std::unique_ptr<GVTreeNode> node = GVTreeNode::TreeFromDictionary(v.toDict(), &d.host);
            d.root()->InsertChild(std::move(node), d.root()->numberOfChildren());
        }
    };
    for (int i = 0; i < 2; ++i) {
        readAndBuild();
        d.trimTo(2000);
    }
    for (auto _ : state) {
        readAndBuild();
        state.PauseTiming();
        d.trimTo(2000);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadAndBuild500FromNewClipboards)->Unit(benchmark::kMillisecond);

// ---- insert frames

// Inside about half of the sprites, before the others.
constexpr int kAtFrame = 450;

// The command for every sprite at kAtFrame. The selection comes first: it
// moves the play head to the current sprite's start, which would otherwise
// become the command's frame.
Dict framesAtTheFloorsFrame(Document& d)
{
    d.timeline->selectAll();
    d.doc->mAnimationObj()->setMPlayBackTime(kAtFrame);
    Dict with = d.timeline->FramesDictForSelection(false);
    if (platform::dictGet(with, QStringLiteral("atFrame")).intValue() != kAtFrame) {
        std::fprintf(stderr, "bench_timeline_edit: the command would insert frames elsewhere than the floor\n");
        std::exit(1);
    }
    return with;
}

// Warms the command and its undo (allocator, caches) before timing.
void commandAndUndoTwice(Document& d, const Dict& with, platform::UndoManager& um)
{
    for (int i = 0; i < 2; ++i) {
        d.timeline->InsertFrames(10, with);
        um.undo();
    }
}

void BM_InsertFramesWithUndo(benchmark::State& state)
{
    Document d(2000, true);
    const Dict with = framesAtTheFloorsFrame(d);
    platform::UndoManager* um = ANUndo::sharedUndoManager();
    commandAndUndoTwice(d, with, *um);
    for (auto _ : state) {
        d.timeline->InsertFrames(10, with);
        state.PauseTiming();
        um->undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertFramesWithUndo)->Unit(benchmark::kMillisecond);

// The floor's shifts: frame, tables and the keys of every curve of each
// sprite, as the command shifts them, without the command around them.
void bareShift(const std::vector<GVSprite*>& sprites, int f, int n)
{
    for (GVSprite* s : sprites) {
        const int start = static_cast<int>(s->start());
        QRectF frame = s->frame();
        if (f > start && f >= static_cast<int>(start + s->duration()))
            continue;
        if (f > start) {
            frame.setWidth(frame.width() + n);
            s->setFrame(frame);
            s->mParams()->SetDuration();
            s->ShiftPointsAfter(f, n);
        } else {
            frame.moveLeft(start + n);
            s->setFrame(frame);
            s->ResetSpriteTime();
        }
    }
}

std::vector<GVSprite*> allSprites(Document& d)
{
    std::vector<GVSprite*> sprites;
    for (int i = 0; i < d.root()->numberOfChildren(); ++i)
        sprites.push_back(d.root()->childAtIndex(i)->mSpriteOfItem());
    return sprites;
}

// The floor must leave every sprite as the command does (bars, tables and
// keys, read back as dictionaries), or its figure means nothing.
void checkFloorMatchesCommand()
{
    std::vector<Dict> byCommand;
    {
        Document command(2000, true);
        command.timeline->InsertFrames(10, framesAtTheFloorsFrame(command));
        for (GVSprite* s : allSprites(command))
            byCommand.push_back(s->GetDict());
    }
    Document floor(2000, true);
    const std::vector<GVSprite*> sprites = allSprites(floor);
    bareShift(sprites, kAtFrame, 10);
    if (sprites.size() != byCommand.size()) {
        std::fprintf(stderr, "bench_timeline_edit: the floor's document has another number of sprites\n");
        std::exit(1);
    }
    for (size_t i = 0; i < sprites.size(); ++i)
        if (sprites[i]->GetDict() != byCommand[i]) {
            std::fprintf(stderr, "bench_timeline_edit: the bare shifts leave sprite %zu unlike the command\n", i);
            std::exit(1);
        }
}

// The same for the undo's floor: the shifts back leave every sprite as
// the undo does.
void checkFloorBackMatchesUndo()
{
    std::vector<Dict> byUndo;
    {
        Document command(2000, true);
        command.timeline->InsertFrames(10, framesAtTheFloorsFrame(command));
        ANUndo::sharedUndoManager()->undo();
        for (GVSprite* s : allSprites(command))
            byUndo.push_back(s->GetDict());
    }
    Document floor(2000, true);
    const std::vector<GVSprite*> sprites = allSprites(floor);
    bareShift(sprites, kAtFrame, 10);
    bareShift(sprites, kAtFrame, -10);
    for (size_t i = 0; i < sprites.size() && i < byUndo.size(); ++i)
        if (sprites[i]->GetDict() != byUndo[i]) {
            std::fprintf(stderr, "bench_timeline_edit: the bare shifts back leave sprite %zu unlike the undo\n", i);
            std::exit(1);
        }
    if (sprites.size() != byUndo.size()) {
        std::fprintf(stderr, "bench_timeline_edit: the undo's document has another number of sprites\n");
        std::exit(1);
    }
}

// Two rounds there and back first, so the timed shifts meet warm caches as
// the command's do after its own warm-up.
void warmBareShifts(const std::vector<GVSprite*>& sprites)
{
    for (int i = 0; i < 2; ++i) {
        bareShift(sprites, kAtFrame, 10);
        bareShift(sprites, kAtFrame, -10);
    }
}

void BM_BareFrameShifts(benchmark::State& state)
{
    Document d(2000, true);
    const std::vector<GVSprite*> sprites = allSprites(d);
    warmBareShifts(sprites);
    for (auto _ : state) {
        bareShift(sprites, kAtFrame, 10);
        state.PauseTiming();
        bareShift(sprites, kAtFrame, -10);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareFrameShifts)->Unit(benchmark::kMillisecond);

// The undo of the command above, against its floor: the bare shifts back
// (frames deleted where they were inserted), which leave every sprite as
// the undo does.
void BM_UndoInsertFrames(benchmark::State& state)
{
    Document d(2000, true);
    const Dict with = framesAtTheFloorsFrame(d);
    platform::UndoManager* um = ANUndo::sharedUndoManager();
    commandAndUndoTwice(d, with, *um);
    for (auto _ : state) {
        state.PauseTiming();
        d.timeline->InsertFrames(10, with);
        state.ResumeTiming();
        um->undo();
    }
}
BENCHMARK(BM_UndoInsertFrames)->Unit(benchmark::kMillisecond);

void BM_BareFrameShiftsBack(benchmark::State& state)
{
    Document d(2000, true);
    const std::vector<GVSprite*> sprites = allSprites(d);
    warmBareShifts(sprites);
    for (auto _ : state) {
        state.PauseTiming();
        bareShift(sprites, kAtFrame, 10);
        state.ResumeTiming();
        bareShift(sprites, kAtFrame, -10);
    }
}
BENCHMARK(BM_BareFrameShiftsBack)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchoptions::Options options("bench_timeline_edit", "Pasting 500 sprites into a document of 2,000, and inserting frames across 2,000 sprites\nwith undo, each against the same work without the command around it.");
    benchfigures::withGoogleBenchmark(options).parse(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // The parameter names give the curves their keys: without them the
    // sprites of both insert-frames figures would carry no curves at all.
    platform::setResourcesPathOverride(buildpaths::value("resources"));
    GVCastRegistry::registerCastClass(kBenchCast, {4, nullptr, [] { return std::make_unique<GVGLObject>(); }});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    checkFloorMatchesCommand();
    checkFloorBackMatchesUndo();
    benchfigures::MedianCpuReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("medians of the repetitions, CPU time (%s):\n", benchfigures::machineLoadText().c_str());
    const auto ratio = [&](const char* what, const char* real, const char* floor) {
        const double a = reporter.median(real), b = reporter.median(floor);
        if (a > 0 && b > 0)
            std::printf("  %s: %.3f ms against %.3f ms, %.2fx\n", what, a, b, a / b);
    };
    ratio("paste of the same clipboard / build from dictionaries", "BM_Paste500Into2000", "BM_Build500FromDictionaries");
    ratio("paste of a new clipboard / read and build", "BM_FirstPaste500Into2000", "BM_ReadAndBuild500FromNewClipboards");
    ratio("insert frames with undo / bare shifts", "BM_InsertFramesWithUndo", "BM_BareFrameShifts");
    ratio("undo of insert frames / bare shifts back", "BM_UndoInsertFrames", "BM_BareFrameShiftsBack");
    return 0;
}
