/*
 * Exercises the property-list reader and writer through bytes and files. A value is written as XML
 * or binary, parsed again and compared with the source, mostly over one shared sample document
 * that mixes the awkward cases. Damaged input is made by hand with the bplist builder or by
 * changing good output, and must be refused with a reason and without a crash. Success is
 * signalled by a filled optional from the reader and by non-empty bytes from the writer. The
 * comma-locale test changes process-wide state, so it has to undo that before another test runs.
 */
#include "Platform/PropertyList.h"
#include "Platform/Files/RegularFile.h"

#include "tests/Platform/PlistTestSupport.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimeZone>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

using platform::Array;
using platform::Dict;
using platform::Value;
namespace plist = platform::plist;
using namespace plisttest;

namespace {

// Months and days count from 1. The zone is fixed to UTC, so expected dates do not depend on the
// machine's time zone.
QDateTime utcDate(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

const std::vector<double>& trickyReals()
{
    // The values sit where number formatting tends to lose something: signed zero, the smallest
    // denormal, the largest finite values, infinities and NaN. 0.30000000000000004 needs all 17
    // digits to read back, and 9007199254740993.0 is 2^53 + 1, which a double cannot hold, so the
    // literal itself is already rounded to an even neighbour.
    static const std::vector<double> reals = {
        0.1, 1e-300, -0.0, 0.0, 1.0 / 3.0, -2.5, 1e300, 123456789.123, 3.14,
        std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
        std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
        9007199254740993.0, 2.0, -1e-7, 0.30000000000000004,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()};
    return reals;
}

const std::vector<int64_t>& trickyIntegers()
{
    // The values cross the widths an integer can be stored in: 255 is the last to fit one unsigned
    // byte, 65536 is 2^16, 4294967296 is 2^32 and -1099511627776 is -2^40. The two limits need all
    // 8 bytes.
    static const std::vector<int64_t> ints = {0, 1, -1, 255, -256, 65536, 4294967296LL, -1099511627776LL,
                                              std::numeric_limits<int64_t>::max(),
                                              std::numeric_limits<int64_t>::min()};
    return ints;
}

// A document-like value touching every kind of property-list value.
Value sampleDocument()
{
    // Holds each byte value once, including zero, so data that is cut at a zero byte or treated as
    // text shows up.
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.append(static_cast<char>(i));
    Array reals;
    for (double d : trickyReals())
        reals.emplace_back(d);
    Array ints;
    for (int64_t i : trickyIntegers())
        ints.emplace_back(static_cast<long long>(i));
    // The markup string has the characters XML must escape and the sequence ]]>, which may not
    // stand bare in XML text. The name mixes accented, Japanese and beyond-16-bit characters. The
    // empty string, array, dictionary and data must each come back as their own type and not as a
    // missing entry.
    Dict sprite{{"name", "Sprite \u00e9\u65e5\u672c \U0001F600"},
                {"markup", "a < b && c > d ]]> <dict>"},
                {"controls", "tab\there\nnew line"},
                {"visible", true},
                {"hidden", false},
                {"empty", ""},
                {"emptyArray", Array{}},
                {"emptyDict", Dict{}},
                {"emptyData", QByteArray()},
                {"bytes", allBytes}};
    Dict nested{{"level2", Dict{{"level3", Array{Array{1, 2.5, "x"}, Dict{{"k", -7}}}}}}};
    // Anything added here must survive both forms unchanged. Nulls would be dropped by the writer
    // and milliseconds would be lost in XML, so the date has whole seconds and no entry is null.
    return Value(Dict{{"sprite", sprite},
                      {"nested", nested},
                      {"reals", reals},
                      {"ints", ints},
                      {"when", utcDate(2024, 2, 29, 23, 59, 58)},
                      {"\u00fcber key", 1}});
}

} // namespace

TEST(PropertyListTest, XmlAndBinaryRoundTripExactly)
{
    const Value doc = sampleDocument();
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "xml");
        const QByteArray bytes = binary ? plist::toBinary(doc) : plist::toXml(doc);
        // The writers report refusal by returning empty bytes, so this separates a failed write
        // from a failed read.
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_EQ(plist::isBinary(bytes), binary);
        QString error;
        // The parser is not told the form; it has to find out from the bytes.
        const std::optional<Value> back = plist::parse(bytes, &error);
        ASSERT_TRUE(back) << error.toStdString();
        expectIdentical(doc, *back);
    }
}

