// The OpenGL stage: draws the document's sprite tree at the play-back time
// through one of nine view cameras.
//
// Every frame the view draws (the clock's drawRect, picking, capture,
// export) goes into framebuffers of its own: a multisampled one, resolved
// into a single-sample one that picking, capture and export read. paintGL
// only copies the last resolved frame onto the widget. Code that binds a
// framebuffer puts back the one that was bound.
//
// The implementation is split by concern: GVGLView.cpp (set-up, context,
// the drawing pass, full screen), GVGLViewCameras.cpp (view cameras, moves,
// view states and their undo), GVGLViewGrid.cpp (reference grids and
// overlays) and GVGLViewOffscreen.cpp (offscreen rendering, export tiles,
// frame capture).
//
// Input: presses are dispatched in GVGLViewMouse.cpp; a drag runs as an
// event-driven gesture object (GVStageGesture) that receives the view's
// mouse, key and modifier events until a button is released; picking is in
// GVGLViewPicking.cpp.
//
// Path editing (GVGLViewPathEditing.cpp): the current path sprite takes
// the view's presses, drags and releases.
//
// Drops (GVGLViewDrops.cpp): dropped files become new objects, pictures
// and movies map onto the face under the pointer or the background,
// colours colour a face or the background, dragged surfaces split a mesh.
//
// The camera and light objects' handles are dragged by GVHandleDragGesture.
// A camera drag, zoom or 3D-mouse move in the sprites view moves the camera
// object that shows the scene (its sprite's values, one undo step), or the
// default view's camera when no camera sprite plays. The background and
// cast icons are drawn by their own objects.
#pragma once

#include "Classes/Document/ANStageKey.h"
#include "Classes/Document/ANStageView.h"
#include "Classes/Paths/ANPathEditView.h"
#include "Classes/Paths/GVGLPath.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Objects/DrawPass.h"
#include "Classes/Objects/StageCursor.h"
#include "Classes/Stage/GVCamera.h"
#include "Platform/GLContext.h"
#include "Platform/UI/DragWatch.h"
#include "Platform/Value.h"

#include <QColor>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPointer>
#include <QRecursiveMutex>
#include <QRect>
#include <QSize>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ANBackground;
class ANIconOnStage;
class ANDocumentHost;
class GVGLCamera;
class GVGLLight;
class GVStaticLights;
class GVTextureUnitState;
class GVTreeNode;
class GVSprite;
class GVDragRect;
class GVGLObject;
class GVStageGesture;
class QMouseEvent;
class QTimer;
class QWheelEvent;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
namespace platform {
class UndoManager;
}

// Process-wide values of the stage (one for all views).
// The stage clear colour (red, green, blue, alpha).
extern float gStageClearColor[4];
// Multisampling of the stage and its sample count (the preferences and
// the inspector set them).
extern bool gAntialiasOn;
extern int gAntialiasSamples;
// The point of a pick, in viewport pixels (origin bottom left).
extern QPointF gPickPoint;
// Whether the last press made its view the working view (it was another
// view before), and the current sprite at the last single click (where a
// double click into a group starts from).
extern bool gWorkingViewChanged;
extern GVSprite* gFirstClickSprite;

// One usable hit of an object pick.
struct GVPickHit {
    int name = 0;         // the selection name: the sprite's drawing order
    unsigned depth = 0;   // minimum window depth, 0 nearest
    int depthOn = 0;      // 1 when the sprite draws with the depth test
    GVSprite* sprite = nullptr; // the sprite drawn under that name
};

class GVGLView : public QOpenGLWidget, public ANStageView, public ANPathEditView {
    Q_OBJECT
public:
    static constexpr unsigned kFill = 0x1B02; // GL_FILL
    static constexpr unsigned kLine = 0x1B01; // GL_LINE
    static constexpr unsigned kPoint = 0x1B00; // GL_POINT

    // The view behind a registry entry of the document controller (null
    // for another kind of view).
    static GVGLView* from(ANStageView* view) { return dynamic_cast<GVGLView*>(view); }
    // Runs `f` in each stage view of the document that has a usable
    // context, with that view's context current, then makes the context
    // current before current again (or none, when none was). Answers
    // whether any view ran it.
    static bool InEveryView(GVGLManager* doc, const std::function<void(GVGLView*)>& f);
    // A key event as the document controller's stage keys read it.
    static ANStageKey StageKeyFromEvent(const QKeyEvent* event);

    // The main view of a document.
    GVGLView(ANDocumentHost* mainObj, GVGLManager* docObj, QWidget* parent = nullptr);
    // A view sharing the main view's GL objects: a pane of the four-view
    // layout or an extra stage window.
    // It takes the timeline's current root.
    static GVGLView* initMultipleWithFrame(const QRect& frame, QWidget* addToView, GVGLManager* docObj);
    ~GVGLView() override;

