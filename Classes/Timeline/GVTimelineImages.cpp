/*
 * Draws the timeline's pictures with QPainter and keeps them by name. A request enters through
 * image(), which looks in its cache and on a miss calls make(); that picks a drawing function from
 * the name's prefix or full text. cursor() has a cache of its own and builds on image(), so a
 * picture used both ways is drawn once. The order of the tests in make() matters, because one
 * general prefix would swallow several special ones.
 */
#include "Classes/Timeline/GVTimelineImages.h"

#include <QFont>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace timelineimages {
namespace {

// A new QImage holds undefined pixels, so the fill is needed: most drawings here leave part of the
// picture uncovered.
QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// A colour per cast kind for the bars; groups and unknown kinds are grey.
QColor kindColor(int kind)
{
    switch (kind) {
    case 0: return QColor(120, 120, 132);
    case 1: return QColor(70, 150, 90);
    case 10: case 12: case 19: return QColor(150, 90, 160);
    case 15: return QColor(170, 120, 60);
    case 18: return QColor(60, 110, 170);
    case 21: return QColor(190, 160, 50);
    case 22: return QColor(80, 140, 150);
    case 23: return QColor(160, 80, 80);
    case 3: case 28: return QColor(90, 120, 110);
    default: return QColor(90, 110, 150);
    }
}

// The shade changes only from top to bottom, so the columns are alike and the picture can be
// stretched sideways without showing it.
QImage trackImage(int kind)
{
    QImage img = blank(64, 19);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 19);
    const QColor c = kindColor(kind);
    g.setColorAt(0, c.lighter(140));
    g.setColorAt(1, c.darker(120));
    p.fillRect(img.rect(), g);
    return img;
}

QImage kindIcon(const QString& name)
{
    // A small plate with a glyph that tells the kinds apart.
    QImage img = blank(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.2));
    p.setBrush(QColor(235, 235, 235));
    // Drops the four characters of "icn_", so "icn_folder" is compared as "folder".
    const QString n = name.mid(4);
    if (n == QLatin1String("folder")) {
        p.setBrush(QColor(220, 190, 110));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.drawRect(QRectF(1.5, 2.5, 6, 2));
    } else if (n == QLatin1String("sphere") || n == QLatin1String("circle")) {
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    } else if (n == QLatin1String("cube") || n == QLatin1String("rectangle")) {
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
    } else if (n == QLatin1String("camera")) {
        p.drawRect(QRectF(1.5, 4.5, 9, 8));
        p.drawPolygon(QPolygonF({QPointF(10.5, 7), QPointF(14.5, 4.5), QPointF(14.5, 12.5), QPointF(10.5, 10)}));
    } else if (n == QLatin1String("light")) {
        p.setBrush(QColor(250, 220, 90));
        p.drawEllipse(QRectF(3.5, 2.5, 9, 9));
        p.drawRect(QRectF(6, 11.5, 4, 3));
    } else {
        // Other kinds get a rounded plate with the first two letters in capitals: "icn_text" shows
        // TE.
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
        QFont f;
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, n.left(2).toUpper());
    }
    return img;
}

QImage lockIcon(bool locked)
{
    QImage img = blank(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The open lock differs in two ways: its colour is lighter and partly transparent, and its
    // shackle sits 3 to the right and 1 higher.
    const QColor c = locked ? QColor(50, 50, 50) : QColor(120, 120, 120, 110);
    p.setPen(QPen(c, 1.5));
    // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the upper half of the
    // ellipse.
    if (locked)
        p.drawArc(QRectF(4.5, 1.5, 7, 9), 0, 180 * 16);
    else
        p.drawArc(QRectF(7.5, 0.5, 7, 9), 0, 180 * 16);
    p.fillRect(QRectF(3, 7, 10, 7), c);
    return img;
}

QImage marker(const QColor& c, bool seconds)
{
    // A downward pointer with a line under it; the image origin (8, 3)
    // puts the tip on the location.
    QImage img = blank(17, 14);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF({QPointF(2, 13), QPointF(15, 13), QPointF(8.5, 3)}));
    p.fillRect(QRectF(8, 0, 1, 4), c);
    // The disc stays inside the triangle: at the disc's top, y 8, the triangle is 6.5 wide and the
    // disc at most 4.
    if (seconds) {
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(6.5, 8, 4, 4));
    }
    return img;
}

QImage digit(const QString& text)
{
    // The full stop gets a narrow cell, but the height is the same, so a row of digits and stops
    // lines up.
    QImage img = blank(text == QLatin1String(".") ? 8 : 20, 18);
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(30, 30, 30));
    p.setPen(QColor(120, 230, 120));
    QFont f(QStringLiteral("Monospace"));
    // The hint steers Qt to another typewriter face where no font called Monospace exists.
    f.setStyleHint(QFont::TypeWriter);
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, text);
    return img;
}

