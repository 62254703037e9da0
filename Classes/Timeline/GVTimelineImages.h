// The timeline's named pictures and cursors, drawn in code once and kept
// for the life of the process: bar images per kind, kind icons, locks,
// ruler markers, counter digits, transport and scroller parts, the frame
// insert and delete pictures and the bars' resize cursors.
#pragma once

#include <QCursor>
#include <QImage>
#include <QString>

namespace timelineimages {

// The picture of that name; a null image for a name the program does not
// make.
const QImage& image(const QString& name);
// The cursor made from the picture of that name (hot spot 8, 8).
const QCursor& cursor(const QString& name);

} // namespace timelineimages
