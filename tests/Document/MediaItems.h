// Tree items of the media objects a document names files in, as a
// document stores them: for tests that write such documents by hand.
#pragma once

#include "Classes/Objects/GVGLObjectRecords.h"
#include "Platform/Value.h"

#include <QString>

namespace mediaitems {

// An item of that kind and cast class, 100 frames long from frame 0.
inline platform::Dict castItem(const QString& name, int kind, const QString& className, platform::Dict cast)
{
    using platform::Value;
    cast[QStringLiteral("className")] = className;
    platform::Dict sprite{{"start", Value(0)}, {"duration", Value(100)}, {"castDict", Value(cast)}};
    return platform::Dict{{"kind", Value(kind)}, {"name", Value(name)}, {"onOff", Value(true)}, {"spriteDict", Value(sprite)}};
}

// A rectangle showing the picture on both faces.
inline platform::Dict pictureRectangle(const QString& name, const QString& picture)
{
    using platform::Value;
    return castItem(name, kCastKindImage, QStringLiteral("GVGLImage"),
                    {{"gImagePaths", platform::Array{Value(picture), Value(picture)}}, {"gMoviePaths", platform::Array{}}});
}

} // namespace mediaitems
