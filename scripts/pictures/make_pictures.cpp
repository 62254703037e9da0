// Draws the pictures the program ships that are not made elsewhere and
// writes them into a resources folder: the checkerboard shown where the
// stage background is transparent, and the chain images of the background
// options window's lock buttons (closed while locked, open while not), and
// the points of the motion-blur curve editor, the inspector's tab
// selector pictures, its show-point buttons (the stage marks anchors,
// centres or path link points, or not) and the picture of a link button
// that has no sprite, and the see-through pop-up's sample panel
// ("tendinatest"). Into a second folder, laid out as the hicolor icon
// theme, it draws the desktop's icons: the editor's, the player's and the
// document type's, at the theme's usual sizes and as SVG.
//
//   make_pictures RESOURCES_FOLDER ICON_THEME_FOLDER
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgGenerator>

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

// ---- inspector show-point and link buttons ----------------------------------

constexpr int kButtonSide = 20;

// A point as the stage marks it, inside the outline of the object it
// belongs to: drawn in its stage colour while the stage shows it, a
// hollow grey ring while it does not. `where` places the point in the
// outline: 0 the anchor (a corner of the box), 1 the centre, 2 a point
// on a path.
QImage showPoint(int where, QColor colour, bool shown)
{
    QImage image(kButtonSide, kButtonSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = shown ? QColor(60, 60, 60) : QColor(150, 150, 150);
    QPen outline(ink, 1.0);
    outline.setDashPattern({2.0, 2.0});
    p.setPen(outline);
    p.setBrush(Qt::NoBrush);
    QPointF point;
    if (where == 2) {
        // A path curving through its link point.
        QPainterPath path;
        path.moveTo(2.5, 16.5);
        path.cubicTo(6, 2, 14, 18, 17.5, 3.5);
        p.setPen(QPen(ink, 1.2));
        p.drawPath(path);
        point = path.pointAtPercent(0.5);
    } else {
        p.drawRect(QRectF(3.5, 3.5, 13, 13));
        point = where == 0 ? QPointF(3.5, 16.5) : QPointF(10, 10);
    }
    if (shown) {
        p.setPen(QPen(QColor(30, 30, 30), 1.0));
        p.setBrush(colour);
        p.drawEllipse(point, 3.5, 3.5);
    } else {
        p.setPen(QPen(ink, 1.2));
        p.setBrush(QColor(255, 255, 255));
        p.drawEllipse(point, 3.0, 3.0);
    }
    p.end();
    return image;
}

// A link button that has no sprite yet: a chain link over the small
// arrow of a menu.
QImage linkSpriteMenu()
{
    QImage image(kButtonSide, kButtonSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(70, 70, 70), 1.8);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.save();
    p.translate(9, 8);
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-7, -2.5, 8, 5), 2.5, 2.5);
    p.drawRoundedRect(QRectF(-1, -2.5, 8, 5), 2.5, 2.5);
    p.restore();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 70, 70));
    p.drawPolygon(QPolygonF({QPointF(12, 14), QPointF(19, 14), QPointF(15.5, 18)}));
    p.end();
    return image;
}

// The see-through pop-up's picture: a dark, half-transparent rounded
// panel fading towards its foot, with a light edge and a row of swatches,
// so what lies behind the window shows through it.
QImage transparentPanel()
{
    constexpr int w = 240, h = 150;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fade(0, 0, 0, h);
    fade.setColorAt(0.0, QColor(30, 30, 34, 220));
    fade.setColorAt(1.0, QColor(30, 30, 34, 120));
    p.setPen(QPen(QColor(255, 255, 255, 160), 1.5));
    p.setBrush(fade);
    p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 12, 12);
    const QColor swatches[] = {QColor(230, 80, 60, 230), QColor(240, 190, 60, 230), QColor(90, 190, 90, 230),
                               QColor(70, 140, 230, 230)};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        p.setBrush(swatches[i]);
        p.drawRoundedRect(QRectF(24 + i * 50, 50, 40, 40), 6, 6);
    }
    p.end();
    return image;
}

