// The OBJ text parser of the OBJ mesh object: the bytes are read in place
// (lines of any length, numbers in the C locale whatever the process
// locale), polygons are fanned into triangles and the points centred and
// normalised.
#include "Classes/Objects/GVGLObj.h"

#include "Classes/Document/ANDocumentBudget.h"
#include "Classes/Objects/ANMeshStore.h"

#include <charconv>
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

class Lines {
public:
    explicit Lines(const std::string& text) : mText(text), mSize(text.size()) {}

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
            const size_t end = mText.find(kLineEnd, start);
            mPos = end == std::string::npos ? mSize : end + 1;
            if (mText[start] == kLineEnd)
                continue;
            if (start + 1 >= mSize)
                return kEnd;
            if (mText[start + 1] == kLineEnd)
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
    const std::string& mText;
    size_t mSize;
    size_t mPos = 0;
};

bool AtLineEnd(const std::string& t, size_t i)
{
    return i >= t.size() || t[i] == kLineEnd;
}

size_t SkipSpaces(const std::string& t, size_t i)
{
    while (i < t.size() && t[i] == ' ')
        ++i;
    return i;
}

// The number at i (a run up to the next space or line end, read from its
// longest numeric prefix, 0 when there is none), i moved past the run.
// False when the run reads as an infinite or undefined number.
bool ReadNumber(const std::string& t, size_t& i, double& out)
{
    const size_t start = i;
    while (i < t.size() && t[i] != ' ' && t[i] != kLineEnd)
        ++i;
    const char* first = t.data() + start;
    const char* last = t.data() + i;
    if (first < last && *first == '+')
        ++first;
    out = 0.0;
    const std::from_chars_result r = std::from_chars(first, last, out);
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
bool ReadPlainIndex(const std::string& t, size_t& i, uint32_t& out)
{
    size_t j = i;
    uint32_t whole = 0;
    while (j < t.size() && j - i < 9 && t[j] >= '0' && t[j] <= '9')
        whole = whole * 10 + static_cast<uint32_t>(t[j++] - '0');
    if (j == i || (j < t.size() && t[j] != '/' && t[j] != ' ' && t[j] != kLineEnd))
        return false;
    while (j < t.size() && t[j] != ' ' && t[j] != kLineEnd)
        ++j;
    i = j;
    out = whole >= 1 ? whole - 1 : kBadIndex;
    return true;
}

// Three numbers (a fourth is ignored); false when the line ends first.
bool ParseNumbers(const std::string& t, size_t i, int count, double* out)
{
    for (int k = 0; k < count; ++k) {
        i = SkipSpaces(t, i);
        if (AtLineEnd(t, i))
            return false;
        if (!ReadNumber(t, i, out[k]))
            return false;
    }
    return true;
}

} // namespace

