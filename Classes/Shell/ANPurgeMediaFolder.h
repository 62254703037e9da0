// The media-folder purge: lists the files of the document folder that the
// animation does not use, lets the user tick the ones to throw away and
// moves those to the trash after a confirmation. It is also the data of
// its own table (a check-box column "on" and a file column "filePath").
//
// The document is reached through hooks the application controller fills:
// the media folder, the document file, the package flag, and whether a
// file name is in use by the animation or named by the document.
#pragma once

#include "Platform/Value.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;

namespace platform {
class UndoManager;
}

class ANPurgeMediaFolder : public QAbstractTableModel {
    Q_OBJECT
public:
    // Button tags: Cancel ends the window at once, Delete asks first.
    enum { kCancelTag = 0, kDeleteTag = 1 };
    enum Column { kColumnOn = 0, kColumnFilePath = 1 };

    explicit ANPurgeMediaFolder(QWidget* parentWindow = nullptr);
    ~ANPurgeMediaFolder() override;

    // Outlets.
    QDialog* oPurgeMediaFolderWindow() const { return m_oPurgeMediaFolderWindow; }
    QTableView* oPurgeMediaFolderList() const { return m_oPurgeMediaFolderList; }
    QLabel* oPurgeMediaFolderMsgField() const { return m_oPurgeMediaFolderMsgField; }
    QPushButton* oDeleteButton() const { return m_oDeleteButton; }
    QPushButton* oCancelButton() const { return m_oCancelButton; }

    // Row dictionaries: "on" (ticked for deletion) and "filePath".
    const std::vector<platform::Dict>& mCurrFileList() const { return m_mCurrFileList; }
    bool mIsANMPDoc() const { return m_mIsANMPDoc; }

    struct DocumentHooks {
        std::function<QString()> mediaFolder;  // empty: no document
        std::function<QString()> documentPath; // empty: never saved
        std::function<bool()> isPackage;
        // Whether a name in the folder is media the document uses or names
        // (loaded or not), asked once per purge.
        std::function<std::function<bool(const QString& name)>(const QString& folder)> mediaInUseTest;
    };
    void setDocumentHooks(DocumentHooks hooks) { mHooks = std::move(hooks); }
    // The shared undo manager, whose history goes after a purge.
    void setUndoManager(platform::UndoManager* undoManager) { mUndoManager = undoManager; }

    // The files directly inside the media folder that are not the document
    // file (nor a package's data file), not ".DS_Store" and not in use; one
    // ticked row each, by name. Sub-folders are left alone.
    static std::vector<platform::Dict> UnusedMediaFiles(const QString& mediaFolder, const QString& documentPath,
                                                        bool isPackage,
                                                        const std::function<bool(const QString& name)>& isMediaFileInUse);

    // The menu command: lists the unused files and runs the window, or
    // says the folder is already purged. Nothing without a saved document.
    void PurgeMediaFolder(QObject* sender = nullptr);
    // Runs the window modally over the rows and, when confirmed, moves the
    // ticked files to the trash. Answers the modal result (0 Cancel).
    int OpenPurgeWindow(const std::vector<platform::Dict>& rows, bool isANMP);
    // Files the last purge moved to the trash, and those it could not.
    const QStringList& lastTrashedFiles() const { return mTrashed; }
    const QStringList& lastFailedFiles() const { return mFailed; }

    // Table data: the row dictionary's value under the column identifier;
    // only "on" can be set.
    int numberOfRowsInTableView() const { return static_cast<int>(m_mCurrFileList.size()); }
    platform::Value objectValue(const QString& columnIdentifier, int row) const;
    void setObjectValue(const platform::Value& value, const QString& columnIdentifier, int row);
    static QString ColumnIdentifier(int column);
    // The same as the table's data source, by the column's identifier
    // ("on" or "filePath"); the table itself is not consulted.
    int numberOfRowsInTableView(QTableView* tableView) const;
    platform::Value tableView(QTableView* tableView, const QString& objectValueForTableColumn, int row) const;
    void tableView(QTableView* tableView, const platform::Value& setObjectValue, const QString& forTableColumn,
                   int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

public slots:
    // Cancel (tag 0) ends the window with 0; Delete asks for a ticked file
    // and for confirmation before it ends the window with its tag.
    void ApplyDelete(QObject* sender = nullptr);

private:
    void BuildWindow(QWidget* parentWindow);
    void SetRows(std::vector<platform::Dict> rows);
    int CheckedCount() const;
    void MoveCheckedFilesToTrash();

    QPointer<QDialog> m_oPurgeMediaFolderWindow;
    QTableView* m_oPurgeMediaFolderList = nullptr;
    QLabel* m_oPurgeMediaFolderMsgField = nullptr;
    QPushButton* m_oDeleteButton = nullptr;
    QPushButton* m_oCancelButton = nullptr;
    std::vector<platform::Dict> m_mCurrFileList;
    bool m_mIsANMPDoc = false;
    DocumentHooks mHooks;
    platform::UndoManager* mUndoManager = nullptr;
    QStringList mTrashed;
    QStringList mFailed;
};
