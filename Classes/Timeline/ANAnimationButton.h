// A transport button; its tag is its role: -2 to the beginning, -1 rewind
// and 1 forward (held, and dragged for speed), 0 play/stop, 2 to the end.
// The loop button of the window is a plain button of this class with no
// role of its own.
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPointF>

#include <memory>

class ANScrub;
class GVSprites;
class QLabel;

class ANAnimationButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kNoRole = 100;

    ANAnimationButton(GVSprites* sprites, int tag, QLabel* speedField, QWidget* parent = nullptr);
    ~ANAnimationButton() override;

    int tag() const { return mTag; }
    void setImageName(const QString& name);
    QString imageName() const { return mImageName; }
    bool isHighlighted() const { return mHighlighted; }
    ANScrub* scrub() const { return mScrub.get(); }
    QSize sizeHint() const override { return QSize(24, 22); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    GVSprites* mSprites;
    int mTag;
    QString mImageName;
    bool mHighlighted = false;
    QPointF mPress;
    std::unique_ptr<ANScrub> mScrub;
};
