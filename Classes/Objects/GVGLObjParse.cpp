// The OBJ text parser of the OBJ mesh object: the bytes are read in place
// (lines of any length, numbers in the C locale whatever the process
// locale), polygons are fanned into triangles and the points centred and
// normalised.
#include "Classes/Objects/GVGLObj.h"

#include "Classes/Document/ANDocumentBudget.h"
#include "Classes/Objects/ANMeshStore.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr char kLineEnd = '\r';
constexpr uint32_t kBadIndex = std::numeric_limits<uint32_t>::max();

// Tabs become spaces, a backslash joins its line to the next (across an
// LF, a CR or a CR LF), and every line ends with a carriage return (so a
// CR LF elsewhere gives an empty line).
std::string NormalisedText(std::string_view in)
{
    std::string text(in);
    for (size_t i = 0; i < text.size(); ++i) {
        char& c = text[i];
        if (c == '\t') {
            c = ' ';
        } else if (c == '\\') {
            c = ' ';
            if (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r')) {
                text[i + 1] = ' ';
                ++i;
                // A CR LF after the backslash is one line end: the line
                // goes on in files written with CR LF too.
                if (in[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                    text[i + 1] = ' ';
                    ++i;
                }
            }
        } else if (c == '\n') {
            c = kLineEnd;
        }
    }
    return text;
}

// The scans below are made for one line end: '\n' in a text that needed
// no normalising (read in place), '\r' in a normalised copy.
template <char End>
class Lines {
public:
    explicit Lines(std::string_view text) : mText(text), mSize(text.size()) {}

    enum Kind { kEnd, kOther, kPoint, kTexture, kNormal, kPolygon, kGroup };

    // The kind of the next line and where its data starts; skips empty
    // and one-byte lines, and ends at a last line of fewer than three
    // bytes.
    Kind next(size_t& dataStart)
    {
        while (true) {
            if (mPos >= mSize)
                return kEnd;
            const size_t start = mPos;
            const void* found = std::memchr(mText.data() + start, End, mSize - start);
            mPos = found ? static_cast<size_t>(static_cast<const char*>(found) - mText.data()) + 1 : mSize;
            if (mText[start] == End)
                continue;
            if (start + 1 >= mSize)
                return kEnd;
            if (mText[start + 1] == End)
                continue;
            if (start + 2 >= mSize)
                return kEnd;
            const char a = mText[start], b = mText[start + 1], c = mText[start + 2];
            if (a == 'v' && b == ' ') {
                dataStart = start + 2;
                return kPoint;
            }
            if (a == 'v' && b == 't' && c == ' ') {
                dataStart = start + 3;
                return kTexture;
            }
            if (a == 'v' && b == 'n' && c == ' ') {
                dataStart = start + 3;
                return kNormal;
            }
            if (a == 'f' && b == ' ') {
                dataStart = start + 2;
                return kPolygon;
            }
            if (a == 'g' && b == ' ') {
                dataStart = start + 2;
                return kGroup;
            }
            return kOther;
        }
    }

private:
    std::string_view mText;
    size_t mSize;
    size_t mPos = 0;
};

template <char End>
bool AtLineEnd(std::string_view t, size_t i)
{
    return i >= t.size() || t[i] == End;
}

size_t SkipSpaces(std::string_view t, size_t i)
{
    while (i < t.size() && t[i] == ' ')
        ++i;
    return i;
}

// The number at i (a run up to the next space or line end, read from its
// longest numeric prefix, 0 when there is none), i moved past the run.
// False when the run reads as an infinite or undefined number.
template <char End>
bool ReadNumber(std::string_view t, size_t& i, double& out)
{
    const char* const begin = t.data();
    const char* const last = begin + t.size();
    const char* first = begin + i;
    if (first < last && *first == '+')
        ++first;
    out = 0.0;
    // A number never takes in a space or a line end, so reading to the
    // end of the text stops where reading the run alone would.
    const std::from_chars_result r = std::from_chars(first, last, out);
    size_t j = r.ec == std::errc() || r.ec == std::errc::result_out_of_range ? static_cast<size_t>(r.ptr - begin) : i;
    while (j < t.size() && t[j] != ' ' && t[j] != End)
        ++j;
    i = j;
    if (r.ec == std::errc::result_out_of_range)
        return false;
    if (r.ec != std::errc())
        out = 0.0;
    return std::isfinite(out);
}

// A polygon entry whose run starts with at most nine digits followed by
// its end or a '/' ("12", "12/3/4"): the point number, i moved past the
// run, as ReadNumber would read it. False (i unmoved) for any other form,
// which ReadNumber then reads. Models list most of their bytes here.
template <char End>
bool ReadPlainIndex(std::string_view t, size_t& i, uint32_t& out)
{
    size_t j = i;
    uint32_t whole = 0;
    while (j < t.size() && j - i < 9 && t[j] >= '0' && t[j] <= '9')
        whole = whole * 10 + static_cast<uint32_t>(t[j++] - '0');
    if (j == i || (j < t.size() && t[j] != '/' && t[j] != ' ' && t[j] != End))
        return false;
    while (j < t.size() && t[j] != ' ' && t[j] != End)
        ++j;
    i = j;
    out = whole >= 1 ? whole - 1 : kBadIndex;
    return true;
}

// `count` numbers (more are ignored): the position after the last, or
// -1 when the line ends first or a number is not finite.
template <char End>
long long ParseNumbers(std::string_view t, size_t i, int count, double* out)
{
    for (int k = 0; k < count; ++k) {
        i = SkipSpaces(t, i);
        if (AtLineEnd<End>(t, i))
            return -1;
        if (!ReadNumber<End>(t, i, out[k]))
            return -1;
    }
    return static_cast<long long>(i);
}

// What the text holds, in one pass over its bytes a word at a time: a
// byte above 127, and a tab, backslash or carriage return (which ask for
// the normalised copy). A word may be taken for holding one of the three
// when it does not (the copy is then made for nothing); never the other
// way round.
struct TextScan {
    bool ascii = true;
    bool needsNormalising = false;
};

TextScan ScanText(std::string_view bytes)
{
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
    const auto holds = [](uint64_t w, unsigned char c) {
        const uint64_t x = w ^ (kOnes * c);
        return ((x - kOnes) & ~x & kHighs) != 0;
    };
    TextScan scan;
    uint64_t high = 0;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, bytes.data() + i, 8);
        high |= w;
        if (!scan.needsNormalising && (holds(w, '\t') || holds(w, '\\') || holds(w, '\r')))
            scan.needsNormalising = true;
    }
    for (; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        high |= c;
        if (c == '\t' || c == '\\' || c == '\r')
            scan.needsNormalising = true;
    }
    scan.ascii = (high & kHighs) == 0;
    return scan;
}

