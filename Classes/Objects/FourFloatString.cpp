#include "Classes/Objects/FourFloatString.h"

#include <QLocale>
#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace {

bool takeValue(double d, bool ok, std::array<float, 4>& values, int& count)
{
    if (count == 4 || !ok || !std::isfinite(d) || std::fabs(d) > 3.0e38)
        return false;
    values[static_cast<size_t>(count++)] = static_cast<float>(d);
    return true;
}

bool takeNumber(QStringView token, std::array<float, 4>& values, int& count)
{
    if (count == 4)
        return false;
    bool ok = false;
    const double d = QLocale::c().toDouble(token, &ok);
    return takeValue(d, ok, values, count);
}

// A plain ASCII token, converted in place: both conversions round
// correctly. Whatever std::from_chars does not take whole and without a
// range error goes to the C locale as before.
bool takeAsciiNumber(const char16_t* token, qsizetype length, std::array<float, 4>& values, int& count)
{
    char text[64];
    if (count == 4 || length <= 0 || length > qsizetype(sizeof text))
        return takeNumber(QStringView(token, length), values, count);
    for (qsizetype i = 0; i < length; ++i)
        text[i] = static_cast<char>(token[i]);
    const char* first = text[0] == '+' ? text + 1 : text;
    double d = 0.0;
    const auto [end, error] = std::from_chars(first, text + length, d);
    if (error != std::errc() || end != text + length)
        return takeNumber(QStringView(token, length), values, count);
    return takeValue(d, true, values, count);
}

// Any string: a regular expression, whose \d takes every decimal digit of
// Unicode.
std::optional<std::array<float, 4>> readMatching(const QString& string)
{
    static const QRegularExpression number(QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    std::array<float, 4> values{};
    int count = 0;
    for (auto it = number.globalMatch(string); it.hasNext();) {
        if (!takeNumber(it.next().capturedView(0), values, count))
            return std::nullopt;
    }
    if (count != 4)
        return std::nullopt;
    return values;
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

} // namespace

std::optional<std::array<float, 4>> ReadFourFloats(const QString& string)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(string.utf16());
    const qsizetype n = string.size();
    for (qsizetype i = 0; i < n; ++i)
        if (s[i] >= 0x80)
            return readMatching(string);
    // Plain ASCII, the form every writer uses (documents hold some hundred
    // thousand of these strings): the same numbers found by hand, as the
    // expression's leftmost, greedy matches.
    std::array<float, 4> values{};
    int count = 0;
    qsizetype pos = 0;
    while (pos < n) {
        const qsizetype start = pos;
        qsizetype p = pos;
        if (s[p] == u'+' || s[p] == u'-')
            ++p;
        if (p < n && isDigit(s[p])) {
            while (p < n && isDigit(s[p]))
                ++p;
            if (p < n && s[p] == u'.')
                ++p;
            while (p < n && isDigit(s[p]))
                ++p;
        } else if (p + 1 < n && s[p] == u'.' && isDigit(s[p + 1])) {
            p += 2;
            while (p < n && isDigit(s[p]))
                ++p;
        } else {
            pos = start + 1;
            continue;
        }
        if (p < n && (s[p] == u'e' || s[p] == u'E')) {
            qsizetype e = p + 1;
            if (e < n && (s[e] == u'+' || s[e] == u'-'))
                ++e;
            if (e < n && isDigit(s[e])) {
                while (e < n && isDigit(s[e]))
                    ++e;
                p = e;
            }
        }
        if (!takeAsciiNumber(s + start, p - start, values, count))
            return std::nullopt;
        pos = p;
    }
    if (count != 4)
        return std::nullopt;
    return values;
}
