/*
 * Checks how attributed strings become Qt text documents and come back, how font names resolve to
 * installed fonts, and how text is painted into pictures. The conversion tests compare strings and
 * formats, while the painting tests look at pixels to see whether alignment, tabs, stroke and
 * shadow arrived. The font tests compare whole pictures, using a family that does not exist to
 * show what the system font draws. The tests share only a family name and two small helpers and
 * can run in any order, but they depend on the fonts installed on the machine.
 */
#include "Platform/Text/TextDocumentConversion.h"
#include "Platform/Text/TextPainting.h"

#include "tests/Platform/TextSamples.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using platform::ANAttributedString;
using platform::TextAlignment;
using platform::TextAttributes;
using platform::TextFont;
using platform::TextRange;
using platform::TextShadow;
namespace text = platform::text;

namespace {

// An installed family (the test machine has the DejaVu fonts).
const QString kSans = QStringLiteral("DejaVu Sans");

// The foreground colour is always set here, even for black, so these attributes differ from those
// of a string whose colour was left unset.
TextAttributes sans(double size, const QColor& color = Qt::black, TextAlignment alignment = TextAlignment::Natural)
{
    TextAttributes a = textsamples::base(kSans, size, alignment);
    a.foregroundColor = color;
    return a;
}

// Bounding box of the pixels whose alpha passes the threshold.
QRect inkBounds(const QImage& image, int threshold = 128)
{
    // Starts as a null rectangle, which a union ignores, so the first inked pixel becomes the box.
    // A picture without ink gives back the null rectangle.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        // Reading the line as QRgb requires a format with 32 bits per pixel, which the painted
        // pictures have.
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) >= threshold)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

TEST(TextDocumentTest, RoundTripThroughADocumentKeepsTheString)
{
    for (const textsamples::Sample& sample : textsamples::samples()) {
        SCOPED_TRACE(sample.name);
        QTextDocument document;
        text::toTextDocument(sample.text, document);
        ANAttributedString back = text::fromTextDocument(document);
        ANAttributedString expected = sample.text;
        if (sample.hasOtherParagraphBreaks) {
            // A document has one kind of paragraph break.
            ASSERT_EQ(sample.text.runs().size(), 1u);
            QString s = sample.text.string();
            // The pair has to go before the single carriage return. The other way round, "a\r\nb"
            // would turn into "a\n\nb" and gain a paragraph.
            s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
            // Rebuilding from the attributes at index 0 is right only because the sample was found
            // to have a single run.
            expected = ANAttributedString(s, sample.text.attributesAtIndex(0));
        }
        EXPECT_EQ(back, expected) << back.string().toStdString();
    }
    // Unset attributes stay unset.
    const ANAttributedString bare(QStringLiteral("bare\ntext"));
    // The document has a default font of its own, and it must not leak into a string that never
    // had one.
    EXPECT_EQ(text::fromTextDocument(*text::textDocumentFromAttributedString(bare)), bare);
}

