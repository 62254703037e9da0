/*
 * Checks the AnimoraAdditions helpers through GoogleTest: text forms of rectangles, sizes and
 * colours, string predicates, file comparison, edits of arrays and dictionaries, descriptor and
 * device reads, and HTML links. Many tests walk a local table of cases and use SCOPED_TRACE, so a
 * failure names the row it came from. The conversions are tested in both directions, so the
 * printed text and the parser have to change together. The interrupted-read test is the one with
 * shared state: a signal handler counts into a global atomic, and a second thread times its
 * signals by that counter and by what Linux shows in /proc.
 */
#include "Classes/Document/AnimoraAdditions.h"

#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTextBlock>
#include <QTextDocument>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace AnimoraAdditions;
using platform::Array;
using platform::Dict;
using platform::Value;

// --- Rectangle, size and colour strings -----------------------------------------

TEST(AnimoraAdditions, NumbersPrintShortestAndReadBack)
{
    struct Case {
        float value;
        const char* text;
    };
    // Both zeros print as "0", so the sign of -0.0f is dropped. One third needs eight digits,
    // 0.33333334, because a shorter decimal would read back as a different float.
    const Case cases[] = {{1.0f, "1"},   {0.5f, "0.5"},       {0.1f, "0.1"},  {-2.25f, "-2.25"},
                          {0.0f, "0"},   {-0.0f, "0"},        {1024.0f, "1024"},
                          {1.0f / 3.0f, "0.33333334"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatString(c.value), QString::fromLatin1(c.text));
    }
    // Very small and large numbers come back to the same float.
    for (float v : {1e-7f, 3.4e38f, 123456789.0f, 0.3f}) {
        // QRectF holds doubles, so the value read back is narrowed to float before comparing. The
        // extremes also make the rectangle parser accept exponents.
        const QRectF r = RectFromString(StringFromRect(QRectF(v, 0, 0, 0)));
        EXPECT_EQ(static_cast<float>(r.x()), v) << StringFromRect(QRectF(v, 0, 0, 0)).toStdString();
    }
}

