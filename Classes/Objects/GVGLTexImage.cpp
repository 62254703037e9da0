/*
 * Turns pictures from files, encoded bytes, decoded images or tiles into OpenGL textures of two
 * forms. A 2D texture is scaled to powers of two and carries mipmaps, and its pixels are dropped
 * after the upload. Rectangle textures keep the picture's pixel size and are fed from one memory
 * block that holds the pictures back to back and stays allocated, so that a picture can later be
 * loaded into one of a smaller number of texture names. The factories run an init method, which
 * releases old state, sets the sizes, checks limits, decodes and uploads in a shared context; a
 * failed init yields no object.
 */
#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Objects/TextureBindingGuard.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/GVGLManager.h"
#include "Platform/SafePictureReader.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QOpenGLContext>

#include <GL/gl.h>

#include <algorithm>
#include <optional>
#include <cstring>
#include <limits>
#include <new>

#ifndef GL_UNPACK_CLIENT_STORAGE_APPLE
// These tokens are defined here for GL headers that lack them. The two Apple ones are passed to GL
// only after the matching extension has been found at run time.
#define GL_UNPACK_CLIENT_STORAGE_APPLE 0x85B2
#endif
#ifndef GL_TEXTURE_STORAGE_HINT_APPLE
#define GL_TEXTURE_STORAGE_HINT_APPLE 0x85BC
#endif
#ifndef GL_TEXTURE_BINDING_RECTANGLE
#define GL_TEXTURE_BINDING_RECTANGLE 0x84F6
#endif
#ifndef GL_PROXY_TEXTURE_RECTANGLE
#define GL_PROXY_TEXTURE_RECTANGLE 0x84F7
#endif

namespace {

// Keeps the current unit's binding of one target and the client pixel
// store, and puts both back: creating a texture must not change what the
// drawing code (and its texture-unit cache) believes is bound.
class BindingGuard {
public:
    // A target other than GL_TEXTURE_2D is taken to be the rectangle target. The binding belongs
    // to the texture unit active now, so the active unit must not change while the guard lives, or
    // the destructor would restore the binding on another unit.
    explicit BindingGuard(GLenum target)
        : mTarget(target)
    {
        glGetIntegerv(target == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_RECTANGLE, &mPrevious);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    }
    ~BindingGuard()
    {
        glPopClientAttrib();
        glBindTexture(mTarget, static_cast<GLuint>(mPrevious));
    }

private:
    GLenum mTarget;
    GLint mPrevious = 0;
};


bool hasClientStorage()
{
    return GVGLTexture::HasGLExtension("GL_APPLE_client_storage");
}

bool hasTextureRange()
{
    return GVGLTexture::HasGLExtension("GL_APPLE_texture_range");
}

using TextureRangeFn = void (*)(GLenum, GLsizei, const void*);

} // namespace

// ---------------------------------------------------------------------------
// Creation

GVGLTexImage::GVGLTexImage() = default;

GVGLTexImage::~GVGLTexImage()
{
    ReleaseAllObjects();
}

// Returns null when the init method fails; the half-made object is destroyed on the way out. The
// other factories follow the same pattern.
std::unique_ptr<GVGLTexImage> GVGLTexImage::CreateTexture2DWithImagePath(const QString& path, ANDocumentHost* mainObj)
{
    auto t = std::make_unique<GVGLTexImage>();
    if (!t->initTexture2DWithImagePath(path, mainObj))
        return nullptr;
    return t;
}

std::unique_ptr<GVGLTexImage> GVGLTexImage::CreateTextureRectWithImagePath(const QString& path, ANDocumentHost* mainObj)
{
    auto t = std::make_unique<GVGLTexImage>();
    if (!t->initTextureRectWithImagePath(path, mainObj))
        return nullptr;
    return t;
}

// The first image sets the size for all pages. bufferTotTex is how many texture names are made for
// them, clamped to 0 through kMaxTexturesLoaded; with 0, CreateAndLoadTextures picks the number.
std::unique_ptr<GVGLTexImage> GVGLTexImage::CreateTextureRectWithImages(const QList<QByteArray>& images,
                                                                        ANDocumentHost* mainObj, int bufferTotTex)
{
    auto t = std::make_unique<GVGLTexImage>();
    if (!t->initTextureRectWithImages(images, mainObj, bufferTotTex))
        return nullptr;
    return t;
}

std::unique_ptr<GVGLTexImage> GVGLTexImage::CreateTextureRectWithImage(const QImage& image, ANDocumentHost* mainObj)
{
    auto t = std::make_unique<GVGLTexImage>();
    if (!t->initTextureRectWithImage(image, mainObj))
        return nullptr;
    return t;
}

std::unique_ptr<GVGLTexImage> GVGLTexImage::CreateTextureRectWithImageNoThumbnail(const QImage& image,
                                                                                  ANDocumentHost* mainObj)
{
    auto t = std::make_unique<GVGLTexImage>();
    if (!t->InitRectWithImage(image, mainObj, false))
        return nullptr;
    return t;
}

// A target other than kTexture2D gives a rectangle texture.
std::unique_ptr<GVGLTexImage> GVGLTexImage::CreateForTarget(unsigned target, const QString& path, ANDocumentHost* mainObj)
{
    if (target == kTexture2D)
        return CreateTexture2DWithImagePath(path, mainObj);
    return CreateTextureRectWithImagePath(path, mainObj);
}

