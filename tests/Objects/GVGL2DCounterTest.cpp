// The counter: its pattern and format, the value sources against a fake
// play head, the layout of the pieces for each alignment, hostile values,
// links with the inspector's field, the dictionaries, and a real draw
// whose digit quads are compared with the painted glyphs.
#include "tests/Objects/CastTestSupport.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Objects/GVGL2DCounter.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Platform/Archive.h"
#include "Platform/Text/TextPainting.h"

#include <QFont>

#include <cmath>
#include <functional>
#include <limits>

using namespace casttest;
using platform::TextAttributes;
using platform::TextFont;

namespace {

// Checks GVGL2DCounter from its bracketed pattern to its pixels. A typical test builds a tree from
// dictionaries, sets mPlayHead or a time parameter, has the value printed by
// CalculateParameterValue and compares mValueStr or the result of LayoutPieces. The printed value
// is the chosen source times the scale plus the offset. Tests that read pixels back bind a frame
// buffer of their own and return to the fixture's at the end. CounterDocumentFixture adds a
// manager, through which counters share glyph and text textures.
const QString kCounter = QStringLiteral("GVGL2DCounter");

// The same attributes serve the counters' text and the pictures the drawing test paints to compare
// with, so a change here keeps both sides equal.
TextAttributes digitAttributes(double size = 40.0)
{
    TextAttributes a;
    a.font = TextFont{QStringLiteral("DejaVu Sans"), size, false, false};
    a.foregroundColor = QColor(Qt::white);
    return a;
}

ANAttributedString counterText(const QString& text, platform::TextAlignment align = platform::TextAlignment::Left)
{
    ANAttributedString s(text, digitAttributes());
    s.setAlignment(align, s.fullRange());
    return s;
}

class CounterFixture : public CastFixture {
protected:
    void SetUp() override
    {
        CastFixture::SetUp();
        GVGL2DCounter::RegisterCastClass();
        mMain->setMInspectorObj(&mInspector);
    }
    void TearDown() override
    {
        // The base fixture is torn down while the counter class is still registered. mInspector is
        // a member and outlives this whole step, so mMain does not hold a pointer to a dead
        // inspector during it.
        CastFixture::TearDown();
        GVCastRegistry::unregisterCastClass(kCounter);
    }

    // A counter's item, 800 frames long, with a box of 200 by 60 in parameters 6 and 7. extra is
    // laid over the base parameters and wins over them, whereas textData and gParameter are
    // written over castExtra, so a caller cannot supply its own there.
    Dict counter(const QString& text, int source, double start = 0, std::map<int, double> extra = {},
                 Dict castExtra = {}) const
    {
        castExtra[QStringLiteral("textData")] = counterText(text).RTFFromRange(counterText(text).fullRange());
        castExtra[QStringLiteral("gParameter")] = source;
        std::map<int, double> p = baseParams({{6, 200.0}, {7, 60.0}});
        for (const auto& [k, v] : extra)
            p[k] = v;
        return item(kCounter, GVGL2DCounter::GetCastKind(), start, 800, timeDict(p), nullptr, castExtra);
    }

    modeltest::TestInspector mInspector;
};

// A cleared w x h frame where one unit is one pixel, the origin at its
// middle, blended and without depth, as the counter is drawn on a stage.
void clearOnePixelPerUnit(int w, int h)
{
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With w = 256, x runs from -128 to 128, so a quad edge at x falls on frame column x + 128.
    // The tests below turn piece positions into pixels with this sum.
    glOrtho(-w / 2.0, w / 2.0, -h / 2.0, h / 2.0, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
}

} // namespace

// ---------------------------------------------------------------------------
// Pattern and format, no GL

TEST(CounterPattern, FormatsFollowThePatternAndStayOneDigitWide)
{
    // The width counts the whole printed number with its point: [00.00] gives 2 + 1 + 2 = 5 and
    // two decimals. Nothing before the point gives width 0, and a point without decimals after it
    // is not counted, so [00.] stays at 2. Without a number the format is empty.
    const struct {
        const char* text;
        bool hasNumber;
        const char* format;
    } cases[] = {
        {"The [0000] is dynamic", true, "%04.00f"},
        {"[00.00]", true, "%05.02f"},
        {"[.00]", true, "%00.02f"},
        {"[00.]", true, "%02.00f"},
        {"[]", true, "%00.00f"},
        // Patterns longer than 9 are held at 9 instead of writing a
        // non-digit into the format.
        {"[000000000000.000000000000]", true, "%09.09f"},
        {"[0000000000000]", true, "%09.00f"},
        // Only the first brackets count.
        {"a [00] b [000]", true, "%02.00f"},
        // No "[" before the first "]": no number at all.
        {"no brackets", false, ""},
        {"closing ] before [00]", false, ""},
        {"only [ open", false, ""},
    };
    for (const auto& c : cases) {
        const GVGL2DCounter::Pattern p = GVGL2DCounter::PatternOfText(QString::fromLatin1(c.text));
        EXPECT_EQ(p.hasNumber, c.hasNumber) << c.text;
        EXPECT_EQ(GVGL2DCounter::FormatOfPattern(p), QByteArray(c.format)) << c.text;
    }
}

TEST(CounterPattern, HostileValuesPrintBoundedAndWithoutGlyphs)
{
    const GVGL2DCounter::Pattern p = GVGL2DCounter::PatternOfText(QStringLiteral("[000000000.000000000]"));
    // Plain printing of 1e300 with nine decimals would need 301 + 1 + 9 = 311 characters, so the
    // limit of 128 below holds only if FormatValue bounds its output.
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), 1e300, -1e300};
    for (double v : values) {
        const QByteArray printed = GVGL2DCounter::FormatValue(p, v);
        EXPECT_FALSE(printed.isEmpty()) << v;
        EXPECT_LT(printed.size(), 128) << v;
    }
    // Letters of "nan" and "inf" have no glyph; every digit character has.
    for (char c : QByteArray("nainfNAINF"))
        EXPECT_EQ(GVGL2DCounter::GlyphIndex(c), -1) << c;
    // The index is the character's place in this row, so a digit d has index d + 3. Later tests
    // rely on it: 3 is "0", 5 is "2" and 7 is "4".
    const char glyphs[] = "-./0123456789";
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(GVGL2DCounter::GlyphIndex(glyphs[i]), i);
    EXPECT_EQ(GVGL2DCounter::FormatValue(GVGL2DCounter::PatternOfText(QStringLiteral("none")), 5.0), QByteArray());
}

