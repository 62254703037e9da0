// What the document model asks of the object factory: new sprites of a
// kind with their defaults, added at the selection (after the selected
// sprite, or at the end of it when it is an expanded folder; a camera
// before it), each answering its tree item or null. The object factory
// implements it; the document controller forwards its New... calls to it.
#pragma once

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

class GVGLObject;
class GVTreeNode;
namespace platform {
class ANAttributedString;
}

// What a file drop made: the new item, or the path of a document that was
// opened; neither means the drop was refused.
struct ANDropResult {
    GVTreeNode* item = nullptr;
    QString documentPath;
    explicit operator bool() const { return item || !documentPath.isEmpty(); }
};

class ANObjectFactorySink {
public:
    virtual ~ANObjectFactorySink() = default;

    virtual GVTreeNode* NewGroup() = 0;
    virtual GVTreeNode* NewCamera() = 0;
    virtual GVTreeNode* NewCube() = 0;
    virtual GVTreeNode* NewCylinder() = 0;
    virtual GVTreeNode* NewTube() = 0;
    virtual GVTreeNode* NewCake() = 0;
    virtual GVTreeNode* NewCone() = 0;
    // A 2D text sprite (kind 12) with that text (RTF data), name and frame.
    virtual GVTreeNode* CreateNewTextWithData(const QByteArray& data, const QString& spriteName,
                                              const QRectF& andRect) = 0;

    // ---- the other kinds of the Objects menu. A sink that builds none of
    // them answers null (the default).
    virtual GVTreeNode* NewGroupToParent(GVTreeNode* parent, int index) { (void)parent; (void)index; return nullptr; }
    virtual GVTreeNode* NewRectangle() { return nullptr; }
    virtual GVTreeNode* NewSphere() { return nullptr; }
    virtual GVTreeNode* NewTorus() { return nullptr; }
    virtual GVTreeNode* NewStar() { return nullptr; }
    virtual GVTreeNode* NewDisk() { return nullptr; }
    virtual GVTreeNode* New2DCounter() { return nullptr; }
    virtual GVTreeNode* NewLight() { return nullptr; }
    // Also keys the position along the path from 0 to 100 over the sprite.
    virtual GVTreeNode* NewPath() { return nullptr; }
    // An action object with the preset of the menu tag (4020-4024).
    virtual GVTreeNode* NewScript(int tag) { (void)tag; return nullptr; }
    // A 3D text of that rich text, named after its characters.
    virtual GVTreeNode* New3DTextWithAttributedString(const platform::ANAttributedString& string)
    {
        (void)string;
        return nullptr;
    }
    // The 2D text editor for a new text or on a text object (it makes the
    // object through CreateNewTextWithData); lettering is refused with a
    // beep. Null: nothing was added yet.
    virtual GVTreeNode* New2DText() { return nullptr; }
    virtual void Edit2DText(GVGLObject* cast) { (void)cast; }
    virtual GVTreeNode* NewLettering() { return nullptr; }
    virtual void Edit2DTextLettering(GVGLObject* cast) { (void)cast; }
    // ---- objects from media files, imports and file drops. A sink that
    // builds none of them answers null (the default).
    virtual GVTreeNode* NewRectangleWithImageFiles(const QStringList& paths) { (void)paths; return nullptr; }
    virtual GVTreeNode* NewCubeWithImageFiles(const QStringList& paths) { (void)paths; return nullptr; }
    virtual GVTreeNode* NewSong(const QString& path) { (void)path; return nullptr; }
    virtual GVTreeNode* NewChart(const QString& path) { (void)path; return nullptr; }
    virtual GVTreeNode* AskImportAudioFile() { return nullptr; }
    virtual GVTreeNode* AskImportSpriteFile() { return nullptr; }
    virtual GVTreeNode* AskImportOBJFile() { return nullptr; }
    virtual GVTreeNode* AskImport3DSFile() { return nullptr; }
    virtual GVTreeNode* ImportObjFile(const QString& path) { (void)path; return nullptr; }
    virtual GVTreeNode* Import3DSFile(const QString& path) { (void)path; return nullptr; }
    // ---- the surface split of a 3DS mesh: the current sprite's surfaces
    // (ascending numbers, or archived index set data) leave it for a new
    // 3DS sprite; the new item or null.
    virtual GVTreeNode* Create3DSItemWithSurfaces(const std::vector<int>& surfaces)
    {
        (void)surfaces;
        return nullptr;
    }
    virtual GVTreeNode* Create3DSItemWithSurfacesDragged(const QByteArray& data)
    {
        (void)data;
        return nullptr;
    }
    // Dropped files; the point's x carries the drop mode (0 plain, -1
    // copy, -2 generic).
    virtual ANDropResult ImportDraggedFiles(const QStringList& paths, QPointF toStagePoint)
    {
        (void)paths;
        (void)toStagePoint;
        return {};
    }
};
