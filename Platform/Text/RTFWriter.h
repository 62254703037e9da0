// Writes an attributed string as RTF that RTFReader reads back to the
// same string: fonts (family in the font table, size, bold, italic),
// colours with alpha, underline, stroke, shadow, links as hyperlink
// fields, and the alignment of each paragraph.
//
// Characters of code page 1252 above ASCII are written as \'hh, others as
// \uN with a "?" fallback (characters outside the BMP as their two
// surrogates). Font sizes are kept to half points, stroke widths to
// twentieths of a percent, shadow geometry to twentieths of a point and
// colours to 8 bits per channel, the precision RTF carries.
#pragma once

#include "Platform/Text/ANAttributedString.h"

#include <QByteArray>

namespace platform {

class RTFWriter {
public:
    static QByteArray write(const ANAttributedString& text);
};

} // namespace platform
