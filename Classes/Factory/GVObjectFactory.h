// The document controller's factory: every new object reaches the
// timeline as one tree item dictionary ("onOff", "checkBoxEnabled",
// "locked", "kind", "name", "subItems" for folders, and "spriteDict" with
// "start", "duration", "gTimeDict" and "castDict"), handed to the
// timeline's insertion.
//
// It answers the document controller's New... commands
// (ANObjectFactorySink): the primitives, camera, light, path, counter and
// action presets with their defaults (GVObjectFactoryKinds.cpp), the text
// objects (GVObjectFactoryText.cpp), folders (GVObjectFactory.cpp) and the
// SVG outline import as extruded and revolved solids
// (GVObjectFactorySVG.cpp).
#pragma once

#include "Classes/Document/ANObjectFactorySink.h"
#include "Platform/Value.h"

#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class AN2DTextEditorSink;
class ANAnimation;
class ANUtilities;
class ANNewItemSink;
class GVGLManager;
class GVGLTexImage;
class GVTreeNode;
class QDoubleSpinBox;
class QWidget;

class GVObjectFactory : public QObject, public ANObjectFactorySink {
    Q_OBJECT
public:
    // The playback clock gives a new sprite's start (null: frame 0).
    explicit GVObjectFactory(ANNewItemSink* timeline = nullptr, ANAnimation* clock = nullptr,
                             QObject* parent = nullptr);
    ~GVObjectFactory() override;

    void setTimeline(ANNewItemSink* timeline) { mTimeline = timeline; }
    ANNewItemSink* timeline() const { return mTimeline; }
    void setClock(ANAnimation* clock) { mClock = clock; }
    // The document controller whose clock (made again for every document)
    // gives the start; it takes over from a clock set directly.
    void setDocObj(GVGLManager* docObj) { mDocObj = docObj; }

    // ---- the item dictionary
    // The common channel block: the three sizes, anchors at 50 %, fade
    // 100 and volume 255 (channel key -> number).
    static platform::Dict CommonChannelBlock(float sizeX, float sizeY, float sizeZ);
    // An item of the kind: the fixed item keys, then "spriteDict" with the
    // clock's current frame, the new-sprite duration, the channel values
    // and the cast dictionary (with "newObject" true and "className").
    platform::Dict MakeItemDict(int kind, const QString& className, const QString& name,
                                const platform::Dict& timeValues, const platform::Dict& castDict,
                                bool folder = false) const;

    // ---- folders
    platform::Dict MakeGroupDict() const;
    // Inserted next to the selection (or into the parent at the index);
    // expanded in the outline. Null when the timeline gave no item.
    GVTreeNode* NewGroup() override;
    GVTreeNode* NewGroupToParent(GVTreeNode* parent, int index) override;

    // ---- the kinds of the Objects menu, inserted next to the selection
    // (GVObjectFactoryKinds.cpp). Each answers the new item or null.
    GVTreeNode* NewRectangle() override;
    GVTreeNode* NewCube() override;
    GVTreeNode* NewSphere() override;
    GVTreeNode* NewCylinder() override;
    GVTreeNode* NewCake() override;
    GVTreeNode* NewTube() override;
    GVTreeNode* NewCone() override;
    GVTreeNode* NewTorus() override;
    GVTreeNode* NewStar() override;
    GVTreeNode* NewDisk() override;
    GVTreeNode* New2DCounter() override;
    GVTreeNode* NewCamera() override;
    GVTreeNode* NewLight() override;
    GVTreeNode* NewPath() override;
    GVTreeNode* NewScript(int tag) override;
    // The dictionaries those commands insert (tag: the action preset).
    platform::Dict MakeKindDict(int menuTag) const;
    platform::Dict MakeScriptDict(int tag) const;
    // The rich text a new counter starts with: the resource "Counter.rtf".
    static QByteArray CounterTextData();

    // ---- text objects (GVObjectFactoryText.cpp)
    void setTextEditor(AN2DTextEditorSink* editor) { mTextEditor = editor; }
    GVTreeNode* CreateNewTextWithData(const QByteArray& data, const QString& spriteName,
                                      const QRectF& andRect) override;
    platform::Dict MakeTextDict(const QByteArray& data, const QString& spriteName, const QRectF& andRect) const;
    GVTreeNode* New3DTextWithAttributedString(const platform::ANAttributedString& string) override;
    platform::Dict Make3DTextDict(const platform::ANAttributedString& string) const;
    GVTreeNode* New2DText() override;
    void Edit2DText(GVGLObject* cast) override;
    GVTreeNode* NewLettering() override;
    void Edit2DTextLettering(GVGLObject* cast) override;

