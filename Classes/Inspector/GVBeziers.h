// The curve editor controller: shows the keyframe curves of the current
// sprite in its window (curve list, canvas, zoom), keeps the registry of
// key points per shown curve and which curves and key points are selected,
// the curve colours and visibility, and copies and pastes curves.
//
// The shown sprite is dropped when it is released, when a document is
// loaded or closed and when the window closes, so nothing here outlives it.
#pragma once

#include "Classes/Document/ANCurveEditorSink.h"
#include "Classes/Timeline/ANBeziersTimelineSink.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Value.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QString>

#include <QPointer>
#include <QSplitter>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class ANBezierPath;
class ANColorPanel;
class ANDocumentHost;
class ANSpriteAnimation;
class GVBezierView;
class GVBeziersRulerView;
class GVSprite;
class GVSpot;
class QLabel;
class RulerMarker;
class QScrollArea;
class QSlider;
class QWidget;

class QAbstractScrollArea;
class QMenu;

// The curve editor's window: light grey behind its panes.
class GVBeziersWindow : public QWidget {
    Q_OBJECT
public:
    explicit GVBeziersWindow(QWidget* parent = nullptr);
};

// The split view of the curve list (left) and the canvas (right): a thin
// dark grey divider between them.
class ANBeziersSplitView : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kDividerThickness = 2;
    explicit ANBeziersSplitView(QWidget* parent = nullptr);

protected:
    QSplitterHandle* createHandle() override;
};

class GVBeziers : public QObject, public ANCurveEditorSink, public ANBeziersTimelineSink {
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
    // Brings the play head into the band when it is out of sight.
    void ScrollView();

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
    void setWindowTitle(const QString& title) override;
    bool isWindowVisible() const override;
    // Does nothing while an export runs.
    void OpenBezierWindow(QObject* sender = nullptr) override;
    void CloseBeziersWindow() override;
    // The window, its canvas and zoom controls (null until first opened).
    GVBeziersWindow* beziersWindow() const { return mWindow; }
    GVBezierView* oBeziersView() const { return mView; }
    GVBezierView* beziersView() const { return mView; }
    // The canvas scrolls itself: it is its own scroll view.
    QAbstractScrollArea* beziersScrollView() const;
    QSlider* beziersZoomViewSlider() const { return mZoomSlider; }
    QLabel* beziersZoomViewField() const { return mZoomField; }
    ANBeziersSplitView* beziersSplitView() const { return mSplitter; }
    // The scroll view of the curve list.
    QScrollArea* drawerScrollView() const { return mListScroll; }
    // The key points' menu: its items set the handles of the selected key
    // points (ChangeSpotHandles with tags 0-3). Made with the window.
    QMenu* spotPopUpMenu() const { return mSpotPopUpMenu; }
    // Opens the key points' menu where the canvas was clicked.
    void PopUpContextualSpotMenu(int unused = 0);
    GVBeziersRulerView* CurveTimeRuler() const { return mTimeRuler; }
    GVBeziersRulerView* CurveValueRuler() const { return mValueRuler; }
    // The rulers follow the canvas's zoom and scroll position.
    void RefreshRulers();
    QWidget* drawerScrollContentView() const { return mListContent; }
    // Applies the slider's value as the zoom; fromSlider keeps the visible
    // centre in place. Nothing while an export runs.
    void ChooseZoomBeziersView(bool fromSlider);
    // Sets the slider (and so the field) to a zoom and applies it.
    void setSliderZoom(double zoom);
    // The slider runs in hundredths.
    static constexpr int kZoomSliderSteps = 100;
    static constexpr int kZoomSliderMax = 2000;

    // ---- the shown sprite's curves
    // The parameter table of the shown sprite, or null.
    ANSpriteAnimation* EditedSpriteAnimation() const;
    // The shown sprite's curve of a channel, or null.
    ANBezierPath* curveOf(int channel) const;
    // The sprite is going away: nothing may refer to it any more.
    void SpriteWillBeReleased(GVSprite* sprite) override;

