// File drops on the score and audio drops on sound bars, each reaching its
// narrow interface; the floating tooltip and snap lines of a bar drag; and
// what a play-head move repaints.
#include "tests/Timeline/TimelineWindowTestSupport.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Timeline/ANSoundDropSink.h"
#include "Classes/Timeline/GVSpritesRulerView.h"
#include "Classes/Timeline/GVSpriteToolTipWindow.h"
#include "Classes/Timeline/RulerView.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

using namespace timelinetest;

namespace {

// Stands for the sound cast: records the paths it is given.
class RecordingSoundSink : public ANSoundDropSink {
public:
    bool SetSongPath(GVSprite* sprite, const QString& path) override
    {
        calls.emplace_back(sprite, path);
        return answer;
    }
    bool answer = true;
    std::vector<std::pair<GVSprite*, QString>> calls;
};

class ScoreDropsTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        ASSERT_TRUE(mDir.isValid());
        for (const char* n : {"song.wav", "picture.png"}) {
            QFile f(mDir.filePath(QString::fromLatin1(n)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        load(Array{Dict{{"kind", 4}, {"name", "Snd"}, {"spriteDict", spriteDict(spritetest::kSound, 0, 200)}},
                   leaf("Gen", 0, 200), leaf("Other", 0, 200)});
        show();
        mTimeline->setSoundDropSink(&mSink);
        view()->setFileImporter([this](const QStringList& paths, QPointF point) {
            mImported.emplace_back(paths, point);
            return mImportAnswer;
        });
    }
    void TearDown() override
    {
        mTimeline->setSoundDropSink(nullptr);
        TimelineFixture::TearDown();
    }
    QUrl file(const char* name) const { return QUrl::fromLocalFile(mDir.filePath(QString::fromLatin1(name))); }
    // A whole drag with real drag events onto the score's viewport: enter,
    // move, drop. Answers whether the drop was taken.
    bool dropAt(QPoint p, const QList<QUrl>& urls, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
    {
        QWidget* vp = view()->viewport();
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(p, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &enter);
        if (!enter.isAccepted()) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(vp, &leave);
            return false;
        }
        QDragMoveEvent move(p, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        QDropEvent drop(p, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &drop);
        return drop.isAccepted();
    }

    QTemporaryDir mDir;
    RecordingSoundSink mSink;
    bool mImportAnswer = true;
    std::vector<std::pair<QStringList, QPointF>> mImported;
};

TEST_F(ScoreDropsTest, FilesDroppedBetweenBarsGoToTheImporterWithTheRow)
{
    EXPECT_TRUE(view()->viewport()->acceptDrops() || view()->acceptDrops());
    const QPoint empty = scorePoint(400, 1); // right of Gen's bar
    const double canvasY = 30.0;

    EXPECT_TRUE(dropAt(empty, {file("picture.png"), file("song.wav")}));
    ASSERT_EQ(mImported.size(), 1u);
    EXPECT_EQ(mImported[0].first, (QStringList{mDir.filePath("picture.png"), mDir.filePath("song.wav")}));
    EXPECT_EQ(mImported[0].second, QPointF(0, canvasY));

    // Only copying offered (Option held): x = -1 asks for revolved outlines.
    EXPECT_TRUE(dropAt(empty, {file("picture.png")}, Qt::CopyAction));
    ASSERT_EQ(mImported.size(), 2u);
    EXPECT_EQ(mImported[1].second, QPointF(-1, canvasY));

    // A failed import fails the drop.
    mImportAnswer = false;
    EXPECT_FALSE(dropAt(empty, {file("picture.png")}));
    EXPECT_EQ(mImported.size(), 3u);
    mImportAnswer = true;

    // No local file: nothing to import.
    EXPECT_FALSE(dropAt(empty, {QUrl(QStringLiteral("https://example.com/a.png"))}));
    EXPECT_EQ(mImported.size(), 3u);

    // Refused while a movie export runs.
    {
        const ScopedExportRunning exporting;
        EXPECT_FALSE(dropAt(empty, {file("picture.png")}));
    }
    EXPECT_EQ(mImported.size(), 3u);
    EXPECT_TRUE(mSink.calls.empty()) << "no drop above reached a sound bar";
}

TEST_F(ScoreDropsTest, AudioDroppedOnASoundBarGoesToItsSoundAndIsAccepted)
{
    struct Case {
        const char* bar;
        const char* file;
        bool locked;
        bool sinkAnswer;
        bool taken;
    };
    const std::vector<Case> cases{
        {"Snd", "song.wav", false, true, true},      // the sound took the file: the drop succeeds
        {"Snd", "song.wav", false, false, false},    // the sound refused it
        {"Snd", "picture.png", false, true, false},  // not audio
        {"Snd", "song.wav", true, true, false},      // locked bar
        {"Gen", "song.wav", false, true, false},     // not a sound bar
    };
    for (const Case& c : cases) {
        mSink.calls.clear();
        mSink.answer = c.sinkAnswer;
        GVSprite* s = byName(QString::fromLatin1(c.bar));
        s->mItem()->SetLocked(c.locked);
        const bool taken = dropAt(scorePoint(100, s->mItemRow()), {file(c.file)});
        EXPECT_EQ(taken, c.taken) << c.bar << " " << c.file << " locked " << c.locked;
        const bool reachedSink = c.bar == std::string("Snd") && !c.locked && c.file == std::string("song.wav");
        ASSERT_EQ(mSink.calls.size(), reachedSink ? 1u : 0u) << c.bar << " " << c.file;
        if (reachedSink) {
            EXPECT_EQ(mSink.calls[0].first, s);
            EXPECT_EQ(mSink.calls[0].second, mDir.filePath("song.wav"));
        }
        s->mItem()->SetLocked(false);
    }
    EXPECT_TRUE(mImported.empty()) << "drops on bars never reach the file importer";
}

class BarTipsTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        load(Array{leaf("A", 20, 100), leaf("B", 300, 100)});
        show();
    }
};

TEST_F(BarTipsTest, ADraggedBarShowsItsTimesInAFloatingTipAndSnapLinesWithCommand)
{
    GVSprite* a = byName("A");
    QWidget* vp = view()->viewport();
    const QPoint from = scorePoint(70, 0);
    const QPoint to = scorePoint(110, 0);
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    GVSpriteToolTipWindow* tip = mTimeline->mSpriteToolTipWindow();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_TRUE(tip->isWindow());
    EXPECT_EQ(tip->windowFlags() & Qt::WindowType_Mask, Qt::ToolTip);
    EXPECT_TRUE(tip->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(a->frame().x(), 60.0);
    EXPECT_EQ(tip->fieldText(0), "60");
    EXPECT_EQ(tip->fieldText(1), "160");
    EXPECT_EQ(tip->fieldText(2), "100");
    // The tip rides along the dragged bar's row, near the pointer.
    const QPoint tipCentre = tip->geometry().center();
    const QRect bar = view()->barRectInViewport(a).toRect().translated(vp->mapToGlobal(QPoint(0, 0)));
    EXPECT_LT(std::abs(tipCentre.y() - bar.center().y()), 80);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_FALSE(tip->isVisible());

    // With Command the snap lines stand at the dragged edges, as windows of
    // their own, and leave with the drag.
    const QPoint cFrom = scorePoint(110, 0);
    const QPoint cTo = scorePoint(150, 0);
    QTest::mousePress(vp, Qt::LeftButton, Qt::ControlModifier, cFrom);
    QMouseEvent cmove(QEvent::MouseMove, cTo, vp->mapToGlobal(cTo), Qt::NoButton, Qt::LeftButton,
                      Qt::ControlModifier);
    QApplication::sendEvent(vp, &cmove);
    int shownLines = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<GVSnapLineWindow*>(w) && w->isVisible()) {
            ++shownLines;
            EXPECT_EQ(w->windowFlags() & Qt::WindowType_Mask, Qt::ToolTip);
        }
    }
    EXPECT_GE(shownLines, 1);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::ControlModifier, cTo);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<GVSnapLineWindow*>(w)) {
            EXPECT_FALSE(w->isVisible());
        }
    EXPECT_FALSE(tip->isVisible());
}

