/*
 * Sorts files into image, movie, audio or other by their extensions, makes thumbnails from them,
 * and maps the animated channels between index, time key and display name. The constructor loads
 * the extension and type lists and the parameter list from text resources, and the lookups then
 * work on those lists. Most kind tests take one path: resolved() follows a link at the path, then
 * hasExtension() and hasTypeCode() compare the result with a list. While a ResolutionMemo is
 * registered, calls on its thread take remembered answers instead of asking again. The channel
 * keys, their hash table and the global name list are filled or emptied together by
 * MakeDefaulParameterList().
 */
#include "Classes/Document/ANUtilities.h"

#include "Classes/Document/GVUtilities.h"
#include "Platform/Media/MovieReader.h"
#include "Platform/OutsideText.h"
#include "Platform/SafePictureReader.h"
#include "Platform/Resources.h"
#include "Classes/Document/ANDocumentHost.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QtDebug>

#include <algorithm>
#include <chrono>
#include <cmath>

// Global, so shared by all ANUtilities objects: each run of MakeDefaulParameterList() replaces it
// or, when the list is refused, empties it.
QStringList gLocalizedParameterNames;

namespace {

// The position in this array is the answer of OldPosIndexFromKey(), so entries must not be
// reordered or removed: "kYRotValue", for example, must stay at 4.
const char* const kOldParameterKeys[] = {
    "kXPosValue",     "kYPosValue",       "kZPosValue",       "kXRotValue",       "kYRotValue",
    "kZRotValue",     "kXSizeValue",      "kYSizeValue",      "kZSizeValue",      "kXCenterValue",
    "kYCenterValue",  "kZCenterValue",    "kXAnchorValue",    "kYAnchorValue",    "kZAnchorValue",
    "kFadeValue",     "kVolumeValue",     "kParameter1Value", "kParameter2Value", "kParameter3Value",
    "kParameter4Value", "kParameter5Value", "kParameter6Value",
};

double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

QString lowerExtension(const QString& path)
{
    // suffix() takes only what follows the last dot, so "Clip.final.MOV" gives "mov". The list
    // entries are not lower-cased when compared, so they must be lower case in the resource files
    // to match.
    return QFileInfo(path).suffix().toLower();
}

} // namespace

ANUtilities::ANUtilities(std::function<double()> clock)
    : m_mgvUtilManager(std::make_unique<GVUtilities>()), mClock(clock ? std::move(clock) : steadySeconds)
{
    // A missing or unreadable resource gives an empty list, and the tests that use it then match
    // nothing; construction goes on regardless.
    const QString txt = QStringLiteral("txt");
    m_mImageExtensionsArray = GetArrayFromResourceFile(QStringLiteral("ImageExtensions"), txt);
    m_mImageTypesArray = GetArrayFromResourceFile(QStringLiteral("ImageTypes"), txt);
    m_mMovieExtensionsArray = GetArrayFromResourceFile(QStringLiteral("MovieExtensions"), txt);
    m_mMovieTypesArray = GetArrayFromResourceFile(QStringLiteral("MovieTypes"), txt);
    m_mAudioExtensionsArray = GetArrayFromResourceFile(QStringLiteral("AudioExtensions"), txt);
    m_mAudioTypesArray = GetArrayFromResourceFile(QStringLiteral("AudioTypes"), txt);
    MakeDefaulParameterList();
    // The timer starts here, so a first isDoubleClick() less than 0.3 s after construction already
    // answers true.
    m_mDoubleClickTime = mClock();
}

ANUtilities::~ANUtilities() = default;

// ---------------------------------------------------------------------------
// Kinds

namespace {

// The answer remembered for key in table (when an open's memo is in force),
// or the one compute gives, then remembered.
template <typename V, typename Compute>
V remembered(QHash<QString, V>* table, const QString& key, const Compute& compute)
{
    // Without a table the answer is computed afresh on each call. No iterator is held while
    // compute() runs, because compute() may itself add to a memo: the one isFileQuartz() passes
    // calls resolved(), which fills another table.
    if (table) {
        if (const auto it = table->constFind(key); it != table->constEnd())
            return it.value();
    }
    V answer = compute();
    if (table)
        table->insert(key, answer);
    return answer;
}

} // namespace

