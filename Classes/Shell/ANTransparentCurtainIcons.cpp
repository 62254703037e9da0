// The palette's pictures, drawn in code: one line-art glyph per kind of
// object with its title below, light on the dark palette; the roll-over
// picture lights the glyph on an orange plate.
#include "Classes/Shell/ANTransparentCurtain.h"

#include "Platform/Localization.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

constexpr int kButtonWidth = 72;
constexpr int kButtonHeight = 62;
constexpr int kTitleHeight = 20;

// Maps fractions of the box to a point, so the glyphs scale with the box: for a 36 by 36 box at
// (18, 4), the fractions 0.5 and 0.5 give (36, 22). Fractions outside 0 to 1 are accepted and give
// points beyond the box.
QPointF at(const QRectF& b, double fx, double fy)
{
    return QPointF(b.left() + fx * b.width(), b.top() + fy * b.height());
}

// A file page with its corner folded and a short label, for the importers.
void drawFile(QPainter& p, const QRectF& b, const QString& label, const QColor& fg)
{
    QPainterPath page;
    page.moveTo(at(b, 0.2, 0.05));
    page.lineTo(at(b, 0.62, 0.05));
    page.lineTo(at(b, 0.8, 0.25));
    page.lineTo(at(b, 0.8, 0.95));
    page.lineTo(at(b, 0.2, 0.95));
    page.closeSubpath();
    // Takes the brush as it finds it. The importers call this with the empty brush set by
    // drawGlyph, so the page is an outline only.
    p.drawPath(page);
    // The outline cuts the corner diagonally; these two inner edges complete the folded flap.
    p.drawPolyline(QPolygonF({at(b, 0.62, 0.05), at(b, 0.62, 0.25), at(b, 0.8, 0.25)}));
    QFont f = p.font();
    // A fixed size, unlike the text glyphs, which scale with the box: the label stays 9 pixels
    // high whether the box is 36 or 26 wide.
    f.setPixelSize(9);
    f.setBold(true);
    // Restoring afterwards gives the caller its stroke pen back, which the revolve glyph needs for
    // the arc it adds.
    p.save();
    p.setFont(f);
    p.setPen(fg);
    p.drawText(QRectF(at(b, 0.1, 0.45), at(b, 0.9, 0.8)), Qt::AlignCenter, label);
    p.restore();
}

// Glyphs of the text kinds.
bool drawTextGlyph(QPainter& p, int tag, const QRectF& b, const QColor& fg, const QColor& fill)
{
    const QPointF c = b.center();
    const double h = b.height();
    switch (tag) {
    case ANMenuTags::kTagNew2DText: { // 2D text
        QFont f = p.font();
        // 27 pixels in a box 36 high. The size is cut to a whole number, as setPixelSize takes an
        // int.
        f.setPixelSize(int(h * 0.75));
        f.setFamily(QStringLiteral("Serif"));
        p.save();
        p.setFont(f);
        p.drawText(b, Qt::AlignCenter, QStringLiteral("T"));
        p.restore();
        return true;
    }
    case ANMenuTags::kTagNew2DCounter: { // 2D counter
        QFont f = p.font();
        f.setPixelSize(int(h * 0.42));
        f.setBold(true);
        p.save();
        p.setFont(f);
        // The inset of 0.22 at top and bottom leaves 56 percent of the height, about 20 of 36
        // pixels, around digits 15 pixels high.
        p.drawRoundedRect(b.adjusted(2, h * 0.22, -2, -h * 0.22), 3, 3);
        p.drawText(b, Qt::AlignCenter, QStringLiteral("123"));
        p.restore();
        return true;
    }
    case ANMenuTags::kTagNew3DText:   // 3D text
    case ANMenuTags::kTagNewLettering: { // lettering
        QFont f = p.font();
        f.setPixelSize(int(h * (tag == ANMenuTags::kTagNew3DText ? 0.5 : 0.6)));
        f.setBold(true);
        const QString text = tag == ANMenuTags::kTagNew3DText ? QStringLiteral("3D") : QStringLiteral("Aa");
        // The text becomes a path so that it can be filled and outlined separately and centred by
        // its real bounds. addText places the baseline at the origin, and the translation then
        // moves the middle of the bounds to the centre of the box.
        QPainterPath glyphs;
        glyphs.addText(0, 0, f, text);
        const QRectF gb = glyphs.boundingRect();
        glyphs.translate(c - gb.center());
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        // The copy shifted right and down is drawn first, so the front letters lie over it and it
        // reads as depth.
        p.drawPath(glyphs.translated(2.5, 2.5));
        p.setPen(QPen(fg, 1.0));
        // The 3D text has a solid front that hides the copy behind it; the lettering is outlined
        // only, so the copy shows through.
        p.setBrush(tag == ANMenuTags::kTagNew3DText ? QBrush(fg) : QBrush(Qt::NoBrush));
        p.drawPath(glyphs);
        p.restore();
        return true;
    }
    default:
        return false;
    }
}

