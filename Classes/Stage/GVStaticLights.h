// The document's fixed lights (GL lights that are not scene objects) and
// the global ambient colour.
//
// The controller keeps the document's list of light dictionaries (what
// documents and preferences store), turns each into a LightRecord and
// applies it to the GL light unit of its row in every stage view's
// context, and re-sends positions each frame under the camera. Rows beyond
// the lights GL offers keep their dictionaries (saved back unchanged) but
// are never applied.
//
// The same controller runs the fixed-lights panel (made on first use): a
// table of the lights and the controls of the selected one, each edit
// written into the light's dictionary and applied at once; while a light
// is selected and on, the stage shows its icons, which drag the light or
// its target. The player has no panel and no icons.
#pragma once

#include "Classes/Document/ANFixedLightsSink.h"
#include "Classes/Stage/LightRecord.h"
#include "Platform/Value.h"

#include <QObject>
#include <QColor>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class ANColorPanel;
class ANColorWell;
class ANDocumentHost;
class ANDragValueSlider;
class ANSliderStaticLights;
class GVGLManager;
class GVGLView;
class GVStaticLightsTableView;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QPushButton;
class QWidget;

class GVStaticLights : public QObject, public ANFixedLightsSink {
    Q_OBJECT
public:
    static constexpr int kMaxLights = 8;

    explicit GVStaticLights(ANDocumentHost* mainObj = nullptr, QObject* parent = nullptr);
    ~GVStaticLights() override;

    // The host's fixed lights when they are this controller's kind, else
    // null.
    static GVStaticLights* of(const ANDocumentHost* host);

    ANDocumentHost* mMainObj() const { return m_mMainObj; }
    GVGLManager* mDocObj() const { return m_mDocObj; }
    // Takes the document controller whose views, counter and preferences
    // the lights use.
    void SetDrawingGLViewPtr(GVGLManager* docObj);

    // ---- the list
    // The live list (saved under "gStaticLights").
    platform::Array GetStaticLights() const override { return mTableLightsArray; }
    int mTotTableLights() const { return m_mTotTableLights; }
    int mMaxOpenGLLights() const { return m_mMaxOpenGLLights; }
    const std::vector<LightRecord>& mGVLights() const { return m_mGVLights; }
    // The selected row of the panel, -1 for none.
    int mSelectedRow() const { return m_mSelectedRow; }
    // Selects one row (also in the table), -1 for none, and refreshes the
    // panel's fields.
    void setMSelectedRow(int row);
    // Null without a valid selection.
    const platform::Dict* GetSelectedLightDict() const;

    // Installs a document's list after upgrading older entries; false when
    // the list was incomplete and the defaults were installed instead.
    bool SetStaticLightsFromDocumentFile(const platform::Array& lights) override;
    // The user's default lights (preferences "staticLightsDict"), else the
    // two built-in bulbs; applied to GL.
    void SetDefaultLights() override;
    void AddDefaultStaticLight1();
    void AddDefaultStaticLight2();
    static platform::Dict DefaultStaticLight1();
    static platform::Dict DefaultStaticLight2();
    static void UpdateRotationToTarget(platform::Dict& light);
    // Lights off, records freed, counter given back, list emptied.
    void ReleaseAllStaticLights() override;

    // ---- GL
    void SetAllTableLightsToOpenGL();
    void SetSelectedTableLightToOpenGL();
    // One dictionary to its record, applied in every view.
    void SetTableLightToOpenGL(int row);
    // One record to light unit GL_LIGHT0 + row of the current context.
    void SetGLLightItemToOpenGL(int row);
    // Positions and spot directions again under the current model-view.
    void DisplayLights();
    void AllocateGVLights();
    void ReleaseGVLights();
    // The selected light's icons on the stage (see above).
    void DrawIcons();
    // The record a dictionary gives (no GL).
    static LightRecord RecordFromDict(const platform::Dict& light);

    // ---- global ambient colour
    QString GetColorGlobalAmbient() const override { return mColorGlobalAmbient; }
    // Every view's context gets it; the last view's context stays current.
    void SetColorGlobalAmbient(const QString& color) override;
    void SetDefaultColorGlobalAmbient() override;
    // The ambient colour in the current context only.
    void ApplyGlobalAmbientInCurrentContext();
    void ResetWhenChangeFullScreenToWindowOrViceversa();

    // ---- the panel (GVStaticLightsPanel.cpp)
    // The panel window, made on first use (null in the player).
    QWidget* panel();
    void OpenPanel();
    // The colour panel the panel's wells share (its dialog is made on
    // first use).
    ANColorPanel* colorPanel() const { return mColorPanel; }
    // Outlets; null until the panel exists.
    GVStaticLightsTableView* theList = nullptr;
    QCheckBox* onCheck = nullptr;
    QComboBox* kindPopUp = nullptr;
    ANSliderStaticLights* posXSlider = nullptr;
    ANSliderStaticLights* posYSlider = nullptr;
    ANSliderStaticLights* posZSlider = nullptr;
    ANSliderStaticLights* tarXSlider = nullptr;
    ANSliderStaticLights* tarYSlider = nullptr;
    ANSliderStaticLights* tarZSlider = nullptr;
    ANSliderStaticLights* spotAngleSlider = nullptr;
    ANSliderStaticLights* focusSlider = nullptr;
    ANSliderStaticLights* decayConstantSlider = nullptr;
    ANSliderStaticLights* decayLinearSlider = nullptr;
    ANSliderStaticLights* decayQuadraticSlider = nullptr;
    ANColorWell* colorAmbient = nullptr;
    ANColorWell* colorDiffuse = nullptr;
    ANColorWell* colorSpecular = nullptr;
    ANColorWell* colorGlobalAmbient = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* saveDefaultButton = nullptr;
    QPushButton* restoreDefaultButton = nullptr;
    // The slider of a tag, null for none.
    ANSliderStaticLights* sliderForTag(int tag) const;