GVGLObj::ParseStatus GVGLObj::ParseObjText(std::string_view bytes, Mesh& mesh)
{
    mesh = Mesh();
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) > 127)
            return ParseStatus::NotAscii;
    }
    const std::string text = NormalisedText(bytes);

    std::vector<double> points;
    std::vector<float> fileNormals;
    std::vector<uint32_t> triangles;
    std::vector<uint32_t> polygon;
    long long polygons = 0;
    Lines lines(text);
    size_t at = 0;
    for (Lines::Kind kind = lines.next(at); kind != Lines::kEnd; kind = lines.next(at)) {
        double v[3];
        switch (kind) {
        case Lines::kPoint:
            if (!ParseNumbers(text, at, 3, v))
                return ParseStatus::Malformed;
            // Points are kept as floats.
            for (double d : v)
                if (std::fabs(d) > std::numeric_limits<float>::max())
                    return ParseStatus::Malformed;
            if (static_cast<long long>(points.size() / 3) >= ANDocumentBudget::kMaxMeshPoints)
                return ParseStatus::TooLarge;
            points.insert(points.end(), v, v + 3);
            break;
        case Lines::kNormal:
            if (!ParseNumbers(text, at, 3, v))
                return ParseStatus::Malformed;
            if (static_cast<long long>(fileNormals.size() / 3) >= ANDocumentBudget::kMaxMeshPoints)
                return ParseStatus::TooLarge;
            for (double d : v) {
                // A normal too large for a float has no direction we can keep.
                if (std::fabs(d) > std::numeric_limits<float>::max())
                    return ParseStatus::Malformed;
                fileNormals.push_back(static_cast<float>(d));
            }
            break;
        case Lines::kTexture:
            // Read for the line rules only: the coordinates are planar.
            if (!ParseNumbers(text, at, 2, v))
                return ParseStatus::Malformed;
            break;
        case Lines::kPolygon: {
            polygon.clear();
            size_t i = SkipSpaces(text, at);
            if (AtLineEnd(text, i))
                return ParseStatus::Malformed;
            while (!AtLineEnd(text, i)) {
                uint32_t index = kBadIndex;
                if (!ReadPlainIndex(text, i, index)) {
                    double entry = 0.0;
                    // An entry such as 7/2/5 names point 7; a sign is ignored.
                    const bool finite = ReadNumber(text, i, entry);
                    const double whole = finite ? std::fabs(std::trunc(entry)) : 0.0;
                    index = whole >= 1.0 && whole <= 4294967295.0 ? static_cast<uint32_t>(whole - 1.0) : kBadIndex;
                }
                polygon.push_back(index);
                i = SkipSpaces(text, i);
            }
            if (polygon.size() < 3)
                return ParseStatus::Malformed;
            ++polygons;
            if (static_cast<long long>(triangles.size() + 3 * (polygon.size() - 2))
                > ANDocumentBudget::kMaxMeshIndexes)
                return ParseStatus::TooLarge;
            // The fan p1 p2 p3, then pk p1 pk-1.
            triangles.insert(triangles.end(), {polygon[0], polygon[1], polygon[2]});
            for (size_t k = 3; k < polygon.size(); ++k)
                triangles.insert(triangles.end(), {polygon[k], polygon[0], polygon[k - 1]});
            break;
        }
        case Lines::kGroup: {
            size_t i = SkipSpaces(text, at);
            size_t end = text.find(kLineEnd, i);
            if (end == std::string::npos)
                end = text.size();
            while (end > i && text[end - 1] == ' ')
                --end;
            if (end == i)
                return ParseStatus::Malformed;
            ++mesh.groups;
            break;
        }
        default:
            break;
        }
    }
    const size_t pointCount = points.size() / 3;
    if (pointCount < 3 || polygons == 0)
        return ParseStatus::TooFewPoints;

    // Centre and normalise into -1..+1 on each axis. A flat axis is
    // divided by 1 (its points all become 0).
    double lo[3], hi[3], divisor[3];
    for (int k = 0; k < 3; ++k) {
        lo[k] = std::numeric_limits<double>::infinity();
        hi[k] = -std::numeric_limits<double>::infinity();
    }
    for (size_t p = 0; p < pointCount; ++p)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], points[3 * p + k]);
            hi[k] = std::max(hi[k], points[3 * p + k]);
        }
    bool small = false;
    for (int k = 0; k < 3; ++k) {
        const double half = (hi[k] - lo[k]) / 2.0;
        divisor[k] = half > 0.0 && std::isfinite(half) ? half : 1.0;
        small = small || divisor[k] < 1.0;
    }
    mesh.vertices.resize(3 * pointCount);
    for (size_t p = 0; p < pointCount; ++p)
        for (int k = 0; k < 3; ++k) {
            const double centre = lo[k] / 2.0 + hi[k] / 2.0;
            mesh.vertices[3 * p + k] = static_cast<float>((points[3 * p + k] - centre) / divisor[k]);
        }
    // A model measured in small units is shown 100 times larger.
    const double grow = small ? 100.0 : 1.0;
    const auto toSize = [](double d) {
        return static_cast<float>(std::min(d, static_cast<double>(std::numeric_limits<float>::max())));
    };
    mesh.sizeW2 = toSize(divisor[0] * grow);
    mesh.sizeH2 = toSize(divisor[1] * grow);
    mesh.sizeD2 = toSize(divisor[2] * grow);

    mesh.droppedTriangles = meshstore::KeepValidTriangles(triangles, static_cast<uint32_t>(pointCount));
    mesh.indexes = std::move(triangles);
    if (fileNormals.size() == mesh.vertices.size())
        mesh.normals = std::move(fileNormals);
    else
        meshstore::SmoothNormals(mesh.vertices, mesh.indexes, false, mesh.normals);
    mesh.texCoords.resize(2 * pointCount);
    for (size_t p = 0; p < pointCount; ++p) {
        mesh.texCoords[2 * p] = mesh.vertices[3 * p] * 0.5f + 0.5f;
        mesh.texCoords[2 * p + 1] = mesh.vertices[3 * p + 1] * 0.5f + 0.5f;
    }
    return ParseStatus::Built;
}
