// The camera object: a sprite that, while the stage shows the sprites'
// view (view 8), takes over viewport, projection and view transform for
// the sprites played after it in the same folder, and optionally frames
// its viewport with a border. It draws no geometry of its own.
//
// Eye and target are animated parameters (17-19, 20-22), lens 23, fade 24
// and roll 68; both ends may follow other sprites. The viewport is kept as
// fractions of the document stage so that it follows stage resizes.
//
// The eye and target show as icons on the stage while the camera's sprite
// is selected (outside view 8); GVHandleDragGesture drags them.
//
// A link made or dropped shows in the inspector's link field at once, and
// a stage resize shows the current camera's new viewport (not in the
// player).
#pragma once

#include "Classes/Objects/ANHandleLinks.h"
#include "Classes/Objects/KeyedCast.h"
#include "Classes/Stage/GVCamera.h"
#include "Platform/NotificationCenter.h"

#include <QColor>

#include <array>
#include <memory>

class ANStageView;
class GVGLView;

class GVGLCamera : public KeyedCast<GVGLCamera>, public ANHandleLinks {
public:
    GVGLCamera() = default;
    ~GVGLCamera() override;

    static int GetCastKind() { return 18; }
    static void GetCastParameterFlags(GVParameterFlags& flags);
    static void RegisterCastClass();
    // Its own stored keys (the base keys are the object's).
    static const CastKeyTable<GVGLCamera>& KeyTable();

    bool initWithSprite(GVSprite* sprite, platform::Dict& castDict) override;

    bool AcceptsValuesOnPos(int code) const override;
    float GetFixedParameter(int code) const override;
    void SetFixedParameter(int code, float to) override;
    void LinkMeToSprites() override;
    void RemoveAllLinksToMe(GVSprite* sprite) override;
    void SetDepth(bool on) override { mCamera.de = on ? 1 : 0; }
    bool GetDepth() const override { return mCamera.de != 0; }
    int GetSlices() const override { return -1; }
    void CalculatePositionAtSpriteTime(int time) override;
    bool DrawCastAtSpriteTime(int time) override;
    void CalculateABSMatrix() override;
    const double* GetRotationMatrix() const override;

    void SetOrtho(bool on) { mCamera.ho = on ? 1 : 0; }
    bool GetOrtho() const { return mCamera.ho != 0; }
    void SetClearDepthBuffer(bool on) { mCamera.cd = on ? 1 : 0; }
    bool GetClearDepthBuffer() const { return mCamera.cd != 0; }
    void SetBorderColor(const QColor& color);
    QColor GetBorderColor() const;

    float CameraGetDistance() const { return mCamera.ho ? mCamera.zo : mCamera.di; }
    float CameraGetCalculatedDistance();
    // Brings the record up to the parameters at the play head; false when the
    // play head lies outside the sprite.
    bool CameraUpdateValues() override;
    void CameraSetDistance(float d);
    void CameraRotateEyeX(float dx, float dy);
    void CameraRotateTargetX(float dx, float dy);
    void CameraRotateEyeZ(float degrees);
    void CameraTranslateX(float dx, float dy, float dz, double viewHeight);
    void CameraAddDistance(float d, bool moveTarget);

    // The viewport in pixels of a drawing viewport of w x h.
    void GetViewPort(int viewWidth, int viewHeight, int* ox, int* oy, int* wi, int* he) const;
    // ox, oy, wi, he in stage pixels.
    void GetViewPort(int out[4]) const;
    bool IsMouseWithinViewPort(const QPointF& point) const;
    void DrawBorder();
    void ResizeCameraWithStageSize(const QSizeF& size);

    // Stage icons of eye and target (not in the player, not in view 8):
    // projects both with the scene's matrices (kept for the drags), draws
    // the orange line between them and the two icons.
    void DrawIcons(GVGLView* view);
    // Whether a point of the view (widget coordinates) lies on the eye or
    // target icon; the view is redrawn first so the icons are current.
    bool ClickedOnEyeIcon(const QPointF& widgetPoint, GVGLView* view);
    bool ClickedOnTargetIcon(const QPointF& widgetPoint, GVGLView* view);
    // Hands the view the drag of the eye (or target) icon when the press
    // (widget coordinates) lies on it; the view runs it to the release.
    // False, and nothing started, when the press is elsewhere.
    bool CheckDragEyeIcon(const QPointF& widgetPoint, GVGLView* view);
    bool CheckDragTargetIcon(const QPointF& widgetPoint, GVGLView* view);
    // The icon of a handle (0 eye, 1 target) in GL window pixels, as drawn
    // last; empty before the first drawing.
    QRectF HandleIconRect(int handle) const;
    bool mIconsDrawn() const { return m_mIconsDrawn; }

    // Links of eye and target.
    void LinkEyeToSprite(GVSprite* sprite);
    void LinkTargetToSprite(GVSprite* sprite);
    void LinkHandleToSprite(Handle handle, GVSprite* sprite) override;
    GVSprite* mEyeSprite() const override { return m_mEyeSprite; }
    GVSprite* mTargetSprite() const override { return m_mTargetSprite; }
    QString GetEyeLinkedSpriteName() const;
    QString GetTargetLinkedSpriteName() const;

    const GVCamera& mCamera_() const { return mCamera; }
    GVCamera& cameraRecord() { return mCamera; }
    const std::array<float, 3>& mEye() const { return m_mEye; }
    const std::array<float, 3>& mTarget() const { return m_mTarget; }
    int mCameraObjectID() const { return m_mCameraObjectID; }
    float mBorder() const { return m_mBorder; }
    bool mEndEditing() const { return m_mEndEditing; }
    void setMEndEditing(bool on) { m_mEndEditing = on; }
    // Viewport fractions of the stage: origin x, origin y, width, height.
    std::array<float, 4> ViewportFractions() const { return {pox, poy, pwi, phe}; }

private:
    QSizeF stageSize() const;
    // Copies the record's eye (or target) into the sprite as keyframe
    // values, guarded so that the write does not come back here.
    void WriteEye();
    void WriteTarget();
    // Three consecutive parameters of the sprite, from firstParameter on.
    void WritePoint(int firstParameter, float x, float y, float z);
    // The eye about the target (eye) or the target about the eye, by
    // horizontal and vertical degrees.
    void RotateAround(bool eye, float dx, float dy);
    void UpFromTurnOver();
    bool FillValuesAtPlayHead();
    void ApplyLinkKey(const QString& key, const platform::Value& value, bool eye);

    GVCamera mCamera;
    std::array<float, 3> m_mEye{};
    std::array<float, 3> m_mTarget{};
    GVSprite* m_mEyeSprite = nullptr;
    GVSprite* m_mTargetSprite = nullptr;
    platform::Value mEyeSpriteHierarchicalIndex;
    platform::Value mTargetSpriteHierarchicalIndex;
    float pox = 0, poy = 0, pwi = 1, phe = 1;
    float nOriginX = 0, nOriginY = 0;
    int nWidth = 0, nHeight = 0;
    float m_mBorder = 0;
    std::array<float, 4> mBorderColor{1, 1, 1, 1};
    bool m_mEndEditing = false;
    int m_mCameraObjectID = 0;
    double mEyeScreenCoords[3] = {0, 0, 0};
    double mTarScreenCoords[3] = {0, 0, 0};
    Matrix4 mCameraRotationMatrix{};
    std::unique_ptr<platform::ScopedObserver> mResizeObserver;
    bool m_mIconsDrawn = false;
};