    // ---- plain accessors
    GVGLManager* mDocObj() const { return m_mDocObj; }
    void setMDocObj(GVGLManager* docObj) { m_mDocObj = docObj; }
    ANDocumentHost* mMainObj() const { return m_mMainObj; }
    // The context drawn with (the widget's), null before it exists.
    QOpenGLContext* mContext() const { return m_mContext; }
    void setMContext(QOpenGLContext* context) { m_mContext = context; }
    bool mFullScreen() const { return m_mFullScreen; }
    void setMFullScreen(bool on) { m_mFullScreen = on; }
    bool mDoNotRender() const { return m_mDoNotRender; }
    void setMDoNotRender(bool on) { m_mDoNotRender = on; }
    int mIn4ViewsIndex() const { return m_mIn4ViewsIndex; }
    void setMIn4ViewsIndex(int index) { m_mIn4ViewsIndex = index; }
    bool mTileForExport() const override { return m_mTileForExport; }
    void setMTileForExport(bool on) { m_mTileForExport = on; }
    bool acceptsFirstMouse() const { return true; }
    bool isOpaque() const { return true; }
    bool canBecomeKeyView() const { return true; }

    // What the view draws with; the shell hands them over at creation.
    GVTreeNode* mRootNode() const { return m_mRootNode; }
    // A root makes the view follow the clock's frame; null clears both.
    void setMRootNode(GVTreeNode* root);
    GVStaticLights* mStaticLightsObj() const { return m_mStaticLightsObj; }
    void setMStaticLightsObj(GVStaticLights* lights) { m_mStaticLightsObj = lights; }
    ANBackground* mBackgroundObj() const { return m_mBackgroundObj; }
    void setMBackgroundObj(ANBackground* background) { m_mBackgroundObj = background; }
    const int* mPlayBackTimePtr() const { return m_mPlayBackTimePtr; }
    // The play-back frame drawn when there is no clock (tests, previews).
    void setMPlayBackTimePtr(const int* frame) { m_mPlayBackTimePtr = frame; }
    ANIconOnStage* mIconOnStage() const { return m_mIconOnStage.get(); }

    // ---- set-up
    void InitVariables();
    // The view's standard GL state, on the current context.
    void SetGLParameters();
    // Makes the view's context current and the view the document's
    // drawing view, for the life of the guard answered: the context and
    // surface current before (or none) come back when it ends. The guard
    // is not valid when the view has no context yet.
    platform::gl::ScopedContext SetSelfContext();
    // Surface format of the view's antialias setting (the format the
    // widget is made with). With antialiasing on, it clears gAntialiasOn
    // when multisampling is not available and shows the outcome in the
    // inspector's antialias switch (not in the player).
    QSurfaceFormat CreatePixelFormat() override;
    // Takes a new format (after an antialias change): the frame buffers are
    // made again with the new sample count and the GL state and lights are
    // applied again.
    void SetPixelFormat(const QSurfaceFormat& format) override;
    void reshape();
    // Recomputes the viewport and the projection.
    void resetView();
    // The "LoadedNewDocument" notification: its object is the new root or
    // null.
    void LoadedNewDocument(const GVTreeNode* root);

    // ---- drawing
    // One locked frame (the clock's tick, the export, the platform).
    void drawRect(const QRect& rect = QRect()) override;
    // The unlocked frame used by picking.
    void DrawGLView();
    // Projection, camera, grid, lights, background and the sprite tree.
    void DrawFrame();
    // The drawing pass of the frame being drawn, or null between frames.
    DrawPass* framePass() const { return mPass; }
    // Casts drawn together in this view's frames (on by default; off,
    // every cast draws by itself), and the batches drawn since the counts
    // were reset.
    void SetCastBatching(bool on) { mCastBatching = on; }
    bool castBatching() const { return mCastBatching; }
    const CastDrawBatch::Counts& castBatchCounts() const { return mCastBatchCounts; }
    void ResetCastBatchCounts() { mCastBatchCounts = CastDrawBatch::Counts(); }
    // The rectangle of an area pick, in viewport pixels (origin bottom
    // left); empty for a point pick (at gPickPoint).
    const QRectF& pickRect() const { return mPickRect; }
    // What the selection pass running now looks for (None between picks).
    PickMode pickMode() const { return mPick ? mPick->mode : PickMode::None; }