QString ANUtilities::resolved(const QString& path) const
{
    // The path as given is the key and the link's target the value. ResolveTheAlias() works in
    // place, hence the copy.
    ResolutionMemo* memo = memoOfThisThread();
    return remembered(memo ? &memo->mResolved : nullptr, path, [&] {
        QString p = path;
        m_mgvUtilManager->ResolveTheAlias(&p);
        return p;
    });
}

ANUtilities::ResolutionMemo::ResolutionMemo(ANUtilities* utilities)
    : mThread(std::this_thread::get_id())
{
    ResolutionMemo* none = nullptr;
    // Registers this memo only if the pointer is still null, in one atomic step, so two memos
    // can't both be installed. mThread is set before that, since memoOfThisThread() may read it on
    // another thread as soon as the pointer is visible. mUtilities stays null in a memo that lost.
    if (utilities && utilities->mResolutionMemo.compare_exchange_strong(none, this))
        mUtilities = utilities;
}

ANUtilities::ResolutionMemo::~ResolutionMemo()
{
    // Only the memo that was installed clears the pointer; one made while another lived must leave
    // the other registered.
    if (mUtilities)
        mUtilities->mResolutionMemo = nullptr;
}

bool ANUtilities::hasExtension(const QString& path, const QStringList& list) const
{
    // A file without an extension must not match the empty entry a list
    // gets from a final line break.
    const QString ext = lowerExtension(path);
    return !ext.isEmpty() && list.contains(ext);
}

bool ANUtilities::hasTypeCode(const QString& path, const QStringList& list) const
{
    // Same for the empty code of a file that has none (every file here).
    const QString type = GetType(path);
    return !type.isEmpty() && list.contains(type);
}

bool ANUtilities::isFileImage(const QString& path) const
{
    if (path.isEmpty())
        return false;
    const QString p = resolved(path);
    return hasExtension(p, m_mImageExtensionsArray) || hasTypeCode(p, m_mImageTypesArray);
}

bool ANUtilities::isFileMovie(const QString& path) const
{
    if (path.isEmpty())
        return false;
    const QString p = resolved(path);
    return hasExtension(p, m_mMovieExtensionsArray) || hasTypeCode(p, m_mMovieTypesArray);
}

bool ANUtilities::isFileAudio(const QString& path) const
{
    if (path.isEmpty())
        return false;
    const QString p = resolved(path);
    // The order settles extensions found in more than one list: the audio list wins, then the
    // movie list rules audio out, and only a file in neither is asked for its type code.
    if (hasExtension(p, m_mAudioExtensionsArray))
        return true;
    if (hasExtension(p, m_mMovieExtensionsArray))
        return false;
    return hasTypeCode(p, m_mAudioTypesArray);
}

ANUtilities::ResolutionMemo* ANUtilities::memoOfThisThread() const
{
    // The atomic is loaded once, so the null test and the thread test look at the same memo. The
    // tables have no lock; restricting them to the owning thread is what keeps them consistent.
    ResolutionMemo* memo = mResolutionMemo;
    return memo && memo->mThread == std::this_thread::get_id() ? memo : nullptr;
}

bool ANUtilities::isFileQuartz(const QString& path) const
{
    if (path.isEmpty())
        return false;
    ResolutionMemo* memo = memoOfThisThread();
    // The composition test keeps its own table, keyed by the unresolved path, so a repeated
    // question skips both the link and the extension.
    return remembered(memo ? &memo->mCompositions : nullptr, path,
                      [&] { return lowerExtension(resolved(path)) == QLatin1String("qtz"); });
}

bool ANUtilities::isFileANMOBJ(const QString& path) const
{
    if (path.isEmpty())
        return false;
    return lowerExtension(resolved(path)) == QLatin1String("anmobj");
}

bool ANUtilities::isFileANMSLO(const QString& path) const
{
    if (path.isEmpty())
        return false;
    return lowerExtension(path) == QLatin1String("anmslo");
}