TEST(AnimoraAdditions, RectAndSizeStrings)
{
    // The order is origin first, then size. The negative height is printed as it stands; the
    // rectangle is not normalised.
    EXPECT_EQ(StringFromRect(QRectF(1, 2.5, 300, -4)), QStringLiteral("{{1, 2.5}, {300, -4}}"));
    EXPECT_EQ(StringFromSize(QSizeF(640, 480.5)), QStringLiteral("{640, 480.5}"));

    struct Case {
        const char* text;
        QRectF rect;
    };
    // The parser takes the first four numbers it meets and skips whatever lies between them. In
    // the last row 7, -8, 9 and 10 fill the rectangle and the fifth number, 11, is ignored.
    // Numbers that are missing count as 0, so text without any gives an empty rectangle at the
    // origin.
    const Case cases[] = {
        {"{{1, 2}, {3, 4}}", QRectF(1, 2, 3, 4)},
        {"{{-1.5, 2e3}, {.5, +4}}", QRectF(-1.5, 2000, 0.5, 4)},
        {"{{0.25, 0.75}}", QRectF(0.25, 0.75, 0, 0)},
        {"garbage", QRectF(0, 0, 0, 0)},
        {"", QRectF(0, 0, 0, 0)},
        {"x=7 y=-8 w=9,h=10 extra 11", QRectF(7, -8, 9, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RectFromString(QString::fromLatin1(c.text)), c.rect);
    }
    EXPECT_EQ(SizeFromString(QStringLiteral("{640, 480}")), QSizeF(640, 480));
    // A lone number is the width; the height falls back to 0.
    EXPECT_EQ(SizeFromString(QStringLiteral("{12}")), QSizeF(12, 0));
}

TEST(AnimoraAdditions, ColourStringOfRgbColour)
{
    EXPECT_EQ(RGBAString(QColor::fromRgbF(1, 0.5f, 0, 1)), QStringLiteral("{{1, 0.5}, {0, 1}}"));
    // QColor stores these components as 16-bit integers, so 0.1 is held as a near multiple of
    // 1/65535. The text must still be the short "0.1", which printing the stored component to full
    // float precision would not give.
    EXPECT_EQ(RGBAString(QColor::fromRgbF(0.1f, 0.2f, 0.3f, 0.4f)), QStringLiteral("{{0.1, 0.2}, {0.3, 0.4}}"));
    EXPECT_EQ(RGBAString(QColor(255, 0, 0)), QStringLiteral("{{1, 0}, {0, 1}}"));
}

TEST(AnimoraAdditions, ColourOfOtherSpecsIsWrittenAsRgb)
{
    struct Case {
        const char* name;
        QColor colour;
        const char* text;
    };
    // The grey rows are easy to work out: for CMYK with black 0.75, each RGB component is 1 - 0.75
    // = 0.25. Hue 2/3 is 240 degrees, pure blue. An invalid colour is expected as four zeros,
    // alpha included.
    const Case cases[] = {
        {"hsv grey", QColor::fromHsvF(0, 0, 0.5f), "{{0.5, 0.5}, {0.5, 1}}"},
        {"hsl grey", QColor::fromHslF(0, 0, 0.25f), "{{0.25, 0.25}, {0.25, 1}}"},
        {"cmyk grey", QColor::fromCmykF(0, 0, 0, 0.75f), "{{0.25, 0.25}, {0.25, 1}}"},
        {"hsv blue", QColor::fromHsvF(2.0f / 3.0f, 1, 1, 0.5f), "{{0, 0}, {1, 0.5}}"},
        {"invalid", QColor(), "{{0, 0}, {0, 0}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RGBAString(c.colour), QString::fromLatin1(c.text));
    }
}

TEST(AnimoraAdditions, ColourFromString)
{
    const QColor c = RGBAColorFromString(QStringLiteral("{{1, 0.5}, {0, 1}}"));
    // The spec is checked as well as the value because QColor equality also compares the colour
    // model.
    EXPECT_EQ(c.spec(), QColor::Rgb);
    EXPECT_EQ(c, QColor::fromRgbF(1, 0.5f, 0, 1));
    // Two numbers only: blue and alpha are 0.
    const QColor two = RGBAColorFromString(QStringLiteral("{{0.2, 0.4}}"));
    EXPECT_FLOAT_EQ(two.blueF(), 0.0f);
    EXPECT_FLOAT_EQ(two.alphaF(), 0.0f);
    // The tolerance covers the 16-bit storage, whose step of 1/65535 is about 0.000015.
    EXPECT_NEAR(two.greenF(), 0.4f, 1e-4);
    // Out-of-range components are clamped, not turned into another colour model.
    const QColor wild = RGBAColorFromString(QStringLiteral("{{2, -1}, {0.5, 7}}"));
    // QColor::fromRgbF switches to the ExtendedRgb spec when a component is outside 0 to 1, so
    // clamping has to come before the colour is built. Here 2 becomes 1, -1 becomes 0 and 7
    // becomes 1.
    EXPECT_EQ(wild.spec(), QColor::Rgb);
    EXPECT_EQ(RGBAString(wild), QStringLiteral("{{1, 0}, {0.5, 1}}"));
    // Writing what was read gives the same text back.
    for (const char* text : {"{{0.1, 0.2}, {0.3, 0.4}}", "{{0.9, 0.333}, {0.01, 1}}", "{{0, 0}, {0, 0}}"}) {
        EXPECT_EQ(RGBAString(RGBAColorFromString(QString::fromLatin1(text))), QString::fromLatin1(text));
    }
}

// The four numbers are hue, saturation, brightness and alpha, with hue as a fraction of the full
// circle: green at 120 of 360 degrees gives 0.33333334. QColor itself reports hue -1 for a grey,
// so the writer has to turn that into 0.
TEST(AnimoraAdditions, HsbaStrings)
{
    EXPECT_EQ(HSBAString(QColor::fromRgbF(1, 0, 0, 1)), QStringLiteral("{{0, 1}, {1, 1}}"));
    EXPECT_EQ(HSBAString(QColor::fromRgbF(0, 1, 0, 0.5f)), QStringLiteral("{{0.33333334, 1}, {1, 0.5}}"));
    EXPECT_EQ(HSBAString(QColor::fromRgbF(0, 0, 0.5f, 1)), QStringLiteral("{{0.6666667, 1}, {0.5, 1}}"));
    // A grey has hue 0 and saturation 0.
    EXPECT_EQ(HSBAString(QColor::fromHsvF(0, 0, 0.5f)), QStringLiteral("{{0, 0}, {0.5, 1}}"));

    const QColor red = HSBAColorFromString(QStringLiteral("{{1, 1}, {1, 1}}")); // hue 1 is red again
    EXPECT_EQ(red.spec(), QColor::Rgb);
    EXPECT_EQ(RGBAString(red), QStringLiteral("{{1, 0}, {0, 1}}"));
    // Hue 0.5 is cyan, so green and blue equal the brightness, 0.5, while red is 0.5 * (1 - 0.5) =
    // 0.25. Alpha passes through unchanged.
    EXPECT_EQ(RGBAString(HSBAColorFromString(QStringLiteral("{{0.5, 0.5}, {0.5, 0.25}}"))),
              QStringLiteral("{{0.25, 0.5}, {0.5, 0.25}}"));
    // Round trip through both forms.
    const QColor c = QColor::fromRgbF(0.2f, 0.6f, 0.4f, 0.8f);
    EXPECT_EQ(RGBAString(HSBAColorFromString(HSBAString(c))), RGBAString(c));
}

TEST(AnimoraAdditions, Float4Readers)
{
    // The 9s are a marker: an element the setter failed to write would keep its 9 and fail the
    // checks below.
    float v[4] = {9, 9, 9, 9};
    SetFloat4(QColor::fromRgbF(0.1f, 0.5f, 1, 0.25f), v);
    // Exact equality is intended, although QColor keeps 0.1 as a 16-bit approximation: the setter
    // must give back the float nearest to the short decimal.
    EXPECT_EQ(v[0], 0.1f);
    EXPECT_EQ(v[1], 0.5f);
    EXPECT_EQ(v[2], 1.0f);
    EXPECT_EQ(v[3], 0.25f);
    SetFloat4(QColor::fromCmykF(0, 0, 0, 1), v); // black in another colour model
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[3], 1.0f);

    // Unlike colours, raw float quadruples are not clamped, so -1.5 and 100 come through as
    // written.
    SetFloat4(QStringLiteral("{{-1.5, 2}, {1e-3, 100}}"), v);
    EXPECT_EQ(v[0], -1.5f);
    EXPECT_EQ(v[1], 2.0f);
    EXPECT_EQ(v[2], 0.001f);
    EXPECT_EQ(v[3], 100.0f);
    // The array still holds the previous four numbers, so the zeros below show that missing
    // components are overwritten and not left alone.
    SetFloat4(QStringLiteral("{{7}}"), v);
    EXPECT_EQ(v[0], 7.0f);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(v[3], 0.0f);
    const float w[4] = {0.1f, -3, 1e10f, 0.5f};
    // Large values are printed with an exponent, and the reader has to accept the "1e+10" form for
    // the round trip that follows.
    EXPECT_EQ(StringFromFloat4(w), QStringLiteral("{{0.1, -3}, {1e+10, 0.5}}"));
    SetFloat4(StringFromFloat4(w), v);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(v[i], w[i]);
}

// --- String tests ------------------------------------------------------------------

TEST(AnimoraAdditions, PrefixSuffixAndContainsTests)
{
    // Each pair of flags holds the expected case-sensitive result, then the case-insensitive one.
    struct Case {
        QString receiver, argument;
        bool starts, startsI, ends, endsI, contains, containsI;
    };
    // An empty and a null argument are both expected to match nothing, even against an empty
    // receiver. QString's own startsWith, endsWith and contains return true for an empty argument,
    // so the helpers cannot simply forward to them.
    const QString null;
    const Case cases[] = {
        {"abcdef", "abc", true, true, false, false, true, true},
        {"abcdef", "ABC", false, true, false, false, false, true},
        {"abcdef", "def", false, false, true, true, true, true},
        {"abcdef", "DeF", false, false, false, true, false, true},
        // A true suffix test: "ab" first occurs at 0 but "abab" ends with it.
        {"abab", "ab", true, true, true, true, true, true},
        {"xyxy", "XY", false, true, false, true, false, true},
        {"ab", "abab", false, false, false, false, false, false},
        {"abc", "", false, false, false, false, false, false},
        {"", "", false, false, false, false, false, false},
        {"abc", null, false, false, false, false, false, false},
        {"", "a", false, false, false, false, false, false},
        {"abc", "abc", true, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.receiver + " / " + c.argument).toStdString());
        EXPECT_EQ(startsWith(c.receiver, c.argument), c.starts);
        EXPECT_EQ(startsWithInsensitive(c.receiver, c.argument), c.startsI);
        EXPECT_EQ(endsWith(c.receiver, c.argument), c.ends);
        EXPECT_EQ(endsWithInsensitive(c.receiver, c.argument), c.endsI);
        EXPECT_EQ(contains(c.receiver, c.argument), c.contains);
        EXPECT_EQ(containsInsensitive(c.receiver, c.argument), c.containsI);
    }
}

