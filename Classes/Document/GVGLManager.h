// The document controller: made once at launch and kept for the life of
// the process while documents come and go. It holds the document's stage
// settings and window state, the list of stage views, the play-back clock,
// the GL resources every view and cast shares, the document file (build,
// save, open, new, discard) and the media registry.
//
// The implementation is split by concern: GVGLManager.cpp (creation,
// fields, windows around a document change), GVGLManagerViews.cpp (view
// list and shared GL resources), GVGLManagerFile.cpp (document dictionary,
// open, save, new, discard, metadata, Quick Look entry) and
// GVGLManagerMedia.cpp (media registry and document-folder clean-up).
//
// The stage views are made by a factory the views layer installs; without
// one (model tests) the view list stays empty and nothing is drawn.
#pragma once

#include "Classes/Document/ANOpenResult.h"
#include "Platform/Text/ANAttributedString.h"
#include "Platform/Text/TextAttributes.h"
#include "Platform/Value.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DrawPass;
class ANAnimation;
class ANObjectFactorySink;
class GVTreeNode;
class ANUndo;
class ANUtilities;
class GVGLObject;
class GVGLTexImage;
class GVGLTexture;
class ANStageView;
class ANInspectorSink;
class ANDocumentHost;
class GVSprite;
class ANTimelineSink;
class GVTextureUnitState;
struct ANStageKey;
class QWidget;
namespace platform {
class ANAttributedString;
}

// Whether closing and opening a document closes and reopens the tool
// windows (cleared while a script action replaces the document).
extern bool gManageDocumentWindows;
// The object version older sprite and cast dictionaries are read with:
// the loading document's "fileVersion" while it loads, 190000 otherwise.
extern int gCurrentObjectVersion;
// End time of a new document, in frames (720 while the ruler shows
// seconds).
extern int gDefaultSpriteDuration;
// Outline colours of multiple selections and of folders and charts.
extern float gMultiSelectionColor[4];
extern float gFolderSelectionColor[4];
// Renderer capabilities and the two shared bounding-box display lists.
extern int gMaxTextureUnits;
extern bool gHasTextureRange;
extern bool gHasClientStorage;
extern unsigned gBoundingBoxList;
extern unsigned gBoundingBoxList2D;

class GVGLManager : public QObject {
    Q_OBJECT
public:
    // Stage size until a document or the preferences give one (the
    // preferences' own default).
    static constexpr double kDefaultStageWidth = 1024.0;
    static constexpr double kDefaultStageHeight = 640.0;
    // The document version written now; newer files are refused.
    static constexpr int kFileVersion = 190000;
    // Files below this keep the user's default lights.
    static constexpr int kFirstVersionWithLights = 902;
    // Largest stage side and end time taken from a file; larger values
    // are damaged data and read as missing.
    static constexpr double kMaxStageSide = 32768.0;
    static constexpr int kMaxEndTime = 16777216;
    // Texture targets the registry distinguishes.
    static constexpr int kTargetTexture2D = 0x0DE1;
    static constexpr int kTargetTextureRectangle = 0x84F5;

    explicit GVGLManager(ANDocumentHost* mainObj = nullptr, QObject* parent = nullptr);
    ~GVGLManager() override;
    // Called by the host before its windows go (a quit): the selection is
    // emptied and a tree holding this document's casts released while the
    // timeline's views still exist; after it the controller tells the
    // windows nothing, its destructor included.
    void LetGoOfWindows();

    // ---- neighbours
    ANDocumentHost* mMainObj() const { return m_mMainObj; }
    ANTimelineSink* mSpritesObj() const;
    ANUndo* mANUndoObj() const;
    ANUtilities* mANUtilObj() const;
    ANInspectorSink* mInspectorObj() const;
    ANAnimation* mAnimationObj() const { return m_mAnimationObj.get(); }

