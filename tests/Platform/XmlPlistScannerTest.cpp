/*
 * Checks that the XML scanner and libplist agree on where tags begin and end, so that a document
 * nested too deep is refused without being built into a tree. The tests feed the same bytes to
 * XmlPlistScanner and to plist::parse or libplistDepth and compare depth, refusal or value. A
 * second group compares plist::parseRootEntry, which reads one root key, with looking that key up
 * in the whole parse, for XML and binary input. Expected values in that group mostly come from the
 * whole parse, so it acts as the reference. The last test follows the progress callback over
 * documents of several megabytes.
 */
#include "Platform/PropertyList.h"
#include "Platform/XmlPlistScanner.h"
#include "tests/LibplistDepth.h"
#include "tests/Platform/PlistTestSupport.h"

#include <gtest/gtest.h>

#include <plist/plist.h>

#include <QByteArray>

#include <cstdlib>
#include <random>
#include <vector>

using platform::Array;
using platform::Dict;
using platform::Value;
namespace plist = platform::plist;
using plist::XmlPlistScanner;

namespace {

// Has to stay well above plist::kMaxNestingDepth, since the tests expect a refusal at this depth
// and use the same count for decoys that must not be counted. At 7 bytes for each "<array>", the
// opening tags alone take 2.1 million bytes.
constexpr int kLevels = 300000;

// The text is read as a C string and ends at its first NUL. A piece with a NUL inside has to be
// built with an explicit length instead, as the 9-byte "<array\0x>" below is.
QByteArray times(const char* text, int n)
{
    return QByteArray(text).repeated(n);
}

// One document that must be refused for depth; the name only labels a failing case in the trace.
struct Hostile {
    const char* name;
    QByteArray xml;
};

// Documents whose real nesting is kLevels, each hiding its depth behind
// markup that a reader with other tokenizing rules would skip or count
// as closing.
std::vector<Hostile> hostileDocuments()
{
    // Shared by the cases that put their real nesting beside the markup. A reader that took the
    // hidden closing tags as real would see its depth fall, and one that skipped too much would
    // miss the opening tags. With a='> for example, the tag ends at the first '>', because a
    // single quote hides nothing from libplist, so the arrays after it are real.
    const QByteArray open = times("<array>", kLevels);
    const QByteArray close = times("</array>", kLevels);
    return {
        {"closers in a quoted attribute", "<plist a=\"" + times("</dict>", kLevels) + "\">" + open + close + "</plist>"},
        {"single-quoted attribute (libplist knows only double quotes)", "<plist a='>" + open + close + "'></plist>"},
        {"closers in a comment", "<!--" + times("</array>", kLevels) + "--><plist>" + open + close + "</plist>"},
        {"closers in a processing instruction", "<?x \"?>" + times("</array>", kLevels) + "\"?><plist>" + open + close + "</plist>"},
        {"processing instruction closed at once", "<plist><?>" + open + "<true/>" + close + "</plist>"},
        {"closers in a DOCTYPE internal subset",
         "<!DOCTYPE plist [<!ENTITY a \"]>" + times("</array>", kLevels) + "\">]><plist>" + open + close + "</plist>"},
        {"closers in CDATA", "<plist><array><string><![CDATA[" + times("</array>", kLevels) + "]]></string>" + open + close
                                 + "</array></plist>"},
        {"tag names cut at a NUL byte", "<plist>" + QByteArray("<array\0x>", 9).repeated(kLevels) + close + "</plist>"},
        {"slash inside a quoted attribute is no empty tag", "<plist>" + times("<array a=\"/\">", kLevels) + close + "</plist>"},
        {"an empty root still takes children", "<plist><array/>" + open + close + "</plist>"},
        {"dictionaries with keys", "<plist>" + times("<dict><key>k</key>", kLevels) + "<true/>" + times("</dict>", kLevels)
                                       + "</plist>"},
    };
}

} // namespace