    // ---- polygon mode and grid switches
    void SetPolygonMode(unsigned mode);
    void TogglePolygonMode();
    void EnableTexturesWithPolygonMode(unsigned mode);
    // The polygon mode the stage draws with now: the frame's while one is
    // drawn, else the one last set in the view's context.
    unsigned stagePolygonMode() const { return mPass ? mPass->polygonMode : mPolygonModeSet; }
    unsigned mPolygonMode() const { return m_mPolygonMode; }
    int mCurrentPolygonMode() const { return m_mCurrentPolygonMode; }
    void SetGrid(bool on) { m_mGridOn = on; }
    void ToggleGrid() { SetGrid(!m_mGridOn); }
    bool mGridOn() const { return m_mGridOn; }

    // ---- clear colour
    void SetBackColor(float red, float green, float blue, float alpha) override;
    void GetBackColor(float out[4]) const;
    QString GetBackColorString() const;
    void SetBackColorString(const QString& string);
    bool RequiresAlpha() const;

    // ---- still image while loading
    void PutTemporaryImage();
    void RemoveTemporaryImage();
    bool mDrawTemporaryImage() const { return m_mDrawTemporaryImage; }

    // ---- viewport
    int mViewportOriginX() const { return m_mViewportOriginX; }
    int mViewportOriginY() const { return m_mViewportOriginY; }
    int mViewportWidth() const { return m_mViewportWidth; }
    int mViewportHeight() const { return m_mViewportHeight; }
    QRect ViewportRect() const override { return QRect(m_mViewportOriginX, m_mViewportOriginY, m_mViewportWidth, m_mViewportHeight); }
    double mBoundsViewFactor() const { return m_mBoundsViewFactor; }

    // ---- view cameras (GVGLViewCameras.cpp)
    void InitCameras() override;
    void InitCamera(int index);
    void ResetCurrentCamera();
    // Indexes outside 0-8 keep the current camera.
    void CameraSetView(int index);
    void CameraToggleOrthogonal();
    float CameraGetZoom() const;
    bool CameraGetHorto() const;
    float CameraGetDistance() const;
    GVCamera CurrentGVCamera() const;
    float GetTimeParameter(int code) const;
    void GetViewCameras(GVCamera out[kViewCameraCount]) const;
    void SetViewCameras(const GVCamera in[kViewCameraCount]);
    void ResetProjection();
    int mCurrCamIdx() const { return m_mCurrCamIdx; }
    int mCurrEmptyCamIdx() const override { return m_mCurrEmptyCamIdx; }
    void setMCurrEmptyCamIdx(int index) override;
    // The record the frame uses (a camera object may point it at its own
    // while it draws).
    GVCamera* mCurrCameraPtr() const { return m_mCurrCameraPtr; }
    bool CurrentCameraRecordOrtho() const override
    {
        return (m_mCurrCameraPtr ? *m_mCurrCameraPtr : camera(m_mCurrCamIdx)).ho != 0;
    }
    void setMCurrCameraPtr(GVCamera* camera) { m_mCurrCameraPtr = camera; }
    GVCamera& camera(int index) { return mCameras[static_cast<size_t>(index < 0 || index > 8 ? 8 : index)]; }
    const GVCamera& camera(int index) const { return mCameras[static_cast<size_t>(index < 0 || index > 8 ? 8 : index)]; }
    double mNearestPerspectivePoint() const { return m_mNearestPerspectivePoint; }
    double mFarestPerspectivePoint() const { return m_mFarestPerspectivePoint; }

