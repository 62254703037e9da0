// A document of every kind an export meets, made as a user makes it in a
// launched editor: a 2D text and a 3D text, pictures dropped on the stage
// (a JPEG, an 8-bit and a 16-bit PNG, a layered picture), a movie with
// sound dropped as a texture, a chart dropped as text, and primitives from
// the Objects menu, every one of them moving. The export tests and
// bench_export share it.
#pragma once

#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Shell/GVMain.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/Text/ANAttributedString.h"
#include "tests/Platform/Media/SyntheticMedia.h"

#include <Magick++.h>

#include <QAction>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cmath>
#include <list>
#include <vector>

namespace exportdocs {

// A picture with detail in every part (edges, gradients, text), so that
// scaling and encoding do real work.
inline QImage detailedPicture(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb((x * 255 / width + seed * 40) % 256, (y * 255 / height + seed * 70) % 256,
                          int(127 + 127 * std::sin((x + y + seed * 13) / 17.0)));
    }
    QPainter p(&image);
    p.setPen(QPen(Qt::white, 3));
    for (int i = 0; i < 8; ++i)
        p.drawEllipse(QPoint(width / 2, height / 2), width / 16 * (i + 1), height / 16 * (i + 1));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), height / 8));
    p.drawText(QRect(0, 0, width, height), Qt::AlignCenter, QStringLiteral("Picture %1").arg(seed));
    p.end();
    return image;
}

// The media files of the document, written into `folder`; their paths.
struct MediaFiles {
    QString jpeg, png8, png16, layered, movie, chart;
};

inline bool writeMedia(const QString& folder, MediaFiles* files, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    files->jpeg = folder + QStringLiteral("/Photo.jpg");
    files->png8 = folder + QStringLiteral("/Palette.png");
    files->png16 = folder + QStringLiteral("/Deep.png");
    files->layered = folder + QStringLiteral("/Poster.psd");
    files->movie = folder + QStringLiteral("/Clip.mov");
    files->chart = folder + QStringLiteral("/Sales.txt");
    if (!detailedPicture(800, 600, 1).convertToFormat(QImage::Format_RGB32).save(files->jpeg, "JPEG", 90))
        return fail(QStringLiteral("cannot write the JPEG picture"));
    if (!detailedPicture(320, 240, 2).convertToFormat(QImage::Format_Indexed8).save(files->png8, "PNG"))
        return fail(QStringLiteral("cannot write the 8-bit PNG picture"));
    if (!detailedPicture(300, 200, 3).convertToFormat(QImage::Format_RGBA64).save(files->png16, "PNG"))
        return fail(QStringLiteral("cannot write the 16-bit PNG picture"));
    try {
        // A white canvas with two named layers, as a paint program saves it.
        std::list<Magick::Image> layers;
        layers.emplace_back(Magick::Geometry(240, 180), Magick::Color("white"));
        const std::pair<QRect, const char*> placed[] = {{QRect(20, 20, 120, 80), "Sky"},
                                                        {QRect(100, 90, 120, 70), "Ground"}};
        for (const auto& [rect, label] : placed) {
            Magick::Image layer(Magick::Geometry(rect.width(), rect.height()),
                                Magick::Color(label[0] == 'S' ? "steelblue" : "darkgreen"));
            layer.page(Magick::Geometry(rect.width(), rect.height(), rect.x(), rect.y()));
            layer.label(label);
            layers.push_back(layer);
        }
        Magick::writeImages(layers.begin(), layers.end(), QFile::encodeName(files->layered).toStdString());
    } catch (const std::exception& e) {
        return fail(QStringLiteral("cannot write the layered picture: %1").arg(QString::fromUtf8(e.what())));
    }
    mediatest::MovieRecipe movie;
    movie.width = 160;
    movie.height = 120;
    movie.fps = 30;
    movie.frames = 150;
    movie.textured = true;
    movie.audioCodec = QStringLiteral("aac");
    QString movieError;
    if (!mediatest::writeMovie(files->movie, movie, &movieError))
        return fail(QStringLiteral("cannot write the movie: %1").arg(movieError));
    QFile chart(files->chart);
    if (!chart.open(QIODevice::WriteOnly)
        || chart.write("Spring\tSummer\tAutumn\tWinter\r12\t30\t22\t8\r18\t25\t14\t11") < 0)
        return fail(QStringLiteral("cannot write the chart text"));
    return true;
}