// ---------------------------------------------------------------------------
// Value sources on a fake play head

TEST_F(CounterFixture, SourcesOnAFakeClock)
{
    // Sources below zero are clocks: -3 is the play head in frames, -4 the same in seconds at 60
    // frames a second, -1 and -2 the sprite's own time in frames and seconds. Source 64 reads that
    // time parameter. Start 30 at play head 120 gives 90 / 60 = 1.50, and 3.14159 * 2 + 1 gives
    // 07.28.
    const struct {
        const char* text;
        int source;
        double start;
        int playHead;
        double scale, offset;
        double channel64;
        const char* shown;
    } cases[] = {
        {"[0000]", -3, 0, 42, 1, 0, 0, "0042"},
        {"[0000]", -4, 0, 100, 1, 0, 0, "0002"},  // 1.67 s, no decimals
        {"[00.00]", -4, 0, 90, 1, 0, 0, "01.50"},
        {"[0000]", -1, 10, 52, 1, 0, 0, "0042"},  // own sprite time
        {"[00.00]", -2, 30, 120, 1, 0, 0, "01.50"},
        {"[00.00]", 64, 0, 5, 2, 1, 3.14159, "07.28"},
        {"[.00]", 64, 0, 5, 1, 0, 0.25, "0.25"}, // width 0 still prints the unit
        {"[00.]", 64, 0, 5, 1, 0, 7.4, "07"},
    };
    for (const auto& c : cases) {
        buildTree({counter(QString::fromLatin1(c.text), c.source, c.start, {{64, c.channel64}},
                           Dict{{QStringLiteral("gParameterScale"), c.scale},
                                {QStringLiteral("gParameterOffset"), c.offset}})});
        mPlayHead = c.playHead;
        GVGL2DCounter* k = cast<GVGL2DCounter>({0});
        ASSERT_NE(k, nullptr) << c.text;
        // The channel is written into the live parameters, so the row does not depend on the
        // sprite having been positioned at the play head.
        k->mTimeParameters()[64] = static_cast<float>(c.channel64);
        k->CalculateParameterValue();
        EXPECT_STREQ(k->mValueStr(), c.shown) << c.text << " source " << c.source;
    }
}

