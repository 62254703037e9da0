#include "Classes/Objects/FourFloatString.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <random>

namespace {

// The reading the hand-written scan replaces: every match of the number
// expression, converted in the C locale.
std::optional<std::array<float, 4>> readByExpression(const QString& string)
{
    static const QRegularExpression number(QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    std::array<float, 4> values{};
    int count = 0;
    for (auto it = number.globalMatch(string); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (count == 4)
            return std::nullopt;
        bool ok = false;
        const double d = QLocale::c().toDouble(m.captured(0), &ok);
        if (!ok || !std::isfinite(d) || std::fabs(d) > 3.0e38)
            return std::nullopt;
        values[static_cast<size_t>(count++)] = static_cast<float>(d);
    }
    if (count != 4)
        return std::nullopt;
    return values;
}

void expectSameAsExpression(const QString& s)
{
    const auto expected = readByExpression(s);
    const auto got = ReadFourFloats(s);
    ASSERT_EQ(got.has_value(), expected.has_value()) << s.toStdString();
    if (got) {
        EXPECT_EQ(std::memcmp(got->data(), expected->data(), sizeof(float) * 4), 0) << s.toStdString();
    }
}

} // namespace

// What writers write, what damaged files hold, and every corner of the
// number pattern: the scan finds exactly the numbers the expression finds.
TEST(FourFloatStringTest, ReadsAsTheNumberExpressionDoes)
{
    const struct {
        const char* text;
        bool readable;
    } cases[] = {
        {"{{1, 1}, {1, 1}}", true},
        {"{{0, 0.5}, {-1.25, 1e3}}", true},
        {"{{.5, 5.}, {+2, -0}}", true},
        {"{{1e-3, 2E+2}, {3e, 4e+}}", true},     // a bare e is no exponent
        {"{{1,2},{3,4}}", true},
        {"1 2 3 4", true},
        {"{{1, 1}, {1}}", false},                // three
        {"{{1, 1}, {1, 1, 1}}", false},          // five
        {"{{1, 1}, {1, 1e39}}", false},          // beyond a float
        {"{{1, 1}, {1, 1e999}}", false},         // beyond a double
        {"{{nan, 1}, {1, 1}}", false},
        {"{{inf, 1}, {1, 1, 1}}", false},
        {"+-1 --2 ..3 4", true},                 // signs and points without digits are skipped
        {"1.2.3.4", true},                       // "1.2", ".3", ".4"... and one more
        {"1.2.3.4.5", true},
        {"", false},
        {"{{}, {}}", false},
        {"1-2-3-4", true},
        {"1e2e3 4 5", true},
        {"00012, 0x1, 2, 3", true},
        {"1e-400 1 2 3", true},                  // below the doubles
        {"4e-320 1 2 3", true},                  // a denormal
        {"3.4e38 1 2 3", true},                  // beyond 3e38
        {"2.9e38 -2.9e38 1e-45 +.5e+1", true},
        {"0.1000000000000000055511151231257827 1 2 3", true},
        {"123456789012345678901234567890 1 2 3", true},
        {"1.00000000000000000000000000000000000000000000000000000000000000000001 1 2 3", true}, // longer than 64
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        expectSameAsExpression(QString::fromLatin1(c.text));
        if (QString::fromLatin1(c.text) == QStringLiteral("{{1, 1}, {1, 1}}") || QByteArray(c.text) == "1 2 3 4") {
            EXPECT_TRUE(ReadFourFloats(QString::fromLatin1(c.text)).has_value());
        }
    }
    const auto read = ReadFourFloats(QStringLiteral("{{0, 0.5}, {-1.25, 1e3}}"));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (std::array<float, 4>{0.0f, 0.5f, -1.25f, 1000.0f}));
    EXPECT_FALSE(ReadFourFloats(QStringLiteral("{{1, 1}, {1, 1e39}}")));
    // Digits of other scripts are numbers to the expression, which the C
    // locale then refuses; full-width text is left to the expression.
    expectSameAsExpression(QStringLiteral("{{1, 1}, {1, \u0663}}"));
    expectSameAsExpression(QStringLiteral("{{1, 1}, {1, 1}} \u00e9"));
    expectSameAsExpression(QStringLiteral("\uff11 1 2 3 4"));
}

// Random strings over the pattern's alphabet, ASCII and not.
TEST(FourFloatStringTest, RandomStringsReadAsTheNumberExpressionDoes)
{
    std::mt19937 random(42);
    const QString alphabet = QStringLiteral("0123456789.+-eE, {}x \u0663");
    int readable = 0;
    for (int round = 0; round < 20000; ++round) {
        QString s;
        const int length = static_cast<int>(random() % 24);
        const bool ascii = round % 4 != 0;
        for (int i = 0; i < length; ++i)
            s += alphabet[static_cast<qsizetype>(random() % static_cast<unsigned>(alphabet.size() - (ascii ? 1 : 0)))];
        expectSameAsExpression(s);
        readable += ReadFourFloats(s).has_value();
        if (HasFailure())
            return;
    }
    // Both answers are met often.
    EXPECT_GT(readable, 1000);
    EXPECT_LT(readable, 19000);
}
