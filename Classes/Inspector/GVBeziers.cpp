#include "Classes/Inspector/GVBeziers.h"
#include "Classes/Inspector/GVBeziersDrawerContentView.h"

#include "Classes/Controls/ANColorWell.h"
#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANNotificationNames.h"
#include "Classes/Document/ANPasteboardTypes.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Inspector/GVBezierGeometry.h"
#include "Classes/Inspector/GVBezierView.h"
#include "Classes/Inspector/GVBeziersRulerView.h"
#include "Classes/Timeline/GVTimelineImages.h"
#include "Platform/Archive.h"
#include "Platform/Localization.h"
#include "Platform/Resources.h"
#include "Platform/Tags.h"
#include "Platform/UI/InputMapping.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

const QString kBeziersAxisKey = QStringLiteral("axis");
const QString kBeziersElemKey = QStringLiteral("elem");
const QString kBeziersPathKey = QStringLiteral("bezierPath");
const QString kBeziersPathIndexKey = QStringLiteral("pathIndex");
constexpr int kBeziersChannels = beziergeom::kCurveChannelCount;
constexpr int kBeziersRowHeight = 26;
constexpr int kBeziersListMinWidth = 2;
constexpr int kBeziersListMaxWidth = 220;

QColor beziersRgb(double r, double g, double b)
{
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1.0f);
}

// The named colours of the default tables.
const QColor kBeziersRed = beziersRgb(1, 0, 0);
const QColor kBeziersGreen = beziersRgb(0, 1, 0);
const QColor kBeziersBlue = beziersRgb(0, 0, 1);
const QColor kBeziersMagenta = beziersRgb(1, 0, 1);
const QColor kBeziersYellow = beziersRgb(1, 1, 0);
const QColor kBeziersCyan = beziersRgb(0, 1, 1);
const QColor kBeziersWhite = beziersRgb(1, 1, 1);
const QColor kBeziersDarkGrey = beziersRgb(1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0);
const QColor kBeziersGrey = beziersRgb(0.5, 0.5, 0.5);
const QColor kBeziersOrange = beziersRgb(1, 0.5, 0);
const QColor kBeziersPurple = beziersRgb(0.5, 0, 0.5);
const QColor kBeziersBrown = beziersRgb(0.6, 0.4, 0.2);

// A saved table: its colours padded with grey to one per channel; the
// defaults when it does not read or is empty.
std::vector<QColor> beziersColorTable(const QByteArray& data, std::vector<QColor> (*defaults)())
{
    std::vector<QColor> out;
    if (!data.isEmpty()) {
        QString error;
        const std::optional<platform::Value> root = platform::archive::unarchiveObjectWithData(data, &error);
        if (root && root->isArray()) {
            for (const platform::Value& v : root->toArray()) {
                std::optional<QColor> c = platform::archive::decodeColor(v);
                out.push_back(c && c->isValid() ? *c : kBeziersGrey);
            }
        } else {
            qWarning().noquote() << "Curve colours could not be read, defaults used:" << error;
        }
    }
    if (out.empty())
        return defaults();
    while (out.size() < static_cast<size_t>(kBeziersChannels))
        out.push_back(kBeziersGrey);
    return out;
}

QByteArray beziersArchiveColors(const std::vector<QColor>& colors)
{
    platform::Array array;
    for (const QColor& c : colors)
        array.push_back(platform::archive::encodeColor(c));
    return platform::archive::archivedDataWithRootObject(array);
}

bool beziersFinitePath(const platform::BezierPath& path)
{
    if (path.isEmpty() || path.element(0).type != platform::BezierPath::MoveTo)
        return false;
    for (const auto& e : path.elements()) {
        if (e.type == platform::BezierPath::ClosePath)
            return false;
        for (const QPointF& p : e.points)
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
                return false;
    }
    return true;
}

} // namespace

GVBeziers::GVBeziers(ANDocumentHost* mainObj, QObject* parent)
    : QObject(parent)
    , m_mMainObj(mainObj)
{
    mAnySpriteColors = CreateBezierColorsArray();
    mLightColors = CreateBezierColorsForSpriteLightArray();
    mColors = mAnySpriteColors;
    // A new or closed document: the shown sprite belongs to the old tree.
    mLoadedObserver = std::make_unique<platform::ScopedObserver>(
        ANNotificationNames::LoadedNewDocument, [this](const platform::Notification&) { clearShownSprite(); }, this);
}

GVBeziers::~GVBeziers()
{
    CleanSpotsForAllCurves();
    if (mWindow)
        delete mWindow.data();
}

// ---------------------------------------------------------------- shown sprite

ANSpriteAnimation* GVBeziers::EditedSpriteAnimation() const
{
    return m_mSprite ? m_mSprite->mParams() : nullptr;
}

ANBezierPath* GVBeziers::curveOf(int channel) const
{
    ANSpriteAnimation* anim = EditedSpriteAnimation();
    if (!anim || channel < 0 || channel >= kBeziersChannels)
        return nullptr;
    return anim->mDynamicParameters(channel);
}

void GVBeziers::clearShownSprite()
{
    // Dropped first, so that a gesture ended here touches nothing of it.
    m_mSprite = nullptr;
    mFramedSprite = nullptr;
    if (mView)
        mView->endGesture();
    CleanSpotsForAllCurves();
    if (isWindowVisible()) {
        FillUpDrawer();
        setWindowTitle(platform::localized("Bezier"));
        mView->viewport()->update();
    }
}

void GVBeziers::SpriteWillBeReleased(GVSprite* sprite)
{
    if (sprite && sprite == m_mSprite)
        clearShownSprite();
}

