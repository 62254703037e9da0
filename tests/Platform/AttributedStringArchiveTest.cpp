/*
 * Pins down how attributed strings are turned into property-list values and archived bytes, and
 * how they are read back. Encoding is compared with a literal dictionary, then strings go through
 * bytes and must come back equal, with unstorable characters replaced and out-of-range numbers
 * held at their limits. The refusal tests build a small valid object, spoil one entry and pass it
 * both to the direct decoder and, as bytes, to the archive reader, because the two report errors
 * with different prefixes. Sample strings and base attributes come from the textsamples helpers,
 * and the tests share no mutable state.
 */
#include "Platform/Archive.h"
#include "Platform/PropertyList.h"

#include "tests/Platform/TextSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::ANAttributedString;
using platform::Array;
using platform::Dict;
using platform::TextAlignment;
using platform::TextAttributes;
using platform::TextFont;
using platform::TextShadow;
using platform::Value;
namespace archive = platform::archive;

namespace {

// A string with every attribute at full precision, and unset ones.
ANAttributedString precise()
{
    ANAttributedString s;
    // 12.3 has no exact binary form, so a size stored with fewer bits than a double would come
    // back different and fail the equality check.
    TextAttributes a = textsamples::base(QStringLiteral("Times"), 12.3, TextAlignment::Justified);
    // These channels fall between the steps of an 8-bit colour: 0.1234 * 255 is about 31.47.
    // Storing the colour as whole bytes would therefore change it.
    a.foregroundColor = QColor::fromRgbF(0.1234f, 0.5f, 0.987f, 0.333f);
    a.strokeWidth = -2.718;
    a.strokeColor = QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.8f);
    // One third needs all the digits of a double, and the two offsets have opposite signs, so
    // rounding, swapping or dropping a sign shows up.
    a.shadow = TextShadow{QPointF(1.0 / 3.0, -2.5), 0.75, QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.7f)};
    a.link = QStringLiteral("https://example.com/\u00e9");
    textsamples::add(s, QStringLiteral("precise "), a);
    // A run with nothing set between two styled runs checks that unset attributes come back unset
    // and do not take over values from a neighbour.
    textsamples::add(s, QStringLiteral("unset\n"), TextAttributes());
    TextAttributes outline;
    // A stroke width without a stroke colour: the colour has to stay unset after the round trip
    // and must not turn into black.
    outline.strokeWidth = 1.5;
    textsamples::add(s, QStringLiteral("outline"), outline);
    return s;
}

// Builds an object that is valid apart from the given entry: one run of length 3 covering "abc".
// Whatever the decoder then reports can only come from that key. Passing "length" as the key
// overwrites the 3 instead of adding an entry.
Value runWith(const QString& key, const Value& value)
{
    Dict run{{"length", 3}};
    run[key] = value;
    return Value(Dict{{"$class", "NSAttributedString"}, {"string", "abc"}, {"runs", Array{Value(run)}}});
}

} // namespace

// Compares the encoding with a literal dictionary, so a renamed key or a changed value type fails
// here even when encoder and decoder still agree with each other and the round trips pass.
// Archives already written depend on this shape.
TEST(AttributedStringArchiveTest, EncodingHasTheDocumentedShape)
{
    ANAttributedString s;
    TextAttributes a;
    a.font = TextFont{QStringLiteral("Helvetica"), 42, true, false};
    a.foregroundColor = QColor(255, 0, 0);
    a.underline = true;
    a.alignment = TextAlignment::Center;
    textsamples::add(s, QStringLiteral("Hi"), a);
    // The second run leaves font, colour, underline and alignment alone. The expected dictionary
    // has no keys for them, so defaults are left out of a run. Inside a font, though, a false
    // italic is written.
    TextAttributes b;
    b.strokeWidth = -3;
    b.strokeColor = QColor(0, 0, 0);
    // A fully transparent shadow colour is still a set value and must be written as four zeros,
    // since a shadow without a colour is refused on reading.
    b.shadow = TextShadow{QPointF(4, -4), 6, QColor(0, 0, 0, 0)};
    b.link = QStringLiteral("http://x");
    textsamples::add(s, QStringLiteral("!"), b);
    const Value expected(Dict{
        {"$class", "NSAttributedString"},
        {"string", "Hi!"},
        {"runs",
         Array{Value(Dict{{"length", 2},
                          {"font", Dict{{"family", "Helvetica"}, {"size", 42.0}, {"bold", true}, {"italic", false}}},
                          {"color", Array{1.0, 0.0, 0.0, 1.0}},
                          {"underline", true},
                          {"alignment", 2}}),
               Value(Dict{{"length", 1},
                          {"strokeWidth", -3.0},
                          {"strokeColor", Array{0.0, 0.0, 0.0, 1.0}},
                          {"shadow", Dict{{"offsetX", 4.0}, {"offsetY", -4.0}, {"blurRadius", 6.0},
                                          {"color", Array{0.0, 0.0, 0.0, 0.0}}}},
                          {"link", "http://x"}})}},
    });
    EXPECT_EQ(archive::encodeAttributedString(s), expected);
}

