// The web-player file: File > Save for Web writes the document, a preview
// and its media into one "anw" file a host can read in place; the
// diagnostic checks its movies open where they lie.
#include "Classes/Shell/GVMainWebPlayer.h"

#include "Classes/Shell/GVMain.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/GVDownload.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVUtilities.h"
#include "Classes/Shell/GVSaveForWebField.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/Files/RegularFile.h"
#include "Platform/Files/WholeFile.h"
#include "Platform/Localization.h"
#include "Platform/Paths.h"
#include "Platform/Media/MovieReader.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/PropertyList.h"
#include "Platform/Tags.h"
#include "Platform/UI/UiServices.h"
#include "Platform/WebPlayerFile.h"

#include <QBuffer>
#include <QLineEdit>
#include <QCheckBox>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QImageWriter>
#include <QIntValidator>
#include <algorithm>
#include <QLabel>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
// These tags tell the two size fields apart. A GVSaveForWebField reports typing only when its tag
// is one of them.
constexpr int kAnwWidthTag = 0;
constexpr int kAnwHeightTag = 1;
// The JPEG quality of the preview (a compression factor of 0.6).
constexpr int kAnwPreviewQuality = 60;

// Returns false after the alert, so a writer that fails can end with one statement that both tells
// the user and reports the failure.
bool anwCannotSave(const QString& path)
{
    platform::runAlert(platform::localized("Cannot save the file:"),
                       platform::localized("Cannot save the file to %1").arg(path), {platform::localized("OK")});
    return false;
}

// The offset counts from the start of the body, which follows the zipped info dictionary, and not
// from the start of the file. A preview of 5000 bytes gets offset 0, and the document behind it
// gets offset 5000.
platform::Dict anwBlock(qint64 offset, qint64 length)
{
    platform::Dict d;
    d[QStringLiteral("offset")] = offset;
    d[QStringLiteral("length")] = length;
    return d;
}

// A truncated integer from a size field; 0 for anything else.
int anwFieldValue(const QLineEdit* field)
{
    // Stays false for a null field and for text that is no number, the empty text included, so
    // both give 0.
    bool ok = false;
    const double v = field ? field->text().toDouble(&ok) : 0.0;
    // The range is checked before the cast because converting a double that doesn't fit an int is
    // undefined. The upper bound matches the field's validator.
    if (!ok || !std::isfinite(v) || v < 0 || v > 100000)
        return 0;
    // Cuts toward zero: 640.9 gives 640.
    return int(v);
}
} // namespace

GVSaveForWebField::GVSaveForWebField(GVMain* mainObj, int tag, QWidget* parent) : QLineEdit(parent), m_oMainObj(mainObj)
{
    platform::setTag(this, tag);
    setValidator(new QIntValidator(0, 100000, this));
    // Only the user's typing: the other field, set in answer, stays put.
    connect(this, &QLineEdit::textEdited, this, [this] {
        // Read at each edit, so a tag changed after construction counts.
        const int t = platform::tag(this);
        if (m_oMainObj && (t == kAnwWidthTag || t == kAnwHeightTag))
            m_oMainObj->ANWSetProportionalStage(this);
    });
}

GVMainWebPlayer::GVMainWebPlayer(GVMain& main)
    : mMain(main)
{
}

// Defined here and not in the header, where GVDownload is only declared: the unique_ptr needs the
// complete type to delete it.
GVMainWebPlayer::~GVMainWebPlayer() = default;

