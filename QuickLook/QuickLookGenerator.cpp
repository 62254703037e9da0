/*
 * Paints the picture stored inside a document onto a request's target, behind a reference-counted
 * plug-in interface. The factory makes an instance holding one reference; QueryInterface fills the
 * generator slots of its table and adds another, and the Release that reaches 0 frees it.
 * Thumbnail and preview calls share one path: map the file, parse a single root entry of its
 * property list, decode the image bytes under limits, then open, paint and flush the request's
 * context. Failures along that path show only as nothing drawn, since the status stays 0.
 */
#include "QuickLook/QuickLookGenerator.h"

#include "Platform/Files/RegularFile.h"
#include "Platform/PropertyList.h"
#include "Platform/SafePictureReader.h"
#include "Platform/Value.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

#include <cctype>
#include <cstring>

namespace {

// Instances alive; stands in for the plug-in registry of the factory.
std::atomic<int> gQuickLookLiveInstances{0};

const QString kQuickLookDictKey = QStringLiteral("quickLookDict");
const QString kQuickLookVersionKey = QStringLiteral("quickLookVersion");
const QString kQuickLookPreviewKey = QStringLiteral("quickLookPreview");
const QString kQuickLookThumbnailKey = QStringLiteral("quickLookThumbnail");

// The assertion stops a debug build on a malformed literal; value_or keeps the result defined
// where assertions are compiled out.
QuickLookUUID quickLookUUIDOrDie(const char* text)
{
    const std::optional<QuickLookUUID> uuid = QuickLookUUIDFromString(QString::fromLatin1(text));
    Q_ASSERT(uuid);
    return uuid.value_or(QuickLookUUID{});
}

// The cast is unchecked: the pointer must be one that AllocQuickLookGeneratorPluginType returned
// and that has not been freed.
QuickLookGeneratorPluginInstance* quickLookInstance(void* thisInstance)
{
    return static_cast<QuickLookGeneratorPluginInstance*>(thisInstance);
}

// Takes a file URL or a plain path. Only the URL form is decoded, so %20 becomes a space there but
// stays literal in a plain path.
QString quickLookLocalPath(const QString& url)
{
    if (url.startsWith(QLatin1String("file:")))
        return QUrl(url).toLocalFile();
    return url;
}

// Steps shared by both generators: read, pick the stored picture, ask the
// request for a context of its size, draw it whole at full opacity with
// the top row on top, flush. Every path answers 0: the caller falls back
// to its generic icon when nothing was drawn.
QuickLookStatus quickLookGenerate(QuickLookRequest* request, const QString& url, QuickLookRequest::Kind kind)
{
    if (!request)
        return 0;
    // Read before a context is asked for, so a document without a usable picture never reaches the
    // request's callback.
    const QImage picture = QuickLookPictureFromDocumentFile(quickLookLocalPath(url), kind);
    if (picture.isNull())
        return 0;
    QPainter* context = request->CreateContext(picture.size());
    if (!context)
        return 0;
    if (context->isActive()) {
        // Source mode replaces the target's pixels, alpha included, so whatever the target held
        // does not show through transparent parts.
        context->setCompositionMode(QPainter::CompositionMode_Source);
        context->setOpacity(1.0);
        context->drawImage(QRect(QPoint(0, 0), picture.size()), picture);
    }
    request->FlushContext();
    return 0;
}

} // namespace

// Computed during static initialisation, so static initialisers in other source files must not
// depend on these identifiers being ready.
const QuickLookUUID kQLGeneratorTypeID = quickLookUUIDOrDie("5E2D9680-5022-40FA-B806-43349622E5B9");
const QuickLookUUID kQLGeneratorCallbacksInterfaceID = quickLookUUIDOrDie("865AF5E0-6D30-4345-951B-D37105754F2D");
const char* const kQuickLookGeneratorFactoryID = "5BCA77F1-5DAC-4257-AEE5-82AC06052661";

const QuickLookGeneratorInterface myInterfaceFtbl = {
    nullptr,
    QuickLookGeneratorQueryInterface,
    QuickLookGeneratorPluginAddRef,
    QuickLookGeneratorPluginRelease,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

std::optional<QuickLookUUID> QuickLookUUIDFromString(const QString& text)
{
    // 8-4-4-4-12 hexadecimal digits.
    if (text.size() != 36)
        return std::nullopt;
    QuickLookUUID uuid{};
    int byte = 0;
    // Steps over one dash or one pair of digits at a time. The groups have even lengths, so a pair
    // never straddles a dash or the end, and the 32 digits fill exactly 16 bytes.
    for (qsizetype i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != QLatin1Char('-'))
                return std::nullopt;
            ++i;
            continue;
        }
        bool ok = false;
        const uint value = text.mid(i, 2).toUInt(&ok, 16);
        // toUInt alone is too lenient: it would take "+5" or " 5" as 5, so both characters are
        // checked to be hexadecimal digits.
        if (!ok || !isxdigit(text[i].toLatin1()) || !isxdigit(text[i + 1].toLatin1()))
            return std::nullopt;
        uuid[byte++] = static_cast<uint8_t>(value);
        i += 2;
    }
    return uuid;
}

