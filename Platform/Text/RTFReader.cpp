/*
 * Turns RTF bytes into an attributed string in a single forward pass. RTFReader::read gives the
 * bytes to a Parser, whose loop splits them into braces, control words, symbols and text bytes.
 * Braces save and restore a State, control words change it, and put sends each character where the
 * state's destination says: document text, font table, font foundry or field instruction. Document
 * text waits twice on its way to the builder, first as pending text until the attributes change,
 * then as pieces of a paragraph until the alignment at its end is known.
 */
#include "Platform/Text/RTFReader.h"

#include <QStringView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace platform {

namespace {

// Characters for bytes 0x80 to 0x9F, indexed by byte minus 0x80. Bytes to which the code page
// gives no character keep their own value, such as 0x81.
constexpr std::array<char16_t, 32> kCodePage1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Control words are at most this long; longer runs of letters are read
// but only this many kept.
constexpr int kMaxControlWordLength = 32;
// Parameters are clamped to this magnitude.
constexpr int64_t kMaxParameter = 2147483647;
// Font names and hyperlink instructions longer than this are cut.
constexpr qsizetype kMaxFontNameLength = 256;
constexpr qsizetype kMaxFieldInstructionLength = 8192;

// Where the characters of the current group go. The value is part of State, so a nested group
// inherits it and the closing brace brings the outer one back; a group inside a skipped group is
// therefore skipped too.
enum class Destination { Text, FontTable, FontFoundry, ColorTable, FieldInstruction, Skip };

// Destinations whose content is not text of the document.
constexpr std::string_view kSkippedDestinations[] = {
    "annotation", "atnauthor", "atnid", "author", "buptim", "colorschememapping", "comment", "company",
    "creatim", "datastore", "doccomm", "docvar", "falt", "footer", "footerf", "footerl", "footerr",
    "footnote", "ftncn", "ftnsep", "ftnsepc", "generator", "header", "headerf", "headerl", "headerr",
    "info", "keywords", "latentstyles", "listoverridetable", "listtable", "manager", "nonshppict",
    "object", "objdata", "operator", "panose", "pict", "printim", "private", "revtbl", "revtim",
    "rsidtbl", "shp", "shpinst", "shppict", "stylesheet", "subject", "template", "themedata", "title",
    "txe", "xe", "tc", "xmlnstbl", "mmathPr", "passwordhash", "protusertbl", "userprops", "bkmkstart",
    "bkmkend", "pgdsctbl", "fchars", "lchars", "upr"};

// The match is exact and case-sensitive, as control words are; "mmathPr" relies on that.
bool isSkippedDestination(std::string_view word)
{
    for (std::string_view d : kSkippedDestinations) {
        if (d == word)
            return true;
    }
    return false;
}

// Tests ASCII ranges directly: char may be negative for bytes above 127, which the C library's
// isalpha does not accept, and the answer must not depend on the locale.
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Answers -1 for anything but a hex digit, which hexCharacter uses to find the end of an escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Clamps while the value is still 64 bits wide, so that the narrowing to int cannot wrap.
int clampInt(int64_t v, int low, int high)
{
    return static_cast<int>(std::clamp<int64_t>(v, low, high));
}

// One font of the font table. The traits come from a suffix of the name and are combined with \b
// and \i in currentAttributes.
struct FontEntry {
    QString family;
    bool bold = false;
    bool italic = false;
    QString foundry = {};
};

// Font names may carry the style the way PostScript names do
// ("Helvetica-Bold"); such a suffix becomes traits of the family.
FontEntry fontEntryFromName(QString name)
{
    FontEntry entry;
    name = name.trimmed();
    // The last dash counts, so a family name may hold dashes itself. A dash at position 0 is left
    // alone, since cutting there would leave an empty family.
    const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
    if (dash > 0) {
        const QString style = name.mid(dash + 1).toLower();
        static const std::pair<const char*, std::pair<bool, bool>> styles[] = {
            {"bold", {true, false}},       {"italic", {false, true}},        {"oblique", {false, true}},
            {"bolditalic", {true, true}}, {"boldoblique", {true, true}}, {"boldit", {true, true}},
        };
        for (const auto& [suffix, traits] : styles) {
            // An unknown suffix stays part of the family: "Helvetica-Bold" becomes family
            // "Helvetica" with bold set, while "Times-Roman" is kept whole.
            if (style == QLatin1String(suffix)) {
                entry.bold = traits.first;
                entry.italic = traits.second;
                name.truncate(dash);
                break;
            }
        }
    }
    entry.family = name;
    return entry;
}

// Group-scoped state: character and paragraph formatting, the fallback
// count of \u and the destination.
struct State {
    // -1 is never a key of the font map, so text before any font choice falls back to the default
    // font.
    int fontIndex = -1;
    // Half points, so 24 is 12 points.
    int fontSizeHalfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    // Index into the colour table; 0 means no colour of its own, and color() answers nothing for
    // it.
    int colorIndex = 0;
    // Twentieths of the stored stroke width: 60 gives 3.0. Zero means no stroke, and the stroke
    // colour is then ignored.
    int strokeWidthTwentieths = 0;
    int strokeColorIndex = 0;
    bool shadow = false;
    // Twentieths of a point. The defaults give an offset of (1, -1) and a blur radius of 1 when
    // \shad comes without further words.
    int shadowX = 20;
    int shadowY = -20;
    int shadowBlur = 20;
    int shadowColorIndex = 0;
    // Set by \fldrslt and inherited by the groups inside the result; the brace that closes the
    // result ends the link.
    QString link;
    TextAlignment alignment = TextAlignment::Natural;
    int unicodeSkip = 1;
    Destination destination = Destination::Text;

