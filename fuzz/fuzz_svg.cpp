// libFuzzer target: SVG files from outside through the outline reader, its
// path-data reader, and what the import does with the outlines next
// (de-duplication and revolve profiles).
#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Paths/ANImportFromSVG.h"
#include "Classes/Paths/GVGLPathExtrude.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ANImportFromSVG reader;
    reader.setReverseCoords(true);
    if (std::optional<platform::Array> outlines = reader.parseSVGData(bytes)) {
        platform::Array kept = GVGLPathExtrude::FilterPaths(*outlines);
        QRectF frame;
        GVObjectFactory::GetVertexArraysFromPaths(kept, &frame);
    }
    // The same bytes as path data of one element.
    ANImportFromSVG::PathFromData(QString::fromUtf8(bytes));
    ANImportFromSVG::parseTransform(QString::fromUtf8(bytes));
    return 0;
}
