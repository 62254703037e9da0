// The inspector's alignment tab, the size locks and show-point buttons of
// the geometry tab, the path and scrolling-text choosers of the object
// tab, and the rendering switches of the surfaces tab.
#pragma once

#include "Classes/Inspector/GVInspectorPage.h"
#include "Classes/Objects/GVCastParameterCodes.h"

#include "Platform/Value.h"

#include <array>
#include <map>
#include <utility>
#include <vector>

class GVGLObject;
class GVSprite;
class QAbstractButton;
class QComboBox;
class QLabel;

class GVInspectorGeometryPage : public GVInspectorPage {
public:
    using GVInspectorPage::GVInspectorPage;

    // Depth, smooth surface, internal faces, receive lights, wire frame and
    // invert normals by their codes 1303-1308, the mirror and draw-as-last
    // by the tags below.
    static constexpr int kMirrorSwitch = 1309;
    static constexpr int kDrawAsLastSwitch = 1310;

    QWidget* BuildAlignmentPage();
    QWidget* BuildTextPage();
    QWidget* BuildRenderingSwitches(QWidget* parent);
    void BuildPathChooserControls(QWidget* page, QGridLayout* grid, int& row);
    // Lock buttons (size axes, camera size, path handles) and show-point
    // buttons (centres, anchors) beside the rows given as (tag, row).
    void BuildLockButtons(QWidget* page, QGridLayout* grid, const std::vector<std::pair<int, int>>& rows);
    QAbstractButton* AddLockButton(QWidget* page, int tag);
    // The current sprite's lock: shown here, switched as the timeline's
    // lock command does.
    QAbstractButton* BuildLockSpriteCheck(QWidget* page);
    // The refresh of the kind-dependent controls.
    void EnableGeometryOutlets(GVSprite* s, GVGLObject* cast);

    // Alignment tags: 4 x axis + mode (0 low, 1 centre, 2 high, 3
    // distribute, positions only).
    void ChooseAlignPositions(int tag);
    void ChooseAlignAnchors(int tag);
    void ChooseClose3DPath(bool close);
    // 0 none, 1 strip, 2 pipe.
    void ChoosePathProfile(int kind);
    void ChooseScrollingTextDirectionPopUp(int direction);
    void ChooseRenderingSwitch(int tag, bool on);

    // ---- lock and show-point buttons; no undo.
    // Tags 6, 7, 8 (size axes), 7004 (camera width and height), 8003 (the
    // opposite handles of a path node) invert their preference.
    void ChooseLockSize(int tag);
    void SetLockSizeIcons(const platform::Dict& prefs);
    // Tags 9 (centres), 12 (anchors), 69 (path link points) invert what the
    // stage shows; -1 only shows the preferences' state.
    void ChooseToggleShowPoints(int tag);
    bool showAnchorPoint() const { return mShowAnchorPoint; }
    bool showCenterPoint() const { return mShowCenterPoint; }

    QAbstractButton* AlignButton(bool positions, int tag) const;
    QAbstractButton* RenderingSwitch(int tag) const;
    QAbstractButton* LockButton(int tag) const;
    QAbstractButton* ShowPointsButton(int tag) const;
    // The captions of the size rows (axis 0-2): "Scale (%)" for a folder,
    // whose size scales its members, "Size" otherwise.
    QLabel* SizeLabel(int axis) const;
    ANSlider* slicesSlider() const { return mSlicesSlider; }
    ANSlider* radiusSlider() const { return mRadiusSlider; }
    QAbstractButton* pathCloseCheckBox() const { return mPathCloseCheckBox; }
    QComboBox* pathProfilePopUp() const { return mPathProfilePopUp; }
    QComboBox* scrollingDirectionPopUp() const { return mScrollingDirectionPopUp; }
    ANSlider* scrollingSpeedSlider() const { return mScrollingSpeedSlider; }
    QWidget* alignPositionsBtn() const { return mAlignPositionsBtn; }

    // ---- the outlets by name
    QWidget* alignAnchorsBtn() const { return mAlignAnchorsBtn; }
    ANSlider* scrollingInitialPositionSlider() const { return mScrollingInitialPositionSlider; }
    QAbstractButton* depthCheckBox() const { return RenderingSwitch(castparam::kDepth); }
    QAbstractButton* smoothSurfaceOn() const { return RenderingSwitch(castparam::kSmoothSurface); }
    QAbstractButton* showInternalFacesOn() const { return RenderingSwitch(castparam::kShowInternalFaces); }
    QAbstractButton* receiveLightsOn() const { return RenderingSwitch(castparam::kReceiveLights); }
    QAbstractButton* wireFrameOn() const { return RenderingSwitch(castparam::kWireFrame); }
    QAbstractButton* invertNormalsOn() const { return RenderingSwitch(castparam::kInvertNormals); }
    QAbstractButton* mirrorOn() const { return RenderingSwitch(kMirrorSwitch); }
    QAbstractButton* drawAsLastOn() const { return RenderingSwitch(kDrawAsLastSwitch); }
    QAbstractButton* sizeLockX() const { return LockButton(6); }
    QAbstractButton* sizeLockY() const { return LockButton(7); }
    QAbstractButton* sizeLockZ() const { return LockButton(8); }
    QAbstractButton* sizeLockCamera() const { return LockButton(castparam::kCameraWidth); }
    QAbstractButton* pathLockControls() const { return LockButton(castparam::kPathOutX); }
    QAbstractButton* showCenterOn() const { return ShowPointsButton(9); }
    QAbstractButton* showAnchorOn() const { return ShowPointsButton(12); }
    QAbstractButton* showPathLinkOn() const { return ShowPointsButton(69); }
    // The caption of the size rows (the first axis's).
    QLabel* sizeLabel() const { return SizeLabel(0); }
    QAbstractButton* lockSpriteCheck() const { return mLockSpriteCheck; }

private:
    QAbstractButton* AddShowPointsButton(QWidget* page, int tag);
    std::vector<GVSprite*> AlignList() const;

    std::array<QAbstractButton*, 12> mAlignPositionButtons{};
    std::array<QAbstractButton*, 12> mAlignAnchorButtons{};
    QWidget* mAlignPositionsBtn = nullptr;
    QWidget* mAlignAnchorsBtn = nullptr;
    QAbstractButton* mPathCloseCheckBox = nullptr;
    QAbstractButton* mLockSpriteCheck = nullptr;
    QComboBox* mPathProfilePopUp = nullptr;
    QComboBox* mScrollingDirectionPopUp = nullptr;
    ANSlider* mScrollingSpeedSlider = nullptr;
    ANSlider* mScrollingInitialPositionSlider = nullptr;
    std::map<int, QAbstractButton*> mRenderingSwitches;
    ANSlider* mSlicesSlider = nullptr;
    ANSlider* mRadiusSlider = nullptr;
    std::map<int, QAbstractButton*> mLockButtons;
    std::map<int, QAbstractButton*> mShowPointButtons;
    bool mShowAnchorPoint = false;
    bool mShowCenterPoint = false;
};
