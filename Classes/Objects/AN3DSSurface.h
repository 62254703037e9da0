// One mesh of a 3DS model: one surface (face) of the 3DS mesh object,
// with its points, triangles, normals, texture coordinates, point colours
// (which also mark the selected points), material and texture files.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

class AN3DSSurface {
public:
    AN3DSSurface() = default;
    // init followed by SetName.
    explicit AN3DSSurface(const QString& name) { SetName(name); }

    void SetName(const QString& name) { mSurfaceName = name; }
    // Appends folder + "/" + name (the name read as ASCII).
    void AddTex(const char* name, const QString& parentFolderPath);

    // Point colours: unselected, and selected (red 1 marks a selected point).
    static constexpr std::array<float, 4> kPointColor{0.3f, 0.2f, 1.0f, 1.0f};
    static constexpr std::array<float, 4> kSelectedPointColor{1.0f, 0.0f, 0.0f, 1.0f};
    // Every point unselected.
    void ResetColors();
    bool PointSelected(int point) const
    {
        return point >= 0 && static_cast<size_t>(4 * point) < color.size() && color[4 * static_cast<size_t>(point)] == 1.0f;
    }
    // The counts below from the arrays' sizes.
    void UpdateCounts();
    // The flat drawing list from the triangles.
    void MakeIndexList();

    QString mSurfaceName;
    uint32_t mTotIndex = 0;
    int32_t mTotVertex = 0;
    int32_t mTotPolygons = 0;
    int32_t mTotTexCoord = 0;
    int32_t mTotNormals = 0;
    std::vector<int32_t> pIndex;
    std::vector<uint32_t> polygon; // a, b, c a triangle
    std::vector<float> vertex;     // x, y, z a point
    std::vector<float> normal;     // x, y, z a point
    std::vector<float> mapcoord;   // u, v a point
    std::vector<float> color;      // r, g, b, a a point
    std::array<float, 4> mFaceColor{1, 1, 1, 1};
    std::array<float, 4> matAmbient{1, 1, 1, 1};
    std::array<float, 4> matDiffuse{1, 1, 1, 1};
    std::array<float, 4> matSpecular{1, 1, 1, 1};
    std::array<float, 4> matShininess{0, 0, 0, 0};
    QStringList maps;
};
