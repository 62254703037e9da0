// A benchmark document of the kinds a show is made of, in the proportions
// a show has them: pictures on rectangles and cubes, every primitive kind,
// 2D and 3D texts, a counter, and one camera, one light and one path for
// the whole document. Every item comes from the object factory, as the
// Objects menu makes it; each sprite then gets position and rotation
// curves of its own, no two alike, so nothing equal can be shared while
// reading or drawing the document.
#pragma once

#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Factory/GVObjectFactory.h"
#include "Platform/Archive.h"
#include "Platform/Text/ANAttributedString.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <array>
#include <cmath>

namespace benchshow {

// One cycle of a show's sprites; the document repeats it.
enum class Item { PictureRectangle, PictureCube, Rectangle, Cube, Sphere, Cylinder, Pie, Tube, Cone, Torus,
                  Disk, Star, Text2D, Text3D, Counter };
inline constexpr std::array<Item, 20> kCycle = {
    Item::PictureRectangle, Item::Cube,   Item::Sphere, Item::Text2D,  Item::Rectangle,
    Item::Cylinder,         Item::PictureCube, Item::Sphere, Item::Text2D, Item::Pie,
    Item::Tube,             Item::Cone,   Item::Torus,  Item::Disk,    Item::Star,
    Item::Text3D,           Item::PictureRectangle, Item::Sphere, Item::Counter, Item::Cube};

// A picture for the faces that show one, written once into the folder.
inline QString writePicture(const QString& folder)
{
    QImage image(128, 96, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QPainter painter(&image);
    painter.fillRect(QRect(16, 12, 96, 72), QColor(230, 200, 60));
    painter.end();
    const QString path = folder + QStringLiteral("/Picture.png");
    return image.save(path) ? path : QString();
}

// A curve of four keys over 300 frames; the seed makes it one of its own.
inline platform::Value curve(double seed, double scale)
{
    ANBezierPath path(0, nullptr, std::nullopt, nullptr);
    path.InsertKeyFrameAtPoint(QPointF(0, seed * scale), false);
    path.InsertKeyFrameAtPoint(QPointF(97 + std::fmod(seed, 7.0), scale * (1.0 + seed * 0.013)), false);
    path.InsertKeyFrameAtPoint(QPointF(211 + std::fmod(seed, 11.0), -scale * (0.5 + seed * 0.007)), false);
    path.InsertKeyFrameAtPoint(QPointF(299, seed * scale * 0.5), false);
    return platform::archive::encodeBezierPath(path.mBP());
}

inline platform::Dict itemOf(const GVObjectFactory& factory, Item kind, int index, const QString& picture)
{
    using platform::Array;
    using platform::Dict;
    const QString number = QString::number(index);
    auto textData = [&](const QString& text) {
        const platform::ANAttributedString string(text);
        return string.RTFDFromRange(string.fullRange());
    };
    auto pictures = [&](bool cube) {
        const Array paths(cube ? 6 : 2, platform::Value(picture));
        Dict cast{{QStringLiteral("gImagePaths"), paths}, {QStringLiteral("gMoviePaths"), Array{}},
                  {QStringLiteral("ResizeObjectFromImages"), true}};
        if (!cube)
            cast[QStringLiteral("mSlices")] = 16;
        return cube ? factory.MakeItemDict(4, QStringLiteral("GVGLCube"), QStringLiteral("Picture ") + number,
                                           GVObjectFactory::CommonChannelBlock(200, 200, 200), cast)
                    : factory.MakeItemDict(3, QStringLiteral("GVGLImage"), QStringLiteral("Picture ") + number,
                                           GVObjectFactory::CommonChannelBlock(300, 200, 0), cast);
    };
    switch (kind) {
    case Item::PictureRectangle: return pictures(false);
    case Item::PictureCube: return pictures(true);
    case Item::Rectangle: return factory.MakeKindDict(ANMenuTags::kTagNewRectangle);
    case Item::Cube: return factory.MakeKindDict(ANMenuTags::kTagNewCube);
    case Item::Sphere: return factory.MakeKindDict(ANMenuTags::kTagNewSphere);
    case Item::Cylinder: return factory.MakeKindDict(ANMenuTags::kTagNewCylinder);
    case Item::Pie: return factory.MakeKindDict(ANMenuTags::kTagNewPie);
    case Item::Tube: return factory.MakeKindDict(ANMenuTags::kTagNewTube);
    case Item::Cone: return factory.MakeKindDict(ANMenuTags::kTagNewCone);
    case Item::Torus: return factory.MakeKindDict(ANMenuTags::kTagNewTorus);
    case Item::Disk: return factory.MakeKindDict(ANMenuTags::kTagNewDisk);
    case Item::Star: return factory.MakeKindDict(ANMenuTags::kTagNewStar);
    case Item::Text2D:
        return factory.MakeTextDict(textData(QStringLiteral("Title ") + number), QStringLiteral("Title ") + number,
                                    QRectF(0, 0, 400, 120));
    case Item::Text3D: return factory.Make3DTextDict(platform::ANAttributedString(QStringLiteral("Show ") + number));
    case Item::Counter: return factory.MakeKindDict(ANMenuTags::kTagNew2DCounter);
    }
    return Dict{};
}

// The root folder of a show of `sprites` sprites (at least 3: the camera,
// the light and the path come first).
inline platform::Dict showTree(const GVObjectFactory& factory, const ANUtilities& util, int sprites,
                               const QString& picture)
{
    using platform::Array;
    using platform::Dict;
    Array items;
    items.reserve(static_cast<size_t>(sprites));
    items.emplace_back(factory.MakeKindDict(ANMenuTags::kTagNewCamera));
    items.emplace_back(factory.MakeKindDict(ANMenuTags::kTagNewLight));
    items.emplace_back(factory.MakeKindDict(ANMenuTags::kTagNewPath));
    for (int i = 3; i < sprites; ++i) {
        Dict item = itemOf(factory, kCycle[static_cast<size_t>(i) % kCycle.size()], i, picture);
        Dict sprite = item[QStringLiteral("spriteDict")].toDict();
        Dict time = sprite[QStringLiteral("gTimeDict")].toDict();
        for (int ch = 0; ch < 6; ++ch)
            time[util.TimeKeyFromIndex(ch)] = curve(i * 0.37 + ch * 1.9, ch < 3 ? 400.0 : 180.0);
        sprite[QStringLiteral("gTimeDict")] = std::move(time);
        sprite[QStringLiteral("start")] = i % 50;
        sprite[QStringLiteral("duration")] = 300;
        item[QStringLiteral("spriteDict")] = std::move(sprite);
        items.emplace_back(std::move(item));
    }
    return Dict{{QStringLiteral("onOff"), true}, {QStringLiteral("checkBoxEnabled"), true},
                {QStringLiteral("subItems"), std::move(items)}};
}

} // namespace benchshow
