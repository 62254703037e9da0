// XML property lists: the structure check before libplist, libplist, the
// conversion to values, and the writers on what was read.
#include "fuzz/FuzzTarget.h"

#include "Platform/PropertyList.h"
#include "Platform/XmlPlistReader.h"
#include "Platform/XmlPlistScanner.h"
#include "tests/LibplistDepth.h"

std::vector<fuzz::Seed> fuzz::seeds()
{
    std::vector<Seed> out =
        sampleSeeds(QStringLiteral(".plist"), [](const platform::Value& v) { return platform::plist::toXml(v); });
    // Keys the direct reader leaves to libplist, or reads as it does:
    // holding a NUL byte, written with entities, around comments, twice.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    const QByteArray tail = "</dict>\n</plist>\n";
    const std::pair<const char*, QByteArray> keys[] = {
        {"key-holding-nul.plist", "<key>q" + QByteArray(1, '\0') + "x</key><integer>1</integer><key>q</key><true/>"},
        {"key-nul-twin-last.plist", "<key>q</key><true/><key>q" + QByteArray(1, '\0') + "</key><string>b</string>"},
        {"key-entities.plist", "<key>&#113;&amp;&lt;&#x41;</key><string>a &gt; b</string><key>q</key><false/>"},
        {"key-comments.plist", "<key>q<!-- x -->r</key><integer>2</integer><!-- <key>q</key> --><key>q</key><real>1.5</real>"},
        {"key-twice.plist", "<key>q</key><dict><key>a</key><integer>1</integer></dict><key>q</key><array/>"},
        {"key-cdata.plist", "<key><![CDATA[q]]></key><string>c</string>"},
    };
    for (const auto& [name, body] : keys)
        out.push_back({QString::fromLatin1(name), head + body + tail});
    return out;
}

bool fuzz::testOneInput(const uint8_t* data, size_t size)
{
    namespace plist = platform::plist;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (bytes.isEmpty() || plist::isBinary(bytes))
        return false;

    // The scanner must see at least the depth libplist builds; a small
    // limit lets fuzzing inputs reach it.
    constexpr int kLimit = 6;
    const plist::XmlPlistScanner::Result scan = plist::XmlPlistScanner::scan(bytes, kLimit);
    const int actual = plisttest::libplistDepth(bytes);
    const bool tooDeep = !scan.ok && scan.deepest > kLimit;
    if (scan.ok && actual > kLimit)
        fail("the scanner accepted a tree deeper than its limit");
    // A repeated key replaces a deeper value, so the final tree may be
    // shallower than the deepest one built on the way.
    if (!tooDeep && actual >= 0 && scan.deepest < actual)
        fail("libplist built a deeper tree than the scanner saw");
    if (!scan.ok && !tooDeep && actual >= 0)
        fail("the scanner refused as malformed what libplist reads");

    // The direct reader answers only where it reads exactly as the
    // libplist path does; elsewhere it leaves the document to that path.
    for (const int depth : {kLimit, plist::kMaxNestingDepth}) {
        if (const std::optional<platform::Value> direct = plist::XmlPlistReader::read(bytes, depth)) {
            const std::optional<platform::Value> guarded = plist::parseXmlThroughLibplist(bytes);
            if (!guarded)
                fail("the direct reader read what the libplist path refuses");
            if (plist::toXml(*direct) != plist::toXml(*guarded))
                fail("the direct reader read another value than the libplist path");
        }
    }

    QString error;
    const std::optional<platform::Value> value = plist::parse(bytes, &error);
    if (!value) {
        if (error.isEmpty())
            fail("refused without a reason");
        return false;
    }
    // One root entry, read without the rest, is the whole parse's: for a
    // few of the keys the root has, and one it may lack.
    if (value->isDict()) {
        QStringList keys{QStringLiteral("q")};
        for (const auto& [key, entry] : value->toDict()) {
            if (keys.size() >= 4)
                break;
            keys << key;
        }
        for (const QString& key : keys) {
            const std::optional<platform::Value> entry = plist::parseRootEntry(bytes, key);
            if (!entry)
                fail("one root entry is refused of a document the whole parse reads");
            if (plist::toXml(*entry) != plist::toXml((*value)[key])) // as written: a NaN is unequal to itself
                fail("one root entry reads otherwise than in the whole parse");
        }
    }
    // What was read is written and read back unchanged from then on.
    const QByteArray xml = plist::toXml(*value);
    const QByteArray binary = plist::toBinary(*value);
    if (xml.isEmpty() || binary.isEmpty())
        fail("a value read cannot be written");
    const auto fromXml = plist::parse(xml);
    const auto fromBinary = plist::parse(binary);
    if (!fromXml || !fromBinary)
        fail("written output does not read back");
    if (plist::toXml(*fromXml) != xml)
        fail("the XML form is not stable");
    if (plist::toBinary(*fromBinary) != binary)
        fail("the binary form is not stable");
    return true;
}
