// The document controller's media, import and drop commands, forwarded to
// the object factory.
#include "Classes/Document/ANObjectFactorySink.h"
#include "Classes/Document/GVGLManager.h"

// The commands that return a node hold no logic of their own: they pass their arguments on
// unchanged and hand back the factory's answer. Without a factory they give nullptr instead of
// calling through a null pointer, so a caller has to be ready for a null node.
GVTreeNode* GVGLManager::NewRectangleWithImageFiles(const QStringList& paths)
{
    return m_mObjectFactory ? m_mObjectFactory->NewRectangleWithImageFiles(paths) : nullptr;
}

GVTreeNode* GVGLManager::NewCubeWithImageFiles(const QStringList& paths)
{
    return m_mObjectFactory ? m_mObjectFactory->NewCubeWithImageFiles(paths) : nullptr;
}

GVTreeNode* GVGLManager::NewSong(const QString& path)
{
    return m_mObjectFactory ? m_mObjectFactory->NewSong(path) : nullptr;
}

GVTreeNode* GVGLManager::NewChart(const QString& path)
{
    return m_mObjectFactory ? m_mObjectFactory->NewChart(path) : nullptr;
}

// The Ask commands take no path, so which file gets imported is settled inside the factory and not
// by the caller.
GVTreeNode* GVGLManager::AskImportAudioFile()
{
    return m_mObjectFactory ? m_mObjectFactory->AskImportAudioFile() : nullptr;
}

GVTreeNode* GVGLManager::AskImportSpriteFile()
{
    return m_mObjectFactory ? m_mObjectFactory->AskImportSpriteFile() : nullptr;
}

GVTreeNode* GVGLManager::AskImportOBJFile()
{
    return m_mObjectFactory ? m_mObjectFactory->AskImportOBJFile() : nullptr;
}

GVTreeNode* GVGLManager::AskImport3DSFile()
{
    return m_mObjectFactory ? m_mObjectFactory->AskImport3DSFile() : nullptr;
}

GVTreeNode* GVGLManager::ImportObjFile(const QString& path)
{
    return m_mObjectFactory ? m_mObjectFactory->ImportObjFile(path) : nullptr;
}

GVTreeNode* GVGLManager::Import3DSFile(const QString& path)
{
    return m_mObjectFactory ? m_mObjectFactory->Import3DSFile(path) : nullptr;
}

// The factory's result is cast explicitly to bool, so the caller learns only whether the drop was
// taken; without a factory the && stops early and the answer is false.
bool GVGLManager::ImportDraggedFiles(const QStringList& paths, QPointF toStagePoint)
{
    return m_mObjectFactory && static_cast<bool>(m_mObjectFactory->ImportDraggedFiles(paths, toStagePoint));
}

GVTreeNode* GVGLManager::Create3DSItemWithSurfaces(const std::vector<int>& surfaces)
{
    return m_mObjectFactory ? m_mObjectFactory->Create3DSItemWithSurfaces(surfaces) : nullptr;
}

// The surfaces arrive here as bytes instead of a vector of ints. They are passed on unread, so
// their layout matters to the factory alone.
GVTreeNode* GVGLManager::Create3DSItemWithSurfacesDragged(const QByteArray& data)
{
    return m_mObjectFactory ? m_mObjectFactory->Create3DSItemWithSurfacesDragged(data) : nullptr;
}