// Each document goes through the scanner alone and then through plist::parse, so the test covers
// both the count and the fact that parse acts on it.
TEST(XmlPlistScannerTest, DeepTreesHiddenBehindMarkupAreRefusedBeforeLibplistSeesThem)
{
    for (const Hostile& h : hostileDocuments()) {
        SCOPED_TRACE(h.name);
        const XmlPlistScanner::Result r = XmlPlistScanner::scan(h.xml, plist::kMaxNestingDepth);
        EXPECT_FALSE(r.ok);
        // One past the limit and not kLevels: the scan gives up at the first level too deep
        // instead of measuring the rest of the document.
        EXPECT_EQ(r.deepest, plist::kMaxNestingDepth + 1);
        QString error;
        EXPECT_FALSE(plist::parse(h.xml, &error));
        // The message has to name the limit. Without this check, a document refused for some other
        // reason, such as malformed markup, would pass as well.
        EXPECT_TRUE(error.contains(QStringLiteral("deeper than %1").arg(plist::kMaxNestingDepth))) << error.toStdString();
    }
}

// The reverse of the test above: counting too much is also an error, because it would refuse
// documents that libplist reads without trouble.
TEST(XmlPlistScannerTest, DecoysInsideMarkupDoNotCountWhereLibplistSkipsThem)
{
    // 600000 opening tags with no closing ones. If the scanner counted them in even one of the
    // skipped places, the depth would pass the limit and r.ok would be false.
    const QByteArray decoys = times("<array><dict>", kLevels);
    const struct {
        const char* name;
        QByteArray xml;
        // Comparing the value shows that the markup was skipped at the right bytes, not merely
        // tolerated: a comment inside a string has to leave "ab", with both halves joined. The
        // CDATA case uses one short pair of tags because there the text is itself the expected
        // value.
        Value expected;
    } cases[] = {
        {"double-quoted attribute", "<plist version=\"" + decoys + "\"><true/></plist>", Value(true)},
        {"comment", "<!--" + decoys + "--><plist><integer>7</integer></plist>", Value(7)},
        {"comment inside a string", "<plist><string>a<!--" + decoys + "-->b</string></plist>", Value("ab")},
        {"processing instruction", "<?x " + decoys + "?><plist><false/></plist>", Value(false)},
        {"DOCTYPE internal subset", "<!DOCTYPE plist [" + decoys + "]><plist><true/></plist>", Value(true)},
        {"CDATA", "<plist><string><![CDATA[<array><dict>]]></string></plist>", Value("<array><dict>")},
        {"after the root is complete", "<plist><array><true/></array>" + decoys + "</plist>", Value(Array{true})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const XmlPlistScanner::Result r = XmlPlistScanner::scan(c.xml, plist::kMaxNestingDepth);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        QString error;
        const auto v = plist::parse(c.xml, &error);
        // An assertion that ends the test, since the next line dereferences v.
        ASSERT_TRUE(v) << error.toStdString();
        EXPECT_EQ(*v, c.expected);
    }
}

TEST(XmlPlistScannerTest, ReportsTheDepthLibplistBuildsForMutatedDocuments)
{
    // A document with every construct the scanner follows, mutated byte by
    // byte: wherever libplist builds a tree, the scanner accepted it and saw
    // at least its depth, or refused it for going past the limit.
    const QByteArray seed = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"-//x//EN\" \"y.dtd\">\n"
                            "<plist version=\"1.0\"><dict><key>a</key><array><dict><key>b</key><array/>"
                            "<key>c</key><string><![CDATA[<dict>]]><!-- </array> --></string></dict>"
                            "<array><array><integer>1</integer></array></array><true/><data>AA==</data>"
                            "</array><key>d</key><dict/></dict></plist>\n";
    // Holds a NUL in the middle, so its length must come from sizeof and not from strlen.
    // Subtracting 1 drops only the terminator and leaves 20 characters to draw from, the inner NUL
    // among them.
    const char alphabet[] = "<>/\"'!?-[]= \0adkyrnt";
    // A fixed seed, and an engine whose sequence the C++ standard defines, so a failing round
    // comes back on the next run.
    std::mt19937 rng(11);
    int built = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes = seed;
        const int edits = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < edits; ++i) {
            // The modulus is not zero: at most six bytes can be removed, and the seed is far
            // longer than that. The position is below the size, so it is valid for all three kinds
            // of edit.
            const auto at = static_cast<qsizetype>(rng() % static_cast<uint32_t>(bytes.size()));
            const char c = alphabet[rng() % (sizeof alphabet - 1)];
            switch (rng() % 3) {
            case 0: bytes[at] = c; break;
            case 1: bytes.insert(at, c); break;
            default: bytes.remove(at, 1); break;
            }
        }
        const int actual = plisttest::libplistDepth(bytes);
        // The seed nests four containers deep (dict, array, dict, array), so a limit of 4 lets a
        // single extra opening tag push a mutated document over it. Both outcomes therefore turn
        // up among the rounds.
        const XmlPlistScanner::Result r = XmlPlistScanner::scan(bytes, 4);
        // A negative depth means libplist built no tree. The scanner may accept or refuse such a
        // document, since there is nothing to compare its answer with.
        if (actual < 0)
            continue;
        ++built;
        // Refused for depth: the scan stopped at the first level too deep.
        if (!r.ok && r.deepest > 4)
            continue;
        // Past the check above, a refusal can only be for a reason other than depth, and the
        // scanner may not be stricter than libplist there.
        ASSERT_TRUE(r.ok) << "refused what libplist reads: " << bytes.toStdString();
        // Equal, or deeper when a repeated key replaced a deeper value.
        ASSERT_GE(r.deepest, actual) << bytes.toStdString();
    }
    // Guards against a test that passes without testing: if the edits broke nearly every document,
    // the loop would skip its assertions and still succeed.
    EXPECT_GT(built, 1000);
}

