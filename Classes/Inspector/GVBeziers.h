// The curve editor controller: shows the keyframe curves of the current
// sprite and keeps which curves and which key points are selected.
//
// Still missing: the curve editor window, its curve canvas, the curve
// list and the spot editing. Until they exist the controller keeps the
// shown sprite, the selections, the window title and the stored colours
// and widths, and the calls that only redraw do nothing.
#pragma once

#include "Classes/Document/ANCurveEditorSink.h"
#include "Platform/Value.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class ANBezierPath;
class ANDocumentHost;
class GVSprite;

class GVBeziers : public QObject, public ANCurveEditorSink {
    Q_OBJECT
public:
    explicit GVBeziers(ANDocumentHost* mainObj = nullptr, QObject* parent = nullptr);
    ~GVBeziers() override;

    ANDocumentHost* mMainObj() const { return m_mMainObj; }

    // The sprite whose curves are shown (null when none).
    GVSprite* mSprite() const { return m_mSprite; }
    // Shows the timeline's current sprite; the selections are cleared when
    // the sprite changes.
    void SetContentsWithSelectedSprite() override;

    // ---- selection
    // Curve numbers (channels) of the selected curves, in selection order.
    const std::vector<int>& mSelectedBezierPaths() const override { return m_mSelectedBezierPaths; }
    // The selected curves as an array of numbers.
    platform::Array SelectedBezierPathsIndexesArray() const override;
    // With a sprite shown: the selected curves become those listed numbers
    // whose curves exist (each once); nothing without a sprite.
    void SelectBezierPathFromIndexesArray(const platform::Array& indexes) override;
    // One dictionary per selected key point ("axis": curve number, "elem":
    // element index), in selection order; nothing when none is selected.
    std::optional<platform::Array> SelectedSpotsIndexesArray() const override;
    // With a sprite shown: clears the selected key points and selects each
    // listed point of an existing curve; nothing without a sprite.
    void SelectSpotsFromIndexesArray(const platform::Array& indexes) override;

    const std::vector<Spot>& mSelectedSpots() const override { return m_mSelectedSpots; }

    // ---- window
    QString windowTitle() const { return mWindowTitle; }
    void setWindowTitle(const QString& title) override { mWindowTitle = title; }
    // There is no window yet, so it is never visible.
    bool isWindowVisible() const override { return false; }
    // Does nothing while an export runs.
    void OpenBezierWindow(QObject* sender = nullptr) override;
    void CloseBeziersWindow() override;

    // ---- settings kept from the preferences
    // Archived colour arrays; empty data restores the defaults.
    void SetBezierColorsForAnySpriteArray(const QByteArray& data);
    void SetBezierColorsForSpriteLighArray(const QByteArray& data);
    const QByteArray& gBezierAnySpriteColors() const { return m_gBezierAnySpriteColors; }
    const QByteArray& gBezierSpriteLightColors() const { return m_gBezierSpriteLightColors; }
    void SetDrawer(float width) { mLeftSplitViewWidth = width; }
    float GetBeziersLeftSplitViewWidth() const { return mLeftSplitViewWidth; }
    // Canvas colours; invalid colours are ignored.
    void SetBackgroundColor(const QColor& color);
    void SetSmallGridColor(const QColor& color);
    void SetBigGridColor(const QColor& color);
    QColor BackgroundColor() const { return mBackgroundColor; }
    QColor SmallGridColor() const { return mSmallGridColor; }
    QColor BigGridColor() const { return mBigGridColor; }

    // ---- redraw hooks (the canvas does not exist yet)
    void RefreshRectForBP(ANBezierPath* path);
    void AdjustWidthAndOrigin() override;
    void UpdateSpotPositionsOfCurve(int channel);
    void UpdateAllSpotPositions() override;
    void RebuildSpotsFromCurve(int channel);
    void UpdateHandlesOfSpot(int key, int ofCurve) override;

private:
    // The shown sprite's curve of a channel, or null.
    ANBezierPath* curveOf(int channel) const;

    ANDocumentHost* m_mMainObj = nullptr;
    GVSprite* m_mSprite = nullptr;
    std::vector<int> m_mSelectedBezierPaths;
    std::vector<Spot> m_mSelectedSpots;
    QString mWindowTitle;
    QByteArray m_gBezierAnySpriteColors;
    QByteArray m_gBezierSpriteLightColors;
    float mLeftSplitViewWidth = 0.0f;
    QColor mBackgroundColor;
    QColor mSmallGridColor;
    QColor mBigGridColor;
};
