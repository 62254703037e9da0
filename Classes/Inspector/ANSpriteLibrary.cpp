#include "Classes/Inspector/ANSpriteLibrary.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANNotificationNames.h"
#include "Classes/Document/ANPasteboardTypes.h"
#include "Classes/Document/ANStageView.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/FileOperations.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Document/GVUtilities.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/Files/RegularFile.h"
#include "Platform/Files/WholeFile.h"
#include "Platform/Localization.h"
#include "Platform/SafePictureReader.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/Resources.h"
#include "Platform/UI/UiServices.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QImageWriter>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace {

const QString kPackageExtension = QStringLiteral("anmslo");
const QString kSpriteFileName = QStringLiteral("sprite.anmobj");
const QString kPreviewFileName = QStringLiteral("preview.tiff");
const QString kKindFileName = QStringLiteral("spriteKind.txt");
// Kinds whose text is kept as a picture only when the preference says so.
constexpr int kTextKinds[] = {12, 19, 26};
// A kind file is a few digits; anything longer is not one.
constexpr qint64 kMaxKindFileSize = 32;

QString baseName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

bool hasExtension(const QString& path, const QString& extension)
{
    return QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) == 0;
}

QStringList droppedPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths << QDir::cleanPath(url.toLocalFile());
    return paths;
}

bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    return platform::writeWholeFile(path, bytes);
}

} // namespace

// ---- the list view ---------------------------------------------------------------

