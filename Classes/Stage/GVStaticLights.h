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

#include "Classes/Document/ANFixedLightsSink.h"
#include "Classes/Stage/LightRecord.h"
#include "Platform/Value.h"

#include <QObject>
#include <QString>

#include <vector>

class GVGLManager;
class ANDocumentHost;

class GVStaticLights : public QObject, public ANFixedLightsSink {
    Q_OBJECT
public:
    static constexpr int kMaxLights = 8;

    explicit GVStaticLights(ANDocumentHost* mainObj = nullptr, QObject* parent = nullptr);
    ~GVStaticLights() override;

    // The one controller of the application (the last made that lives).
    static GVStaticLights* mainInstance();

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
    void setMSelectedRow(int row) { m_mSelectedRow = row; }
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

private:
    void replaceList(platform::Array list);
    void moveUsedLights(int delta);
    // Runs f in the context of every view of the document (or the current
    // context when there is none).
    template <typename F>
    void inEveryView(F f);

    ANDocumentHost* m_mMainObj = nullptr;
    GVGLManager* m_mDocObj = nullptr;
    platform::Array mTableLightsArray;
    std::vector<LightRecord> m_mGVLights;
    int m_mMaxOpenGLLights = kMaxLights;
    int m_mTotTableLights = 0;
    int m_mSelectedRow = -1;
    QString mColorGlobalAmbient;
};