TEST(PropertyListTest, RealsReadBackBitExactInBothForms)
{
    for (const double d : trickyReals()) {
        for (const bool binary : {false, true}) {
            SCOPED_TRACE(testing::Message() << d << (binary ? " binary" : " xml"));
            const Value v(Array{Value(d)});
            // The number goes inside an array, so the root is a container in both forms.
            const QByteArray bytes = binary ? plist::toBinary(v) : plist::toXml(v);
            const std::optional<Value> back = plist::parse(bytes);
            ASSERT_TRUE(back);
            expectIdentical(v, *back);
        }
    }
    // The shortest form, not a 17-digit expansion.
    EXPECT_TRUE(plist::toXml(Value(Array{0.1, -0.0, 1e-300})).contains("<real>0.1</real>\n\t<real>-0</real>\n\t<real>1e-300</real>"));
}

TEST(PropertyListTest, DatesKeepSecondsInXmlAndMillisecondsInBinary)
{
    struct Case {
        QDateTime date;
        QDateTime xmlBack;
    };
    // The fraction is cut off, not rounded: 58.999 reads back as 58. The dates before 2001 matter
    // because binary dates count seconds from the start of 2001, so theirs are negative. Cutting
    // such a count towards zero would move 12:00:00.250 on to 12:00:01, where 12:00:00 is
    // expected.
    const std::vector<Case> cases = {
        {utcDate(2001, 1, 1, 0, 0, 0), utcDate(2001, 1, 1, 0, 0, 0)},
        {utcDate(2026, 12, 14, 5, 30, 15, 750), utcDate(2026, 12, 14, 5, 30, 15)},
        {utcDate(1990, 5, 1, 12, 0, 0, 250), utcDate(1990, 5, 1, 12, 0, 0)},
        {utcDate(1999, 12, 31, 23, 59, 58, 999), utcDate(1999, 12, 31, 23, 59, 58)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODateWithMs).toStdString());
        const Value v(Array{Value(c.date)});
        const std::optional<Value> fromXml = plist::parse(plist::toXml(v));
        const std::optional<Value> fromBinary = plist::parse(plist::toBinary(v));
        ASSERT_TRUE(fromXml && fromBinary);
        // XML is compared with its own expected date, while the binary form must give back the
        // original to the millisecond.
        EXPECT_EQ(fromXml->at(0).toDate(), c.xmlBack);
        EXPECT_EQ(fromBinary->at(0).toDate(), c.date);
    }
    EXPECT_TRUE(plist::toXml(Value(Array{Value(utcDate(2026, 12, 14, 5, 30, 15, 750))}))
                    .contains("<date>2026-12-14T05:30:15Z</date>"));
}

TEST(PropertyListTest, DatesOutsideTheStorableRangeAreClamped)
{
    // One date lies past each end of the range, so both limits are reached.
    const Value late(Array{Value(utcDate(2200, 1, 1, 0, 0, 0))});
    const Value early(Array{Value(utcDate(1800, 1, 1, 0, 0, 0))});
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "xml");
        const auto l = plist::parse(binary ? plist::toBinary(late) : plist::toXml(late));
        const auto e = plist::parse(binary ? plist::toBinary(early) : plist::toXml(early));
        ASSERT_TRUE(l && e);
        // The limits are those of a signed 32-bit count of seconds from 2001-01-01 UTC: 2147483647
        // seconds after it is 2069-01-19 03:14:07, and 2147483648 seconds before it is 1932-12-13
        // 20:45:52. XML is held to the same range although its text could express more.
        EXPECT_EQ(l->at(0).toDate(), utcDate(2069, 1, 19, 3, 14, 7));
        EXPECT_EQ(e->at(0).toDate(), utcDate(1932, 12, 13, 20, 45, 52));
    }
}