TEST(AnimoraAdditions, EqualityIndexAndPurge)
{
    EXPECT_TRUE(equal(QStringLiteral("Abc"), QStringLiteral("Abc")));
    EXPECT_FALSE(equal(QStringLiteral("Abc"), QStringLiteral("abc")));
    // QString's == treats a null string and an empty one as the same; this helper must tell them
    // apart.
    EXPECT_FALSE(equal(QStringLiteral(""), QString()));
    EXPECT_TRUE(equal(QStringLiteral(""), QStringLiteral("")));
    // Case folding has to reach beyond ASCII.
    EXPECT_TRUE(equalInsensitive(QStringLiteral("ÄBC"), QStringLiteral("äbc")));
    EXPECT_FALSE(equalInsensitive(QStringLiteral("abc"), QStringLiteral("abd")));
    EXPECT_FALSE(equalInsensitive(QStringLiteral("abc"), QString()));

    EXPECT_EQ(indexOfChar(QStringLiteral("a.b.c"), QStringLiteral(".")), 1);
    // Despite the name, the second argument is searched for as a whole string: "b.c" starts at
    // index 2. An empty argument gives kNotFound, where QString::indexOf would give 0.
    EXPECT_EQ(indexOfChar(QStringLiteral("a.b.c"), QStringLiteral("b.c")), 2);
    EXPECT_EQ(indexOfChar(QStringLiteral("abc"), QStringLiteral("z")), kNotFound);
    EXPECT_EQ(indexOfChar(QStringLiteral("abc"), QString()), kNotFound);
    EXPECT_EQ(indexOfChar(QStringLiteral("abc"), QStringLiteral("")), kNotFound);

    // Tabs are removed along with carriage returns and line feeds, and nothing is put in their
    // place, so "b\tc" becomes "bc".
    EXPECT_EQ(purgeFromReturns(QStringLiteral("a\r\nb\tc\n\n")), QStringLiteral("abc"));
    EXPECT_EQ(purgeFromReturns(QStringLiteral("plain text")), QStringLiteral("plain text"));
}