// The inspector header's picture over the tabs without a sprite: a line
// that fades out at both ends.
QImage fadingLine()
{
    QImage image(20, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QLinearGradient g(0, 0, 20, 0);
    g.setColorAt(0, QColor(90, 90, 90, 0));
    g.setColorAt(0.5, QColor(90, 90, 90, 220));
    g.setColorAt(1, QColor(90, 90, 90, 0));
    p.fillRect(QRectF(0, 7, 20, 2), g);
    p.end();
    return image;
}

// ---- inspector tab selector ----------------------------------------------

constexpr int kTabWidth = 24, kTabHeight = 20;

// A blank tab: a light rounded face, or a dark blue one while selected.
// Opaque inside the rounded edge so a kind picture can be laid on it.
QImage tabBackground(bool selected)
{
    QImage image(kTabWidth, kTabHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient face(0, 0, 0, kTabHeight);
    face.setColorAt(0, selected ? QColor(92, 118, 160) : QColor(246, 246, 246));
    face.setColorAt(1, selected ? QColor(58, 80, 120) : QColor(214, 214, 214));
    p.setPen(QPen(selected ? QColor(40, 56, 88) : QColor(150, 150, 150), 1.0));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(0.5, 0.5, kTabWidth - 1.0, kTabHeight - 1.0), 3.0, 3.0);
    p.end();
    return image;
}

// The drawing of one tab, in the ink colour of its state.
void drawTab(QPainter& p, const QString& name, const QColor& ink, bool selected)
{
    QPen pen(ink, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QColor accent = selected ? QColor(255, 214, 90) : QColor(220, 150, 20);
    if (name == QLatin1String("stage")) {
        // A screen frame on a foot, with a small scene inside.
        p.drawRect(QRectF(4.5, 3.5, 15, 10));
        p.drawLine(QPointF(12, 13.5), QPointF(12, 16.5));
        p.drawLine(QPointF(8, 16.5), QPointF(16, 16.5));
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(QRectF(9.5, 6.5, 5, 5));
    } else if (name == QLatin1String("geometry")) {
        // Three axes from one corner.
        p.drawLine(QPointF(8, 13), QPointF(19, 13));
        p.drawLine(QPointF(8, 13), QPointF(8, 3));
        p.drawLine(QPointF(8, 13), QPointF(4, 17));
        p.drawLine(QPointF(19, 13), QPointF(17, 11));
        p.drawLine(QPointF(19, 13), QPointF(17, 15));
        p.drawLine(QPointF(8, 3), QPointF(6, 5));
        p.drawLine(QPointF(8, 3), QPointF(10, 5));
    } else if (name == QLatin1String("surfaces")) {
        // A checkered square.
        p.setPen(Qt::NoPen);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                p.setBrush((r + c) % 2 == 0 ? ink : accent);
                p.drawRect(QRectF(6.5 + c * 4, 4 + r * 4, 4, 4));
            }
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(6.5, 4, 12, 12));
    } else if (name == QLatin1String("alignment")) {
        // Bars of three lengths against one left edge.
        p.drawLine(QPointF(5, 3), QPointF(5, 17));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRect(QRectF(6.5, 4, 12, 3));
        p.drawRect(QRectF(6.5, 8.5, 7, 3));
        p.drawRect(QRectF(6.5, 13, 10, 3));
    } else if (name == QLatin1String("lights")) {
        // A bulb with its screw base.
        p.setBrush(accent);
        p.drawEllipse(QRectF(7.5, 2.5, 9, 9));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(10, 11.5), QPointF(10, 14));
        p.drawLine(QPointF(14, 11.5), QPointF(14, 14));
        p.drawLine(QPointF(9.5, 14.5), QPointF(14.5, 14.5));
        p.drawLine(QPointF(10.5, 16.5), QPointF(13.5, 16.5));
    } else if (name == QLatin1String("script")) {
        // A page with a folded corner and lines of text.
        QPainterPath page;
        page.moveTo(6.5, 2.5);
        page.lineTo(14.5, 2.5);
        page.lineTo(17.5, 5.5);
        page.lineTo(17.5, 17.5);
        page.lineTo(6.5, 17.5);
        page.closeSubpath();
        p.drawPath(page);
        p.drawLine(QPointF(14.5, 2.5), QPointF(14.5, 5.5));
        p.drawLine(QPointF(14.5, 5.5), QPointF(17.5, 5.5));
        QPen thin(ink, 1.0);
        p.setPen(thin);
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(8.5, 8 + i * 2.5), QPointF(i % 2 ? 13 : 15.5, 8 + i * 2.5));
    } else if (name == QLatin1String("library")) {
        // Books on a shelf, one leaning.
        p.drawLine(QPointF(3.5, 17), QPointF(20.5, 17));
        p.setBrush(accent);
        p.drawRect(QRectF(5, 5, 3, 12));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(8.5, 3, 3, 14));
        p.drawRect(QRectF(12, 6, 3, 11));
        p.save();
        p.translate(16, 17);
        p.rotate(-18);
        p.drawRect(QRectF(0, -11, 3, 11));
        p.restore();
    } else if (name == QLatin1String("browser")) {
        // A folder.
        QPainterPath folder;
        folder.moveTo(4.5, 5.5);
        folder.lineTo(9.5, 5.5);
        folder.lineTo(11, 7.5);
        folder.lineTo(19.5, 7.5);
        folder.lineTo(19.5, 16.5);
        folder.lineTo(4.5, 16.5);
        folder.closeSubpath();
        p.setBrush(accent);
        p.drawPath(folder);
        p.drawLine(QPointF(4.5, 9.5), QPointF(19.5, 9.5));
    } else if (name == QLatin1String("parameters")) {
        // Three slider tracks with their knobs.
        const qreal knobs[] = {9, 15, 11};
        for (int i = 0; i < 3; ++i) {
            const qreal y = 5 + i * 5;
            p.setPen(pen);
            p.drawLine(QPointF(4.5, y), QPointF(19.5, y));
            p.setPen(QPen(ink, 1.0));
            p.setBrush(accent);
            p.drawRect(QRectF(knobs[i] - 1.5, y - 2, 3, 4));
        }
    }
}