TEST_F(BarTipsTest, FramesInsertedByDraggingShowBeforeAfterAndTheInsertedSpan)
{
    GVSprite* a = byName("A"); // 20 .. 120
    QWidget* vp = view()->viewport();
    GVSpriteToolTipWindow* tip = mTimeline->mSpriteInsertFramesToolTipWindow();
    ASSERT_NE(tip, nullptr);
    ASSERT_EQ(tip->fieldCount(), 8);
    const QPoint from = scorePoint(60, 0);
    const QPoint to = scorePoint(90, 0);
    QTest::mousePress(vp, Qt::LeftButton, Qt::AltModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
    QApplication::sendEvent(vp, &move);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->windowFlags() & Qt::WindowType_Mask, Qt::ToolTip);
    EXPECT_FALSE(mTimeline->mSpriteToolTipWindow()->isVisible()) << "only the insert-frames tip";
    const int inserted = static_cast<int>(a->frame().width()) - 100;
    ASSERT_GT(inserted, 0);
    // Before: start, end, duration; after: the same; then where and how many.
    const QStringList expected{"20", "120", "100", "20", QString::number(120 + inserted),
                               QString::number(100 + inserted), "60", QString::number(inserted)};
    QStringList shown;
    for (int i = 0; i < 8; ++i)
        shown << tip->fieldText(i);
    EXPECT_EQ(shown, expected);

    // In seconds the same numbers are divided by 60 with two decimals.
    mTimeline->SetSpriteRulerUnits(1);
    mTimeline->UpdateInsertFramesSpriteToolTip(a, static_cast<float>(to.x()), QRectF(60, 0, inserted, 15));
    EXPECT_EQ(tip->fieldText(0), "0.33");
    EXPECT_EQ(tip->fieldText(1), "2.00");
    EXPECT_EQ(tip->fieldText(6), "1.00");
    EXPECT_EQ(tip->fieldText(7), QString::asprintf("%.2f", inserted / 60.0));
    mTimeline->SetSpriteRulerUnits(0);

    QTest::mouseRelease(vp, Qt::LeftButton, Qt::AltModifier, to);
    EXPECT_FALSE(tip->isVisible()) << "the tip leaves with the drag";
}

