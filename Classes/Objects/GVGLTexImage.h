// Textures made from still pictures, in two forms:
// - a mipmapped 2D texture whose sides are scaled to powers of two within
//   the GL maximum (image files mapped on faces or the stage background,
//   the reflection map, the checkerboard);
// - pixel-exact rectangle textures: one or several pictures kept side by
//   side in one block of memory and uploaded into one or more GL textures
//   (stage icons, text pages cycled through a few GL textures, counter
//   digits).
//
// Every picture, whatever its file format, depth, palette or row padding,
// is converted to tightly packed 8-bit RGBA (bytes R, G, B, A; the first
// row is the top of the picture) before anything is copied or uploaded.
// Declared picture sizes are checked before decoding, and every byte count
// is computed in size_t with overflow checks.
#pragma once

#include "Classes/Objects/GVGLTexture.h"
#include "Platform/PictureScaling.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QImageReader;

class GVGLTexImage : public GVGLTexture {
public:
    // Largest picture the decoder accepts, per side, in pixels and in
    // decoded bytes (16-bit pictures take 8 bytes a pixel). A picture is
    // decoded whole before it is scaled to its texture, and no texture here
    // is worth more than 64 million source pixels (an 8192 x 8192 texture),
    // so a small file declaring a huge size is refused before decoding.
    static constexpr int kMaxImageSide = 32768;
    static constexpr int64_t kMaxPicturePixels = int64_t(8192) * 8192;
    static constexpr int kAllocationLimitMB = 512;
    // Largest pixel block of the rectangle form (all its pictures).
    static constexpr size_t kMaxBlockBytes = size_t(1) << 30;
    // Upper bound on the GL textures a rectangle form may ask for.
    static constexpr int kMaxTexturesLoaded = 1024;

    // Results of LoadBufferFromImageData.
    enum DecodeResult {
        kDecodeOk = 0,
        kDecodeNoData = -2,        // empty data or no destination
        kDecodeUnreadable = -3,    // not a picture, truncated or damaged
        kDecodeTooLarge = -4,      // declared size above the limits
        kDecodeBadSize = -5,       // destination size invalid
    };

    GVGLTexImage();
    ~GVGLTexImage() override;

    // Each answers the texture, or null when the picture cannot be read or
    // loaded (the reason is logged).
    static std::unique_ptr<GVGLTexImage> CreateTexture2DWithImagePath(const QString& path, ANDocumentHost* mainObj);
    static std::unique_ptr<GVGLTexImage> CreateTextureRectWithImagePath(const QString& path, ANDocumentHost* mainObj);
    static std::unique_ptr<GVGLTexImage> CreateTextureRectWithImages(const QList<QByteArray>& images, ANDocumentHost* mainObj,
                                                                     int bufferTotTex);
    static std::unique_ptr<GVGLTexImage> CreateTextureRectWithImage(const QImage& image, ANDocumentHost* mainObj);
    // The same without a thumbnail, for pictures the program draws for
    // itself (a counter's glyphs and side texts): no well shows them, and
    // each thumbnail would cost 16 KB and its scaling.
    static std::unique_ptr<GVGLTexImage> CreateTextureRectWithImageNoThumbnail(const QImage& image,
                                                                              ANDocumentHost* mainObj);
    // The rectangle form from pictures already in memory (the 2D text's
    // tiles), with no encoding on the way: every picture takes the first
    // one's size; bufferTotTex GL textures as for encoded pictures.
    static std::unique_ptr<GVGLTexImage> CreateTextureRectWithTiles(const QList<QImage>& tiles, ANDocumentHost* mainObj,
                                                                    int bufferTotTex);
    bool initTextureRectWithTiles(const QList<QImage>& tiles, ANDocumentHost* mainObj, int bufferTotTex);
    // What the document's media registry makes for a path: target
    // GL_TEXTURE_2D gives the mipmapped form, any other the rectangle form.
    static std::unique_ptr<GVGLTexImage> CreateForTarget(unsigned target, const QString& path, ANDocumentHost* mainObj);

    bool initTexture2DWithImagePath(const QString& path, ANDocumentHost* mainObj) override;
    bool initTextureRectWithImagePath(const QString& path, ANDocumentHost* mainObj) override;
    bool initTextureRectWithImages(const QList<QByteArray>& images, ANDocumentHost* mainObj, int bufferTotTex) override;
    bool initTextureRectWithImage(const QImage& image, ANDocumentHost* mainObj) override;

    // Release every GL and memory object and load the path again into the
    // same object, keeping its controller, so every holder keeps its
    // reference. When the file can no longer be read the texture keeps
    // its media path, target and wrap but has no GL objects (it draws
    // nothing) and the answer is false.
    bool ReloadTexture2DWithImagePath(const QString& path);
    bool ReloadTextureRectWithImagePath(const QString& path, ANDocumentHost* mainObj);
    // The reload matching the texture's target (what the registry sends
    // after a file changed on disk).
    bool Reload(const QString& path);

    // The GL names (mTotTexturesLoaded of them); null, with a beep and a
    // log line, when there are none.
    const unsigned* getTexture() override;
    // Uploads picture i of the block into GL texture j; out-of-range
    // numbers do nothing.
    void LoadSingleTexture(int i, int intoIndex);
    // One LZW-compressed RGBA TIFF per picture of the block; empty without
    // a block.
    QList<QByteArray> GetImagesArrayFromHandle() const;
    // The picture at path (made absolute against the main object's
    // document folder and with links resolved) turned upright as its file
    // says, or a null image when it is missing, unreadable or too large.
    QImage GetNSImageForTexture(const QString& path) const;
    // The path, a relative one taken in the main object's document folder;
    // empty for a relative path without a document folder.
    QString AbsoluteMediaPath(const QString& path) const;
    // Decodes every picture into a new block at texWidth x texHeight and
    // creates the GL textures (mTotTexturesLoaded of them; 0 asks for 1,
    // or 2 with two pictures or more), uploading the first pictures into
    // them. Answers false on any failure; the caller releases.
    bool LoadAllPictures(const QList<QByteArray>& images);
    // Deletes the GL names and frees the block. The media path stays.
    void ReleaseAllObjects();

