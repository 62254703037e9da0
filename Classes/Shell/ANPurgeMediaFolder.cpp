/*
 * Finds the files in a document's media folder that the document does not use, lets the user tick
 * them in a modal dialog and moves the ticked ones to the trash. The object is also the table
 * model of that dialog, so m_mCurrFileList serves both as what the table shows and as the work
 * list. PurgeMediaFolder gathers the rows through the hooks, OpenPurgeWindow runs the dialog,
 * ApplyDelete decides how it ends, and MoveCheckedFilesToTrash acts on the ticks before the rows
 * are cleared.
 */
#include "Classes/Shell/ANPurgeMediaFolder.h"

#include "Classes/Document/FileOperations.h"

#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Tags.h"
#include "Platform/UI/UiServices.h"
#include "Platform/UndoManager.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>
#include <QtDebug>

using platform::Dict;
using platform::localized;
using platform::Value;

namespace {

// These two strings are both the keys of a row's Dict and the column identifiers, so objectValue
// can look a cell up by its column's name.
const QString kOn = QStringLiteral("on");
const QString kFilePath = QStringLiteral("filePath");
const QString kPurgePackageDataFile = QStringLiteral("AnimationData.xml");

QString itemWord(int count)
{
    // Counts below 2 take the singular: 1 gives "item", 2 gives "items".
    return count < 2 ? localized("item") : localized("items");
}

QString purgeTitle()
{
    return localized("Purge Media Folder");
}

bool samePath(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    // The canonical form resolves symbolic links, so two routes to one file compare equal. It is
    // empty for a file that does not exist; then the cleaned absolute paths are compared, where
    // "/a/b/../c" equals "/a/c" but links are not followed.
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

} // namespace

ANPurgeMediaFolder::ANPurgeMediaFolder(QWidget* parentWindow)
{
    BuildWindow(parentWindow);
}

ANPurgeMediaFolder::~ANPurgeMediaFolder()
{
    // The dialog may already have gone with its parent window; the guarded pointer is then null
    // and the delete does nothing. Otherwise it has to go here, as its table uses this object as
    // model.
    delete m_oPurgeMediaFolderWindow.data();
}

void ANPurgeMediaFolder::BuildWindow(QWidget* parentWindow)
{
    auto* window = new QDialog(parentWindow);
    window->setObjectName(QStringLiteral("PurgeMediaFolder"));
    window->setWindowTitle(purgeTitle());
    m_oPurgeMediaFolderWindow = window;

    m_oPurgeMediaFolderMsgField = new QLabel(window);
    m_oPurgeMediaFolderMsgField->setObjectName(QStringLiteral("oPurgeMediaFolderMsgField"));
    m_oPurgeMediaFolderMsgField->setWordWrap(true);

    m_oPurgeMediaFolderList = new QTableView(window);
    m_oPurgeMediaFolderList->setObjectName(QStringLiteral("oPurgeMediaFolderList"));
    // The view does not take ownership of its model. This has to come before the header settings
    // below, because the header has no sections to address until a model gives it columns.
    m_oPurgeMediaFolderList->setModel(this);
    m_oPurgeMediaFolderList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_oPurgeMediaFolderList->setSelectionMode(QAbstractItemView::SingleSelection);
    // This stops text editors from opening; the tick boxes still work, as they depend on the item
    // flags and setData.
    m_oPurgeMediaFolderList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_oPurgeMediaFolderList->verticalHeader()->hide();
    m_oPurgeMediaFolderList->horizontalHeader()->setSectionResizeMode(kColumnOn, QHeaderView::Fixed);
    m_oPurgeMediaFolderList->horizontalHeader()->resizeSection(kColumnOn, 28);
    m_oPurgeMediaFolderList->horizontalHeader()->setStretchLastSection(true);
    m_oPurgeMediaFolderList->setAlternatingRowColors(true);
    m_oPurgeMediaFolderList->setShowGrid(false);
    m_oPurgeMediaFolderList->setTextElideMode(Qt::ElideMiddle);

    m_oCancelButton = new QPushButton(localized("Cancel"), window);
    m_oCancelButton->setObjectName(QStringLiteral("cancelButton"));
    platform::setTag(m_oCancelButton, kCancelTag);
    // In a dialog an auto-default button becomes the default one when it gets the focus; with this
    // off, Cancel does not take Return over from the delete button that way.
    m_oCancelButton->setAutoDefault(false);
    m_oDeleteButton = new QPushButton(localized("Move to Trash"), window);
    m_oDeleteButton->setObjectName(QStringLiteral("deleteButton"));
    platform::setTag(m_oDeleteButton, kDeleteTag);
    m_oDeleteButton->setDefault(true);
    // Neither button closes the dialog directly: both go through ApplyDelete, which tells them
    // apart by tag and may keep the dialog open.
    connect(m_oCancelButton, &QPushButton::clicked, this, [this] { ApplyDelete(m_oCancelButton); });
    connect(m_oDeleteButton, &QPushButton::clicked, this, [this] { ApplyDelete(m_oDeleteButton); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_oCancelButton);
    buttons->addWidget(m_oDeleteButton);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(m_oPurgeMediaFolderMsgField);
    layout->addWidget(m_oPurgeMediaFolderList, 1);
    layout->addLayout(buttons);
    window->resize(520, 340);
}

// ---------------------------------------------------------------------------
// Listing

std::vector<Dict> ANPurgeMediaFolder::UnusedMediaFiles(const QString& mediaFolder, const QString& documentPath,
                                                       bool isPackage,
                                                       const std::function<bool(const QString&)>& isMediaFileInUse)
{
    std::vector<Dict> rows;
    const QDir dir(mediaFolder);
    if (mediaFolder.isEmpty() || !dir.exists())
        return rows;
    // The folder itself is listed, not its subfolders. Hidden files are included, which is why
    // ".DS_Store" has to be skipped by name below.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // The open document's own file is never offered, whatever its form.
        if (samePath(entry.absoluteFilePath(), documentPath))
            continue;
        // For a package the data file is document content, whatever the case of its name; in other
        // documents a file of that name is handled like the rest.
        if (isPackage && name.compare(kPurgePackageDataFile, Qt::CaseInsensitive) == 0)
            continue;
        if (name.compare(QLatin1String(".DS_Store"), Qt::CaseInsensitive) == 0)
            continue;
        // The test gets the bare file name, not the path. Without a test each file that reaches
        // this point is listed as unused.
        if (isMediaFileInUse && isMediaFileInUse(name))
            continue;
        // Rows start ticked, so confirming without touching the list takes all of them.
        rows.push_back(Dict{{kOn, true}, {kFilePath, entry.absoluteFilePath()}});
    }
    return rows;
}

void ANPurgeMediaFolder::PurgeMediaFolder(QObject*)
{
    if (platform::isPlayer())
        return;
    // A hook that is not set counts as an empty answer, and without both a folder and a document
    // path nothing is opened.
    const QString folder = mHooks.mediaFolder ? mHooks.mediaFolder() : QString();
    const QString document = mHooks.documentPath ? mHooks.documentPath() : QString();
    if (folder.isEmpty() || document.isEmpty())
        return;
    const bool package = mHooks.isPackage && mHooks.isPackage();
    // The hook is called once for the folder and returns the test that is then run for each file.
    const std::function<bool(const QString&)> inUse =
        mHooks.mediaInUseTest ? mHooks.mediaInUseTest(folder) : std::function<bool(const QString&)>();
    std::vector<Dict> rows = UnusedMediaFiles(folder, document, package, inUse);
    if (rows.empty()) {
        platform::runAlert(localized("Purge Media Folder:"), localized("The Media folder is already purged."),
                           {localized("OK")}, platform::AlertRequest::Informational);
        return;
    }
    OpenPurgeWindow(rows, package);
}

// ---------------------------------------------------------------------------
// The window

void ANPurgeMediaFolder::SetRows(std::vector<Dict> rows)
{
    // The whole list is exchanged, so attached views have to be told before and after; indexes
    // they held into the old rows are no longer valid.
    beginResetModel();
    m_mCurrFileList = std::move(rows);
    endResetModel();
}

int ANPurgeMediaFolder::CheckedCount() const
{
    int count = 0;
    for (const Dict& row : m_mCurrFileList)
        if (platform::dictGet(row, kOn).boolValue())
            ++count;
    return count;
}

int ANPurgeMediaFolder::OpenPurgeWindow(const std::vector<Dict>& rows, bool isANMP)
{
    // The results of the previous run are cleared first, so even the early return leaves none
    // behind.
    mTrashed.clear();
    mFailed.clear();
    if (!m_oPurgeMediaFolderWindow)
        return 0;
    // Set before the rows, because objectValue uses it to choose between file name and full path
    // when the table reads the cells.
    m_mIsANMPDoc = isANMP;
    SetRows(rows);
    const int count = static_cast<int>(m_mCurrFileList.size());
    m_oPurgeMediaFolderMsgField->setText(
        localized("%1 %2 in the Media folder are not used by the animation.\nDo you want to delete them?")
            .arg(count)
            .arg(itemWord(count)));

    const int result = platform::UiServices::instance().runModal(m_oPurgeMediaFolderWindow);
    // The pointer is tested again because the dialog may have been destroyed while it ran.
    if (m_oPurgeMediaFolderWindow)
        m_oPurgeMediaFolderWindow->hide();

    // ApplyDelete ends the dialog with 0 for Cancel and with the button's tag for a confirmed
    // delete, so kDeleteTag must not be 0. The move needs the ticks and has to come before the
    // rows are cleared.
    if (result != 0)
        MoveCheckedFilesToTrash();
    SetRows({});
    return result;
}

void ANPurgeMediaFolder::MoveCheckedFilesToTrash()
{
    // Files go to the trash rather than away for good, so a wrong tick can
    // still be recovered from the desktop's trash.
    for (const Dict& row : m_mCurrFileList) {
        if (!platform::dictGet(row, kOn).boolValue())
            continue;
        const QString path = platform::dictGet(row, kFilePath).stringValue();
        if (path.isEmpty())
            continue;
        // A failure does not stop the loop: the file is logged and collected, and a single alert
        // at the end names all that stayed.
        if (fileops::moveToTrash(path)) {
            mTrashed << path;
        } else {
            qWarning() << "ANPurgeMediaFolder: cannot move" << path << "to the trash";
            mFailed << path;
        }
    }
    // Undo steps may refer to the files that went; once anything went, the
    // history cannot be trusted any more.
    if (!mTrashed.isEmpty() && mUndoManager)
        mUndoManager->removeAllActions();
    if (!mFailed.isEmpty()) {
        QStringList names;
        for (const QString& p : mFailed)
            names << QDir::toNativeSeparators(p);
        const int n = static_cast<int>(mFailed.size());
        // The names are filled in last, since a file name containing "%2" would otherwise be taken
        // for a placeholder by a later arg call.
        platform::runAlert(purgeTitle(),
                           localized("%1 %2 could not be moved to the trash:\n%3")
                               .arg(n)
                               .arg(itemWord(n))
                               .arg(names.join(QLatin1Char('\n'))),
                           {localized("OK")});
    }
}

void ANPurgeMediaFolder::ApplyDelete(QObject* sender)
{
    const int tag = platform::tag(sender);
    // Any tag other than kCancelTag is handled as the delete button and becomes the dialog's
    // result.
    if (tag == kCancelTag) {
        if (m_oPurgeMediaFolderWindow)
            m_oPurgeMediaFolderWindow->done(0);
        return;
    }
    const int checked = CheckedCount();
    // With nothing ticked the dialog stays open, so the user can tick a file or cancel.
    if (checked == 0) {
        platform::runAlert(purgeTitle(), localized("Select at least one file to delete or cancel the whole task."),
                           {localized("OK")});
        return;
    }
    const int answer = platform::runAlert(
        purgeTitle(),
        localized("Animora is going to move %1 %2 to the trash. This action cannot be undone, and the undo list "
                  "will be deleted too. Do you want to continue?")
            .arg(checked)
            .arg(itemWord(checked)),
        {localized("OK"), localized("Cancel")});
    // Any other answer returns to the open dialog with its ticks unchanged.
    if (answer == platform::UiServices::AlertFirstButtonReturn && m_oPurgeMediaFolderWindow)
        m_oPurgeMediaFolderWindow->done(tag);
}

// ---------------------------------------------------------------------------
// Table data

int ANPurgeMediaFolder::numberOfRowsInTableView(QTableView*) const
{
    return numberOfRowsInTableView();
}

platform::Value ANPurgeMediaFolder::tableView(QTableView*, const QString& objectValueForTableColumn, int row) const
{
    return objectValue(objectValueForTableColumn, row);
}

void ANPurgeMediaFolder::tableView(QTableView*, const platform::Value& setObjectValue, const QString& forTableColumn,
                                   int row)
{
    // The parameter hides the method of the same name, hence the explicit this.
    this->setObjectValue(setObjectValue, forTableColumn, row);
}

QString ANPurgeMediaFolder::ColumnIdentifier(int column)
{
    return column == kColumnOn ? kOn : kFilePath;
}

Value ANPurgeMediaFolder::objectValue(const QString& columnIdentifier, int row) const
{
    if (row < 0 || row >= numberOfRowsInTableView())
        return Value();
    const Value& v = platform::dictGet(m_mCurrFileList[static_cast<size_t>(row)], columnIdentifier);
    // In a package document "/x/Media/a.png" reads as "a.png". Code that needs the real path must
    // take it from the row, as the tooltip and the move to the trash do.
    if (m_mIsANMPDoc && columnIdentifier == kFilePath)
        return QFileInfo(v.stringValue()).fileName();
    return v;
}

void ANPurgeMediaFolder::setObjectValue(const Value& value, const QString& columnIdentifier, int row)
{
    // The tick is the one value that can be changed; other columns and rows out of range are
    // ignored without a signal.
    if (columnIdentifier != kOn || row < 0 || row >= numberOfRowsInTableView())
        return;
    m_mCurrFileList[static_cast<size_t>(row)][kOn] = value.boolValue();
    const QModelIndex i = index(row, kColumnOn);
    emit dataChanged(i, i, {Qt::CheckStateRole});
}

int ANPurgeMediaFolder::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : numberOfRowsInTableView();
}

