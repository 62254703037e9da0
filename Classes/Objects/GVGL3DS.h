// The 3DS mesh object (cast kind 25): a model imported from a 3DS file.
//
// Each mesh reached through the file's object nodes becomes one surface
// (AN3DSSurface), that is one face of the object with its own material
// and texture slots; a file without object nodes gives each of its
// meshes a surface. After the import the geometry lives in the object
// and in its cast dictionary ("mSurfacesArray", little-endian blocks), so
// a saved document no longer needs the file. Surfaces are drawn from
// vertex buffers; they can be copied out, removed or added from another
// 3DS object, and the points of the first surface can be selected and
// pulled. The import and the stored form are in GVGL3DSLoad.cpp.
#pragma once

#include "Classes/Objects/AN3DSSurface.h"
#include "Classes/Objects/KeyedCast.h"

#include <memory>
#include <string>
#include <vector>

class GeometrySink;
struct Lib3dsFile;
struct Lib3dsMesh;
struct Lib3dsNode;


class GVGL3DS : public KeyedCast<GVGL3DS> {
public:
    static int GetCastKind() { return kCastKind3DS; }
    static void GetCastParameterFlags(GVParameterFlags& flags);
    static void RegisterCastClass();
    // Its own stored keys (the base keys are the object's).
    static const CastKeyTable<GVGL3DS>& KeyTable();

    // Model files larger than this are not read.
    static constexpr long long kMaxFileBytes = 256LL * 1024 * 1024;

    GVGL3DS() = default;
    ~GVGL3DS() override;

    bool initWithSprite(GVSprite* sprite, platform::Dict& castDict) override;
    platform::Dict GetCastDict() const override;
    platform::Dict GetUndoCastDictWithKeys(const QStringList& keys) const override;
    // Stored surfaces that differ in number or names from the model's
    // (an undone or redone surface split) replace its surfaces, meshes
    // included; otherwise only the face records change.
    void SetUndoCastDictWithDict(const platform::Dict& dict) override;
    bool CanMapFace(int face) const override { return face >= 0 && face < m_mTotSurfaces; }
    bool AcceptsValuesOnPos(int code) const override { return (code >= 0 && code <= 16) || code == 1306; }
    void CheckMouseDown() override {}
    void SelectPoints(int count, const unsigned* buffer) override;
    void CalculateSelectedPointsAnchor() override;
    void DragSelectedPoints(const float* amount) override;
    bool CanSmoothSurface() const override { return false; }
    void CreateLists() override;
    void DrawFaces() override;
    // Each face is drawn right after MakeTextureForFace.
    bool TakesOverTextureUnits() const override { return true; }
    void DrawFace(int face) override;
    void DrawSelectedFaces(const std::vector<int>& faces) override;

    void InitVariables();
    // The import (GVGL3DSLoad.cpp). False, with a log line, when the file
    // cannot be read; the surfaces read so far stay.
    bool LoadSurfacesFrom3DSFile(const QString& path);
    // Reads a model file whole and checks it before lib3ds may see it
    // (Model3DSCheck.h). False with `why` ("cannot read the model ...")
    // when it is refused.
    static bool ReadModelFile(const QString& path, QByteArray* bytes, QString* why);
    // Why the last import from a file failed; empty after a good one.
    const QString& LoadError() const { return mLoadError; }
    void ImportNode(Lib3dsFile* file, Lib3dsNode* node);
    void LoadSurfacesFromCastDict(platform::Dict& castDict);
    void AddNormals();
    void AddTexCoords();
    void SetMaterials();
    void SetModelScale();
    void InitVBOs();
    void CreateVBOForSurfaceIndex(int index);
    QStringList GetSurfacesNames() const;
    // Null means every surface.
    void SetSurfacesIndexesToGet(const platform::Value& indexes);
    platform::Array GetAllSurfaces(const platform::Dict& castDict) const;
    platform::Array GetSurfacesArrayWithIndexes(const std::vector<int>& indexes,
                                                const platform::Array& superSurfacesArray) const;
    platform::Dict CopySurfaces(const platform::Value& indexes);
    void RemoveSurfacesWithIndexes(const platform::Value& indexes);
    void AddSurfaces(const platform::Dict& castDict);
    void Release3DSurfaces();
    void DrawPointsOfFace(int face);
    void DrawStrokeSubObject(int) {}

    // The triangles of a surface with their normals and coordinates, as
    // its buffers draw them.
    void BuildSurface(int face, GeometrySink& sink) const;

    const std::vector<AN3DSSurface>& m3DSSurfaces() const { return m_m3DSSurfaces; }
    const std::vector<int>& mSurfacesIndexesToGet() const { return m_mSurfacesIndexesToGet; }
    const std::array<float, 3>& PointsSelectedAnchorPoint() const { return mPointsSelectedAnchorPoint; }
    float gScaleFactorX = 1.0f, gScaleFactorY = 1.0f, gScaleFactorZ = 1.0f;
    float gShiftFactorX = 0.0f, gShiftFactorY = 0.0f, gShiftFactorZ = 0.0f;

private:
    static std::vector<int> IndexList(const platform::Value& indexes);
    // One mesh as a surface named `name`, held to the mesh budgets; false
    // once the model has as many surfaces as it may keep.
    bool ImportMesh(Lib3dsFile* file, Lib3dsMesh* mesh, const std::string& name);
    // The model's surfaces become these stored ones (mesh data and face
    // dictionaries), drawn at the model's own scale.
    void ReplaceSurfaces(const platform::Array& surfaces);
    void UploadColors(int face);
    void UploadVertices(int face);

    std::vector<AN3DSSurface> m_m3DSSurfaces;
    std::vector<int> m_mSurfacesIndexesToGet;
    QString m3DSParentFolderPath;
    QString mLoadError;
    // The model file that could not be read: kept in the cast dictionary,
    // so a later open tries it again.
    QString mUnreadModelPath;
    // The last selected point the anchor computation met.
    int mMarkerPoint = -1;
};
