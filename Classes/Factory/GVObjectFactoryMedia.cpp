// Objects from media files: textured rectangles and cubes, sounds, charts.
#include "Classes/Factory/GVObjectFactory.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANStageView.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Factory/ANNewItemSink.h"
#include "Classes/Objects/GVGLChart.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/GVGLSong.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Platform/Files/RegularFile.h"
#include "Platform/Localization.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

QString baseName(const QString& path)
{
    return QFileInfo(path).completeBaseName();
}

bool nameContains(const QString& path, const char* word)
{
    // The name is lowercased and the word is not, so the word must be given in lower case. Folder
    // names do not count: "/front/a.png" does not match "front".
    return baseName(path).toLower().contains(QLatin1String(word));
}

Array toArray(const QStringList& list)
{
    Array out;
    out.reserve(list.size());
    for (const QString& s : list)
        out.push_back(s);
    return out;
}

} // namespace

// ---- services ----------------------------------------------------------------

ANUtilities* GVObjectFactory::utilities() const
{
    // This and the next four lookups work alike: a service set in mMediaServices wins, then the
    // shared host is asked, and without a host a neutral value comes back. Here that is null,
    // which callers must check.
    if (mMediaServices.utilities)
        return mMediaServices.utilities;
    ANDocumentHost* host = ANDocumentHost::shared();
    return host ? host->mANUtilObj() : nullptr;
}

QString GVObjectFactory::finalPathName(const QString& path) const
{
    if (mMediaServices.GetFinalPathName)
        return mMediaServices.GetFinalPathName(path);
    ANDocumentHost* host = ANDocumentHost::shared();
    GVPreferences* prefs = host ? host->oPrefObj() : nullptr;
    return prefs ? prefs->GetFinalPathName(path) : QString();
}

QString GVObjectFactory::documentFolder() const
{
    if (mMediaServices.DocumentFolder)
        return mMediaServices.DocumentFolder();
    ANDocumentHost* host = ANDocumentHost::shared();
    return host ? host->DocumentFolder() : QString();
}

unsigned GVObjectFactory::modifierFlags() const
{
    if (mMediaServices.currentModifierFlags)
        return mMediaServices.currentModifierFlags();
    ANDocumentHost* host = ANDocumentHost::shared();
    return host ? host->currentModifierFlags() : 0u;
}

QSizeF GVObjectFactory::mainViewSize() const
{
    if (mMediaServices.mainViewSize)
        return mMediaServices.mainViewSize();
    ANDocumentHost* host = ANDocumentHost::shared();
    const ANStageView* view = host ? host->stageViewSlot(0) : nullptr;
    const QRect bounds = view ? view->ViewportRect() : QRect();
    // Without a stage view, the size a new stage starts with.
    return bounds.isEmpty() ? QSizeF(800, 600) : QSizeF(bounds.size());
}

// ---- arrangement -------------------------------------------------------------

void GVObjectFactory::ArrangeImagesOnRectangle(QStringList& paths)
{
    // Rewrites the list so that index 0 is the front and index 1 the back. An empty list must
    // leave first, because last() below needs an element.
    if (paths.isEmpty())
        return;
    QStringList r = paths;
    while (r.size() < 2)
        r.push_back(paths.last());
    QString front;
    QString back;
    // Names are looked for in the first two paths only. [back.png, front.png] becomes [front.png,
    // back.png]; without a matching word the given order stands.
    const int n = std::min<int>(paths.size(), 2);
    for (int i = 0; i < n; ++i) {
        const QString& p = paths[i];
        if (front.isNull() && nameContains(p, "front")) {
            front = p;
            r[0] = p;
        }
        if (back.isNull() && nameContains(p, "back")) {
            back = p;
            r[1] = p;
        }
    }
    // A single named side covers both faces, so [a.png, front.png] ends as front.png twice.
    if (!front.isNull() && back.isNull())
        r[1] = front;
    if (front.isNull() && !back.isNull())
        r[0] = back;
    paths = r;
}

void GVObjectFactory::ArrangeImagesOnCube(QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // The index of a word is its face's slot in the result, and the pairs below count on opposite
    // faces being neighbours, so the order is fixed.
    static constexpr std::array<const char*, 6> kWords = {"front", "back", "left", "right", "top", "bottom"};
    QStringList r = paths;
    // Seven slots are filled by repeating the last path: [a, b] becomes a, b, b, b, b, b, b. Slot
    // 6 has no word, so a name never changes it.
    while (r.size() < 7)
        r.push_back(paths.last());
    std::array<QString, 6> found;
    const int n = std::min<int>(paths.size(), 7);
    for (int i = 0; i < n; ++i) {
        for (size_t w = 0; w < kWords.size(); ++w) {
            // The first match for a word wins, and one file may take several faces. The names are
            // read from paths and not from r, since r is being overwritten and a displaced file
            // must still be found.
            if (found[w].isNull() && nameContains(paths[i], kWords[w])) {
                found[w] = paths[i];
                r[static_cast<int>(w)] = paths[i];
            }
        }
    }
    // Pairs: front/back 0-1, left/right 2-3, top/bottom 4-5.
    for (int pair = 0; pair < 3; ++pair) {
        // Pair 1 gives a = 2 and b = 3: with a left picture and no right one, the left goes on
        // both. A pair with both or neither found is left alone.
        const int a = pair * 2;
        const int b = a + 1;
        if (!found[a].isNull() && found[b].isNull())
            r[b] = found[a];
        else if (found[a].isNull() && !found[b].isNull())
            r[a] = found[b];
    }
    paths = r;
}

