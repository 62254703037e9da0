#include "Classes/ExportMovie/ANExportMonitor.h"

#include "Platform/Localization.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PictureFitting.h"
#include "Platform/Resources.h"
#include "Platform/TimingTrace.h"
#include "Platform/UI/UiServices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QCloseEvent>
#include <QResizeEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int kMinimumWindowWidth = 400;
constexpr int kMinimumDrawerWidth = 300;

// QProgressBar::setValue draws the bar at once, through the window system,
// each time it moves by a pixel: the export's next frame would wait for
// that. Marked instead, the bar is drawn with the window, at its pace.
void setBarValue(QProgressBar* bar, int value)
{
    bar->setUpdatesEnabled(false);
    bar->setValue(value);
    bar->setUpdatesEnabled(true);
}

// The monitor's window: closing it is a question. Frames and progress
// change faster than anyone reads them, and each repaint holds the event
// loop (and with it the export's next frame) while the picture goes to the
// window system: the window is drawn at most once per interval, then with
// the latest of everything.
class GVExportMonitorWindow : public QWidget {
public:
    GVExportMonitorWindow() : QWidget(nullptr, Qt::Window)
    {
        mDeferredRepaint.setSingleShot(true);
        QObject::connect(&mDeferredRepaint, &QTimer::timeout, this, [this] {
            QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        });
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::UpdateRequest)
            return QWidget::event(e);
        const qint64 since = mLastRepaint.isValid() ? mLastRepaint.elapsed() : ANExportMonitor::kRepaintIntervalMs;
        if (since < ANExportMonitor::kRepaintIntervalMs && !mDrawingNow) {
            // What changed meanwhile stays marked and is drawn then.
            if (!mDeferredRepaint.isActive())
                mDeferredRepaint.start(int(ANExportMonitor::kRepaintIntervalMs - since));
            return true;
        }
        mDeferredRepaint.stop();
        mLastRepaint.start();
        const platform::timing::Span span("repaint", 0);
        return QWidget::event(e);
    }
    void closeEvent(QCloseEvent* event) override
    {
        if (mClosing) {
            event->accept();
            return;
        }
        // The export goes on while the question waits; when it ends first
        // the question goes with it (Close), and the window may be gone by
        // the time the question returns.
        platform::AlertRequest question;
        question.title = platform::localized("Stop Exporting");
        question.message = platform::localized("Do you really want to stop the exporting task?");
        question.buttons = {platform::localized("Yes"), platform::localized("No")};
        question.dismissal = std::make_shared<platform::AlertDismissal>();
        mQuestion = question.dismissal;
        const QPointer<GVExportMonitorWindow> self(this);
        const int answer = platform::UiServices::instance().runAlert(question);
        if (!self)
            return;
        mQuestion.reset();
        if (mClosing) {
            event->accept();
            return;
        }
        if (answer != platform::UiServices::AlertFirstButtonReturn) {
            event->ignore();
            return;
        }
        event->accept();
        platform::NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("CancelExport"));
    }

public:
    ~GVExportMonitorWindow() override
    {
        if (mQuestion)
            mQuestion->dismiss();
    }
    // What changed since the window was drawn last, drawn now if the
    // interval has passed since then; otherwise it keeps waiting for its
    // turn.
    void DrawIfDue()
    {
        // A request not handled yet either draws now or starts the wait.
        QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
        if (!mDeferredRepaint.isActive() || !mLastRepaint.isValid()
            || mLastRepaint.elapsed() < ANExportMonitor::kRepaintIntervalMs)
            return;
        mDeferredRepaint.stop();
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(this, &request);
    }
    // Draws `part` (and whatever else changed) now, whenever the window
    // was drawn last.
    void DrawNow(QWidget* part)
    {
        mDrawingNow = true;
        part->repaint();
        mDrawingNow = false;
    }
    // The export's own close: no question, and the one waiting goes.
    void Close()
    {
        mClosing = true;
        if (mQuestion)
            mQuestion->dismiss();
        close();
    }

private:
    bool mClosing = false;
    bool mDrawingNow = false;
    std::shared_ptr<platform::AlertDismissal> mQuestion;
    QElapsedTimer mLastRepaint;
    QTimer mDeferredRepaint;
};

} // namespace

GVExportMonitorDrawer::GVExportMonitorDrawer(QWidget* parent) : QWidget(parent) {}

void GVExportMonitorDrawer::Open()
{
    mOpen = true;
    mContentSize = size();
    show();
}

void GVExportMonitorDrawer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (mApplying || !drawerWillResizeContents) {
        mContentSize = size();
        return;
    }
    // Whatever resized it (the window's layout, code), the delegate has
    // the last word.
    const QSize allowed = drawerWillResizeContents(event->size());
    if (allowed != size()) {
        mApplying = true;
        resize(allowed);
        mApplying = false;
    }
    mContentSize = size();
}

