// The RTF reader on any bytes: runs cover the text exactly, and what is
// read writes back as RTF that reads to the same characters.
#include "fuzz/FuzzTarget.h"
#include "fuzz/RichTextSamples.h"

#include "Platform/Text/RTFReader.h"
#include "Platform/Text/RTFWriter.h"

// Reads the input as RTF, checks that the runs fit the text, writes it with RTFWriter and reads it
// once more. The round trip compares characters, not attributes. Input that yields no text returns
// false. The seeds are the shared rich text samples and one text written by hand.
std::vector<fuzz::Seed> fuzz::seeds()
{
    std::vector<Seed> out;
    int i = 0;
    for (const platform::ANAttributedString& text : richTextSamples())
        out.push_back({QStringLiteral("sample-%1.rtf").arg(i++), platform::RTFWriter::write(text)});
    // Holds a hex escape, a Unicode escape with its one fallback character, another after uc0 with
    // none, and a starred group that a reader may skip.
    out.push_back({QStringLiteral("escapes.rtf"),
                   QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fswiss Helvetica;}"
                                     "{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs24\\cf1 caf\\'e9 "
                                     "\\u8364? \\uc0\\u8364 {\\*\\unknown skipped}\\par}")});
    return out;
}

bool fuzz::testOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const platform::RTFReader::Result result = platform::RTFReader::read(bytes);
    if (!result.text)
        return false;
    const platform::ANAttributedString& text = *result.text;
    qsizetype covered = 0;
    for (const auto& run : text.runs()) {
        // Runs of 3 and 2 characters must start at 0 and 3, which leaves covered at 5. Gaps,
        // overlaps and empty runs fail.
        if (run.location != covered || run.length <= 0)
            fail("runs do not cover the text in order");
        covered += run.length;
    }
    if (covered != text.length())
        fail("runs do not cover the whole text");
    const platform::RTFReader::Result again = platform::RTFReader::read(platform::RTFWriter::write(text));
    // The first read may be truncated but the second may not, as it gets only text that the reader
    // already let through.
    if (!again.text || again.truncated || again.text->string() != text.string())
        fail("written RTF does not read back to the same characters");
    return true;
}
