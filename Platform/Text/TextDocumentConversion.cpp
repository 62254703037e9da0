/*
 * Converts attributed strings to a QTextDocument and back. Paragraphs become blocks and runs are
 * inserted with character formats; what Qt's formats cannot express, such as an unset attribute,
 * the font asked for or a shadow, is stored beside them in user properties. On the way back the
 * stored font, colour and stroke values count only while they still agree with the visible format,
 * so later edits in the document win. Font names are looked up through a cache of installed
 * families shared by the whole process.
 */
#include "Platform/Text/TextDocumentConversion.h"

#include <QFontDatabase>
#include <QHash>
#include <QPen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace platform::text {

namespace {

// User properties of the character and block formats.
enum Property {
    kRequestedFamily = QTextFormat::UserProperty + 0x4A10,
    kForegroundColor, // the real colour of outline-only text
    kStrokeWidth,     // the stroke width in percent of the size
    kShadow,          // [x, y, blur, colour]
    kUnsetAttributes, // UnsetBits of attributes that were not set
    kNoParagraphStyle,
};

// Bits, so that several fit in one property: text with neither font nor colour set stores 1 + 2 =
// 3.
enum UnsetBits { kUnsetFont = 1, kUnsetForeground = 2, kUnsetStrokeColor = 4 };

TextAlignment alignmentOf(const QTextBlockFormat& format)
{
    const Qt::Alignment a = format.alignment();
    if (a & Qt::AlignJustify)
        return TextAlignment::Justified;
    if (a & Qt::AlignHCenter)
        return TextAlignment::Center;
    if (a & Qt::AlignRight)
        return TextAlignment::Right;
    // Left and Natural differ only in AlignAbsolute. Qt's AlignLeading has the same value as
    // AlignLeft, so a bare AlignLeft is read as Natural.
    if ((a & Qt::AlignLeft) && (a & Qt::AlignAbsolute))
        return TextAlignment::Left;
    return TextAlignment::Natural;
}

QTextBlockFormat blockFormatFor(const std::optional<TextAlignment>& alignment)
{
    QTextBlockFormat format;
    switch (alignment.value_or(TextAlignment::Natural)) {
    case TextAlignment::Left: format.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); break;
    case TextAlignment::Right: format.setAlignment(Qt::AlignRight | Qt::AlignAbsolute); break;
    case TextAlignment::Center: format.setAlignment(Qt::AlignHCenter); break;
    case TextAlignment::Justified: format.setAlignment(Qt::AlignJustify); break;
    case TextAlignment::Natural: format.setAlignment(Qt::AlignLeading); break;
    }
    if (!alignment)
        format.setProperty(kNoParagraphStyle, true);
    return format;
}

std::optional<TextAlignment> alignmentOfBlock(const QTextBlockFormat& format)
{
    const TextAlignment a = alignmentOf(format);
    // The mark counts only while the block is still natural; a block centred since then reports
    // Center even if the mark is still on it.
    if (a == TextAlignment::Natural && format.boolProperty(kNoParagraphStyle))
        return std::nullopt;
    return a;
}

// Where " [foundry]" starts in the font database's "Family [foundry]";
// -1 for any other name.
qsizetype foundryStart(QStringView name)
{
    if (!name.endsWith(u']'))
        return -1;
    const qsizetype open = name.lastIndexOf(u" [");
    return open > 0 ? open : -1;
}

// "Family" of the font database's "Family [foundry]".
QStringView withoutFoundry(QStringView name)
{
    const qsizetype open = foundryStart(name);
    return open >= 0 ? name.left(open) : name;
}

} // namespace

QString familyWithoutFoundry(const QString& family) { return withoutFoundry(family).toString(); }

QString foundryOf(const QString& family)
{
    const qsizetype open = foundryStart(family);
    // For "P052 [urw]" open is 4 and the size is 10, so this takes 10 - 4 - 3 = 3 characters from
    // position 6: "urw".
    return open >= 0 ? family.mid(open + 2, family.size() - open - 3) : QString();
}