void GVExportMonitorDrawer::closeEvent(QCloseEvent* event)
{
    if (drawerShouldClose && !drawerShouldClose()) {
        event->ignore();
        return;
    }
    mOpen = false;
    event->accept();
}

GVExportMonitorView::GVExportMonitorView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void GVExportMonitorView::SetOutputImage(const QImage& image)
{
    m_mARGBOutputImage = image;
}

void GVExportMonitorView::paintEvent(QPaintEvent*)
{
    if (m_mARGBOutputImage.isNull())
        return;
    const platform::timing::Span span("paint", 0);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), m_mARGBOutputImage);
}

ANExportMonitor::ANExportMonitor(const ExportSettings& dict)
    : mOutputSize(dict.movieSize)
    // The document's own rate exports without sub-frames.
    , mMotionBlurFrames(dict.exportFPS == 60.0f ? 1 : std::max(1, dict.motionBlurFrames))
    , mExportFromFrameAbs(dict.exportFromFrameAbs)
    , mExportToFrameAbs(dict.exportToFrameAbs)
    , mExportFPS(dict.exportFPS)
    , mExportToMedia(dict.mExportToMedia)
{
    // The resampled range the export's ticks run over, as the export
    // works it out.
    const float factor = dict.exportFPS == 60.0f ? 1.0f : float(mMotionBlurFrames) * dict.exportFPS / 60.0f;
    const ExportResampledRange range =
        ExportResampledRangeOf(mExportFromFrameAbs, mExportToFrameAbs, dict.exportFPS, mMotionBlurFrames, factor);
    mExportFromFrame = range.from;
    mExportToFrame = range.to;

    mWindow = std::make_unique<GVExportMonitorWindow>();
    exportMonitorWindow = mWindow.get();
    exportMonitorWindow->setObjectName(QStringLiteral("exportMonitorWindow"));
    exportMonitorWindow->setWindowTitle(WindowTitle(dict));
    exportMonitorWindow->setAutoFillBackground(true);
    // The stage's checkerboard behind the image and the bars.
    QPalette pal = exportMonitorWindow->palette();
    const QPixmap pattern(platform::pathForResource(QStringLiteral("stage_bkg_big"), QStringLiteral("jpg")));
    if (!pattern.isNull())
        pal.setBrush(QPalette::Window, QBrush(pattern));
    else
        pal.setColor(QPalette::Window, QColor(40, 40, 40));
    exportMonitorWindow->setPalette(pal);

    exportMonitorLeftBar = new QWidget(exportMonitorWindow);
    exportMonitorLeftBar->setObjectName(QStringLiteral("exportMonitorLeftBar"));
    exportMonitorRightBar = new QWidget(exportMonitorWindow);
    exportMonitorRightBar->setObjectName(QStringLiteral("exportMonitorRightBar"));
    exportMonitorView = new GVExportMonitorView(exportMonitorWindow);
    exportMonitorView->setObjectName(QStringLiteral("exportMonitorView"));

    exportMonitorDrawer = new GVExportMonitorDrawer(exportMonitorWindow);
    exportMonitorDrawer->drawerShouldClose = [this] { return drawerShouldClose(); };
    exportMonitorDrawer->drawerWillResizeContents = [this](QSize proposed) {
        return drawerWillResizeContents(proposed);
    };
    exportMonitorDrawer->setObjectName(QStringLiteral("exportMonitorDrawer"));
    exportMonitorDrawer->setAutoFillBackground(true);
    {
        // The progress on the ordinary window colour, not the pattern.
        QPalette drawerPalette = exportMonitorDrawer->palette();
        const QPalette app = QApplication::palette();
        drawerPalette.setColor(QPalette::Window, app.color(QPalette::Window));
        drawerPalette.setColor(QPalette::WindowText, app.color(QPalette::WindowText));
        exportMonitorDrawer->setPalette(drawerPalette);
    }
    // The progress panel fills the drawer.
    auto* drawerBox = new QVBoxLayout(exportMonitorDrawer);
    drawerBox->setContentsMargins(0, 0, 0, 0);
    exportSheetWindow = new QWidget(exportMonitorDrawer);
    exportSheetWindow->setObjectName(QStringLiteral("exportSheetWindow"));
    drawerBox->addWidget(exportSheetWindow);
    auto* box = new QVBoxLayout(exportSheetWindow);
    exportSheetExportLabelField = new QLabel(exportSheetWindow);
    exportSheetFrameField = new QLabel(exportSheetWindow);
    exportSheetProgressBar = new QProgressBar(exportSheetWindow);
    exportSheetProgressBar->setTextVisible(false);
    exportSheetRemainingTime = new QLabel(exportSheetWindow);
    exportSheetExportLabelField->setObjectName(QStringLiteral("exportSheetExportLabelField"));
    exportSheetFrameField->setObjectName(QStringLiteral("exportSheetFrameField"));
    exportSheetProgressBar->setObjectName(QStringLiteral("exportSheetProgressBar"));
    exportSheetRemainingTime->setObjectName(QStringLiteral("exportSheetRemainingTime"));
    box->addWidget(exportSheetExportLabelField);
    box->addWidget(exportSheetFrameField);
    box->addWidget(exportSheetProgressBar);
    box->addWidget(exportSheetRemainingTime);
    exportMonitorDrawer->setMinimumWidth(kMinimumDrawerWidth);

    mProgressTimer = std::make_unique<QTimer>();
    mProgressTimer->setSingleShot(true);
    QObject::connect(mProgressTimer.get(), &QTimer::timeout, exportMonitorWindow, [this] { ShowProgress(); });
}

