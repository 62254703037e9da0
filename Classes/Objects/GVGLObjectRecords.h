// The records a scene object keeps per face and per texture slot, the kind
// numbers written into documents, and the ids the inspector uses to read
// and change face and slot values.
#pragma once

#include <QString>

#include <array>
#include <utility>
#include <vector>

class GVGLTexture;

// The kind number of a cast class, stored as the sprite's and tree node's
// kind and written into documents. 7 and 11 are not used.
enum CastKind : int {
    kCastKindGroup = 0,
    kCastKindSong = 1,
    kCastKindSphere = 2,
    kCastKindImage = 3,
    kCastKindCube = 4,
    kCastKindCylinder = 5,
    kCastKindTube = 6,
    kCastKindCake = 8,
    kCastKindCone = 9,
    kCastKind3DText = 10,
    kCastKindText = 12,
    kCastKindTorus = 13,
    kCastKindDisk = 14,
    kCastKindScript = 15,
    kCastKindPathExtrude = 16,
    kCastKindPathRevolve = 17,
    kCastKindCamera = 18,
    kCastKind2DCounter = 19,
    kCastKindStar = 20,
    kCastKindLight = 21,
    kCastKindChart = 22,
    kCastKindPath = 23,
    kCastKindObj = 24,
    kCastKind3DS = 25,
};

// Face material values, by face.
enum SurfaceParameterId : int {
    kSurfaceReflection = 1211, // slot 2 opacity
    kSurfaceSpecular = 1212,   // specular level (red)
    kSurfaceShininess = 1213,
    kSurfaceAmbient = 1214,    // ambient level (red)
    kSurfaceDiffuse = 1215,    // diffuse level (red)
    kSurfaceEmission = 1216,   // emission level
    kSurfaceProjection = 2023, // the face's mapping projection
};

// Texture slot values, by face and slot.
enum TextureParameterId : int {
    kTextureMediaWidth = 112,  // pixels of the media file as loaded; read only
    kTextureMediaHeight = 113, // read only
    kTextureProjection = 2000,
    kTextureBlendMode = 2001,
    kTextureOpacity = 2002,
    kTextureFillMode = 2003,
    kTextureRectX = 2004,
    kTextureRectY = 2005,
    kTextureRectWidth = 2006,
    kTextureRectHeight = 2007,
    kTextureKind = 2008,       // 1 image, 2 movie or composition; read only
    kTextureOn = 2009,
    kTextureMovieStart = 2010, // seconds
    kTextureLoop = 2011,
    kTextureRestart = 2012,
    kTextureAngle = 2015,      // degrees
    kTextureSourceChannels = 2024, // read only
};

// GL enums the records hold, so that headers need no GL header.
namespace GVGLEnum {
inline constexpr unsigned kTriangles = 0x0004;
inline constexpr int kClampToEdge = 0x812F;
inline constexpr int kClampToBorder = 0x812D;
inline constexpr int kRepeat = 0x2901;
inline constexpr int kMirroredRepeat = 0x8370;
inline constexpr int kDecal = 0x2101;
inline constexpr int kModulate = 0x2100;
inline constexpr int kCombine = 0x8570;
inline constexpr int kBlend = 0x0BE2;
inline constexpr int kReplace = 0x1E01;
inline constexpr unsigned kLine = 0x1B01;
inline constexpr unsigned kFill = 0x1B02;
inline constexpr unsigned kSmooth = 0x1D01;
inline constexpr unsigned kFlat = 0x1D00;
inline constexpr unsigned kCW = 0x0900;
inline constexpr unsigned kCCW = 0x0901;
} // namespace GVGLEnum

// One texture slot of a face (one per texture unit).
struct GVTextureSlot {
    // Fill modes and blend modes.
    enum { kFillClampToEdge = 0, kFillClampToBorder = 1, kFillRepeat = 2, kFillMirroredRepeat = 3 };
    enum { kBlendDecal = 0, kBlendModulate = 1, kBlendInterpolate = 2, kBlendGL = 3, kBlendReplace = 4 };

