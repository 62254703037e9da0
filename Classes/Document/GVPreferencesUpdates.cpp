// The update check: the maker's update list, read asynchronously and
// trusted no further than a property list of a few keys, and the
// installer's download into a file of its own on the Desktop. Nothing
// downloaded is ever opened or run.
#include "Classes/Document/GVPreferences.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/GVDownload.h"
#include "Classes/Document/GVUtilities.h"
#include "Platform/Localization.h"
#include "Platform/Paths.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/PropertyList.h"

#include <QDebug>
#include <QDir>
#include <QRandomGenerator>
#include <QUrl>

namespace {
const QString kUpdatesFrequencyKey = QStringLiteral("updatesFrequency");
const QString kUpdatesLastCheckKey = QStringLiteral("updatesLastCheckDate");
constexpr int kUpdatesRunningVersion = 190000;
// An update list is a few keys: anything larger is no update list.
constexpr qint64 kUpdateListMaxBytes = 1024 * 1024;
const QString kUpdateInstallerFallbackName = QStringLiteral("AnimoraUpdate");

// The list holds the machine's question; only https carries it, except to
// this machine itself.
bool updateAddressAllowed(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    const QString host = url.host();
    return url.scheme() == QLatin1String("http")
           && (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1"));
}
} // namespace

int GVPreferences::UpdateIntervalDays(int tag)
{
    switch (tag) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 7;
    case 3: return 30;
    case 4: return 60;
    case 5: return 90;
    case 6: return 180;
    default: return 1;
    }
}

bool GVPreferences::VerifyIsTimeToCheckForUpdates()
{
    if (platform::isPlayer() || mUpdateListAddress.isEmpty())
        return false;
    const platform::Value tag = platform::dictGet(m_mPrefDict, kUpdatesFrequencyKey);
    if (!tag.isNumber() || tag.intValue() == 0)
        return false;
    const int days = UpdateIntervalDays(tag.intValue());
    const platform::Value last = platform::dictGet(m_mPrefDict, kUpdatesLastCheckKey);
    const QDateTime lastDate = last.isDate() ? last.toDate() : QDateTime();
    const double elapsedDays = lastDate.isValid() ? double(lastDate.secsTo(now())) / 60.0 / 60.0 / 24.0 : 1e9;
    if (!(elapsedDays > days))
        return false;
    CheckForUpdates(false);
    return true;
}

QString GVPreferences::UpdateQuery() const
{
    // Neither the machine's address nor the user's name leaves it: their
    // places in the query carry the placeholders the list's server knows.
    return QStringLiteral("%1?VE=%2?MA=macAddressUnknown?UN=userUnknown?%3")
        .arg(mUpdateListAddress)
        .arg(kUpdatesRunningVersion)
        .arg(QRandomGenerator::global()->bounded(1u << 30));
}

bool GVPreferences::updateCheckRunning() const
{
    // Until its answer has been handled.
    return mListDownload != nullptr;
}

void GVPreferences::CheckForUpdates(bool requested)
{
    if (platform::isPlayer() || updateCheckRunning())
        return;
    const QUrl url(mUpdateListAddress);
    if (mUpdateListAddress.isEmpty() || !updateAddressAllowed(url)) {
        if (requested)
            alert(platform::localized("No updates found"),
                  platform::localized("Cannot find the update info. Verify you are connected to internet."));
        return;
    }
    GVDownload::Callbacks callbacks;
    callbacks.end = [this, requested](const platform::Dict& end) { UpdateListArrived(end, requested); };
    mListDownload = GVDownload::Create(UpdateQuery(), QString(), 0, 0, QString(), std::move(callbacks), kUpdateListMaxBytes);
    if (!mListDownload && requested)
        alert(platform::localized("No updates found"),
              platform::localized("Cannot find the update info. Verify you are connected to internet."));
}