TEST(AnimoraAdditions, FileComparison)
{
    testsupport::ScratchDir dir;
    // Uses EXPECT and not ASSERT because a GoogleTest ASSERT needs a function returning void, and
    // this lambda returns the path.
    auto make = [&](const char* name, const QByteArray& bytes) {
        const QString p = dir.file(QString::fromLatin1(name));
        EXPECT_TRUE(testsupport::writeFile(p, bytes));
        return p;
    };
    // The size is two blocks of 0x80000 bytes plus a tail of 17, so a comparison working in blocks
    // of that size also meets a short last one.
    QByteArray big(0x80000 * 2 + 17, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + 3);
    QByteArray bigLate = big;
    // Flipping a single bit guarantees a different byte while the file size stays the same, so a
    // size check alone cannot find the difference.
    bigLate[0x80000 + 5] = static_cast<char>(bigLate[0x80000 + 5] ^ 1); // differs in the second chunk
    QByteArray bigLast = big;
    // This byte lies in the 17-byte tail, which catches a comparison that stops after the last
    // full block.
    bigLast[bigLast.size() - 1] = static_cast<char>(bigLast[bigLast.size() - 1] ^ 0x80);

    const QString empty1 = make("e1", {}), empty2 = make("e2", {});
    const QString a = make("a", "hello!"), aSame = make("a2", "hello!"), aLast = make("a3", "hello?");
    const QString shorter = make("s", "hello");
    const QString b1 = make("b1", big), b2 = make("b2", big), b3 = make("b3", bigLate), b4 = make("b4", bigLast);
    const QString missing = dir.file(QStringLiteral("missing")), missing2 = dir.file(QStringLiteral("missing2"));

    struct Case {
        const char* name;
        QString x, y;
        bool equal;
    };
    const Case cases[] = {
        {"two empty files", empty1, empty2, true},
        {"same bytes", a, aSame, true},
        {"last byte differs", a, aLast, false},
        {"other size", a, shorter, false},
        {"several chunks", b1, b2, true},
        {"second chunk differs", b1, b3, false},
        {"last byte of a large file differs", b1, b4, false},
        // A file that cannot be read is never "equal".
        {"missing against empty", missing, empty1, false},
        {"both missing", missing, missing2, false},
        {"folder against empty", dir.path(), empty1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsEqualToFile(c.x, c.y), c.equal);
    }
}

