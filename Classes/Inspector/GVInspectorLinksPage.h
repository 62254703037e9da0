// The inspector's link choosers and the panes around them: the camera and
// light panes of the geometry tab (their fixed values, switches, colour
// wells and links), the counter pane of the object tab and the position
// link shared by every kind. Every chooser brackets its change with the
// undo registrar and records no step when nothing changed.
#pragma once

#include "Classes/Inspector/GVInspectorPage.h"
#include "Classes/Objects/GVCastParameterCodes.h"

#include <QColor>
#include <QRectF>

#include <array>
#include <map>
#include <memory>

class ANColorPanel;
class ANColorWell;
class ANLightColorWell;
class GVCameraLinkField;
class GVCounterLinkField;
class GVLightLinkField;
class GVGLObject;
class GVTreeNode;
class QAbstractButton;
class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QVBoxLayout;

class GVInspectorLinksPage : public GVInspectorPage {
public:
    using GVInspectorPage::GVInspectorPage;

    // The camera (channels 17-24 and 68, the fixed values) and light
    // (channels 25-33, the colour wells) panes.
    QWidget* BuildCameraPane(ANColorPanel* colorPanel);
    QWidget* BuildLightPane(ANColorPanel* colorPanel);
    QWidget* BuildCounterPage();
    void BuildPositionLinkControls(QWidget* page, QVBoxLayout* layout);
    // The refresh: link displays, camera pane, light kind, position link
    // and counter pane.
    void EnableChooserOutlets(GVSprite* s, GVGLObject* cast);

    // ---- sprite menus and link choosers
    void PutSpriteHierarchyFromItem(GVTreeNode* item, QMenu* menu, int linkTag, bool filterAncestors);
    // The "ContextSprites" menu of a link button, or null when the guard
    // of that link fails.
    std::unique_ptr<QMenu> SpriteLinkMenu(int linkTag);
    void ChooseLinkSpriteCamera(QAbstractButton* sender);
    void ChooseLinkSpriteLight(QAbstractButton* sender);
    void ChooseLinkSpritePositions(QAbstractButton* sender);
    void ChooseLinkSpriteCounter(QAbstractButton* sender);
    void SetLinkCameraEyeToSpriteFromPopUp(GVSprite* target);
    void SetLinkCameraTargetToSpriteFromPopUp(GVSprite* target);
    void SetLinkLightSourceToSpriteFromPopUp(GVSprite* target);
    void SetLinkLightTargetToSpriteFromPopUp(GVSprite* target);
    void SetLinkPositionsToSpriteFromPopUp(GVSprite* target);
    void SetLinkCounterToSpriteFromPopUp(GVSprite* target);
    void ChooseUnlinkSpriteCamera(int tag);
    void ChooseUnlinkSpriteLight(int tag);
    void ChooseUnlinkSpritePositions();
    void ChooseUnlinkSpriteCounter();

    // ---- camera, counter and position choosers
    void ChooseCameraBorderColor(const QColor& color);
    void ChooseCameraOrtho(bool on);
    void ChooseCameraDepth(bool on);
    void ChooseCameraClearDepthBuffer(bool on);
    void ChooseLookAhead(int side);
    void ChooseLinkedSpriteLoopMode(int mode);
    void Choose2DCounterParameterPopUp(int source);

    // ---- light choosers
    // A light colour well's colour goes to its four channels (x 100) of
    // every selected light. A drag in the colour dialog is one step: the
    // snapshot is taken at its first change, the step registered when the
    // button comes up.
    void ChooseSpriteLightColor(ANLightColorWell* well);
    // The new kind, then the spot angle that follows it: two steps.
    void ChooseSpriteLightKind(int kind);
    // The on-stage box changes nothing (the flag shows nothing on the
    // stage): it keeps showing the light's flag.
    void ChooseLightOnStage();

