#include "Classes/Shell/ANStagePlaceholderView.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>

namespace {
const QString kCurrentCamera = QStringLiteral("mCurrentCamera");
const QString kGridOn = QStringLiteral("mGridOn");
const QString kPolygonMode = QStringLiteral("mPolygonMode");
const QString kCameras = QStringLiteral("cameras");
} // namespace

ANStagePlaceholderView::ANStagePlaceholderView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("stageView"));
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(1, 1);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ANStagePlaceholderView::~ANStagePlaceholderView() = default;

QPointF ANStagePlaceholderView::MapFromWindow(const QPointF& windowPoint) const
{
    return window() ? mapFrom(window(), windowPoint) : windowPoint;
}

platform::Dict ANStagePlaceholderView::GetCamerasDict() const
{
    platform::Dict d = mCameras;
    d[kGridOn] = m_mGridOn;
    d[kPolygonMode] = m_mPolygonMode;
    d[kCurrentCamera] = m_mCurrCamIdx;
    return d;
}

void ANStagePlaceholderView::SetCamerasDict(const platform::Dict& dict)
{
    mCameras = dict;
    const platform::Value& grid = platform::dictGet(dict, kGridOn);
    if (!grid.isNull())
        m_mGridOn = grid.boolValue();
    const platform::Value& mode = platform::dictGet(dict, kPolygonMode);
    if (!mode.isNull())
        m_mPolygonMode = mode.intValue();
    const platform::Value& camera = platform::dictGet(dict, kCurrentCamera);
    if (!camera.isNull())
        CameraSetView(camera.intValue());
}

void ANStagePlaceholderView::CameraSetView(int index)
{
    if (index >= 0 && index <= 8)
        m_mCurrCamIdx = index;
}

void ANStagePlaceholderView::SetBackColor(float red, float green, float blue, float alpha)
{
    mBackColor = QColor::fromRgbF(red, green, blue, alpha);
    update();
}

void ANStagePlaceholderView::GoFullScreen()
{
    if (m_mFullScreen)
        return;
    mWindowedParent = parentWidget();
    mWindowedGeometry = geometry();
    mWindowedLayoutIndex = -1;
    if (auto* splitter = qobject_cast<QSplitter*>(mWindowedParent.data()))
        mWindowedLayoutIndex = splitter->indexOf(this);
    else if (mWindowedParent && mWindowedParent->layout())
        mWindowedLayoutIndex = mWindowedParent->layout()->indexOf(this);
    setParent(nullptr);
    m_mFullScreen = true;
    showFullScreen();
    activateWindow();
    setFocus();
    emit fullScreenChanged(true);
}

void ANStagePlaceholderView::GoWindowedScreen()
{
    if (!m_mFullScreen)
        return;
    hide();
    m_mFullScreen = false;
    QWidget* parent = mWindowedParent.data();
    if (auto* splitter = qobject_cast<QSplitter*>(parent)) {
        splitter->insertWidget(qMax(0, mWindowedLayoutIndex), this);
    } else if (parent && parent->layout()) {
        if (auto* box = qobject_cast<QBoxLayout*>(parent->layout()))
            box->insertWidget(qMax(0, mWindowedLayoutIndex), this);
        else
            parent->layout()->addWidget(this);
    } else {
        setParent(parent);
        setGeometry(mWindowedGeometry);
    }
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    show();
    emit fullScreenChanged(false);
}

void ANStagePlaceholderView::mouseDown(QMouseEvent*) { ++mHandled.mouseDown; }
void ANStagePlaceholderView::mouseUp(QMouseEvent*) { ++mHandled.mouseUp; }
void ANStagePlaceholderView::rightMouseDown(QMouseEvent*) { ++mHandled.rightMouseDown; }
void ANStagePlaceholderView::rightMouseUp(QMouseEvent*) { ++mHandled.rightMouseUp; }
void ANStagePlaceholderView::mouseDragged(QMouseEvent*) { ++mHandled.mouseDragged; }
void ANStagePlaceholderView::rightMouseDragged(QMouseEvent*) { ++mHandled.rightMouseDragged; }

void ANStagePlaceholderView::CameraIncreaseZoom(float delta)
{
    ++mHandled.zoom;
    mHandled.lastZoomDelta = delta;
}

void ANStagePlaceholderView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), mBackColor);
}
