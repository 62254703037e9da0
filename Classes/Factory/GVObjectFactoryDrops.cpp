// Dropped files: what the first file (or every picture and movie) makes,
// and the split of a layered picture into one rectangle per layer.
#include "Classes/Factory/GVObjectFactory.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Factory/ANNewItemSink.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Objects/MediaFileCheck.h"
#include "Platform/Files/RegularFile.h"
#include "Platform/Files/WholeFile.h"
#include "Platform/FolderListing.h"
#include "Platform/Localization.h"
#include "Platform/Media/ANLayeredImageReader.h"
#include "Platform/UI/InputMapping.h"
#include "Platform/UndoManager.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <cmath>
#include <utility>

namespace {

const QString kWorkFolderName = QStringLiteral("TempSplitPhotoshopLayersFiles");
constexpr int kMaxNameBytes = 255;
constexpr int kMaxUniqueTries = 10000;
ANTimelineSink* timelineSink()
{
    ANDocumentHost* host = ANDocumentHost::shared();
    return host ? host->oSpritesObj() : nullptr;
}

// The text cut to whole characters so that it and the suffix fit in a
// file name.
QString fitName(QString stem, const QString& suffix)
{
    const int room = kMaxNameBytes - static_cast<int>(suffix.toUtf8().size());
    while (!stem.isEmpty() && stem.toUtf8().size() > room) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem;
}

// One name component: no separators or NULs, no leading dot (so neither
// "." nor ".." nor a hidden file).
QString safeStem(QString text)
{
    text.replace(QLatin1Char('/'), QLatin1Char('_'));
    text.remove(QChar(0));
    int dots = 0;
    while (dots < text.size() && text[dots] == QLatin1Char('.'))
        ++dots;
    return text.mid(dots);
}

// A name not taken in the folder: "B.E", else "B_1.E", "B_2.E"...
QString uniquePath(const QString& folder, const QString& name)
{
    const QString first = folder + QLatin1Char('/') + name;
    if (!QFileInfo::exists(first) && !QFileInfo(first).isSymLink())
        return first;
    const QFileInfo info(name);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stem = info.completeBaseName();
    for (int k = 1; k <= kMaxUniqueTries; ++k) {
        const QString tail = QStringLiteral("_%1").arg(k) + suffix;
        const QString candidate = folder + QLatin1Char('/') + fitName(stem, tail) + tail;
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
    return QString();
}

bool writeTiff72(const QImage& image, const QString& path)
{
    QImage copy = image;
    // 72 dots per inch.
    const int dpm = static_cast<int>(std::lround(72.0 / 0.0254));
    copy.setDotsPerMeterX(dpm);
    copy.setDotsPerMeterY(dpm);
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    return writer.write(copy) && platform::writeWholeFile(path, tiff);
}

} // namespace

QString GVObjectFactory::LayerFileName(const QString& layerName, const QString& fileBaseName, int layerNumber)
{
    const QString suffix = QStringLiteral(".tif");
    const QString named = fitName(safeStem(layerName), suffix);
    if (!named.isEmpty())
        return named + suffix;
    const QString tail = QStringLiteral("_layer_%1").arg(layerNumber) + suffix;
    QString stem = fitName(safeStem(fileBaseName), tail);
    if (stem.isEmpty())
        stem = QStringLiteral("picture");
    return stem + tail;
}

int GVObjectFactory::CheckForImageFiles(const QStringList& paths, QStringList& objectPaths) const
{
    ANUtilities* util = utilities();
    if (paths.isEmpty() || !util)
        return 0;
    QStringList candidates = paths;
    if (paths.size() == 1) {
        const QFileInfo info(paths.first());
        // A folder (not a package such as an object package) gives its
        // own entries, one level down.
        if (info.isDir() && !util->isFileANMSLO(paths.first())) {
            const QDir dir(paths.first());
            candidates.clear();
            // In the order of their names, as the media browser lists them
            // (the system lists a folder in no order). Pipes and devices
            // too (named like pictures, they are refused with the rest
            // rather than passed over without a word).
            std::vector<platform::FolderEntry> entries = platform::listFolder(paths.first());
            platform::sortByName(entries);
            for (const platform::FolderEntry& entry : entries)
                candidates << dir.filePath(entry.name);
            if (candidates.isEmpty())
                return 0;
        }
    }
    int images = 0;
    int movies = 0;
    for (const QString& p : candidates) {
        if (util->isFileImage(p)) {
            objectPaths << p;
            ++images;
        } else if (util->isFileMovie(p)) {
            objectPaths << p;
            ++movies;
        }
    }
    return std::max(images, movies);
}

GVObjectFactory::DropResult GVObjectFactory::ImportDraggedFiles(const QStringList& paths, QPointF toStagePoint)
{
    DropResult result;
    mLayeredPictureRefused = false;
    ANUtilities* util = utilities();
    if (paths.isEmpty() || !util || !mTimeline)
        return result;
    const auto refuse = [&result](const QString& title, const QString& why) {
        if (ANDocumentHost* host = ANDocumentHost::shared())
            host->AlertUser(title, why);
        return result;
    };
    // A dropped pipe, socket or device is refused at once: reading one
    // would block or never end; so is a link to nothing or to itself.
    // (Folders are dropped as folders.)
    for (const QString& path : paths) {
        platform::FileError failure;
        if (!platform::checkRegularFile(path, &failure) && !QFileInfo(path).isDir())
            return refuse(platform::localized("The file cannot be added:"), failure.describe(path));
    }
    const QString first = paths.first();
    QString resolved = first;
    // Links are followed; a dangling one stays as dropped and is refused
    // by the kind tests below.
    const QString target = QFileInfo(first).canonicalFilePath();
    if (!target.isEmpty())
        resolved = target;
    const QString ext = QFileInfo(resolved).suffix().toLower();

    QStringList pictures;
    const int m = CheckForImageFiles(paths, pictures);
    const bool split = !mSplittingLayers
        && ((modifierFlags() & platform::input::CommandKeyMask) || std::trunc(toStagePoint.x()) == -2.0);
    const auto layered = [](const QString& path) {
        const QString suffix = QFileInfo(path).suffix().toLower();
        return suffix == QLatin1String("psd") || suffix == QLatin1String("tif") || suffix == QLatin1String("tiff");
    };
    const bool splitFirst = m > 0 && pictures.size() < 3 && split && layered(pictures.first());

    // A dropped folder gives its pictures and movies; one without any
    // makes nothing, and says so (a package is a file to the user).
    if (m == 0 && paths.size() == 1 && QFileInfo(resolved).isDir() && ext != QLatin1String("anmslo")
        && ext != QLatin1String("rtfd") && ext != QLatin1String("anm"))
        return refuse(platform::localized("The file cannot be added:"),
                      platform::localized("“%1” is a folder with no pictures or movies in it.")
                          .arg(QFileInfo(first).fileName()));

    // Pictures and movies that cannot be shown (those of a dropped folder
    // too) make nothing and are not copied into the document's folder: the
    // alert of the first. The pictures the new object shows are decoded
    // whole (one that does not decode would be a blank face), their
    // textures kept for the object; the others only as far as their
    // headers.
    struct CheckedPictures {
        std::map<QString, std::unique_ptr<GVGLTexImage>>& textures;
        ~CheckedPictures() { textures.clear(); }
    } checked{mCheckedPictures};
    const auto unreadableMedia = [&]() -> std::pair<QString, QString> {
        const QStringList shown = splitFirst ? QStringList() : ShownPictures(pictures, pictures.size() >= 3);
        for (const QString& p : pictures) {
            platform::FileError failure;
            if (!platform::checkRegularFile(p, &failure))
                return {platform::localized("The file cannot be added:"), failure.describe(p)};
            const bool movie = util->isFileMovie(p);
            QString why;
            if (!movie && shown.contains(p) && !mCheckedPictures.count(p)) {
                std::unique_ptr<GVGLTexImage> texture;
                why = WhyMediaFileCannotBeShown(p, false, MediaFileRead::Whole, &texture);
                if (texture)
                    mCheckedPictures[p] = std::move(texture);
            } else if (!mCheckedPictures.count(p)) {
                why = WhyMediaFileCannotBeShown(p, movie);
            }
            if (!why.isEmpty())
                return {platform::localized("The file cannot be read as a picture or a movie:"), why};
        }
        return {};
    };

    GVTreeNode* item = nullptr;
    if (util->isFileAudio(resolved)) {
        const QString final = finalPathName(first);
        if (final.isEmpty())
            return result;
        item = NewSong(final);
    } else if (const auto [title, why] = m > 0 ? unreadableMedia() : std::pair<QString, QString>(); !why.isEmpty()) {
        return refuse(title, why);
    } else if (m > 0 && pictures.size() >= 3) {
        item = NewCubeWithImageFiles(pictures);
    } else if (m > 0) {
        if (splitFirst)
            item = AllImagesInFilePSD(pictures.first());
        if (!item && mLayeredPictureRefused)
            return result;
        if (!item)
            item = NewRectangleWithImageFiles(pictures);
    } else if (ext == QLatin1String("psd")) {
        // Layered pictures no picture reader here shows: split, or their
        // flattened picture on one rectangle.
        if (split)
            item = AllImagesInFilePSD(resolved);
        if (!item && !mLayeredPictureRefused)
            item = ImportLayeredPicture(resolved, false);
    } else if (ext == QLatin1String("rtf") || ext == QLatin1String("rtfd")) {
        // A rich-text package keeps its text in "TXT.rtf".
        const QString file = ext == QLatin1String("rtfd") ? resolved + QStringLiteral("/TXT.rtf") : resolved;
        ANDocumentHost* host = ANDocumentHost::shared();
        GVGLManager* doc = host ? host->mDocObj() : nullptr;
        if (doc) {
            if (const std::optional<QByteArray> text = ReadOutsideFile(file)) {
                const QSizeF view = mainViewSize();
                item = doc->CreateNewTextWithData(*text, QFileInfo(resolved).completeBaseName(),
                                                  QRectF(0, 0, 0.8 * view.width(), view.height()));
            }
        }
    } else if (ext == QLatin1String("txt")) {
        item = NewChart(resolved);
    } else if (ext == QLatin1String("svg")) {
        item = toStagePoint.x() < 0 ? ImportSVGRevolveFile(resolved, 0.0f) : ImportSVGExtrudeFile(resolved);
    } else if (ext == QLatin1String("anmobj") || ext == QLatin1String("anmslo")) {
        const QString file = ext == QLatin1String("anmslo") ? resolved + QStringLiteral("/sprite.anmobj") : resolved;
        if (const std::optional<QByteArray> archive = ReadOutsideFile(file))
            item = PasteSpriteFile(*archive);
    } else if (ext == QLatin1String("obj")) {
        item = ImportObjFile(resolved);
    } else if (ext == QLatin1String("3ds")) {
        item = Import3DSFile(resolved);
    } else if (ext == QLatin1String("anm")) {
        if (mMediaServices.openFile && mMediaServices.openFile(resolved))
            result.documentPath = resolved;
        return result;
    }
    if (!item)
        return result;
    GVSprite* sprite = item->mSpriteOfItem();
    if (ANTimelineSink* timeline = timelineSink(); timeline && sprite)
        timeline->SelectSprite(sprite, false);
    if (platform::UndoManager* um = ANUndo::sharedUndoManager())
        um->setActionName(platform::localized("Add %@").replace(QLatin1String("%@"), QFileInfo(resolved).fileName()));
    result.item = item;
    return result;
}

QStringList GVObjectFactory::ShownPictures(const QStringList& paths, bool cube) const
{
    // As NewObjectWithImageFiles sorts and arranges them: the movie test
    // first, then the faces' words; the faces take the first paths.
    ANUtilities* util = utilities();
    QStringList pictures;
    for (const QString& p : paths)
        if (util && !util->isFileMovie(p) && util->isFileImage(p))
            pictures << p;
    cube ? ArrangeImagesOnCube(pictures) : ArrangeImagesOnRectangle(pictures);
    QStringList shown;
    for (const QString& p : pictures.mid(0, cube ? 7 : 2))
        if (!shown.contains(p))
            shown << p;
    return shown;
}

GVTreeNode* GVObjectFactory::AllImagesInFilePSD(const QString& path)
{
    return ImportLayeredPicture(path, true);
}

GVTreeNode* GVObjectFactory::ImportLayeredPicture(const QString& path, bool layers)
{
    mLayeredPictureRefused = false;
    // A layer file is imported as a single picture: never split again.
    if (mSplittingLayers || !mTimeline)
        return nullptr;
    const QString docFolder = documentFolder();
    if (docFolder.isEmpty() || !QFileInfo(docFolder).isDir())
        return nullptr;

    const platform::ANLayeredImageReader::Result read = platform::ANLayeredImageReader::readImages(path);
    if (!read.ok || read.images.size() < (layers ? 2u : 1u)) {
        if (!read.ok)
            qWarning().noquote() << QStringLiteral("Layers of %1 not read:").arg(path) << read.error;
        if (read.overLimit) {
            mLayeredPictureRefused = true;
            if (ANDocumentHost* host = ANDocumentHost::shared())
                host->AlertUser(platform::localized("The picture is too large to be added."), read.error);
        }
        return nullptr;
    }

    // A folder of our own: an existing one of that name is the user's.
    const QString workFolder = uniquePath(docFolder, kWorkFolderName);
    if (workFolder.isEmpty() || !QDir().mkpath(workFolder))
        return nullptr;
    struct Cleanup {
        QString folder;
        ~Cleanup() { QDir(folder).removeRecursively(); }
    } cleanup{workFolder};

    if (!layers) {
        // Only the flattened picture, as one rectangle named after the file.
        const QString file = uniquePath(workFolder, fitName(safeStem(QFileInfo(path).completeBaseName()),
                                                            QStringLiteral(".tif")) + QStringLiteral(".tif"));
        if (file.isEmpty() || !writeTiff72(read.images.front().image, file))
            return nullptr;
        return NewRectangleWithImageFiles({file});
    }

    mSplittingLayers = true;
    const double W = read.width;
    const double H = read.height;
    const QString base = QFileInfo(path).completeBaseName();
    std::vector<GVTreeNode*> items;
    for (size_t i = 1; i < read.images.size(); ++i) {
        const platform::ANLayeredImageReader::Layer& layer = read.images[i];
        const int n = static_cast<int>(i);
        const float z = 100.0f * static_cast<float>(n - 1);
        // The layer's centre relative to the picture's centre, y up.
        const float x = static_cast<float>(layer.x - W / 2.0 + layer.width / 2.0);
        const float y = static_cast<float>(H / 2.0 - layer.y - layer.height / 2.0);
        const QString file = uniquePath(workFolder, LayerFileName(layer.name, base, n));
        if (file.isEmpty() || !writeTiff72(layer.image, file))
            continue;
        GVTreeNode* item = NewRectangleWithImageFiles({file});
        GVSprite* sprite = item ? item->mSpriteOfItem() : nullptr;
        if (!sprite)
            continue;
        sprite->SetTimeParameter(0, x);
        sprite->SetTimeParameter(1, y);
        sprite->SetTimeParameter(2, z);
        items.push_back(item);
    }
    mSplittingLayers = false;
    if (items.empty())
        return nullptr;

    GVTreeNode* result = items.back();
    if (ANTimelineSink* timeline = timelineSink()) {
        timeline->SelectSprites(timeline->SpritesFromItems(items), false);
        mTimeline->ChooseGroupSprites(nullptr);
        if (gSpritesSelectedSprite && gSpritesSelectedSprite->mItem()
            && gSpritesSelectedSprite->mItem()->kind() == 0) {
            result = gSpritesSelectedSprite->mItem();
            result->SetName(base);
        }
    }
    return result;
}
