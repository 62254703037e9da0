// The direct XML reader against the libplist path it stands in for: on
// the project's files, on documents this program writes and on hostile
// input, parse() must answer what the libplist path answers (the same
// value, or the same refusal), and the direct reader must take the
// plain forms instead of leaving them all to libplist.
#include "Platform/PropertyList.h"
#include "Platform/XmlPlistReader.h"

#include "tests/Platform/PlistTestSupport.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QTimeZone>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using platform::Array;
using platform::Dict;
using platform::Value;
namespace plist = platform::plist;
using plist::XmlPlistReader;
using plisttest::expectIdentical;

namespace {

// Each call of the direct reader below passes this limit, and the depth cases are built from it,
// so they stay exactly at and one past the limit when the constant changes.
const int kMax = plist::kMaxNestingDepth;

// Puts one root value between a usual declaration, DOCTYPE and plist element. The prolog must stay
// a form the direct reader takes, or every case expected to be read directly would fail for its
// frame and not for its body.
QByteArray wrap(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
        + body + "\n</plist>\n";
}

// parse() and the libplist path agree: identical values, or both refuse
// with the same reason.
void expectSameAnswer(const QByteArray& bytes)
{
    // Each path gets its own error text, so that a refusal by one can be compared with a refusal
    // by the other.
    QString fastError;
    QString slowError;
    const std::optional<Value> viaParse = plist::parse(bytes, &fastError);
    const std::optional<Value> viaLibplist = plist::parseXmlThroughLibplist(bytes, &slowError);
    // Both must accept or both refuse before anything is dereferenced. A failed assertion leaves
    // only this helper: the calling test goes on, which is why the loop over damaged documents
    // asks HasFailure() itself.
    ASSERT_EQ(viaParse.has_value(), viaLibplist.has_value())
        << "parse: " << fastError.toStdString() << " / libplist: " << slowError.toStdString();
    if (viaParse)
        expectIdentical(*viaParse, *viaLibplist);
    else {
        // Both are empty here. The texts must match word for word, so a caller of parse() cannot
        // tell from the message which reader saw the bytes first.
        EXPECT_EQ(fastError, slowError);
    }
}

// Every kind of value in the forms this program writes, with numbers and
// texts chosen where readings could part.
Value everyKind(uint32_t seed)
{
    // The same seed gives the same document on every run. All draws come from this one generator
    // in turn, so adding or removing a draw changes every random value after it.
    std::mt19937_64 rng(seed);
    Array reals;
    // Negative zero compares equal to zero and differs only in its sign bit. 5e-324 is the
    // smallest denormal, 2.2250738585072014e-308 the smallest normal double. 9007199254740993 is
    // 2^53 + 1, which no double holds, so the literal is already rounded to 9007199254740992.
    for (double d : {0.1, -0.0, 1e-300, 1e300, 1.0 / 3.0, 5e-324, 2.2250738585072014e-308,
                     std::numeric_limits<double>::max(), 9007199254740993.0, -2.5})
        reals.emplace_back(d);
    for (int i = 0; i < 300; ++i) {
        // Random bits copied into a double reach all magnitudes, where a random number from a
        // range would cluster near its upper end. Infinities and NaNs are dropped: the case table
        // expects "nan" and "+infinity" to go to libplist, while the test on this document needs
        // the direct reader to take all of it.
        uint64_t bits = rng();
        double d = 0;
        std::memcpy(&d, &bits, 8);
        if (std::isfinite(d))
            reals.emplace_back(d);
        // Short exact fractions beside the long random ones: a draw of 0 gives -1000000 / 1024 =
        // -976.5625. The cast to a signed type comes before the subtraction, since an unsigned
        // draw below 1000000 would wrap around to a huge number.
        reals.emplace_back(static_cast<double>(static_cast<int64_t>(rng() % 2000001) - 1000000) / 1024.0);
    }
    Array integers;
    for (long long v : {0LL, 1LL, -1LL, 123456789012345678LL, -123456789012345678LL})
        integers.emplace_back(v);
    // Shifting by 0 to 63 bits spreads the integers over all lengths, from a few digits to the
    // full width. Without a shift the top bit may be set and the cast gives a negative number, so
    // the sign does not follow from i alone.
    for (int i = 0; i < 100; ++i)
        integers.emplace_back(static_cast<long long>(rng() >> (rng() % 64)) * (i % 2 ? -1 : 1));
    // Together with its prefixes this covers each base64 ending: 1000 bytes are 333 groups of
    // three and one byte over, which needs two pads, and the prefixes of 1, 2 and 3 bytes need
    // two, one and none.
    QByteArray bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.append(static_cast<char>(rng()));
    // The dictionary "uid-like" has a second key beside CF$UID on purpose. With CF$UID alone it
    // would be the reference dictionary that the case table expects the direct reader to leave to
    // libplist, and the document would no longer be read directly.
    return Dict{{"reals", reals},
                {"integers", integers},
                {"texts", Array{"", "plain", "a & b < c > d \"q\" 'a'", QString::fromUtf8("Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x8E\xAC"),
                                QString(QChar(0xFEFF)) + "after a mark", " blanks around\t", "line\nbreaks\n"}},
                {QString::fromUtf8("k\xC3\xA9y & <odd>"), true},
                {"data", Array{bytes, bytes.left(1), bytes.left(2), bytes.left(3)}},
                {"dates", Array{QDateTime(QDate(2026, 12, 16), QTime(1, 2, 3), QTimeZone::utc()),
                                QDateTime(QDate(1960, 2, 29), QTime(23, 59, 59), QTimeZone::utc()),
                                QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0), QTimeZone::utc())}},
                {"flags", Array{true, false}},
                {"empty", Dict{{"array", Array{}}, {"dict", Dict{}}}},
                {"nested", Dict{{"uid-like", Dict{{"CF$UID", 3}, {"other", 1}}}, {"deep", Array{Array{Array{Dict{{"x", 1}}}}}}}}};
}

