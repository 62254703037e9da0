/*
 * Paints the counter's dark background and turns mouse input on it into jumps and scrubs of the
 * playback time. Press, drag and release share the press point and one ANScrub, which does the
 * timed stepping. An Option press and the first move of a drag also set m_mLastPlayBackTime, the
 * time a plain double click goes back to.
 */
#include "Classes/Timeline/ANDisplayCounterFrameImageView.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Timeline/ANScrub.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Platform/UI/InputMapping.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

ANDigitImageView::ANDigitImageView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ANDigitImageView::setImage(const QImage& image)
{
    mImage = image;
    update();
}

void ANDigitImageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(QPoint(0, 0), mImage);
}

ANDisplayCounterFrameImageView::ANDisplayCounterFrameImageView(GVSprites* sprites, QLabel* speedField,
                                                               QWidget* parent)
    : QWidget(parent), mSpritesObj(sprites), m_oXSpeedField(speedField)
{
    setObjectName(QStringLiteral("oDisplayCounterCenter"));
    setFixedSize(174, 34);
    mScrub = std::make_unique<ANScrub>(sprites, speedField);
    if (m_oXSpeedField) {
        m_oXSpeedField->clear();
        m_oXSpeedField->hide();
    }
}

ANDisplayCounterFrameImageView::~ANDisplayCounterFrameImageView() = default;

void ANDisplayCounterFrameImageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(30, 30, 30));
}

void ANDisplayCounterFrameImageView::mousePressEvent(QMouseEvent* event)
{
    m_mClickedPoint = event->position();
    ANAnimation* clock = mSpritesObj->clock();
    // A plain press leaves the remembered time alone, so that the double click it may begin can
    // still go back to it.
    if (platform::input::isOptionDown(event->modifiers()) && clock)
        m_mLastPlayBackTime = clock->mPlayBackTime();
}

void ANDisplayCounterFrameImageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    ANAnimation* clock = mSpritesObj->clock();
    if (platform::input::isOptionDown(event->modifiers())) {
        mSpritesObj->GoToTheBeginning();
        return;
    }
    if (clock)
        clock->setMPlayBackTime(m_mLastPlayBackTime);
    if (GVSpritesView* view = mSpritesObj->oSpritesView())
        view->UpdateWithPlayBackTimer();
}

void ANDisplayCounterFrameImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // The scrub starts with the first move, not the press, so a click alone leaves a running clock
    // going. The time is read before begin, since the scrub's passes then move it.
    if (!mScrub->isActive()) {
        ANAnimation* clock = mSpritesObj->clock();
        if (clock)
            m_mLastPlayBackTime = clock->mPlayBackTime();
        mScrub->begin(0, platform::input::isOptionDown(event->modifiers()));
    }
    mScrub->setOption(platform::input::isOptionDown(event->modifiers()));
    mScrub->drag(event->position().x() - m_mClickedPoint.x());
}

void ANDisplayCounterFrameImageView::mouseReleaseEvent(QMouseEvent*)
{
    // After a click without a drag the scrub is inactive and end returns at once.
    mScrub->end();
}