// The release comes first because it zeroes the counts that are set right after it. The fields
// describing the texture are filled in before the upload; LoadGLTexturesFromImage then replaces
// the sizes with the scaled ones.
bool GVGLTexImage::initTexture2DWithImagePath(const QString& path, ANDocumentHost* mainObj)
{
    ReleaseAllObjects();
    SetMainObj(mainObj);
    m_mTotTextures = 1;
    m_mTotImages = 1;
    if (path.isEmpty())
        return false;

    // The picture as its file stores it: it is turned upright on its way
    // into the texture, in the same pass that scales and converts it.
    platform::picture::Orientation orientation = QImageIOHandler::TransformationNone;
    QImage image = ReadPictureForTexture(path, &orientation);
    if (image.isNull()) {
        qWarning("FAILED initTexture2DWithImagePath %s", qPrintable(QFileInfo(path).fileName()));
        return false;
    }
    // Made before the upload, so that the decoded picture can be let go
    // as soon as the texture's pixels are made from it; the small
    // thumbnail is turned, not the picture.
    MakeThumbnail(image, QSizeF(64, 64));
    // The thumbnail box is square, so a picture turned by a quarter still fits it.
    m_mThumbnail = platform::picture::upright(m_mThumbnail, orientation);
    m_texKind = kKindStill;
    m_mTexTarget = kTexture2D;
    m_texSourceChannels = kRGBA;
    texMediaPath = path;
    // A quarter turn swaps the sides: a file stored as 4000 x 3000 with such an orientation counts
    // as 3000 x 4000 from here on.
    const QSize upright = platform::picture::orientedSize(image.size(), orientation);
    m_texWidth = upright.width();
    m_texHeight = upright.height();
    texSize = QSizeF(m_texWidth, m_texHeight);
    // A 2D texture is addressed from 0 to 1 whatever its size, so the ratios are 1. Rectangle
    // textures are addressed in pixels and store their width and height here instead.
    m_texRatioWidth = 1.0f;
    m_texRatioHeight = 1.0f;

    // A failed upload may already have put a texture name into mBinds; ReleaseAllObjects deletes
    // it.
    if (!LoadGLTexturesFromImage(std::move(image), orientation)) {
        qWarning("FAILED initTexture2DWithImagePath %s", qPrintable(QFileInfo(path).fileName()));
        ReleaseAllObjects();
        return false;
    }
    return true;
}

// Uploads one picture as a mipmapped 2D texture and takes the picture by value so that its memory
// can go early. The texture name is stored as soon as it exists, so on false the caller has to
// release it.
bool GVGLTexImage::LoadGLTexturesFromImage(QImage image, platform::picture::Orientation orientation)
{
    SharedContextScope scope;
    if (!scope.isValid())
        return false;
    const int maxSize = MaxTextureSize();
    if (maxSize <= 0)
        return false;

    m_mTotTexturesLoaded = 1;
    const QSize upright = platform::picture::orientedSize(image.size(), orientation);
    // The upright size of the picture is kept apart from the texture size, which is limited to
    // maxSize. NextMipmapLevel depends on both texture sides being powers of two.
    m_texOriginalWidth = upright.width();
    m_texOriginalHeight = upright.height();
    m_texWidth = NextPowerOf2MaxTexture(m_texOriginalWidth, maxSize);
    m_texHeight = NextPowerOf2MaxTexture(m_texOriginalHeight, maxSize);
    texSize = QSizeF(m_texWidth, m_texHeight);
    // Every picture is uploaded as 8-bit RGBA, whatever its source depth.
    m_texFormat = kRGBA;
    const auto cannotConvert = [this] {
        qWarning("GVGLTexImage: cannot convert a %d x %d picture to %d x %d", m_texOriginalWidth,
                 m_texOriginalHeight, m_texWidth, m_texHeight);
        return false;
    };

    // A small texture's pixels are made whole, its levels from them; a
    // large one's go to the renderer a band of rows at a time, straight
    // from the pass that turns, scales and converts the picture, and the
    // renderer makes the levels.
    const bool levelsMadeHere = qint64(m_texWidth) * m_texHeight <= kMipmapsMadeHereMaxTexels;
    // Stays null on the band path, where the texture is first allocated without pixels.
    QImage texBytes;
    if (levelsMadeHere) {
        texBytes = TightRGBAImage(std::move(image), m_texWidth, m_texHeight, orientation);
        image = QImage();
        if (texBytes.isNull())
            return cannotConvert();
    } else if (CheckedBytes(m_texWidth, m_texHeight, 4, 1) == 0) {
        // CheckedBytes answers 0 for a side of zero, a negative side or a product that overflows.
        return cannotConvert();
    }

    // Errors left by earlier GL calls would otherwise be reported by the glGetError below as a
    // failure of this upload.
    TextureBindingGuard::ClearErrors();
    // The work is done on unit 0 and the caller's unit is restored at the end. The guard's block
    // has to close before that, while unit 0 is still active, so that the old binding returns to
    // the unit it was read from.
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0);
    bool ok = true;
    {
        BindingGuard guard(GL_TEXTURE_2D);
        // Ask the renderer whether it can hold the texture before giving it
        // the bytes.
        glTexImage2D(GL_PROXY_TEXTURE_2D, 0, GL_RGBA, m_texWidth, m_texHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        GLint proxyWidth = 0;
        glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &proxyWidth);
        // A refused proxy raises no GL error; it only reports a width of 0.
        if (proxyWidth == 0) {
            qWarning("GVGLTexImage: the renderer refuses a %d x %d texture", m_texWidth, m_texHeight);
            ok = false;
        } else {
            GLuint name = 0;
            glGenTextures(1, &name);
            // Recorded before any pixels are sent, so that ReleaseAllObjects can delete the name
            // if a later step fails.
            mBinds.assign(1, name);
            m_mTexBind = name;
            glBindTexture(GL_TEXTURE_2D, name);
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_PRIORITY, 1.0f);
            // With client storage on, the renderer may go on reading the caller's memory after the
            // call. The pixel buffers here are temporary, so it has to copy them.
            if (hasClientStorage())
                glPixelStorei(GL_UNPACK_CLIENT_STORAGE_APPLE, GL_FALSE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            // Mipmapped: the only form that may use a mipmap filter.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            const GLfloat border[4] = {0.0f, 1.0f, 0.0f, 0.0f};
            glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
            // Off while the bands arrive: each would have the renderer make
            // every level again.
            glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
            // The caller's pixel store settings are still in force at this point. A leftover row
            // length, skip or alignment would make GL read the tightly packed rows at the wrong
            // offsets.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
            // Given a null pointer, this only allocates level 0, which the bands then fill.
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(m_texSourceChannels), m_texWidth, m_texHeight, 0,
                         GL_RGBA, GL_UNSIGNED_BYTE, levelsMadeHere ? texBytes.constBits() : nullptr);
            if (levelsMadeHere) {
                QImage level = texBytes;
                // Runs until a 1 x 1 level has been sent, because a mipmap filter needs the full
                // chain. An 8 x 2 texture gets 4 x 1, 2 x 1 and 1 x 1 as levels 1 to 3.
                for (int i = 1; level.width() > 1 || level.height() > 1; ++i) {
                    level = NextMipmapLevel(level);
                    glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(m_texSourceChannels), level.width(),
                                 level.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, level.constBits());
                }
            } else {
                // The last band has the renderer make the levels, once.
                const int width = m_texWidth;
                const int height = m_texHeight;
                ok = platform::picture::uprightScaledRGBABands(
                    std::move(image), orientation, QSize(m_texWidth, m_texHeight), kUploadBandRows,
                    [width, height](int first, int rows, const uchar* pixels) {
                        // Generation is triggered by a write to level 0, so it has to be switched
                        // on before the last band is written, not after. With 2048 rows in bands
                        // of, say, 256, this is the band starting at row 1792. It relies on the
                        // bottom band arriving last.
                        if (first + rows == height)
                            glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
                        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, width, rows, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
                        return true;
                    });
                image = QImage();
                if (!ok)
                    cannotConvert();
            }
            // One check covers the GL calls since ClearErrors.
            const GLenum err = glGetError();
            if (err != GL_NO_ERROR) {
                qWarning("GVGLTexImage: glTexImage2D failed with error 0x%x", err);
                ok = false;
            }
        }
    }
    glActiveTexture(static_cast<GLenum>(active));
    m_texWrap = kClampToEdge;
    return ok;
}

