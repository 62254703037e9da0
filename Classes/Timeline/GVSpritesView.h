// The score: the right pane of the timeline window. It draws only the
// visible rows and frames in one pass (row background and lines, sprite
// bars with their labels, the shade past the end time), keeps no widget or
// object per bar or marker, and works in frames horizontally (positions in
// double) and points vertically, row n at 20 n.
//
// It handles clicks between bars, the timeline window's keys, file drops,
// the end time, the score's width, the play-head refresh and the automatic
// scrolling during playback; it owns the ruler markers (play head, end,
// keyframes) and fills the frame counter. Bars are handled by one gesture
// object (GVSpriteBarGesture).
#pragma once

#include "Classes/Timeline/ANTimeRulerCanvas.h"
#include "Classes/Timeline/RulerView.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QRectF>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ANAnimation;
class ANDigitImageView;
class ANDisplayCounterFrameImageView;
class ANDocumentHost;
class GVGLManager;
class GVSprite;
class GVSpriteBarGesture;
class GVSprites;
class GVSpritesRulerView;
class GVTreeNode;
class QPainter;

// The shade past the end time: drawn by the score in the same pass.
class GVSpritesDarkView {
public:
    const QRectF& frame() const { return mFrame; }
    void setFrame(const QRectF& frame) { mFrame = frame; }

private:
    QRectF mFrame;
};

class GVSpritesView : public QAbstractScrollArea, public RulerClient, public ANTimeRulerCanvas {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 20;
    static constexpr int kBarHeight = 19;
    // Edit-menu tags the score validates.
    static constexpr int kTagCut = 3003, kTagCopy = 3004, kTagPaste = 3005, kTagDelete = 3006;

    explicit GVSpritesView(GVSprites* sprites, QWidget* parent = nullptr);
    ~GVSpritesView() override;

    ANDocumentHost* oMainObj() const { return m_oMainObj; }
    void setOMainObj(ANDocumentHost* mainObj) { m_oMainObj = mainObj; }
    GVSprites* oSpritesObj() const { return m_oSpritesObj; }
    GVSpritesRulerView* rulerView() const { return mRuler; }
    GVSpriteBarGesture* barGesture() const { return mGesture.get(); }
    GVSpritesDarkView& darkView() { return mDarkView; }
    GVGLManager* docObj() const;
    ANAnimation* clock() const;
    int endTime() const;
    int playBackTime() const;

    // ---- geometry
    // Canvas size in points (the width in 64 bits).
    std::int64_t frameWidth() const { return mFrameWidth; }
    double frameHeight() const { return mFrameHeight; }
    void setFrameWidth(std::int64_t points);
    double viewportXForFrame(double frame) const;
    double frameForViewportX(double x) const;
    double viewportYForY(double y) const;
    // Visible part of the canvas: x and width in frames, y and height in
    // points.
    QRectF visibleRect() const;
    // Scrolls so that (frame, y) is the visible origin.
    void scrollToVisibleOrigin(double frame, double y);
    // The bar rectangle of a sprite in the viewport (points).
    QRectF barRectInViewport(const GVSprite* sprite) const;
    // The node shown at a row, null when none.
    GVTreeNode* nodeAtRow(int row) const;
    // The sprite whose bar lies under a viewport point, null when none.
    GVSprite* spriteAt(QPointF viewportPoint) const;
    // The frame and canvas y of a viewport point.
    QPointF canvasPoint(QPointF viewportPoint) const;
    // Repaints one sprite's bar.
    void setNeedsDisplayInBar(const GVSprite* sprite);
    // The whole visible canvas.
    void setNeedsDisplay();
    // The scroll views tell the ruler and the outline where they are.
    void applyZoomScale();

    // ---- canvas commands
    void SetEndTime(float frame);
    void SetHeight(float height) override;
    void SetWidth();
    void UpdateWithPlayBackTimer();
    void ScrollSpriteViewDuringAnimation();
    void MovePlayBackTime(int keyCode, Qt::KeyboardModifiers modifiers);
    void GoToNextKeyFrame();
    void GoToPreviousKeyFrame();
    int GetNextKeyFrameTime() const;
    int GetPreviousKeyFrameTime() const;
    void SyncTimeMarkerInBeziersWindow();
    void PreferencesChanged();
    void delete_(QObject* sender = nullptr);
    bool validateMenuItem(int tag) const;
    void keyDown(QKeyEvent* event);
    void keyUp(QKeyEvent* event);
    void scrollWheel(QWheelEvent* event);
    int mLeftMarginSpriteView() const { return m_mLeftMarginSpriteView; }
    int mRightMarginSpriteView() const { return m_mRightMarginSpriteView; }
    void setMLeftMarginSpriteView(int f) { m_mLeftMarginSpriteView = f; }
    void setMRightMarginSpriteView(int f) { m_mRightMarginSpriteView = f; }
    bool mScrollSpriteViewDuringPlayback() const { return m_mScrollSpriteViewDuringPlayback; }
    bool highlight() const { return mHighlight; }
    // Where dropped files go; by default the document controller's import.
    using FileImporter = std::function<bool(const QStringList& paths, QPointF stagePoint)>;
    void setFileImporter(FileImporter importer) { mFileImporter = std::move(importer); }
    const FileImporter& fileImporter() const { return mFileImporter; }