// A Malformed answer leaves in stoppedAt a byte of the line it stopped at.
template <char End>
GVGLObj::ParseStatus ParseLines(std::string_view text, GVGLObj::Mesh& mesh, size_t& stoppedAt);

// The line of the file (from 1, whatever its line ends) holding byte `at`.
size_t LineNumberAt(std::string_view bytes, size_t at)
{
    size_t line = 1;
    for (size_t i = 0; i < at && i < bytes.size(); ++i)
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')))
            ++line;
    return line;
}

// The line of `bytes` holding the first byte above 127 in a line whose
// numbers the import reads (a point, texture coordinate, normal or
// polygon, continued lines included); 0 when there is none. Comments, names and the lines the
// import skips may hold any bytes. `text` is `bytes` as the parse reads
// it (normalising keeps every byte in its place).
template <char End>
size_t FirstNumberLineNotAscii(std::string_view text, std::string_view bytes)
{
    using Line = Lines<End>;
    Line lines(text);
    size_t at = 0;
    for (typename Line::Kind kind = lines.next(at); kind != Line::kEnd; kind = lines.next(at)) {
        if (kind != Line::kPoint && kind != Line::kTexture && kind != Line::kNormal && kind != Line::kPolygon)
            continue;
        for (size_t i = at; i < text.size() && text[i] != End; ++i)
            if (static_cast<unsigned char>(text[i]) > 0x7F)
                return LineNumberAt(bytes, i);
    }
    return 0;
}

} // namespace