// --- Arrays and dictionaries ------------------------------------------------------

TEST(AnimoraAdditions, ArraySetEdits)
{
    Array a;
    addObjectIfAbsent(a, Value("x"));
    addObjectIfAbsent(a, Value(1));
    addObjectIfAbsent(a, Value("x"));
    addObjectIfAbsent(a, Value(1.0)); // equal to 1 as numbers go
    addObjectIfAbsent(a, Value());    // null is never added
    // What remains is "x" and 1: the second "x" and 1.0 count as duplicates, since equality of
    // numbers ignores whether they are integer or real.
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0], Value("x"));

    // Value(true) compares equal to Value(1), so the elements at 0, 2 and 4 go, and "y" and 2 keep
    // their order.
    Array b{Value(1), Value("y"), Value(1), Value(2), Value(true)};
    removeObjectIfAny(b, Value(1)); // every equal value goes, true included
    EXPECT_EQ(b, (Array{Value("y"), Value(2)}));
    removeObjectIfAny(b, Value("absent"));
    EXPECT_EQ(b.size(), 2u);
}

TEST(AnimoraAdditions, DictionaryReadersKeepValuesForMissingKeys)
{
    const Dict d{{"flag", Value("YES")},        {"count", Value("12abc")}, {"word", Value("hello")},
                 {"real", Value(2.75)},         {"size", Value("{640, 480}")},
                 {"sizeNumber", Value(5)},      {"nothing", Value()}};
    // The starting values differ from what a conversion would write, so a target that was left
    // alone can be told from one that was set.
    bool flag = false;
    int count = -1, word = -1, missing = 77, nothingInt = 5;
    float real = 0, missingFloat = 1.5f;
    QSizeF size(1, 1), missingSize(3, 3), numberSize(9, 9);

    setBoolTo(d, &flag, QStringLiteral("flag"));
    setIntTo(d, &count, QStringLiteral("count"));
    setIntTo(d, &word, QStringLiteral("word"));
    setIntTo(d, &missing, QStringLiteral("missing"));
    setIntTo(d, &nothingInt, QStringLiteral("nothing"));
    setFloatTo(d, &real, QStringLiteral("real"));
    setFloatTo(d, &missingFloat, QStringLiteral("missing"));
    setSizeTo(d, &size, QStringLiteral("size"));
    setSizeTo(d, &missingSize, QStringLiteral("missing"));
    setSizeTo(d, &numberSize, QStringLiteral("sizeNumber"));
    setIntTo(d, nullptr, QStringLiteral("count")); // no crash

    EXPECT_TRUE(flag);
    EXPECT_EQ(count, 12);
    // A key that is present is always written, even when its text holds no number, so -1 becomes 0
    // here. "12abc" gives its leading 12.
    EXPECT_EQ(word, 0); // not a number: the conversion gives 0
    EXPECT_EQ(missing, 77);
    // A key holding a null value is treated like a missing key.
    EXPECT_EQ(nothingInt, 5);
    EXPECT_FLOAT_EQ(real, 2.75f);
    EXPECT_FLOAT_EQ(missingFloat, 1.5f);
    EXPECT_EQ(size, QSizeF(640, 480));
    EXPECT_EQ(missingSize, QSizeF(3, 3));
    // The key exists but holds a number, not size text, so the target is overwritten with an empty
    // size instead of keeping 9 by 9.
    EXPECT_EQ(numberSize, QSizeF(0, 0));
}