int ANUtilities::WhichFileKind(const QString& path) const
{
    if (path.isEmpty())
        return kKindOther;
    ResolutionMemo* memo = memoOfThisThread();
    return remembered(memo ? &memo->mKinds : nullptr, path, [&] { return kindOfResolved(resolved(path)); });
}

int ANUtilities::kindOfResolved(const QString& p) const
{
    // The first match wins. An extension in both the movie and the audio list is therefore a movie
    // here, although isFileAudio() answers true for it.
    if (hasExtension(p, m_mImageExtensionsArray) || hasTypeCode(p, m_mImageTypesArray))
        return kKindImage;
    if (hasExtension(p, m_mMovieExtensionsArray) || hasTypeCode(p, m_mMovieTypesArray))
        return kKindMovie;
    // Not in the movie list, as isFileAudio asks.
    if (hasExtension(p, m_mAudioExtensionsArray) || hasTypeCode(p, m_mAudioTypesArray))
        return kKindAudio;
    // Compositions count as movies here even when "qtz" is missing from the movie list;
    // isFileMovie() goes by the lists alone.
    if (lowerExtension(p) == QLatin1String("qtz"))
        return kKindMovie;
    return kKindOther;
}

QString ANUtilities::GetType(const QString&) const
{
    // Linux file systems keep no type codes.
    return QString();
}

QStringList ANUtilities::GetiTunesFilePaths(const QMimeData*) const
{
    // The music-library drag flavour exists on no Linux desktop; nothing
    // to collect.
    return QStringList();
}

// ---------------------------------------------------------------------------
// Thumbnails

QImage ANUtilities::GetThumbnailFromImage(const QImage& image, QSizeF withSize)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return QImage();
    // Rounded up so that a fractional size still fits in whole pixels: 99.5 wide gives an image
    // 100 wide. A zero or negative size gives a null image.
    const int w = static_cast<int>(std::ceil(withSize.width()));
    const int h = static_cast<int>(std::ceil(withSize.height()));
    if (w <= 0 || h <= 0)
        return QImage();

    QImage thumb(w, h, QImage::Format_ARGB32_Premultiplied);
    thumb.fill(Qt::transparent);

    // The smaller ratio keeps the whole picture visible. A 400 x 200 image for 100 x 100 has
    // ratios 0.25 and 0.5; with 0.25 it becomes 100 x 50 and lands at (0, 25), leaving 25
    // transparent rows above and below.
    const double ratio = std::min(withSize.width() / image.width(), withSize.height() / image.height());
    const double dw = image.width() * ratio;
    const double dh = image.height() * ratio;
    const QRectF target((withSize.width() - dw) / 2.0, (withSize.height() - dh) / 2.0, dw, dh);

    QPainter painter(&thumb);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Source mode copies the picture's pixels with their alpha instead of blending them over the
    // canvas.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setOpacity(1.0);
    painter.drawImage(target, image, QRectF(image.rect()));
    painter.end();
    return thumb;
}

QImage ANUtilities::GetThumbnailFromMovieFile(const QString& path, QSizeF withSize) const
{
    // The poster is the first picture; a file whose only picture is a cover
    // (a sound file with album art) has the cover as poster. A file that
    // cannot be opened, or has no picture at all, has none.
    const QString file = resolved(path);
    platform::MediaError error;
    auto reader = platform::MovieReader::open(file, &error, platform::MovieReader::Video);
    if (!reader) {
        // Only a file that opened but has no video stream to play is tried again as sound, for its
        // cover; any other error ends here.
        if (error.kind != platform::MediaErrorKind::NoPlayableStream)
            return QImage();
        auto sound = platform::MovieReader::open(file, &error, platform::MovieReader::Audio);
        return sound ? GetThumbnailFromImage(sound->coverImage(), withSize) : QImage();
    }
    // Decoding a huge movie at full size only to shrink it is wasted work.
    const int side = static_cast<int>(std::ceil(std::max(withSize.width(), withSize.height())));
    // Asks for frames of about twice the longer side, and at least 64, so that there is still
    // detail to shrink from: a 128 x 96 thumbnail passes 256 as the limit. The size must be set
    // before posterFrame() decodes.
    if (side > 0)
        reader->setOutputSize(platform::MovieReader::sizeWithin(reader->naturalSize(), std::max(side * 2, 64)));
    // The error isn't looked at, because an empty poster image comes back from
    // GetThumbnailFromImage() as a null image.
    const platform::VideoFrame poster = reader->posterFrame(&error);
    return GetThumbnailFromImage(poster.image, withSize);
}