QImage tabPicture(const QString& name, bool selected)
{
    QImage image = tabBackground(selected);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawTab(p, name, selected ? QColor(255, 255, 255) : QColor(50, 50, 50), selected);
    p.end();
    return image;
}

// ---- desktop icons ------------------------------------------------------------
//
// Drawn on a 256-unit square, scaled to each size. `pixels` is the size
// the drawing ends up at: small sizes leave out what would only blur.

constexpr qreal kIconUnits = 256.0;

// The stage: a dark blue backdrop over a floor in perspective.
void drawStage(QPainter& p, const QRectF& r, int pixels)
{
    const qreal radius = r.width() * 0.16;
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor(58, 96, 158));
    sky.setColorAt(1, QColor(18, 32, 62));
    p.setPen(QPen(QColor(12, 22, 44), r.width() * 0.02));
    p.setBrush(sky);
    p.drawRoundedRect(r, radius, radius);
    if (pixels < 32)
        return;
    // Floor lines towards a vanishing point above the middle, inside the
    // backdrop's lower part.
    const qreal horizon = r.top() + r.height() * 0.62, floor = r.bottom() - r.height() * 0.06;
    const QPointF vanish(r.center().x(), r.top() + r.height() * 0.2);
    p.setPen(QPen(QColor(140, 170, 220, 110), r.width() * 0.008));
    for (int i = -3; i <= 3; ++i) {
        const qreal x = r.center().x() + i * r.width() * 0.15;
        const qreal t = (horizon - vanish.y()) / (floor - vanish.y());
        p.drawLine(QPointF(vanish.x() + (x - vanish.x()) * t, horizon), QPointF(x, floor));
    }
    for (qreal y : {0.70, 0.80, 0.92})
        p.drawLine(QPointF(r.left() + r.width() * 0.08, r.top() + r.height() * y),
                   QPointF(r.right() - r.width() * 0.08, r.top() + r.height() * y));
}

