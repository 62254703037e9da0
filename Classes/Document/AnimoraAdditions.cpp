/*
 * Free helper functions that turn rectangles, sizes and colours into brace-style text and back,
 * test and clean strings, compare files, edit arrays and dictionaries, read available data and
 * build links. All number text is written through FloatString() and read through scanNumbers(), so
 * both directions ignore the locale. Colours pass through rgbaFloats() on the way out and are
 * clamped to 0..1 when made from text. The helpers keep no state between calls; absent input
 * mostly leads to a neutral result, such as zeros, false or an untouched variable.
 */
#include "Classes/Document/AnimoraAdditions.h"
#include "Platform/Files/RegularFile.h"

#include <QFile>
#include <QIODevice>
#include <QRgba64>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace AnimoraAdditions {

namespace {

// Finds up to count numbers in the text the way the toolkit's
// string-to-rectangle reader does: anything that cannot start a number is
// skipped; missing numbers stay 0. Always the C locale.
std::array<double, 4> scanNumbers(const QString& string, int count)
{
    // Four slots, so count must not exceed 4.
    std::array<double, 4> out{0, 0, 0, 0};
    const QByteArray text = string.toLatin1();
    const char* p = text.constData();
    const char* end = p + text.size();
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    int found = 0;
    // Each pass moves p forward, so the scan ends on any text. Braces, commas and spaces are
    // simply skipped: "{{1, 2}, {3, 4}}" and "1 2 3 4" both give 1, 2, 3, 4.
    while (p < end && found < count) {
        const char c = *p;
        // A sign or a point counts only when a digit follows, so "-5", "+.5" and ".5" start a
        // number while a lone "-" or "." is skipped.
        const bool startsNumber = isDigit(c)
            || ((c == '-' || c == '+') && p + 1 < end
                && (isDigit(p[1]) || (p[1] == '.' && p + 2 < end && isDigit(p[2]))))
            || (c == '.' && p + 1 < end && isDigit(p[1]));
        if (!startsNumber) {
            ++p;
            continue;
        }
        // std::from_chars accepts a leading minus but not a plus, so the plus is stepped over.
        const char* numberStart = (c == '+') ? p + 1 : p;
        double value = 0;
        const auto result = std::from_chars(numberStart, end, value, std::chars_format::general);
        if (result.ec == std::errc::result_out_of_range) {
            // Overflowing text reads as the largest value of its sign,
            // underflowing as zero; skip past its digits either way.
            value = 0;
            const char* q = numberStart + 1;
            while (q < end && (isDigit(*q) || *q == '.' || *q == 'e' || *q == 'E' || *q == '-' || *q == '+'))
                ++q;
            p = q;
        } else if (result.ec != std::errc()) {
            ++p;
            continue;
        } else {
            // Scanning resumes right behind the number, with no separator needed: "1-2" reads as 1
            // and -2.
            p = result.ptr;
        }
        out[static_cast<size_t>(found++)] = value;
    }
    return out;
}

// The shortest decimal that Qt turns back into the same 16-bit colour
// component, so that a colour made from 0.5 or 0.1 writes "0.5" and "0.1"
// and not the nearest 16-bit fraction.
float componentFloat(quint16 v)
{
    if (v == 0)
        return 0.0f;
    if (v == 0xffff)
        return 1.0f;
    // Tries one significant digit, then two, up to nine, until the text maps back to v. For 32768
    // the exact value is about 0.500008; one digit gives "0.5", and 0.5 * 65535 = 32767.5 rounds
    // to 32768, so 0.5 is returned.
    const double exact = v / 65535.0;
    for (int precision = 1; precision <= 9; ++precision) {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, exact, std::chars_format::general, precision);
        double d = 0;
        std::from_chars(buf, r.ptr, d, std::chars_format::general);
        const float f = static_cast<float>(d);
        if (qRound(f * 65535.0f) == v)
            return f;
    }
    return static_cast<float>(exact);
}

std::array<float, 4> rgbaFloats(const QColor& color)
{
    // An invalid colour becomes four zeros, which is transparent black.
    if (!color.isValid())
        return {0, 0, 0, 0};
    // toRgb() comes first because the colour may be held in another model, such as HSV.
    const QRgba64 c = color.toRgb().rgba64();
    return {componentFloat(c.red()), componentFloat(c.green()), componentFloat(c.blue()),
            componentFloat(c.alpha())};
}

float clamp01(double v)
{
    if (!(v >= 0.0)) // also NaN
        return 0.0f;
    return static_cast<float>(std::min(v, 1.0));
}

