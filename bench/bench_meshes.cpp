// Mesh objects built from model files of about 100,000 triangles.
//
// OBJ: the OBJ mesh object's parse and build of a generated grid text
// (points, quads, the fan, centring, normals, planar coordinates), next
// to the floor of tokenising the same bytes and reading every number with
// std::from_chars.
//
// 3DS: the 3DS mesh object made from a generated file (lib3ds load, the
// import, normals, scale, buffers), next to the floor of lib3ds_file_load
// and lib3ds_file_free alone.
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

// Every space-separated token of every line read as a number.
double Tokenise(const std::string& text)
{
    double sum = 0.0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\n'))
            ++p;
        const char* start = p;
        while (p < end && *p != ' ' && *p != '\n')
            ++p;
        double v = 0.0;
        std::from_chars(start, p, v);
        sum += v;
    }
    return sum;
}

void BM_ObjTokeniseFloor(benchmark::State& state)
{
    const std::string& text = ObjText();
    for (int i = 0; i < kWarmUp; ++i)
        benchmark::DoNotOptimize(Tokenise(text));
    for (auto _ : state)
        benchmark::DoNotOptimize(Tokenise(text));
}
BENCHMARK(BM_ObjTokeniseFloor)->Unit(benchmark::kMillisecond);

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

void BM_3DSLoadFloor(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(ModelFile());
    for (int i = 0; i < kWarmUp; ++i)
        lib3ds_file_free(lib3ds_file_load(path.constData()));
    for (auto _ : state) {
        Lib3dsFile* file = lib3ds_file_load(path.constData());
        benchmark::DoNotOptimize(file);
        lib3ds_file_free(file);
    }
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gDir = nullptr;
    return 0;
}
