/*
 * Funnels clicks and key presses into done(0), so exec() returns 0 whichever input dismisses the
 * box.
 */
#include "Classes/Shell/ANWindowAbout.h"

#include <QKeyEvent>
#include <QMouseEvent>

ANWindowAbout::ANWindowAbout(ANAbout* aboutObj, QWidget* parent) : QDialog(parent), m_oAboutObj(aboutObj)
{
    setObjectName(QStringLiteral("aboutWindow"));
    setModal(true);
}

ANWindowAbout::~ANWindowAbout() = default;

void ANWindowAbout::mouseDown(QMouseEvent* event)
{
    if (event)
        event->accept();
    done(0);
}

void ANWindowAbout::keyDown(QKeyEvent* event)
{
    if (event)
        event->accept();
    done(0);
}

void ANWindowAbout::mousePressEvent(QMouseEvent* event)
{
    mouseDown(event);
}

void ANWindowAbout::keyPressEvent(QKeyEvent* event)
{
    // QDialog's own handler is not called, so Enter and Escape end the run like other keys.
    keyDown(event);
}
