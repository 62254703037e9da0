/*
 * Draws the score as one row per outline item with a bar for each visible sprite, and handles its
 * scrolling, keys, mouse, file drops, ruler markers and frame counter. Horizontal positions are
 * kept in frames and become pixels through the global ScoreScale (frames per pixel) and the scroll
 * bar; vertical positions are pixels throughout. Rows, document and clock are reached through the
 * GVSprites object. Changes of time go to the clock first and then to the marker, the counter, the
 * curve editor and the inspector. Marker drags run through the rulerView callbacks, which collect
 * the keys, move them and register the undo in that order.
 */
#include "Classes/Timeline/GVSpritesView.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANNotificationNames.h"
#include "Classes/Document/ANPasteboardTypes.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Timeline/ANBeziersTimelineSink.h"
#include "Classes/Timeline/ANDisplayCounterFrameImageView.h"
#include "Classes/Timeline/GVBandedScrollBarStyle.h"
#include "Classes/Timeline/GVSpriteBarGesture.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesRulerView.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Classes/Timeline/GVTimelineImages.h"
#include "Platform/Localization.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/UI/InputMapping.h"
#include "Platform/UndoManager.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {
const QString& kPreferencesChanged = ANNotificationNames::PreferencesChanged;

// Whether a modal window other than our own is up.
bool modalWindowUp()
{
    return QApplication::activeModalWidget() != nullptr;
}
} // namespace

