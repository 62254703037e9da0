// XML property lists: the structure check before libplist, libplist, the
// conversion to values, and the writers on what was read.
#include "fuzz/FuzzTarget.h"

#include "Platform/PropertyList.h"
#include "Platform/XmlPlistScanner.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Depth of the tree libplist builds, without recursion; -1 when it refuses.
int libplistDepth(const QByteArray& xml)
{
    plist_t root = nullptr;
    plist_from_xml(xml.constData(), static_cast<uint32_t>(xml.size()), &root);
    if (!root)
        return -1;
    int deepest = 0;
    std::vector<std::pair<plist_t, int>> pending{{root, 1}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        const plist_type type = plist_get_node_type(node);
        if (type == PLIST_ARRAY) {
            deepest = std::max(deepest, depth);
            for (uint32_t i = 0; i < plist_array_get_size(node); ++i)
                pending.push_back({plist_array_get_item(node, i), depth + 1});
        } else if (type == PLIST_DICT) {
            deepest = std::max(deepest, depth);
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                std::free(key);
                if (!item)
                    break;
                pending.push_back({item, depth + 1});
            }
            std::free(it);
        }
    }
    // Inputs of fuzzing size nest a few hundred levels at most: libplist
    // frees that much without trouble.
    plist_free(root);
    return deepest;
}

} // namespace

std::vector<fuzz::Seed> fuzz::seeds()
{
    std::vector<Seed> out;
    int i = 0;
    for (const platform::Value& v : sampleValues())
        out.push_back({QStringLiteral("value-%1.plist").arg(i++), platform::plist::toXml(v)});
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
    const int actual = libplistDepth(bytes);
    const bool tooDeep = !scan.ok && scan.deepest > kLimit;
    if (scan.ok && actual > kLimit)
        fail("the scanner accepted a tree deeper than its limit");
    // A repeated key replaces a deeper value, so the final tree may be
    // shallower than the deepest one built on the way.
    if (!tooDeep && actual >= 0 && scan.deepest < actual)
        fail("libplist built a deeper tree than the scanner saw");
    if (!scan.ok && !tooDeep && actual >= 0)
        fail("the scanner refused as malformed what libplist reads");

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
