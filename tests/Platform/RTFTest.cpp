/*
 * Checks the RTF reader and writer against each other and against RTF written by hand. Sample
 * strings are written, read and compared with their attributes, while the fixtures fix how single
 * control words, skipped groups and fallback characters are treated. Most tests go through textOf,
 * which also demands undamaged input; tests of cut or hostile input use readRTF and look at the
 * result's flags themselves. The later tests press on depth, counts and random damage, where
 * reading must end with whatever text was sound, and the last one goes through files and folders.
 */
#include "Platform/Text/ANAttributedString.h"
#include "Platform/Text/RTFReader.h"
#include "Platform/Text/RTFWriter.h"

#include "tests/Platform/TextSamples.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRandomGenerator>

using platform::ANAttributedString;
using platform::RTFReader;
using platform::RTFWriter;
using platform::TextAlignment;
using platform::TextAttributes;
using platform::TextFont;
using platform::TextRange;

namespace {

RTFReader::Result readRTF(const QByteArray& rtf)
{
    return RTFReader::read(rtf);
}

// The text of RTF that must read without damage.
ANAttributedString textOf(const QByteArray& rtf)
{
    // The checks here do not stop the test. When the read fails, an empty string is returned, so
    // the caller's comparison fails as well instead of reaching into an empty optional.
    RTFReader::Result r = RTFReader::read(rtf);
    EXPECT_TRUE(r.text.has_value()) << r.error.toStdString();
    EXPECT_FALSE(r.truncated) << rtf.toStdString();
    return r.text.value_or(ANAttributedString());
}

// Used for failure messages. It prints the text and then one line per run with its position,
// length and the attributes that are set, so two strings that look equal can be told apart.
std::string describe(const ANAttributedString& s)
{
    std::string out = "\"" + s.string().toStdString() + "\"";
    for (const auto& run : s.runs()) {
        const TextAttributes& a = run.attributes;
        out += "\n  [" + std::to_string(run.location) + "+" + std::to_string(run.length) + "]";
        if (a.font)
            out += " font=" + a.font->family.toStdString() + "/" + std::to_string(a.font->pointSize)
                + (a.font->bold ? "/b" : "") + (a.font->italic ? "/i" : "")
                + (a.font->foundry.isEmpty() ? "" : " [" + a.font->foundry.toStdString() + "]");
        if (a.foregroundColor)
            out += " fg=" + a.foregroundColor->name(QColor::HexArgb).toStdString();
        if (a.underline)
            out += " ul";
        if (a.strokeWidth != 0)
            out += " stroke=" + std::to_string(a.strokeWidth)
                + (a.strokeColor ? a.strokeColor->name(QColor::HexArgb).toStdString() : "");
        if (a.shadow)
            out += " shadow=" + std::to_string(a.shadow->offset.x()) + "," + std::to_string(a.shadow->offset.y()) + ","
                + std::to_string(a.shadow->blurRadius) + "," + a.shadow->color.name(QColor::HexArgb).toStdString();
        if (!a.link.isEmpty())
            out += " link=" + a.link.toStdString();
        if (a.alignment)
            out += " align=" + std::to_string(static_cast<int>(*a.alignment));
    }
    return out;
}

} // namespace

TEST(RTFTest, RoundTripKeepsEveryAttribute)
{
    for (const textsamples::Sample& sample : textsamples::samples()) {
        SCOPED_TRACE(sample.name);
        // The bytes are kept for the end of the loop, where the text read back is written through
        // RTFDFromRange and must match them.
        const QByteArray rtf = sample.text.RTFFromRange(sample.text.fullRange());
        EXPECT_TRUE(RTFReader::looksLikeRTF(rtf));
        // Plain 7-bit output: every other character is escaped.
        for (char c : rtf)
            ASSERT_TRUE(static_cast<unsigned char>(c) < 0x80) << rtf.toStdString();
        // A cut-off document fails here already, so the comparison below deals with content and
        // attributes alone.
        const ANAttributedString back = textOf(rtf);
        EXPECT_EQ(back, sample.text) << "got " << describe(back) << "\nwanted " << describe(sample.text) << "\nfrom "
                                     << rtf.toStdString();
        // Writing again gives the same bytes.
        EXPECT_EQ(back.RTFDFromRange(back.fullRange()), rtf);
    }
}

