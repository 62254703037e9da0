// A stage view as the document model sees it: the document controller
// keeps its stage views in one registry of this type, the clock draws
// them, and opening a document hands each pane its view state. The stage
// view implements it (until it exists, the placeholder view of the shell
// does); the calls of the drawing pass, picking and capture are added with
// the stage view.
#pragma once

#include "Platform/Value.h"

#include <QPointF>

class ANStageView {
public:
    virtual ~ANStageView() = default;

    // The view state the layouts and the document store (cameras, grid,
    // polygon mode, pane index).
    virtual platform::Dict GetCamerasDict() const = 0;
    virtual void SetCamerasDict(const platform::Dict& dict) = 0;

    // A point of the view's window (an event's scene position) in the
    // view's own coordinates.
    virtual QPointF MapFromWindow(const QPointF& windowPoint) const = 0;
};