void GVBeziers::SetContentsWithSelectedSprite()
{
    if (mView)
        mView->endGesture();
    // Always rebuilt: paste, key deletion and undo change the keys of the
    // same sprite.
    m_mSprite = gSpritesSelectedSprite;
    MakeSpotsForAllCurves();
    if (!isWindowVisible())
        return;
    FillUpDrawer();
    const QString base = platform::localized("Bezier");
    if (m_mSprite) {
        setWindowTitle(base + QStringLiteral(" - ") + m_mSprite->name());
        mView->SetWidth(EditedSpriteAnimation()->SpriteDuration());
        mView->SetHeight(mView->GetMaxHeightFromBeziers());
        mRulerOriginOffset = -EditedSpriteAnimation()->SpriteStart();
        // Another sprite, the window just opened or the first curve shown:
        // the curves in the middle of the band. Other edits of the same
        // sprite leave the band where the user put it.
        const bool hasCurves = !CurveSpotList().empty();
        if (m_mSprite != mFramedSprite || (hasCurves && !mFramedWithCurves))
            mView->centreOnValue(beziergeom::framingCentre(EditedSpriteAnimation(), mCurveVisibility));
        mFramedSprite = m_mSprite;
        mFramedWithCurves = hasCurves;
        ScrollView();
        RefreshRulers();
        syncRulerMarkers();
    } else {
        setWindowTitle(base);
        mRulerOriginOffset = 0.0;
        GVGLManager* doc = m_mMainObj ? m_mMainObj->mDocObj() : nullptr;
        mView->SetWidth(doc ? doc->mEndTime() : gDefaultSpriteDuration);
        mView->SetHeight(beziergeom::kDefaultCanvasHeight);
        if (mFramedSprite)
            mView->centreOnValue(0.0);
        mFramedSprite = nullptr;
        mFramedWithCurves = false;
        RefreshRulers();
        syncRulerMarkers();
    }
    mView->viewport()->update();
}

void GVBeziers::ScrollView()
{
    if (!mView || !m_mSprite)
        return;
    const double x = m_mSprite->PlayBackTime() + mRulerOriginOffset;
    const QRectF band = mView->visibleCanvasRect();
    // The play head at the band's left edge when it is out of sight.
    if (x < band.left() || x > band.right())
        mView->scrollToCanvasOrigin(QPointF(x, band.top()));
}

void GVBeziers::AdjustWidthAndOrigin()
{
    ANSpriteAnimation* anim = EditedSpriteAnimation();
    if (!anim || !mView)
        return;
    mView->SetWidth(anim->SpriteDuration());
    mRulerOriginOffset = -anim->SpriteStart();
    RefreshRulers();
    syncRulerMarkers();
}

// ---------------------------------------------------------------- registry

void GVBeziers::CleanSpotsForAllCurves()
{
    // A press or drag may hold key points that are about to go.
    if (mView)
        mView->endGesture();
    mSelectedKeyPoints.clear();
    m_mSelectedSpots.clear();
    m_mSelectedBezierPaths.clear();
    mCurveSpotList.clear();
    if (mView)
        mView->viewport()->update();
}

void GVBeziers::MakeSpotsForAllCurves()
{
    CleanSpotsForAllCurves();
    if (ANSpriteAnimation* anim = EditedSpriteAnimation())
        for (int n : anim->mDynamicIndexes())
            MakeSpotsForCurve(n);
}

void GVBeziers::MakeSpotsForCurve(int channel)
{
    ANBezierPath* curve = curveOf(channel);
    if (!curve || !mCurveVisibility[static_cast<size_t>(channel)] || curve->mBP().elementCount() < 1)
        return;
    CurveRecord record;
    record.mBPIndex = channel;
    const int count = curve->mBP().elementCount();
    record.mSpots.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        record.mSpots.push_back(std::make_unique<GVSpot>(this, channel, i));
    mCurveSpotList.push_back(std::move(record));
}

void GVBeziers::RebuildSpotsFromCurve(int channel)
{
    const auto it = std::find_if(mCurveSpotList.begin(), mCurveSpotList.end(),
                                 [channel](const CurveRecord& r) { return r.mBPIndex == channel; });
    if (it != mCurveSpotList.end()) {
        if (mView)
            mView->endGesture();
        mSelectedKeyPoints.erase(std::remove_if(mSelectedKeyPoints.begin(), mSelectedKeyPoints.end(),
                                                [channel](GVSpot* s) { return s->pathIndex() == channel; }),
                                 mSelectedKeyPoints.end());
        syncSelectedSpots();
        m_mSelectedBezierPaths.clear();
        mCurveSpotList.erase(it);
    }
    MakeSpotsForCurve(channel);
    if (mView)
        mView->viewport()->update();
}

void GVBeziers::UpdateSpotPositionsOfCurve(int channel)
{
    // Key points read their place from the path; the canvas repaints.
    if (!isWindowVisible())
        return;
    const auto record = std::find_if(mCurveSpotList.begin(), mCurveSpotList.end(),
                                     [channel](const CurveRecord& r) { return r.mBPIndex == channel; });
    if (record == mCurveSpotList.end())
        return;
    for (const std::unique_ptr<GVSpot>& spot : record->mSpots)
        spot->UpdatePosition();
    mView->viewport()->update();
}

void GVBeziers::UpdateAllSpotPositions()
{
    for (const CurveRecord& record : mCurveSpotList)
        for (const std::unique_ptr<GVSpot>& spot : record.mSpots)
            spot->UpdatePosition();
    if (mView)
        mView->viewport()->update();
}

void GVBeziers::UpdateHandlesOfSpot(int, int)
{
    if (mView)
        mView->viewport()->update();
}

