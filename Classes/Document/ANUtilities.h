// Media kinds, channel time keys and parameter names.
//
// The answers come from text lists in the application's resources, read
// once when the object is made: file extensions (and the type-code lists,
// kept for their shape: files carry no type codes on Linux, so those never
// match) and the 76-line parameter list that fixes the channel numbers, the
// time keys under which sprites store their channels and the display names.
// The application controller makes the one instance at launch.
#pragma once

#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class GVUtilities;
class QMimeData;

// Display names of the 76 channels in channel order, localised; empty while
// no valid parameter list was read.
extern QStringList gLocalizedParameterNames;

class ANUtilities {
public:
    // Number of animated channels.
    static constexpr int kTotParameters = 76;
    // Media kinds answered by WhichFileKind.
    enum FileKind { kKindOther = 0, kKindImage = 1, kKindMovie = 2, kKindAudio = 3 };
    // Two clicks closer than this count as a double click.
    static constexpr double kDoubleClickInterval = 0.3;

    // Reads the lists and starts the double-click timer. The clock (seconds,
    // monotonic) is the steady clock unless one is given.
    explicit ANUtilities(std::function<double()> clock = {});
    // Another clock for the double-click test (none: the steady clock).
    void setClock(std::function<double()> clock);
    ~ANUtilities();
    ANUtilities(const ANUtilities&) = delete;
    ANUtilities& operator=(const ANUtilities&) = delete;

    GVUtilities* mgvUtilManager() const { return m_mgvUtilManager.get(); }
    const QStringList& mImageExtensionsArray() const { return m_mImageExtensionsArray; }
    const QStringList& mImageTypesArray() const { return m_mImageTypesArray; }
    const QStringList& mMovieExtensionsArray() const { return m_mMovieExtensionsArray; }
    const QStringList& mMovieTypesArray() const { return m_mMovieTypesArray; }
    const QStringList& mAudioExtensionsArray() const { return m_mAudioExtensionsArray; }
    const QStringList& mAudioTypesArray() const { return m_mAudioTypesArray; }
    // The time keys in channel order; empty while no valid list was read.
    const QStringList& mTimeKeys() const { return m_mTimeKeys; }
    double mDoubleClickTime() const { return m_mDoubleClickTime; }

    // Kind tests. An empty path is no kind. All but isFileANMSLO follow a
    // link at the path first. Extensions compare lower-cased.
    bool isFileImage(const QString& path) const;
    bool isFileMovie(const QString& path) const;
    // An extension in both the audio and the movie list is audio; one only
    // in the movie list is never audio.
    bool isFileAudio(const QString& path) const;
    bool isFileQuartz(const QString& path) const;
    bool isFileANMOBJ(const QString& path) const;
    // Tests the path as given: a link to a sprite library is not one.
    bool isFileANMSLO(const QString& path) const;
    // 1 image, 2 movie or composition, 3 audio, 0 anything else.
    int WhichFileKind(const QString& path) const;

    // While one lives, the kind tests follow the link at each path once,
    // on the thread that made it: a document's open asks the kind of every
    // picture slot of every cast, mostly of the same few files, and every
    // answer asks the file system. WhichFileKind and isFileQuartz keep
    // their answers too (taking a path's extension apart was most of what
    // was left of them). A memo made while another lives does nothing.
    class ResolutionMemo {
    public:
        explicit ResolutionMemo(ANUtilities* utilities);
        ~ResolutionMemo();
        ResolutionMemo(const ResolutionMemo&) = delete;
        ResolutionMemo& operator=(const ResolutionMemo&) = delete;

    private:
        friend class ANUtilities;
        ANUtilities* mUtilities = nullptr;
        std::thread::id mThread;
        QHash<QString, QString> mResolved;
        QHash<QString, int> mKinds;
        QHash<QString, bool> mCompositions;
    };
    // The file's type code: always empty, files have none here.
    QString GetType(const QString& path) const;
    // Paths of music-library tracks dragged in. No desktop on Linux offers
    // that drag flavour, so the answer is always empty (no tracks).
    QStringList GetiTunesFilePaths(const QMimeData* pasteboard) const;

    // Thumbnails: the source scaled whole by the smaller ratio and centred
    // in a transparent image of the given size; null for a null source.
    static QImage GetThumbnailFromImage(const QImage& image, QSizeF withSize);
    // The first picture of a movie, fitted like GetThumbnailFromImage; null
    // for a file that cannot be opened or has no picture.
    QImage GetThumbnailFromMovieFile(const QString& path, QSizeF withSize) const;
    // An image file's picture or a movie's poster; null for anything else.
    QImage GetThumbnailFromFile(const QString& path, QSizeF withSize) const;

    // Channel lookups. A null string for an index out of range; -1 for an
    // unknown key.
    QString TimeKeyFromIndex(int index) const;
    int TimeIndexFromKey(const QString& key) const;
    // The index (0-22) of a parameter key of old documents, or -1.
    static int OldPosIndexFromKey(const QString& key);

    // True when the previous click that did not count as a double click was
    // less than 0.3 s ago; otherwise restarts the timer and answers false.
    bool isDoubleClick();

    static void Set4FloatArray(float* array, const QRectF& toRect);
    static void Set3FloatArray(float* array, const QRectF& toRect);

    // The lines of a text resource: encoding detected (UTF-8, or UTF-16/32
    // with a byte-order mark), line feeds turned into carriage returns,
    // split at carriage returns keeping empty pieces. Missing: empty list.
    static QStringList GetArrayFromResourceFile(const QString& name, const QString& ofType);
    // Splits already decoded text the same way.
    static QStringList SplitResourceText(QString text);
    // Reads "ParametersList": exactly 76 lines of at least three tab
    // separated columns, or the list is refused with three beeps and a log
    // line and no channel has a key or a name.
    void MakeDefaulParameterList();

private:
    bool hasExtension(const QString& path, const QStringList& list) const;
    // The kind of a path whose link was followed; resolving it again gives
    // it back, and every resolution asks the file system.
    int kindOfResolved(const QString& resolvedPath) const;
    // The memo living on the calling thread, if any.
    ResolutionMemo* memoOfThisThread() const;
    bool hasTypeCode(const QString& path, const QStringList& list) const;
    QString resolved(const QString& path) const;

    std::unique_ptr<GVUtilities> m_mgvUtilManager;
    QStringList m_mImageExtensionsArray;
    QStringList m_mImageTypesArray;
    QStringList m_mMovieExtensionsArray;
    QStringList m_mMovieTypesArray;
    QStringList m_mAudioExtensionsArray;
    QStringList m_mAudioTypesArray;
    QStringList m_mTimeKeys;
    // Key -> first channel holding it, looked up once for every curve a
    // document opens: open addressing over a power-of-two table at most
    // half full, hashed from the length and three characters.
    struct TimeIndexSlot {
        QString key;
        int index = -1; // -1: empty
    };
    std::vector<TimeIndexSlot> mTimeIndexes;
    static size_t timeKeyHash(QStringView key);
    double m_mDoubleClickTime = 0.0;
    std::function<double()> mClock;
    // Other threads may ask the kind tests while a memo lives; they never use it.
    std::atomic<ResolutionMemo*> mResolutionMemo{nullptr};
};