    // Used for \plain. Link, alignment, fallback count and destination are left as they are,
    // because they do not belong to the character format: \plain inside a field result must not
    // cut the link.
    void resetCharacterFormat(int defaultFont)
    {
        fontIndex = defaultFont;
        fontSizeHalfPoints = 24;
        bold = italic = underline = false;
        colorIndex = 0;
        strokeWidthTwentieths = 0;
        strokeColorIndex = 0;
        shadow = false;
        shadowX = 20;
        shadowY = -20;
        shadowBlur = 20;
        shadowColorIndex = 0;
    }
};

// The link target of a field instruction such as HYPERLINK "http://x";
// the \l switch names an anchor inside the target, other switches and
// their arguments are passed over.
QString hyperlinkTarget(const QString& instruction)
{
    // Works on views into instruction and copies only the pieces it keeps. For example HYPERLINK
    // "a.html" \l "top" gives a.html#top, and an instruction of another kind gives an empty
    // string, which means no link.
    QStringView rest = QStringView(instruction).trimmed();
    if (!rest.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return QString();
    rest = rest.mid(9).trimmed();
    // Takes one argument, quoted or up to the next blank, off rest.
    auto argument = [&rest]() {
        QStringView arg;
        if (rest.startsWith(QLatin1Char('"'))) {
            const qsizetype close = rest.indexOf(QLatin1Char('"'), 1);
            // A missing closing quote takes everything to the end as the argument.
            arg = close < 0 ? rest.mid(1) : rest.mid(1, close - 1);
            rest = close < 0 ? QStringView() : rest.mid(close + 1);
        } else {
            qsizetype end = 0;
            while (end < rest.size() && !rest[end].isSpace())
                ++end;
            arg = rest.first(end);
            rest = rest.mid(end);
        }
        // Keeps rest free of leading blanks, so the unquoted branch takes at least one character
        // whenever rest is not empty and the loop below always advances.
        rest = rest.trimmed();
        return arg.toString();
    };
    QString target;
    QString anchor;
    while (!rest.isEmpty()) {
        if (rest.startsWith(QLatin1Char('\\'))) {
            const QChar sw = rest.size() > 1 ? rest[1] : QChar();
            rest = rest.mid(2).trimmed();
            // Switches without an argument.
            if (sw == QLatin1Char('m') || sw == QLatin1Char('n'))
                continue;
            const QString value = argument();
            if (sw == QLatin1Char('l'))
                anchor = value;
            continue;
        }
        const QString value = argument();
        // The first bare argument is the target; later ones are read past.
        if (target.isEmpty())
            target = value;
    }
    return anchor.isEmpty() ? target : target + QLatin1Char('#') + anchor;
}

// Parser for one document. It borrows the input bytes, which must outlive it, and run may be
// called once, since nothing resets the members.
class Parser {
public:
    explicit Parser(const QByteArray& data) : mData(data.constData()), mSize(data.size()) {}

    RTFReader::Result run();

private:
    // Tokens.
    bool atEnd() const { return mPos >= mSize; }
    void controlWord();
    void controlSymbol(char c);
    void hexCharacter();
    void openGroup();
    void closeGroup();
    void textByte(unsigned char c);
    void skipBinary(int64_t count);

    // Effects.
    void applyControlWord(std::string_view word, bool hasParameter, int64_t parameter);
    void put(char16_t c);
    void putSpecial(char16_t c);
    void flushText();
    void endParagraph(TextAlignment alignment);
    TextAttributes currentAttributes() const;
    std::optional<QColor> color(int index) const;
    void commitFontName();
    void commitColor();
    void attributesChanged() { mAttributesDirty = true; }

    // A token that counts as one fallback character of \u: skipped while
    // fallbacks are pending. Answers true when it was skipped.
    bool consumeFallback()
    {
        if (mFallbackToSkip <= 0)
            return false;
        --mFallbackToSkip;
        return true;
    }

    const char* mData;
    qsizetype mSize;
    qsizetype mPos = 0;

    // States of the enclosing groups, saved at each opening brace. It becomes empty again when the
    // brace that opened the document is closed.
    std::vector<State> mStack;
    State mState;
    // Groups opened beyond the depth limit, skipped whole.
    int mOverflowDepth = 0;
    // Set when the document's outermost group closes. Bytes after it are not read, and if it is
    // still false at the end of the input the result counts as truncated.
    bool mDone = false;
    bool mTooDeep = false;
    // Set by \* and used up by the next applied control word. Braces clear it, so it cannot leak
    // into another group.
    bool mIgnorableNext = false;
    int mFallbackToSkip = 0;

    int mDefaultFont = -1;
    // Keys are never negative: commitFontName stores nothing while the index is below 0.
    std::map<int, FontEntry> mFonts;
    // The number from the last \f in the font table; -1 until one was read, so a name without a
    // number is dropped.
    int mFontTableIndex = -1;
    QString mFontName;
    QString mFontFoundry; // of the entry being read
    // Entries in file order. An entry without components is stored as nothing, so that the indices
    // of the later ones stay right.
    std::vector<std::optional<QColor>> mColors;
    // Components of the colour being read, collected until its semicolon.
    int mRed = 0, mGreen = 0, mBlue = 0, mAlpha = 255;
    bool mColorHasComponents = false;
    QString mFieldInstruction;
    // The target parsed from mFieldInstruction, or nothing when it has not been parsed since the
    // instruction last changed.
    std::optional<QString> mFieldLink;

    ANAttributedString::Builder mBuilder;
    // Characters sharing mPendingAttributes that are not in mParagraph yet.
    QString mPendingText;
    TextAttributes mPendingAttributes;
    // Set when the formatting may have changed. The attributes are worked out again at the next
    // character rather than at each control word, so a row of formatting words costs one
    // computation.
    bool mAttributesDirty = true;
    // The current paragraph's text, held until its end: a paragraph has one
    // alignment, the one in force where it ends.
    std::vector<std::pair<QString, TextAttributes>> mParagraph;
    // The alignment in force at the document's closing brace.
    std::optional<TextAlignment> mEndAlignment;
};

RTFReader::Result Parser::run()
{
    RTFReader::Result result;
    // Skip blanks (and a byte-order mark) before the opening brace.
    while (mPos < mSize && (mData[mPos] == ' ' || mData[mPos] == '\t' || mData[mPos] == '\r' || mData[mPos] == '\n'))
        ++mPos;
    if (mSize - mPos >= 3 && std::string_view(mData + mPos, 3) == "\xEF\xBB\xBF")
        mPos += 3;
    // The position stays on the brace, so that the loop opens the document's own group like any
    // other and the stack is not empty while inside it.
    if (mSize - mPos < 5 || std::string_view(mData + mPos, 5) != "{\\rtf") {
        result.error = QStringLiteral("The data is not RTF.");
        return result;
    }

    while (!atEnd() && !mDone) {
        const char c = mData[mPos];
        switch (c) {
        case '{':
            ++mPos;
            mFallbackToSkip = 0;
            openGroup();
            break;
        case '}':
            ++mPos;
            mFallbackToSkip = 0;
            closeGroup();
            break;
        case '\\':
            ++mPos;
            if (atEnd())
                break;
            if (isLetter(mData[mPos])) {
                controlWord();
            } else {
                const char symbol = mData[mPos++];
                if (symbol == '\'')
                    hexCharacter();
                else
                    controlSymbol(symbol);
            }
            break;
        case '\r':
        case '\n':
            ++mPos;
            break;
        default:
            ++mPos;
            textByte(static_cast<unsigned char>(c));
            break;
        }
    }
    // Text still held has to be handed on before the builder is emptied. The closing brace has
    // already restored the outer state, hence the saved alignment; truncated input has none saved
    // and uses the current state's.
    flushText();
    endParagraph(mEndAlignment.value_or(mState.alignment));
    result.truncated = !mDone;
    result.groupsTooDeep = mTooDeep;
    result.text = mBuilder.take();
    return result;
}

void Parser::openGroup()
{
    // Groups beyond the limit are counted but not saved. Their content is ignored until as many
    // closing braces have come, after which the outer group goes on with its state unchanged.
    if (mOverflowDepth > 0 || static_cast<int>(mStack.size()) >= RTFReader::kMaxGroupDepth) {
        ++mOverflowDepth;
        mTooDeep = true;
        return;
    }
    mStack.push_back(mState);
    mIgnorableNext = false;
}

void Parser::closeGroup()
{
    if (mOverflowDepth > 0) {
        --mOverflowDepth;
        return;
    }
    // Takes an entry that ends without a semicolon. This must come before the state is restored,
    // because the outer destination may be another one. After a normal entry the name is already
    // empty and nothing is stored.
    if (mState.destination == Destination::FontTable)
        commitFontName();
    if (mStack.empty()) {
        // The closing brace of the document.
        mEndAlignment = mState.alignment;
        mDone = true;
        return;
    }
    // The outermost group is about to close, and restoring the state would lose the alignment its
    // last paragraph needs.
    if (mStack.size() == 1)
        mEndAlignment = mState.alignment;
    mState = mStack.back();
    mStack.pop_back();
    mIgnorableNext = false;
    attributesChanged();
    if (mStack.empty())
        mDone = true;
}

void Parser::skipBinary(int64_t count)
{
    // Binary data never reaches past the input.
    const qsizetype left = mSize - mPos;
    // Compares with what is left instead of adding first, so a huge count cannot overflow the
    // position. A zero or negative count skips nothing.
    mPos += count <= 0 ? 0 : (count >= left ? left : static_cast<qsizetype>(count));
}

void Parser::controlWord()
{
    const qsizetype start = mPos;
    while (mPos < mSize && isLetter(mData[mPos]))
        ++mPos;
    // The view is cut to the limit, but the position has passed all the letters, so the rest of an
    // overlong word does not turn into text.
    const std::string_view word(mData + start,
                                static_cast<size_t>(std::min<qsizetype>(mPos - start, kMaxControlWordLength)));
    bool hasParameter = false;
    int64_t parameter = 0;
    bool negative = false;
    // A minus sign belongs to the parameter only when a digit follows; otherwise it is left to be
    // read as text.
    if (mPos + 1 < mSize && mData[mPos] == '-' && isDigit(mData[mPos + 1])) {
        negative = true;
        ++mPos;
    }
    while (mPos < mSize && isDigit(mData[mPos])) {
        hasParameter = true;
        // Stops adding digits once past the limit, so the value stays far inside 64 bits, while
        // the remaining digits are still consumed. 99999999999 ends up as 2147483647.
        if (parameter <= kMaxParameter)
            parameter = parameter * 10 + (mData[mPos] - '0');
        ++mPos;
    }
    parameter = std::min(parameter, kMaxParameter);
    if (negative)
        parameter = -parameter;
    // One blank after a control word is its delimiter and not text; a second blank is text.
    if (mPos < mSize && mData[mPos] == ' ')
        ++mPos;

    if (word == "bin") {
        // Binary data counts as one fallback character with its word.
        consumeFallback();
        // Done even inside groups that are skipped: the raw bytes may hold braces or backslashes,
        // which would upset the group count if they were read as tokens.
        skipBinary(parameter);
        return;
    }
    // The overflow test comes first so that ignored groups use up no fallbacks.
    if (mOverflowDepth > 0 || consumeFallback())
        return;
    // No word takes effect in a skipped group, so a destination word inside it cannot switch
    // reading back on.
    if (mState.destination == Destination::Skip)
        return;
    applyControlWord(word, hasParameter, parameter);
}

void Parser::controlSymbol(char c)
{
    if (mOverflowDepth > 0 || consumeFallback() || mState.destination == Destination::Skip)
        return;
    switch (c) {
    case '\\':
    case '{':
    case '}':
        put(static_cast<char16_t>(c));
        break;
    case '~':
        putSpecial(0x00A0);
        break;
    case '_':
        putSpecial(0x2011);
        break;
    case '\t':
        putSpecial(u'\t');
        break;
    case '\n':
    case '\r':
        putSpecial(u'\n');
        break;
    case '*':
        // Marks the next control word as one whose group is skipped when the word is not known as
        // a destination.
        mIgnorableNext = true;
        break;
    default:
        // \- (optional hyphen), \| and \: (formula and index marks) and
        // anything unknown.
        break;
    }
}

void Parser::hexCharacter()
{
    // Two hex digits; a shorter escape is dropped with the digits it has.
    int value = 0;
    int digits = 0;
    // The digits are consumed before any test, so a skipped escape does not leave them behind as
    // text. \'e9 gives 14 * 16 + 9 = 233, the letter é.
    while (digits < 2 && mPos < mSize && hexValue(mData[mPos]) >= 0) {
        value = value * 16 + hexValue(mData[mPos]);
        ++mPos;
        ++digits;
    }
    // A short escape still counts as one fallback character, because consumeFallback is asked
    // before the digits are checked.
    if (mOverflowDepth > 0 || consumeFallback() || digits < 2)
        return;
    put(RTFReader::fromCodePage1252(static_cast<unsigned char>(value)));
}

void Parser::textByte(unsigned char c)
{
    if (mOverflowDepth > 0 || consumeFallback())
        return;
    if (c == 0)
        return;
    // Of the plain characters in the colour table only the semicolon means something: it ends an
    // entry.
    if (mState.destination == Destination::ColorTable) {
        if (c == ';')
            commitColor();
        return;
    }
    // Only a plain semicolon ends a font entry. One written as a hex escape goes through put and
    // becomes part of the name.
    if (mState.destination == Destination::FontTable && c == ';') {
        commitFontName();
        return;
    }
    put(RTFReader::fromCodePage1252(c));
}

// For characters that make sense in document text alone, such as tabs, breaks and special blanks;
// they must not get into font names or field instructions.
void Parser::putSpecial(char16_t c)
{
    if (mState.destination == Destination::Text)
        put(c);
}

void Parser::put(char16_t c)
{
    if (c == 0)
        return;
    switch (mState.destination) {
    case Destination::Text:
        if (mAttributesDirty) {
            TextAttributes attributes = currentAttributes();
            if (attributes != mPendingAttributes) {
                // The text so far belongs to the old attributes, so it is flushed before they are
                // replaced. If the new set is equal, as after {\b\b0}, the run simply goes on.
                flushText();
                mPendingAttributes = std::move(attributes);
            }
            mAttributesDirty = false;
        }
        mPendingText.append(QChar(c));
        // The separator is added first and so belongs to the paragraph it ends. U+2028 from \line
        // is no separator here and keeps the paragraph open.
        if (ANAttributedString::isParagraphSeparator(QChar(c))) {
            flushText();
            endParagraph(mState.alignment);
        }
        break;
    case Destination::FontTable:
        if (mFontName.size() < kMaxFontNameLength)
            mFontName.append(QChar(c));
        break;
    case Destination::FontFoundry:
        if (mFontFoundry.size() < kMaxFontNameLength)
            mFontFoundry.append(QChar(c));
        break;
    case Destination::FieldInstruction:
        if (mFieldInstruction.size() < kMaxFieldInstructionLength) {
            mFieldInstruction.append(QChar(c));
            // More instruction text makes a link parsed earlier out of date.
            mFieldLink.reset();
        }
        break;
    case Destination::ColorTable:
    case Destination::Skip:
        break;
    }
}

void Parser::flushText()
{
    if (!mPendingText.isEmpty())
        mParagraph.emplace_back(std::move(mPendingText), mPendingAttributes);
    // A moved-from string has no guaranteed content, so it is cleared explicitly.
    mPendingText.clear();
}

void Parser::endParagraph(TextAlignment alignment)
{
    for (auto& [text, attributes] : mParagraph) {
        // Replaces the alignment recorded when the piece was read: a \qc anywhere before the end
        // of a paragraph centres all of it.
        attributes.alignment = alignment;
        mBuilder.append(text, attributes);
    }
    mParagraph.clear();
}

std::optional<QColor> Parser::color(int index) const
{
    // Index 0 and indices outside the table, negative ones included, mean no colour, so a damaged
    // \cf cannot read past the vector.
    if (index <= 0 || static_cast<size_t>(index) >= mColors.size())
        return std::nullopt;
    return mColors[static_cast<size_t>(index)];
}

TextAttributes Parser::currentAttributes() const
{
    TextAttributes a;
    FontEntry entry{TextFont::defaultFamily(), false, false};
    // Looked up when text is put, not when \f is read, so the font table may come after \deff. An
    // unknown number tries the default font, then the default family.
    auto it = mFonts.find(mState.fontIndex);
    if (it == mFonts.end())
        it = mFonts.find(mDefaultFont);
    if (it != mFonts.end() && !it->second.family.isEmpty())
        entry = it->second;
    const double size = std::clamp(mState.fontSizeHalfPoints / 2.0, TextFont::kMinPointSize, TextFont::kMaxPointSize);
    // Traits add up: \b0 does not take away the bold of a font whose name carries it.
    a.font = TextFont{entry.family, size, mState.bold || entry.bold, mState.italic || entry.italic, entry.foundry};
    a.foregroundColor = color(mState.colorIndex);
    a.underline = mState.underline;
    if (mState.strokeWidthTwentieths != 0) {
        // Negative widths are kept, within the same limit as positive ones.
        a.strokeWidth = std::clamp(mState.strokeWidthTwentieths / 20.0, -TextAttributes::kMaxStrokeWidth,
                                   TextAttributes::kMaxStrokeWidth);
        a.strokeColor = color(mState.strokeColorIndex);
    }
    if (mState.shadow) {
        TextShadow shadow;
        const double limit = TextAttributes::kMaxShadowOffset;
        shadow.offset = QPointF(std::clamp(mState.shadowX / 20.0, -limit, limit),
                                std::clamp(mState.shadowY / 20.0, -limit, limit));
        shadow.blurRadius = std::clamp(mState.shadowBlur / 20.0, 0.0, TextAttributes::kMaxShadowBlurRadius);
        // Without a valid colour the shadow keeps the colour TextShadow starts with.
        if (const std::optional<QColor> c = color(mState.shadowColorIndex))
            shadow.color = *c;
        a.shadow = shadow;
    }
    a.link = mState.link;
    a.alignment = mState.alignment;
    return a;
}

void Parser::commitFontName()
{
    if (mFontTableIndex >= 0 && !mFontName.trimmed().isEmpty()) {
        // A number defined twice keeps the last entry. The foundry is filled in afterwards because
        // fontEntryFromName replaces the whole entry.
        FontEntry& entry = mFonts[mFontTableIndex] = fontEntryFromName(mFontName);
        entry.foundry = mFontFoundry.trimmed();
    }
    mFontName.clear();
    mFontFoundry.clear();
}

void Parser::commitColor()
{
    // In \colortbl;\red255\green0\blue0; the first semicolon stores nothing at index 0 and the
    // second stores red at index 1, which \cf1 then finds.
    if (mColorHasComponents)
        mColors.push_back(QColor(mRed, mGreen, mBlue, mAlpha));
    else
        mColors.push_back(std::nullopt);
    mRed = mGreen = mBlue = 0;
    mAlpha = 255;
    mColorHasComponents = false;
}

void Parser::applyControlWord(std::string_view word, bool hasParameter, int64_t parameter)
{
    // Taken and cleared at once, so that \* affects this word and no later one, whichever branch
    // returns.
    const bool ignorable = mIgnorableNext;
    mIgnorableNext = false;
    const int p = clampInt(parameter, -2147483647, 2147483647);
    // Toggles: no parameter or a non-zero one switches on.
    const bool on = !hasParameter || parameter != 0;

    // Destinations.
    if (word == "fonttbl") {
        // The destination words come before the \* test, since \fldinst is normally written as
        // \*\fldinst and would otherwise be skipped.
        mState.destination = Destination::FontTable;
        return;
    }
    if (word == "colortbl") {
        mState.destination = Destination::ColorTable;
        return;
    }
    if (word == "fldinst") {
        mState.destination = Destination::FieldInstruction;
        mFieldInstruction.clear();
        mFieldLink.reset();
        return;
    }
    if (word == "fldrslt") {
        mState.destination = Destination::Text;
        // Parsed once per instruction, however many results follow it.
        if (!mFieldLink)
            mFieldLink = hyperlinkTarget(mFieldInstruction);
        // The link lives in the group's state, so its end needs no handling. An instruction that
        // is no hyperlink gives an empty link.
        mState.link = *mFieldLink;
        attributesChanged();
        return;
    }
    // Has to come before the general \* rule below, which would skip the group.
    if (ignorable && mState.destination == Destination::FontTable && word == RTFReader::kFoundryWord) {
        mState.destination = Destination::FontFoundry;
        return;
    }
    if (ignorable || isSkippedDestination(word)) {
        mState.destination = Destination::Skip;
        return;
    }

    if (word == "u") {
        // A value that is no UTF-16 unit leaves its fallback text in place.
        if (parameter >= -32768 && parameter <= 65535) {
            put(static_cast<char16_t>(parameter < 0 ? parameter + 65536 : parameter));
            mFallbackToSkip = mState.unicodeSkip;
        }
        return;
    }
    if (word == "uc") {
        mState.unicodeSkip = clampInt(parameter, 0, 1 << 20);
        return;
    }

    if (mState.destination == Destination::FontTable) {
        if (word == "f") {
            // A new number also ends an entry that had no semicolon, and the old index is still
            // needed to store it.
            commitFontName();
            mFontTableIndex = p;
        }
        return;
    }
    if (mState.destination == Destination::ColorTable) {
        if (word == "red" || word == "green" || word == "blue" || word == "alpha") {
            const int v = clampInt(parameter, 0, 255);
            (word == "red" ? mRed : word == "green" ? mGreen : word == "blue" ? mBlue : mAlpha) = v;
            mColorHasComponents = true;
        }
        return;
    }

    // Characters.
    if (word == "par" || word == "sect" || word == "page" || word == "row")
        return putSpecial(u'\n');
    if (word == "line")
        return putSpecial(0x2028);
    if (word == "tab" || word == "cell")
        return putSpecial(u'\t');
    static const std::pair<std::string_view, char16_t> named[] = {
        {"emdash", 0x2014}, {"endash", 0x2013}, {"bullet", 0x2022}, {"lquote", 0x2018},
        {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},
        {"enspace", 0x2002}, {"qmspace", 0x2005},
    };
    for (const auto& [name, c] : named) {
        // Uses put rather than putSpecial, so these characters may also appear in font names and
        // field instructions.
        if (word == name)
            return put(c);
    }
    // Document.
    if (word == "deff") {
        mDefaultFont = p;
        // Text that has not chosen a font follows the default; a font already chosen stays.
        if (mState.fontIndex < 0)
            mState.fontIndex = p;
        attributesChanged();
        return;
    }

    // Character formatting.
    attributesChanged();
    // The attributes were marked as changed above for every word that gets here, even an unknown
    // one. That costs one comparison in put and splits no run.
    if (word == "plain")
        mState.resetCharacterFormat(mDefaultFont);
    else if (word == "f")
        mState.fontIndex = p;
    else if (word == "fs")
        mState.fontSizeHalfPoints = hasParameter ? p : 24;
    else if (word == "b")
        mState.bold = on;
    else if (word == "i")
        mState.italic = on;
    else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" || word == "ulth" || word == "uldash"
             || word == "ulwave")
        mState.underline = on;
    else if (word == "ulnone")
        mState.underline = false;
    else if (word == "cf")
        mState.colorIndex = p;
    else if (word == "strokewidth")
        mState.strokeWidthTwentieths = p;
    else if (word == "strokec")
        mState.strokeColorIndex = p;
    else if (word == "outl")
        // An outline font: the outline alone, 3 % of the size wide.
        mState.strokeWidthTwentieths = on ? 60 : 0;
    else if (word == "shad")
        mState.shadow = on;
    else if (word == "shadx")
        mState.shadowX = p;
    else if (word == "shady")
        mState.shadowY = p;
    else if (word == "shadr")
        mState.shadowBlur = p;
    else if (word == "shadc")
        mState.shadowColorIndex = p;
    // Paragraph formatting.
    else if (word == "pard")
        mState.alignment = TextAlignment::Natural;
    else if (word == "ql")
        mState.alignment = TextAlignment::Left;
    else if (word == "qr")
        mState.alignment = TextAlignment::Right;
    else if (word == "qc")
        mState.alignment = TextAlignment::Center;
    else if (word == "qj")
        mState.alignment = TextAlignment::Justified;
}

} // namespace

// Bytes below 0x80 and from 0xA0 up have the same value in Unicode. The rest go through the table:
// 0x93 is entry 19, the left double quote U+201C.
char16_t RTFReader::fromCodePage1252(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return kCodePage1252High[byte - 0x80];
    return byte;
}

// A quick look at the first 64 bytes, leading blanks counted, without parsing. A yes says nothing
// about whether the document is complete.
bool RTFReader::looksLikeRTF(const QByteArray& data)
{
    const QByteArray start = data.left(64).trimmed();
    return start.startsWith("{\\rtf") || start.startsWith("\xEF\xBB\xBF{\\rtf");
}

// The parser keeps a pointer into data, which is valid here because it does not outlive this call.
RTFReader::Result RTFReader::read(const QByteArray& data)
{
    Parser parser(data);
    return parser.run();
}

} // namespace platform
