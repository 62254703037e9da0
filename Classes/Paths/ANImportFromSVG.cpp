#include "Classes/Paths/ANImportFromSVG.h"

#include "Classes/Document/ANDictionaryKeys.h"
#include "Platform/Archive.h"
#include "Platform/Files/RegularFile.h"

#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>

using platform::BezierPath;
using platform::Dict;
using platform::Value;

namespace {

const QString& kPathKey = ANKeys::path;
const QString& kFillColorKey = ANKeys::fillColor;
const QString& kStrokeColorKey = ANKeys::strokeColor;

// Coordinates are 32-bit floats. Values beyond the float range (huge
// numbers, products of huge transforms) are held at the largest float, so
// no outline ever carries an infinity.
double toCoordinate(double v)
{
    if (std::isnan(v))
        return 0.0;
    if (v > FLT_MAX)
        return FLT_MAX;
    if (v < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<double>(static_cast<float>(v));
}

QPointF toCoordinates(QPointF p)
{
    return QPointF(toCoordinate(p.x()), toCoordinate(p.y()));
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Reads SVG numbers out of ASCII text: an optional sign, digits with an
// optional fraction (or a fraction alone), an optional exponent. "10-5"
// is two numbers, ".5.5" too.
class NumberScanner {
public:
    explicit NumberScanner(const QByteArray& text)
        : mText(text)
    {
    }

    bool atEnd() const { return mPos >= mText.size(); }
    char peek() const { return atEnd() ? '\0' : mText.at(mPos); }
    void advance() { ++mPos; }

    void skipSpaces()
    {
        while (!atEnd() && isSpace(peek()))
            ++mPos;
    }
    // White space and commas.
    void skipSeparators()
    {
        while (!atEnd() && (isSpace(peek()) || peek() == ','))
            ++mPos;
    }

    // Whether a number starts here.
    bool atNumber() const
    {
        qsizetype p = mPos;
        if (p < mText.size() && (mText.at(p) == '+' || mText.at(p) == '-'))
            ++p;
        if (p < mText.size() && isDigit(mText.at(p)))
            return true;
        return p + 1 < mText.size() && mText.at(p) == '.' && isDigit(mText.at(p + 1));
    }

    // Reads the number that starts here; false (nothing consumed) when
    // none does.
    bool scanNumber(double& out)
    {
        if (!atNumber())
            return false;
        const char* const base = mText.constData();
        qsizetype p = mPos;
        bool negative = false;
        if (base[p] == '+' || base[p] == '-') {
            negative = base[p] == '-';
            ++p;
        }
        const qsizetype mantissa = p;
        qsizetype significant = 0; // digits before the point, leading zeros skipped
        bool leading = true;
        qsizetype zerosAfterPoint = 0;
        while (p < mText.size() && isDigit(base[p])) {
            if (base[p] != '0' || !leading) {
                leading = false;
                ++significant;
            }
            ++p;
        }
        if (p < mText.size() && base[p] == '.') {
            ++p;
            while (p < mText.size() && isDigit(base[p])) {
                if (leading && base[p] == '0')
                    ++zerosAfterPoint;
                else
                    leading = false;
                ++p;
            }
        }
        long exponent = 0;
        if (p < mText.size() && (base[p] == 'e' || base[p] == 'E')) {
            qsizetype q = p + 1;
            bool negativeExponent = false;
            if (q < mText.size() && (base[q] == '+' || base[q] == '-')) {
                negativeExponent = base[q] == '-';
                ++q;
            }
            if (q < mText.size() && isDigit(base[q])) {
                while (q < mText.size() && isDigit(base[q])) {
                    if (exponent < 100000)
                        exponent = exponent * 10 + (base[q] - '0');
                    ++q;
                }
                if (negativeExponent)
                    exponent = -exponent;
                p = q;
            }
        }
        double value = 0.0;
        const auto result = std::from_chars(base + mantissa, base + p, value, std::chars_format::general);
        if (result.ec == std::errc::result_out_of_range) {
            // Too large (held at the largest float) or too small (0).
            const long magnitude = (significant > 0 ? static_cast<long>(significant) : -static_cast<long>(zerosAfterPoint))
                                   + exponent;
            value = magnitude > 0 ? static_cast<double>(FLT_MAX) : 0.0;
        } else if (result.ec != std::errc()) {
            value = 0.0;
        }
        mPos = p;
        out = toCoordinate(negative ? -value : value);
        return true;
    }

private:
    QByteArray mText;
    qsizetype mPos = 0;
};

// Numbers separated by white space and commas, up to the first item that
// is not a number.
std::vector<double> numberList(const QString& text, size_t maxCount)
{
    std::vector<double> numbers;
    NumberScanner scanner(text.toUtf8());
    while (numbers.size() < maxCount) {
        scanner.skipSeparators();
        double v = 0.0;
        if (!scanner.scanNumber(v))
            break;
        numbers.push_back(v);
    }
    return numbers;
}

// Path data ("d"): the commands M L C S H V Z in both cases, with the
// implicit repetition of the last command. Reading ends at anything else.
class PathDataReader {
public:
    explicit PathDataReader(const QString& data)
        : mScanner(data.toUtf8())
    {
    }

    BezierPath read()
    {
        static const QByteArray kCommands = QByteArrayLiteral("MmLlCcSsHhVvZz");
        for (;;) {
            mScanner.skipSeparators();
            if (mScanner.atEnd())
                break;
            const char c = mScanner.peek();
            if (kCommands.contains(c)) {
                // A run of command letters: each letter in turn takes the
                // numbers that follow.
                QByteArray run;
                while (!mScanner.atEnd() && kCommands.contains(mScanner.peek())) {
                    run.append(mScanner.peek());
                    mScanner.advance();
                }
                for (char command : run)
                    execute(command);
                continue;
            }
            if (mScanner.atNumber() && mLast != 0 && mLast != 'Z' && mLast != 'z') {
                // Numbers where a command is expected repeat the last one;
                // a repeated move draws lines.
                char again = mLast;
                if (again == 'M')
                    again = 'L';
                else if (again == 'm')
                    again = 'l';
                execute(again);
                continue;
            }
            // Data that starts with a number, numbers after a close, and
            // anything this reader does not understand end the data.
            break;
        }
        return std::move(mPath);
    }

private:
    // Reads the next number into v; a missing number leaves v as it was.
    void number(double& v)
    {
        mScanner.skipSeparators();
        double read = 0.0;
        if (mScanner.scanNumber(read))
            v = read;
    }

    void execute(char command)
    {
        const bool relative = command >= 'a' && command <= 'z';
        const QPointF origin = relative ? mCurrent : QPointF(0, 0);
        bool curve = false;
        switch (command) {
        case 'M':
        case 'm': {
            number(mX);
            number(mY);
            mCurrent = toCoordinates(origin + QPointF(mX, mY));
            mStart = mCurrent;
            mPath.moveToPoint(mCurrent);
            break;
        }
        case 'L':
        case 'l': {
            number(mX);
            number(mY);
            mCurrent = toCoordinates(origin + QPointF(mX, mY));
            mPath.lineToPoint(mCurrent);
            break;
        }
        case 'H':
        case 'h': {
            number(mX);
            mCurrent = toCoordinates(QPointF(relative ? mCurrent.x() + mX : mX, mCurrent.y()));
            mPath.lineToPoint(mCurrent);
            break;
        }
        case 'V':
        case 'v': {
            number(mY);
            mCurrent = toCoordinates(QPointF(mCurrent.x(), relative ? mCurrent.y() + mY : mY));
            mPath.lineToPoint(mCurrent);
            break;
        }
        case 'C':
        case 'c': {
            number(mX1);
            number(mY1);
            number(mX2);
            number(mY2);
            number(mX);
            number(mY);
            const QPointF c1 = toCoordinates(origin + QPointF(mX1, mY1));
            const QPointF c2 = toCoordinates(origin + QPointF(mX2, mY2));
            mCurrent = toCoordinates(origin + QPointF(mX, mY));
            mPath.curveToPoint(mCurrent, c1, c2);
            mLastControl = c2;
            curve = true;
            break;
        }
        case 'S':
        case 's': {
            number(mX2);
            number(mY2);
            number(mX);
            number(mY);
            const bool afterCurve = mLastWasCurve;
            const QPointF c1 = afterCurve ? toCoordinates(mCurrent * 2.0 - mLastControl) : mCurrent;
            const QPointF c2 = toCoordinates(origin + QPointF(mX2, mY2));
            mCurrent = toCoordinates(origin + QPointF(mX, mY));
            mPath.curveToPoint(mCurrent, c1, c2);
            mLastControl = c2;
            curve = true;
            break;
        }
        case 'Z':
        case 'z':
            mPath.closePath();
            mCurrent = mStart;
            break;
        default:
            return;
        }
        mLastWasCurve = curve;
        mLast = command;
    }

    NumberScanner mScanner;
    BezierPath mPath;
    QPointF mCurrent;
    QPointF mStart;
    QPointF mLastControl;
    bool mLastWasCurve = false;
    char mLast = 0;
    // The numbers last read per role; a missing number keeps its value.
    double mX = 0, mY = 0, mX1 = 0, mY1 = 0, mX2 = 0, mY2 = 0;
};

float attributeNumber(const ANImportFromSVG::Attributes& attributes, const char* name)
{
    const auto it = attributes.constFind(QString::fromLatin1(name));
    return it == attributes.constEnd() ? 0.0f : ANImportFromSVG::NumberFromText(*it);
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

// ---- reading

std::optional<platform::Array> ANImportFromSVG::parseSVGFile(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    // A regular file only: a named pipe would block the import for good.
    platform::FileError failure;
    const std::optional<QByteArray> data = platform::readRegularFile(path, kMaxFileSize, &failure);
    if (!data) {
        qWarning("ANImportFromSVG - %s", qPrintable(failure.describe(path)));
        return std::nullopt;
    }
    return parseSVGData(*data);
}

std::optional<platform::Array> ANImportFromSVG::parseSVGData(const QByteArray& data)
{
    m_mPaths.clear();
    QXmlStreamReader xml(data);
    // Element names are compared as written, prefixes included, and an
    // undeclared prefix is no error.
    xml.setNamespaceProcessing(false);
    // A bounded expansion stops nested-entity bombs at once; external
    // entities are never fetched by the stream reader.
    xml.setEntityExpansionLimit(kEntityExpansionLimit);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            Attributes attributes;
            const QXmlStreamAttributes xmlAttributes = xml.attributes();
            attributes.reserve(xmlAttributes.size());
            for (const QXmlStreamAttribute& a : xmlAttributes)
                attributes.insert(a.qualifiedName().toString(), a.value().toString());
            StartElement(xml.qualifiedName().toString(), attributes);
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringView name = xml.qualifiedName();
            if (name == QLatin1String("svg"))
                endSvgTag();
            else if (name == QLatin1String("g"))
                endGroup();
        }
    }
    if (xml.hasError()) {
        m_mPaths.clear();
        return std::nullopt;
    }
    if (m_reverseCoords)
        flipPaths();
    platform::Array outlines;
    outlines.reserve(m_mPaths.size());
    for (Dict& d : m_mPaths)
        outlines.emplace_back(std::move(d));
    m_mPaths.clear();
    return outlines;
}

void ANImportFromSVG::StartElement(const QString& name, const Attributes& attributes)
{
    if (name == QLatin1String("svg"))
        startSvgTag(attributes);
    else if (name == QLatin1String("g"))
        startGroup(attributes);
    else if (name == QLatin1String("rect"))
        parseRectangle(attributes);
    else if (name == QLatin1String("line"))
        parseLine(attributes);
    else if (name == QLatin1String("polygon"))
        parsePolygon(attributes);
    else if (name == QLatin1String("circle"))
        parseCircle(attributes);
    else if (name == QLatin1String("ellipse"))
        parseOval(attributes);
    else if (name == QLatin1String("path"))
        parsePath(attributes);
}

// ---- elements

void ANImportFromSVG::startSvgTag(const Attributes& attributes)
{
    if (attributes.contains(QStringLiteral("width")))
        m_mCanvasWidth = attributeNumber(attributes, "width");
    if (attributes.contains(QStringLiteral("height")))
        m_mCanvasHeight = attributeNumber(attributes, "height");
}

void ANImportFromSVG::parseRectangle(const Attributes& attributes)
{
    const double x = attributeNumber(attributes, "x");
    const double y = attributeNumber(attributes, "y");
    const double w = attributeNumber(attributes, "width");
    const double h = attributeNumber(attributes, "height");
    BezierPath path;
    path.moveToPoint(toCoordinates(QPointF(x, y)));
    path.lineToPoint(toCoordinates(QPointF(x + w, y)));
    path.lineToPoint(toCoordinates(QPointF(x + w, y + h)));
    path.lineToPoint(toCoordinates(QPointF(x, y + h)));
    path.closePath();
    AddOutline(std::move(path), attributes);
}

void ANImportFromSVG::parseLine(const Attributes& attributes)
{
    BezierPath path;
    path.moveToPoint(QPointF(attributeNumber(attributes, "x1"), attributeNumber(attributes, "y1")));
    path.lineToPoint(QPointF(attributeNumber(attributes, "x2"), attributeNumber(attributes, "y2")));
    AddOutline(std::move(path), attributes);
}

void ANImportFromSVG::parsePolygon(const Attributes& attributes)
{
    const auto points = attributes.constFind(QStringLiteral("points"));
    if (points == attributes.constEnd())
        return;
    // Pairs of numbers up to the first item that is not a number; a
    // missing y keeps the previous one.
    NumberScanner scanner(points->toUtf8());
    BezierPath path;
    double x = 0.0, y = 0.0;
    for (;;) {
        scanner.skipSeparators();
        if (!scanner.scanNumber(x))
            break;
        scanner.skipSeparators();
        scanner.scanNumber(y);
        if (path.isEmpty())
            path.moveToPoint(QPointF(x, y));
        else
            path.lineToPoint(QPointF(x, y));
    }
    if (!path.isEmpty())
        path.closePath();
    AddOutline(std::move(path), attributes);
}

void ANImportFromSVG::parseCircle(const Attributes& attributes)
{
    const double cx = attributeNumber(attributes, "cx");
    const double cy = attributeNumber(attributes, "cy");
    const double r = attributeNumber(attributes, "r");
    BezierPath path;
    path.appendBezierPathWithOvalInRect(QRectF(cx - r, cy - r, 2 * r, 2 * r));
    AddOutline(std::move(path), attributes);
}

void ANImportFromSVG::parseOval(const Attributes& attributes)
{
    const double cx = attributeNumber(attributes, "cx");
    const double cy = attributeNumber(attributes, "cy");
    const double rx = attributeNumber(attributes, "rx");
    const double ry = attributeNumber(attributes, "ry");
    BezierPath path;
    path.appendBezierPathWithOvalInRect(QRectF(cx - rx, cy - ry, 2 * rx, 2 * ry));
    AddOutline(std::move(path), attributes);
}

void ANImportFromSVG::parsePath(const Attributes& attributes)
{
    const auto d = attributes.constFind(QStringLiteral("d"));
    if (d == attributes.constEnd())
        return;
    AddOutline(PathFromData(*d), attributes);
}

void ANImportFromSVG::AddOutline(BezierPath path, const Attributes& attributes)
{
    const auto transform = attributes.constFind(QStringLiteral("transform"));
    if (transform != attributes.constEnd())
        path.transformUsingAffineTransform(parseTransform(*transform));
    // Every point as a float within the float range.
    std::vector<BezierPath::Element> elements = path.elements();
    for (BezierPath::Element& e : elements) {
        for (QPointF& p : e.points)
            p = toCoordinates(p);
    }
    path.setElements(std::move(elements));
    Dict outline;
    outline[kPathKey] = platform::archive::encodeBezierPath(path);
    parseCommonAttributes(attributes, outline);
    m_mPaths.push_back(std::move(outline));
}

// ---- attribute readers

BezierPath ANImportFromSVG::PathFromData(const QString& data)
{
    return PathDataReader(data).read();
}

float ANImportFromSVG::NumberFromText(const QString& text)
{
    NumberScanner scanner(text.toUtf8());
    scanner.skipSpaces();
    double v = 0.0;
    scanner.scanNumber(v);
    return static_cast<float>(v);
}

QTransform ANImportFromSVG::parseTransform(const QString& text)
{
    double m[6] = {1, 0, 0, 1, 0, 0};
    const qsizetype open = text.indexOf(QLatin1Char('('));
    if (open >= 0) {
        const std::vector<double> numbers = numberList(text.mid(open + 1), 6);
        for (size_t i = 0; i < numbers.size(); ++i)
            m[i] = numbers[i];
    }
    // (x, y) -> (a x + c y + e, b x + d y + f).
    return QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
}

std::optional<QColor> ANImportFromSVG::parseRGBColor(const QString& input)
{
    const QString text = input.trimmed();
    if (text.startsWith(QLatin1Char('#'))) {
        // "#rgb" repeats each digit: "#f80" is "#ff8800".
        const int digits = int(text.size()) - 1;
        if (digits != 3 && digits != 6)
            return std::nullopt;
        int rgb[3];
        for (int i = 0; i < 3; ++i) {
            const int hi = hexDigit(text.at(1 + (digits == 6 ? 2 * i : i)));
            const int lo = hexDigit(text.at(digits == 6 ? 2 + 2 * i : 1 + i));
            if (hi < 0 || lo < 0)
                return std::nullopt;
            rgb[i] = hi * 16 + lo;
        }
        return QColor::fromRgbF(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f);
    }
    if (text.startsWith(QLatin1String("rgb("), Qt::CaseInsensitive) && text.endsWith(QLatin1Char(')'))) {
        // rgb(r, g, b): integers from 0 to 255 or percentages, clamped.
        const QStringList parts = text.mid(4, text.size() - 5).split(QLatin1Char(','));
        if (parts.size() != 3)
            return std::nullopt;
        float rgb[3];
        for (int i = 0; i < 3; ++i) {
            QString part = parts.at(i).trimmed();
            const bool percent = part.endsWith(QLatin1Char('%'));
            if (percent)
                part.chop(1);
            const QByteArray utf8 = part.toUtf8();
            double v = 0.0;
            const auto [end, error] = std::from_chars(utf8.constData(), utf8.constData() + utf8.size(), v);
            if (error != std::errc() || end != utf8.constData() + utf8.size() || utf8.isEmpty() || !std::isfinite(v))
                return std::nullopt;
            v = percent ? v / 100.0 : v / 255.0;
            rgb[i] = static_cast<float>(std::clamp(v, 0.0, 1.0));
        }
        return QColor::fromRgbF(rgb[0], rgb[1], rgb[2], 1.0f);
    }
    // The colour keywords ("black", "steelblue"...), in any letter case.
    // "none" and "transparent" paint nothing.
    if (text.isEmpty() || text.size() > 32)
        return std::nullopt;
    for (const QChar c : text)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return std::nullopt;
    const QString keyword = text.toLower();
    if (keyword == QLatin1String("none") || keyword == QLatin1String("transparent") || !QColor::isValidColor(keyword))
        return std::nullopt;
    const QColor named(keyword);
    return QColor::fromRgbF(named.redF(), named.greenF(), named.blueF(), 1.0f);
}

void ANImportFromSVG::parseCommonAttributes(const Attributes& attributes, Dict& intoPath)
{
    const auto fill = attributes.constFind(QStringLiteral("fill"));
    const auto stroke = attributes.constFind(QStringLiteral("stroke"));
    if (fill != attributes.constEnd()) {
        if (const std::optional<QColor> c = parseRGBColor(*fill))
            intoPath[kFillColorKey] = platform::archive::encodeColor(*c);
    }
    if (stroke != attributes.constEnd()) {
        if (const std::optional<QColor> c = parseRGBColor(*stroke))
            intoPath[kStrokeColorKey] = platform::archive::encodeColor(*c);
    }
    if (fill == attributes.constEnd() && stroke == attributes.constEnd())
        intoPath[kFillColorKey] = platform::archive::encodeColor(QColor::fromRgbF(0, 0, 0, 1));
}

void ANImportFromSVG::flipPaths()
{
    const double height = m_mCanvasHeight;
    for (Dict& outline : m_mPaths) {
        std::optional<BezierPath> path = platform::archive::decodeBezierPath(platform::dictGet(outline, kPathKey));
        if (!path)
            continue;
        std::vector<BezierPath::Element> elements = path->elements();
        for (BezierPath::Element& e : elements) {
            const int n = e.type == BezierPath::CurveTo ? 3 : (e.type == BezierPath::ClosePath ? 0 : 1);
            for (int i = 0; i < n; ++i)
                e.points[static_cast<size_t>(i)].setY(toCoordinate(height - e.points[static_cast<size_t>(i)].y()));
        }
        path->setElements(std::move(elements));
        outline[kPathKey] = platform::archive::encodeBezierPath(*path);
    }
}
