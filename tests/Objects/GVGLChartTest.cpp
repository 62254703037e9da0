// The bar chart: building from the chart text (layout, timing, key frames,
// labels, titles, cameras), what it keeps and drops, the bar kind, the
// label folders, edits from the data window and the stage, and the chart
// file a document may name.
#include "tests/Objects/ChartTestSupport.h"

#include "Platform/Text/ANAttributedString.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>

using namespace charttest;

using Chart = ChartFixture;

TEST_F(Chart, TheExampleBuildsTwoBarsOfThreeValuesWithTheirLabels)
{
    GVGLChart* chart = makeChart(kExample, kCastKindCube, 10);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->gTotObjects(), 2);
    EXPECT_EQ(chart->gTotValues(), 3);
    EXPECT_EQ(chart->gTotSpaziTraObjects(), 1);
    EXPECT_EQ(chart->gTotTransitions(), 2);
    // The bar centres at -60 and 60 are 120 apart: 100 for a bar and 20 for the gap. So 2 * 100 +
    // 20 = 220, and the chart reaches from -110 to 110.
    EXPECT_FLOAT_EQ(chart->gChartSizeX(), 220.0f);
    // The chart runs 500 frames; past the end of the document it moves the
    // end through the timeline.
    EXPECT_FLOAT_EQ(mChartSprite->duration(), 500.0f);
    // The end is the start plus the duration, 10 + 500, and the timeline is told once, not once
    // for each bar.
    EXPECT_EQ(mTimeline->endTimes, (std::vector<float>{510.0f}));

    const struct {
        int n;
        const char* name;
        float x;
        float values[3];
    } bars[] = {{0, "North", -60, {10, 20, 30}}, {1, "South", 60, {5, 15, 25}}};
    for (const auto& b : bars) {
        SCOPED_TRACE(b.name);
        GVSprite* bar = chart->SpriteForKey(QStringLiteral("bar_%1").arg(b.n));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->mSpriteKind(), kCastKindCube);
        EXPECT_EQ(bar->name(), QString::fromLatin1(b.name));
        EXPECT_FLOAT_EQ(bar->GetTimeParameter(0), b.x);
        EXPECT_FLOAT_EQ(bar->GetTimeParameter(6), 100.0f);
        EXPECT_FLOAT_EQ(bar->GetTimeParameter(8), 50.0f);
        EXPECT_FLOAT_EQ(bar->GetTimeParameter(13), 0.0f);
        EXPECT_FLOAT_EQ(bar->start(), 10.0f);
        // Three holds and two transitions of 100 frames each make 500, the same length as the
        // chart sprite.
        EXPECT_FLOAT_EQ(bar->duration(), 500.0f);
        // Each value is held 100 frames and reached over the next 100.
        const int keys[6] = {10, 110, 210, 310, 410, 510};
        // Value i owns keys 2i and 2i + 1, the two ends of its hold. With the start at 10, value 1
        // has its keys at 10 + 200 = 210 and at 310. These times are frames of the document, not
        // of the sprite. The 7 is the axis a cube is animated along.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(bar->mParams()->GetGlobalTimeFromKeyFrameIndex(k, 7), keys[k]) << k;
        // An index past the last key answers -1, so the bar has exactly six keys.
        EXPECT_EQ(bar->mParams()->GetGlobalTimeFromKeyFrameIndex(6, 7), -1);
        // Owned by the chart sprite; coloured by its index.
        ASSERT_NE(bar->mOwners(), nullptr);
        EXPECT_EQ((*bar->mOwners())[0], mChartSprite);
        // The hue is the index over the number of bars: 0 / 2 = 0 and 1 / 2 = 0.5.
        const QColor colour = bar->GetColorFromFace(0);
        EXPECT_NEAR(colour.hsvHueF(), b.n / 2.0, 0.01);
        EXPECT_NEAR(colour.hsvSaturationF(), 0.9, 0.01);
    }

    // Bar labels in their folder, the title, and the value labels that
    // fade in and out.
    for (const char* key : {"cam_bars", "folder_bars", "folder_barLabels", "barLabel_0", "barLabel_1", "cam_label",
                            "main_title", "folder_KFLabels", "label_0", "label_1", "label_2"})
        EXPECT_NE(chart->SpriteForKey(QString::fromLatin1(key)), nullptr) << key;
    GVSprite* camera = chart->SpriteForKey(QStringLiteral("cam_bars"));
    EXPECT_FLOAT_EQ(camera->GetTimeParameter(18), 2000.0f);
    EXPECT_FLOAT_EQ(camera->GetTimeParameter(21), 500.0f);
    GVSprite* barLabel = chart->SpriteForKey(QStringLiteral("barLabel_1"));
    EXPECT_FLOAT_EQ(barLabel->GetTimeParameter(0), 60.0f);
    EXPECT_FLOAT_EQ(barLabel->GetTimeParameter(2), 40.0f);
    EXPECT_FLOAT_EQ(barLabel->GetTimeParameter(4), 90.0f);
    GVSprite* title = chart->SpriteForKey(QStringLiteral("main_title"));
    EXPECT_EQ(title->name(), QStringLiteral("Sales"));
    EXPECT_FLOAT_EQ(title->GetTimeParameter(0), -600.0f);
    EXPECT_FALSE(title->GetDepth());
    // The first label covers its hold, 10 to 110. The later ones start 30 frames before their
    // value is reached and stay to the end of its hold: value 1 is held from 210 to 310, so its
    // label starts at 180 and lasts 130.
    const struct {
        int n;
        float start, duration;
    } labels[] = {{0, 10, 100}, {1, 180, 130}, {2, 380, 130}};
    for (const auto& l : labels) {
        GVSprite* label = chart->SpriteForKey(QStringLiteral("label_%1").arg(l.n));
        ASSERT_NE(label, nullptr);
        EXPECT_FLOAT_EQ(label->start(), l.start) << l.n;
        EXPECT_FLOAT_EQ(label->duration(), l.duration) << l.n;
        EXPECT_FLOAT_EQ(label->mParams()->GetAnimatedParameter(1, 0), -370.0f);
        // Fading in and out; the first label's 100 frames put its two middle
        // keys at the same frame, the later one (255) staying.
        const int s = static_cast<int>(l.start), d = static_cast<int>(l.duration);
        // For label 1 the keys are 180, 230, 260 and 310: 50 frames to fade in, 30 at full
        // strength and 50 to fade out.
        const std::vector<int> fadeKeys =
            d == 100 ? std::vector<int>{s, s + 50, s + d} : std::vector<int>{s, s + 50, s + d - 50, s + d};
        for (size_t k = 0; k < fadeKeys.size(); ++k)
            EXPECT_EQ(label->mParams()->GetGlobalTimeFromKeyFrameIndex(int(k), 15), fadeKeys[k]) << l.n;
        EXPECT_EQ(label->mParams()->GetGlobalTimeFromKeyFrameIndex(int(fadeKeys.size()), 15), -1);
        // GetAnimatedParameter counts frames from the sprite's start, unlike the key times above.
        // For label 1, frame 80 is document frame 260, where the fade out begins.
        EXPECT_FLOAT_EQ(label->mParams()->GetAnimatedParameter(15, d - 50), 255.0f);
        EXPECT_FLOAT_EQ(label->mParams()->GetAnimatedParameter(15, 0), 0.0f);
    }
    // The texts went to the factory as white, right-aligned RTF.
    ASSERT_EQ(mFactory->texts.size(), 6u);
    // Two bar labels, the title and three value labels make the six texts, and the bar labels come
    // first.
    EXPECT_EQ(mFactory->texts[0].name, QStringLiteral("North"));
    EXPECT_TRUE(mFactory->texts[0].data.startsWith("{\\rtf1"));
    EXPECT_TRUE(mFactory->texts[0].data.contains("\\qr"));
    EXPECT_TRUE(mFactory->texts[0].data.contains("North"));
    EXPECT_GT(mFactory->texts[0].rect.width(), 0.0);
    // The chart sprite is selected again.
    EXPECT_EQ(gSpritesSelectedSprite, mChartSprite);
}

