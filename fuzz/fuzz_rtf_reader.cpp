// libFuzzer target: the RTF reader on any bytes. What it reads must write
// back as RTF that reads to the same characters.
#include "Platform/Text/ANAttributedString.h"
#include "Platform/Text/RTFReader.h"
#include "Platform/Text/RTFWriter.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const platform::RTFReader::Result result = platform::RTFReader::read(bytes);
    if (!result.text)
        return 0;
    const platform::ANAttributedString& text = *result.text;
    qsizetype covered = 0;
    for (const auto& run : text.runs()) {
        if (run.location != covered || run.length <= 0)
            std::abort();
        covered += run.length;
    }
    if (covered != text.length())
        std::abort();
    const platform::RTFReader::Result again = platform::RTFReader::read(platform::RTFWriter::write(text));
    if (!again.text || again.truncated || again.text->string() != text.string())
        std::abort();
    return 0;
}
