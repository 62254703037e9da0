// The light object: an animated GL light on the timeline. While its
// sprite plays it drives one GL light unit with its kind (sun, bulb or
// spot), source and target, spot angle and focus, three colours and three
// attenuation factors. Source and target may follow other sprites.
//
// GL light units come from the document's allocator (GVLightUnits): the
// fixed lights keep their rows' units, a light object takes the lowest
// free unit above them and gives it back when it goes; with none free it
// lights nothing.
//
// While its sprite is selected the source and target show as icons on the
// stage; GVHandleDragGesture drags them.
//
// A link made or dropped shows in the inspector's link field at once (not
// in the player).
#pragma once

#include "Classes/Objects/ANHandleLinks.h"
#include "Classes/Objects/KeyedCast.h"
#include "Classes/Stage/LightRecord.h"

#include <array>

class GVGLTexImage;
class GVGLView;
class GVStaticLights;
class QPointF;
class QRectF;

// The light object's GL form: the fixed lights' record plus its own.
struct GVLightObjectRecord : LightRecord {
    float size = 0;
    uint8_t onStage = 0;
    unsigned lightNum = 0; // GL_LIGHT0 + n; 0 while it holds no unit
};

class GVGLLight : public KeyedCast<GVGLLight>, public ANHandleLinks {
public:
    GVGLLight() = default;
    ~GVGLLight() override;

    static int GetCastKind() { return 21; }
    static void GetCastParameterFlags(GVParameterFlags& flags);
    static void RegisterCastClass();
    // Its own stored keys (the base keys are the object's).
    static const CastKeyTable<GVGLLight>& KeyTable();

    bool initWithSprite(GVSprite* sprite, platform::Dict& castDict) override;

    bool AcceptsValuesOnPos(int code) const override;
    float GetFixedParameter(int code) const override;
    void SetFixedParameter(int code, float to) override;
    void LinkMeToSprites() override;
    void RemoveAllLinksToMe(GVSprite* sprite) override;
    int GetSlices() const override { return -1; }
    void SetCastMediaTime(int) override {}
    void StartMedia() override;
    void StopMedia() override;
    void CalculatePositionAtSpriteTime(int time) override;
    bool DrawCastAtSpriteTime(int time) override;
    void DrawFlare() override {}
    // The world matrix of the frame the light is played in, and the source
    // placed by it as the point its followers take.
    void CalculateABSMatrix() override;

    // A visible cone or flare of the source is not drawn.
    void CreateConeList() {}
    void CalculateBasicMatrix();
    void DrawPathsAtSpriteTime(int time);
    bool mCastMediaIsAnimating() const { return GVGLObject::mCastMediaIsAnimating; }

    // Stage icons of source and target (not in the player): the icon of
    // the light's kind at the source and, unless it is a bulb, the target
    // icon, both where the light's last draw projected them.
    void DrawIcons(GVGLView* view);
    // Whether a point of the view (widget coordinates) lies on the source
    // or target icon; the view is redrawn first so the icons are current.
    bool ClickedOnEyeIcon(const QPointF& widgetPoint, GVGLView* view);
    bool ClickedOnTargetIcon(const QPointF& widgetPoint, GVGLView* view);
    // Hands the view the drag of the source (or target) icon when the press
    // (widget coordinates) lies on it; the view runs it to the release.
    // False, and nothing started, when the press is elsewhere.
    bool CheckDragEyeIcon(const QPointF& widgetPoint, GVGLView* view);
    bool CheckDragTargetIcon(const QPointF& widgetPoint, GVGLView* view);
    // The icon of a handle (0 source, 1 target) in GL window pixels, as
    // drawn last; empty when it was not drawn.
    QRectF HandleIconRect(int handle) const;
    bool mIconsDrawn() const { return m_mIconsDrawn; }

    void LinkSourceToSprite(GVSprite* sprite);
    void LinkTargetToSprite(GVSprite* sprite);
    // The eye handle is the source.
    void LinkHandleToSprite(Handle handle, GVSprite* sprite) override;
    GVSprite* mSourceSprite() const override { return m_mSourceSprite; }
    GVSprite* mTargetSprite() const override { return m_mTargetSprite; }
    QString GetSourceLinkedSpriteName() const;
    QString GetTargetLinkedSpriteName() const;

    const GVLightObjectRecord& gLight() const { return m_gLight; }
    const std::array<float, 4>& sourcePos() const { return m_sourcePos; }
    const std::array<float, 3>& targetPos() const { return m_targetPos; }
    // The GL unit (0-based) the light drove at its last draw, -1 for none.
    int LightUnit() const;

private:
    void SetKind(int kind);
    void ApplyLinkKey(const platform::Value& value, bool source);
    // Takes (or keeps) a unit of the allocator; lightNum 0 when none.
    void AcquireUnit();
    void DisableInEveryView();
    const GVGLTexImage* HandleIcon(int handle) const;

    GVLightObjectRecord m_gLight;
    std::array<float, 4> m_sourcePos{0, 0, 0, 1};
    std::array<float, 3> m_targetPos{};
    GVSprite* m_mSourceSprite = nullptr;
    GVSprite* m_mTargetSprite = nullptr;
    platform::Value mEyeSpriteHierarchicalIndex;
    platform::Value mTargetSpriteHierarchicalIndex;
    float linkPoint[3] = {0, 0, 0};
    double mSourceScreenCoords[3] = {0, 0, 0};
    double mTargetScreenCoords[3] = {0, 0, 0};
    GVStaticLights* staticLightsObj = nullptr;
    bool mCountedInDocument = false;
    bool m_mIconsDrawn = false;
    bool mProjectedForIcons = false;
};