TEST(RTFTest, ValuesOutsideTheLimitsAreWrittenAtTheLimits)
{
    // The samples come as a pair: what is asked for, and what should be stored. The text read back
    // must equal the second, so limiting is part of the written form.
    const ANAttributedString s(QStringLiteral("x"), textsamples::outOfRange());
    EXPECT_EQ(textOf(s.RTFFromRange(s.fullRange())), ANAttributedString(QStringLiteral("x"), textsamples::outOfRangeStored()));
}

TEST(RTFTest, RangesWriteOnlyTheirCharacters)
{
    ANAttributedString s(QStringLiteral("abc"), textsamples::base());
    TextAttributes red = textsamples::base();
    red.foregroundColor = QColor(255, 0, 0);
    s.appendAttributedString(ANAttributedString(QStringLiteral("DEF"), red));
    // The range starts at 2 and is 3 long. It takes "c" from the first run and "DE" from the red
    // one, so the writer has to cut both runs.
    const ANAttributedString part = textOf(s.RTFFromRange(TextRange{2, 3}));
    EXPECT_EQ(part, s.attributedSubstringFromRange(TextRange{2, 3}));
    EXPECT_EQ(part.string(), QStringLiteral("cDE"));
}

TEST(RTFTest, WriterUsesCodePageForLatinAndUnicodeEscapesBeyond)
{
    const ANAttributedString s(QStringLiteral("\u00e9\u20ac\u0416\U0001F600"), textsamples::base());
    const QByteArray rtf = RTFWriter::write(s);
    EXPECT_TRUE(rtf.contains("\\'e9\\'80\\u1046?\\u-10179?\\u-8704?")) << rtf.toStdString();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
}