// A cube seen from above, centred on `c`, `s` units from the centre to a
// side corner.
void drawCube(QPainter& p, QPointF c, qreal s)
{
    const qreal h = s * 0.5;
    const QPointF top(c.x(), c.y() - s), left(c.x() - s, c.y() - h), right(c.x() + s, c.y() - h), front(c.x(), c.y());
    const QPointF down(0, s);
    p.setPen(QPen(QColor(70, 38, 0), s * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 214, 110));
    p.drawPolygon(QPolygonF({top, right, front, left}));
    p.setBrush(QColor(242, 160, 32));
    p.drawPolygon(QPolygonF({left, front, front + down, left + down}));
    p.setBrush(QColor(196, 116, 12));
    p.drawPolygon(QPolygonF({front, right, right + down, front + down}));
}

// A keyframe: a diamond with a dark edge.
void drawKey(QPainter& p, QPointF c, qreal s)
{
    p.setPen(QPen(QColor(20, 30, 50), s * 0.35));
    p.setBrush(QColor(255, 255, 255));
    p.drawPolygon(QPolygonF({c + QPointF(0, -s), c + QPointF(s, 0), c + QPointF(0, s), c + QPointF(-s, 0)}));
}

// The motion path the cube follows, with its keys, over the stage `r`.
void drawMotionPath(QPainter& p, const QRectF& r, int pixels)
{
    QPainterPath path;
    const auto at = [&r](qreal x, qreal y) { return QPointF(r.left() + r.width() * x, r.top() + r.height() * y); };
    path.moveTo(at(0.14, 0.80));
    path.cubicTo(at(0.10, 0.45), at(0.42, 0.14), at(0.88, 0.22));
    QPen pen(QColor(255, 255, 255, 220), r.width() * (pixels < 48 ? 0.035 : 0.022), Qt::SolidLine, Qt::RoundCap);
    if (pixels >= 48)
        pen.setDashPattern({2.0, 2.2});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    if (pixels < 32)
        return;
    for (qreal t : {0.0, 0.45, 1.0})
        drawKey(p, path.pointAtPercent(t), r.width() * 0.045);
}

// The editor: the stage, a cube on it and the path it moves along. The
// player: the same stage with a play button instead of the path.
void drawProgramIcon(QPainter& p, bool player, int pixels)
{
    const QRectF stage(12, 12, kIconUnits - 24, kIconUnits - 24);
    drawStage(p, stage, pixels);
    if (!player)
        drawMotionPath(p, stage, pixels);
    drawCube(p, QPointF(kIconUnits * 0.5, kIconUnits * (player ? 0.56 : 0.60)), kIconUnits * 0.25);
    if (player) {
        const QPointF c(kIconUnits * 0.74, kIconUnits * 0.74);
        const qreal radius = kIconUnits * 0.19;
        QRadialGradient face(c - QPointF(radius * 0.3, radius * 0.3), radius * 1.3);
        face.setColorAt(0, QColor(110, 214, 110));
        face.setColorAt(1, QColor(30, 140, 50));
        p.setPen(QPen(QColor(255, 255, 255), kIconUnits * 0.025));
        p.setBrush(face);
        p.drawEllipse(c, radius, radius);
        const qreal t = radius * 0.5;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255));
        p.drawPolygon(QPolygonF({c + QPointF(-t * 0.7, -t), c + QPointF(t * 1.05, 0), c + QPointF(-t * 0.7, t)}));
    }
}