    // ---- SVG outlines as solids
    // Open panels, then the imports; null when cancelled or failed.
    GVTreeNode* AskImportSVGExtrudeFile();
    GVTreeNode* AskImportSVGRevolveFile();
    // One extruded solid per outline (in a folder named after the file
    // when there are several), laid out as in the drawing and centred as
    // a whole. The folder, the only item, or null.
    GVTreeNode* ImportSVGExtrudeFile(const QString& path);
    // One revolved solid per outline, each standing on the origin.
    GVTreeNode* ImportSVGRevolveFile(const QString& path, float radius);
    GVTreeNode* AddSingleSVGExtrude(const platform::Array& outlines, const QString& name, GVTreeNode* toParent);
    GVTreeNode* AddSingleSVGRevolve(const platform::Dict& profile, const QString& name, const QRectF& frame,
                                    GVTreeNode* toParent, float radius);
    // The outline equality and de-duplication of the extruded solid.
    static bool Path(const platform::Dict& path, const platform::Dict& isEqualToPath);
    static platform::Array FilterPaths(platform::Array& outlines);
    // Profiles {"vertexOfPath", "strokeColorString"}: each outline's path
    // without closes and lone moves, flattened at 0.5; the rectangle gets
    // the least x and y, twice the greatest x and the height.
    static platform::Array GetVertexArraysFromPaths(const platform::Array& outlines, QRectF* frame);


    // ---- objects from media files, model and object-file imports, drops
    // (GVObjectFactoryMedia.cpp, GVObjectFactoryImport.cpp,
    // GVObjectFactoryDrops.cpp)
    // What these commands need of the document and the application. Unset
    // members are taken from the host of the process (its preferences,
    // utilities, document folder and modifier flags); without one they
    // refuse.
    struct MediaServices {
        // Brings a media file into the document; a null string refuses it.
        std::function<QString(const QString& path)> GetFinalPathName;
        std::function<QString()> DocumentFolder;
        // Opens a dropped document; false when it failed.
        std::function<bool(const QString& path)> openFile;
        std::function<unsigned()> currentModifierFlags;
        // The bounds of the document's main stage view.
        std::function<QSizeF()> mainViewSize;
        ANUtilities* utilities = nullptr;
    };
    void setMediaServices(MediaServices services) { mMediaServices = std::move(services); }
    const MediaServices& mediaServices() const { return mMediaServices; }

    // Pictures or movies on a rectangle (faces front, back) or a cube
    // (front, back, left, right, top, bottom, bevel); null when none came
    // into the document.
    GVTreeNode* NewRectangleWithImageFiles(const QStringList& paths);
    GVTreeNode* NewCubeWithImageFiles(const QStringList& paths);
    // Reorder in place into face order, after the face words in the names.
    static void ArrangeImagesOnRectangle(QStringList& paths);
    static void ArrangeImagesOnCube(QStringList& paths);
    // A sound object lasting the sound's length (path already in place).
    GVTreeNode* NewSong(const QString& path);
    // A chart from a text file of tab-separated values, in any encoding
    // (Platform/OutsideText.h); the line end of its last line is dropped.
    // Null, with an alert saying why, when the file cannot be read.
    GVTreeNode* NewChart(const QString& path);

    // Imports through open panels; null when cancelled or refused.
    GVTreeNode* AskImportAudioFile();
    GVTreeNode* AskImportSpriteFile();
    GVTreeNode* AskImportOBJFile();
    GVTreeNode* AskImport3DSFile();
    // The model items. An OBJ file that cannot be read, that gives no
    // mesh (empty, no points or faces, a malformed line) or whose points,
    // normals, texture coordinates or faces hold bytes that are not ASCII,
    // is refused with an alert saying why. A text saved as UTF-16 or
    // UTF-32 with its byte-order mark is read.
    GVTreeNode* ImportObjFile(const QString& path);
    GVTreeNode* Import3DSFile(const QString& path);
    // What the user is told of a refused file.
    struct Refusal {
        QString title;
        QString message;
    };
    std::optional<platform::Dict> MakeObjItemDict(const QString& path, Refusal* refusal = nullptr) const;
    platform::Dict Make3DSItemDict(const QString& path) const;