    // ---- stage views. The view list holds the main view first, then the
    // four-views panes and extra views in the order they were added. Views
    // are widgets owned by their windows; the list only refers to them.
    ANStageView* mView() const { return m_mView; }
    ANStageView* mWorkingGLView() const { return m_mWorkingGLView; }
    void setMWorkingGLView(ANStageView* view) { m_mWorkingGLView = view; }
    // x and y of the pen's 3D point, shared by the document's stage views
    // (each view sets the two axes it shows; z is the stage cursor depth).
    float* mStageMouseXY() { return m_mStageMouseXY; }
    ANStageView* mDrawingGLView() const { return m_mDrawingGLView; }
    void setMDrawingGLView(ANStageView* view) { m_mDrawingGLView = view; }
    // The pass of the frame a view of this document is drawing, or null:
    // what casts of the document computed outside their own draw (a
    // linked sprite's placing) draw with.
    DrawPass* mDrawingPass() const { return mDrawingPassPtr; }
    void setMDrawingPass(DrawPass* pass) { mDrawingPassPtr = pass; }
    const std::vector<ANStageView*>& mGLViewsArray() const { return m_mGLViewsArray; }
    ANStageView* mGLViews(int slot) const { return slot >= 0 && slot < 4 ? m_mGLViews[slot] : nullptr; }
    // Slot 1-3 of the four-views layout (slot 0 is the main view).
    void setMGLViews(int slot, ANStageView* view)
    {
        if (slot > 0 && slot < 4)
            m_mGLViews[slot] = view;
    }
    void InitGLView();
    void AddGLViewToListIfNotPresent(ANStageView* view, ANStageView* afterView);
    // Removes the view from the list (a closed pane or extra window);
    // forgets it as working or drawing view.
    void RemoveGLViewFromList(ANStageView* view);
    // Redraws every view of the list for the clock's frame. Works on a copy
    // of the list, so a view closed by a draw (or by events delivered
    // meanwhile) is skipped rather than touched.
    void DrawAllGLViews();
    // What drawing one view means: a stage view installs its drawRect
    // when it is made; without a drawer (no stage view yet) nothing is
    // drawn.
    // Tests install a recorder to see the order and the skipping.
    void setViewDrawer(std::function<void(ANStageView*)> drawer) { mViewDrawer = std::move(drawer); }
    // The default view states of the four panes: the main view's state
    // with the grid on, through the sprites, top, left and front cameras.
    platform::Array Get4CamerasDictDefault() const;
    // After an antialias change: the main view makes the format of the new
    // setting and every view of the list takes it.
    void SetAntialiasToViews();
    void NewExtraGLView();
    // Kept for the callers that send them; there is nothing behind them:
    // no lens-flare icons, no filter objects, and the 2D text editor's
    // lettering is made elsewhere. The two factories answer null.
    void LoadLesFlareIcons() {}
    GVGLObject* NewFilter() { return nullptr; }
    GVGLObject* CreateNew2DTextLetteringWithData(const QByteArray& data, const QRectF& andRect)
    {
        (void)data;
        (void)andRect;
        return nullptr;
    }

    // The stage views are made by the layer that owns them: a factory set
    // once at launch makes the main view (extra = false) and extra views
    // (extra = true, inside parent). Without one no view is made.
    using StageViewFactory = std::function<ANStageView*(GVGLManager* docObj, bool extra, QWidget* parent)>;
    static void setStageViewFactory(StageViewFactory factory);
    // Takes a view made outside the factory as the main view: first in
    // the list, the working and drawing view, the one the clock draws for.
    void setMView(ANStageView* view);
    ANStageView* NewExtraGLViewIn(QWidget* parent);

    // ---- stage keys (GVGLManagerStage.cpp)
    // What the stage keys do outside the document controller; a hook left
    // empty does nothing.
    struct StageKeyLinks {
        // The working view's preset camera and projection switch.
        std::function<void(int view)> cameraSetView;
        std::function<void()> cameraToggleOrthogonal;
        // The application controller's commands.
        std::function<void(int selector)> setSelector;
        std::function<void()> toggleGrid;
        std::function<void()> choosePolygonMode;
        std::function<void()> choose4Views;
        std::function<void()> chooseShowCameraIcon;
        // The timeline: show the selected sprite only, its score view's
        // key handler, the play head, the selection.
        std::function<void()> chooseShowSelectedSpriteOnly;
        std::function<void(const ANStageKey& key)> spritesViewKeyDown;
        std::function<void(const ANStageKey& key)> movePlayBackTime;
        std::function<void()> deselectAllSprites;
        std::function<bool()> hasCurrentSprite;
        // Full screen of the working view.
        std::function<bool()> workingViewIsFullScreen;
        std::function<void()> goWindowedScreen;
        std::function<void()> goFullScreen;
        // Nudge of the selected objects by one pixel (the arrow's code).
        std::function<void(int keyCode)> moveSelectedObjectsToOnePixel;
    };
    void setStageKeyLinks(StageKeyLinks links) { mStageKeyLinks = std::move(links); }
    StageKeyLinks& stageKeyLinks() { return mStageKeyLinks; }
    void keyDown(const ANStageKey& key);
    void keyUp(const ANStageKey& key);

    // ---- stage icons (rectangle textures from the resources)
    void LoadStageViewsIcons();
    void LoadCameraStageIcons();
    void LoadLightStageIcons();
    // Null for an index out of range or an icon that could not be read.
    GVGLTexImage* mStageViewIcon(int index) const;
    GVGLTexImage* mCameraStageIcon(int index) const;
    GVGLTexImage* mLightStageIcon(int index) const;

