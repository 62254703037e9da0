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

    // The steps of the parse. The line steps read one line of the
    // normalised text (lines end with a carriage return, or with End for
    // a text that needed no normalising) from `index`, the position after
    // the line's keyword; each writes entry number vIndex (tIndex,
    // fIndex; for a polygon, the record at position fVeIndex) of its
    // output, growing it as needed, and answers the position where the
    // line's data ended, or -1 when the line is malformed: a line end
    // where data is expected, a number that is not finite or out of a
    // float's range.
    //
    // "v" and "vn": three numbers (a fourth is ignored).
    template <char End = '\r', typename T>
    static long long ParseVertex(std::string_view text, size_t index, std::vector<T>& vertex, size_t vIndex);
    // "vt": two numbers.
    template <char End = '\r'>
    static long long ParseTexCoo(std::string_view text, size_t index, std::vector<double>& vertex, size_t tIndex);
    // "f": the record {n, p1 .. pn} of the polygon's point numbers, each
    // made 0-based (an entry "7/2/5" names point 7, a sign is ignored;
    // kNoPoint for an entry that names none); at least three entries.
    template <char End = '\r'>
    static long long ParseFacets(std::string_view text, size_t index, std::vector<uint32_t>& faceVe, size_t fVeIndex);
    // "g": the group's name, the rest of the line without its trailing
    // spaces; an empty name is malformed.
    template <char End = '\r'>
    static long long ParseGroups(std::string_view text, size_t index, std::vector<std::string_view>& array,
                                 size_t fIndex);
    static constexpr uint32_t kNoPoint = 0xFFFFFFFFu;
    // The first totVertex points centred and each axis scaled into
    // -1 .. +1 (a flat axis is divided by 1) into mesh.vertices, and the
    // half sizes: the half extents, 100 times larger when any is below 1.
    static void CenterTheObject(const std::vector<double>& vertex, size_t totVertex, Mesh& mesh);
    // Appends the triangles of the first totFacets polygon records of
    // faceVe to trianglesVe, each polygon fanned p1 p2 p3, then
    // pk p1 pk-1; answers the number of triangles made.
    static size_t MakeAllTriangles(const std::vector<uint32_t>& faceVe, std::vector<uint32_t>& trianglesVe,
                                   size_t totFacets);
    // The normals of the first totVertex points: the sum of the unit
    // normals of the triangles (of the first totFacets) each point is a
    // corner of, normalised (a zero sum stays zero).
    static void SetNormals(std::vector<float>& normals, const std::vector<float>& vertex, size_t totVertex,
                           const std::vector<uint32_t>& facets, size_t totFacets);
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
