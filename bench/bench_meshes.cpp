// Mesh objects built from model files of about 100,000 triangles.
//
// OBJ: the OBJ mesh object's parse and build of a generated grid text
// (points, quads, the fan, centring, normals, planar coordinates), next
// to the floor of building the same arrays from the same bytes in the
// plainest code.
//
// 3DS: the 3DS mesh object made from a generated file (the file's check,
// lib3ds's read, the import, scale, coordinates, normals, buffers), next
// to the floor of lib3ds_file_load and the same arrays in plain code.
//
// Each floor is checked once to build the object's arrays to the bit.
#include "bench/BenchReporter.h"
#include "Classes/Objects/AN3DSSurface.h"
#include "Classes/Objects/GVGL3DS.h"
#include "Classes/Objects/GVGLObj.h"
#include "Platform/UI/AppSetup.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <lib3ds/file.h>
#include <lib3ds/io.h>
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

// Smooth normals as both objects make them: each triangle's normal, from
// its corner `first` to the next two, added to its corners', then each
// vertex's normalised. `first` follows the object's own winding
// arithmetic (0 for the OBJ, 1 for the 3DS), so the floor matches to the bit.
std::vector<float> SmoothNormals(const std::vector<float>& vertices, const std::vector<uint32_t>& triangles,
                                 size_t first)
{
    std::vector<float> normals(vertices.size(), 0.0f);
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const float* p = &vertices[3 * triangles[t + first % 3]];
        const float* q = &vertices[3 * triangles[t + (first + 1) % 3]];
        const float* r = &vertices[3 * triangles[t + (first + 2) % 3]];
        const float u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
        const float v[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
        float nrm[3] = {u[1] * v[2] - v[1] * u[2], u[2] * v[0] - v[2] * u[0], u[0] * v[1] - v[0] * u[1]};
        NormaliseInDouble(nrm);
        for (size_t corner = 0; corner < 3; ++corner)
            for (int k = 0; k < 3; ++k)
                normals[3 * triangles[t + corner] + k] += nrm[k];
    }
    for (size_t i = 0; i + 2 < normals.size(); i += 3)
        NormaliseInDouble(&normals[i]);
    return normals;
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
    m.normals = SmoothNormals(m.vertices, m.indexes, 0);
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

// The floor builds the arrays the object builds from each mesh, in the
// plainest code: points, triangles, planar coordinates from each mesh's
// own box, the points of all meshes centred and scaled into -1..+1 (in
// double, as the object), a normal per point from its triangles' unit
// normals taken at their second corner, and a colour per point. main()
// checks once that these are the object's arrays to the bit. It leaves
// out what only a hostile file needs (the file's check before lib3ds
// reads it, the read through a fuse, the limits, finite numbers).
struct FloorSurface {
    std::string name;
    std::vector<float> vertex, normal, mapcoord, color;
    std::vector<uint32_t> polygon;
};

void BuildArraysFloor(Lib3dsFile* file, std::vector<FloorSurface>& out)
{
    out.clear();
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (Lib3dsMesh* mesh = file->meshes; mesh; mesh = mesh->next) {
        FloorSurface& s = out.emplace_back();
        s.name = mesh->name;
        s.vertex.resize(3 * static_cast<size_t>(mesh->points));
        float box[2][2] = {{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
        for (Lib3dsDword i = 0; i < mesh->points; ++i) {
            for (int k = 0; k < 3; ++k) {
                const float v = mesh->pointL[i].pos[k];
                s.vertex[3 * i + k] = v;
                lo[k] = std::min(lo[k], static_cast<double>(v));
                hi[k] = std::max(hi[k], static_cast<double>(v));
            }
            for (int k = 0; k < 2; ++k) {
                box[0][k] = std::min(box[0][k], s.vertex[3 * i + k]);
                box[1][k] = std::max(box[1][k], s.vertex[3 * i + k]);
            }
        }
        s.mapcoord.resize(2 * static_cast<size_t>(mesh->points));
        for (Lib3dsDword i = 0; i < mesh->points; ++i)
            for (int k = 0; k < 2; ++k) {
                const double range = static_cast<double>(box[1][k]) - box[0][k];
                s.mapcoord[2 * i + k] = static_cast<float>(range > 0.0 ? (s.vertex[3 * i + k] - box[0][k]) / range : 0.0);
            }
        s.polygon.reserve(3 * static_cast<size_t>(mesh->faces));
        for (Lib3dsDword f = 0; f < mesh->faces; ++f)
            for (int c = 0; c < 3; ++c)
                s.polygon.push_back(mesh->faceL[f].points[c]);
        s.color.resize(4 * static_cast<size_t>(mesh->points));
        for (size_t i = 0; i < s.color.size(); i += 4)
            std::memcpy(&s.color[i], AN3DSSurface::kPointColor.data(), 4 * sizeof(float));
    }
    double scale[3], shift[3];
    for (int k = 0; k < 3; ++k) {
        const double half = (hi[k] - lo[k]) / 2.0;
        scale[k] = half > 0.0 ? static_cast<float>(half) : 1.0f;
        shift[k] = static_cast<float>(-(hi[k] / 2.0 + lo[k] / 2.0));
    }
    for (FloorSurface& s : out) {
        for (size_t i = 0; i < s.vertex.size(); i += 3)
            for (int k = 0; k < 3; ++k)
                s.vertex[i + k] = static_cast<float>((s.vertex[i + k] + shift[k]) / scale[k]);
        s.normal = SmoothNormals(s.vertex, s.polygon, 1);
    }
}

void BM_3DSLoadFloor(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(ModelFile());
    const auto floor = [&path] {
        std::vector<FloorSurface> surfaces;
        Lib3dsFile* file = lib3ds_file_load(path.constData());
        if (file)
            BuildArraysFloor(file, surfaces);
        lib3ds_file_free(file);
        return surfaces.size();
    };
    for (int i = 0; i < kWarmUp; ++i)
        floor();
    for (auto _ : state)
        benchmark::DoNotOptimize(floor());
}
BENCHMARK(BM_3DSLoadFloor)->Unit(benchmark::kMillisecond);

// The same floor reading the file as the object does: the bytes read
// once, then lib3ds reading them from memory (lib3ds_file_load reads the
// file with stdio a few bytes at a call, which costs more than all the
// object's checks; that row stays beside to show it).
struct PlainMemoryIo {
    std::vector<char> bytes;
    long pos = 0;
    static Lib3dsBool Error(void*) { return LIB3DS_FALSE; }
    static long Seek(void* self, long offset, Lib3dsIoSeek origin)
    {
        auto* io = static_cast<PlainMemoryIo*>(self);
        io->pos = (origin == LIB3DS_SEEK_SET ? 0 : origin == LIB3DS_SEEK_CUR ? io->pos : static_cast<long>(io->bytes.size()))
                  + offset;
        return 0;
    }
    static long Tell(void* self) { return static_cast<PlainMemoryIo*>(self)->pos; }
    static size_t Read(void* self, void* buffer, size_t size)
    {
        auto* io = static_cast<PlainMemoryIo*>(self);
        const size_t left = io->pos < static_cast<long>(io->bytes.size()) ? io->bytes.size() - static_cast<size_t>(io->pos) : 0;
        const size_t got = std::min(left, size);
        std::memcpy(buffer, io->bytes.data() + io->pos, got);
        io->pos += static_cast<long>(got);
        return got;
    }
    static size_t Write(void*, const void*, size_t) { return 0; }
};

void BM_3DSMemoryReadFloor(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(ModelFile());
    const auto floor = [&path] {
        std::vector<FloorSurface> surfaces;
        PlainMemoryIo source;
        if (FILE* f = std::fopen(path.constData(), "rb")) {
            std::fseek(f, 0, SEEK_END);
            source.bytes.resize(static_cast<size_t>(std::ftell(f)));
            std::fseek(f, 0, SEEK_SET);
            source.bytes.resize(std::fread(source.bytes.data(), 1, source.bytes.size(), f));
            std::fclose(f);
        }
        Lib3dsIo* io = lib3ds_io_new(&source, PlainMemoryIo::Error, PlainMemoryIo::Seek, PlainMemoryIo::Tell,
                                     PlainMemoryIo::Read, PlainMemoryIo::Write);
        Lib3dsFile* file = lib3ds_file_new();
        if (lib3ds_file_read(file, io))
            BuildArraysFloor(file, surfaces);
        lib3ds_io_free(io);
        lib3ds_file_free(file);
        return surfaces.size();
    };
    for (int i = 0; i < kWarmUp; ++i)
        floor();
    for (auto _ : state)
        benchmark::DoNotOptimize(floor());
}
BENCHMARK(BM_3DSMemoryReadFloor)->Unit(benchmark::kMillisecond);

// Whether the floor builds the object's arrays, to the bit.
bool ModelFloorMatches()
{
    platform::Dict d{{"the3DSFilePath", platform::Value(ModelFile())}};
    GVGL3DS obj;
    obj.initWithSprite(nullptr, d);
    std::vector<FloorSurface> floor;
    Lib3dsFile* file = lib3ds_file_load(QFile::encodeName(ModelFile()).constData());
    if (!file)
        return false;
    BuildArraysFloor(file, floor);
    lib3ds_file_free(file);
    if (floor.size() != obj.m3DSSurfaces().size())
        return false;
    for (const AN3DSSurface& s : obj.m3DSSurfaces()) {
        const auto f = std::find_if(floor.begin(), floor.end(),
                                    [&s](const FloorSurface& x) { return QString::fromStdString(x.name) == s.mSurfaceName; });
        if (f == floor.end() || f->vertex != s.vertex || f->normal != s.normal || f->mapcoord != s.mapcoord
            || f->color != s.color || f->polygon != s.polygon)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    benchoptions::Options options("bench_meshes", "OBJ and 3DS mesh objects of about 100,000 triangles, each against building the same arrays\nin plain code (goal 1.5x).");
    benchfigures::withGoogleBenchmark(options).parse(argc, argv);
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
    const auto ratio = [&](const char* what, const char* real, const char* floor, bool goal = true) {
        const double a = reporter.median(real), b = reporter.median(floor);
        if (a > 0 && b > 0)
            std::printf("  %s: %.1f ms against %.1f ms, %.2fx%s\n", what, a, b, a / b, goal ? " (goal 1.5x)" : "");
    };
    ratio("OBJ object / the same arrays in plain code", "BM_ObjBuild", "BM_ObjBuildFloor");
    std::printf("    (the OBJ floor's arrays are the object's to the bit: %s)\n", ObjFloorMatches() ? "yes" : "NO");
    ratio("3DS object / lib3ds reading the bytes from memory and the same arrays", "BM_3DSBuild",
          "BM_3DSMemoryReadFloor");
    ratio("    beside it, 3DS object / lib3ds_file_load (stdio) and the same arrays", "BM_3DSBuild", "BM_3DSLoadFloor",
          false);
    std::printf("    (the 3DS floor's arrays are the object's to the bit: %s)\n", ModelFloorMatches() ? "yes" : "NO");
    gDir = nullptr;
    return 0;
}