// Glyphs of the flat kinds, the path and the group.
bool drawFlatGlyph(QPainter& p, int tag, const QRectF& b, const QColor& fg, const QColor& fill)
{
    const QPointF c = b.center();
    const double w = b.width();
    const double h = b.height();
    switch (tag) {
    case ANMenuTags::kTagNewRectangle: // rectangle
        p.setBrush(fill);
        p.drawRect(b.adjusted(w * 0.1, h * 0.22, -w * 0.1, -h * 0.22));
        return true;
    case ANMenuTags::kTagNewDisk: // disk
        p.setBrush(fill);
        p.drawEllipse(c, w * 0.38, h * 0.38);
        return true;
    case ANMenuTags::kTagNewPath: { // path
        QPainterPath path(at(b, 0.08, 0.8));
        // The control points lie above and below the box, at -0.1 and 1.2. The curve is only
        // pulled towards them, so it swings in an S while staying between the heights of its ends,
        // 0.2 and 0.8.
        path.cubicTo(at(b, 0.3, -0.1), at(b, 0.6, 1.2), at(b, 0.92, 0.2));
        p.drawPath(path);
        p.setBrush(fg);
        // Squares of 5 pixels centred on the two ends of the curve, like the handles of an
        // editable path.
        for (const QPointF& pt : {at(b, 0.08, 0.8), at(b, 0.92, 0.2)})
            p.drawRect(QRectF(pt - QPointF(2.5, 2.5), QSizeF(5, 5)));
        return true;
    }
    case ANMenuTags::kTagNewGroup: { // group: a folder
        QPainterPath folder;
        folder.moveTo(at(b, 0.08, 0.25));
        folder.lineTo(at(b, 0.38, 0.25));
        folder.lineTo(at(b, 0.46, 0.35));
        folder.lineTo(at(b, 0.92, 0.35));
        folder.lineTo(at(b, 0.92, 0.82));
        folder.lineTo(at(b, 0.08, 0.82));
        folder.closeSubpath();
        p.setBrush(fill);
        p.drawPath(folder);
        return true;
    }
    case ANMenuTags::kTagNewPie: // pie
        p.setBrush(fill);
        // Qt counts these angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // Starting at 60 degrees and spanning 300 leaves the slice from 0 to 60 open, at the upper
        // right.
        p.drawPie(b.adjusted(w * 0.12, h * 0.12, -w * 0.12, -h * 0.12), 60 * 16, 300 * 16);
        return true;
    case ANMenuTags::kTagNewStar: { // star
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            // Ten corners 36 degrees apart, starting at the top because y grows downwards. Even
            // corners take the outer radius and odd ones the inner: about 15.1 and 6.1 pixels in a
            // box 36 wide.
            const double a = -M_PI / 2 + i * M_PI / 5;
            const double r = (i % 2 ? 0.17 : 0.42) * w;
            star << QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        }
        p.setBrush(fill);
        p.drawPolygon(star);
        return true;
    }
    default:
        return false;
    }
}

