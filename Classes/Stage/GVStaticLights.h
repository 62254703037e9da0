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
// Still missing: the lights panel (its table, fields and the icons of the
// selected light); until it exists no light is selected and DrawIcons
// draws nothing.
#pragma once

#include "Classes/Stage/LightRecord.h"
#include "Platform/Value.h"

#include <QObject>
#include <QString>

#include <vector>

class GVGLManager;
class GVMain;

class GVStaticLights : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxLights = 8;

    explicit GVStaticLights(GVMain* mainObj = nullptr, QObject* parent = nullptr);
    ~GVStaticLights() override;

    // The one controller of the application (the last made that lives).
    static GVStaticLights* mainInstance();

    GVMain* mMainObj() const { return m_mMainObj; }
    GVGLManager* mDocObj() const { return m_mDocObj; }
    // Takes the document controller whose views, counter and preferences
    // the lights use.
    void SetDrawingGLViewPtr(GVGLManager* docObj);

    // ---- the list
    // The live list (saved under "gStaticLights").
    platform::Array GetStaticLights() const { return mTableLightsArray; }
    int mTotTableLights() const { return m_mTotTableLights; }
    int mMaxOpenGLLights() const { return m_mMaxOpenGLLights; }
    const std::vector<LightRecord>& mGVLights() const { return m_mGVLights; }
    // The selected row of the panel, -1 for none.
    int mSelectedRow() const { return m_mSelectedRow; }
    void setMSelectedRow(int row) { m_mSelectedRow = row; }
    // Null without a valid selection.
    const platform::Dict* GetSelectedLightDict() const;

    // Installs a document's list after upgrading older entries; false when
    // the list was incomplete and the defaults were installed instead.
    bool SetStaticLightsFromDocumentFile(const platform::Array& lights);
    // The user's default lights (preferences "staticLightsDict"), else the
    // two built-in bulbs; applied to GL.
    void SetDefaultLights();
    void AddDefaultStaticLight1();
    void AddDefaultStaticLight2();
    static platform::Dict DefaultStaticLight1();
    static platform::Dict DefaultStaticLight2();
    static void UpdateRotationToTarget(platform::Dict& light);
    // Lights off, records freed, counter given back, list emptied.
    void ReleaseAllStaticLights();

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
    QString GetColorGlobalAmbient() const { return mColorGlobalAmbient; }
    // Every view's context gets it; the last view's context stays current.
    void SetColorGlobalAmbient(const QString& color);
    void SetDefaultColorGlobalAmbient();
    // The ambient colour in the current context only.
    void ApplyGlobalAmbientInCurrentContext();
    void ResetWhenChangeFullScreenToWindowOrViceversa();
    static QString DefaultColorGlobalAmbient();

private:
    void replaceList(platform::Array list);
    void moveUsedLights(int delta);
    // Runs f in the context of every view of the document (or the current
    // context when there is none).
    template <typename F>
    void inEveryView(F f);

    GVMain* m_mMainObj = nullptr;
    GVGLManager* m_mDocObj = nullptr;
    platform::Array mTableLightsArray;
    std::vector<LightRecord> m_mGVLights;
    int m_mMaxOpenGLLights = kMaxLights;
    int m_mTotTableLights = 0;
    int m_mSelectedRow = -1;
    QString mColorGlobalAmbient;
};
