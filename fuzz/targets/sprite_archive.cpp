// Sprite archives from the clipboard or a sprite file: what a paste reads
// before it touches the tree or the media folder.
#include "fuzz/FuzzTarget.h"

#include "Classes/Timeline/GVSpriteArchive.h"
#include "Platform/Archive.h"

// Hands the input to GVSpriteArchive::Read and checks what an accepted archive must keep to: at
// least one item and no more than kMaxItems, dictionaries throughout, a version no newer than
// kSpriteVersion, and data in the media contents. An error returns false before these checks. The
// seeds show the two layouts, clipboard and file.
std::vector<fuzz::Seed> fuzz::seeds()
{
    using platform::Array;
    using platform::Dict;
    const Dict item{{"kind", 4},
                    {"name", "Cube"},
                    {"spriteDict", Dict{{"start", 10}, {"duration", 100}, {"castDict", Dict{{"className", "GVGLCube"}}}}}};
    const Dict clipboard{{"itemDictArray", Array{item, item}},
                         {"usedCastFiles", Array{QStringLiteral("/media/a.png")}},
                         {"spriteVersion", 190000}};
    // The file layout has a single itemDict in place of the array and brings the media along,
    // named without the folder: a.png for /media/a.png.
    const Dict file{{"itemDict", item},
                    {"usedCastFiles", Array{QStringLiteral("/media/a.png")}},
                    {"usedCastFileContents", Array{Dict{{"fileName", "a.png"}, {"contentsData", QByteArray("png")}}}},
                    {"spriteVersion", 190000}};
    return {{QStringLiteral("clipboard.bin"), platform::archive::archivedDataWithRootObject(clipboard)},
            {QStringLiteral("file.anmobj"), platform::archive::archivedDataWithRootObject(file)}};
}

bool fuzz::testOneInput(const uint8_t* data, size_t size)
{
    GVSpriteArchive archive;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const GVSpriteArchive::Error error = GVSpriteArchive::Read(bytes, archive);
    if (error != GVSpriteArchive::Error::None)
        return false;
    // Both layouts are checked through items, so the single itemDict of a file has to arrive there
    // as one entry.
    if (archive.items.empty() || archive.items.size() > static_cast<size_t>(GVSpriteArchive::kMaxItems))
        fail("accepted archive without items or with too many");
    if (archive.version > GVSpriteArchive::kSpriteVersion)
        fail("accepted a newer archive");
    for (const platform::Value& item : archive.items)
        if (!item.isDict())
            fail("accepted an item that is no dictionary");
    // The list may be empty, as the clipboard seed brings paths and no contents.
    for (const platform::Value& entry : archive.usedCastFileContents)
        if (!entry[QStringLiteral("contentsData")].isData())
            fail("accepted media contents without data");
    return true;
}
