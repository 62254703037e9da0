#include "Platform/PictureScaling.h"

#include "Platform/SafePictureReader.h"

#include <QTransform>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::picture {

namespace {

// Rows converted at a time by convertRows: small enough to stay in the
// cache between the pass that writes them and their conversion.
constexpr int kBandRows = 16;

bool is32Bit(QImage::Format format)
{
    return QImage::toPixelFormat(format).bitsPerPixel() == 32;
}

// Pictures of more than 8 bits a channel, which Qt scales in their own
// depth.
bool deep(QImage::Format format)
{
    return QImage::toPixelFormat(format).bitsPerPixel() > 32;
}

// The format Qt's smooth scaling works in for a picture of 8-bit
// channels (QImage::smoothScaled).
QImage::Format scalingFormat(const QImage& picture)
{
    return picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

// Converts count rows of 32-bit pixels in place through a small picture
// of Qt's own, so that the bytes are Qt's conversion's.
void convertRows(uchar* first, qsizetype bytesPerLine, int width, int count, QImage::Format from, QImage::Format to,
                 QImage& scratch)
{
    if (scratch.width() != width || scratch.height() < count || !is32Bit(scratch.format()))
        scratch = QImage(width, std::max(count, kBandRows), from);
    scratch.reinterpretAsFormat(from);
    const size_t row = size_t(width) * 4;
    for (int i = 0; i < count; ++i)
        std::memcpy(scratch.scanLine(i), first + bytesPerLine * i, row);
    scratch.convertTo(to);
    for (int i = 0; i < count; ++i)
        std::memcpy(first + bytesPerLine * i, scratch.constScanLine(i), row);
}

// Where the stored pixel of each upright one lies: the stored pixel of
// upright (u, v) is at origin + u * du + v * dv, counted in pixels.
struct PixelWalk {
    qsizetype origin = 0;
    qsizetype du = 1;
    qsizetype dv = 0;
};

PixelWalk walkOf(const QImage& stored, Orientation orientation)
{
    const qsizetype width = stored.width();
    const qsizetype height = stored.height();
    const qsizetype row = stored.bytesPerLine() / 4;
    // Mirrored and flipped first ...
    PixelWalk w{0, 1, row};
    if (orientation & QImageIOHandler::TransformationMirror) {
        w.origin += width - 1;
        w.du = -1;
    }
    if (orientation & QImageIOHandler::TransformationFlip) {
        w.origin += (height - 1) * row;
        w.dv = -row;
    }
    // ... then a quarter turn clockwise: upright (u, v) is (v, height - 1 - u)
    // of the picture before it.
    if (orientation & QImageIOHandler::TransformationRotate90)
        w = PixelWalk{w.origin + (height - 1) * w.dv, -w.dv, w.du};
    return w;
}

// For each pixel of a scaled side, the source pixel it starts at and the
// weight (of 256) of the next one, as Qt's smooth scaling computes them
// when it scales up (or keeps the size): positions in 16.16 fixed point
// from the middle of the first pixel, the weight the 8 bits below the
// position, none past the last pixel.
struct SidePoints {
    std::vector<qsizetype> at;
    std::vector<int> weight;
};

SidePoints upPoints(int source, int scaled, qsizetype step, qsizetype origin)
{
    SidePoints p;
    p.at.resize(size_t(scaled));
    p.weight.resize(size_t(scaled));
    qint64 position = qint64(0x8000) * source / scaled - 0x8000;
    const qint64 increment = (qint64(source) << 16) / scaled;
    for (int i = 0; i < scaled; ++i) {
        const qint64 pixel = position >> 16;
        p.at[size_t(i)] = origin + std::max<qint64>(0, pixel) * step;
        p.weight[size_t(i)] = (pixel < 0 || pixel >= source - 1) ? 0 : int((position >> 8) & 0xff);
        position += increment;
    }
    return p;
}

// (a * (256 - wb) + b * wb) / 256 for each 8-bit channel, rounded down.
inline quint32 blend(quint32 a, quint32 b, quint32 wb)
{
    const quint32 wa = 256 - wb;
    const quint32 rb = (((a & 0x00ff00ff) * wa + (b & 0x00ff00ff) * wb) >> 8) & 0x00ff00ff;
    const quint32 ag = (((a >> 8) & 0x00ff00ff) * wa + ((b >> 8) & 0x00ff00ff) * wb) & 0xff00ff00;
    return rb | ag;
}

// An ARGB word as the bytes R, G, B, A.
inline void storeRGBA(uchar* to, quint32 p)
{
    qToLittleEndian<quint32>((p & 0xff00ff00) | ((p & 0xff) << 16) | ((p >> 16) & 0xff), to);
}

QImage newRGBA(QSize size)
{
    QImage out = largeImage(size, QImage::Format_RGBA8888);
    if (out.isNull())
        out = QImage(size, QImage::Format_RGBA8888);
    return out;
}

// Where the one pass writes its rows: into a whole picture, or a band at
// a time into a small one that is handed on when full.
struct RowsOut {
    QImage* whole = nullptr;
    QImage band;
    const BandTaker* take = nullptr;

    uchar* row(int y) { return whole ? whole->scanLine(y) : band.scanLine(y % band.height()); }
    qsizetype bytesPerLine() const { return whole ? whole->bytesPerLine() : band.bytesPerLine(); }
    // Rows first to first + count are written.
    bool done(int first, int count) { return whole || (*take)(first, count, band.constBits()); }
};

// The one pass: each pixel of the result from the two by two stored
// pixels around it (fewer at weight 0), blended down then across with the
// arithmetic of Qt's smooth scaling (8-bit weights, each blend rounded
// down), written as RGBA. Each row first blends the two stored rows it
// lies between, once per upright column, then blends across. A stored
// picture of RGB32 or straight ARGB32 is written straight away;
// ARGB32_Premultiplied is unpremultiplied by Qt's conversion, a band of
// rows at a time, while the band is in the cache.
bool scaleUp(const QImage& stored, Orientation orientation, QSize size, RowsOut& out)
{
    const QSize upright = orientedSize(stored.size(), orientation);
    const PixelWalk walk = walkOf(stored, orientation);
    const SidePoints across = upPoints(upright.width(), size.width(), 1, 0);
    const SidePoints down = upPoints(upright.height(), size.height(), walk.dv, walk.origin);
    const auto* pixels = reinterpret_cast<const quint32*>(stored.constBits());
    const bool premultiplied = stored.format() == QImage::Format_ARGB32_Premultiplied;
    // RGB32 keeps whatever its decoder left in the alpha byte; Qt's
    // conversion makes it opaque.
    const quint32 opaque = stored.format() == QImage::Format_RGB32 ? 0xff000000u : 0u;
    const int columns = upright.width();
    const qsizetype du = walk.du;
    const qsizetype dv = walk.dv;
    std::vector<quint32> column(static_cast<size_t>(columns));
    QImage scratch;
    const int width = size.width();
    const int bandRows = out.whole ? kBandRows : out.band.height();
    for (int y = 0; y < size.height(); ++y) {
        const quint32* row = pixels + down.at[size_t(y)];
        const quint32 wy = quint32(down.weight[size_t(y)]);
        if (wy) {
            for (int u = 0; u < columns; ++u)
                column[size_t(u)] = blend(row[u * du], row[u * du + dv], wy);
        } else {
            for (int u = 0; u < columns; ++u)
                column[size_t(u)] = row[u * du];
        }
        uchar* dest = out.row(y);
        for (int x = 0; x < width; ++x) {
            const size_t u = size_t(across.at[size_t(x)]);
            const quint32 wx = quint32(across.weight[size_t(x)]);
            quint32 p = column[u];
            if (wx)
                p = blend(p, column[u + 1], wx);
            if (premultiplied)
                std::memcpy(dest + 4 * x, &p, 4);
            else
                storeRGBA(dest + 4 * x, p | opaque);
        }
        if ((y + 1) % bandRows == 0 || y + 1 == size.height()) {
            const int first = y - y % bandRows;
            if (premultiplied)
                convertRows(out.row(first), out.bytesPerLine(), width, y + 1 - first,
                            QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA8888, scratch);
            if (!out.done(first, y + 1 - first))
                return false;
        }
    }
    return true;
}

QImage scaleUpWhole(const QImage& stored, Orientation orientation, QSize size)
{
    QImage whole = newRGBA(size);
    RowsOut out;
    out.whole = &whole;
    if (whole.isNull() || !scaleUp(stored, orientation, size, out))
        return QImage();
    return whole;
}

// What Qt does without the one pass: turn, scale (a picture of 8-bit
// channels in the format its smooth scaling works in), convert.
QImage uprightScaledByQt(const QImage& stored, Orientation orientation, QSize size)
{
    QImage out = upright(stored, orientation);
    if (out.size() != size) {
        if (!deep(out.format()))
            out.convertTo(scalingFormat(out));
        out = out.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    out.convertTo(QImage::Format_RGBA8888);
    if (!out.isNull() && out.bytesPerLine() != qsizetype(out.width()) * 4)
        out = out.copy();
    return out;
}

// Whether the picture is scaled up (or kept at its size on a side) in the
// one pass: 8-bit channels and no side smaller.
bool scaledInOnePass(const QImage& stored, Orientation orientation, QSize size)
{
    const QSize upright = orientedSize(stored.size(), orientation);
    return size != upright && size.width() >= upright.width() && size.height() >= upright.height()
        && !deep(stored.format());
}

// Converted as Qt's smooth scaling converts it, in place where it can.
bool toScalingFormat(QImage& stored)
{
    const QImage::Format scaling = scalingFormat(stored);
    if (stored.format() != scaling && !convertInPlace(stored, scaling))
        stored.convertTo(scaling);
    return !stored.isNull();
}

} // namespace

QSize orientedSize(QSize stored, Orientation orientation)
{
    return (orientation & QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
}

QImage upright(const QImage& stored, Orientation orientation)
{
    QImage out = stored;
    if (orientation & (QImageIOHandler::TransformationMirror | QImageIOHandler::TransformationFlip))
        out = out.mirrored(orientation & QImageIOHandler::TransformationMirror,
                           orientation & QImageIOHandler::TransformationFlip);
    if (orientation & QImageIOHandler::TransformationRotate90)
        out = out.transformed(QTransform().rotate(90));
    return out;
}

bool convertInPlace(QImage& picture, QImage::Format to)
{
    if (picture.isNull() || !is32Bit(picture.format()) || !is32Bit(to) || !picture.isDetached())
        return false;
    const QImage::Format from = picture.format();
    if (from != to) {
        QImage scratch;
        for (int y = 0; y < picture.height(); y += kBandRows)
            convertRows(picture.scanLine(y), picture.bytesPerLine(), picture.width(),
                        std::min(kBandRows, picture.height() - y), from, to, scratch);
    }
    return picture.reinterpretAsFormat(to);
}

QImage uprightScaledRGBA(QImage stored, Orientation orientation, QSize size)
{
    if (stored.isNull() || size.isEmpty())
        return QImage();
    const QSize upright = orientedSize(stored.size(), orientation);
    const QImage::Format format = stored.format();
    if (size == upright) {
        // Kept at its size: converted where it lies, or turned on the way
        // to a picture of its own.
        if (orientation == QImageIOHandler::TransformationNone && convertInPlace(stored, QImage::Format_RGBA8888)) {
            if (stored.bytesPerLine() != qsizetype(stored.width()) * 4)
                stored = stored.copy();
            return stored;
        }
        if (orientation != QImageIOHandler::TransformationNone
            && (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
                || format == QImage::Format_ARGB32_Premultiplied))
            return scaleUpWhole(stored, orientation, size);
        return uprightScaledByQt(stored, orientation, size);
    }
    if (!scaledInOnePass(stored, orientation, size))
        return uprightScaledByQt(stored, orientation, size);
    if (!toScalingFormat(stored))
        return QImage();
    return scaleUpWhole(stored, orientation, size);
}

bool uprightScaledRGBABands(QImage stored, Orientation orientation, QSize size, int bandRows, const BandTaker& take)
{
    if (stored.isNull() || size.isEmpty() || bandRows <= 0)
        return false;
    if (!scaledInOnePass(stored, orientation, size)) {
        const QImage whole = uprightScaledRGBA(std::move(stored), orientation, size);
        return !whole.isNull() && take(0, whole.height(), whole.constBits());
    }
    if (!toScalingFormat(stored))
        return false;
    RowsOut out;
    out.band = QImage(size.width(), std::min(bandRows, size.height()), QImage::Format_RGBA8888);
    out.take = &take;
    return !out.band.isNull() && scaleUp(stored, orientation, size, out);
}

} // namespace platform::picture