TEST(TextDocumentTest, DocumentHoldsTheFormatsTheEditorShows)
{
    ANAttributedString s;
    TextAttributes red = sans(20, Qt::red, TextAlignment::Center);
    red.font->bold = true;
    red.underline = true;
    // The line break ends the first paragraph, so this run gives the block its centring, and the
    // break itself is not part of the block's text.
    textsamples::add(s, QStringLiteral("red\n"), red);
    TextAttributes outline = sans(50, Qt::blue, TextAlignment::Right);
    outline.strokeWidth = 4;
    outline.strokeColor = QColor(0, 255, 0);
    textsamples::add(s, QStringLiteral("out"), outline);
    TextAttributes filled = sans(50, Qt::blue, TextAlignment::Right);
    // The stroke width is a percentage of the font size, and its sign picks the style: negative
    // fills and strokes. Here 2 % of 50 points gives a pen 1 point wide, and with no stroke colour
    // set the pen takes the text's blue.
    filled.strokeWidth = -2;
    filled.link = QStringLiteral("http://example.com");
    // Both runs lie in the second paragraph and carry the same alignment, because a document keeps
    // one alignment per block. Their differing formats keep them apart as two fragments.
    textsamples::add(s, QStringLiteral("fill"), filled);

    QTextDocument document;
    text::toTextDocument(s, document);
    ASSERT_EQ(document.blockCount(), 2);
    const QTextBlock first = document.begin();
    EXPECT_EQ(first.text(), QStringLiteral("red"));
    // The mask drops the vertical bits, which may be set as well and do not matter here.
    EXPECT_EQ(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextCharFormat redFormat = first.begin().fragment().charFormat();
    EXPECT_EQ(redFormat.font().family(), kSans);
    EXPECT_EQ(redFormat.fontPointSize(), 20.0);
    EXPECT_GE(redFormat.fontWeight(), QFont::Bold);
    EXPECT_TRUE(redFormat.fontUnderline());
    EXPECT_EQ(redFormat.foreground().color(), QColor(Qt::red));

    const QTextBlock second = first.next();
    // Qt counts AlignAbsolute among the horizontal bits. It only stops right-to-left text from
    // mirroring the alignment, so it is accepted with or without.
    EXPECT_EQ(second.blockFormat().alignment() & (Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute), Qt::AlignRight);
    QTextBlock::iterator it = second.begin();
    const QTextCharFormat outlineFormat = it.fragment().charFormat();
    EXPECT_EQ(it.fragment().text(), QStringLiteral("out"));
    EXPECT_EQ(outlineFormat.textOutline().widthF(), 2.0) << "4 % of 50 points";
    EXPECT_EQ(outlineFormat.textOutline().color(), QColor(0, 255, 0));
    EXPECT_EQ(outlineFormat.foreground().color().alpha(), 0) << "a positive width outlines only";
    // The next fragment begins where the character format changes, at "fill".
    ++it;
    const QTextCharFormat fillFormat = it.fragment().charFormat();
    EXPECT_EQ(fillFormat.textOutline().widthF(), 1.0);
    EXPECT_EQ(fillFormat.textOutline().color(), QColor(Qt::blue)) << "no stroke colour: the text colour";
    EXPECT_EQ(fillFormat.foreground().color(), QColor(Qt::blue));
    EXPECT_TRUE(fillFormat.isAnchor());
    EXPECT_EQ(fillFormat.anchorHref(), QStringLiteral("http://example.com"));
}

TEST(TextDocumentTest, ReadsDocumentsEditedWithQtFormats)
{
    // A document as a text editor leaves it: formats set through Qt only.
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("DejaVu Serif")});
    plain.setFontPointSize(18);
    // The first block keeps its default block format, and this is why its alignment is expected to
    // come back as Natural.
    cursor.insertText(QStringLiteral("plain "), plain);
    QTextCharFormat fancy = plain;
    fancy.setFontItalic(true);
    fancy.setFontWeight(QFont::Bold);
    fancy.setForeground(QColor(10, 20, 30, 40));
    // The pen width turns back into a percentage: 0.9 / 18 is 5 %. The sign comes out negative
    // because the format also has a visible foreground.
    fancy.setTextOutline(QPen(QColor(Qt::yellow), 0.9));
    cursor.insertText(QStringLiteral("fancy"), fancy);
    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    // Only the block begun here is justified. The second argument sets the character format, which
    // the insertText without a format then uses.
    cursor.insertBlock(justified, plain);
    cursor.insertText(QStringLiteral("second"));

    const ANAttributedString s = text::fromTextDocument(document);
    ASSERT_EQ(s.string(), QStringLiteral("plain fancy\nsecond"));
    const TextAttributes& p = s.attributesAtIndex(0);
    EXPECT_EQ(p.font, (TextFont{QStringLiteral("DejaVu Serif"), 18, false, false}));
    // The format never set a foreground, so the colour stays unset and does not become black.
    EXPECT_FALSE(p.foregroundColor);
    EXPECT_EQ(p.alignment, TextAlignment::Natural);
    // "plain " takes the indices 0 to 5, so 7 lies inside "fancy". Index 13 further down is past
    // the break at 11 and lies inside "second".
    const TextAttributes& f = s.attributesAtIndex(7);
    EXPECT_EQ(f.font, (TextFont{QStringLiteral("DejaVu Serif"), 18, true, true}));
    EXPECT_EQ(f.foregroundColor, QColor(10, 20, 30, 40));
    EXPECT_DOUBLE_EQ(f.strokeWidth, -5.0) << "0.9 of 18 points filled and stroked";
    EXPECT_EQ(f.strokeColor, QColor(Qt::yellow));
    EXPECT_EQ(s.attributesAtIndex(13).alignment, TextAlignment::Justified);
}

