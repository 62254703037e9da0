// The OBJ mesh object: the text parser over a table of small files, the
// stored "vboArray" written and read back byte for byte, stored data from
// elsewhere refused or mended, the geometry the display list records, and
// a cube drawn in an offscreen GL context.
#include "tests/Objects/CastTestSupport.h"
#include "tests/Objects/MeshBytes.h"

#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Objects/GVGLObj.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

using namespace casttest;

namespace {

using Status = GVGLObj::ParseStatus;

// A cube of side `side` centred on the origin, one quad a side, optional
// "vn" lines (one per point when normals == 8).
std::string cubeObjText(double side, int normals = 0)
{
    const double h = side / 2;
    std::string s = "# cube\no cube\n";
    // The bits of i choose the signs of x, y and z, so i = 0 is (-h, -h, -h) and i = 3 is (h, h,
    // -h). In the file these are points 1 and 4, as entries count from 1.
    for (int i = 0; i < 8; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "v %g %g %g\n", (i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h);
        s += line;
    }
    for (int i = 0; i < normals; ++i)
        s += "vn 0 0 1\n";
    // Each quad is wound counter-clockwise seen from outside, which the test of computed normals
    // relies on: 1 3 4 2 is the side at z = -h and faces -z. Six quads fan into 12 triangles,
    // which are 36 indexes.
    s += "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
    return s;
}

// Fails the running test when the status differs, but still returns the mesh, so callers can check
// what a refused text left in it.
GVGLObj::Mesh Parse(const std::string& text, Status expected = Status::Built)
{
    GVGLObj::Mesh mesh;
    EXPECT_EQ(GVGLObj::ParseObjText(text, mesh), expected) << text;
    return mesh;
}

// Joins the four arrays, all of 4-byte elements, in a fixed order. Comparing the results compares
// bit patterns, so 0 and -0 differ here although they are equal as floats.
QByteArray Bytes(const GVGLObj::Mesh& m)
{
    QByteArray out;
    const auto add = [&out](const void* p, size_t n) { out.append(static_cast<const char*>(p), static_cast<qsizetype>(n)); };
    add(m.vertices.data(), m.vertices.size() * 4);
    add(m.normals.data(), m.normals.size() * 4);
    add(m.texCoords.data(), m.texCoords.size() * 4);
    add(m.indexes.data(), m.indexes.size() * 4);
    return out;
}

// Points 1 to 4 run counter-clockwise around a square of side 2 at z = 0. Points that a case adds
// after it start at 5.
const std::string kSquare = "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\n";

} // namespace

