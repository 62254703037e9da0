// Recent documents, the Open Recent menu and where panels start.
#include "Classes/Shell/GVMainRecentDocuments.h"

#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/FileOperations.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Shell/GVMain.h"
#include "Platform/Localization.h"
#include "Platform/Paths.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/UI/UiServices.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>

namespace {
const QString kRecentDocumentsKey = ANKeys::recentDocuments;
const QString kLastPanelFolderKey = ANKeys::lastPanelFolder;
using platform::localized;
} // namespace

GVMainRecentDocuments::GVMainRecentDocuments(GVMain& main)
    : mMain(main)
{
}

void GVMainRecentDocuments::StoreRecentDocuments(const QStringList& recent)
{
    platform::Array list;
    for (const QString& p : recent)
        list.push_back(p);
    mMain.oPrefObj()->mPrefDict()[kRecentDocumentsKey] = std::move(list);
}

void GVMainRecentDocuments::NoteRecentDocument(const QString& path)
{
    if (!mMain.oPrefObj() || path.isEmpty() || platform::isPlayer())
        return;
    QStringList recent = RecentDocuments();
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > kMaxRecentDocuments)
        recent.removeLast();
    StoreRecentDocuments(recent);
    UpdateRecentDocumentsMenu();
}

QStringList GVMainRecentDocuments::RecentDocuments() const
{
    QStringList recent;
    if (!mMain.oPrefObj())
        return recent;
    for (const platform::Value& v : platform::dictGet(mMain.oPrefObj()->mPrefDict(), kRecentDocumentsKey).toArray()) {
        if (v.isString() && !v.toString().isEmpty() && !recent.contains(v.toString()))
            recent << v.toString();
    }
    return recent;
}

void GVMainRecentDocuments::UpdateRecentDocumentsMenu()
{
    QMenu* menu = mOpenRecentMenu;
    if (!menu)
        return;
    for (QAction* old : menu->actions()) {
        menu->removeAction(old);
        old->deleteLater();
    }
    const QString home = platform::paths::homeFolder();
    for (const QString& path : RecentDocuments()) {
        // The name first, then where it is (documents of the same name are
        // common: each lives in a folder named after it).
        QString where = QFileInfo(path).absolutePath();
        if (!home.isEmpty() && (where == home || where.startsWith(home + QLatin1Char('/'))))
            where = QLatin1Char('~') + where.mid(home.size());
        QAction* item = mMain.addMenuItem(menu, QStringLiteral("%1 \u2014 %2").arg(QFileInfo(path).fileName(), where),
                                    GVMain::kTagRecentDocument, QString(), [this, path] { OpenRecentDocument(path); });
        item->setData(path);
        item->setToolTip(path);
    }
    if (!menu->isEmpty())
        menu->addSeparator();
    mMain.addMenuItem(menu, localized("Clear Menu"), GVMain::kTagClearRecent, QString(), [this] { ClearRecentDocuments(); });
    mMain.validateMenu(menu);
}

bool GVMainRecentDocuments::OpenRecentDocument(const QString& path)
{
    if (path.isEmpty() || mMain.documentLoading())
        return false;
    if (!QFileInfo::exists(path)) {
        // Said before anything closes: the open document stays.
        platform::runAlert(localized("The document cannot be found:"),
                           localized("\"%1\" was moved, renamed or deleted. It is taken off the list of recent documents.")
                               .arg(path),
                           {localized("OK")});
        if (mMain.oPrefObj()) {
            QStringList recent = RecentDocuments();
            recent.removeAll(path);
            StoreRecentDocuments(recent);
        }
        UpdateRecentDocumentsMenu();
        return false;
    }
    NotePanelFolder(QFileInfo(path).absolutePath());
    return mMain.application(nullptr, path);
}

void GVMainRecentDocuments::ClearRecentDocuments()
{
    GVPreferences* prefs = mMain.oPrefObj();
    if (!prefs)
        return;
    prefs->mPrefDict()[kRecentDocumentsKey] = platform::Array();
    prefs->SavePreferences();
    UpdateRecentDocumentsMenu();
}

// ---------------------------------------------------------------------------
// Where panels start

QString GVMainRecentDocuments::PanelStartFolder() const
{
    if (mMain.isDocumentOpen() && !mMain.isTempFile() && !mMain.DocumentFile().isEmpty()) {
        const QString folder = mMain.DocumentFolder();
        if (QFileInfo(folder).isDir())
            return folder;
    }
    if (GVPreferences* prefs = mMain.oPrefObj()) {
        const platform::Value& last = platform::dictGet(prefs->mPrefDict(), kLastPanelFolderKey);
        if (last.isString() && !last.toString().isEmpty() && QFileInfo(last.toString()).isDir())
            return last.toString();
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return platform::paths::homeFolder();
}

void GVMainRecentDocuments::NotePanelFolder(const QString& folder)
{
    GVPreferences* prefs = mMain.oPrefObj();
    if (!prefs || folder.isEmpty() || platform::isPlayer())
        return;
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // The work folder is emptied at quit: no panel is sent back there.
    if (fileops::isSameOrInside(clean, platform::paths::workFolder()))
        return;
    prefs->mPrefDict()[kLastPanelFolderKey] = clean;
}
