/*
 * Builds small pictures of files and paints them centred in a rectangle. Each factory loads or
 * draws one picture and records two sizes with it: an original size and the size it is drawn at,
 * which drawInRect later uses. Image files fill mBitmap, while movies, SVG outlines and icons fill
 * mPicture, and mImage picks whichever is set. A factory that cannot read its file returns null
 * and leaves the choice of a substitute to the caller, except that a movie file without video goes
 * on to the icon factory. The icon and sound factories need no readable file, because they can
 * draw their own picture.
 */
#include "Classes/Inspector/ANThumbnail.h"

#include "Classes/Paths/ANImportFromSVG.h"
#include "Platform/Archive.h"
#include "Platform/Files/RegularFile.h"
#include "Platform/Media/MovieReader.h"
#include "Platform/PictureScaling.h"
#include "Platform/SafePictureReader.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Drawn when the icon theme has none for the file: a folder or a page with
// a turned corner, 32 points.
QImage fallbackIcon(bool folder)
{
    QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1.0));
    if (folder) {
        p.setBrush(QColor(120, 170, 230));
        // The coordinates end in .5 so that the one-unit outline covers whole pixels instead of
        // being spread over two by the antialiasing.
        QPainterPath tab;
        tab.addRoundedRect(QRectF(2.5, 6.5, 12, 6), 1.5, 1.5);
        p.drawPath(tab);
        p.drawRoundedRect(QRectF(2.5, 9.5, 27, 19), 2, 2);
    } else {
        p.setBrush(Qt::white);
        QPainterPath page;
        page.moveTo(6.5, 2.5);
        page.lineTo(20.5, 2.5);
        page.lineTo(26.5, 8.5);
        page.lineTo(26.5, 29.5);
        page.lineTo(6.5, 29.5);
        page.closeSubpath();
        p.drawPath(page);
        p.drawLine(QPointF(20.5, 2.5), QPointF(20.5, 8.5));
        p.drawLine(QPointF(20.5, 8.5), QPointF(26.5, 8.5));
    }
    p.end();
    return icon;
}

// A sound: a loudspeaker sending out waves, 64 points, drawn here for
// every sound file (an icon theme may have no picture for them, and a
// desktop without a theme shows a blank page).
QImage soundIcon()
{
    QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(110, 110, 110));
    QPainterPath speaker;
    speaker.moveTo(8, 24);
    speaker.lineTo(18, 24);
    speaker.lineTo(32, 11);
    speaker.lineTo(32, 53);
    speaker.lineTo(18, 40);
    speaker.lineTo(8, 40);
    speaker.closeSubpath();
    p.drawPath(speaker);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(40, 110, 200), 3.5, Qt::SolidLine, Qt::RoundCap));
    // Three arcs around the point (32, 32) at the speaker's mouth. Qt counts angles in sixteenths
    // of a degree from three o'clock, so each arc runs from 45 degrees below to 45 above and opens
    // to the right. The widest reaches x = 57, which with half the pen's width still fits in the
    // 64 points.
    for (const double radius : {9.0, 17.0, 25.0}) {
        const QRectF around(32 - radius, 32 - radius, 2 * radius, 2 * radius);
        p.drawArc(around, -45 * 16, 90 * 16);
    }
    p.end();
    return icon;
}

// The largest SVG file whose outlines are drawn as its thumbnail: the
// browser draws its thumbnails as it scrolls.
constexpr qint64 kMaxSVGThumbnailBytes = 4 * 1024 * 1024;

} // namespace

QSizeF ANThumbnail::FittedSize(QSizeF source, QSizeF preferred)
{
    const double w = source.width();
    const double h = source.height();
    if (w <= 0 || h <= 0)
        return QSizeF();
    // The source's own size is taken only when the preferred size is larger both ways. Otherwise
    // the side with the larger ratio is shortened to the smaller ratio: 200 x 100 in 76 x 76 has
    // ratios 0.38 and 0.76, so the height becomes 100 * 0.38 = 38 and the result is 76 x 38. At
    // least one ratio is then 1 or less, which is why nothing is enlarged.
    QSizeF target = (preferred.width() > w && preferred.height() > h) ? QSizeF(w, h) : preferred;
    const double rh = target.height() / h;
    const double rw = target.width() / w;
    if (rh != rw) {
        if (rh > rw)
            target.setHeight(h * rw);
        else
            target.setWidth(w * rh);
    }
    return target;
}