    // The preferences dictionary of the application controller, or null.
    const platform::Dict* PreferencesDict() const { return Preferences(); }

    // ---- shared GL resources (made in the stage's shared context)
    // The texture-unit state records; made (and the units set up) once.
    GVTextureUnitState* InitTexturesUnits();
    GVTextureUnitState* mTexOld() const { return m_mTexOld.get(); }
    // Whether the current context offers the extension (a whole word of
    // its extension string). False without a current context.
    static bool OpenGLExtensionIsSupported(const char* name);
    // The same test against a given extension string.
    static bool ExtensionIsInList(const char* extensions, const char* name);
    // Makes the default reflection map's texture, once: done by the first
    // request for a picture of its name (its name is set with the other
    // resources). False while it cannot be made.
    bool BuildReflectionMap();
    void CreateBoundingBoxObjectLists();
    void CreateBoundingBoxObjectLists2D();
    GVGLTexImage* mReflectionMapObj() const;
    unsigned mReflectionMapBind() const { return m_mReflectionMapBind; }
    QString mReflectionTexturePath() const { return m_mReflectionTexturePath; }
    // Whether the GL resources above could be made (a GL context exists).
    bool glResourcesReady() const { return mGLResourcesReady; }

    // ---- document stage settings
    QSizeF mDocStageSize() const { return m_mDocStageSize; }
    void setMDocStageSize(const QSizeF& size) { m_mDocStageSize = size; }
    // Takes the stage size; the stage window follows it once it exists.
    void SetStageWindowSize(const QSizeF& size);
    // Takes the stage size where the stage window cannot follow it (grouped
    // or four views): the main view takes it, except in four views, and the
    // cameras hear of it even when it did not change.
    void SetRenderViewSize(const QSizeF& size);
    QSizeF mStageTVSize() const { return m_mStageTVSize; }
    void setMStageTVSize(const QSizeF& size) { m_mStageTVSize = size; }
    bool mStageTVOn() const { return m_mStageTVOn; }
    void setMStageTVOn(bool on) { m_mStageTVOn = on; }
    int mEndTime() const { return m_mEndTime; }
    void setMEndTime(int endTime) { m_mEndTime = endTime; }
    bool mPlayInLoop() const { return m_mPlayInLoop; }
    void setMPlayInLoop(bool loop) { m_mPlayInLoop = loop; }
    bool mAllowInteractivity() const { return m_mAllowInteractivity; }
    void setMAllowInteractivity(bool allow) { m_mAllowInteractivity = allow; }
    bool mShowCameraIcon() const { return m_mShowCameraIcon; }
    void setMShowCameraIcon(bool show) { m_mShowCameraIcon = show; }
    bool mFullScreen() const { return m_mFullScreen; }
    void setMFullScreen(bool on) { m_mFullScreen = on; }
    int mCameraObjectIDCounter() const { return m_mCameraObjectIDCounter; }
    void setMCameraObjectIDCounter(int counter) { m_mCameraObjectIDCounter = counter; }
    int mCameraObjectLastPlayed() const { return m_mCameraObjectLastPlayed; }
    // GL light units in use: the fixed lights, then the light objects.
    int mTotUsedLights() const { return m_mTotUsedLights; }
    void setMTotUsedLights(int count) { m_mTotUsedLights = count; }
    void setMCameraObjectLastPlayed(int camera) { m_mCameraObjectLastPlayed = camera; }
    bool mUserPressedMouse() const { return m_mUserPressedMouse; }
    void setMUserPressedMouse(bool pressed) { m_mUserPressedMouse = pressed; }
    signed char mCharCurrentlyPressed() const { return m_mCharCurrentlyPressed; }
    void setMCharCurrentlyPressed(signed char c) { m_mCharCurrentlyPressed = c; }
    char mCharForScript() const { return m_mCharForScript; }
    void setMCharForScript(char c) { m_mCharForScript = c; }
    GVSprite* mInteractivitySpriteClicked() const { return m_mInteractivitySpriteClicked; }
    void setMInteractivitySpriteClicked(GVSprite* sprite) { m_mInteractivitySpriteClicked = sprite; }

