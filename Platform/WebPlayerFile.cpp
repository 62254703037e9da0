/*
 * Reads and writes a container made of a length, a small zip archive with an info dictionary, and
 * a body that the dictionary describes. readInfo() has to run first: it checks the header, unpacks
 * and parses the dictionary and turns its entries into blocks measured against the file's size.
 * readZippedBlock() then relies on that Info to find a block in the same file and unpack one
 * member. Both unpack through unzipMember(), which enforces the size limits, while assemble() lays
 * out the same format in the other direction.
 */
#include "Platform/WebPlayerFile.h"

#include "Platform/Files/RegularFile.h"
#include "Platform/PropertyList.h"

#include <QFile>
#include <QIODevice>

#include <zip.h>

#include <vector>

namespace platform::webplayer {

namespace {

bool webPlayerFail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// All or nothing: a failed seek or a short read gives an empty array, so callers need not handle
// partial data.
QByteArray readAt(QIODevice& file, qint64 position, qint64 length)
{
    if (!file.seek(position))
        return {};
    QByteArray bytes = file.read(length);
    return bytes.size() == length ? bytes : QByteArray();
}

// A block of the info dictionary, checked against the file.
bool webPlayerBlock(const Value& value, const Info& info, Block* out)
{
    if (!value.isDict())
        return false;
    const Dict d = value.toDict();
    const Value offset = dictGet(d, QStringLiteral("offset"));
    const Value length = dictGet(d, QStringLiteral("length"));
    if (!offset.isNumber() || !length.isNumber())
        return false;
    const qint64 o = offset.longLongValue();
    const qint64 l = length.longLongValue();
    // readInfo() keeps bodyStart within the file before any block is checked, so this is not
    // negative. With a body of 100 bytes, offset 90 takes a length up to 10, and offset 100 leaves
    // no room for even one byte.
    const qint64 bodySize = info.fileSize - info.bodyStart;
    // 0 <= offset, 1 <= length <= bodySize - offset: no sum that can overflow.
    if (o < 0 || l < 1 || o > bodySize || l > bodySize - o)
        return false;
    out->offset = o;
    out->length = l;
    return true;
}

} // namespace

QByteArray unzipMember(const QByteArray& archive, const QString& member, qint64 maxSize)
{
    if (archive.isEmpty() || member.isEmpty() || maxSize < 0)
        return {};
    zip_error_t zerror;
    zip_error_init(&zerror);
    // The 0 tells libzip not to free the buffer: it reads straight from archive's bytes, which
    // therefore must stay put until zip_discard() below.
    zip_source_t* source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &zerror);
    zip_t* za = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zerror) : nullptr;
    zip_error_fini(&zerror);
    if (!za) {
        // A successful open takes over the source; after a failed one it is still ours to free.
        if (source)
            zip_source_free(source);
        return {};
    }
    QByteArray out;
    const zip_int64_t index = zip_name_locate(za, member.toUtf8().constData(), 0);
    zip_stat_t st;
    zip_stat_init(&st);
    // The stated size serves as a cheap first refusal, and st.size means nothing unless
    // ZIP_STAT_SIZE is set.
    if (index >= 0 && zip_stat_index(za, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)
        && st.size <= zip_uint64_t(maxSize)) {
        if (zip_file_t* f = zip_fopen_index(za, zip_uint64_t(index), 0)) {
            // Empty but not null, so that a member of zero bytes can be told from the null array
            // returned on failure.
            QByteArray read(0, Qt::Uninitialized);
            std::vector<char> buffer(1 << 16);
            bool ok = true;
            for (;;) {
                const zip_int64_t n = zip_fread(f, buffer.data(), buffer.size());
                // Checked before appending, so what is kept never exceeds maxSize or the stated
                // size, whatever the data unpacks to.
                if (n < 0 || read.size() + n > maxSize || zip_uint64_t(read.size() + n) > st.size) {
                    ok = false;
                    break;
                }
                if (n == 0)
                    break;
                read.append(buffer.data(), qsizetype(n));
            }
            zip_fclose(f);
            if (ok && zip_uint64_t(read.size()) == st.size)
                out = read;
        }
    }
    zip_discard(za);
    return out;
}

