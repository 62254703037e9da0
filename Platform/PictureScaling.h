// Pictures turned the way their files say they are to be seen (the EXIF
// orientation of a camera's JPEG, a TIFF's orientation tag), and scaled
// and converted to a texture's 8-bit RGBA in one pass over the picture.
#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QSize>

#include <functional>

namespace platform::picture {

// How a stored picture is turned to be seen upright, as QImageReader
// reports it (transformation()): mirrored and flipped first, then a
// quarter turn clockwise.
using Orientation = QImageIOHandler::Transformations;

// The size of a stored picture of that size once turned upright.
QSize orientedSize(QSize stored, Orientation orientation);

// The picture turned upright, pixel for pixel as QImageReader's automatic
// transformation turns it.
QImage upright(const QImage& stored, Orientation orientation);

// The stored picture turned upright, scaled to size with Qt's smooth
// scaling and converted to 8-bit RGBA with tight rows. A picture of 8-bit
// channels is scaled as Qt's smooth scaling scales it (QImage::
// smoothScaled): as RGB32, or as premultiplied ARGB32 when it has alpha;
// the bytes are those of
//   upright(stored, orientation).convertToFormat(RGB32 or ARGB32_Premultiplied)
//       .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
//       .convertToFormat(QImage::Format_RGBA8888)
// (without the scaling when size is the upright picture's). Where size is
// at least the upright picture's on both sides (a texture's power-of-two
// sides) the turn, the scaling and the conversion are one pass over the
// picture; a picture kept at its size and not turned is converted in
// place. Deeper pictures (16-bit, floating point) are turned, scaled and
// converted by Qt. The picture is taken (hand it over with std::move, or
// a copy is made where it would be changed). A large result lives in
// memory of its own (largeImage). Null when the size is empty or memory
// runs out.
QImage uprightScaledRGBA(QImage stored, Orientation orientation, QSize size);

// The same rows handed on a band of at most bandRows rows at a time
// (tight RGBA rows from firstRow on), each while it is in the cache: a
// picture scaled up in the one pass is never held whole. The taker
// answers false to stop. False when the picture cannot be made or the
// taker stopped.
using BandTaker = std::function<bool(int firstRow, int rows, const uchar* pixels)>;
bool uprightScaledRGBABands(QImage stored, Orientation orientation, QSize size, int bandRows, const BandTaker& take);

// Converts a picture of 32-bit pixels to another 32-bit format in place,
// a band of rows at a time through Qt's own conversion (the same bytes as
// convertToFormat), without a second picture of the whole size. False,
// with the picture untouched, for other formats or a shared picture.
bool convertInPlace(QImage& picture, QImage::Format to);

} // namespace platform::picture