    // Web-player settings.
    QSizeF mAnwStageSize() const { return m_mAnwStageSize; }
    void setMAnwStageSize(const QSizeF& size) { m_mAnwStageSize = size; }
    bool mAnwStageProportional() const { return m_mAnwStageProportional; }
    void setMAnwStageProportional(bool on) { m_mAnwStageProportional = on; }
    bool mAnwAutoPlay() const { return m_mAnwAutoPlay; }
    void setMAnwAutoPlay(bool on) { m_mAnwAutoPlay = on; }
    bool mAnwCanStop() const { return m_mAnwCanStop; }
    void setMAnwCanStop(bool on) { m_mAnwCanStop = on; }
    bool mAnwShowControls() const { return m_mAnwShowControls; }
    void setMAnwShowControls(bool on) { m_mAnwShowControls = on; }
    bool mAnwCanMoveCamera() const { return m_mAnwCanMoveCamera; }
    void setMAnwCanMoveCamera(bool on) { m_mAnwCanMoveCamera = on; }
    // With a dictionary each key present sets its setting; without one
    // every setting takes its default.
    void SetAnwVariablesWithDict(const platform::Dict* dict);
    void SetAnwVariablesWithDict(const platform::Dict& dict) { SetAnwVariablesWithDict(&dict); }

    // ---- windows kept across a document change
    // "spritesWindowOpen", "inspectorWindowOpen", "beziersWindowOpen", each
    // when present.
    void SetDefaultWindowsOpenStatus(const platform::Dict& prefs);
    bool mSpritesWindowWasOpen() const { return m_mSpritesWindowWasOpen; }
    bool mInspectorWindowWasOpen() const { return m_mInspectorWindowWasOpen; }
    bool mBeziersWindowWasOpen() const { return m_mBeziersWindowWasOpen; }
    bool mTexturesOptionsWindowWasOpen() const { return m_mTexturesOptionsWindowWasOpen; }
    void CloseWindowsBeforeClosingFile();
    void ReopenWindowsAfterOpeningFile();

    // ---- document file
    // The document dictionary of the live state (sets both versions to
    // 190000). Nothing when there is no sprite tree to store.
    std::optional<platform::Dict> GetCurrentFileMainDict();
    // Writes the document atomically as deterministic XML. On success the
    // undo history is cleared, unused program-copied media are deleted and
    // the list of manually imported media is emptied (they now belong to
    // the saved document). On failure a beep, and *reason (optional) says
    // why in the system's words when the write itself failed.
    bool SaveFileTo(const QString& path, QString* reason = nullptr);
    // Opens a document from the file at path, or from fromDict when given.
    // Every value is checked before anything changes: a file that cannot be
    // used is refused and the live state stays as it was. Nothing is told
    // to the user: the answer says what went wrong, and the caller alerts
    // (the shell's file commands do).
    ANOpenResult OpenDocument(const QString& path, const platform::Dict* fromDict = nullptr);
    // The checks of OpenDocument without opening anything: reads the file
    // into dict and answers whether OpenDocument would take it. Lets the
    // caller keep the open document when the new one is refused.
    ANOpenResult CheckDocument(const QString& path, platform::Dict& dict);
    // The same, answering only whether the document is open.
    bool OpenFile(const QString& path, const platform::Dict* fromDict = nullptr)
    {
        return OpenDocument(path, fromDict).ok();
    }
    bool OpenFile(const QString& path, const platform::Dict& fromDict) { return OpenFile(path, &fromDict); }
    // An empty document from the template tree "spriteDict".
    void NewFile();
    // Tears the open document down (when the application controller says a
    // document is open).
    void DiscardCurrentDocument();
    // True while a document's tree is being built. File commands, drops
    // and tree edits do nothing meanwhile (the loading window is modal and
    // the builder delivers events between nodes).
    bool mLoadingDocument() const { return m_mLoadingDocument; }
    // While a document loads: the flag its movie opens honour, raised when
    // the user cancels the load ("AbortLoadingDocument"), so a slow open
    // gives up at once. Null otherwise (nothing else cancels an open).
    std::shared_ptr<std::atomic<bool>> MediaOpenCancelToken() const { return mMediaOpenCancel; }

    // The glyph pictures the document's counters last painted, with their
    // text attributes: a document's counters mostly share attributes, and
    // painting the glyphs was most of what opening one cost. The textures
    // made of them are shared by attributes too, so counters alike make
    // one set: each counter holds its use of a set, the last one frees it,
    // and the document remembers the few sets last used.
    struct CounterGlyphPictures {
        std::optional<platform::TextAttributes> attributes;
        std::vector<QImage> pictures;
        struct TextureSet {
            platform::TextAttributes attributes;
            std::vector<std::weak_ptr<GVGLTexImage>> textures;
            std::vector<QSizeF> sizes;
        };
        static constexpr size_t kMaxTextureSets = 16;
        std::vector<TextureSet> textureSets; // the latest last
        // The texts around the number are shared the same way by text.
        struct SideText {
            ANAttributedString text;
            std::weak_ptr<GVGLTexImage> texture;
            QSizeF size;
        };
        static constexpr size_t kMaxSideTexts = 16;
        std::vector<SideText> sideTexts; // the latest last
    };
    CounterGlyphPictures& counterGlyphPictures() { return mCounterGlyphPictures; }
    // Gives the manager a fresh cancel flag for its life, raised by
    // "AbortLoadingDocument"; a document load holds one.
    class MediaOpenCancelScope {
    public:
        explicit MediaOpenCancelScope(GVGLManager& manager);
        ~MediaOpenCancelScope();
        MediaOpenCancelScope(const MediaOpenCancelScope&) = delete;
        MediaOpenCancelScope& operator=(const MediaOpenCancelScope&) = delete;