void GVBeziers::RefreshRectForBP(ANBezierPath* path)
{
    if (!path)
        return;
    // A changed key count (insert, remove, shift) needs fresh key points.
    const auto it = std::find_if(mCurveSpotList.begin(), mCurveSpotList.end(),
                                 [path](const CurveRecord& r) { return r.mBPIndex == path->mAxis(); });
    const bool shown = it != mCurveSpotList.end();
    if (curveOf(path->mAxis()) == path
        && (shown ? it->mSpots.size() != static_cast<size_t>(path->mBP().elementCount()) : path->mBP().elementCount() > 0))
        RebuildSpotsFromCurve(path->mAxis());
    if (!isWindowVisible())
        return;
    mView->SetHeight(mView->GetMaxHeightFromBeziers());
    mView->viewport()->update();
}

void GVBeziers::syncSelectedSpots()
{
    m_mSelectedSpots.clear();
    for (GVSpot* s : mSelectedKeyPoints)
        m_mSelectedSpots.push_back(Spot{s->pathIndex(), s->elemIndex()});
}

void GVBeziers::setSpotSelected(GVSpot* spot, bool on)
{
    if (!spot)
        return;
    spot->setSelectedFlag(on);
    const auto it = std::find(mSelectedKeyPoints.begin(), mSelectedKeyPoints.end(), spot);
    if (on && it == mSelectedKeyPoints.end())
        mSelectedKeyPoints.push_back(spot);
    else if (!on && it != mSelectedKeyPoints.end())
        mSelectedKeyPoints.erase(it);
    if (on) {
        UpdateDrawerField(spot->pathIndex(), spot->mSpotOrigin().y());
    } else if (spot->pathIndex() >= 0 && spot->pathIndex() < kBeziersChannels) {
        mFieldTexts[static_cast<size_t>(spot->pathIndex())].clear();
        if (mListContent)
            if (auto* field = mListContent->findChild<QLineEdit*>(QStringLiteral("Field%1").arg(spot->pathIndex())))
                field->clear();
    }
    syncSelectedSpots();
    if (mView)
        mView->viewport()->update();
}

void GVBeziers::deselectAllSpots()
{
    const std::vector<GVSpot*> selected = mSelectedKeyPoints;
    for (GVSpot* s : selected)
        setSpotSelected(s, false);
}

void GVBeziers::setSelectedCurves(std::vector<int> channels)
{
    m_mSelectedBezierPaths = std::move(channels);
    UpdateDrawerLabels();
    if (mView)
        mView->viewport()->update();
}

void GVBeziers::ChangeSpotHandles(int mode)
{
    for (GVSpot* s : mSelectedKeyPoints)
        if (ANBezierPath* path = s->path())
            path->ChangeKeyHandles(s->elemIndex(), mode);
    if (mView)
        mView->viewport()->update();
}

// ---------------------------------------------------------------- selection for undo

platform::Array GVBeziers::SelectedBezierPathsIndexesArray() const
{
    platform::Array out;
    for (int channel : m_mSelectedBezierPaths)
        out.emplace_back(channel);
    return out;
}

void GVBeziers::SelectBezierPathFromIndexesArray(const platform::Array& indexes)
{
    if (!EditedSpriteAnimation())
        return;
    std::vector<int> channels;
    for (const platform::Value& v : indexes) {
        const int channel = v.intValue();
        if (!curveOf(channel))
            continue;
        if (std::find(channels.begin(), channels.end(), channel) == channels.end())
            channels.push_back(channel);
    }
    setSelectedCurves(std::move(channels));
}

std::optional<platform::Array> GVBeziers::SelectedSpotsIndexesArray() const
{
    if (m_mSelectedSpots.empty())
        return std::nullopt;
    platform::Array out;
    for (const Spot& spot : m_mSelectedSpots)
        out.emplace_back(platform::Dict{{kBeziersAxisKey, spot.axis}, {kBeziersElemKey, spot.elem}});
    return out;
}

void GVBeziers::SelectSpotsFromIndexesArray(const platform::Array& indexes)
{
    if (!EditedSpriteAnimation())
        return;
    for (GVSpot* s : mSelectedKeyPoints)
        s->setSelectedFlag(false);
    mSelectedKeyPoints.clear();
    for (const platform::Value& v : indexes) {
        // Entries that name no point are skipped, not read as point 0.
        if (!v[kBeziersAxisKey].isNumber() || !v[kBeziersElemKey].isNumber())
            continue;
        const int axis = v[kBeziersAxisKey].intValue();
        const int elem = v[kBeziersElemKey].intValue();
        const auto it = std::find_if(mCurveSpotList.begin(), mCurveSpotList.end(),
                                     [axis](const CurveRecord& r) { return r.mBPIndex == axis; });
        if (it == mCurveSpotList.end() || elem < 0 || elem >= static_cast<int>(it->mSpots.size()))
            continue;
        setSpotSelected(it->mSpots[static_cast<size_t>(elem)].get(), true);
    }
    syncSelectedSpots();
}

// ---------------------------------------------------------------- window

GVBeziersWindow::GVBeziersWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Beziers"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgbF(0.7f, 0.7f, 0.7f));
    setPalette(pal);
    setAutoFillBackground(true);
}

namespace {

class ANBeziersSplitHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgbF(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f));
    }
};

} // namespace

ANBeziersSplitView::ANBeziersSplitView(QWidget* parent)
    : QSplitter(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("beziersSplitView"));
    setHandleWidth(kDividerThickness);
}

QSplitterHandle* ANBeziersSplitView::createHandle()
{
    return new ANBeziersSplitHandle(orientation(), this);
}