ANSpriteLibraryTableView::ANSpriteLibraryTableView(ANSpriteLibrary* library, QWidget* parent)
    : QTableView(parent), mLibrary(library)
{
    setObjectName(QStringLiteral("spriteLibraryList"));
    setModel(library);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setShowGrid(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(ANSpriteLibrary::kKindColumn, QHeaderView::Fixed);
    horizontalHeader()->resizeSection(ANSpriteLibrary::kKindColumn, 22);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setDefaultSectionSize(20);
}

void ANSpriteLibraryTableView::keyPressEvent(QKeyEvent* event)
{
    if (ExportRunning() || state() == QAbstractItemView::EditingState) {
        QTableView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up: mLibrary->SelectNextRow(-1); break;
    case Qt::Key_Down: mLibrary->SelectNextRow(1); break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        mLibrary->DeleteSelectedItems();
        viewport()->update();
        break;
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Renaming by keyboard, as the table's own edit key.
        QTableView::keyPressEvent(event);
        return;
    default: break;
    }
    event->accept();
}

void ANSpriteLibraryTableView::mousePressEvent(QMouseEvent* event)
{
    if (ExportRunning()) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void ANSpriteLibraryTableView::startDrag(Qt::DropActions)
{
    std::set<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows.insert(i.row());
    QMimeData* data = mLibrary->MimeDataForRows(std::vector<int>(rows.begin(), rows.end()));
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QImage preview = rows.empty() ? QImage() : mLibrary->PreviewOfRow(*rows.begin());
    if (!preview.isNull())
        drag->setPixmap(QPixmap::fromImage(preview.scaled(126, 78, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // Copies everywhere: the stage and the timeline import the package's
    // sprite, a file manager copies the folders.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

QStringList ANSpriteLibraryTableView::namesOfPromisedFilesDroppedAtDestination(const QString& destination)
{
    const QStringList dragged = mLibrary->gDraggedPackagePaths();
    if (dragged.isEmpty() || !QFileInfo(destination).isDir())
        return {};
    QStringList names;
    for (const QString& package : dragged) {
        QString target = QDir(destination).filePath(QFileInfo(package).fileName());
        GVUtilities utilities;
        if (!utilities.FindUniqueNameInFolder(&target))
            return {};
        if (!ANSpriteLibrary::CopyPlainItem(package, target))
            continue;
        names << QFileInfo(target).fileName();
    }
    return names;
}

// ---- the library -----------------------------------------------------------------

ANSpriteLibrary::ANSpriteLibrary(ANDocumentHost* mainObj, const QString& folder, QObject* parent)
    : QAbstractTableModel(parent), mMainObj(mainObj), mFolder(folder.isEmpty() ? LibraryFolder() : folder)
{
    if (!QFileInfo(mFolder).isDir()) {
        const QString starter = QDir(platform::resourcesPath()).filePath(QStringLiteral("Sprites Library"));
        const bool made = QDir().mkpath(QFileInfo(mFolder).absolutePath()) && QFileInfo(starter).isDir() &&
                          CopyPlainItem(starter, mFolder);
        if (!made) {
            qWarning("ANSpriteLibrary Cannot locate the folder %s", qPrintable(mFolder));
            return;
        }
    }
    mValid = true;
    ReadFolder();
    platform::NotificationCenter::defaultCenter().addObserver(
        this, ANNotificationNames::LoadedNewDocument, [this](const platform::Notification& n) {
            LoadedNewDocument(static_cast<GVTreeNode*>(const_cast<void*>(n.object)));
        });
    if (mMainObj)
        if (auto* sprites = dynamic_cast<GVSprites*>(mMainObj->oSpritesObj()))
            mRoot = sprites->mRootNode();
}

ANSpriteLibrary::~ANSpriteLibrary()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    delete mWidget.data();
}

QString ANSpriteLibrary::LibraryFolder()
{
    return platform::paths::applicationSupportFolder() + QStringLiteral("/Animora_1/Sprites Library");
}

void ANSpriteLibrary::ReadFolder()
{
    beginResetModel();
    mItems.clear();
    const QFileInfoList entries = QDir(mFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (entry.suffix().toLower() != kPackageExtension)
            continue;
        ANSpriteLibraryItem item;
        item.filePackagePath = entry.absoluteFilePath();
        item.spriteName = baseName(item.filePackagePath);
        item.spriteKind = ReadKind(item.filePackagePath);
        mItems.push_back(std::move(item));
    }
    endResetModel();
}

std::optional<int> ANSpriteLibrary::ReadKind(const QString& packagePath) const
{
    const QString path = QDir(packagePath).filePath(kKindFileName);
    if (QFileInfo(path).isSymLink())
        return std::nullopt;
    const std::optional<QByteArray> bytes = platform::readRegularFile(path, kMaxKindFileSize);
    if (!bytes)
        return std::nullopt;
    bool ok = false;
    const int kind = QString::fromLatin1(*bytes).trimmed().toInt(&ok);
    return ok ? std::optional<int>(kind) : std::nullopt;
}

QWidget* ANSpriteLibrary::widget()
{
    if (!mWidget) {
        mWidget = new QWidget;
        mWidget->setObjectName(QStringLiteral("spriteLibrary"));
        // One above the other: the palette is as wide as the preview.
        auto* layout = new QVBoxLayout(mWidget.data());
        layout->setContentsMargins(0, 0, 0, 0);
        mList = new ANSpriteLibraryTableView(this, mWidget.data());
        mPreview = new QLabel(mWidget.data());
        mPreview->setObjectName(QStringLiteral("spriteLibraryPreview"));
        mPreview->setAlignment(Qt::AlignCenter);
        mPreview->setFixedHeight(kPreviewHeight);
        layout->addWidget(mList, 1);
        layout->addWidget(mPreview);
        connect(mList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { SelectionDidChange(); });
    }
    return mWidget.data();
}

ANSpriteLibraryTableView* ANSpriteLibrary::theList()
{
    widget();
    return mList;
}

QLabel* ANSpriteLibrary::previewImageView()
{
    widget();
    return mPreview;
}

void ANSpriteLibrary::LoadedNewDocument(GVTreeNode* root)
{
    mRoot = root;
}

// ---- adding ----------------------------------------------------------------------

bool ANSpriteLibrary::ValidateDrop(const QMimeData* data) const
{
    if (!mValid || !data || QApplication::activeModalWidget())
        return false;
    if (data->hasFormat(ANPasteboardTypes::GVSpriteLinkPboardType))
        return true;
    const QStringList paths = droppedPaths(data);
    if (paths.isEmpty())
        return false;
    return hasExtension(paths.first(), kPackageExtension) || hasExtension(paths.first(), QStringLiteral("anmobj"));
}

bool ANSpriteLibrary::AcceptDrop(const QMimeData* data)
{
    if (!ValidateDrop(data))
        return false;
    if (data->hasFormat(ANPasteboardTypes::GVSpriteLinkPboardType)) {
        auto* sprites = mMainObj ? dynamic_cast<GVSprites*>(mMainObj->oSpritesObj()) : nullptr;
        GVSprite* sprite = sprites ? sprites->SpriteFromLinkData(data->data(ANPasteboardTypes::GVSpriteLinkPboardType)) : nullptr;
        const QString added = AddSprite(sprite);
        if (added.isEmpty())
            return false;
        SortAndReloadData();
        for (size_t i = 0; i < mItems.size(); ++i)
            if (mItems[i].filePackagePath == added)
                SelectRow(int(i));
        return true;
    }
    return AddFiles(droppedPaths(data));
}

QString ANSpriteLibrary::PackageNameForSprite(const QString& name)
{
    QString clean = name;
    clean.replace(QLatin1Char('/'), QLatin1Char('_'));
    clean.replace(QChar(0), QLatin1Char('_'));
    if (clean.trimmed().isEmpty())
        return QStringLiteral("SpriteObject");
    // A name of dots alone would climb out of the folder once an
    // extension is stripped or added.
    if (clean == QLatin1String(".") || clean == QLatin1String(".."))
        clean.replace(QLatin1Char('.'), QLatin1Char('_'));
    return clean;
}

QString ANSpriteLibrary::UniquePath(const QString& path) const
{
    QString unique = path;
    GVUtilities local;
    GVUtilities* utilities = mMainObj && mMainObj->mGVUtilObj() ? mMainObj->mGVUtilObj() : &local;
    return utilities->FindUniqueNameInFolder(&unique) ? unique : QString();
}

QString ANSpriteLibrary::AddSprite(GVSprite* sprite)
{
    auto* sprites = mMainObj ? dynamic_cast<GVSprites*>(mMainObj->oSpritesObj()) : nullptr;
    if (!mValid || !sprite || !sprites)
        return {};
    const QString package =
        UniquePath(QDir(mFolder).filePath(PackageNameForSprite(sprite->name()) + QLatin1Char('.') + kPackageExtension));
    if (package.isEmpty() || !QDir().mkdir(package))
        return {};
    const int kind = sprite->mSpriteKind();
    bool includeTextures = true;
    if (std::find(std::begin(kTextKinds), std::end(kTextKinds), kind) != std::end(kTextKinds)) {
        GVPreferences* prefs = mMainObj->oPrefObj();
        includeTextures =
            prefs && platform::dictGet(prefs->mPrefDict(), QStringLiteral("expSave2DTextAsImage")).boolValue();
    }
    // A package without its sprite would show as a broken item at the
    // next launch: it goes again when the write fails.
    if (!sprites->SaveSprite(sprite, QDir(package).filePath(kSpriteFileName), includeTextures)) {
        fileops::removeItem(package);
        return {};
    }
    ANSpriteLibraryItem item;
    item.filePackagePath = package;
    item.spriteName = baseName(package);
    item.spriteKind = kind;
    item.previewImage = GetSpriteImagePreview(sprite);
    if (!item.previewImage.isNull()) {
        QImageWriter writer(QDir(package).filePath(kPreviewFileName), "tiff");
        writer.setCompression(1); // LZW
        if (!writer.write(item.previewImage))
            qWarning("ANSpriteLibrary cannot write the preview: %s", qPrintable(writer.errorString()));
    }
    writeAtomically(QDir(package).filePath(kKindFileName), QByteArray::number(kind));
    beginInsertRows(QModelIndex(), int(mItems.size()), int(mItems.size()));
    mItems.push_back(std::move(item));
    endInsertRows();
    return package;
}

bool ANSpriteLibrary::AddFiles(const QStringList& paths)
{
    if (!mValid)
        return false;
    QString lastAdded;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        ANSpriteLibraryItem item;
        if (hasExtension(path, kPackageExtension) && info.isDir() && !info.isSymLink()) {
            const QString target = QDir(mFolder).filePath(info.fileName());
            if (fileops::itemExists(target) || fileops::isSameOrInside(target, path) || !CopyPlainItem(path, target))
                continue;
            item.filePackagePath = target;
            item.spriteName = baseName(target);
            item.spriteKind = ReadKind(target);
        } else if (hasExtension(path, QStringLiteral("anmobj")) && info.isFile()) {
            const QString package = UniquePath(QDir(mFolder).filePath(
                PackageNameForSprite(baseName(path)) + QLatin1Char('.') + kPackageExtension));
            if (package.isEmpty() || !QDir().mkdir(package))
                continue;
            if (!QFile::copy(info.canonicalFilePath(), QDir(package).filePath(kSpriteFileName))) {
                fileops::removeItem(package);
                continue;
            }
            item.filePackagePath = package;
            item.spriteName = baseName(package);
        } else {
            continue;
        }
        lastAdded = item.filePackagePath;
        beginInsertRows(QModelIndex(), int(mItems.size()), int(mItems.size()));
        mItems.push_back(std::move(item));
        endInsertRows();
    }
    if (lastAdded.isEmpty())
        return false;
    SortAndReloadData();
    for (size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i].filePackagePath == lastAdded)
            SelectRow(int(i));
    return true;
}

bool ANSpriteLibrary::CopyPlainItem(const QString& from, const QString& to)
{
    const QFileInfo info(from);
    if (info.isSymLink() || fileops::itemExists(to))
        return false;
    if (info.isFile()) {
        if (!QFile::copy(from, to))
            return false;
        QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
        return true;
    }
    if (!info.isDir() || fileops::isSameOrInside(to, from) || !QDir().mkdir(to))
        return false;
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // Links and devices stay behind: a package is plain files.
        if (entry.isSymLink() || (!entry.isFile() && !entry.isDir()))
            continue;
        if (!CopyPlainItem(entry.absoluteFilePath(), QDir(to).filePath(entry.fileName()))) {
            fileops::removeItem(to);
            return false;
        }
    }
    return true;
}

// ---- the preview -----------------------------------------------------------------

QImage ANSpriteLibrary::GetSpriteImagePreview(GVSprite* sprite)
{
    GVGLManager* doc = mMainObj ? mMainObj->mDocObj() : nullptr;
    ANStageView* view = doc ? doc->mView() : nullptr;
    auto* sprites = mMainObj ? dynamic_cast<GVSprites*>(mMainObj->oSpritesObj()) : nullptr;
    GVTreeNode* root = mRoot ? mRoot : (sprites ? sprites->mRootNode() : nullptr);
    if (!view || !sprite || !sprite->mItem() || !root)
        return {};
    GVTreeNode* dragged = sprite->mItem();

    // Every node of the tree, folders without a sprite included, keeps its
    // state to be put back after the capture.
    std::vector<std::pair<GVTreeNode*, bool>> states;
    std::vector<GVSprite*> selected;
    std::function<void(GVTreeNode*)> walk = [&](GVTreeNode* node) {
        if (node != root)
            states.emplace_back(node, node->onOff());
        if (GVSprite* s = node->mSpriteOfItem(); s && s->isSelected())
            selected.push_back(s);
        if (const GVTreeNode::Children* children = node->children())
            for (const auto& child : *children)
                walk(child.get());
    };
    walk(root);
    std::set<GVTreeNode*> branch; // the dragged node and its ancestors
    for (GVTreeNode* n = dragged; n && n != root; n = n->parent())
        branch.insert(n);
    auto inside = [&](GVTreeNode* node) {
        for (GVTreeNode* n = node; n; n = n->parent())
            if (n == dragged)
                return true;
        return false;
    };
    // Parents first, so that a child's check box follows its parent.
    for (auto& [node, on] : states) {
        if (branch.count(node))
            node->SetOnOff(true);
        else if (on && !inside(node))
            node->SetOnOff(false);
    }
    for (GVSprite* s : selected)
        s->SetSelected(false);

    const QImage frame = view->GetCurrentImageFrame();

    // Parents first again: a parent put back sets its children's check
    // boxes, then each child its own state.
    for (auto& [node, on] : states)
        if (node->onOff() != on || node->isGroup())
            node->SetOnOff(on);
    for (GVSprite* s : selected)
        s->SetSelected(true);
    if (frame.isNull())
        return {};

    QImage preview(kPreviewWidth, kPreviewHeight, QImage::Format_RGB32);
    preview.fill(Qt::white);
    const int w = frame.width();
    const int h = frame.height();
    const double scale = std::max(double(w) / kPreviewWidth, double(h) / kPreviewHeight);
    const int width = int(std::trunc(w / scale));
    const int height = int(std::trunc(h / scale));
    QPainter painter(&preview);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(QRect(int(std::trunc((kPreviewWidth - width) * 0.5)),
                            int(std::trunc((kPreviewHeight - height) * 0.5)), width, height),
                      frame);
    painter.end();
    return preview;
}

QImage ANSpriteLibrary::PreviewOfRow(int row)
{
    if (row < 0 || row >= int(mItems.size()))
        return {};
    ANSpriteLibraryItem& item = mItems[size_t(row)];
    if (item.previewImage.isNull()) {
        platform::picture::PictureFile file(QDir(item.filePackagePath).filePath(kPreviewFileName));
        // A preview is small; a package from outside may claim anything.
        const QSize size = file.isOpen() ? file.reader().size() : QSize();
        if (size.isValid() && size.width() <= 4 * kPreviewWidth && size.height() <= 4 * kPreviewHeight)
            item.previewImage = file.reader().read();
    }
    return item.previewImage;
}

// ---- the list --------------------------------------------------------------------

bool ANSpriteLibrary::IsPlainPackageName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

bool ANSpriteLibrary::RenameItem(int row, const QString& name)
{
    if (row < 0 || row >= int(mItems.size()) || !IsPlainPackageName(name))
        return false;
    ANSpriteLibraryItem& item = mItems[size_t(row)];
    const QString target = QDir(mFolder).filePath(name + QLatin1Char('.') + kPackageExtension);
    if (target == item.filePackagePath)
        return false;
    // A name differing only in case is the same package on some disks.
    if (fileops::itemExists(target) || !fileops::moveItem(item.filePackagePath, target))
        return false;
    item.filePackagePath = target;
    item.spriteName = name;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return true;
}

int ANSpriteLibrary::SelectedRow() const
{
    if (!mList || !mList->selectionModel())
        return -1;
    const QModelIndexList rows = mList->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ANSpriteLibrary::SelectRow(int row)
{
    theList();
    if (row < 0 || row >= int(mItems.size())) {
        mList->clearSelection();
        return;
    }
    mList->selectionModel()->select(index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    mList->selectionModel()->setCurrentIndex(index(row, kNameColumn), QItemSelectionModel::NoUpdate);
    mList->scrollTo(index(row, kNameColumn));
}

void ANSpriteLibrary::SelectNextRow(int step)
{
    const int row = SelectedRow() + step;
    if (SelectedRow() >= 0 && row >= 0 && row < int(mItems.size()))
        SelectRow(row);
}

int CompareSpriteNames(const ANSpriteLibraryItem& a, const ANSpriteLibraryItem& b)
{
    return a.spriteName.compare(b.spriteName, Qt::CaseInsensitive);
}

void ANSpriteLibrary::SortAndReloadData()
{
    beginResetModel();
    std::stable_sort(mItems.begin(), mItems.end(), [](const ANSpriteLibraryItem& a, const ANSpriteLibraryItem& b) {
        return CompareSpriteNames(a, b) < 0;
    });
    endResetModel();
    SelectionDidChange();
}

void ANSpriteLibrary::SelectionDidChange()
{
    if (!mPreview)
        return;
    const int row = SelectedRow();
    const QImage image = PreviewOfRow(row);
    mPreview->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    if (row >= 0 && mList)
        mList->scrollTo(index(row, kNameColumn));
}

void ANSpriteLibrary::DeleteSelectedItems()
{
    if (!mList)
        return;
    std::set<int> rows;
    for (const QModelIndex& i : mList->selectionModel()->selectedRows())
        rows.insert(i.row());
    if (rows.empty())
        return;
    const int answer = platform::runAlert(
        platform::localized("Deletions of Sprite Library Objects"),
        platform::localized(
            "Do you really want to delete the selected items from the library? The task cannot be undone."),
        {platform::localized("Delete"), platform::localized("Cancel")});
    if (answer != platform::UiServices::AlertFirstButtonReturn)
        return;
    beginResetModel();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (*it >= int(mItems.size()))
            continue;
        if (fileops::removeItem(mItems[size_t(*it)].filePackagePath))
            mItems.erase(mItems.begin() + *it);
    }
    endResetModel();
    SelectionDidChange();
}

QMimeData* ANSpriteLibrary::MimeDataForRows(const std::vector<int>& rows)
{
    if (QApplication::activeModalWidget() || rows.empty())
        return nullptr;
    QList<QUrl> urls;
    mDraggedPackagePaths.clear();
    for (int row : rows) {
        if (row < 0 || row >= int(mItems.size()))
            continue;
        mDraggedPackagePaths << mItems[size_t(row)].filePackagePath;
        urls << QUrl::fromLocalFile(mItems[size_t(row)].filePackagePath);
    }
    if (urls.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// ---- the model -------------------------------------------------------------------

int ANSpriteLibrary::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(mItems.size());
}

int ANSpriteLibrary::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ANSpriteLibrary::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(mItems.size()))
        return {};
    const ANSpriteLibraryItem& item = mItems[size_t(index.row())];
    if (index.column() == kKindColumn && role == Qt::DecorationRole)
        return QPixmap::fromImage(GVSprites::IconForSpriteKind(item.spriteKind.value_or(0)));
    if (index.column() == kNameColumn && (role == Qt::DisplayRole || role == Qt::EditRole))
        return item.spriteName;
    return {};
}

bool ANSpriteLibrary::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || index.column() != kNameColumn)
        return false;
    return RenameItem(index.row(), value.toString());
}

Qt::ItemFlags ANSpriteLibrary::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == kNameColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

QStringList ANSpriteLibrary::mimeTypes() const
{
    return {QStringLiteral("text/uri-list"), ANPasteboardTypes::GVSpriteLinkPboardType};
}

QMimeData* ANSpriteLibrary::mimeData(const QModelIndexList& indexes) const
{
    std::set<int> rows;
    for (const QModelIndex& i : indexes)
        rows.insert(i.row());
    return const_cast<ANSpriteLibrary*>(this)->MimeDataForRows(std::vector<int>(rows.begin(), rows.end()));
}

Qt::DropActions ANSpriteLibrary::supportedDragActions() const
{
    return Qt::CopyAction;
}

Qt::DropActions ANSpriteLibrary::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

bool ANSpriteLibrary::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const
{
    return ValidateDrop(data);
}

bool ANSpriteLibrary::dropMimeData(const QMimeData* data, Qt::DropAction action, int, int, const QModelIndex&)
{
    if (action == Qt::IgnoreAction)
        return true;
    return AcceptDrop(data);
}
