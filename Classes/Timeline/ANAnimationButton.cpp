/*
 * Paints a timeline button and turns left clicks into actions chosen by mTag. Tags -1 and 1 begin
 * a scrub on press, feed it while the mouse moves and end it on release; the other tags act on
 * release. A press sets mHighlighted, and release acts only if it is set. The mouse handlers do
 * not call QAbstractButton's, so clicked() is emitted for the mouse only where this code does it.
 */
#include "Classes/Timeline/ANAnimationButton.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Timeline/ANScrub.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVTimelineImages.h"
#include "Platform/UI/InputMapping.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

ANAnimationButton::ANAnimationButton(GVSprites* sprites, int tag, QLabel* speedField, QWidget* parent)
    : QAbstractButton(parent), mSprites(sprites), mTag(tag)
{
    setFocusPolicy(Qt::NoFocus);
    mScrub = std::make_unique<ANScrub>(sprites, speedField);
}

ANAnimationButton::~ANAnimationButton() = default;

void ANAnimationButton::setImageName(const QString& name)
{
    mImageName = name;
    update();
}

void ANAnimationButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(110, 110, 110));
    p.setBrush(mHighlighted ? QColor(170, 170, 170) : QColor(215, 215, 215));
    // The half-pixel inset puts the one-pixel outline on pixel centres, which keeps it sharp and
    // inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    if (!mImageName.isEmpty()) {
        const QImage& img = timelineimages::image(mImageName);
        p.drawImage(QPointF((width() - img.width()) / 2.0, (height() - img.height()) / 2.0), img);
    } else {
        p.setPen(QColor(40, 40, 40));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
}

void ANAnimationButton::mousePressEvent(QMouseEvent* event)
{
    // A refused press leaves mHighlighted false, so the matching release triggers no action.
    if (ExportRunning() || event->button() != Qt::LeftButton)
        return;
    mHighlighted = true;
    update();
    mPress = event->position();
    if (mTag == -1 || mTag == 1)
        mScrub->begin(mTag, platform::input::isOptionDown(event->modifiers()));
}

void ANAnimationButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!mScrub->isActive())
        return;
    // Measured in the window: the button itself does not move.
    const QPointF now = mapTo(window(), event->position());
    const QPointF press = mapTo(window(), mPress);
    mScrub->setOption(platform::input::isOptionDown(event->modifiers()));
    // Passes the whole distance since the press, not since the last event: pressed at 100 and now
    // at 130 gives 30.
    mScrub->drag(now.x() - press.x());
}

void ANAnimationButton::keyPressEvent(QKeyEvent* event)
{
    // Lets the modifier change take effect during a scrub without waiting for a mouse move.
    if (mScrub->isActive())
        mScrub->setOption(platform::input::isOptionDown(event->modifiers()));
    QAbstractButton::keyPressEvent(event);
}

void ANAnimationButton::keyReleaseEvent(QKeyEvent* event)
{
    if (mScrub->isActive())
        mScrub->setOption(platform::input::isOptionDown(event->modifiers()));
    QAbstractButton::keyReleaseEvent(event);
}

void ANAnimationButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Ended before the export check, so a scrub is closed even when an export has started since
    // the press.
    mScrub->end();
    if (!ExportRunning() && mHighlighted) {
        switch (mTag) {
        case 2:
            mSprites->GoToTheEnd();
            break;
        case 0:
            if (ANAnimation* clock = mSprites->clock())
                clock->PlayStopMovie();
            break;
        case -2:
            mSprites->GoToTheBeginning();
            break;
        // A button without a transport role reports the click to whoever is connected.
        case kNoRole:
            emit clicked();
            break;
        // Tags -1 and 1 arrive here: their work was done by the scrub.
        default:
            break;
        }
    }
    mHighlighted = false;
    update();
}
