#include "Platform/UI/UiServices.h"
#include "Platform/Localization.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <memory>

#include <cerrno>
#include <sys/stat.h>

namespace platform {

namespace {
UiServices* gInstalled = nullptr;

// Qt's file panels open at a width whose list cuts the size, kind and
// date of every file short ("120...KiB", "17 Dec...:56:27"). Those columns
// take the width of what they show, the name column the rest, and the
// panel opens wide enough for them beside the names it had room for.
void fitFilePanel(QFileDialog& panel)
{
    auto* list = panel.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list || !list->model() || list->model()->columnCount() < 4)
        return;
    QHeaderView* header = list->header();
    // What the model writes in each column, at its widest.
    const QLocale locale = QLocale::system();
    const QMimeDatabase mime;
    QStringList samples[4];
    samples[1] << locale.formattedDataSize(qint64(999.99 * 1024 * 1024 * 1024)) << locale.formattedDataSize(1023);
    for (const char* type : {"inode/directory", "text/plain", "image/jpeg", "video/quicktime", "audio/x-wav"})
        samples[2] << mime.mimeTypeForName(QLatin1String(type)).comment();
    samples[3] << locale.toString(QDateTime(QDate(2028, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
    const QFontMetrics metrics(list->font());
    const int padding = 2 * metrics.horizontalAdvance(QLatin1Char('M'));
    const int before = panel.testAttribute(Qt::WA_Resized) ? panel.width() : panel.sizeHint().width();
    int wider = 0;
    for (int column = 1; column < 4; ++column) {
        int wanted = header->sectionSizeHint(column);
        for (const QString& text : samples[column])
            wanted = std::max(wanted, metrics.horizontalAdvance(text) + padding);
        wider += std::max(0, wanted - header->sectionSize(column));
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    int width = before + wider;
    const QScreen* screen = panel.parentWidget() ? panel.parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen)
        width = std::min(width, screen->availableGeometry().width());
    panel.resize(std::max(width, before), panel.testAttribute(Qt::WA_Resized) ? panel.height() : panel.sizeHint().height());
}

// A panel given an accessory below its list (the export and web panels'
// sizes and switches) kept the height it had without one, and its list
// gave up its rows to the accessory: two or three file rows were left.
// The panel grows by the accessory's height, so that the list keeps the
// rows it shows in a panel without one, as far as its screen lets it.
// `plainHeight` is the panel's natural height without the accessory.
void makeRoomForAccessory(QFileDialog& panel, int plainHeight, const QWidget* accessory)
{
    const int spacing = panel.layout() ? std::max(0, panel.layout()->spacing()) : 0;
    int height = std::max(panel.height(), plainHeight + accessory->sizeHint().height() + spacing);
    const QWidget* anchor = panel.parentWidget() ? panel.parentWidget()->window() : nullptr;
    if (const QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen()) {
        // Its frame too lies on the screen: a title bar's worth is kept.
        const QWindow* framed = anchor ? anchor->windowHandle() : nullptr;
        const QMargins margins =
            framed && !framed->frameMargins().isNull() ? framed->frameMargins() : QMargins(0, 32, 0, 4);
        height = std::min(height, screen->availableGeometry().height() - margins.top() - margins.bottom());
    }
    if (height > panel.height())
        panel.resize(panel.width(), height);
}

// Whether every one of the names is there but cannot be reached for
// another reason than its absence (a loop of links, for one).
bool allUnreachable(const QStringList& files)
{
    return !files.isEmpty() && std::all_of(files.begin(), files.end(), [](const QString& f) {
        struct stat info {};
        return ::stat(QFile::encodeName(f).constData(), &info) != 0 && errno != ENOENT;
    });
}

QtUiServices& qtServices()
{
    static QtUiServices services;
    return services;
}
} // namespace

UiServices& UiServices::instance()
{
    return gInstalled ? *gInstalled : qtServices();
}

void UiServices::setInstance(UiServices* services)
{
    gInstalled = services;
}

void AlertDismissal::dismiss()
{
    mDismissed = true;
    if (mCloser)
        mCloser();
}

int QtUiServices::runAlert(const AlertRequest& request)
{
    if (request.dismissal && request.dismissal->isDismissed())
        return AlertDismissed;
    QMessageBox box(request.parent);
    switch (request.style) {
    case AlertRequest::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case AlertRequest::Informational:
        box.setIcon(QMessageBox::Information);
        break;
    case AlertRequest::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    box.setText(request.title);
    box.setInformativeText(request.reason.isEmpty() ? request.message
                                                    : request.message + QLatin1Char('\n') + request.reason);
    QStringList buttons = request.buttons;
    if (buttons.isEmpty())
        buttons << QCoreApplication::translate("Alert", "OK");
    std::vector<QPushButton*> made;
    for (int i = 0; i < buttons.size(); ++i) {
        // The first button is the default; the others keep their order.
        QPushButton* b = box.addButton(buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        made.push_back(b);
    }
    box.setDefaultButton(made.front());
    // Escape answers as closing the box does: with the last button (Cancel
    // in a "Save, Don't Save, Cancel" question).
    box.setEscapeButton(made.back());
    if (request.dismissal)
        request.dismissal->setCloser([&box] { box.done(0); });
    box.exec();
    if (request.dismissal) {
        request.dismissal->setCloser(nullptr);
        if (request.dismissal->isDismissed())
            return AlertDismissed;
    }
    for (size_t i = 0; i < made.size(); ++i)
        if (box.clickedButton() == made[i])
            return AlertFirstButtonReturn + static_cast<int>(i);
    return AlertFirstButtonReturn + static_cast<int>(made.size()) - 1;
}

OpenPanelDialog::OpenPanelDialog(QWidget* parent, std::function<bool(const QString& folder)> isPackage)
    : QFileDialog(parent)
    , mIsPackage(std::move(isPackage))
{
    setOption(QFileDialog::DontUseNativeDialog);
    // A double click goes into a folder without asking accept(): a package
    // gone into from the folder that holds it is the package chosen.
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) {
        if (QFileInfo(QDir::cleanPath(folder)).absolutePath() == mPreviousFolder && choosePackage(folder))
            QDialog::accept();
    });
}

void OpenPanelDialog::folderShown(const QString& folder)
{
    mPreviousFolder = mShownFolder;
    mShownFolder = QDir::cleanPath(folder);
}

void OpenPanelDialog::showEvent(QShowEvent* event)
{
    // Every way the panel changes its folder (into, up, back, typed) sets
    // its listing's root; only some of them say that they entered one.
    if (!mFollowsFolders) {
        mFollowsFolders = true;
        if (auto* listing = findChild<QFileSystemModel*>())
            connect(listing, &QFileSystemModel::rootPathChanged, this, &OpenPanelDialog::folderShown);
        mShownFolder = QDir::cleanPath(directory().absolutePath());
    }
    QFileDialog::showEvent(event);
}

bool OpenPanelDialog::choosePackage(const QString& path)
{
    if (!mIsPackage || fileMode() == QFileDialog::Directory || !QFileInfo(path).isDir() || !mIsPackage(path))
        return false;
    mPackage = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return true;
}

QStringList OpenPanelDialog::chosenPaths() const
{
    return mPackage.isEmpty() ? selectedFiles() : QStringList{mPackage};
}

void OpenPanelDialog::accept()
{
    const QStringList files = selectedFiles();
    if (files.size() == 1 && choosePackage(files.constFirst())) {
        QDialog::accept();
        return;
    }
    // A name the system cannot reach is handed on, so that the open tells
    // the system's reason where Qt's panel would say "File not found".
    if ((fileMode() == ExistingFile || fileMode() == ExistingFiles) && allUnreachable(files)) {
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
}

QStringList QtUiServices::runOpenPanel(const OpenPanelRequest& request)
{
    OpenPanelDialog dialog(request.parent, request.isPackage);
    dialog.setWindowTitle(request.title);
    if (!request.directory.isEmpty())
        dialog.setDirectory(request.directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (request.canChooseDirectories && !request.canChooseFiles)
        dialog.setFileMode(QFileDialog::Directory);
    else
        dialog.setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!request.allowedExtensions.isEmpty()) {
        QStringList patterns;
        for (const QString& e : request.allowedExtensions)
            patterns << QStringLiteral("*.") + e;
        const QString list = patterns.join(QLatin1Char(' '));
        dialog.setNameFilter(request.filterName.isEmpty() ? list : QStringLiteral("%1 (%2)").arg(request.filterName, list));
    }
    fitFilePanel(dialog);
    if (request.accessory) {
        const int plainHeight = dialog.sizeHint().height();
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(request.accessory, grid->rowCount(), 0, 1, grid->columnCount());
        makeRoomForAccessory(dialog, plainHeight, request.accessory);
    }
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (request.accessory)
        request.accessory->setParent(nullptr);
    return ok ? dialog.chosenPaths() : QStringList();
}

SavePanelDialog::SavePanelDialog(QWidget* parent) : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // Before a panel that keeps its frame puts it back.
    fitFilePanel(*this);
}

void SavePanelDialog::setPackageTest(std::function<bool(const QString& folder)> test, const QString& replaceMessage)
{
    const bool first = !mIsPackage;
    mIsPackage = std::move(test);
    mReplaceMessage = replaceMessage;
    if (!first || !mIsPackage)
        return;
    // A package picked in the list is named in the name field, as a file
    // picked there is (the panel leaves the field alone for folders).
    for (const char* viewName : {"listView", "treeView"}) {
        auto* view = findChild<QAbstractItemView*>(QLatin1String(viewName));
        if (!view)
            continue;
        connect(view, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
            const QString path = index.data(QFileSystemModel::FilePathRole).toString();
            if (!isPackage(path) || QDir::cleanPath(QFileInfo(path).absolutePath()) != mShownFolder)
                return;
            if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(QFileInfo(path).fileName());
        });
    }
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(name, &QLineEdit::textChanged, this, [this] { showAcceptForPackage(); });
    // The panel updates its button on selections too, some of them after
    // the name changed: the label is put right once it is done.
    connect(this, &QFileDialog::currentChanged, this, [this] { showAcceptForPackage(); });
    // A double click goes into a folder without asking accept(): a package
    // gone into from the folder that holds it is the package chosen.
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) {
        const QString entered = QDir::cleanPath(folder);
        if (QFileInfo(entered).absolutePath() != mPreviousFolder || !isPackage(entered))
            return;
        setDirectory(mPreviousFolder);
        if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(QFileInfo(entered).fileName());
        QTimer::singleShot(0, this, [this] { accept(); });
    });
}