// ---- pictures and movies -----------------------------------------------------

GVTreeNode* GVObjectFactory::NewRectangleWithImageFiles(const QStringList& paths)
{
    return NewObjectWithImageFiles(paths, false);
}

GVTreeNode* GVObjectFactory::NewCubeWithImageFiles(const QStringList& paths)
{
    return NewObjectWithImageFiles(paths, true);
}

// Sorts the files into movies and pictures, resolves their paths, picks a name, arranges one list
// by face and inserts the item. Returns null without a timeline or utilities, or when no path
// resolves.
GVTreeNode* GVObjectFactory::NewObjectWithImageFiles(const QStringList& paths, bool cube)
{
    ANUtilities* util = utilities();
    if (!mTimeline || !util)
        return nullptr;
    QStringList movies;
    QStringList pictures;
    for (const QString& p : paths) {
        if (util->isFileMovie(p))
            movies << p;
        else if (util->isFileImage(p))
            pictures << p;
    }
    // The textures a drop's check made of these pictures go to the
    // object's faces (the file's copy in the document's folder is the same
    // bytes) while it is made.
    ANDocumentHost* host = ANDocumentHost::shared();
    GVGLManager* doc = mDocObj ? mDocObj : (host ? host->mDocObj() : nullptr);
    // Must live until the insertion at the end: declared inside the loop, the entries would be
    // destroyed before the object is made.
    std::vector<std::unique_ptr<GVGLManager::HandedOnTexture>> handedOn;
    bool any = false;
    for (QStringList* list : {&movies, &pictures}) {
        for (QString& p : *list) {
            // p still holds the original path here, which is the key in mCheckedPictures; the
            // texture is handed on under the final path. Overwriting p first would lose the match.
            const QString final = finalPathName(p);
            if (const auto checked = mCheckedPictures.find(p);
                list == &pictures && doc && !final.isEmpty() && checked != mCheckedPictures.end() && checked->second)
                handedOn.push_back(std::make_unique<GVGLManager::HandedOnTexture>(*doc, final, std::move(checked->second)));
            p = final.isNull() ? QString(QLatin1String("")) : final;
            any = any || !p.isEmpty();
        }
    }
    if (!any)
        return nullptr;

    const char* kindName = cube ? "Cube" : "Rectangle";
    // The name is taken before the arrangement, which may change what comes first: [back.png,
    // front.png] is named "back" though front.png ends up first.
    QString name;
    if (!pictures.isEmpty())
        name = baseName(pictures.first());
    else if (!movies.isEmpty())
        name = baseName(movies.first());
    if (name.isEmpty())
        name = platform::localized(kindName);

    // Only one list is arranged: the pictures if there are some, else the movies. Both are stored
    // in the cast, so movies given along with pictures keep their given order.
    if (!pictures.isEmpty())
        cube ? ArrangeImagesOnCube(pictures) : ArrangeImagesOnRectangle(pictures);
    else
        cube ? ArrangeImagesOnCube(movies) : ArrangeImagesOnRectangle(movies);

    Dict cast{{QStringLiteral("gImagePaths"), toArray(pictures)},
              {QStringLiteral("gMoviePaths"), toArray(movies)},
              {QStringLiteral("ResizeObjectFromImages"), true}};
    Dict item;
    if (cube) {
        item = MakeItemDict(4, QStringLiteral("GVGLCube"), name, CommonChannelBlock(200, 200, 200), cast);
    } else {
        cast[QStringLiteral("mSlices")] = 16;
        item = MakeItemDict(3, QStringLiteral("GVGLImage"), name, CommonChannelBlock(300, 200, 0), cast);
    }
    return mTimeline->AddNewDataToSelection(item);
}

// ---- sounds and charts -------------------------------------------------------

