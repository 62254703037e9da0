// The stage view's picking: the scene drawn once more in the selection
// mode, the hit records read back and ranked, and the face pick.
#include "Classes/Stage/GVGLView.h"

#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVGLObject.h"

#include <QOpenGLContext>

#include <GL/gl.h>

#include <algorithm>

namespace {

// Lends the view the selection pass its frames draw for, and puts the
// pick rectangle back, however the pick ends.
struct PickScope {
    PickState state;
    PickState*& lent;
    PickState* previous;
    QRectF& rect;
    QRectF savedRect;
    PickScope(PickMode mode, PickState*& viewPick, QRectF& pickRect)
        : lent(viewPick)
        , previous(viewPick)
        , rect(pickRect)
        , savedRect(pickRect)
    {
        state.mode = mode;
        lent = &state;
    }
    ~PickScope()
    {
        lent = previous;
        rect = savedRect;
    }
    PickScope(const PickScope&) = delete;
    PickScope& operator=(const PickScope&) = delete;
};

} // namespace

QPointF GVGLView::ViewPointFromWidget(const QPointF& widgetPoint) const
{
    const qreal ratio = devicePixelRatioF();
    return QPointF(widgetPoint.x() * ratio, (height() - widgetPoint.y()) * ratio);
}

int GVGLView::CompareSelectionHits(const GVPickHit& a, const GVPickHit& b)
{
    auto byNameDescending = [&] { return a.name > b.name ? -1 : (a.name < b.name ? 1 : 0); };
    if (a.depthOn != b.depthOn)
        return byNameDescending();
    if (a.depthOn == 1 && a.depth != b.depth)
        return a.depth < b.depth ? -1 : 1;
    return byNameDescending();
}

void GVGLView::RankSelectionHits(std::vector<GVPickHit>& hits)
{
    // The pairwise ranking (CompareSelectionHits) is not a strict weak
    // order when depth-tested and untested hits mix, so it cannot drive a
    // sort. Rank in two consistent passes that agree with it on every pair
    // of one kind and on a lone mixed pair: all hits by drawing order, the
    // one drawn last first; then the depth-tested hits among the places
    // they hold, nearest first (equal depths keep the later drawn first).
    std::stable_sort(hits.begin(), hits.end(), [](const GVPickHit& a, const GVPickHit& b) { return a.name > b.name; });
    std::vector<size_t> places;
    std::vector<GVPickHit> tested;
    for (size_t i = 0; i < hits.size(); ++i) {
        if (hits[i].depthOn == 1) {
            places.push_back(i);
            tested.push_back(hits[i]);
        }
    }
    std::stable_sort(tested.begin(), tested.end(),
                     [](const GVPickHit& a, const GVPickHit& b) { return a.depth < b.depth; });
    for (size_t k = 0; k < places.size(); ++k)
        hits[places[k]] = tested[k];
}

std::vector<GVGLView::SelectionRecord> GVGLView::ReadSelectionRecords(const unsigned* buffer, size_t words, int hits)
{
    std::vector<SelectionRecord> records;
    if (!buffer || hits <= 0)
        return records;
    size_t at = 0;
    for (int h = 0; h < hits; ++h) {
        if (at + 3 > words)
            break;
        const unsigned count = buffer[at];
        SelectionRecord r;
        r.minDepth = buffer[at + 1];
        r.maxDepth = buffer[at + 2];
        at += 3;
        if (count > words - at)
            break; // a record that runs past the buffer ends the reading
        if (count > 0) {
            // The top of the name stack is the item drawn.
            r.name = buffer[at + count - 1];
            r.hasName = true;
        }
        at += count;
        records.push_back(r);
    }
    return records;
}

int GVGLView::SortSelectedBuffer(const unsigned* buffer, size_t words, int hits, bool selectionSecondObject,
                                 const std::vector<GVSprite*>& picked, std::vector<GVPickHit>& clickedObjects)
{
    if (picked.empty())
        return -1;
    for (const SelectionRecord& r : ReadSelectionRecords(buffer, words, hits)) {
        if (!r.hasName || r.name >= picked.size())
            continue;
        const int name = static_cast<int>(r.name);
        GVSprite* sprite = picked[static_cast<size_t>(name)];
        clickedObjects.push_back(GVPickHit{name, r.minDepth, sprite && sprite->GetDepth() ? 1 : 0, sprite});
    }
    if (clickedObjects.empty())
        return -1;
    RankSelectionHits(clickedObjects);
    const size_t index = selectionSecondObject && clickedObjects.size() >= 2 ? 1 : 0;
    return clickedObjects[index].name;
}

