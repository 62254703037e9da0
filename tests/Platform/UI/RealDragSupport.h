// A drag made of real mouse events: a press on the source, moves past the
// drag distance (the source's own code then starts QDrag::exec), and,
// inside the drag's event loop, moves over the target and a release there.
// Qt's X11 drag reads the mouse events the application receives and finds
// the window under the pointer through the X server, so a drop reaches the
// target through the same path as a person's drag does.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace testsupport {

struct RealDrag {
    // The drag's event loop ran (the source started a drag).
    bool started = false;
    // The target was offered the drag, and the drop itself.
    bool entered = false;
    bool dropped = false;
};

inline RealDrag realDrag(QWidget* source, QPoint from, QWidget* target, QPoint to)
{
    RealDrag result;
    // What reaches the target, whoever takes it.
    struct Watch : QObject {
        RealDrag* r = nullptr;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::DragEnter)
                r->entered = true;
            else if (e->type() == QEvent::Drop)
                r->dropped = true;
            return false;
        }
    } watch;
    watch.r = &result;
    target->installEventFilter(&watch);
    QPointer<QWidget> guard(target);
    QTimer inLoop;
    inLoop.setSingleShot(true);
    inLoop.setInterval(0);
    QObject::connect(&inLoop, &QTimer::timeout, [&] {
        result.started = true;
        if (!guard)
            return;
        // Another window of the display may lie over the target.
        guard->window()->raise();
        QApplication::processEvents();
        // Enter, then move within: the target sees enter and move events.
        QTest::mouseMove(guard, to - QPoint(3, 3));
        QTest::qWait(20);
        QTest::mouseMove(guard, to);
        QTest::qWait(20);
        QTest::mouseRelease(guard, Qt::LeftButton, Qt::NoModifier, to);
    });
    QTest::mousePress(source, Qt::LeftButton, Qt::NoModifier, from);
    inLoop.start();
    // The first move may only arm the drag (item views); the second
    // starts it and returns when the drop is over.
    const int step = QApplication::startDragDistance() + 4;
    QTest::mouseMove(source, from + QPoint(step / 2, step / 2));
    if (!result.started)
        QTest::mouseMove(source, from + QPoint(step, step));
    if (!result.started) {
        // No drag loop ran: the timer must not fire in a later loop.
        inLoop.stop();
        QTest::mouseRelease(source, Qt::LeftButton, Qt::NoModifier, from + QPoint(step, step));
    }
    // The drag hands the release back to the target afterwards.
    QApplication::processEvents();
    if (guard)
        guard->removeEventFilter(&watch);
    return result;
}

} // namespace testsupport