    private:
        GVGLManager& mManager;
        std::shared_ptr<std::atomic<bool>> mPrevious;
    };
    // The file version of the document loaded last.
    int gCurrentFileVersion() const { return m_gCurrentFileVersion; }
    int gCurrentObjectVersionValue() const { return ::gCurrentObjectVersion; }
    int gCurrentObjectVersion() const { return ::gCurrentObjectVersion; }
    // The user's metadata of the open document (the application
    // controller's copy stays in step once it offers a setter).
    const platform::Dict& UserMetadataDict() const { return mUserMetadataDict; }
    void SetMetadataToCurrentFile(const platform::Dict& metadata) { mUserMetadataDict = metadata; }
    platform::Dict GetFileMetadata() const;
    // The same from the tree dictionary about to be written: its
    // "spritenames" are those of every item the file holds, the items kept
    // because their class is unknown here included, in the tree's order.
    platform::Dict GetFileMetadata(const platform::Dict* tree) const;
    // The names of a tree dictionary's items below its root, depth first,
    // each once.
    static QStringList SpriteNamesOfTree(const platform::Dict& tree);
    // The texts of the open document's 2D and 3D texts, in tree order, each
    // with its blanks collapsed, joined by single spaces; empty texts are
    // left out.
    QString AllTextContent() const;
    // Whether the file holds this document: the same values, whatever the
    // layout of its bytes (archived data is compared by what it holds).
    // False when the file cannot be read.
    static bool FileHoldsDocument(const QString& path, const platform::Dict& document);
    static QString RemoveUnusefulSpaces(const QString& string);
    void AddQuickLookPreviewTo(platform::Dict& dict);
    // The image when newSize is strictly larger in both directions, else a
    // new image of newSize with the whole image aspect-fitted and centred.
    static QImage MakeThumbnail(const QImage& image, const QSizeF& newSize);
    // TIFF bytes, LZW compressed.
    static QByteArray TIFFRepresentation(const QImage& image);
    void CreateNewBackgroundWithDict(const platform::Dict* dict);
    void CreateNewBackgroundWithDict(const platform::Dict& dict) { CreateNewBackgroundWithDict(&dict); }
    // The template tree of the resources; nothing when it is missing or
    // not a dictionary.
    static std::optional<platform::Dict> TemplateSpriteDict();
    // The picture the Quick Look entry stores: the shell installs the
    // working view's current frame; tests install their own.
    void setFrameImageSource(std::function<QImage()> source) { mFrameImageSource = std::move(source); }
    // ---- the object factory: new sprites of a kind with their defaults
    // at the selection, answering their tree item. The application
    // controller installs the factory; without one these answer null.
    ANObjectFactorySink* mObjectFactory() const { return m_mObjectFactory; }
    void setMObjectFactory(ANObjectFactorySink* factory) { m_mObjectFactory = factory; }
    GVTreeNode* NewGroup();
    GVTreeNode* NewCamera();
    GVTreeNode* NewCube();
    GVTreeNode* NewCylinder();
    GVTreeNode* NewTube();
    GVTreeNode* NewCake();
    GVTreeNode* NewCone();
    GVTreeNode* CreateNewTextWithData(const QByteArray& data, const QString& spriteName, const QRectF& andRect);
    // The other kinds of the Objects menu, forwarded the same way
    // (GVGLManagerFactory.cpp).
    GVTreeNode* NewGroupToParent(GVTreeNode* parent, int index);
    GVTreeNode* NewRectangle();
    GVTreeNode* NewSphere();
    GVTreeNode* NewTorus();
    GVTreeNode* NewStar();
    GVTreeNode* NewDisk();
    GVTreeNode* New2DCounter();
    GVTreeNode* NewLight();
    GVTreeNode* NewPath();
    GVTreeNode* NewScript(int tag);
    GVTreeNode* New3DTextWithAttributedString(const platform::ANAttributedString& string);
    GVTreeNode* New2DText();
    void Edit2DText(GVGLObject* cast);
    GVTreeNode* NewLettering();
    void Edit2DTextLettering(GVGLObject* cast);
    // An item name: at most 32 characters, line breaks turned to spaces.
    static QString MakeSpriteName(const QString& string);
    // The text in Helvetica 42 points, grey.
    static platform::ANAttributedString GetAttributedString(const QString& string);
    // The arrow-key nudge of the selected objects (or of the current
    // object's selected texture) by 1, or 10 with Shift; one undo step per
    // run of auto-repeated presses (GVGLManagerNudge.cpp).
    void MoveSelectedObjectsToOnePixel(int keyCode);
    // Face colour and texture commands on every selected object that can
    // take the face: with Shift on all its faces, else on the face and the
    // rows selected in the surface list (GVGLManagerFaces.cpp).
    void SetTexPath(const QString& path, int faceIndex, int texIndex);
    bool SetTexDict(const platform::Dict& texDict, int faceIndex, int texIndex);
    void SetColor(const QColor& color, int toFace);
    void SetTexRect(const QRectF& rect, int faceIndex, int texIndex);
    void SetTexFillMode(int mode, int faceIndex, int texIndex);
    // Objects from media files, the import commands and file drops,
    // forwarded the same way (GVGLManagerImport.cpp). A drop answers
    // whether it was taken.
    GVTreeNode* NewRectangleWithImageFiles(const QStringList& paths);
    GVTreeNode* NewCubeWithImageFiles(const QStringList& paths);
    GVTreeNode* NewSong(const QString& path);
    GVTreeNode* NewChart(const QString& path);
    GVTreeNode* AskImportAudioFile();
    GVTreeNode* AskImportSpriteFile();
    GVTreeNode* AskImportOBJFile();
    GVTreeNode* AskImport3DSFile();
    GVTreeNode* ImportObjFile(const QString& path);
    GVTreeNode* Import3DSFile(const QString& path);
    bool ImportDraggedFiles(const QStringList& paths, QPointF toStagePoint);
    // The surface split of the current 3DS sprite, forwarded the same way
    // (GVGLManagerImport.cpp): the new item or null.
    GVTreeNode* Create3DSItemWithSurfaces(const std::vector<int>& surfaces);
    GVTreeNode* Create3DSItemWithSurfacesDragged(const QByteArray& data);