TEST_F(CounterFixture, TimeSourcesCountRealTimeOnAStretchedTimeline)
{
    // Play head 240 on a timeline stretched by 4 is frame 60 of the
    // document, one second in; the sprite starts at 40 (10 real frames).
    const struct {
        const char* text;
        int source;
        const char* shown;
        const char* unstretched;
    } cases[] = {
        {"[0000]", -3, "0060", "0240"},
        {"[00.00]", -4, "01.00", "04.00"},
        {"[0000]", -1, "0050", "0200"},
        {"[00.00]", -2, "00.83", "03.33"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The sprite's start is stretched like the play head: (240 - 40) / 4 = 50 frames, or 50 /
        // 60 = 0.83 seconds. Without stretching the same play head gives 200 frames and 3.33
        // seconds.
        buildTree({counter(QString::fromLatin1(c.text), c.source, 40)});
        mPlayHead = 240;
        GVGL2DCounter* k = cast<GVGL2DCounter>({0});
        ASSERT_NE(k, nullptr);
        for (const ExportMode::Purpose purpose : {ExportMode::Purpose::Export, ExportMode::Purpose::Preview}) {
            // The mode lasts for one round of the loop. The factor is set on it, so leaving the
            // scope ends the stretching, which the unstretched check after the loop depends on.
            ScopedExportRunning stretched(purpose);
            stretched.mode().setResampleFactor(4.0);
            k->CalculateParameterValue();
            EXPECT_STREQ(k->mValueStr(), c.shown) << stretched.mode().isPreview();
        }
        k->CalculateParameterValue();
        EXPECT_STREQ(k->mValueStr(), c.unstretched);
    }
}

TEST_F(CounterFixture, LinkedSourceShowsTheOffsetOutsideTheLinkedSpriteAndTellsTheInspector)
{
    // The counter stands before its source, so the index 1 can be resolved only once the later
    // sprite exists too.
    buildTree({counter(QStringLiteral("[0000]"), -1, 0, {},
                       Dict{{QStringLiteral("gParameterOffset"), 7.0},
                            {QStringLiteral("parameterSpriteHierarchicalIndex"), Array{Value(1)}}}),
               quad(100, 50, baseParams({{3, 33.0}}))});
    GVGL2DCounter* k = cast<GVGL2DCounter>({0});
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->GetParameterLinkedSprite(), sprite({1}));
    ASSERT_FALSE(mInspector.counterLinks.empty());
    EXPECT_EQ(mInspector.counterLinks.back(), sprite({1}));
    // The link is kept on both sides: the counter knows its source, and the source lists the
    // counter's sprite as an owner.
    ASSERT_NE(sprite({1})->mOwners(), nullptr);
    EXPECT_EQ(sprite({1})->mOwners()->front(), sprite({0}));

    // The linked sprite covers 100 to 150 and the offset is 7, so play head 120 gives 20 + 7 = 27.
    // Outside that range its own time counts as 0. Source 3 reads the linked sprite's 33 and gives
    // 40.
    const struct {
        int source;
        int playHead;
        const char* shown;
    } cases[] = {
        {-1, 99, "0007"},  // before the linked start: the offset
        {-1, 100, "0007"}, // its local time 0
        {-1, 120, "0027"},
        {-1, 150, "0057"}, // the end belongs to the range
        {-1, 151, "0007"},
        {-3, 99, "0106"},  // the play head ignores the range
        {3, 120, "0040"},  // a parameter of the linked sprite
    };
    for (const auto& c : cases) {
        k->SetFixedParameter(GVGL2DCounter::kParameterSource, static_cast<float>(c.source));
        mPlayHead = c.playHead;
        k->CalculateParameterValue();
        EXPECT_STREQ(k->mValueStr(), c.shown) << c.source << " at " << c.playHead;
    }

    // The linked sprite goes away: the link and the field are cleared.
    k->RemoveAllLinksToMe(sprite({1}));
    EXPECT_EQ(k->GetParameterLinkedSprite(), nullptr);
    EXPECT_EQ(mInspector.counterLinks.back(), nullptr);
    EXPECT_TRUE(sprite({1})->mOwners() == nullptr || sprite({1})->mOwners()->empty());
    EXPECT_EQ(k->GetParameterLinkedSpriteName(), QStringLiteral("me"));
}

TEST_F(CounterFixture, SourceOutsideTheChannelsIsRefusedAndNonFiniteScalesAreIgnored)
{
    buildTree({counter(QStringLiteral("[0]"), -1)});
    GVGL2DCounter* k = cast<GVGL2DCounter>({0});
    ASSERT_NE(k, nullptr);
    // -5 lies just below the lowest source used here, -4, and 76 is too high; the earlier -1 must
    // survive. NaN is tried because comparisons with it are false, so a check written as two
    // out-of-range tests would let it through.
    for (float bad : {-5.0f, 76.0f, std::nanf("")}) {
        k->SetFixedParameter(GVGL2DCounter::kParameterSource, bad);
        EXPECT_EQ(k->mParameter(), -1) << bad;
    }
    k->SetFixedParameter(GVGL2DCounter::kParameterScale, std::numeric_limits<float>::infinity());
    EXPECT_EQ(k->mParameterScale(), 1.0f);
    k->SetFixedParameter(GVGL2DCounter::kParameterOffset, std::nanf(""));
    EXPECT_EQ(k->mParameterOffset(), 0.0f);
    k->SetFixedParameter(8, 500.0f);
    EXPECT_EQ(k->GetSizeD2(), 1.0f);
}

// ---------------------------------------------------------------------------
// Layout of the pieces

TEST_F(CounterFixture, AlignmentsPlaceTheLineAtTheirEdge)
{
    buildTree({counter(QStringLiteral("L [0000] R"), -3)});
    GVGL2DCounter* k = cast<GVGL2DCounter>({0});
    ASSERT_NE(k, nullptr);
    mPlayHead = 42;
    // The box size comes from the time parameters, so it has to be calculated before the layout.
    // GetSizeW2 is half the width of 200, and the box therefore runs from -100 to 100.
    k->CalculatePositionAtSpriteTime(42);
    ASSERT_FLOAT_EQ(k->GetSizeW2(), 100.0f);
    const float wL = static_cast<float>(k->LeftTextSize().width());
    const float wR = static_cast<float>(k->RightTextSize().width());
    ASSERT_GT(wL, 0.0f);
    ASSERT_GT(wR, 0.0f);

    for (auto align : {platform::TextAlignment::Left, platform::TextAlignment::Natural, platform::TextAlignment::Right,
                       platform::TextAlignment::Center}) {
        k->SetString(counterText(QStringLiteral("L [0000] R"), align));
        // The pieces follow the printed value, so it is printed again after SetString has replaced
        // the text.
        k->CalculateParameterValue();
        const auto pieces = k->LayoutPieces();
        // Two texts and the four digits of "0042". In texture, -1 stands for the left text and -2
        // for the right one.
        ASSERT_EQ(pieces.size(), 6u);
        if (align == platform::TextAlignment::Right) {
            // Right text first, then the digits from the last, then the left text.
            EXPECT_EQ(pieces[0].texture, -2);
            EXPECT_FLOAT_EQ(pieces[0].x1, 100.0f);
            EXPECT_FLOAT_EQ(pieces[1].x1, pieces[0].x0); // last digit touches the right text
            for (int i = 1; i < 4; ++i)
                EXPECT_FLOAT_EQ(pieces[size_t(i + 1)].x1, pieces[size_t(i)].x0) << "no gap between digits";
            EXPECT_EQ(pieces[5].texture, -1);
            // The left text keeps a gap of a tenth of its own width before the first digit, which
            // is pieces[4] because this layout is stored from right to left.
            EXPECT_NEAR(pieces[4].x0 - pieces[5].x1, 0.1f * wL, 1e-3);
            continue;
        }
        EXPECT_EQ(pieces[0].texture, -1);
        EXPECT_EQ(pieces[5].texture, -2);
        // Here the pieces come in reading order, and the first digit touches the left text. The
        // gaps follow the digits instead: each of the first three is followed by a tenth of its
        // width.
        EXPECT_FLOAT_EQ(pieces[1].x0, pieces[0].x1);
        for (int i = 1; i < 4; ++i) {
            const float w = pieces[size_t(i)].x1 - pieces[size_t(i)].x0;
            EXPECT_NEAR(pieces[size_t(i + 1)].x0 - pieces[size_t(i)].x0, 1.1f * w, 1e-3) << "a tenth's gap";
        }
        if (align == platform::TextAlignment::Center) {
            // The total leaves out the gaps. With texts of 30 and 40 and four digits of 25 it is
            // 170, so the line starts at -85 and its end lies past 85.
            float total = wL + wR;
            for (int i = 1; i <= 4; ++i)
                total += pieces[size_t(i)].x1 - pieces[size_t(i)].x0;
            EXPECT_FLOAT_EQ(pieces[0].x0, -total / 2.0f);
            EXPECT_GT(pieces[5].x1, total / 2.0f); // the gaps push it right of centre
        } else {
            // Natural alignment ends up here as well and is laid out like Left.
            EXPECT_FLOAT_EQ(pieces[0].x0, -100.0f);
        }
    }
}

