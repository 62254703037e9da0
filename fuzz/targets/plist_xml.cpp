// XML property lists: the structure check before libplist, libplist, the
// conversion to values, and the writers on what was read.
#include "fuzz/FuzzTarget.h"

#include "Platform/PropertyList.h"
#include "Platform/XmlPlistReader.h"
#include "Platform/XmlPlistScanner.h"
#include "tests/LibplistDepth.h"

std::vector<fuzz::Seed> fuzz::seeds()
{
    return sampleSeeds(QStringLiteral(".plist"), [](const platform::Value& v) { return platform::plist::toXml(v); });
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
