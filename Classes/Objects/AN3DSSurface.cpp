#include "Classes/Objects/AN3DSSurface.h"

#include <algorithm>
#include <cstring>

void AN3DSSurface::AddTex(const char* name, const QString& parentFolderPath)
{
    if (!name || !*name)
        return;
    // The name is one file beside the model: folders it names (a model
    // from elsewhere could point anywhere) are dropped.
    QString file = QString::fromLatin1(name, static_cast<qsizetype>(std::strlen(name)));
    file = file.mid(std::max(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String(".."))
        return;
    maps.append(parentFolderPath + QLatin1Char('/') + file);
}

void AN3DSSurface::ResetColors()
{
    color.resize(vertex.size() / 3 * 4);
    for (size_t i = 0; i < color.size(); i += 4)
        std::memcpy(&color[i], kPointColor.data(), 4 * sizeof(float));
}

void AN3DSSurface::UpdateCounts()
{
    mTotVertex = static_cast<int32_t>(vertex.size() / 3);
    mTotPolygons = static_cast<int32_t>(polygon.size() / 3);
    mTotTexCoord = static_cast<int32_t>(mapcoord.size() / 2);
    mTotNormals = static_cast<int32_t>(normal.size() / 3);
    mTotIndex = static_cast<uint32_t>(pIndex.size());
}

void AN3DSSurface::MakeIndexList()
{
    pIndex.assign(polygon.begin(), polygon.end());
    mTotIndex = static_cast<uint32_t>(pIndex.size());
}