// Hand-written RTF as other programs write it.
TEST(RTFTest, ReadsHandWrittenFixtures)
{
    struct Case {
        const char* name;
        QByteArray rtf;
        QString text;
    };
    const Case cases[] = {
        {"code page 1252", R"({\rtf1\ansi\ansicpg1252 caf\'e9 \'80\'93\'9f\'ff})", QStringLiteral("caf\u00e9 \u20ac\u201c\u0178\u00ff")},
        {"unicode with fallback", R"({\rtf1 \u8364?5 and \u-10179?\u-8704?})", QStringLiteral("\u20ac5 and \U0001F600")},
        {"uc0", R"({\rtf1\uc0 \u8364 5\u233 x})", QStringLiteral("\u20ac5\u00e9x")},
        {"uc2 skips two", R"({\rtf1\uc2 \u8364 XYz\u8364\'80\'80w})", QStringLiteral("\u20acz\u20acw")},
        {"fallback is a hex escape", R"({\rtf1 \u8364\'80z})", QStringLiteral("\u20acz")},
        {"fallback stops at a group", R"({\rtf1\uc3 \u8364{a}b})", QStringLiteral("\u20acab")},
        {"uc is group scoped", R"({\rtf1 {\uc0 \u8364 }\u8364?x})", QStringLiteral("\u20ac\u20acx")},
        {"ignorable groups", R"({\rtf1{\*\generator Writer 1.0;}{\*\unknown{nested}text}A{\*\fldinst x}B})", QStringLiteral("AB")},
        {"known non-text destinations", R"({\rtf1{\info{\title T}{\author Me}}{\stylesheet{\s0 Normal;}}{\header H}A{\footnote F}B})", QStringLiteral("AB")},
        {"unknown words are ignored, their text kept", R"({\rtf1{\rtlch\fcs1 \af0 \ltrch\insrsid12 kept}\zzz9 too})", QStringLiteral("kepttoo")},
        {"picture with binary braces", "{\\rtf1 A{\\pict\\bin6 }{}{}{}B}C}", QStringLiteral("AB")},
        {"breaks and specials", R"({\rtf1 a\tab b\line c\par d\~e\emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote})",
         QStringLiteral("a\tb\u2028c\nd\u00a0e\u2014\u2013\u2022\u2018\u2019\u201c\u201d")},
        {"escaped symbols", R"({\rtf1 \{x\}\\\-y})", QStringLiteral("{x}\\y")},
        {"raw line ends ignored, escaped ones break", "{\\rtf1 a\r\nb\\\nc}", QStringLiteral("ab\nc")},
        {"trailing bytes after the document", QByteArrayLiteral("{\\rtf1 a}\0\0garbage"), QStringLiteral("a")},
        {"blanks and a byte-order mark before", "\n \xEF\xBB\xBF{\\rtf1 ok}", QStringLiteral("ok")},
        {"control word delimiter", R"({\rtf1\b bold\b0  two})", QStringLiteral("bold two")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // textOf also requires that nothing counts as truncated, so bytes after the closing brace
        // must not raise that flag.
        EXPECT_EQ(textOf(c.rtf).string(), c.text);
    }
}

TEST(RTFTest, ReadsFormattingOfOtherWriters)
{
    // Sizes are in half-points and the stroke and shadow measures in twentieths of a point: 84
    // gives 42, -60 gives -3, 80 gives 4 and 120 gives 6. The colour table begins with an empty
    // entry, so \cf1 is white and colour 2 the translucent black. The font table mixes entries
    // with and without braces of their own. Of two spaces after a control word, the first ends the
    // word and the second is text.
    const QByteArray rtf = R"({\rtf1\ansi\ansicpg1252\deff0
{\fonttbl\f0\fswiss\fcharset0 Helvetica;\f1\fnil\fcharset0 Times-BoldItalic;{\f2\fnil Impact;}}
{\colortbl;\red255\green255\blue255;\red0\green0\blue0\alpha179;}
\pard\tx560\qc
\f0\fs84 \cf1 \strokewidth-60 \strokec2 \shad\shadx80\shady-80\shadr120\shadc2 Big 
\pard\qr\plain\f1\fs24\ul under\ulnone\cf7  out\plain\f2\i\b it
\par\pard\plain{\field{\*\fldinst{HYPERLINK "http://example.org/x"}}{\fldrslt link}}\outl  outline})";
    const ANAttributedString s = textOf(rtf);
    // Fatal on purpose: the positions below are searched for in this text, and a word that is
    // missing would give index -1.
    ASSERT_EQ(s.string(), QStringLiteral("Big under outit\nlink outline"));

    const TextAttributes& big = s.attributesAtIndex(0);
    EXPECT_EQ(big.font, (TextFont{QStringLiteral("Helvetica"), 42, false, false}));
    EXPECT_EQ(big.foregroundColor, QColor(255, 255, 255));
    EXPECT_EQ(big.strokeWidth, -3.0);
    EXPECT_TRUE(platform::sameColor(*big.strokeColor, QColor(0, 0, 0, 179)));
    ASSERT_TRUE(big.shadow);
    EXPECT_EQ(big.shadow->offset, QPointF(4, -4));
    EXPECT_EQ(big.shadow->blurRadius, 6.0);
    EXPECT_TRUE(platform::sameColor(big.shadow->color, QColor(0, 0, 0, 179)));
    // "Big " and "under out it" are one paragraph: the \qr in force where
    // it ends aligns the whole of it.
    EXPECT_EQ(big.alignment, TextAlignment::Right);

    const TextAttributes& under = s.attributesAtIndex(s.string().indexOf(QLatin1String("under")));
    // The table says Times-BoldItalic, and the reader splits it into the family and two style
    // flags. \plain came before \f1, so the flags can come only from the name.
    EXPECT_EQ(under.font, (TextFont{QStringLiteral("Times"), 12, true, true})) << "PostScript style suffix";
    EXPECT_TRUE(under.underline);
    EXPECT_FALSE(under.shadow) << "\\plain resets the shadow";
    EXPECT_EQ(under.strokeWidth, 0.0);
    EXPECT_EQ(under.alignment, TextAlignment::Right);
    const TextAttributes& out = s.attributesAtIndex(s.string().indexOf(QLatin1String("out")));
    EXPECT_FALSE(out.underline);
    EXPECT_FALSE(out.foregroundColor) << "an index outside the colour table is no colour";
    const TextAttributes& it = s.attributesAtIndex(s.string().indexOf(QLatin1String("it")));
    // Here the flags come from \i and \b instead. The size is 12 because \plain dropped the 24
    // half-points set before and nothing set a new size.
    EXPECT_EQ(it.font, (TextFont{QStringLiteral("Impact"), 12, true, true}));

    TextRange linkRange;
    // The second argument receives the extent of the run. A length of 4 shows that neither the
    // line break before the link nor the text after it belongs to the run.
    const TextAttributes& link = s.attributesAtIndex(s.string().indexOf(QLatin1String("link")), &linkRange);
    EXPECT_EQ(link.link, QStringLiteral("http://example.org/x"));
    EXPECT_EQ(linkRange.length, 4);
    // \pard after the \par put the alignment back, so the \qr of the first paragraph does not
    // carry over.
    EXPECT_EQ(link.alignment, TextAlignment::Natural);
    const TextAttributes& outline = s.attributesAtIndex(s.length() - 1);
    EXPECT_TRUE(outline.link.isEmpty()) << "the link ends with its field";
    EXPECT_GT(outline.strokeWidth, 0.0) << "\\outl outlines the glyphs";
}

