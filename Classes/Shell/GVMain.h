// The application controller: owns every other controller for the life
// of the process and hands them out through its accessors.
//
// Still missing: the launch and quit sequences, event routing, menus,
// toolbar and window layouts. Until they exist the controller only holds
// the controllers it is given and the process-wide pointer to itself.
#pragma once

#include <QObject>

class ANUndo;
class ANUtilities;
class GVBeziers;
class GVGLManager;
class GVInspector;
class GVPreferences;
class GVSprites;
class GVStaticLights;
class GVTexturesOptions;
class GVUtilities;
class ANBackground;

class GVMain : public QObject {
    Q_OBJECT
public:
    GVMain();
    ~GVMain() override;

    GVGLManager* mDocObj() const { return m_mDocObj; }
    void setMDocObj(GVGLManager* o) { m_mDocObj = o; }
    GVSprites* oSpritesObj() const { return m_oSpritesObj; }
    void setOSpritesObj(GVSprites* o) { m_oSpritesObj = o; }
    GVInspector* mInspectorObj() const { return m_mInspectorObj; }
    void setMInspectorObj(GVInspector* o) { m_mInspectorObj = o; }
    GVBeziers* mBeziersObj() const { return m_mBeziersObj; }
    void setMBeziersObj(GVBeziers* o) { m_mBeziersObj = o; }
    GVTexturesOptions* mTexturesOptionsObj() const { return m_mTexturesOptionsObj; }
    void setMTexturesOptionsObj(GVTexturesOptions* o) { m_mTexturesOptionsObj = o; }
    GVStaticLights* mStaticLightsObj() const { return m_mStaticLightsObj; }
    void setMStaticLightsObj(GVStaticLights* o) { m_mStaticLightsObj = o; }
    ANBackground* oBackgroundObj() const { return m_oBackgroundObj; }
    void setOBackgroundObj(ANBackground* o) { m_oBackgroundObj = o; }
    ANUndo* mANUndoObj() const { return m_mANUndoObj; }
    void setMANUndoObj(ANUndo* o) { m_mANUndoObj = o; }
    GVUtilities* mGVUtilObj() const { return m_mGVUtilObj; }
    void setMGVUtilObj(GVUtilities* o) { m_mGVUtilObj = o; }
    ANUtilities* mANUtilObj() const { return m_mANUtilObj; }
    void setMANUtilObj(ANUtilities* o) { m_mANUtilObj = o; }
    GVPreferences* oPrefObj() const { return m_oPrefObj; }
    void setOPrefObj(GVPreferences* o) { m_oPrefObj = o; }

private:
    GVGLManager* m_mDocObj = nullptr;
    GVSprites* m_oSpritesObj = nullptr;
    GVInspector* m_mInspectorObj = nullptr;
    GVBeziers* m_mBeziersObj = nullptr;
    GVTexturesOptions* m_mTexturesOptionsObj = nullptr;
    GVStaticLights* m_mStaticLightsObj = nullptr;
    ANBackground* m_oBackgroundObj = nullptr;
    ANUndo* m_mANUndoObj = nullptr;
    GVUtilities* m_mGVUtilObj = nullptr;
    ANUtilities* m_mANUtilObj = nullptr;
    GVPreferences* m_oPrefObj = nullptr;
};

// The application controller of the process, for code that has no other
// way to reach it (C callbacks, objects made from documents).
extern GVMain* gMainObj;
// Set when the launch sequence has finished.
extern bool gLaunchFinished;