    // mPluginMediaDict of a document handed in by the web-plug-in host,
    // present only while it loads.
    const platform::Dict* mPluginMediaDict() const { return mHasPluginMediaDict ? &m_mPluginMediaDict : nullptr; }
    // Null forgets it.
    void setMPluginMediaDict(const platform::Dict* dict);

    // ---- media registry
    GVGLTexImage* AllImagesArrayGetImageObject(int target, const QString& forPath);
    GVGLTexImage* AllImagesArrayAddImages(int target, const QString& withPath);
    void AllImagesArrayDeleteImage(const GVGLTexture* image);
    // The mipmapped texture a drop's check made of a picture file, handed
    // on, while the scope lives, to the registry's next mipmapped texture
    // of the file at path (the file, or its copy in the document's
    // folder), so that the file is decoded once. A texture of the file in
    // another form, or one the registry already holds, leaves it unused;
    // it goes with the scope. Scopes of several files may live at once (a
    // new cube's pictures).
    class HandedOnTexture {
    public:
        HandedOnTexture(GVGLManager& manager, const QString& path, std::unique_ptr<GVGLTexImage> texture);
        ~HandedOnTexture();
        HandedOnTexture(const HandedOnTexture&) = delete;
        HandedOnTexture& operator=(const HandedOnTexture&) = delete;