GVSpritesView::GVSpritesView(GVSprites* sprites, QWidget* parent)
    : QAbstractScrollArea(parent), m_oSpritesObj(sprites)
{
    setObjectName(QStringLiteral("oSpritesView"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setMouseTracking(true);
    // Qt no longer clears the viewport before painting, so drawCanvas has to cover the whole
    // exposed rectangle itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(kRowHeight);
    // A page tall: painted in one pass, its fills would wait for the
    // raster engine's thread pool on every page down.
    GVBandedScrollBarStyle::install(verticalScrollBar());
    mRuler = new GVSpritesRulerView(this);
    mRuler->setClient(this);
    // Keeps a strip free above the viewport; resizeEvent places the ruler there.
    setViewportMargins(0, RulerView::kRulerHeight, 0, 0);
    mGesture = std::make_unique<GVSpriteBarGesture>(this);
    if (!platform::isPlayer()) {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, kPreferencesChanged, [this](const platform::Notification&) { PreferencesChanged(); });
    }
}

GVSpritesView::~GVSpritesView()
{
    // The observer's callback captures this, so it must not outlive the view.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

GVGLManager* GVSpritesView::docObj() const
{
    return m_oSpritesObj ? m_oSpritesObj->docObj() : nullptr;
}

ANAnimation* GVSpritesView::clock() const
{
    return m_oSpritesObj ? m_oSpritesObj->clock() : nullptr;
}

int GVSpritesView::endTime() const
{
    GVGLManager* doc = docObj();
    return doc ? doc->mEndTime() : DefaultSpriteDuration;
}

int GVSpritesView::playBackTime() const
{
    ANAnimation* c = clock();
    return c ? c->mPlayBackTime() : 0;
}

void GVSpritesView::setPlayBackTime(int frame)
{
    // Sets the clock's target frame together with its current one. The marker and the counter do
    // not follow by themselves; callers update them afterwards.
    if (ANAnimation* c = clock()) {
        c->setMGoToFrame(frame);
        c->setMPlayBackTime(frame);
    }
}

// ---- geometry -----------------------------------------------------------------

void GVSpritesView::setFrameWidth(std::int64_t points)
{
    mFrameWidth = std::max<std::int64_t>(0, points);
    updateScrollBars();
}

// Converts frames to viewport pixels. At a scale of 2 and scrolled by 30, frame 100 lies at 100 /
// 2 - 30 = 20, and frameForViewportX turns 20 back into 100.
double GVSpritesView::viewportXForFrame(double frame) const
{
    return frame / ScoreScale - horizontalScrollBar()->value();
}

double GVSpritesView::frameForViewportX(double x) const
{
    return (x + horizontalScrollBar()->value()) * ScoreScale;
}

double GVSpritesView::viewportYForY(double y) const
{
    return y - verticalScrollBar()->value();
}

// The result mixes units: x is in frames, y in canvas pixels.
QPointF GVSpritesView::canvasPoint(QPointF p) const
{
    return QPointF(frameForViewportX(p.x()), p.y() + verticalScrollBar()->value());
}

// As in canvasPoint, x and width are frames while y and height are pixels.
// ScrollSpriteViewDuringAnimation relies on the width being frames.
QRectF GVSpritesView::visibleRect() const
{
    const QSize s = viewport()->size();
    return QRectF(horizontalScrollBar()->value() * ScoreScale, verticalScrollBar()->value(), s.width() * ScoreScale,
                  s.height());
}

// Takes a frame and a pixel height. The scroll bars limit the values to their ranges, so near the
// end of the canvas the frame may not reach the left edge.
void GVSpritesView::scrollToVisibleOrigin(double frame, double y)
{
    horizontalScrollBar()->setValue(static_cast<int>(std::llround(frame / ScoreScale)));
    verticalScrollBar()->setValue(static_cast<int>(std::llround(y)));
}

// The horizontal extent comes from the sprite's frame, but the vertical place comes from its row
// number, not from the y of that frame.
QRectF GVSpritesView::barRectInViewport(const GVSprite* s) const
{
    const QRectF f = s->frame();
    const double x = viewportXForFrame(f.x());
    const double w = f.width() / ScoreScale;
    return QRectF(x, viewportYForY(s->mItemRow() * double(kRowHeight)), w, kBarHeight);
}

GVTreeNode* GVSpritesView::nodeAtRow(int row) const
{
    return m_oSpritesObj ? m_oSpritesObj->itemAtRow(row) : nullptr;
}

GVSprite* GVSpritesView::spriteAt(QPointF p) const
{
    const QPointF c = canvasPoint(p);
    // The conversion to a row drops the fraction towards zero, so a point just above the canvas
    // would otherwise count as row 0.
    if (c.y() < 0)
        return nullptr;
    const int row = static_cast<int>(c.y()) / kRowHeight;
    GVTreeNode* node = nodeAtRow(row);
    GVSprite* s = node ? node->mSpriteOfItem() : nullptr;
    if (!s || !s->gIsVisible())
        return nullptr;
    // The row alone is not enough: a point before, after or under the bar in the same row is no
    // hit.
    const QRectF r = barRectInViewport(s);
    return r.contains(p) ? s : nullptr;
}

void GVSpritesView::setNeedsDisplayInBar(const GVSprite* s)
{
    if (!s)
        return;
    // The margin of two pixels covers what rounding the bar to whole pixels may leave outside.
    viewport()->update(barRectInViewport(s).toAlignedRect().adjusted(-2, -2, 2, 2));
}

void GVSpritesView::setNeedsDisplay()
{
    // A selection change of thousands of sprites asks once per sprite;
    // one request stands until the next paint.
    if (mWholeUpdatePending)
        return;
    mWholeUpdatePending = true;
    viewport()->update();
}

// The scroll range is the part of the canvas that does not fit: 3000 pixels of canvas in an 800
// pixel viewport give 0 to 2200. A canvas that fits gives 0 to 0.
void GVSpritesView::updateScrollBars()
{
    const QSize s = viewport()->size();
    // Calculated in 64 bits because the canvas width may exceed an int; the next line cuts it to
    // what a scroll bar can hold.
    const qint64 hmax = std::max<qint64>(0, mFrameWidth - s.width());
    horizontalScrollBar()->setRange(0, static_cast<int>(std::min<qint64>(hmax, INT32_MAX)));
    horizontalScrollBar()->setPageStep(std::max(1, s.width()));
    horizontalScrollBar()->setSingleStep(20);
    const int vmax = std::max(0, static_cast<int>(std::ceil(mFrameHeight)) - s.height());
    verticalScrollBar()->setRange(0, vmax);
    verticalScrollBar()->setPageStep(std::max(1, s.height()));
}

// Passes a changed ScoreScale to the ruler and repaints. The canvas width in pixels also depends
// on the scale but is worked out in SetWidth, not here.
void GVSpritesView::applyZoomScale()
{
    mRuler->setScale(ScoreScale);
    mRuler->setOffset(horizontalScrollBar()->value());
    viewport()->update();
}

void GVSpritesView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const QRect vp = viewport()->geometry();
    // The ruler is placed in the margin directly above the viewport and shares its left edge and
    // width, so both use the same horizontal offset.
    mRuler->setGeometry(vp.x(), vp.y() - RulerView::kRulerHeight, vp.width(), RulerView::kRulerHeight);
    updateScrollBars();
    emit visibleRectChanged();
}

void GVSpritesView::scrollContentsBy(int dx, int dy)
{
    // Only horizontal scrolling concerns the ruler, which shows time. The contents are repainted
    // from the new scroll values instead of being shifted.
    if (dx)
        mRuler->setOffset(horizontalScrollBar()->value());
    viewport()->update();
    (void)dy;
    emit visibleRectChanged();
}

// ---- drawing ------------------------------------------------------------------

void GVSpritesView::paintEvent(QPaintEvent* event)
{
    // Cleared before drawing, so that from here on setNeedsDisplay can ask for another repaint.
    mWholeUpdatePending = false;
    QPainter painter(viewport());
    drawCanvas(painter, event->rect());
}

// Paints from back to front: background, current row, row lines, bars, and last the shade over
// everything past the end time. Only what touches rect is drawn.
void GVSpritesView::drawCanvas(QPainter& painter, const QRect& rect)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect, TimelineBackgroundColor);
    const int top = verticalScrollBar()->value();
    const int width = viewport()->width();
    const int rows = m_oSpritesObj ? m_oSpritesObj->numberOfRows() : 0;

    // The current row, lighter; framed in orange while files are dragged
    // over the score.
    const int selected = m_oSpritesObj ? m_oSpritesObj->selectedOutlineRow() : -1;
    if (selected >= 0) {
        const QRect r(0, selected * kRowHeight - top, width, kRowHeight);
        if (r.intersects(rect)) {
            painter.fillRect(r, TimelineLightColor);
            if (mHighlight) {
                painter.setPen(QColor(255, 140, 0));
                // A one-pixel outline falls one pixel beyond the rectangle's width and height; the
                // reduction keeps it inside the row.
                painter.drawRect(r.adjusted(0, 0, -1, -1));
            }
        }
    }
    // Row lines: a grey line over a grid line at the foot of every row,
    // down to the canvas height.
    const int firstRow = std::max(0, (rect.top() + top) / kRowHeight);
    const int lastLine = static_cast<int>(mFrameHeight) / kRowHeight;
    const int lastVisible = (rect.bottom() + top) / kRowHeight + 1;
    for (int k = std::max(1, firstRow); k <= std::min(lastLine, lastVisible); ++k) {
        const int y = k * kRowHeight - top;
        painter.fillRect(QRect(rect.left(), y - 2, rect.width(), 1), TimelineGrayColor);
        painter.fillRect(QRect(rect.left(), y - 1, rect.width(), 1), TimelineGridColor);
    }
    // Bars of the visible rows.
    const double leftFrame = frameForViewportX(rect.left() - 1);
    const double rightFrame = frameForViewportX(rect.right() + 2);
    // Visits only the rows in the exposed area, so the cost of a paint does not grow with the
    // number of rows in the outline.
    for (int row = firstRow; row < std::min(rows, lastVisible + 1); ++row) {
        GVTreeNode* node = nodeAtRow(row);
        GVSprite* s = node ? node->mSpriteOfItem() : nullptr;
        if (!s || !s->gIsVisible())
            continue;
        const QRectF f = s->frame();
        if (f.right() < leftFrame || f.x() > rightFrame)
            continue;
        drawBar(painter, s, barRectInViewport(s));
    }
    // The shade past the end time, on top of everything.
    const QRectF dark = mDarkView.frame();
    if (dark.width() > 0) {
        const double x = viewportXForFrame(dark.x());
        // The shade reaches at least the bottom of the viewport, even when the canvas is shorter
        // than the window.
        const QRectF r(x, dark.y() - top, dark.width() / ScoreScale, std::max(dark.height(), double(viewport()->height() + top)));
        const QRectF clip = r.intersected(QRectF(rect));
        // In bands of fewer scan lines than the raster engine hands to its
        // thread pool (96): a translucent fill of the page would otherwise
        // make every page down wait for pool threads, longer the busier
        // the machine. Aliased fills round their edges, so the bands meet
        // without overlap or gap.
        constexpr double kBand = GVBandedScrollBarStyle::kBandLines;
        for (double y = clip.top(); y < clip.bottom(); y += kBand)
            painter.fillRect(QRectF(clip.x(), y, clip.width(), std::min(kBand, clip.bottom() - y)),
                             QColor(0, 0, 0, 77));
    }
}

