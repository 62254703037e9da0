// The timeline's half of an export: the camera that films the current
// frame, the sound sources of the movie, the resampling of every sprite's
// tables for the export's frame rate, and the document's preparation for
// the export and its restoring afterwards.
#include "Classes/Timeline/GVSprites.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/GVGLSong.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Platform/Localization.h"
#include "Platform/UI/UiServices.h"

#include <QOpenGLContext>

#include <GL/gl.h>

#include <cmath>

namespace {

constexpr int kSoundKind = 1;

} // namespace

GVSprites::FirstCamera GVSprites::GetFirstCameraSprite()
{
    const std::vector<GVSprite*> cameras = CameraSpritesPlayingAt(clock() ? clock()->mPlayBackTime() : 0);
    if (cameras.size() < 2)
        return cameras.empty() ? FirstCamera() : FirstCamera(cameras.front());
    platform::AlertRequest request;
    request.title = platform::localized("Multiple Cameras");
    request.message = platform::localized("The current frame has multiple sprite cameras, please select one.");
    request.buttons = {platform::localized("Select Last"), platform::localized("I'll do")};
    if (platform::UiServices::instance().runAlert(request) == platform::UiServices::AlertFirstButtonReturn)
        SelectSprite(cameras.back(), false);
    return MultipleCameras();
}

std::vector<GVSprites::SoundTrackedSprite> GVSprites::GetMoviesAndSongsSprites() const
{
    std::vector<SoundTrackedSprite> out;
    if (m_mRootNode)
        AddSoundTrackedSpriteTo(out, m_mRootNode.get());
    return out;
}

void GVSprites::AddSoundTrackedSpriteTo(std::vector<SoundTrackedSprite>& array, const GVTreeNode* fromItem) const
{
    // Iterative: a deep tree cannot exhaust the stack.
    std::vector<const GVTreeNode*> pending{fromItem};
    while (!pending.empty()) {
        const GVTreeNode* node = pending.back();
        pending.pop_back();
        if (!node || (!node->mIsRoot() && !node->onOff()))
            continue;
        if (GVSprite* s = node->mSpriteOfItem())
            if (GVGLObject* cast = s->mCastOfSprite()) {
                if (node->kind() == kSoundKind)
                    array.push_back({s, cast, nullptr});
                else
                    for (GVGLTexture* movie : cast->GetMovieObjArray())
                        array.push_back({s, nullptr, movie});
            }
        if (const GVTreeNode::Children* children = node->children())
            for (auto it = children->rbegin(); it != children->rend(); ++it)
                pending.push_back(it->get());
    }
}

void GVSprites::ResampleForExportingMovie(float factor, bool resampleBack)
{
    SetScoreViewNeedsDisplay();
    if (m_mRootNode)
        for (GVSprite* s : SpritesDescendentOfItem(m_mRootNode.get()))
            s->ResampleForExportingMovie(factor, resampleBack);
    SetScoreViewNeedsDisplay();
}

// ---- export preparation ------------------------------------------------------

namespace {

void switchMovies(GVTreeNode* root, ANBackground* background, bool toHighResolution)
{
    std::vector<GVGLObject*> casts;
    std::vector<const GVTreeNode*> stack{root};
    while (!stack.empty()) {
        const GVTreeNode* node = stack.back();
        stack.pop_back();
        if (GVSprite* s = node->mSpriteOfItem())
            if (GVGLObject* cast = s->mCastOfSprite())
                casts.push_back(cast);
        if (const GVTreeNode::Children* children = node->children())
            for (auto it = children->rbegin(); it != children->rend(); ++it)
                stack.push_back(it->get());
    }
    for (GVGLObject* cast : casts) {
        if (toHighResolution)
            cast->ChangeLRMoviesToHRMovies();
        else
            cast->ChangeHRMoviesToLRMovies();
    }
    if (background) {
        if (toHighResolution)
            background->ChangeLRMoviesToHRMovies();
        else
            background->ChangeHRMoviesToLRMovies();
    }
}

} // namespace