    // Decodes one encoded picture, scaled from its natural size to width x
    // height, into dest as tight RGBA rows (width x height x 4 bytes).
    // Records the natural size in texOriginalWidth/Height. depth is the
    // bits per pixel asked for; only 32 exists here.
    int LoadBufferFromImageData(const QByteArray& data, uint8_t* dest, int width, int height, int depth);

    // ---- decoding, shared by every path into a texture
    // Reads a picture with the safety limits: the declared size is checked
    // before anything is decoded. Null on any failure; *error (optional)
    // receives one of DecodeResult. Turned upright, unless orientation is
    // given (platform::picture::readSafely).
    static QImage ReadImageSafely(QImageReader& reader, int* error = nullptr,
                                  platform::picture::Orientation* orientation = nullptr);
    // Whether ReadImageSafely would read the picture, decoding it the
    // cheapest whole way (a JPEG at an eighth of its sides): the check of
    // a dropped file, which the texture then decodes once.
    static bool CanReadImage(QImageReader& reader, int* error = nullptr);
    // Whether a picture of this declared size may be decoded at all.
    static bool DeclaredSizeAcceptable(const QSize& declared);
    // The size the picture file at the path declares, turned upright (its
    // header alone is read); invalid when it declares none or is no
    // regular file.
    static QSize DeclaredPictureSize(const QString& path);
    static QImage ReadImageData(const QByteArray& data, int* error = nullptr);
    // The picture as tight RGBA rows of width x 4 bytes, scaled to width x
    // height (smooth) when its size differs. Empty on failure.
    static std::vector<uint8_t> ToTightRGBA(const QImage& image, int width, int height);
    // The same rows as a picture of 8-bit RGBA (whose rows are tight),
    // from a stored picture turned upright on the way; null on failure.
    static QImage TightRGBAImage(QImage image, int width, int height,
                                 platform::picture::Orientation orientation = QImageIOHandler::TransformationNone);
    // The same rows written straight into dest (width x height x 4 bytes);
    // false, with dest untouched, on failure.
    static bool CopyTightRGBA(const QImage& image, int width, int height, uint8_t* dest);
    // Mipmapped textures of at most this many texels get their levels made
    // here rather than by the renderer: a software renderer would compile
    // shaders to draw them, which costs far more than averaging a small
    // picture. Larger ones keep the renderer's own generation: the software
    // renderer holds far more memory for every draw that samples a texture
    // of 256 x 256 or more whose levels came from here (about 35 KiB a
    // sprite drawn, as every sprite samples the reflection map).
    static constexpr int kMipmapsMadeHereMaxTexels = 128 * 128;
    // Rows of a larger texture handed to the renderer at a time: made and
    // uploaded while they are in the cache, never a whole copy of the
    // texture beside the renderer's.
    static constexpr int kUploadBandRows = 32;
    // The mipmap level below an 8-bit RGBA one: each side halved (a side
    // of 1 stays 1), each texel the rounded mean of the two or four texels
    // it covers, channel by channel. Null for a null or other picture.
    static QImage NextMipmapLevel(const QImage& level);
    // a * b * c * d in size_t, or 0 when a factor is negative or the
    // product overflows.
    static size_t CheckedBytes(int64_t a, int64_t b, int64_t c, int64_t d);

    int mTotImages() const { return m_mTotImages; }
    int mTotTextures() const { return m_mTotTextures; }
    int mTotTexturesLoaded() const { return m_mTotTexturesLoaded; }
    // Picture i of the block (tight RGBA), or null.
    const uint8_t* mTexturesPtr(int i) const;
    size_t blockBytes() const { return mBlockBytes; }

private:
    bool InitRectWithImage(const QImage& image, ANDocumentHost* mainObj, bool thumbnail);
    // The picture as stored, turned upright into the texture.
    bool LoadGLTexturesFromImage(QImage image, platform::picture::Orientation orientation);
    QImage ReadPictureForTexture(const QString& path, platform::picture::Orientation* orientation) const;
    bool InitRectFromImage(const QImage& image);
    bool CreateAndLoadTextures();
    void UploadPicture(int i, int j);
    bool RectSizeAcceptable(int width, int height) const;
    // A still picture in rectangle textures of this size, RGBA.
    void SetStillRectangleSize(QSize size);

    int m_mTotImages = 0;
    int m_mTotTextures = 0;
    int m_mTotTexturesLoaded = 0;
    std::vector<unsigned> mBinds;
    std::unique_ptr<uint8_t[]> mTexturesBaseH;
    size_t mBlockBytes = 0;
    std::vector<uint8_t*> m_mTexturesPtr;

    // Upload settings of every rectangle upload. Client storage and the
    // texture range are used only where the renderer offers them.
    int mNewUnpackAlignment = 1;
    int mNewUnpackClientStorageApple = 1;
    int mNewUnpackRowLength = 0;
    unsigned mNewTextureHint = 0x85BF; // GL_STORAGE_SHARED_APPLE
    bool mNewTextureRange = true;
};
