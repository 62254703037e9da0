#include "Classes/Inspector/GVBeziers.h"

#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/ExportGlobals.h"

#include <algorithm>

namespace {

const QString kAxis = QStringLiteral("axis");
const QString kElem = QStringLiteral("elem");

} // namespace

GVBeziers::GVBeziers(ANDocumentHost* mainObj, QObject* parent)
    : QObject(parent)
    , m_mMainObj(mainObj)
{
}

GVBeziers::~GVBeziers() = default;

void GVBeziers::SetContentsWithSelectedSprite()
{
    if (m_mSprite == gSpritesSelectedSprite)
        return;
    m_mSprite = gSpritesSelectedSprite;
    m_mSelectedBezierPaths.clear();
    m_mSelectedSpots.clear();
    // Reloading the curve list and canvas waits for the window.
}

ANBezierPath* GVBeziers::curveOf(int channel) const
{
    if (!m_mSprite || !m_mSprite->mParams())
        return nullptr;
    return m_mSprite->mParams()->mDynamicParameters(channel);
}

platform::Array GVBeziers::SelectedBezierPathsIndexesArray() const
{
    platform::Array out;
    for (int channel : m_mSelectedBezierPaths)
        out.emplace_back(channel);
    return out;
}

void GVBeziers::SelectBezierPathFromIndexesArray(const platform::Array& indexes)
{
    if (!m_mSprite)
        return;
    m_mSelectedBezierPaths.clear();
    for (const platform::Value& v : indexes) {
        const int channel = v.intValue();
        if (!curveOf(channel))
            continue;
        if (std::find(m_mSelectedBezierPaths.begin(), m_mSelectedBezierPaths.end(), channel)
            == m_mSelectedBezierPaths.end())
            m_mSelectedBezierPaths.push_back(channel);
    }
}

std::optional<platform::Array> GVBeziers::SelectedSpotsIndexesArray() const
{
    if (m_mSelectedSpots.empty())
        return std::nullopt;
    platform::Array out;
    for (const Spot& spot : m_mSelectedSpots)
        out.emplace_back(platform::Dict{{kAxis, spot.axis}, {kElem, spot.elem}});
    return out;
}

void GVBeziers::SelectSpotsFromIndexesArray(const platform::Array& indexes)
{
    if (!m_mSprite)
        return;
    m_mSelectedSpots.clear();
    for (const platform::Value& v : indexes) {
        // Entries that name no point are skipped, not read as point 0.
        if (!v[kAxis].isNumber() || !v[kElem].isNumber())
            continue;
        const int axis = v[kAxis].intValue();
        const int elem = v[kElem].intValue();
        ANBezierPath* curve = curveOf(axis);
        if (!curve || elem < 0 || elem >= curve->mBP().elementCount())
            continue;
        const Spot spot{axis, elem};
        if (std::find(m_mSelectedSpots.begin(), m_mSelectedSpots.end(), spot) == m_mSelectedSpots.end())
            m_mSelectedSpots.push_back(spot);
    }
}

void GVBeziers::OpenBezierWindow(QObject*)
{
    if (gExportRunning)
        return;
    // The curve editor window does not exist yet.
}

void GVBeziers::CloseBeziersWindow() {}

void GVBeziers::SetBezierColorsForAnySpriteArray(const QByteArray& data)
{
    // Kept as given; the canvas decodes it once it exists.
    m_gBezierAnySpriteColors = data;
}

void GVBeziers::SetBezierColorsForSpriteLighArray(const QByteArray& data)
{
    m_gBezierSpriteLightColors = data;
}

void GVBeziers::SetBackgroundColor(const QColor& color)
{
    if (color.isValid())
        mBackgroundColor = color;
}

void GVBeziers::SetSmallGridColor(const QColor& color)
{
    if (color.isValid())
        mSmallGridColor = color;
}

void GVBeziers::SetBigGridColor(const QColor& color)
{
    if (color.isValid())
        mBigGridColor = color;
}

// Redraws of the curve canvas, which does not exist yet.
void GVBeziers::RefreshRectForBP(ANBezierPath*) {}
void GVBeziers::AdjustWidthAndOrigin() {}
void GVBeziers::UpdateSpotPositionsOfCurve(int) {}
void GVBeziers::UpdateAllSpotPositions() {}
void GVBeziers::RebuildSpotsFromCurve(int) {}
void GVBeziers::UpdateHandlesOfSpot(int, int) {}

void GVBeziers::ShowKeyFramesMarkers(const std::vector<double>& locations, float startSprite)
{
    mKeyFrameMarkers.clear();
    for (double t : locations)
        mKeyFrameMarkers.push_back(t + startSprite + mRulerOriginOffset);
}

int GVBeziers::IndexOfKeyFrameMarkerLocation(float location) const
{
    for (size_t i = 0; i < mKeyFrameMarkers.size(); ++i) {
        if (mKeyFrameMarkers[i] == static_cast<double>(location))
            return static_cast<int>(i);
    }
    return -1;
}

void GVBeziers::MoveKeyFrameMarker(int index, float toTimePoint)
{
    if (index >= 0 && index < static_cast<int>(mKeyFrameMarkers.size()))
        mKeyFrameMarkers[static_cast<size_t>(index)] = toTimePoint + mRulerOriginOffset;
}