TEST(PropertyListTest, XmlIsDeterministicSortedAndInTheUsualLayout)
{
    // The keys go in unsorted and must come out as alpha, mid, zeta. The null under "gone" takes
    // its key with it, and the null in the array leaves no trace.
    Dict a;
    a.emplace("zeta", 1);
    a.emplace("alpha", Array{true, "x<&>y", Value()});
    a.emplace("mid", Dict{});
    a.emplace("gone", Value());
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n"
        "<dict>\n"
        "\t<key>alpha</key>\n"
        "\t<array>\n"
        "\t\t<true/>\n"
        "\t\t<string>x&lt;&amp;&gt;y</string>\n"
        "\t</array>\n"
        "\t<key>mid</key>\n"
        "\t<dict/>\n"
        "\t<key>zeta</key>\n"
        "\t<integer>1</integer>\n"
        "</dict>\n"
        "</plist>\n";
    // The whole output is compared byte for byte, so a change to indentation, escaping, the header
    // or the final newline fails here.
    EXPECT_EQ(plist::toXml(Value(a)), expected);

    const Value doc = sampleDocument();
    EXPECT_EQ(plist::toXml(doc), plist::toXml(doc));
    // The same content built in another order writes the same bytes, and
    // so does a value that went through a read.
    EXPECT_EQ(plist::toXml(*plist::parse(plist::toBinary(doc))), plist::toXml(doc));
    // Binary output must be repeatable too; an object order that changed from one call to the next
    // would break this.
    EXPECT_EQ(plist::toBinary(doc), plist::toBinary(doc));
}

TEST(PropertyListTest, NullsAreLeftOutAndANullRootWritesNothing)
{
    const Value v(Dict{{"keep", 1}, {"drop", Value()}, {"list", Array{1, Value(), 2}}});
    // Dropping a null from an array closes the gap, so the 2 moves from index 2 to index 1. Code
    // that depends on positions cannot use nulls as placeholders.
    const Value expected(Dict{{"keep", 1}, {"list", Array{1, 2}}});
    EXPECT_EQ(*plist::parse(plist::toXml(v)), expected);
    EXPECT_EQ(*plist::parse(plist::toBinary(v)), expected);
    EXPECT_TRUE(plist::toXml(Value()).isEmpty());
    EXPECT_TRUE(plist::toBinary(Value()).isEmpty());
}

TEST(PropertyListTest, ReadsHandWrittenXmlInOtherWritersForms)
{
    // This differs from the writer's own output: it has a comment with a tag inside, no DOCTYPE,
    // base64 split over indented lines, a 17-digit real and infinity spelled out. AAEC decodes to
    // 00 01 02 and AwQ= to 03 04, so the line breaks must be ignored between the two.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!-- a comment with <dict> inside -->\n"
                           "<plist version=\"1.0\">\n<dict>\n"
                           "\t<key>data</key>\n\t<data>\n\tAAEC\n\tAwQ=\n\t</data>\n"
                           "\t<key>neg</key>\n\t<integer>-42</integer>\n"
                           "\t<key>big</key>\n\t<real>1.0000000000000001e+300</real>\n"
                           "\t<key>inf</key>\n\t<real>-infinity</real>\n"
                           "\t<key>list</key>\n\t<array/>\n"
                           "</dict>\n</plist>\n";
    QString error;
    const auto v = plist::parse(xml, &error);
    ASSERT_TRUE(v) << error.toStdString();
    EXPECT_EQ((*v)["data"].toData(), QByteArray("\x00\x01\x02\x03\x04", 5));
    EXPECT_EQ((*v)["neg"].longLongValue(), -42);
    EXPECT_EQ((*v)["big"].doubleValue(), 1e300);
    EXPECT_EQ((*v)["inf"].doubleValue(), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE((*v)["list"].isArray());
}

TEST(PropertyListTest, UidObjectsReadAsReferenceDictionaries)
{
    // The marker 0x80 announces a reference number stored in one byte, here 5. Property lists have
    // no plain value for it, so the reader presents it as a dictionary with a single key.
    const QByteArray bin = makeBplist({QByteArray("\x80\x05", 2)}, 0);
    const auto v = plist::parse(bin);
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, Value(Dict{{"CF$UID", 5}}));
}