// Sends each sample through bytes and back and compares whole strings, so text, run boundaries and
// attributes all have to survive.
TEST(AttributedStringArchiveTest, RoundTripsThroughArchivedData)
{
    std::vector<textsamples::Sample> samples = textsamples::samples();
    // precise() is added to the shared samples because it holds the values most easily lost to
    // rounding.
    samples.push_back({"precise", precise()});
    for (const textsamples::Sample& sample : samples) {
        SCOPED_TRACE(sample.name);
        const QByteArray data = archive::archivedDataWithAttributedString(sample.text);
        // "bplist00" is the header of a binary property list. If it is missing, the bytes are in
        // another format and the checks after it would mean little.
        ASSERT_TRUE(data.startsWith("bplist00"));
        QString error;
        const auto back = archive::unarchiveAttributedString(data, &error);
        ASSERT_TRUE(back) << error.toStdString();
        EXPECT_EQ(*back, sample.text);
    }
    // Inside another archived value, as a cast dictionary keeps it.
    const Value cast(Dict{{"className", "GVGLText"}, {"text", archive::encodeAttributedString(precise())}});
    // Here the string is nested in a plain dictionary, so the general reader returns the nested
    // dictionary and decodeAttributedString is applied to it afterwards. The nested object has to
    // keep its "$class" entry for that to work.
    const auto value = archive::unarchiveObjectWithData(archive::archivedDataWithRootObject(cast));
    ASSERT_TRUE(value);
    EXPECT_EQ(archive::decodeAttributedString((*value)["text"]), precise());
}

// Replacement must be one character for one character. Run lengths count characters, so dropping
// one would leave the runs longer than the string, and the reader refuses that.
TEST(AttributedStringArchiveTest, CharactersAPropertyListCannotHoldKeepTheirPlace)
{
    ANAttributedString s(QStringLiteral("a"));
    // NUL and a lone high surrogate land at indexes 1 and 3 of the five-character string, so each
    // has ordinary text on both sides and a shift would be seen.
    textsamples::add(s, QString(QChar(0)) + QStringLiteral("b") + QChar(0xD800) + QStringLiteral("c"),
                     textsamples::base());
    const auto back = archive::unarchiveAttributedString(archive::archivedDataWithAttributedString(s));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->string(), QStringLiteral("a\ufffdb\ufffdc"));
    // One run for the leading "a" without attributes and one for the four characters added after
    // it.
    EXPECT_EQ(back->runs().size(), 2u);
    EXPECT_EQ(back->attributesAtIndex(1), textsamples::base());

    // Family names and links too, read or written.
    TextAttributes odd = textsamples::base(QStringLiteral("Fam") + QChar(0) + QStringLiteral("ily"));
    odd.link = QStringLiteral("http://a") + QChar(0) + QStringLiteral("b");
    const auto oddBack =
        archive::unarchiveAttributedString(archive::archivedDataWithAttributedString(ANAttributedString("x", odd)));
    ASSERT_TRUE(oddBack);
    EXPECT_EQ(oddBack->attributesAtIndex(0).font->family, QStringLiteral("Fam\ufffdily"));
    EXPECT_EQ(oddBack->attributesAtIndex(0).link, QStringLiteral("http://a\ufffdb"));
}