TEST(TextDocumentTest, MissingFontsFallBackToTheSystemFont)
{
    const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    ASSERT_TRUE(text::isFontFamilyInstalled(kSans));
    // The fallback checks would prove nothing if a family of this name were installed.
    ASSERT_FALSE(text::isFontFamilyInstalled(QStringLiteral("No Such Family 42")));
    const QFont installed = text::resolvedFont(TextFont{kSans, 33, true, false});
    EXPECT_EQ(installed.family(), kSans);
    EXPECT_EQ(installed.pointSizeF(), 33.0);
    EXPECT_TRUE(installed.bold());
    // Only the family is replaced: the size and the italic style asked for must survive the
    // fallback.
    const QFont missing = text::resolvedFont(TextFont{QStringLiteral("No Such Family 42"), 21.5, false, true});
    EXPECT_EQ(missing.family(), system.family());
    EXPECT_EQ(missing.pointSizeF(), 21.5);
    EXPECT_TRUE(missing.italic());

    // Drawing with a missing family draws exactly what the system font draws.
    TextAttributes a = sans(30, Qt::black);
    ANAttributedString withSystem(QStringLiteral("Fallback"), a);
    // Names the system family outright. The copy below differs from it in nothing but the family
    // name, so any difference between the pictures comes from the lookup.
    withSystem.setFont(TextFont{system.family(), 30, false, false}, withSystem.fullRange());
    ANAttributedString withMissing = withSystem;
    withMissing.setFont(TextFont{QStringLiteral("No Such Family 42"), 30, false, false}, withMissing.fullRange());
    const QImage expected = text::paintAttributedString(withSystem, 300);
    const QImage got = text::paintAttributedString(withMissing, 300);
    // Two null pictures compare equal, so without this check a failure to paint would pass as a
    // match.
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(got, expected);
}

