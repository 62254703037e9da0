/*
 * Makes renderers for composition files through one process-wide factory, or the placeholder while
 * none is set. Opening the placeholder tests that the file can be read and keeps only its name. A
 * picture then depends on the time, the image's size and that name, so times may be asked for in
 * any order. The factory is held without a lock: setting it must not overlap with create on
 * another thread.
 */
#include "Platform/Media/CompositionRenderer.h"
#include "Platform/Files/RegularFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace platform {

namespace {

// A static inside the function exists from the first call, so a factory can be set even during
// static initialisation elsewhere.
CompositionRenderer::Factory& installedFactory()
{
    static CompositionRenderer::Factory factory;
    return factory;
}

} // namespace

CompositionRenderer::~CompositionRenderer() = default;

std::unique_ptr<CompositionRenderer> CompositionRenderer::create(const QString& path, QString* error)
{
    if (const Factory& factory = installedFactory())
        return factory(path, error);
    return PlaceholderCompositionRenderer::open(path, error);
}

void CompositionRenderer::setFactory(Factory factory)
{
    installedFactory() = std::move(factory);
}

std::unique_ptr<PlaceholderCompositionRenderer> PlaceholderCompositionRenderer::open(const QString& path,
                                                                                     QString* error)
{
    const QFileInfo info(path);
    QString why;
    FileError failure;
    // Opened (and closed) as any outside file is, to know it can be read.
    if (!openRegularFile(path, &failure)) {
        if (failure.kind == FileError::Kind::NotFound)
            why = QStringLiteral("There is no composition file at “%1”.").arg(path);
        else if (failure.kind == FileError::Kind::NotRegular)
            why = QStringLiteral("“%1” is not a regular file.").arg(path);
        else
            why = QStringLiteral("The composition “%1” cannot be read.").arg(path);
    }
    // An empty reason means success; *error is then cleared, so a reused string keeps no old
    // message.
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return nullptr;
    }
    if (error)
        error->clear();
    // The constructor is private, out of reach of std::make_unique.
    return std::unique_ptr<PlaceholderCompositionRenderer>(new PlaceholderCompositionRenderer(info.fileName()));
}

bool PlaceholderCompositionRenderer::render(double seconds, QImage& image)
{
    if (image.isNull())
        return false;
    // NaN or infinity would make the stripe positions NaN and the loop below draw none, so time 0
    // is used.
    const double t = std::isfinite(seconds) ? seconds : 0.0;
    const int w = image.width();
    const int h = image.height();
    QPainter p(&image);
    if (!p.isActive())
        return false;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(image.rect(), QColor(43, 52, 64));

    // Diagonal stripes that travel with the composition's time.
    const double offset = std::fmod(t * kPixelsPerSecond, double(kStripePeriod));
    // std::fmod keeps the sign: -1 second gives -32, moved up to 32, so the shift stays within one
    // period.
    const double shift = offset < 0 ? offset + kStripePeriod : offset;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(62, 74, 90));
    // Stripes lean right by h on their way down, so the first starts that far left of the picture
    // to cover the lower left corner. With h 100 and shift 32 it starts at -132 and meets the
    // bottom edge from -32 to 0.
    for (double x = -h - kStripePeriod + shift; x < w + kStripePeriod; x += kStripePeriod) {
        QPainterPath stripe;
        stripe.moveTo(x, 0);
        stripe.lineTo(x + kStripePeriod / 2.0, 0);
        stripe.lineTo(x + kStripePeriod / 2.0 + h, h);
        stripe.lineTo(x + h, h);
        stripe.closeSubpath();
        p.drawPath(stripe);
    }

    // The file name on a plate in the middle.
    QFont font;
    font.setPixelSize(std::max(10, h / 20));
    font.setBold(true);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const double margin = w / 16.0;
    // Leaves one margin free on each side inside the plate: at width 1600 the plate is 1400 wide
    // and the name at most 1200.
    const QString name = metrics.elidedText(mFileName, Qt::ElideMiddle, w - 4 * margin);
    const QString caption = QCoreApplication::translate("CompositionRenderer", "Composition");
    const double lineHeight = metrics.height();
    // Three line heights, centred: the name takes 0.4 to 1.4 of them from the top, the caption 1.5
    // to 2.5.
    const QRectF plate(margin, h / 2.0 - 1.5 * lineHeight, w - 2 * margin, 3 * lineHeight);
    p.setBrush(QColor(20, 24, 30, 220));
    p.drawRoundedRect(plate, lineHeight / 2, lineHeight / 2);
    p.setPen(QColor(235, 238, 242));
    p.drawText(QRectF(plate.left(), plate.top() + 0.4 * lineHeight, plate.width(), lineHeight), Qt::AlignCenter,
               name);
    p.setPen(QColor(150, 160, 175));
    p.drawText(QRectF(plate.left(), plate.top() + 1.5 * lineHeight, plate.width(), lineHeight), Qt::AlignCenter,
               caption);
    return true;
}

} // namespace platform
