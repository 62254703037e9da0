/*
 * Measures attributed strings and paints them into images, laying them out in a QTextDocument
 * whose paint device is a 72-dpi image. Measuring and painting both set that device on a fresh
 * document before handing it to the shared layout function, so their sizes follow the same rules.
 * Painting groups the shadowed runs by geometry and lays the text out again for each layer with
 * the other runs transparent. Each layer is blurred and drawn at its offset, and the real text
 * goes on top.
 */
#include "Platform/Text/TextPainting.h"

#include "Platform/Text/TextDocumentConversion.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace platform::text {

namespace {

// 72 dots per inch: one point is one pixel.
constexpr int kDotsPerMeter72 = 2835;
// In points. On a 96-dpi screen the option gets 28 * 96 / 72 = 37.33, which the 72-dpi device
// scales back to 28.
constexpr double kTabInterval = 28.0;

// The resolution Qt lays text out for when no device is given.
double defaultDpi()
{
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        return 96.0;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return qRound(screen->logicalDotsPerInchY());
    // Reached when there is no screen to ask.
    return 100.0;
}

QImage layoutDevice()
{
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    device.setDotsPerMeterX(kDotsPerMeter72);
    device.setDotsPerMeterY(kDotsPerMeter72);
    return device;
}

// Shadow geometry; runs sharing it are drawn into one layer.
struct ShadowGeometry {
    double x = 0, y = 0, blur = 0;
    // Makes the geometry a map key. The comparison is exact, so the slightest difference in offset
    // or blur gives a separate layer.
    bool operator<(const ShadowGeometry& o) const
    {
        return std::tie(x, y, blur) < std::tie(o.x, o.y, o.blur);
    }
};

// One pass of a box blur of the given radius along rows (or columns),
// with running sums: linear in the pixels whatever the radius.
void boxBlur(QImage& image, int radius, bool horizontal)
{
    if (radius <= 0)
        return;
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    // Counted in pixels, so the image must have four bytes per pixel; blurImage converts it before
    // calling.
    const qsizetype stride = image.bytesPerLine() / 4;
    QRgb* bits = reinterpret_cast<QRgb*>(image.bits());
    std::vector<QRgb> line(static_cast<size_t>(length));
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> QRgb& {
            return horizontal ? bits[l * stride + i] : bits[static_cast<qsizetype>(i) * stride + l];
        };
        // The sums need the unblurred values after at(i) has been overwritten, so they read from
        // this copy.
        for (int i = 0; i < length; ++i)
            line[static_cast<size_t>(i)] = at(i);
        int64_t sum[4] = {0, 0, 0, 0};
        auto add = [&](int i, int sign) {
            // Pixels beyond the edge count as transparent: the divisor stays the full window, so
            // colour fades towards the border.
            if (i < 0 || i >= length)
                return;
            const QRgb p = line[static_cast<size_t>(i)];
            sum[0] += sign * qAlpha(p);
            sum[1] += sign * qRed(p);
            sum[2] += sign * qGreen(p);
            sum[3] += sign * qBlue(p);
        };
        // Fills the window for pixel 0 except its last entry, which the first turn of the loop
        // below adds.
        for (int i = -radius; i < radius; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            add(i + radius, 1);
            // Rounds to nearest instead of down. All four channels round alike, so no colour
            // exceeds its alpha and the pixel stays validly premultiplied.
            const int64_t half = window / 2;
            at(i) = qRgba(static_cast<int>((sum[1] + half) / window), static_cast<int>((sum[2] + half) / window),
                          static_cast<int>((sum[3] + half) / window), static_cast<int>((sum[0] + half) / window));
            add(i - radius, -1);
        }
    }
}

// Draws the runs whose shadow has this geometry in their shadow colour,
// and lays every other run out invisibly, so the layer lines up with the
// text.
QImage shadowLayer(const ANAttributedString& text, double width, QSize size, const ShadowGeometry& geometry,
                   const std::map<ShadowGeometry, int>& layerOf, int layer)
{
    ANAttributedString shadowText = text;
    shadowText.modifyAttributesInRange(shadowText.fullRange(), [&](TextAttributes& a) {
        bool mine = false;
        if (a.shadow) {
            const ShadowGeometry g{a.shadow->offset.x(), a.shadow->offset.y(), a.shadow->blurRadius};
            const auto it = layerOf.find(g);
            mine = it != layerOf.end() && it->second == layer;
        }
        const QColor color = mine ? a.shadow->color : QColor(0, 0, 0, 0);
        a.foregroundColor = color;
        if (a.strokeWidth != 0) {
            // The shadow of outlined text is the outline's (and the fill's
            // when it is filled).
            a.strokeColor = color;
        }
        if (!mine)
            a.underline = false;
        // Must come after the colour has been read through it; without the reset the layer's text
        // would still carry a shadow.
        a.shadow.reset();
    });
    QTextDocument document;
    const QImage device = layoutDevice();
    document.documentLayout()->setPaintDevice(const_cast<QImage*>(&device));
    layOutForPainting(shadowText, width, document);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(kDotsPerMeter72);
    image.setDotsPerMeterY(kDotsPerMeter72);
    image.fill(Qt::transparent);
    {
        // The painter has to finish before the blur changes the pixels, hence the inner scope.
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        QAbstractTextDocumentLayout::PaintContext context;
        // Text that has no colour of its own takes the palette's, which must leave no mark in this
        // layer.
        context.palette.setColor(QPalette::Text, QColor(0, 0, 0, 0));
        document.documentLayout()->draw(&painter, context);
    }
    // The blur radius counts as two standard deviations.
    blurImage(image, geometry.blur / 2.0);
    return image;
}

} // namespace

