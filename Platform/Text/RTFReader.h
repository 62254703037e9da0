// Reads RTF into an attributed string.
//
// Understood: the font and colour tables; \f \fs \b \i \ul \ulnone \cf
// \plain; \pard \ql \qr \qc \qj; \par \line \tab and the named special
// characters; \uN with \ucN fallbacks; \'hh in code page 1252; stroke
// (\strokewidth, \strokec, \outl), shadow (\shad, \shadx, \shady, \shadr,
// \shadc) and colour alpha (\alpha inside the colour table); hyperlink
// fields; a font's foundry ({\*\animorafoundry name} in its font table
// entry, which other readers skip). Ignorable destinations ({\*...}) and
// the known non-text destinations (style sheet, document information,
// pictures, headers...) are skipped; other unknown control words are
// ignored.
//
// Built for outside data: groups nest at most kMaxGroupDepth deep (deeper
// groups are skipped whole), \binN and \ucN skips never pass the end of
// the input, truncated input keeps the text read so far, and the work is
// linear in the input size.
#pragma once

#include "Platform/Text/ANAttributedString.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

class RTFReader {
public:
    static constexpr int kMaxGroupDepth = 256;
    // The ignorable destination that holds a font's foundry.
    static constexpr char kFoundryWord[] = "animorafoundry";

    struct Result {
        // Nothing when the data is not RTF at all.
        std::optional<ANAttributedString> text;
        QString error;
        // The data ended inside a group: text holds what was read.
        bool truncated = false;
        // Groups nested deeper than kMaxGroupDepth were skipped.
        bool groupsTooDeep = false;
    };

    static Result read(const QByteArray& data);

    // True when the data starts like RTF ("{\rtf", blanks allowed before).
    static bool looksLikeRTF(const QByteArray& data);

    // The character code page 1252 gives a byte.
    static char16_t fromCodePage1252(unsigned char byte);
};

} // namespace platform
