// The 3D text: an attributed string shown as a solid (cast kind 10), with
// the faces "Front", "Back" and "Extrusion".
//
// The glyphs of the string stand one after the other on one baseline from
// the origin, by their advances (no line breaks, no kerning), each in the
// font of its character. Their outlines become closed contours; these are
// flattened into cap outlines ("mVertexArray", points in font units) and
// into wall outlines with a direction per point ("mExtrudeArray"), both
// stored in the cast dictionary so a loaded object rebuilds its geometry
// without the fonts. The geometry lives in the unit box: x and y -1..1
// across the outlines' bounding box, the front cap at z = +1, the back
// cap at z = -1, the walls between; the sprite's size scales it.
//
// Geometry is made on the CPU into the per-face buffer records (caps:
// unique vertices and triangles; walls: two vertices per outline point
// and quads), then put into static buffers drawn through one display list
// per face. GVGL3DText.cpp holds the life cycle, the dictionaries and the
// outlines from the string; GVGL3DTextGeometry.cpp the caps, walls, GL
// side and drawing.
#pragma once

#include "Classes/Objects/KeyedCast.h"
#include "Classes/Paths/OutlineWalls.h"
#include "Platform/BezierPath.h"
#include "Platform/Text/ANAttributedString.h"
#include "Platform/Value.h"

#include <array>
#include <optional>
#include <vector>

class GeometrySink;


class GVGL3DText : public KeyedCast<GVGL3DText> {
public:
    using CapOutline = std::vector<std::array<float, 2>>;
    using WallOutline = std::vector<OutlineWallVertex>;

    // The document version from which the stored internal-faces flag is
    // kept as it is.
    static constexpr int kFirstVersionWithInternalFacesFlag = 909;
    // Flattening tolerance of the glyph outlines, in points.
    static constexpr double kOutlineFlatness = 0.2;

    static int GetCastKind() { return kCastKind3DText; }
    // Slots 0-16 and 75.
    static void GetCastParameterFlags(GVParameterFlags& flags);
    static void RegisterCastClass();
    // Its own stored keys (the base keys are the object's).
    static const CastKeyTable<GVGL3DText>& KeyTable();

    GVGL3DText();
    ~GVGL3DText() override;

    // Fails when a stored text ("stringData", else "g3DStringData") cannot
    // be read; the default text is used only when neither key exists.
    bool initWithSprite(GVSprite* sprite, platform::Dict& castDict) override;

    bool CanMapFace(int face) const override { return face >= 0 && face < 3; }
    bool AcceptsValuesOnPos(int pos) const override { return (pos >= 0 && pos <= 16) || pos == 1306; }
    bool CanSmoothSurface() const override { return false; }
    int GetSlices() const override { return -1; }
    void CreateLists() override;
    void DrawFaces() override;
    void DrawFace(int face) override;
    void DrawSelectedFaces(const std::vector<int>& faces) override;

    // ---- the text
    ANAttributedString GetString() const { return m3DString; }
    // New outlines and geometry; the sprite's size X and Y (all keys) are
    // scaled by the change of the outlines' extent, so the letters keep
    // their size.
    void SetString(const ANAttributedString& string);
    std::optional<platform::ANAttributedString> GetCastString() const override { return GetString(); }
    bool SetCastString(const platform::ANAttributedString& string) override
    {
        SetString(string);
        return true;
    }
    std::optional<QString> DocumentText() const override { return m3DString.string(); }
    // "Animora" in Impact at 140 points (the system font when Impact is
    // missing), grey.
    static ANAttributedString Default3DTextString();

    // The closed glyph contours of a string in font units, y up, the first
    // glyph's origin at (0, 0). Characters whose font is not installed are
    // drawn in the system font.
    static std::vector<platform::BezierPath> GlyphContours(const ANAttributedString& string);

    // ---- the build
    void CreateListsWithString(const ANAttributedString& string);
    void MakeFacesArrayWithPaths(const std::vector<platform::BezierPath>& contours);
    void MakeExtrudeArrayWithPaths(const std::vector<platform::BezierPath>& contours);
    void CreateFacesList();
    void CreateExtrudeList();

    // ---- what was built
    const std::vector<CapOutline>& mVertexArray() const { return m_mVertexArray; }
    const std::vector<WallOutline>& mExtrudeArray() const { return m_mExtrudeArray; }
    float mOriginalSizeW2() const { return m_mOriginalSizeW2; }
    float mOriginalSizeH2() const { return m_mOriginalSizeH2; }
    float sizeW2() const { return mSizeW2; }
    float sizeH2() const { return mSizeH2; }

    // The geometry of a face (0 front, 1 back, 2 walls) as plain
    // primitives: triangles for the caps, quads for the walls, each vertex
    // with its normal and its texture coordinate on unit 0, after the
    // face's winding. Nothing for a face without geometry.
    void EmitFace(int face, GeometrySink& sink) const;
    // The faces that are on, in the order they are drawn.
    void EmitFaces(GeometrySink& sink) const;

private:
    // The stored outlines, when both arrays are present and every point
    // is a finite number.
    bool ReadStoredOutlines(const platform::Dict& castDict);
    // Caps and walls into buffers and lists (needs GL; false without).
    bool UploadFace(int face);
    // The buffers and lists of a build not uploaded yet: a build only
    // computes the geometry; GL receives it when the object is first
    // drawn, so a text that is rebuilt several times before a frame
    // (a typed string, a loaded document) uploads once.
    void UploadPendingFaces();
    void ClearGeometry();

    ANAttributedString m3DString;
    std::vector<CapOutline> m_mVertexArray;
    std::vector<WallOutline> m_mExtrudeArray;
    float m_mOriginalSizeW2 = 0.0f;
    float m_mOriginalSizeH2 = 0.0f;
    bool mUploadPending = false;
};