TEST_F(CounterFixture, TextWithoutNumberIsAllLeftTextAndHostileValuesDrawNothing)
{
    CASTTEST_REQUIRE_GL();
    buildTree({counter(QStringLiteral("[00.00]"), 64)});
    GVGL2DCounter* k = cast<GVGL2DCounter>({0});
    ASSERT_NE(k, nullptr);
    k->CalculatePositionAtSpriteTime(0);
    for (float v : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3e38f}) {
        k->mTimeParameters()[64] = v;
        k->SetFixedParameter(GVGL2DCounter::kParameterScale, v == 3e38f ? 3e38f : 1.0f); // 9e76 prints 77 digits
        k->CalculateParameterValue();
        const auto pieces = k->LayoutPieces();
        // 9e76 has 77 digits before the point; the point and two decimals make 80 pieces. The
        // other two values print letters, and those give no pieces.
        if (std::isfinite(v)) {
            EXPECT_EQ(pieces.size(), 77u + 3u) << "every digit and the point are drawn";
        } else {
            EXPECT_TRUE(pieces.empty()) << k->mValueStr();
        }
        startFrame();
        k->DrawFaces(); // no crash, no out-of-table glyph
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    k->SetString(counterText(QStringLiteral("closing ] before [")));
    // A closing bracket first means no number, so the whole string becomes the left text and the
    // layout is one piece.
    EXPECT_FALSE(k->pattern().hasNumber);
    EXPECT_TRUE(k->HasLeftTexture());
    EXPECT_FALSE(k->HasRightTexture());
    k->CalculateParameterValue();
    const auto pieces = k->LayoutPieces();
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].texture, -1);

    // An empty text changes nothing.
    k->SetString(ANAttributedString());
    EXPECT_EQ(k->GetString().string(), QStringLiteral("closing ] before ["));
}

// ---------------------------------------------------------------------------
// Dictionaries