// Draws one bar in viewport coordinates, in layers: kind picture, frame, drag span, drop outline,
// then icon and name. An item that is switched off, or a missing one, gets the grey colour and the
// lower strength of 0.6.
void GVSpritesView::drawBar(QPainter& painter, const GVSprite* s, const QRectF& r) const
{
    const GVTreeNode* node = s->mItem();
    const bool on = node && node->onOff();
    const QColor a = on ? QColor(0, 0, 0) : QColor::fromRgbF(0.3, 0.3, 0.3);
    const double b = on ? 1.0 : 0.6;
    const QImage& kind = trackImage(s->mSpriteKind());
    const QRect br = r.toAlignedRect();
    QColor border;
    if (s->isSelected()) {
        painter.fillRect(br, a);
        painter.fillRect(br.adjusted(1, 1, -1, -1), QColor::fromRgbF(b, b, b));
        // The kind picture is laid over the light fill at partial strength, which makes selected
        // bars look paler than the others.
        painter.setOpacity(0.7);
        painter.drawImage(QRectF(br.adjusted(2, 2, -2, -2)), kind);
        painter.setOpacity(1.0);
        // Loaded with the first selected bar and kept for all later ones.
        if (mBarShadow.isNull())
            mBarShadow = timelineimages::image(QStringLiteral("shadow_image_sprite_library"));
        painter.drawImage(QRectF(br.x(), br.y() + 13, br.width(), 6), mBarShadow);
        // Several sprites can be selected, but only the current one gets the orange frame.
        border = s == CurrentSprite ? QColor(255, 140, 0) : QColor(Qt::black);
    } else {
        painter.setOpacity(b);
        painter.drawImage(QRectF(br.adjusted(1, 1, -1, -1)), kind);
        painter.setOpacity(1.0);
        border = a;
    }
    // The one-point frame as four fills: the same pixels as a stroked
    // rectangle, without the stroker's cost on every bar of every page.
    if (br.width() > 0 && br.height() > 0) {
        painter.fillRect(QRect(br.x(), br.y(), br.width(), 1), border);
        if (br.height() > 1)
            painter.fillRect(QRect(br.x(), br.bottom(), br.width(), 1), border);
        // The side fills run between the top and bottom ones, so no pixel is painted twice: a bar
        // 16 lines high gets sides of 14 lines. The size tests keep bars of one or two pixels from
        // being drawn with negative extents.
        if (br.height() > 2) {
            painter.fillRect(QRect(br.x(), br.y() + 1, 1, br.height() - 2), border);
            if (br.width() > 1)
                painter.fillRect(QRect(br.right(), br.y() + 1, 1, br.height() - 2), border);
        }
    }
    // The span being inserted or deleted by a drag.
    if (mGesture && mGesture->isInsertingFramesIn(s)) {
        const QRectF span = mGesture->insertingFramesRect();
        // A drag to the left gives a negative width. With x = 50 and a width of -20 the span
        // starts at 30 and is 20 frames long.
        double sx = viewportXForFrame(std::min(span.x(), span.x() + span.width()));
        double sw = std::fabs(span.width()) / ScoreScale;
        sx = std::max(sx, r.x() + 2);
        sw = std::min(sw, r.right() - 2 - sx);
        if (sw > 0) {
            // The direction decides the meaning: a span of zero or positive width shows the insert
            // pictures, a negative one the delete pictures.
            const bool insert = span.width() >= 0;
            const QImage& first = timelineimages::image(insert ? QStringLiteral("icn_insert_frame_sx")
                                                               : QStringLiteral("icn_delete_frame_sx"));
            const QImage& second = timelineimages::image(insert ? QStringLiteral("icn_insert_frame_dx")
                                                                : QStringLiteral("icn_delete_frame_dx"));
            // The first picture takes up to five pixels and the second fills the rest: 12 pixels
            // split into 5 and 7, while a span of 3 shows only the first.
            const double head = std::min(sw, 5.0);
            painter.setOpacity(b);
            painter.drawImage(QRectF(sx, r.y() + 1, head, r.height() - 2), first);
            if (sw > head)
                painter.drawImage(QRectF(sx + head, r.y() + 1, sw - head, r.height() - 2), second);
            painter.setOpacity(1.0);
        }
    }
    if (mGesture && mGesture->dropHighlightSprite() == s) {
        painter.setPen(QPen(QColor(255, 140, 0), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r.adjusted(1, 1, -1, -1));
    }
    // Cast icon and name label keep their size at every zoom.
    if (r.width() > 4) {
        // The clip must be undone after this bar, or the next bars would be cut to it.
        // IntersectClip keeps the clip already set on the painter.
        painter.save();
        painter.setClipRect(r.adjusted(1, 0, -1, 0), Qt::IntersectClip);
        const QImage& icon = GVSprites::IconForSpriteKind(s->mSpriteKind());
        painter.drawImage(QPointF(r.x() + 3, r.y() + 1), icon);
        if (r.width() > 25) {
            static const QFont font = [] {
                QFont f;
                f.setPointSizeF(10);
                f.setBold(true);
                return f;
            }();
            painter.setFont(font);
            const int k = s->mSpriteKind();
            const bool dark = k == 4 || k == 5 || k == 6 || k == 8 || k == 9 || k == 13 || k == 14 || k == 16
                              || k == 18 || k == 21;
            painter.setPen(dark ? QColor(60, 60, 60) : QColor::fromRgbF(0.9, 0.9, 0.9));
            painter.drawText(QRectF(r.x() + 23, r.y(), r.width() - 25, 16), Qt::AlignLeft | Qt::AlignVCenter,
                             s->name());
        }
        painter.restore();
    }
}

// Kinds outside 0 to 63 are looked up by name each time and never stored, so an odd kind can
// neither index below zero nor blow up the list.
const QImage& GVSpritesView::trackImage(int kind) const
{
    // Kept per kind: every bar of every page asks for its kind's picture.
    if (kind < 0 || kind >= 64)
        return timelineimages::image(QStringLiteral("icnTracks_%1").arg(kind));
    // Growing the list may move its images, so a reference returned earlier should not be kept
    // across calls.
    if (mTrackImages.size() <= static_cast<size_t>(kind))
        mTrackImages.resize(static_cast<size_t>(kind) + 1);
    QImage& img = mTrackImages[static_cast<size_t>(kind)];
    if (img.isNull())
        img = timelineimages::image(QStringLiteral("icnTracks_%1").arg(kind));
    return img;
}

bool GVSpritesView::viewportEvent(QEvent* event)
{
    return QAbstractScrollArea::viewportEvent(event);
}

// ---- end time and width -------------------------------------------------------

void GVSpritesView::SetEndTime(float frame)
{
    // Clamped: a negative or huge end time is no animation length.
    const double e = std::clamp(static_cast<double>(frame), 0.0, kMaxScoreFrame);
    GVGLManager* doc = docObj();
    // Read before the new value is stored, because the undo step needs the former end time.
    const int old = endTime();
    if (platform::UndoManager* undo = ANUndo::sharedUndoManager()) {
        // Undoing calls this method again, which registers the value it replaces; that second
        // registration is the redo step.
        undo->registerUndo(this, [this, old] { SetEndTime(static_cast<float>(old)); });
        undo->setActionName(platform::localized("Modify Animation Duration"));
    }
    if (doc)
        doc->setMEndTime(static_cast<int>(e));
    if (m_gEndMarker)
        m_gEndMarker->setMarkerLocation(e);
    SetWidth();
    // The play head may not stay behind the new end. With the head at 500 and a new end of 300, it
    // moves to 300 and the displays follow.
    if (playBackTime() > e) {
        setPlayBackTime(static_cast<int>(e));
        UpdateWithPlayBackTimer();
    }
    // With no current sprite, the curve editor's canvas is as wide as the animation.
    if (!CurrentSprite) {
        if (ANBeziersTimelineSink* b = m_oSpritesObj->beziersTimeline())
            b->SetCurveCanvasWidth(static_cast<float>(e));
    }
    if (ANInspectorSink* i = m_oSpritesObj->mInspectorObj())
        i->SetAnimationDurationField(static_cast<float>(e));
}

void GVSpritesView::SetHeight(float height)
{
    mFrameHeight = std::max(0.0, static_cast<double>(height));
    updateScrollBars();
    // The width has to be worked out again because the room kept for the vertical scroller and the
    // height of the shade both depend on the canvas height.
    SetWidth();
}

// Finds the canvas width in frames, as the largest of end time plus 50, the end of the furthest
// sprite and the visible width, and then converts it to pixels. It must run again after a change
// of end time, height, scale or sprite extents.
void GVSpritesView::SetWidth()
{
    mRuler->update();
    const double scale = ScoreScale;
    double F = std::trunc(endTime() + 50.0);
    if (GVTreeNode* root = m_oSpritesObj ? m_oSpritesObj->mRootNode() : nullptr) {
        // Only the root's direct children are measured; deeper items do not widen the canvas.
        if (const GVTreeNode::Children* children = root->children()) {
            for (const auto& child : *children) {
                if (GVSprite* s = child->mSpriteOfItem())
                    F = std::max(F, std::trunc(s->frame().x() + s->frame().width() + 1.0));
            }
        }
    }
    // The visible width, less a vertical scroller when the canvas is taller.
    const double scrollerWidth = mFrameHeight > viewport()->height() ? 15.0 : 0.0;
    // A visible scroll bar has already narrowed the viewport, so its 15 pixels are not taken off
    // twice. At scale 2, a viewport of 800 without the bar and one of 785 with it both give 1570
    // frames.
    const double v = (viewport()->width() - scrollerWidth + (verticalScrollBar()->isVisible() ? scrollerWidth : 0.0)) * scale;
    if (v > F)
        F = std::trunc(v);
    const std::int64_t width = static_cast<std::int64_t>(std::trunc(F / scale));
    m_oSpritesObj->setMEndSpritesViewWidth(width);
    setFrameWidth(width);
    const double end = endTime();
    // The shade runs from the end time to the end of the canvas, in frames: with an end of 1000
    // and a canvas of 1570 it is 570 wide.
    mDarkView.setFrame(QRectF(end, 0, std::max(0.0, width * scale - end), std::max(0.0, mFrameHeight - 1.0)));
    viewport()->update();
}

// ---- play head ----------------------------------------------------------------

void GVSpritesView::refreshInspectorValues()
{
    if (!CurrentSprite)
        return;
    if (ANInspectorSink* i = m_oSpritesObj->mInspectorObj())
        i->ActiveParameterOutlets_UpdateToCurrentTime();
}

void GVSpritesView::moveCurveEditorMarker()
{
    // The curve editor reports its own origin offset, which has to be added before a frame is
    // placed there.
    if (ANBeziersTimelineSink* b = m_oSpritesObj->beziersTimeline())
        b->SetCurveTimeMarkerTo(static_cast<float>(playBackTime() + b->RulerOriginOffset()));
}

void GVSpritesView::SyncTimeMarkerInBeziersWindow()
{
    // Takes the position from the ruler's marker, whereas moveCurveEditorMarker takes it from the
    // clock. The marker must therefore be set first, as UpdateWithPlayBackTimer does.
    if (platform::isPlayer() || !m_gTimeMarker)
        return;
    if (ANBeziersTimelineSink* b = m_oSpritesObj->beziersTimeline())
        b->SetCurveTimeMarkerTo(static_cast<float>(m_gTimeMarker->markerLocation() + b->RulerOriginOffset()));
}

// Brings the displays into line with the clock's time: marker and counter, curve editor,
// inspector, then the screen and the scroll position. Callers set the time before calling it.
void GVSpritesView::UpdateWithPlayBackTimer()
{
    SetTimeMarkerTo(static_cast<float>(playBackTime()));
    SyncTimeMarkerInBeziersWindow();
    if (!platform::isPlayer())
        refreshInspectorValues();
    ANAnimation* c = clock();
    const bool running = c && c->mAnimationOn();
    if (running) {
        // The running flag is taken down around the redraw, so UpdateScreen finds a stopped clock,
        // and is put back right after.
        c->setMAnimationOn(false);
        c->UpdateScreen();
        c->setMAnimationOn(true);
        // Leaves early only while the clock runs with scrolling switched off. When it stands
        // still, a play head outside the margins still scrolls into view.
        if (!m_mScrollSpriteViewDuringPlayback)
            return;
    }
    const int t = playBackTime();
    if (t < m_mLeftMarginSpriteView || t > m_mRightMarginSpriteView)
        ScrollSpriteViewDuringAnimation();
}

// Pages instead of following: the current frame goes to the left edge, and no scrolling is due
// until the play head leaves the new margins. At frame 300 with 800 frames visible, the margins
// are 300 and 1100.
void GVSpritesView::ScrollSpriteViewDuringAnimation()
{
    const int t = playBackTime();
    scrollToVisibleOrigin(t, verticalScrollBar()->value());
    viewport()->update();
    m_mLeftMarginSpriteView = t;
    m_mRightMarginSpriteView = static_cast<int>(std::trunc(t + visibleRect().width()));
}

void GVSpritesView::MovePlayBackTime(int keyCode, Qt::KeyboardModifiers modifiers)
{
    int direction = 0;
    if (keyCode == platform::input::kKeyLeftArrow)
        direction = -1;
    else if (keyCode == platform::input::kKeyRightArrow)
        direction = 1;
    else
        return;
    const double start = m_gTimeMarker ? m_gTimeMarker->markerLocation() : playBackTime();
    long long t;
    // Control goes to the neighbouring multiple of ten. From 23, right gives 30 and left gives 20;
    // from 20, left gives 10 because a multiple of ten never counts as its own neighbour.
    if (platform::input::isControlDown(modifiers)) {
        const long long s = static_cast<long long>(std::floor(start));
        if (direction > 0)
            t = (s / 10 + 1) * 10;
        else
            t = (static_cast<long long>(std::ceil(start)) + 9) / 10 * 10 - 10;
        // At the very beginning a step to the left has to come out negative, so that the wrap
        // below takes it to the end.
        if (direction < 0 && start <= 0)
            t = -10;
    } else if (platform::input::isOptionDown(modifiers)) {
        t = static_cast<long long>(std::trunc(start + 10.0 * direction));
    } else {
        t = static_cast<long long>(std::trunc(start + direction));
    }
    const int end = endTime();
    // Both ends wrap without carrying the remainder over. With an end of 100, ten frames on from
    // 95 gives 105 and lands on 0; one frame back from 0 lands on 100.
    if (t < 0)
        t = end;
    else if (t > end)
        t = 0;
    if (ANAnimation* c = clock())
        c->setMPlayBackTime(static_cast<int>(t));
    UpdateWithPlayBackTimer();
}

// Relies on the markers being in ascending order. With keys at 10, 40 and 90, frame 40 gives 90,
// and frame 90 or later wraps to 10. The result is -1 when there are no markers.
int GVSpritesView::GetNextKeyFrameTime() const
{
    if (m_gKeyFramesMarkers.empty())
        return -1;
    const int p = playBackTime();
    if (p >= m_gKeyFramesMarkers.back()->markerLocation())
        return static_cast<int>(m_gKeyFramesMarkers.front()->markerLocation());
    for (RulerMarker* m : m_gKeyFramesMarkers) {
        if (m->markerLocation() > p)
            return static_cast<int>(m->markerLocation());
    }
    return -1;
}

// The counterpart of GetNextKeyFrameTime, but it wraps only when the play head is exactly on the
// first key. With keys at 10, 40 and 90, frame 40 gives 10 and frame 10 gives 90, while frame 5
// has nothing before it and gives 5 back.
int GVSpritesView::GetPreviousKeyFrameTime() const
{
    if (m_gKeyFramesMarkers.empty())
        return -1;
    const int p = playBackTime();
    if (p == m_gKeyFramesMarkers.front()->markerLocation())
        return static_cast<int>(m_gKeyFramesMarkers.back()->markerLocation());
    int found = p;
    for (RulerMarker* m : m_gKeyFramesMarkers) {
        if (m->markerLocation() < p)
            found = static_cast<int>(m->markerLocation());
    }
    return found;
}

void GVSpritesView::GoToNextKeyFrame()
{
    const int t = GetNextKeyFrameTime();
    // Negative means there are no key markers, and the play head stays where it is.
    if (t < 0)
        return;
    if (ANAnimation* c = clock())
        c->setMPlayBackTime(t);
    UpdateWithPlayBackTimer();
}

void GVSpritesView::GoToPreviousKeyFrame()
{
    const int t = GetPreviousKeyFrameTime();
    if (t < 0)
        return;
    if (ANAnimation* c = clock())
        c->setMPlayBackTime(t);
    UpdateWithPlayBackTimer();
}

void GVSpritesView::PreferencesChanged()
{
    // A view that was given no main object uses the shared host. If there is no host or no
    // preferences object, the scrolling choice keeps its previous value.
    ANDocumentHost* host = m_oMainObj ? m_oMainObj : ANDocumentHost::shared();
    if (!host || !host->oPrefObj())
        return;
    m_mScrollSpriteViewDuringPlayback =
        platform::dictGet(host->oPrefObj()->mPrefDict(), QStringLiteral("genScrollSpriteDuringPlayback")).boolValue();
}

// ---- keys ---------------------------------------------------------------------

void GVSpritesView::delete_(QObject*)
{
    m_oSpritesObj->DeleteSelectedItems();
}

bool GVSpritesView::validateMenuItem(int tag) const
{
    if (ExportRunning())
        return false;
    switch (tag) {
    case kTagCut:
    case kTagCopy:
    case kTagDelete:
        return CurrentSprite != nullptr;
    // Paste depends on the clipboard and an open document, not on a selection, and asks only
    // whether the sprite format is on offer.
    case kTagPaste: {
        ANDocumentHost* host = m_oMainObj ? m_oMainObj : ANDocumentHost::shared();
        const QMimeData* data = QApplication::clipboard()->mimeData();
        return host && host->isDocumentOpen() && data && data->hasFormat(ANPasteboardTypes::GVSpritePboardType);
    }
    default:
        return true;
    }
}

// Runs the score's key commands and then tells the document which character is down. Ignored
// during an export.
void GVSpritesView::keyDown(QKeyEvent* event)
{
    // A bar drag takes only modifier changes (through the window); the
    // keys' commands wait for its release.
    if (ExportRunning() || mGesture->isDragging())
        return;
    using namespace platform::input;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int code = keyCode(event->key(), mods);
    const bool option = isOptionDown(mods);
    const bool control = isControlDown(mods);
    GVGLManager* doc = docObj();
    ANAnimation* c = clock();
    if (code == kKeySpace || code == kKeyEnter) {
        // With Option or Control the key goes to the document as a held space instead of starting
        // or stopping the clock. The early return skips the general character report at the end.
        if (option || control) {
            if (doc)
                doc->setMCharCurrentlyPressed(' ');
            return;
        }
        if (c)
            c->PlayStopMovie();
    } else if (platform::isPlayer()) {
        // The player's score only plays and stops.
    } else if (code == kKeyTab) {
        // Shift reverses the direction. Plain Tab steps through the key frames; Option-Tab moves
        // the row selection or, in the four-view layout, the working view.
        const int step = isShiftDown(mods) ? -1 : 1;
        if (option) {
            if (!gFourViewsLayout)
                m_oSpritesObj->MoveSelectionRowTo(step);
            else if (ANDocumentHost* host = m_oSpritesObj->mMainObj())
                host->SetNextWorkingView(step);
        } else if (step > 0) {
            GoToNextKeyFrame();
        } else {
            GoToPreviousKeyFrame();
        }
    } else if (code == kKeyDelete) {
        delete_();
        viewport()->update();
    } else if (code == kKeyHome) {
        m_oSpritesObj->GoToTheBeginning();
    } else if (code == kKeyEnd) {
        m_oSpritesObj->GoToTheEnd();
    } else if (code == kKeyLeftArrow || code == kKeyRightArrow) {
        MovePlayBackTime(code, mods);
    } else if (code == kKeyDownArrow) {
        m_oSpritesObj->MoveSelectionRowTo(1);
    } else if (code == kKeyUpArrow) {
        m_oSpritesObj->MoveSelectionRowTo(-1);
    }
    const QString text = event->text();
    // Reported after the command has run, whether or not the key had one. Only the low byte of the
    // first character is kept.
    if (doc && !text.isEmpty())
        doc->setMCharCurrentlyPressed(static_cast<signed char>(text.at(0).unicode() & 0xff));
}

void GVSpritesView::keyUp(QKeyEvent*)
{
    // As a signed char this is -1, which no ASCII character gives, so it can stand for no key
    // being held.
    if (GVGLManager* doc = docObj())
        doc->setMCharCurrentlyPressed(static_cast<signed char>(255));
}

void GVSpritesView::keyPressEvent(QKeyEvent* event)
{
    keyDown(event);
}

void GVSpritesView::keyReleaseEvent(QKeyEvent* event)
{
    keyUp(event);
}

void GVSpritesView::scrollWheel(QWheelEvent* event)
{
    QAbstractScrollArea::wheelEvent(event);
}

void GVSpritesView::wheelEvent(QWheelEvent* event)
{
    QAbstractScrollArea::wheelEvent(event);
}

// ---- mouse --------------------------------------------------------------------

void GVSpritesView::mousePressEvent(QMouseEvent* event)
{
    if (ExportRunning())
        return;
    setFocus(Qt::MouseFocusReason);
    const QPointF p = event->position();
    // A press on a bar starts a gesture, which takes over from here. A press beside the bar in a
    // row only selects that row's sprite.
    if (GVSprite* s = spriteAt(p)) {
        mGesture->mouseDown(s, p, event->modifiers());
        return;
    }
    const QPointF c = canvasPoint(p);
    const int row = static_cast<int>(c.y()) / kRowHeight;
    GVTreeNode* node = c.y() >= 0 ? nodeAtRow(row) : nullptr;
    if (!node) {
        // Below the last row: nothing stays selected.
        if (c.y() >= mFrameHeight)
            m_oSpritesObj->SelectSprite(nullptr, false);
        return;
    }
    if (GVSprite* s = node->mSpriteOfItem()) {
        m_oSpritesObj->SelectSprite(s, platform::input::isShiftDown(event->modifiers()));
        viewport()->update();
    }
}

void GVSpritesView::mouseMoveEvent(QMouseEvent* event)
{
    mGesture->mouseMoved(event->position(), event->buttons(), event->modifiers());
}

void GVSpritesView::mouseReleaseEvent(QMouseEvent* event)
{
    mGesture->mouseUp(event->position(), event->modifiers());
}

void GVSpritesView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this event in place of the second press, so without forwarding it a quick second
    // click would be lost.
    mousePressEvent(event);
}

