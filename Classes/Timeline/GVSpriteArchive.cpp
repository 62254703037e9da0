/*
 * Turns archive bytes into item dictionaries and media lists. Read checks the data, the root
 * dictionary, the version and the items in that order and stops at the first failure. The output
 * is filled along the way, so it is complete after Error::None alone.
 */
#include "Classes/Timeline/GVSpriteArchive.h"

#include "Classes/Document/ANDictionaryKeys.h"
#include "Platform/Archive.h"

GVSpriteArchive::Error GVSpriteArchive::Read(const QByteArray& data, GVSpriteArchive& out, QString* detail)
{
    if (data.isEmpty())
        return Error::Empty;
    const std::optional<platform::Value> value = platform::archive::unarchiveObjectWithData(data, detail);
    if (!value || !value->isDict())
        return Error::Unreadable;
    const platform::Dict& archive = value->toDict();
    const platform::Value& version = platform::dictGet(archive, ANKeys::spriteVersion);
    if (!version.isInteger() && !version.isReal())
        return Error::NoVersion;
    // Stored before the check, so a caller refused with NewerVersion can still tell which version
    // it met. The comparison uses the double: 190000.5 is refused.
    out.version = version.intValue();
    if (version.doubleValue() > kSpriteVersion)
        return Error::NewerVersion;
    out.items.clear();
    if (const platform::Value& one = platform::dictGet(archive, ANKeys::itemDict); one.isDict()) {
        out.items.push_back(one);
    } else if (const platform::Value& many = platform::dictGet(archive, ANKeys::itemDictArray);
               many.isArray()) {
        // Checked before copying. Entries that are not dictionaries are dropped below, and an
        // array of nothing else ends as NoItems.
        if (many.toArray().size() > static_cast<size_t>(kMaxItems))
            return Error::TooManyItems;
        for (const platform::Value& item : many.toArray())
            if (item.isDict())
                out.items.push_back(item);
    }
    if (out.items.empty())
        return Error::NoItems;
    out.usedCastFiles.clear();
    for (const platform::Value& p : platform::dictGet(archive, ANKeys::usedCastFiles).toArray())
        if (p.isString())
            out.usedCastFiles.push_back(p.toString());
    const platform::Value& contents = platform::dictGet(archive, ANKeys::usedCastFileContents);
    // True for an empty array too, or one whose entries are all dropped.
    out.hasContents = contents.isArray();
    out.usedCastFileContents.clear();
    for (const platform::Value& entry : contents.toArray())
        if (entry.isDict() && platform::dictGet(entry.toDict(), ANKeys::fileName).isString() &&
            platform::dictGet(entry.toDict(), ANKeys::contentsData).isData())
            out.usedCastFileContents.push_back(entry);
    return Error::None;
}