// Reading one root entry must give what the whole parse gives for it,
// however the document spells its markup around and inside that entry.
TEST(XmlPlistScannerTest, OneRootEntryReadsAsTheWholeParseGivesIt)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    // The value wanted in most cases. It has keys and leaves of its own, so a range cut too short
    // or too long would change the result.
    const QByteArray picture = "<dict><key>v</key><integer>1</integer><key>d</key><data>AAEC</data></dict>";
    struct Case {
        const char* name;
        QByteArray body;
    };
    // The table has no expected values. What a repeated key or a key with a NUL byte means is left
    // to the whole parse, and the single-entry read has to follow it. The NUL bytes are added as
    // QByteArray(1, '\0') because a literal joined as a C string would end there.
    const std::vector<Case> cases = {
        {"after a large entry", "<dict><key>a</key><array><dict><key>q</key><true/></dict></array><key>q</key>" + picture
                                    + "</dict>"},
        {"the same key nested only", "<dict><key>a</key><dict><key>q</key>" + picture + "</dict></dict>"},
        {"a leaf value", "<dict><key>q</key><string>x &amp; y</string></dict>"},
        {"an empty container", "<dict><key>q</key><dict/></dict>"},
        {"an empty key element is a string value", "<dict><key>q</key><key/></dict>"},
        {"comments and blanks around", "<dict><!-- <key>q</key> --><key>q</key>\n\t<!-- c -->" + picture + "</dict>"},
        {"the key twice", "<dict><key>q</key><integer>1</integer><key>q</key><integer>2</integer></dict>"},
        {"a key written with an entity", "<dict><key>&#113;</key>" + picture + "</dict>"},
        {"a key in CDATA", "<dict><key><![CDATA[q]]></key>" + picture + "</dict>"},
        {"a key holding the name and more", "<dict><key>qq</key>" + picture + "</dict>"},
        {"no such key", "<dict><key>a</key><true/></dict>"},
        {"a root array", "<array><string>q</string></array>"},
        // libplist cuts a key at a NUL byte: these read as "q".
        {"a key holding a NUL byte", "<dict><key>q" + QByteArray(1, '\0') + "x</key>" + picture + "</dict>"},
        {"the key, then its twin holding a NUL byte",
         "<dict><key>q</key><integer>1</integer><key>q" + QByteArray(1, '\0') + "</key>" + picture + "</dict>"},
        {"the twin holding a NUL byte, then the key",
         "<dict><key>q" + QByteArray(1, '\0') + "z</key>" + picture + "<key>q</key><integer>2</integer></dict>"},
        {"a NUL byte before the name", "<dict><key>" + QByteArray(1, '\0') + "q</key>" + picture + "</dict>"},
        {"the key in a comment, then written with an entity",
         "<dict><!-- <key>q</key><true/> --><key>&#113;</key>" + picture + "</dict>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray document = head + c.body + "</plist>\n";
        const std::optional<Value> whole = plist::parse(document);
        ASSERT_TRUE(whole.has_value());
        // A missing key and a root that is no dictionary are not failures: parseRootEntry must
        // return a value, the empty Value, in both cases. An empty optional is kept for documents
        // that are refused.
        const Value expected = whole->isDict() ? (*whole)[QStringLiteral("q")] : Value();
        const std::optional<Value> entry = plist::parseRootEntry(document, QStringLiteral("q"));
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(*entry, expected);
        // The binary form goes through the whole reader and agrees.
        const std::optional<Value> binary = plist::parseRootEntry(plist::toBinary(*whole), QStringLiteral("q"));
        ASSERT_TRUE(binary.has_value());
        EXPECT_EQ(*binary, expected);
    }
}