// Makes a locale whose decimal separator is a comma available, from the
// installed locales or by compiling one from the local locale sources into
// a private folder (no network involved). Empty when neither works.
static QByteArray commaLocale(const QString& scratch)
{
    // A successful setlocale changes the whole process, so each candidate is undone before the
    // next step and the caller has to select the returned name itself. A failed call leaves the
    // locale alone.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name)) {
            // The separator is read before the locale is reset, because localeconv describes the
            // locale in force at the time of the call.
            const bool comma = std::localeconv()->decimal_point[0] == ',';
            std::setlocale(LC_NUMERIC, "C");
            if (comma)
                return name;
        }
    }
    // Reached when no installed candidate uses a comma. Without the localedef tool there is
    // nothing left to try.
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    if (localedef.isEmpty())
        return {};
    QProcess p;
    p.start(localedef, {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                        scratch + QStringLiteral("/de_DE.UTF-8")});
    // A run that takes over 60 seconds, a non-zero exit code or a missing result all count as
    // having no locale.
    if (!p.waitForFinished(60000) || p.exitCode() != 0 || !QFile::exists(scratch + QStringLiteral("/de_DE.UTF-8")))
        return {};
    // LOCPATH tells the C library where to look for compiled locales, so it must be set before the
    // caller's setlocale. It stays set after this function returns, and the caller has to remove
    // it.
    setenv("LOCPATH", scratch.toLocal8Bit().constData(), 1);
    return "de_DE.UTF-8";
}

TEST(PropertyListTest, RoundTripIsCorrectUnderACommaLocale)
{
    testsupport::ScratchDir scratch;
    const QByteArray name = commaLocale(scratch.path());
    // If setlocale fails here, LC_NUMERIC is unchanged and only LOCPATH may need removing before
    // the skip.
    if (name.isEmpty() || !std::setlocale(LC_NUMERIC, name.constData())) {
        unsetenv("LOCPATH");
        GTEST_SKIP() << "no locale with a decimal comma can be had on this machine";
    }
    // The destructor also runs when an ASSERT leaves the test early, so later tests do not inherit
    // the comma. It is declared after scratch and therefore runs first, while the scratch object
    // still exists.
    struct Restore {
        ~Restore()
        {
            std::setlocale(LC_NUMERIC, "C");
            unsetenv("LOCPATH");
        }
    } restore;
    // Without this check the test could pass under a point locale and prove nothing.
    ASSERT_EQ(std::localeconv()->decimal_point[0], ',');

    const Value doc = sampleDocument();
    const QByteArray xml = plist::toXml(doc);
    // Formatting that followed the locale would write 3,14 here.
    EXPECT_TRUE(xml.contains("<real>3.14</real>"));
    QString error;
    const auto back = plist::parse(xml, &error);
    ASSERT_TRUE(back) << error.toStdString();
    expectIdentical(doc, *back);
    // The process locale is left as it was.
    EXPECT_EQ(std::localeconv()->decimal_point[0], ',');
}

