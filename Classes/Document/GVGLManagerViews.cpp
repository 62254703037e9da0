// The document controller's stage views and the GL resources every view
// and cast shares (texture-unit records, renderer capabilities, the
// reflection map and the bounding-box display lists). The resources live in
// the stage's share group: they are made in the shared context, on its
// offscreen surface when no view context is current.
#include "Classes/Document/GVGLManager.h"

#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Objects/GVTextureUnitState.h"
#include "Classes/Objects/TextureBindingGuard.h"
#include "Platform/GLContext.h"
#include "Platform/Resources.h"

#include <QDebug>
#include <QOpenGLContext>
#include <QPointer>

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

int gMaxTextureUnits = 0;
bool gHasTextureRange = false;
bool gHasClientStorage = false;
unsigned gBoundingBoxList = 0;
unsigned gBoundingBoxList2D = 0;

namespace {
const QString kReflectionMapName = QStringLiteral("reflection_map_default.jpg");
constexpr GLenum kUnpackClientStorageApple = 0x85B2;
} // namespace

// ---- views ----------------------------------------------------------------------

void GVGLManager::AddGLViewToListIfNotPresent(ANStageView* view, ANStageView* afterView)
{
    if (!view || std::find(m_mGLViewsArray.begin(), m_mGLViewsArray.end(), view) != m_mGLViewsArray.end())
        return;
    if (!afterView) {
        m_mGLViewsArray.push_back(view);
        return;
    }
    if (afterView == view) {
        m_mGLViewsArray.insert(m_mGLViewsArray.begin(), view);
        return;
    }
    auto at = std::find(m_mGLViewsArray.begin(), m_mGLViewsArray.end(), afterView);
    if (at != m_mGLViewsArray.end())
        m_mGLViewsArray.insert(at, view);
    else
        m_mGLViewsArray.push_back(view);
}

void GVGLManager::RemoveGLViewFromList(ANStageView* view)
{
    if (!view)
        return;
    m_mGLViewsArray.erase(std::remove(m_mGLViewsArray.begin(), m_mGLViewsArray.end(), view),
                          m_mGLViewsArray.end());
    // A view that is gone can no longer be drawn into or worked in.
    if (m_mDrawingGLView == view)
        m_mDrawingGLView = m_mView;
    if (m_mWorkingGLView == view)
        m_mWorkingGLView = m_mView;
    for (ANStageView*& slot : m_mGLViews) {
        if (slot == view && slot != m_mView)
            slot = nullptr;
    }
}

void GVGLManager::DrawAllGLViews()
{
    // Each view makes its own context current to draw: whoever called us
    // (a view in the middle of its frame) gets its context back, unless
    // it was closed while drawing.
    const platform::gl::ScopedContext keep(platform::gl::ScopedContext::ReleaseIfNoneWas);
    ANStageView* previousDrawing = m_mDrawingGLView;
    const std::vector<ANStageView*> snapshot = m_mGLViewsArray;
    for (ANStageView* view : snapshot) {
        // Drawing delivers events (a modal panel, a window closing); a view
        // removed meanwhile is not touched.
        if (std::find(m_mGLViewsArray.begin(), m_mGLViewsArray.end(), view) == m_mGLViewsArray.end())
            continue;
        // Without a drawer (no stage view made yet) nothing is drawn.
        if (mViewDrawer)
            mViewDrawer(view);
    }
    if (std::find(m_mGLViewsArray.begin(), m_mGLViewsArray.end(), previousDrawing) != m_mGLViewsArray.end())
        m_mDrawingGLView = previousDrawing;
}

platform::Array GVGLManager::Get4CamerasDictDefault() const
{
    // The main view's state with the grid on, looking through the sprites,
    // top, left and front cameras.
    platform::Dict state = m_mView ? m_mView->GetCamerasDict() : platform::Dict();
    if (!m_mView)
        state[QStringLiteral("mPolygonMode")] = 1;
    platform::Array dicts;
    for (int camera : {8, 4, 2, 0}) {
        platform::Dict d = state;
        d[QStringLiteral("mGridOn")] = 1;
        d[QStringLiteral("mCurrentCamera")] = camera;
        dicts.emplace_back(std::move(d));
    }
    return dicts;
}