QAbstractScrollArea* GVBeziers::beziersScrollView() const
{
    return mView;
}

bool GVBeziers::isWindowVisible() const
{
    return mWindow && mWindow->isVisible() && mView;
}

void GVBeziers::setWindowTitle(const QString& title)
{
    mWindowTitle = title;
    if (mWindow)
        mWindow->setWindowTitle(title);
}

void GVBeziers::makeWindow()
{
    if (mWindow)
        return;
    auto* window = new GVBeziersWindow;
    mWindow = window;
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    mSplitter = new ANBeziersSplitView(window);
    mListScroll = new QScrollArea(mSplitter);
    mListScroll->setObjectName(QStringLiteral("drawerScrollView"));
    mListScroll->setFrameShape(QFrame::NoFrame);
    mListScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mListScroll->setMinimumWidth(kBeziersListMinWidth);
    mListScroll->setMaximumWidth(kBeziersListMaxWidth);
    QPalette listPal = mListScroll->palette();
    listPal.setColor(QPalette::Window, QColor::fromRgbF(0.72f, 0.72f, 0.72f));
    mListScroll->setPalette(listPal);
    mListContent = new GVBeziersDrawerContentView;
    mListContent->setObjectName(QStringLiteral("drawerScrollContentView"));
    mListContent->setMinimumSize(kBeziersListMaxWidth, kBeziersChannels * kBeziersRowHeight);
    mListScroll->setWidget(mListContent);
    auto* canvasPane = new QWidget(mSplitter);
    auto* grid = new QGridLayout(canvasPane);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    mView = new GVBezierView(this, canvasPane);
    mView->SetBackgroundColor(mBackgroundColor);
    mView->SetSmallGridColor(mSmallGridColor);
    mView->SetBigGridColor(mBigGridColor);
    mTimeRuler = new GVBeziersRulerView(Qt::Horizontal, canvasPane);
    mTimeRuler->setObjectName(QStringLiteral("CurveTimeRuler"));
    mValueRuler = new GVBeziersRulerView(Qt::Vertical, canvasPane);
    mValueRuler->setObjectName(QStringLiteral("CurveValueRuler"));
    mTimeRuler->setCanvas(mView);
    SetCurveRulerUnits(mCurveRulerUnits);
    syncRulerMarkers();
    grid->addWidget(mTimeRuler, 0, 1);
    grid->addWidget(mValueRuler, 1, 0);
    grid->addWidget(mView, 1, 1);
    connect(mView, &GVBezierView::viewMoved, this, [this] { RefreshRulers(); });
    mSplitter->addWidget(mListScroll);
    mSplitter->addWidget(canvasPane);
    mSplitter->setStretchFactor(0, 0);
    mSplitter->setStretchFactor(1, 1);
    mSplitter->setChildrenCollapsible(false);
    const int listWidth = std::clamp(static_cast<int>(mLeftSplitViewWidth), kBeziersListMinWidth, kBeziersListMaxWidth);
    mSplitter->setSizes({listWidth, 800});
    layout->addWidget(mSplitter, 1);

    auto* bottom = new QHBoxLayout;
    mZoomSlider = new QSlider(Qt::Horizontal, window);
    mZoomSlider->setRange(0, kZoomSliderMax);
    mZoomSlider->setValue(kZoomSliderSteps);
    mZoomField = new QLabel(window);
    bottom->addWidget(mZoomSlider, 1);
    bottom->addWidget(mZoomField);
    layout->addLayout(bottom);
    connect(mZoomSlider, &QSlider::valueChanged, this, [this] { ChooseZoomBeziersView(true); });
    mSpotPopUpMenu = new QMenu(window);
    mSpotPopUpMenu->setObjectName(QStringLiteral("spotPopUpMenu"));
    const char* const handleItems[] = {"No Handles", "Incoming Handle", "Outgoing Handle", "Both Handles"};
    for (int mode = 0; mode < 4; ++mode) {
        QAction* item = mSpotPopUpMenu->addAction(platform::localized(handleItems[mode]));
        platform::setTag(item, mode);
        connect(item, &QAction::triggered, this, [this, mode] { ChangeSpotHandles(mode); });
    }
    window->resize(1000, 500);
    setWindowTitle(platform::localized("Bezier"));
    ChooseZoomBeziersView(false);
    mView->scrollToCanvasOrigin(QPointF(0.0, -mView->visibleCanvasRect().height() / 2.0));
}

void GVBeziers::RefreshRulers()
{
    if (!mView || !mTimeRuler)
        return;
    const double z = mView->CurveZoom();
    const QRectF vis = mView->visibleCanvasRect();
    // Time labels read global frames: canvas x minus the origin offset.
    mTimeRuler->setScale(1.0 / z);
    mTimeRuler->setOffset((vis.left() - mRulerOriginOffset) * z);
    mValueRuler->setScale(1.0 / z);
    mValueRuler->setOffset(-vis.bottom() * z);
    mTimeRuler->update();
    mValueRuler->update();
}

