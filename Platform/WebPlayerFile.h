// The web-player file ("anw"): an 8-byte little-endian length N, a zip
// archive of N bytes holding "infoDict.plist", then the body, whose blocks
// (preview, document, media) the info dictionary addresses by "offset"
// (from the body's start) and "length". The reader trusts none of it: every
// block it hands out lies wholly inside the file.
#pragma once

#include "Platform/Value.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

class QIODevice;

namespace platform::webplayer {

struct Block {
    qint64 offset = 0; // from the body's start
    qint64 length = 0;
};

struct Info {
    int fileVersion = 0;
    qint64 fileSize = 0;
    qint64 bodyStart = 0; // 8 + N
    std::optional<Block> preview;
    std::optional<Block> document;
    std::map<QString, Block> media; // by file name
    Dict infoDict;

    // The block's first byte in the file.
    qint64 filePosition(const Block& block) const { return bodyStart + block.offset; }
};

// The info archive and its member are small: more is no web-player file.
constexpr qint64 kMaxInfoArchiveSize = 16 * 1024 * 1024;

// Reads and checks the header and the info dictionary. A listed block that
// does not lie inside the file (negative offset, empty, past the end, sums
// that would overflow) refuses the file.
std::optional<Info> readInfo(QIODevice& file, QString* error = nullptr);
std::optional<Info> readInfoFile(const QString& path, QString* error = nullptr);

// The one member of a zipped block, when it holds no more than maxSize
// bytes.
QByteArray readZippedBlock(QIODevice& file, const Info& info, const Block& block, const QString& member,
                           qint64 maxSize, QString* error = nullptr);

// The member of a zip archive in memory, at most maxSize bytes (counted as
// they are read; the size the archive states may lie).
QByteArray unzipMember(const QByteArray& archive, const QString& member, qint64 maxSize);

// The whole file: the length of the info archive, the archive, the body.
QByteArray assemble(const QByteArray& infoArchive, const QByteArray& body);

} // namespace platform::webplayer