    // ---- key-point registry: one record per shown curve, in the order the
    // channels became animated
    struct CurveRecord {
        int mBPIndex = 0;
        std::vector<std::unique_ptr<GVSpot>> mSpots;
    };
    const std::vector<CurveRecord>& CurveSpotList() const { return mCurveSpotList; }
    void MakeSpotsForAllCurves();
    void MakeSpotsForCurve(int channel);
    void CleanSpotsForAllCurves();
    // The key points in selection order.
    const std::vector<GVSpot*>& SelectedKeyPoints() const { return mSelectedKeyPoints; }
    void setSpotSelected(GVSpot* spot, bool on);
    void deselectAllSpots();
    void setSelectedCurves(std::vector<int> channels);
    // Context-menu modes 0-3 for every selected key point.
    void ChangeSpotHandles(int mode);

    // ---- curve visibility and colours
    const std::vector<bool>& curveVisibility() const { return mCurveVisibility; }
    // Shows or hides a channel's curve and rebuilds the key points (which
    // empties both selections); alone: this curve only, or all again when
    // it already was alone.
    void TurnBezierOnOff(int channel, bool on, bool alone);
    void setCurveVisibility(const std::vector<bool>& visible);
    const std::vector<QColor>& gBezierColors() const { return mColors; }
    const std::vector<QColor>& anySpriteColors() const { return mAnySpriteColors; }
    const std::vector<QColor>& spriteLightColors() const { return mLightColors; }
    void SetBezierColor(int channel, const QColor& color);
    static std::vector<QColor> CreateBezierColorsArray();
    static std::vector<QColor> CreateBezierColorsForSpriteLightArray();
    // The channels listed in the curve list, top to bottom.
    std::vector<int> drawerChannels() const;
    // The value field of a channel's row (empty text when none).
    QString drawerFieldText(int channel) const;
    // A control of a channel's row by its name: "Label", "Field",
    // "CheckBox" or "ColorWell"; null for another name or a missing row.
    QWidget* GetDrawerObject(int channel, const QString& objectName) const;
    // Every listed row's controls: by channel number in decimal, the row's
    // "Label", "Field", "CheckBox" and "ColorWell".
    std::map<QString, std::map<QString, QWidget*>> CurveListRows() const;
    // A row's key-frame button: the inspector's key-frame command for the
    // button's channel (its "tag"), by the modifiers held, on the selected
    // sprites.
    void CreatePoint(QObject* sender = nullptr);
    void UpdateDrawerField(int channel, double value);
    void UpdateDrawerLabels();

    // ---- copy and paste (the general clipboard)
    // True when curves were copied; false passes the command on.
    bool copyCurves();
    // Pastes the curves on the clipboard onto the shown sprite, one undo step.
    bool pasteCurves();

    // ---- undo around the shown sprite's edits
    void memorizeShownSprite();
    void registerUndo(const QString& name);
    // After a gesture: score markers, inspector and canvas height follow.
    void afterCurveEdit();

    // ---- settings kept from the preferences
    // Archived colour arrays; empty data restores the defaults.
    void SetBezierColorsForAnySpriteArray(const QByteArray& data);
    void SetBezierColorsForSpriteLighArray(const QByteArray& data);
    const QByteArray& gBezierAnySpriteColors() const { return m_gBezierAnySpriteColors; }
    const QByteArray& gBezierSpriteLightColors() const { return m_gBezierSpriteLightColors; }
    void SetDrawer(float width);
    // The curve list's width: as the user left the divider once the window
    // exists, else as set.
    float GetBeziersLeftSplitViewWidth() const;
    // Canvas colours; invalid colours are ignored.
    void SetBackgroundColor(const QColor& color);
    void SetSmallGridColor(const QColor& color);
    void SetBigGridColor(const QColor& color);
    QColor BackgroundColor() const { return mBackgroundColor; }
    QColor SmallGridColor() const { return mSmallGridColor; }
    QColor BigGridColor() const { return mBigGridColor; }