    private:
        GVGLManager& mManager;
        QString mResolved;
    };
    GVGLTexture* AllMoviesArrayGetMovieObjectForPath(const QString& path);
    GVGLTexture* AllMoviesArrayAddMovieWithPath(const QString& path);
    void AllMoviesArrayDeleteMovie(const GVGLTexture* movie);
    void AddHRMoviePath(const QString& path);
    void DeleteHRMoviePath(const QString& path);
    // An action object attached to the sprite's cast for an event (its
    // own object: no timeline row, no undo); the inspector shows it. Null
    // when the action kind is not registered.
    std::unique_ptr<GVGLObject> NewSubScript(int event, GVSprite* sprite);
    void AddSongPath(const QString& path);
    void DeleteSongPath(const QString& path);
    bool IsImageFileInUse(const QString& path) const;
    bool IsMovieFileInUse(const QString& path) const;
    bool IsMovieHRFileInUse(const QString& path) const;
    bool IsSongFileInUse(const QString& path) const;
    bool IsMediaFileInUse(const QString& path) const;
    void ReloadTexture(const QString& path);
    // Appends (without duplicates) the absolute paths of the media the
    // tree item dictionary's casts use.
    void GetUsedCastFiles(const platform::Dict& dict, QStringList& usedCastFiles, bool includeHR) const;
    QStringList GetMediaFilesList(bool unused = false) const;
    // The names of the entries of folder (first path component below it)
    // that the document refers to: every picture, movie (high-resolution
    // ones too), sound and background picture of the live tree, items
    // kept unbuilt included, whether or not a registry counts them, and
    // whatever the registries hold.
    QStringList MediaNamesReferencedIn(const QString& folder) const;
    // Whether an entry of folder (a name below it) is media the document
    // uses or names, loaded or not (a picture that cannot be decoded is
    // named all the same): what a copy of the document takes along and
    // what a purge keeps. The document is read once, when it is made.
    std::function<bool(const QString& name)> MediaInUseTest(const QString& folder) const;
    // Kind rank for sorting: images and unknown 0, compositions 1,
    // sounds 2, movies 3.
    int MediaKindRank(const QString& path) const;
    // The order GetMediaFilesList sorts by: negative when a ranks before
    // b, 0 for the same rank, positive after.
    int CompareMediaFilesByKind(const QString& a, const QString& b) const;
    // After a save (true): deletes program-copied files no longer used.
    // After "Don't Save" (false): deletes the files the user imported. Only
    // entries listed directly in the document folder are considered; links
    // are unlinked, never followed.
    void DeleteCastFilesImportedAndNotUsed(bool afterSave);
    QStringList& mAllMediaFilesImportedByAnimora() { return m_mAllMediaFilesImportedByAnimora; }
    QStringList& mAllMediaFilesImportedManuallyByAnimora() { return m_mAllMediaFilesImportedManuallyByAnimora; }
    void setMAllMediaFilesImportedByAnimora(const QStringList& names) { m_mAllMediaFilesImportedByAnimora = names; }
    void setMAllMediaFilesImportedManuallyByAnimora(const QStringList& names)
    {
        m_mAllMediaFilesImportedManuallyByAnimora = names;
    }
    const QStringList& mAllHRMoviesArray() const { return m_mAllHRMoviesArray; }
    const QStringList& mAllSongsArray() const { return m_mAllSongsArray; }

    // Entries, for inspection.
    struct ImageEntry {
        std::shared_ptr<GVGLTexImage> imageObj;
        QString imagePath;
        int imageTarget = kTargetTexture2D;
        int retainCount = 1;
        // What decoding the picture cost (ANDocumentBudget::PictureCost)
        // and the size of its file.
        long long cost = 0;
        long long fileBytes = 0;
    };
    struct MovieEntry {
        std::shared_ptr<GVGLTexture> movieObj;
        QString moviePath;
        int retainCount = 1;
    };
    const std::vector<ImageEntry>& mAllImagesArray() const { return m_mAllImagesArray; }

    // Media files that were not loaded because the pictures would pass the
    // document's picture budget, or because they are no regular files
    // (pipes, devices, folders); an open hands them over in its result.
    // Each path is noted once.
    void NoteMediaLeftOut(const QString& path, ANMediaLeftOut::Reason reason);
    std::vector<ANMediaLeftOut> TakeMediaLeftOut();
    const std::vector<MovieEntry>& mAllMoviesArray() const { return m_mAllMoviesArray; }

    // How textures are made: by default image, movie and composition
    // textures (GVGLTexImage, GVGLTexMovie, GVGLTexQuartz); tests install
    // their own.
    struct TextureFactories {
        // (target, absolute path) -> texture or null.
        std::function<std::unique_ptr<GVGLTexImage>(int target, const QString& path)> image;
        // (absolute path, is a composition) -> texture or null.
        std::function<std::unique_ptr<GVGLTexture>(const QString& path, bool composition)> movie;
        // Reloads a time-based texture in place; false when it failed.
        std::function<bool(GVGLTexture* movie, const QString& path)> reloadMovie;
    };
    void setTextureFactories(TextureFactories factories);

    // ---- paths
    // The folder of the document file; empty without a document file.
    QString DocumentFolder() const;
    // Empty and absolute paths unchanged; others inside the document
    // folder.
    QString GetAbsolutePathName(const QString& path) const;
    // The absolute path of a media path; when nothing exists there
    // verbatim, a unique entry that differs only in letter case (documents
    // made on case-insensitive disks spell names loosely).
    QString ResolveMediaPath(const QString& path) const;

private:
    // Whether a sprite of the timeline's tree has a cast made for this document.
    bool TreeUsesThisDocument(const ANTimelineSink* sprites) const;
    bool mLetGoOfWindows = false;
    struct LoadedDocument;
    void InitOpenGLResources();
    void ReleaseOpenGLResources();
    void MakeClock();
    bool ValidateDocument(const platform::Dict& dict, LoadedDocument& doc, QString* error);
    void ApplyDocument(const platform::Dict& dict, LoadedDocument& doc);
    void CleanUpAfterFailedLoad();
    void EmptyMediaRegistry();
    bool IsReflectionPath(const QString& path) const;
    bool IsTempWorkFile(const QString& path) const;
    platform::Dict DefaultPreferences() const;
    const platform::Dict* Preferences() const;
    // The texture, with what decoding it cost and its file's size; null
    // when the file cannot be read or the picture is over the budget (when
    // held to it).
    std::shared_ptr<GVGLTexImage> makeImage(int target, const QString& path, long long* cost, long long* fileBytes,
                                            bool heldToBudget = true);
    void deselectAll();
    // A system beep through the host.
    void SystemBeep() const;

