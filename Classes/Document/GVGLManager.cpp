#include "Document/GVGLManager.h"

#include "Inspector/GVBeziers.h"
#include "Inspector/GVInspector.h"
#include "Objects/ANBackground.h"
#include "Shell/GVMain.h"
#include "Stage/GVStaticLights.h"
#include "Timeline/GVSprites.h"

bool gManageDocumentWindows = true;

GVGLManager::GVGLManager(GVMain* mainObj, QObject* parent)
    : QObject(parent)
    , m_mMainObj(mainObj)
{
}

GVGLManager::~GVGLManager() = default;

void GVGLManager::SetStageWindowSize(const QSizeF& size)
{
    if (size.width() <= 0.0 || size.height() <= 0.0)
        return;
    m_mDocStageSize = size;
    // Resizing the stage window to it waits for the stage window.
}

void GVGLManager::SetDefaultWindowsOpenStatus(const platform::Dict& prefs)
{
    auto read = [&prefs](const char* key, bool& flag) {
        const platform::Value& v = platform::dictGet(prefs, QString::fromLatin1(key));
        if (!v.isNull())
            flag = v.boolValue();
    };
    read("spritesWindowOpen", m_mSpritesWindowWasOpen);
    read("inspectorWindowOpen", m_mInspectorWindowWasOpen);
    read("beziersWindowOpen", m_mBeziersWindowWasOpen);
}

void GVGLManager::CloseWindowsBeforeClosingFile()
{
    if (!gManageDocumentWindows || !m_mMainObj)
        return;
    GVInspector* inspector = m_mMainObj->mInspectorObj();
    GVBeziers* beziers = m_mMainObj->mBeziersObj();
    // The timeline window does not exist yet, so its flag stays as it is.
    if (inspector)
        m_mInspectorWindowWasOpen = inspector->isWindowVisible();
    if (beziers)
        m_mBeziersWindowWasOpen = beziers->isWindowVisible();
    if (inspector)
        inspector->CloseInspectorWindow();
    if (beziers)
        beziers->CloseBeziersWindow();
}

void GVGLManager::ReopenWindowsAfterOpeningFile()
{
    if (!gManageDocumentWindows || !m_mMainObj)
        return;
    if (m_mBeziersWindowWasOpen && m_mMainObj->mBeziersObj())
        m_mMainObj->mBeziersObj()->OpenBezierWindow(nullptr);
    if (m_mSpritesWindowWasOpen && m_mMainObj->oSpritesObj())
        m_mMainObj->oSpritesObj()->OpenSpritesWindow(nullptr);
    if (m_mInspectorWindowWasOpen && m_mMainObj->mInspectorObj())
        m_mMainObj->mInspectorObj()->OpenInspectorWindow(nullptr);
}

platform::Array GVGLManager::Get4CamerasDictDefault() const
{
    // Each pane's default is the main view's camera state; there is no
    // stage view yet.
    return {};
}

void GVGLManager::SetAntialiasToViews()
{
    // Rebuilding pixel formats needs the stage views.
}

void GVGLManager::NewExtraGLView()
{
    // Extra stage windows need the stage view.
}

void GVGLManager::DiscardCurrentDocument()
{
    if (!m_mMainObj)
        return;
    GVSprites* sprites = m_mMainObj->oSpritesObj();
    if (sprites)
        sprites->SelectSprite(nullptr, false);
    CloseWindowsBeforeClosingFile();
    // Stopping the clock and cleaning the pasteboard of this document's
    // media objects wait for the clock and the media registry.
    if (GVStaticLights* lights = m_mMainObj->mStaticLightsObj())
        lights->ReleaseAllStaticLights();
    if (ANBackground* background = m_mMainObj->oBackgroundObj())
        background->EmptyBackground();
    if (GVInspector* inspector = m_mMainObj->mInspectorObj())
        inspector->SetBackgroundImageField(QString());
    if (sprites)
        sprites->ReleaseRootNode();
}

bool GVGLManager::OpenFile(const QString&, const platform::Dict*)
{
    // Reading documents comes with the document file.
    return false;
}

bool GVGLManager::SaveFileTo(const QString&)
{
    // Writing documents comes with the document file.
    return false;
}

void GVGLManager::NewFile()
{
    // The template document is read with the document file.
}

std::optional<platform::Dict> GVGLManager::GetCurrentFileMainDict() const
{
    return std::nullopt;
}

bool GVGLManager::IsMediaFileInUse(const QString&) const
{
    // The media registry does not exist yet: nothing is registered.
    return false;
}

void GVGLManager::DeleteCastFilesImportedAndNotUsed(bool)
{
    // The program has copied no media into the document folder yet.
}
