// The media browser: walks the machine's folders as a grid of thumbnails
// three columns wide, with a preview of the selected file below it (still
// picture, movie or sound, composition) and the file's name and a line of
// information on the divider between them. Files are dragged out as
// "text/uri-list"; a folder dropped on the grid is opened.
//
// Thumbnails of the rows on screen are made during a scan; the others are
// made one per turn of the event loop when their cells are first shown.
// Such a deferred request carries the scan it was made in: one left over
// from an earlier folder does nothing.
//
// Entries are listed by name as a file manager lists them. The folder
// shown is watched: what is added, removed or renamed in it shows a moment
// later, the selected entry and the scroll kept; a folder removed, or
// renamed, and made again at its path is followed again there.
#pragma once

#include "Platform/FolderListing.h"
#include "Platform/Value.h"

#include <QAbstractTableModel>
#include <QImage>
#include <QKeyEvent>
#include <QOpenGLWidget>
#include <QDateTime>
#include <QPointer>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class ANBrowser;
class ANThumbnail;
class QFileSystemWatcher;
class ANUtilities;
class GVUtilities;
class QComboBox;
class QLabel;
class QSlider;
class QStackedWidget;
class QToolButton;

namespace platform {
class CompositionRenderer;
class MoviePlayer;
} // namespace platform

// The grid: a selection of its own (row and column), keys and drags.
class ANBrowserTableView : public QTableView {
    Q_OBJECT
public:
    explicit ANBrowserTableView(ANBrowser* browser, QWidget* parent = nullptr);
    int mSelectedRow() const { return m_mSelectedRow; }
    int mSelectedCol() const { return m_mSelectedCol; }
    void SetSelection(int row, int col);
    bool mHighlightView() const { return m_mHighlightView; }
    // Type-select: the first entry whose name does not sort below c.
    void SelectRowWithChar(QChar c);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowContextMenu(const QPoint& at);
    ANBrowser* mBrowser;
    int m_mSelectedRow = -1;
    int m_mSelectedCol = -1;
    bool m_mHighlightView = false;
    bool mArrowDown = false;
    QPoint mPressPos;
    bool mPressed = false;
};

// One grid cell: thumbnail in the top 76 points, the name below.
class ANBrowserImageCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kThumbnailSide = 76;
    static constexpr int kCellHeight = 91; // thumbnail and a 15-point name
    explicit ANBrowserImageCell(ANBrowser* browser, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    ANBrowser* mBrowser;
};

// Grid pane above, preview below; the 37-point divider shows the file's
// name and its information line.
class ANBrowserSplitView : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kDividerThickness = 37;
    explicit ANBrowserSplitView(ANBrowser* browser, QWidget* parent = nullptr);
    ANBrowser* oBrowserObj() const { return mBrowser; }

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ANBrowser* mBrowser;
};

