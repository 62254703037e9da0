#include "Platform/Text/ANAttributedString.h"
#include "Platform/Files/RegularFile.h"

#include "Platform/Text/RTFReader.h"
#include "Platform/Text/RTFWriter.h"
#include "Platform/Text/TextPainting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace platform {

namespace {

const TextAttributes& emptyAttributes()
{
    static const TextAttributes empty;
    return empty;
}

// RTF files larger than this are not read: the text of any real document
// is far smaller, and reading must not exhaust memory on a stray file.
constexpr qint64 kMaxRichTextFileSize = qint64(256) << 20;

} // namespace

ANAttributedString::ANAttributedString(const QString& string, const TextAttributes& attributes)
    : mString(string)
{
    if (!mString.isEmpty())
        mRuns.push_back(Run{0, mString.length(), attributes});
}

TextRange ANAttributedString::clip(TextRange range) const
{
    // The intersection with the string, computed without overflow.
    const qsizetype n = length();
    const qsizetype start = std::clamp<qsizetype>(range.location, 0, n);
    qsizetype end = start;
    if (range.length > 0) {
        if (range.location >= 0)
            end = range.length > n - start ? n : range.location + range.length;
        else
            end = std::clamp<qsizetype>(range.location + range.length, 0, n);
    }
    return TextRange{start, std::max(end, start) - start};
}

const TextAttributes& ANAttributedString::attributesAtIndex(qsizetype index, TextRange* effectiveRange) const
{
    if (index < 0 || index >= length()) {
        if (effectiveRange)
            *effectiveRange = TextRange{index, 0};
        return emptyAttributes();
    }
    const auto it = std::upper_bound(mRuns.begin(), mRuns.end(), index,
                                     [](qsizetype i, const Run& r) { return i < r.location; });
    const Run& run = *(it - 1);
    if (effectiveRange)
        *effectiveRange = TextRange{run.location, run.length};
    return run.attributes;
}

void ANAttributedString::enumerateAttributesInRange(
    TextRange range, const std::function<void(const TextAttributes&, TextRange)>& body) const
{
    range = clip(range);
    if (range.length == 0)
        return;
    auto it = std::upper_bound(mRuns.begin(), mRuns.end(), range.location,
                               [](qsizetype i, const Run& r) { return i < r.location; }) - 1;
    for (; it != mRuns.end() && it->location < range.end(); ++it) {
        const qsizetype start = std::max(it->location, range.location);
        const qsizetype end = std::min(it->location + it->length, range.end());
        body(it->attributes, TextRange{start, end - start});
    }
}

ANAttributedString ANAttributedString::attributedSubstringFromRange(TextRange range) const
{
    range = clip(range);
    ANAttributedString result;
    result.mString = mString.mid(range.location, range.length);
    enumerateAttributesInRange(range, [&](const TextAttributes& a, TextRange r) {
        result.mRuns.push_back(Run{r.location - range.location, r.length, a});
    });
    return result;
}

size_t ANAttributedString::splitAt(qsizetype position)
{
    if (position >= length())
        return mRuns.size();
    auto it = std::upper_bound(mRuns.begin(), mRuns.end(), position,
                               [](qsizetype i, const Run& r) { return i < r.location; }) - 1;
    const size_t index = static_cast<size_t>(it - mRuns.begin());
    if (it->location == position)
        return index;
    Run tail = *it;
    tail.location = position;
    tail.length = it->location + it->length - position;
    it->length = position - it->location;
    mRuns.insert(mRuns.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(tail));
    return index + 1;
}

void ANAttributedString::normalize()
{
    std::vector<Run> merged;
    merged.reserve(mRuns.size());
    qsizetype location = 0;
    for (Run& run : mRuns) {
        const qsizetype runLength = run.length;
        if (runLength <= 0)
            continue;
        if (!merged.empty() && merged.back().attributes == run.attributes) {
            merged.back().length += runLength;
        } else {
            run.location = location;
            merged.push_back(std::move(run));
        }
        location += runLength;
    }
    mRuns = std::move(merged);
}

void ANAttributedString::replaceCharactersInRange(TextRange range, const QString& string)
{
    range = clip(range);
    TextAttributes attributes;
    if (range.length > 0)
        attributes = attributesAtIndex(range.location);
    else if (range.location > 0)
        attributes = attributesAtIndex(range.location - 1);
    else if (length() > 0)
        attributes = attributesAtIndex(0);
    replaceCharactersInRange(range, ANAttributedString(string, attributes));
}

void ANAttributedString::replaceCharactersInRange(TextRange range, const ANAttributedString& string)
{
    range = clip(range);
    // Copy first: the argument may be this very string.
    const std::vector<Run> inserted = string.mRuns;
    const QString text = string.mString;
    const size_t first = splitAt(range.location);
    const size_t last = splitAt(range.end());
    mRuns.erase(mRuns.begin() + static_cast<std::ptrdiff_t>(first), mRuns.begin() + static_cast<std::ptrdiff_t>(last));
    mRuns.insert(mRuns.begin() + static_cast<std::ptrdiff_t>(first), inserted.begin(), inserted.end());
    mString.replace(range.location, range.length, text);
    normalize();
}

void ANAttributedString::deleteCharactersInRange(TextRange range)
{
    replaceCharactersInRange(range, ANAttributedString());
}

void ANAttributedString::insertAttributedString(const ANAttributedString& string, qsizetype index)
{
    replaceCharactersInRange(TextRange{index, 0}, string);
}

