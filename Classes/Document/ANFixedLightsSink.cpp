#include "Classes/Document/ANFixedLightsSink.h"

#include "Classes/Document/AnimoraAdditions.h"

#include <QRectF>

QString ANFixedLightsSink::DefaultColorGlobalAmbient()
{
    // Red, green, blue and alpha in the rectangle form of colour strings.
    return AnimoraAdditions::StringFromRect(QRectF(0.2, 0.2, 0.2, 1.0));
}