TEST(AnimoraAdditions, SetObjectIfAbsent)
{
    // "n" is present with a null value, which counts as absent, so 4 replaces it below. A null
    // value or a null key stores nothing.
    Dict d{{"a", Value(1)}, {"n", Value()}};
    setObjectIfAbsent(d, Value(2), QStringLiteral("a"));
    setObjectIfAbsent(d, Value(3), QStringLiteral("b"));
    setObjectIfAbsent(d, Value(4), QStringLiteral("n"));
    setObjectIfAbsent(d, Value(), QStringLiteral("c"));
    setObjectIfAbsent(d, Value(5), QString());
    EXPECT_EQ(d.at(QStringLiteral("a")), Value(1));
    EXPECT_EQ(d.at(QStringLiteral("b")), Value(3));
    EXPECT_EQ(d.at(QStringLiteral("n")), Value(4));
    EXPECT_EQ(d.count(QStringLiteral("c")), 0u);
    EXPECT_EQ(d.count(QString()), 0u);
}

// --- File handles ----------------------------------------------------------------

namespace {
// Atomic because the handler adds to it on the reading thread while the writer thread polls it.
std::atomic<int> gInterruptions{0};
// A real handler is needed: the default action of SIGUSR2 would end the process, and an ignored
// signal would not interrupt the read.
void countInterruption(int)
{
    gInterruptions.fetch_add(1);
}

// Waits (a bounded time) until the thread is blocked in a read of the
// descriptor, as the kernel shows it: "<read's number> 0x<fd> ...".
bool blockedInRead(pid_t thread, int fd)
{
    const std::string file = "/proc/self/task/" + std::to_string(thread) + "/syscall";
    char expected[64];
    // The trailing space ends the descriptor number, so 0x3 does not match 0x3f. On x86-64, where
    // read is call 0, descriptor 5 gives "0 0x5 ".
    std::snprintf(expected, sizeof expected, "%ld 0x%x ", long(SYS_read), unsigned(fd));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // The file is opened afresh on each pass to get the thread's current state. rfind with
        // position 0 is a prefix test, so the remaining call arguments on the line do not matter.
        std::ifstream in(file);
        std::string line;
        if (std::getline(in, line) && line.rfind(expected, 0) == 0)
            return true;
        std::this_thread::yield();
    }
    return false;
}

// Waits (a bounded time) until the handler has counted `count` signals.
bool interrupted(int count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (gInterruptions.load() < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // The counter is read once more, so a signal counted just as the time ran out still counts as
    // success.
    return gInterruptions.load() >= count;
}
} // namespace