// The families of fonts-urw-base35 as users and fc-list name them: the font
// database lists each as "Family [foundry]", since two foundries make it.
// They, the generic families and a name with its foundry draw in their own
// font; a name the database does not list draws in the system font.
TEST(TextDocumentTest, FamiliesListedWithAFoundryAndGenericFamiliesAreInstalled)
{
    const QStringList listed = QFontDatabase::families();
    ASSERT_TRUE(listed.contains(QStringLiteral("URW Bookman [urw]")))
        << "the tests' fonts (tests/fixtures/fonts.conf, fonts-urw-base35) list URW Bookman with its foundry";
    // Text, size and width are fixed, so two pictures can differ only through the font that the
    // name leads to.
    const auto drawn = [](const QString& family) {
        return text::paintAttributedString(
            ANAttributedString(QStringLiteral("Quiz 42"), textsamples::base(family, 30, TextAlignment::Natural)), 300);
    };
    // The reference for falling back: what the system font draws when the family is unknown.
    const QImage standIn = drawn(QStringLiteral("No Such Family 42"));
    ASSERT_FALSE(standIn.isNull());
    const struct {
        const char* family;
        bool installed;
        bool drawsAsTheStandIn;
        const char* drawnWith = nullptr; // the family the font is asked for, when not the name itself
    } cases[] = {
        {"C059", true, false},
        {"D050000L", true, false},
        {"Nimbus Mono PS", true, false},
        {"Nimbus Roman", true, false},
        {"Nimbus Sans", true, false},
        {"Nimbus Sans Narrow", true, false},
        {"P052", true, false},
        {"Standard Symbols PS", true, false},
        {"URW Bookman", true, false},
        {"URW Gothic", true, false},
        {"Z003", true, false},
        {"urw bookman", true, false},
        {"URW Bookman [UKWN]", true, false},
        // Saved on a desktop whose font menu named a foundry this one lacks.
        {"URW Bookman [Other Foundry]", true, false, "URW Bookman"},
        {"Nimbus Sans [x]", true, false, "Nimbus Sans"},
        {"Serif", true, false},
        {"Monospace", true, false},
        {"Sans Serif", true, true},
        // Not families: a foundry's name, a part of a name, an alias.
        {"urw", false, true},
        {"URW", false, true},
        {"URW Bookman [", false, true},
        {"No Such Family 42 [urw]", false, true},
        {"Helvetica", false, true},
    };
    for (const auto& c : cases) {
        const QString family = QString::fromUtf8(c.family);
        SCOPED_TRACE(c.family);
        EXPECT_EQ(text::isFontFamilyInstalled(family), c.installed);
        // A listed foundry stays in the name, as in "URW Bookman [UKWN]", while an unknown one is
        // dropped, so "Nimbus Sans [x]" asks for "Nimbus Sans". Case does not matter for the
        // lookup, and "urw bookman" keeps its spelling.
        const QString drawnWith = c.drawnWith ? QString::fromUtf8(c.drawnWith) : family;
        EXPECT_EQ(text::resolvedFont(TextFont{family, 30, false, false}).family(),
                  c.installed ? drawnWith : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        EXPECT_EQ(drawn(family) == standIn, c.drawsAsTheStandIn);
    }
}

// fonts-urw-base35 makes P052 in two foundries, "urw" (Type 1) and "UKWN"
// (OpenType), whose glyphs are drawn apart by their hinting. A text keeps
// the family and the foundry chosen apart, and draws in that foundry as
// the font database's "P052 [foundry]" does; a foundry this machine lacks
// draws the family, a family it lacks the system font.
TEST(TextDocumentTest, AFamilyOfSeveralFoundriesDrawsInTheOneChosen)
{
    const QStringList listed = QFontDatabase::families();
    // Both names have to be there, or the rest of the test would compare a foundry with its own
    // fallback.
    ASSERT_TRUE(listed.contains(QStringLiteral("P052 [urw]")) && listed.contains(QStringLiteral("P052 [UKWN]")))
        << "the tests' fonts (tests/fixtures/fonts.conf, fonts-urw-base35) list P052 in two foundries";
    const QString system = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    const struct {
        const char* name;
        QString drawnWith;
    } lookups[] = {
        {"P052 [urw]", QStringLiteral("P052 [urw]")},
        {"P052 [UKWN]", QStringLiteral("P052 [UKWN]")},
        {"P052", QStringLiteral("P052")},
        {"P052 [Other Foundry]", QStringLiteral("P052")},
        {"Monospace", QStringLiteral("Monospace")},
        {"No Such Family 42 [urw]", system},
        {"", system},
    };
    // A name passes through three steps: as it stands, then without its foundry, then the system
    // family. "P052 [Other Foundry]" stops at the second, "No Such Family 42 [urw]" at the third.
    for (const auto& c : lookups) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text::familyOrSystemFont(QString::fromUtf8(c.name)), c.drawnWith);
    }

    const auto drawn = [](const QString& family, const QString& foundry) {
        TextAttributes a = textsamples::base(family, 60, TextAlignment::Natural);
        // The foundry travels in its own field here, while the family carries no brackets unless
        // the caller puts them there.
        a.font->foundry = foundry;
        return text::paintAttributedString(ANAttributedString(QStringLiteral("Quiz 42"), a), 400);
    };
    const QImage urw = drawn(QStringLiteral("P052"), QStringLiteral("urw"));
    const QImage ukwn = drawn(QStringLiteral("P052"), QStringLiteral("UKWN"));
    ASSERT_FALSE(urw.isNull());
    // The comparisons that follow mean something only if the two pictures differ.
    EXPECT_NE(urw, ukwn) << "the two foundries draw alike: the test cannot tell them apart";
    // As the font database names them, as documents of an earlier version
    // stored them.
    EXPECT_EQ(drawn(QStringLiteral("P052 [urw]"), QString()), urw);
    EXPECT_EQ(drawn(QStringLiteral("P052 [UKWN]"), QString()), ukwn);
    // An unknown foundry must give the same picture as no foundry at all, not the system font.
    EXPECT_EQ(drawn(QStringLiteral("P052"), QStringLiteral("Other Foundry")), drawn(QStringLiteral("P052"), QString()));

    // Chosen in the font menu: the text keeps the family and the foundry
    // apart, and gives the menu's name back to the editor.
    for (const QString& foundry : {QStringLiteral("urw"), QStringLiteral("UKWN")}) {
        SCOPED_TRACE(foundry.toStdString());
        QTextCharFormat format;
        format.setFontFamilies(QStringList{QStringLiteral("P052 [%1]").arg(foundry)});
        format.setFontPointSize(60);
        // The name is split on the way in and joined on the way out: "P052 [urw]" becomes family
        // "P052" and foundry "urw", and both charFormatForAttributes and resolvedFont put them
        // together again.
        const TextAttributes chosen = text::attributesForCharFormat(format);
        // Leaves the test when there is no font, since the lines below dereference the optional.
        ASSERT_TRUE(chosen.font.has_value());
        EXPECT_EQ(chosen.font->family, QStringLiteral("P052"));
        EXPECT_EQ(chosen.font->foundry, foundry);
        EXPECT_EQ(text::charFormatForAttributes(chosen).fontFamilies().toStringList(),
                  QStringList{QStringLiteral("P052 [%1]").arg(foundry)});
        EXPECT_EQ(text::resolvedFont(*chosen.font).family(), QStringLiteral("P052 [%1]").arg(foundry));
    }
}