// Glyphs of the solids.
bool drawSolidGlyph(QPainter& p, int tag, const QRectF& b, const QColor& fg, const QColor& fill)
{
    const QPointF c = b.center();
    const double w = b.width();
    const double h = b.height();
    switch (tag) {
    case ANMenuTags::kTagNewCube: { // cube
        const double s = w * 0.28;
        // The cube is seen from above one edge: m is the near corner of the top face, and lb, rb
        // and mb are the corners below l, r and m, lower by 1.2 s. In a box 36 wide s is 10.08, so
        // with the centre at y = 22 the glyph runs from about 10.9 to 34.1. The three faces share
        // corners, so moving one point means moving its neighbours too.
        const QPointF top(c.x(), c.y() - s * 1.1);
        const QPointF l(c.x() - s, c.y() - s * 0.55), r(c.x() + s, c.y() - s * 0.55);
        const QPointF m(c.x(), c.y());
        const QPointF lb(l.x(), l.y() + s * 1.2), rb(r.x(), r.y() + s * 1.2), mb(m.x(), m.y() + s * 1.2);
        p.setBrush(fill);
        p.drawPolygon(QPolygonF({top, r, m, l}));
        p.drawPolygon(QPolygonF({l, m, mb, lb}));
        p.drawPolygon(QPolygonF({m, r, rb, mb}));
        return true;
    }
    case ANMenuTags::kTagNewSphere: { // sphere, shaded
        // The light spot sits up and left of the middle. The far rim of the disk lies beyond the
        // gradient's radius, where the last colour simply continues.
        QRadialGradient g(c - QPointF(w * 0.12, h * 0.12), w * 0.45);
        g.setColorAt(0, fg);
        g.setColorAt(1, fill);
        p.setBrush(g);
        p.drawEllipse(c, w * 0.38, h * 0.38);
        return true;
    }
    case ANMenuTags::kTagNewCylinder:   // cylinder
    case ANMenuTags::kTagNewTube: { // tube
        const QRectF topE(b.left() + w * 0.2, b.top() + h * 0.1, w * 0.6, h * 0.22);
        const QRectF botE = topE.translated(0, h * 0.58);
        p.setBrush(fill);
        QPainterPath body;
        body.moveTo(topE.left(), topE.center().y());
        body.lineTo(botE.left(), botE.center().y());
        // A positive sweep runs counter-clockwise, so from 180 degrees it passes through the
        // bottom to the right side and draws the near half of the rim.
        body.arcTo(botE, 180, 180);
        body.lineTo(topE.right(), topE.center().y());
        p.drawPath(body);
        // Drawn after the body, whose fill reaches up to the middle of this ellipse and would
        // otherwise cover its front half. The body path is left open, so no line is stroked across
        // the top.
        p.drawEllipse(topE);
        if (tag == ANMenuTags::kTagNewTube)
            p.drawEllipse(topE.adjusted(w * 0.14, h * 0.05, -w * 0.14, -h * 0.05));
        return true;
    }
    case ANMenuTags::kTagNewCone: { // cone
        const QRectF base(b.left() + w * 0.18, b.top() + h * 0.68, w * 0.64, h * 0.2);
        p.setBrush(fill);
        QPainterPath cone;
        cone.moveTo(at(b, 0.5, 0.08));
        cone.lineTo(base.left(), base.center().y());
        // As on the cylinder, only the near half of the base is drawn; closing the path adds the
        // right flank back up to the apex.
        cone.arcTo(base, 180, 180);
        cone.closeSubpath();
        p.drawPath(cone);
        return true;
    }
    case ANMenuTags::kTagNewTorus: { // torus
        QPainterPath ring;
        ring.addEllipse(c, w * 0.4, h * 0.26);
        ring.addEllipse(c, w * 0.17, h * 0.09);
        // A point inside both ellipses counts as outside under this rule, which leaves the hole of
        // the ring unfilled.
        ring.setFillRule(Qt::OddEvenFill);
        p.setBrush(fill);
        p.drawPath(ring);
        return true;
    }
    default:
        return false;
    }
}

// Glyphs of the camera and the light.
bool drawSceneGlyph(QPainter& p, int tag, const QRectF& b, const QColor& fg, const QColor& fill)
{
    const double w = b.width();
    switch (tag) {
    case ANMenuTags::kTagNewCamera: { // camera
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(at(b, 0.1, 0.32), at(b, 0.68, 0.78)), 3, 3);
        p.drawPolygon(QPolygonF({at(b, 0.68, 0.48), at(b, 0.92, 0.34), at(b, 0.92, 0.76), at(b, 0.68, 0.62)}));
        // In the square boxes used here the two reels end at 0.3 of the height, just above the
        // body, which starts at 0.32.
        p.drawEllipse(at(b, 0.24, 0.2), w * 0.1, w * 0.1);
        p.drawEllipse(at(b, 0.5, 0.2), w * 0.1, w * 0.1);
        return true;
    }
    case ANMenuTags::kTagNewLight: { // light
        p.setBrush(fill);
        p.drawEllipse(at(b, 0.5, 0.4), w * 0.22, w * 0.22);
        // The socket starts at 0.62, exactly where a bulb centred at 0.4 with radius 0.22 ends in
        // a square box.
        p.drawRect(QRectF(at(b, 0.4, 0.62), at(b, 0.6, 0.78)));
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            const QPointF o = at(b, 0.5, 0.4);
            // With y growing downwards a positive sine points down. This drops i = 1, 2 and 3 (45,
            // 90 and 135 degrees) and keeps five rays: right, left and the three upward ones.
            if (std::sin(a) > 0.5)
                continue; // no rays through the socket
            p.drawLine(o + QPointF(std::cos(a), std::sin(a)) * w * 0.3, o + QPointF(std::cos(a), std::sin(a)) * w * 0.42);
        }
        return true;
    }
    default:
        return false;
    }
}

