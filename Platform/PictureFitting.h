// Fitting a picture's size into a frame. Platform core, so that the
// thumbnailer and the model share one rule.
#pragma once

#include <QRectF>

// A size fitted into a frame, as a rectangle in the frame. Sizes are
// truncated to whole units; a size that cannot be computed (a zero size in
// a zero frame) becomes 0.
// Shrinks only: a size that fits comes back unchanged at (0, 0), not
// centred; otherwise it is divided by the larger of the two ratios and
// centred.
QRectF ShrinkToFitCentered(double width, double height, double frameWidth, double frameHeight);