// The foundry chosen with a family goes in an ignorable group of its font
// table entry: other readers take the family alone, this one both; the
// group means nothing outside the font table.
TEST(RTFTest, AFontsFoundryIsKeptInAGroupOtherReadersSkip)
{
    // The foundry has to be set on top of the base font, since family and size alone leave it
    // empty.
    TextAttributes urw = textsamples::base(QStringLiteral("P052"), 20);
    urw.font->foundry = QStringLiteral("urw");
    const ANAttributedString chosen(QStringLiteral("Quiz"), urw);
    const QByteArray rtf = chosen.RTFFromRange(chosen.fullRange());
    EXPECT_TRUE(rtf.contains(R"(\f0\fnil\fcharset0 {\*\animorafoundry urw}P052;)")) << rtf.toStdString();

    // Font 0 carries a foundry and font 1 has the same family without one, so a foundry leaking
    // from one entry to the next would show. The same group also stands in the body, where it must
    // add no text and leave the font alone.
    const QByteArray written = R"({\rtf1\ansi{\fonttbl{\f0\fnil{\*\animorafoundry UKWN}P052;}\f1\fnil P052;}
\f0 one {\*\animorafoundry urw}\f1 two})";
    const ANAttributedString s = textOf(written);
    ASSERT_EQ(s.string(), QStringLiteral("one two"));
    EXPECT_EQ(s.attributesAtIndex(0).font, (TextFont{QStringLiteral("P052"), 12, false, false, QStringLiteral("UKWN")}));
    // Index 4 is the first letter of "two", which follows the group in the body. The expected font
    // has no foundry.
    EXPECT_EQ(s.attributesAtIndex(4).font, (TextFont{QStringLiteral("P052"), 12, false, false}));
}