void GVBeziers::syncRulerMarkers()
{
    if (!mTimeRuler)
        return;
    // Ruler locations are global frames; the lists keep canvas x. The
    // markers are moved in place, so that a drag running on one of them
    // goes on; only a change in their number makes them anew.
    if (!mTimeMarkerObj && mView)
        mTimeMarkerObj = mView->AddTimeMarkerToRuler(mTimeRuler);
    if (mTimeMarkerObj)
        mTimeMarkerObj->setMarkerLocation(mCurveTimeMarkerGlobal);
    if (mKeyMarkerObjs.size() == mKeyFrameMarkersGlobal.size()) {
        for (size_t i = 0; i < mKeyMarkerObjs.size(); ++i)
            mKeyMarkerObjs[i]->setMarkerLocation(mKeyFrameMarkersGlobal[i]);
        return;
    }
    for (RulerMarker* m : mKeyMarkerObjs)
        mTimeRuler->removeMarker(m);
    mKeyMarkerObjs.clear();
    const QImage key = timelineimages::image(QStringLiteral("icnKeyFrameSpriteRulerUpOn"));
    for (double frame : mKeyFrameMarkersGlobal) {
        auto marker = std::make_unique<RulerMarker>(mTimeRuler, frame, key, QPointF(4, 2));
        marker->setMovable(true);
        marker->setRemovable(true);
        mKeyMarkerObjs.push_back(mTimeRuler->addMarker(std::move(marker)));
    }
}

float GVBeziers::GetBeziersLeftSplitViewWidth() const
{
    if (mSplitter && mSplitter->sizes().size() == 2)
        return static_cast<float>(mSplitter->sizes().front());
    return mLeftSplitViewWidth;
}

void GVBeziers::noteKeyFrameMarkerMoved(int index, double canvasX)
{
    if (index >= 0 && index < static_cast<int>(mKeyFrameMarkersGlobal.size()))
        mKeyFrameMarkersGlobal[static_cast<size_t>(index)] = canvasX - mRulerOriginOffset;
}

void GVBeziers::noteKeyFrameMarkerRemoved(RulerMarker* marker)
{
    const auto it = std::find(mKeyMarkerObjs.begin(), mKeyMarkerObjs.end(), marker);
    if (it == mKeyMarkerObjs.end())
        return;
    mKeyFrameMarkersGlobal.erase(mKeyFrameMarkersGlobal.begin() + (it - mKeyMarkerObjs.begin()));
    mKeyMarkerObjs.erase(it);
}

void GVBeziers::SetCurveRulerUnits(int units)
{
    mCurveRulerUnits = units;
    if (mTimeRuler)
        mTimeRuler->setMeasurementUnits(units == 1 ? platform::localized("Seconds") : QStringLiteral("Ticks"));
}

void GVBeziers::OpenBezierWindow(QObject*)
{
    if (ExportRunning())
        return;
    makeWindow();
    mWindow->show();
    SetContentsWithSelectedSprite();
    mWindow->raise();
    mWindow->activateWindow();
}

void GVBeziers::CloseBeziersWindow()
{
    if (mView)
        mView->endGesture();
    if (mWindow)
        mWindow->hide();
    // Nothing is kept of a sprite the hidden window cannot follow.
    m_mSprite = nullptr;
    mFramedSprite = nullptr;
    CleanSpotsForAllCurves();
    FillUpDrawer();
}

void GVBeziers::ChooseZoomBeziersView(bool fromSlider)
{
    if (ExportRunning() || !mZoomSlider || !mView)
        return;
    const double z = beziergeom::sliderZoom(mZoomSlider->value() / static_cast<double>(kZoomSliderSteps));
    mZoomField->setText(QString::asprintf(platform::localized("Scale: x%.2f").toUtf8().constData(), z));
    std::optional<QPointF> keep;
    if (fromSlider)
        keep = mView->visibleCanvasRect().center();
    mView->setZoom(z, keep);
}

void GVBeziers::setSliderZoom(double zoom)
{
    if (!mZoomSlider)
        return;
    const QSignalBlocker block(mZoomSlider);
    mZoomSlider->setValue(static_cast<int>(std::lround(std::clamp(zoom, 0.0, 20.0) * kZoomSliderSteps)));
    ChooseZoomBeziersView(false);
    // The slider's steps are coarser than a drag's zoom.
    mView->setZoom(std::max(beziergeom::kMinSliderZoom, zoom));
}

// ---------------------------------------------------------------- curve list

std::vector<int> GVBeziers::drawerChannels() const
{
    return mListedChannels;
}

QString GVBeziers::drawerFieldText(int channel) const
{
    if (channel < 0 || channel >= kBeziersChannels)
        return QString();
    return mFieldTexts[static_cast<size_t>(channel)];
}

QWidget* GVBeziers::GetDrawerObject(int channel, const QString& objectName) const
{
    static const QStringList kRowControls{QStringLiteral("Label"), QStringLiteral("Field"), QStringLiteral("CheckBox"),
                                          QStringLiteral("ColorWell")};
    if (!mListContent || !kRowControls.contains(objectName))
        return nullptr;
    return mListContent->findChild<QWidget*>(objectName + QString::number(channel), Qt::FindDirectChildrenOnly);
}

std::map<QString, std::map<QString, QWidget*>> GVBeziers::CurveListRows() const
{
    std::map<QString, std::map<QString, QWidget*>> rows;
    for (int channel : mListedChannels) {
        std::map<QString, QWidget*>& row = rows[QString::number(channel)];
        for (const char* name : {"Label", "Field", "CheckBox", "ColorWell"})
            if (QWidget* control = GetDrawerObject(channel, QString::fromLatin1(name)))
                row[QString::fromLatin1(name)] = control;
    }
    return rows;
}

void GVBeziers::CreatePoint(QObject* sender)
{
    bool ok = false;
    const int channel = sender ? sender->property("tag").toInt(&ok) : 0;
    ANInspectorSink* inspector = m_mMainObj ? m_mMainObj->mInspectorObj() : nullptr;
    if (!ok || !inspector || ExportRunning())
        return;
    inspector->AddKeyFrame(channel, QGuiApplication::keyboardModifiers());
}

