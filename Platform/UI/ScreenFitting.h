// Keeps the programs' windows whole on the screen: a window is shown, or
// moved or resized by the program, and its frame (title bar and borders
// included) ends up within the available area of its screen, shrunk to it
// when the window is larger.
//
// Under a window manager the frame is known only once the manager has
// framed the window after it was mapped, and a window shown again is
// placed anew by the manager: so a window is fitted as it is shown, with
// the frame margins last seen on any window, and again once its own frame
// is known and the manager has placed it. A move or resize that the user
// makes through the window manager is left alone.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace platform {

// Where a frame goes to lie whole within `area`: a frame wider or taller
// than the area takes its width or height (never below `minimum`, the
// smallest frame the window can have); then it moves in by the shortest
// way. A frame that still does not fit keeps its top left corner, with
// its title bar, inside the area.
QRect frameFittedInto(const QRect& frame, const QRect& area, const QSize& minimum = QSize(0, 0));

// Fits every top-level window of the application when it is shown, moved
// or resized by the program. Installed once; later calls do nothing.
void keepWindowsOnScreen();

} // namespace platform