    // ---- displays; codes outside their ranges do nothing
    void SetCameraSpriteLinkOutlets(GVSprite* sprite, int field);
    void SetLightSpriteLinkOutlets(GVSprite* sprite, int field);
    void SetCounterParameterSpriteLinkOutlets(GVSprite* sprite);
    void SetPositionsSpriteLinkOutlets(GVSprite* sprite);
    void SetCameraDistanceField(float value);
    void SetCameraViewport(const QRectF& viewport);
    // The viewport fields show a current camera's values (7002-7005).
    void SetOutletCameraViewPointCurrentValue();

    // The chooser controls, by link tag (7011, 7012, 5002, 5003, 1120, 64).
    QAbstractButton* LinkButton(int linkTag) const;
    QAbstractButton* UnlinkButton(int linkTag) const;
    QLineEdit* LinkedSpriteName(int linkTag) const;
    QAbstractButton* cameraOrtho() const { return mCameraOrtho; }
    QAbstractButton* cameraDepth() const { return mCameraDepth; }
    QAbstractButton* cameraClearDepthBuffer() const { return mCameraClearDepthBuffer; }
    QLabel* cameraDistanceZoomLabel() const { return mCameraDistanceZoomLabel; }
    // 7001 distance, 7002-7005 viewport, 7006 border; null otherwise.
    ANSlider* CameraFixedSlider(int code) const;
    QComboBox* counter2DParameterPopUp() const { return mCounterParameterPopUp; }
    QComboBox* oLookAhead() const { return mLookAheadPopUp; }
    QComboBox* oLinkedSpriteLoopModePopUp() const { return mLoopModePopUp; }
    QLineEdit* positionsLinkedSpriteName() const { return mPositionsLinkedSpriteName; }
    // The link fields that take a row dragged from the outline: the
    // camera's eye and target, the light's source and target, the
    // counter's counted sprite.
    GVCameraLinkField* cameraEyeLinkedSpriteName() const;
    GVCameraLinkField* cameraTargetLinkedSpriteName() const;
    GVLightLinkField* lightSourceLinkedSpriteName() const;
    GVLightLinkField* lightTargetLinkedSpriteName() const;
    GVCounterLinkField* counter2DParameterLinkedSpriteName() const;
    QAbstractButton* positionsUnlinkSpriteBtn() const;
    QComboBox* lightSpriteKindPopUp() const { return mLightKindPopUp; }
    ANLightColorWell* LightWell(int index) const
    {
        return index >= 0 && index < 3 ? mLightWells[size_t(index)] : nullptr;
    }