void GVBeziers::PopUpContextualSpotMenu(int)
{
    if (mSpotPopUpMenu && mView)
        mSpotPopUpMenu->popup(mView->lastPressGlobalPosition().value_or(QCursor::pos()));
}

void GVBeziers::UpdateDrawerField(int channel, double value)
{
    if (channel < 0 || channel >= kBeziersChannels)
        return;
    mFieldTexts[static_cast<size_t>(channel)] = QString::number(value, 'f', 2);
    if (mListContent)
        if (auto* field = mListContent->findChild<QLineEdit*>(QStringLiteral("Field%1").arg(channel)))
            field->setText(mFieldTexts[static_cast<size_t>(channel)]);
}

void GVBeziers::UpdateDrawerLabels()
{
    if (!mListContent)
        return;
    for (int c : mListedChannels) {
        auto* label = mListContent->findChild<QLabel*>(QStringLiteral("Label%1").arg(c));
        if (!label)
            continue;
        const bool selected = std::find(m_mSelectedBezierPaths.begin(), m_mSelectedBezierPaths.end(), c)
                              != m_mSelectedBezierPaths.end();
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, selected ? Qt::white : Qt::black);
        label->setPalette(pal);
    }
}

void GVBeziers::SetDrawer(float width)
{
    mLeftSplitViewWidth = width;
    mColors = mAnySpriteColors;
    if (mSplitter) {
        const int w = std::clamp(static_cast<int>(width), kBeziersListMinWidth, kBeziersListMaxWidth);
        mSplitter->setSizes({w, std::max(1, mSplitter->width() - w - mSplitter->handleWidth())});
    }
    FillUpDrawer();
}

void GVBeziers::FillUpDrawer()
{
    mListedChannels.clear();
    if (mListContent) {
        const QList<QWidget*> old = mListContent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* w : old)
            delete w;
    }
    ANSpriteAnimation* anim = EditedSpriteAnimation();
    if (!anim)
        return;
    mListedChannels = anim->mDynamicIndexes();
    std::sort(mListedChannels.begin(), mListedChannels.end());
    if (!mListContent)
        return;
    if (!mColorPanel)
        mColorPanel = std::make_unique<ANColorPanel>();
    const int w = mListContent->width();
    const QIcon keyIcon(platform::pathForResource(QStringLiteral("icnKeyFrameInspectorOn"), QStringLiteral("png")));
    int y = 0;
    for (int c : mListedChannels) {
        auto* row = new QPushButton(mListContent);
        row->setObjectName(QStringLiteral("Row%1").arg(c));
        row->setFlat(true);
        row->setGeometry(0, y, w, kBeziersRowHeight);
        row->setProperty("tag", c);
        connect(row, &QPushButton::clicked, this, [this, row] {
            if (mView)
                mView->SelectBezierPathFromLabel(row);
        });
        auto* label = new QLabel(c < gLocalizedParameterNames.size() ? gLocalizedParameterNames.at(c)
                                                                      : QString::number(c),
                                 mListContent);
        label->setObjectName(QStringLiteral("Label%1").arg(c));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(15, y + 5, 81, 15);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont f = label->font();
        f.setPointSize(8);
        label->setFont(f);
        auto* key = new QPushButton(mListContent);
        key->setObjectName(QStringLiteral("KeyFrame%1").arg(c));
        key->setGeometry(2, y + 6, 13, 13);
        key->setFlat(true);
        key->setIcon(keyIcon);
        key->setIconSize(QSize(13, 13));
        key->setProperty("tag", c);
        key->setToolTip(platform::localized("Set or create a keyFrame at the current playback time."));
        connect(key, &QPushButton::clicked, this, [this, key] { CreatePoint(key); });
        auto* field = new QLineEdit(mFieldTexts[static_cast<size_t>(c)], mListContent);
        field->setObjectName(QStringLiteral("Field%1").arg(c));
        field->setReadOnly(true);
        field->setGeometry(101, y + 3, 50, 19);
        auto* box = new QCheckBox(mListContent);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(c));
        box->setChecked(mCurveVisibility[static_cast<size_t>(c)]);
        box->setProperty("tag", c);
        box->setGeometry(156, y + 4, 18, 18);
        box->setToolTip(platform::localized(
            "Set visible/invisible this path. Hold down the ALT key and click to deactivate the other paths"));
        connect(box, &QCheckBox::clicked, this, [this, c](bool on) {
            TurnBezierOnOff(c, on, platform::input::isOptionDown(QApplication::keyboardModifiers()));
        });
        auto* well = new ANColorWell(mColorPanel.get(), mListContent);
        well->setObjectName(QStringLiteral("ColorWell%1").arg(c));
        well->setTag(c);
        well->setColor(c < static_cast<int>(mColors.size()) ? mColors[static_cast<size_t>(c)] : kBeziersGrey);
        well->setGeometry(180, y + 3, 19, 19);
        well->setToolTip(platform::localized("Set a color to this path."));
        connect(well, &ANColorWell::colorChosen, this, [this](ANColorWell* w2) { SetBezierColor(w2->tag(), w2->color()); });
        for (QWidget* wdg : {static_cast<QWidget*>(row), static_cast<QWidget*>(label), static_cast<QWidget*>(key),
                             static_cast<QWidget*>(field), static_cast<QWidget*>(box), static_cast<QWidget*>(well)})
            wdg->show();
        y += kBeziersRowHeight;
    }
    UpdateDrawerLabels();
}

