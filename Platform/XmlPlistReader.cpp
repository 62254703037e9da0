/*
 * Parses an XML property list in one pass over the caller's bytes, accepting only a strict form
 * and giving nothing for the rest, so that such documents can go to libplist. After the prolog,
 * value() looks at the tag under the cursor and either reads a scalar or enters dict() or array(),
 * which call value() again one level deeper. They share the cursor mP; a method that returns false
 * may leave it anywhere, so a false is passed straight up and the whole attempt is dropped.
 * Strings and keys are decoded by the same code.
 */
#include "Platform/XmlPlistReader.h"

#include "Platform/PropertyList.h"

#include <QTimeZone>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform::plist {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Base64 digits, blanks (skipped) and the padding sign; anything else
// leaves the document to libplist.
constexpr int8_t kBlank = -2;
constexpr int8_t kPad = -3;
constexpr std::array<int8_t, 256> base64Table()
{
    std::array<int8_t, 256> t{};
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = -1;
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        t[static_cast<uint8_t>(digits[i])] = static_cast<int8_t>(i);
    t[' '] = t['\t'] = t['\r'] = t['\n'] = kBlank;
    t['='] = kPad;
    return t;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isWellFormedUtf8(const unsigned char* s, size_t n)
{
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len = 0;
        uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i < len)
            return false;
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // The lead byte does not rule everything out: E0 80 80 decodes to 0 and is overlong, ED A0
        // 80 gives the surrogate U+D800, and F4 90 80 80 gives 0x110000.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Counts years from March, so that the leap day falls at the end of a year; January and
    // February belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is moved down first; January of year 0
    // gets here as -1 and falls into era -1.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March: the 153 / 5 steps follow the pattern of 31- and 30-day months, giving 0
    // for March, 31 for April and 61 for May. The -3 wraps in unsigned arithmetic and still comes
    // out right.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 is the distance from 0000-03-01 to
    // 1970-01-01. For 2001-01-01: era 5, yoe 0, doe 306, so 730485 + 306 - 719468 = 11323.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Holds pointers into the bytes it is given, without a copy, so those must outlive the reader. One
// object serves one run(): nothing resets the cursor.
class XmlReader {
public:
    XmlReader(const QByteArray& xml, int maxDepth)
        : mP(xml.constData()), mEnd(xml.constData() + xml.size()), mMaxDepth(maxDepth)
    {
    }

    std::optional<Value> run()
    {
        if (!prolog())
            return std::nullopt;
        Value root;
        if (!value(1, root))
            return std::nullopt;
        skipSpace();
        if (!take("</plist>"))
            return std::nullopt;
        skipSpace();
        // libplist ignores what follows the root; rather than guess what
        // that is, such a document goes its way.
        if (mP != mEnd)
            return std::nullopt;
        return root;
    }

private:
    void skipSpace()
    {
        while (mP < mEnd && isSpace(*mP))
            ++mP;
    }

    template <size_t N>
    bool take(const char (&text)[N])
    {
        // Leaves out the literal's closing NUL. The cursor moves only on a full match, so callers
        // may try one tag after another from the same place.
        constexpr size_t n = N - 1;
        if (static_cast<size_t>(mEnd - mP) < n || std::memcmp(mP, text, n) != 0)
            return false;
        mP += n;
        return true;
    }

    // Moves past the markup that ends at the first `close`: nothing in it
    // may be read differently by libplist (an angle bracket, an internal
    // subset, a NUL, or an end hidden inside double quotes).
    bool skipMarkup(std::string_view close)
    {
        const std::string_view rest(mP, static_cast<size_t>(mEnd - mP));
        const size_t end = rest.find(close);
        if (end == std::string_view::npos)
            return false;
        int quotes = 0;
        for (size_t i = 0; i < end; ++i) {
            const char c = rest[i];
            if (c == '<' || c == '[' || c == '\0')
                return false;
            quotes += c == '"';
        }
        // An odd count means the end was found inside a quoted string, as with a public identifier
        // holding a closing bracket; the true end lies further on, so the document is refused.
        if (quotes % 2 != 0)
            return false;
        mP += end + close.size();
        return true;
    }

    // The XML declaration and a DOCTYPE without internal subset, in any
    // order, then the <plist> tag. Comments leave the document to libplist.
    bool prolog()
    {
        for (;;) {
            skipSpace();
            if (take("<?")) {
                if (!skipMarkup("?>"))
                    return false;
            } else if (take("<!DOCTYPE")) {
                if (!skipMarkup(">"))
                    return false;
            } else {
                break;
            }
        }
        if (!take("<plist"))
            return false;
        if (take(">"))
            return true;
        if (mP >= mEnd || !isSpace(*mP))
            return false;
        // After the skip mP[-1] is the closing bracket, so mP[-2] tells a self-closing tag, which
        // has no root value.
        return skipMarkup(">") && mP[-2] != '/';
    }

    // The text up to the next markup; false when there is none.
    bool textUpTo(const char*& begin, const char*& end)
    {
        begin = mP;
        // The cursor stops on the bracket itself, so the caller's next take() must match the
        // closing tag; a comment, CDATA section or child element there fails it.
        const void* lt = std::memchr(mP, '<', static_cast<size_t>(mEnd - mP));
        if (!lt)
            return false;
        end = static_cast<const char*>(lt);
        mP = end;
        return true;
    }

    // Element text as libplist hands it on: the five named entities
    // decoded, then UTF-8 to UTF-16 keeping a leading byte order mark.
    static bool decodeText(const char* b, const char* e, QString& out)
    {
        // One pass finds out which later steps the text needs: plain ASCII without an ampersand
        // needs neither entity decoding nor the UTF-8 check.
        bool entity = false;
        bool high = false;
        for (const char* p = b; p < e; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (c == 0)
                return false;
            entity |= c == '&';
            high |= c >= 0x80;
        }
        if (!entity && !high) {
            out = QString::fromLatin1(b, e - b);
            return true;
        }
        std::string decoded;
        const char* s = b;
        size_t n = static_cast<size_t>(e - b);
        if (entity) {
            decoded.reserve(n);
            const std::string_view text(b, n);
            size_t i = 0;
            while (i < n) {
                // The raw text is walked once and the output never rescanned, so an escaped
                // ampersand followed by "lt;" stays an ampersand and "lt;".
                const size_t amp = text.find('&', i);
                decoded.append(text.substr(i, (amp == std::string_view::npos ? n : amp) - i));
                if (amp == std::string_view::npos)
                    break;
                static constexpr std::pair<std::string_view, char> kNamed[] = {
                    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
                bool known = false;
                for (const auto& [name, c] : kNamed) {
                    if (text.substr(amp, name.size()) == name) {
                        decoded.push_back(c);
                        i = amp + name.size();
                        known = true;
                        break;
                    }
                }
                // Numeric character references and stray ampersands end up here.
                if (!known)
                    return false;
            }
            s = decoded.data();
            n = decoded.size();
        }
        const auto* u = reinterpret_cast<const unsigned char*>(s);
        // The named entities add only ASCII, so the flag from the raw text still holds for the
        // decoded one.
        if (high && !isWellFormedUtf8(u, n))
            return false;
        out = QString::fromUtf8(s, static_cast<qsizetype>(n));
        // QString::fromUtf8() drops a leading byte order mark, so it is put back.
        if (n >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF)
            out.prepend(QChar(0xFEFF));
        return true;
    }

    // Keys repeat through a document: plain ones share one string each.
    bool key(const char* b, const char* e, QString& out)
    {
        const std::string_view raw(b, static_cast<size_t>(e - b));
        // Looks up the raw bytes, so a hit skips decoding and out shares the stored string's data.
        const auto found = mKeys.find(raw);
        if (found != mKeys.end()) {
            out = found->second;
            return true;
        }
        if (!decodeText(b, e, out))
            return false;
        // Bounded, so that a document of distinct keys costs no more than
        // its values.
        if (mKeys.size() < kMaxSharedKeys && raw.find('&') == std::string_view::npos)
            mKeys.emplace(raw, out);
        return true;
    }

    bool value(int depth, Value& out)
    {
        skipSpace();
        if (mEnd - mP < 2 || *mP != '<')
            return false;
        // The second character narrows the tags to compare. Only exact spellings pass: a tag with
        // attributes or inner blanks, or a closing tag where a value is due, gives false.
        switch (mP[1]) {
        case 'd':
            if (take("<dict>"))
                return dict(depth, out);
            if (take("<dict/>")) {
                out = Value(Dict());
                return true;
            }
            if (take("<data>"))
                return data(out);
            if (take("<date>"))
                return date(out);
            return false;
        case 'a':
            if (take("<array>"))
                return array(depth, out);
            if (take("<array/>")) {
                out = Value(Array());
                return true;
            }
            return false;
        case 's': {
            if (!take("<string>"))
                return false;
            const char* b = nullptr;
            const char* e = nullptr;
            QString text;
            if (!textUpTo(b, e) || !take("</string>") || !decodeText(b, e, text))
                return false;
            out = Value(text);
            return true;
        }
        case 'i':
            return take("<integer>") && integer(out);
        case 'r':
            return take("<real>") && real(out);
        case 't':
            if (!take("<true/>"))
                return false;
            out = Value(true);
            return true;
        case 'f':
            if (!take("<false/>"))
                return false;
            out = Value(false);
            return true;
        default:
            return false;
        }
    }

    bool dict(int depth, Value& out)
    {
        // Checked on entry, so recursion stops at mMaxDepth open containers: with 2, a third
        // nested one is refused. Scalars and self-closing containers do not recurse and are not
        // counted.
        if (depth > mMaxDepth)
            return false;
        Dict d;
        for (;;) {
            skipSpace();
            if (take("</dict>"))
                break;
            const char* b = nullptr;
            const char* e = nullptr;
            QString name;
            if (!take("<key>") || !textUpTo(b, e) || !take("</key>") || !key(b, e, name))
                return false;
            Value item;
            // A key without a value fails here, since value() then meets the closing tag of the
            // dictionary.
            if (!value(depth + 1, item))
                return false;
            // Writers sort their keys: most entries go at the end. A key
            // given twice keeps its last value, as the libplist path does.
            if (d.empty() || KeyLess()(d.rbegin()->first, name))
                d.emplace_hint(d.end(), std::move(name), std::move(item));
            else
                d.insert_or_assign(std::move(name), std::move(item));
        }
        // libplist turns a dictionary of "CF$UID" alone into a reference.
        if (d.size() == 1 && d.begin()->first == QLatin1String("CF$UID"))
            return false;
        out = Value(std::move(d));
        return true;
    }

    bool array(int depth, Value& out)
    {
        if (depth > mMaxDepth)
            return false;
        Array a;
        for (;;) {
            skipSpace();
            if (take("</array>"))
                break;
            // The element is parsed straight into its slot. The reference stays valid because
            // nested arrays fill their own local vector and this one grows only in the next round.
            a.emplace_back();
            if (!value(depth + 1, a.back()))
                return false;
        }
        out = Value(std::move(a));
        return true;
    }

    // Signed decimal integers within 64 bits, without leading zeros: the
    // forms every reading agrees on. Unsigned values above 2^63-1 go to
    // libplist.
    bool integer(Value& out)
    {
        const char* b = nullptr;
        const char* e = nullptr;
        if (!textUpTo(b, e) || !take("</integer>"))
            return false;
        const bool negative = b < e && *b == '-';
        const char* digits = b + (negative ? 1 : 0);
        const auto n = e - digits;
        // Passes "0", "7" and "-7" but not "-0", "007" or an empty text. Nineteen digits are as
        // many as 2^63 has.
        if (n < 1 || n > 19 || (digits[0] == '0' && (n > 1 || negative)))
            return false;
        uint64_t v = 0;
        for (const char* p = digits; p < e; ++p) {
            if (*p < '0' || *p > '9')
                return false;
            v = v * 10 + static_cast<uint64_t>(*p - '0'); // 19 digits cannot wrap
        }
        const uint64_t limit = uint64_t(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
        if (v > limit)
            return false;
        // Negating in unsigned arithmetic keeps the lowest value defined: 0 - 2^63 is 2^63 again,
        // and the cast turns it into the int64_t minimum, where negating a signed value would
        // overflow.
        out = Value(static_cast<long long>(negative ? 0 - v : v));
        return true;
    }

    // Plain decimal reals ("-12.5e+3"), correctly rounded as strtod does;
    // names of infinities and NaN, hexadecimal forms and results out of
    // range go to libplist.
    bool real(Value& out)
    {
        const char* b = nullptr;
        const char* e = nullptr;
        if (!textUpTo(b, e) || !take("</real>"))
            return false;
        // The shape is checked by hand first, because from_chars alone would also take "inf",
        // "nan", ".5" and "5."; here a point needs digits on both sides.
        const char* p = b + (b < e && *b == '-' ? 1 : 0);
        const auto digitsFrom = [&](const char* q) {
            const char* start = q;
            while (q < e && *q >= '0' && *q <= '9')
                ++q;
            return q == start ? nullptr : q;
        };
        p = digitsFrom(p);
        if (!p)
            return false;
        if (p < e && *p == '.' && !(p = digitsFrom(p + 1)))
            return false;
        if (p < e && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < e && (*p == '+' || *p == '-'))
                ++p;
            if (!(p = digitsFrom(p)))
                return false;
        }
        if (p != e)
            return false;
        double d = 0;
        // Parses from b, minus sign included; it must use up the whole text, and a value out of
        // double's range such as 1e999 is refused.
        const auto r = std::from_chars(b, e, d, std::chars_format::general);
        if (r.ec != std::errc() || r.ptr != e)
            return false;
        out = Value(d);
        return true;
    }

    // Base64 with blanks anywhere and padding only at its end.
    bool data(Value& out)
    {
        static constexpr std::array<int8_t, 256> kTable = base64Table();
        const char* b = nullptr;
        const char* e = nullptr;
        if (!textUpTo(b, e) || !take("</data>"))
            return false;
        // Room for three bytes per whole group of four characters and three spare, enough for the
        // tail: 10 characters reserve 9. The loops below write through w without a bounds check
        // and rely on this.
        QByteArray bytes(static_cast<qsizetype>((e - b) / 4 * 3 + 3), Qt::Uninitialized);
        auto* w = reinterpret_cast<unsigned char*>(bytes.data());
        uint32_t acc = 0;
        int n = 0;
        int digits = 0;
        const char* p = b;
        for (; p < e; ++p) {
            // Only between groups, when acc holds nothing; after a blank at such a place the fast
            // path takes over again.
            if (n == 0) {
                // Whole groups of four digits at once: they are nearly all
                // of a document's bytes. Anything else in a group leaves
                // it to the loop below, one character at a time.
                while (e - p >= 4) {
                    const int8_t c0 = kTable[static_cast<unsigned char>(p[0])];
                    const int8_t c1 = kTable[static_cast<unsigned char>(p[1])];
                    const int8_t c2 = kTable[static_cast<unsigned char>(p[2])];
                    const int8_t c3 = kTable[static_cast<unsigned char>(p[3])];
                    // Digits are 0 to 63 and the other codes negative, so the sign of the combined
                    // value shows whether one of the four is not a digit.
                    if ((c0 | c1 | c2 | c3) < 0)
                        break;
                    const uint32_t group = static_cast<uint32_t>(c0) << 18 | static_cast<uint32_t>(c1) << 12
                        | static_cast<uint32_t>(c2) << 6 | static_cast<uint32_t>(c3);
                    *w++ = static_cast<unsigned char>(group >> 16);
                    *w++ = static_cast<unsigned char>(group >> 8);
                    *w++ = static_cast<unsigned char>(group);
                    digits += 4;
                    p += 4;
                }
                if (p >= e)
                    break;
            }
            const int8_t c = kTable[static_cast<unsigned char>(*p)];
            if (c >= 0) {
                acc = (acc << 6) | static_cast<uint32_t>(c);
                ++digits;
                if (++n == 4) {
                    *w++ = static_cast<unsigned char>(acc >> 16);
                    *w++ = static_cast<unsigned char>(acc >> 8);
                    *w++ = static_cast<unsigned char>(acc);
                    acc = 0;
                    n = 0;
                }
            } else if (c == kPad) {
                break;
            } else if (c != kBlank) {
                return false;
            }
        }
        if (p < e) {
            // One '=' after three digits, two after two; then blanks only.
            int pads = 0;
            for (; p < e; ++p) {
                const int8_t c = kTable[static_cast<unsigned char>(*p)];
                if (c == kPad)
                    ++pads;
                else if (c != kBlank)
                    return false;
            }
            // Three digits hold 18 bits, of which the upper 16 are two bytes; two digits hold 12,
            // of which the upper 8 count. "TWE=" leaves acc at 79236, so 79236 >> 10 is 77 and the
            // low byte of 79236 >> 2 is 97: "Ma".
            if (n == 3 && pads == 1) {
                *w++ = static_cast<unsigned char>(acc >> 10);
                *w++ = static_cast<unsigned char>(acc >> 2);
            } else if (n == 2 && pads == 2) {
                *w++ = static_cast<unsigned char>(acc >> 4);
            } else {
                return false;
            }
            n = 0;
        }
        // Refuses a last group without its padding and an element with no digits at all.
        if (n != 0 || digits == 0)
            return false;
        bytes.truncate(reinterpret_cast<char*>(w) - bytes.constData());
        out = Value(bytes);
        return true;
    }

    // "YYYY-MM-DDTHH:MM:SSZ" naming a real moment within what the libplist
    // path keeps (32-bit seconds from 2001).
    bool date(Value& out)
    {
        const char* b = nullptr;
        const char* e = nullptr;
        if (!textUpTo(b, e) || !take("</date>"))
            return false;
        // The length comes first, since the fixed positions can be read only once all 20
        // characters are known to be there.
        if (e - b != 20 || b[4] != '-' || b[7] != '-' || b[10] != 'T' || b[13] != ':' || b[16] != ':' || b[19] != 'Z')
            return false;
        const auto number = [&](int at, int width, int& v) {
            v = 0;
            for (int i = at; i < at + width; ++i) {
                if (b[i] < '0' || b[i] > '9')
                    return false;
                v = v * 10 + (b[i] - '0');
            }
            return true;
        };
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        if (!number(0, 4, y) || !number(5, 2, mo) || !number(8, 2, d) || !number(11, 2, h) || !number(14, 2, mi)
            || !number(17, 2, s))
            return false;
        static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        // The month is tested before it indexes kDays, which gives February 29 days and leaves
        // ordinary years to the leap test: 2000 is a leap year, 1900 is not. A leap second,
        // written as 60, is refused.
        if (mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || (mo == 2 && d == 29 && !leap) || h > 23 || mi > 59
            || s > 59)
            return false;
        const int64_t sinceEpoch = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400
            + h * 3600 + mi * 60 + s;
        const int64_t fromReference = sinceEpoch - kReferenceDateMSecs / 1000;
        // The limits count from the reference date, not from 1970, so they are applied before the
        // reference is added back.
        if (fromReference * 1000 < kMinDateMSecs || fromReference * 1000 > kMaxDateMSecs)
            return false;
        out = Value(QDateTime::fromMSecsSinceEpoch(fromReference * 1000 + kReferenceDateMSecs, QTimeZone::utc()));
        return true;
    }

    static constexpr size_t kMaxSharedKeys = 4096;
    const char* mP;
    const char* const mEnd;
    const int mMaxDepth;
    // The views used as keys point into the document's bytes, so the map is good only as long as
    // those are.
    std::unordered_map<std::string_view, QString> mKeys;
};

} // namespace

// Gives nullopt both for broken documents and for sound ones outside the strict form, so it does
// not prove the XML wrong. The result owns its data and does not refer to xml.
std::optional<Value> XmlPlistReader::read(const QByteArray& xml, int maxDepth)
{
    return XmlReader(xml, maxDepth).run();
}

} // namespace platform::plist
