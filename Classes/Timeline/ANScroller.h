// A scroll bar drawn from images: track caps and middle, knob caps and
// stretchable middle, and the two arrows; a vertical one draws the same
// images turned a quarter turn. Used by the media browser, the texture
// table and the curve editor.
#pragma once

#include <QImage>
#include <QScrollBar>

class ANScroller : public QScrollBar {
    Q_OBJECT
public:
    explicit ANScroller(Qt::Orientation orientation, QWidget* parent = nullptr);

    bool mIsHorizontal() const { return m_mIsHorizontal; }
    // The image turned a quarter turn (counter-clockwise unless clockwise).
    static QImage rotateIndividualImage(const QImage& image, bool clockwise);
    const QImage& mKnobImageMiddle() const { return m_mKnobImageMiddle; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawVerticalScrollBar(QPainter& painter);
    bool m_mIsHorizontal;
    QImage m_mKnobImageLeft, m_mKnobImageMiddle, m_mKnobImageRight;
    QImage m_mKnobSlotImageLeft, m_mKnobSlotImageMiddle, m_mKnobSlotImageRight;
    QImage m_mKnobArrowImageLeft, m_mKnobArrowImageRight;
    double m_mPuntaWidth = 0;
    double m_mSlotLeftWidth = 0;
    double m_mSlotRightWidth = 0;
};