// Loads one file at its own pixel size, without scaling. The size declared in the file is tested
// first; when the file declares none, the decoded picture is tested in InitRectFromImage.
bool GVGLTexImage::initTextureRectWithImagePath(const QString& path, ANDocumentHost* mainObj)
{
    ReleaseAllObjects();
    SetMainObj(mainObj);
    m_mTotImages = 1;
    if (path.isEmpty())
        return false;
    // Pixel-exact: a picture beyond the renderer's rectangle limit cannot be
    // used, so it is not decoded.
    if (const QSize declared = DeclaredPictureSize(AbsoluteMediaPath(path));
        declared.isValid() && !RectSizeAcceptable(declared.width(), declared.height())) {
        qWarning("initTextureRectWithImagePath - Cannot load image %s", qPrintable(path));
        return false;
    }
    const QImage image = GetNSImageForTexture(path);
    if (image.isNull()) {
        qWarning("initTextureRectWithImagePath - Cannot load image %s", qPrintable(path));
        return false;
    }
    m_texKind = kKindStill;
    m_mTexTarget = kTextureRectangle;
    texMediaPath = path;
    // May fail after the block or the texture names were made, hence the release.
    if (!InitRectFromImage(image)) {
        qWarning("initTextureRectWithImagePath - Cannot load image %s", qPrintable(path));
        ReleaseAllObjects();
        return false;
    }
    MakeThumbnail(image, QSizeF(75, 75));
    return true;
}

// Makes a rectangle texture from several encoded pages. The first page is decoded here only to fix
// the common size; LoadAllPictures decodes it again together with the rest and scales the others
// to that size.
bool GVGLTexImage::initTextureRectWithImages(const QList<QByteArray>& images, ANDocumentHost* mainObj, int bufferTotTex)
{
    ReleaseAllObjects();
    SetMainObj(mainObj);
    m_mTotImages = static_cast<int>(images.size());
    if (images.isEmpty())
        return false;
    // Every page takes the first one's size in the block: the renderer's
    // limit and the block's budget are checked before anything is decoded.
    {
        // QBuffer needs a non-const array to point to. The copy shares its bytes with the list
        // entry, so no pixels are duplicated.
        QByteArray copy = images.first();
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        const QSize declared = QImageReader(&buffer).size();
        if (declared.isValid()
            && (!RectSizeAcceptable(declared.width(), declared.height())
                || CheckedBytes(images.size(), declared.width(), declared.height(), 4) > kMaxBlockBytes)) {
            qWarning("GVGLTexImage: %lld pages of %d x %d exceed the texture limits",
                     static_cast<long long>(images.size()), declared.width(), declared.height());
            return false;
        }
    }
    // The size in the header may be absent or differ from what decoding yields, so the decoded
    // size is checked again below.
    const QImage first = ReadImageData(images.first());
    if (first.isNull())
        return false;
    SetStillRectangleSize(first.size());
    if (!RectSizeAcceptable(m_texWidth, m_texHeight))
        return false;
    // Must follow ReleaseAllObjects, which sets this count to 0. A request of -3 becomes 0, which
    // leaves the choice to CreateAndLoadTextures.
    m_mTotTexturesLoaded = std::clamp(bufferTotTex, 0, kMaxTexturesLoaded);
    if (!LoadAllPictures(images)) {
        ReleaseAllObjects();
        return false;
    }
    return true;
}

std::unique_ptr<GVGLTexImage> GVGLTexImage::CreateTextureRectWithTiles(const QList<QImage>& tiles,
                                                                       ANDocumentHost* mainObj, int bufferTotTex)
{
    auto t = std::make_unique<GVGLTexImage>();
    if (!t->initTextureRectWithTiles(tiles, mainObj, bufferTotTex))
        return nullptr;
    return t;
}