    // ---- the timeline's side: play head, keyframe markers, width and
    // units of the curve canvas, kept until the canvas exists
    double RulerOriginOffset() const override { return mRulerOriginOffset; }
    void setRulerOriginOffset(double offset) { mRulerOriginOffset = offset; }
    // Locations here are canvas x (the global frame plus the ruler's origin
    // offset); the markers are kept in global frames, so that they stay at
    // their frames when the shown sprite and the offset change.
    void SetCurveTimeMarkerTo(float location) override
    {
        mCurveTimeMarkerGlobal = location - mRulerOriginOffset;
        syncRulerMarkers();
    }
    float curveTimeMarker() const { return static_cast<float>(mCurveTimeMarkerGlobal + mRulerOriginOffset); }
    void HideKeyFramesMarkers() override
    {
        mKeyFrameMarkersGlobal.clear();
        syncRulerMarkers();
    }
    void ShowKeyFramesMarkers(const std::vector<double>& locations, float startSprite) override;
    std::vector<double> keyFrameMarkers() const;
    int IndexOfKeyFrameMarkerLocation(float location) const override;
    void MoveKeyFrameMarker(int index, float toTimePoint) override;
    void SetCurveCanvasWidth(float width) override { mCurveCanvasWidth = width; }
    float curveCanvasWidth() const { return mCurveCanvasWidth; }
    void SetCurveRulerUnits(int units) override;
    int curveRulerUnits() const { return mCurveRulerUnits; }
    std::vector<bool> CurveVisibility() const override { return mCurveVisibility; }
    // The time ruler's play head and key-frame markers (null and empty until
    // the window is made); their ruler locations are global frames.
    RulerMarker* timeMarkerObject() const { return mTimeMarkerObj; }
    const std::vector<RulerMarker*>& keyFrameMarkerObjects() const { return mKeyMarkerObjs; }
    // A marker drag on the time ruler moved a marker to a canvas x; kept so
    // that the next refresh leaves it there.
    void noteTimeMarkerMoved(double canvasX) { mCurveTimeMarkerGlobal = canvasX - mRulerOriginOffset; }
    void noteKeyFrameMarkerMoved(int index, double canvasX);
    // The ruler took a dragged-off marker away.
    void noteKeyFrameMarkerRemoved(RulerMarker* marker);

    // ---- redraw hooks
    void RefreshRectForBP(ANBezierPath* path) override;
    void AdjustWidthAndOrigin() override;
    void UpdateSpotPositionsOfCurve(int channel) override;
    void UpdateAllSpotPositions() override;
    void RebuildSpotsFromCurve(int channel) override;
    void UpdateHandlesOfSpot(int key, int ofCurve) override;

private:
    void makeWindow();
    // The time ruler shows the play head and the key-frame markers.
    void syncRulerMarkers();
    void FillUpDrawer();
    void syncSelectedSpots();
    void clearShownSprite();

    QPointer<GVBeziersWindow> mWindow;
    GVBezierView* mView = nullptr;
    QSlider* mZoomSlider = nullptr;
    QLabel* mZoomField = nullptr;
    ANBeziersSplitView* mSplitter = nullptr;
    QMenu* mSpotPopUpMenu = nullptr;
    GVBeziersRulerView* mTimeRuler = nullptr;
    GVBeziersRulerView* mValueRuler = nullptr;
    QScrollArea* mListScroll = nullptr;
    QWidget* mListContent = nullptr;
    std::unique_ptr<ANColorPanel> mColorPanel;
    std::vector<CurveRecord> mCurveSpotList;
    std::vector<GVSpot*> mSelectedKeyPoints;
    std::vector<bool> mCurveVisibility = std::vector<bool>(76, true);
    std::vector<QColor> mColors;
    std::vector<QColor> mAnySpriteColors;
    std::vector<QColor> mLightColors;
    std::vector<int> mListedChannels;
    std::vector<QString> mFieldTexts = std::vector<QString>(76);
    std::unique_ptr<platform::ScopedObserver> mLoadedObserver;

    ANDocumentHost* m_mMainObj = nullptr;
    GVSprite* m_mSprite = nullptr;
    // The sprite the band was last centred on (compared, never used), and
    // whether it showed curves then.
    const GVSprite* mFramedSprite = nullptr;
    bool mFramedWithCurves = false;
    std::vector<int> m_mSelectedBezierPaths;
    std::vector<Spot> m_mSelectedSpots;
    QString mWindowTitle;
    QByteArray m_gBezierAnySpriteColors;
    QByteArray m_gBezierSpriteLightColors;
    float mLeftSplitViewWidth = 0.0f;
    QColor mBackgroundColor;
    QColor mSmallGridColor;
    QColor mBigGridColor;
    double mRulerOriginOffset = 0.0;
    double mCurveTimeMarkerGlobal = 0.0;
    std::vector<double> mKeyFrameMarkersGlobal;
    RulerMarker* mTimeMarkerObj = nullptr;
    std::vector<RulerMarker*> mKeyMarkerObjs;
    float mCurveCanvasWidth = 0.0f;
    int mCurveRulerUnits = 0;
};
