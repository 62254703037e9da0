// The thumbnailer's reading of a downloaded document: the property list,
// "quickLookDict" and its version, then the stored TIFF through the
// picture limits. The entry's reading (which skips the rest of the
// document) is held to the whole parse's answer. The first byte chooses what the rest is: a whole
// document (even), or a picture stored as the document's thumbnail and
// preview (odd), so that the decoder is reached without the fuzzer having
// to keep a property list intact.
#include "fuzz/FuzzTarget.h"

#include "Platform/PropertyList.h"
#include "QuickLook/QuickLookGenerator.h"
#include "tests/QuickLook/QuickLookFixtures.h"

namespace {

QByteArray thumbnailerDocumentWith(const QByteArray& picture)
{
    return qltest::documentBytes(platform::Dict{{QStringLiteral("quickLookVersion"), platform::Value(1)},
                                                {QStringLiteral("quickLookPreview"), platform::Value(picture)},
                                                {QStringLiteral("quickLookThumbnail"), platform::Value(picture)}});
}

} // namespace

// Documents whose root keys the scanner cannot read as written: a key
// holding a NUL byte (libplist cuts it there), one written with an entity
// or around a comment, the key twice. Each stores a picture where the
// whole parse finds it.
std::vector<fuzz::Seed> keySpellingSeeds(const platform::Dict& entry)
{
    using platform::Value;
    platform::Dict old = entry;
    old[QStringLiteral("quickLookVersion")] = 2;
    const QByteArray nul(1, '\0');
    const QByteArray name = "quickLookDict";
    const std::pair<const char*, std::vector<std::pair<QByteArray, Value>>> layouts[] = {
        {"key-then-nul-twin.anm", {{name, Value(old)}, {name + nul + "x", Value(entry)}}},
        {"nul-twin-then-key.anm", {{name + nul + "x", Value(old)}, {name, Value(entry)}}},
        {"only-nul-key.anm", {{name + nul + "junk", Value(entry)}}},
        {"entity-key.anm", {{"quickLook&#68;ict", Value(entry)}}},
        {"comment-in-key.anm", {{"quickLook<!-- c -->Dict", Value(entry)}}},
        {"key-twice.anm", {{name, Value(old)}, {name, Value(entry)}}},
    };
    std::vector<fuzz::Seed> out;
    for (const auto& [file, entries] : layouts)
        out.push_back({QString::fromLatin1(file), QByteArray(1, '\0') + qltest::documentWithRootEntries(entries)});
    return out;
}

std::vector<fuzz::Seed> fuzz::seeds()
{
    const QByteArray preview = qltest::tiffBytes(qltest::bandedPicture(40, 30));
    const QByteArray thumbnail = qltest::tiffBytes(qltest::bandedPicture(12, 8));
    const platform::Dict entry{{QStringLiteral("quickLookVersion"), platform::Value(1)},
                               {QStringLiteral("quickLookPreview"), platform::Value(preview)},
                               {QStringLiteral("quickLookThumbnail"), platform::Value(thumbnail)}};
    const QByteArray xml = qltest::documentBytes(entry);
    const std::optional<platform::Value> parsed = platform::plist::parse(xml);
    std::vector<Seed> out;
    out.push_back({QStringLiteral("document.anm"), QByteArray(1, '\0') + xml});
    if (parsed)
        out.push_back({QStringLiteral("document-binary.anm"), QByteArray(1, '\0') + platform::plist::toBinary(*parsed)});
    out.push_back({QStringLiteral("thumbnail.tiff"), QByteArray(1, '\1') + thumbnail});
    QImage grey = qltest::bandedPicture(9, 5).convertToFormat(QImage::Format_Grayscale8);
    out.push_back({QStringLiteral("grey.tiff"), QByteArray(1, '\1') + qltest::tiffBytes(grey)});
    for (fuzz::Seed& seed : keySpellingSeeds(entry))
        out.push_back(std::move(seed));
    return out;
}

bool fuzz::testOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return false;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const QByteArray document = (data[0] & 1) ? thumbnailerDocumentWith(rest) : rest;
    // The entry is found without the whole parse where that is sure to
    // give the same: wherever the whole parse reads the document, both
    // answer alike, and in both forms.
    const QString key = QStringLiteral("quickLookDict");
    if (const std::optional<platform::Value> whole = platform::plist::parse(document)) {
        for (const QByteArray& form : {document, platform::plist::toBinary(*whole)}) {
            const std::optional<platform::Value> wholeOfForm = platform::plist::parse(form);
            if (!wholeOfForm)
                fail("a document read does not read back in binary");
            const platform::Value expected = wholeOfForm->isDict() ? (*wholeOfForm)[key] : platform::Value();
            const std::optional<platform::Value> entry = platform::plist::parseRootEntry(form, key);
            if (!entry)
                fail("the entry's reading refuses a document the whole parse reads");
            if (platform::plist::toXml(*entry) != platform::plist::toXml(expected)) // as written: a NaN is unequal to itself
                fail("the entry's reading answers otherwise than the whole parse");
        }
    }
    bool drawn = false;
    for (const QuickLookRequest::Kind kind : {QuickLookRequest::Kind::Thumbnail, QuickLookRequest::Kind::Preview}) {
        const QImage picture = QuickLookPictureFromDocumentData(document, kind);
        if (picture.isNull())
            continue;
        if (picture.width() <= 0 || picture.height() <= 0 || picture.width() > kQuickLookMaxPictureSide
            || picture.height() > kQuickLookMaxPictureSide)
            fail("a picture past the size limits was decoded");
        drawn = true;
    }
    return drawn;
}