    ANDocumentHost* m_mMainObj = nullptr;
    ANObjectFactorySink* m_mObjectFactory = nullptr;
    // The stage key being handled while it nudges (its modifiers and
    // whether it repeats); null when called from elsewhere.
    const ANStageKey* mNudgeKey = nullptr;
    std::unique_ptr<ANAnimation> m_mAnimationObj;

    // Views.
    ANStageView* m_mView = nullptr;
    ANStageView* m_mDrawingGLView = nullptr;
    DrawPass* mDrawingPassPtr = nullptr;
    ANStageView* m_mWorkingGLView = nullptr;
    float m_mStageMouseXY[2] = {0.0f, 0.0f};
    ANStageView* m_mGLViews[4]{};
    std::vector<ANStageView*> m_mGLViewsArray;
    std::function<void(ANStageView*)> mViewDrawer;

    // Shared GL resources.
    std::unique_ptr<GVTextureUnitState> m_mTexOld;
    std::shared_ptr<GVGLTexImage> m_mReflectionMapObj;
    unsigned m_mReflectionMapBind = 0;
    QString m_mReflectionTexturePath;
    bool mGLResourcesReady = false;

    // Document settings.
    QSizeF m_mDocStageSize{kDefaultStageWidth, kDefaultStageHeight};
    QSizeF m_mStageTVSize{514, 386};
    bool m_mStageTVOn = false;
    int m_mEndTime = 800;
    bool m_mPlayInLoop = true;
    bool m_mAllowInteractivity = false;
    bool m_mShowCameraIcon = false;
    bool m_mFullScreen = false;
    int m_mCameraObjectIDCounter = 0;
    int m_mCameraObjectLastPlayed = -1;
    int m_mTotUsedLights = 0;
    bool m_mUserPressedMouse = false;
    signed char m_mCharCurrentlyPressed = -1;
    char m_mCharForScript = 0;
    GVSprite* m_mInteractivitySpriteClicked = nullptr;
    QSizeF m_mAnwStageSize{kDefaultStageWidth, kDefaultStageHeight};
    bool m_mAnwStageProportional = true;
    bool m_mAnwAutoPlay = false;
    bool m_mAnwCanStop = true;
    bool m_mAnwShowControls = false;
    bool m_mAnwCanMoveCamera = false;
    bool m_mSpritesWindowWasOpen = false;
    bool m_mInspectorWindowWasOpen = false;
    bool m_mBeziersWindowWasOpen = false;
    bool m_mTexturesOptionsWindowWasOpen = false;
    int m_gCurrentFileVersion = kFileVersion;
    bool m_mLoadingDocument = false;
    std::shared_ptr<std::atomic<bool>> mMediaOpenCancel;
    CounterGlyphPictures mCounterGlyphPictures;
    platform::Dict mUserMetadataDict;
    platform::Dict m_mPluginMediaDict;
    bool mHasPluginMediaDict = false;
    std::function<QImage()> mFrameImageSource;
    // The view-state keys of a document, kept as read until the stage
    // view can apply and collect them.
    platform::Array mCamerasArray;

    // Media registry.
    std::vector<ImageEntry> m_mAllImagesArray;
    std::vector<ANMediaLeftOut> mMediaLeftOut;
    std::vector<MovieEntry> m_mAllMoviesArray;
    QStringList m_mAllHRMoviesArray;
    QStringList m_mAllSongsArray;
    QStringList m_mAllMediaFilesImportedByAnimora;
    QStringList m_mAllMediaFilesImportedManuallyByAnimora;
    TextureFactories mFactories;
    // The textures the HandedOnTexture scopes hold, with the resolved
    // paths they stand for.
    struct TextureHandedOn {
        QString resolved;
        std::unique_ptr<GVGLTexImage> texture;
    };
    std::vector<TextureHandedOn> mTexturesHandedOn;

    // Stage keys and icons.
    StageKeyLinks mStageKeyLinks;
    std::vector<std::unique_ptr<GVGLTexImage>> m_mStageViewIcons;
    std::vector<std::unique_ptr<GVGLTexImage>> m_mCameraStageIconObj;
    std::vector<std::unique_ptr<GVGLTexImage>> m_mLightStageIconObj;
    int mContextListenerId = 0;
};