bool readFully(QFile& file, char* buffer, qint64 size, qint64* got)
{
    // One read may bring less than asked, so it goes on until the buffer is full or the file ends;
    // *got below size therefore means the end was reached. On an error *got is left unset.
    qint64 total = 0;
    while (total < size) {
        const qint64 n = file.read(buffer + total, size - total);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        total += n;
    }
    *got = total;
    return true;
}

} // namespace

// --- Rectangle and size strings -------------------------------------------

QString FloatString(float value)
{
    if (value == 0.0f)
        value = 0.0f; // no "-0"
    char buf[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same float,
    // "0.1" for 0.1f. It adds no terminating zero, so the length is passed on explicitly.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, r.ptr - buf);
}

QString StringFromFloat4(const float values[4])
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(FloatString(values[0]), FloatString(values[1]), FloatString(values[2]), FloatString(values[3]));
}

QString StringFromRect(const QRectF& rect)
{
    // Narrowed to float first, so a rectangle survives the trip through text only to float
    // precision.
    const float v[4] = {static_cast<float>(rect.x()), static_cast<float>(rect.y()),
                        static_cast<float>(rect.width()), static_cast<float>(rect.height())};
    return StringFromFloat4(v);
}

QRectF RectFromString(const QString& string)
{
    // Numbers missing from the text stay 0, so an empty string gives a rectangle of zeros.
    const auto n = scanNumbers(string, 4);
    return QRectF(n[0], n[1], n[2], n[3]);
}

QString StringFromSize(const QSizeF& size)
{
    return QStringLiteral("{%1, %2}")
        .arg(FloatString(static_cast<float>(size.width())), FloatString(static_cast<float>(size.height())));
}

QSizeF SizeFromString(const QString& string)
{
    const auto n = scanNumbers(string, 2);
    return QSizeF(n[0], n[1]);
}

// --- Colours ---------------------------------------------------------------

QString RGBAString(const QColor& color)
{
    const auto c = rgbaFloats(color);
    return StringFromFloat4(c.data());
}

QString HSBAString(const QColor& color)
{
    const auto c = rgbaFloats(color);
    const double r = c[0], g = c[1], b = c[2];
    const double maxC = std::max({r, g, b});
    const double minC = std::min({r, g, b});
    const double delta = maxC - minC;
    double hue = 0.0;
    // Greys have no spread between the channels; they keep hue 0, which also avoids dividing by
    // zero.
    if (delta > 0.0) {
        // The strongest channel picks the third of the colour circle and the other two the offset
        // in it. For (0, 0.5, 1) blue is strongest: 4 + (0 - 0.5) / 1 = 3.5, and 3.5 / 6 is a hue
        // of about 0.583.
        if (maxC == r)
            hue = (g - b) / delta;
        else if (maxC == g)
            hue = 2.0 + (b - r) / delta;
        else
            hue = 4.0 + (r - g) / delta;
        hue /= 6.0;
        // Hues between magenta and red come out negative and are turned once round: (1, 0, 0.5)
        // gives -0.5 / 6, about -0.083, and so 0.917.
        if (hue < 0.0)
            hue += 1.0;
    }
    const double saturation = maxC > 0.0 ? delta / maxC : 0.0;
    const float v[4] = {static_cast<float>(hue), static_cast<float>(saturation), static_cast<float>(maxC), c[3]};
    return StringFromFloat4(v);
}

QColor RGBAColorFromString(const QString& string)
{
    // All four numbers are needed for a visible colour: a missing alpha reads as 0, which is fully
    // transparent.
    const auto n = scanNumbers(string, 4);
    return QColor::fromRgbF(clamp01(n[0]), clamp01(n[1]), clamp01(n[2]), clamp01(n[3]));
}

QColor HSBAColorFromString(const QString& string)
{
    const auto n = scanNumbers(string, 4);
    const double h = clamp01(n[0]), s = clamp01(n[1]), v = clamp01(n[2]);
    // With saturation 0 the hue has no effect, and all three channels simply keep the brightness.
    double r = v, g = v, b = v;
    if (s > 0.0) {
        double sector = h * 6.0;
        // The clamp lets h be exactly 1. Left at 6, the sector would fall into the default branch
        // with f = 0 and give magenta.
        if (sector >= 6.0)
            sector = 0.0; // hue 1 is red again
        const int i = static_cast<int>(std::floor(sector));
        const double f = sector - i;
        const double p = v * (1.0 - s);
        const double q = v * (1.0 - s * f);
        const double t = v * (1.0 - s * (1.0 - f));
        // Reverses HSBAString(): hue 0.583 with saturation and brightness 1 gives sector 3 and f =
        // 0.5, so p = 0 and q = 0.5, and the result is (0, 0.5, 1) again.
        switch (i) {
        case 0: r = v; g = t; b = p; break;
        case 1: r = q; g = v; b = p; break;
        case 2: r = p; g = v; b = t; break;
        case 3: r = p; g = q; b = v; break;
        case 4: r = t; g = p; b = v; break;
        default: r = v; g = p; b = q; break;
        }
    }
    return QColor::fromRgbF(clamp01(r), clamp01(g), clamp01(b), clamp01(n[3]));
}