QString fontMenuName(const TextFont& font)
{
    return font.foundry.isEmpty() ? font.family : QStringLiteral("%1 [%2]").arg(font.family, font.foundry);
}

QString familyOrSystemFont(const QString& family)
{
    const QString installed = installedFontFamily(family);
    return !installed.isEmpty() ? installed : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

bool isFontFamilyInstalled(const QString& family) { return !installedFontFamily(family).isEmpty(); }

// Returns the name to draw with, or an empty string when the family is missing. Answers, empty
// ones too, are kept until the process ends. The lock is not held during the database query, so
// two threads may look up the same name at once; the later insert just replaces the earlier.
QString installedFontFamily(const QString& family)
{
    static std::mutex mutex;
    static QHash<QString, QString> known;
    {
        std::lock_guard lock(mutex);
        const auto it = known.constFind(family);
        if (it != known.constEnd())
            return it.value();
    }
    // The families the font menu lists: "Family [foundry]" for each
    // foundry of a family that several make (QFontInfo names it so too),
    // and the generic "Serif", "Sans Serif" and "Monospace", which stand
    // for the fonts the system chose. A name with a foundry this machine
    // lacks (a document from another desktop) draws in the family itself.
    QString installed;
    if (!family.isEmpty()) {
        const QStringList listed = QFontDatabase::families();
        const QStringView plain = withoutFoundry(family);
        bool exact = false, byFamily = false;
        for (const QString& name : listed) {
            // The second test lets a bare family match a name listed with a foundry: "P052"
            // matches "P052 [urw]" and is returned as given. If that is the only P052 listed,
            // "P052 [other]" matches just byFamily and is cut to "P052".
            exact = exact || name.compare(family, Qt::CaseInsensitive) == 0
                 || withoutFoundry(name).compare(family, Qt::CaseInsensitive) == 0;
            byFamily = byFamily || withoutFoundry(name).compare(plain, Qt::CaseInsensitive) == 0;
        }
        installed = exact ? family : byFamily ? plain.toString() : QString();
    }
    std::lock_guard lock(mutex);
    known.insert(family, installed);
    return installed;
}

QFont resolvedFont(const TextFont& font)
{
    QFont result(familyOrSystemFont(fontMenuName(font)));
    result.setPointSizeF(
        clampFinite(font.pointSize, TextFont::kMinPointSize, TextFont::kMaxPointSize, TextFont::kDefaultPointSize));
    result.setBold(font.bold);
    result.setItalic(font.italic);
    return result;
}

QTextCharFormat charFormatForAttributes(const TextAttributes& a)
{
    QTextCharFormat format;
    const TextFont font = a.effectiveFont();
    format.setFont(resolvedFont(font), QTextCharFormat::FontPropertiesAll);
    format.setProperty(kRequestedFamily, fontMenuName(font));
    format.setFontUnderline(a.underline);
    const QColor foreground = a.effectiveForegroundColor();
    // A positive width means outline only. The fill is made fully transparent for that, and the
    // real colour is kept in a property for the way back.
    if (a.strokeWidth > 0) {
        QColor clear = foreground;
        clear.setAlpha(0);
        format.setForeground(clear);
        format.setProperty(kForegroundColor, foreground);
    } else {
        format.setForeground(foreground);
    }
    if (a.strokeWidth != 0) {
        const double size =
            clampFinite(font.pointSize, TextFont::kMinPointSize, TextFont::kMaxPointSize, TextFont::kDefaultPointSize);
        const double width = clampFinite(a.strokeWidth, -TextAttributes::kMaxStrokeWidth, TextAttributes::kMaxStrokeWidth);
        // The width is a percentage of the font size: 3 at 12 points gives a pen of 0.36.
        QPen pen(a.effectiveStrokeColor(), std::abs(width) * size / 100.0);
        pen.setJoinStyle(Qt::MiterJoin);
        format.setTextOutline(pen);
        format.setProperty(kStrokeWidth, a.strokeWidth);
    }
    if (a.shadow) {
        format.setProperty(kShadow, QVariantList{a.shadow->offset.x(), a.shadow->offset.y(), a.shadow->blurRadius,
                                                 a.shadow->color});
    }
    if (!a.link.isEmpty()) {
        format.setAnchor(true);
        format.setAnchorHref(a.link);
    }
    // Defaults were filled in above for drawing, so the attributes that were not set are noted
    // here. The stroke colour counts only where there is a stroke.
    int unset = 0;
    if (!a.font)
        unset |= kUnsetFont;
    if (!a.foregroundColor)
        unset |= kUnsetForeground;
    if (a.strokeWidth != 0 && !a.strokeColor)
        unset |= kUnsetStrokeColor;
    if (unset)
        format.setProperty(kUnsetAttributes, unset);
    return format;
}

// Reverses charFormatForAttributes() for formats that may have been edited since. The alignment is
// left unset, because it belongs to the block and fromTextDocument() fills it in.
TextAttributes attributesForCharFormat(const QTextCharFormat& format)
{
    TextAttributes a;
    const int unset = format.intProperty(kUnsetAttributes);
    const QFont qfont = format.font();

    TextFont font;
    const QStringList families = format.fontFamilies().toStringList();
    font.family = families.isEmpty() ? qfont.family() : families.first();
    const QString requested = format.stringProperty(kRequestedFamily);
    // The family asked for, unless the font was changed since.
    if (!requested.isEmpty() && resolvedFont(TextFont{requested, 12.0, false, false}).family() == font.family)
        font.family = requested;
    // The font menu names a family that several foundries make "Family
    // [foundry]"; the text keeps the family alone, the name other programs
    // and other machines know it by, and the foundry beside it.
    font.foundry = foundryOf(font.family);
    font.family = withoutFoundry(font.family).toString();
    font.pointSize = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : qfont.pointSizeF();
    // A font sized in pixels reports -1 points. The negated test catches that and a size that is
    // not a number; the stroke width below is divided by this value.
    if (!(font.pointSize > 0))
        font.pointSize = TextFont::kDefaultPointSize;
    font.bold = format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() >= QFont::DemiBold
                                                            : qfont.weight() >= QFont::DemiBold;
    font.italic = format.fontItalic();
    // The font is dropped only if it was unset and still equals the default; text made bold since
    // then keeps its font.
    if (!((unset & kUnsetFont) && font == TextFont::defaultFont()))
        a.font = font;

    a.underline = format.fontUnderline();

    const QPen outline = format.textOutline();
    const bool stroked = format.hasProperty(QTextFormat::TextOutline) && outline.style() != Qt::NoPen;
    const QColor brushColor = format.foreground().color();
    // The fill must still be clear. If a visible colour was applied since, the text counts as
    // stroked and filled.
    const bool outlineOnly = stroked && format.hasProperty(kForegroundColor) && brushColor.alpha() == 0;
    QColor foreground = Qt::black;
    if (outlineOnly)
        foreground = format.colorProperty(kForegroundColor);
    else if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        foreground = brushColor;
    const bool foregroundSet = format.hasProperty(QTextFormat::ForegroundBrush);
    if (foregroundSet && !((unset & kUnsetForeground) && sameColor(foreground, Qt::black)))
        a.foregroundColor = foreground;

    if (stroked && outline.widthF() > 0) {
        // A pen of 0.36 at 12 points gives 3 percent back. The stored value is taken when it
        // explains the pen within rounding. If the size went to 24 with the same pen, 3 would need
        // 0.72, so the computed 1.5 is used.
        double width = outline.widthF() / font.pointSize * 100.0;
        const double stored = std::abs(format.doubleProperty(kStrokeWidth));
        if (stored > 0 && std::abs(stored * font.pointSize / 100.0 - outline.widthF()) <= 1e-9 * (1.0 + outline.widthF()))
            width = stored;
        a.strokeWidth = outlineOnly ? width : -width;
        const QColor strokeColor = outline.color();
        // Compares with the foreground just read, so a.foregroundColor has to be settled by now.
        if (!((unset & kUnsetStrokeColor) && sameColor(strokeColor, a.effectiveForegroundColor())))
            a.strokeColor = strokeColor;
    }

    const QVariantList shadow = format.property(kShadow).toList();
    if (shadow.size() == 4) {
        TextShadow s;
        s.offset = QPointF(shadow[0].toDouble(), shadow[1].toDouble());
        s.blurRadius = shadow[2].toDouble();
        s.color = shadow[3].value<QColor>();
        a.shadow = s;
    }
    if (format.isAnchor())
        a.link = format.anchorHref();
    return a;
}

void toTextDocument(const ANAttributedString& text, QTextDocument& document)
{
    document.clear();
    document.setDefaultFont(resolvedFont(TextFont::defaultFont()));
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    const QString& s = text.string();
    const qsizetype n = s.length();
    qsizetype start = 0;
    bool first = true;
    std::optional<QTextCharFormat> separatorFormat;
    // One pass per paragraph. A text that ends in a break gets a last, empty block, and an empty
    // text keeps the single block of a cleared document.
    while (true) {
        qsizetype contentEnd = start;
        while (contentEnd < n && !ANAttributedString::isParagraphSeparator(s[contentEnd]))
            ++contentEnd;
        // The paragraph's alignment is its first character's (the
        // separator's when it is empty).
        const QTextBlockFormat blockFormat =
            start < n ? blockFormatFor(text.attributesAtIndex(start).alignment) : QTextBlockFormat();
        if (first)
            cursor.setBlockFormat(blockFormat);
        else
            cursor.insertBlock(blockFormat, *separatorFormat);
        first = false;
        text.enumerateAttributesInRange(TextRange{start, contentEnd - start},
                                        [&](const TextAttributes& a, TextRange r) {
                                            cursor.insertText(s.mid(r.location, r.length), charFormatForAttributes(a));
                                        });
        if (contentEnd >= n)
            break;
        // The next pass hands this to insertBlock() as the new block's character format, where
        // fromTextDocument() finds the break's attributes. It is set before each further pass, so
        // it holds a value for all blocks after the first.
        separatorFormat = charFormatForAttributes(text.attributesAtIndex(contentEnd));
        start = contentEnd + 1;
        // CR LF is one break; without this step the LF would add an empty paragraph.
        if (s[contentEnd] == QLatin1Char('\r') && start < n && s[start] == QLatin1Char('\n'))
            ++start;
    }
    cursor.endEditBlock();
}

std::unique_ptr<QTextDocument> textDocumentFromAttributedString(const ANAttributedString& text)
{
    auto document = std::make_unique<QTextDocument>();
    toTextDocument(text, *document);
    return document;
}

// Puts one "\n" between blocks, so n blocks give n - 1 breaks, and a CR LF that went into the
// document comes back as "\n".
ANAttributedString fromTextDocument(const QTextDocument& document)
{
    ANAttributedString::Builder builder;
    std::optional<TextAlignment> previousAlignment;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const std::optional<TextAlignment> alignment = alignmentOfBlock(block.blockFormat());
        if (block != document.begin()) {
            // The break belongs to the paragraph it ends; its format is the
            // one the next block was inserted with.
            TextAttributes separator = attributesForCharFormat(block.charFormat());
            separator.alignment = previousAlignment;
            builder.append(QChar(u'\n'), separator);
        }
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            TextAttributes a = attributesForCharFormat(fragment.charFormat());
            a.alignment = alignment;
            builder.append(fragment.text(), a);
        }
        // Updated last, so that the next block's break takes the alignment of the paragraph it
        // ends.
        previousAlignment = alignment;
    }
    return builder.take();
}

} // namespace platform::text