// The counterpart of initTextureRectWithImages for pictures that are already decoded. The first
// tile sets the size, later ones are scaled to it, and a null tile makes the whole call fail.
bool GVGLTexImage::initTextureRectWithTiles(const QList<QImage>& tiles, ANDocumentHost* mainObj, int bufferTotTex)
{
    ReleaseAllObjects();
    SetMainObj(mainObj);
    m_mTotImages = static_cast<int>(tiles.size());
    if (tiles.isEmpty() || tiles.first().isNull())
        return false;
    const QSize size = tiles.first().size();
    if (!RectSizeAcceptable(size.width(), size.height())
        || CheckedBytes(tiles.size(), size.width(), size.height(), 4) > kMaxBlockBytes) {
        qWarning("GVGLTexImage: %lld tiles of %d x %d exceed the texture limits", static_cast<long long>(tiles.size()),
                 size.width(), size.height());
        return false;
    }
    SetStillRectangleSize(size);
    m_mTotTexturesLoaded = std::clamp(bufferTotTex, 0, kMaxTexturesLoaded);
    const int count = static_cast<int>(tiles.size());
    m_mTotTextures = count;
    const size_t total = CheckedBytes(count, m_texWidth, m_texHeight, 4);
    // Every byte is written by the copies below (a failed one gives the
    // block up), so it is not cleared first.
    mTexturesBaseH.reset(new (std::nothrow) uint8_t[total]);
    if (!mTexturesBaseH) {
        ReleaseAllObjects();
        return false;
    }
    mBlockBytes = total;
    // Four tiles of 256 x 256 take 1048576 bytes, 262144 each, so tile 2 starts at byte 524288.
    const size_t perPicture = total / static_cast<size_t>(count);
    m_mTexturesPtr.resize(count);
    for (int i = 0; i < count; ++i) {
        m_mTexturesPtr[i] = mTexturesBaseH.get() + perPicture * static_cast<size_t>(i);
        if (!CopyTightRGBA(tiles[i], m_texWidth, m_texHeight, m_mTexturesPtr[i])) {
            ReleaseAllObjects();
            return false;
        }
    }
    if (!CreateAndLoadTextures()) {
        ReleaseAllObjects();
        return false;
    }
    return true;
}

// Fills the block with all pages and uploads the first ones. The texture size must be set
// beforehand. On failure the block is left as it is; initTextureRectWithImages releases it.
bool GVGLTexImage::LoadAllPictures(const QList<QByteArray>& images)
{
    if (images.isEmpty() || m_texWidth <= 0 || m_texHeight <= 0)
        return false;
    // Loading again replaces the pictures and GL textures held so far.
    if (!mBinds.empty() || mTexturesBaseH) {
        // ReleaseAllObjects zeroes the wanted number of texture names, so it is carried over. The
        // texture size needs no such care, as the release leaves it alone.
        const int wanted = m_mTotTexturesLoaded;
        ReleaseAllObjects();
        m_mTotTexturesLoaded = wanted;
    }
    const int count = static_cast<int>(images.size());
    m_mTotTextures = count;
    const size_t total = CheckedBytes(count, m_texWidth, m_texHeight, 4);
    // A total of 0 stands for an overflow in CheckedBytes, so it is refused along with a total
    // above the budget.
    if (total == 0 || total > kMaxBlockBytes) {
        qWarning("mTexturesBaseH is nil");
        return false;
    }
    // The trailing parentheses clear the block, so pages not yet decoded hold zeros and not
    // leftover memory.
    mTexturesBaseH.reset(new (std::nothrow) uint8_t[total]());
    if (!mTexturesBaseH) {
        qWarning("mTexturesBaseH is nil");
        return false;
    }
    mBlockBytes = total;
    const size_t perPicture = total / static_cast<size_t>(count);
    m_mTexturesPtr.resize(count);
    for (int i = 0; i < count; ++i) {
        m_mTexturesPtr[i] = mTexturesBaseH.get() + perPicture * static_cast<size_t>(i);
        // Decodes page i and scales it to the common size, straight into its own part of the
        // block. One unreadable page ends the whole load.
        const int err = LoadBufferFromImageData(images[i], m_mTexturesPtr[i], m_texWidth, m_texHeight, 32);
        if (err != kDecodeOk) {
            qWarning("LoadAllPictures err %d at LoadBuffer index %d of %d", err, i, count);
            return false;
        }
    }
    return CreateAndLoadTextures();
}

bool GVGLTexImage::initTextureRectWithImage(const QImage& image, ANDocumentHost* mainObj)
{
    return InitRectWithImage(image, mainObj, true);
}

// Makes a rectangle texture from one decoded picture. The thumbnail is optional and made only
// after the upload has succeeded, so a failed picture costs no scaling.
bool GVGLTexImage::InitRectWithImage(const QImage& image, ANDocumentHost* mainObj, bool thumbnail)
{
    ReleaseAllObjects();
    SetMainObj(mainObj);
    m_mTotImages = 1;
    if (image.isNull())
        return false;
    m_texKind = kKindStill;
    m_mTexTarget = kTextureRectangle;
    m_mTotTexturesLoaded = 1;
    if (!InitRectFromImage(image)) {
        ReleaseAllObjects();
        return false;
    }
    if (thumbnail)
        MakeThumbnail(image, QSizeF(64, 64));
    return true;
}

// The original and the texture size are the same here, since rectangle pictures are not scaled to
// powers of two. The ratios hold pixels because rectangle textures are addressed in pixels.
void GVGLTexImage::SetStillRectangleSize(QSize size)
{
    m_texKind = kKindStill;
    m_mTexTarget = kTextureRectangle;
    m_texSourceChannels = kRGBA;
    m_texOriginalWidth = m_texWidth = size.width();
    m_texOriginalHeight = m_texHeight = size.height();
    texSize = QSizeF(m_texWidth, m_texHeight);
    m_texRatioWidth = static_cast<float>(m_texWidth);
    m_texRatioHeight = static_cast<float>(m_texHeight);
}

