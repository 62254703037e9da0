// The sprite library: reusable sprites kept as package folders ("Name.anmslo"
// holding "sprite.anmobj", "preview.tiff" and "spriteKind.txt") in the
// user's data folder, listed on the inspector's library tab.
//
// Sprites come in from the timeline's outline (a sprite-link drag) or as
// packages and sprite files dropped from a file manager; items leave as
// "text/uri-list" drags of their package folders, which the stage and the
// timeline import and a file manager copies. Packages come from outside:
// only regular files and folders of them are copied, and their sprite file
// is read only by the hardened sprite-archive reader of the importers.
#pragma once

#include <QAbstractTableModel>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <memory>
#include <optional>
#include <vector>

class ANDocumentHost;
class ANSpriteLibrary;
class GVSprite;
class GVTreeNode;
class QLabel;
class QMimeData;
class QWidget;

// One list row.
struct ANSpriteLibraryItem {
    QString filePackagePath;
    QString spriteName;
    std::optional<int> spriteKind;
    QImage previewImage; // null until loaded or made
};

// The list's order: the items' names compared without regard to case;
// negative, 0 or positive as a comes before, with or after b.
int CompareSpriteNames(const ANSpriteLibraryItem& a, const ANSpriteLibraryItem& b);

// The list: up and down arrows move the selection, Delete and Backspace
// delete the selected items after the confirmation.
class ANSpriteLibraryTableView : public QTableView {
    Q_OBJECT
public:
    explicit ANSpriteLibraryTableView(ANSpriteLibrary* library, QWidget* parent = nullptr);

    // What a file manager's drop into `destination` receives: each dragged
    // package copied under its own name made unique; the names of the
    // copies, or nothing when there was nothing to copy or no free name
    // (copies already made stay). No drag calls it on this system, where
    // the file manager copies from the "text/uri-list" paths itself.
    QStringList namesOfPromisedFilesDroppedAtDestination(const QString& destination);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    ANSpriteLibrary* mLibrary;
};

class ANSpriteLibrary : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kKindColumn = 0;
    static constexpr int kNameColumn = 1;
    static constexpr int kPreviewWidth = 252;
    static constexpr int kPreviewHeight = 156;

    // The library over the folder (by default LibraryFolder()); when the
    // folder is missing it is made from the starter folder of the
    // resources. isValid() is false when that fails (nothing is shown).
    explicit ANSpriteLibrary(ANDocumentHost* mainObj, const QString& folder = QString(), QObject* parent = nullptr);
    ~ANSpriteLibrary() override;

    // "<application data>/Animora_1/Sprites Library".
    static QString LibraryFolder();
    bool isValid() const { return mValid; }
    QString gSpritesFolder() const { return mFolder; }
    const std::vector<ANSpriteLibraryItem>& gTableArray() const { return mItems; }

    // The list beside the preview; made on first use.
    QWidget* widget();
    ANSpriteLibraryTableView* theList();
    QLabel* previewImageView();

    // The open document's tree (null when closed), from "LoadedNewDocument".
    void LoadedNewDocument(GVTreeNode* root);
    GVTreeNode* mRootNode() const { return mRoot; }

    // ---- adding
    // Whether a drop of this data may land on the list.
    bool ValidateDrop(const QMimeData* data) const;
    // Takes a drop: a sprite of the open document, or package and sprite
    // files. Sorts, reloads and selects the last added item when anything
    // was added.
    bool AcceptDrop(const QMimeData* data);
    // A sprite of the open document as a new package; its path or empty.
    QString AddSprite(GVSprite* sprite);
    // Packages and sprite files; true when any was added.
    bool AddFiles(const QStringList& paths);

    // ---- the list
    // Renames row's package; false (nothing changed) for a name that is
    // not a plain file name or already taken.
    bool RenameItem(int row, const QString& name);
    // Asks first; removes the packages of the selected rows.
    void DeleteSelectedItems();
    void SelectNextRow(int step);
    void SelectRow(int row);
    int SelectedRow() const;
    void SortAndReloadData();
    // The item's preview picture, loaded from its package when needed.
    QImage PreviewOfRow(int row);

    // The preview of a sprite: the working stage view's frame with only the
    // sprite's branch switched on, fitted into 252 x 156 on white. Every
    // node's on/off state and every selection is as before afterwards.
    QImage GetSpriteImagePreview(GVSprite* sprite);

    // The package paths of the rows, as a drag carries them.
    QMimeData* MimeDataForRows(const std::vector<int>& rows);
    QStringList gDraggedPackagePaths() const { return mDraggedPackagePaths; }

    // A name the user typed for a package: not empty, no "/" or NUL, not
    // "." or "..".
    static bool IsPlainPackageName(const QString& name);
    // The name of a new package for a sprite called `name`.
    static QString PackageNameForSprite(const QString& name);
    // Copies a folder or file, regular files and folders only (links and
    // special files left out); false and nothing left behind on failure.
    static bool CopyPlainItem(const QString& from, const QString& to);

    // ---- the model
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    void ReadFolder();
    void SelectionDidChange();
    std::optional<int> ReadKind(const QString& packagePath) const;
    QString UniquePath(const QString& path) const;

    ANDocumentHost* mMainObj = nullptr;
    GVTreeNode* mRoot = nullptr;
    QString mFolder;
    bool mValid = false;
    std::vector<ANSpriteLibraryItem> mItems;
    QStringList mDraggedPackagePaths;
    // Owned here until a page takes it; either may go first.
    QPointer<QWidget> mWidget;
    QPointer<ANSpriteLibraryTableView> mList;
    QPointer<QLabel> mPreview;
};