void GVBeziers::TurnBezierOnOff(int channel, bool on, bool alone)
{
    if (channel < 0 || channel >= kBeziersChannels)
        return;
    if (alone) {
        bool otherVisible = false;
        for (int c : mListedChannels)
            otherVisible |= c != channel && mCurveVisibility[static_cast<size_t>(c)];
        for (int c : mListedChannels)
            mCurveVisibility[static_cast<size_t>(c)] = !otherVisible;
        mCurveVisibility[static_cast<size_t>(channel)] = true;
    } else {
        mCurveVisibility[static_cast<size_t>(channel)] = on;
    }
    if (mListContent)
        for (int c : mListedChannels)
            if (auto* box = mListContent->findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(c)))
                box->setChecked(mCurveVisibility[static_cast<size_t>(c)]);
    MakeSpotsForAllCurves();
    // The key-frame markers follow the visible curves.
    if (ANSpriteAnimation* anim = EditedSpriteAnimation()) {
        HideKeyFramesMarkers();
        const std::vector<double> times = anim->CollectKeyFrameMarkerLocationsOfVisibleBeziers(&mCurveVisibility);
        ShowKeyFramesMarkers(times, static_cast<float>(anim->SpriteStart()));
    }
    if (mView)
        mView->viewport()->update();
}

void GVBeziers::setCurveVisibility(const std::vector<bool>& visible)
{
    if (visible.size() == mCurveVisibility.size())
        mCurveVisibility = visible;
    if (mListContent)
        for (int c : mListedChannels)
            if (auto* box = mListContent->findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(c)))
                box->setChecked(mCurveVisibility[static_cast<size_t>(c)]);
    MakeSpotsForAllCurves();
    if (ANSpriteAnimation* anim = EditedSpriteAnimation()) {
        HideKeyFramesMarkers();
        ShowKeyFramesMarkers(anim->CollectKeyFrameMarkerLocationsOfVisibleBeziers(&mCurveVisibility),
                             static_cast<float>(anim->SpriteStart()));
    }
    if (mView)
        mView->viewport()->update();
}

// ---------------------------------------------------------------- colours

std::vector<QColor> GVBeziers::CreateBezierColorsArray()
{
    std::vector<QColor> c(static_cast<size_t>(kBeziersChannels), kBeziersGrey);
    const QColor head[] = {kBeziersRed, kBeziersGreen, kBeziersBlue, beziersRgb(0, 0.6, 1), kBeziersMagenta,
                           beziersRgb(1, 0.6, 0), kBeziersPurple, kBeziersBrown, kBeziersDarkGrey,
                           beziersRgb(1, 0.51, 0.51), beziersRgb(0.66, 1, 0.66), beziersRgb(0.5, 0.51, 1),
                           beziersRgb(0.6, 0, 0), beziersRgb(0, 0.4, 0), beziersRgb(0.16, 0.2, 0.66), kBeziersWhite,
                           kBeziersOrange, kBeziersRed, kBeziersGreen, kBeziersBlue, beziersRgb(0, 0.6, 1),
                           kBeziersMagenta, kBeziersYellow, kBeziersBrown, kBeziersWhite, kBeziersRed,
                           kBeziersGreen, kBeziersBlue, beziersRgb(0, 0.6, 1), kBeziersMagenta, kBeziersYellow,
                           kBeziersWhite, kBeziersOrange, kBeziersBrown};
    std::copy(std::begin(head), std::end(head), c.begin());
    c[68] = kBeziersOrange;
    const QColor tail[] = {kBeziersMagenta, kBeziersBlue, kBeziersGrey, kBeziersCyan,
                           kBeziersRed,     kBeziersGreen, kBeziersMagenta};
    std::copy(std::begin(tail), std::end(tail), c.begin() + 69);
    return c;
}

std::vector<QColor> GVBeziers::CreateBezierColorsForSpriteLightArray()
{
    std::vector<QColor> c(static_cast<size_t>(kBeziersChannels), kBeziersGrey);
    const std::vector<QColor> any = CreateBezierColorsArray();
    std::copy(any.begin(), any.begin() + 9, c.begin());
    const QColor group[] = {beziersRgb(1, 0.51, 0.51), beziersRgb(0.66, 1, 0.66), beziersRgb(0.5, 0.51, 1),
                            beziersRgb(0.66, 0.66, 0.66)};
    for (int g = 0; g < 3; ++g)
        std::copy(std::begin(group), std::end(group), c.begin() + 9 + 4 * g);
    return c;
}

void GVBeziers::SetBezierColorsForAnySpriteArray(const QByteArray& data)
{
    mAnySpriteColors = beziersColorTable(data, &GVBeziers::CreateBezierColorsArray);
    m_gBezierAnySpriteColors = beziersArchiveColors(mAnySpriteColors);
    mColors = mAnySpriteColors;
}

void GVBeziers::SetBezierColorsForSpriteLighArray(const QByteArray& data)
{
    mLightColors = beziersColorTable(data, &GVBeziers::CreateBezierColorsForSpriteLightArray);
    m_gBezierSpriteLightColors = beziersArchiveColors(mLightColors);
}

void GVBeziers::SetBezierColor(int channel, const QColor& color)
{
    if (channel < 0 || channel >= static_cast<int>(mColors.size()) || !color.isValid())
        return;
    mColors[static_cast<size_t>(channel)] = color;
    mAnySpriteColors = mColors;
    m_gBezierAnySpriteColors = beziersArchiveColors(mAnySpriteColors);
    if (mView)
        mView->viewport()->update();
}

void GVBeziers::SetBackgroundColor(const QColor& color)
{
    if (!color.isValid())
        return;
    mBackgroundColor = color;
    if (mView)
        mView->SetBackgroundColor(color);
}