void SetFloat4(const QColor& color, float values[4])
{
    if (!values)
        return;
    const auto c = rgbaFloats(color);
    std::copy(c.begin(), c.end(), values);
}

void SetFloat4(const QString& string, float values[4])
{
    if (!values)
        return;
    // The numbers are stored as read, without the clamping of RGBAColorFromString(), so values
    // below 0 or above 1 reach the caller.
    const auto n = scanNumbers(string, 4);
    for (int i = 0; i < 4; ++i)
        values[i] = static_cast<float>(n[static_cast<size_t>(i)]);
}

// --- String tests ------------------------------------------------------------

bool startsWith(const QString& receiver, const QString& string)
{
    // Qt says that every string starts with the empty string; here an empty search string never
    // matches. The five tests that follow keep the same rule.
    return !string.isEmpty() && receiver.startsWith(string);
}

bool startsWithInsensitive(const QString& receiver, const QString& string)
{
    return !string.isEmpty() && receiver.startsWith(string, Qt::CaseInsensitive);
}

// A true suffix test: "abab" ends with "ab" even though "ab" first occurs
// at the start.
bool endsWith(const QString& receiver, const QString& string)
{
    return !string.isEmpty() && receiver.endsWith(string);
}

bool endsWithInsensitive(const QString& receiver, const QString& string)
{
    return !string.isEmpty() && receiver.endsWith(string, Qt::CaseInsensitive);
}

bool contains(const QString& receiver, const QString& string)
{
    return !string.isEmpty() && receiver.contains(string);
}

bool containsInsensitive(const QString& receiver, const QString& string)
{
    return !string.isEmpty() && receiver.contains(string, Qt::CaseInsensitive);
}

bool equal(const QString& receiver, const QString& string)
{
    // Qt treats a null and an empty string as equal, so null is tested separately: a null string
    // equals nothing here, not even another null, while two empty non-null strings are equal.
    return !receiver.isNull() && !string.isNull() && receiver == string;
}

bool equalInsensitive(const QString& receiver, const QString& string)
{
    return !receiver.isNull() && !string.isNull() && receiver.compare(string, Qt::CaseInsensitive) == 0;
}

qsizetype indexOfChar(const QString& receiver, const QString& string)
{
    // Qt would find an empty string at position 0; here it counts as not found. The whole search
    // string is looked for, not just its first character.
    if (string.isEmpty())
        return kNotFound;
    const qsizetype i = receiver.indexOf(string);
    return i < 0 ? kNotFound : i;
}

QString purgeFromReturns(const QString& receiver)
{
    // The characters are removed, not replaced by spaces, so words on either side of a line break
    // or tab run together.
    QString s = receiver;
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    s.remove(QLatin1Char('\t'));
    return s;
}

bool IsEqualToFile(const QString& path, const QString& otherPath)
{
    // Regular files only: comparing with a named pipe would block.
    const std::unique_ptr<QFile> fileA = platform::openRegularFile(path);
    const std::unique_ptr<QFile> fileB = fileA ? platform::openRegularFile(otherPath) : nullptr;
    // A file that can't be opened equals nothing, so even the same missing path given twice
    // answers false.
    if (!fileA || !fileB)
        return false;
    QFile& a = *fileA;
    QFile& b = *fileB;
    // Different sizes settle the question without reading any content.
    if (a.size() != b.size())
        return false;
    constexpr qint64 kChunk = 0x80000;
    std::vector<char> bufA(kChunk), bufB(kChunk);
    for (;;) {
        qint64 gotA = 0, gotB = 0;
        // readFully() fills both buffers as far as the files reach, so the two chunks cover the
        // same stretch of each file and can be compared byte for byte.
        if (!readFully(a, bufA.data(), kChunk, &gotA) || !readFully(b, bufB.data(), kChunk, &gotB))
            return false;
        if (gotA != gotB)
            return false; // one file changed length under us
        // Both files ended together with no difference found; two empty files arrive here in the
        // first pass.
        if (gotA == 0)
            return true;
        if (std::memcmp(bufA.data(), bufB.data(), static_cast<size_t>(gotA)) != 0)
            return false;
    }
}

// --- Arrays and dictionaries ------------------------------------------------

void addObjectIfAbsent(platform::Array& array, const platform::Value& object)
{
    // Null values are never added. The search below is linear and goes by equality, not identity.
    if (object.isNull())
        return;
    if (std::find(array.begin(), array.end(), object) == array.end())
        array.push_back(object);
}

