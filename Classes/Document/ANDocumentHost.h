// What the document model reaches of the application around it: the
// controllers of the windows that show the document (each through the
// narrow interface the model defines for it), the shared model services,
// the document's file state, the layouts of the stage views and the
// user's attention (beep, alert). The application controller implements
// it; tests of the model implement it with small stand-ins.
//
// Sprites, casts and tree nodes keep the host they were made with as
// their main object (mMainObj). Code that has no object to ask (C
// callbacks, objects made outside any document) asks shared(), the host
// of the process.
#pragma once

#include "Platform/Value.h"

#include <QString>
#include <QStringList>

class ANBackground;
class ANCurveEditorSink;
class ANFixedLightsSink;
class ANInspectorSink;
class ANStageView;
class ANTexturesOptionsSink;
class ANTimelineSink;
class ANUndo;
class ANUtilities;
class GVGLManager;
class GVGLObject;
class GVPreferences;
class GVTreeNode;
class GVUtilities;
class QObject;

// The window layouts: stage, timeline and inspector grouped in the stage
// window; the stage shown as four views. The document stores and applies
// the second; the first decides how a document's stage size is applied.
extern bool gOneWindowLayout;
extern bool gFourViewsLayout;

class ANDocumentHost {
public:
    virtual ~ANDocumentHost();

    // The host of the process, null when none.
    static ANDocumentHost* shared();
    // Null forgets it; a host that goes away forgets itself.
    static void setShared(ANDocumentHost* host);

    // ---- controllers of the model
    virtual GVGLManager* mDocObj() const = 0;
    // The document controller is going away: a host that was handed one it
    // does not own forgets it, so that nothing of its own teardown reaches
    // the freed controller.
    virtual void ForgetDocumentController(GVGLManager* doc) { (void)doc; }
    virtual ANUtilities* mANUtilObj() const = 0;
    virtual GVUtilities* mGVUtilObj() const = 0;
    virtual GVPreferences* oPrefObj() const = 0;
    virtual ANBackground* oBackgroundObj() const = 0;
    virtual ANUndo* mANUndoObj() const = 0;

    // ---- controllers of the windows around the document (null when the
    // window's controller does not exist, and in the player for the
    // editing ones)
    virtual ANTimelineSink* oSpritesObj() const = 0;
    virtual ANInspectorSink* mInspectorObj() const = 0;
    virtual ANCurveEditorSink* mBeziersObj() const = 0;
    virtual ANTexturesOptionsSink* mTexturesOptionsObj() const = 0;
    virtual ANFixedLightsSink* mStaticLightsObj() const = 0;

    // ---- the document file as the file commands know it
    virtual QString DocumentFile() const = 0;
    // The folder of the document file; empty without one.
    virtual QString DocumentFolder() const = 0;
    virtual bool isDocumentOpen() const = 0;

    // ---- stage views and layouts
    // The stage view of a slot (0 the main view, 1-3 the other panes of
    // the four-views layout), null when none.
    virtual ANStageView* stageViewSlot(int slot) const = 0;
    // The view states of the four panes, collected from the views.
    virtual platform::Array Collect4ViewsDicts() = 0;
    virtual void Set4ViewsDicts(const platform::Array& dicts) = 0;
    // Switches between one view and four views (applies the four
    // dictionaries itself).
    virtual void Choose4Views(QObject* sender) = 0;
    // Four views only: the next (+1) or previous (-1) pane becomes the
    // working view, wrapping around.
    virtual void SetNextWorkingView(int step) = 0;
    // The inspector's stage size fields follow the document's stage size.
    virtual void SetInspectorStageSize() = 0;
    // The stage tool (0 the arrow, 3 the pen).
    virtual void setMSelector(int tool) = 0;
    // 0 arrow, 3 pen, 4 point selection, 5 area zoom.
    virtual int mSelector() const { return 0; }
    // Whether movies play with the clock.
    virtual bool mAnimateMediaOn() const = 0;
    // The export turns media animation on and puts the old flag back.
    virtual void setMAnimateMediaOn(bool on) = 0;

    // ---- windows around a document change
    virtual void HideStageWindow() = 0;
    // Orders the stage window front when it is not visible.
    virtual void ShowStageWindow() = 0;
    // The backdrop of the grouped layout and the stage window's views
    // redraw.
    virtual void RedisplayStageWindows() = 0;
    // The document's stage size changed: the stage window's content takes
    // it (the backdrop's stage in the grouped layout).
    virtual void FollowStageSize() {}

    // ---- input and the user's attention
    // The modifier flags of the event being handled (Platform/InputCodes.h
    // bits).
    virtual unsigned currentModifierFlags() const = 0;
    virtual void SystemBeep() = 0;
    // An alert with one "OK" button; the texts are localised already.
    virtual void AlertUser(const QString& title, const QString& message) = 0;
    // An alert with the buttons given (the first is the default): the
    // index of the one chosen.
    virtual int AskUser(const QString& title, const QString& message, const QStringList& buttons)
    {
        (void)buttons;
        AlertUser(title, message);
        return 0;
    }

    // The show played to its end and stopped there (it does not loop).
    virtual void ShowPlayedToTheEnd() {}

    // ---- the application's text windows, opened on an existing object
    // The modal 3D-text window on a 3D text object ("Edit 3DText").
    virtual GVTreeNode* New3DText(GVGLObject* sender) = 0;
    // The text editor on a counter object.
    virtual void Edit2DCounter(GVGLObject* sender) = 0;
};

// A beep through the host of the process; nothing without one.
void ANSystemBeep();