bool ANThumbnail::FitsAllocationLimit(QSize size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    const int limitMb = QImageReader::allocationLimit();
    // In Qt a limit of zero means that there is none.
    if (limitMb <= 0)
        return true;
    // Counted at four bytes a pixel, in 64 bits so that large sides cannot overflow an int. With a
    // limit of 256, a picture of 8192 x 8192 comes to exactly 256 MB and passes; one more column
    // is refused.
    const qint64 bytes = qint64(size.width()) * qint64(size.height()) * 4;
    return bytes <= qint64(limitMb) * 1024 * 1024;
}

std::unique_ptr<ANThumbnail> ANThumbnail::initThumbnailWithPath(const QString& path, QSizeF preferredSize)
{
    // A regular file only: a named pipe in a browsed folder would block.
    platform::picture::PictureFile file(path);
    if (!file.isOpen())
        return nullptr;
    QImageReader& reader = file.reader();
    reader.setAutoTransform(true);
    const QSize declared = reader.size();
    // Formats that decode at a smaller size still allocate the whole
    // picture first in some plugins: the declared size must fit the limit.
    if (!declared.isValid() || !FitsAllocationLimit(declared))
        return nullptr;
    // The decoding box is a square on the preferred width; the preferred height only counts in
    // FittedSize below. A picture that already fits the square is decoded at its declared size.
    const int side = std::max(1, int(preferredSize.width()));
    QSize scaled = declared;
    if (scaled.width() > side || scaled.height() > side)
        scaled = platform::MovieReader::sizeWithin(declared, side);
    // The reader scales the picture as stored, then turns it upright; the
    // place it is drawn in has the upright picture's shape.
    reader.setScaledSize(scaled);
    const QSize upright = platform::picture::orientedSize(declared, reader.transformation());
    QImage bitmap = reader.read();
    if (bitmap.isNull())
        return nullptr;
    std::unique_ptr<ANThumbnail> t(new ANThumbnail);
    t->mBitmap = std::move(bitmap);
    // This is the size of the decoded bitmap, which is smaller than the file's declared size when
    // the reader scaled it.
    t->m_mOriginalSize = QSizeF(t->mBitmap.size());
    // Worked out from the upright declared size and not from the bitmap, whose whole-pixel sides
    // may have lost a little of the aspect. A 4000 x 3000 photo stored on its side is 3000 x 4000
    // upright and is drawn at 57 x 76 in a 76-point square.
    t->mDestSize = FittedSize(QSizeF(upright), preferredSize);
    return t;
}

std::unique_ptr<ANThumbnail> ANThumbnail::initThumbnailWithMoviePath(const QString& path, QSizeF preferredSize)
{
    platform::MediaError error;
    std::unique_ptr<platform::MovieReader> reader =
        platform::MovieReader::open(path, &error, platform::MovieReader::VideoAndAudio);
    if (!reader) {
        qWarning("Error GetThumbnailFromMovie aQTSong initWithURL: %s", qPrintable(path));
        return nullptr;
    }
    // A sound opens here as well, since audio is accepted, but has no frame to show.
    if (!reader->hasVideo() || reader->naturalSize().isEmpty())
        return initThumbnailWithIconPath(path, preferredSize);
    // The frame is asked for at twice the longer side, and at 64 or more, so that the smooth
    // reduction in GetThumbnailFromImage has pixels to work with. A side of 76 asks for 152.
    const int side = int(std::ceil(std::max(preferredSize.width(), preferredSize.height())));
    reader->setOutputSize(platform::MovieReader::sizeWithin(reader->naturalSize(), std::max(side * 2, 64)));
    // The picture a quarter of the way in, on whole time-scale units.
    const int scale = std::max(1, reader->timeScale());
    // Truncated to a whole unit: a duration of 5 at time scale 30 gives 37.5 units, cut to 37, so
    // the frame is taken at 37 / 30 = 1.23. The scale is kept at 1 or more because it is also the
    // divisor.
    const double at = std::trunc(reader->duration() * scale * 0.25) / scale;
    const platform::VideoFrame frame = reader->frameAt(at, &error);
    if (frame.isNull()) {
        qWarning("Error initThumbnailWithMoviePath:GetMoviePict:pictDataH is nil for path %s", qPrintable(path));
        return nullptr;
    }
    std::unique_ptr<ANThumbnail> t(new ANThumbnail);
    // The movie's natural size is kept here, not that of the reduced frame.
    t->m_mOriginalSize = QSizeF(reader->naturalSize());
    t->mPicture = GetThumbnailFromImage(frame.image, preferredSize);
    t->mDestSize = QSizeF(t->mPicture.size());
    return t;
}