QImage ANUtilities::GetThumbnailFromFile(const QString& path, QSizeF withSize) const
{
    // Images are tested first, so a path that matches both lists is read as a picture and not
    // opened as a movie.
    if (isFileImage(path)) {
        platform::picture::PictureFile file(path);
        if (!file.isOpen())
            return QImage();
        // Applies the orientation stored in the picture's metadata, so a photo taken sideways gets
        // an upright thumbnail. A failed read gives a null image, which is passed on as null.
        file.reader().setAutoTransform(true);
        const QImage image = file.reader().read();
        return GetThumbnailFromImage(image, withSize);
    }
    if (isFileMovie(path))
        return GetThumbnailFromMovieFile(path, withSize);
    return QImage();
}

// ---------------------------------------------------------------------------
// Channels

QString ANUtilities::TimeKeyFromIndex(int index) const
{
    if (index < 0 || index >= m_mTimeKeys.size())
        return QString();
    return m_mTimeKeys.at(index);
}

size_t ANUtilities::timeKeyHash(QStringView key)
{
    const qsizetype n = key.size();
    if (n == 0)
        return 0;
    // Cheap because it looks at the length and the first, middle and last characters only. For
    // "ab" that is 2*31 + 97*7 + 98*131 + 98*1031 = 114617, which in a table of 256 slots starts
    // at slot 185. Keys that collide are told apart by the full comparison during probing.
    return size_t(n) * 31u + size_t(key[0].unicode()) * 7u + size_t(key[n / 2].unicode()) * 131u
        + size_t(key[n - 1].unicode()) * 1031u;
}

int ANUtilities::TimeIndexFromKey(const QString& key) const
{
    // With no table, size() - 1 would wrap round to a huge mask and the loop would index an empty
    // vector.
    if (mTimeIndexes.empty())
        return -1;
    const size_t mask = mTimeIndexes.size() - 1;
    // Probes from the hashed slot onwards, wrapping at the end, as MakeDefaulParameterList() did
    // when inserting; both must use the same hash and step. The loop ends because at least half of
    // the slots are empty.
    for (size_t i = timeKeyHash(key) & mask;; i = (i + 1) & mask) {
        const TimeIndexSlot& slot = mTimeIndexes[i];
        if (slot.index < 0)
            return -1;
        if (slot.key == key)
            return slot.index;
    }
}

