// The media registry: one texture per media file, handed out with a use
// count, the names of the high-resolution movies and sounds of the
// document folder, the media files the program or the user copied into it,
// and the clean-up of that folder.
//
// Paths are compared without regard to letter case, as documents made on
// case-insensitive disks expect. Deleting is the one dangerous operation
// here, so it is deliberately narrow: only entries found by listing the
// document folder are ever removed (never a path taken from a document),
// links are unlinked and never followed, and a file counts as in use when
// any registered path resolves to it in any spelling.
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/ANDictionaryKeys.h"

#include "Classes/Objects/ANBackground.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Objects/GVGLTexMovie.h"
#include "Classes/Objects/GVGLTexQuartz.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ANNotificationNames.h"
#include "Classes/Document/ANDocumentBudget.h"
#include "Platform/Files/RegularFile.h"
#include "Platform/NotificationCenter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

#include <unistd.h>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

// The one place that defines when two paths or names count as the same text. It looks at the
// spelling only: "a.png" equals "A.PNG", but "a.png" does not equal "/docs/a.png". Callers that
// need the latter make both absolute first.
bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString lastComponent(const QString& path)
{
    // For "/docs/a.png" the slash is at 5 and the result is "a.png". A path without a slash is
    // returned whole, and one that ends in a slash gives an empty name.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

void addIfAbsent(QStringList& list, const QString& value)
{
    // The test is exact, unlike sameText: "a.png" and "A.png" are kept as two entries. New values
    // go to the end, so the order of first appearance is preserved.
    if (!list.contains(value))
        list.append(value);
}

// Removes one entry of a folder listing: a link or a file is unlinked, a
// real folder removed with its contents (links inside are unlinked too).
bool removeListedEntry(const QString& path)
{
    // The link test has to come first, because isDir() follows links and would report a link to a
    // folder as a folder. With this order the link itself is unlinked and its target stays
    // untouched.
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir())
        return ::unlink(QFile::encodeName(path).constData()) == 0;
    return QDir(path).removeRecursively();
}

} // namespace

// ---- paths ---------------------------------------------------------------------

QString GVGLManager::DocumentFolder() const
{
    // An empty result means that there is no document folder, and callers treat it that way. It
    // arises without a main object, without a document file, or when the file name has no slash.
    if (!m_mMainObj)
        return QString();
    const QString file = m_mMainObj->DocumentFile();
    if (file.isEmpty())
        return QString();
    const int slash = file.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    // "/docs/my.doc" has its last slash at 5 and gives "/docs". For "/my.doc" the slash is at 0
    // and left(0) would be empty, which reads as no folder, so the root is returned explicitly.
    return slash == 0 ? QStringLiteral("/") : file.left(slash);
}

// Leaves empty and absolute paths as they are and puts the document folder before the others: with
// the folder "/docs", "a.png" becomes "/docs/a.png". The disk is not consulted, so the result may
// name a file that does not exist.
QString GVGLManager::GetAbsolutePathName(const QString& path) const
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return path;
    const QString folder = DocumentFolder();
    // Without a document folder a relative path names nothing (it is never
    // taken relative to the working directory).
    if (folder.isEmpty())
        return QString();
    // The root folder already ends in a slash; adding another would turn "a.png" into "//a.png".
    return folder.endsWith(QLatin1Char('/')) ? folder + path : folder + QLatin1Char('/') + path;
}

// Finds the spelling a file really has on disk. The absolute path is tried as written, and only if
// that fails are the folders searched. A non-empty result is no proof that the file exists, since
// an unresolved path comes back in its absolute form.
QString GVGLManager::ResolveMediaPath(const QString& path) const
{
    const QString absolute = GetAbsolutePathName(path);
    if (absolute.isEmpty())
        return absolute;
    // exists() follows links and is false for one whose target is gone; the extra isSymLink() test
    // accepts such a link as an entry in its own right.
    const QFileInfo verbatim(absolute);
    if (verbatim.exists() || verbatim.isSymLink())
        return absolute;
    // Walk down the components, replacing one that is missing by the only
    // entry of its folder that differs in letter case.
    const QStringList parts = QDir::cleanPath(absolute).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // With "pic.png" on disk, "/docs/Pic.PNG" is resolved in two steps: "/docs" exists and is
    // kept, then "/docs/Pic.PNG" is missing and the listing of "/docs" supplies "pic.png". Each
    // step lists the folder already corrected by the steps before it.
    QString current = QStringLiteral("/");
    for (const QString& part : parts) {
        QString next = current.endsWith(QLatin1Char('/')) ? current + part : current + QLatin1Char('/') + part;
        const QFileInfo info(next);
        if (!info.exists() && !info.isSymLink()) {
            QString match;
            int matches = 0;
            const QStringList entries =
                QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString& entry : entries) {
                if (sameText(entry, part)) {
                    match = entry;
                    ++matches;
                }
            }
            // No match means the file is missing; two, such as "pic.png" and "PIC.png", leave no
            // way to tell which one was meant. Either way the path is returned as asked for
            // instead of a guess.
            if (matches != 1)
                return absolute;
            next = current.endsWith(QLatin1Char('/')) ? current + match : current + QLatin1Char('/') + match;
        }
        current = next;
    }
    return current;
}