TEST(RTFTest, AParagraphTakesTheAlignmentInForceWhereItEnds)
{
    using A = TextAlignment;
    // A setting counts if it is in force at the paragraph's end, even when it comes after the
    // text, as in "one\qj". In the third case the inner group ends before the paragraph does, so
    // \qr holds again. In the last one nothing follows the second \par, so the closing \qr has no
    // character to apply to and two paragraphs are expected.
    const struct {
        const char* rtf;
        std::vector<A> paragraphs; // alignment of each paragraph, in order
    } cases[] = {
        {R"({\rtf1 left \qc centred})", {A::Center}},
        {R"({\rtf1\qc one\par two\qr\par three})", {A::Center, A::Right, A::Right}},
        {R"({\rtf1\qr one {\qc two} three\par four})", {A::Right, A::Right}},
        {R"({\rtf1 one\qj})", {A::Justified}},
        {R"({\rtf1\qc one\pard two\par\ql three\qr})", {A::Natural, A::Right}},
        {R"({\rtf1\qc one\par\par\qr})", {A::Center, A::Center}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        const ANAttributedString read = textOf(c.rtf);
        // Every character of a paragraph has its alignment, and so does
        // the same text written and read back.
        const ANAttributedString again = textOf(RTFWriter::write(read));
        ASSERT_EQ(again.string(), read.string());
        // The text as read and the text after another trip through the writer must pass the same
        // checks.
        for (const ANAttributedString* s : {&read, &again}) {
            size_t paragraph = 0;
            qsizetype start = 0;
            // Runs one step past the last character, so that a final paragraph without a separator
            // is closed too.
            for (qsizetype i = 0; i <= s->length(); ++i) {
                if (i < s->length() && !ANAttributedString::isParagraphSeparator(s->string()[i]))
                    continue;
                // The separator belongs to the paragraph it ends. At the extra step the minimum
                // keeps the end inside the text.
                const qsizetype end = std::min(i + 1, s->length());
                // Text that ends in a separator has no further paragraph. For "one" and two line
                // breaks, the paragraphs are 0 to 4 and 4 to 5, and at i = 5 start and end meet.
                if (start == end && i == s->length())
                    break;
                // Stops before the expected list is read past its end when the text has more
                // paragraphs than planned.
                ASSERT_LT(paragraph, c.paragraphs.size()) << describe(*s);
                for (qsizetype k = start; k < end; ++k)
                    EXPECT_EQ(s->attributesAtIndex(k).effectiveAlignment(), c.paragraphs[paragraph])
                        << "paragraph " << paragraph << " at " << k << "\n" << describe(*s);
                EXPECT_EQ(s->paragraphAlignmentAtIndex(start), c.paragraphs[paragraph]);
                ++paragraph;
                start = end;
            }
            // Catches the opposite case, in which the text had fewer paragraphs than expected.
            EXPECT_EQ(paragraph, c.paragraphs.size()) << describe(*s);
        }
    }
}

TEST(RTFTest, TextWithoutFontTableTakesTheDefaultFont)
{
    // \fs30 comes after the first word, so it must change the last character to 15 points and
    // leave the first in the default font.
    const ANAttributedString s = textOf(R"({\rtf1 plain \fs30 bigger})");
    EXPECT_EQ(s.attributesAtIndex(0).font, TextFont::defaultFont());
    EXPECT_EQ(s.attributesAtIndex(s.length() - 1).font->pointSize, 15.0);
    EXPECT_EQ(s.attributesAtIndex(0).alignment, TextAlignment::Natural)
        << "read text always has a paragraph style, so alignment commands work on it";
}

TEST(RTFTest, HyperlinkInstructionsOfOtherForms)
{
    struct Case {
        QByteArray instruction;
        QString link;
    };
    // In these raw strings \\l is RTF's escape for a single backslash, so the instruction itself
    // says \l. That switch names a place within the target and is joined on with #, and the \o tip
    // is dropped. PAGE is a field but not a link.
    const Case cases[] = {
        {R"(HYPERLINK "http://a.b/c")", QStringLiteral("http://a.b/c")},
        {R"( HYPERLINK  http://plain.example )", QStringLiteral("http://plain.example")},
        {R"(HYPERLINK \\l "anchor")", QStringLiteral("#anchor")},
        {R"(HYPERLINK "http://a.b/" \\l "part" \\o "tip")", QStringLiteral("http://a.b/#part")},
        {R"(PAGE)", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instruction.toStdString());
        const ANAttributedString s =
            textOf("{\\rtf1{\\field{\\*\\fldinst{" + c.instruction + "}}{\\fldrslt x}}}");
        // The field's result is kept as text in each case, also when the instruction gives no
        // link.
        ASSERT_EQ(s.string(), QStringLiteral("x"));
        EXPECT_EQ(s.attributesAtIndex(0).link, c.link);
    }
}

TEST(RTFTest, RefusesDataThatIsNotRTF)
{
    // The beginning has to be a brace followed by the complete \rtf. "{\rt" stops short of it, and
    // "{\ansi x}" is a well-formed group of another kind.
    for (const QByteArray& data : {QByteArray(), QByteArray("hello"), QByteArray("{\\rt"), QByteArray("{\\ansi x}"),
                                   QByteArray("bplist00")}) {
        QString error;
        EXPECT_FALSE(ANAttributedString::initWithRTF(data, &error)) << data.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(RTFTest, TruncatedInputKeepsWhatWasRead)
{
    struct Case {
        QByteArray rtf;
        QString text;
    };
    const Case cases[] = {
        {R"({\rtf1{\fonttbl\f0 Times;}\f0\b Hello wor)", QStringLiteral("Hello wor")},
        {R"({\rtf1 abc\'e)", QStringLiteral("abc")},
        {R"({\rtf1 abc\)", QStringLiteral("abc")},
        {R"({\rtf1 abc\u12)", QStringLiteral("abc\u000c")},
        {R"({\rtf1 abc{\*\generator x)", QStringLiteral("abc")},
        {R"({\rtf1 abc{\fonttbl\f0 Tim)", QStringLiteral("abc")},
        {"{\\rtf1 abc\\bin5 xy", QStringLiteral("abc")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf.toStdString());
        const RTFReader::Result r = readRTF(c.rtf);
        ASSERT_TRUE(r.text);
        // Cut input is reported through this flag while the text is still delivered, so a caller
        // can warn and keep the content.
        EXPECT_TRUE(r.truncated);
        EXPECT_EQ(r.text->string(), c.text);
    }
    const RTFReader::Result bold = readRTF(R"({\rtf1{\fonttbl\f0 Times;}\f0\b Hello wor)");
    // The formatting set before the cut holds, although the group it belongs to was never closed.
    EXPECT_EQ(bold.text->attributesAtIndex(0).font, (TextFont{QStringLiteral("Times"), 12, true, false}));
}

TEST(RTFTest, DeepGroupsAreBoundedAndSkippedWhole)
{
    const int limit = RTFReader::kMaxGroupDepth;
    // The result is balanced around the inner text; what it holds inside may still contain braces
    // that are data or escaped.
    auto nested = [](int depth, const QByteArray& inner) {
        return QByteArray(depth, '{') + inner + QByteArray(depth, '}');
    };
    // The document group plus limit - 1 groups inside it: still read.
    RTFReader::Result ok = readRTF("{\\rtf1 a" + nested(limit - 1, "deep") + "b}");
    ASSERT_TRUE(ok.text);
    EXPECT_EQ(ok.text->string(), QStringLiteral("adeepb"));
    EXPECT_FALSE(ok.groupsTooDeep);
    // One more level: the group that passes the limit is skipped whole,
    // braces and binary data inside it included; reading goes on after it.
    RTFReader::Result deep = readRTF("{\\rtf1 a" + nested(limit, "x{\\bin3 }}}y\\}}") + "b}");
    ASSERT_TRUE(deep.text);
    EXPECT_TRUE(deep.groupsTooDeep);
    EXPECT_FALSE(deep.truncated);
    EXPECT_EQ(deep.text->string(), QStringLiteral("ab"));
    // Far deeper, and never closed.
    RTFReader::Result open = readRTF("{\\rtf1 start" + QByteArray(2'000'000, '{') + "lost");
    ASSERT_TRUE(open.text);
    EXPECT_TRUE(open.truncated);
    EXPECT_EQ(open.text->string(), QStringLiteral("start"));
    RTFReader::Result closed = readRTF("{\\rtf1 s" + nested(1'000'000, "lost") + "e}");
    // With the million groups closed again, the reader must find its way back to the right level
    // and pick up the "e".
    EXPECT_EQ(closed.text->string(), QStringLiteral("se"));
}

TEST(RTFTest, BinaryAndFallbackSkipsStayInsideTheInput)
{
    struct Case {
        QByteArray rtf;
        QString text;
        bool truncated;
    };
    const Case cases[] = {
        {"{\\rtf1 a\\bin2147483647 xyz}", QStringLiteral("a"), true},
        {"{\\rtf1 a\\bin99999999999999999999999 xyz}", QStringLiteral("a"), true},
        {"{\\rtf1 a\\bin-5 xyz}", QStringLiteral("axyz"), false},
        {"{\\rtf1 a\\bin0 xyz}", QStringLiteral("axyz"), false},
        {"{\\rtf1 a\\bin3 }}}b}", QStringLiteral("ab"), false},
        {"{\\rtf1\\uc2147483647 \\u8364 abc}def}", QStringLiteral("\u20ac"), false},
        {"{\\rtf1\\uc99999999999999999 \\u8364 abc", QStringLiteral("\u20ac"), true},
        {"{\\rtf1\\uc-4 \\u8364 abc}", QStringLiteral("\u20acabc"), false},
        {"{\\rtf1 \\u99999 x\\u-99999 y}", QStringLiteral("xy"), false},
        {"{\\rtf1 \\fs999999999999 \\strokewidth-999999999999 \\shad\\shadx99999999999\\shadr-7 big}", QStringLiteral("big"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf.toStdString());
        const RTFReader::Result r = readRTF(c.rtf);
        ASSERT_TRUE(r.text);
        EXPECT_EQ(r.text->string(), c.text);
        EXPECT_EQ(r.truncated, c.truncated);
    }
    // Hostile numbers end up inside the limits drawing can bear.
    const TextAttributes a = readRTF(cases[std::size(cases) - 1].rtf).text->attributesAtIndex(0);
    // These values come from the last case, so a new case has to be added before it. Too large a
    // number stops at the limit and keeps its sign, hence the negative stroke width, and the
    // negative blur radius becomes 0.
    EXPECT_EQ(a.font->pointSize, TextFont::kMaxPointSize);
    EXPECT_EQ(a.strokeWidth, -TextAttributes::kMaxStrokeWidth);
    EXPECT_EQ(a.shadow->offset.x(), TextAttributes::kMaxShadowOffset);
    EXPECT_EQ(a.shadow->blurRadius, 0.0);
}

// Damaged copies of a real document: whatever comes out, reading ends and
// the result is a consistent string (the sanitizer build checks memory).
TEST(RTFTest, MutatedDocumentsNeverBreakTheReader)
{
    // Joining the samples puts their attributes into a single document, so each round can hit any
    // of them.
    ANAttributedString source;
    for (const textsamples::Sample& sample : textsamples::samples())
        source.appendAttributedString(sample.text);
    const QByteArray rtf = source.RTFFromRange(source.fullRange());
    // A fixed seed, so a failing round comes up again on the next run.
    QRandomGenerator random(20240611);
    // Mostly characters with a meaning in RTF: braces, backslashes, digits and letters of control
    // words. They break the structure far more often than random bytes would. The size minus 1
    // used below leaves out the closing zero.
    const char alphabet[] = "{}\\'*;0123456789-abfinpqrstu ?\r\n";
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = rtf;
        const int edits = 1 + random.bounded(8);
        // Removing up to 16 bytes can empty the data, and there would be no position left to
        // choose, hence the second condition.
        for (int e = 0; e < edits && !damaged.isEmpty(); ++e) {
            const qsizetype at = random.bounded(static_cast<int>(damaged.size()));
            switch (random.bounded(4)) {
            case 0: damaged[at] = alphabet[random.bounded(static_cast<int>(sizeof alphabet - 1))]; break;
            case 1: damaged.insert(at, alphabet[random.bounded(static_cast<int>(sizeof alphabet - 1))]); break;
            case 2: damaged.remove(at, 1 + random.bounded(16)); break;
            case 3: damaged.truncate(at + 1); break;
            }
        }
        const RTFReader::Result r = readRTF(damaged);
        // Refusing the data is a valid outcome, for instance when the opening brace was hit.
        if (!r.text)
            continue;
        // The runs must start at 0, follow each other without gap or overlap, hold at least one
        // character each and together cover the text. Looking up attributes by index relies on
        // this.
        qsizetype covered = 0;
        for (const auto& run : r.text->runs()) {
            ASSERT_EQ(run.location, covered);
            ASSERT_GT(run.length, 0);
            covered += run.length;
        }
        ASSERT_EQ(covered, r.text->length());
    }
}

TEST(RTFTest, ReadsFilesAndRtfdFolders)
{
    testsupport::ScratchDir dir;
    const ANAttributedString text(QStringLiteral("From a file \u00e9"), textsamples::base(QStringLiteral("Times"), 30));
    const QByteArray rtf = text.RTFFromRange(text.fullRange());
    ASSERT_TRUE(testsupport::writeFile(dir.file(QStringLiteral("a.rtf")), rtf));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Note.rtfd")));
    // An .rtfd document is a folder whose text lies in TXT.rtf. The same bytes are used for the
    // plain file, so both paths must give equal strings.
    ASSERT_TRUE(testsupport::writeFile(dir.file(QStringLiteral("Note.rtfd/TXT.rtf")), rtf));
    // A folder of the right name without TXT.rtf inside must fail like a missing file.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Empty.rtfd")));
    ASSERT_TRUE(testsupport::writeFile(dir.file(QStringLiteral("b.txt")), "just text"));

    for (const char* name : {"a.rtf", "Note.rtfd"}) {
        QString error;
        const auto read = ANAttributedString::initWithPath(dir.file(QString::fromLatin1(name)), &error);
        ASSERT_TRUE(read) << error.toStdString();
        EXPECT_EQ(*read, text);
    }
    for (const char* name : {"Empty.rtfd", "b.txt", "missing.rtf"}) {
        QString error;
        EXPECT_FALSE(ANAttributedString::initWithPath(dir.file(QString::fromLatin1(name)), &error)) << name;
        // The message has to name the item. Only the part before the first dot is looked for, so
        // "Empty" is enough for Empty.rtfd.
        EXPECT_TRUE(error.contains(QString::fromLatin1(name).section(QLatin1Char('.'), 0, 0))) << error.toStdString();
    }
}