// The limit itself is allowed: with a maximum of 4096, a side of 4096 passes and 4097 does not. A
// maximum of 0 or less means there are no rectangle textures at all.
bool GVGLTexImage::RectSizeAcceptable(int width, int height) const
{
    const int maxRect = MaxRectangleTextureSize();
    if (maxRect <= 0) {
        qWarning("GVGLTexImage: the renderer has no rectangle textures");
        return false;
    }
    if (width <= 0 || height <= 0 || width > maxRect || height > maxRect) {
        qWarning("GVGLTexImage: a %d x %d picture exceeds the rectangle texture limit %d", width, height, maxRect);
        return false;
    }
    return true;
}

// One picture already decoded: its size is the texture's, and it fills the
// block directly.
bool GVGLTexImage::InitRectFromImage(const QImage& image)
{
    // The kind and the target are set by the callers, which also release whatever was allocated
    // when this returns false.
    m_texSourceChannels = kRGBA;
    m_texOriginalWidth = m_texWidth = image.width();
    m_texOriginalHeight = m_texHeight = image.height();
    texSize = QSizeF(m_texWidth, m_texHeight);
    m_texRatioWidth = static_cast<float>(m_texWidth);
    m_texRatioHeight = static_cast<float>(m_texHeight);
    if (!RectSizeAcceptable(m_texWidth, m_texHeight))
        return false;

    m_mTotTextures = 1;
    const size_t total = CheckedBytes(1, m_texWidth, m_texHeight, 4);
    if (total == 0 || total > kMaxBlockBytes) {
        qWarning("mTexturesBaseH is nil");
        return false;
    }
    // Every byte of the block is written below.
    mTexturesBaseH.reset(new (std::nothrow) uint8_t[total]);
    if (!mTexturesBaseH) {
        qWarning("mTexturesBaseH is nil");
        return false;
    }
    mBlockBytes = total;
    m_mTexturesPtr.assign(1, mTexturesBaseH.get());
    // The picture is the texture's size: its rows go straight into the
    // block, without a tight copy in between (a show's counters and texts
    // make thousands of these).
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull() || rgba.width() != m_texWidth || rgba.height() != m_texHeight) {
        qWarning("LoadAllPictures err %d at LoadBuffer index %d of %d", int(kDecodeUnreadable), 0, 1);
        // The block was allocated without being cleared, so it is wiped before the failure is
        // returned.
        std::memset(mTexturesBaseH.get(), 0, total);
        return false;
    }
    // A picture already in this format comes back unconverted and may have padded rows, while the
    // block has none. Copying row by row drops the padding.
    const size_t row = static_cast<size_t>(m_texWidth) * 4;
    for (int y = 0; y < m_texHeight; ++y)
        std::memcpy(mTexturesBaseH.get() + row * static_cast<size_t>(y), rgba.constScanLine(y), row);
    // ReleaseAllObjects leaves the count at 0 on the path from initTextureRectWithImagePath;
    // InitRectWithImage has already set it to 1.
    if (m_mTotTexturesLoaded == 0)
        m_mTotTexturesLoaded = 1;
    return CreateAndLoadTextures();
}

// Makes the texture names and uploads the first pictures of the block, which must be filled by
// now. Names are already in mBinds when the upload fails, so the init methods call
// ReleaseAllObjects on false.
bool GVGLTexImage::CreateAndLoadTextures()
{
    // With no number requested, several pictures get two names and a single one gets one. For 30
    // pages, pages 0 and 1 are uploaded here, and the others wait in the block for
    // LoadSingleTexture.
    if (m_mTotTexturesLoaded == 0)
        m_mTotTexturesLoaded = m_mTotTextures >= 2 ? 2 : 1;
    SharedContextScope scope;
    if (!scope.isValid())
        return false;
    TextureBindingGuard::ClearErrors();
    // Check the size with the renderer before creating anything.
    {
        BindingGuard guard(GL_TEXTURE_RECTANGLE);
        glTexImage2D(GL_PROXY_TEXTURE_RECTANGLE, 0, GL_RGBA, m_texWidth, m_texHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        GLint proxyWidth = 0;
        glGetTexLevelParameteriv(GL_PROXY_TEXTURE_RECTANGLE, 0, GL_TEXTURE_WIDTH, &proxyWidth);
        // The error check also catches a renderer that does not know the proxy target: it raises
        // an error and need not report a width of 0.
        if (proxyWidth == 0 || glGetError() != GL_NO_ERROR) {
            qWarning("GVGLTexImage: the renderer refuses a %d x %d rectangle texture", m_texWidth, m_texHeight);
            return false;
        }
    }
    try {
        mBinds.assign(static_cast<size_t>(m_mTotTexturesLoaded), 0u);
    } catch (const std::bad_alloc&) {
        qWarning("CreateAndLoadTextures mBinds err");
        return false;
    }
    glGenTextures(m_mTotTexturesLoaded, mBinds.data());
    m_mTexBind = mBinds.front();
    // More names than pictures may have been asked for. With 5 names and 3 pictures, names 0 to 2
    // are filled and the other two stay without an image.
    const int n = std::min(m_mTotTextures, m_mTotTexturesLoaded);
    for (int k = 0; k < n; ++k)
        UploadPicture(k, k);
    m_texWrap = kClampToEdge;
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        qWarning("GVGLTexImage: uploading the pictures failed with error 0x%x", err);
        return false;
    }
    return true;
}