int GVGLView::RunSelectionPass(PickMode mode, std::vector<unsigned>& buffer, const std::function<void()>& around,
                               std::vector<GVSprite*>* picked)
{
    QMutexLocker lock(&mLock);
    if (!m_mFullScreen) {
        const qreal ratio = devicePixelRatioF();
        m_mViewportWidth = gvcamera::WholePart(width() * ratio);
        m_mViewportHeight = gvcamera::WholePart(height() * ratio);
        m_mBoundsViewFactor = gvcamera::RatioAtLeastOne(m_mViewportWidth, m_mViewportHeight);
    }
    const platform::gl::ScopedContext self = SetSelfContext();
    if (!self.isValid())
        return -1;
    glSelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(mode == PickMode::Faces ? kNoFaceName : 0u);
    int hits = 0;
    {
        PickScope scope(mode, mPick, mPickRect);
        if (around)
            around();
        else
            DrawGLView();
        if (picked)
            *picked = std::move(scope.state.sprites);
    }
    hits = glRenderMode(GL_RENDER);
    // The normal frame draws again with the normal projection.
    ResetProjection();
    mFrameValid = false;
    return hits;
}

GVSprite* GVGLView::PickSpriteAtPoint(const QPointF& widgetPoint, bool selectionSecondObject,
                                      std::vector<GVPickHit>& clickedObjects)
{
    clickedObjects.clear();
    gPickPoint = ViewPointFromWidget(widgetPoint);
    // On the heap: a pick may run deep inside event handling.
    std::vector<unsigned> buffer(kPointPickWords, 0u);
    std::vector<GVSprite*> picked;
    const QRectF savedRect = mPickRect;
    mPickRect = QRectF();
    const int hits = RunSelectionPass(PickMode::Objects, buffer, nullptr, &picked);
    mPickRect = savedRect;
    if (hits <= 0)
        return nullptr;
    const int name =
        SortSelectedBuffer(buffer.data(), buffer.size(), hits, selectionSecondObject, picked, clickedObjects);
    return name >= 0 ? picked[static_cast<size_t>(name)] : nullptr;
}

std::vector<GVSprite*> GVGLView::PickSpritesInRect(const QRectF& viewRect)
{
    std::vector<GVSprite*> found;
    if (viewRect.width() < 1.0 || viewRect.height() < 1.0)
        return found;
    std::vector<unsigned> buffer(kAreaPickWords, 0u);
    std::vector<GVSprite*> picked;
    const QRectF savedRect = mPickRect;
    mPickRect = viewRect.normalized();
    const int hits = RunSelectionPass(PickMode::Objects, buffer, nullptr, &picked);
    mPickRect = savedRect;
    for (const SelectionRecord& r : ReadSelectionRecords(buffer.data(), buffer.size(), hits)) {
        if (!r.hasName || r.name >= picked.size())
            continue;
        GVSprite* s = picked[r.name];
        if (s && std::find(found.begin(), found.end(), s) == found.end())
            found.push_back(s);
    }
    return found;
}

int GVGLView::PickPointsInRect(GVGLObject* object, const QRectF& viewRect, std::vector<unsigned>& buffer)
{
    buffer.assign(kPointAreaPickWords, 0u);
    if (!object)
        return 0;
    const QRectF savedRect = mPickRect;
    mPickRect = viewRect.normalized();
    const int hits = RunSelectionPass(PickMode::Points, buffer, [&] {
        object->DetectionPointSelection(true);
        DrawGLView();
        object->DetectionPointSelection(false);
    });
    mPickRect = savedRect;
    return hits;
}

int GVGLView::SelectSurfaceOfSprite(GVSprite* sprite, const QPointF&)
{
    GVGLObject* object = sprite ? sprite->mCastOfSprite() : nullptr;
    if (!object)
        return -1;
    std::vector<unsigned> buffer(kPointPickWords, 0u);
    const QRectF savedRect = mPickRect;
    mPickRect = QRectF();
    const int hits = RunSelectionPass(PickMode::Faces, buffer, [&] {
        object->DetectionSurfaceSelection(true);
        DrawGLView();
        object->DetectionSurfaceSelection(false);
    });
    mPickRect = savedRect;
    if (hits <= 0)
        return -1;
    int best = -1;
    unsigned bestDepth = 0;
    for (const SelectionRecord& r : ReadSelectionRecords(buffer.data(), buffer.size(), hits)) {
        // Other objects drawn in this pass carry the "no face" name.
        if (!r.hasName || r.name == kNoFaceName)
            continue;
        if (best < 0 || r.minDepth < bestDepth) {
            best = static_cast<int>(r.name);
            bestDepth = r.minDepth;
        }
    }
    return best;
}