    // Panel actions; without a selected light they do nothing, except
    // save, restore and the global ambient colour.
    void AddStaticLight();
    void DeleteStaticLight();
    void ChooseSaveToDefault();
    // Option gives exactly the two built-in bulbs, else the saved defaults.
    void ChooseRestoreDefaultStaticLights(Qt::KeyboardModifiers modifiers);
    void ChooseOn(bool on);
    void ChooseKind(int kind);
    // Wells 1609 ambient, 1610 diffuse, 1611 specular.
    void ChooseColor(int tag, const QColor& color);
    void ChooseColorGlobalAmbient(const QColor& color);
    void ChoosePosition(ANDragValueSlider* sender);
    void ChooseTarget(ANDragValueSlider* sender);
    void ChooseSpotAngle(ANDragValueSlider* sender);
    void ChooseFocus(ANDragValueSlider* sender);
    void ChooseDecayConstant(ANDragValueSlider* sender);
    void ChooseDecayLinear(ANDragValueSlider* sender);
    void ChooseDecayQuadratic(ANDragValueSlider* sender);
    // The one entry of sliders, fields and steppers, routed by tag.
    void SetValueToSprite(ANDragValueSlider* control);
    // The selected light's value for a slider tag; 0 without a light.
    float GetFixedParameter(int tag) const;
    // Table edits: "on" and "name" of a row.
    void setObjectValue(const QString& column, int row, const platform::Value& value);
    void tableViewSelectionDidChange();
    void SetAllFields();
    void DisableAllFields();
    // Refills the table from the list, keeping the selection.
    void ReloadTable();
    // The stage's keys typed into the table.
    bool ForwardKeyToStage(QKeyEvent* event);

    // ---- the selected light's stage icons (GVStaticLightsIcons.cpp)
    // The icons' rectangles in view pixels (empty before a drawing).
    QRectF SourceIconRect() const;
    QRectF TargetIconRect() const;
    // 0 light icon, 1 target icon, -1 neither, for a point of the view.
    int IconAtPoint(const QPointF& widgetPoint, GVGLView* view);
    // The matrices the icons were last drawn with.
    const double* iconModelMatrix() const { return mIconModelMatrix; }
    const double* iconProjMatrix() const { return mIconProjMatrix; }
    const int* iconViewport() const { return mIconViewport; }
    // The projected centre of the light (0) or target (1) icon.
    QPointF IconCentre(int handle) const
    {
        return handle == 0 ? QPointF(mSourceScreen[0], mSourceScreen[1]) : QPointF(mTargetScreen[0], mTargetScreen[1]);
    }
    // The selected light's position (0) or target (1).
    void SelectedLightPoint(int handle, float out[3]) const;
    // Whether a press on the view falls on an icon of the selected light.
    bool ClickedOnSourceIcon(const QPointF& widgetPoint, GVGLView* view);
    // Hands the view the drag of the selected light's position or target
    // when the press lies on its icon; the view runs it to the release.
    // False, and nothing started, otherwise.
    bool CheckDragSourceIcon(const QPointF& widgetPoint, GVGLView* view);
    // Moves the selected light's position (0) or target (1) by a 3D
    // displacement, Command snapping what moved, through the sliders.
    void MoveSelectedLightHandle(int handle, const float delta[3], bool snap);

private:
    void makePanel();
    void afterListReplaced();
    void afterEdit();
    void setSelectedValue(const QString& key, const platform::Value& value);
    void setSelectedComponent(const QString& key, int component, float value);
    // One component (x, y, z from firstTag on) of "position" or "target".
    void chooseComponent(ANDragValueSlider* sender, int firstTag, const QString& key);
    void redrawStage();

    void replaceList(platform::Array list);
    void moveUsedLights(int delta);
    // Runs f in the context of every view of the document (or the current
    // context when there is none).
    void inEveryView(const std::function<void()>& f);

    ANDocumentHost* m_mMainObj = nullptr;
    GVGLManager* m_mDocObj = nullptr;
    platform::Array mTableLightsArray;
    std::vector<LightRecord> m_mGVLights;
    int m_mMaxOpenGLLights = kMaxLights;
    int m_mTotTableLights = 0;
    int m_mSelectedRow = -1;
    QString mColorGlobalAmbient;
    std::unique_ptr<QWidget> mPanel;
    // A child: it goes after the panel and its wells.
    ANColorPanel* mColorPanel = nullptr;
    bool mReloading = false;
    // Icon centres (x, y, depth) of the last drawing, in view pixels.
    double mSourceScreen[3] = {0, 0, 0};
    double mTargetScreen[3] = {0, 0, 0};
    bool mIconsDrawn = false;
    int mIconViewport[4] = {0, 0, 0, 0};
    double mIconModelMatrix[16] = {};
    double mIconProjMatrix[16] = {};
};