GVTreeNode* GVObjectFactory::NewSong(const QString& path)
{
    if (!mTimeline || path.isEmpty())
        return nullptr;
    // A sound that cannot be played makes no new object (a document's
    // sound whose file went keeps its object, silent).
    // A sound copied into the document's folder comes as a name relative
    // to that folder, as the cast stores it.
    QString absolute = path;
    // With the folder "/docs", "a.wav" becomes "/docs/a.wav". Without a folder a relative name
    // cannot be located, so no sound is made.
    if (QFileInfo(path).isRelative()) {
        const QString folder = documentFolder();
        if (folder.isEmpty())
            return nullptr;
        absolute = QDir(folder).filePath(path);
    }
    // canonicalFilePath gives an empty string for a file that does not exist; the plain absolute
    // path is then tried, so that OpenPlayer can report the reason.
    const QString canonical = QFileInfo(absolute).canonicalFilePath();
    QString why;
    if (!GVGLSong::OpenPlayer(canonical.isEmpty() ? absolute : canonical, &why)) {
        qWarning().noquote() << QStringLiteral("The sound %1 cannot be played:").arg(path) << why;
        return nullptr;
    }
    const Dict time{{QStringLiteral("kTimeGenFade"), Value(100.0f)}, {QStringLiteral("kTimeGenVolu"), Value(255.0f)}};
    // The cast gets the path as it came, not the absolute one, so a name relative to the
    // document's folder stays relative.
    const Dict cast{{QStringLiteral("songPath"), path}};
    GVTreeNode* item
        = mTimeline->AddNewDataToSelection(MakeItemDict(1, QStringLiteral("GVGLSong"), baseName(path), time, cast));
    if (!item)
        return nullptr;
    GVSprite* sprite = item->mSpriteOfItem();
    GVGLObject* song = sprite ? sprite->mCastOfSprite() : nullptr;
    if (song) {
        const double seconds = song->mMediaDuration();
        // A sound that could not be read keeps the new-sprite duration
        // rather than shrinking to nothing.
        if (seconds > 0.0 && std::isfinite(seconds)) {
            // The duration is counted at 60 frames a second and rounded up so that the end of the
            // sound is not cut: 2.51 seconds give 150.6, so 151 frames.
            const double frames = std::ceil(seconds * 60.0);
            sprite->SetTiming(GVSprite::kTagDuration, static_cast<float>(static_cast<int>(frames)));
        }
    }
    return item;
}

// Checks the whole file before touching the timeline, then inserts the item switched off, builds
// its charts and switches it on. A refused file gives null, with an alert if there is a host.
GVTreeNode* GVObjectFactory::NewChart(const QString& path)
{
    if (!mTimeline)
        return nullptr;
    // A chart's data is a short text in a regular file (a named pipe
    // would block the drop, a device never end).
    platform::FileError failure;
    const std::optional<QByteArray> read = platform::readRegularFile(path, GVGLChart::kMaxChartFileBytes, &failure);
    if (!read) {
        if (ANDocumentHost* host = ANDocumentHost::shared())
            host->AlertUser(platform::localized("The file cannot be added:"), failure.describe(path));
        return nullptr;
    }
    // A chart table is plain ASCII text; a file with other bytes is
    // refused, saying which line holds them.
    const QByteArray& bytes = *read;
    // char may be signed, and then a byte such as 0xE9 would be negative and pass as ASCII; the
    // cast to unsigned makes the comparison hold either way.
    const auto wide = std::find_if(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
    if (wide != bytes.cend()) {
        // Lines end as any system ends them ("\r\n" is one end).
        const QByteArray before = bytes.left(wide - bytes.cbegin());
        const qsizetype line = before.count('\n') + before.count('\r') - before.count("\r\n") + 1;
        if (ANDocumentHost* host = ANDocumentHost::shared())
            host->AlertUser(platform::localized("The file cannot be added:"),
                            platform::localized("“%1” cannot be read as a chart: line %2 holds characters that are not "
                                                "ASCII.")
                                .arg(QFileInfo(path).fileName())
                                .arg(line));
        return nullptr;
    }
    const QString text = GVGLChart::ChartStringFromFileText(QString::fromLatin1(bytes));
    const Dict cast{{QStringLiteral("mShowInternalFaces"), false},
                    {QStringLiteral("gObjectsKind"), 4},
                    {QStringLiteral("gChartString"), text}};
    GVTreeNode* item = mTimeline->AddNewDataToSelection(
        MakeItemDict(22, QStringLiteral("GVGLChart"), baseName(path), CommonChannelBlock(100, 100, 100), cast, true));
    if (item)
        item->SetOnOff(false);
    mTimeline->expandItem(item);
    if (item) {
        GVSprite* sprite = item->mSpriteOfItem();
        // The charts are built on the inserted object, so this waits for the item. A missing
        // sprite or a cast of another class gives null and skips the build; the item is switched
        // on either way.
        if (auto* chart = dynamic_cast<GVGLChart*>(sprite ? sprite->mCastOfSprite() : nullptr))
            chart->CreateChartsWithChartString();
        item->SetOnOff(true);
    }
    return item;
}
