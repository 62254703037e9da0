// A small picture of any file for the media browser's grid, and the
// full-size picture of its still-image preview.
//
// Image files are decoded straight at the thumbnail's size, within Qt's
// allocation limit (a header claiming a huge picture gives no thumbnail,
// the caller then takes the icon); movies give the picture at a quarter of
// their length; SVG files their outlines; sounds the sound icon this class
// draws; everything else gives its icon, drawn by the platform's icon
// provider or, when the theme has none, by this class.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;

class ANThumbnail {
public:
    static constexpr double kGridSide = 76.0;
    static constexpr double kPreviewSide = 512.0;

    // Null when the file cannot be read as a picture.
    static std::unique_ptr<ANThumbnail> initThumbnailWithPath(const QString& path, QSizeF preferredSize);
    // Movies: the picture at a quarter of the duration; a file without a
    // picture (a sound) gives its icon instead. Null when it cannot be
    // opened.
    static std::unique_ptr<ANThumbnail> initThumbnailWithMoviePath(const QString& path, QSizeF preferredSize);
    // The file's icon, scaled to fill the size along its longer side.
    static std::unique_ptr<ANThumbnail> initThumbnailWithIconPath(const QString& path, QSizeF preferredSize);
    // A sound file: the program's own sound icon, as an icon is sized.
    static std::unique_ptr<ANThumbnail> initThumbnailWithSoundPath(const QString& path, QSizeF preferredSize);
    // An SVG file: its outlines, as an import reads them, in their fill
    // and stroke colours, drawn to fill the size along the canvas's longer
    // side. Null when it has none (or is larger than a thumbnail reads).
    static std::unique_ptr<ANThumbnail> initThumbnailWithSVGPath(const QString& path, QSizeF preferredSize);
    // The whole first picture of an image file (the size is not used).
    static std::unique_ptr<ANThumbnail> initPreviewWithPath(const QString& path, QSizeF preferredSize = QSizeF());

    // The size a w x h source is drawn at in W x H: never enlarged, the
    // aspect kept.
    static QSizeF FittedSize(QSizeF source, QSizeF preferred);
    // The image reduced to its fitted size; null for a null image.
    static QImage GetThumbnailFromImage(const QImage& image, QSizeF withSize);

    // Drawn centred in the rectangle; the angle has no effect.
    void drawInRect(QPainter& painter, const QRectF& rect, float angle = 0.0f) const;

    // The picture: the decoded bitmap or the image object.
    QImage mImage() const { return mBitmap.isNull() ? mPicture : mBitmap; }
    // The decoded bitmap of an image file, null for the other kinds.
    QImage image() const { return mBitmap; }
    QSizeF mOriginalSize() const { return m_mOriginalSize; }
    // The size it is drawn at (as a rectangle at the origin; only its size
    // counts).
    QRectF destRect() const { return QRectF(QPointF(0, 0), mDestSize); }
    bool isIcon() const { return mIsIcon; }

    // Whether a picture of that declared size may be decoded in full
    // under Qt's allocation limit.
    static bool FitsAllocationLimit(QSize size);

private:
    ANThumbnail() = default;
    // A thumbnail showing the icon, scaled to fill the size along one
    // side, up or down.
    static std::unique_ptr<ANThumbnail> fromIcon(const QImage& icon, QSizeF preferredSize);

    QImage mBitmap;
    QImage mPicture;
    QSizeF m_mOriginalSize;
    QSizeF mDestSize;
    bool mIsIcon = false;
};