    // Camera moves of the current view camera (degrees, pixels).
    void CameraRotateEyeX(float x, float y);
    void CameraRotateTargetX(float x, float y);
    void CameraRotateEyeZ(float degrees);
    void CameraTranslateX(float dx, float dy, float dz, GVGLView* inView = nullptr);
    void CameraAddDistance(float d, bool moveTarget);
    // The wheel zoom: 25 units per wheel step, Shift dollies. In the
    // sprites view it moves the camera object (one "Camera Change" step a
    // turn).
    void CameraIncreaseZoom(float delta);
    // Moves of the camera the view shows, in this order: a pan (pixels),
    // the wheel zoom (wheel steps) and an orbit (degrees); a move left out
    // is not made. They are chosen by whether that camera is orthographic.
    // In the sprites view they move the camera object as the wheel zoom
    // does (one "Camera Change" step for all of them, nothing when it
    // refuses, the default view's camera when no camera sprite plays).
    struct CameraMoves {
        std::optional<QPointF> pan;
        float zoom = 0;
        std::optional<QPointF> orbit;
    };
    void MoveShownCamera(const std::function<CameraMoves(bool orthographic)>& movesFor);
    static int CameraDragActionWithCharPressed(char c);
    // The camera drag, as an event-driven gesture: a press starts it, the
    // view's own mouse and key events move it, the release ends it (one
    // undo step "Modify View", or "Modify Camera" for a camera object).
    void CameraDragged(QMouseEvent* event);
    // The camera object the sprites view's camera gestures move: the
    // current sprite's when it is a camera playing now, else the one camera
    // sprite playing. Refused when several play (the timeline has told the
    // user) or the camera cannot bring itself up to the play head; neither
    // sprite nor camera when none plays.
    struct SpritesViewCamera {
        bool refused = false;
        GVSprite* sprite = nullptr;
        GVGLCamera* camera = nullptr;
    };
    SpritesViewCamera FindSpritesViewCamera() const;
    bool cameraDragActive() const { return mDrag.active; }
    // A press, drag, camera drag or path point drag of this view holds the
    // mouse (and, for most, undo registration) until its button comes up.
    bool dragInProgress() const { return mDrag.active || mGesture != nullptr || mPathDragObject != nullptr; }
    // The release of the drag went elsewhere (another window took it, the
    // view's window went away or lost the focus): the drag ends as its
    // release would have, with its end steps and undo step.
    void releaseLost();
    // A key while a drag runs: the drag's own (modifiers, the camera and
    // scrub keys that hand an object drag over, the camera drag's modes);
    // whether the drag took it. Qt's key events come here first, and in
    // full screen the application controller's routing does.
    bool dragKey(QKeyEvent* event, bool down);

    // ---- mouse entry points (Qt's events and, in full screen, the
    // application controller's routing come here). A right-button press or
    // a press with "1", "2" or "3" held starts the camera drag; picking and
    // the other tools come with the stage interaction.
    void mouseDown(QMouseEvent* event);
    void mouseUp(QMouseEvent* event);
    void rightMouseDown(QMouseEvent* event);
    void rightMouseUp(QMouseEvent* event);
    void mouseDragged(QMouseEvent* event);
    void rightMouseDragged(QMouseEvent* event);
    // Entry points reached, for the routing's tests.
    struct HandledInput {
        int mouseDown = 0, mouseUp = 0, rightMouseDown = 0, rightMouseUp = 0;
        int mouseDragged = 0, rightMouseDragged = 0, zoom = 0;
        float lastZoomDelta = 0.0f;
    };
    const HandledInput& handledInput() const { return mHandled; }
    void resetHandledInput() { mHandled = HandledInput(); }
    // The stage clear colour as a colour.
    QColor backColor() const;

    // ---- picking (GVGLViewPicking.cpp)
    static constexpr size_t kPointPickWords = 512;
    static constexpr size_t kAreaPickWords = 1024;
    static constexpr size_t kPointAreaPickWords = 102400;
    // The name of everything that is not a face of the object in a face
    // pick.
    static constexpr unsigned kNoFaceName = 0xFFFFFFFFu;
    struct SelectionRecord {
        unsigned minDepth = 0, maxDepth = 0, name = 0;
        bool hasName = false;
    };
    // The records of a selection buffer, read by their name counts; a
    // record running past the buffer ends the reading.
    static std::vector<SelectionRecord> ReadSelectionRecords(const unsigned* buffer, size_t words, int hits);
    // Negative when a ranks before b: hits of mixed depth test, or both
    // without it, by name descending (the later drawn first); both
    // depth-tested by depth ascending, then name descending.
    static int CompareSelectionHits(const GVPickHit& a, const GVPickHit& b);
    // Ranks hits, the chosen first (a stable, consistent ranking).
    static void RankSelectionHits(std::vector<GVPickHit>& hits);
    // The name of the chosen hit among the sprites the pass drew (`picked`,
    // indexed by name): the second-ranked one when asked and there are two
    // or more, -1 for none. clickedObjects receives the ranked hits.
    static int SortSelectedBuffer(const unsigned* buffer, size_t words, int hits, bool selectionSecondObject,
                                  const std::vector<GVSprite*>& picked, std::vector<GVPickHit>& clickedObjects);
    // A widget point (Qt, y down) in viewport pixels (y up).
    QPointF ViewPointFromWidget(const QPointF& widgetPoint) const;
    // The object pick under a widget point: the sprite chosen, or null;
    // clickedObjects receives the ranked hits, each with its sprite.
    GVSprite* PickSpriteAtPoint(const QPointF& widgetPoint, bool selectionSecondObject,
                                std::vector<GVPickHit>& clickedObjects);
    // The sprites drawn inside a rectangle of viewport pixels, in drawing
    // order.
    std::vector<GVSprite*> PickSpritesInRect(const QRectF& viewRect);
    // The point pick of an object inside a rectangle of viewport pixels:
    // the hit count (negative when the buffer overflowed) and the buffer.
    int PickPointsInRect(GVGLObject* object, const QRectF& viewRect, std::vector<unsigned>& buffer);
    // The face pick at gPickPoint: face index x 1000 of the nearest face of
    // the sprite's object, -1 for none.
    int SelectSurfaceOfSprite(GVSprite* sprite, const QPointF& point);