    // ---- the outlets by name
    ANColorWell* cameraBorderColor() const { return mCameraBorderColor; }
    ANSlider* cameraDistance() const { return mCameraFixedSliders[0]; }
    ANSlider* cameraOriginX() const { return mCameraFixedSliders[1]; }
    ANSlider* cameraOriginY() const { return mCameraFixedSliders[2]; }
    ANSlider* cameraWidth() const { return mCameraFixedSliders[3]; }
    ANSlider* cameraHeight() const { return mCameraFixedSliders[4]; }
    ANSlider* cameraBorder() const { return mCameraFixedSliders[5]; }
    QAbstractButton* cameraEyeLinkSpriteBtn() const { return LinkButton(castparam::kCameraEyeLink); }
    QAbstractButton* cameraEyeUnlinkSpriteBtn() const { return UnlinkButton(castparam::kCameraEyeLink); }
    QAbstractButton* cameraTargetLinkSpriteBtn() const { return LinkButton(castparam::kCameraTargetLink); }
    QAbstractButton* cameraTargetUnlinkSpriteBtn() const { return UnlinkButton(castparam::kCameraTargetLink); }
    ANLightColorWell* lightSpriteAmbient() const { return mLightWells[0]; }
    ANLightColorWell* lightSpriteDiffuse() const { return mLightWells[1]; }
    ANLightColorWell* lightSpriteSpecular() const { return mLightWells[2]; }
    QAbstractButton* lightOnStageOn() const { return mLightOnStageOn; }
    ANSlider* lightSizeSlider() const { return mLightFixedSliders[0]; }
    ANSlider* lightDecayConstantSlider() const { return mLightFixedSliders[1]; }
    ANSlider* lightDecayLinearSlider() const { return mLightFixedSliders[2]; }
    ANSlider* lightDecayQuadraticSlider() const { return mLightFixedSliders[3]; }
    QAbstractButton* lightSourceLinkSpriteBtn() const { return LinkButton(castparam::kLightSourceLink); }
    QAbstractButton* lightSourceUnlinkSpriteBtn() const { return UnlinkButton(castparam::kLightSourceLink); }
    QAbstractButton* lightTargetLinkSpriteBtn() const { return LinkButton(castparam::kLightTargetLink); }
    QAbstractButton* lightTargetUnlinkBtn() const { return UnlinkButton(castparam::kLightTargetLink); }
    QAbstractButton* positionsLinkSpriteBtn() const { return LinkButton(castparam::kLinkedPosSprite); }
    // The counter's link is tagged with its own channel, 64.
    QAbstractButton* counter2DParameterLinkBtn() const { return LinkButton(64); }
    QAbstractButton* counter2DParameterUnlinkBtn() const { return UnlinkButton(64); }
    ANSlider* counter2DScaleSlider() const { return mCounterScaleSlider; }
    ANSlider* counter2DOffsetSlider() const { return mCounterOffsetSlider; }

protected:
    // Presses in the colour dialog end its gestures.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildCameraChooserControls(QWidget* page, QGridLayout* grid, int& row, QLabel* distanceLabel,
                                    ANColorPanel* colorPanel);
    void BuildLightChooserControls(QWidget* page, QGridLayout* grid, int& row);
    void LinkHandleFromPopUp(int linkTag, GVSprite* target);
    void FinishLightColorGesture();
    struct LinkOutlets {
        QAbstractButton* link = nullptr;
        QLineEdit* name = nullptr;
        QAbstractButton* unlink = nullptr;
    };
    LinkOutlets* LinkOutletsFor(int linkTag);
    const LinkOutlets* LinkOutletsFor(int linkTag) const;

    std::map<int, LinkOutlets> mLinkOutlets;
    ANColorPanel* mColorPanel = nullptr;
    ANColorWell* mCameraBorderColor = nullptr;
    QAbstractButton* mCameraOrtho = nullptr;
    QAbstractButton* mCameraDepth = nullptr;
    QAbstractButton* mCameraClearDepthBuffer = nullptr;
    QLabel* mCameraDistanceZoomLabel = nullptr;
    // The camera's fixed values 7001-7006: distance, viewport, border.
    std::array<ANSlider*, 6> mCameraFixedSliders{};
    QComboBox* mCounterParameterPopUp = nullptr;
    QComboBox* mLookAheadPopUp = nullptr;
    QComboBox* mLoopModePopUp = nullptr;
    QLineEdit* mPositionsLinkedSpriteName = nullptr;
    QToolButton* mPositionsUnlinkSpriteBtn = nullptr;
    std::array<ANLightColorWell*, 3> mLightWells{};
    QComboBox* mLightKindPopUp = nullptr;
    // 1900 size, 1608, 1613, 1614 the constant, linear and quadratic decay.
    std::array<ANSlider*, 4> mLightFixedSliders{};
    QAbstractButton* mLightOnStageOn = nullptr;
    ANSlider* mCounterScaleSlider = nullptr;
    ANSlider* mCounterOffsetSlider = nullptr;
    // The colour dialog's gesture: open from its first change until the
    // mouse comes up in the dialog.
    bool mLightColorGestureOpen = false;
    bool mLightColorMouseDown = false;
    bool mWatchingColorDialog = false;
    int mLightColorTag = 0;
    int mLightColorCount = 0;
};