void blurImage(QImage& image, double sigma)
{
    // Written as a negation so that NaN is turned away along with zero and negative values.
    if (!(sigma > 0.0) || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    sigma = std::min(sigma, 4096.0);
    // Three boxes whose widths approximate the Gaussian.
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    // Box widths must be odd to have a centre pixel, so an even width drops by one.
    int wl = static_cast<int>(std::floor(ideal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    // How many of the three passes use the narrower box. For sigma 2, ideal is 4.12, wl is 3 and
    // wu is 5; mIdeal is 1.5 and m is 2, giving radii 1, 1 and 2.
    const double mIdeal = (12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0);
    const int m = static_cast<int>(std::lround(mIdeal));
    for (int pass = 0; pass < 3; ++pass) {
        const int radius = ((pass < m ? wl : wu) - 1) / 2;
        boxBlur(image, radius, true);
        boxBlur(image, radius, false);
    }
}

void layOutForPainting(const ANAttributedString& text, double width, QTextDocument& document)
{
    document.setUndoRedoEnabled(false);
    document.setDocumentMargin(0);
    QTextOption option = document.defaultTextOption();
    // Qt reads tab distances in units of the screen's resolution and scales
    // them to the layout device's: undo that scaling.
    option.setTabStopDistance(kTabInterval * defaultDpi() / 72.0);
    option.setWrapMode(width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    document.setDefaultTextOption(option);
    toTextDocument(text, document);
    // A negative width tells Qt to set no line width.
    document.setTextWidth(width > 0 ? width : -1.0);
}

QSizeF sizeOfAttributedString(const ANAttributedString& text)
{
    // Even an empty document has one block with a line's height, so it cannot be measured for this
    // case.
    if (text.isEmpty())
        return QSizeF(0, 0);
    QTextDocument document;
    const QImage device = layoutDevice();
    document.documentLayout()->setPaintDevice(const_cast<QImage*>(&device));
    layOutForPainting(text, -1.0, document);
    return QSizeF(document.idealWidth(), document.size().height());
}

QImage paintAttributedString(const ANAttributedString& text, double width, double height)
{
    QTextDocument document;
    const QImage device = layoutDevice();
    document.documentLayout()->setPaintDevice(const_cast<QImage*>(&device));
    layOutForPainting(text, width, document);
    // A given height changes only the picture, not the layout or the scale.
    const double laidOutWidth = width > 0 ? width : document.idealWidth();
    const double laidOutHeight = height > 0 ? height : document.size().height();
    // Tested as doubles because converting a huge or NaN value to int is undefined.
    if (!(laidOutWidth > 0) || !(laidOutHeight > 0) || laidOutWidth * laidOutHeight > double(kMaxPaintPixels)
        || laidOutWidth > 1e7 || laidOutHeight > 1e7)
        return QImage();
    const QSize size(static_cast<int>(std::ceil(laidOutWidth)), static_cast<int>(std::ceil(laidOutHeight)));
    // Rounding up can cross the limit: 8191.2 by 8192.5 passes above, but 8192 by 8193 pixels is
    // too many.
    if (size.isEmpty() || qint64(size.width()) * size.height() > kMaxPaintPixels)
        return QImage();

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QImage();
    image.setDotsPerMeterX(kDotsPerMeter72);
    image.setDotsPerMeterY(kDotsPerMeter72);
    image.fill(Qt::transparent);

    // Shadows first, one layer per geometry.
    std::map<ShadowGeometry, int> layerOf;
    std::vector<ShadowGeometry> layers;
    for (const ANAttributedString::Run& run : text.runs()) {
        if (!run.attributes.shadow)
            continue;
        const TextShadow& s = *run.attributes.shadow;
        const ShadowGeometry g{s.offset.x(), s.offset.y(), s.blurRadius};
        if (layerOf.count(g))
            continue;
        if (static_cast<int>(layers.size()) < kMaxShadowLayers)
            layers.push_back(g);
        // Once the list is full its size stops growing, so a 17th geometry maps to index 15 and
        // takes that layer's offset and blur.
        layerOf.emplace(g, static_cast<int>(layers.size()) - 1);
    }

    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    for (size_t i = 0; i < layers.size(); ++i) {
        // Gets the requested width, not the picture's, so the lines break exactly as in the main
        // document.
        const QImage layer = shadowLayer(text, width, size, layers[i], layerOf, static_cast<int>(i));
        // y is up for the shadow offset and down in the picture.
        painter.drawImage(QPointF(layers[i].x, -layers[i].y), layer);
    }
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    document.documentLayout()->draw(&painter, context);
    painter.end();
    return image;
}

} // namespace platform::text