TEST_F(CounterFixture, CastAndUndoDictionariesRoundTrip)
{
    buildTree({counter(QStringLiteral("Total [00.0] units"), 64, 0, {},
                       Dict{{QStringLiteral("gParameterScale"), 2.5}, {QStringLiteral("gParameterOffset"), -1.0},
                            {QStringLiteral("parameterSpriteHierarchicalIndex"), Array{Value(1)}}}),
               quad(0, 100, baseParams())});
    GVGL2DCounter* k = cast<GVGL2DCounter>({0});
    ASSERT_NE(k, nullptr);
    // counter() supplied the text as RTF under textData, but the cast writes an archive under
    // stringData. The frame string carries the box size, and the link is written as the path to
    // the sprite.
    const Dict d = k->GetCastDict();
    EXPECT_EQ(platform::dictGet(d, QStringLiteral("className")).stringValue(), kCounter);
    EXPECT_EQ(platform::dictGet(d, QStringLiteral("gParameter")).intValue(), 64);
    EXPECT_DOUBLE_EQ(platform::dictGet(d, QStringLiteral("gParameterScale")).doubleValue(), 2.5);
    EXPECT_DOUBLE_EQ(platform::dictGet(d, QStringLiteral("gParameterOffset")).doubleValue(), -1.0);
    EXPECT_EQ(platform::dictGet(d, QStringLiteral("mScrollingFrameString")).stringValue(),
              QStringLiteral("{{0, 0}, {200, 60}}"));
    EXPECT_EQ(platform::dictGet(d, QStringLiteral("parameterSpriteHierarchicalIndex")), Value(Array{Value(1)}));
    const auto text = platform::archive::unarchiveAttributedString(
        platform::dictGet(d, QStringLiteral("stringData")).toData());
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, k->GetString());

    const QStringList keys{QStringLiteral("gParameter"), QStringLiteral("gParameterScale"),
                           QStringLiteral("gParameterOffset"), QStringLiteral("stringData"),
                           QStringLiteral("parameterSpriteHierarchicalIndex")};
    const Dict before = k->GetUndoCastDictWithKeys(keys);
    k->SetFixedParameter(GVGL2DCounter::kParameterSource, -3);
    k->SetFixedParameter(GVGL2DCounter::kParameterScale, 9);
    k->SetString(counterText(QStringLiteral("[0]")));
    k->LinkParameterToSprite(nullptr);
    k->SetUndoCastDictWithDict(before);
    EXPECT_EQ(k->mParameter(), 64);
    EXPECT_FLOAT_EQ(k->mParameterScale(), 2.5f);
    EXPECT_EQ(k->GetString(), *text);
    // None of the listed keys carries the format, so it has to be worked out again from the
    // restored text: [00.0] is 2 + 1 + 1 = 4 characters wide with one decimal.
    EXPECT_STREQ(k->mFormatter(), "%04.01f");
    EXPECT_EQ(k->GetParameterLinkedSprite(), sprite({1}));

    // Another class's dictionary restores only the base's values.
    Dict other = before;
    other[QStringLiteral("className")] = QStringLiteral("GVGLText");
    // The value 5 is within the channels, so the foreign class name is what keeps it out.
    other[QStringLiteral("gParameter")] = 5;
    k->SetUndoCastDictWithDict(other);
    EXPECT_EQ(k->mParameter(), 64);
}

TEST_F(CounterFixture, DamagedDictionariesKeepTheDefaults)
{
    // Each entry fails in its own way: a number outside the sources, text where a number belongs,
    // bytes that are no archive, unfinished RTF and a path to no sprite. The counter must still be
    // created, with its defaults in place of the bad values.
    Dict damaged{{QStringLiteral("gParameter"), Value(1e30)},
              {QStringLiteral("gParameterScale"), Value(QStringLiteral("x"))},
              {QStringLiteral("stringData"), Value(QByteArray("not an archive"))},
              {QStringLiteral("textData"), Value(QByteArray("{\\rtf1 {{{{{{ unfinished [0"))},
              {QStringLiteral("parameterSpriteHierarchicalIndex"), Value(Array{Value(99), Value(-1)})}};
    // item() is used directly because counter() would replace the damaged gParameter and textData
    // with good ones.
    buildTree({item(kCounter, GVGL2DCounter::GetCastKind(), 0, 100, timeDict(baseParams()), nullptr, damaged)});
    GVGL2DCounter* k = cast<GVGL2DCounter>({0});
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->mParameter(), -1);
    EXPECT_FLOAT_EQ(k->mParameterScale(), 1.0f);
    EXPECT_EQ(k->GetParameterLinkedSprite(), nullptr);
    EXPECT_FALSE(k->pattern().hasNumber); // "[0" without "]"
}

// ---------------------------------------------------------------------------
// Drawn for real

TEST_F(CounterFixture, FrameFortyTwoShowsItsDigitsInTheirQuads)
{
    CASTTEST_REQUIRE_GL();
    constexpr int W = 256, H = 128;
    QOpenGLFramebufferObject fbo(W, H, QOpenGLFramebufferObject::CombinedDepthStencil);
    ASSERT_TRUE(fbo.bind());
    buildTree({counter(QStringLiteral("[0000]"), -3)});
    GVGL2DCounter* k = cast<GVGL2DCounter>({0});
    ASSERT_NE(k, nullptr);

    clearOnePixelPerUnit(W, H);
    play(42);
    EXPECT_STREQ(k->mValueStr(), "0042");

    QImage frame(W, H, QImage::Format_RGBA8888);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, frame.bits());
    // GL returns the bottom row first; mirrored, row 0 is the top, as in the glyph pictures.
    frame = frame.mirrored();
    // The fixture's frame buffer is bound again while fbo still exists, so nothing later draws
    // into a destroyed one.
    mFbo->bind();

    // The glyph pictures as the counter painted them.
    std::vector<QImage> glyphs;
    for (char c : QByteArray("0123456789"))
        glyphs.push_back(platform::text::paintAttributedString(ANAttributedString(QString(QLatin1Char(c)),
                                                                                  digitAttributes()),
                                                               -1.0));
    const auto pieces = k->LayoutPieces();
    ASSERT_EQ(pieces.size(), 4u);
    const char expected[] = "0042";
    for (size_t p = 0; p < pieces.size(); ++p) {
        const auto& piece = pieces[p];
        // Box bottom at y = -30; rows of the frame run from the top.
        const int left = static_cast<int>(std::lround(piece.x0 + W / 2.0));
        // The box bottom at y = -30 is row 64 + 30 = 94. A glyph 47 pixels high therefore starts
        // at row 47.
        const int top = H / 2 + 30 - static_cast<int>(piece.height);
        ASSERT_GE(left, 0);
        ASSERT_GE(top, 0);
        double best = 1e18;
        int bestDigit = -1;
        for (int d = 0; d < 10; ++d) {
            const QImage& g = glyphs[size_t(d)];
            // White glyphs on a black clear make the red of the frame follow the glyph's coverage,
            // so it is compared with the picture's alpha. The digit with the smallest summed
            // difference is taken as the one drawn.
            double diff = 0;
            for (int y = 0; y < g.height(); ++y)
                for (int x = 0; x < g.width(); ++x)
                    diff += std::abs(qAlpha(g.pixel(x, y)) - qRed(frame.pixel(left + x, top + y)));
            if (diff < best) {
                best = diff;
                bestDigit = d;
            }
        }
        EXPECT_EQ(bestDigit, expected[p] - '0') << "quad " << p;
        // The quad holds ink at all.
        int lit = 0;
        // The nearest match alone would also pick some digit for an empty quad, so more than 30
        // bright pixels are asked for.
        for (int y = 0; y < static_cast<int>(piece.height); ++y)
            for (int x = 0; x < static_cast<int>(piece.x1 - piece.x0); ++x)
                lit += qRed(frame.pixel(left + x, top + y)) > 128;
        EXPECT_GT(lit, 30) << "quad " << p;
    }
    // Nothing is drawn right of the last digit.
    const int end = static_cast<int>(std::ceil(pieces.back().x1 + W / 2.0)) + 2;
    for (int y = 0; y < H; ++y)
        for (int x = end; x < W; ++x)
            ASSERT_EQ(qRed(frame.pixel(x, y)), 0) << x << "," << y;
}