// The comparison is exact, and the test for an empty map path keeps an empty path from counting as
// the reflection map while none is set.
bool GVGLManager::IsReflectionPath(const QString& path) const
{
    return !m_mReflectionTexturePath.isEmpty() && path == m_mReflectionTexturePath;
}

// Each function that is set takes the place of the built-in loader for its kind, and one left
// empty keeps the built-in way. Only later loads and reloads are affected; textures already
// registered stay as they are.
void GVGLManager::setTextureFactories(TextureFactories factories)
{
    mFactories = std::move(factories);
}

// ---- images ---------------------------------------------------------------------

void GVGLManager::NoteMediaLeftOut(const QString& path, ANMediaLeftOut::Reason reason)
{
    // An equal note that is still waiting to be taken is neither stored nor logged again, so a
    // file asked for repeatedly does not flood the log.
    const ANMediaLeftOut note{path, reason};
    if (std::find(mMediaLeftOut.begin(), mMediaLeftOut.end(), note) != mMediaLeftOut.end())
        return;
    mMediaLeftOut.push_back(note);
    qWarning().noquote() << (reason == ANMediaLeftOut::OverBudget
                                 ? QStringLiteral("The picture %1 is left out: the document's pictures would decode "
                                                  "into more than their budget")
                                 : QStringLiteral("The media file %1 is left out: it is no regular file"))
                                .arg(path);
}

// Hands the notes over and leaves the list empty in one step, so each note is delivered once. A
// file that is refused again afterwards is noted and logged anew.
std::vector<ANMediaLeftOut> GVGLManager::TakeMediaLeftOut()
{
    return std::exchange(mMediaLeftOut, {});
}

namespace {

// Whether the path names something other than a regular file (a pipe, a
// device, a folder); a missing file is no such thing.
bool namesNoFile(const QString& resolved)
{
    // Only the NotRegular failure counts. Any other failure, a missing file included, gives false,
    // and the loaders then go on and deal with it themselves.
    platform::FileError failure;
    return !platform::checkRegularFile(resolved, &failure) && failure.kind == platform::FileError::Kind::NotRegular;
}

} // namespace

// Loads a texture without registering it; AllImagesArrayAddImages does that. Both out pointers
// must be valid, and they are written only when the end is reached: an early nullptr leaves them
// untouched, which is why the caller starts them at zero.
std::shared_ptr<GVGLTexImage> GVGLManager::makeImage(int target, const QString& path, long long* cost,
                                                     long long* fileBytes, bool heldToBudget)
{
    const QString resolved = ResolveMediaPath(path);
    if (resolved.isEmpty())
        return nullptr;
    if (namesNoFile(resolved)) {
        NoteMediaLeftOut(path, ANMediaLeftOut::NotAFile);
        return nullptr;
    }
    // What decoding it will cost, from the size its header declares, held
    // to the document's picture budget before a pixel is decoded.
    const bool mipmapped = target == kTargetTexture2D;
    // The renderer's limit matters only to sides past what every renderer
    // here takes (asking needs a GL context).
    const auto costOf = [mipmapped](int width, int height) {
        // The limit is asked for only when the longer side exceeds 8192. A 4096 x 4096 picture
        // passes 0 and needs no GL context, while a 10000 x 500 one makes the query.
        const int maxTextureSize = std::max(width, height) > 8192 ? GVGLTexture::MaxTextureSize() : 0;
        return ANDocumentBudget::PictureCost(width, height, mipmapped, maxTextureSize);
    };
    qint64 bytes = 0;
    platform::checkRegularFile(resolved, nullptr, &bytes);
    const QSize declared = GVGLTexImage::DeclaredPictureSize(resolved);
    long long estimate = costOf(declared.width(), declared.height());
    long long usedCost = 0;
    long long usedBytes = 0;
    // Sums what the registered images already take. An entry counts once however high its use
    // count is, since its users share one texture. With entries costing 30 and 20 and an estimate
    // of 10, the limit is tested against 60.
    for (const ImageEntry& entry : m_mAllImagesArray) {
        usedCost += entry.cost;
        usedBytes += entry.fileBytes;
    }
    // An estimate of zero means that the header gave no usable size, so there is nothing to
    // compare yet; the cost of such a picture is worked out after decoding. A refusal is noted
    // under the path as the caller wrote it, not the resolved one.
    if (heldToBudget && estimate > 0
        && !ANDocumentBudget::PicturesWithinLimits(usedCost + estimate, usedBytes + bytes)) {
        NoteMediaLeftOut(path, ANMediaLeftOut::OverBudget);
        return nullptr;
    }
    std::unique_ptr<GVGLTexImage> texture;
    // An image factory comes before everything else. Without one, a texture handed on for this
    // same resolved path is used, for the 2D target only, and saves creating it from the file
    // again. Otherwise the texture is created from the file.
    if (mFactories.image) {
        texture = mFactories.image(target, resolved);
    } else if (auto handedOn = std::find_if(mTexturesHandedOn.begin(), mTexturesHandedOn.end(),
                                            [&resolved](const TextureHandedOn& h) { return h.resolved == resolved; });
               target == kTargetTexture2D && handedOn != mTexturesHandedOn.end()) {
        // Taken once, as the texture of the path it stands for.
        texture = std::move(handedOn->texture);
        // The texture has been moved out, so the emptied entry must go: a second request for the
        // path would otherwise find it and receive a null texture. The iterator is invalid from
        // here on.
        mTexturesHandedOn.erase(handedOn);
        texture->SetMainObj(m_mMainObj);
        texture->SetMediaPath(resolved);
    } else {
        texture = GVGLTexImage::CreateForTarget(static_cast<unsigned>(target), resolved, m_mMainObj);
    }
    // A picture that declared no size costs what it decoded into.
    if (texture && estimate == 0) {
        const QSizeF original = texture->OriginalSize();
        estimate = costOf(static_cast<int>(original.width()), static_cast<int>(original.height()));
    }
    *cost = estimate;
    *fileBytes = bytes;
    // texture may still be null here if the factory or CreateForTarget produced none; the caller
    // tests for that before it registers anything.
    return std::shared_ptr<GVGLTexImage>(std::move(texture));
}

