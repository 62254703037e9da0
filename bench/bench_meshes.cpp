// Mesh objects built from model files of about 100,000 triangles.
//
// OBJ: the OBJ mesh object's parse and build of a generated grid text
// (points, quads, the fan, centring, normals, planar coordinates), next
// to the floor of building the same arrays from the same bytes in the
// plainest code.
//
// 3DS: the 3DS mesh object made from a generated file (lib3ds load, the
// import, normals, scale, buffers), next to the floor of lib3ds_file_load
// building the same arrays (points, triangles, normals on the points).
#include "bench/BenchReporter.h"
#include "Classes/Objects/GVGL3DS.h"
#include "Classes/Objects/GVGLObj.h"
#include "Platform/UI/AppSetup.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>

namespace {

constexpr int kWarmUp = 2;

// A wavy grid of n x n quads: 2 n^2 triangles.
std::string GridObj(int n)
{
    std::string s;
    s.reserve(static_cast<size_t>(n + 1) * (n + 1) * 40 + static_cast<size_t>(n) * n * 32);
    char line[128];
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", i * 0.01, j * 0.01, std::sin(i * 0.1) * std::cos(j * 0.1));
            s += line;
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i + 1;
            std::snprintf(line, sizeof line, "f %d %d %d %d\n", a, a + 1, a + n + 2, a + n + 1);
            s += line;
        }
    return s;
}

const std::string& ObjText()
{
    static const std::string text = GridObj(224); // 100,352 triangles
    return text;
}

void BM_ObjBuild(benchmark::State& state)
{
    const std::string& text = ObjText();
    GVGLObj::Mesh mesh;
    for (int i = 0; i < kWarmUp; ++i)
        GVGLObj::ParseObjText(text, mesh);
    for (auto _ : state) {
        GVGLObj::ParseObjText(text, mesh);
        benchmark::DoNotOptimize(mesh.indexes.data());
    }
    state.counters["triangles"] = static_cast<double>(mesh.indexes.size() / 3);
}
BENCHMARK(BM_ObjBuild)->Unit(benchmark::kMillisecond);

// The floor does the work the object does, in the plainest code: every
// number read with std::from_chars into the same arrays (the points read
// as doubles and centred into -1..+1 in double, as the object keeps its
// precision until the points are normalised; the quads fanned into
// triangles), a normal per point from its triangles' unit normals (lengths
// in double, as the object's), planar coordinates. main() checks once that
// it gives the object's arrays to the bit. It leaves out what only a
// hostile file needs (the byte and line rules, the limits, the point
// numbers checked).
struct FloorMesh {
    std::vector<double> points;
    std::vector<float> vertices, normals, texCoords;
    std::vector<uint32_t> indexes;
};

void NormaliseInDouble(float* v)
{
    const double x = v[0], y = v[1], z = v[2];
    const double len = std::sqrt(x * x + y * y + z * z);
    if (len > 0.0)
        for (int k = 0; k < 3; ++k)
            v[k] = static_cast<float>(v[k] / len);
}

