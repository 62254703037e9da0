// Archived data read as an attributed string ("stringData"): whatever is
// accepted archives again to data that reads back equal.
#include "fuzz/FuzzTarget.h"
#include "fuzz/RichTextSamples.h"

#include "Platform/Archive.h"

std::vector<fuzz::Seed> fuzz::seeds()
{
    std::vector<Seed> out;
    int i = 0;
    for (const platform::ANAttributedString& text : richTextSamples())
        out.push_back({QStringLiteral("sample-%1.archive").arg(i++),
                       platform::archive::archivedDataWithAttributedString(text)});
    return out;
}

bool fuzz::testOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const auto text = platform::archive::unarchiveAttributedString(bytes, &error);
    if (!text) {
        if (error.isEmpty())
            fail("refused without a reason");
        return false;
    }
    const auto again =
        platform::archive::unarchiveAttributedString(platform::archive::archivedDataWithAttributedString(*text));
    if (!again || *again != *text)
        fail("an attributed string read does not archive back to itself");
    return true;
}