    // A use of the document's media registry; null when nothing is loaded.
    // The slot gives it back (EmptyTexture) before dropping it.
    GVGLTexture* texture = nullptr;
    // The media path as stored in documents. It is kept when the file
    // could not be loaded (missing media), so that a save writes it back.
    QString mapPath;
    int on = 1;
    int fillMode = kFillClampToEdge;
    // x, y, width, height of the image on the face; the whole face is
    // (0, 0, 1, 1).
    std::array<float, 4> mapRect{0.0f, 0.0f, 1.0f, 1.0f};
    float angle = 0.0f; // degrees
    unsigned projection = 0; // 1 sphere map (reflection)
    unsigned sourceChannels = 0;
    unsigned blendMode = kBlendDecal;
    float blendOpacity = 1.0f;
    float movieStart = 0.0f; // seconds
    bool loop = true;
    bool restart = false;
    QString hrMoviePath;
    // Texture matrix, recomputed whenever the rectangle, angle, fill mode
    // or texture changes.
    float translationS = 0.0f;
    float translationT = 0.0f;
    float scaleS = 1.0f;
    float scaleT = 1.0f;
    int wrap = GVGLEnum::kClampToEdge;
    int envMode = GVGLEnum::kDecal;

    // Holds a texture that can be drawn.
    bool hasTexture() const { return texture != nullptr; }
};

// One face of a cast with its material and its texture slots.
struct GVFaceRecord {
    bool on = true;
    std::array<float, 4> color{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> ambient{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> specular{0.0f, 0.0f, 0.0f, 1.0f};
    float shininess = 0.0f;
    std::array<float, 4> emission{0.0f, 0.0f, 0.0f, 1.0f};          // the level
    std::array<float, 4> effectiveEmission{0.0f, 0.0f, 0.0f, 1.0f}; // colour x level
    unsigned projection = 0;
    QString name;
    unsigned primitive = GVGLEnum::kTriangles;
    // Slots that are on and hold a texture, ascending.
    std::vector<int> mappedSlots;
    std::vector<GVTextureSlot> texSlots; // one per texture unit ("slots" is a Qt keyword)

    int mappedSlotCount() const { return static_cast<int>(mappedSlots.size()); }
};

// The faces of an object. Any access that may change a face (the
// non-const accessors) counts as a change, so that what drawing derives
// from the faces' state can be kept until the next change: code that only
// reads in a non-const function reads through std::as_const.
class GVFaceRecords {
public:
    using const_iterator = std::vector<GVFaceRecord>::const_iterator;
    using iterator = std::vector<GVFaceRecord>::iterator;

    size_t size() const { return mFaces.size(); }
    bool empty() const { return mFaces.empty(); }
    const GVFaceRecord& operator[](size_t face) const { return mFaces[face]; }
    GVFaceRecord& operator[](size_t face)
    {
        ++mGeneration;
        return mFaces[face];
    }
    const_iterator begin() const { return mFaces.begin(); }
    const_iterator end() const { return mFaces.end(); }
    iterator begin()
    {
        ++mGeneration;
        return mFaces.begin();
    }
    iterator end() { return mFaces.end(); }
    void assign(size_t count, const GVFaceRecord& face)
    {
        ++mGeneration;
        mFaces.assign(count, face);
    }
    void clear()
    {
        ++mGeneration;
        mFaces.clear();
    }
    GVFaceRecords& operator=(std::vector<GVFaceRecord>&& faces)
    {
        ++mGeneration;
        mFaces = std::move(faces);
        return *this;
    }
    const std::vector<GVFaceRecord>& records() const { return mFaces; }
    // Grows with every access that may have changed a face.
    unsigned long long generation() const { return mGeneration; }

private:
    std::vector<GVFaceRecord> mFaces;
    unsigned long long mGeneration = 0;
};

// The vertex buffers of one face of a mesh kind, with the client copies
// the buffers were filled from. Buffer names are 0 when not made.
struct GVVBORecord {
    int indexCount = 0;
    int vertexCount = 0;
    int normalCount = 0;
    int texCoordCount = 0;
    unsigned indexBuffer = 0;
    unsigned vertexBuffer = 0;
    unsigned normalBuffer = 0;
    unsigned texCoordBuffer = 0;
    unsigned colorBuffer = 0;
    int count1 = 0;
    int count2 = 0;
    std::vector<unsigned> indexes;
    std::vector<float> vertices;  // 3 floats a vertex
    std::vector<float> normals;   // 3 floats a normal
    std::vector<float> texCoords; // 2 floats a coordinate
    std::vector<float> colors;    // 4 floats a colour
};
