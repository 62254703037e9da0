// The player's own geometry helpers: fitting, identifiers, matrices,
// rotations, the index serialiser, logging, and projection through GLU in
// a real (software) GL context.
#include "Player/PlayerGeometryHelpers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QTemporaryDir>

#include <GL/gl.h>

#include <cerrno>
#include <cmath>
#include <numbers>

namespace {

// The smaller of the two ratios decides the scale. For 30x20 in 100x45 they are 3.33 and 2.25, so
// the size is 67.5x45, cut to 67x45, and x is (100 - 67) / 2 = 16.5: the size is truncated but the
// position is not. The result is relative to the frame's corner, so a frame at (7, 7) changes
// nothing.
TEST(PlayerGeometryHelpersTest, ScaleRectToFitCenteredFitsAndCentres)
{
    struct Case {
        const char* name;
        QRectF inner, frame, expected;
    };
    // Ordered comparisons with NaN are false, so a test such as "width <= 0" alone would let it
    // through. It has to end like a zero size: an empty rectangle at the centre of the frame.
    const double nan = std::nan("");
    const Case cases[] = {
        {"wide into a square", QRectF(0, 0, 100, 50), QRectF(0, 0, 300, 300), QRectF(0, 75, 300, 150)},
        {"origins are ignored", QRectF(40, -9, 100, 50), QRectF(7, 7, 300, 300), QRectF(0, 75, 300, 150)},
        {"shrunk and truncated", QRectF(0, 0, 30, 20), QRectF(0, 0, 100, 45), QRectF(16.5, 0, 67, 45)},
        {"zero width", QRectF(0, 0, 0, 50), QRectF(0, 0, 300, 300), QRectF(150, 150, 0, 0)},
        {"zero height", QRectF(0, 0, 50, 0), QRectF(0, 0, 300, 200), QRectF(150, 100, 0, 0)},
        {"not a number", QRectF(0, 0, nan, 50), QRectF(0, 0, 300, 300), QRectF(150, 150, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF r = ScaleRectToFitCentered(c.inner, c.frame);
        EXPECT_DOUBLE_EQ(r.x(), c.expected.x());
        EXPECT_DOUBLE_EQ(r.y(), c.expected.y());
        EXPECT_DOUBLE_EQ(r.width(), c.expected.width());
        EXPECT_DOUBLE_EQ(r.height(), c.expected.height());
    }
}

// The function writes into its argument, so each input is copied from its literal into a buffer
// first.
TEST(PlayerGeometryHelpersTest, SanitizeIdentifierReplacesInPlace)
{
    struct Case {
        const char* in;
        const char* out;
        int length;
    };
    // Replacement goes byte by byte and keeps the length. In the accented case each letter is two
    // bytes of UTF-8 and becomes two underscores, which gives 2 + 1 + 2 = 5.
    for (const Case& c : {Case{"a-b c", "a_b_c", 5}, Case{"Ok_09", "Ok_09", 5}, Case{"", "", 0},
                          Case{"\xc3\xa9t\xc3\xa9", "__t__", 5}, Case{"x.y/z", "x_y_z", 5}}) {
        char buffer[32];
        std::strcpy(buffer, c.in);
        EXPECT_EQ(SanitizeIdentifier(buffer), c.length) << c.in;
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
    EXPECT_EQ(SanitizeIdentifier(nullptr), 0);
}

TEST(PlayerGeometryHelpersTest, TriangleIndexesAreStoredLittleEndian)
{
    const uint32_t records[] = {1, 2, 3, 0x01020304u, 0, 0xFFFFFFFEu};
    // The second argument counts triangles, not indexes: one triangle is three indexes of 4 bytes,
    // 12 bytes in all.
    const QByteArray one = DataFromTriangleIndexArray(records, 1);
    EXPECT_EQ(one, QByteArray::fromHex("010000000200000003000000"));
    const QByteArray two = DataFromTriangleIndexArray(records, 2);
    EXPECT_EQ(two.size(), 24);
    // Skips the first triangle. 0x01020304 has to appear as 04 03 02 01, and 0xFFFFFFFE checks
    // that the high bit survives.
    EXPECT_EQ(two.mid(12), QByteArray::fromHex("0403020100000000feffffff"));
    EXPECT_TRUE(DataFromTriangleIndexArray(records, 0).isEmpty());
    EXPECT_TRUE(DataFromTriangleIndexArray(records, -3).isEmpty());
    EXPECT_TRUE(DataFromTriangleIndexArray(nullptr, 2).isEmpty());
}

TEST(PlayerGeometryHelpersTest, DeterminantsAndCofactors)
{
    // Builds the array of row pointers that the matrix functions take. The pointers borrow the
    // vectors' storage, so the matrix must outlive them and must not be resized meanwhile.
    const auto rows = [](std::vector<std::vector<double>>& m) {
        std::vector<double*> r;
        for (auto& row : m)
            r.push_back(row.data());
        return r;
    };
    std::vector<std::vector<double>> identity{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::vector<double*> identityRows = rows(identity);
    EXPECT_DOUBLE_EQ(ComputeDeterminant(identityRows.data(), 3), 1.0);
    // A size of zero or less gives 0, not the 1 that mathematics assigns to an empty determinant.
    EXPECT_DOUBLE_EQ(ComputeDeterminant(identityRows.data(), 0), 0.0);
    EXPECT_DOUBLE_EQ(ComputeDeterminant(identityRows.data(), -2), 0.0);

    // Worked by hand: expansion along the second column's zeros.
    std::vector<std::vector<double>> four{{3, 2, 0, 1}, {4, 0, 1, 2}, {3, 0, 2, 1}, {9, 2, 3, 1}};
    std::vector<double*> fourRows = rows(four);
    // Only the 2 in the first row and the 2 in the last row count. Their minors are -16 and -4 and
    // their signs minus and plus, so the sum is 32 - 8 = 24.
    EXPECT_DOUBLE_EQ(ComputeDeterminant(fourRows.data(), 4), 24.0);
    std::vector<std::vector<double>> two{{4, 7}, {2, 6}};
    std::vector<double*> twoRows = rows(two);
    EXPECT_DOUBLE_EQ(ComputeDeterminant(twoRows.data(), 2), 10.0);

    std::vector<std::vector<double>> m{{1, 2, 3}, {0, 4, 5}, {1, 0, 6}};
    std::vector<double*> mRows = rows(m);
    // Filled with -99 so that a cell the function leaves unwritten shows up.
    std::vector<std::vector<double>> out(3, std::vector<double>(3, -99));
    std::vector<double*> outRows = rows(out);
    ComputeCofactorMatrix(mRows.data(), 3, outRows.data());
    // Cofactors in place, not transposed: the 5 at row 0, column 1 is -(0 * 6 - 5 * 1). An
    // adjugate would have it at row 1, column 0.
    const double expected[3][3] = {{24, 5, -4}, {-12, 3, 2}, {-2, -5, 4}};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(out[j][i], expected[j][i]) << j << "," << i;
    // Row 0 of the cofactors against row 0 of the matrix: the determinant.
    EXPECT_DOUBLE_EQ(m[0][0] * out[0][0] + m[0][1] * out[0][1] + m[0][2] * out[0][2],
                     ComputeDeterminant(mRows.data(), 3));

    // A 1x1 matrix gives the cofactor 0, in line with the determinant of size 0 above. The 5
    // already in the output must be overwritten.
    std::vector<std::vector<double>> single{{7}};
    std::vector<double*> singleRows = rows(single);
    std::vector<std::vector<double>> singleOut{{5}};
    std::vector<double*> singleOutRows = rows(singleOut);
    ComputeCofactorMatrix(singleRows.data(), 1, singleOutRows.data());
    EXPECT_EQ(singleOut[0][0], 0.0);
}

// Positive angles turn x towards y, z towards x and y towards z. Each case runs twice, once into a
// separate array and once with input and output the same, where a component written too early
// would spoil the next one.
TEST(PlayerGeometryHelpersTest, RotationsAreRightAlsoInPlace)
{
    using Rotation = void (*)(const float*, float, float*);
    struct Case {
        const char* name;
        Rotation rotate;
        float in[3];
        float out[3];
    };
    const float quarter = float(std::numbers::pi / 2);
    const Case cases[] = {
        {"Z", RotateVector3AroundZ, {1, 0, 0}, {0, 1, 0}},
        {"Z keeps z", RotateVector3AroundZ, {0, 2, 5}, {-2, 0, 5}},
        {"Y", RotateVector3AroundY, {0, 0, 1}, {1, 0, 0}},
        {"Y of x", RotateVector3AroundY, {1, 3, 0}, {0, 3, -1}},
        {"X", RotateVector3AroundX, {0, 1, 0}, {0, 0, 1}},
        {"X of z", RotateVector3AroundX, {4, 0, 1}, {4, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float out[3] = {9, 9, 9};
        c.rotate(c.in, quarter, out);
        float same[3] = {c.in[0], c.in[1], c.in[2]};
        c.rotate(same, quarter, same);
        for (int i = 0; i < 3; ++i) {
            // Needs a tolerance because the cosine of a float quarter turn is not exactly zero.
            // The in-place result is compared exactly, as it has to come from the same arithmetic.
            EXPECT_NEAR(out[i], c.out[i], 1e-6);
            EXPECT_EQ(same[i], out[i]);
        }
    }
}

TEST(PlayerGeometryHelpersTest, LengthsAndMatrices)
{
    const float v[3] = {3, 4, 12};
    EXPECT_FLOAT_EQ(VectorLength3(v), 13.0f);
    // The squares, 9e40 and 16e40, lie beyond the largest float of about 3.4e38, so summing them
    // in float would give infinity.
    const float huge[3] = {3e20f, 4e20f, 0};
    EXPECT_FLOAT_EQ(VectorLength3(huge), 5e20f); // no overflow on the way

    // Column-major: a translation by (1, 2, 3) then a scale by 2.
    float a[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    // The product is a x scale, stored back into a. The translation stays (1, 2, 3); with the
    // factors swapped it would become (2, 4, 6).
    MultiplyMatrix4x4f(a, scale);
    const float expected[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(a[i], expected[i]) << i;
    // a x a with both the same array.
    float square[16];
    CopyMatrix4x4f(square, scale);
    // Writing the result straight into the first argument would change the second while it is
    // still being read.
    MultiplyMatrix4x4f(square, square);
    EXPECT_FLOAT_EQ(square[0], 4.0f);
    EXPECT_FLOAT_EQ(square[15], 1.0f);
    float copy[16] = {};
    CopyMatrix4x4f(copy, expected);
    EXPECT_EQ(std::memcmp(copy, expected, sizeof copy), 0);
}

// Global because a Qt message handler is a plain function pointer and cannot carry any state of
// its own.
QStringList gPlayerLogLines;
// Keeps informational messages only. Other types are dropped while this handler is installed, so
// they cannot upset the line count.
void collectPlayerLog(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtInfoMsg)
        gPlayerLogLines += text;
}

TEST(PlayerGeometryHelpersTest, LogFormats)
{
    gPlayerLogLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectPlayerLog);
    const float v[3] = {1, 2, 3};
    LogVector3(QString(), v);
    LogVector3(QStringLiteral("eye"), v);
    double m[16];
    float f[16];
    for (int i = 0; i < 16; ++i) {
        m[i] = i; // column-major: row r, column c holds 4c + r
        f[i] = i * 0.5f;
    }
    LogMatrix4x4(QString(), m);
    LogMatrix4x4WithReturns(QStringLiteral("F"), f);
    // Put back before the assertions: a failed ASSERT returns from the test at once and would
    // leave the collector installed for the tests after it.
    qInstallMessageHandler(previous);
    ASSERT_EQ(gPlayerLogLines.size(), 4);
    // An empty label is replaced by a default, "Vec" here and "Mat" for matrices.
    EXPECT_EQ(gPlayerLogLines[0], QStringLiteral("Vec \t\t1.00\t\t2.00\t\t3.00"));
    EXPECT_EQ(gPlayerLogLines[1], QStringLiteral("eye \t\t1.00\t\t2.00\t\t3.00"));
    // Three lines for a 4x4 matrix: the bottom row, here 3, 7, 11 and 15, is not logged.
    EXPECT_EQ(gPlayerLogLines[2], QStringLiteral("Mat\n0.00\t\t4.00\t\t8.00\t\t12.00\n1.00\t\t5.00\t\t9.00\t\t13.00\n"
                                                 "2.00\t\t6.00\t\t10.00\t\t14.00"));
    // The same layout with carriage returns in place of line feeds. Row 0 takes elements 0, 4, 8
    // and 12, each halved.
    EXPECT_EQ(gPlayerLogLines[3], QStringLiteral("F\r0.00\t\t2.00\t\t4.00\t\t6.00\r0.50\t\t2.50\t\t4.50\t\t6.50\r"
                                                 "1.00\t\t3.00\t\t5.00\t\t7.00"));
}

TEST(PlayerGeometryHelpersTest, HiddenFlagIsNotSupportedAndChangesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Movie.mov"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    EXPECT_EQ(SetFSSpecInvisible({dir.path(), QStringLiteral("Movie.mov")}), -ENOTSUP);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFile::permissions(path), permissions);
    // Hidden files are listed too, so a file renamed with a leading dot or an extra file left
    // behind would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Movie.mov")});
    EXPECT_EQ(SetFSSpecInvisible({dir.path(), QStringLiteral("Missing.mov")}), -ENOENT);
    // The directory itself exists, but an empty name still has to count as no file.
    EXPECT_EQ(SetFSSpecInvisible({dir.path(), QString()}), -ENOENT);
}

// Projection uses the current context's matrices: a real GL context of
// the software renderer, a perspective camera moved back.
TEST(PlayerGeometryHelpersTest, ProjectThenUnprojectGivesThePointBack)
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    ASSERT_TRUE(context.create());
    ASSERT_TRUE(context.makeCurrent(&surface));
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // At distance 10 the view reaches 10 to each side and 7.5 up and down, so the points below
    // fall inside the window. The point (-3, 2.5, 0) moves to (-2.5, 2.25, -10) and lands at
    // window position (240, 312).
    glFrustum(-1, 1, -0.75, 0.75, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.5f, -0.25f, -10.0f);

    for (const auto& p : {std::array<float, 3>{0, 0, 0}, std::array<float, 3>{1.5f, -2.0f, 0},
                          std::array<float, 3>{-3, 2.5f, 0}}) {
        // Starts at -1, which fails the range checks if nothing is written.
        float window[3] = {-1, -1, -1};
        ProjectPointWithMatrices(p.data(), window);
        EXPECT_GT(window[0], 0.0f);
        EXPECT_LT(window[0], 640.0f);
        EXPECT_GT(window[2], 0.0f);
        EXPECT_LT(window[2], 1.0f);
        float back[3] = {9, 9, 9};
        ASSERT_TRUE(UnprojectWindowPoint(window, back));
        EXPECT_NEAR(back[0], p[0], 1e-3);
        EXPECT_NEAR(back[1], p[1], 1e-3);
        // The test points lie in the plane z = 0, and z has to come back as exactly 0, while x and
        // y may differ by rounding. The round trip is checked for that plane only.
        EXPECT_EQ(back[2], 0.0f);
    }

    // A singular projection: no answer, and out is left alone.
    glMatrixMode(GL_PROJECTION);
    // An all-zero matrix has no inverse. This step comes last because it overwrites the frustum
    // that the points above depend on.
    const GLfloat zero[16] = {};
    glLoadMatrixf(zero);
    const float window[3] = {320, 240, 0.5f};
    float out[3] = {7, 8, 9};
    EXPECT_FALSE(UnprojectWindowPoint(window, out));
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(out[1], 8.0f);
    EXPECT_EQ(out[2], 9.0f);
    context.doneCurrent();
}

} // namespace