TEST(TextDocumentTest, SizeIsTheUnwrappedExtentInPoints)
{
    const ANAttributedString one(QStringLiteral("Hello"), sans(40));
    const QSizeF size = one.size();
    // Serves only to give the metrics a resolution. 2835 dots per metre are 72 dots per inch, so
    // one point is one pixel and the metrics can be compared with sizes in points.
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    device.setDotsPerMeterX(2835);
    device.setDotsPerMeterY(2835);
    const QFontMetricsF metrics(text::resolvedFont(TextFont{kSans, 40, false, false}), &device);
    EXPECT_NEAR(size.width(), metrics.horizontalAdvance(QStringLiteral("Hello")), 1.0);
    EXPECT_NEAR(size.height(), metrics.height(), 1.5);
    EXPECT_GT(metrics.height(), 40.0) << "one point per pixel";
    // Two lines: the wider line's width, twice the height.
    ANAttributedString two = one;
    textsamples::add(two, QStringLiteral("\nHello Hello"), sans(40));
    // The width follows the second line, the longer of the two, not the sum of both.
    EXPECT_NEAR(two.size().width(), metrics.horizontalAdvance(QStringLiteral("Hello Hello")), 1.0);
    EXPECT_NEAR(two.size().height(), 2 * size.height(), 1.0);
    // No text means no extent at all, not the height of one empty line.
    EXPECT_EQ(ANAttributedString().size(), QSizeF(0, 0));
}

TEST(TextDocumentTest, PaintsPremultipliedTextAtTheGivenWidth)
{
    const ANAttributedString s(QStringLiteral("Hello"), sans(40, QColor(255, 0, 0, 128)));
    const QImage image = text::paintAttributedString(s, 300);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(image.width(), 300);
    EXPECT_NEAR(image.height(), s.size().height(), 1.0);
    // The top right corner lies well clear of the word, whose ink is expected to end before column
    // 150.
    EXPECT_EQ(qAlpha(image.pixel(299, 0)), 0) << "transparent background";
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
            if (qAlpha(p) == 0)
                continue;
            ++inked;
            // The colour's alpha is 128, and one step more is allowed for rounding.
            ASSERT_LE(qAlpha(p), 129) << "half transparent text";
            // Red is stored multiplied by alpha, so full red at alpha 128 is about 128. Without
            // premultiplying it would be 255 and exceed the alpha.
            ASSERT_LE(qRed(p), qAlpha(p)) << "premultiplied";
            ASSERT_EQ(qGreen(p), 0);
            ASSERT_EQ(qBlue(p), 0);
        }
    }
    // The checks in the loop skip clear pixels and would all pass on an empty picture, so a
    // minimum of ink is required.
    EXPECT_GT(inked, 200);
    // The text itself reaches only about 128, so the default threshold would lose all its softer
    // edges; 32 takes them in.
    const QRect ink = inkBounds(image, 32);
    EXPECT_LT(ink.left(), 10);
    EXPECT_LT(ink.right(), 150) << "five letters of 40 points";
}

TEST(TextDocumentTest, ParagraphsAreAlignedInTheWidth)
{
    struct Case {
        TextAlignment alignment;
        // Picks the formula below rather than giving a true centre: 0 stands for the left edge,
        // the full width for the right edge, and another value for centred text.
        int expectedCentre;
    };
    const int width = 400;
    const Case cases[] = {{TextAlignment::Left, 0}, {TextAlignment::Natural, 0}, {TextAlignment::Center, width / 2},
                          {TextAlignment::Right, width}};
    for (const Case& c : cases) {
        const ANAttributedString s(QStringLiteral("MMM"), sans(30, Qt::black, c.alignment));
        const QImage image = text::paintAttributedString(s, width);
        const QRect ink = inkBounds(image);
        const int inkWidth = ink.width();
        // The ink's own width is taken from the picture. Ink 80 pixels wide in 400 should begin at
        // 0, at 320 for right and at 160 for centred text.
        const int expectedLeft = c.expectedCentre == 0 ? 0
                                 : c.expectedCentre == width ? width - inkWidth
                                                             : (width - inkWidth) / 2;
        // A glyph's ink does not begin exactly at the pen position, so a few pixels are allowed on
        // either side.
        EXPECT_NEAR(ink.left(), expectedLeft, 6) << static_cast<int>(c.alignment);
    }
}