    // ---- area operations (GVGLViewMouse.cpp)
    void SelectSpritesByArea(QMouseEvent* event);
    void SelectPointsByArea(QMouseEvent* event);
    void DragPoints(QMouseEvent* event);
    void ZoomByArea(QMouseEvent* event);
    // The rubber band of a running area zoom (owned by its gesture).
    GVDragRect* mZoomMarker() const { return m_mZoomMarker; }
    void setMZoomMarker(GVDragRect* marker) { m_mZoomMarker = marker; }
    // Pushes the view state on mLastCameraDictArray and registers its
    // restore as "Zoom View".
    void SaveCameraForZoom();

    // ---- clicks, drags and wheel (GVGLViewMouse.cpp)
    void scrollWheel(QWheelEvent* event);
    void EndScrollWheel();
    void ReleaseScrollWheelTimer();
    int mLastCameraSelected() const { return m_mLastCameraSelected; }
    bool scrollWheelGestureActive() const { return mEndScrollWheelTimer != nullptr; }
    bool mLeftMouseIsDownFlag() const { return mLeftMouseIsDown; }
    bool mRightMouseIsDownFlag() const { return mRightMouseIsDown; }
    // The gesture that receives the view's events, null when none.
    GVStageGesture* activeGesture() const { return mGesture.get(); }
    // Replaces the running gesture (null ends it without its end steps).
    void setGesture(std::unique_ptr<GVStageGesture> gesture);
    // Ends the running gesture with its end steps.
    void endGesture();
    // The current and selected sprites as the timeline keeps them.
    GVSprite* currentSprite() const;
    std::vector<GVSprite*> selectedSprites() const;
    // The cameras among the selected sprites, the current sprite's first:
    // each shows its eye and target icons.
    std::vector<GVGLCamera*> selectedCameras() const;
    // The light objects among them, the same way: each shows its source
    // and target icons.
    std::vector<GVGLLight*> selectedLights() const;
    // Drag entry points of the object drag (GVObjectDragGesture).
    void DragAnimationForwardBack(QMouseEvent* event);
    void TranslateAlongLocalAxis(int axis, QMouseEvent* event);
    // ---- path editing (GVGLViewPathEditing.cpp): the current sprite's
    // path object takes the presses, drags and releases of the view.
    void DrawForPointPicking(GVGLObject* object) override;
    int PathEditCameraIndex() const override { return m_mCurrCamIdx; }
    float PathEditCameraZoom() const override { return CameraGetZoom(); }
    bool PathEditCameraOrthographic() const override { return CameraGetHorto(); }
    int DrawingViewPresetCamera() const override;
    QRect PathEditViewport() const override;
    QRect PathEditBounds() const override;
    bool WorkingViewChanged() const override { return mWorkingViewChanged; }
    bool IsWorkingView() const override { return isWorkingView(); }
    void CalculateMouseCoordinatesOnPerspectiveProjection(float out[3]) override;
    void AddToMouseDepth(float dz) override;
    // The current sprite's object when it is a path (none in the player).
    GVGLPath* CurrentPathObject() const;
    // A Qt mouse event as the path reads it: GL window coordinates, the
    // click count, the mapped modifiers and the application's tool.
    GVGLPath::PathMouseInput PathMouseInputFromEvent(const QMouseEvent* event) const;

    // ---- view states (GVGLViewCameras.cpp)
    platform::Dict GetCamerasDict() const override;
    void SetCamerasDict(const platform::Dict& dict) override;
    platform::Array CameraGetArray() const override;
    void CameraSetArray(const platform::Array& array) override;
    QPointF MapFromWindow(const QPointF& windowPoint) const override;
    void UndoCameraChanges(const platform::Dict* dict);
    void RestoreLastCameraDict();
    std::vector<platform::Dict>& mLastCameraDictArray() { return m_mLastCameraDictArray; }