// ---- the request

QuickLookRequest::QuickLookRequest(Kind kind, QString path, QSize maximumSize, ContextCallback context)
    : mKind(kind)
    , mPath(std::move(path))
    , mMaximumSize(maximumSize)
    , mContext(std::move(context))
{
}

// Ends a context that was never flushed, without counting it. The target image must therefore stay
// alive until the request is flushed or destroyed.
QuickLookRequest::~QuickLookRequest()
{
    if (mPainter)
        mPainter->end();
}

QPainter* QuickLookRequest::CreateContext(const QSize& size)
{
    // Only one context may be open at a time; after FlushContext another can be created.
    if (size.isEmpty() || !mContext || mPainter)
        return nullptr;
    QImage* target = mContext(size);
    // The size must match exactly because the picture is drawn unscaled from the top left corner.
    // The image remains the callback's; the request only paints on it.
    if (!target || target->isNull() || target->size() != size)
        return nullptr;
    mPainter = std::make_unique<QPainter>(target);
    return mPainter.get();
}

void QuickLookRequest::FlushContext()
{
    // A flush without an open context does nothing and is not counted, so a repeated call is
    // harmless.
    if (!mPainter)
        return;
    mPainter->end();
    mPainter.reset();
    ++mFlushed;
}

// ---- the factory and the instance

void* QuickLookGeneratorPluginFactory(void* allocator, const QuickLookUUID& typeID)
{
    Q_UNUSED(allocator);
    if (typeID != kQLGeneratorTypeID)
        return nullptr;
    // The instance comes with a count of 1, which the caller gives back through
    // QuickLookGeneratorPluginRelease.
    return AllocQuickLookGeneratorPluginType(QuickLookUUIDFromString(QString::fromLatin1(kQuickLookGeneratorFactoryID)));
}

QuickLookGeneratorPluginInstance* AllocQuickLookGeneratorPluginType(const std::optional<QuickLookUUID>& factoryID)
{
    // Each instance gets its own copy of the table because QuickLookGeneratorQueryInterface writes
    // into it; the shared template is const.
    auto* instance = new QuickLookGeneratorPluginInstance{new QuickLookGeneratorInterface(myInterfaceFtbl), factoryID, 1};
    gQuickLookLiveInstances.fetch_add(1);
    return instance;
}

// Does not look at the reference count: a direct call is right only when nobody else holds the
// instance. The table is deleted first, while the pointer to it can still be read.
void DeallocQuickLookGeneratorPluginType(QuickLookGeneratorPluginInstance* thisInstance)
{
    if (!thisInstance)
        return;
    delete thisInstance->conduitInterface;
    delete thisInstance;
    gQuickLookLiveInstances.fetch_sub(1);
}

QuickLookResult QuickLookGeneratorQueryInterface(void* thisInstance, const uint8_t* iid, void** ppv)
{
    QuickLookGeneratorPluginInstance* instance = quickLookInstance(thisInstance);
    QuickLookUUID asked{};
    // iid must point to 16 readable bytes; copying them puts no demand on their alignment.
    if (iid)
        std::memcpy(asked.data(), iid, asked.size());
    if (instance && iid && asked == kQLGeneratorCallbacksInterfaceID) {
        QuickLookGeneratorInterface* table = instance->conduitInterface;
        table->GenerateThumbnailForURL = GenerateThumbnailForURL;
        table->CancelThumbnailGeneration = CancelThumbnailGeneration;
        table->GeneratePreviewForURL = GeneratePreviewForURL;
        table->CancelPreviewGeneration = CancelPreviewGeneration;
        // The reference is added even when ppv is null, so each S_OK needs a matching Release.
        table->AddRef(instance);
        if (ppv)
            *ppv = instance;
        return S_OK;
    }
    // Cleared on refusal so that the caller is not left with a stale pointer.
    if (ppv)
        *ppv = nullptr;
    return E_NOINTERFACE;
}

uint32_t QuickLookGeneratorPluginAddRef(void* thisInstance)
{
    QuickLookGeneratorPluginInstance* instance = quickLookInstance(thisInstance);
    // fetch_add returns the count before the change, hence the + 1: the first AddRef on a new
    // instance answers 2.
    return static_cast<uint32_t>(instance->refCount.fetch_add(1) + 1);
}