// Cells are split at tabs and rows at carriage returns. A text that yields no value row or no
// value column still gives a chart object, but one with no table and no sprites; a row that is
// merely short is filled up instead.
TEST_F(Chart, TextsThatAreNoTableBuildNothingAndShortRowsArePadded)
{
    // Without a carriage return the first text is a single heading row. The second has rows but no
    // column after the first, so there are no values to draw.
    const struct {
        const char* name;
        QString text;
        int bars;
    } cases[] = {{"line feeds", QStringLiteral("T\tA\tB\nx\t1\t2"), 0},
                 {"one column", QStringLiteral("T\rx\ry"), 0},
                 {"padded", QStringLiteral("T\tA\tB\rx\t1\ry\t3\t4"), 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mFactory->texts.clear();
        GVGLChart* chart = makeChart(c.text);
        ASSERT_NE(chart, nullptr);
        EXPECT_EQ(chart->gTotObjects(), c.bars);
        if (c.bars == 0) {
            EXPECT_TRUE(chart->GetChartData().empty());
            EXPECT_TRUE(chart->gObjectsDict().empty());
            continue;
        }
        ASSERT_EQ(chart->GetChartData().size(), 3u);
        EXPECT_EQ(chart->GetChartData()[1].size(), 3);
        // A null string, not merely an empty one, marks a cell the text never had.
        EXPECT_TRUE(chart->GetElementRow(1, 2).isNull());
        // The missing value reads 0.
        GVSprite* bar = chart->SpriteForKey(QStringLiteral("bar_0"));
        ASSERT_NE(bar, nullptr);
        // Key 3 ends the hold of the second value: 10 + 200 + 100 = 310. The padded cell therefore
        // has its keys like the others, and both bars keep the same timing.
        EXPECT_EQ(bar->mParams()->GetGlobalTimeFromKeyFrameIndex(3, 7), 310);
    }
    // No text at all: no chart.
    RegisterObjectCastClasses();
    // The registry is called directly because a null answer is expected. Without its text the
    // chart is refused at creation, whereas the cases above gave an object with nothing in it.
    Dict none{{"className", Value("GVGLChart")}};
    EXPECT_EQ(GVCastRegistry::createCast(QStringLiteral("GVGLChart"), nullptr, none), nullptr);
    Dict empty{{"className", Value("GVGLChart")}, {"gChartString", Value("")}};
    EXPECT_EQ(GVCastRegistry::createCast(QStringLiteral("GVGLChart"), nullptr, empty), nullptr);
}

// Kinds with a shape of their own keep it. Others, here 7 and the negative -3, fall back to the
// cube together with the cube's axis, so the shape and the axis stay in step.
TEST_F(Chart, TheBarKindPicksTheShapeAndItsAnimatedAxis)
{
    const struct {
        int kind;
        int made;
        int axis;
    } cases[] = {{4, kCastKindCube, 7},     {5, kCastKindCylinder, 8}, {6, kCastKindTube, 8},
                 {8, kCastKindCake, 8},     {9, kCastKindCone, 8},     {7, kCastKindCube, 7},
                 {-3, kCastKindCube, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        GVGLChart* chart = makeChart(kExample, c.kind);
        ASSERT_NE(chart, nullptr);
        GVSprite* bar = chart->SpriteForKey(QStringLiteral("bar_1"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->mSpriteKind(), c.made);
        EXPECT_EQ(chart->AnimatedAxis(), c.axis);
        EXPECT_EQ(bar->mParams()->GetGlobalTimeFromKeyFrameIndex(0, c.axis), 10);
        if (c.axis == 8) {
            EXPECT_FLOAT_EQ(bar->GetTimeParameter(3), -90.0f);
            EXPECT_FLOAT_EQ(bar->GetTimeParameter(14), 0.0f);
        }
        if (c.made == kCastKindTube) {
            EXPECT_FLOAT_EQ(bar->GetTimeParameter(57), 30.0f);
        }
    }
}

// A change of kind deletes each bar and makes it again from the stored table, leaving the folder
// in place. Deleting a bar in the timeline also removes its data row, as the next test shows, so
// the rebuild has to keep the rows from going with the old bars.
TEST_F(Chart, ChangingTheKindRebuildsTheBarsFromTheSameData)
{
    GVGLChart* chart = makeChart(kExample);
    ASSERT_NE(chart, nullptr);
    GVSprite* folder = chart->SpriteForKey(QStringLiteral("folder_bars"));
    ASSERT_NE(folder, nullptr);
    chart->SetChartObjectKind(kCastKindCylinder);
    EXPECT_EQ(mTimeline->deletions, 2);
    ASSERT_EQ(chart->GetChartData().size(), 3u) << "the table survives the rebuild";
    GVSprite* bar = chart->SpriteForKey(QStringLiteral("bar_0"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->mSpriteKind(), kCastKindCylinder);
    EXPECT_EQ(bar->name(), QStringLiteral("North"));
    EXPECT_EQ(bar->mItem()->parent(), folder->mItem());
    EXPECT_EQ(chart->SpriteForKey(QStringLiteral("folder_bars")), folder);
    // Key 5 closes the last hold, 10 + 500 = 510, now on axis 8: the animation moved to the
    // cylinder's axis.
    EXPECT_EQ(bar->mParams()->GetGlobalTimeFromKeyFrameIndex(5, 8), 510);
    // The same kind again changes nothing.
    chart->SetChartObjectKind(kCastKindCylinder);
    // Still 2, so a second request for the same kind deletes no bar.
    EXPECT_EQ(mTimeline->deletions, 2);
    EXPECT_EQ(platform::dictGet(chart->GetCastDict(), QStringLiteral("gObjectsKind")).intValue(), kCastKindCylinder);
}

TEST_F(Chart, DeletingABarDropsItsDataRowAndItsLabel)
{
    GVGLChart* chart = makeChart(kExample);
    ASSERT_NE(chart, nullptr);
    // The user deletes the sprite of bar 0: the timeline tells the chart.
    mTimeline->DeleteItem(chart->SpriteForKey(QStringLiteral("bar_0"))->mItem());
    EXPECT_EQ(chart->SpriteForKey(QStringLiteral("bar_0")), nullptr);
    ASSERT_EQ(chart->GetChartData().size(), 2u);
    // South moves up from row 2 to row 1, but its sprite keeps the key "bar_1". After a deletion
    // the number in a key and the row number no longer differ by one.
    EXPECT_EQ(chart->GetElementRow(1, 0), QStringLiteral("South"));
    // The chart's own delete takes the bar and its label.
    chart->DeleteBar(1);
    EXPECT_EQ(chart->SpriteForKey(QStringLiteral("bar_1")), nullptr);
    EXPECT_EQ(chart->SpriteForKey(QStringLiteral("barLabel_1")), nullptr);
    // The first deletion, made in the timeline, took only the bar's sprite, so the label of bar 0
    // is still there.
    EXPECT_NE(chart->SpriteForKey(QStringLiteral("barLabel_0")), nullptr);
}

TEST_F(Chart, EditsFromTheDataWindowAndTheStage)
{
    // Both kinds are run because the value is on axis 7 for the cube and on axis 8 for the
    // cylinder.
    for (int kind : {kCastKindCube, kCastKindCylinder}) {
        SCOPED_TRACE(kind);
        GVGLChart* chart = makeChart(kExample, kind);
        ASSERT_NE(chart, nullptr);
        const int axis = kind == kCastKindCube ? 7 : 8;
        // Row 1, column 2 holds bar 0's second value: key frames 2 and 3.
        chart->ModifyBar(0, 2, 50.0f);
        // The hold has a key at each end. Changing only key 2 would make the bar slide from 50
        // back to 20 during the frames where it should stand still.
        chart->ModifyBar(0, 3, 50.0f);
        GVSprite* bar = chart->SpriteForKey(QStringLiteral("bar_0"));
        ANSpriteAnimation* p = bar->mParams();
        EXPECT_EQ(p->GetGlobalTimeFromKeyFrameIndex(2, axis), 210);
        // UpdateFrameValues counts from the sprite's start at 10, so document frame 210 is frame
        // 200 here. Afterwards CurrentParameterValues holds the values of that frame.
        p->UpdateFrameValues(210 - 10);
        EXPECT_FLOAT_EQ(bar->CurrentParameterValues()[axis], 50.0f);
        p->UpdateFrameValues(310 - 10);
        EXPECT_FLOAT_EQ(bar->CurrentParameterValues()[axis], 50.0f);
        p->UpdateFrameValues(0);
        EXPECT_FLOAT_EQ(bar->CurrentParameterValues()[axis], 10.0f);
        // Rows, columns, key frames and bars that do not exist change nothing.
        chart->ModifyBar(0, 9, 1.0f);
        // The keys run from 0 to 5 and the bars from 0 to 1, so key 9, key -1 and bar 7 all lie
        // outside their ranges.
        chart->ModifyBar(7, 0, 1.0f);
        chart->ModifyBar(0, -1, 1.0f);
        EXPECT_FALSE(chart->SetElement(9, 0, QStringLiteral("x")));
        EXPECT_FALSE(chart->SetElement(0, 9, QStringLiteral("x")));
    }
    GVGLChart* chart = makeChart(kExample);
    // A value label edited on the stage goes into row 0.
    chart->UpdateDataChartSprite(chart->SpriteForKey(QStringLiteral("label_0")), QStringLiteral("January"));
    // Label n names table column n + 1, since column 0 of the heading row holds the title.
    EXPECT_EQ(chart->GetElementRow(0, 1), QStringLiteral("January"));
    chart->UpdateDataChartSprite(chart->SpriteForKey(QStringLiteral("barLabel_1")), QStringLiteral("Down"));
    // Bar label n names row n + 1, since row 0 is the heading row.
    EXPECT_EQ(chart->GetElementRow(2, 0), QStringLiteral("Down"));
    chart->UpdateDataChartSprite(chart->SpriteForKey(QStringLiteral("main_title")), QStringLiteral("Nope"));
    EXPECT_EQ(chart->GetElementRow(0, 0), QStringLiteral("Sales"));
    // Title and labels take new names.
    chart->ModifyTitleString(QStringLiteral("Revenue"));
    EXPECT_EQ(chart->SpriteForKey(QStringLiteral("main_title"))->name(), QStringLiteral("Revenue"));
    chart->ModifyLabel(2, QStringLiteral("March"));
    EXPECT_EQ(chart->SpriteForKey(QStringLiteral("label_2"))->name(), QStringLiteral("March"));
}

// The chart switches a folder by asking the timeline, which records each request here; the labels
// inside are not switched one by one.
TEST_F(Chart, LabelFoldersSwitchOnAndOffThroughTheTimeline)
{
    GVGLChart* chart = makeChart(kExample);
    ASSERT_NE(chart, nullptr);
    GVSprite* barLabels = chart->SpriteForKey(QStringLiteral("folder_barLabels"));
    chart->SetBarLabelsOn(true);
    // The folder starts switched on, so asking for on again sends nothing to the timeline.
    EXPECT_TRUE(mTimeline->switches.empty());
    chart->SetBarLabelsOn(false);
    ASSERT_EQ(mTimeline->switches.size(), 1u);
    EXPECT_EQ(mTimeline->switches[0], std::make_pair(barLabels, false));
    EXPECT_FALSE(barLabels->mItem()->onOff());
    EXPECT_FALSE(chart->GetBarLabelsOn());
    chart->SetKFLabelsOn(false);
    EXPECT_FALSE(chart->SpriteForKey(QStringLiteral("folder_KFLabels"))->mItem()->onOff());
    chart->SetKFLabelsOn(true);
    EXPECT_TRUE(chart->SpriteForKey(QStringLiteral("folder_KFLabels"))->mItem()->onOff());
}

// The false passed here makes the chart as reading a document does: it keeps the text and the kind
// for writing back, but builds no table and no sprites.
TEST_F(Chart, AReadChartKeepsItsTextButNoTableAndWritesItBack)
{
    GVGLChart* chart = makeChart(kExample, kCastKindCone, 0, false);
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->GetChartData().empty());
    EXPECT_TRUE(chart->gObjectsDict().empty());
    EXPECT_EQ(chart->GetSlices(), -1);
    const Dict d = chart->GetCastDict();
    EXPECT_EQ(platform::dictGet(d, QStringLiteral("className")).toString(), QStringLiteral("GVGLChart"));
    EXPECT_EQ(platform::dictGet(d, QStringLiteral("gChartString")).toString(), kExample);
    EXPECT_EQ(platform::dictGet(d, QStringLiteral("gObjectsKind")).intValue(), kCastKindCone);
    // Only the text is asked for, yet the class name comes along, since the registry needs it to
    // know which class to create.
    const Dict undo = chart->GetUndoCastDictWithKeys({QStringLiteral("gChartString")});
    EXPECT_EQ(platform::dictGet(undo, QStringLiteral("gChartString")).toString(), kExample);
    EXPECT_EQ(platform::dictGet(undo, QStringLiteral("className")).toString(), QStringLiteral("GVGLChart"));
    // Label and kind commands find no sprites and change nothing else.
    chart->SetBarLabelsOn(false);
    chart->DeleteBar(0);
    chart->ModifyBar(0, 0, 5.0f);
    EXPECT_TRUE(mTimeline->switches.empty());
}

// ReadChartFile resolves the path against the document's folder and answers nothing when the real
// file lies outside it, is missing, is a folder or is too large.
TEST_F(Chart, AChartFileIsReadOnlyFromInsideTheDocumentFolder)
{
    testsupport::ScratchDir scratch;
    const QString folder = scratch.file(QStringLiteral("doc"));
    QDir().mkpath(folder + QStringLiteral("/data"));
    const QString outside = scratch.file(QStringLiteral("secret.txt"));
    testsupport::writeFile(outside, "T\tA\rx\t1");
    testsupport::writeFile(folder + QStringLiteral("/data/chart.txt"), "T\tA\rx\t1");
    // One byte over the limit here and exactly the limit on the next line: the limit itself is
    // still accepted.
    testsupport::writeFile(folder + QStringLiteral("/big.txt"), QByteArray(GVGLChart::kMaxChartFileBytes + 1, 'a'));
    testsupport::writeFile(folder + QStringLiteral("/exact.txt"), QByteArray(GVGLChart::kMaxChartFileBytes, 'a'));
    // Both links have a name inside the folder. What counts is where they lead, so the one to the
    // outside is refused and the inner one is read.
    QFile::link(outside, folder + QStringLiteral("/link.txt"));
    QFile::link(folder + QStringLiteral("/data/chart.txt"), folder + QStringLiteral("/inner-link.txt"));
    const struct {
        QString path;
        bool read;
    } cases[] = {{QStringLiteral("data/chart.txt"), true},
                 {QStringLiteral("./data/../data/chart.txt"), true},
                 {QStringLiteral("inner-link.txt"), true},
                 {QStringLiteral("exact.txt"), true},
                 {outside, false},
                 {QStringLiteral("../secret.txt"), false},
                 {QStringLiteral("link.txt"), false},
                 {QStringLiteral("data"), false},
                 {QStringLiteral("big.txt"), false},
                 {QStringLiteral("missing.txt"), false},
                 {QString(), false},
                 {QStringLiteral("/etc/passwd"), false}};
    for (const auto& c : cases) {
        const std::optional<QString> text = GVGLChart::ReadChartFile(c.path, folder);
        EXPECT_EQ(text.has_value(), c.read) << c.path.toStdString();
    }
    EXPECT_EQ(*GVGLChart::ReadChartFile(QStringLiteral("data/chart.txt"), folder), QStringLiteral("T\tA\rx\t1"));
    // Without a document folder there is nothing to hold the path against, so even a path that was
    // just read is refused.
    EXPECT_FALSE(GVGLChart::ReadChartFile(QStringLiteral("data/chart.txt"), QString()).has_value());
    // Rows end as the chart text ends them, whatever line ends the file has;
    // the line end that ends a file's last line starts no empty row.
    const struct {
        // A line feed, a carriage return or the pair of them becomes one carriage return, and one
        // such end is dropped at the close of the file. A last row followed by two line feeds thus
        // keeps one carriage return, which stands for an empty row.
        QByteArray file;
        QString text;
    } ends[] = {{"T\tA\nx\t1\r\ny\t2\rz\t3\n", QStringLiteral("T\tA\rx\t1\ry\t2\rz\t3")},
                {"T\tA\r\nx\t1\r\n", QStringLiteral("T\tA\rx\t1")},
                {"T\tA\nx\t1\n\n", QStringLiteral("T\tA\rx\t1\r")},
                {"T\tA\rx\t1\r", QStringLiteral("T\tA\rx\t1")},
                {"T\tA\rx\t1\r\r", QStringLiteral("T\tA\rx\t1\r")},
                {"T\tA\rx\t1", QStringLiteral("T\tA\rx\t1")}};
    for (const auto& e : ends) {
        testsupport::writeFile(folder + QStringLiteral("/lines.txt"), e.file);
        EXPECT_EQ(*GVGLChart::ReadChartFile(QStringLiteral("lines.txt"), folder), e.text) << e.file.toStdString();
    }

    // Through a document: the file is read, and written back as the text.
    mHost->SetDocumentState(folder + QStringLiteral("/doc.anm"), true);
    // The relative path is resolved against the folder of the document state set above, so that
    // call has to come before the load.
    Dict castDict{{"className", Value("GVGLChart")}, {"gChartFilePath", Value("data/chart.txt")}};
    Dict sprite{{"start", Value(0)}, {"duration", Value(100.0)}, {"castDict", Value(castDict)}};
    Dict item{{"kind", Value(kCastKindChart)}, {"spriteDict", Value(sprite)}, {"subItems", Value(Array{})}};
    Dict outsideCast{{"className", Value("GVGLChart")}, {"gChartFilePath", Value(outside)}};
    Dict outsideSprite{{"start", Value(0)}, {"duration", Value(100.0)}, {"castDict", Value(outsideCast)}};
    Dict outsideItem{{"kind", Value(kCastKindChart)}, {"spriteDict", Value(outsideSprite)}, {"subItems", Value(Array{})}};
    // Loading succeeds as a whole: one refused chart does not keep the other item from being read.
    ASSERT_TRUE(mTimeline->LoadSpritesDict(Dict{{"subItems", Value(Array{Value(item), Value(outsideItem)})}}));
    GVSprite* read = mTimeline->mRootNode()->childAtIndex(0)->mSpriteOfItem();
    ASSERT_NE(read, nullptr);
    auto* chart = dynamic_cast<GVGLChart*>(read->mCastOfSprite());
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->chartString(), QStringLiteral("T\tA\rx\t1"));
    // The file outside the folder makes no chart.
    GVTreeNode* second = mTimeline->mRootNode()->childAtIndex(1);
    // How far the refused item gets is left open: no node, no sprite, no cast or a cast of another
    // class will all do.
    EXPECT_TRUE(!second || !second->mSpriteOfItem() || !second->mSpriteOfItem()->mCastOfSprite()
                || !dynamic_cast<GVGLChart*>(second->mSpriteOfItem()->mCastOfSprite()));
}

// A label's text is in the font asked for when the font menu lists it,
// also with its foundry ("URW Bookman [urw]", kept beside the family when
// this machine has it), else in the system font.
TEST_F(Chart, LabelsAreInTheFamilyAskedForWhenItIsListedElseInTheSystemFont)
{
    GVGLChart* chart = makeChart(kExample, kCastKindCube, 10);
    ASSERT_NE(chart, nullptr);
    // QFontInfo gives the family really in use, which can differ from the name the application
    // font was asked for.
    const QString system = QFontInfo(QGuiApplication::font()).family();
    const struct {
        const char* asked;
        QString family;
        // A case that leaves the foundry out expects an empty one. That covers the last case,
        // where an unlisted foundry is lost but the family is kept.
        QString foundry = {};
    } cases[] = {{"URW Bookman", QStringLiteral("URW Bookman")},
                 {"Serif", QStringLiteral("Serif")},
                 {"No Such Family 42", system},
                 {"URW Bookman [UKWN]", QStringLiteral("URW Bookman"), QStringLiteral("UKWN")},
                 {"URW Bookman [urw]", QStringLiteral("URW Bookman"), QStringLiteral("urw")},
                 {"URW Bookman [Other Foundry]", QStringLiteral("URW Bookman")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        ASSERT_NE(chart->AddChartTextObj(QStringLiteral("Quiz"), QString::fromUtf8(c.asked), 70.0f), nullptr);
        // The text the factory was given.
        const std::optional<platform::ANAttributedString> text =
            platform::ANAttributedString::initWithRTFD(mFactory->texts.back().data);
        ASSERT_TRUE(text.has_value());
        // The font is read back from the RTF the factory received, so writing the family, foundry
        // and size into it is covered too.
        const platform::TextFont font = text->attributesAtIndex(0).effectiveFont();
        EXPECT_EQ(font.family.toStdString(), c.family.toStdString());
        EXPECT_EQ(font.foundry.toStdString(), c.foundry.toStdString());
        EXPECT_EQ(font.pointSize, 70.0);
    }
}