// Records the region of every paint event a widget gets.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* w) { w->installEventFilter(this); }
    QRegion painted;
    int events = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(e)->region();
            ++events;
        }
        return false;
    }
};

TEST_F(BarTipsTest, APlayHeadMoveRepaintsOnlyTheStripsItLeavesAndEnters)
{
    RulerView* ruler = view()->rulerView();
    setPlayHead(100);
    {
        // Paints still due from the window's showing (a late expose or
        // move on a busy machine) are over before the recording starts:
        // 200 ms without one.
        PaintRecorder settling(ruler);
        QElapsedTimer waited, quiet;
        waited.start();
        quiet.start();
        for (int seen = 0; waited.elapsed() < 3000 && quiet.elapsed() < 200;) {
            QTest::qWait(20);
            if (settling.events != seen) {
                seen = settling.events;
                quiet.restart();
            }
        }
    }
    PaintRecorder rulerPaints(ruler);
    PaintRecorder scorePaints(view()->viewport());
    setPlayHead(200);
    QApplication::processEvents();
    ASSERT_GT(rulerPaints.events, 0);
    const QRect all = rulerPaints.painted.boundingRect();
    for (double frame : {100.0, 200.0}) {
        const int x = static_cast<int>(ruler->xForLocation(frame));
        EXPECT_TRUE(rulerPaints.painted.contains(QPoint(x, RulerView::kRulerHeight / 2))) << frame;
    }
    // Between the two strips nothing is repainted.
    const int middle = static_cast<int>(ruler->xForLocation(150));
    EXPECT_FALSE(rulerPaints.painted.contains(QPoint(middle, RulerView::kRulerHeight / 2)));
    EXPECT_LT(all.width(), ruler->width());
    EXPECT_EQ(scorePaints.events, 0) << "the bars and rows stay as they are";
}

// A selection change asks for a redraw once per sprite, and the score
// keeps one request until it paints: every change is painted, also the
// first after the score was hidden while a redraw was asked for.
TEST_F(BarTipsTest, EverySelectionChangeRepaintsTheScore)
{
    QApplication::processEvents();
    PaintRecorder scorePaints(view()->viewport());
    auto paintsAfter = [&](const std::function<void()>& change) {
        scorePaints.events = 0;
        change();
        QApplication::processEvents();
        return scorePaints.events;
    };
    EXPECT_GE(paintsAfter([&] { mTimeline->selectAll(); }), 1);
    EXPECT_GE(paintsAfter([&] { mTimeline->SelectSprite(byName("B"), false); }), 1);
    view()->hide();
    mTimeline->SelectSprite(byName("A"), false);
    view()->show();
    QApplication::processEvents();
    EXPECT_GE(paintsAfter([&] { mTimeline->SelectSprite(byName("B"), false); }), 1) << "after a hidden request";
}

} // namespace