void SavePanelDialog::showEvent(QShowEvent* event)
{
    // Every way the panel changes its folder sets its listing's root.
    if (!mFollowsFolders) {
        mFollowsFolders = true;
        if (auto* listing = findChild<QFileSystemModel*>())
            connect(listing, &QFileSystemModel::rootPathChanged, this, &SavePanelDialog::folderShown);
        mShownFolder = QDir::cleanPath(directory().absolutePath());
    }
    QFileDialog::showEvent(event);
    showAcceptForPackage();
}

void SavePanelDialog::folderShown(const QString& folder)
{
    mPreviousFolder = mShownFolder;
    mShownFolder = QDir::cleanPath(folder);
    showAcceptForPackage();
}

bool SavePanelDialog::isPackage(const QString& path) const
{
    return mIsPackage && !path.isEmpty() && QFileInfo(path).isDir() && mIsPackage(QDir::cleanPath(path));
}

void SavePanelDialog::showAcceptForPackage()
{
    // After the panel's own update of the button, which may come later in
    // the same event.
    QTimer::singleShot(0, this, [this] { showAcceptNowForPackage(); });
}

void SavePanelDialog::showAcceptNowForPackage()
{
    // The panel offers to open a folder named in the field; a package is
    // saved over instead.
    if (!isVisible() || !isPackage(chosenPath()))
        return;
    auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QPushButton* button = box ? box->button(QDialogButtonBox::Save) : nullptr;
    if (!button)
        return;
    // The panel's own word for its save button, as it translates it.
    button->setText(QFileDialog::tr("&Save"));
    button->setEnabled(true);
}