void GVSprites::SetStatusExportMovie(bool on)
{
    GVGLManager* doc = docObj();
    ANAnimation* c = clock();
    ANBackground* background = m_mMainObj ? m_mMainObj->oBackgroundObj() : nullptr;
    if (on) {
        if (doc)
            doc->CloseWindowsBeforeClosingFile();
        if (c && c->mAnimationOn()) {
            c->PlayStopMovie();
            if (m_mMainObj)
                m_mMainObj->setMSelector(0);
        }
        SelectSprite(nullptr, false);
        if (c)
            c->ReleaseRender();
        if (m_mMainObj) {
            m_mWasAnimateMediaOn = m_mMainObj->mAnimateMediaOn();
            m_mMainObj->setMAnimateMediaOn(true);
        }
        if (m_mRootNode)
            switchMovies(m_mRootNode.get(), background, true);
        SetAnisotropy(true);
        return;
    }
    if (m_mRootNode)
        switchMovies(m_mRootNode.get(), background, false);
    if (m_mMainObj)
        m_mMainObj->setMAnimateMediaOn(m_mWasAnimateMediaOn);
    SetAnisotropy(false);
    if (c)
        c->InitRender();
    if (doc)
        doc->ReopenWindowsAfterOpeningFile();
}

namespace {

constexpr GLenum kTextureMaxAnisotropy = 0x84FE;    // GL_TEXTURE_MAX_ANISOTROPY_EXT
constexpr GLenum kMaxTextureMaxAnisotropy = 0x84FF; // GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
constexpr GLenum kTextureRectangle = 0x84F5;        // GL_TEXTURE_RECTANGLE
constexpr GLenum kTextureBindingRectangle = 0x84F6; // GL_TEXTURE_BINDING_RECTANGLE

// Sets a texture's anisotropy by name, the binding of its target put back.
void setTextureAnisotropy(GLenum target, GLenum binding, GLuint texture, GLfloat value)
{
    if (texture != 0 && !glIsTexture(texture))
        return; // deleted meanwhile
    GLint bound = 0;
    glGetIntegerv(binding, &bound);
    if (GLuint(bound) != texture)
        glBindTexture(target, texture);
    glTexParameterf(target, kTextureMaxAnisotropy, value);
    if (GLuint(bound) != texture)
        glBindTexture(target, GLuint(bound));
}

} // namespace

bool GVSprites::AnisotropyIsUsable(bool hasExtension, const QByteArray& renderer)
{
    if (!hasExtension)
        return false;
    const QByteArray name = renderer.toLower();
    return !name.contains("llvmpipe") && !name.contains("softpipe");
}

void GVSprites::SetAnisotropy(bool on)
{
    bool usable = false;
    if (QOpenGLContext::currentContext()) {
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        usable = AnisotropyIsUsable(GVGLManager::OpenGLExtensionIsSupported("GL_EXT_texture_filter_anisotropic"),
                                    QByteArray(renderer ? renderer : ""));
    }
    ApplyAnisotropy(on, usable);
}

void GVSprites::ApplyAnisotropy(bool on, bool usable)
{
    if (!QOpenGLContext::currentContext())
        usable = false;
    if (on) {
        if (!usable) {
            m_mWasAnisotropy = -1.0f;
            return;
        }
        GLfloat was = 1.0f;
        GLfloat max = 1.0f;
        GLint texture2D = 0, textureRectangle = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture2D);
        glGetIntegerv(kTextureBindingRectangle, &textureRectangle);
        glGetTexParameterfv(GL_TEXTURE_2D, kTextureMaxAnisotropy, &was);
        glGetFloatv(kMaxTextureMaxAnisotropy, &max);
        m_mWasAnisotropy = was;
        mAnisotropyTexture2D = GLuint(texture2D);
        mAnisotropyTextureRectangle = GLuint(textureRectangle);
        glTexParameterf(GL_TEXTURE_2D, kTextureMaxAnisotropy, max);
        glTexParameterf(kTextureRectangle, kTextureMaxAnisotropy, max);
        return;
    }
    if (m_mWasAnisotropy < 0.0f || !QOpenGLContext::currentContext())
        return;
    // The textures raised, not whichever is bound by now: another one
    // would keep the maximum and this one would never come back.
    setTextureAnisotropy(GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D, mAnisotropyTexture2D, m_mWasAnisotropy);
    setTextureAnisotropy(kTextureRectangle, kTextureBindingRectangle, mAnisotropyTextureRectangle, m_mWasAnisotropy);
}

void GVSprites::SetVolumeArrayForExportingMovie(bool on)
{
    for (const SoundTrackedSprite& entry : GetMoviesAndSongsSprites())
        if (entry.sprite && entry.sprite->mParams())
            entry.sprite->mParams()->SetUpVolumeArrayForExportingMovie(on);
    if (on) {
        m_mWasMasterVolume = gMasterVolume;
        gMasterVolume = 255.0f;
    } else {
        gMasterVolume = m_mWasMasterVolume;
    }
}
