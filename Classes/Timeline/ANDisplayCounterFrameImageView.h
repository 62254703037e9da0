// The frame counter: seven digit views showing the playback time, which
// the score fills. A press remembers the time (Option), a double click
// returns to it (or, with Option, to the beginning), and a drag scrubs.
#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

class ANScrub;
class GVSprites;
class QLabel;

// One digit: its image, and clicks go through to the counter.
class ANDigitImageView : public QWidget {
    Q_OBJECT
public:
    explicit ANDigitImageView(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    const QImage& image() const { return mImage; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage mImage;
};

class ANDisplayCounterFrameImageView : public QWidget {
    Q_OBJECT
public:
    ANDisplayCounterFrameImageView(GVSprites* sprites, QLabel* speedField, QWidget* parent = nullptr);
    ~ANDisplayCounterFrameImageView() override;

    QLabel* oXSpeedField() const { return m_oXSpeedField; }
    int mLastPlayBackTime() const { return m_mLastPlayBackTime; }
    QPointF mClickedPoint() const { return m_mClickedPoint; }
    ANScrub* scrub() const { return mScrub.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    GVSprites* mSpritesObj;
    QLabel* m_oXSpeedField;
    QPointF m_mClickedPoint;
    int m_mLastPlayBackTime = 0;
    std::unique_ptr<ANScrub> mScrub;
};