GVGLObj::ParseStatus GVGLObj::ParseObjText(std::string_view bytes, Mesh& mesh)
{
    mesh = Mesh();
    const TextScan scan = ScanText(bytes);
    // Most files have no tab, backslash or carriage return: their text is
    // its own normalised form with '\n' for the line end.
    ParseStatus status;
    size_t stoppedAt = 0;
    if (!scan.needsNormalising) {
        if (!scan.ascii && FirstNumberLineNotAscii<'\n'>(bytes, bytes) > 0)
            return ParseStatus::NotAscii;
        status = ParseLines<'\n'>(bytes, mesh, stoppedAt);
    } else {
        const std::string text = NormalisedText(bytes);
        if (!scan.ascii && FirstNumberLineNotAscii<kLineEnd>(text, bytes) > 0)
            return ParseStatus::NotAscii;
        status = ParseLines<kLineEnd>(text, mesh, stoppedAt);
    }
    // Normalising keeps every byte in its place: the line of the file.
    if (status == ParseStatus::Malformed)
        mesh.malformedLine = LineNumberAt(bytes, stoppedAt);
    return status;
}

size_t GVGLObj::LineNotAscii(std::string_view bytes)
{
    const TextScan scan = ScanText(bytes);
    if (scan.ascii)
        return 0;
    if (!scan.needsNormalising)
        return FirstNumberLineNotAscii<'\n'>(bytes, bytes);
    return FirstNumberLineNotAscii<kLineEnd>(NormalisedText(bytes), bytes);
}

template <char End, typename T>
long long GVGLObj::ParseVertex(std::string_view text, size_t index, std::vector<T>& vertex, size_t vIndex)
{
    double v[3];
    const long long end = ParseNumbers<End>(text, index, 3, v);
    if (end < 0)
        return -1;
    // Points and normals are kept as floats.
    for (double d : v)
        if (std::fabs(d) > std::numeric_limits<float>::max())
            return -1;
    if (vertex.size() < 3 * (vIndex + 1))
        vertex.resize(3 * (vIndex + 1));
    T* out = vertex.data() + 3 * vIndex;
    out[0] = static_cast<T>(v[0]);
    out[1] = static_cast<T>(v[1]);
    out[2] = static_cast<T>(v[2]);
    return end;
}

template <char End>
long long GVGLObj::ParseTexCoo(std::string_view text, size_t index, std::vector<double>& vertex, size_t tIndex)
{
    double v[2];
    const long long end = ParseNumbers<End>(text, index, 2, v);
    if (end < 0)
        return -1;
    if (vertex.size() < 2 * (tIndex + 1))
        vertex.resize(2 * (tIndex + 1));
    vertex[2 * tIndex] = v[0];
    vertex[2 * tIndex + 1] = v[1];
    return end;
}

template <char End>
long long GVGLObj::ParseFacets(std::string_view text, size_t index, std::vector<uint32_t>& faceVe, size_t fVeIndex)
{
    size_t i = SkipSpaces(text, index);
    if (AtLineEnd<End>(text, i))
        return -1;
    // The record is written through a count of its own, the array grown
    // now and then: most of a model's bytes are read here.
    size_t corners = 0;
    if (faceVe.size() < fVeIndex + 4)
        faceVe.resize(fVeIndex + 4);
    while (!AtLineEnd<End>(text, i)) {
        uint32_t point = kNoPoint;
        if (!ReadPlainIndex<End>(text, i, point)) {
            double entry = 0.0;
            // An entry such as 7/2/5 names point 7; a sign is ignored.
            const bool finite = ReadNumber<End>(text, i, entry);
            const double whole = finite ? std::fabs(std::trunc(entry)) : 0.0;
            point = whole >= 1.0 && whole <= 4294967295.0 ? static_cast<uint32_t>(whole - 1.0) : kNoPoint;
        }
        if (fVeIndex + 1 + corners == faceVe.size())
            faceVe.resize(2 * faceVe.size());
        faceVe[fVeIndex + 1 + corners++] = point;
        i = SkipSpaces(text, i);
    }
    if (corners < 3)
        return -1;
    faceVe.resize(fVeIndex + 1 + corners);
    faceVe[fVeIndex] = static_cast<uint32_t>(corners);
    return static_cast<long long>(i);
}

template <char End>
long long GVGLObj::ParseGroups(std::string_view text, size_t index, std::vector<std::string_view>& array,
                               size_t fIndex)
{
    const size_t i = SkipSpaces(text, index);
    size_t end = text.find(End, i);
    if (end == std::string_view::npos)
        end = text.size();
    const size_t lineEnd = end;
    while (end > i && text[end - 1] == ' ')
        --end;
    if (end == i)
        return -1;
    if (array.size() < fIndex + 1)
        array.resize(fIndex + 1);
    array[fIndex] = text.substr(i, end - i);
    return static_cast<long long>(lineEnd);
}

