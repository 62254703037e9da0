// Rich text: a UTF-16 string with runs of character attributes.
//
// The one rich-text value of the program: the text objects keep their text
// in it, the text editor converts it to and from a QTextDocument, and
// documents store it as RTF ("textData", "g3DStringData") or as an archived
// object ("stringData", Platform/Archive.h).
//
// Indices and lengths count UTF-16 code units, as QString does. Ranges
// that reach outside the string are clipped to it.
#pragma once

#include "Platform/Text/TextAttributes.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace platform {

struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    bool operator==(const TextRange& o) const { return location == o.location && length == o.length; }
};

class ANAttributedString {
public:
    // A run of characters sharing one set of attributes.
    struct Run {
        qsizetype location = 0;
        qsizetype length = 0;
        TextAttributes attributes;
        bool operator==(const Run& o) const
        {
            return location == o.location && length == o.length && attributes == o.attributes;
        }
    };

    ANAttributedString() = default;
    // The string with one set of attributes over its whole length.
    explicit ANAttributedString(const QString& string, const TextAttributes& attributes = {});

    qsizetype length() const { return mString.length(); }
    bool isEmpty() const { return mString.isEmpty(); }
    // The characters without attributes.
    const QString& string() const { return mString; }

    // The attributes of the character at index, and the whole run that
    // shares them in effectiveRange. An index outside the string answers
    // empty attributes and an empty range at the index.
    const TextAttributes& attributesAtIndex(qsizetype index, TextRange* effectiveRange = nullptr) const;
    // The runs in order; adjacent runs always differ.
    const std::vector<Run>& runs() const { return mRuns; }
    // Calls body for each run inside range, cut to the range.
    void enumerateAttributesInRange(TextRange range,
                                    const std::function<void(const TextAttributes&, TextRange)>& body) const;

    ANAttributedString attributedSubstringFromRange(TextRange range) const;

    bool isEqualToAttributedString(const ANAttributedString& other) const { return *this == other; }
    bool operator==(const ANAttributedString& o) const { return mString == o.mString && mRuns == o.mRuns; }
    bool operator!=(const ANAttributedString& o) const { return !(*this == o); }

    // Editing. New characters from a plain string take the attributes of
    // the first replaced character; for an insertion, those of the
    // character before it, else of the one after it.
    void replaceCharactersInRange(TextRange range, const QString& string);
    void replaceCharactersInRange(TextRange range, const ANAttributedString& string);
    void deleteCharactersInRange(TextRange range);
    void insertAttributedString(const ANAttributedString& string, qsizetype index);
    void appendAttributedString(const ANAttributedString& string);
    void setAttributedString(const ANAttributedString& string) { *this = string; }

    // Attribute changes over a range.
    void setAttributes(const TextAttributes& attributes, TextRange range);
    // Lets change edit the attributes of every run inside the range.
    void modifyAttributesInRange(TextRange range, const std::function<void(TextAttributes&)>& change);
    void setFont(const TextFont& font, TextRange range);
    void setForegroundColor(const QColor& color, TextRange range);
    void setUnderline(bool underline, TextRange range);
    // A width of 0 removes the stroke and its colour.
    void setStroke(double width, const std::optional<QColor>& color, TextRange range);
    void setShadow(const std::optional<TextShadow>& shadow, TextRange range);
    void setLink(const QString& link, TextRange range);
    void setAlignment(TextAlignment alignment, TextRange range);

    // The alignment of the paragraph holding index (its first character's).
    TextAlignment paragraphAlignmentAtIndex(qsizetype index) const;
    // The range of the paragraph holding index, its separator included.
    TextRange paragraphRangeForIndex(qsizetype index) const;

    // The size the text takes when drawn without wrapping, in points.
    QSizeF size() const;

    // RTF of a range (Platform/Text/RTFWriter.h). "RTFD" here is plain RTF:
    // the program stores no attachments.
    QByteArray RTFFromRange(TextRange range) const;
    QByteArray RTFDFromRange(TextRange range) const { return RTFFromRange(range); }
    TextRange fullRange() const { return TextRange{0, length()}; }

    // Reads RTF (Platform/Text/RTFReader.h); nothing, with *error set, when
    // the data is not RTF. Damaged RTF gives what could be read.
    static std::optional<ANAttributedString> initWithRTF(const QByteArray& data, QString* error = nullptr);
    static std::optional<ANAttributedString> initWithRTFD(const QByteArray& data, QString* error = nullptr)
    {
        return initWithRTF(data, error);
    }
    // Reads a rich-text file: an RTF file, or an ".rtfd" folder through its
    // "TXT.rtf".
    static std::optional<ANAttributedString> initWithPath(const QString& path, QString* error = nullptr);

    // Paragraph separators: line feed, carriage return (a CR LF pair counts
    // once) and U+2029.
    static bool isParagraphSeparator(QChar c)
    {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator;
    }

    // Builds a string from runs appended one after the other (the readers
    // use it: equal neighbours are merged, empty pieces ignored).
    class Builder {
    public:
        void append(const QString& text, const TextAttributes& attributes);
        void append(QChar c, const TextAttributes& attributes);
        qsizetype length() const { return mString.length(); }
        ANAttributedString take();

    private:
        QString mString;
        std::vector<Run> mRuns;
    };

private:
    TextRange clip(TextRange range) const;
    // Index of the run starting at position, splitting a run when needed;
    // runs.size() for the end of the string.
    size_t splitAt(qsizetype position);
    // Merges equal neighbours and renumbers the run locations.
    void normalize();

    QString mString;
    std::vector<Run> mRuns;
};

} // namespace platform

// The name the text objects use.
using ANAttributedString = platform::ANAttributedString;