// Builds the accessory once. Every method that touches the size fields or the check boxes calls
// this first, since their pointers are null until then.
void GVMainWebPlayer::BuildAnwAccessory()
{
    if (m_oAnwAccessoryView)
        return;
    const auto L = [](const char* s) { return platform::localized(s); };
    m_oAnwAccessoryView = std::make_unique<QWidget>();
    m_oAnwAccessoryView->setObjectName(QStringLiteral("oAnwAccessoryView"));
    // The layout belongs to the accessory view, so each control added as a row becomes a child of
    // that view. The raw member pointers are therefore valid just as long as m_oAnwAccessoryView
    // lives, and nothing else may delete them.
    auto* form = new QFormLayout(m_oAnwAccessoryView.get());
    m_oAnwStageWidthField = new GVSaveForWebField(&mMain, kAnwWidthTag);
    m_oAnwStageWidthField->setObjectName(QStringLiteral("oAnwStageWidthField"));
    m_oAnwStageHeightField = new GVSaveForWebField(&mMain, kAnwHeightTag);
    m_oAnwStageHeightField->setObjectName(QStringLiteral("oAnwStageHeightField"));
    form->addRow(L("Width:"), m_oAnwStageWidthField);
    form->addRow(L("Height:"), m_oAnwStageHeightField);
    m_oAnwStageProportional = new QCheckBox(L("Proportional"));
    m_oAnwAutoPlay = new QCheckBox(L("Auto Play"));
    m_oAnwCanStop = new QCheckBox(L("Can Stop"));
    m_oAnwShowControls = new QCheckBox(L("Show Controls"));
    m_oAnwCanMoveCamera = new QCheckBox(L("Can Move Camera"));
    for (QCheckBox* box : {m_oAnwStageProportional, m_oAnwAutoPlay, m_oAnwCanStop, m_oAnwShowControls, m_oAnwCanMoveCamera})
        form->addRow(box);
    // Only switching on recomputes, and with the check box as sender the width leads and the
    // height follows. Switching off leaves both numbers as they are.
    connect(m_oAnwStageProportional, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            ANWSetProportionalStage(m_oAnwStageProportional);
    });
    m_newsTrailerFeedbackWebPage = new QLineEdit;
    m_newsTrailerFeedbackWebPage->setObjectName(QStringLiteral("newsTrailerFeedbackWebPage"));
    form->addRow(L("Feedback page:"), m_newsTrailerFeedbackWebPage);
}

QWidget* GVMainWebPlayer::oAnwAccessoryView()
{
    BuildAnwAccessory();
    return m_oAnwAccessoryView.get();
}

QLineEdit* GVMainWebPlayer::oAnwStageWidthField()
{
    BuildAnwAccessory();
    return m_oAnwStageWidthField;
}

QLineEdit* GVMainWebPlayer::oAnwStageHeightField()
{
    BuildAnwAccessory();
    return m_oAnwStageHeightField;
}

QCheckBox* GVMainWebPlayer::oAnwStageProportional()
{
    BuildAnwAccessory();
    return m_oAnwStageProportional;
}

// Does not build the accessory, so the answer is empty until something else has made it.
QString GVMainWebPlayer::newsTrailerFeedbackWebPage() const
{
    return m_newsTrailerFeedbackWebPage ? m_newsTrailerFeedbackWebPage->text() : QString();
}

// The sender decides which side leads: the height field sets the width, while the width field or
// the check box sets the height. Any other sender changes nothing. With a document stage of 1920
// by 1080 and 640 typed as the width, the height becomes 1080 / 1920 * 640 = 360.
void GVMainWebPlayer::ANWSetProportionalStage(QObject* sender)
{
    BuildAnwAccessory();
    if (!m_oAnwStageProportional->isChecked() || !mMain.mDocObj())
        return;
    // The proportion comes from the document's own stage in whole units, not from the web size
    // stored with the document. A side that is not finite counts as 0 and ends the method below.
    const QSizeF stage = mMain.documentStageSize();
    const int w = std::isfinite(stage.width()) ? int(stage.width()) : 0;
    const int h = std::isfinite(stage.height()) ? int(stage.height()) : 0;
    // A stage without a side has no proportion to keep.
    if (w <= 0 || h <= 0)
        return;
    const bool fromHeight = sender == m_oAnwStageHeightField;
    if (!fromHeight && sender != m_oAnwStageWidthField && sender != m_oAnwStageProportional)
        return;
    // setText does not emit textEdited, the signal the fields listen to, so filling in the other
    // field does not call back here and the two cannot chase each other. An empty or invalid
    // leading field gives 0 for the other.
    if (fromHeight) {
        const double width = double(w) / double(h) * anwFieldValue(m_oAnwStageHeightField);
        m_oAnwStageWidthField->setText(QString::number(qint64(width)));
    } else {
        const double height = double(h) / double(w) * anwFieldValue(m_oAnwStageWidthField);
        m_oAnwStageHeightField->setText(QString::number(qint64(height)));
    }
}

