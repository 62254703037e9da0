#include "Classes/Objects/GVGLTexture.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/GVGLManager.h"
#include "Platform/PlayerFlavour.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANUtilities.h"

#include "Classes/Document/ExportGlobals.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QOpenGLContext>

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#ifndef GL_MAX_RECTANGLE_TEXTURE_SIZE
#define GL_MAX_RECTANGLE_TEXTURE_SIZE 0x84F8
#endif

// ---------------------------------------------------------------------------
// GL limits

struct GVGLTexture::Limits {
    bool known = false;
    int maxTextureSize = 0;
    int maxRectangleSize = 0;
    QByteArray extensions;
};

const GVGLTexture::Limits& GVGLTexture::limits()
{
    static Limits l;
    if (l.known)
        return l;
    SharedContextScope scope;
    if (!scope.isValid())
        return l;
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    l.maxTextureSize = size;
    if (const GLubyte* ext = glGetString(GL_EXTENSIONS))
        l.extensions = QByteArray(reinterpret_cast<const char*>(ext));
    const QSurfaceFormat f = QOpenGLContext::currentContext()->format();
    const bool rectangleInCore = f.majorVersion() > 3 || (f.majorVersion() == 3 && f.minorVersion() >= 1);
    const char* ext = l.extensions.constData();
    if (rectangleInCore || ExtensionInList(ext, "GL_ARB_texture_rectangle")
        || ExtensionInList(ext, "GL_EXT_texture_rectangle") || ExtensionInList(ext, "GL_NV_texture_rectangle")) {
        GLint rect = 0;
        glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE, &rect);
        if (glGetError() == GL_NO_ERROR)
            l.maxRectangleSize = rect;
    }
    l.known = size > 0;
    return l;
}

int GVGLTexture::MaxTextureSize()
{
    return limits().maxTextureSize;
}

int GVGLTexture::MaxRectangleTextureSize()
{
    return limits().maxRectangleSize;
}

bool GVGLTexture::HasGLExtension(const char* name)
{
    return ExtensionInList(limits().extensions.constData(), name);
}

bool GVGLTexture::ExtensionInList(const char* list, const char* name)
{
    if (!list || !name || !*name)
        return false;
    const size_t len = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += len) {
        const bool startOk = p == list || p[-1] == ' ';
        const bool endOk = p[len] == '\0' || p[len] == ' ';
        if (startOk && endOk)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The object

GVGLTexture::GVGLTexture() = default;

GVGLTexture::~GVGLTexture()
{
    SetMainObj(nullptr);
}

bool GVGLTexture::initTexture2DWithImagePath(const QString&, ANDocumentHost* mainObj)
{
    SetMainObj(mainObj);
    return true;
}

bool GVGLTexture::initTextureRectWithImagePath(const QString&, ANDocumentHost* mainObj)
{
    SetMainObj(mainObj);
    return true;
}

bool GVGLTexture::initTextureRectWithImages(const QList<QByteArray>&, ANDocumentHost* mainObj, int)
{
    SetMainObj(mainObj);
    return true;
}

bool GVGLTexture::initTextureRectWithImage(const QImage&, ANDocumentHost* mainObj)
{
    SetMainObj(mainObj);
    return true;
}

bool GVGLTexture::initWithCompositionPath(const QString&, ANDocumentHost* mainObj)
{
    SetMainObj(mainObj);
    return true;
}

void GVGLTexture::SetMainObj(ANDocumentHost* mainObj)
{
    m_mMainObj = mainObj;
    if (!mainObj) {
        m_mPlayBackTimePtr = nullptr;
        m_mAnimationOnPtr = nullptr;
        m_mAnimateMediaOnPtr = nullptr;
    }
}

void GVGLTexture::SetClockPointers(const int* playBackTime, const bool* animationOn, const bool* animateMediaOn)
{
    m_mPlayBackTimePtr = playBackTime;
    m_mAnimationOnPtr = animationOn;
    m_mAnimateMediaOnPtr = animateMediaOn;
}

namespace {

ANAnimation* clockOf(ANDocumentHost* mainObj)
{
    if (!mainObj || !mainObj->mDocObj())
        return nullptr;
    return mainObj->mDocObj()->mAnimationObj();
}

} // namespace

const int* GVGLTexture::mPlayBackTimePtr() const
{
    if (m_mPlayBackTimePtr)
        return m_mPlayBackTimePtr;
    ANAnimation* clock = clockOf(m_mMainObj);
    return clock ? clock->mPlayBackTimePtr() : nullptr;
}

const bool* GVGLTexture::mAnimationOnPtr() const
{
    if (m_mAnimationOnPtr)
        return m_mAnimationOnPtr;
    ANAnimation* clock = clockOf(m_mMainObj);
    return clock ? clock->mAnimationOnPtr() : nullptr;
}

int GVGLTexture::PlayBackTime() const
{
    if (m_mPlayBackTimePtr)
        return *m_mPlayBackTimePtr;
    const ANAnimation* clock = clockOf(m_mMainObj);
    return clock ? clock->mPlayBackTime() : 0;
}

bool GVGLTexture::AnimationOn() const
{
    if (m_mAnimationOnPtr)
        return *m_mAnimationOnPtr;
    const ANAnimation* clock = clockOf(m_mMainObj);
    return clock && clock->mAnimationOn();
}

bool GVGLTexture::AnimateMediaOn() const
{
    if (m_mAnimateMediaOnPtr)
        return *m_mAnimateMediaOnPtr;
    return m_mMainObj && m_mMainObj->mAnimateMediaOn();
}

const unsigned* GVGLTexture::getTexture()
{
    return nullptr;
}

int GVGLTexture::NextPowerOf2MaxTexture(int value) const
{
    return NextPowerOf2MaxTexture(value, MaxTextureSize());
}

int GVGLTexture::NextPowerOf2MaxTexture(int value, int maxTextureSize)
{
    if (value <= 1)
        return 1;
    // 64-bit so that sides above 2^30 do not overflow before halving.
    int64_t p = 1;
    while (p < value)
        p <<= 1;
    if (maxTextureSize > 0) {
        while (p > maxTextureSize && p > 1)
            p >>= 1;
    } else {
        while (p > (int64_t(1) << 30))
            p >>= 1;
    }
    return static_cast<int>(p);
}

QImage GVGLTexture::MakeThumbnail(const QImage& image, QSizeF newSize)
{
    if (image.isNull())
        return QImage();
    if (platform::isPlayer()) {
        m_mThumbnail = QImage();
        return QImage();
    }
    m_mThumbnail = ANUtilities::GetThumbnailFromImage(image, newSize);
    return m_mThumbnail;
}

// ---------------------------------------------------------------------------
// Shared by the time-based kinds

QString GVGLTexture::ResolvedMediaPath(const QString& path) const
{
    if (path.isEmpty())
        return QString();
    QString absolute = path;
    if (ANDocumentHost* host = mMainObj(); host && host->mDocObj())
        absolute = host->mDocObj()->ResolveMediaPath(path);
    if (absolute.isEmpty() || QFileInfo(absolute).isRelative())
        return QString();
    return absolute;
}

void GVGLTexture::DeleteGLTextureName()
{
    if (m_mTexBind != 0) {
        SharedContextScope scope;
        if (scope.isValid()) {
            const GLuint name = m_mTexBind;
            glDeleteTextures(1, &name);
        }
    }
    m_mTexBind = 0;
}

double GVGLTexture::ExportResampleFactor(const ExportMode* exporting)
{
    return exporting ? exporting->resampleFactor() : 1.0;
}