bool SavePanelDialog::confirmReplace(const QString& path)
{
    // The program's replace question: Escape and the window's close
    // answer Cancel.
    AlertRequest request;
    request.title = localized("\"%1\" already exists. Do you want to replace it?").arg(QFileInfo(path).fileName());
    request.message = mReplaceMessage;
    request.buttons = {localized("Replace"), localized("Cancel")};
    request.parent = this;
    return UiServices::instance().runAlert(request) == UiServices::AlertFirstButtonReturn;
}

QString SavePanelDialog::chosenPath() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.constFirst();
}

bool SavePanelDialog::shouldAccept(const QString& path)
{
    return !mCheck || mCheck(path);
}

void SavePanelDialog::accept()
{
    // A second press while the replace question is up asks nothing more.
    if (mAsking)
        return;
    const QString path = chosenPath();
    if (!shouldAccept(path))
        return;
    if (isPackage(path)) {
        // Nor does one that comes after the panel closed.
        if (!isVisible())
            return;
        mAsking = true;
        const bool replace = confirmReplace(path);
        mAsking = false;
        if (replace)
            QDialog::accept();
        return;
    }
    QFileDialog::accept();
}

QString QtUiServices::runSavePanel(const SavePanelRequest& request)
{
    std::unique_ptr<SavePanelDialog> owned(request.makePanel ? request.makePanel(request.parent)
                                                             : new SavePanelDialog(request.parent));
    SavePanelDialog& dialog = *owned;
    dialog.setWindowTitle(request.title);
    if (!request.directory.isEmpty())
        dialog.setDirectory(request.directory);
    dialog.setCheck(request.check);
    if (request.isPackage)
        dialog.setPackageTest(request.isPackage, request.replaceMessage);
    if (!request.requiredExtension.isEmpty())
        dialog.setDefaultSuffix(request.requiredExtension);
    if (!request.nameFilters.isEmpty())
        dialog.setNameFilters(request.nameFilters);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (request.accessory) {
        const int plainHeight = dialog.sizeHint().height();
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(request.accessory, grid->rowCount(), 0, 1, grid->columnCount());
        makeRoomForAccessory(dialog, plainHeight, request.accessory);
    }
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (request.accessory)
        request.accessory->setParent(nullptr);
    if (!ok)
        return QString();
    return dialog.chosenPath();
}