// Places a sprite on a grid of the stage, then moves, turns and grows it
// over the range.
inline void animate(GVSprite* sprite, int index, int lastFrame)
{
    if (!sprite || !sprite->mParams())
        return;
    ANSpriteAnimation* p = sprite->mParams();
    const float x = -230.0f + float(index % 6) * 95.0f;
    const float y = 100.0f - float(index / 6) * 80.0f;
    const struct {
        int channel;
        float first, last;
    } keys[] = {{0, x, x + 60.0f},  {1, y, y - 30.0f},           {3, -20.0f, 25.0f},
                {4, 30.0f, -35.0f}, {6, 90.0f, 120.0f},          {7, 70.0f, 90.0f},
                {8, 60.0f, 80.0f}};
    // A 2D text keeps the size of its text.
    const bool text = sprite->mSpriteKind() == 12;
    for (const auto& k : keys) {
        if (text && k.channel >= 6)
            continue;
        p->AddKeyFrameToAxis(k.channel, 0, k.first, true);
        p->AddKeyFrameToAxis(k.channel, lastFrame, k.last, true);
    }
}

// Fills the launched editor's open (empty) document; false with *error
// when a kind could not be made. Items last the factory's 300 frames:
// lastFrame stays below that.
inline bool buildRichDocument(GVMain& main, const QString& mediaFolder, int lastFrame, QString* error)
{
    GVGLManager* doc = main.mDocObj();
    if (!doc)
        return false;
    MediaFiles files;
    if (!writeMedia(mediaFolder, &files, error))
        return false;
    std::vector<GVTreeNode*> items;
    auto add = [&](GVTreeNode* item, const char* what) {
        if (!item && error)
            *error = QStringLiteral("no %1 was made").arg(QLatin1String(what));
        if (item)
            items.push_back(item);
        return item != nullptr;
    };
    const platform::ANAttributedString hello = GVGLManager::GetAttributedString(QStringLiteral("Hello"));
    if (!add(doc->CreateNewTextWithData(hello.RTFDFromRange(hello.fullRange()), QStringLiteral("Hello"),
                                        QRectF(0, 0, 400, 120)),
             "2D text")
        || !add(doc->New3DTextWithAttributedString(GVGLManager::GetAttributedString(QStringLiteral("Show"))),
                "3D text"))
        return false;
    const std::pair<QString, const char*> drops[] = {{files.jpeg, "JPEG picture"},    {files.png8, "8-bit PNG picture"},
                                                     {files.png16, "16-bit PNG picture"}, {files.layered, "layered picture"},
                                                     {files.movie, "movie"},          {files.chart, "chart"}};
    GVSprites* timeline = main.oSpritesObj();
    GVTreeNode* root = timeline ? timeline->mRootNode() : nullptr;
    if (!root)
        return false;
    for (const auto& [path, what] : drops) {
        timeline->SelectSprite(nullptr, false);
        const int before = root->numberOfChildren();
        if (!doc->ImportDraggedFiles({path}, QPointF(0, 0)) || root->numberOfChildren() != before + 1) {
            if (error)
                *error = QStringLiteral("the %1 was not added").arg(QLatin1String(what));
            return false;
        }
    }
    // Primitives from the Objects menu, at the top level (a new item goes
    // into the selected folder).
    for (int tag : {4002, 4003, 4004, 4005, 4007, 4008, 4013, 4018}) {
        timeline->SelectSprite(nullptr, false);
        QAction* item = main.menuItemWithTag(tag);
        if (!item || !main.validateMenuItem(item)) {
            if (error)
                *error = QStringLiteral("menu item %1 is missing or off").arg(tag);
            return false;
        }
        item->trigger();
    }
    if (root->numberOfChildren() != int(items.size() + std::size(drops)) + 8) {
        if (error)
            *error = QStringLiteral("the document holds %1 items").arg(root ? root->numberOfChildren() : 0);
        return false;
    }
    for (int i = 0; i < root->numberOfChildren(); ++i)
        animate(root->childAtIndex(i)->mSpriteOfItem(), i, lastFrame);
    if (doc->mEndTime() < lastFrame)
        doc->setMEndTime(lastFrame);
    return true;
}

} // namespace exportdocs