void removeObjectIfAny(platform::Array& array, const platform::Value& object)
{
    // Removes all equal elements, not just the first. The object must not be a reference into this
    // array, because std::remove shifts elements while still comparing with it.
    array.erase(std::remove(array.begin(), array.end(), object), array.end());
}

namespace {
const platform::Value* presentValue(const platform::Dict& dict, const QString& key)
{
    const auto it = dict.find(key);
    // A key stored with a null value counts as absent. The returned pointer leads into the
    // dictionary and is good only while that entry stays in place.
    if (it == dict.end() || it->second.isNull())
        return nullptr;
    return &it->second;
}
} // namespace

void setBoolTo(const platform::Dict& dict, bool* variable, const QString& key)
{
    // The variable keeps its value when the key is absent, so callers put the default there first.
    // The int, float and size setters work the same way.
    if (const platform::Value* v = presentValue(dict, key); v && variable)
        *variable = v->boolValue();
}

void setIntTo(const platform::Dict& dict, int* variable, const QString& key)
{
    if (const platform::Value* v = presentValue(dict, key); v && variable)
        *variable = v->intValue();
}

void setFloatTo(const platform::Dict& dict, float* variable, const QString& key)
{
    if (const platform::Value* v = presentValue(dict, key); v && variable)
        *variable = v->floatValue();
}

void setSizeTo(const platform::Dict& dict, QSizeF* variable, const QString& key)
{
    // The size is stored as text. A value that is present but holds no numbers overwrites the
    // default with 0 x 0.
    if (const platform::Value* v = presentValue(dict, key); v && variable)
        *variable = SizeFromString(v->toString());
}

void setObjectIfAbsent(platform::Dict& dict, const platform::Value& object, const QString& key)
{
    if (object.isNull() || key.isEmpty())
        return;
    // An existing null is replaced, since presentValue() treats it as absent.
    if (!presentValue(dict, key))
        dict[key] = object;
}

// --- File handles ------------------------------------------------------------

std::optional<QByteArray> availableDataOrError(int fd, QString* error)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    // A regular file has all its data available: read it to the end. A
    // pipe or socket gives what one read brings.
    const bool wholeFile = S_ISREG(st.st_mode);
    QByteArray out(0, Qt::Uninitialized);
    char buf[65536];
    for (;;) {
        // Reading starts at the descriptor's current position, not at the beginning of the file.
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the call before any data came; that is no failure, so the read
            // is repeated.
            if (errno == EINTR)
                continue;
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(errno));
            return std::nullopt;
        }
        out.append(buf, n);
        // A zero count marks the end. The caller thus gets an empty array when there is nothing
        // more, and nullopt only on an error.
        if (n == 0 || !wholeFile)
            break;
    }
    return out;
}

std::optional<QByteArray> availableDataOrError(QIODevice& device, QString* error)
{
    if (!device.isOpen() || !device.isReadable()) {
        if (error)
            *error = QStringLiteral("device not open for reading");
        return std::nullopt;
    }
    QByteArray out(0, Qt::Uninitialized);
    if (!device.isSequential()) {
        out = device.readAll();
    } else {
        // Waits without a time limit, but only if nothing is buffered yet; otherwise data already
        // there would be held back until more arrived.
        if (device.bytesAvailable() == 0)
            device.waitForReadyRead(-1);
        // Asks for at least 64 KiB, or more if more is waiting; read() returns what it has, and
        // the chunk is then cut to that length so that no uninitialised bytes get out.
        const qint64 want = std::max<qint64>(device.bytesAvailable(), 65536);
        QByteArray chunk(want, Qt::Uninitialized);
        const qint64 n = device.read(chunk.data(), want);
        if (n < 0) {
            if (error)
                *error = device.errorString();
            return std::nullopt;
        }
        chunk.truncate(n);
        out = chunk;
    }
    return out;
}

// --- Links -------------------------------------------------------------------

QString hyperlinkFromString(const QString& text, const QUrl& url, const QString& extraStyle)
{
    QString style = QStringLiteral("color: blue; text-decoration: underline;");
    // The extra style comes last, so its properties override the default colour and underline.
    if (!extraStyle.isEmpty())
        style += QLatin1Char(' ') + extraStyle;
    // The address, style and text are escaped so that quotes or angle brackets in them can't end
    // the attribute or the element. All three go into one arg() call because an encoded address
    // may contain "%20", which a chained call could take for a place marker.
    return QStringLiteral("<a href=\"%1\" style=\"%2\">%3</a>")
        .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), style.toHtmlEscaped(), text.toHtmlEscaped());
}

} // namespace AnimoraAdditions