// Glyphs of the importers.
bool drawImportGlyph(QPainter& p, int tag, const QRectF& b, const QColor& fg, const QColor& fill)
{
    const double w = b.width();
    const double h = b.height();
    switch (tag) {
    case ANMenuTags::kTagImportSprite:
        drawFile(p, b, QStringLiteral("ANM"), fg);
        return true;
    case ANMenuTags::kTagImportSVGExtrude:
        drawFile(p, b, QStringLiteral("SVG"), fg);
        return true;
    case ANMenuTags::kTagImportSVGRevolve:
        drawFile(p, b, QStringLiteral("SVG"), fg);
        // Tells this glyph from the extrude one, which has the same label. The arc of 300 degrees
        // lies inside the page near its bottom edge, with its gap at the lower right.
        p.drawArc(QRectF(at(b, 0.3, 0.76), at(b, 0.7, 0.92)), 0, 300 * 16);
        return true;
    case ANMenuTags::kTagImportOBJ:
        drawFile(p, b, QStringLiteral("OBJ"), fg);
        return true;
    case ANMenuTags::kTagImport3DS:
        drawFile(p, b, QStringLiteral("3DS"), fg);
        return true;
    case ANMenuTags::kTagImportAudio: { // audio: a note
        p.setBrush(fg);
        p.drawEllipse(at(b, 0.32, 0.76), w * 0.11, h * 0.08);
        p.drawEllipse(at(b, 0.72, 0.66), w * 0.11, h * 0.08);
        p.setBrush(Qt::NoBrush);
        // Each stem rises just inside the right edge of its note head: the head at 0.32 with
        // radius 0.11 ends at 0.43, and the stem stands at 0.42.
        p.drawLine(at(b, 0.42, 0.76), at(b, 0.42, 0.16));
        p.drawLine(at(b, 0.82, 0.66), at(b, 0.82, 0.06));
        // The thick pen for the beam is still set on return; both callers of drawGlyph choose
        // their own pen before drawing anything more.
        p.setPen(QPen(fg, 4.0));
        p.drawLine(at(b, 0.42, 0.18), at(b, 0.82, 0.08));
        return true;
    }
    default:
        return false;
    }
}