uint32_t QuickLookGeneratorPluginRelease(void* thisInstance)
{
    QuickLookGeneratorPluginInstance* instance = quickLookInstance(thisInstance);
    // Decides on the value this very decrement returned. If two threads drop the last two
    // references at once, only one sees 0 and frees; a separate load could let both see it. The
    // local copy also matters for the return, when the instance may be gone.
    const int count = instance->refCount.fetch_sub(1) - 1;
    if (count == 0)
        DeallocQuickLookGeneratorPluginType(instance);
    return static_cast<uint32_t>(count);
}

int QuickLookGeneratorLiveInstances()
{
    return gQuickLookLiveInstances.load();
}

// ---- generating

QuickLookStatus GenerateThumbnailForURL(void* thisInterface, QuickLookRequest* thumbnail, const QString& url,
                                        const QString& contentType, const QVariantMap& options, QSize maxSize)
{
    Q_UNUSED(thisInterface);
    Q_UNUSED(contentType);
    Q_UNUSED(options);
    // The stored size is drawn, whatever the request offers.
    Q_UNUSED(maxSize);
    return quickLookGenerate(thumbnail, url, QuickLookRequest::Kind::Thumbnail);
}

// Has no effect: generation runs synchronously inside GenerateThumbnailForURL and checks no cancel
// flag.
void CancelThumbnailGeneration(void* thisInterface, QuickLookRequest* thumbnail)
{
    Q_UNUSED(thisInterface);
    Q_UNUSED(thumbnail);
}

QuickLookStatus GeneratePreviewForURL(void* thisInterface, QuickLookRequest* preview, const QString& url,
                                      const QString& contentType, const QVariantMap& options)
{
    Q_UNUSED(thisInterface);
    Q_UNUSED(contentType);
    Q_UNUSED(options);
    return quickLookGenerate(preview, url, QuickLookRequest::Kind::Preview);
}

void CancelPreviewGeneration(void* thisInterface, QuickLookRequest* preview)
{
    Q_UNUSED(thisInterface);
    Q_UNUSED(preview);
}

// ---- reading the stored picture

QImage QuickLookPictureFromDocumentData(const QByteArray& document, QuickLookRequest::Kind kind)
{
    return QuickLookPictureFromDocumentData(document, kind, {});
}

QImage QuickLookPictureFromDocumentData(const QByteArray& document, QuickLookRequest::Kind kind,
                                        const std::function<void(qsizetype)>& scanned)
{
    // The limit is inclusive: 268435456 bytes are accepted, one more is refused.
    if (document.isEmpty() || document.size() > kQuickLookMaxDocumentBytes)
        return QImage();
    // Only the stored picture is wanted: the sprite tree of a large
    // document would cost most of the time.
    const std::optional<platform::Value> entry =
        platform::plist::parseRootEntry(document, kQuickLookDictKey, nullptr, scanned);
    if (!entry)
        return QImage();
    const platform::Value& quickLook = *entry;
    if (!quickLook.isDict())
        return QImage();
    // An absent version counts as 0; only version 1 is understood.
    if (quickLook[kQuickLookVersionKey].longLongValue() != 1)
        return QImage();
    const platform::Value& data =
        quickLook[kind == QuickLookRequest::Kind::Preview ? kQuickLookPreviewKey : kQuickLookThumbnailKey];
    if (!data.isData() || data.toData().isEmpty())
        return QImage();
    // QBuffer reads through a pointer to bytes, and the reader through the buffer; this order of
    // declaration destroys them in reverse, so neither outlives what it reads.
    QByteArray bytes = data.toData();
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer);
    // The second limit is 16384 * 16384 = 268435456. Multiplying in 64 bits keeps it correct even
    // if the side limit is raised past 46340, where an int would overflow.
    const platform::picture::ReadLimits limits{kQuickLookMaxPictureSide,
                                               int64_t(kQuickLookMaxPictureSide) * kQuickLookMaxPictureSide,
                                               kQuickLookAllocationLimitMB};
    return platform::picture::readSafely(reader, limits);
}

QImage QuickLookPictureFromDocumentFile(const QString& path, QuickLookRequest::Kind kind)
{
    if (path.isEmpty())
        return QImage();
    // Only regular files: a device or a pipe could give endless bytes or
    // none at all.
    const std::unique_ptr<platform::MappedRegularFile> file =
        platform::MappedRegularFile::map(path, kQuickLookMaxDocumentBytes);
    if (!file)
        return QImage();
    // What the scan has passed is given back, but for a margin the key it
    // stands in may reach back into.
    constexpr qsizetype kKeptBehind = qsizetype(1) << 20;
    // The callback refers to the local file, which stays mapped until the picture has been read.
    return QuickLookPictureFromDocumentData(file->bytes(), kind, [&file](qsizetype scanned) {
        // With the 1 MiB margin, a report at 8 MiB releases only what lies before 7 MiB.
        file->releaseBefore(scanned - kKeptBehind);
    });
}