// What a file begins with decides at once only what the whole parse
// refuses, with the same reason; a property list of either form, with or
// without blanks before it, is let through, and so is what cannot tell.
TEST(PropertyListTest, TheBeginningRefusesOnlyWhatTheParseRefuses)
{
    const QByteArray xml = plist::toXml(sampleDocument());
    const QByteArray notAList = "The data is not a property list.";
    // The third field is what the quick check on the first bytes should say, not whether the whole
    // parse succeeds. Blanks alone pass it, since a list could still follow them, and so does
    // bplist01. The three letters "bpl" are refused because they match neither form. A form feed
    // is refused because XML counts just space, tab, carriage return and line feed as blanks.
    const struct {
        const char* name;
        QByteArray bytes;
        bool refusedAtOnce;
    } cases[] = {
        {"XML", xml, false},
        {"XML after blanks", " \t\r\n" + xml, false},
        {"binary", plist::toBinary(sampleDocument()), false},
        {"another binary version", QByteArray("bplist01") + QByteArray(40, '\0'), false},
        {"zeros", QByteArray(8192, '\0'), true},
        {"text", "garbage", true},
        {"a byte-order mark before XML", "\xEF\xBB\xBF" + xml, true},
        {"a form feed before XML", "\f" + xml, true},
        {"XML after another word", "x" + xml, true},
        {"blanks only", QByteArray(5000, ' '), false},
        {"a beginning of binary", "bpl", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the first kHeadBytes bytes are handed over, as a caller would who has not read the
        // whole file; shorter input is passed entire.
        const QString refusal = plist::beginningRefusal(c.bytes.left(platform::kHeadBytes));
        EXPECT_EQ(!refusal.isEmpty(), c.refusedAtOnce) << refusal.toStdString();
        QString error;
        const bool parsed = plist::parse(c.bytes, &error).has_value();
        // The test runs one way: an early refusal must agree with the parse, while for input let
        // through the outcome of the parse is left open.
        if (c.refusedAtOnce) {
            EXPECT_FALSE(parsed);
            EXPECT_EQ(refusal, QString::fromLatin1(notAList));
        }
    }
}

TEST(PropertyListTest, RefusesMalformedInputWithAReason)
{
    const QByteArray goodXml = plist::toXml(sampleDocument());
    const QByteArray goodBin = plist::toBinary(sampleDocument());
    QByteArray hugeString = goodBin;
    // Claim a string of 2^62 bytes in the first object.
    const QByteArray bigString = QByteArray("\x5F\x13", 2) + bigEndian(uint64_t(1) << 62, 8);
    QByteArray wrongVersion = goodBin;
    // Index 7 is the last digit of the header, so bplist00 becomes bplist01.
    wrongVersion[7] = '1';
    QByteArray badTrailer = goodBin;
    // The trailer is the last 32 bytes and starts with 6 zeros, which puts the offset size 26
    // bytes from the end.
    badTrailer[badTrailer.size() - 26] = 0; // offset size 0

    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // The markers 5F and AF announce a string and an array whose count follows as an integer, and
    // 13 an integer of 8 bytes, so a few bytes claim 2^62 characters or 2^60 items. For "offset
    // outside", the one object takes bytes 8 and 9, so byte 10 is its table entry; 7f sends it to
    // 127 in a file of 43 bytes. In the dict cycle, array 0 holds dict 1, whose value is array 0
    // again.
    const std::vector<Case> cases = {
        {"empty", QByteArray()},
        {"garbage", QByteArray("hello, world")},
        {"binary garbage", QByteArray("\x00\x01\x02\xff\xfe", 5)},
        {"xml cut short", goodXml.left(goodXml.size() / 2)},
        {"xml unclosed", "<plist version=\"1.0\"><dict><key>a</key>"},
        {"xml wrong tags", "<plist version=\"1.0\"><dict><integer>1</integer></dict></plist>"},
        {"binary header only", "bplist00"},
        {"binary cut short", goodBin.left(goodBin.size() - 10)},
        {"binary cut in half", goodBin.left(goodBin.size() / 2)},
        {"binary other version", wrongVersion},
        {"binary bad trailer", badTrailer},
        {"binary huge string", makeBplist({bigString}, 0)},
        {"binary huge array", makeBplist({QByteArray("\xAF\x13", 2) + bigEndian(uint64_t(1) << 60, 8)}, 0)},
        {"binary reference out of range", makeBplist({arrayObject({7})}, 0)},
        {"binary top out of range", makeBplist({intObject(1)}, 3)},
        {"binary offset outside", makeBplist({intObject(1)}, 0).replace(10, 1, "\x7f")},
        {"binary array containing itself", makeBplist({arrayObject({0})}, 0)},
        {"binary cycle through a dict", makeBplist({arrayObject({1}), dictObject({2}, {0}), asciiObject("k")}, 0)},
        {"binary non-string key", makeBplist({dictObject({1}, {1}), intObject(3)}, 0)},
        {"binary null object", makeBplist({QByteArray(1, '\0')}, 0)},
        // libplist aborts the process on such a key.
        {"binary key holding U+0000", makeBplist({dictObject({1}, {2}), asciiObject(QByteArray("a\0b", 3)), intObject(1)}, 0)},
        {"binary UTF-16 key holding U+0000",
         makeBplist({dictObject({1}, {2}), QByteArray("\x62\x00\x41\x00\x00", 5), intObject(1)}, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        // Both halves count: no value comes back, and the caller gets a message to show.
        EXPECT_FALSE(plist::parse(c.bytes, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(PropertyListTest, SharedContainersThatExpandHugelyAreRefused)
{
    // 60 arrays, each holding the next one twice: 2^60 nodes once expanded.
    std::vector<QByteArray> objects;
    // Object i points twice at object i + 1, so each level doubles the one below. The file takes
    // just 283 bytes, so a limit on file size would not catch it; the reader has to count what it
    // expands.
    for (uint64_t i = 0; i < 60; ++i)
        objects.push_back(arrayObject({i + 1, i + 1}));
    objects.push_back(intObject(1));
    QString error;
    EXPECT_FALSE(plist::parse(makeBplist(objects, 0), &error));
    EXPECT_TRUE(error.contains("expand")) << error.toStdString();

    // Sharing a scalar, as writers do for repeated values, is fine.
    const auto v = plist::parse(makeBplist({arrayObject({1, 1, 1}), asciiObject("same")}, 0));
    ASSERT_TRUE(v);
    // The shared string becomes three separate items, as arrays are compared by content.
    EXPECT_EQ(*v, Value(Array{"same", "same", "same"}));
}

TEST(PropertyListTest, NestingIsLimitedWithoutOverflowingTheStack)
{
    // The depth counts containers only: the integer in the middle adds no level, so nestedXml(max)
    // must still be accepted.
    auto nestedXml = [](int depth) {
        QByteArray x = "<plist version=\"1.0\">";
        x += QByteArray("<array>").repeated(depth) + "<integer>1</integer>" + QByteArray("</array>").repeated(depth);
        return x + "</plist>";
    };
    // Each array refers to the next, and the last one is empty, which gives exactly depth arrays.
    // References take 2 bytes because one byte could not number more than 256 objects.
    auto nestedBinary = [](int depth) {
        std::vector<QByteArray> objects;
        for (int i = 0; i < depth - 1; ++i)
            objects.push_back(arrayObject({static_cast<uint64_t>(i + 1)}, 2));
        objects.push_back(arrayObject({}, 2));
        return makeBplist(objects, 0, 2);
    };
    // Starts from one empty array and wraps it depth - 1 times, so it counts levels the same way
    // as the two builders above.
    auto nestedValue = [](int depth) {
        Value v = Array{};
        for (int i = 1; i < depth; ++i)
            v = Array{v};
        return v;
    };
    const int max = plist::kMaxNestingDepth;
    const QString deeper = QStringLiteral("deeper than %1").arg(max);
    QString why;
    EXPECT_TRUE(plist::parse(nestedXml(max), &why)) << why.toStdString();
    EXPECT_TRUE(plist::parse(nestedBinary(max)));
    EXPECT_FALSE(plist::toXml(nestedValue(max)).isEmpty());
    EXPECT_FALSE(plist::toBinary(nestedValue(max)).isEmpty());
    // The writers keep the reader's limit, so they do not produce a list that the reader would
    // refuse for its depth.
    EXPECT_TRUE(plist::toXml(nestedValue(max + 1)).isEmpty());
    EXPECT_TRUE(plist::toBinary(nestedValue(max + 1)).isEmpty());
    // The first two are one level too deep and the others far beyond it, where a reader recursing
    // without a limit would run out of stack. 60000 stays below the 65536 objects that 2-byte
    // references can number.
    for (const QByteArray& bytes : {nestedXml(max + 1), nestedBinary(max + 1), nestedXml(200000), nestedBinary(60000)}) {
        QString error;
        EXPECT_FALSE(plist::parse(bytes, &error));
        EXPECT_TRUE(error.contains(deeper)) << error.toStdString();
    }
}

TEST(PropertyListTest, MutatedInputNeverCrashes)
{
    const Value doc = sampleDocument();
    const QByteArray inputs[] = {plist::toXml(doc), plist::toBinary(doc)};
    // The fixed seed makes each run damage the same places, so a failure can be repeated.
    std::mt19937 rng(20261214);
    int refused = 0;
    for (const QByteArray& good : inputs) {
        for (int round = 0; round < 1500; ++round) {
            QByteArray bytes = good;
            // One to four bytes are replaced in each round, and about one round in four also cuts
            // the end off, possibly down to nothing.
            const int flips = 1 + static_cast<int>(rng() % 4);
            for (int i = 0; i < flips; ++i)
                bytes[static_cast<qsizetype>(rng() % static_cast<uint32_t>(bytes.size()))] = static_cast<char>(rng());
            if (rng() % 4 == 0)
                bytes.truncate(static_cast<qsizetype>(rng() % static_cast<uint32_t>(bytes.size())));
            QString error;
            const auto v = plist::parse(bytes, &error);
            // A value is accepted without a check, because a changed byte inside a string or
            // number can still leave a valid list.
            if (!v) {
                ++refused;
                EXPECT_FALSE(error.isEmpty());
            }
        }
    }
    // Makes sure the damage did reach the error paths at least once.
    EXPECT_GT(refused, 0);
}

TEST(PropertyListTest, FilesAreWrittenWholeAndReadBack)
{
    testsupport::ScratchDir dir;
    const QString path = dir.file("Animora.plist");
    const Value big = sampleDocument();
    const Value small(Dict{{"AnimoraPreferences", Dict{{"x", 1.5}}}});

    QString error;
    ASSERT_TRUE(plist::writeFile(path, big, &error)) << error.toStdString();
    // The shorter list goes over the longer one, so an overwrite that left the old tail behind
    // would fail the comparison below.
    ASSERT_TRUE(plist::writeFile(path, small, &error)) << error.toStdString();
    EXPECT_EQ(testsupport::readFile(path), plist::toXml(small));
    const auto back = plist::readFile(path, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(*back, small);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Animora.plist"});

    // A failed write leaves the file as it was.
    EXPECT_FALSE(plist::writeFile(path, Value(), &error));
    // A null root has no bytes to write, which makes this a failure that does not depend on the
    // disk.
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(testsupport::readFile(path), plist::toXml(small));
}

TEST(PropertyListTest, FileErrorsAreReported)
{
    testsupport::ScratchDir dir;
    const QString missingFolder = dir.file("no/such/folder/x.plist");
    QString error;
    EXPECT_FALSE(plist::writeFile(missingFolder, Value(Dict{{"a", 1}}), &error));
    EXPECT_TRUE(error.contains("x.plist")) << error.toStdString();
    // Writing must not create the missing folders on its way to failing.
    EXPECT_FALSE(QDir(dir.file("no")).exists());

    // Cleared so that the message left by the failed write cannot satisfy the check on the read.
    error.clear();
    EXPECT_FALSE(plist::readFile(dir.file("missing.plist"), &error));
    EXPECT_FALSE(error.isEmpty());

    // The file exists and can be read, so the failure comes from the parse; the message must still
    // name the file.
    const QString damaged = dir.file("damaged.plist");
    ASSERT_TRUE(testsupport::writeFile(damaged, "<plist version=\"1.0\"><dict><key>a"));
    error.clear();
    EXPECT_FALSE(plist::readFile(damaged, &error));
    EXPECT_TRUE(error.contains("damaged.plist")) << error.toStdString();
}

TEST(PropertyListTest, LeadingByteOrderMarksInStringsAndKeysSurviveBothForms)
{
    const QString bom(QChar(0xFEFF));
    // Decoders often take a leading U+FEFF as a sign of the encoding and drop it. The doubled mark
    // shows a loss of just one, and the marks alone and in mid-string cover the other positions.
    const Value doc = Dict{{bom + "key", bom + "value"},
                           {"key", "plain"},
                           {bom + bom + "two", Array{bom + bom + "two", bom, "x" + bom + "y"}}};
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "XML");
        const QByteArray bytes = binary ? plist::toBinary(doc) : plist::toXml(doc);
        QString error;
        const auto back = plist::parse(bytes, &error);
        ASSERT_TRUE(back) << error.toStdString();
        EXPECT_EQ(*back, doc);
        EXPECT_EQ(back->toDict().size(), 3u); // "\uFEFFkey" and "key" stay two keys
        EXPECT_EQ((*back)[bom + "key"].toString(), bom + "value");
    }
    // A file from elsewhere, the mark written as a character reference.
    const auto v = plist::parse("<plist><dict><key>&#xFEFF;k</key><string>&#65279;v</string></dict></plist>");
    ASSERT_TRUE(v);
    // FEFF in hexadecimal is 65279 in decimal, so both references stand for the same mark.
    EXPECT_EQ((*v)[bom + "k"].toString(), bom + "v");
}

// XML keys are decoded once and shared through a table that starts small
// and grows as keys replace each other: with thousands of keys, keys that
// differ in one character, long keys and keys met again after many others,
// every dictionary still reads back with its own keys.
TEST(PropertyListTest, ManyKeysInXmlReadBackExactly)
{
    Array items;
    for (int d = 0; d < 40; ++d) {
        Dict dict;
        for (int j = 0; j < 90; ++j) {
            // Within one dictionary the 90 numbers differ. Across dictionaries they repeat: 407
            // comes up in dictionary 0 at j = 37 and again in dictionary 11 at j = 0, with about
            // two thousand other entries written in between.
            const int k = (d * 37 + j * 11) % 3000;
            dict[QStringLiteral("key%1").arg(k)] = k;
            // The same number with the opposite sign, so mixing up "key" and "kex" gives a wrong
            // value instead of passing unnoticed.
            dict[QStringLiteral("kex%1").arg(k)] = -k;
        }
        dict[QStringLiteral("shared")] = d;
        // Three long keys that differ in the last character only, so comparing just a prefix or
        // the length would confuse them.
        dict[QString(70, QLatin1Char('L')) + QString::number(d % 3)] = d * 0.5;
        items.emplace_back(std::move(dict));
    }
    const Value tree(Dict{{"items", items}, {"shared", QStringLiteral("top")}});
    const std::optional<Value> back = plist::parse(plist::toXml(tree));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, tree);
    EXPECT_EQ((*back)["items"].at(7)["key270"].intValue(), 270); // (7 * 37 + 1 * 11) % 3000
}