int ANPurgeMediaFolder::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ANPurgeMediaFolder::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Value v = objectValue(ColumnIdentifier(index.column()), index.row());
    if (index.column() == kColumnOn) {
        if (role == Qt::CheckStateRole)
            return v.boolValue() ? Qt::Checked : Qt::Unchecked;
        // Returning nothing for the other roles keeps the text "true" or "false" from appearing
        // beside the box.
        return QVariant();
    }
    if (role == Qt::DisplayRole)
        return v.stringValue();
    // Read from the row directly, so the tooltip gives the full path even where the cell shows a
    // bare name or shortens the path in the middle.
    if (role == Qt::ToolTipRole)
        return platform::dictGet(m_mCurrFileList[static_cast<size_t>(index.row())], kFilePath).stringValue();
    return QVariant();
}

bool ANPurgeMediaFolder::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != kColumnOn || role != Qt::CheckStateRole)
        return false;
    // The value arrives as a Qt::CheckState number; anything but Checked, a partial tick included,
    // clears the tick.
    setObjectValue(value.toInt() == Qt::Checked, kOn, index.row());
    return true;
}

Qt::ItemFlags ANPurgeMediaFolder::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == kColumnOn)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ANPurgeMediaFolder::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    return section == kColumnOn ? QString() : localized("File");
}
