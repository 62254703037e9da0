#include "Classes/Objects/StageCursor.h"

QPointF gStageCursorPoint;
float gStageCursorDepth = 0.0f;
float gStageCursorLastY = 0.0f;