// A document: a page with its corner folded over, the stage on it.
void drawDocumentIcon(QPainter& p, int pixels)
{
    const qreal left = 40, right = 216, top = 12, bottom = 244, fold = 52;
    QPainterPath page;
    page.moveTo(left, top);
    page.lineTo(right - fold, top);
    page.lineTo(right, top + fold);
    page.lineTo(right, bottom);
    page.lineTo(left, bottom);
    page.closeSubpath();
    QLinearGradient paper(0, top, 0, bottom);
    paper.setColorAt(0, QColor(255, 255, 255));
    paper.setColorAt(1, QColor(226, 230, 238));
    p.setPen(QPen(QColor(110, 118, 132), pixels < 32 ? 10.0 : 5.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(paper);
    p.drawPath(page);
    p.setBrush(QColor(200, 206, 218));
    p.drawPolygon(QPolygonF({QPointF(right - fold, top), QPointF(right - fold, top + fold), QPointF(right, top + fold)}));
    const QRectF stage(left + 20, 96, right - left - 40, 124);
    drawStage(p, stage, pixels / 2);
    drawCube(p, QPointF(stage.center().x(), stage.top() + stage.height() * 0.62), stage.height() * 0.3);
}

// One icon at every size of the theme, as PNG, and once as SVG.
template <typename Draw>
bool writeIcon(const QDir& theme, const QString& context, const QString& name, Draw draw)
{
    bool ok = true;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString folder = QStringLiteral("%1x%1/%2").arg(size).arg(context);
        theme.mkpath(folder);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / kIconUnits, size / kIconUnits);
        draw(p, size);
        p.end();
        ok = image.save(theme.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".png")), "PNG") && ok;
    }
    const QString folder = QStringLiteral("scalable/") + context;
    theme.mkpath(folder);
    QSvgGenerator svg;
    svg.setFileName(theme.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".svg")));
    svg.setSize(QSize(int(kIconUnits), int(kIconUnits)));
    svg.setViewBox(QRectF(0, 0, kIconUnits, kIconUnits));
    svg.setTitle(name);
    svg.setDescription(QString());
    QPainter p;
    if (!p.begin(&svg))
        return false;
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, 512);
    return p.end() && ok;
}

bool writeDesktopIcons(const QDir& theme)
{
    bool ok = writeIcon(theme, QStringLiteral("apps"), QStringLiteral("animora"),
                        [](QPainter& p, int pixels) { drawProgramIcon(p, false, pixels); });
    ok = writeIcon(theme, QStringLiteral("apps"), QStringLiteral("animora-player"),
                   [](QPainter& p, int pixels) { drawProgramIcon(p, true, pixels); })
         && ok;
    ok = writeIcon(theme, QStringLiteral("mimetypes"), QStringLiteral("application-x-animora-document"),
                   [](QPainter& p, int pixels) { drawDocumentIcon(p, pixels); })
         && ok;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_pictures RESOURCES_FOLDER ICON_THEME_FOLDER\n");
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
    const char* const tabs[] = {"stage",  "geometry", "surfaces", "alignment", "lights",
                                "script", "library",  "browser",  "parameters"};
    for (int selected = 0; selected < 2; ++selected) {
        for (const char* tab : tabs)
            ok = tabPicture(QLatin1String(tab), selected)
                     .save(out.filePath(QStringLiteral("icn_insp_%1_%2.png").arg(QLatin1String(tab)).arg(selected)),
                           "PNG")
                 && ok;
        ok = tabBackground(selected).save(out.filePath(QStringLiteral("icn_insp_empty_%1.png").arg(selected)), "PNG")
             && ok;
    }
    // The colours the stage marks the points in.
    const struct {
        const char* name;
        int where;
        QColor colour;
    } points[] = {{"icn_showAnchorPoint", 0, QColor(0, 153, 255)},
                  {"icn_showCenterPoint", 1, QColor(255, 153, 0)},
                  {"icn_showLinkPoint", 2, QColor(255, 0, 255)}};
    for (const auto& point : points)
        for (int shown = 0; shown < 2; ++shown)
            ok = showPoint(point.where, point.colour, shown)
                     .save(out.filePath(QStringLiteral("%1_%2.png").arg(QLatin1String(point.name)).arg(shown)), "PNG")
                 && ok;
    ok = linkSpriteMenu().save(out.filePath(QStringLiteral("icn_link_sprite_menu.png")), "PNG") && ok;
    ok = transparentPanel().save(out.filePath(QStringLiteral("tendinatest.png")), "PNG") && ok;
    ok = fadingLine().save(out.filePath(QStringLiteral("icn_line_sfum.png")), "PNG") && ok;
    ok = writeDesktopIcons(QDir(QString::fromLocal8Bit(argv[2]))) && ok;
    return ok ? 0 : 1;
}
