/*
 * Exercises the run model behind attributed strings: lookup, replacing and inserting text,
 * attribute setters, paragraph ranges and equality. Most tests start from the same
 * seven-character, three-run string, edit it and then compare text and attributes at chosen
 * indexes. After edits a shared checker confirms that the runs still cover the text without gaps
 * and that equal neighbours were merged. Comparing two strings relies on that, because the same
 * text and attributes then have just one division into runs.
 */
#include "Platform/Text/ANAttributedString.h"

#include "tests/Platform/TextSamples.h"

#include <gtest/gtest.h>

using platform::ANAttributedString;
using platform::TextAlignment;
using platform::TextAttributes;
using platform::TextFont;
using platform::TextRange;

namespace {

// Only the foreground colour is set, so two results for the same colour are equal and runs made
// with them can merge.
TextAttributes colored(const QColor& c)
{
    TextAttributes a;
    a.foregroundColor = c;
    return a;
}

// "aaBBBcc": three runs, plain, red, blue.
ANAttributedString threeRuns()
{
    ANAttributedString s(QStringLiteral("aa"));
    s.appendAttributedString(ANAttributedString(QStringLiteral("BBB"), colored(Qt::red)));
    s.appendAttributedString(ANAttributedString(QStringLiteral("cc"), colored(Qt::blue)));
    return s;
}

// Checks the run invariants: contiguous, non-empty, neighbours differ.
void expectWellFormed(const ANAttributedString& s)
{
    // Holds where the next run has to start. Each run must begin exactly there, which rules out
    // gaps and overlaps at once.
    qsizetype at = 0;
    for (size_t i = 0; i < s.runs().size(); ++i) {
        const auto& run = s.runs()[i];
        EXPECT_EQ(run.location, at);
        EXPECT_GT(run.length, 0);
        if (i > 0) {
            EXPECT_NE(run.attributes, s.runs()[i - 1].attributes) << "run " << i << " should have been merged";
        }
        at += run.length;
    }
    // The last run must end where the text ends. Without this check, missing runs at the tail
    // would go unnoticed.
    EXPECT_EQ(at, s.length());
}

} // namespace

// Covers lookup on both sides of each run boundary and outside the string, then enumeration over
// part of it.
TEST(AttributedStringTest, AttributesAtIndexGiveTheRunRange)
{
    const ANAttributedString s = threeRuns();
    ASSERT_EQ(s.length(), 7);
    EXPECT_EQ(s.string(), QStringLiteral("aaBBBcc"));
    struct Case {
        qsizetype index;
        TextRange range;
        std::optional<QColor> color;
    };
    // An index at the length or below zero is allowed: it gives attributes without a colour and an
    // empty range at that same index.
    const Case cases[] = {{0, {0, 2}, std::nullopt}, {1, {0, 2}, std::nullopt}, {2, {2, 3}, QColor(Qt::red)},
                          {4, {2, 3}, QColor(Qt::red)}, {6, {5, 2}, QColor(Qt::blue)}, {7, {7, 0}, std::nullopt},
                          {-1, {-1, 0}, std::nullopt}};
    for (const Case& c : cases) {
        // Starts from a range no case expects, so a lookup that leaves it untouched is caught.
        TextRange range{99, 99};
        const TextAttributes& a = s.attributesAtIndex(c.index, &range);
        EXPECT_EQ(range, c.range) << c.index;
        EXPECT_EQ(a.foregroundColor, c.color) << c.index;
    }
    std::vector<std::pair<TextRange, bool>> seen;
    // The range covers indexes 1 to 5 and cuts the first and last runs. The callback receives the
    // clipped pieces, {1, 1}, {2, 3} and {5, 1}, and not the full runs.
    s.enumerateAttributesInRange(TextRange{1, 5}, [&](const TextAttributes& a, TextRange r) {
        seen.emplace_back(r, a.foregroundColor.has_value());
    });
    EXPECT_EQ(seen, (std::vector<std::pair<TextRange, bool>>{{{1, 1}, false}, {{2, 3}, true}, {{5, 1}, true}}));
}