void GVPreferences::UpdateListArrived(const platform::Dict& end, bool requested)
{
    // The downloader is done with; it goes once this callback returns.
    if (mListDownload)
        mListDownload.release()->deleteLater();
    m_mPrefDict[kUpdatesLastCheckKey] = now();
    const auto noUpdates = [this, requested](const char* message) {
        if (requested)
            alert(platform::localized("No updates found"), platform::localized(message));
    };
    const platform::Value err = platform::dictGet(end, QStringLiteral("err"));
    std::optional<platform::Value> list;
    if (err.isNumber() && err.intValue() == 0)
        list = platform::plist::parse(platform::dictGet(end, QStringLiteral("receivedData")).toData());
    if (!list || !list->isDict()) {
        noUpdates("Cannot find the update info. Verify you are connected to internet.");
        return;
    }
    const platform::Dict dict = list->toDict();
    const platform::Value latest = platform::dictGet(dict, QStringLiteral("latestVersion"));
    if (!latest.isNumber() && !latest.isString()) {
        noUpdates("Cannot find the update info about the latest version.");
        return;
    }
    if (latest.intValue() <= kUpdatesRunningVersion) {
        if (requested)
            alert(platform::localized("No updates found"),
                  platform::localized("Your version (v.%1) is the latest version.").arg(QStringLiteral(ANIMORA_VERSION_STRING)));
        return;
    }
    m_mLatestVersionStringToDownload = platform::dictGet(dict, QStringLiteral("latestVersionString")).toString();
    ANDocumentHost* host = m_mMainObj ? m_mMainObj : ANDocumentHost::shared();
    const QString message = platform::localized("A new version of Animora is available (v.%1). Do you want to update to this version?")
                                .arg(m_mLatestVersionStringToDownload);
    const int answer = host ? host->AskUser(platform::localized("New update."), message,
                                            {platform::localized("OK"), platform::localized("Cancel")})
                            : 1;
    const QString address = platform::dictGet(dict, QStringLiteral("latestVersionURLPath")).toString();
    if (answer != 0 || address.isEmpty())
        return;
    const QUrl url(address);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && !updateAddressAllowed(url)))
        return;
    const QString folder = mDownloadFolder.isEmpty() ? platform::paths::desktopFolder() : mDownloadFolder;
    QString destination = QDir(folder).filePath(InstallerFileName(address));
    // A file already there is never replaced.
    if (!utilities().FindUniqueNameInFolder(&destination))
        return;
    GVDownload::Callbacks callbacks;
    callbacks.start = [this](const platform::Dict& d) { OpenDownloadProgressWindow(d); };
    callbacks.progress = [this](const platform::Dict& d) { UpdateDownloadProgressWindow(d); };
    callbacks.end = [this](const platform::Dict& d) { CloseProgressWindow(d); };
    mDownload = GVDownload::Create(address, destination, 0, 0, QString(), std::move(callbacks), 0);
}

QString GVPreferences::DownloadProgressText(qint64 receivedBytes, qint64 totalBytes) const
{
    return platform::localized("Download version %1: %2 of %3 KB")
        .arg(m_mLatestVersionStringToDownload)
        .arg(receivedBytes / 1024)
        .arg(totalBytes / 1024);
}

void GVPreferences::OpenDownloadProgressWindow(const platform::Dict& start)
{
    const platform::Value total = platform::dictGet(start, QStringLiteral("totalBytes"));
    if (!total.isNumber() || !mDownloadWindow.open)
        return;
    mDownloadWindow.open(DownloadProgressText(0, total.longLongValue()), total.longLongValue());
}

void GVPreferences::UpdateDownloadProgressWindow(const platform::Dict& progress)
{
    const qint64 received = platform::dictGet(progress, QStringLiteral("receivedBytes")).longLongValue();
    const qint64 total = platform::dictGet(progress, QStringLiteral("totalBytes")).longLongValue();
    if (mDownloadWindow.update)
        mDownloadWindow.update(DownloadProgressText(received, total), received);
}

void GVPreferences::CloseProgressWindow(const platform::Dict& end)
{
    if (mDownloadWindow.close)
        mDownloadWindow.close();
    // The downloader is done with; it goes once this callback returns.
    if (mDownload)
        mDownload.release()->deleteLater();
    // A cancel ends without "err"; a failed transfer left no file (the
    // download writes through a save file), which the user is told.
    const platform::Value err = platform::dictGet(end, QStringLiteral("err"));
    if (err.isNumber() && err.intValue() != 0)
        alert(platform::localized("New update."),
              platform::localized("Cannot download the new version. Verify you are connected to internet."));
}

QString GVPreferences::InstallerFileName(const QString& address)
{
    // The last component as sent, then decoded: "..%2Fx" is "../x", not "x".
    const QString path = QUrl(address).path(QUrl::FullyEncoded);
    const QString name = QUrl::fromPercentEncoding(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toUtf8());
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.startsWith(QLatin1Char('.'))
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0))
        || name.toUtf8().size() > 200)
        return kUpdateInstallerFallbackName;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return kUpdateInstallerFallbackName;
    return name;
}

void GVPreferences::CancelDownload()
{
    if (mDownload)
        mDownload->InterruptDownload();
    mDownload.reset();
    m_mLatestVersionStringToDownload.clear();
    // The downloader goes with its pending end callback: the window closes
    // here.
    if (mDownloadWindow.close)
        mDownloadWindow.close();
}
