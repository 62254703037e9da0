#include "Platform/OutsideText.h"

#include <QStringDecoder>

namespace platform {

std::optional<QStringConverter::Encoding> byteOrderMarkEncoding(const QByteArray& bytes)
{
    // Without an expected first character, only a mark names an encoding.
    return QStringConverter::encodingForData(bytes);
}

QString decodeOutsideText(const QByteArray& bytes)
{
    // Stateless: a sequence cut off at the end counts as an error. A
    // decoder leaves out the mark at the start.
    if (const std::optional<QStringConverter::Encoding> marked = byteOrderMarkEncoding(bytes)) {
        QStringDecoder decoder(*marked, QStringConverter::Flag::Stateless);
        return decoder.decode(bytes);
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

} // namespace platform
