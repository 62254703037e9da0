// The document previewer: serves the picture the editor stored in a
// document ("quickLookDict") as a thumbnail or a preview. It renders
// nothing itself; the only link to the editor is the document format.
//
// The component model of the generator stays a thin layer of our own: a
// factory makes an instance whose interface table answers the generator
// interface, counted by AddRef and Release. Requests are our own objects
// (QuickLookRequest), so every rule can be tested in process; the
// `animora-thumbnailer` program drives the same calls for file managers.
//
// Platform core only: no widgets, no GL, no media libraries.
#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// Identifiers are 16-byte values compared by value.
using QuickLookUUID = std::array<uint8_t, 16>;

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (either case) to bytes; nothing
// for any other text.
std::optional<QuickLookUUID> QuickLookUUIDFromString(const QString& text);

// The generator type, the generator callbacks interface and this
// generator's factory.
extern const QuickLookUUID kQLGeneratorTypeID;
extern const QuickLookUUID kQLGeneratorCallbacksInterfaceID;
extern const char* const kQuickLookGeneratorFactoryID;

using QuickLookResult = int32_t;
constexpr QuickLookResult S_OK = 0;
constexpr QuickLookResult E_NOINTERFACE = static_cast<QuickLookResult>(0x80000004u);
using QuickLookStatus = int32_t; // 0: done (also when nothing was drawn)

// One thumbnail or preview request: what is asked, and where it is drawn.
// The context callback answers a picture of the asked size to draw on, or
// null to refuse; the request keeps the painter on it until it is flushed.
class QuickLookRequest {
public:
    enum class Kind { Thumbnail, Preview };
    using ContextCallback = std::function<QImage*(const QSize& size)>;

    QuickLookRequest(Kind kind, QString path, QSize maximumSize, ContextCallback context);
    ~QuickLookRequest();
    QuickLookRequest(const QuickLookRequest&) = delete;
    QuickLookRequest& operator=(const QuickLookRequest&) = delete;

    Kind kind() const { return mKind; }
    const QString& path() const { return mPath; }
    QSize maximumSize() const { return mMaximumSize; }

    // A painter on a picture of this size, or null when the callback
    // refuses it (or the size is empty).
    QPainter* CreateContext(const QSize& size);
    // Ends the drawing of the context; the picture is then complete.
    void FlushContext();
    // How many contexts were flushed (0 or 1 per generation).
    int flushedCount() const { return mFlushed; }

private:
    Kind mKind;
    QString mPath;
    QSize mMaximumSize;
    ContextCallback mContext;
    std::unique_ptr<QPainter> mPainter;
    int mFlushed = 0;
};

struct QuickLookGeneratorPluginInstance;

// The generator interface layout: eight pointer slots in this order.
struct QuickLookGeneratorInterface {
    void* reserved;
    QuickLookResult (*QueryInterface)(void* thisInstance, const uint8_t* iid, void** ppv);
    uint32_t (*AddRef)(void* thisInstance);
    uint32_t (*Release)(void* thisInstance);
    QuickLookStatus (*GenerateThumbnailForURL)(void* thisInterface, QuickLookRequest* thumbnail, const QString& url,
                                               const QString& contentType, const QVariantMap& options,
                                               QSize maxSize);
    void (*CancelThumbnailGeneration)(void* thisInterface, QuickLookRequest* thumbnail);
    QuickLookStatus (*GeneratePreviewForURL)(void* thisInterface, QuickLookRequest* preview, const QString& url,
                                             const QString& contentType, const QVariantMap& options);
    void (*CancelPreviewGeneration)(void* thisInterface, QuickLookRequest* preview);
};

// The template every instance copies: the counting slots, the generator
// slots left empty until the interface is asked for.
extern const QuickLookGeneratorInterface myInterfaceFtbl;

// One created instance. Its address is what callers treat as the
// interface: the first field is the table.
struct QuickLookGeneratorPluginInstance {
    QuickLookGeneratorInterface* conduitInterface;
    std::optional<QuickLookUUID> factoryID;
    // Requests may run on several threads at once.
    std::atomic<int> refCount;
};

// The factory: an instance for the generator type, null for any other.
void* QuickLookGeneratorPluginFactory(void* allocator, const QuickLookUUID& typeID);
QuickLookGeneratorPluginInstance* AllocQuickLookGeneratorPluginType(const std::optional<QuickLookUUID>& factoryID);
void DeallocQuickLookGeneratorPluginType(QuickLookGeneratorPluginInstance* thisInstance);
QuickLookResult QuickLookGeneratorQueryInterface(void* thisInstance, const uint8_t* iid, void** ppv);
uint32_t QuickLookGeneratorPluginAddRef(void* thisInstance);
uint32_t QuickLookGeneratorPluginRelease(void* thisInstance);

QuickLookStatus GenerateThumbnailForURL(void* thisInterface, QuickLookRequest* thumbnail, const QString& url,
                                        const QString& contentType, const QVariantMap& options, QSize maxSize);
void CancelThumbnailGeneration(void* thisInterface, QuickLookRequest* thumbnail);
QuickLookStatus GeneratePreviewForURL(void* thisInterface, QuickLookRequest* preview, const QString& url,
                                      const QString& contentType, const QVariantMap& options);
void CancelPreviewGeneration(void* thisInterface, QuickLookRequest* preview);

// Instances alive in this process (there is no plug-in registry here).
int QuickLookGeneratorLiveInstances();

// ---- reading the stored picture

// Limits on outside files: a document is refused beyond
// kQuickLookMaxDocumentBytes before a byte of it is parsed; a
// picture whose declared size passes kQuickLookMaxPictureSide on a side is
// refused before it is decoded.
constexpr qint64 kQuickLookMaxDocumentBytes = qint64(256) << 20;
constexpr int kQuickLookMaxPictureSide = 16384;
constexpr int kQuickLookAllocationLimitMB = 128;

// The stored picture of a document's bytes ("quickLookPreview" or
// "quickLookThumbnail" of "quickLookDict", version 1): null when there is
// none or it cannot be read.
QImage QuickLookPictureFromDocumentData(const QByteArray& document, QuickLookRequest::Kind kind);
// The same, telling `scanned` how far a pass over the XML has come (a
// mapped file gives back the pages it passed).
QImage QuickLookPictureFromDocumentData(const QByteArray& document, QuickLookRequest::Kind kind,
                                        const std::function<void(qsizetype)>& scanned);
// The same for a file: a regular file only (links followed), after the
// size check, mapped rather than read, so that a large document without a
// stored picture is refused without being held whole.
QImage QuickLookPictureFromDocumentFile(const QString& path, QuickLookRequest::Kind kind);