// New text has no attributes of its own and must take them from a neighbour. The probe is an index
// into the resulting string, not the original one.
TEST(AttributedStringTest, ReplacingTakesTheAttributesNextToTheEdit)
{
    struct Case {
        const char* name;
        TextRange range;
        QString text;
        QString result;
        qsizetype probe;
        std::optional<QColor> color;
    };
    // For {3, 3} the characters "BBc" go, and "xy" takes the red of index 3, the first one
    // removed. An insertion at 5 lies between red and blue and takes red from index 4. For {-3, 5}
    // only indexes 0 and 1 lie inside the string, so "aa" is deleted. The huge length would
    // overflow if it were added to the location 2 before clipping.
    const Case cases[] = {
        {"replace takes the first replaced character's", {3, 3}, QStringLiteral("xy"), QStringLiteral("aaBxyc"), 3, QColor(Qt::red)},
        {"insert takes the one before", {5, 0}, QStringLiteral("x"), QStringLiteral("aaBBBxcc"), 5, QColor(Qt::red)},
        {"insert at the start takes the first", {0, 0}, QStringLiteral("x"), QStringLiteral("xaaBBBcc"), 0, std::nullopt},
        {"append takes the last", {7, 0}, QStringLiteral("x"), QStringLiteral("aaBBBccx"), 7, QColor(Qt::blue)},
        {"delete", {1, 5}, QString(), QStringLiteral("ac"), 1, QColor(Qt::blue)},
        {"range past the end is clipped", {6, 100}, QStringLiteral("!"), QStringLiteral("aaBBBc!"), 6, QColor(Qt::blue)},
        {"negative start is clipped", {-3, 5}, QString(), QStringLiteral("BBBcc"), 0, QColor(Qt::red)},
        {"huge length does not overflow", {2, std::numeric_limits<qsizetype>::max()}, QString(), QStringLiteral("aa"), 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ANAttributedString s = threeRuns();
        s.replaceCharactersInRange(c.range, c.text);
        EXPECT_EQ(s.string(), c.result);
        EXPECT_EQ(s.attributesAtIndex(c.probe).foregroundColor, c.color);
        expectWellFormed(s);
    }
    // With no character on either side to copy from, the text gets default attributes.
    ANAttributedString empty;
    empty.replaceCharactersInRange(TextRange{0, 0}, QStringLiteral("new"));
    EXPECT_EQ(empty, ANAttributedString(QStringLiteral("new")));
}

// Merging has to happen after inserts as well as after setters, and edits must cope with a source
// that is the target itself.
TEST(AttributedStringTest, AttributedEditsMergeEqualNeighbours)
{
    ANAttributedString s = threeRuns();
    // Inserting red text next to red text joins the runs.
    s.insertAttributedString(ANAttributedString(QStringLiteral("rr"), colored(Qt::red)), 5);
    EXPECT_EQ(s.runs().size(), 3u);
    EXPECT_EQ(s.runs()[1].length, 5);
    // Colouring the tail red too leaves two runs.
    s.setForegroundColor(Qt::red, TextRange{7, 2});
    EXPECT_EQ(s.runs().size(), 2u);
    expectWellFormed(s);
    // A string inserted into itself.
    ANAttributedString self = threeRuns();
    // The argument is the object being changed, so its text and runs must be taken before the
    // first change. Otherwise the insertion would read a half-edited string.
    self.insertAttributedString(self, 2);
    EXPECT_EQ(self.string(), QStringLiteral("aaaaBBBccBBBcc"));
    expectWellFormed(self);
    // Substrings keep their attributes and start at 0.
    const ANAttributedString sub = threeRuns().attributedSubstringFromRange(TextRange{4, 2});
    EXPECT_EQ(sub.string(), QStringLiteral("Bc"));
    // Index 4 of the source becomes index 0, so run locations have to be shifted along with the
    // text.
    EXPECT_EQ(sub.runs()[0].location, 0);
    EXPECT_EQ(sub.attributesAtIndex(1).foregroundColor, QColor(Qt::blue));
}

// Applies five setters to overlapping and separate ranges, then checks every character against an
// untouched copy. Ranges are half-open: {2, 4} underlines indexes 2 to 5.
TEST(AttributedStringTest, AttributeSettersChangeOnlyTheirAttribute)
{
    ANAttributedString s = textsamples::samples()[1].text; // several fonts
    const ANAttributedString before = s;
    s.setUnderline(true, TextRange{2, 4});
    s.setStroke(-3, QColor(Qt::green), TextRange{3, 1});
    s.setShadow(platform::TextShadow{QPointF(1, -1), 2, QColor(0, 0, 0, 80)}, TextRange{0, 1});
    s.setLink(QStringLiteral("http://x"), TextRange{5, 2});
    // Only the first character is centred, which the paragraph check at the end of this test
    // depends on.
    s.setAlignment(TextAlignment::Center, TextRange{0, 1});
    expectWellFormed(s);
    for (qsizetype i = 0; i < s.length(); ++i) {
        const TextAttributes& a = s.attributesAtIndex(i);
        const TextAttributes& b = before.attributesAtIndex(i);
        EXPECT_EQ(a.font, b.font) << i;
        EXPECT_EQ(a.underline, i >= 2 && i < 6) << i;
        EXPECT_EQ(a.strokeWidth, i == 3 ? -3.0 : 0.0) << i;
        EXPECT_EQ(a.shadow.has_value(), i == 0) << i;
        EXPECT_EQ(a.link.isEmpty(), i < 5 || i >= 7) << i;
    }
    // A stroke width of 0 removes the stroke colour as well.
    s.setStroke(0, QColor(Qt::green), TextRange{0, s.length()});
    EXPECT_FALSE(s.attributesAtIndex(3).strokeColor);
    // The alignment of the paragraph is its first character's.
    EXPECT_EQ(s.paragraphAlignmentAtIndex(s.length() - 1), TextAlignment::Center);
}

TEST(AttributedStringTest, ParagraphRanges)
{
    const ANAttributedString s(QStringLiteral("one\ntwo\r\nthree\rfour\u2029\nend"));
    struct Case {
        qsizetype index;
        TextRange range;
    };
    // one\n = 0..3, two\r\n = 4..8, three\r = 9..14, four\u2029 = 15..19,
    // \n = 20, end = 21..23.
    const Case cases[] = {{0, {0, 4}}, {3, {0, 4}}, {4, {4, 5}}, {7, {4, 5}}, {8, {4, 5}}, {9, {9, 6}},
                          {15, {15, 5}}, {20, {20, 1}}, {21, {21, 3}}, {24, {21, 3}}};
    for (const Case& c : cases)
        EXPECT_EQ(s.paragraphRangeForIndex(c.index), c.range) << c.index;
    EXPECT_EQ(ANAttributedString().paragraphRangeForIndex(0), (TextRange{0, 0}));
}

// Runs merge only when their attributes compare equal, so the same colour reached by different
// routes must count as one.
TEST(AttributedStringTest, EqualityComparesColoursByValue)
{
    TextAttributes a;
    a.foregroundColor = QColor(255, 0, 0);
    TextAttributes b;
    b.foregroundColor = QColor::fromRgbF(1.0f, 0.0f, 0.0f);
    TextAttributes c;
    // QColor's own comparison treats an HSV colour and an RGB colour as different. The attributes
    // therefore have to compare the resulting colour, not the QColor objects.
    c.foregroundColor = QColor::fromHsv(0, 255, 255);
    EXPECT_EQ(ANAttributedString(QStringLiteral("x"), a), ANAttributedString(QStringLiteral("x"), b));
    EXPECT_EQ(a, c);
    // One step of alpha, 254 against 255, is enough to make the colours differ.
    b.foregroundColor = QColor(255, 0, 0, 254);
    EXPECT_NE(a, b);
    TextAttributes unset;
    TextAttributes black;
    black.foregroundColor = QColor(Qt::black);
    EXPECT_NE(unset, black) << "an unset colour is not the same as black";
    // Unset and black draw the same but are stored differently, and only the effective accessor
    // fills in the default.
    EXPECT_EQ(unset.effectiveForegroundColor(), black.effectiveForegroundColor());
    EXPECT_EQ(unset.effectiveFont(), TextFont::defaultFont());
}
