// Measuring and drawing attributed strings, one point to one pixel.
//
// Text is laid out in a QTextDocument without margins on a 72-dpi device,
// so a 12-point font is 12 pixels high; tabs stop every 28 points. Stroke
// and shadow are drawn as the attributes say (a shadow's y offset is up).
#pragma once

#include "Platform/Text/ANAttributedString.h"

#include <QImage>
#include <QSizeF>

class QTextDocument;

namespace platform::text {

// Larger pictures are not made: paintAttributedString answers a null
// image instead of allocating without bound.
constexpr qint64 kMaxPaintPixels = qint64(64) << 20;
// At most this many different shadow geometries are drawn separately;
// further ones are drawn with the last of these.
constexpr int kMaxShadowLayers = 16;

// The size the text takes without wrapping (the widest line, the height
// of all lines). An empty string measures (0, 0).
QSizeF sizeOfAttributedString(const ANAttributedString& text);

// Lays the text out into document as the painter does; width 0 or less
// lays it out without wrapping.
void layOutForPainting(const ANAttributedString& text, double width, QTextDocument& document);

// The text laid out at width (wrapping at words), drawn into a transparent
// premultiplied ARGB picture of that width (rounded up) and of the laid-out
// height, or of height when it is positive. Width 0 or less takes the
// unwrapped width. A null image when the picture would be empty or larger
// than kMaxPaintPixels.
QImage paintAttributedString(const ANAttributedString& text, double width, double height = -1.0);

// Blurs a premultiplied picture in place with a Gaussian of the given
// standard deviation (three box passes each way).
void blurImage(QImage& image, double sigma);

} // namespace platform::text