TEST_F(CounterFixture, EachAlignmentsStepDrawsTheFramesLineAtItsEdge)
{
    CASTTEST_REQUIRE_GL();
    constexpr int W = 256, H = 128;
    QOpenGLFramebufferObject fbo(W, H, QOpenGLFramebufferObject::CombinedDepthStencil);
    ASSERT_TRUE(fbo.bind());
    buildTree({counter(QStringLiteral("[0000]"), -3)});
    GVGL2DCounter* k = cast<GVGL2DCounter>({0});
    ASSERT_NE(k, nullptr);
    auto clear = [] { clearOnePixelPerUnit(W, H); };
    // The frame is left bottom up: only columns are measured below, and the two frames compared
    // have the same orientation.
    auto grab = [] {
        QImage frame(W, H, QImage::Format_RGBA8888);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, frame.bits());
        return frame;
    };
    // "0042" laid out by hand from the glyph widths: the line's extent
    // with the tenth's gaps after each digit but the last, and without.
    const float w0 = float(k->DigitSize(3).width()), w4 = float(k->DigitSize(7).width()),
                w2 = float(k->DigitSize(5).width());
    ASSERT_GT(w0, 5.0f);
    // If the glyphs were 25 wide, tight would be 100 and gapped 1.1 * 75 + 25 = 107.5. Right
    // alignment has no gaps; centring starts from the tight width but draws with gaps.
    const float tight = 2 * w0 + w4 + w2, gapped = 1.1f * (2 * w0 + w4) + w2;
    struct Case {
        platform::TextAlignment align;
        void (GVGL2DCounter::*step)() const;
        float start, end; // the line's quads, in pixels from the box centre
    };
    const Case cases[] = {
        {platform::TextAlignment::Left, &GVGL2DCounter::DrawLeftToRight, -100.0f, -100.0f + gapped},
        {platform::TextAlignment::Right, &GVGL2DCounter::DrawRightToLeft, 100.0f - tight, 100.0f},
        {platform::TextAlignment::Center, &GVGL2DCounter::DrawFromCenter, -tight / 2, -tight / 2 + gapped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.align));
        k->SetString(counterText(QStringLiteral("[0000]"), c.align));
        clear();
        play(42);
        ASSERT_STREQ(k->mValueStr(), "0042");
        const QImage frame = grab();

        // The ink lies within the line's quads, its ends a glyph's margin
        // from them.
        int first = W, last = -1;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (qRed(frame.pixel(x, y)) > 128) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        // With nothing bright, first stays at W and last at -1, so this stops the test before the
        // bounds are read.
        ASSERT_LT(first, last);
        // Ink may leave the line by no more than about a pixel, and the blank margin at either end
        // may take up to a quarter of a digit's width.
        EXPECT_GE(first - W / 2, std::floor(c.start) - 1);
        EXPECT_LE(first - W / 2, c.start + 0.25f * w0);
        EXPECT_LE(last - W / 2, std::ceil(c.end) + 1);
        EXPECT_GE(last - W / 2, c.end - 0.25f * w2);

        // The alignment's step alone, from the box bottom, draws that frame.
        clear();
        // The step is called without the draw that normally surrounds it, so the state it relies
        // on is set here: rectangle textures on, generated coordinates off, an identity texture
        // matrix, white as the modulating colour and the origin on the box bottom.
        glEnable(GVGLTexture::kTextureRectangle);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); // the glyphs' alpha is straight
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glColor4f(1, 1, 1, 1);
        glTranslatef(0.0f, -30.0f, 0.0f);
        (k->*c.step)();
        glDisable(GVGLTexture::kTextureRectangle);
        const QImage alone = grab();
        int differing = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                differing += std::abs(qRed(frame.pixel(x, y)) - qRed(alone.pixel(x, y))) > 8;
        EXPECT_EQ(differing, 0);
    }
    mFbo->bind();
}