int ANUtilities::OldPosIndexFromKey(const QString& key)
{
    const int n = static_cast<int>(sizeof kOldParameterKeys / sizeof kOldParameterKeys[0]);
    for (int i = 0; i < n; ++i) {
        if (key == QLatin1String(kOldParameterKeys[i]))
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Double click

void ANUtilities::setClock(std::function<double()> clock)
{
    // An empty function is replaced here, as in the constructor, because calling an empty
    // std::function throws.
    mClock = clock ? std::move(clock) : steadySeconds;
}

bool ANUtilities::isDoubleClick()
{
    const double now = mClock();
    const double elapsed = now - m_mDoubleClickTime;
    // A clock that went backwards does not make a double click.
    if (elapsed >= 0.0 && elapsed < kDoubleClickInterval)
        return true;
    // The time moves only on a click that isn't a double click. After a click at 10.0, clicks at
    // 10.2 and 10.25 both answer true, being measured from 10.0; one at 10.4 answers false and
    // becomes the new start.
    m_mDoubleClickTime = now;
    return false;
}

// ---------------------------------------------------------------------------
// Rectangles

void ANUtilities::Set4FloatArray(float* array, const QRectF& toRect)
{
    // The caller must provide room for four floats; the double coordinates are narrowed to float
    // precision.
    array[0] = static_cast<float>(toRect.x());
    array[1] = static_cast<float>(toRect.y());
    array[2] = static_cast<float>(toRect.width());
    array[3] = static_cast<float>(toRect.height());
}

void ANUtilities::Set3FloatArray(float* array, const QRectF& toRect)
{
    // Writes x, y and width only; the height is dropped and a fourth element isn't touched.
    array[0] = static_cast<float>(toRect.x());
    array[1] = static_cast<float>(toRect.y());
    array[2] = static_cast<float>(toRect.width());
}

// ---------------------------------------------------------------------------
// Resources

QStringList ANUtilities::SplitResourceText(QString text)
{
    // Both line ends become one separator, so a CR LF pair yields an extra empty piece: "a", CR
    // LF, "b" gives "a", "" and "b". A final line break likewise adds an empty last entry.
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return text.split(QLatin1Char('\r'), Qt::KeepEmptyParts);
}

QStringList ANUtilities::GetArrayFromResourceFile(const QString& name, const QString& ofType)
{
    const QString path = platform::pathForResource(name, ofType);
    if (path.isEmpty())
        return QStringList();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    // A resource may be saved in any encoding.
    return SplitResourceText(platform::decodeOutsideText(file.readAll()));
}

void ANUtilities::MakeDefaulParameterList()
{
    const QStringList lines = GetArrayFromResourceFile(QStringLiteral("ParametersList"), QStringLiteral("txt"));

    // Clears keys, hash table and names together, so that after a refusal both lookups answer
    // "unknown" and nothing of an earlier list remains.
    auto refuse = [this]() {
        for (int i = 0; i < 3; ++i)
            ANSystemBeep();
        m_mTimeKeys.clear();
        mTimeIndexes.clear();
        gLocalizedParameterNames.clear();
    };

    // The count includes empty pieces, so a file of 76 lines with a final line break counts as 77
    // and is refused.
    if (lines.size() != kTotParameters) {
        qWarning("MakeDefaulParameterList totNames = %d != %d", int(lines.size()), kTotParameters);
        refuse();
        return;
    }

    // Everything is built in local variables and stored at the end, so a bad line halfway never
    // leaves a half-filled list.
    QStringList keys;
    QStringList names;
    size_t tableSize = 16;
    // Doubles until at least half of the slots will stay free; 76 lines need 152 and get 256. It
    // must be a power of two, since the probing wraps with a bit mask.
    while (tableSize < 2 * static_cast<size_t>(lines.size()))
        tableSize *= 2;
    std::vector<TimeIndexSlot> indexes(tableSize);
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList columns = lines.at(i).split(QLatin1Char('\t'));
        // A short line would leave a channel without key or name and shift
        // nothing visibly; the whole list is refused instead.
        if (columns.size() < 3) {
            qWarning("MakeDefaulParameterList line %d has %d columns != 3", i, int(columns.size()));
            refuse();
            return;
        }
        const QString& key = columns.at(1);
        keys.append(key);
        // The first channel with a key keeps it.
        for (size_t at = timeKeyHash(key) & (tableSize - 1);; at = (at + 1) & (tableSize - 1)) {
            // On a duplicate the probe stops without storing. If channels 5 and 9 share a key,
            // TimeIndexFromKey() gives 5, while TimeKeyFromIndex() still returns the key for both.
            if (indexes[at].index < 0) {
                indexes[at] = {key, i};
                break;
            }
            if (indexes[at].key == key)
                break;
        }
        // The third column is the source text of the translation and stays as it is when none is
        // found. It is translated once, here, so a translator installed later doesn't change the
        // names.
        names.append(QCoreApplication::translate("Parameters", columns.at(2).toUtf8().constData()));
    }
    m_mTimeKeys = keys;
    mTimeIndexes = std::move(indexes);
    gLocalizedParameterNames = names;
}