void GVGLManager::SetAntialiasToViews()
{
    if (!m_mView)
        return;
    const QSurfaceFormat format = m_mView->CreatePixelFormat();
    // A view may go while another takes its format (a context made again
    // delivers events): the list is walked on a copy.
    const std::vector<ANStageView*> views = m_mGLViewsArray;
    for (ANStageView* view : views)
        if (std::find(m_mGLViewsArray.begin(), m_mGLViewsArray.end(), view) != m_mGLViewsArray.end())
            view->SetPixelFormat(format);
}

void GVGLManager::NewExtraGLView()
{
    // A new view applies the lights and the ambient colour in its own
    // context when its context is made.
    NewExtraGLViewIn(nullptr);
}

// ---- shared GL resources ------------------------------------------------------------

void GVGLManager::InitOpenGLResources()
{
    GVGLTexture::SharedContextScope scope;
    if (!scope.isValid())
        return;
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    gMaxTextureUnits = std::max(0, static_cast<int>(units));
    gHasTextureRange = OpenGLExtensionIsSupported("GL_APPLE_texture_range");
    gHasClientStorage = OpenGLExtensionIsSupported("GL_APPLE_client_storage");
    InitTexturesUnits();
    // The texture units' set-up belongs to each context, their records to
    // whichever context draws: set up a context when it is first drawn
    // with, forget the records whenever drawing moves to another one.
    if (!mContextListenerId) {
        mContextListenerId = platform::gl::addContextListener([this](QOpenGLContext*, bool firstUse) {
            if (!m_mTexOld)
                return;
            if (firstUse)
                m_mTexOld->InitTexturesUnits();
            else
                m_mTexOld->Invalidate();
        });
    }
    // Only the map's name here: its texture (a decode and the renderer's
    // own mipmap levels) waits for the first picture asked for by that
    // name, so a start that draws no object does not pay for it.
    m_mReflectionTexturePath = platform::resourcesPath() + QLatin1Char('/') + kReflectionMapName;
    LoadStageViewsIcons();
    LoadCameraStageIcons();
    LoadLightStageIcons();
    // The stage icons are loaded by the stage view with its icon textures.
    CreateBoundingBoxObjectLists();
    CreateBoundingBoxObjectLists2D();
    mGLResourcesReady = true;
}

void GVGLManager::ReleaseOpenGLResources()
{
    if (mContextListenerId) {
        platform::gl::removeContextListener(mContextListenerId);
        mContextListenerId = 0;
    }
    m_mStageViewIcons.clear();
    m_mCameraStageIconObj.clear();
    m_mLightStageIconObj.clear();
    m_mReflectionMapObj.reset();
    if (!mGLResourcesReady)
        return;
    GVGLTexture::SharedContextScope scope;
    if (scope.isValid()) {
        if (gBoundingBoxList)
            glDeleteLists(gBoundingBoxList, 1);
        if (gBoundingBoxList2D)
            glDeleteLists(gBoundingBoxList2D, 1);
    }
    gBoundingBoxList = 0;
    gBoundingBoxList2D = 0;
    m_mTexOld.reset();
    mGLResourcesReady = false;
}

GVTextureUnitState* GVGLManager::InitTexturesUnits()
{
    if (m_mTexOld)
        return m_mTexOld.get();
    if (!QOpenGLContext::currentContext())
        return nullptr;
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    gMaxTextureUnits = std::max(0, static_cast<int>(units));
    m_mTexOld = std::make_unique<GVTextureUnitState>(gMaxTextureUnits);
    m_mTexOld->InitTexturesUnits();
    return m_mTexOld.get();
}

bool GVGLManager::ExtensionIsInList(const char* extensions, const char* name)
{
    if (!extensions || !name || !*name || std::strchr(name, ' '))
        return false;
    const size_t length = std::strlen(name);
    const char* start = extensions;
    for (;;) {
        const char* where = std::strstr(start, name);
        if (!where)
            return false;
        const char* end = where + length;
        if ((where == extensions || where[-1] == ' ') && (*end == ' ' || *end == '\0'))
            return true;
        start = end;
    }
}