void ANAttributedString::appendAttributedString(const ANAttributedString& string)
{
    // Appending touches only the end, so building a text run by run stays
    // linear.
    if (&string == this) {
        const ANAttributedString copy = string;
        appendAttributedString(copy);
        return;
    }
    const qsizetype offset = length();
    mString.append(string.mString);
    for (const Run& run : string.mRuns) {
        if (!mRuns.empty() && mRuns.back().attributes == run.attributes) {
            mRuns.back().length += run.length;
            continue;
        }
        mRuns.push_back(Run{offset + run.location, run.length, run.attributes});
    }
}

void ANAttributedString::modifyAttributesInRange(TextRange range, const std::function<void(TextAttributes&)>& change)
{
    range = clip(range);
    if (range.length == 0)
        return;
    const size_t first = splitAt(range.location);
    const size_t last = splitAt(range.end());
    for (size_t i = first; i < last; ++i)
        change(mRuns[i].attributes);
    normalize();
}

void ANAttributedString::setAttributes(const TextAttributes& attributes, TextRange range)
{
    modifyAttributesInRange(range, [&](TextAttributes& a) { a = attributes; });
}

void ANAttributedString::setFont(const TextFont& font, TextRange range)
{
    modifyAttributesInRange(range, [&](TextAttributes& a) { a.font = font; });
}

void ANAttributedString::setForegroundColor(const QColor& color, TextRange range)
{
    modifyAttributesInRange(range, [&](TextAttributes& a) { a.foregroundColor = color; });
}

void ANAttributedString::setUnderline(bool underline, TextRange range)
{
    modifyAttributesInRange(range, [&](TextAttributes& a) { a.underline = underline; });
}

void ANAttributedString::setStroke(double width, const std::optional<QColor>& color, TextRange range)
{
    modifyAttributesInRange(range, [&](TextAttributes& a) {
        a.strokeWidth = width;
        a.strokeColor = width == 0.0 ? std::nullopt : color;
    });
}

void ANAttributedString::setShadow(const std::optional<TextShadow>& shadow, TextRange range)
{
    modifyAttributesInRange(range, [&](TextAttributes& a) { a.shadow = shadow; });
}

void ANAttributedString::setLink(const QString& link, TextRange range)
{
    modifyAttributesInRange(range, [&](TextAttributes& a) { a.link = link; });
}

void ANAttributedString::setAlignment(TextAlignment alignment, TextRange range)
{
    modifyAttributesInRange(range, [&](TextAttributes& a) { a.alignment = alignment; });
}

TextRange ANAttributedString::paragraphRangeForIndex(qsizetype index) const
{
    const qsizetype n = length();
    index = std::clamp<qsizetype>(index, 0, n);
    qsizetype start = index;
    // A CR LF pair is one separator: an index on its LF belongs to the
    // paragraph the pair ends.
    if (start > 0 && start < n && mString[start] == QLatin1Char('\n') && mString[start - 1] == QLatin1Char('\r'))
        --start;
    while (start > 0 && !isParagraphSeparator(mString[start - 1]))
        --start;
    qsizetype end = std::max(start, index);
    while (end < n && !isParagraphSeparator(mString[end]))
        ++end;
    if (end < n) {
        if (mString[end] == QLatin1Char('\r') && end + 1 < n && mString[end + 1] == QLatin1Char('\n'))
            ++end;
        ++end;
    }
    return TextRange{start, end - start};
}

TextAlignment ANAttributedString::paragraphAlignmentAtIndex(qsizetype index) const
{
    return attributesAtIndex(paragraphRangeForIndex(index).location).effectiveAlignment();
}

QSizeF ANAttributedString::size() const
{
    return text::sizeOfAttributedString(*this);
}

QByteArray ANAttributedString::RTFFromRange(TextRange range) const
{
    return RTFWriter::write(attributedSubstringFromRange(range));
}

std::optional<ANAttributedString> ANAttributedString::initWithRTF(const QByteArray& data, QString* error)
{
    RTFReader::Result result = RTFReader::read(data);
    if (!result.text) {
        if (error)
            *error = result.error;
        return std::nullopt;
    }
    return std::move(result.text);
}

std::optional<ANAttributedString> ANAttributedString::initWithPath(const QString& path, QString* error)
{
    const QFileInfo info(path);
    QString file = path;
    if (info.isDir())
        file = QDir(path).filePath(QStringLiteral("TXT.rtf"));
    // A regular file only, read with a bound: a named pipe would block.
    FileError failure;
    const std::optional<QByteArray> read = readRegularFile(file, kMaxRichTextFileSize, &failure);
    if (!read) {
        if (error)
            *error = failure.kind == FileError::Kind::TooLarge
                ? QStringLiteral("The rich-text file \"%1\" is too large.").arg(file)
                : QStringLiteral("Cannot read the rich-text file \"%1\": %2").arg(file, failure.reason);
        return std::nullopt;
    }
    const QByteArray& data = *read;
    QString why;
    std::optional<ANAttributedString> text = initWithRTF(data, &why);
    if (!text && error)
        *error = QStringLiteral("\"%1\": %2").arg(file, why);
    return text;
}

void ANAttributedString::Builder::append(const QString& text, const TextAttributes& attributes)
{
    if (text.isEmpty())
        return;
    const qsizetype at = mString.length();
    mString.append(text);
    if (!mRuns.empty() && mRuns.back().attributes == attributes)
        mRuns.back().length += text.length();
    else
        mRuns.push_back(Run{at, text.length(), attributes});
}

void ANAttributedString::Builder::append(QChar c, const TextAttributes& attributes)
{
    append(QString(c), attributes);
}

ANAttributedString ANAttributedString::Builder::take()
{
    ANAttributedString result;
    result.mString = std::move(mString);
    result.mRuns = std::move(mRuns);
    mString = QString();
    mRuns.clear();
    return result;
}

} // namespace platform
