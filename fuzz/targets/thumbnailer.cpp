// The thumbnailer's reading of a downloaded document: the property list,
// "quickLookDict" and its version, then the stored TIFF through the
// picture limits. The first byte chooses what the rest is: a whole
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
    return out;
}

bool fuzz::testOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return false;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const QByteArray document = (data[0] & 1) ? thumbnailerDocumentWith(rest) : rest;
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