    // Dropped files: the new item, or the path of a document that was
    // opened; neither means the drop was refused. The point's x carries
    // the drop mode (0 plain, -1 copy, -2 generic).
    using DropResult = ANDropResult;
    DropResult ImportDraggedFiles(const QStringList& paths, QPointF toStagePoint);
    // Appends the pictures and movies among the paths (or in the one
    // dropped folder, in the order of their names) and answers the larger
    // of the two counts.
    int CheckForImageFiles(const QStringList& paths, QStringList& objectPaths) const;
    // One rectangle per layer, grouped in a folder named after the file;
    // null when the file has no layers or cannot be read.
    GVTreeNode* AllImagesInFilePSD(const QString& path);
    // The file name a layer is written under: one safe name component.
    static QString LayerFileName(const QString& layerName, const QString& fileBaseName, int layerNumber);

    // ---- the surface split of a 3DS mesh (GVObjectFactorySurfaces.cpp)
    // A new 3DS item holding copies of the current 3DS sprite's surfaces
    // (ascending numbers) with its timing and animation, inserted next to
    // it and selected alone; null when there is nothing to copy.
    GVTreeNode* Create3DSItemWithSurfaces(const std::vector<int>& surfaces) override;
    // The surfaces of archived index set data move: the new item holds
    // them and the source loses them, in one undo step. Null, with nothing
    // changed, unless every index names a surface of the current sprite.
    GVTreeNode* Create3DSItemWithSurfacesDragged(const QByteArray& data) override;

private:
    // A dropped or imported file (a sprite file, a model, a text) read
    // whole: a regular file only (a named pipe would block), at most
    // 1 GiB; nothing, with a warning, otherwise.
    static std::optional<QByteArray> ReadOutsideFile(const QString& path);
    GVTreeNode* NewObjectWithImageFiles(const QStringList& paths, bool cube);
    ANUtilities* utilities() const;
    QString finalPathName(const QString& path) const;
    QString documentFolder() const;
    unsigned modifierFlags() const;
    QSizeF mainViewSize() const;
    GVTreeNode* PasteSpriteFile(const QByteArray& bytes);
    // The layers as rectangles, or only the flattened picture as one.
    GVTreeNode* ImportLayeredPicture(const QString& path, bool layers);
    QStringList runImportPanel(const QString& title, const QStringList& extensions, QWidget* accessory);

    MediaServices mMediaServices;
    bool mSplittingLayers = false;
    // Set by ImportLayeredPicture when the file was refused for its size
    // (the user was told): the drop adds nothing else from it.
    bool mLayeredPictureRefused = false;
    // The pictures a dropped file's new rectangle or cube shows: those of
    // the paths the arrangement puts on its faces, once each.
    QStringList ShownPictures(const QStringList& paths, bool cube) const;
    // The textures the drop's check made of those pictures, by dropped
    // path, while the drop lasts: the new object takes them rather than
    // decode the files again.
    std::map<QString, std::unique_ptr<GVGLTexImage>> mCheckedPictures;

public:
    // ---- end of the media block

    // The revolve panel's accessory: a labelled radius field.
    QWidget* revolveAccessoryView();
    QDoubleSpinBox* revolveRadius();

private:
    int PlayBackTime() const;
    // A folder holding several imported objects, named after the file;
    // its row (or the root's) is collapsed.
    GVTreeNode* MakeImportFolder(const QString& name);
    // Inserts next to the selection; null without a timeline.
    GVTreeNode* AddToSelection(const platform::Dict& itemDict);
    GVTreeNode* OpenTextEditor(GVGLObject* cast, int spriteKind);

    ANNewItemSink* mTimeline = nullptr;
    ANAnimation* mClock = nullptr;
    AN2DTextEditorSink* mTextEditor = nullptr;
    GVGLManager* mDocObj = nullptr;
    QPointer<QWidget> m_revolveAccessoryView;
    QPointer<QDoubleSpinBox> m_revolveRadius;
};