// Offers a ready texture to makeImage for as long as this object lives. The path is resolved by
// the same function makeImage uses, so the two strings can be compared exactly. With an empty path
// or a null texture nothing is offered, and the texture is freed with the parameter.
GVGLManager::HandedOnTexture::HandedOnTexture(GVGLManager& manager, const QString& path,
                                              std::unique_ptr<GVGLTexImage> texture)
    : mManager(manager)
    , mResolved(manager.ResolveMediaPath(path))
{
    if (!mResolved.isEmpty() && texture)
        manager.mTexturesHandedOn.push_back(TextureHandedOn{mResolved, std::move(texture)});
}

GVGLManager::HandedOnTexture::~HandedOnTexture()
{
    // What was not taken goes; one texture a path.
    auto& handedOn = mManager.mTexturesHandedOn;
    // Removal goes by path and not by position, because makeImage may already have taken the entry
    // or other scopes may have added theirs. If it was taken, nothing matches and the erase does
    // nothing.
    handedOn.erase(std::remove_if(handedOn.begin(), handedOn.end(),
                                  [this](const TextureHandedOn& h) { return h.resolved == mResolved; }),
                   handedOn.end());
}

// Hands out the shared texture for a path and target, loading it on the first request. The same
// file asked for under two targets gives two entries. The registry keeps ownership; each
// successful call raises the use count by one and has to be matched by one
// AllImagesArrayDeleteImage.
GVGLTexImage* GVGLManager::AllImagesArrayGetImageObject(int target, const QString& forPath)
{
    QString path = forPath;
    // Every picture named like the default reflection map is that map.
    if (!m_mReflectionTexturePath.isEmpty() && lastComponent(path) == lastComponent(m_mReflectionTexturePath))
        path = m_mReflectionTexturePath;
    // The map is made when it is first asked for.
    if (target == kTargetTexture2D && !m_mReflectionTexturePath.isEmpty() && path == m_mReflectionTexturePath)
        BuildReflectionMap();
    for (ImageEntry& entry : m_mAllImagesArray) {
        if (!entry.imagePath.isEmpty() && entry.imageTarget == target && sameText(entry.imagePath, path)) {
            ++entry.retainCount;
            return entry.imageObj.get();
        }
    }
    return AllImagesArrayAddImages(target, path);
}