// Needs a context of the share group to be current.
void GVGLTexImage::UploadPicture(int i, int j)
{
    // Puts picture i of the block into texture name j. Neither index is checked here;
    // LoadSingleTexture checks them for its callers. The guard undoes the binding and the pixel
    // store changes made below.
    BindingGuard guard(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, mBinds[static_cast<size_t>(j)]);
    // Client storage and the texture range let the renderer read the block
    // in place; renderers without them copy it, and the block stays for
    // later uploads either way.
    if (hasTextureRange()) {
        // The function is looked up by name because it is an extension; the range is skipped when
        // the context does not offer it.
        if (auto fn = reinterpret_cast<TextureRangeFn>(
                QOpenGLContext::currentContext()->getProcAddress("glTextureRangeAPPLE"))) {
            // The range spans the whole block, so every picture in it is covered. Its length is
            // capped at what GLsizei can hold. When the range is switched off, an empty one
            // replaces any set earlier.
            if (mNewTextureRange)
                fn(GL_TEXTURE_RECTANGLE, static_cast<GLsizei>(std::min<size_t>(
                                             mBlockBytes, size_t(std::numeric_limits<GLsizei>::max()))),
                   mTexturesBaseH.get());
            else
                fn(GL_TEXTURE_RECTANGLE, 0, nullptr);
        }
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_STORAGE_HINT_APPLE, static_cast<GLint>(mNewTextureHint));
    }
    // With client storage on, the renderer may read the block at any time while the texture
    // exists, so the block has to outlive the texture name.
    if (hasClientStorage())
        glPixelStorei(GL_UNPACK_CLIENT_STORAGE_APPLE, mNewUnpackClientStorageApple);
    // These two settings have to describe the block as it is filled: rows of width x 4 bytes with
    // nothing between them.
    glPixelStorei(GL_UNPACK_ALIGNMENT, mNewUnpackAlignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, mNewUnpackRowLength);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glTexParameterf(GL_TEXTURE_RECTANGLE, GL_TEXTURE_PRIORITY, 1.0f);
    // No mipmaps here, so no mipmap filter: it would leave the texture
    // incomplete.
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Defines the whole image anew on each call, so a name that already holds another picture can
    // simply be reused.
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, m_texWidth, m_texHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 m_mTexturesPtr[static_cast<size_t>(i)]);
}

// Replaces the content of one texture name with another picture from the block, without decoding
// anything. An index out of range, a released block or an unavailable context leaves the texture
// as it was.
void GVGLTexImage::LoadSingleTexture(int i, int intoIndex)
{
    if (i < 0 || i >= m_mTotTextures || intoIndex < 0 || intoIndex >= static_cast<int>(mBinds.size())
        || !mTexturesBaseH)
        return;
    SharedContextScope scope;
    if (!scope.isValid())
        return;
    UploadPicture(i, intoIndex);
}

// ---------------------------------------------------------------------------
// Reloading and releasing

bool GVGLTexImage::ReloadTexture2DWithImagePath(const QString& path)
{
    // The init method may reset the wrap mode before it fails, so the old value is kept to be put
    // back. After a successful reload the wrap mode is clamp to edge.
    const int wrap = m_texWrap;
    ReleaseAllObjects();
    if (initTexture2DWithImagePath(path, m_mMainObj))
        return true;
    // The texture stays with its holders: it keeps what describes it and
    // draws nothing until a reload succeeds.
    texMediaPath = path;
    m_mTexTarget = kTexture2D;
    m_texWrap = wrap;
    return false;
}

// The rectangle counterpart of ReloadTexture2DWithImagePath, which can also move the texture to
// another document host. After a failure the path, target and wrap mode are set so that Reload
// still picks the rectangle form.
bool GVGLTexImage::ReloadTextureRectWithImagePath(const QString& path, ANDocumentHost* mainObj)
{
    const int wrap = m_texWrap;
    ReleaseAllObjects();
    if (initTextureRectWithImagePath(path, mainObj))
        return true;
    texMediaPath = path;
    m_mTexTarget = kTextureRectangle;
    m_texWrap = wrap;
    return false;
}

// Chooses by target, which is why both reload methods set the target again after a failure.
bool GVGLTexImage::Reload(const QString& path)
{
    if (m_mTexTarget == kTexture2D)
        return ReloadTexture2DWithImagePath(path);
    return ReloadTextureRectWithImagePath(path, m_mMainObj);
}

// Returns to the state without textures and can be called repeatedly. The texture names go before
// the block is freed, because with client storage the renderer may still read from it. Size, path,
// target and wrap mode are kept.
void GVGLTexImage::ReleaseAllObjects()
{
    // The shared context is entered only when there are names to delete, so releasing an empty
    // object needs none.
    if (!mBinds.empty()) {
        m_mTexBind = 0;
        // Deleting a name also unbinds it from every unit of the context.
        SharedContextScope scope;
        if (scope.isValid())
            glDeleteTextures(static_cast<GLsizei>(mBinds.size()), mBinds.data());
        mBinds.clear();
    }
    m_mTexBind = 0;
    m_mTotTexturesLoaded = 0;
    m_mTotTextures = 0;
    m_mTexturesPtr.clear();
    mTexturesBaseH.reset();
    mBlockBytes = 0;
}

// ---------------------------------------------------------------------------
// Access

const unsigned* GVGLTexImage::getTexture()
{
    // Having no texture names is reported with a beep and a null result, which callers must expect
    // after a failed reload. Otherwise the pointer is into mBinds and holds only until the next
    // release or load.
    if (mBinds.empty()) {
        if (mMainObj())
            mMainObj()->SystemBeep();
        else
            ANSystemBeep();
        qWarning(">>>>>>>>>>>>>>>>>>>>>> Call getTexture when mBinds is %d", 0);
        return nullptr;
    }
    return mBinds.data();
}

// Gives null for an index out of range, and for a 2D texture, which keeps no pixels. The pointer
// is into the block and dies with ReleaseAllObjects.
const uint8_t* GVGLTexImage::mTexturesPtr(int i) const
{
    if (i < 0 || i >= static_cast<int>(m_mTexturesPtr.size()))
        return nullptr;
    return m_mTexturesPtr[static_cast<size_t>(i)];
}