    // ---- grids and overlays (GVGLViewGrid.cpp)
    void MakeGrid();
    void MakeGridFrontBack(int offset);
    void MakeGridLeftRight(int offset);
    void MakeGridTopBottom(int offset);
    void MakeGrid3D(int offset);
    void DrawGrid();
    static void DrawAxisArrowCone(float diameter, float altezza, int slices);
    void DrawStrokeLines(const QRect& rect = QRect());
    void DrawStageTVSafeArea(const QRect& rect = QRect());
    void DrawWorkingViewLines();
    void DrawCrossCursor() override;
    void DrawExternalStageArea();
    void ShowExternalStageArea(bool on) { m_mShowExternalStageArea = on; }
    void MotionBlur();
    unsigned mGridList() const { return m_mGridList; }
    bool mHighlightView() const { return m_mHighlightView; }
    void setMHighlightView(bool on) { m_mHighlightView = on; }

    // ---- offscreen rendering and capture (GVGLViewOffscreen.cpp)
    bool CreateFBO(platform::Dict& request);
    // Starts making the render buffers a CreateFBO of `size` needs, on a
    // context of their own, and returns at once: the export prepares the
    // document meanwhile, and CreateFBO of that size takes them. Any other
    // CreateFBO, or ReleaseFBO, lets them go.
    void PrepareFBOBuffers(const QSize& size);
    bool hasPreparedFBOBuffers() const { return mPreparedFBO != nullptr; }
    // Reads at most `capacity` bytes (the requested render size x 4).
    // `whileDrawing`, when given, runs on this thread once the frame's
    // commands went to the renderer's threads and before waiting for them
    // (it must leave this view's context current and draw no GL).
    void DrawInFBO(unsigned char* buffer, size_t capacity, const std::function<void()>& whileDrawing = {});
    void ReleaseFBO();
    // Whether CreateFBO made the offscreen target DrawInFBO reads.
    bool hasExportFBO() const { return mFBO != 0; }
    // Draws the frame at the play head (offscreen when the export target
    // exists) with the export's volume recording on, reading nothing: the
    // movie export's pre-roll.
    void DrawFrameRecordingVolumes();
    void SetOffsetX(float x, float y);
    void ApplyTileViewport() override;
    unsigned CheckGLError(const QString& label);
    static QString FBOStatusMessage(unsigned status, const QString& label);
    void CheckFBOStatus(unsigned status, const QString& label);
    QImage GetCurrentImageFrame() override;
    // The current frame as a picture for others to see (a document's
    // preview): without the editing icons, marks and selection outlines.
    QImage GetCurrentPictureWithoutEditingMarks();
    QImage GetPreviewWithSize(const QSize& size);
    // The last resolved frame, read back (for tests and the capture).
    QImage resolvedFrame();

    // ---- full screen (the view alone on its screen and back)
    void GoFullScreen();
    void GoWindowedScreen();

    // ---- drops (GVGLViewDrops.cpp)
    // The pasteboard type of surfaces dragged from the inspector's surface
    // list.
    static const QString kSurfacePboardType;
    // The drag-destination steps; the Qt drag events come through them.
    // The answers are the operation shown (Qt::IgnoreAction: refused).
    Qt::DropAction draggingEntered(QDragEnterEvent* event);
    Qt::DropAction draggingUpdated(QDragMoveEvent* event);
    void draggingExited();
    bool prepareForDragOperation(QDropEvent* event);
    bool performDragOperation(QDropEvent* event);
    void concludeDragOperation(QDropEvent* event);
    // The player's drop: opens a dropped document ("anm") and answers
    // whether it opened.
    bool PerformDragOperationAnmOnly(const QMimeData* pasteboard);
    // The face of the current object under a hovering drag, -1 for none.
    int mImportDraggedFileOntoSurface() const { return m_mImportDraggedFileOntoSurface; }
    bool mAllowDragAnmFilesOnly() const { return m_mAllowDragAnmFilesOnly; }
    void setMAllowDragAnmFilesOnly(bool on) { m_mAllowDragAnmFilesOnly = on; }
    // How the application controller opens a document (its openFile); the
    // player's document drop goes there. Empty: such drops are refused.
    static void setOpenFileHandler(std::function<bool(const QString&)> handler);

    // The application's shared undo manager, as the application controller
    // hands it over (null: camera changes are not undoable).
    static void setUndoManagerSource(std::function<platform::UndoManager*()> source);
    static platform::UndoManager* undoManager();