template long long GVGLObj::ParseVertex<'\r', double>(std::string_view, size_t, std::vector<double>&, size_t);
template long long GVGLObj::ParseVertex<'\r', float>(std::string_view, size_t, std::vector<float>&, size_t);
template long long GVGLObj::ParseVertex<'\n', double>(std::string_view, size_t, std::vector<double>&, size_t);
template long long GVGLObj::ParseVertex<'\n', float>(std::string_view, size_t, std::vector<float>&, size_t);
template long long GVGLObj::ParseTexCoo<'\r'>(std::string_view, size_t, std::vector<double>&, size_t);
template long long GVGLObj::ParseTexCoo<'\n'>(std::string_view, size_t, std::vector<double>&, size_t);
template long long GVGLObj::ParseFacets<'\r'>(std::string_view, size_t, std::vector<uint32_t>&, size_t);
template long long GVGLObj::ParseFacets<'\n'>(std::string_view, size_t, std::vector<uint32_t>&, size_t);
template long long GVGLObj::ParseGroups<'\r'>(std::string_view, size_t, std::vector<std::string_view>&, size_t);
template long long GVGLObj::ParseGroups<'\n'>(std::string_view, size_t, std::vector<std::string_view>&, size_t);

void GVGLObj::CenterTheObject(const std::vector<double>& vertex, size_t totVertex, Mesh& mesh)
{
    totVertex = std::min(totVertex, vertex.size() / 3);
    double lo[3], hi[3], divisor[3];
    for (int k = 0; k < 3; ++k) {
        lo[k] = std::numeric_limits<double>::infinity();
        hi[k] = -std::numeric_limits<double>::infinity();
    }
    for (size_t p = 0; p < totVertex; ++p)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], vertex[3 * p + k]);
            hi[k] = std::max(hi[k], vertex[3 * p + k]);
        }
    // A flat axis is divided by 1: its points all become 0.
    bool small = false;
    for (int k = 0; k < 3; ++k) {
        const double half = (hi[k] - lo[k]) / 2.0;
        divisor[k] = half > 0.0 && std::isfinite(half) ? half : 1.0;
        small = small || divisor[k] < 1.0;
    }
    mesh.vertices.resize(3 * totVertex);
    for (size_t p = 0; p < totVertex; ++p)
        for (int k = 0; k < 3; ++k) {
            const double centre = lo[k] / 2.0 + hi[k] / 2.0;
            mesh.vertices[3 * p + k] = static_cast<float>((vertex[3 * p + k] - centre) / divisor[k]);
        }
    // A model measured in small units is shown 100 times larger.
    const double grow = small ? 100.0 : 1.0;
    const auto toSize = [](double d) {
        return static_cast<float>(std::min(d, static_cast<double>(std::numeric_limits<float>::max())));
    };
    mesh.sizeW2 = toSize(divisor[0] * grow);
    mesh.sizeH2 = toSize(divisor[1] * grow);
    mesh.sizeD2 = toSize(divisor[2] * grow);
}

size_t GVGLObj::MakeAllTriangles(const std::vector<uint32_t>& faceVe, std::vector<uint32_t>& trianglesVe,
                                 size_t totFacets)
{
    size_t made = 0;
    size_t at = 0;
    for (size_t f = 0; f < totFacets && at < faceVe.size(); ++f) {
        const size_t corners = faceVe[at];
        if (corners < 3 || corners > faceVe.size() - at - 1)
            break;
        const uint32_t* c = faceVe.data() + at + 1;
        const size_t old = trianglesVe.size();
        trianglesVe.resize(old + 3 * (corners - 2));
        // The fan p1 p2 p3, then pk p1 pk-1.
        uint32_t* t = trianglesVe.data() + old;
        t[0] = c[0];
        t[1] = c[1];
        t[2] = c[2];
        t += 3;
        for (size_t k = 3; k < corners; ++k, t += 3) {
            t[0] = c[k];
            t[1] = c[0];
            t[2] = c[k - 1];
        }
        made += corners - 2;
        at += 1 + corners;
    }
    return made;
}

