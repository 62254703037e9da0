// Draws the pictures the program ships that are not made elsewhere and
// writes them into a resources folder: the checkerboard shown where the
// stage background is transparent, and the chain images of the background
// options window's lock buttons (closed while locked, open while not), and
// the points of the motion-blur curve editor.
//
//   make_pictures OUTPUT_FOLDER
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <utility>

namespace {

// Squares of 16 pixels in white and light grey; 512 pixels wide so that
// one texel falls on one stage pixel without scaling.
QImage checkerboard()
{
    const int side = 512, square = 16;
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool light = ((x / square) + (y / square)) % 2 == 0;
            image.setPixel(x, y, light ? qRgb(255, 255, 255) : qRgb(204, 204, 204));
        }
    return image;
}

// Two links of a chain, joined (locked) or pulled apart (unlocked).
QImage chain(bool locked)
{
    const int size = 20;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(70, 70, 70));
    pen.setWidthF(2.0);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal gap = locked ? 0.0 : 3.0;
    // Upper link.
    p.drawRoundedRect(QRectF(6.0, 1.5 - gap / 2, 8.0, 10.0), 4.0, 4.0);
    // Lower link.
    p.drawRoundedRect(QRectF(6.0, 8.5 + gap / 2, 8.0, 10.0), 4.0, 4.0);
    if (!locked) {
        // A small break mark between the links.
        p.drawLine(QPointF(3.0, 10.0), QPointF(5.0, 10.0));
        p.drawLine(QPointF(15.0, 10.0), QPointF(17.0, 10.0));
    }
    p.end();
    return image;
}

// A point of the motion-blur curve editor: a filled disc with a dark rim,
// 9 pixels across.
QImage spot(QColor fill)
{
    const int size = 9;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 30, 30), 1.0));
    p.setBrush(fill);
    p.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    p.end();
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool ok = checkerboard().save(out.filePath(QStringLiteral("stage_bkg_big.jpg")), "JPG", 95);
    ok = chain(true).save(out.filePath(QStringLiteral("icn_chain_0.png")), "PNG") && ok;
    ok = chain(false).save(out.filePath(QStringLiteral("icn_chain_1.png")), "PNG") && ok;
    const std::pair<const char*, QColor> spots[] = {
        {"icn_mb_spot_blueA.png", QColor(40, 90, 230)},   {"icn_mb_spot_whiteA.png", QColor(255, 255, 255)},
        {"icn_mb_spot_orangeA.png", QColor(240, 140, 20)}, {"icn_mb_spot_greenA.png", QColor(40, 170, 60)},
        {"icn_mb_spot_red.png", QColor(220, 40, 40)},
    };
    for (const auto& [name, colour] : spots)
        ok = spot(colour).save(out.filePath(QLatin1String(name)), "PNG") && ok;
    return ok ? 0 : 1;
}