// ---- file drops ---------------------------------------------------------------

void GVSpritesView::dragEnterEvent(QDragEnterEvent* event)
{
    if (ExportRunning() || modalWindowUp() || platform::isPlayer() || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    // An outline row drag also promises a sprite file; the score takes
    // files only, and asking for the list would write that file.
    if (event->mimeData()->hasFormat(ANPasteboardTypes::GVSpritePboardType)) {
        event->ignore();
        return;
    }
    // The bar gesture has first claim on the drag. Only if it declines does the whole score accept
    // the files and show the highlight that drawCanvas paints.
    if (mGesture->dragEnter(event))
        return;
    mHighlight = true;
    viewport()->update();
    event->acceptProposedAction();
}

void GVSpritesView::dragMoveEvent(QDragMoveEvent* event)
{
    if (mGesture->dragMove(event))
        return;
    event->acceptProposedAction();
}

void GVSpritesView::dragLeaveEvent(QDragLeaveEvent*)
{
    mGesture->dragLeave();
    mHighlight = false;
    viewport()->update();
}

void GVSpritesView::dropEvent(QDropEvent* event)
{
    // Cleared before any return, because a drop ends the drag without a leave event and the orange
    // frame would otherwise stay.
    mHighlight = false;
    viewport()->update();
    if (ExportRunning() || modalWindowUp()) {
        event->ignore();
        return;
    }
    if (mGesture->drop(event))
        return;
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    // A drag that offers only copying (Option held) asks for revolved
    // outlines.
    const double x = event->possibleActions() == Qt::CopyAction ? -1.0 : 0.0;
    // x carries only the choice made above, -1 or 0, and is no position. Only y tells where the
    // files fell, in canvas pixels.
    const QPointF point(x, canvasPoint(event->position()).y());
    bool ok = false;
    // An importer that has been set replaces the document's own import, and its answer decides
    // whether the drop counts as accepted.
    if (mFileImporter)
        ok = mFileImporter(paths, point);
    else if (GVGLManager* doc = docObj())
        ok = doc->ImportDraggedFiles(paths, point);
    if (ok)
        event->acceptProposedAction();
    else
        event->ignore();
    setFocus();
}

// ---- markers ------------------------------------------------------------------

void GVSpritesView::AddTimeMarkerAtLocation(float location)
{
    auto marker = std::make_unique<RulerMarker>(mRuler, location,
                                                timelineimages::image(QStringLiteral("timerMarkerSeconds")),
                                                QPointF(8, 3));
    marker->setMovable(true);
    // The ruler takes over the marker; the view keeps a plain pointer to recognise it in the ruler
    // callbacks.
    m_gTimeMarker = mRuler->addMarker(std::move(marker));
}

void GVSpritesView::AddEndTimeMarkerAtLocation(float location)
{
    auto marker = std::make_unique<RulerMarker>(mRuler, location, timelineimages::image(QStringLiteral("endMarker")),
                                                QPointF(0, 0));
    marker->setMovable(true);
    m_gEndMarker = mRuler->addMarker(std::move(marker));
}

void GVSpritesView::SetTimeMarkerTo(float location)
{
    // The marker is optional, but the counter is brought up to date in either case.
    if (m_gTimeMarker)
        m_gTimeMarker->setMarkerLocation(location);
    SetCounter();
}

void GVSpritesView::HideKeyFramesMarkers()
{
    for (RulerMarker* m : m_gKeyFramesMarkers)
        mRuler->removeMarker(m);
    // The list holds plain pointers to markers that have just left the ruler, so it must not keep
    // them.
    m_gKeyFramesMarkers.clear();
    if (ANBeziersTimelineSink* b = m_oSpritesObj->beziersTimeline())
        b->HideKeyFramesMarkers();
}

void GVSpritesView::ShowKeyFramesMarkers()
{
    GVSprite* s = CurrentSprite;
    if (!s || !s->mParams())
        return;
    ANSpriteAnimation* params = s->mParams();
    // Has to run before mKeyFramesLocations is read, since that is the list the loop below turns
    // into markers.
    params->CollectKeyFrameMarkerLocations();
    // Key times count from the start of the sprite: a key at 20 in a sprite that starts at 100
    // gets its marker at 120.
    const double start = s->frame().x();
    for (double t : params->mKeyFramesLocations())
        AddKeyFrameMarkerAtLocation(static_cast<float>(start + t));
    if (ANBeziersTimelineSink* b = m_oSpritesObj->beziersTimeline()) {
        // The curve editor gets a list of its own, limited to the curves it currently shows, so
        // its markers can differ from those on the ruler.
        const std::vector<bool> visible = b->CurveVisibility();
        b->ShowKeyFramesMarkers(params->CollectKeyFrameMarkerLocationsOfVisibleBeziers(&visible),
                                static_cast<float>(start));
    }
}

void GVSpritesView::RefreshKeyFramesMarkersInRulerView()
{
    // Hiding first keeps the old markers from staying beside the new ones. All marker pointers
    // held from before are out of date afterwards.
    HideKeyFramesMarkers();
    ShowKeyFramesMarkers();
}

void GVSpritesView::AddKeyFrameMarkerAtLocation(float location)
{
    auto marker = std::make_unique<RulerMarker>(
        mRuler, location, timelineimages::image(QStringLiteral("icnKeyFrameSpriteRulerUpOn")), QPointF(4, 2));
    marker->setMovable(true);
    marker->setRemovable(true);
    m_gKeyFramesMarkers.push_back(mRuler->addMarker(std::move(marker)));
}

void GVSpritesView::MoveKeyFrameMarker(int index, float toTimePoint)
{
    if (index < 0 || index >= static_cast<int>(m_gKeyFramesMarkers.size()))
        return;
    m_gKeyFramesMarkers[static_cast<size_t>(index)]->setMarkerLocation(toTimePoint);
}

void GVSpritesView::RemoveAllPointsFromKeyFrameOfSelectedSprites()
{
    // In the loop below the call stands before the || so that it runs for every selected sprite;
    // the other way round, the first success would skip the rest.
    bool removed = false;
    for (GVSprite* s : SelectedSprites)
        removed = s->RemoveAllPointsFromKeyFrame() || removed;
    if (SelectedSprites.empty())
        return;
    ANDocumentHost* host = m_oMainObj ? m_oMainObj : ANDocumentHost::shared();
    // If no sprite lost a key, the undo step is registered with an empty name.
    if (ANUndo* undo = host ? host->mANUndoObj() : nullptr)
        undo->RegisterUndoSpritesWithActionName(removed ? platform::localized("Delete KeyFrame") : QString());
}

// ---- ruler client --------------------------------------------------------------

unsigned char& GVSpritesView::savedClockState()
{
    // A single value shared by all score views: 0 for nothing noted, 1 for a clock that stood
    // still, 2 for one that was running.
    static unsigned char state = 0;
    return state;
}

void GVSpritesView::restoreClockState()
{
    unsigned char& saved = savedClockState();
    if (saved == 0)
        return;
    if (ANAnimation* c = clock()) {
        // PlayStopMovie is a toggle, so it is called only when the clock's state differs from the
        // noted one.
        if ((saved == 2) != c->mAnimationOn())
            c->PlayStopMovie();
    }
    // Makes further calls harmless. The end of a marker drag and the mouse release both come here,
    // and only the first has an effect.
    saved = 0;
}

void GVSpritesView::rulerViewHandleMouseDown(RulerView*, double location, Qt::KeyboardModifiers)
{
    // Drops the fraction and stays within the animation: with an end of 100, a press at 130.7 goes
    // to 100.
    const int f = static_cast<int>(std::clamp(std::trunc(location), 0.0, static_cast<double>(endTime())));
    setPlayBackTime(f);
    ANAnimation* c = clock();
    if (c && c->mAnimationOn()) {
        c->setMAnimationOn(false);
        c->UpdateScreen();
        c->setMAnimationOn(true);
    }
    SetTimeMarkerTo(static_cast<float>(f));
    mRuler->update();
    if (!platform::isPlayer()) {
        moveCurveEditorMarker();
        if (CurrentSprite)
            if (ANInspectorSink* i = m_oSpritesObj->mInspectorObj())
                i->EnableOutlets();
    }
}

// Decides whether a drag may begin and prepares it. The time and end markers need nothing more.
// For a key marker it sets the limits, saves the values for undo and collects the keys that
// rulerViewWillMoveMarker will move.
bool GVSpritesView::rulerViewShouldMoveMarker(RulerView*, RulerMarker* marker)
{
    if (ExportRunning() || modalWindowUp() || platform::isPlayer())
        return false;
    if (marker == m_gTimeMarker || marker == m_gEndMarker)
        return true;
    auto it = std::find(m_gKeyFramesMarkers.begin(), m_gKeyFramesMarkers.end(), marker);
    GVSprite* s = CurrentSprite;
    if (!s || s->GetLocked() || it == m_gKeyFramesMarkers.end())
        return false;
    const size_t i = static_cast<size_t>(it - m_gKeyFramesMarkers.begin());
    // The limits are the neighbouring markers, narrowed below to the sprite's own span. With
    // markers at 110, 140 and 200 and a sprite from 100 to 180, the marker at 140 may move from
    // 110 to 180.
    m_mMinMarkerLoc = 0;
    m_mMaxMarkerLoc = endTime();
    if (i > 0)
        m_mMinMarkerLoc = static_cast<int>(m_gKeyFramesMarkers[i - 1]->markerLocation());
    if (i + 1 < m_gKeyFramesMarkers.size())
        m_mMaxMarkerLoc = static_cast<int>(m_gKeyFramesMarkers[i + 1]->markerLocation());
    m_mMinMarkerLoc = std::max(m_mMinMarkerLoc, static_cast<int>(s->frame().x()));
    m_mMaxMarkerLoc = std::min(m_mMaxMarkerLoc, static_cast<int>(s->frame().x() + s->frame().width()));
    ANDocumentHost* host = m_oMainObj ? m_oMainObj : ANDocumentHost::shared();
    // Saved before any key moves; the matching undo step is registered when the drag ends.
    if (ANUndo* undo = host ? host->mANUndoObj() : nullptr)
        undo->MemorizeValuesForUndoWithSprites(SelectedSprites);
    s->PrepareBezierResample();
    const int frame = static_cast<int>(marker->markerLocation());
    for (GVSprite* sel : SelectedSprites)
        sel->CollectKeyFrameElementsAtGlobalTimeID(frame);
    // A drag that goes straight off the ruler deletes the keys of this
    // marker, not those of the last marker moved.
    m_gLastMovedKeyFramePoint = frame;
    // -1 means the curve editor shows no marker to move along, which is also the case when there
    // is no curve editor.
    m_gBezierVisibleMarkerIndexToMove = -1;
    if (ANBeziersTimelineSink* b = m_oSpritesObj->beziersTimeline())
        m_gBezierVisibleMarkerIndexToMove =
            b->IndexOfKeyFrameMarkerLocation(static_cast<float>(frame + b->RulerOriginOffset()));
    return true;
}

double GVSpritesView::rulerViewWillMoveMarker(RulerView*, RulerMarker* marker, double location,
                                             Qt::KeyboardModifiers modifiers)
{
    // The returned value is where the marker goes, always a whole frame for the markers handled
    // here. Command rounds down to a multiple of ten, so 47 becomes 40.
    double l = std::trunc(location);
    if (platform::input::isCommandDown(modifiers))
        l = l - std::fmod(l, 10.0);
    if (marker == m_gTimeMarker) {
        if (platform::input::isControlDown(modifiers)) {
            for (RulerMarker* m : m_gKeyFramesMarkers) {
                const double k = m->markerLocation();
                // With Control the play head snaps to a key fewer than seven frames away: a key at
                // 50 catches frames 44 to 56. If two keys are in reach, the earlier one in the
                // list wins.
                if (k - 7 < l && l < k + 7) {
                    l = k;
                    break;
                }
            }
        }
        l = std::clamp(l, 0.0, static_cast<double>(endTime()));
        setPlayBackTime(static_cast<int>(l));
        moveCurveEditorMarker();
        SetCounter();
        refreshInspectorValues();
        return l;
    }
    if (marker == m_gEndMarker) {
        // The end time stays within 0 ... 2^24.
        l = std::clamp(l, 0.0, kMaxScoreFrame);
        // Dragging past the edge widens the canvas by 1000 pixels beyond the marker, so the drag
        // has room to go on.
        if (l / ScoreScale >= mFrameWidth)
            setFrameWidth(static_cast<std::int64_t>(l / ScoreScale) + 1000);
        if (!CurrentSprite)
            if (ANBeziersTimelineSink* b = m_oSpritesObj->beziersTimeline())
                b->SetCurveCanvasWidth(static_cast<float>(l));
        return l;
    }
    auto it = std::find(m_gKeyFramesMarkers.begin(), m_gKeyFramesMarkers.end(), marker);
    if (it == m_gKeyFramesMarkers.end() || !CurrentSprite)
        return location;
    // Uses the limits set when the drag began, so keys can neither pass their neighbours nor leave
    // the sprite.
    l = std::clamp(l, static_cast<double>(m_mMinMarkerLoc), static_cast<double>(m_mMaxMarkerLoc));
    for (GVSprite* s : SelectedSprites)
        s->MoveKeyFrameElementsToGlobalTimeID(static_cast<int>(l));
    if (m_gBezierVisibleMarkerIndexToMove >= 0)
        if (ANBeziersTimelineSink* b = m_oSpritesObj->beziersTimeline())
            b->MoveKeyFrameMarker(m_gBezierVisibleMarkerIndexToMove, static_cast<float>(l));
    refreshInspectorValues();
    m_gLastMovedKeyFramePoint = static_cast<int>(l);
    return l;
}

void GVSpritesView::rulerViewDidMoveMarker(RulerView*, RulerMarker* marker)
{
    if (std::find(m_gKeyFramesMarkers.begin(), m_gKeyFramesMarkers.end(), marker) != m_gKeyFramesMarkers.end()) {
        ANDocumentHost* host = m_oMainObj ? m_oMainObj : ANDocumentHost::shared();
        // Completes the step begun with MemorizeValuesForUndoWithSprites, so a whole drag is one
        // undo step however many moves it had.
        if (ANUndo* undo = host ? host->mANUndoObj() : nullptr)
            undo->RegisterUndoSpritesWithActionName(platform::localized("Move KeyFrame"));
        if (CurrentSprite)
            CurrentSprite->RemoveKeyFrameElements();
        // Rebuilds all key markers, so marker must not be used in this branch from here on.
        RefreshKeyFramesMarkersInRulerView();
    } else if (marker == m_gEndMarker) {
        // The end time is stored only now. During the drag just the marker and the canvas widths
        // change, so there is a single undo step.
        SetEndTime(static_cast<float>(marker->markerLocation()));
    } else if (marker == m_gTimeMarker) {
        ANAnimation* c = clock();
        if (c && c->mAnimationOn()) {
            c->setMAnimationOn(false);
            c->UpdateScreen();
            c->setMAnimationOn(true);
        }
    }
    restoreClockState();
}

bool GVSpritesView::rulerViewShouldRemoveMarker(RulerView*, RulerMarker* marker, Qt::KeyboardModifiers modifiers)
{
    // Only key markers can be pulled off the ruler; the time and end markers always stay.
    if (std::find(m_gKeyFramesMarkers.begin(), m_gKeyFramesMarkers.end(), marker) == m_gKeyFramesMarkers.end())
        return false;
    GVSprite* s = CurrentSprite;
    if (!platform::input::isCommandDown(modifiers) || !s || s->GetLocked() || ExportRunning() || modalWindowUp()) {
        // The marker stays: the drag that pulled it off ends as a move.
        return false;
    }
    // The drag may already have moved the keys, so they are collected at the frame where they were
    // last put, not at the one where the drag started.
    for (GVSprite* sel : SelectedSprites)
        sel->CollectKeyFrameElementsAtGlobalTimeID(m_gLastMovedKeyFramePoint);
    return true;
}

void GVSpritesView::rulerViewDidRemoveMarker(RulerView*, RulerMarker* marker)
{
    // The ruler has already dropped this marker, so it has to leave the list before the refresh
    // below asks the ruler to remove the ones listed.
    std::erase(m_gKeyFramesMarkers, marker);
    if (CurrentSprite)
        RemoveAllPointsFromKeyFrameOfSelectedSprites();
    restoreClockState();
    RefreshKeyFramesMarkersInRulerView();
}

// ---- frame counter --------------------------------------------------------------

void GVSpritesView::ReleaseCounterDisplay()
{
    for (ANDigitImageView*& v : m_counter_views) {
        delete v;
        // SetCounter takes a null first view as the sign that there is no counter to draw.
        v = nullptr;
    }
    for (QImage& img : m_counter_digits)
        img = QImage();
}

void GVSpritesView::InitCounterDisplay()
{
    // Allows repeated calls, for instance after RulerUnits has changed, without leaving the old
    // views behind.
    ReleaseCounterDisplay();
    for (int i = 0; i < 10; ++i)
        m_counter_digits[static_cast<size_t>(i)] = timelineimages::image(QString::number(i));
    m_counter_digits[10] = timelineimages::image(QStringLiteral("full_stop"));
    if (!m_oDisplayCounterCenter)
        return;
    int x = 16;
    for (int i = 0; i < 7; ++i) {
        auto* v = new ANDigitImageView(m_oDisplayCounterCenter);
        // In seconds the fifth place is the decimal point, as in 0012.50. It uses image 10, after
        // the ten digits.
        const bool dot = RulerUnits != 0 && i == 4;
        const QImage& img = m_counter_digits[dot ? 10 : 0];
        m_counter_indexes[static_cast<size_t>(i)] = dot ? 10 : 0;
        // Frame numbers use a fixed step of 21 pixels; in seconds each place is as wide as its
        // picture, because the point and the digits may differ.
        if (RulerUnits == 0) {
            v->setGeometry(16 + 21 * i, 8, 20, 18);
        } else {
            v->setGeometry(x, 8, img.width(), img.height());
            x += img.width() + 1;
        }
        v->setImage(img);
        v->show();
        m_counter_views[static_cast<size_t>(i)] = v;
    }
    m_counter_str.clear();
    SetCounter();
}

// Both forms fill the seven places. Frame 150 reads 0000150 in frames and, at 60 frames a second,
// 0002.50 in seconds.
QString GVSpritesView::counterText() const
{
    const double t = playBackTime();
    if (RulerUnits == 0)
        return QString::asprintf("%07.0f", std::min(t, 9999999.0));
    double s = t / 60.0;
    // Past the largest value that fits, the whole seconds stay at 9999 and only the fraction goes
    // on running.
    if (s > 9999.0)
        s = 9999.0 + (s - std::floor(s));
    return QString::asprintf("%07.02f", s);
}

void GVSpritesView::SetCounter()
{
    // The text is kept current even when no digit views exist.
    m_counter_str = counterText();
    if (!m_counter_views[0])
        return;
    for (int i = 0; i < 7 && i < m_counter_str.size(); ++i) {
        if (RulerUnits != 0 && i == 4)
            continue;
        const int d = m_counter_str.at(i).unicode() - '0';
        // Skips characters without a digit picture, such as a minus sign.
        if (d < 0 || d > 9)
            continue;
        // Only changed places get a new picture: going from 0000129 to 0000130 touches two of the
        // seven views.
        if (m_counter_indexes[static_cast<size_t>(i)] == d)
            continue;
        m_counter_indexes[static_cast<size_t>(i)] = d;
        m_counter_views[static_cast<size_t>(i)]->setImage(m_counter_digits[static_cast<size_t>(d)]);
    }
}