TEST(TextDocumentTest, TabsStopEvery28PointsFromTheLeftEdge)
{
    // Ink columns of a bar, a tab, a bar, two tabs, a bar.
    const QImage image = text::paintAttributedString(ANAttributedString(QStringLiteral("|\t|\t\t|"), sans(20)), 200);
    std::vector<int> starts;
    // Remembers whether the previous column had ink, so a bar several columns wide counts once, at
    // its first column.
    bool inInk = false;
    for (int x = 0; x < image.width(); ++x) {
        bool inked = false;
        for (int y = 0; y < image.height(); ++y)
            inked = inked || qAlpha(image.pixel(x, y)) > 128;
        if (inked && !inInk)
            starts.push_back(x);
        inInk = inked;
    }
    // Has to hold before the starts are indexed below.
    ASSERT_EQ(starts.size(), 3u);
    // Stops lie at multiples of 28. The first tab leads to 28, the two after the second bar to 56
    // and then 84. Measuring from the first bar cancels the small gap that each bar has on its
    // left.
    EXPECT_NEAR(starts[1] - starts[0], 28, 1);
    EXPECT_NEAR(starts[2] - starts[0], 84, 1);
    EXPECT_LT(starts[0], 10) << "no margin";
}

TEST(TextDocumentTest, StrokeOutlinesOrFillsTheGlyphs)
{
    // A tall bold "I": its stem is much wider than the stroke.
    TextAttributes a = sans(200, Qt::black);
    a.font->bold = true;
    const ANAttributedString filled(QStringLiteral("I"), a);
    const QImage plain = text::paintAttributedString(filled, 200);
    const QRect stem = inkBounds(plain);
    // At 200 points a 4 % stroke is 8 pixels wide and reaches 4 pixels into the glyph from each
    // side. A stem over 30 pixels wide therefore leaves its centre untouched by the stroke.
    ASSERT_GT(stem.width(), 30);
    const QPoint centre = stem.center();

    struct Case {
        double width;
        bool centreInked;
        bool edgeGreen;
    };
    // The sign alone differs: both strokes are equally wide, but only the negative width also
    // fills the glyph.
    const Case cases[] = {{4, false, true}, {-4, true, true}};
    for (const Case& c : cases) {
        ANAttributedString s = filled;
        s.setStroke(c.width, QColor(0, 255, 0), s.fullRange());
        const QImage image = text::paintAttributedString(s, 200);
        EXPECT_EQ(qAlpha(image.pixel(centre)) > 128, c.centreInked) << c.width;
        if (c.centreInked) {
            // The text is black and the stroke green, so any green at the centre would mean that
            // the stroke had covered the fill.
            EXPECT_EQ(qGreen(image.pixel(centre)), 0) << "filled with the text colour";
        }
        // Along the stem's left edge the stroke (8 pixels wide) is green.
        const QRgb edge = image.pixel(stem.left() + 1, centre.y());
        // The pixel looked at is one column inside the unstroked stem, well within the 4 pixels
        // that the stroke covers on that side, so it is green whether the glyph is filled or not.
        EXPECT_GT(qGreen(edge), 200) << c.width;
        EXPECT_LT(qRed(edge), 40);
    }
}

