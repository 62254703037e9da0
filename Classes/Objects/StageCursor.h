// The stage's cursor, one for all stage views: where the pointer is in the
// working stage view and the depth of the 3D cross cursor. The stage view
// owns it; it sits at the model's level because the path editing and the
// point drags of the geometry helpers read and write the position too.
// Main thread only.
#pragma once

#include <QPointF>

// The pointer position in the working stage view, in GL window coordinates
// (pixels, origin at the bottom left). The application's event routing
// writes it on every mouse move and drag while the stage is not full
// screen; the handle drags and the path editing write the wanted point
// into it before each move.
extern QPointF gStageCursorPoint;
// The depth of the cross cursor, moved by vertical pointer motion with
// Option held, and the pointer's y at the previous event (the event
// routing moves them; the pen tool sets both to 0).
extern float gStageCursorDepth;
extern float gStageCursorLastY;