// Fills the panel from the options stored in the document, runs it, stores the user's choices back
// and then writes the file. It does nothing in the player, without an open document or while one
// is loading.
void GVMainWebPlayer::SaveWebpluginFile()
{
    GVGLManager* doc = mMain.mDocObj();
    if (!doc || platform::isPlayer() || mMain.documentLoading() || !mMain.isDocumentOpen())
        return;
    BuildAnwAccessory();
    const QSizeF size = doc->mAnwStageSize();
    m_oAnwStageWidthField->setText(QString::number(std::isfinite(size.width()) ? qint64(size.width()) : 0));
    m_oAnwStageHeightField->setText(QString::number(std::isfinite(size.height()) ? qint64(size.height()) : 0));
    {
        // Without the blocker, switching the box on here would emit toggled and recompute the
        // height from the width, overwriting the stored height that was just filled in.
        const QSignalBlocker block(m_oAnwStageProportional);
        m_oAnwStageProportional->setChecked(doc->mAnwStageProportional());
    }
    m_oAnwAutoPlay->setChecked(doc->mAnwAutoPlay());
    m_oAnwCanStop->setChecked(doc->mAnwCanStop());
    m_oAnwShowControls->setChecked(doc->mAnwShowControls());
    m_oAnwCanMoveCamera->setChecked(doc->mAnwCanMoveCamera());

    platform::SavePanelRequest request;
    request.title = platform::localized("Save the animation for the web");
    request.requiredExtension = QStringLiteral("anw");
    request.fileName = mMain.isDocumentSaved() ? QFileInfo(mMain.DocumentFile()).completeBaseName() : platform::localized("Untitled");
    request.directory = mMain.recentDocuments().PanelStartFolder();
    request.accessory = m_oAnwAccessoryView.get();
    request.parent = mMain.oStageWindow();
    QString path = platform::UiServices::instance().runSavePanel(request);
    // Takes the accessory back from any parent the panel gave it. The unique_ptr owns it and the
    // next save uses it again, so it must not be deleted along with a parent.
    if (m_oAnwAccessoryView)
        m_oAnwAccessoryView->setParent(nullptr);
    // A cancelled panel ends here, before the options are stored, so the document keeps its
    // earlier ones.
    if (path.isEmpty())
        return;
    // Only the last suffix counts and case does not matter: "film.ANW" stays, while "film.mov"
    // becomes "film.mov.anw".
    if (QFileInfo(path).suffix().compare(QLatin1String("anw"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".anw");

    // The options must be in the document before the file is written, because WriteWebpluginFile
    // takes the preview's size from there and not from the fields.
    doc->setMAnwStageSize(QSizeF(anwFieldValue(m_oAnwStageWidthField), anwFieldValue(m_oAnwStageHeightField)));
    doc->setMAnwStageProportional(m_oAnwStageProportional->isChecked());
    doc->setMAnwAutoPlay(m_oAnwAutoPlay->isChecked());
    doc->setMAnwCanStop(m_oAnwCanStop->isChecked());
    doc->setMAnwShowControls(m_oAnwShowControls->isChecked());
    doc->setMAnwCanMoveCamera(m_oAnwCanMoveCamera->isChecked());
    // The result can be ignored: the writer has already shown its alert when it fails.
    WriteWebpluginFile(path);
}

// Collects the preview and the document in memory as the body, then measures or zips the media,
// and only then writes. The file holds the head (zipped info dictionary and body) followed by the
// media in list order. The info dictionary records where each block lies, so blocks must be
// written in the very order in which their offsets were given out.
bool GVMainWebPlayer::WriteWebpluginFile(const QString& path)
{
    GVGLManager* docObj = mMain.mDocObj();
    if (!docObj || !mMain.mGVUtilObj())
        return anwCannotSave(path);
    GVUtilities& util = *mMain.mGVUtilObj();
    platform::Dict info;
    info[QStringLiteral("fileVersion")] = GVGLManager::kFileVersion;
    QByteArray body;

    // 1. The preview, without selection marks.
    if (GVSprites* timeline = mMain.oSpritesObj())
        timeline->SelectSprite(nullptr, false);
    const QSizeF webSize = docObj->mAnwStageSize();
    GVGLView* view = mMain.renderingView();
    // The preview is optional: with no view, a side below 1 or a failed encoding, the file is
    // written without a "previewDict" entry.
    if (view && webSize.width() >= 1 && webSize.height() >= 1) {
        const QImage picture = view->GetPreviewWithSize(QSize(int(webSize.width()), int(webSize.height())));
        if (!picture.isNull()) {
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(kAnwPreviewQuality);
            // JPEG has no alpha channel, so the picture is brought to an opaque format first.
            if (writer.write(picture.convertToFormat(QImage::Format_RGB32))) {
                const QByteArray zipped = util.ZipData(jpeg, QStringLiteral("previewImage.tiff"));
                if (!zipped.isEmpty()) {
                    // The body's size before the append is the offset of the new block, so the
                    // entry must be made before the bytes are added.
                    info[QStringLiteral("previewDict")] = anwBlock(body.size(), zipped.size());
                    body += zipped;
                }
            }
        }
    }

    // 2. The document.
    const std::optional<platform::Dict> doc = docObj->GetCurrentFileMainDict();
    // Unlike the preview, the document is required, and without it no file is made.
    if (!doc)
        return anwCannotSave(path);
    const QByteArray docZip = util.ZipData(platform::plist::toXml(*doc), QStringLiteral("animation.anm"));
    if (docZip.isEmpty())
        return anwCannotSave(path);
    info[QStringLiteral("anmDocDict")] = anwBlock(body.size(), docZip.size());
    body += docZip;

    // 3. The media: movies byte for byte (streamed from their files when
    // written), everything else zipped.
    struct AnwMedia {
        QString path;
        QByteArray zipped; // empty for a movie stored as it is
        // The bytes this block takes in the file. For a movie it is the size measured now, which
        // the copy below must match exactly.
        qint64 length = 0;
    };
    std::vector<AnwMedia> media;
    platform::Dict usedMedia;
    // The sum of the media blocks accepted so far. Media are not added to the body, so this places
    // the next one behind it.
    qint64 mediaLength = 0;
    ANUtilities* kinds = mMain.mANUtilObj();
    for (const QString& file : docObj->GetMediaFilesList(false)) {
        AnwMedia m;
        m.path = file;
        const QFileInfo fi(file);
        // Only a movie that is not a Quartz file and exists as a regular file is stored as it is,
        // which lets it be opened in place by offset and length. Without the utilities object
        // everything is zipped.
        const bool rawMovie = kinds && kinds->isFileMovie(file) && !kinds->isFileQuartz(file) && fi.isFile();
        if (rawMovie) {
            m.length = fi.size();
        } else {
            m.zipped = util.ZipFile(file);
            m.length = m.zipped.size();
        }
        if (m.length <= 0)
            continue; // unreadable: left out
        // With a body of 7000 bytes and a first file of 3000, the first offset is 7000 and the
        // second is 10000. Files left out above take no space and get no entry.
        usedMedia[fi.fileName()] = anwBlock(body.size() + mediaLength, m.length);
        mediaLength += m.length;
        media.push_back(std::move(m));
    }
    if (!usedMedia.empty())
        info[QStringLiteral("usedMediaDict")] = usedMedia;

    // Zipped last, when every offset is known. As the offsets count from the start of the body,
    // the size of the zipped info itself does not shift them.
    const QByteArray infoZip = util.ZipData(platform::plist::toXml(info), QStringLiteral("infoDict.plist"));
    if (infoZip.isEmpty())
        return anwCannotSave(path);

    // 4. The file, whole or not at all.
    int error = 0;
    const std::unique_ptr<platform::WholeFile> out = platform::WholeFile::create(path, &error);
    if (!out)
        return anwCannotSave(path);
    const auto write = [&out, &error](const QByteArray& bytes) { return out->write(bytes.constData(), bytes.size(), &error); };
    const QByteArray head = platform::webplayer::assemble(infoZip, body);
    bool ok = write(head);
    for (const AnwMedia& m : media) {
        if (!ok)
            break;
        if (!m.zipped.isEmpty()) {
            ok = write(m.zipped);
            continue;
        }
        // Movies are read only now, a piece at a time, so a large one is never held in memory
        // whole.
        const std::unique_ptr<QFile> movie = platform::openRegularFile(m.path);
        qint64 copied = 0;
        ok = movie != nullptr;
        while (ok && copied < m.length) {
            // At most 1 MiB at a time, and never past the measured length. A movie of 2500000
            // bytes is read as 1048576, 1048576 and 402848.
            const QByteArray chunk = movie->read(std::min<qint64>(1 << 20, m.length - copied));
            // An empty chunk before the length is reached means the file ended early or could not
            // be read. It has to fail here, or the loop would never end.
            if (chunk.isEmpty() || !write(chunk))
                ok = false;
            copied += chunk.size();
        }
        // A movie that changed size since it was measured would shift
        // every block after it.
        ok = ok && copied == m.length && movie->atEnd();
    }
    const qint64 total = qint64(head.size()) + mediaLength;
    // Commits only when every block was written in full. On a failure the output is dropped
    // uncommitted when the method returns.
    ok = ok && out->commit(&error);
    qInfo("written %d, totLen %lld", int(ok), total);
    // The last block (the last media file's, else the document's) must end
    // where the file ends: a host finds every block from its offset.
    const qint64 bodyStart = 8 + qint64(infoZip.size());
    // With a zipped info of 500 bytes, a body of 7000 and media of 3000 and 1000, the body starts
    // at 508 and the last block at 508 + 7000 + 4000 - 1000 = 10508. It ends at 11508, which must
    // equal the total.
    const qint64 lastOffset = media.empty() ? bodyStart + qint64(body.size()) - docZip.size()
                                            : bodyStart + qint64(body.size()) + mediaLength - media.back().length;
    const qint64 lastLength = media.empty() ? qint64(docZip.size()) : media.back().length;
    // This check is only logged and does not change the result.
    qInfo("movieOff %lld + movieLen %lld = %lld, totLen %lld, check is %s", lastOffset, lastLength,
          lastOffset + lastLength, total, lastOffset + lastLength == total ? "OK!!!" : "NO");
    if (!ok)
        return anwCannotSave(path);
    return true;
}

// An answer of 0 means the file was read but no movie in it opened, or it holds none; -1 means the
// file itself could not be read as a web-player file.
int GVMainWebPlayer::TestMovie(const QString& path) const
{
    qInfo("-------------------------");
    QString error;
    const std::optional<platform::webplayer::Info> info = platform::webplayer::readInfoFile(path, &error);
    if (!info) {
        qInfo("TestMovie: %s: %s", qPrintable(path), qPrintable(error));
        return -1;
    }
    int opened = 0;
    for (const auto& [name, block] : info->media) {
        if (!mMain.mANUtilObj() || !mMain.mANUtilObj()->isFileMovie(name))
            continue;
        // Turns the block's offset within the body into a position in the whole file, which is
        // what openRange needs.
        const qint64 position = info->filePosition(block);
        qInfo("TestMovie offset %lld, length %lld", position, block.length);
        platform::MediaError e;
        if (platform::MovieReader::openRange(path, position, block.length, &e, platform::MovieReader::VideoAndAudio, name)) {
            qInfo("TestMovie initWithAttributes is OK!!!");
            ++opened;
        } else {
            qInfo("TestMovie initWithAttributes is NO: %s", qPrintable(e.message));
        }
    }
    return opened;
}

void GVMainWebPlayer::PlayStopMovieFromPlugin()
{
    if (GVGLManager* doc = mMain.mDocObj(); doc && doc->mAnimationObj())
        doc->mAnimationObj()->PlayStopMovie();
}

// ---- the host's entry points ---------------------------------------------------------

bool GVMainWebPlayer::webPluginDownloadRunning() const
{
    return mDownloadManager && mDownloadManager->mIsDownloading();
}

// Starts the download and returns true even when it could not be started, as that failure also
// reaches the host through the callback. Both outcomes go through DownloadCallBackEnd.
bool GVMainWebPlayer::WebPluginOpenZippedURL(const QString& url, std::function<void(const platform::Dict&)> callBack)
{
    // One open is tracked at a time: a new call replaces the callback, the file and the download
    // of the one before, and the replaced callback is not called.
    mPluginCallBackOpenAnimation = std::move(callBack);
    // A file of this process's own private folder, never a shared name.
    if (!mPluginDownloadFile.isEmpty())
        QFile::remove(mPluginDownloadFile);
    mPluginDownloadFile.clear();
    {
        QTemporaryFile name(platform::paths::temporaryFolder() + QStringLiteral("/animation-XXXXXX.zip"));
        // If no temporary can be made the path stays empty, no download is created, and the
        // failure answer below is sent.
        if (name.open())
            mPluginDownloadFile = name.fileName(); // removed as it goes: the download writes it anew
    }
    GVDownload::Callbacks callbacks;
    // The download may report its end after this object is gone, so the callback holds a guarded
    // pointer that becomes null by then.
    QPointer<GVMainWebPlayer> self(this);
    callbacks.end = [self](const platform::Dict& end) {
        if (self)
            self->DownloadCallBackEnd(end);
    };
    mDownloadManager = mPluginDownloadFile.isEmpty()
                           ? nullptr
                           : GVDownload::Create(url, mPluginDownloadFile, 0, 0, QString(), std::move(callbacks), 0);
    if (!mDownloadManager) {
        // Nothing to wait for: the host hears of it as of a failed download.
        platform::Dict failed;
        failed[QStringLiteral("err")] = GVDownload::kErrBadAnswer;
        // Deferred to the event loop, so the host never gets its answer while still inside its own
        // call.
        QTimer::singleShot(0, this, [self, failed] {
            if (self)
                self->DownloadCallBackEnd(failed);
        });
    }
    return true;
}

void GVMainWebPlayer::DownloadCallBackEnd(const platform::Dict& end)
{
    // This can run inside the download's own end callback, where deleting it at once would destroy
    // an object whose code is still running. deleteLater waits for the event loop.
    if (mDownloadManager)
        mDownloadManager.release()->deleteLater();
    const QString file = mPluginDownloadFile;
    mPluginDownloadFile.clear();
    bool opened = false;
    const platform::Value err = platform::dictGet(end, QStringLiteral("err"));
    GVUtilities* util = mMain.mGVUtilObj();
    // An "err" that is missing or not a number counts as a failure, just like a nonzero one.
    if (err.isNumber() && err.intValue() == 0 && !file.isEmpty() && util) {
        // The archive is outside input: one member, into memory, capped.
        const QByteArray archive =
            platform::readRegularFile(file, 2 * kWebPluginMaxDocumentBytes).value_or(QByteArray());
        // The archive may have up to 128 MiB and the unpacked member up to 64 MiB. The second
        // limit matters on its own, since a small archive can unpack to a very large member.
        const QByteArray anm = util->UnzipData(archive, QStringLiteral("animation.anm"), kWebPluginMaxDocumentBytes);
        const std::optional<platform::Value> dict = anm.isEmpty() ? std::nullopt : platform::plist::parse(anm);
        if (dict && dict->isDict())
            opened = WebPluginOpenAnmDict(dict->toDict(), platform::dictGet(end, QStringLiteral("sourcePath")).toString());
    }
    // Removed whether or not the document opened, since its content has already been read into
    // memory.
    if (!file.isEmpty())
        QFile::remove(file);
    // Taken out of the member first, so it is called once at most and a new open can store its own
    // callback meanwhile. The member is set to null because a moved-from std::function has no
    // specified content.
    std::function<void(const platform::Dict&)> callBack = std::move(mPluginCallBackOpenAnimation);
    mPluginCallBackOpenAnimation = nullptr;
    if (!callBack)
        return;
    platform::Dict answer;
    answer[QStringLiteral("err")] = opened ? 0 : -2;
    // The lambda owns copies of the callback and the answer. With this object as context, the
    // timer is dropped if the object is destroyed before it fires.
    QTimer::singleShot(10, this, [callBack, answer] { callBack(answer); });
}

// Used both for a dictionary the host read itself and for one unpacked from a download. It refuses
// while another document is loading, and the address given becomes the document's path in the
// controller's state.
bool GVMainWebPlayer::WebPluginOpenAnmDict(const platform::Dict& dict, const QString& url)
{
    GVGLManager* doc = mMain.mDocObj();
    if (!doc || mMain.documentLoading())
        return false;
    // The open document stays unless this one opens.
    if (!doc->OpenFile(url, dict))
        return false;
    mMain.SetDocumentState(url, true, true, false);
    return true;
}