// Encodes each picture of the block as a separate TIFF. The list is empty when there is no block,
// as with a 2D texture.
QList<QByteArray> GVGLTexImage::GetImagesArrayFromHandle() const
{
    QList<QByteArray> result;
    if (!mTexturesBaseH)
        return result;
    for (const uint8_t* picture : m_mTexturesPtr) {
        // Wraps the picture in place without copying it, so the block must stay until the page is
        // written.
        const QImage view(picture, m_texWidth, m_texHeight, m_texWidth * 4, QImage::Format_RGBA8888);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "tiff");
        writer.setCompression(1); // LZW
        if (!writer.write(view)) {
            qWarning("GVGLTexImage: cannot write a page as TIFF: %s", qPrintable(writer.errorString()));
            // A page that fails stays in the list as an empty array, so that positions still match
            // picture numbers.
            bytes.clear();
        }
        result.append(bytes);
    }
    return result;
}

QString GVGLTexImage::AbsoluteMediaPath(const QString& path) const
{
    if (path.isEmpty() || !QFileInfo(path).isRelative())
        return path;
    // Media paths of a document are relative to its folder; without one a
    // relative path names nothing (never a file of the working folder).
    const GVGLManager* doc = mMainObj() ? mMainObj()->mDocObj() : nullptr;
    const QString absolute = doc ? doc->GetAbsolutePathName(path) : QString();
    // A result that is still relative is dropped, because opening it would look in the working
    // folder.
    return QFileInfo(absolute).isRelative() ? QString() : absolute;
}

QImage GVGLTexImage::GetNSImageForTexture(const QString& path) const
{
    return ReadPictureForTexture(path, nullptr);
}

// Resolves, opens and decodes a file. Each failure gives a null picture. The orientation pointer
// is handed through to the reader; GetNSImageForTexture passes null for it.
QImage GVGLTexImage::ReadPictureForTexture(const QString& path, platform::picture::Orientation* orientation) const
{
    const QString absolute = AbsoluteMediaPath(path);
    if (absolute.isEmpty())
        return QImage();
    const QString resolved = QFileInfo(absolute).canonicalFilePath(); // follows links
    // The canonical path is empty when the file does not exist, which includes a link whose target
    // is gone.
    if (resolved.isEmpty())
        return QImage();
    // Only a regular file: a named pipe would block the open for good.
    platform::picture::PictureFile file(resolved);
    if (!file.isOpen()) {
        qWarning("GVGLTexImage: %s", qPrintable(file.error().describe(resolved)));
        return QImage();
    }
    int err = kDecodeOk;
    QImage image = ReadImageSafely(file.reader(), &err, orientation);
    if (image.isNull())
        qWarning("GVGLTexImage: cannot read %s (error %d)", qPrintable(resolved), err);
    return image;
}

// ---------------------------------------------------------------------------
// Decoding

size_t GVGLTexImage::CheckedBytes(int64_t a, int64_t b, int64_t c, int64_t d)
{
    // Multiplies four factors into a byte count. The result is 0 for a negative factor, for an
    // overflow and for a factor of 0, so callers take 0 as a refusal. 100 pages of 1920 x 1080 at
    // 4 bytes give 829440000.
    if (a < 0 || b < 0 || c < 0 || d < 0)
        return 0;
    size_t r = 1;
    for (int64_t f : {a, b, c, d}) {
        const auto u = static_cast<size_t>(f);
        // Tested before multiplying, since an unsigned product wraps around silently. A factor of
        // 0 skips the division.
        if (u != 0 && r > std::numeric_limits<size_t>::max() / u)
            return 0;
        r *= u;
    }
    return r;
}


namespace {

// One set of limits serves reading, the readability check and the declared size check, so the
// three cannot drift apart.
constexpr platform::picture::ReadLimits kReadLimits{GVGLTexImage::kMaxImageSide, GVGLTexImage::kMaxPicturePixels,
                                                    GVGLTexImage::kAllocationLimitMB};

// Translates the reader's failures into this class's codes. The caller may pass null when it does
// not want the code.
void reportReadError(platform::picture::ReadError failure, int* error)
{
    if (!error)
        return;
    switch (failure) {
    case platform::picture::ReadError::None: *error = GVGLTexImage::kDecodeOk; break;
    case platform::picture::ReadError::Unreadable: *error = GVGLTexImage::kDecodeUnreadable; break;
    case platform::picture::ReadError::TooLarge: *error = GVGLTexImage::kDecodeTooLarge; break;
    }
}

} // namespace

QImage GVGLTexImage::ReadImageSafely(QImageReader& reader, int* error, platform::picture::Orientation* orientation)
{
    platform::picture::ReadError failure = platform::picture::ReadError::None;
    QImage image = platform::picture::readSafely(reader, kReadLimits, &failure, orientation);
    reportReadError(failure, error);
    return image;
}

// Applies the same limits as ReadImageSafely but hands back no picture.
bool GVGLTexImage::CanReadImage(QImageReader& reader, int* error)
{
    platform::picture::ReadError failure = platform::picture::ReadError::None;
    const bool readable = platform::picture::checkReadable(reader, kReadLimits, &failure);
    reportReadError(failure, error);
    return readable;
}

// Gives the size as declared, turned upright, without decoding the pixels. The size is invalid
// when the file cannot be opened, so callers have to test isValid before using it.
QSize GVGLTexImage::DeclaredPictureSize(const QString& path)
{
    platform::picture::PictureFile file(path);
    if (!file.isOpen())
        return QSize();
    return platform::picture::declaredUprightSize(file.reader());
}

bool GVGLTexImage::DeclaredSizeAcceptable(const QSize& declared)
{
    return platform::picture::declaredSizeAcceptable(declared, kReadLimits);
}

// Decodes a picture held in memory. Empty data is reported as kDecodeNoData, apart from data that
// is present but cannot be read.
QImage GVGLTexImage::ReadImageData(const QByteArray& data, int* error)
{
    if (data.isEmpty()) {
        if (error)
            *error = kDecodeNoData;
        return QImage();
    }
    QByteArray copy = data;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly)) {
        if (error)
            *error = kDecodeNoData;
        return QImage();
    }
    QImageReader reader(&buffer);
    return ReadImageSafely(reader, error);
}