int QtUiServices::runModal(QDialog* dialog)
{
    return dialog ? dialog->exec() : 0;
}

void QtUiServices::beep()
{
    QApplication::beep();
}

bool QtUiServices::openUrl(const QUrl& url)
{
    // Only web addresses: nothing here opens local files or programs.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    return QDesktopServices::openUrl(url);
}

ScriptedUiServices::ScriptedUiServices() : mPrevious(gInstalled)
{
    UiServices::setInstance(this);
}

ScriptedUiServices::~ScriptedUiServices()
{
    UiServices::setInstance(mPrevious);
}

namespace {
// The next scripted answer, or the fallback when none is queued.
template <class T>
T nextAnswer(std::deque<T>& queue, T fallback)
{
    if (queue.empty())
        return fallback;
    T answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}
} // namespace

namespace {
ScriptedUiServices::UnscriptedAlertHandler& unscriptedHandler()
{
    static ScriptedUiServices::UnscriptedAlertHandler handler;
    return handler;
}
} // namespace

void ScriptedUiServices::setUnscriptedAlertHandler(UnscriptedAlertHandler handler)
{
    unscriptedHandler() = std::move(handler);
}

ScriptedUiServices::UnscriptedAlertHandler ScriptedUiServices::unscriptedAlertHandler()
{
    return unscriptedHandler();
}

int ScriptedUiServices::runAlert(const AlertRequest& request)
{
    alerts.push_back(request);
    const auto dismissed = [&request] { return request.dismissal && request.dismissal->isDismissed(); };
    if (!dismissed() && onAlert)
        onAlert(request);
    if (dismissed())
        return AlertDismissed;
    if (alertAnswers.empty() && unscriptedHandler())
        unscriptedHandler()(request);
    return nextAnswer(alertAnswers, static_cast<int>(AlertFirstButtonReturn));
}

QStringList ScriptedUiServices::runOpenPanel(const OpenPanelRequest& request)
{
    openPanels.push_back(request);
    if (onPanelAccessory && request.accessory)
        onPanelAccessory(request.accessory);
    return nextAnswer(openPanelAnswers, QStringList());
}

QString ScriptedUiServices::runSavePanel(const SavePanelRequest& request)
{
    savePanels.push_back(request);
    while (true) {
        if (onPanelAccessory && request.accessory)
            onPanelAccessory(request.accessory);
        const QString answer = nextAnswer(savePanelAnswers, QString());
        if (answer.isEmpty() || !request.check || request.check(answer))
            return answer;
        ++savePanelRefusals;
    }
}

int ScriptedUiServices::runModal(QDialog* dialog)
{
    modalWindows.push_back(dialog ? dialog->objectName() : QString());
    if (onModal)
        onModal(dialog);
    return nextAnswer(modalAnswers, 0);
}

void ScriptedUiServices::beep()
{
    ++beeps;
}

bool ScriptedUiServices::openUrl(const QUrl& url)
{
    openedUrls.push_back(url);
    return true;
}

int runAlert(const QString& title, const QString& message, const QStringList& buttons, AlertRequest::Style style,
             const QString& reason)
{
    AlertRequest r;
    r.title = title;
    r.message = message;
    r.reason = reason;
    r.buttons = buttons;
    r.style = style;
    return UiServices::instance().runAlert(r);
}

void beep()
{
    UiServices::instance().beep();
}

} // namespace platform
