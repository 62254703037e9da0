// The text of a file another program wrote, in whatever encoding it was
// saved: the one its byte-order mark names (UTF-8, UTF-16 or UTF-32, as
// spreadsheet programs save "Unicode text"), else UTF-8 (what editors here
// save), else Latin-1 (what older programs wrote), so that no byte is
// lost and nothing is refused for its encoding.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>

#include <optional>

namespace platform {

// The file's characters; the byte-order mark is not among them.
QString decodeOutsideText(const QByteArray& bytes);

// The encoding the file's byte-order mark names, none without a mark.
std::optional<QStringConverter::Encoding> byteOrderMarkEncoding(const QByteArray& bytes);

} // namespace platform
