// Web-player files: the header, the info archive and its dictionary, and
// the blocks it addresses. Whatever the reader accepts lies inside the
// file, and reading its zipped blocks stays within the caps.
#include "fuzz/FuzzTarget.h"

#include "Platform/PropertyList.h"
#include "Platform/WebPlayerFile.h"

#include <QBuffer>

#include <zip.h>

namespace {

// Builds a one-member zip in memory: libzip writes the archive into a growable buffer source,
// which is read back once the archive is closed. If that source cannot be examined or opened, the
// result is an empty array.
QByteArray webSeedZip(const QByteArray& data, const char* name)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    // Closing the archive drops its reference to the source. This extra one keeps the buffer alive
    // for the reading below and is given back by zip_source_free.
    zip_source_keep(out);
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    // The source refers to the caller's bytes without copying or owning them, and libzip reads
    // them only in zip_close, so data has to stay unchanged until then.
    zip_source_t* member = zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &error);
    zip_file_add(za, name, member, ZIP_FL_ENC_UTF_8);
    zip_close(za);
    QByteArray bytes;
    zip_stat_t st;
    if (zip_source_stat(out, &st) == 0 && zip_source_open(out) == 0) {
        bytes.resize(qsizetype(st.size));
        zip_source_read(out, bytes.data(), st.size);
        zip_source_close(out);
    }
    zip_source_free(out);
    zip_error_fini(&error);
    return bytes;
}

platform::Dict webSeedBlock(qint64 offset, qint64 length)
{
    platform::Dict d;
    d[QStringLiteral("offset")] = offset;
    d[QStringLiteral("length")] = length;
    return d;
}

// Lays out the body first and notes where each block lands, then zips those notes as the info
// archive. Offsets count from the start of the body, not of the file, so the document's zip sits
// at 0.
QByteArray webSeedFile(bool withMedia)
{
    platform::Dict doc;
    doc[QStringLiteral("fileVersion")] = 190000;
    const QByteArray docZip = webSeedZip(platform::plist::toXml(doc), "animation.anm");
    QByteArray body = docZip;
    platform::Dict info;
    info[QStringLiteral("fileVersion")] = 190000;
    info[QStringLiteral("anmDocDict")] = webSeedBlock(0, docZip.size());
    if (withMedia) {
        // The length is given because the literal holds NUL bytes, at which a plain C string would
        // end. The literal is split after \x14 since the f of ftyp would otherwise be read as
        // another hex digit. Its bytes add up as 4 + 8 + 4 + 4 = 20.
        const QByteArray movie("\0\0\0\x14" "ftypqt  \0\0\0\0qt  ", 20);
        platform::Dict media;
        // Must come before the append: body.size() is still the end of the document's zip, so a
        // zip of 300 bytes gives the movie offset 300 and length 20.
        media[QStringLiteral("clip.mov")] = webSeedBlock(body.size(), movie.size());
        body += movie;
        info[QStringLiteral("usedMediaDict")] = media;
    }
    return platform::webplayer::assemble(webSeedZip(platform::plist::toXml(info), "infoDict.plist"), body);
}

} // namespace

std::vector<fuzz::Seed> fuzz::seeds()
{
    return {{QStringLiteral("document.anw"), webSeedFile(false)}, {QStringLiteral("media.anw"), webSeedFile(true)}};
}

bool fuzz::testOneInput(const uint8_t* data, size_t size)
{
    namespace web = platform::webplayer;
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    QString error;
    const std::optional<web::Info> info = web::readInfo(file, &error);
    if (!info) {
        if (error.isEmpty())
            fail("refused without a reason");
        return false;
    }
    // A block may end exactly at the end of the file: in 200 bytes, position 150 with length 50
    // passes and length 51 does not. Empty blocks count as outside.
    const auto inside = [&](const web::Block& b) {
        return b.offset >= 0 && b.length >= 1 && info->filePosition(b) >= info->bodyStart
               && info->filePosition(b) + b.length <= qint64(size);
    };
    // A body starting right at the end of the file is allowed; it is simply empty.
    if (info->bodyStart < 9 || info->bodyStart > qint64(size))
        fail("the body starts outside the file");
    if ((info->preview && !inside(*info->preview)) || (info->document && !inside(*info->document)))
        fail("a block outside the file was accepted");
    for (const auto& [name, block] : info->media)
        if (!inside(block) || name.isEmpty())
            fail("a media block outside the file was accepted");
    // The document block is optional, and a failed read of it is no error here: only a result
    // longer than the cap is, while one of exactly kCap bytes passes.
    if (info->document) {
        constexpr qint64 kCap = 1024 * 1024;
        const QByteArray doc = web::readZippedBlock(file, *info, *info->document, QStringLiteral("animation.anm"), kCap);
        if (doc.size() > kCap)
            fail("a member past its cap was read");
    }
    return true;
}