    // ---- markers
    RulerMarker* gTimeMarker() const override { return m_gTimeMarker; }
    RulerMarker* gEndMarker() const { return m_gEndMarker; }
    const std::vector<RulerMarker*>& gKeyFramesMarkers() const { return m_gKeyFramesMarkers; }
    void AddTimeMarkerAtLocation(float location);
    void AddEndTimeMarkerAtLocation(float location);
    void SetTimeMarkerTo(float location) override;
    void HideKeyFramesMarkers() override;
    void ShowKeyFramesMarkers();
    void RefreshKeyFramesMarkersInRulerView();
    void AddKeyFrameMarkerAtLocation(float location) override;
    void MoveKeyFrameMarker(int index, float toTimePoint) override;
    void RemoveAllPointsFromKeyFrameOfSelectedSprites();
    int gLastMovedKeyFramePoint() const { return m_gLastMovedKeyFramePoint; }
    int mMinMarkerLoc() const { return m_mMinMarkerLoc; }
    int mMaxMarkerLoc() const { return m_mMaxMarkerLoc; }

    // ---- ruler client
    void rulerViewHandleMouseDown(RulerView* ruler, double location, Qt::KeyboardModifiers modifiers) override;
    bool rulerViewShouldMoveMarker(RulerView* ruler, RulerMarker* marker) override;
    double rulerViewWillMoveMarker(RulerView* ruler, RulerMarker* marker, double location,
                                   Qt::KeyboardModifiers modifiers) override;
    void rulerViewDidMoveMarker(RulerView* ruler, RulerMarker* marker) override;
    bool rulerViewShouldRemoveMarker(RulerView* ruler, RulerMarker* marker,
                                     Qt::KeyboardModifiers modifiers) override;
    void rulerViewDidRemoveMarker(RulerView* ruler, RulerMarker* marker) override;
    // The clock's running state saved by a ruler press (0 none, 1 stopped,
    // 2 running).
    static unsigned char& savedClockState();
    void restoreClockState();

    // ---- frame counter
    void setCounterView(ANDisplayCounterFrameImageView* counter) { m_oDisplayCounterCenter = counter; }
    void InitCounterDisplay();
    void ReleaseCounterDisplay();
    void SetCounter();
    const std::array<int, 7>& counter_indexes() const { return m_counter_indexes; }
    QString counterText() const;

    // Painting of the visible canvas into any painter (the viewport's, or
    // an image for tests and benchmarks).
    void drawCanvas(QPainter& painter, const QRect& viewportRect);

signals:
    void visibleRectChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    // Tab is a key of the score, not a focus move.
    bool focusNextPrevChild(bool) override { return false; }

private:
    void updateScrollBars();
    void drawBar(QPainter& painter, const GVSprite* sprite, const QRectF& rect) const;
    const QImage& trackImage(int kind) const;
    void refreshInspectorValues();
    void setPlayBackTime(int frame);
    void moveCurveEditorMarker();

    GVSprites* m_oSpritesObj;
    ANDocumentHost* m_oMainObj = nullptr;
    GVSpritesRulerView* mRuler = nullptr;
    std::unique_ptr<GVSpriteBarGesture> mGesture;
    GVSpritesDarkView mDarkView;
    RulerMarker* m_gTimeMarker = nullptr;
    RulerMarker* m_gEndMarker = nullptr;
    std::vector<RulerMarker*> m_gKeyFramesMarkers;
    bool m_mScrollSpriteViewDuringPlayback = false;
    bool mHighlight = false;
    int m_gBezierVisibleMarkerIndexToMove = -1;
    int m_gLastMovedKeyFramePoint = 0;
    int m_mMinMarkerLoc = 0;
    int m_mMaxMarkerLoc = 0;
    int m_mLeftMarginSpriteView = 0;
    int m_mRightMarginSpriteView = 0;
    std::int64_t mFrameWidth = 900;
    double mFrameHeight = 0.0;
    FileImporter mFileImporter;
    ANDisplayCounterFrameImageView* m_oDisplayCounterCenter = nullptr;
    std::array<ANDigitImageView*, 7> m_counter_views{};
    std::array<int, 7> m_counter_indexes{};
    std::array<QImage, 11> m_counter_digits;
    QString m_counter_str;
    // The bar pictures, read once.
    mutable std::vector<QImage> mTrackImages;
    mutable QImage mBarShadow;
    // setNeedsDisplay asked for the whole canvas and no paint has come yet.
    bool mWholeUpdatePending = false;
};

// The score scrolls inside its own viewport: its scroll view is the score.
using GVSpritesScrollView = GVSpritesView;