TEST(TextDocumentTest, ShadowIsDrawnAtItsOffsetBelowTheText)
{
    // White text over a black shadow lets the two be told apart by colour in one picture.
    TextAttributes a = sans(60, Qt::white);
    a.font->bold = true;
    const ANAttributedString noShadow(QStringLiteral("Hi"), a);
    a.shadow = TextShadow{QPointF(12, -8), 0, QColor(0, 0, 0, 255)};
    const ANAttributedString shadowed(QStringLiteral("Hi"), a);
    const QImage textOnly = text::paintAttributedString(noShadow, 200);
    const QImage image = text::paintAttributedString(shadowed, 200);
    const QRect white = inkBounds(textOnly);
    // Shadow pixels: opaque and dark.
    QRect dark;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The colours are premultiplied, so a faint white edge pixel also has little red.
            // Asking for high alpha keeps such edges of the text out of the shadow's box.
            if (qAlpha(p) > 200 && qRed(p) < 60)
                dark |= QRect(x, y, 1, 1);
        }
    }
    ASSERT_FALSE(dark.isEmpty());
    // y up in the attribute: the shadow lies 8 pixels lower in the picture.
    EXPECT_NEAR(dark.right() - white.right(), 12, 2);
    EXPECT_NEAR(dark.bottom() - white.bottom(), 8, 2);
    // The text stays on top of its shadow.
    QPoint solid(-1, -1);
    // Both loops also test solid, so the first fully opaque pixel ends them together. If there is
    // none, x stays at -1 and the check below fails.
    for (int y = white.top(); y <= white.bottom() && solid.x() < 0; ++y)
        for (int x = white.left(); x <= white.right() && solid.x() < 0; ++x)
            if (qAlpha(textOnly.pixel(x, y)) == 255)
                solid = QPoint(x, y);
    ASSERT_GE(solid.x(), 0);
    // Opaque text hides whatever is under it, so this pixel must be the same with and without a
    // shadow.
    EXPECT_EQ(image.pixel(solid), textOnly.pixel(solid));

    // A blurred shadow spreads its ink beyond the sharp one.
    ANAttributedString blurred = shadowed;
    blurred.setShadow(TextShadow{QPointF(12, -8), 8, QColor(0, 0, 0, 255)}, blurred.fullRange());
    const QImage soft = text::paintAttributedString(blurred, 200);
    // The outer part of a blur is faint. A threshold of 8 catches it, where the default of 128
    // could miss the spread.
    EXPECT_GT(inkBounds(soft, 8).bottom(), inkBounds(image, 8).bottom());
}

TEST(TextDocumentTest, BlurKeepsTheInkAndSpreadsItEvenly)
{
    // The odd side gives an exact centre at 20. The square covers 18 to 22 and leaves 18 clear
    // pixels on each side, room for the blur to spread without losing ink at the border.
    QImage image(41, 41, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 18; y < 23; ++y)
        for (int x = 18; x < 23; ++x)
            image.setPixel(x, y, qRgba(255, 255, 255, 255));
    text::blurImage(image, 2.0);
    long total = 0;
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x)
            total += qAlpha(image.pixel(x, y));
    // 25 opaque pixels hold 6375 in alpha. The blur may only move this about, and 5 %, about 318,
    // is left for rounding.
    EXPECT_NEAR(total, 25 * 255, 25 * 255 * 0.05);
    EXPECT_EQ(image.pixel(20 - 4, 20), image.pixel(20 + 4, 20));
    // Down and across may differ by one step of rounding, while left and right of the centre must
    // match exactly.
    EXPECT_NEAR(qAlpha(image.pixel(20, 20 - 4)), qAlpha(image.pixel(20 + 4, 20)), 1);
    EXPECT_GT(qAlpha(image.pixel(20, 20)), qAlpha(image.pixel(24, 20)));
    // Column 26 is 4 pixels beyond the last one of the square.
    EXPECT_GT(qAlpha(image.pixel(26, 20)), 0) << "spread beyond the square";
    EXPECT_LT(qAlpha(image.pixel(20, 20)), 255);
}

TEST(TextDocumentTest, PicturesBeyondTheLimitAreNotMade)
{
    const ANAttributedString huge(QString(2000, QLatin1Char('W')), sans(TextFont::kMaxPointSize));
    // Callers must be ready for a null picture: it is the answer to text too large to paint, to an
    // empty string and to an absurd width.
    EXPECT_TRUE(text::paintAttributedString(huge, -1).isNull());
    EXPECT_TRUE(text::paintAttributedString(ANAttributedString(), -1).isNull());
    EXPECT_TRUE(text::paintAttributedString(ANAttributedString(QStringLiteral("x")), 1e9).isNull());
    // An explicit height is honoured.
    const QImage tall = text::paintAttributedString(ANAttributedString(QStringLiteral("x")), 50, 120);
    // The picture takes the height asked for, not the height that the single letter needs.
    EXPECT_EQ(tall.size(), QSize(50, 120));
}