ANExportMonitor::~ANExportMonitor() = default;

QSize ANExportMonitor::drawerWillResizeContents(QSize proposed) const
{
    if (exportMonitorDrawer && exportMonitorDrawer->isOpen())
        return exportMonitorDrawer->contentSize();
    return QSize(std::max(proposed.width(), kMinimumDrawerWidth), proposed.height());
}

QString ANExportMonitor::WindowTitle(const ExportSettings& dict)
{
    if (dict.mExportToMedia == 1)
        return platform::localized("Export Monitor - %1%2")
            .arg(QFileInfo(dict.baseFileName).fileName(), dict.extension);
    return platform::localized("Export Monitor - %1").arg(QFileInfo(dict.moviePath).fileName());
}

QString ANExportMonitor::RemainingTimeText(int seconds, double speed)
{
    if (seconds >= 61)
        return platform::localized("%1 minutes %2 seconds (%3 frames/sec).")
            .arg(seconds / 60)
            .arg(seconds % 60)
            .arg(speed, 0, 'f', 1);
    return platform::localized("%1 seconds (%2 frames/sec).").arg(seconds).arg(speed, 0, 'f', 1);
}

void ANExportMonitor::OpenWindow()
{
    QRect area = mScreenArea;
    if (area.isEmpty()) {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
    }
    const int drawerHeight = exportMonitorDrawer->sizeHint().height();
    const int allowance = drawerHeight + 40;
    const QRectF fitted = ShrinkToFitCentered(mOutputSize.width(), mOutputSize.height(), area.width(),
                                              std::max(1, area.height() - allowance));
    const int w = std::max(1, int(fitted.width()));
    const int h = std::max(1, int(fitted.height()));
    const int windowWidth = std::max(w, kMinimumWindowWidth);
    const int bar = (windowWidth - w) / 2;
    exportMonitorView->SetOutputImage(QImage());
    exportMonitorLeftBar->setGeometry(0, 0, bar, h);
    exportMonitorRightBar->setGeometry(windowWidth - bar, 0, bar, h);
    exportMonitorLeftBar->setVisible(bar > 0);
    exportMonitorRightBar->setVisible(bar > 0);
    exportMonitorView->setGeometry(bar, 0, w, h);
    exportMonitorDrawer->setGeometry(0, h, windowWidth, drawerHeight);
    exportMonitorWindow->setFixedSize(windowWidth, h + drawerHeight);
    // Top left of the available area (X11 places by the frame's corner).
    exportMonitorWindow->move(area.topLeft());
    exportMonitorWindow->show();
    // The fields keep the size the layout gave them: a new text then only
    // marks the field for drawing instead of laying the panel out again.
    for (QLabel* field : {exportSheetExportLabelField, exportSheetFrameField, exportSheetRemainingTime})
        field->setFixedSize(field->size());
    exportMonitorWindow->raise();
    exportMonitorWindow->activateWindow();
    OpenExportSheet(mExportFromFrame, mExportToFrame);
}

void ANExportMonitor::OpenExportSheet(int minFrame, int maxFrame)
{
    exportSheetExportLabelField->setText(mExportToMedia == 1 ? platform::localized("Export Pictures:")
                                                             : platform::localized("Export Movie:"));
    exportSheetFrameField->setText(platform::localized("Exporting Frame %1 (from %2 to %3)")
                                       .arg(0)
                                       .arg(mExportFromFrameAbs)
                                       .arg(mExportToFrameAbs));
    exportSheetRemainingTime->clear();
    exportSheetProgressBar->setRange(minFrame, std::max(minFrame, maxFrame));
    setBarValue(exportSheetProgressBar, minFrame);
    mBarValue = minFrame;
    mPending.reset();
    mProgressTimer->stop();
    mShownAt = -1.0;
    mStarted = false;
    exportMonitorDrawer->Open();
}