void BuildFloor(const std::string& text, FloorMesh& m)
{
    m.points.clear();
    m.indexes.clear();
    const char* p = text.data();
    const char* end = p + text.size();
    uint32_t polygon[64];
    while (p < end) {
        const char* line = p;
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!eol)
            eol = end;
        p = eol + 1;
        if (eol - line < 2 || line[1] != ' ')
            continue;
        const char* q = line + 2;
        int n = 0;
        while (q < eol) {
            while (q < eol && *q == ' ')
                ++q;
            const char* start = q;
            while (q < eol && *q != ' ')
                ++q;
            if (start == q)
                break;
            if (line[0] == 'v') {
                double v = 0.0;
                std::from_chars(start, q, v);
                m.points.push_back(v);
            } else if (line[0] == 'f' && n < 64) {
                uint32_t i = 0;
                std::from_chars(start, q, i);
                polygon[n++] = i - 1;
            }
        }
        if (line[0] == 'f' && n >= 3) {
            m.indexes.push_back(polygon[0]);
            m.indexes.push_back(polygon[1]);
            m.indexes.push_back(polygon[2]);
            for (int k = 3; k < n; ++k) {
                m.indexes.push_back(polygon[k]);
                m.indexes.push_back(polygon[0]);
                m.indexes.push_back(polygon[k - 1]);
            }
        }
    }
    const size_t points = m.points.size() / 3;
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (size_t i = 0; i < points; ++i)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], m.points[3 * i + k]);
            hi[k] = std::max(hi[k], m.points[3 * i + k]);
        }
    double centre[3], half[3];
    for (int k = 0; k < 3; ++k) {
        centre[k] = lo[k] / 2.0 + hi[k] / 2.0;
        half[k] = (hi[k] - lo[k]) / 2.0;
        if (!(half[k] > 0.0))
            half[k] = 1.0;
    }
    m.vertices.resize(3 * points);
    for (size_t i = 0; i < points; ++i)
        for (int k = 0; k < 3; ++k)
            m.vertices[3 * i + k] = static_cast<float>((m.points[3 * i + k] - centre[k]) / half[k]);
    m.normals.assign(m.vertices.size(), 0.0f);
    for (size_t t = 0; t + 2 < m.indexes.size(); t += 3) {
        const float* a = &m.vertices[3 * m.indexes[t]];
        const float* b = &m.vertices[3 * m.indexes[t + 1]];
        const float* c = &m.vertices[3 * m.indexes[t + 2]];
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        float nrm[3] = {u[1] * v[2] - v[1] * u[2], u[2] * v[0] - v[2] * u[0], u[0] * v[1] - v[0] * u[1]};
        NormaliseInDouble(nrm);
        for (size_t corner = 0; corner < 3; ++corner)
            for (int k = 0; k < 3; ++k)
                m.normals[3 * m.indexes[t + corner] + k] += nrm[k];
    }
    for (size_t i = 0; i < points; ++i)
        NormaliseInDouble(&m.normals[3 * i]);
    m.texCoords.resize(2 * points);
    for (size_t i = 0; i < points; ++i) {
        m.texCoords[2 * i] = m.vertices[3 * i] * 0.5f + 0.5f;
        m.texCoords[2 * i + 1] = m.vertices[3 * i + 1] * 0.5f + 0.5f;
    }
}

// Whether the floor builds the object's arrays, to the bit.
bool ObjFloorMatches()
{
    GVGLObj::Mesh mesh;
    FloorMesh floor;
    GVGLObj::ParseObjText(ObjText(), mesh);
    BuildFloor(ObjText(), floor);
    return mesh.vertices == floor.vertices && mesh.normals == floor.normals && mesh.texCoords == floor.texCoords
           && mesh.indexes == floor.indexes;
}

void BM_ObjBuildFloor(benchmark::State& state)
{
    const std::string& text = ObjText();
    FloorMesh mesh;
    for (int i = 0; i < kWarmUp; ++i)
        BuildFloor(text, mesh);
    for (auto _ : state) {
        BuildFloor(text, mesh);
        benchmark::DoNotOptimize(mesh.indexes.data());
    }
    state.counters["triangles"] = static_cast<double>(mesh.indexes.size() / 3);
}
BENCHMARK(BM_ObjBuildFloor)->Unit(benchmark::kMillisecond);

QTemporaryDir* gDir = nullptr;

// Two meshes of 158 x 158 quads (16-bit point numbers): 99,856 triangles.
QString ModelFile()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = gDir->filePath(QStringLiteral("grid.3ds"));
    Lib3dsFile* file = lib3ds_file_new();
    const int n = 158;
    for (int m = 0; m < 2; ++m) {
        const std::string name = "grid" + std::to_string(m);
        Lib3dsMesh* mesh = lib3ds_mesh_new(name.c_str());
        lib3ds_mesh_new_point_list(mesh, (n + 1) * (n + 1));
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                Lib3dsPoint& p = mesh->pointL[j * (n + 1) + i];
                p.pos[0] = i + m * n;
                p.pos[1] = j;
                p.pos[2] = std::sin(i * 0.1f) * std::cos(j * 0.1f);
            }
        lib3ds_mesh_new_face_list(mesh, 2 * n * n);
        int f = 0;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const Lib3dsWord a = static_cast<Lib3dsWord>(j * (n + 1) + i);
                const Lib3dsWord b = a + 1, c = static_cast<Lib3dsWord>(a + n + 2), d = static_cast<Lib3dsWord>(a + n + 1);
                const Lib3dsWord t[2][3] = {{a, b, c}, {a, c, d}};
                for (const auto& tri : t)
                    std::memcpy(mesh->faceL[f++].points, tri, sizeof tri);
            }
        lib3ds_file_insert_mesh(file, mesh);
        Lib3dsNode* node = lib3ds_node_new_object();
        std::strcpy(node->name, name.c_str());
        node->parent_id = LIB3DS_NO_PARENT;
        lib3ds_file_insert_node(file, node);
    }
    lib3ds_file_save(file, QFile::encodeName(path).constData());
    lib3ds_file_free(file);
    return path;
}

