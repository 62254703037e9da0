#include "ANWindowAbout.h"

#include <QKeyEvent>
#include <QMouseEvent>

ANWindowAbout::ANWindowAbout(ANAbout* aboutObj, QWidget* parent) : QDialog(parent), m_oAboutObj(aboutObj)
{
    setObjectName(QStringLiteral("aboutWindow"));
    setModal(true);
}

ANWindowAbout::~ANWindowAbout() = default;

void ANWindowAbout::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    done(0);
}

void ANWindowAbout::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    done(0);
}