// The first triangle takes the first three entries; each further entry p adds (p, first,
// previous). The pentagon 1 2 3 4 5 so gives (0 1 2), (3 0 2) and (4 0 3), as entries count from 1
// in the file and from 0 in the mesh.
TEST(GVGLObjParse, PolygonsFanAndEntriesNamePointsAsTheFileWrites)
{
    const struct {
        const char* name;
        std::string text;
        // Only the whole number before a slash or a decimal point names the point, and its sign is
        // ignored: -3.2 is point 3, index 2. An entry that names no existing point costs its
        // triangle, while the other polygons stay.
        std::vector<uint32_t> indexes;
    } cases[] = {
        {"triangle", kSquare + "f 1 2 3\n", {0, 1, 2}},
        {"quad with v/vt/vn entries", kSquare + "vt 0 0\nvn 0 0 1\nf 1/1/1 2/2/2 3/3/3 4/4/4\n", {0, 1, 2, 3, 0, 2}},
        {"v//vn entries", kSquare + "f 1//1 2//1 3//1\n", {0, 1, 2}},
        {"pentagon", kSquare + "v 1 3 0\nf 1 2 3 4 5\n", {0, 1, 2, 3, 0, 2, 4, 0, 3}},
        {"negative entries read as their size", kSquare + "f -1 -2 -3\n", {0, 1, 2}},
        {"signs and fractions", kSquare + "f +1 2.9 -3.2\n", {0, 1, 2}},
        {"point 99 of 4 drops its triangle", kSquare + "f 1 2 3\nf 1 99 3\n", {0, 1, 2}},
        {"entry 0 names no point", kSquare + "f 0 1 2\nf 2 3 4\n", {1, 2, 3}},
        {"entry beyond 32 bits", kSquare + "f 1 2 99999999999\nf 2 3 4\n", {1, 2, 3}},
        {"nine-digit entry", kSquare + "f 1 2 300000000\nf 2 3 4\n", {1, 2, 3}},
        {"leading zeros", kSquare + "f 001 002/7 0003//1\n", {0, 1, 2}},
        {"entry with an exponent", kSquare + "f 1 2 3e0\n", {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GVGLObj::Mesh m = Parse(c.text);
        EXPECT_EQ(m.indexes, c.indexes);
    }
}

TEST(GVGLObjParse, EachLineStepAnswersWhereItsDataEndedOrMinusOne)
{
    // The text after the keyword; every line ends with a carriage return.
    struct Case {
        const char* step;
        std::string text;
        // The position just after what the step read: 5 for "1 2 3 4", since a point ends with its
        // third number. Polygons and groups run on to the carriage return, trailing spaces
        // included.
        long long end;                // -1: malformed
        std::vector<double> numbers;  // what was written at the entry
    };
    const auto run = [](const Case& c, std::vector<double>& out) -> long long {
        const std::string_view t(c.text);
        const std::string step(c.step);
        if (step == "v") {
            // Entry 1 of a list of points begins at number 3, so the three fillers are skipped
            // when the result is copied out.
            std::vector<double> v(3, -7.0);
            const long long end = GVGLObj::ParseVertex(t, 0, v, 1);
            out.assign(v.begin() + std::min<size_t>(3, v.size()), v.end());
            return end;
        }
        if (step == "vn") {
            std::vector<float> v;
            const long long end = GVGLObj::ParseVertex(t, 0, v, 0);
            out.assign(v.begin(), v.end());
            return end;
        }
        if (step == "vt") {
            std::vector<double> v;
            const long long end = GVGLObj::ParseTexCoo(t, 0, v, 0);
            out = v;
            return end;
        }
        if (step == "f") {
            std::vector<uint32_t> v{9};
            const long long end = GVGLObj::ParseFacets(t, 0, v, 1);
            // kNoPoint becomes -1 so that a polygon fits the same list of doubles as the other
            // steps. The record keeps its length: "1 0 3" is still a polygon of three, and this
            // step does not drop it.
            for (size_t i = 1; i < v.size(); ++i)
                out.push_back(v[i] == GVGLObj::kNoPoint ? -1.0 : double(v[i]));
            return end;
        }
        std::vector<std::string_view> names;
        const long long end = GVGLObj::ParseGroups(t, 0, names, 0);
        for (std::string_view n : names)
            out.push_back(double(n.size()));
        return end;
    };
    // 1e39 is a finite double but larger than the largest float, about 3.4e38, so that point is
    // malformed even though the list here holds doubles.
    const std::vector<Case> cases{
        {"v", " 1 2.5 -3\r", 9, {1, 2.5, -3}},
        {"v", "1 2 3 4\r", 5, {1, 2, 3}},
        {"v", " 1 2\r", -1, {}},
        {"v", " 1 2", -1, {}},
        {"v", "1 2 1e39\r", -1, {}},
        {"vn", "0 0 1\r", 5, {0, 0, 1}},
        {"vt", "0.5 0.25\r", 8, {0.5, 0.25}},
        {"vt", "0.5\r", -1, {}},
        // Polygon records {n, p1 .. pn}: "7/2/5" names point 7, signs go.
        {"f", "1/1/1 2/2/2 3/3/3 4/4/4\r", 23, {4, 0, 1, 2, 3}},
        {"f", " -1 -2 -3  \r", 11, {3, 0, 1, 2}},
        {"f", "1 0 3\r", 5, {3, 0, -1, 2}},
        {"f", "1 2\r", -1, {}},
        {"f", "   \r", -1, {}},
        // A group's name without its trailing spaces (its length here).
        {"g", " body part  \r", 12, {9}},
        {"g", "   \r", -1, {}},
    };
    for (const Case& c : cases) {
        std::vector<double> out;
        EXPECT_EQ(run(c, out), c.end) << c.step << " \"" << c.text << '"';
        if (c.end >= 0) {
            EXPECT_EQ(out, c.numbers) << c.step << " \"" << c.text << '"';
        }
    }
}

TEST(GVGLObjParse, TrianglesCentringAndNormalsAreStepsOfTheirOwn)
{
    // Two polygon records: a quad fans into (0 1 2) and (3 0 2), a
    // triangle stays; a third record is not asked for.
    const std::vector<uint32_t> polygons{4, 0, 1, 2, 3, 3, 4, 5, 6, 3, 7, 8, 9};
    std::vector<uint32_t> triangles{42};
    // The answer counts the triangles made from the records asked for, 2 from the quad and 1 from
    // the triangle. They are appended, so the 42 already in the list stays.
    EXPECT_EQ(GVGLObj::MakeAllTriangles(polygons, triangles, 2), 3u);
    EXPECT_EQ(triangles, (std::vector<uint32_t>{42, 0, 1, 2, 3, 0, 2, 4, 5, 6}));

    struct Box {
        double side;
        float half;
    };
    // The half size is side / 2, except that a small model is enlarged 100 times: side 1 gives 0.5
    // * 100 = 50, while side 2 stays at 1.
    for (const Box& box : {Box{2.0, 1.0f}, Box{1.0, 50.0f}, Box{10.0, 5.0f}}) {
        const double s = box.side;
        // Five points are given and four asked for. With side 2, counting (7, 7, 7) as well would
        // stretch the box to 7 and move its centre.
        const std::vector<double> points{0, 0, 0, s, 0, 0, s, s, 0, 0, s, s, 7, 7, 7};
        GVGLObj::Mesh mesh;
        GVGLObj::CenterTheObject(points, 4, mesh);
        // The points come out the same for all three sides because each axis is divided by its
        // half size; the real size lives only in the three half sizes.
        EXPECT_EQ(mesh.vertices, (std::vector<float>{-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, 1})) << s;
        EXPECT_FLOAT_EQ(mesh.sizeW2, box.half) << s;
        EXPECT_FLOAT_EQ(mesh.sizeH2, box.half) << s;
        EXPECT_FLOAT_EQ(mesh.sizeD2, box.half) << s;
    }

    // A square of two counter-clockwise triangles faces +z; the fifth
    // point is in no triangle and keeps a zero normal.
    const std::vector<float> square{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 5, 5, 5};
    const std::vector<uint32_t> faces{0, 1, 2, 0, 2, 3, 4, 1, 0};
    std::vector<float> normals;
    // Two of the three triangles are asked for. The third, (4 1 0), is the only one with point 4,
    // so that point's normal stays zero. Points 0 and 2 are in both triangles and still end at
    // length 1.
    GVGLObj::SetNormals(normals, square, 5, faces, 2);
    EXPECT_EQ(normals, (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0}));
}

// Line ends, tabs, a missing last line end and a backslash that continues a line must make no
// difference to the numbers read. The comparison is of bytes, so the arithmetic has to be
// identical too.
TEST(GVGLObjParse, LineEndsTabsAndContinuationsGiveTheSameBytes)
{
    const std::string plain = kSquare + "g top\nf 1 2 3 4\n";
    const std::string variants[] = {
        "v 0 0 0\r\nv 2 0 0\r\nv 2 2 0\r\nv 0 2 0\r\ng top\r\nf 1 2 3 4\r\n",
        "v\t0\t0 0\nv 2 0\t\t0\nv 2 2 0\nv 0 2 0\ng\ttop\t\nf 1 2 3 4",
        "v 0 0 0\rv 2 0 0\rv 2 2 0\rv 0 2 0\rg top\rf 1 2 \\\n3 4\r",
        "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\ng top\nf 1 \\\r\n2 3 4\n",
    };
    const QByteArray expected = Bytes(Parse(plain));
    ASSERT_FALSE(expected.isEmpty());
    for (const std::string& v : variants)
        EXPECT_EQ(Bytes(Parse(v)), expected) << v;
}

// Malformed is a line whose own data is incomplete or out of range. TooFewPoints is a text whose
// lines can be read but that has fewer than three points or no polygon. NotAscii is a high byte
// among the numbers.
TEST(GVGLObjParse, BrokenTextsBuildNothing)
{
    const struct {
        const char* name;
        // The last case gives its length, 10, because the text contains a zero byte at which a
        // plain literal would end.
        std::string text;
        Status status;
    } cases[] = {
        {"point with two numbers", "v 1 2\n" + kSquare + "f 1 2 3\n", Status::Malformed},
        {"point with no numbers", kSquare + "v   \nf 1 2 3\n", Status::Malformed},
        {"polygon of two", kSquare + "f 1 2\n", Status::Malformed},
        {"texture with one number", kSquare + "vt 1\nf 1 2 3\n", Status::Malformed},
        {"normal with two numbers", kSquare + "vn 0 1\nf 1 2 3\n", Status::Malformed},
        {"nameless group", kSquare + "g   \nf 1 2 3\n", Status::Malformed},
        {"point not a number", kSquare + "v 1 nan 3\nf 1 2 3\n", Status::Malformed},
        {"point beyond a double", kSquare + "v 1 1e999 3\nf 1 2 3\n", Status::Malformed},
        {"point beyond a float", kSquare + "v 1 -1e300 3\nf 1 2 3\n", Status::Malformed},
        {"infinite normal", kSquare + "vn inf 0 0\nf 1 2 3\n", Status::Malformed},
        {"two points", "v 0 0 0\nv 1 1 1\nf 1 2 1\n", Status::TooFewPoints},
        {"no polygon", kSquare, Status::TooFewPoints},
        {"empty", "", Status::TooFewPoints},
        {"last line of two bytes ends the text", kSquare + "f", Status::TooFewPoints},
        {"not ASCII in a polygon", kSquare + "f 1 2 3\xc2\xa0\n", Status::NotAscii},
        {"not ASCII in a point", "v 0 0 \xe9\n" + kSquare + "f 1 2 3\n", Status::NotAscii},
        {"NUL and binary", std::string("v 0 0 0\0\x01\x02", 10), Status::TooFewPoints},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GVGLObj::Mesh m = Parse(c.text, c.status);
        // A refusal leaves the mesh without points or triangles, even when good lines came before
        // the one that was refused.
        EXPECT_TRUE(m.vertices.empty());
        EXPECT_TRUE(m.indexes.empty());
    }
}

// A text with no tab, backslash or carriage return is read in place; any
// of them makes a normalised copy first. Both readings must agree, on
// every number form and every refusal.
TEST(GVGLObjParse, TheTextReadInPlaceAndItsNormalisedCopyGiveTheSameResult)
{
    const std::string texts[] = {
        kSquare + "f 1 2 3 4\n",
        kSquare + "f +1 2.9 -3.2\nf 001 002/7 0003//1\nf 1 2 3e0\n",
        kSquare + "f 1 2 99999999999\nf 2 3 4\nf 0 1 2\n",
        "v +1 -2.5e1 .5\nv 1e-3 2x 0x10\nv -0 +.25 7.\nv 3 3 3 9\nf 1 2 3 4\n",
        "v 1e-45 1e38 -1e38\nv 0 0 0\nv 1 1 1\nf 1 2 3\n",
        kSquare + "vn 0 0 1\nvn 0 1 0\nvn 1 0 0\nvn 0 0 -1\nvt 0 1\ng  top  \nf 4 3 2 1\n",
        kSquare + "f 1 2 3",
        kSquare + "f\n",
        kSquare + "v 1 2\nf 1 2 3\n",
        kSquare + "v 1 1e999 3\nf 1 2 3\n",
        kSquare + "v 1 -1e300 3\nf 1 2 3\n",
        kSquare + "g   \nf 1 2 3\n",
        kSquare + "vt 1\nf 1 2 3\n",
        "v 0 0 0\nv 1 1 1\nf 1 2 1\n",
        "x\n\n\nv 0 0 0\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Every line feed becomes a carriage return and a line feed, which forces the normalised
        // copy without changing what the lines say.
        std::string crlf;
        for (char c : text)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        GVGLObj::Mesh inPlace, copied;
        const Status a = GVGLObj::ParseObjText(text, inPlace);
        const Status b = GVGLObj::ParseObjText(crlf, copied);
        EXPECT_EQ(a, b);
        EXPECT_EQ(Bytes(inPlace), Bytes(copied));
        // A dropped triangle leaves no trace in the mesh bytes, so the count is compared on its
        // own, as are the groups and the size.
        EXPECT_EQ(inPlace.droppedTriangles, copied.droppedTriangles);
        EXPECT_EQ(inPlace.groups, copied.groups);
        EXPECT_EQ(inPlace.sizeW2, copied.sizeW2);
    }
}

// The bytes are looked at eight at a time: a byte above 127, or a tab
// standing for a space, is seen wherever it falls in a word and in the
// bytes after the last whole word. In a line whose numbers are read it
// refuses the text; in a comment it changes nothing.
TEST(GVGLObjParse, AByteAbove127OrATabIsSeenAtEveryPlaceInTheText)
{
    const std::string comment = "# a comment\n";
    const std::string text = kSquare + comment + "f 1 2 3 4\n";
    const QByteArray expected = Bytes(Parse(text));
    ASSERT_FALSE(expected.isEmpty());
    const size_t commentAt = kSquare.size();
    for (size_t i = 0; i < text.size(); ++i) {
        SCOPED_TRACE(i);
        // A line's first two bytes make it a point or a polygon, and the
        // comment's line end keeps the polygon a line of its own.
        const bool lineStart = i <= 1 || text[i - 1] == '\n' || text[i - 2] == '\n';
        const bool inComment = i >= commentAt && i + 1 < commentAt + comment.size();
        // A changed keyword would turn the line into one that is not read at all, and the outcome
        // would not be the refusal expected below.
        if (lineStart && !inComment)
            continue;
        if (i + 1 == commentAt + comment.size())
            continue;
        std::string high = text;
        high[i] = '\xe9';
        GVGLObj::Mesh m;
        if (inComment) {
            EXPECT_EQ(GVGLObj::ParseObjText(high, m), Status::Built);
            EXPECT_EQ(Bytes(m), expected);
            EXPECT_EQ(GVGLObj::LineNotAscii(high), 0u);
        } else {
            EXPECT_EQ(GVGLObj::ParseObjText(high, m), Status::NotAscii);
            EXPECT_GT(GVGLObj::LineNotAscii(high), 0u);
        }
        // The swap is also made inside the comment, where it has to change nothing either. Parse
        // expects Built, so a refusal would show as well.
        if (text[i] == ' ') {
            std::string tabbed = text;
            tabbed[i] = '\t';
            EXPECT_EQ(Bytes(Parse(tabbed)), expected);
        }
    }
}

// Files from other tools carry their own encodings in what the import
// does not read: a material name in Latin-1, a comment in UTF-8, a group
// named in either. They read as the same file in ASCII does; a byte above
// 127 among the numbers refuses the file, named by its line whatever the
// line ends.
TEST(GVGLObjParse, BytesAbove127InCommentsAndNamesAreNoObstacle)
{
    // The bare "g" is accepted, unlike a "g" followed by nothing but spaces, which is malformed.
    const std::string plain = "# exported\nmtllib chair.mtl\ng\n" + kSquare + "g chair\nusemtl red\ns 1\nf 1 2 3 4\n";
    const QByteArray expected = Bytes(Parse(plain));
    ASSERT_FALSE(expected.isEmpty());
    const struct {
        const char* name;
        std::string text;
    } readable[] = {
        {"Latin-1 material", "# exported\nmtllib chair.mtl\ng\n" + kSquare + "g chair\nusemtl Mat\xe9riel\ns 1\nf 1 2 3 4\n"},
        {"UTF-8 comment", "# export\xc3\xa9 \xe2\x80\x94 caf\xc3\xa9\nmtllib chair.mtl\ng\n" + kSquare
                              + "g chair\nusemtl red\ns 1\nf 1 2 3 4\n"},
        {"named group", "# exported\nmtllib chair.mtl\ng\n" + kSquare + "g ch\xc3\xa4ir\nusemtl red\ns 1\nf 1 2 3 4\n"},
        {"byte order mark", "\xef\xbb\xbf# exported\nmtllib chair.mtl\ng\n" + kSquare
                                + "g chair\nusemtl red\ns 1\nf 1 2 3 4\n"},
    };
    for (const auto& c : readable) {
        SCOPED_TRACE(c.name);
        // The same text is tried with all three line ends, because the two ways of reading, in
        // place and through a normalised copy, must both pass over these bytes.
        for (const char* end : {"\n", "\r\n", "\r"}) {
            std::string text;
            for (char ch : c.text)
                text += ch == '\n' ? std::string(end) : std::string(1, ch);
            EXPECT_EQ(Bytes(Parse(text)), expected);
            EXPECT_EQ(GVGLObj::LineNotAscii(text), 0u);
        }
    }
    const std::string refused = "# caf\xc3\xa9\n" + kSquare + "vt 0 \xbd\nf 1 2 3\n";
    for (const char* end : {"\n", "\r\n", "\r"}) {
        std::string text;
        for (char ch : refused)
            text += ch == '\n' ? std::string(end) : std::string(1, ch);
        Parse(text, Status::NotAscii);
        // A carriage return with its line feed has to count as one line end; counted as two, the
        // answer would be 11.
        EXPECT_EQ(GVGLObj::LineNotAscii(text), 6u) << end;
    }
    EXPECT_EQ(GVGLObj::LineNotAscii(kSquare + "f 1 2 3\n"), 0u);
    // In a continued line, the line that holds the byte.
    EXPECT_EQ(GVGLObj::LineNotAscii(kSquare + "f 1 2 \\\n3 \xb2\n"), 6u);
    EXPECT_EQ(GVGLObj::LineNotAscii(kSquare + "f 1 2 \\\r\n3 \xb2\r\n"), 6u);
}

TEST(GVGLObjParse, PointsAreCentredNormalisedAndSizedFromTheirBox)
{
    const struct {
        const char* name;
        std::string text;
        std::array<float, 3> halfSizes;
    } cases[] = {
        {"2-unit cube", cubeObjText(2.0), {1, 1, 1}},
        {"1-unit cube is shown 100 times larger", cubeObjText(1.0), {50, 50, 50}},
        {"40-unit cube", cubeObjText(40.0), {20, 20, 20}},
        // A flat model is divided by 1 across its flat axis, and that axis
        // does not make the model 100 times larger.
        {"flat square", "v 0 0 5\nv 100 0 5\nv 100 60 5\nv 0 60 5\nf 1 2 3 4\n", {50, 30, 1}},
        {"far from the origin", "v 3000000 0 0\nv 3000002 2 0\nv 3000000 2 2\nf 1 2 3\n", {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GVGLObj::Mesh m = Parse(c.text);
        EXPECT_FLOAT_EQ(m.sizeW2, c.halfSizes[0]);
        EXPECT_FLOAT_EQ(m.sizeH2, c.halfSizes[1]);
        EXPECT_FLOAT_EQ(m.sizeD2, c.halfSizes[2]);
        for (int k = 0; k < 3; ++k) {
            float lo = 9, hi = -9;
            for (size_t p = 0; p < m.vertices.size() / 3; ++p) {
                lo = std::min(lo, m.vertices[3 * p + k]);
                hi = std::max(hi, m.vertices[3 * p + k]);
            }
            // On the flat axis each point lies at the centre, so (5 - 5) / 1 = 0 and the range is
            // a single value rather than -1 to 1.
            if (c.halfSizes[k] == 1.0f && std::string(c.name) == "flat square") {
                EXPECT_EQ(lo, 0.0f);
                EXPECT_EQ(hi, 0.0f);
            } else {
                EXPECT_FLOAT_EQ(lo, -1.0f) << k;
                EXPECT_FLOAT_EQ(hi, 1.0f) << k;
            }
        }
        // A flat axis or a triangle without area could bring in a division by zero, and the result
        // would show up here.
        for (float n : m.normals)
            EXPECT_TRUE(std::isfinite(n));
    }
}

TEST(GVGLObjParse, FileNormalsAreUsedOnlyWhenThereIsOneForEveryPoint)
{
    const GVGLObj::Mesh withEight = Parse(cubeObjText(2.0, 8));
    ASSERT_EQ(withEight.normals.size(), 24u);
    for (size_t p = 0; p < 8; ++p) {
        EXPECT_EQ(withEight.normals[3 * p], 0.0f);
        EXPECT_EQ(withEight.normals[3 * p + 2], 1.0f);
    }
    // Six are not enough: computed unit normals pointing out of the cube.
    const GVGLObj::Mesh withSix = Parse(cubeObjText(2.0, 6));
    ASSERT_EQ(withSix.normals.size(), 24u);
    for (size_t p = 0; p < 8; ++p) {
        const float* v = &withSix.vertices[3 * p];
        const float* n = &withSix.normals[3 * p];
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5) << p;
        // Positions are -1 or 1, so the product is positive only where the normal points outward
        // on that axis. A corner can be in one triangle of one side and two of another, as in (1,
        // 2, 2) / 3, so the components differ but stay above 0.2.
        for (int k = 0; k < 3; ++k)
            EXPECT_GT(n[k] * v[k], 0.2f) << p << " " << k;
    }
    // A triangle whose corners coincide adds nothing; the zero normal stays zero.
    const GVGLObj::Mesh degenerate = Parse("v 0 0 0\nv 1 1 1\nv 2 2 2\nv 5 5 5\nf 1 1 1\nf 4 4 4\n");
    for (float n : degenerate.normals)
        EXPECT_EQ(n, 0.0f);
}

TEST(GVGLObjParse, TextureCoordinatesArePlanarWhateverTheVtLinesSay)
{
    // There is one "vt" line for each point, the condition under which file normals would be used,
    // and still the coordinates come from the positions.
    const GVGLObj::Mesh m = Parse(kSquare + "vt 0.7 0.7\nvt 0.1 0.9\nvt 0.3 0.3\nvt 0.5 0.5\nf 1/1 2/2 3/3 4/4\n");
    ASSERT_EQ(m.texCoords.size(), 8u);
    // Point (2, 0) normalises to (1, -1): coordinates (1, 0).
    EXPECT_FLOAT_EQ(m.vertices[3], 1.0f);
    EXPECT_FLOAT_EQ(m.vertices[4], -1.0f);
    // Each coordinate is (position + 1) / 2, taken from x and y: x = 1 gives 1 here and, on the
    // next line, y = -1 gives 0.
    EXPECT_FLOAT_EQ(m.texCoords[2], 1.0f);
    EXPECT_FLOAT_EQ(m.texCoords[3], 0.0f);
    EXPECT_FLOAT_EQ(m.texCoords[0], 0.0f);
    EXPECT_FLOAT_EQ(m.texCoords[5], 1.0f);
}

namespace {

// Most tests make their object straight from a dictionary, with no sprite, so that storage can be
// checked without a stage. The drawing test builds a tree, where the class is given by name.
class GVGLObjObject : public CastFixture {
protected:
    void SetUp() override
    {
        CastFixture::SetUp();
        RegisterObjectCastClasses();
    }

    static std::unique_ptr<GVGLObj> Make(Dict dict)
    {
        auto obj = std::make_unique<GVGLObj>();
        if (!obj->initWithSprite(nullptr, dict))
            return nullptr;
        return obj;
    }
    static std::unique_ptr<GVGLObj> FromText(const std::string& text)
    {
        return Make(Dict{{"objData", Value(QByteArray::fromStdString(text))}});
    }
    static Dict Record(const std::unique_ptr<GVGLObj>& obj)
    {
        // An object without a mesh writes no "vboArray"; that reads as an empty array here and
        // gives an empty record.
        const Array vbo = obj->GetCastDict()[QStringLiteral("vboArray")].toArray();
        return vbo.empty() ? Dict() : vbo[0].toDict();
    }
};

using meshtest::FloatBytes;
using meshtest::IndexBytes;

} // namespace

TEST_F(GVGLObjObject, StoredMeshIsLittleEndianAndReadsBackByteForByte)
{
    const auto first = FromText(cubeObjText(2.0));
    ASSERT_NE(first, nullptr);
    const Dict written = first->GetCastDict();
    EXPECT_EQ(written.at(QStringLiteral("className")).stringValue(), QStringLiteral("GVGLObj"));
    const Dict r = Record(first);
    EXPECT_EQ(r.at(QStringLiteral("mTotVertex")).intValue(), 8);
    EXPECT_EQ(r.at(QStringLiteral("mTotIndex")).intValue(), 36);
    EXPECT_EQ(r.at(QStringLiteral("mTotNormals")).intValue(), 8);
    EXPECT_EQ(r.at(QStringLiteral("mTotTexCoord")).intValue(), 8);
    // The first point, (-1, -1, -1), in little-endian floats; the first
    // triangle 0 2 3.
    EXPECT_EQ(r.at(QStringLiteral("vertexData")).toData().left(12), FloatBytes({-1, -1, -1}));
    // The file's first side, 1 3 4 2, has 0 2 3 as its first triangle once entries count from 0.
    // Twelve bytes are three 4-byte indexes.
    EXPECT_EQ(r.at(QStringLiteral("indexData")).toData().left(12), IndexBytes({0, 2, 3}));

    // Documents and undo rebuild from "vboArray" alone, the text gone.
    Dict again = written;
    // If the text stayed in, equal results could also come from parsing it again.
    again.erase(QStringLiteral("objData"));
    const auto second = Make(again);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetCastDict().at(QStringLiteral("vboArray")), written.at(QStringLiteral("vboArray")));

    const Dict undo = first->GetUndoCastDictWithKeys({QStringLiteral("mVBOs")});
    EXPECT_EQ(undo.at(QStringLiteral("vboArray")), written.at(QStringLiteral("vboArray")));
    // The mesh is put in only when its key, mVBOs, is among those asked for, so other undo steps
    // do not carry the arrays along.
    EXPECT_EQ(first->GetUndoCastDictWithKeys({}).count(QStringLiteral("vboArray")), 0u);
}

TEST_F(GVGLObjObject, CreationNeedsTextOrStoredPointsAndBrokenTextGivesAnEmptyObject)
{
    EXPECT_EQ(Make(Dict{}), nullptr);
    EXPECT_EQ(Make(Dict{{"vboArray", Value(Array{})}}), nullptr);
    const auto fromString = Make(Dict{{"g3DString", Value(QString::fromStdString(cubeObjText(2.0)))}});
    ASSERT_NE(fromString, nullptr);
    EXPECT_EQ(Record(fromString).at(QStringLiteral("mTotIndex")).intValue(), 36);

    const auto broken = FromText(kSquare + "f 1 2\n");
    // Text that cannot be read still makes an object, unlike a dictionary with no text at all. It
    // keeps the status, writes no mesh and draws nothing.
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->LastParseStatus(), Status::Malformed);
    EXPECT_EQ(broken->GetCastDict().count(QStringLiteral("vboArray")), 0u);
    RecordingGeometrySink sink;
    broken->BuildFace(0, sink);
    EXPECT_EQ(sink.vertexCount(), 0);
}

