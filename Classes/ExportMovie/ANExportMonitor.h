// The export monitor: while an export runs the stage window is hidden and
// this window shows the output instead, with side bars that centre a
// narrow image and a panel at its bottom edge with the progress (what is
// exported, the current frame, a progress bar, the remaining time).
// Closing the window asks whether to stop; stopping posts "CancelExport".
#pragma once

#include "Classes/ExportMovie/ANExportFrameReader.h"
#include "Classes/ExportMovie/ExportSettings.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QTimer;

// Draws the latest output image into its bounds.
class GVExportMonitorView : public QWidget {
public:
    explicit GVExportMonitorView(QWidget* parent = nullptr);
    void SetOutputImage(const QImage& image);
    const QImage& mARGBOutputImage() const { return m_mARGBOutputImage; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_mARGBOutputImage;
};

// The progress panel's holder at the window's bottom edge. Its delegate
// decides whether it may close and what size it takes when something
// resizes it.
class GVExportMonitorDrawer : public QWidget {
public:
    explicit GVExportMonitorDrawer(QWidget* parent = nullptr);
    static Qt::Edge edge() { return Qt::BottomEdge; }
    // Open: shown, and its size from then on is its content size.
    void Open();
    bool isOpen() const { return mOpen; }
    QSize contentSize() const { return mContentSize; }
    std::function<bool()> drawerShouldClose;
    std::function<QSize(QSize proposed)> drawerWillResizeContents;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool mOpen = false;
    bool mApplying = false;
    QSize mContentSize;
};

class ANExportMonitor : public ANExportMonitorSink {
public:
    explicit ANExportMonitor(const ExportSettings& dict);
    ~ANExportMonitor() override;
    ANExportMonitor(const ANExportMonitor&) = delete;
    ANExportMonitor& operator=(const ANExportMonitor&) = delete;

    // Lays out and shows the window at the top left of the screen's
    // available area, and opens the progress.
    void OpenWindow();
    void OpenExportSheet(int minFrame, int maxFrame);
    void CloseWindow();
    void RefreshView();
    QImage GetOutputImage() const;

    // The monitor interface of the export.
    void SetOutputImage(const QImage& image) override;
    void UpdateExportSheet(int frame) override;
    void WriteMonitorFields(const QString& frame, const QString& remaining) override;
    // Before the first frame: what is being prepared and how far, on the
    // frame field and the bar; the first frame's progress takes them back.
    void ShowPreparation(const QString& what, int done, int total) override;
    bool IsOnScreen() const override;
    void DrawWhileRendering() override;

    // Where the elapsed seconds come from (tests hold the clock).
    void setClock(std::function<double()> seconds) { mSeconds = std::move(seconds); }
    // The space the window is laid out in (the primary screen's available
    // area unless set).
    void setScreenArea(const QRect& area) { mScreenArea = area; }

    QWidget* exportMonitorWindow = nullptr;
    GVExportMonitorDrawer* exportMonitorDrawer = nullptr;
    GVExportMonitorView* exportMonitorView = nullptr;
    QWidget* exportMonitorLeftBar = nullptr;
    QWidget* exportMonitorRightBar = nullptr;
    // The progress panel shown in the drawer, holding the four below.
    QWidget* exportSheetWindow = nullptr;
    QLabel* exportSheetExportLabelField = nullptr;
    QLabel* exportSheetFrameField = nullptr;
    QProgressBar* exportSheetProgressBar = nullptr;
    QLabel* exportSheetRemainingTime = nullptr;

    // The drawer's delegate: the user cannot close it; while it is open it
    // keeps its size, else it takes the proposed one, at least 300 wide.
    bool drawerShouldClose() const { return false; }
    QSize drawerWillResizeContents(QSize proposed) const;

    // The window is drawn at most once in this many milliseconds, with the
    // latest frame and progress. The frame field, the remaining time and
    // the bar take the export's progress at most once per interval too
    // (the latest one; the last frame's at once, drawn at once).
    static constexpr int kRepaintIntervalMs = 200;

    // The window's title for an export.
    static QString WindowTitle(const ExportSettings& dict);
    // "%d minutes %d seconds (%.1f frames/sec)." or "%d seconds (...)."
    static QString RemainingTimeText(int seconds, double speed);

private:
    double Now() const;
    // Puts the progress kept since the fields last changed into them.
    void ShowProgress();

    std::unique_ptr<QWidget> mWindow;
    QRect mScreenArea;
    QSize mOutputSize;
    int mMotionBlurFrames = 1;
    int mExportFromFrame = 0;
    int mExportToFrame = 0;
    int mExportFromFrameAbs = 0;
    int mExportToFrameAbs = 0;
    float mExportFPS = 60.0f;
    int mExportToMedia = 0;
    bool mStarted = false;
    bool mPreparing = false;
    double mStartExportingTime = 0.0;
    int mLastElapsedTime = 0;
    std::function<double()> mSeconds;
    // The progress not yet in the fields, and when they last took it.
    struct Progress {
        QString frame;
        int bar = 0;
        QString remaining; // null: unchanged
    };
    std::optional<Progress> mPending;
    int mBarValue = 0;
    double mShownAt = -1.0;
    std::unique_ptr<QTimer> mProgressTimer;
};