void BM_3DSBuild(benchmark::State& state)
{
    const QString path = ModelFile();
    const auto build = [&path] {
        platform::Dict d{{"the3DSFilePath", platform::Value(path)}};
        GVGL3DS obj;
        obj.initWithSprite(nullptr, d);
        return obj.mTotSurfaces();
    };
    for (int i = 0; i < kWarmUp; ++i)
        build();
    int surfaces = 0;
    for (auto _ : state)
        surfaces = build();
    state.counters["surfaces"] = surfaces;
}
BENCHMARK(BM_3DSBuild)->Unit(benchmark::kMillisecond);

// The floor builds the arrays the object builds from each mesh (points,
// triangles, lib3ds's normals summed on the points and normalised), not
// lib3ds's load alone.
size_t BuildArraysFloor(Lib3dsFile* file)
{
    size_t floats = 0;
    for (Lib3dsMesh* mesh = file->meshes; mesh; mesh = mesh->next) {
        std::vector<float> vertex(3 * static_cast<size_t>(mesh->points));
        for (Lib3dsDword i = 0; i < mesh->points; ++i)
            for (int k = 0; k < 3; ++k)
                vertex[3 * i + k] = mesh->pointL[i].pos[k];
        std::vector<uint32_t> polygon;
        polygon.reserve(3 * static_cast<size_t>(mesh->faces));
        for (Lib3dsDword f = 0; f < mesh->faces; ++f)
            polygon.insert(polygon.end(), {mesh->faceL[f].points[0], mesh->faceL[f].points[1], mesh->faceL[f].points[2]});
        std::vector<Lib3dsVector> faceNormals(3 * static_cast<size_t>(mesh->faces));
        lib3ds_mesh_calculate_normals(mesh, faceNormals.data());
        std::vector<float> normal(vertex.size(), 0.0f);
        for (size_t c = 0; c < polygon.size(); ++c)
            for (int k = 0; k < 3; ++k)
                normal[3 * polygon[c] + k] += faceNormals[c][k];
        for (size_t p = 0; p < normal.size(); p += 3) {
            const float len = std::sqrt(normal[p] * normal[p] + normal[p + 1] * normal[p + 1] + normal[p + 2] * normal[p + 2]);
            for (int k = 0; k < 3; ++k)
                normal[p + k] = len > 0.0f ? normal[p + k] / len : 0.0f;
        }
        benchmark::DoNotOptimize(normal.data());
        floats += vertex.size() + normal.size();
    }
    return floats;
}

void BM_3DSLoadFloor(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(ModelFile());
    const auto floor = [&path] {
        Lib3dsFile* file = lib3ds_file_load(path.constData());
        const size_t floats = file ? BuildArraysFloor(file) : 0;
        lib3ds_file_free(file);
        return floats;
    };
    for (int i = 0; i < kWarmUp; ++i)
        floor();
    for (auto _ : state)
        benchmark::DoNotOptimize(floor());
}
BENCHMARK(BM_3DSLoadFloor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    platform::prepareApplicationAttributes();
    QGuiApplication app(argc, argv);
    platform::finishApplicationSetup();
    QTemporaryDir dir;
    gDir = &dir;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchfigures::MedianCpuReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("medians of the repetitions, CPU time (%s):\n", benchfigures::machineLoadText().c_str());
    const auto ratio = [&](const char* what, const char* real, const char* floor) {
        const double a = reporter.median(real), b = reporter.median(floor);
        if (a > 0 && b > 0)
            std::printf("  %s: %.1f ms against %.1f ms, %.2fx (goal 1.5x)\n", what, a, b, a / b);
    };
    ratio("OBJ object / the same arrays in plain code", "BM_ObjBuild", "BM_ObjBuildFloor");
    std::printf("    (the OBJ floor's arrays are the object's to the bit: %s)\n", ObjFloorMatches() ? "yes" : "NO");
    ratio("3DS object / lib3ds load and the same arrays", "BM_3DSBuild", "BM_3DSLoadFloor");
    gDir = nullptr;
    return 0;
}