    // The view that draws now and the one the user works in, as the
    // document controller keeps them; the overlay code compares with them.
    bool isWorkingView() const;

signals:
    void fullScreenChanged(bool fullScreen);
    // Full screen, the view is a window of its own, which the window
    // manager may be asked to close (Alt+F4). The view stays full screen
    // and says so on the next turn of events (its window is not torn down
    // under its own close); the application decides the way out.
    void fullScreenCloseRequested();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Qt's drag events, through the drag-destination steps above.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    GVGLView(GVGLManager* docObj, QWidget* parent, bool multiple);
    void init(bool multiple);
    void contextAboutToBeDestroyed();
    // The view's context made current (its framebuffer bound) for the life
    // of the guard, without making the view the drawing view.
    platform::gl::ScopedContext OwnContext();
    // Frame buffers of the view's frames (not the export's).
    struct Target {
        unsigned msFbo = 0, msColor = 0, msDepth = 0;
        unsigned fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0, samples = 0;
    };
    bool ensureTarget();
    void releaseTarget();
    // The whole frame into whatever framebuffer is bound now.
    void renderFrameBody(const QRect& rect);
    // Resolves the multisampled target into the single-sample one.
    void resolveTarget();
    // The frame into the multisampled target, then resolved. Until the
    // context has resolved a frame, a frame that only cleared its samples
    // (nothing drawn over the clear) has its single-sample target cleared
    // the same way instead.
    void renderAndResolve(const QRect& rect);
    void drawOverlays(const QRect& rect);
    void applyProjection(const GVCamera& r, double w, double h);
    void endCameraDrag();
    // Ends a gesture or camera drag without its end steps or undo step,
    // for a tree about to go.
    void dropDrag();
    // The watch follows the drag state: on while a drag runs.
    void followDrag();
    // One selection pass into `buffer`: its hit count; `picked` receives
    // the sprites an object pass drew, indexed by their names.
    int RunSelectionPass(PickMode mode, std::vector<unsigned>& buffer, const std::function<void()>& drawing,
                         std::vector<GVSprite*>* picked = nullptr);
    void pressOnHit(GVSprite* hit, QMouseEvent* event, bool option, bool shift, bool doubleClick);
    void chooseFaceOrSlot(QMouseEvent* event, bool shift, int slotMode);
    void climbToScriptedSprite(GVSprite* hit, const std::vector<GVPickHit>& hits);
    // One drag event of the camera drag, with the modifiers held then.
    void moveCameraDrag(const QPointF& cur, Qt::KeyboardModifiers mods);
    // The inspector's parameter controls show the moved camera's values.
    void ReloadInspectorValues() const;
    // A move of the sprites view's camera begins: the camera object found
    // has its "Camera Change" step in place; with no camera sprite the
    // default view's camera is made current.
    SpritesViewCamera BeginSpritesViewCameraChange();
    void releaseGridLists();
    void deleteFramebuffers(unsigned* names, int count);
    void deleteRenderbuffers(unsigned* names, int count);
    int sampleCount() const;

    ANDocumentHost* m_mMainObj = nullptr;
    // The document controller may go before its views (the shell ends it
    // first); a view then has nothing to unregister from.
    QPointer<GVGLManager> m_mDocObj;
    GVTreeNode* m_mRootNode = nullptr;
    GVStaticLights* m_mStaticLightsObj = nullptr;
    ANBackground* m_mBackgroundObj = nullptr;
    const int* m_mPlayBackTimePtr = nullptr;
    GVTextureUnitState* mTexOld = nullptr;
    int m_mIn4ViewsIndex = 0;
    int mColorBits = 24, mDepthBits = 24, mAlphaBits = 8;
    bool m_mHighlightView = false;
    bool mLeftMouseIsDown = false, mRightMouseIsDown = false;
    bool m_mGridOn = false;
    unsigned m_mGridList = 0;
    bool m_mShowExternalStageArea = false;
    std::vector<platform::Dict> m_mLastCameraDictArray;
    unsigned m_mPolygonMode = kFill;
    int m_mCurrentPolygonMode = -1;
    unsigned mClearMask = 0x4100;
    bool m_mTileForExport = false;
    float mTileScaleX = 1, mTileScaleY = 1, mTileOffsetX = 0, mTileOffsetY = 0;
    std::unique_ptr<ANIconOnStage> m_mIconOnStage;
    std::vector<unsigned char> mTemporaryImage;
    bool m_mDrawTemporaryImage = false;
    QSize mTemporaryImageSize;
    bool m_mAllowDragAnmFilesOnly = false;
    int m_mImportDraggedFileOntoSurface = -1;
    mutable QRecursiveMutex mLock;