TEST(XmlPlistReaderTest, ReadsWhatThisProgramWritesExactlyAsLibplistDoes)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const QByteArray xml = plist::toXml(everyKind(seed));
        // Called directly and not through parse(), because parse() would still return a value when
        // the direct reader declines, and the test could not notice.
        const std::optional<Value> fast = XmlPlistReader::read(xml, kMax);
        ASSERT_TRUE(fast) << "the direct reader left a document of ours to libplist";
        const std::optional<Value> slow = plist::parseXmlThroughLibplist(xml);
        ASSERT_TRUE(slow);
        expectIdentical(*fast, *slow);
        // Closes the triangle: parse() must give the same value as the direct reader, which was
        // just found identical to libplist's.
        expectIdentical(*fast, *plist::parse(xml));
    }
}

TEST(XmlPlistReaderTest, ReadsTheProjectsFilesAsLibplistDoes)
{
    // Counts the XML property lists found, and below it how many of them the direct reader took.
    // The two must end equal.
    int compared = 0;
    int direct = 0;
    for (const QString& root : {testsupport::fixturesPath(), testsupport::sourceResourcesPath()}) {
        QDirIterator it(root, {"*.plist", "*.anm", "*.anmobj"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QByteArray bytes = testsupport::readFile(path);
            // The extensions do not tell the format, so the content decides: binary property lists
            // and files without a plist tag are passed over and not counted.
            if (plist::isBinary(bytes) || !bytes.contains("<plist"))
                continue;
            SCOPED_TRACE(path.toStdString());
            expectSameAnswer(bytes);
            direct += XmlPlistReader::read(bytes, kMax).has_value();
            ++compared;
        }
    }
    // Without this lower bound a wrong or empty folder would pass unnoticed, as 0 files read
    // directly out of 0 compared are equal too.
    EXPECT_GE(compared, 3);
    EXPECT_EQ(direct, compared) << "a file of the project's own was left to libplist";
}

TEST(XmlPlistReaderTest, HostileAndUnusualInputGetsLibplistsAnswer)
{
    // Says which reader is expected to take the document, not whether it is valid. A case marked
    // Libplist may be accepted or refused there; the test only asks that parse() gives the same
    // answer.
    enum class Path { Direct, Libplist };
    struct Case {
        const char* what;
        QByteArray xml;
        Path path;
    };
    // Nests the given number of arrays around one integer: a depth of 2 gives two opening tags,
    // the integer and two closing tags. The integer itself is not counted as a level.
    const auto arrays = [](int depth) {
        return QByteArray("<array>").repeated(depth) + "<integer>1</integer>" + QByteArray("</array>").repeated(depth);
    };
    // The same for dictionaries, where each level needs its own key before the next one opens.
    const auto dicts = [](int depth) {
        return QByteArray("<dict><key>k</key>").repeated(depth) + "<true/>" + QByteArray("</dict>").repeated(depth);
    };
    // Places the element as the only value of a dictionary, so a refusal can be laid to the
    // element itself.
    const auto value = [](const QByteArray& element) { return wrap("<dict><key>v</key>" + element + "</dict>"); };
    // Neighbouring cases mark where the direct reader stops. Integers are taken up to both ends of
    // int64 and left one step beyond. The earliest date taken is 2^31 seconds (24855 days,
    // 3:14:08) before the start of 2001, which gives 1932-12-13T20:45:52. The NUL case passes its
    // length, 8 + 3 + 9 = 20 bytes, because a QByteArray made from the literal alone would end at
    // the NUL.
    const std::vector<Case> cases = {
        // Depth.
        {"arrays at the limit", wrap(arrays(kMax)), Path::Direct},
        {"arrays past the limit", wrap(arrays(kMax + 1)), Path::Libplist},
        {"dictionaries past the limit", wrap(dicts(kMax + 1)), Path::Libplist},
        {"very deep", wrap(arrays(100000)), Path::Libplist},
        // Entities.
        {"named entities", value("<string>&amp;&lt;&gt;&quot;&apos;</string>"), Path::Direct},
        {"entities in a key", wrap("<dict><key>a&amp;b</key><true/></dict>"), Path::Direct},
        {"numeric entity", value("<string>&#65;&#x42;</string>"), Path::Libplist},
        {"unknown entity", value("<string>&nbsp;</string>"), Path::Libplist},
        {"bare ampersand", value("<string>a & b</string>"), Path::Libplist},
        {"entity cut short", value("<string>&amp</string>"), Path::Libplist},
        // Markup the direct reader leaves.
        {"CDATA", value("<string><![CDATA[<dict>]]></string>"), Path::Libplist},
        {"comment before the root", "<!-- <dict> --><plist version=\"1.0\"><true/></plist>", Path::Libplist},
        {"comment in a dictionary", wrap("<dict><!-- x --><key>a</key><true/></dict>"), Path::Libplist},
        {"internal DOCTYPE subset", "<!DOCTYPE plist [<!ENTITY x \"y\">]><plist><string>&x;</string></plist>",
         Path::Libplist},
        {"declaration hiding an end in quotes", "<?xml a=\"?>\"?><plist><true/></plist>", Path::Libplist},
        {"self-closing string", value("<string/>"), Path::Libplist},
        {"long-form true", value("<true></true>"), Path::Libplist},
        {"key as a value", wrap("<array><key>a</key></array>"), Path::Libplist},
        {"key without value", wrap("<dict><key>a</key></dict>"), Path::Libplist},
        {"value without key", wrap("<dict><integer>1</integer></dict>"), Path::Libplist},
        {"unknown element", value("<float>1</float>"), Path::Libplist},
        {"something after the root", wrap("<true/>") + "<plist><false/></plist>", Path::Libplist},
        {"no end of plist", "<plist version=\"1.0\"><dict><key>a</key><true/></dict>", Path::Libplist},
        {"cut inside a value", "<plist><dict><key>a</key><string>abc", Path::Libplist},
        {"attributes with single quotes", "<plist version='1.0'><true/></plist>", Path::Direct},
        {"no declaration at all", "<plist><array><true/><false/></array></plist>", Path::Direct},
        // Data.
        {"base64 over lines", value("<data>\n\tAAEC\n\tAwQ=\n\t</data>"), Path::Direct},
        {"base64 two pads", value("<data>QQ==</data>"), Path::Direct},
        {"base64 blank inside a group", value("<data>QU JDR\nA==</data>"), Path::Direct},
        {"base64 many whole groups", value("<data>" + QByteArray("QUJD").repeated(300) + "QQ==</data>"), Path::Direct},
        {"base64 groups then a partial one", value("<data>QUJDQUJDQUI=</data>"), Path::Direct},
        {"base64 stray in a later group", value("<data>QUJDQU*D</data>"), Path::Libplist},
        {"base64 high byte in a group", value("<data>QUJD\xC3\xA9JD</data>"), Path::Libplist},
        {"base64 non-zero spare bits", value("<data>QR==</data>"), Path::Direct},
        {"base64 missing pad", value("<data>QQ=</data>"), Path::Libplist},
        {"base64 unpadded", value("<data>QUJDRA</data>"), Path::Libplist},
        {"base64 three pads", value("<data>Q===</data>"), Path::Libplist},
        {"base64 stray sign", value("<data>QU*J</data>"), Path::Libplist},
        {"base64 after padding", value("<data>QQ==QUJD</data>"), Path::Libplist},
        {"empty data", value("<data></data>"), Path::Libplist},
        // Integers.
        {"18 digits", value("<integer>-123456789012345678</integer>"), Path::Direct},
        {"int64 maximum", value("<integer>9223372036854775807</integer>"), Path::Direct},
        {"int64 minimum", value("<integer>-9223372036854775808</integer>"), Path::Direct},
        {"just above int64", value("<integer>9223372036854775808</integer>"), Path::Libplist},
        {"just below int64", value("<integer>-9223372036854775809</integer>"), Path::Libplist},
        {"uint64 maximum", value("<integer>18446744073709551615</integer>"), Path::Libplist},
        {"huge integer", value("<integer>99999999999999999999999999</integer>"), Path::Libplist},
        {"leading zero", value("<integer>010</integer>"), Path::Libplist},
        {"hexadecimal", value("<integer>0x10</integer>"), Path::Libplist},
        {"blank inside an integer", value("<integer> 5 </integer>"), Path::Libplist},
        {"plus sign", value("<integer>+5</integer>"), Path::Libplist},
        {"empty integer", value("<integer></integer>"), Path::Libplist},
        // Reals.
        {"plain real", value("<real>-12.5e+3</real>"), Path::Direct},
        {"smallest denormal", value("<real>4.9406564584124654e-324</real>"), Path::Direct},
        {"real overflowing", value("<real>1e400</real>"), Path::Libplist},
        {"real underflowing", value("<real>1e-400</real>"), Path::Libplist},
        {"infinity", value("<real>+infinity</real>"), Path::Libplist},
        {"nan", value("<real>nan</real>"), Path::Libplist},
        {"real without digits before the point", value("<real>.5</real>"), Path::Libplist},
        {"real with junk", value("<real>1.5x</real>"), Path::Libplist},
        // Dates.
        {"date", value("<date>2024-02-29T12:34:56Z</date>"), Path::Direct},
        {"date at the storable start", value("<date>1932-12-13T20:45:52Z</date>"), Path::Direct},
        {"date before the storable range", value("<date>1901-01-01T00:00:00Z</date>"), Path::Libplist},
        {"date after the storable range", value("<date>2100-01-01T00:00:00Z</date>"), Path::Libplist},
        {"no such day", value("<date>2026-02-30T00:00:00Z</date>"), Path::Libplist},
        {"leap second", value("<date>2016-12-31T23:59:60Z</date>"), Path::Libplist},
        {"fractional seconds", value("<date>2026-12-16T01:02:03.5Z</date>"), Path::Libplist},
        {"date without zone", value("<date>2026-12-16T01:02:03</date>"), Path::Libplist},
        // Dictionaries.
        {"duplicate keys", wrap("<dict><key>a</key><integer>1</integer><key>b</key><true/>"
                                "<key>a</key><integer>2</integer></dict>"),
         Path::Direct},
        {"unsorted keys", wrap("<dict><key>z</key><true/><key>a</key><false/><key>m</key><true/></dict>"), Path::Direct},
        {"reference dictionary", value("<dict><key>CF$UID</key><integer>7</integer></dict>"), Path::Libplist},
        {"empty key", wrap("<dict><key></key><true/></dict>"), Path::Direct},
        // Text.
        {"blanks kept in keys and strings", wrap("<dict><key> a </key><string>\t b \r\n</string></dict>"), Path::Direct},
        {"UTF-8 text", value("<string>\xC3\xA9t\xC3\xA9 \xE2\x82\xAC</string>"), Path::Direct},
        {"leading byte order mark", value("<string>\xEF\xBB\xBFx</string>"), Path::Direct},
        {"malformed UTF-8", value("<string>\xC3\x28</string>"), Path::Libplist},
        {"overlong UTF-8", value("<string>\xC0\xAF</string>"), Path::Libplist},
        {"encoded surrogate", value("<string>\xED\xA0\x80</string>"), Path::Libplist},
        {"NUL in a string", value(QByteArray("<string>a\0b</string>", 20)), Path::Libplist},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both checks are needed: this one notices when a form moves from one reader to the other,
        // the comparison after it when the answers part. The first does not stop the test, so the
        // answers are compared even when the path is not the expected one.
        const bool direct = XmlPlistReader::read(c.xml, kMax).has_value();
        EXPECT_EQ(direct, c.path == Path::Direct);
        expectSameAnswer(c.xml);
    }
}

TEST(XmlPlistReaderTest, DamagedDocumentsGetLibplistsAnswer)
{
    const QByteArray good = plist::toXml(everyKind(7));
    // A fixed seed makes the damage repeatable: a round reported as failing damages the same bytes
    // in the next run.
    std::mt19937 rng(20261216);
    int direct = 0;
    for (int round = 0; round < 3000; ++round) {
        // The copy shares its bytes with the good document until the first write through
        // bytes[at], which detaches it, so each round starts from undamaged text.
        QByteArray bytes = good;
        const int flips = 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < flips; ++i) {
            // The remainder keeps the position inside the document. Positions may repeat, so a
            // later flip can overwrite an earlier one, and a flip may also put back the character
            // that was there.
            const auto at = static_cast<qsizetype>(rng() % static_cast<uint32_t>(bytes.size()));
            // Half the flips pick the characters that matter to a reader.
            static const char kMarkup[] = "<>/&;=\"!?[]-0123456789.eE+ \nabcdefgikrstuy";
            // The array's size includes its closing NUL, and the - 1 keeps that out of the markup
            // picks. The other half draws any byte value, NUL and broken UTF-8 included.
            bytes[at] = rng() % 2 ? kMarkup[rng() % (sizeof kMarkup - 1)] : static_cast<char>(rng());
        }
        // About one round in five is also cut short, to a length from 0 to one byte less than the
        // whole, so the cut always removes something.
        if (rng() % 5 == 0)
            bytes.truncate(static_cast<qsizetype>(rng() % static_cast<uint32_t>(bytes.size())));
        // A flip or a cut may have destroyed the plist tag itself. Such rounds are skipped and
        // count towards neither reader.
        if (!bytes.contains("<plist"))
            continue;
        SCOPED_TRACE(round);
        direct += XmlPlistReader::read(bytes, kMax).has_value();
        expectSameAnswer(bytes);
        // Stops at the first round that fails, since thousands of further rounds could bury its
        // message. The helper's assertions do not end this loop by themselves.
        if (HasFailure())
            break;
    }
    // Damage inside a number or a text often leaves a document the direct
    // reader still takes: the comparison covers its answers too.
    EXPECT_GT(direct, 50);
}

} // namespace
