// The backdrop behind the stage in the grouped window. It holds the stage
// (one view at the document's stage size in its centre, or the four-views
// split filling it), paints its fill colour around it and takes colours
// dropped on it. A stage larger than the backdrop is shown whole, shrunk
// to fit with its proportions, never cut to its middle.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class GVSprites;

class ANBackStageView : public QWidget {
    Q_OBJECT
public:
    explicit ANBackStageView(QWidget* parent = nullptr);

    GVSprites* oSpritesObj() const { return m_oSpritesObj; }
    void setOSpritesObj(GVSprites* sprites) { m_oSpritesObj = sprites; }

    QColor mFillColor() const { return m_mFillColor; }
    void SetFillColor(const QColor& color);
    bool mHighlightView() const { return m_mHighlightView; }

    // The widget shown on the backdrop. With fillsBackdrop it covers the
    // whole backdrop (four views); otherwise it sits in the centre at the
    // size it has now (one view at the document's stage size), or smaller
    // with the same proportions while the backdrop cannot hold that.
    void SetStage(QWidget* stage, bool fillsBackdrop);
    QWidget* stage() const { return mStage.data(); }
    // The size a single stage is shown at when the backdrop holds it.
    void SetStageSize(const QSize& size);
    QSize stageSize() const { return mStageSize; }
    // Takes the stage off the backdrop (it keeps no parent).
    QWidget* TakeStage();
    void LayoutStage();

signals:
    void fillColorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // No drop while an export runs or a modal window is up.
    static bool dropsRefused();

    GVSprites* m_oSpritesObj = nullptr;
    QColor m_mFillColor;
    bool m_mHighlightView = false;
    QPointer<QWidget> mStage;
    QSize mStageSize;
    bool mStageFills = false;
};
