// libFuzzer target: archived data read as an attributed string
// ("stringData"). Whatever is accepted must archive again to data that
// reads back to the same string.
#include "Platform/Archive.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const auto text = platform::archive::unarchiveAttributedString(bytes, &error);
    if (!text) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    const auto again =
        platform::archive::unarchiveAttributedString(platform::archive::archivedDataWithAttributedString(*text));
    if (!again || *again != *text)
        std::abort();
    return 0;
}