// Adds an entry without looking for an existing one, so AllImagesArrayGetImageObject is the call
// that shares textures. The new entry starts with a use count of 1, which belongs to the caller. A
// failed load returns nullptr and leaves no entry behind.
GVGLTexImage* GVGLManager::AllImagesArrayAddImages(int target, const QString& withPath)
{
    long long cost = 0;
    long long fileBytes = 0;
    std::shared_ptr<GVGLTexImage> texture = makeImage(target, withPath, &cost, &fileBytes);
    if (!texture)
        return nullptr;
    // The path is stored as given, not resolved, because later requests and the in-use tests
    // compare against the spelling found in the document.
    m_mAllImagesArray.push_back(ImageEntry{texture, withPath, target, 1, cost, fileBytes});
    addIfAbsent(m_mAllMediaFilesImportedByAnimora, withPath);
    return texture.get();
}

// Gives back one use, finding the entry by the texture's address instead of its path. With a count
// of 2 the entry stays at 1; the next call brings it to 0 and erases it, which drops the
// registry's hold on the texture. Null or an unknown texture changes nothing.
void GVGLManager::AllImagesArrayDeleteImage(const GVGLTexture* image)
{
    if (!image)
        return;
    // Going from the back keeps the remaining indices valid after an erase, as only entries
    // already visited move down.
    for (size_t i = m_mAllImagesArray.size(); i-- > 0;) {
        ImageEntry& entry = m_mAllImagesArray[i];
        if (entry.imageObj.get() != image)
            continue;
        if (--entry.retainCount <= 0)
            m_mAllImagesArray.erase(m_mAllImagesArray.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// ---- movies and compositions ---------------------------------------------------------

GVGLTexture* GVGLManager::AllMoviesArrayGetMovieObjectForPath(const QString& path)
{
    // Works like the image lookup, but the path alone is the key, as movies have no target. A hit
    // raises the use count, which AllMoviesArrayDeleteMovie lowers again.
    for (MovieEntry& entry : m_mAllMoviesArray) {
        if (!entry.moviePath.isEmpty() && sameText(entry.moviePath, path)) {
            ++entry.retainCount;
            return entry.movieObj.get();
        }
    }
    return AllMoviesArrayAddMovieWithPath(path);
}

// Gives the manager a fresh cancel flag for the life of this object and raises it when loading is
// aborted. The previous flag is remembered, so scopes can be nested as long as they end in reverse
// order.
GVGLManager::MediaOpenCancelScope::MediaOpenCancelScope(GVGLManager& manager)
    : mManager(manager), mPrevious(manager.mMediaOpenCancel)
{
    auto token = std::make_shared<std::atomic<bool>>(false);
    mManager.mMediaOpenCancel = token;
    // The observer holds the flag itself, never the manager.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, ANNotificationNames::AbortLoadingDocument,
        [token](const platform::Notification&) { token->store(true); });
}

GVGLManager::MediaOpenCancelScope::~MediaOpenCancelScope()
{
    // The observer is registered under this object's address, so it has to be removed before that
    // address becomes invalid. The outer scope's flag, or none, is then put back.
    platform::NotificationCenter::defaultCenter().removeObserver(this, ANNotificationNames::AbortLoadingDocument);
    mManager.mMediaOpenCancel = mPrevious;
}

// Opens and registers a movie or a composition with a use count of 1. As with images, an existing
// entry is not looked for, and a path that resolves to nothing, names no regular file or fails to
// open gives nullptr without an entry.
GVGLTexture* GVGLManager::AllMoviesArrayAddMovieWithPath(const QString& path)
{
    const QString resolved = ResolveMediaPath(path);
    if (resolved.isEmpty())
        return nullptr;
    if (namesNoFile(resolved)) {
        NoteMediaLeftOut(path, ANMediaLeftOut::NotAFile);
        return nullptr;
    }
    // Without the utility object the kind cannot be asked for, and the file is opened as a movie.
    const bool composition = mANUtilObj() && mANUtilObj()->isFileQuartz(resolved);
    std::shared_ptr<GVGLTexture> texture;
    // A movie factory receives the resolved path and the kind; the two built-in loaders receive
    // the path as registered, together with the main object.
    if (mFactories.movie)
        texture = mFactories.movie(resolved, composition);
    else if (composition)
        texture = GVGLTexQuartz::Create(path, m_mMainObj);
    else
        texture = GVGLTexMovie::Create(path, m_mMainObj);
    if (!texture)
        return nullptr;
    m_mAllMoviesArray.push_back(MovieEntry{texture, path, 1});
    addIfAbsent(m_mAllMediaFilesImportedByAnimora, path);
    return texture.get();
}

void GVGLManager::AllMoviesArrayDeleteMovie(const GVGLTexture* movie)
{
    if (!movie)
        return;
    // The same counting as for images: one use is given back, and the entry goes when none is
    // left. The backward walk keeps the indices right across the erase.
    for (size_t i = m_mAllMoviesArray.size(); i-- > 0;) {
        MovieEntry& entry = m_mAllMoviesArray[i];
        if (entry.movieObj.get() != movie)
            continue;
        if (--entry.retainCount <= 0)
            m_mAllMoviesArray.erase(m_mAllMoviesArray.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// ---- high-resolution movies and sounds ----------------------------------------------

namespace {
// High-resolution movies and sounds are tracked by name, and only when
// they lie directly in the document folder.
void addNameInFolder(const QString& path, const QString& folder, QStringList& list, QStringList& imported)
{
    if (path.isEmpty() || folder.isEmpty())
        return;
    const QString name = lastComponent(path);
    // Rebuilding the path from folder and name shows whether the file lies directly inside. For
    // the folder "/docs", "/docs/a.mov" is rebuilt unchanged and accepted, whereas
    // "/docs/sub/a.mov" would become "/docs/a.mov" and is ignored.
    if (path != folder + QLatin1Char('/') + name)
        return;
    addIfAbsent(list, name);
    addIfAbsent(imported, name);
}
} // namespace

void GVGLManager::AddHRMoviePath(const QString& path)
{
    addNameInFolder(path, DocumentFolder(), m_mAllHRMoviesArray, m_mAllMediaFilesImportedByAnimora);
}

// Takes the name off the in-use list only. It stays in the list of imported files, which is what
// later allows the clean-up after a save to remove the file once nothing refers to it.
void GVGLManager::DeleteHRMoviePath(const QString& path)
{
    if (path.isEmpty() || DocumentFolder().isEmpty())
        return;
    m_mAllHRMoviesArray.removeOne(lastComponent(path));
}

void GVGLManager::AddSongPath(const QString& path)
{
    addNameInFolder(path, DocumentFolder(), m_mAllSongsArray, m_mAllMediaFilesImportedByAnimora);
}

void GVGLManager::DeleteSongPath(const QString& path)
{
    if (path.isEmpty() || DocumentFolder().isEmpty())
        return;
    // One removal is enough, since addNameInFolder never enters the same name twice. The list of
    // imported files is left alone here too.
    m_mAllSongsArray.removeOne(lastComponent(path));
}

// ---- in-use tests ----------------------------------------------------------------------

bool GVGLManager::IsImageFileInUse(const QString& path) const
{
    // Compares with the path exactly as it was registered, without resolving either side. A bare
    // name therefore does not match an entry registered with its absolute path; the clean-up
    // covers that case with its own list of names.
    if (path.isEmpty())
        return false;
    return std::any_of(m_mAllImagesArray.begin(), m_mAllImagesArray.end(), [&path](const ImageEntry& e) {
        return e.imageObj && !e.imagePath.isEmpty() && sameText(e.imagePath, path);
    });
}

bool GVGLManager::IsMovieFileInUse(const QString& path) const
{
    if (path.isEmpty())
        return false;
    return std::any_of(m_mAllMoviesArray.begin(), m_mAllMoviesArray.end(), [&path](const MovieEntry& e) {
        return e.movieObj && !e.moviePath.isEmpty() && sameText(e.moviePath, path);
    });
}

bool GVGLManager::IsMovieHRFileInUse(const QString& path) const
{
    if (path.isEmpty())
        return false;
    // This list holds bare names, so the argument has to be a bare name as well; a path with a
    // folder in it finds nothing.
    return std::any_of(m_mAllHRMoviesArray.begin(), m_mAllHRMoviesArray.end(),
                       [&path](const QString& name) { return sameText(name, path); });
}

bool GVGLManager::IsSongFileInUse(const QString& path) const
{
    if (path.isEmpty())
        return false;
    return std::any_of(m_mAllSongsArray.begin(), m_mAllSongsArray.end(),
                       [&path](const QString& name) { return sameText(name, path); });
}

bool GVGLManager::IsMediaFileInUse(const QString& path) const
{
    return IsMovieFileInUse(path) || IsImageFileInUse(path) || IsMovieHRFileInUse(path) || IsSongFileInUse(path);
}

// ---- reloading -----------------------------------------------------------------------

void GVGLManager::ReloadTexture(const QString& path)
{
    if (path.isEmpty())
        return;
    // Two spellings match if they agree as written or once both are absolute. With the document in
    // "/docs", "a.png" finds an entry registered as "/docs/A.png". The second test is skipped when
    // there is no document folder, as two empty results would otherwise compare equal.
    const QString absolute = GetAbsolutePathName(path);
    const auto matches = [&](const QString& entryPath) {
        return sameText(entryPath, path) || (!absolute.isEmpty() && sameText(GetAbsolutePathName(entryPath), absolute));
    };
    // The image is reloaded inside the existing texture object, so pointers handed out earlier and
    // the use count stay valid. The first match ends the call, and movies are searched only if no
    // image matched.
    for (size_t i = m_mAllImagesArray.size(); i-- > 0;) {
        ImageEntry& entry = m_mAllImagesArray[i];
        if (!matches(entry.imagePath))
            continue;
        if (entry.imageObj) {
            const QString resolved = ResolveMediaPath(entry.imagePath);
            if (entry.imageTarget != kTargetTexture2D)
                entry.imageObj->ReloadTextureRectWithImagePath(resolved, m_mMainObj);
            else
                entry.imageObj->ReloadTexture2DWithImagePath(resolved);
        }
        return;
    }
    for (size_t i = m_mAllMoviesArray.size(); i-- > 0;) {
        MovieEntry& entry = m_mAllMoviesArray[i];
        if (!matches(entry.moviePath))
            continue;
        GVGLTexture* movie = entry.movieObj.get();
        if (!movie)
            return;
        // The playback settings are read before the reload and put back after it, so that a reload
        // which resets them does not change how the movie plays.
        const float startAt = movie->mStartAt();
        const bool autoRepeat = movie->mAutoRepeat();
        const bool dontRestart = movie->mDontRestartWhenLoop();
        bool reloaded = false;
        if (mFactories.reloadMovie) {
            reloaded = mFactories.reloadMovie(movie, ResolveMediaPath(entry.moviePath));
        } else if (auto* film = dynamic_cast<GVGLTexMovie*>(movie)) {
            // Both built-in reloads are given the path as registered, while the factory function
            // gets the resolved one. A texture of neither class leaves reloaded false, and its
            // settings are not written.
            reloaded = film->ReloadMovieTextureWithMoviePath(entry.moviePath, m_mMainObj);
        } else if (auto* composition = dynamic_cast<GVGLTexQuartz*>(movie)) {
            // A composition has no loop or restart flags of its own.
            if (composition->ReloadCompositionWithPath(entry.moviePath, m_mMainObj))
                composition->SetStartAt(startAt);
            return;
        }
        if (reloaded) {
            movie->SetStartAt(startAt);
            movie->SetAutoRepeat(autoRepeat);
            movie->SetDontRestartWhenLoop(dontRestart);
        }
        return;
    }
}

// ---- used files -----------------------------------------------------------------------

namespace {
// Deeper than any tree the program loads; guards a hand-made dictionary.
constexpr int kMaxUsedFilesDepth = 300;
} // namespace

// Appends the absolute paths of the media named in a tree of sprite dictionaries, without
// duplicates, to what usedCastFiles already holds. includeHR decides whether high-resolution
// movies count too. The walk stores pointers into dict, which must stay unchanged until the call
// returns.
void GVGLManager::GetUsedCastFiles(const Dict& dict, QStringList& usedCastFiles, bool includeHR) const
{
    // Children (in order) before the node itself; iterative so that no
    // dictionary can exhaust the stack.
    std::vector<const Dict*> post;
    struct Item {
        const Dict* dict;
        size_t next;
        int depth;
    };
    // Each item remembers which child comes next, so a node is posted only after its children are
    // done. A root with children A and B, where A holds C, yields C, A, B, root.
    std::vector<Item> walk{{&dict, 0, 0}};
    while (!walk.empty()) {
        Item& top = walk.back();
        const Array& children = platform::dictGet(*top.dict, ANKeys::subItems).toArray();
        // The root has depth 0. A node at depth 300 is still listed, but its own children are not
        // visited.
        if (top.depth < kMaxUsedFilesDepth && top.next < children.size()) {
            // next is advanced before the push, because push_back may move the vector's storage
            // and leave top dangling. The continue then fetches top afresh. Children that are not
            // dictionaries are passed over.
            const Value& child = children[top.next++];
            if (child.isDict())
                walk.push_back({&child.toDict(), 0, top.depth + 1});
            continue;
        }
        post.push_back(top.dict);
        walk.pop_back();
    }

    // Relative paths are dropped when there is no document folder, since their absolute form is
    // empty. The flag leaves out the default reflection map, a test applied to pictures and movies
    // but not to songs.
    const auto add = [&](const QString& path, bool skipReflection) {
        if (path.isEmpty() || (skipReflection && IsReflectionPath(path)))
            return;
        const QString absolute = GetAbsolutePathName(path);
        if (!absolute.isEmpty())
            addIfAbsent(usedCastFiles, absolute);
    };
    const auto addStrings = [&](const Value& list) {
        for (const Value& v : list.toArray()) {
            if (v.isString())
                add(v.toString(), true);
        }
    };
    for (const Dict* node : post) {
        const Value& spriteDict = platform::dictGet(*node, ANKeys::spriteDict);
        if (!spriteDict.isDict())
            continue;
        const Value& castValue = spriteDict[ANKeys::castDict];
        if (!castValue.isDict())
            continue;
        // Media can be named in two places: by the textures of each surface and by the path lists
        // of the cast itself. Both are read, and a file named in both is listed once.
        const Value& surfaces = castValue[ANKeys::mSurfacesArray];
        for (const Value& face : surfaces.toArray()) {
            for (const Value& texture : face[QStringLiteral("gFaceTexturesArray")].toArray()) {
                const Value& map = texture[ANKeys::mapPath];
                if (map.isString())
                    add(map.toString(), true);
                const Value& hr = texture[ANKeys::movieHRPath];
                if (includeHR && hr.isString())
                    add(hr.toString(), true);
            }
        }
        addStrings(castValue[ANKeys::gImagePaths]);
        addStrings(castValue[ANKeys::gMoviePaths]);
        if (includeHR)
            addStrings(castValue[ANKeys::gMoviePathsHR]);
        const Value& song = castValue[QStringLiteral("songPath")];
        if (song.isString())
            add(song.toString(), false);
    }
}

// Gives the sort position of a file: images and unknown kinds 0, compositions 1, sounds 2, movies
// 3. The first test that accepts the file decides, so the order of the tests matters if a file
// passes more than one. Without the utility object everything ranks 0.
int GVGLManager::MediaKindRank(const QString& path) const
{
    const ANUtilities* util = mANUtilObj();
    if (!util)
        return 0;
    if (util->isFileQuartz(path))
        return 1;
    if (util->isFileMovie(path))
        return 3;
    if (util->isFileImage(path))
        return 0;
    if (util->isFileAudio(path))
        return 2;
    return 0;
}

// Returns -1, 0 or 1 by rank alone. An image against a sound compares 0 with 2 and gives -1; two
// sounds give 0 whatever their names are.
int GVGLManager::CompareMediaFilesByKind(const QString& a, const QString& b) const
{
    const int rankA = MediaKindRank(a);
    const int rankB = MediaKindRank(b);
    return rankA < rankB ? -1 : (rankA > rankB ? 1 : 0);
}

// Lists the media of the sprites and the background, without high-resolution movies and without
// the default reflection map as a picture. The bool parameter is unnamed and has no effect.
QStringList GVGLManager::GetMediaFilesList(bool) const
{
    QStringList files;
    if (ANTimelineSink* sprites = mSpritesObj()) {
        if (const std::optional<Dict> tree = sprites->GetSpritesDict())
            GetUsedCastFiles(*tree, files, false);
    }
    if (m_mMainObj && m_mMainObj->oBackgroundObj()) {
        // The value is copied instead of held by reference, so it stays valid even if GetCastDict
        // returns a temporary dictionary.
        const Value map = platform::dictGet(m_mMainObj->oBackgroundObj()->GetCastDict(), ANKeys::mapPath);
        if (map.isString() && !map.toString().isEmpty() && !IsReflectionPath(map.toString())) {
            const QString absolute = GetAbsolutePathName(map.toString());
            if (!absolute.isEmpty())
                addIfAbsent(files, absolute);
        }
    }
    // A stable sort is needed because files of one kind compare equal: they keep the order in
    // which they were collected. A movie, an image and a sound come out as image, sound, movie.
    std::stable_sort(files.begin(), files.end(),
                     [this](const QString& a, const QString& b) { return CompareMediaFilesByKind(a, b) < 0; });
    return files;
}

// Collects more broadly than GetMediaFilesList, because the clean-up relies on the result to spare
// files: high-resolution movies, a background that is the reflection map and all four registries
// are included. What comes back are names of entries directly inside folder, not paths.
QStringList GVGLManager::MediaNamesReferencedIn(const QString& folder) const
{
    QStringList files;
    if (ANTimelineSink* sprites = mSpritesObj()) {
        if (const std::optional<Dict> tree = sprites->GetSpritesDict())
            GetUsedCastFiles(*tree, files, true);
    }
    // The background picture.
    if (m_mMainObj && m_mMainObj->oBackgroundObj()) {
        const Value map = platform::dictGet(m_mMainObj->oBackgroundObj()->GetCastDict(), ANKeys::mapPath);
        if (map.isString() && !map.toString().isEmpty())
            addIfAbsent(files, GetAbsolutePathName(map.toString()));
    }
    // What the live casts registered.
    const auto addRegistered = [&](const QString& path) {
        if (!path.isEmpty())
            addIfAbsent(files, GetAbsolutePathName(path));
    };
    for (const ImageEntry& e : m_mAllImagesArray)
        addRegistered(e.imagePath);
    for (const MovieEntry& e : m_mAllMoviesArray)
        addRegistered(e.moviePath);
    for (const QString& path : m_mAllHRMoviesArray)
        addRegistered(path);
    for (const QString& path : m_mAllSongsArray)
        addRegistered(path);
    QStringList names;
    if (folder.isEmpty())
        return names;
    const QString prefix = QDir::cleanPath(folder) + QLatin1Char('/');
    // A file further down counts for the entry that contains it. With the prefix "/docs/",
    // "/docs/media/a.png" leaves "media/a.png" and yields "media", so the whole subfolder is
    // spared. The slash at the end of the prefix keeps "/docs2/a.png" from matching.
    for (const QString& file : files) {
        const QString absolute = QDir::cleanPath(file);
        if (absolute.startsWith(prefix, Qt::CaseInsensitive))
            addIfAbsent(names, absolute.mid(prefix.size()).section(QLatin1Char('/'), 0, 0));
    }
    return names;
}

// The referenced names are collected once and copied into the function, while the registries are
// asked anew at each call. The function also holds a pointer to this manager and must not be
// called after the manager is gone.
std::function<bool(const QString& name)> GVGLManager::MediaInUseTest(const QString& folder) const
{
    const QStringList referenced = MediaNamesReferencedIn(folder);
    return [this, referenced](const QString& name) {
        return IsMediaFileInUse(name)
            || std::any_of(referenced.begin(), referenced.end(), [&name](const QString& r) { return sameText(r, name); });
    };
}

// ---- clean-up of the document folder -------------------------------------------------------

void GVGLManager::DeleteCastFilesImportedAndNotUsed(bool afterSave)
{
    // Nothing is deleted while a document is loading: its media may not be registered yet, and
    // files it needs could pass for unused.
    if (!m_mMainObj || !m_mMainObj->isDocumentOpen() || m_mLoadingDocument)
        return;
    const QString documentFile = m_mMainObj->DocumentFile();
    const QString folder = DocumentFolder();
    if (documentFile.isEmpty() || folder.isEmpty())
        return;
    const QString documentName = lastComponent(documentFile);

    // A registered path that resolves into the folder keeps that entry, in
    // whatever spelling or form (relative or absolute) it was registered.
    QStringList usedNames;
    const QString prefix = QDir::cleanPath(folder) + QLatin1Char('/');
    // Two forms are noted: the path as registered, and the name of the entry it leads to in the
    // folder. "/docs/media/a.png" thus protects "media", which the plain registry test would miss.
    const auto noteUsed = [&](const QString& path) {
        if (path.isEmpty())
            return;
        usedNames << path;
        const QString absolute = QDir::cleanPath(GetAbsolutePathName(path));
        if (absolute.startsWith(prefix, Qt::CaseInsensitive))
            usedNames << absolute.mid(prefix.size()).section(QLatin1Char('/'), 0, 0);
    };
    for (const ImageEntry& e : m_mAllImagesArray)
        noteUsed(e.imagePath);
    for (const MovieEntry& e : m_mAllMoviesArray)
        noteUsed(e.moviePath);
    // What the saved document refers to stays, whether or not a registry
    // knows it (a movie or sound imported but never registered).
    for (const QString& name : MediaNamesReferencedIn(folder))
        usedNames << name;
    const auto inUse = [&](const QString& name) {
        return IsMediaFileInUse(name)
            || std::any_of(usedNames.begin(), usedNames.end(), [&name](const QString& u) { return sameText(u, name); });
    };

    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        // The document file lies in this same folder and is spared before any other rule is
        // applied, whatever the lists contain.
        if (sameText(name, documentName))
            continue;
        // After a save an entry goes only if nothing uses it and its name is in the list of
        // imported files. Otherwise the list of manual imports alone decides, without an in-use
        // test. Listing names contain no slash, so a path with a folder in either list matches no
        // entry.
        bool remove = false;
        if (afterSave)
            remove = !inUse(name) && m_mAllMediaFilesImportedByAnimora.contains(name);
        else
            remove = m_mAllMediaFilesImportedManuallyByAnimora.contains(name);
        if (!remove)
            continue;
        // The name leaves both lists only when the removal worked; after a failure it stays, and a
        // later clean-up tries again.
        if (removeListedEntry(prefix + name)) {
            m_mAllMediaFilesImportedByAnimora.removeAll(name);
            m_mAllMediaFilesImportedManuallyByAnimora.removeAll(name);
        }
    }
}

// Drops the entries whatever their use counts are. Texture pointers handed out earlier may dangle
// afterwards, so their users have to be gone first. Files on disk are not touched, and neither are
// the notes on media left out or textures still being handed on.
void GVGLManager::EmptyMediaRegistry()
{
    m_mAllMoviesArray.clear();
    m_mAllImagesArray.clear();
    m_mAllHRMoviesArray.clear();
    m_mAllSongsArray.clear();
    m_mAllMediaFilesImportedByAnimora.clear();
    m_mAllMediaFilesImportedManuallyByAnimora.clear();
}