std::unique_ptr<ANThumbnail> ANThumbnail::initThumbnailWithIconPath(const QString& path, QSizeF preferredSize)
{
    const QFileInfo info(path);
    QImage icon;
    if (!path.isEmpty()) {
        QFileIconProvider provider;
        const QIcon themed = provider.icon(info);
        if (!themed.isNull())
            icon = themed.pixmap(QSize(128, 128)).toImage();
    }
    // Reached with an empty path, with no themed icon, and with an icon that yields no pixmap. An
    // empty path is no folder, so it gets the page.
    if (icon.isNull())
        icon = fallbackIcon(info.isDir());
    return fromIcon(icon, preferredSize);
}

std::unique_ptr<ANThumbnail> ANThumbnail::initThumbnailWithSoundPath(const QString&, QSizeF preferredSize)
{
    return fromIcon(soundIcon(), preferredSize);
}

std::unique_ptr<ANThumbnail> ANThumbnail::initThumbnailWithSVGPath(const QString& path, QSizeF preferredSize)
{
    const std::optional<QByteArray> data = platform::readRegularFile(path, kMaxSVGThumbnailBytes);
    if (!data)
        return nullptr;
    // The outlines as the program reads them (what an import builds),
    // each filled and stroked in its own colours.
    ANImportFromSVG reader;
    const std::optional<platform::Array> outlines = reader.parseSVGData(*data);
    if (!outlines || outlines->empty())
        return nullptr;
    struct Shape {
        QPainterPath path;
        std::optional<QColor> fill, stroke;
    };
    std::vector<Shape> shapes;
    QRectF drawn;
    // An outline that cannot be decoded, has no segments or has neither fill nor stroke is
    // skipped, and the others are still drawn.
    for (const platform::Value& outline : *outlines) {
        const std::optional<platform::BezierPath> bezier = platform::archive::decodeBezierPath(outline["path"]);
        if (!bezier)
            continue;
        Shape shape;
        // Three points are the most an element needs: a curve has two control points and its end.
        QPointF points[3];
        for (int i = 0; i < bezier->elementCount(); ++i) {
            switch (bezier->elementAtIndex(i, points)) {
            case platform::BezierPath::MoveTo: shape.path.moveTo(points[0]); break;
            case platform::BezierPath::LineTo: shape.path.lineTo(points[0]); break;
            case platform::BezierPath::CurveTo: shape.path.cubicTo(points[0], points[1], points[2]); break;
            case platform::BezierPath::ClosePath: shape.path.closeSubpath(); break;
            }
        }
        if (!outline["fillColor"].isNull())
            shape.fill = platform::archive::decodeColor(outline["fillColor"]);
        if (!outline["strokeColor"].isNull())
            shape.stroke = platform::archive::decodeColor(outline["strokeColor"]);
        if (shape.path.isEmpty() || (!shape.fill && !shape.stroke))
            continue;
        // Only shapes that will be painted widen this area, which stands in when the file declares
        // no usable canvas.
        drawn |= shape.path.boundingRect();
        shapes.push_back(std::move(shape));
    }
    // The canvas the file declares, else what its outlines cover.
    QRectF canvas(0, 0, reader.mCanvasWidth(), reader.mCanvasHeight());
    // Written as a negated test so that a canvas size that is not a number also falls back to the
    // outlines' area.
    if (!(canvas.width() >= 1.0 && canvas.height() >= 1.0))
        canvas = drawn;
    // The scale below divides by both sides, so an area with a zero or infinite side gives no
    // thumbnail.
    if (shapes.empty() || !(canvas.width() > 0.0 && canvas.height() > 0.0) || !std::isfinite(canvas.width())
        || !std::isfinite(canvas.height()))
        return nullptr;
    // Drawn to fill the size along its longer side, as an icon is.
    const double scale = std::min(preferredSize.width() / canvas.width(), preferredSize.height() / canvas.height());
    const QSize size(std::max(1, int(std::round(canvas.width() * scale))),
                     std::max(1, int(std::round(canvas.height() * scale))));
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(QRect(QPoint(0, 0), size));
    // The painter applies the later call to the points first: the canvas corner is moved to the
    // origin in canvas units, then the result is scaled. In the other order the offset would be
    // taken in pixels.
    p.scale(scale, scale);
    p.translate(-canvas.topLeft());
    for (const Shape& shape : shapes) {
        if (shape.fill)
            p.fillPath(shape.path, *shape.fill);
        if (shape.stroke) {
            QPen pen(*shape.stroke, 1.0);
            // A cosmetic pen stays one pixel wide whatever the scale, so the strokes of a large
            // canvas do not fade away in a small picture.
            pen.setCosmetic(true);
            p.strokePath(shape.path, pen);
        }
    }
    p.end();
    std::unique_ptr<ANThumbnail> t(new ANThumbnail);
    t->m_mOriginalSize = canvas.size();
    t->mPicture = std::move(picture);
    t->mDestSize = QSizeF(size);
    return t;
}

