// Binary property lists: our own hardened reader, then the writers on
// what was read.
#include "fuzz/FuzzTarget.h"

#include "Platform/PropertyList.h"

// Parses the input, writes the value as binary and as XML, and reads both back. The XML has only
// to parse, while the binary must come out byte for byte the same when written again. A refused
// input must carry a reason.
std::vector<fuzz::Seed> fuzz::seeds()
{
    return sampleSeeds(QStringLiteral(".bplist"), [](const platform::Value& v) { return platform::plist::toBinary(v); });
}

bool fuzz::testOneInput(const uint8_t* data, size_t size)
{
    namespace plist = platform::plist;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<platform::Value> value = plist::parse(bytes, &error);
    if (!value) {
        if (error.isEmpty())
            fail("refused without a reason");
        return false;
    }
    const QByteArray binary = plist::toBinary(*value);
    const QByteArray xml = plist::toXml(*value);
    if (binary.isEmpty() || xml.isEmpty())
        fail("a value read cannot be written");
    const auto again = plist::parse(binary);
    if (!again)
        fail("written output does not read back");
    // The comparison is with the first output, not the input, which may lay out the same value in
    // other bytes.
    if (plist::toBinary(*again) != binary)
        fail("the binary form is not stable");
    if (!plist::parse(xml))
        fail("the XML form of a binary list does not read back");
    return true;
}
