/*
 * Draws a scroll bar from eight images while leaving range, value and mouse handling to
 * QScrollBar. The constructor loads the images, measures the caps and, for a vertical bar, turns
 * every image once, so painting only has to stretch them. Both paint paths ask the style for the
 * knob and arrow rectangles, then draw the track, the knob and the arrows in that order. The
 * horizontal path sits in paintEvent itself, which hands a vertical bar to DrawVerticalScrollBar.
 */
#include "Classes/Timeline/ANScroller.h"

#include "Classes/Timeline/GVTimelineImages.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTransform>

ANScroller::ANScroller(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent), m_mIsHorizontal(orientation == Qt::Horizontal)
{
    using timelineimages::image;
    m_mKnobImageLeft = image(QStringLiteral("icn_scroll_knob_left"));
    m_mKnobImageMiddle = image(QStringLiteral("icn_scroll_knob_middle"));
    m_mKnobImageRight = image(QStringLiteral("icn_scroll_knob_right"));
    m_mKnobSlotImageLeft = image(QStringLiteral("icn_scroll_knobslot_left"));
    m_mKnobSlotImageMiddle = image(QStringLiteral("icn_scroll_knobslot_middle"));
    m_mKnobSlotImageRight = image(QStringLiteral("icn_scroll_knobslot_right"));
    m_mKnobArrowImageLeft = image(QStringLiteral("icn_scroll_knob_arrow_left"));
    m_mKnobArrowImageRight = image(QStringLiteral("icn_scroll_knob_arrow_right"));
    // The cap sizes are taken before any turning, because a quarter turn swaps width and height.
    // They stay lengths along the bar: in a vertical one a cap 6 wide here takes up 6 of the
    // height.
    m_mPuntaWidth = m_mKnobImageRight.width();
    m_mSlotLeftWidth = m_mKnobSlotImageLeft.width();
    m_mSlotRightWidth = m_mKnobSlotImageRight.width();
    if (!m_mIsHorizontal) {
        for (QImage* img : {&m_mKnobImageLeft, &m_mKnobImageMiddle, &m_mKnobImageRight, &m_mKnobSlotImageLeft,
                            &m_mKnobSlotImageMiddle, &m_mKnobSlotImageRight, &m_mKnobArrowImageLeft,
                            &m_mKnobArrowImageRight})
            *img = rotateIndividualImage(*img, false);
    }
    if (m_mIsHorizontal)
        setFixedHeight(15);
    else
        setFixedWidth(15);
}

QImage ANScroller::rotateIndividualImage(const QImage& image, bool clockwise)
{
    return image.transformed(QTransform().rotate(clockwise ? 90 : -90));
}

void ANScroller::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_mIsHorizontal) {
        DrawVerticalScrollBar(p);
        return;
    }
    // The option carries the bar's current range and value, from which the style computes the same
    // rectangles that QScrollBar uses for clicks, so the images sit where the mouse finds them.
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, this);
    const QRect knob = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
    const QRect sub = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSubLine, this);
    const QRect add = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddLine, this);
    const double w = width();
    const double h = height();
    p.drawImage(QRectF(0, 0, m_mSlotLeftWidth, h), m_mKnobSlotImageLeft);
    // The middle takes what the two caps leave: in a bar 200 wide with caps of 5 and 7 it is 188
    // wide, starting at 5.
    p.drawImage(QRectF(m_mSlotLeftWidth, 0, w - m_mSlotLeftWidth - m_mSlotRightWidth, h), m_mKnobSlotImageMiddle);
    p.drawImage(QRectF(w - m_mSlotRightWidth, 0, m_mSlotRightWidth, h), m_mKnobSlotImageRight);
    (void)groove;
    // With nothing to scroll, maximum equals minimum and the track is drawn without a knob.
    if (knob.width() > 0 && maximum() > minimum()) {
        p.drawImage(QRectF(knob.x(), knob.y() + 1, m_mPuntaWidth, 13), m_mKnobImageLeft);
        p.drawImage(QRectF(knob.x() + m_mPuntaWidth, knob.y() + 1, knob.width() - 2 * m_mPuntaWidth, 13),
                    m_mKnobImageMiddle);
        p.drawImage(QRectF(knob.x() + knob.width() - m_mPuntaWidth, knob.y() + 1, m_mPuntaWidth, 13),
                    m_mKnobImageRight);
    }
    // A style without arrow buttons gives an empty rectangle, and no arrow is drawn.
    if (sub.width() > 0)
        p.drawImage(QRectF(sub), m_mKnobArrowImageLeft);
    if (add.width() > 0)
        p.drawImage(QRectF(add), m_mKnobArrowImageRight);
}

void ANScroller::DrawVerticalScrollBar(QPainter& p)
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect knob = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
    const QRect sub = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSubLine, this);
    const QRect add = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddLine, this);
    const double w = width();
    const double h = height();
    p.drawImage(QRectF(0, 0, w, m_mSlotLeftWidth), m_mKnobSlotImageLeft);
    p.drawImage(QRectF(0, m_mSlotLeftWidth, w, h - m_mSlotLeftWidth - m_mSlotRightWidth), m_mKnobSlotImageMiddle);
    p.drawImage(QRectF(0, h - m_mSlotRightWidth, w, m_mSlotRightWidth), m_mKnobSlotImageRight);
    if (knob.height() > 0 && maximum() > minimum()) {
        p.drawImage(QRectF(knob.x() + 1, knob.y(), 13, m_mPuntaWidth), m_mKnobImageLeft);
        // Here the caps measure height: a knob 60 tall with caps of 6 gets a middle of 48,
        // starting 6 below its top.
        p.drawImage(QRectF(knob.x() + 1, knob.y() + m_mPuntaWidth, 13, knob.height() - 2 * m_mPuntaWidth),
                    m_mKnobImageMiddle);
        p.drawImage(QRectF(knob.x() + 1, knob.y() + knob.height() - m_mPuntaWidth, 13, m_mPuntaWidth),
                    m_mKnobImageRight);
    }
    if (sub.height() > 0)
        p.drawImage(QRectF(sub), m_mKnobArrowImageLeft);
    if (add.height() > 0)
        p.drawImage(QRectF(add), m_mKnobArrowImageRight);
}
