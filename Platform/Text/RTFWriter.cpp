/*
 * Turns an attributed string into RTF in two passes. The first cuts the runs into pieces at
 * paragraph starts and works out a format for each run, which fills the font and colour tables on
 * the way; it has to finish before the header, since the tables stand ahead of the text. The
 * second walks the pieces and writes control words only where the tracked format differs from the
 * wanted one. Link fields are groups, so the tracked format is saved when one opens and put back
 * when it closes.
 */
#include "Platform/Text/RTFWriter.h"

#include "Platform/Text/RTFReader.h"

#include <QHash>

#include <cmath>
#include <map>
#include <vector>

namespace platform {

namespace {

// The formatting the reader holds at a point of the output; the writer
// only writes what changes.
struct Format {
    // These starting values have to match what the reader assumes before it meets a control word,
    // because a value equal to them is not written. 24 half points are 12 points, and an offset of
    // 20, -20 twentieths is 1 point right and 1 down.
    int font = 0;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int color = 0;
    int strokeWidth = 0;
    int strokeColor = 0;
    bool shadow = false;
    int shadowX = 20;
    int shadowY = -20;
    int shadowBlur = 20;
    int shadowColor = 0;
    TextAlignment alignment = TextAlignment::Natural;
};

int twentieths(double v)
{
    const long r = std::lround(v * 20.0);
    // A value too small for the unit still keeps its sign (a hair-thin
    // stroke stays a stroke).
    if (r == 0 && v != 0.0)
        return v > 0 ? 1 : -1;
    return static_cast<int>(r);
}

class Writer {
public:
    QByteArray write(const ANAttributedString& text);

private:
    // The font table's entry of a family in a foundry (empty for any).
    int fontIndex(const QString& family, const QString& foundry);
    int colorIndex(const std::optional<QColor>& color);
    Format formatOf(const TextAttributes& a);

    void word(const char* w);
    void word(const char* w, int parameter);
    void character(char16_t c, bool inFontName);
    void text(QStringView s, bool inFontName = false);
    void changeTo(const Format& f);
    void openLink(const QString& link);
    void closeLink();

