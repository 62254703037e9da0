#include "Platform/PropertyList.h"
#include "Platform/XmlPlistScanner.h"
#include "tests/LibplistDepth.h"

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

constexpr int kLevels = 300000;

QByteArray times(const char* text, int n)
{
    return QByteArray(text).repeated(n);
}

struct Hostile {
    const char* name;
    QByteArray xml;
};

// Documents whose real nesting is kLevels, each hiding its depth behind
// markup that a reader with other tokenizing rules would skip or count
// as closing.
std::vector<Hostile> hostileDocuments()
{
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

TEST(XmlPlistScannerTest, DeepTreesHiddenBehindMarkupAreRefusedBeforeLibplistSeesThem)
{
    for (const Hostile& h : hostileDocuments()) {
        SCOPED_TRACE(h.name);
        const XmlPlistScanner::Result r = XmlPlistScanner::scan(h.xml, plist::kMaxNestingDepth);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.deepest, plist::kMaxNestingDepth + 1);
        QString error;
        EXPECT_FALSE(plist::parse(h.xml, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("deeper than %1").arg(plist::kMaxNestingDepth))) << error.toStdString();
    }
}

TEST(XmlPlistScannerTest, DecoysInsideMarkupDoNotCountWhereLibplistSkipsThem)
{
    const QByteArray decoys = times("<array><dict>", kLevels);
    const struct {
        const char* name;
        QByteArray xml;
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
    const char alphabet[] = "<>/\"'!?-[]= \0adkyrnt";
    std::mt19937 rng(11);
    int built = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes = seed;
        const int edits = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < edits; ++i) {
            const auto at = static_cast<qsizetype>(rng() % static_cast<uint32_t>(bytes.size()));
            const char c = alphabet[rng() % (sizeof alphabet - 1)];
            switch (rng() % 3) {
            case 0: bytes[at] = c; break;
            case 1: bytes.insert(at, c); break;
            default: bytes.remove(at, 1); break;
            }
        }
        const int actual = plisttest::libplistDepth(bytes);
        const XmlPlistScanner::Result r = XmlPlistScanner::scan(bytes, 4);
        if (actual < 0)
            continue;
        ++built;
        // Refused for depth: the scan stopped at the first level too deep.
        if (!r.ok && r.deepest > 4)
            continue;
        ASSERT_TRUE(r.ok) << "refused what libplist reads: " << bytes.toStdString();
        // Equal, or deeper when a repeated key replaced a deeper value.
        ASSERT_GE(r.deepest, actual) << bytes.toStdString();
    }
    EXPECT_GT(built, 1000);
}

// Reading one root entry must give what the whole parse gives for it,
// however the document spells its markup around and inside that entry.
TEST(XmlPlistScannerTest, OneRootEntryReadsAsTheWholeParseGivesIt)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    const QByteArray picture = "<dict><key>v</key><integer>1</integer><key>d</key><data>AAEC</data></dict>";
    struct Case {
        const char* name;
        QByteArray body;
    };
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray document = head + c.body + "</plist>\n";
        const std::optional<Value> whole = plist::parse(document);
        ASSERT_TRUE(whole.has_value());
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
    const std::vector<QByteArray> refused = {
        "",
        "not a property list",
        "<plist><dict><key>q</key><dict><key>a</key>",           // ends inside the value
        "<plist><dict><key>q</key><integer>1</integer><array></dict></plist>", // crossed tags
        "<plist>" + times("<dict><key>q</key>", 5000) + "<true/>" + times("</dict>", 5000) + "</plist>", // too deep
    };
    for (const QByteArray& document : refused) {
        SCOPED_TRACE(document.left(60).constData());
        QString error;
        EXPECT_FALSE(plist::parseRootEntry(document, QStringLiteral("q"), &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
}