std::optional<Info> readInfo(QIODevice& file, QString* error)
{
    Info info;
    info.fileSize = file.size();
    if (info.fileSize < 9) {
        webPlayerFail(error, QStringLiteral("too short for a web-player file"));
        return std::nullopt;
    }
    const QByteArray head = readAt(file, 0, 8);
    if (head.size() != 8) {
        webPlayerFail(error, QStringLiteral("unreadable"));
        return std::nullopt;
    }
    quint64 n = 0;
    // The lowest byte comes first, so the loop runs from the top one down: hex 10 02 and six zero
    // bytes give 0x0210 = 528, and the body starts at 536. The cast to unsigned char keeps bytes
    // above 0x7f from sign-extending.
    for (int i = 7; i >= 0; --i)
        n = (n << 8) | quint64(static_cast<unsigned char>(head[i]));
    // N <= size - 8, and small.
    if (n == 0 || n > quint64(info.fileSize - 8) || n > quint64(kMaxInfoArchiveSize)) {
        webPlayerFail(error, QStringLiteral("the info archive's length does not fit the file"));
        return std::nullopt;
    }
    info.bodyStart = 8 + qint64(n);
    const QByteArray archive = readAt(file, 8, qint64(n));
    const QByteArray plist = unzipMember(archive, QStringLiteral("infoDict.plist"), kMaxInfoArchiveSize);
    if (plist.isEmpty()) {
        webPlayerFail(error, QStringLiteral("no info dictionary"));
        return std::nullopt;
    }
    const std::optional<Value> value = plist::parse(plist);
    if (!value || !value->isDict()) {
        webPlayerFail(error, QStringLiteral("the info dictionary cannot be read"));
        return std::nullopt;
    }
    info.infoDict = value->toDict();
    info.fileVersion = dictGet(info.infoDict, QStringLiteral("fileVersion")).intValue();

    // A missing entry is fine and leaves the field unset; one that is present but wrong refuses
    // the whole file.
    const auto optionalBlock = [&](const QString& key, std::optional<Block>* out) {
        const Value v = dictGet(info.infoDict, key);
        if (v.isNull())
            return true;
        Block b;
        if (!webPlayerBlock(v, info, &b))
            return false;
        *out = b;
        return true;
    };
    if (!optionalBlock(QStringLiteral("previewDict"), &info.preview)
        || !optionalBlock(QStringLiteral("anmDocDict"), &info.document)) {
        webPlayerFail(error, QStringLiteral("a block lies outside the file"));
        return std::nullopt;
    }
    const Value media = dictGet(info.infoDict, QStringLiteral("usedMediaDict"));
    if (!media.isNull()) {
        if (!media.isDict()) {
            webPlayerFail(error, QStringLiteral("the media list cannot be read"));
            return std::nullopt;
        }
        const Dict list = media.toDict();
        for (auto it = list.begin(); it != list.end(); ++it) {
            Block b;
            const QString name = it->first;
            // A name must be a single path component: "a/b.png" refuses the file.
            if (name.isEmpty() || name.contains(QLatin1Char('/')) || !webPlayerBlock(it->second, info, &b)) {
                webPlayerFail(error, QStringLiteral("a media block lies outside the file"));
                return std::nullopt;
            }
            info.media[name] = b;
        }
    }
    return info;
}

// The file is closed again on return; Info holds positions only, so reading a block needs the file
// opened anew.
std::optional<Info> readInfoFile(const QString& path, QString* error)
{
    FileError failure;
    const std::unique_ptr<QFile> file = openRegularFile(path, &failure);
    if (!file) {
        webPlayerFail(error, failure.kind == FileError::Kind::NotRegular
                                 ? QStringLiteral("is %1, not a file").arg(failure.reason)
                                 : QStringLiteral("cannot be opened: %1").arg(failure.reason));
        return std::nullopt;
    }
    return readInfo(*file, error);
}

QByteArray readZippedBlock(QIODevice& file, const Info& info, const Block& block, const QString& member,
                           qint64 maxSize, QString* error)
{
    // A zip holding at most maxSize bytes is not much larger than that
    // (stored members add their headers).
    if (block.length > maxSize + 64 * 1024 + 1024) {
        webPlayerFail(error, QStringLiteral("the block is too large"));
        return {};
    }
    // A failed read gives an empty archive, which unzipMember() answers with a null array, so it
    // ends in the message below.
    const QByteArray archive = readAt(file, info.filePosition(block), block.length);
    QByteArray bytes = unzipMember(archive, member, maxSize);
    if (bytes.isNull())
        webPlayerFail(error, QStringLiteral("the block holds no \"%1\"").arg(member));
    return bytes;
}

QByteArray assemble(const QByteArray& infoArchive, const QByteArray& body)
{
    QByteArray out;
    out.reserve(8 + infoArchive.size() + body.size());
    quint64 n = quint64(infoArchive.size());
    // Low byte first, as readInfo() reads it: 528 becomes hex 10 02 and six zeros. Nothing is
    // checked here, though readInfo() refuses an empty archive or one above kMaxInfoArchiveSize.
    for (int i = 0; i < 8; ++i) {
        out.append(char(n & 0xff));
        n >>= 8;
    }
    out.append(infoArchive);
    out.append(body);
    return out;
}

} // namespace platform::webplayer