    // Export frame buffers.
    unsigned mMultiSampleFBO = 0, mMultiSampleRBOColor = 0, mMultiSampleRBODepth = 0;
    unsigned mFBO = 0, mRBOColor = 0, mRBODepth = 0, mFBOTexBind = 0;
    // Made by PrepareFBOBuffers; the names are read once the job is waited for.
    struct PreparedFBOBuffers {
        int width = 0, height = 0, samples = 0;
        unsigned multiSampleColor = 0, multiSampleDepth = 0, color = 0;
        bool multiSampleColorMade = false, multiSampleDepthMade = false, colorMade = false;
        // A job a buffer: their pages come in side by side.
        std::vector<std::unique_ptr<platform::gl::BackgroundJob>> jobs;
        bool finished() const;
        void wait();
    };
    std::unique_ptr<PreparedFBOBuffers> mPreparedFBO;
    void DropPreparedFBOBuffers();
    int mOldViewportWidth = 0, mOldViewportHeight = 0;
    int mExportWidth = 0, mExportHeight = 0;
    // The view path of the export (no multisampled frame buffers): the
    // frame is rendered offscreen at the requested size all the same.
    bool mExportThroughView = false;
    // The frame being drawn records its sound objects' volumes.
    bool mRecordingExportVolumes = false;

    int m_mViewportOriginX = 0, m_mViewportOriginY = 0, m_mViewportWidth = 0, m_mViewportHeight = 0;
    double m_mBoundsViewFactor = 1.0;
    double m_mNearestPerspectivePoint = gvcamera::kNear;
    double m_mFarestPerspectivePoint = gvcamera::kFar;
    std::array<GVCamera, kViewCameraCount> mCameras{};
    GVCamera* m_mCurrCameraPtr = nullptr;
    int m_mCurrCamIdx = kViewSprites;
    int m_mCurrEmptyCamIdx = kViewDefault;
    // Plain: cleared when the context announces its end (a QPointer must not
    // be reset from inside the destruction it tracks).
    QOpenGLContext* m_mContext = nullptr;
    bool m_mFullScreen = false;
    bool m_mDoNotRender = false;

    Target mTarget;
    // Whether this context has resolved a multisampled frame: the software
    // renderer makes the resolve's shaders at the first one (tens of
    // milliseconds that its shader cache never keeps).
    bool mResolvedOnce = false;
    bool mFrameValid = false;
    bool mRendering = false;
    // The export's framebuffer is bound: draw into it, not the view's own.
    bool mDrawingIntoBoundFBO = false;
    unsigned mBoundFBO = 0;
    bool mPreviewNoOverlays = false;

    // The pass of one frame (renderFrameBody, DrawGLView), made on the
    // stack and handed to everything the frame draws; it puts back what a
    // frame drawn inside another's must leave as it was.
    class FramePass;
    DrawPass* mPass = nullptr;
    // The polygon mode last set in this view's context, kept between
    // frames.
    unsigned mPolygonModeSet = kFill;
    bool mCastBatching = true;
    CastDrawBatch::Counts mCastBatchCounts;
    // The arrays of the casts drawn together, lent to each frame's pass
    // and taken back: a thousand cubes fill half a megabyte, which a still
    // stage keeps as it is from frame to frame (and in a buffer of this
    // view's context).
    CastBatchStorage mCastBatchStorage;
    QRectF mPickRect;
    // The selection pass running now, lent to every frame drawn for it.
    PickState* mPick = nullptr;

    // Full screen: where the view was.
    QPointer<QWidget> mWindowedParent;
    QRect mWindowedGeometry;
    int mWindowedLayoutIndex = -1;

    // The camera drag in progress.
    struct Drag {
        bool active = false;
        int mode = 0;
        int rememberedMode = 0;
        int savedCamIdx = 0;
        float roll = 0;
        QPointF prev;
        bool rightButton = false;
        // The camera object moved in the sprites view, with its sprite.
        GVSprite* cameraSprite = nullptr;
        GVGLCamera* cameraObject = nullptr;
        // Its viewport's origin when the drag began.
        QPointF viewportOrigin;
    } mDrag;
    HandledInput mHandled;

    std::unique_ptr<GVStageGesture> mGesture;
    // The first drag event after a press starts the drag dispatch once.
    bool mDragDispatched = false;
    // The press of this view's current click when it fell on a handle icon:
    // the handle drag that follows starts from there.
    std::optional<QPointF> mHandlePress;
    // The pen's x and y when the view has no document.
    float mStageMouseXY[2] = {0.0f, 0.0f};
    QTimer* mEndScrollWheelTimer = nullptr;
    GVDragRect* m_mZoomMarker = nullptr;
    int m_mLastCameraSelected = 0;
    bool mWorkingViewChanged = false;
    // A path drag runs between its first drag event and the release.
    GVGLPath* mPathDragObject = nullptr;
    // Ends a drag whose release was lost.
    platform::DragWatch mDragWatch{this, [this] { releaseLost(); }};
    bool pathMouseDown(QMouseEvent* event);
    bool pathMouseDragged(QMouseEvent* event);
    void pathMouseUp(QMouseEvent* event);
    bool pathKey(QKeyEvent* event, bool down);
};
