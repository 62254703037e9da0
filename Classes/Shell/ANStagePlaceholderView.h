// Stands where a stage view goes (the main view, the panes of the four-views
// layout) until the OpenGL stage view exists; it is then replaced by it.
// It fills itself with the backdrop colour, keeps the view state the
// layouts save and restore, and goes full screen and back, so the layouts,
// the event routing and the menus work against it as they will against the
// real view.
#pragma once

#include "Classes/Document/ANStageView.h"
#include "Platform/Value.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QMouseEvent;

class ANStagePlaceholderView : public QWidget, public ANStageView {
    Q_OBJECT
public:
    explicit ANStagePlaceholderView(QWidget* parent = nullptr);
    ~ANStagePlaceholderView() override;

    // ---- full screen
    bool mFullScreen() const { return m_mFullScreen; }
    // Takes the view out of its window and shows it alone on its screen.
    void GoFullScreen();
    // Puts the view back where it was.
    void GoWindowedScreen();

    // ---- view state saved by the layouts
    platform::Dict GetCamerasDict() const override;
    void SetCamerasDict(const platform::Dict& dict) override;
    QPointF MapFromWindow(const QPointF& windowPoint) const override;
    int mCurrCamIdx() const { return m_mCurrCamIdx; }
    void CameraSetView(int index);
    bool mGridOn() const { return m_mGridOn; }
    void SetGrid(bool on) { m_mGridOn = on; }
    void ToggleGrid() { m_mGridOn = !m_mGridOn; }
    // GL_FILL (0x1B02) or GL_LINE (0x1B01).
    int mPolygonMode() const { return m_mPolygonMode; }
    void SetPolygonMode(int mode) { m_mPolygonMode = mode; }
    int mIn4ViewsIndex() const { return m_mIn4ViewsIndex; }
    void setMIn4ViewsIndex(int index) { m_mIn4ViewsIndex = index; }

    void SetBackColor(float red, float green, float blue, float alpha);
    QColor backColor() const { return mBackColor; }

    // Nothing to recompute without a GL viewport.
    void reshape() {}
    void SetGLParameters() {}
    void MakeGrid() {}

    // ---- input the application controller hands over by hand while the
    // view is full screen. Nothing is drawn or picked yet; the calls are
    // counted so the routing can be checked.
    void mouseDown(QMouseEvent* event);
    void mouseUp(QMouseEvent* event);
    void rightMouseDown(QMouseEvent* event);
    void rightMouseUp(QMouseEvent* event);
    void mouseDragged(QMouseEvent* event);
    void rightMouseDragged(QMouseEvent* event);
    void CameraIncreaseZoom(float delta);

    struct HandledInput {
        int mouseDown = 0, mouseUp = 0, rightMouseDown = 0, rightMouseUp = 0;
        int mouseDragged = 0, rightMouseDragged = 0, zoom = 0;
        float lastZoomDelta = 0.0f;
    };
    const HandledInput& handledInput() const { return mHandled; }
    void resetHandledInput() { mHandled = HandledInput(); }

signals:
    void fullScreenChanged(bool fullScreen);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_mFullScreen = false;
    int m_mCurrCamIdx = 6;
    bool m_mGridOn = false;
    int m_mPolygonMode = 0x1B02;
    int m_mIn4ViewsIndex = 0;
    platform::Dict mCameras;
    QColor mBackColor{77, 77, 77};
    HandledInput mHandled;

    // Where the view was before full screen.
    QPointer<QWidget> mWindowedParent;
    QRect mWindowedGeometry;
    int mWindowedLayoutIndex = -1;
};