void ANExportMonitor::ShowPreparation(const QString& what, int done, int total)
{
    mPreparing = true;
    if (total > 0) {
        exportSheetFrameField->setText(platform::localized("%1: frame %2 of %3").arg(what).arg(done).arg(total));
        exportSheetProgressBar->setRange(0, total);
        setBarValue(exportSheetProgressBar, std::clamp(done, 0, total));
    } else {
        // Work of no known length: the bar shows that something goes on.
        exportSheetFrameField->setText(what);
        exportSheetProgressBar->setRange(0, 0);
    }
    exportSheetRemainingTime->clear();
    exportMonitorDrawer->update();
}

bool ANExportMonitor::IsOnScreen() const
{
    const QWindow* window = exportMonitorWindow->windowHandle();
    return exportMonitorWindow->isVisible() && window && window->isExposed();
}

double ANExportMonitor::Now() const
{
    return mSeconds ? mSeconds() : double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

void ANExportMonitor::UpdateExportSheet(int n)
{
    const platform::timing::Span span("sheet", n);
    if (mPreparing) {
        mPreparing = false;
        OpenExportSheet(mExportFromFrame, mExportToFrame);
    }
    const double rate = mExportFPS > 0.0f ? double(mExportFPS) : 60.0;
    const int shown = int(std::trunc(mExportFromFrameAbs + (n - mExportFromFrameAbs) * 60.0 / rate));
    // Frames come faster than anyone reads them: the latest progress is
    // kept, and the fields take it once per interval.
    Progress progress = mPending.value_or(Progress());
    progress.frame = platform::localized("Exporting Frame %1 (from %2 to %3)")
                         .arg(shown)
                         .arg(mExportFromFrameAbs)
                         .arg(mExportToFrameAbs);
    const int barEnd = exportSheetProgressBar->maximum();
    mBarValue = std::min(barEnd, mBarValue + mMotionBlurFrames);
    progress.bar = mBarValue;
    const double now = Now();
    if (!mStarted) {
        mStarted = true;
        mStartExportingTime = now;
        mLastElapsedTime = 0;
    }
    const double elapsed = now - mStartExportingTime;
    if (elapsed - mLastElapsedTime >= 1.0 && n > 0) {
        const int done = shown - mExportFromFrameAbs;
        // No frame done yet gives no speed: the field waits for one.
        if (done > 0) {
            const double speed = done / elapsed;
            const int remaining = int(std::trunc((mExportToFrameAbs - shown) / speed));
            progress.remaining = RemainingTimeText(remaining, speed);
            mLastElapsedTime = int(std::trunc(elapsed));
        }
    }
    mPending = std::move(progress);
    // The last frame's progress is shown, and drawn, at once: the movie is
    // finished next, without a turn of the event loop.
    if (mBarValue >= barEnd) {
        ShowProgress();
        static_cast<GVExportMonitorWindow*>(exportMonitorWindow)->DrawNow(exportMonitorDrawer);
        return;
    }
    const double sinceShown = now - mShownAt;
    if (mShownAt < 0.0 || sinceShown >= kRepaintIntervalMs / 1000.0 || sinceShown < 0.0) {
        ShowProgress();
        return;
    }
    if (!mProgressTimer->isActive())
        mProgressTimer->start(std::max(1, int(std::ceil(kRepaintIntervalMs - sinceShown * 1000.0))));
}

void ANExportMonitor::ShowProgress()
{
    if (!mPending)
        return;
    mProgressTimer->stop();
    const Progress progress = std::move(*mPending);
    mPending.reset();
    exportSheetFrameField->setText(progress.frame);
    if (!progress.remaining.isNull())
        exportSheetRemainingTime->setText(progress.remaining);
    setBarValue(exportSheetProgressBar, progress.bar);
    mShownAt = Now();
    exportMonitorDrawer->update();
}

void ANExportMonitor::WriteMonitorFields(const QString& frame, const QString& remaining)
{
    ShowProgress();
    if (!frame.isNull())
        exportSheetFrameField->setText(frame);
    if (!remaining.isNull())
        exportSheetRemainingTime->setText(remaining);
    exportMonitorDrawer->update();
}

void ANExportMonitor::DrawWhileRendering() { static_cast<GVExportMonitorWindow*>(exportMonitorWindow)->DrawIfDue(); }

void ANExportMonitor::SetOutputImage(const QImage& image)
{
    exportMonitorView->SetOutputImage(image);
    RefreshView();
}

QImage ANExportMonitor::GetOutputImage() const { return exportMonitorView->mARGBOutputImage(); }

void ANExportMonitor::RefreshView() { exportMonitorView->update(); }

void ANExportMonitor::CloseWindow()
{
    ShowProgress();
    static_cast<GVExportMonitorWindow*>(exportMonitorWindow)->Close();
}