TEST_F(CounterFixture, TreesTearDownWhicheverSpriteGoesFirst)
{
    // The source sprite before and after the counter: whichever goes
    // first, nothing reaches a sprite that is gone (the sanitizer build
    // sees it).
    for (int order = 0; order < 2; ++order) {
        const Dict source = quad(0, 100, baseParams());
        // The index names the source's place, which is 0 when it comes first and 1 when the
        // counter does.
        const Dict linked = counter(QStringLiteral("[0]"), 3, 0, {},
                                    Dict{{QStringLiteral("parameterSpriteHierarchicalIndex"),
                                          Array{Value(order == 0 ? 0 : 1)}}});
        buildTree(order == 0 ? Array{source, linked} : Array{linked, source});
        GVGL2DCounter* k = cast<GVGL2DCounter>({order == 0 ? 1 : 0});
        ASSERT_NE(k, nullptr);
        // Without a link there would be nothing to leave dangling, so the link is confirmed before
        // the tree goes.
        ASSERT_NE(k->GetParameterLinkedSprite(), nullptr);
        mTimeline->setMRootNode(nullptr);
    }
}

// Counters share the pictures of their glyphs while their attributes are
// the same: changing a counter's attributes gives glyphs of the new size,
// changing them back the first ones again, and a second counter with the
// same attributes the same glyphs.
TEST_F(CounterFixture, GlyphsFollowTheAttributesOfEachCounter)
{
    buildTree({counter(QStringLiteral("[0000]"), -3), counter(QStringLiteral("[0000]"), -3)});
    GVGL2DCounter* a = cast<GVGL2DCounter>({0});
    GVGL2DCounter* b = cast<GVGL2DCounter>({1});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const auto sizes = [](const GVGL2DCounter* k) {
        std::vector<QSizeF> s;
        for (int i = 0; i < GVGL2DCounter::kTotDigits; ++i)
            s.push_back(k->DigitSize(i));
        return s;
    };
    const std::vector<QSizeF> small = sizes(a);
    ASSERT_GT(small[3].height(), 0.0); // "0"
    EXPECT_EQ(sizes(b), small);

    ANAttributedString large(QStringLiteral("[0000]"), digitAttributes(80.0));
    a->SetString(large);
    const std::vector<QSizeF> big = sizes(a);
    // Doubling the size from 40 to 80 should about double the glyphs; 1.5 leaves room for rounding
    // to whole pixels.
    EXPECT_GT(big[3].height(), 1.5 * small[3].height());
    EXPECT_GT(big[3].width(), 1.5 * small[3].width());
    EXPECT_EQ(sizes(b), small);

    b->SetString(large);
    EXPECT_EQ(sizes(b), big);
    a->SetString(counterText(QStringLiteral("[0000]")));
    EXPECT_EQ(sizes(a), small);
    EXPECT_EQ(sizes(b), big);
}

// Counters of the same attributes share one set of glyph textures through
// their document; a counter whose attributes change takes the set of its
// new attributes and leaves the others theirs, which still draw.
class CounterDocumentFixture : public CounterFixture {
protected:
    void SetUp() override
    {
        CounterFixture::SetUp();
        mDoc = std::make_unique<GVGLManager>(mMain.get());
        mMain->setMDocObj(mDoc.get());
    }
    void TearDown() override
    {
        // The counters must go before the manager through which they share textures. The host's
        // pointer to the manager is cleared before the manager is destroyed, and the base
        // fixture's own teardown comes last.
        mTimeline->setMRootNode(nullptr);
        mRoot.reset();
        mMain->setMDocObj(nullptr);
        mDoc.reset();
        CounterFixture::TearDown();
    }
    std::unique_ptr<GVGLManager> mDoc;
};

TEST_F(CounterDocumentFixture, CountersAlikeShareTheirGlyphTextures)
{
    CASTTEST_REQUIRE_GL();
    buildTree({counter(QStringLiteral("[00]"), -3), counter(QStringLiteral("[0000]"), -3),
               counter(QStringLiteral("A [0]"), -3)});
    GVGL2DCounter* a = cast<GVGL2DCounter>({0});
    GVGL2DCounter* b = cast<GVGL2DCounter>({1});
    GVGL2DCounter* c = cast<GVGL2DCounter>({2});
    ASSERT_TRUE(a && b && c);
    // The three patterns differ, yet the glyph textures are the same objects: sharing depends on
    // the attributes, not on the text or the number of digits.
    for (int i = 0; i < GVGL2DCounter::kTotDigits; ++i) {
        ASSERT_NE(a->DigitTexture(i), nullptr) << i;
        EXPECT_EQ(a->DigitTexture(i), b->DigitTexture(i)) << i;
        EXPECT_EQ(a->DigitTexture(i), c->DigitTexture(i)) << i;
    }
    const GVGLTexImage* zero = a->DigitTexture(3);

    // b and c go on holding the set a leaves, so zero stays valid and can be compared later.
    a->SetString(ANAttributedString(QStringLiteral("[00]"), digitAttributes(80.0)));
    ASSERT_NE(a->DigitTexture(3), nullptr);
    EXPECT_NE(a->DigitTexture(3), zero);
    EXPECT_EQ(b->DigitTexture(3), zero);
    EXPECT_GT(a->DigitSize(3).height(), 1.5 * b->DigitSize(3).height());
    EXPECT_GT(a->DigitTexture(3)->texHeight(), 1.5 * b->DigitTexture(3)->texHeight());

    // Back to the first attributes: the set b and c still hold is taken
    // again rather than a new one made.
    a->SetString(counterText(QStringLiteral("[00]")));
    EXPECT_EQ(a->DigitTexture(3), zero);
    EXPECT_EQ(c->DigitTexture(3), zero);

    // The kept pictures went to the large attributes and back: the
    // textures b holds are still the same size as its pictures.
    EXPECT_EQ(QSizeF(b->DigitTexture(3)->texWidth(), b->DigitTexture(3)->texHeight()), b->DigitSize(3));
}

