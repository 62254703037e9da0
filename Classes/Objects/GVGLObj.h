// The OBJ mesh object (cast kind 24): a polygon mesh read from the text of
// a Wavefront OBJ file, with one face ("External").
//
// On creation the object parses the text (GVGLObjParse.cpp), fans the
// polygons into triangles, centres and normalises the points into
// -1..+1, computes normals when the file has none for every point, makes
// planar texture coordinates and fills one vertex-buffer record, drawn
// through one display list. From then on the geometry lives in the record
// and in the cast dictionary ("vboArray", little-endian blocks); the text
// is not kept.
#pragma once

#include "Classes/Objects/KeyedCast.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

class GeometrySink;


class GVGLObj : public KeyedCast<GVGLObj> {
public:
    static int GetCastKind() { return kCastKindObj; }
    static void GetCastParameterFlags(GVParameterFlags& flags);
    static void RegisterCastClass();
    // Its own stored keys (the base keys are the object's).
    static const CastKeyTable<GVGLObj>& KeyTable();

    GVGLObj() = default;
    ~GVGLObj() override;

    bool initWithSprite(GVSprite* sprite, platform::Dict& castDict) override;
    bool CanMapFace(int face) const override { return face == 0 && ValidFace(0); }
    bool AcceptsValuesOnPos(int code) const override { return (code >= 0 && code <= 16) || code == 1306; }
    void Init3DParametersArray() override {}
    bool CanSmoothSurface() const override { return false; }
    void CreateLists() override;
    void DrawFaces() override;
    // Each face is drawn right after MakeTextureForFace.
    bool TakesOverTextureUnits() const override { return true; }
    void DrawFace(int face) override;
    void DrawSelectedFaces(const std::vector<int>& faces) override;

    // ---- parsing (GVGLObjParse.cpp)
    enum class ParseStatus {
        Built,         // geometry made
        Malformed,     // a "v", "vt", "vn", "f" or "g" line broke the line rules
        TooFewPoints,  // fewer than 3 points or no polygon
        NotAscii,      // a byte above 127 in a "v", "vt", "vn" or "f" line
        TooLarge,      // more points or triangles than a mesh may have
    };
    // What a text gives, before any GL: normalised points, their normals
    // and planar coordinates, three indexes a triangle, and the half sizes.
    struct Mesh {
        std::vector<float> vertices;  // 3 floats a point, in -1..+1
        std::vector<float> normals;   // 3 floats a point
        std::vector<float> texCoords; // 2 floats a point
        std::vector<uint32_t> indexes;
        float sizeW2 = 0.5f, sizeH2 = 0.5f, sizeD2 = 0.5f;
        int droppedTriangles = 0; // naming points that do not exist
        int groups = 0;
        // What the text held when it gave no geometry: its "v" and "f"
        // lines, and the line (from 1) of a Malformed answer.
        long long filePoints = 0;
        long long filePolygons = 0;
        size_t malformedLine = 0;
    };
    static ParseStatus ParseObjText(std::string_view text, Mesh& mesh);
    // The line of the file (from 1) that makes ParseObjText answer
    // NotAscii, 0 when none does: bytes above 127 are read only in
    // comments, names and the lines the parse skips.
    static size_t LineNotAscii(std::string_view text);
    // Parses and builds the buffers and list; answers whether geometry was
    // made (a text without geometry gives an object that draws nothing).
    bool CreateListWithObjData(const QByteArray& data);
    ParseStatus LastParseStatus() const { return mLastParseStatus; }

    // ---- stored form
    platform::Array GetVBOArray() const;
    // Answers whether a record with points was built; on a refusal the
    // reason is logged and kept.
    bool CreateVBOFromArray(const platform::Array& array);
    const QString& LastStoreError() const { return mLastStoreError; }

    // Fills record 0 from a parsed mesh: client copies, GL buffers when a
    // context of the share group is at hand, then the display list.
    void CreateVBO(Mesh&& mesh);
    // The triangles of record 0 with their normals and planar coordinates,
    // as the display list records them.
    void BuildFace(int face, GeometrySink& sink) const;
    // How many times the display list was recorded.
    int ListBuilds() const { return mListBuilds; }

    void DrawStrokeSubObject(int) {}

private:
    void UploadBuffers(GVVBORecord& record);
    void DeleteLists();

    ParseStatus mLastParseStatus = ParseStatus::TooFewPoints;
    QString mLastStoreError;
    int mListBuilds = 0;
};