    QByteArray mOut;
    // Set while the last control word is still open at its end. A plain character then needs a
    // space before it; a backslash, brace or newline ends the word by itself.
    bool mNeedDelimiter = false;
    std::vector<std::pair<QString, QString>> mFonts; // family, foundry
    QHash<std::pair<QString, QString>, int> mFontIndex;
    std::vector<QRgb> mColors;
    QHash<QRgb, int> mColorIndex;
    Format mFormat;
    // The format before the open link field; the reader restores it when
    // the field's groups close.
    std::optional<Format> mOutsideLink;
    QString mLink;
};

int Writer::fontIndex(const QString& family, const QString& foundry)
{
    const std::pair<QString, QString> key(family, foundry);
    const auto it = mFontIndex.constFind(key);
    if (it != mFontIndex.constEnd())
        return it.value();
    const int index = static_cast<int>(mFonts.size());
    mFonts.push_back(key);
    mFontIndex.insert(key, index);
    return index;
}

// The key includes alpha, so one red at two opacities takes two entries. The size is read after
// the push, which makes the first colour entry 1.
int Writer::colorIndex(const std::optional<QColor>& color)
{
    if (!color || !color->isValid())
        return 0;
    const QRgb rgba = color->rgba();
    const auto it = mColorIndex.constFind(rgba);
    if (it != mColorIndex.constEnd())
        return it.value();
    mColors.push_back(rgba);
    const int index = static_cast<int>(mColors.size()); // entry 0 is the automatic colour
    mColorIndex.insert(rgba, index);
    return index;
}

// Enters the font and colours in the tables as a side effect, so it has to run for all runs before
// the header is written. Alignment stays at its default, because write() handles it by paragraph.
Format Writer::formatOf(const TextAttributes& a)
{
    Format f;
    const TextFont font = a.effectiveFont();
    f.font = fontIndex(font.family.isEmpty() ? TextFont::defaultFamily() : font.family, font.foundry);
    // Rounds to half points: 10.3 points gives 20.6 and so 21, which reads back as 10.5.
    f.halfPoints = static_cast<int>(std::lround(
        2.0 * clampFinite(font.pointSize, TextFont::kMinPointSize, TextFont::kMaxPointSize, TextFont::kDefaultPointSize)));
    f.bold = font.bold;
    f.italic = font.italic;
    f.underline = a.underline;
    f.color = colorIndex(a.foregroundColor);
    if (a.strokeWidth != 0.0) {
        f.strokeWidth = twentieths(
            clampFinite(a.strokeWidth, -TextAttributes::kMaxStrokeWidth, TextAttributes::kMaxStrokeWidth));
        f.strokeColor = colorIndex(a.strokeColor);
    }
    if (a.shadow) {
        f.shadow = true;
        const double limit = TextAttributes::kMaxShadowOffset;
        f.shadowX = static_cast<int>(std::lround(clampFinite(a.shadow->offset.x(), -limit, limit) * 20.0));
        f.shadowY = static_cast<int>(std::lround(clampFinite(a.shadow->offset.y(), -limit, limit) * 20.0));
        f.shadowBlur = static_cast<int>(
            std::lround(clampFinite(a.shadow->blurRadius, 0.0, TextAttributes::kMaxShadowBlurRadius) * 20.0));
        f.shadowColor = colorIndex(a.shadow->color);
    }
    return f;
}

void Writer::word(const char* w)
{
    mOut.append('\\').append(w);
    mNeedDelimiter = true;
}

void Writer::word(const char* w, int parameter)
{
    mOut.append('\\').append(w).append(QByteArray::number(parameter));
    mNeedDelimiter = true;
}

void Writer::character(char16_t c, bool inFontName)
{
    // The reader swallows one space after a control word. Without it the word would run into the
    // text: \b before "old" would read as \bold, and \f1 before "2" as \f12.
    auto literal = [&](char ch) {
        if (mNeedDelimiter)
            mOut.append(' ');
        mNeedDelimiter = false;
        mOut.append(ch);
    };
    auto escaped = [&](QByteArray s) {
        mOut.append(s);
        mNeedDelimiter = false;
    };
    switch (c) {
    case u'\\':
    case u'{':
    case u'}':
        escaped(QByteArray("\\") + char(c));
        return;
    case u'\t':
        word("tab");
        return;
    case u'\n':
        word("par");
        // RTF readers ignore a raw line break, so this one only splits the output into lines and
        // ends \par.
        mOut.append('\n');
        mNeedDelimiter = false;
        return;
    case 0x2028:
        word("line");
        return;
    case u';':
        // A bare semicolon would end the font table entry.
        if (inFontName) {
            escaped("\\'3b");
            return;
        }
        break;
    default:
        break;
    }
    if (c >= 0x20 && c < 0x7F) {
        literal(static_cast<char>(c));
        return;
    }
    if (c >= 0xA0 && c <= 0xFF) {
        escaped(QByteArray("\\'") + QByteArray::number(c, 16).rightJustified(2, '0'));
        return;
    }
    // Bytes 0x80 to 0x9F do not equal their Unicode values, so they are searched through the
    // reader's own mapping, which keeps both sides in step. The euro sign U+20AC is found at 0x80.
    for (unsigned b = 0x80; b < 0xA0; ++b) {
        if (RTFReader::fromCodePage1252(static_cast<unsigned char>(b)) == c) {
            escaped(QByteArray("\\'") + QByteArray::number(b, 16));
            return;
        }
    }
    // Signed 16-bit, then one fallback character.
    const int n = c > 32767 ? static_cast<int>(c) - 65536 : static_cast<int>(c);
    escaped(QByteArray("\\u") + QByteArray::number(n) + '?');
}

void Writer::text(QStringView s, bool inFontName)
{
    for (QChar c : s)
        character(c.unicode(), inFontName);
}

void Writer::changeTo(const Format& f)
{
    Format& g = mFormat;
    if (f.font != g.font)
        word("f", f.font);
    if (f.halfPoints != g.halfPoints)
        word("fs", f.halfPoints);
    if (f.bold != g.bold)
        f.bold ? word("b") : word("b", 0);
    if (f.italic != g.italic)
        f.italic ? word("i") : word("i", 0);
    if (f.underline != g.underline)
        f.underline ? word("ul") : word("ulnone");
    if (f.color != g.color)
        word("cf", f.color);
    if (f.strokeWidth != g.strokeWidth)
        word("strokewidth", f.strokeWidth);
    if (f.strokeColor != g.strokeColor)
        word("strokec", f.strokeColor);
    if (f.shadow != g.shadow)
        f.shadow ? word("shad") : word("shad", 0);
    if (f.shadowX != g.shadowX)
        word("shadx", f.shadowX);
    if (f.shadowY != g.shadowY)
        word("shady", f.shadowY);
    if (f.shadowBlur != g.shadowBlur)
        word("shadr", f.shadowBlur);
    if (f.shadowColor != g.shadowColor)
        word("shadc", f.shadowColor);
    // formatOf() leaves the alignment at Natural, so copying it would lose what write() last set,
    // and its test for the next paragraph would compare with the wrong value.
    const TextAlignment alignment = g.alignment;
    g = f;
    g.alignment = alignment;
}

void Writer::openLink(const QString& link)
{
    mOutsideLink = mFormat;
    mLink = link;
    mOut.append("{\\field{\\*\\fldinst{HYPERLINK \"");
    mNeedDelimiter = false;
    QString target = link;
    // A quote would end the HYPERLINK argument early. Backslashes and braces in the target are
    // escaped by text().
    target.replace(QLatin1Char('"'), QLatin1String("%22"));
    text(target);
    mOut.append("\"}}{\\fldrslt ");
    mNeedDelimiter = false;
}

void Writer::closeLink()
{
    if (!mOutsideLink)
        return;
    mOut.append("}}");
    mNeedDelimiter = false;
    mFormat = *mOutsideLink;
    mOutsideLink.reset();
    mLink.clear();
}

QByteArray Writer::write(const ANAttributedString& source)
{
    const QString& s = source.string();
    const qsizetype n = s.length();

    // Pieces: runs cut at paragraph starts, each with its format, link and
    // whether a paragraph starts there (with that paragraph's alignment).
    struct Piece {
        TextRange range;
        Format format;
        QString link;
        bool paragraphStart = false;
        TextAlignment alignment = TextAlignment::Natural;
    };
    std::vector<Piece> pieces;
    // The default font first.
    if (source.isEmpty()) {
        fontIndex(TextFont::defaultFamily(), QString());
    } else {
        const TextFont first = source.attributesAtIndex(0).effectiveFont();
        // Asked for ahead of the runs so that it takes entry 0, the one \deff0 names.
        fontIndex(first.family, first.foundry);
    }
    qsizetype paragraphStart = 0;
    for (const ANAttributedString::Run& run : source.runs()) {
        const Format format = formatOf(run.attributes);
        qsizetype at = run.location;
        const qsizetype end = run.location + run.length;
        // A run over "ab\ncd" from location 0 gives two pieces: 0 to 3 with the break, and 3 to 5,
        // which starts a paragraph.
        while (at < end) {
            const bool starts = at == paragraphStart;
            // The end of this paragraph inside the run.
            qsizetype stop = at;
            while (stop < end && !ANAttributedString::isParagraphSeparator(s[stop]))
                ++stop;
            if (stop < end) {
                if (s[stop] == QLatin1Char('\r') && stop + 1 < n && s[stop + 1] == QLatin1Char('\n'))
                    ++stop;
                stop = std::min(stop + 1, n);
                paragraphStart = stop;
            }
            // A run may end between CR and LF. stop then lies past the run, and the next run
            // begins with the LF, before paragraphStart, so it is not taken for a new paragraph.
            const qsizetype pieceEnd = std::min(stop, end);
            Piece piece{TextRange{at, pieceEnd - at}, format, run.attributes.link, starts, TextAlignment::Natural};
            if (starts)
                piece.alignment = source.attributesAtIndex(at).effectiveAlignment();
            pieces.push_back(std::move(piece));
            at = pieceEnd;
        }
    }

    // Header.
    mOut.append("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl");
    for (size_t i = 0; i < mFonts.size(); ++i) {
        mOut.append("\\f").append(QByteArray::number(static_cast<int>(i))).append("\\fnil\\fcharset0 ");
        mNeedDelimiter = false;
        // The foundry goes in an ignorable group, which other readers
        // skip: they read the family alone.
        if (!mFonts[i].second.isEmpty()) {
            mOut.append("{\\*\\" + QByteArray(RTFReader::kFoundryWord) + ' ');
            text(mFonts[i].second, true);
            mOut.append('}');
            mNeedDelimiter = false;
        }
        text(mFonts[i].first, true);
        mOut.append(';');
    }
    mOut.append("}\n{\\colortbl;");
    for (QRgb c : mColors) {
        mOut.append("\\red").append(QByteArray::number(qRed(c)));
        mOut.append("\\green").append(QByteArray::number(qGreen(c)));
        mOut.append("\\blue").append(QByteArray::number(qBlue(c)));
        if (qAlpha(c) != 255)
            mOut.append("\\alpha").append(QByteArray::number(qAlpha(c)));
        mOut.append(';');
    }
    mOut.append("}\n");
    mNeedDelimiter = false;

    for (const Piece& piece : pieces) {
        if (piece.paragraphStart) {
            // Closing the field before \pard keeps the alignment from changing inside its group,
            // where the change would be undone at the end. A link that runs on into this paragraph
            // is opened again below as a new field.
            closeLink();
            // Paragraph settings carry over until \pard resets them, so it is needed for the first
            // paragraph and then when the alignment changes. Natural adds no word, as it is what
            // \pard leaves.
            if (piece.alignment != mFormat.alignment || piece.range.location == 0) {
                word("pard");
                switch (piece.alignment) {
                case TextAlignment::Left: word("ql"); break;
                case TextAlignment::Right: word("qr"); break;
                case TextAlignment::Center: word("qc"); break;
                case TextAlignment::Justified: word("qj"); break;
                case TextAlignment::Natural: break;
                }
                mFormat.alignment = piece.alignment;
            }
        }
        if (mOutsideLink && piece.link != mLink)
            closeLink();
        if (!mOutsideLink && !piece.link.isEmpty())
            openLink(piece.link);
        // Has to follow openLink(), so that the words land inside the field's group and lapse with
        // it.
        changeTo(piece.format);
        text(QStringView(s).mid(piece.range.location, piece.range.length));
    }
    closeLink();
    mOut.append("}\n");
    return mOut;
}

} // namespace

QByteArray RTFWriter::write(const ANAttributedString& text)
{
    Writer writer;
    return writer.write(text);
}

} // namespace platform