TEST(AnimoraAdditions, AvailableDataSurvivesInterruptedReads)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    struct sigaction action {}, previous {};
    action.sa_handler = countInterruption;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no restart: a blocked read fails with EINTR
    // The handler has to be in place before the writer thread can send its first signal. The old
    // action is kept so that it can be restored after the join.
    ASSERT_EQ(::sigaction(SIGUSR2, &action, &previous), 0);
    gInterruptions = 0;

    // Two identifiers for the same thread: pthread_kill needs the pthread_t, while the path under
    // /proc needs the kernel's thread id. Both are taken here because inside the lambda they would
    // name the writer.
    const pthread_t reader = ::pthread_self();
    const pid_t readerThread = pid_t(::syscall(SYS_gettid));
    std::thread writer([&] {
        // Interrupt the read a few times before any data comes, each time
        // once the reader is blocked in it (and has taken the signal before).
        for (int i = 0; i < 3; ++i) {
            // The counter is checked first on purpose. Just after a signal is sent, /proc may
            // still show the old blocked read; once the handler has counted it, a blocked read
            // must be a new one. For i = 0 the counter test passes at once. EXPECT lets the thread
            // carry on after a failure, so the payload is still written and the reader is not left
            // waiting.
            EXPECT_TRUE(interrupted(i) && blockedInRead(readerThread, fds[0])) << "interruption " << i;
            ::pthread_kill(reader, SIGUSR2);
        }
        EXPECT_TRUE(interrupted(3) && blockedInRead(readerThread, fds[0])) << "after the interruptions";
        EXPECT_EQ(::write(fds[1], "payload", 7), 7);
    });
    QString error;
    // The pipe is empty at this point, so the call blocks. It has to retry after EINTR three times
    // before the payload arrives.
    const auto data = availableDataOrError(fds[0], &error);
    // Joining comes before the ASSERT below, which returns from the test on failure; destroying a
    // thread that is still joinable would terminate the program.
    writer.join();
    ::sigaction(SIGUSR2, &previous, nullptr);

    ASSERT_TRUE(data.has_value()) << error.toStdString();
    EXPECT_EQ(*data, QByteArray("payload"));
    // Pending signals of the same kind merge into one, so exactly three are counted because the
    // writer waits for each to be handled before sending the next.
    EXPECT_EQ(gInterruptions.load(), 3);

    // The end of the data is empty data, not a failure.
    ::close(fds[1]);
    // With the write end closed and the payload consumed, read returns 0. The caller tells this
    // from a failure by the optional having a value.
    const auto end = availableDataOrError(fds[0], &error);
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->isEmpty());
    ::close(fds[0]);

    // A closed descriptor is a failure with a reason.
    error.clear();
    EXPECT_FALSE(availableDataOrError(fds[0], &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    // The error pointer may be null; the failure is then reported by the empty optional alone.
    EXPECT_FALSE(availableDataOrError(-1, nullptr).has_value());
}

TEST(AnimoraAdditions, AvailableDataOfFilesAndDevices)
{
    testsupport::ScratchDir dir;
    QByteArray bytes(200000, 'q');
    // The different last byte shows that the tail arrived in its place, not just that the length
    // is right.
    bytes[199999] = 'z';
    ASSERT_TRUE(testsupport::writeFile(dir.file(QStringLiteral("f")), bytes));
    QFile file(dir.file(QStringLiteral("f")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A regular file has all of its data available at once.
    const auto whole = availableDataOrError(file.handle());
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(*whole, bytes);

    // A QBuffer has no file descriptor, so this goes through the overload that takes a device.
    QBuffer buffer;
    buffer.setData("device bytes");
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const auto fromDevice = availableDataOrError(buffer);
    ASSERT_TRUE(fromDevice.has_value());
    EXPECT_EQ(*fromDevice, QByteArray("device bytes"));

    // This buffer is never opened, so reading from it must fail with a reason instead of returning
    // empty data.
    QBuffer closed;
    QString error;
    EXPECT_FALSE(availableDataOrError(closed, &error).has_value());
    EXPECT_FALSE(error.isEmpty());
}

// --- Links ---------------------------------------------------------------------------

TEST(AnimoraAdditions, HyperlinkIsABlueUnderlinedAnchor)
{
    // The URL's space and ampersand and the text's angle brackets all test escaping. Unescaped,
    // "<the>" would be parsed as a tag and vanish from the plain text.
    const QUrl url(QStringLiteral("https://example.org/a page?x=1&y=2"));
    const QString html = hyperlinkFromString(QStringLiteral("Get <the> update"), url);
    QTextDocument doc;
    doc.setHtml(html);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Get <the> update"));
    // Every character of the text carries the link, blue and underlined.
    const QTextBlock block = doc.begin();
    // Adds up the fragment lengths so that the loop cannot pass by visiting nothing or just part
    // of the text; the total must be 16 characters.
    int checked = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat f = it.fragment().charFormat();
        EXPECT_TRUE(f.isAnchor());
        // Compared as QUrl and not as text, so a different spelling of the same URL, such as an
        // encoded space, does not matter.
        EXPECT_EQ(QUrl(f.anchorHref()), url);
        EXPECT_EQ(f.foreground().color(), QColor(Qt::blue));
        EXPECT_TRUE(f.fontUnderline());
        checked += it.fragment().length();
    }
    EXPECT_EQ(checked, QStringLiteral("Get <the> update").size());

    // The optional third argument is extra CSS for the link; it has to reach the character format
    // of the first fragment.
    const QString styled = hyperlinkFromString(QStringLiteral("x"), url, QStringLiteral("font-weight: bold;"));
    QTextDocument doc2;
    doc2.setHtml(styled);
    EXPECT_EQ(doc2.begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);
}
