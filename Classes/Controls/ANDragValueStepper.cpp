/*
 * Turns a held arrow into a timed series of steps within one slider gesture. The event filters
 * pass left-button presses and releases to mouseDown and mouseUp, and a non-zero mDirection marks
 * a press under way. Each Step offers its new value to the slider, whose base ArrowChangedValue
 * clamps it and sets it back here, so the next step starts from the clamped value.
 */
#include "Classes/Controls/ANDragValueStepper.h"

#include "Classes/Controls/ANDragValueSlider.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Forwards the presses and releases of an arrow with their modifiers.
class ArrowFilter : public QObject {
public:
    ArrowFilter(ANDragValueStepper* stepper, int direction)
        : QObject(stepper)
        , mStepper(stepper)
        , mDirection(direction)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!mStepper->isEnabled())
            return false;
        // The second press of a quick pair arrives as a double click and must step too.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton)
                mStepper->mouseDown(mDirection, e->modifiers());
        } else if (event->type() == QEvent::MouseButtonRelease) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                mStepper->mouseUp();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    ANDragValueStepper* mStepper;
    int mDirection;
};

} // namespace

ANDragValueStepper::ANDragValueStepper(QWidget* parent)
    : QWidget(parent)
    , mUp(new QToolButton(this))
    , mDown(new QToolButton(this))
    , mRepeat(new QTimer(this))
    , mWatch(this, [this] { mouseUp(); })
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* b : {mUp, mDown}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(14, 10);
        layout->addWidget(b);
    }
    mUp->setArrowType(Qt::UpArrow);
    mDown->setArrowType(Qt::DownArrow);
    mUp->installEventFilter(new ArrowFilter(this, 1));
    mDown->installEventFilter(new ArrowFilter(this, -1));
    mRepeat->setSingleShot(false);
    connect(mRepeat, &QTimer::timeout, this, [this] {
        // The first timeout comes after 400 ms; later ones follow every 50 ms, until the next
        // press starts the timer at 400 again.
        mRepeat->setInterval(50);
        Step(mDirection);
    });
}

void ANDragValueStepper::mouseDown(int direction, Qt::KeyboardModifiers modifiers)
{
    // A press whose release never came ends first.
    mouseUp();
    mIncrement = IncrementForPress(modifiers);
    mDirection = direction;
    mWatch.start(Qt::LeftButton);
    // The slider takes its start value now and sets it here, so the first step counts from that
    // value and not from an older one.
    if (mTarget)
        mTarget->mouseDownNoDoubleClick(nullptr);
    Step(direction);
    // Held arrows keep stepping after a pause.
    mRepeat->start(400);
}

void ANDragValueStepper::mouseUp()
{
    // With no press under way nothing is sent, so mouseDown can call this first and a repeated end
    // does nothing.
    if (mDirection == 0)
        return;
    mRepeat->stop();
    mDirection = 0;
    mWatch.stop();
    if (mTarget)
        mTarget->mouseUp(nullptr);
}

void ANDragValueStepper::DropPress()
{
    mRepeat->stop();
    mDirection = 0;
    mWatch.stop();
}

void ANDragValueStepper::Step(int direction)
{
    double v = mValue + direction * mIncrement;
    if (mWraps) {
        // Passing a limit lands on the opposite one without carrying the excess: with limits 0 and
        // 360, 355 + 10 gives 0, not 5.
        if (v > mMax)
            v = mMin;
        else if (v < mMin)
            v = mMax;
    } else {
        v = std::max(std::min(v, mMax), mMin);
    }
    mValue = v;
    if (mTarget)
        mTarget->ArrowChangedValue(this);
}