std::unique_ptr<ANThumbnail> ANThumbnail::fromIcon(const QImage& icon, QSizeF preferredSize)
{
    std::unique_ptr<ANThumbnail> t(new ANThumbnail);
    t->mIsIcon = true;
    t->m_mOriginalSize = QSizeF(icon.size());
    // Fills the size along one side, up or down.
    QSizeF size = preferredSize;
    // The icon must not be empty, as its sides are divisors; both callers see to that. The side
    // with spare room is shortened: 32 x 32 in 100 x 76 has ratios 3.125 across and 2.375 down, so
    // the width becomes 32 * 2.375 = 76.
    const double rh = size.height() / icon.height();
    const double rw = size.width() / icon.width();
    if (rh > rw)
        size.setHeight(icon.height() * rw);
    else if (rw > rh)
        size.setWidth(icon.width() * rh);
    t->mDestSize = size;
    t->mPicture = icon.scaled(QSize(int(std::round(size.width())), int(std::round(size.height()))),
                              Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return t;
}

std::unique_ptr<ANThumbnail> ANThumbnail::initPreviewWithPath(const QString& path, QSizeF)
{
    platform::picture::PictureFile file(path);
    if (!file.isOpen())
        return nullptr;
    QImageReader& reader = file.reader();
    reader.setAutoTransform(true);
    const QSize declared = reader.size();
    if (!declared.isValid() || !FitsAllocationLimit(declared))
        return nullptr;
    // No scaled size is set, so the whole picture is decoded and drawn at its own size; this makes
    // the limit check above count in full.
    QImage bitmap = reader.read();
    if (bitmap.isNull())
        return nullptr;
    std::unique_ptr<ANThumbnail> t(new ANThumbnail);
    t->mBitmap = std::move(bitmap);
    t->m_mOriginalSize = QSizeF(t->mBitmap.size());
    t->mDestSize = t->m_mOriginalSize;
    return t;
}

QImage ANThumbnail::GetThumbnailFromImage(const QImage& image, QSizeF withSize)
{
    if (image.isNull())
        return QImage();
    const QSizeF fitted = FittedSize(QSizeF(image.size()), withSize);
    // Each side is at least one pixel: 1000 x 5 in 76 x 76 fits at 76 x 0.38, whose height would
    // otherwise round to nothing.
    const QSize pixels(std::max(1, int(std::round(fitted.width()))), std::max(1, int(std::round(fitted.height()))));
    return image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void ANThumbnail::drawInRect(QPainter& painter, const QRectF& rect, float) const
{
    // Half of the spare room goes on each side: a 76 x 38 picture in a 76 x 76 cell starts 19
    // below its top. A picture larger than the rectangle gets a negative offset and sticks out
    // equally on both sides, as nothing is clipped here.
    const double x = rect.x() + (rect.width() - mDestSize.width()) / 2.0;
    const double y = rect.y() + (rect.height() - mDestSize.height()) / 2.0;
    const QRectF target(x, y, mDestSize.width(), mDestSize.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, mImage());
    painter.restore();
}