void GVGLObj::SetNormals(std::vector<float>& normals, const std::vector<float>& vertex, size_t totVertex,
                         const std::vector<uint32_t>& facets, size_t totFacets)
{
    totVertex = std::min(totVertex, vertex.size() / 3);
    totFacets = std::min(totFacets, facets.size() / 3);
    if (vertex.size() == 3 * totVertex && facets.size() == 3 * totFacets) {
        meshstore::SmoothNormals(vertex, facets, false, normals);
        return;
    }
    const std::vector<float> points(vertex.begin(), vertex.begin() + static_cast<std::ptrdiff_t>(3 * totVertex));
    const std::vector<uint32_t> triangles(facets.begin(), facets.begin() + static_cast<std::ptrdiff_t>(3 * totFacets));
    meshstore::SmoothNormals(points, triangles, false, normals);
}

namespace {

// The mesh of the points and triangles read: the points centred and
// normalised, the triangles kept that name points, the normals the file's
// when it gives one per point, else smoothed, and planar texture
// coordinates.
void BuildMesh(const std::vector<double>& points, size_t pointCount, std::vector<float>& fileNormals,
               std::vector<uint32_t>& triangles, GVGLObj::Mesh& mesh)
{
    GVGLObj::CenterTheObject(points, pointCount, mesh);
    mesh.droppedTriangles = meshstore::KeepValidTriangles(triangles, static_cast<uint32_t>(pointCount));
    mesh.indexes = std::move(triangles);
    if (fileNormals.size() == mesh.vertices.size())
        mesh.normals = std::move(fileNormals);
    else
        GVGLObj::SetNormals(mesh.normals, mesh.vertices, pointCount, mesh.indexes, mesh.indexes.size() / 3);
    mesh.texCoords.resize(2 * pointCount);
    for (size_t p = 0; p < pointCount; ++p) {
        mesh.texCoords[2 * p] = mesh.vertices[3 * p] * 0.5f + 0.5f;
        mesh.texCoords[2 * p + 1] = mesh.vertices[3 * p + 1] * 0.5f + 0.5f;
    }
}

template <char End>
GVGLObj::ParseStatus ParseLines(std::string_view text, GVGLObj::Mesh& mesh, size_t& stoppedAt)
{
    using ParseStatus = GVGLObj::ParseStatus;
    std::vector<double> points;
    size_t totVertex = 0;
    std::vector<float> fileNormals;
    size_t totNormals = 0;
    // Read for the line rules only: the texture coordinates are planar,
    // and the group names are not kept.
    std::vector<double> texCoo(2);
    std::vector<std::string_view> group(1);
    // The polygon of the line, fanned into the triangles at once.
    std::vector<uint32_t> polygon;
    std::vector<uint32_t> triangles;
    long long polygons = 0;
    using Line = Lines<End>;
    Line lines(text);
    size_t at = 0;
    for (typename Line::Kind kind = lines.next(at); kind != Line::kEnd; kind = lines.next(at)) {
        long long end = 0;
        switch (kind) {
        case Line::kPoint:
            end = GVGLObj::ParseVertex<End>(text, at, points, totVertex);
            if (end >= 0 && static_cast<long long>(totVertex++) >= ANDocumentBudget::kMaxMeshPoints)
                return ParseStatus::TooLarge;
            break;
        case Line::kNormal:
            end = GVGLObj::ParseVertex<End>(text, at, fileNormals, totNormals);
            if (end >= 0 && static_cast<long long>(totNormals++) >= ANDocumentBudget::kMaxMeshPoints)
                return ParseStatus::TooLarge;
            break;
        case Line::kTexture:
            end = GVGLObj::ParseTexCoo<End>(text, at, texCoo, 0);
            break;
        case Line::kPolygon:
            end = GVGLObj::ParseFacets<End>(text, at, polygon, 0);
            if (end < 0)
                break;
            ++polygons;
            if (static_cast<long long>(triangles.size() + 3 * (polygon[0] - 2)) > ANDocumentBudget::kMaxMeshIndexes)
                return ParseStatus::TooLarge;
            GVGLObj::MakeAllTriangles(polygon, triangles, 1);
            break;
        case Line::kGroup:
            end = GVGLObj::ParseGroups<End>(text, at, group, 0);
            if (end >= 0)
                ++mesh.groups;
            break;
        default:
            break;
        }
        if (end < 0) {
            stoppedAt = at;
            return ParseStatus::Malformed;
        }
    }
    if (totVertex < 3 || polygons == 0) {
        mesh.filePoints = static_cast<long long>(totVertex);
        mesh.filePolygons = polygons;
        return ParseStatus::TooFewPoints;
    }

    BuildMesh(points, totVertex, fileNormals, triangles, mesh);
    return ParseStatus::Built;
}

} // namespace