// The reader refuses values beyond the limits, as the next test shows, so the writer has to bring
// them within range first. Otherwise a string could be saved and never opened again.
TEST(AttributedStringArchiveTest, ValuesOutsideTheLimitsAreStoredAtTheLimits)
{
    const ANAttributedString s(QStringLiteral("x"), textsamples::outOfRange());
    QString error;
    const auto back = archive::unarchiveAttributedString(archive::archivedDataWithAttributedString(s), &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(*back, ANAttributedString(QStringLiteral("x"), textsamples::outOfRangeStored()));
}

// Each case has one flaw, and each must be refused with a message by the decoder and by the
// archive reader. A new rule in the decoder should get its own row here.
TEST(AttributedStringArchiveTest, RefusesMalformedObjects)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Value goodFont(Dict{{"family", "Times"}, {"size", 12.0}});
    struct Case {
        const char* name;
        Value value;
    };
    // Returns a run whose font is valid except for one key. A null Value means that the key is
    // removed, any other value replaces it. The dictionary is copied first, so goodFont stays
    // intact for the next case.
    auto fontWith = [&](const char* key, const Value& v) {
        Dict f = goodFont.toDict();
        if (v.isNull())
            f.erase(QString::fromLatin1(key));
        else
            f[QString::fromLatin1(key)] = v;
        return runWith(QStringLiteral("font"), Value(f));
    };
    // Does the same for a complete shadow: null removes the key, anything else replaces it.
    auto shadowWith = [&](const char* key, const Value& v) {
        Dict sh{{"offsetX", 1.0}, {"offsetY", 1.0}, {"blurRadius", 1.0}, {"color", Array{0.0, 0.0, 0.0, 1.0}}};
        if (v.isNull())
            sh.erase(QString::fromLatin1(key));
        else
            sh[QString::fromLatin1(key)] = v;
        return runWith(QStringLiteral("shadow"), Value(sh));
    };
    // The rows follow a few rules. Run lengths must add up to the string's length exactly: a run
    // of 3 is too short for "abcd" and too long for "ab". Integer fields refuse reals, so a length
    // of 3.0 fails although 3 would pass. Boolean fields refuse 1 and "yes", and a boolean is no
    // number either. The "runs" key is needed even when the string is empty.
    const Case cases[] = {
        {"no string", Value(Dict{{"$class", "NSAttributedString"}, {"runs", Array{}}})},
        {"string of another type", Value(Dict{{"$class", "NSAttributedString"}, {"string", 5}, {"runs", Array{}}})},
        {"no runs", Value(Dict{{"$class", "NSAttributedString"}, {"string", ""}})},
        {"runs not an array", Value(Dict{{"$class", "NSAttributedString"}, {"string", ""}, {"runs", Dict{}}})},
        {"run not a dictionary", Value(Dict{{"$class", "NSAttributedString"}, {"string", "a"}, {"runs", Array{1}}})},
        {"runs short of the string", Value(Dict{{"$class", "NSAttributedString"}, {"string", "abcd"},
                                                {"runs", Array{Value(Dict{{"length", 3}})}}})},
        {"runs past the string", Value(Dict{{"$class", "NSAttributedString"}, {"string", "ab"},
                                            {"runs", Array{Value(Dict{{"length", 3}})}}})},
        {"text without runs", Value(Dict{{"$class", "NSAttributedString"}, {"string", "ab"}, {"runs", Array{}}})},
        {"zero length", runWith(QStringLiteral("length"), 0)},
        {"negative length", runWith(QStringLiteral("length"), -1)},
        {"real length", runWith(QStringLiteral("length"), 3.0)},
        {"huge length", runWith(QStringLiteral("length"), std::numeric_limits<long long>::max())},
        {"font not a dictionary", runWith(QStringLiteral("font"), "Times")},
        {"font without family", fontWith("family", Value())},
        {"empty family", fontWith("family", "")},
        {"font without size", fontWith("size", Value())},
        {"zero size", fontWith("size", 0.0)},
        {"size beyond the limit", fontWith("size", 5000.0)},
        {"size not a number", fontWith("size", nan)},
        {"size a boolean", fontWith("size", true)},
        {"bold not a boolean", fontWith("bold", 1)},
        {"italic not a boolean", fontWith("italic", "yes")},
        {"colour of three numbers", runWith(QStringLiteral("color"), Value(Array{1.0, 0.0, 0.0}))},
        {"colour out of range", runWith(QStringLiteral("color"), Value(Array{1.5, 0.0, 0.0, 1.0}))},
        {"colour not numbers", runWith(QStringLiteral("color"), Value(Array{"1", 0.0, 0.0, 1.0}))},
        {"stroke colour a string", runWith(QStringLiteral("strokeColor"), "black")},
        {"underline not a boolean", runWith(QStringLiteral("underline"), 1)},
        {"stroke width beyond the limit", runWith(QStringLiteral("strokeWidth"), 2000.0)},
        {"stroke width infinite", runWith(QStringLiteral("strokeWidth"), std::numeric_limits<double>::infinity())},
        {"shadow not a dictionary", runWith(QStringLiteral("shadow"), Array{})},
        {"shadow without colour", shadowWith("color", Value())},
        {"shadow without offset", shadowWith("offsetY", Value())},
        {"negative blur", shadowWith("blurRadius", -1.0)},
        {"offset beyond the limit", shadowWith("offsetX", 1e9)},
        {"link not a string", runWith(QStringLiteral("link"), Array{})},
        {"alignment out of range", runWith(QStringLiteral("alignment"), 5)},
        {"alignment negative", runWith(QStringLiteral("alignment"), -1)},
        {"alignment real", runWith(QStringLiteral("alignment"), 2.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(archive::decodeAttributedString(c.value, &error));
        EXPECT_TRUE(error.startsWith(QLatin1String("Invalid NSAttributedString: "))) << error.toStdString();
        // The archive reader refuses the same data.
        const QByteArray data = archive::archivedDataWithRootObject(c.value);
        // Writing does not check the object, so malformed data does reach the reader. An empty
        // result would make the refusal below meaningless, hence the ASSERT.
        ASSERT_FALSE(data.isEmpty());
        // The same error variable is used again. The different prefix expected next proves that
        // the reader set its own message and did not leave the decoder's.
        EXPECT_FALSE(archive::unarchiveAttributedString(data, &error));
        EXPECT_TRUE(error.startsWith(QLatin1String("Not an Animora archive: invalid NSAttributedString"))) << error.toStdString();
    }
}

TEST(AttributedStringArchiveTest, AcceptsTheSmallestFormsAndIgnoresUnknownKeys)
{
    // An empty string needs no run at all, as runs of zero length are refused.
    const auto empty = archive::decodeAttributedString(
        Value(Dict{{"$class", "NSAttributedString"}, {"string", ""}, {"runs", Array{}}}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
    // "kerning" stands for a key added by a later writer. It is skipped, so the result equals
    // plain "abc" and the extra value is not kept.
    Value later = runWith(QStringLiteral("kerning"), 2.0);
    const auto withUnknown = archive::decodeAttributedString(later);
    ASSERT_TRUE(withUnknown);
    EXPECT_EQ(*withUnknown, ANAttributedString(QStringLiteral("abc")));
    // Integers are accepted where reals are stored.
    const auto integers = archive::decodeAttributedString(
        runWith(QStringLiteral("font"), Value(Dict{{"family", "Times"}, {"size", 12}})));
    ASSERT_TRUE(integers);
    // The font above has no bold or italic key, and both come back false. Only family and size are
    // required.
    EXPECT_EQ(integers->attributesAtIndex(0).font, (TextFont{QStringLiteral("Times"), 12, false, false}));
}

// Data that is not an attributed string gets a message of its own, different from the one for an
// attributed string with bad contents.
TEST(AttributedStringArchiveTest, RefusesOtherObjectsAndData)
{
    QString error;
    // A Bézier path is a valid archived object of another class, so this reaches the class check
    // and not the checks on string and runs.
    EXPECT_FALSE(archive::decodeAttributedString(archive::encodeBezierPath(platform::BezierPath()), &error));
    EXPECT_EQ(error, QStringLiteral("The value is not an archived NSAttributedString."));
    EXPECT_FALSE(archive::unarchiveAttributedString(QByteArray("{\\rtf1 not an archive}"), &error));
    EXPECT_TRUE(error.startsWith(QLatin1String("Not an Animora archive:")));
    // A font object of a class the archive does not know.
    Value nested = runWith(QStringLiteral("font"), Value(Dict{{"$class", "NSFont"}, {"family", "Times"}, {"size", 12.0}}));
    // The same font without "$class" is complete enough to be accepted. Naming an unknown class is
    // what makes the reader refuse it.
    EXPECT_FALSE(archive::unarchiveAttributedString(archive::archivedDataWithRootObject(nested), &error));
    EXPECT_TRUE(error.contains(QLatin1String("unknown class \"NSFont\""))) << error.toStdString();
}