namespace {

// The picture turned upright, scaled to width x height and converted to
// 8-bit RGBA with tight rows, or null when the sizes are out of range or
// the conversion fails. The caller lets go of its picture, so that it can
// be converted where it lies when it keeps its size.
QImage tightRGBASource(QImage image, int width, int height, platform::picture::Orientation orientation)
{
    if (image.isNull() || width <= 0 || height <= 0)
        return QImage();
    // The byte count is checked before anything is scaled, against the same budget as the texture
    // block.
    const size_t bytes = GVGLTexImage::CheckedBytes(width, height, 4, 1);
    if (bytes == 0 || bytes > GVGLTexImage::kMaxBlockBytes)
        return QImage();
    // Grey, indexed, 16-bit and padded pictures all become tight 8-bit
    // RGBA here; nothing downstream looks at the source layout.
    QImage src = platform::picture::uprightScaledRGBA(std::move(image), orientation, QSize(width, height));
    // copyRows goes by the size of this picture, while its destination was sized from width and
    // height. A larger picture would write past the end.
    if (src.isNull() || src.width() != width || src.height() != height)
        return QImage();
    return src;
}

// The destination must hold width x height x 4 bytes. Rows are copied singly because the source
// rows may be padded.
void copyRows(const QImage& src, uint8_t* dest)
{
    const size_t row = static_cast<size_t>(src.width()) * 4;
    for (int y = 0; y < src.height(); ++y)
        std::memcpy(dest + row * static_cast<size_t>(y), src.constScanLine(y), row);
}

} // namespace

QImage GVGLTexImage::TightRGBAImage(QImage image, int width, int height, platform::picture::Orientation orientation)
{
    return tightRGBASource(std::move(image), width, height, orientation);
}

// Halves each side and averages 2 x 2 texels per channel. Expects RGBA8888 with sides that are
// powers of two, and gives a null picture for another format.
QImage GVGLTexImage::NextMipmapLevel(const QImage& level)
{
    if (level.isNull() || level.format() != QImage::Format_RGBA8888)
        return QImage();
    const int width = std::max(1, level.width() / 2);
    const int height = std::max(1, level.height() / 2);
    // Each side either halves or is already 1 (the sides are powers of
    // two). A side of 1 reads its one texel twice, so the mean of the four
    // reads is the mean of the texels covered, rounded the same way.
    const int dx = level.width() > 1 ? 4 : 0;
    const int dy = level.height() > 1 ? 1 : 0;
    QImage out(width, height, QImage::Format_RGBA8888);
    if (out.isNull())
        return QImage();
    for (int y = 0; y < height; ++y) {
        // With more than one row, output row y averages source rows 2y and 2y + 1. With a single
        // row, dy is 0 and both pointers name row 0.
        const uchar* row0 = level.constScanLine(y * (dy + 1));
        const uchar* row1 = level.constScanLine(y * (dy + 1) + dy);
        uchar* dest = out.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int a = x * (dx ? 8 : 4);
            for (int c = 0; c < 4; ++c) {
                const int sum = row0[a + c] + row0[a + dx + c] + row1[a + c] + row1[a + dx + c];
                // Adding 2 rounds to the nearest value, with halves going up. Texels 10, 20, 30
                // and 41 sum to 101 and give 25; in a one-texel-wide level, 10 and 13 are read
                // twice each, sum to 46 and give 12.
                dest[x * 4 + c] = static_cast<uchar>((sum + 2) / 4);
            }
        }
    }
    return out;
}

// Returns an empty vector when the picture cannot be converted or memory runs out, so callers test
// for empty.
std::vector<uint8_t> GVGLTexImage::ToTightRGBA(const QImage& image, int width, int height)
{
    const QImage src = tightRGBASource(image, width, height, QImageIOHandler::TransformationNone);
    if (src.isNull())
        return {};
    std::vector<uint8_t> out;
    try {
        out.resize(CheckedBytes(width, height, 4, 1));
    } catch (const std::bad_alloc&) {
        return {};
    }
    copyRows(src, out.data());
    return out;
}

// Writes nothing when it returns false. The destination must have room for width x height x 4
// bytes, which is not checked here.
bool GVGLTexImage::CopyTightRGBA(const QImage& image, int width, int height, uint8_t* dest)
{
    const QImage src = tightRGBASource(image, width, height, QImageIOHandler::TransformationNone);
    if (src.isNull() || !dest)
        return false;
    copyRows(src, dest);
    return true;
}

// Decodes one page into a part of the block and returns a decode code. The destination is written
// only after decoding and scaling have both succeeded, and only a depth of 32 is accepted.
int GVGLTexImage::LoadBufferFromImageData(const QByteArray& data, uint8_t* dest, int width, int height, int depth)
{
    if (data.isEmpty() || !dest)
        return kDecodeNoData;
    if (width <= 0 || height <= 0 || depth != 32)
        return kDecodeBadSize;
    int err = kDecodeOk;
    const QImage image = ReadImageData(data, &err);
    if (image.isNull()) {
        qWarning("LoadBufferFromImageData cannot decode the picture, err %d", err);
        return err;
    }
    // Records the page's size before scaling. LoadAllPictures calls this once per page, so the
    // values are those of the page decoded last.
    m_texOriginalWidth = image.width();
    m_texOriginalHeight = image.height();
    const std::vector<uint8_t> pixels = ToTightRGBA(image, width, height);
    // Each conversion failure, running out of memory included, is reported as kDecodeTooLarge.
    if (pixels.empty()) {
        qWarning("LoadBufferFromImageData cannot convert the picture, err %d", int(kDecodeTooLarge));
        return kDecodeTooLarge;
    }
    std::memcpy(dest, pixels.data(), pixels.size());
    return kDecodeOk;
}