bool GVGLManager::OpenGLExtensionIsSupported(const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return false;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions)
        return ExtensionIsInList(extensions, name);
    // A core context has no single extension string.
    QByteArray joined;
    for (const QByteArray& extension : context->extensions())
        joined += extension + ' ';
    return ExtensionIsInList(joined.constData(), name);
}

GVGLTexImage* GVGLManager::mReflectionMapObj() const
{
    return m_mReflectionMapObj.get();
}

bool GVGLManager::BuildReflectionMap()
{
    if (m_mReflectionMapObj)
        return true;
    if (!mGLResourcesReady || m_mReflectionTexturePath.isEmpty())
        return false;
    // The entry of a map made before the GL resources were set up again is
    // the map; else it is made here, the registry's own use of it keeping
    // it for the document's life.
    for (ImageEntry& entry : m_mAllImagesArray) {
        if (entry.imageObj && entry.imageTarget == kTargetTexture2D
            && entry.imagePath.compare(m_mReflectionTexturePath, Qt::CaseInsensitive) == 0) {
            ++entry.retainCount;
            m_mReflectionMapObj = entry.imageObj;
            break;
        }
    }
    if (!m_mReflectionMapObj) {
        long long cost = 0;
        long long fileBytes = 0;
        // The program's own picture: the document's pictures never crowd
        // it out of the budget, whichever was asked for first.
        m_mReflectionMapObj = makeImage(kTargetTexture2D, m_mReflectionTexturePath, &cost, &fileBytes, false);
        if (!m_mReflectionMapObj) {
            qWarning() << "Cannot get default reflection texture";
            return false;
        }
        m_mAllImagesArray.push_back(ImageEntry{m_mReflectionMapObj, m_mReflectionTexturePath, kTargetTexture2D, 1,
                                               cost, fileBytes});
        if (!m_mAllMediaFilesImportedByAnimora.contains(m_mReflectionTexturePath))
            m_mAllMediaFilesImportedByAnimora.append(m_mReflectionTexturePath);
    }
    m_mReflectionMapBind = m_mReflectionMapObj->mTexBind();
    // Made on the first use, maybe in a view's context in the middle of
    // its frame: the unit and the binding the drawing code believes in
    // are put back.
    GVGLTexture::SharedContextScope scope;
    if (scope.isValid() && m_mReflectionMapBind) {
        GLint active = GL_TEXTURE0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glActiveTexture(GL_TEXTURE0);
        {
            const TextureBindingGuard keep;
            glBindTexture(GL_TEXTURE_2D, m_mReflectionMapBind);
            if (gHasClientStorage)
                glPixelStorei(kUnpackClientStorageApple, GL_FALSE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        glActiveTexture(static_cast<GLenum>(active));
    }
    return true;
}

void GVGLManager::CreateBoundingBoxObjectLists()
{
    if (!QOpenGLContext::currentContext())
        return;
    if (!gBoundingBoxList)
        gBoundingBoxList = glGenLists(1);
    if (!gBoundingBoxList)
        return;
    glNewList(gBoundingBoxList, GL_COMPILE);
    glLineWidth(1.5f);
    for (float z : {1.0f, -1.0f}) {
        glBegin(GL_LINE_STRIP);
        glVertex3f(-1.0f, 1.0f, z);
        glVertex3f(-1.0f, -1.0f, z);
        glVertex3f(1.0f, -1.0f, z);
        glVertex3f(1.0f, 1.0f, z);
        glVertex3f(-1.0f, 1.0f, z);
        glEnd();
    }
    glBegin(GL_LINES);
    const float corners[4][2] = {{-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};
    for (const auto& c : corners) {
        glVertex3f(c[0], c[1], -1.0f);
        glVertex3f(c[0], c[1], 1.0f);
    }
    glEnd();
    glEndList();
}

void GVGLManager::CreateBoundingBoxObjectLists2D()
{
    if (!QOpenGLContext::currentContext())
        return;
    if (!gBoundingBoxList2D)
        gBoundingBoxList2D = glGenLists(1);
    if (!gBoundingBoxList2D)
        return;
    glNewList(gBoundingBoxList2D, GL_COMPILE);
    glLineWidth(1.5f);
    glBegin(GL_LINE_STRIP);
    glVertex2f(-1.0f, 1.0f);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    glEndList();
}