// The black ground of a preview tab (the movie's): drags on it go nowhere.
class ANBrowserMonitorTabView : public QWidget {
    Q_OBJECT
public:
    explicit ANBrowserMonitorTabView(QWidget* parent = nullptr);
    QColor mFillColor() const { return Qt::black; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

// The button that opens the disks menu: it opens on the press, as a pop-up
// button's menu does (the browser answers its pressed signal).
class ANChooseDiskButton : public QToolButton {
    Q_OBJECT
public:
    explicit ANChooseDiskButton(QWidget* parent = nullptr);
};

// The still-picture preview: black, the picture centred, never enlarged.
class ANBrowserImageView : public QWidget {
    Q_OBJECT
public:
    explicit ANBrowserImageView(QWidget* parent = nullptr);
    void setImage(const QImage& image) { mImage = image; update(); }
    QImage image() const { return mImage; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage mImage;
};

// The movie and sound preview: the picture, and a 16-point bar with play,
// scrub and volume.
class ANBrowserQTMovieView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 16;
    explicit ANBrowserQTMovieView(QWidget* parent = nullptr);
    ~ANBrowserQTMovieView() override;
    // Opens the file as the stage would; false when it cannot be played.
    bool SetMovie(const QString& path);
    void ClearMovie();
    QString mMoviePath() const { return m_mMoviePath; }
    platform::MoviePlayer* player() const { return mPlayer.get(); }
    bool hasPicture() const;
    void SetVolume(float volume);
    float volume() const;
    void TogglePlay();
    QToolButton* playButton() const { return mPlay; }
    QSlider* scrubber() const { return mScrub; }
    QSlider* volumeSlider() const { return mVolume; }
    QImage currentPicture() const { return mPicture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Tick();
    std::unique_ptr<platform::MoviePlayer> mPlayer;
    QString m_mMoviePath;
    QImage mPicture;
    QTimer mTimer;
    QToolButton* mPlay = nullptr;
    QSlider* mScrub = nullptr;
    QSlider* mVolume = nullptr;
};

// The composition preview: the renderer's picture, started and stopped by
// a click, redrawn 60 times a second while it plays.
class ANBrowserQCView : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit ANBrowserQCView(QWidget* parent = nullptr);
    ~ANBrowserQCView() override;
    bool LoadComposition(const QString& path);
    void Play();
    void Stop();
    bool isPlaying() const { return mRenderTimer.isActive(); }
    void RenderWithTimer(bool fromTimer);
    double mRenderAtTime() const { return m_mRenderAtTime; }
    QString mQCFilePath() const { return m_mQCFilePath; }
    bool hasRenderer() const { return static_cast<bool>(mRenderer); }

protected:
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override { event->accept(); }
    void keyReleaseEvent(QKeyEvent* event) override { event->accept(); }

private:
    std::unique_ptr<platform::CompositionRenderer> mRenderer;
    QTimer mRenderTimer;
    qint64 mStartMs = 0;
    double m_mRenderAtTime = 0.0;
    QString m_mQCFilePath;
};

class ANBrowser : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 3;
    static constexpr size_t kMaxThumbnails = 501;
    // How long after a change in the folder it is listed again, and how
    // recently a file must have been written to count as still being
    // written.
    static constexpr int kRefreshDelayMs = 150;
    static constexpr int kFreshFileMs = 1000;

    ANBrowser(ANUtilities* anUtilities, GVUtilities* gvUtilities, QObject* parent = nullptr);
    ~ANBrowser() override;

    // The browser's pane, made on first use.
    QWidget* widget();
    ANBrowserTableView* oImageList();
    ANBrowserSplitView* oBrowserSplitView();
    QComboBox* oFolderPopUp();
    QStackedWidget* oPreviewTabView();
    ANBrowserImageView* oImageView();
    ANBrowserQTMovieView* oQTMovieView();
    ANBrowserQCView* oQCView();
    // The grid scrolls itself: it is its own scroll view.
    QAbstractScrollArea* oBrowserScrollerView();
    QToolButton* backButton() const { return mBack; }
    QToolButton* forwardButton() const { return mForward; }

    // Launch: the folder, the grid's height and the movie volume from the
    // preferences.
    void InitVariables(const platform::Dict& prefs);

    ANUtilities* utilities() const { return mANUtilObj; }

    // ---- folders
    void ScanCurrFolder(const QString& path = QString());
    // Lists the folder shown again, as its changes are seen: the selected
    // entry stays selected, and the grid scrolled, where they still are.
    void RefreshCurrFolder();
    void OpenFolder(const QString& path);
    void SetCurrScanFolder(const QString& path);
    QString mCurrScanFolder() const;
    const QStringList& mCurrFileList() const { return m_mCurrFileList; }
    QStringList mScannedFolders() const { return m_mScannedFolders; }
    int mScannedFoldersBrowseIndex() const { return m_mScannedFoldersBrowseIndex; }
    // Item k of the folder pop-up: k levels up (0 does nothing).
    void ChooseScanFolder(int item);
    void ChooseGoBackForwardScannedFolders(int step);
    void SelectChildFolder(const QString& name);
    // The disks and favourite folders: {title, path}, an empty path for
    // the separator.
    std::vector<std::pair<QString, QString>> DiskMenuEntries();
    void ChooseDisk();
    void SetDisk(const QString& path);

    // Root items never listed when the folder is "/".
    static const QStringList& mBootItemsNotToScan();
    static bool IsBootItemNotToScan(const QString& folder, const QString& path);
    // Extensions listed besides media files.
    static const QStringList& mAllExtensionsAllowed();
    // The path listed for `name` of `folder` (a link resolved), or nothing.
    std::optional<QString> ListedPath(const QString& folder, const QString& name);

    // ---- entries
    QString IsFolder(int index) const;
    void BrowseIndex(int index);
    int indexOf(int row, int col) const { return row * kColumns + col; }
    int numberOfRows() const { return int((m_mCurrFileList.size() + kColumns - 1) / kColumns); }

    // ---- preview
    void ShowPreviewFromFile(const QString& path);
    bool ShowPreviewFromImage(const QString& path);
    bool ShowPreviewFromMovie(const QString& path);
    bool ShowPreviewFromQC(const QString& path);
    void CleanPreview();
    void SetFrameOfMovieView();
    void PlayQC();
    void PlayQTMovie();
    void SetFileNameString(const QString& text);
    void SetInfoString(const QString& text);
    QString mFileNameString() const { return m_mFileNameString; }
    QString mInfoString() const { return m_mInfoString; }
    int SelectedPreviewTabIndex() const;
    float mMovieViewVolume() const { return m_mMovieViewVolume; }
    // The grid pane's height, read from the splitter as it is.
    float TopSplitViewHeight() const;

    // Texts of the movie line.
    static QString DurationText(double seconds);
    static QString FrameRateText(double rate);
    static double FrameRate(qint64 frames, int timeScale, qint64 durationValue);
    static QString SizeText(QSize natural);
    // The movie view's frame in a W x H preview (see SetFrameOfMovieView).
    static QRect MovieViewFrame(int W, int H, std::optional<QSize> natural, bool hasPicture, QSize pictureArea);

    // ---- thumbnails
    // The cached thumbnail (null for the "none can be made" marker), made
    // and cached when absent.
    std::shared_ptr<ANThumbnail> MakeThumbnailFromPath(const QString& path);
    bool hasCachedThumbnail(const QString& path) const { return mThumbnailsDict.count(path) > 0; }
    std::shared_ptr<ANThumbnail> cachedThumbnail(const QString& path) const;
    size_t thumbnailCount() const { return mThumbnailsDict.size(); }
    // Queues the thumbnail of a cell for the next turn of the event loop.
    void ScheduleThumbnail(const QString& path, int col, int row);
    quint64 scanGeneration() const { return mScanGeneration; }
    // Requests that ran (made a thumbnail or found it made) and those that
    // found their scan gone.
    int deferredRun() const { return mDeferredRun; }
    int deferredDropped() const { return mDeferredDropped; }

    // ---- the model
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // What the divider draws; the split view's handle reads it.
    void PaintDivider(QPainter& painter, const QRect& rect) const;

private:
    void SetThumbnailFromPath(const QString& path, int col, int row, quint64 generation);
    void StoreThumbnail(const QString& path, std::shared_ptr<ANThumbnail> value);
    void RefillFolderPopUp();
    void UpdateHistoryButtons();
    void CutHistoryAndAppend(const QString& folder);
    int EagerCount() const;
    // Fills the list from the folder shown, making the thumbnails of its
    // first `eager` entries.
    void ListCurrFolder(int eager);
    void WatchCurrFolder();

    ANUtilities* mANUtilObj;
    GVUtilities* mGVUtilObj;
    std::unique_ptr<ANUtilities> mOwnedAn;
    std::unique_ptr<GVUtilities> mOwnedGv;
    QString m_mCurrScanFolder;
    QStringList m_mCurrFileList;
    QStringList m_mScannedFolders;
    int m_mScannedFoldersBrowseIndex = -1;
    std::unordered_map<QString, std::shared_ptr<ANThumbnail>> mThumbnailsDict;
    float m_mMovieViewVolume = 1.0f;
    QString m_mInfoString = QStringLiteral(" ");
    QString m_mFileNameString = QStringLiteral(" ");
    quint64 mScanGeneration = 0;
    int mDeferredRun = 0;
    int mDeferredDropped = 0;
    std::optional<float> mStoredTopHeight;
    QFileSystemWatcher* mFolderWatcher = nullptr;
    // The folder watched (the one shown, or while it is gone the nearest
    // one above it) and which folder it was when the watch was put on: a
    // watch follows its folder when it is renamed.
    QString mWatchedFolder;
    std::optional<platform::FolderIdentity> mWatchedIdentity;
    // Changes seen in the folder are listed together, at most once a
    // moment.
    QTimer mRefreshTimer;
    // When the folder shown was last listed.
    QDateTime mListedAt;

    // Owned here until a page takes it; either may go first.
    QPointer<QWidget> mWidget;
    QPointer<ANBrowserTableView> mGrid;
    QPointer<ANBrowserSplitView> mSplit;
    QPointer<QComboBox> mFolderPopUp;
    QPointer<QStackedWidget> mPreviewTabs;
    QPointer<ANBrowserImageView> mImageView;
    QPointer<ANBrowserQTMovieView> mMovieView;
    QPointer<ANBrowserQCView> mQCView;
    QPointer<QToolButton> mBack;
    QPointer<QToolButton> mForward;
    QPointer<QToolButton> mDisk;
};
