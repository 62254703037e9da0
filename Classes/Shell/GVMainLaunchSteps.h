// The launch as a sequence of named steps (private to the application
// controller's implementation files): each makes or sets up one part of
// the program, in an order where everything a step uses is already there,
// and records its name when it has run. With the timing trace on, each
// part of the launch, from the controller's first step to the first
// document, is also written as a span "launch <name>" (bench_start reads
// them). The controller keeps the steps from its making on.
#pragma once

#include "Classes/Shell/GVMain.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <chrono>

struct GVMain::LaunchSteps {
    explicit LaunchSteps(GVMain& main) : m(main) {}

    GVMain& m;
    bool player() const;
    platform::Dict& prefs();

    // ---- what has run: the names, in order, and the time the last part
    // ended.
    const QStringList& ran() const { return mRan; }
    // The controller's first step starts the clock of the first part.
    void StartTiming();
    // A step has run: its name is recorded, its part timed and announced
    // (GVMain::launchStepRan).
    void Ran(const QString& name);
    // The part of the launch since the last one, as a timing span.
    void TracePart(const QString& name);

    // ---- the steps of applicationWillFinishLaunching
    // No document yet, nothing asked to open.
    void ResetDocumentFields();

    // ---- the steps of applicationDidFinishLaunching, in order
    void HookUpNavigator();
    void RemoveLeftovers();
    void MakeUtilities();
    void MakeToolbar();
    void MakeUndoRegistrar();
    void MakeToolWindows();
    void ReadPreferences();
    void LimitAntialiasing();
    void MakeDocumentController();
    void InstallStageViewFactory();
    void MakeObjectFactory();
    void LinkStageKeys();
    void ApplyVariables();
    void RestoreLayouts();
    void RestoreSplitViews();
    void RestoreCurveEditor();
    void RestoreMediaBrowser();
    bool CheckVersion();
    void OpenFirstDocument();
    void OpenPlayerDocument(const QString& pending);

    // ---- what the steps share
    // The layouts' state joins what a save of the preferences writes.
    void RegisterStateGatherers();
    // Makes the document controller's views (the main view now, the panes
    // of the four-views layout later) and puts the main view in place.
    void AdoptMainStageView();
    // The stage size the launch gives the document: the one the
    // preferences hold, else the document's own.
    QSizeF StageSize() const;
    // Set while the launch restores the window's frame around a layout
    // switch: the switch leaves the window's size alone.
    bool keepStageWindowFrame = false;

private:
    QStringList mRan;
    std::chrono::steady_clock::time_point mPartStart;
    bool mGatherersRegistered = false;
};