void GVBeziers::SetSmallGridColor(const QColor& color)
{
    if (!color.isValid())
        return;
    mSmallGridColor = color;
    if (mView)
        mView->SetSmallGridColor(color);
}

void GVBeziers::SetBigGridColor(const QColor& color)
{
    if (!color.isValid())
        return;
    mBigGridColor = color;
    if (mView)
        mView->SetBigGridColor(color);
}

// ---------------------------------------------------------------- copy and paste

bool GVBeziers::copyCurves()
{
    if (!gSpritesSelectedSprite || !EditedSpriteAnimation() || m_mSelectedBezierPaths.empty())
        return false;
    platform::Array records;
    for (int channel : m_mSelectedBezierPaths)
        if (ANBezierPath* curve = curveOf(channel))
            records.push_back(platform::Dict{{kBeziersPathKey, platform::archive::encodeBezierPath(curve->mBP())},
                                             {kBeziersPathIndexKey, channel}});
    if (records.empty())
        return false;
    const QByteArray data = platform::archive::archivedDataWithRootObject(records);
    if (data.isEmpty())
        return true;
    auto* mime = new QMimeData;
    mime->setData(ANPasteboardTypes::GVBezierPboardType, data);
    QGuiApplication::clipboard()->setMimeData(mime);
    return true;
}

bool GVBeziers::pasteCurves()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!gSpritesSelectedSprite || !mime || !mime->hasFormat(ANPasteboardTypes::GVBezierPboardType))
        return false;
    QString error;
    const std::optional<platform::Value> root = platform::archive::unarchiveObjectWithData(mime->data(ANPasteboardTypes::GVBezierPboardType), &error);
    if (!root || !root->isArray() || root->toArray().empty()) {
        if (!root)
            qWarning().noquote() << "Copied curves could not be read:" << error;
        return false;
    }
    if (m_mSprite != gSpritesSelectedSprite)
        m_mSprite = gSpritesSelectedSprite;
    ANSpriteAnimation* anim = EditedSpriteAnimation();
    if (!anim)
        return false;
    CleanSpotsForAllCurves();
    memorizeShownSprite();
    int pasted = 0;
    for (const platform::Value& record : root->toArray()) {
        const platform::Value& pathValue = record[kBeziersPathKey];
        const platform::Value& index = record[kBeziersPathIndexKey];
        if (pathValue.isNull() || !index.isNumber())
            break;
        const int channel = index.intValue();
        if (channel < 0 || channel >= kBeziersChannels)
            break;
        std::optional<platform::BezierPath> path = platform::archive::decodeBezierPath(pathValue, &error);
        if (!path || !beziersFinitePath(*path)) {
            qWarning().noquote() << "A copied curve is damaged; the paste stops there." << error;
            break;
        }
        if (!anim->mDynamicParameters(channel))
            anim->AddDynamicParameter(channel);
        ANBezierPath* curve = anim->mDynamicParameters(channel);
        platform::BezierPath keys = curve->mBP();
        keys.removeAllPoints();
        keys.appendBezierPath(*path);
        curve->setMBP(std::move(keys));
        anim->MakeParametersCodeForAxis(channel);
        ++pasted;
    }
    registerUndo(pasted == 0 ? QString()
                             : platform::localized(pasted == 1 ? "Paste Curve" : "Paste Curves"));
    SetContentsWithSelectedSprite();
    afterCurveEdit();
    return pasted > 0;
}

// ---------------------------------------------------------------- undo

void GVBeziers::memorizeShownSprite()
{
    if (ANUndo* undo = m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr)
        if (m_mSprite)
            undo->MemorizeValuesForUndoWithSprites({m_mSprite});
}

void GVBeziers::registerUndo(const QString& name)
{
    if (ANUndo* undo = m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr)
        undo->RegisterUndoSpritesWithActionName(name);
}

void GVBeziers::afterCurveEdit()
{
    if (ANTimelineSink* timeline = m_mMainObj ? m_mMainObj->oSpritesObj() : nullptr)
        timeline->SetScoreViewNeedsDisplay();
    if (ANInspectorSink* inspector = m_mMainObj ? m_mMainObj->mInspectorObj() : nullptr)
        inspector->ActiveParameterOutlets_UpdateToCurrentTime();
    if (isWindowVisible()) {
        mView->SetHeight(mView->GetMaxHeightFromBeziers());
        mView->viewport()->update();
    }
}

// ---------------------------------------------------------------- timeline side

void GVBeziers::ShowKeyFramesMarkers(const std::vector<double>& locations, float startSprite)
{
    mKeyFrameMarkersGlobal.clear();
    for (double t : locations)
        mKeyFrameMarkersGlobal.push_back(t + startSprite);
    syncRulerMarkers();
}

std::vector<double> GVBeziers::keyFrameMarkers() const
{
    std::vector<double> out;
    out.reserve(mKeyFrameMarkersGlobal.size());
    for (double frame : mKeyFrameMarkersGlobal)
        out.push_back(frame + mRulerOriginOffset);
    return out;
}

int GVBeziers::IndexOfKeyFrameMarkerLocation(float location) const
{
    for (size_t i = 0; i < mKeyFrameMarkersGlobal.size(); ++i) {
        if (mKeyFrameMarkersGlobal[i] + mRulerOriginOffset == static_cast<double>(location))
            return static_cast<int>(i);
    }
    return -1;
}

void GVBeziers::MoveKeyFrameMarker(int index, float toTimePoint)
{
    if (index >= 0 && index < static_cast<int>(mKeyFrameMarkersGlobal.size()))
        mKeyFrameMarkersGlobal[static_cast<size_t>(index)] = toTimePoint;
    syncRulerMarkers();
}