TEST_F(GVGLObjObject, HostileStoredDataIsRefusedOrMended)
{
    const QByteArray points = FloatBytes({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});
    const QByteArray nanPoint = FloatBytes({-1, -1, 0, std::numeric_limits<float>::quiet_NaN(), -1, 0, 1, 1, 0});
    const struct {
        const char* name;
        // A count smaller than the data is obeyed: with 3 points, the triangle 0 2 3 names a
        // missing point and goes, leaving 3 indexes. A count larger than the data refuses the
        // record, since the values would have to come from beyond its end.
        Dict record;
        bool made;
        // Indexes are mended one triangle at a time: 0 9 3 is dropped whole, and a list of four is
        // cut to its first three.
        int indexes; // kept triangle indexes when made
    } cases[] = {
        {"whole", {{"vertexData", points}, {"indexData", IndexBytes({0, 1, 2, 0, 2, 3})}}, true, 6},
        {"count below the data", {{"vertexData", points}, {"mTotVertex", 3}, {"indexData", IndexBytes({0, 1, 2, 0, 2, 3})}}, true, 3},
        {"index beyond the points", {{"vertexData", points}, {"indexData", IndexBytes({0, 1, 2, 0, 9, 3})}}, true, 3},
        {"index list not whole triangles", {{"vertexData", points}, {"indexData", IndexBytes({0, 1, 2, 0})}}, true, 3},
        {"odd-length points", {{"vertexData", points.left(13)}}, false, 0},
        {"count beyond the data", {{"vertexData", points}, {"mTotVertex", 5}}, false, 0},
        {"huge count", {{"vertexData", points}, {"mTotVertex", 4294967295.0}}, false, 0},
        {"negative count", {{"vertexData", points}, {"mTotVertex", -1}}, false, 0},
        {"not a number", {{"vertexData", nanPoint}}, false, 0},
        {"points not data", {{"vertexData", Value(QStringLiteral("abc"))}}, false, 0},
        {"count without data", {{"mTotVertex", 4}}, false, 0},
        {"odd-length indexes", {{"vertexData", points}, {"indexData", QByteArray(7, '\0')}}, false, 0},
        {"index count beyond the data", {{"vertexData", points}, {"indexData", IndexBytes({0, 1, 2})}, {"mTotIndex", 6}}, false, 0},
        {"odd-length normals", {{"vertexData", points}, {"normalData", QByteArray(5, '\0')}}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto obj = Make(Dict{{"vboArray", Value(Array{Value(c.record)})}});
        ASSERT_EQ(obj != nullptr, c.made);
        if (!obj)
            continue;
        const Dict r = Record(obj);
        EXPECT_EQ(r.at(QStringLiteral("mTotIndex")).intValue(), c.indexes);
        // Whatever was stored, every per-point array has one entry a point.
        const int n = r.at(QStringLiteral("mTotVertex")).intValue();
        // A normal is three floats, 12 bytes, and a texture coordinate two, 8 bytes. The accepted
        // records stored neither, so both arrays were made on reading.
        EXPECT_EQ(r.at(QStringLiteral("normalData")).toData().size(), 12 * n);
        EXPECT_EQ(r.at(QStringLiteral("texCoordData")).toData().size(), 8 * n);
    }
}

TEST_F(GVGLObjObject, TheListRecordsEveryTriangleWithItsNormalsAndMappedCoordinates)
{
    const auto obj = FromText(cubeObjText(2.0, 8));
    ASSERT_NE(obj, nullptr);
    RecordingGeometrySink sink;
    obj->BuildFace(0, sink);
    ASSERT_EQ(sink.primitives().size(), 1u);
    EXPECT_EQ(sink.primitives()[0].mode, static_cast<unsigned>(GL_TRIANGLES));
    EXPECT_EQ(sink.misuseCount(), 0);
    const auto vertices = sink.allVertices();
    ASSERT_EQ(vertices.size(), 36u);
    for (const auto& v : vertices) {
        for (float c : v.position)
            EXPECT_EQ(std::fabs(c), 1.0f);
        EXPECT_EQ(v.normal[2], 1.0f);
        // No texture is mapped: no coordinates.
        EXPECT_TRUE(v.texCoords.empty());
    }
    // Face 0 carries the whole mesh; asking for face 1 records nothing.
    RecordingGeometrySink other;
    obj->BuildFace(1, other);
    EXPECT_EQ(other.vertexCount(), 0);
}

TEST_F(GVGLObjObject, ACubeDrawsItsSilhouetteInTheMiddleOfTheStage)
{
    CASTTEST_REQUIRE_GL();
    // Here the object goes the whole way, from the dictionary of a tree item through the display
    // list to pixels.
    Dict castDict{{"objData", Value(QByteArray::fromStdString(cubeObjText(2.0)))}};
    // Half the view wide: the middle is covered, the corners are not.
    buildTree({item(QStringLiteral("GVGLObj"), kCastKindObj, 0, 100,
                    timeDict(baseParams({{6, 1.0}, {7, 1.0}, {8, 1.0}})), nullptr, castDict)});
    GVGLObj* obj = cast<GVGLObj>({0});
    ASSERT_NE(obj, nullptr);
    EXPECT_GE(obj->ListBuilds(), 1);
    play(1);
    const QImage frame = readFrame();
    // The object has to be bright in the middle and 12 pixels off it. The black pixels near a
    // corner, the top and the right side show that it does not fill the view.
    EXPECT_GT(qRed(frame.pixel(kSize / 2, kSize / 2)), 200);
    EXPECT_GT(qRed(frame.pixel(kSize / 2 - 12, kSize / 2 + 12)), 200);
    EXPECT_EQ(qRed(frame.pixel(2, 2)), 0);
    EXPECT_EQ(qRed(frame.pixel(kSize / 2, 4)), 0);
    EXPECT_EQ(qRed(frame.pixel(kSize - 3, kSize / 2)), 0);
}
