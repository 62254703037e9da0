// What the application controller creates at launch and owns (private to
// the controller's implementation files).
#pragma once

#include "Classes/Shell/GVMain.h"

#include "Classes/Shell/ANToolWindowsPlacement.h"
#include "Classes/Shell/ANTransparentCurtain.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Shell/GVPreferencesWindow.h"
#include "Classes/Shell/GVMainExport.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Document/GVUtilities.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Inspector/ANTexturesOptions.h"
#include "Classes/Inspector/GVBeziers.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Stage/GVStaticLights.h"
#include "Classes/Shell/GVMainGridWindow.h"
#include "Classes/Timeline/GVSprites.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

#include <memory>
#include <vector>

struct GVMain::Owned {
    // The windows of the controller's own commands: unparented, torn down
    // last. The metadata window and the sprite export's accessory.
    std::unique_ptr<QWidget> metadataWindowHolder;
    QMap<QString, QLineEdit*> metadataFields;
    std::unique_ptr<QWidget> saveSpriteAccessoryHolder;
    // The insert/delete frames window and its controls; the field's tag is
    // the last command (0 before the first).
    std::unique_ptr<QDialog> insertFramesWindow;
    QLabel* insertFramesLabel = nullptr;
    QLineEdit* insertFramesField = nullptr;
    QCheckBox* insertFramesChangeDuration = nullptr;
    QCheckBox* insertFramesSelectedSpritesOnly = nullptr;
    QPushButton* insertFramesButton = nullptr;
    int insertFramesFieldTag = 0;
    // The 3D text window.
    std::unique_ptr<QDialog> text3DWindow;
    ANTextEditorTextView* text3DTextView = nullptr;
    // The grid window, the OpenGL report's window and the last pop-up.
    std::unique_ptr<GVMainGridWindow> gridWindow;
    std::unique_ptr<QDialog> openGLParametersWindow;
    QTextEdit* openGLParametersTextView = nullptr;
    QPointer<QWidget> transparentPopUpWindow;

    // The stage window's content (the stage, the full-screen bar), extra
    // stage windows (top-level, deleted when closed), and the grouped
    // window's pane sizes while the panes are not shown.
    QWidget* stageCentral = nullptr;
    std::vector<QPointer<QWidget>> extraStageWindows;
    int groupedTimelineHeight = 240;
    int groupedInspectorWidth = 252;

    // Declared in the order they may be torn down in reverse.
    std::unique_ptr<GVPreferences> prefObj;
    std::unique_ptr<GVUtilities> gvUtil;
    std::unique_ptr<ANUtilities> anUtil;
    std::unique_ptr<GVStaticLights> staticLights;
    std::unique_ptr<GVSprites> sprites;
    std::unique_ptr<ANBackground> background;
    std::unique_ptr<ANUndo> undo;
    std::unique_ptr<ANTexturesOptions> texturesOptions;
    std::unique_ptr<GVInspector> inspector;
    std::unique_ptr<GVBeziers> beziers;
    std::unique_ptr<GVGLManager> docObj;
    std::unique_ptr<ANTransparentCurtain> curtain;
    std::unique_ptr<GVPreferencesWindow> preferencesWindow;
    std::unique_ptr<QWidget> fourViewsWindow;
    std::unique_ptr<GVStageWindow> stageWindow;
    // Torn down first: it points at the timeline and the playback clock.
    std::unique_ptr<GVObjectFactory> objectFactory;
    // An export points at the stage view, the timeline and the clock.
    std::unique_ptr<GVMainExport> exportRun;
    // Watches the inspector and timeline windows.
    std::unique_ptr<ANToolWindowsPlacement> toolWindowsPlacement;
};