TEST(XmlPlistScannerTest, OneRootEntryOfARefusedDocumentIsRefused)
{
    // In the case with crossed tags the value of "q" is already complete when the damage comes. It
    // must be refused all the same, so an XML document is checked beyond the entry that was asked
    // for.
    const std::vector<QByteArray> refused = {
        "",
        "not a property list",
        "<plist><dict><key>q</key><dict><key>a</key>",           // ends inside the value
        "<plist><dict><key>q</key><integer>1</integer><array></dict></plist>", // crossed tags
        "<plist>" + times("<dict><key>q</key>", 5000) + "<true/>" + times("</dict>", 5000) + "</plist>", // too deep
    };
    for (const QByteArray& document : refused) {
        // Cut to 60 bytes because the deepest document would otherwise fill the trace with
        // thousands of tags.
        SCOPED_TRACE(document.left(60).constData());
        QString error;
        EXPECT_FALSE(plist::parseRootEntry(document, QStringLiteral("q"), &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
}

// Bytes that are no UTF-8 read as U+FFFD: a key holding one is looked up
// through the whole parse, in both forms.
TEST(XmlPlistScannerTest, AKeyOfBytesThatAreNoUtf8ReadsAsTheWholeParseGivesIt)
{
    // The bytes 0xFF and 0xFE do not occur in valid UTF-8, so the key cannot be matched by
    // comparing its raw bytes with the UTF-8 form of the name.
    const QByteArray document = "<?xml version=\"1.0\"?><plist><dict><key>q\xff\xfe</key><integer>7</integer>"
                                "<key>r</key><true/></dict></plist>";
    const std::optional<Value> whole = plist::parse(document);
    ASSERT_TRUE(whole && whole->isDict());
    ASSERT_EQ(whole->toDict().size(), 2u);
    // The name is taken from the parsed dictionary, so the test does not fix how many replacement
    // characters the two bad bytes become. The next check confirms that this is the damaged key
    // and not "r".
    const QString key = whole->toDict().begin()->first;
    ASSERT_TRUE(key.contains(QChar::ReplacementCharacter)) << key.toStdString();
    // The binary form is written from the parsed value, so its key already holds U+FFFD as real
    // characters, while the XML still has the bad bytes. One lookup name has to work for both.
    for (const QByteArray& form : {document, plist::toBinary(*whole)}) {
        const std::optional<Value> entry = plist::parseRootEntry(form, key);
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(*entry, Value(7));
    }
}

// A binary document's entry is found from the root's keys alone; where the
// whole read could answer otherwise (twice the key, a key that is no plain
// string, no dictionary at the root), the whole read answers.
TEST(XmlPlistScannerTest, OneRootEntryOfABinaryDocumentReadsAsTheWholeReadGivesIt)
{
    using namespace plisttest;
    // The length is given because the middle byte is zero and would end a C string. The marker
    // 0x61 announces a UTF-16 string of one unit, and the unit 0x0071 is "q".
    const QByteArray utf16Q = QByteArray("\x61\x00\x71", 3); // "q" as UTF-16
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Numbers in dictObject are positions in the object list, keys first and then values; the last
    // argument of makeBplist is the position of the root. In the first case key 2 ("q") goes with
    // value 4, a dictionary that pairs key 2 with value 3, so the entry reads as {"q": 1}.
    // Reference 9 and root 7 point past the end of their lists.
    const std::vector<Case> cases = {
        // 0 root, 1 "a", 2 "q", 3 1, 4 {"q": 2}
        {"the entry among others",
         makeBplist({dictObject({1, 2}, {3, 4}), asciiObject("a"), asciiObject("q"), intObject(1),
                     dictObject({2}, {3})},
                    0)},
        {"no such key", makeBplist({dictObject({1}, {2}), asciiObject("a"), intObject(7)}, 0)},
        {"the key twice", makeBplist({dictObject({1, 1}, {2, 3}), asciiObject("q"), intObject(1), intObject(2)}, 0)},
        {"the key twice in two spellings",
         makeBplist({dictObject({1, 2}, {3, 4}), asciiObject("q"), utf16Q, intObject(1), intObject(2)}, 0)},
        {"a key that is no string", makeBplist({dictObject({1, 2}, {1, 1}), intObject(1), asciiObject("q")}, 0)},
        {"a key holding U+0000",
         makeBplist({dictObject({1, 2}, {3, 3}), asciiObject(QByteArray("q\0", 2)), asciiObject("q"), intObject(1)}, 0)},
        {"a root array", makeBplist({arrayObject({1}), asciiObject("q")}, 0)},
        {"the entry refers to the root",
         makeBplist({dictObject({1}, {2}), asciiObject("q"), arrayObject({0})}, 0)},
        {"the entry refers to a missing object", makeBplist({dictObject({1}, {9}), asciiObject("q")}, 0)},
        {"a damaged trailer", makeBplist({dictObject({1}, {2}), asciiObject("q"), intObject(1)}, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Value> whole = plist::parse(c.bytes);
        const std::optional<Value> entry = plist::parseRootEntry(c.bytes, QStringLiteral("q"));
        if (!whole) {
            // Refused whole: the entry may be refused, or read on its own.
            continue;
        }
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(*entry, whole->isDict() ? (*whole)[QStringLiteral("q")] : Value());
    }
    // The root's other entries are not decoded: a damaged one does not
    // stop the entry from being read.
    const QByteArray damagedNeighbour =
        makeBplist({dictObject({1, 2}, {3, 4}), asciiObject("q"), asciiObject("b"), intObject(5), QByteArray("\xFF")}, 0);
    // "q" refers to object 3, the number 5, and "b" to object 4, the lone byte 0xFF. This differs
    // from XML, where damage after the entry refuses the document: here references lead straight
    // to the value.
    EXPECT_FALSE(plist::parse(damagedNeighbour).has_value());
    EXPECT_EQ(plist::parseRootEntry(damagedNeighbour, QStringLiteral("q")), Value(5));
}

// A reader of a mapped file hears how far the pass has come, often enough
// to keep only a window of the file, and the answer does not change.
TEST(XmlPlistScannerTest, APassOverALargeDocumentTellsHowFarItHasCome)
{
    // The two bodies reach a large size in different ways: one text run three steps long, where
    // progress has to be told from inside a single element, and 400000 short pairs of 33 bytes
    // each, about 13.2 million bytes, where it has to be told between elements.
    const QByteArray filler = "<key>f</key><data>" + QByteArray(3 * XmlPlistScanner::kProgressStep, 'A') + "</data>";
    const QByteArray many = times("<key>n</key><integer>12</integer>", 400000);
    for (const QByteArray& body : {filler, many}) {
        for (const bool withEntry : {false, true}) {
            const QByteArray document = "<?xml version=\"1.0\"?><plist><dict>" + body
                + (withEntry ? QByteArray("<key>q</key><string>here</string>") : QByteArray()) + "</dict></plist>";
            std::vector<qsizetype> told;
            const auto entry = XmlPlistScanner::findRootEntry(document, "q", plist::kMaxNestingDepth,
                                                              [&told](qsizetype at) { told.push_back(at); });
            // The same search without a callback is the reference for found, begin and end. When
            // "q" is absent the search still has to succeed, with found equal in both runs.
            const auto plain = XmlPlistScanner::findRootEntry(document, "q", plist::kMaxNestingDepth);
            ASSERT_TRUE(entry.ok);
            EXPECT_EQ(entry.found, plain.found);
            EXPECT_EQ(entry.begin, plain.begin);
            EXPECT_EQ(entry.end, plain.end);
            // In order, a step apart at most, up to near the end.
            ASSERT_FALSE(told.empty());
            qsizetype last = 0;
            // Positions must rise strictly, starting above 0. The 64 bytes of slack mean that a
            // report need not fall exactly on a step.
            for (const qsizetype at : told) {
                EXPECT_GT(at, last);
                EXPECT_LE(at - last, XmlPlistScanner::kProgressStep + 64);
                last = at;
            }
            EXPECT_GT(last, document.size() - XmlPlistScanner::kProgressStep - 64);
            // The public function takes the callback too, and here also a null error pointer. A
            // document without "q" must give the empty Value, not a refusal.
            const std::optional<Value> read = plist::parseRootEntry(document, QStringLiteral("q"), nullptr, [](qsizetype) {});
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(*read, withEntry ? Value(QStringLiteral("here")) : Value());
        }
    }
}