// The first match wins, so "pause" is tested before "play". A name that matches nothing gives a
// transparent 22 by 20 picture, not a null one.
QImage transport(const QString& n)
{
    QImage img = blank(22, 20);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(45, 45, 45));
    if (n.contains(QLatin1String("pause"))) {
        p.drawRect(QRectF(6, 4, 3.5, 12));
        p.drawRect(QRectF(12.5, 4, 3.5, 12));
    } else if (n.contains(QLatin1String("play"))) {
        p.drawPolygon(QPolygonF({QPointF(7, 4), QPointF(17, 10), QPointF(7, 16)}));
    } else if (n.contains(QLatin1String("loop"))) {
        // The loop sign is an outline, so the fill and pen set above are swapped. Only a name
        // containing "loopon" gets the orange; other loop names are grey.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(n.contains(QLatin1String("loopon")) ? QColor(220, 120, 20) : QColor(90, 90, 90), 2));
        p.drawRoundedRect(QRectF(4, 5, 14, 10), 4, 4);
    }
    return img;
}

QImage frameSpanImage(bool insert, bool start)
{
    QImage img = blank(8, 19);
    QPainter p(&img);
    const QColor c = insert ? QColor(40, 170, 60, 200) : QColor(200, 40, 40, 200);
    p.fillRect(img.rect(), c);
    // A darker stripe 2 wide marks the outer edge: columns 0 and 1 for the start, 6 and 7 for the
    // end of the 8 wide picture.
    p.fillRect(start ? QRect(0, 0, 2, 19) : QRect(6, 0, 2, 19), c.darker(160));
    return img;
}

QImage resizeCursorImage(int kind)
{
    // 0 stretches the curves, 1 keeps their keys, 2 inserts frames.
    QImage img = blank(17, 17);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = kind == 0 ? QColor(20, 20, 20) : kind == 1 ? QColor(30, 90, 200) : QColor(30, 150, 50);
    // The wider white line goes down first and shows as a rim around the coloured shaft, which
    // keeps it visible on a dark bar.
    p.setPen(QPen(Qt::white, 3));
    p.drawLine(QPointF(2, 8.5), QPointF(15, 8.5));
    p.setPen(QPen(c, 1.5));
    p.drawLine(QPointF(2, 8.5), QPointF(15, 8.5));
    // The cross line runs through x 8.5, the middle of pixel 8, which is where cursor() puts the
    // hot spot.
    p.drawLine(QPointF(8.5, 3), QPointF(8.5, 14));
    p.setBrush(c);
    p.drawPolygon(QPolygonF({QPointF(1, 8.5), QPointF(5, 5.5), QPointF(5, 11.5)}));
    p.drawPolygon(QPolygonF({QPointF(16, 8.5), QPointF(12, 5.5), QPointF(12, 11.5)}));
    return img;
}

QImage scrollPart(const QString& n)
{
    // Slot and arrow names may share the knob prefix, so they are ruled out here.
    // "icn_scroll_knob_slot_middle" is thus no knob and comes out 4 by 15 with the slot's shading.
    const bool knob = n.startsWith(QLatin1String("icn_scroll_knob_")) && !n.contains(QLatin1String("slot"))
                      && !n.contains(QLatin1String("arrow"));
    if (n.contains(QLatin1String("arrow"))) {
        QImage img = blank(15, 15);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(img.rect(), QColor(200, 200, 200));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 60, 60));
        if (n.endsWith(QLatin1String("left")))
            p.drawPolygon(QPolygonF({QPointF(4, 7.5), QPointF(10, 3.5), QPointF(10, 11.5)}));
        else
            p.drawPolygon(QPolygonF({QPointF(11, 7.5), QPointF(5, 3.5), QPointF(5, 11.5)}));
        return img;
    }
    const bool middle = n.endsWith(QLatin1String("middle"));
    // The knob is 2 lower than the slot, which leaves 1 above and below when it is centred.
    QImage img = blank(middle ? 4 : 6, knob ? 13 : 15);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, img.height());
    if (knob) {
        g.setColorAt(0, QColor(150, 150, 150));
        g.setColorAt(1, QColor(95, 95, 95));
    } else {
        g.setColorAt(0, QColor(175, 175, 175));
        g.setColorAt(1, QColor(215, 215, 215));
    }
    p.fillRect(img.rect(), g);
    return img;
}

