// What the document model tells the inspector palette: the stage and
// background fields it shows, the current sprite's fields, and its window
// around a document change. The inspector (GVInspector) implements it;
// later parts of the program add the calls they need.
#pragma once

#include <QImage>
#include <Qt>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <unordered_set>
#include <vector>

class ANBackground;
class GVSprite;
class QObject;

class ANInspectorSink {
public:
    virtual ~ANInspectorSink() = default;

    // ---- stage fields
    virtual void SetShowTVSafeArea(bool show) = 0;
    virtual void SetStageTVAreaFields(const QSizeF& size) = 0;
    // The background's map picture; empty clears the field.
    virtual void SetBackgroundImageField(const QString& path) = 0;
    virtual void SetStageBackgroundOutlets(ANBackground* background) = 0;
    // The antialias switch (which sets gAntialiasOn as well) and whether
    // the switch and its sample-count menu can be used: a stage view tells
    // what its renderer gave it.
    virtual void SetAntialiasCheck(bool on) { (void)on; }
    virtual void EnableAntialiasCheckAndPopUp(bool enabled) { (void)enabled; }

    // ---- the current sprite's fields
    virtual void EnableOutlets() = 0;
    virtual void UpdateSpriteNameAfterRenameSprite() = 0;
    virtual void SetTimingField(int code, float to) = 0;
    virtual void ActiveParameterOutlets_UpdateToCurrentTime() = 0;
    // Every active parameter control shows the current sprite's value at
    // the play head again (after the stage moved a camera object).
    virtual void ActiveParameterOutlets_UpdateValues() {}
    // The control of one parameter shows the current sprite's value again
    // (after a stage drag changed it).
    virtual void SetCurrentValueToParameterOutletWithTag(int tag) { (void)tag; }
    // The key-frame command of a parameter's control on the selected
    // sprites: adds a key at the play head, or with Option removes it, with
    // Option and Command removes the channel's keys, with Control, Option
    // and Command every key.
    virtual void AddKeyFrame(int tag, Qt::KeyboardModifiers modifiers)
    {
        (void)tag;
        (void)modifiers;
    }
    // Whether the keyframe indicator of a parameter's control is lit: the
    // current sprite has a keyframe on that channel at the play head.
    virtual bool IsKeyFrameOnNow(int channel) const
    {
        (void)channel;
        return false;
    }
    // The show-point buttons: whether the stage marks the anchor points
    // and the centres of the selected objects.
    virtual bool showAnchorPoint() const { return false; }
    virtual bool showCenterPoint() const { return false; }
    virtual void EnabledScriptOutlets(GVSprite* sprite) = 0;
    // The action fields show an action object's go-to sprite (null: none).
    virtual void SetScriptSpriteToGoSpriteLinkOutlets(GVSprite* sprite) { (void)sprite; }
    virtual void SetPositionsSpriteLinkOutlets(GVSprite* sprite) = 0;
    // The timeline is about to destroy these sprites (null: the whole tree
    // goes): a gesture that changes one of them lets go of it first.
    virtual void SpritesWillGo(const std::unordered_set<const GVSprite*>* sprites) { (void)sprites; }
    // The timeline's calls: the timing fields follow a bar drag, the
    // animation duration field the end time, the timing controls the
    // ruler's units (0 ticks, 1 seconds).
    virtual void UpdateTimingFields() {}
    // ---- the surface list and the face wells (face colour and texture
    // commands). The defaults, for sinks without a list, select no row
    // and show nothing.
    // The rows selected in the surface list, ascending.
    virtual std::vector<int> SelectedSurfaceRows() const { return {}; }
    virtual void ReloadSurfacesList() {}
    // The surface list selects these rows alone (empty: no row), as a drag
    // hovering over a face of the current object shows that face.
    virtual void SelectSurfacesListRows(const std::vector<int>& rows) { (void)rows; }
    virtual void SetCubeImageFieldIndex(int face, const QImage& image) { (void)face; (void)image; }
    virtual void SetCubeMovieFieldIndex(int face, const QImage& image) { (void)face; (void)image; }
    virtual void SetAnimationDurationField(float frames) { (void)frames; }
    virtual void SetMeasurementUnits(int units) { (void)units; }

    // ---- the current path object's node fields (ids 8000-8011) and label
    // ("" when no node is selected). They show nothing until the inspector
    // has path fields.
    virtual void SetEnablePathSlider(int id, bool to)
    {
        (void)id;
        (void)to;
    }
    virtual void SetPointSlider(int id, float to)
    {
        (void)id;
        (void)to;
    }
    virtual void SetSelectedNodeNumber(const QString& label) { (void)label; }

    // ---- the current counter's source link: shows the linked sprite's
    // name (null: the counter's own sprite) and rebuilds the source pop-up
    // from that sprite's active parameters.
    virtual void SetCounterParameterSpriteLinkOutlets(GVSprite* sprite) { (void)sprite; }

    // ---- camera and light objects: the sprite an end follows (null:
    // none) in its link field (camera eye 7011, target 7012; light source
    // 5002, target 5003), and a camera's viewport in its four fields.
    virtual void SetCameraSpriteLinkOutlets(GVSprite* sprite, int field)
    {
        (void)sprite;
        (void)field;
    }
    virtual void SetLightSpriteLinkOutlets(GVSprite* sprite, int field)
    {
        (void)sprite;
        (void)field;
    }
    virtual void SetCameraViewport(const QRectF& viewport) { (void)viewport; }

    // ---- window
    virtual bool isWindowVisible() const = 0;
    virtual void OpenInspectorWindow(QObject* sender) = 0;
    virtual void CloseInspectorWindow() = 0;
};