// One glyph per kind of object; an unknown tag draws a plain frame.
void drawGlyph(QPainter& p, int tag, const QRectF& b, const QColor& fg, const QColor& fill)
{
    p.setPen(QPen(fg, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Each function returns false without drawing when the tag is not one of its own, and no tag
    // appears in two of them, so their order does not affect the picture. A new kind of object
    // needs a case in one of them, or it falls through to the frame.
    for (const auto draw : {drawTextGlyph, drawFlatGlyph, drawSolidGlyph, drawSceneGlyph, drawImportGlyph})
        if (draw(p, tag, b, fg, fill))
            return;
    p.drawRect(b.adjusted(4, 4, -4, -4));
}
} // namespace

QString ANTransparentCurtain::ObjectTitle(int tag)
{
    using platform::localized;
    // The icon makers set up in MakePane call this each time they run, whereas a button's tooltip
    // takes the title once, when the pane is built.
    switch (tag) {
    case ANMenuTags::kTagNew2DText: return localized("2D Text");
    case ANMenuTags::kTagNewRectangle: return localized("Rectangle");
    case ANMenuTags::kTagNewCube: return localized("Cube");
    case ANMenuTags::kTagNewSphere: return localized("Sphere");
    case ANMenuTags::kTagNewCylinder: return localized("Cylinder");
    case ANMenuTags::kTagNewPie: return localized("Pie");
    case ANMenuTags::kTagNewTube: return localized("Tube");
    case ANMenuTags::kTagNewCone: return localized("Cone");
    case ANMenuTags::kTagNewGroup: return localized("Group");
    case ANMenuTags::kTagImportSprite: return localized("Sprite File");
    case ANMenuTags::kTagNewTorus: return localized("Torus");
    case ANMenuTags::kTagNewDisk: return localized("Disk");
    case ANMenuTags::kTagNew3DText: return localized("3D Text");
    case ANMenuTags::kTagImportSVGExtrude: return localized("SVG Extrude");
    case ANMenuTags::kTagImportSVGRevolve: return localized("SVG Revolve");
    case ANMenuTags::kTagNewStar: return localized("Star");
    case ANMenuTags::kTagNewLettering: return localized("Lettering");
    case ANMenuTags::kTagNewCamera: return localized("Camera");
    case ANMenuTags::kTagNew2DCounter: return localized("Counter");
    case ANMenuTags::kTagNewLight: return localized("Light");
    case ANMenuTags::kTagNewPath: return localized("Path");
    case ANMenuTags::kTagImportOBJ: return localized("OBJ File");
    case ANMenuTags::kTagImport3DS: return localized("3DS File");
    case ANMenuTags::kTagImportAudio: return localized("Audio File");
    default: return QString();
    }
}

QSize ANTransparentCurtain::CurtainIconSize(int tag)
{
    // Both CurtainIcon and the layout in MakePane take the size from here, so picture and button
    // cannot drift apart.
    return tag == kInertTag ? QSize(220, kTitleHeight) : QSize(kButtonWidth, kButtonHeight);
}

QPixmap ANTransparentCurtain::CurtainIcon(int tag, const QString& title, bool rollover)
{
    if (tag == kInertTag) {
        QPixmap pm(CurtainIconSize(tag));
        // A new QPixmap has undefined contents, so it is cleared before the text goes on.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        QFont f = p.font();
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(170, 176, 190));
        p.drawText(pm.rect().adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, title.toUpper());
        return pm;
    }
    QPixmap pm(CurtainIconSize(tag));
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QColor fg(215, 220, 230);
    QColor fill(90, 98, 116);
    // The plate must come before the glyph, which lies on it. It is inset by one pixel so that its
    // smoothed edge is not cut off by the picture's border, and both drawing colours change to
    // stand out against the orange.
    if (rollover) {
        QLinearGradient g(0, 0, 0, kButtonHeight);
        g.setColorAt(0, QColor(255, 150, 40));
        g.setColorAt(1, QColor(225, 105, 10));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(pm.rect()).adjusted(1, 1, -1, -1), 7, 7);
        fg = Qt::white;
        fill = QColor(255, 200, 140);
    }
    // The box is centred, (72 - 36) / 2 = 18 from the left, and runs from y = 4 to 40. The title
    // strip below takes 42 to 60, so both fit the height of 62; changing one of these numbers
    // means checking the others.
    drawGlyph(p, tag, QRectF((kButtonWidth - 36) / 2.0, 4, 36, 36), fg, fill);
    QFont f = p.font();
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(fg);
    p.drawText(QRectF(0, 42, kButtonWidth, 18), Qt::AlignHCenter | Qt::AlignVCenter, title);
    return pm;
}

QPixmap ANTransparentCurtain::ToolbarIcon(int tag)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fg(60, 64, 72);
    const QColor fill(180, 190, 205);
    // Tags other than those of the 3D and import panes get the rectangle, matching PaneForTag,
    // which gives such tags the 2D pane.
    const int glyph = tag == kPane3D       ? ANMenuTags::kTagNewCube
                      : tag == kPaneImport ? ANMenuTags::kTagImportSprite
                                           : ANMenuTags::kTagNewRectangle;
    drawGlyph(p, glyph, QRectF(2, 2, 26, 26), fg, fill);
    // A small arrow tells the button drops a palette down.
    p.setPen(Qt::NoPen);
    p.setBrush(fg);
    // Overlaps the lower right corner of the glyph's box, which ends at 28, and so is drawn last.
    // Its tip at 30.5 stays within the 32 pixels of the picture.
    p.drawPolygon(QPolygonF({QPointF(24, 26), QPointF(31, 26), QPointF(27.5, 30.5)}));
    return pm;
}