// The special "icn_" prefixes have to be tested before the general "icn_" line, which would
// otherwise turn them into kind icons. Names such as "icnLock_0" and "icnTracks_3" are not caught
// by it, as their fourth character is a letter.
QImage make(const QString& name)
{
    // The prefix has ten characters: "icnTracks_18" gives kind 18. A tail that is not a number
    // gives 0, as toInt does on failure.
    if (name.startsWith(QLatin1String("icnTracks_")))
        return trackImage(name.mid(10).toInt());
    if (name == QLatin1String("shadow_image_sprite_library")) {
        QImage img = blank(8, 6);
        QPainter p(&img);
        QLinearGradient g(0, 0, 0, 6);
        g.setColorAt(0, QColor(0, 0, 0, 0));
        g.setColorAt(1, QColor(0, 0, 0, 90));
        p.fillRect(img.rect(), g);
        return img;
    }
    if (name.startsWith(QLatin1String("icn_scroll_")))
        return scrollPart(name);
    if (name.startsWith(QLatin1String("icn_cursor_resize_sprite_"))) {
        // The prefix is 25 characters long. The tail "resample" gives 0, "no_resample" gives 1 and
        // anything else 2.
        const QString k = name.mid(25);
        return resizeCursorImage(k == QLatin1String("resample") ? 0 : k == QLatin1String("no_resample") ? 1 : 2);
    }
    // "sx" names the start edge and "dx" the end; the names are matched in full, so other insert
    // or delete names fall through to the kind icons.
    if (name == QLatin1String("icn_insert_frame_sx") || name == QLatin1String("icn_insert_frame_dx")
        || name == QLatin1String("icn_delete_frame_sx") || name == QLatin1String("icn_delete_frame_dx"))
        return frameSpanImage(name.contains(QLatin1String("insert")), name.endsWith(QLatin1String("sx")));
    if (name.startsWith(QLatin1String("icn_tool_animctrl_")) || name.startsWith(QLatin1String("icn_ctrl_loop")))
        return transport(name);
    // Any other "icn_" name gets a picture, at worst a lettered plate, so a misspelt one does not
    // come back null. The snap line is let through because it is drawn further down.
    if (name.startsWith(QLatin1String("icn_")) && name != QLatin1String("icn_snap_line"))
        return kindIcon(name);
    if (name == QLatin1String("icnLock_0") || name == QLatin1String("icnLock_1"))
        return lockIcon(name.endsWith(QLatin1Char('1')));
    if (name == QLatin1String("timerMarker_blue"))
        return marker(QColor(40, 90, 220), false);
    if (name == QLatin1String("timerMarkerSeconds"))
        return marker(QColor(210, 40, 40), true);
    if (name == QLatin1String("endMarker")) {
        QImage img = blank(9, 14);
        QPainter p(&img);
        p.fillRect(QRect(0, 0, 2, 14), QColor(20, 20, 20));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 20, 20));
        p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(9, 0), QPointF(0, 8)}));
        return img;
    }
    if (name == QLatin1String("icnKeyFrameSpriteRulerUpOn")) {
        QImage img = blank(9, 9);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(60, 30, 0), 1));
        p.setBrush(QColor(250, 170, 40));
        p.drawPolygon(QPolygonF({QPointF(4.5, 0.5), QPointF(8.5, 4.5), QPointF(4.5, 8.5), QPointF(0.5, 4.5)}));
        return img;
    }
    if (name == QLatin1String("ruler_backcolor")) {
        QImage img = blank(4, 24);
        QPainter p(&img);
        QLinearGradient g(0, 0, 0, 24);
        g.setColorAt(0, QColor(232, 232, 232));
        g.setColorAt(1, QColor(196, 196, 196));
        p.fillRect(img.rect(), g);
        return img;
    }
    if (name == QLatin1String("icn_snap_line")) {
        QImage img = blank(3, 32);
        QPainter p(&img);
        // Only the middle of the three columns is painted; the outer two stay transparent.
        p.fillRect(QRect(1, 0, 1, 32), QColor(240, 120, 20, 220));
        return img;
    }
    if (name.size() == 1 && name.at(0).isDigit())
        return digit(name);
    if (name == QLatin1String("full_stop"))
        return digit(QStringLiteral("."));
    return QImage();
}

} // namespace

const QImage& image(const QString& name)
{
    static QHash<QString, QImage> cache;
    auto it = cache.find(name);
    // A null picture is stored as well, so an unknown name goes through make() once.
    if (it == cache.end())
        it = cache.insert(name, make(name));
    return *it;
}

const QCursor& cursor(const QString& name)
{
    static QHash<QString, QCursor> cache;
    auto it = cache.find(name);
    // The hot spot is the centre pixel of the 17 by 17 resize pictures. A picture of another size
    // meant as a cursor would need its own.
    if (it == cache.end())
        it = cache.insert(name, QCursor(QPixmap::fromImage(image(name)), 8, 8));
    return *it;
}

} // namespace timelineimages