// The texts around the number are shared by text the same way: the same
// text on both sides of two counters is one texture each, a different
// text its own, and a changed text leaves the others theirs.
TEST_F(CounterDocumentFixture, CountersShareTheTextsAroundTheirNumber)
{
    CASTTEST_REQUIRE_GL();
    // a and b differ in their digits but not in the text around them; c has another left text and
    // the same right one.
    buildTree({counter(QStringLiteral("Left [00] right"), -3), counter(QStringLiteral("Left [0000] right"), -3),
               counter(QStringLiteral("Other [0] right"), -3)});
    GVGL2DCounter* a = cast<GVGL2DCounter>({0});
    GVGL2DCounter* b = cast<GVGL2DCounter>({1});
    GVGL2DCounter* c = cast<GVGL2DCounter>({2});
    ASSERT_TRUE(a && b && c);
    ASSERT_NE(a->LeftTexture(), nullptr);
    ASSERT_NE(a->RightTexture(), nullptr);
    EXPECT_EQ(a->LeftTexture(), b->LeftTexture());
    EXPECT_EQ(a->RightTexture(), b->RightTexture());
    EXPECT_EQ(a->RightTexture(), c->RightTexture());
    ASSERT_NE(c->LeftTexture(), nullptr);
    EXPECT_NE(c->LeftTexture(), a->LeftTexture());
    EXPECT_GT(c->LeftTextSize().width(), a->LeftTextSize().width()) << "\"Other \" is wider than \"Left \"";
    EXPECT_EQ(b->LeftTextSize(), a->LeftTextSize());

    const GVGLTexImage* left = a->LeftTexture();
    a->SetString(counterText(QStringLiteral("Other [00] right")));
    // a's new left text is the one c already shows, so a takes c's texture.
    EXPECT_EQ(a->LeftTexture(), c->LeftTexture());
    EXPECT_EQ(a->LeftTextSize(), c->LeftTextSize());
    EXPECT_EQ(b->LeftTexture(), left);
    EXPECT_EQ(QSizeF(b->LeftTexture()->texWidth(), b->LeftTexture()->texHeight()), b->LeftTextSize());
}

// The stage window's text commands reach a counter through its sprite:
// alignment too (counters and 2D texts take it), each answering whether
// the text changed; other kinds and unusable values change nothing.
TEST_F(CounterFixture, TheTextCommandsChangeTheCounterThroughItsSprite)
{
    // The text has two paragraphs because alignment is a paragraph attribute; reading the first
    // and the last character below shows that both were changed.
    buildTree({counter(QStringLiteral("Score [000]\nSecond line"), -3),
               quad(0, 800, baseParams({{6, 100.0}, {7, 100.0}}))});
    // this-> is needed since the local name hides the fixture's sprite() from its own initialiser
    // on.
    GVSprite* sprite = this->sprite({0});
    GVSprite* other = this->sprite({1});
    GVGL2DCounter* k = cast<GVGL2DCounter>({0});
    ASSERT_TRUE(sprite && other && k);
    const ANAttributedString start = k->GetString();

    EXPECT_TRUE(sprite->SetTextAlignment(int(platform::TextAlignment::Right)));
    for (qsizetype i : {qsizetype(0), k->GetString().length() - 1})
        EXPECT_EQ(k->GetString().paragraphAlignmentAtIndex(i), platform::TextAlignment::Right) << "every paragraph";
    EXPECT_FALSE(sprite->SetTextAlignment(int(platform::TextAlignment::Right))) << "already so";

    EXPECT_TRUE(sprite->SetTextForeColor(QColor(10, 200, 30)));
    const ANAttributedString coloured = k->GetString();
    EXPECT_EQ(coloured.attributesAtIndex(coloured.length() - 1).effectiveForegroundColor(), QColor(10, 200, 30));

    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPointSizeF(20.5);
    font.setItalic(true);
    EXPECT_TRUE(sprite->SetTextFont(font));
    EXPECT_EQ(k->GetString().attributesAtIndex(0).effectiveFont(),
              (platform::TextFont{QStringLiteral("DejaVu Serif"), 20.5, false, true}));

    const ANAttributedString changed = k->GetString();
    // The commands are stored and run in the loop below, so they read sprite, other and font
    // through references that are still alive then.
    const struct {
        const char* what;
        std::function<bool()> command;
    } refused[] = {
        {"no such alignment", [&] { return sprite->SetTextAlignment(9); }},
        {"no colour", [&] { return sprite->SetTextForeColor(QColor()); }},
        {"no family", [&] { return sprite->SetTextFont(QFont(QString())); }},
        {"a cast without text: alignment", [&] { return other->SetTextAlignment(0); }},
        {"a cast without text: colour", [&] { return other->SetTextForeColor(Qt::red); }},
        {"a cast without text: font", [&] { return other->SetTextFont(font); }},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(r.command()) << r.what;
        EXPECT_EQ(k->GetString(), changed) << r.what;
    }
    EXPECT_NE(changed, start);
}
