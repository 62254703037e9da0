/*
 * Shows the media files and folders of one directory as a grid of thumbnails above a preview pane
 * for pictures, movies, sound and compositions. The browser object is the grid's table model and
 * also owns the folder history, the thumbnail cache and the directory watch. Input on the grid
 * goes back to it through BrowseIndex, OpenFolder and the play calls, and the play calls act on
 * what BrowseIndex loaded before. Drawing a cell asks the model for its name, which queues a
 * missing thumbnail; a generation number makes queued requests of an earlier listing do nothing.
 */
#include "Classes/Inspector/ANBrowser.h"

#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVUtilities.h"
#include "Classes/Inspector/ANThumbnail.h"
#include "Platform/FolderListing.h"
#include "Platform/Localization.h"
#include "Platform/Media/CompositionRenderer.h"
#include "Platform/Media/MoviePlayer.h"
#include "Platform/Media/MovieReader.h"
#include "Platform/Paths.h"
#include "Platform/Tags.h"
#include "Platform/UI/UiServices.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileIconProvider>
#include <QFileSystemWatcher>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QColor kOrange(255, 150, 0);

// Falls back to the whole path when there is no last part, so "/" stays "/" and a path ending in a
// slash is not shown as an empty name.
QString lastComponent(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

// The divider between grid and preview.
class ANBrowserSplitHandle : public QSplitterHandle {
public:
    // Made only by ANBrowserSplitView::createHandle with that view as parent, which is what makes
    // the static_cast in paintEvent valid. The text it shows lives in the browser, so the painting
    // is handed on to PaintDivider.
    ANBrowserSplitHandle(Qt::Orientation o, ANBrowserSplitView* parent) : QSplitterHandle(o, parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (auto* split = static_cast<ANBrowserSplitView*>(splitter()))
            split->oBrowserObj()->PaintDivider(p, rect());
    }
    QSize sizeHint() const override { return QSize(ANBrowserSplitView::kDividerThickness, ANBrowserSplitView::kDividerThickness); }
};

} // namespace

// ---- the grid --------------------------------------------------------------------

ANBrowserTableView::ANBrowserTableView(ANBrowser* browser, QWidget* parent) : QTableView(parent), mBrowser(browser)
{
    setObjectName(QStringLiteral("browserGrid"));
    setModel(browser);
    setItemDelegate(new ANBrowserImageCell(browser, this));
    // Qt's own selection stays off. The selected cell is the row and column kept by SetSelection,
    // which the cell delegate reads back when it paints, so selectionModel() tells nothing about
    // it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(ANBrowserImageCell::kCellHeight);
    setAcceptDrops(true);
    setDragEnabled(false); // drags start here, by hand
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, QColor::fromRgbF(0.7f, 0.7f, 0.7f));
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);
}

// Moves the mark only: no scrolling and no preview, which callers ask for themselves where they
// want them. Row and column -1 mean nothing is selected.
void ANBrowserTableView::SetSelection(int row, int col)
{
    const int oldRow = m_mSelectedRow;
    m_mSelectedRow = row;
    m_mSelectedCol = col;
    if (oldRow >= 0)
        viewport()->update(visualRect(model()->index(oldRow, 0)).united(visualRect(model()->index(oldRow, 2))));
    viewport()->update();
}

// Relies on the list being sorted by name: the first entry whose first letter is not below the
// typed one is taken. With "apple", "cat" and "dog", typing b selects "cat". When no name reaches
// the letter, the selection and the preview stay as they are.
void ANBrowserTableView::SelectRowWithChar(QChar c)
{
    const QStringList& entries = mBrowser->mCurrFileList();
    // Compared as the signed bytes they always were.
    const auto typed = static_cast<signed char>(c.toLower().toLatin1());
    for (int i = 0; i < entries.size(); ++i) {
        const QString name = lastComponent(entries[i]).toLower();
        if (name.isEmpty())
            continue;
        if (static_cast<signed char>(name.at(0).toLatin1()) >= typed) {
            SetSelection(i / ANBrowser::kColumns, i % ANBrowser::kColumns);
            scrollTo(model()->index(i / ANBrowser::kColumns, 0));
            mBrowser->BrowseIndex(i);
            return;
        }
    }
}

void ANBrowserTableView::keyPressEvent(QKeyEvent* event)
{
    // Left unaccepted so that the key can travel on to the parent widgets and the window instead
    // of being taken as type-ahead.
    if (event->modifiers() & Qt::ControlModifier) { // Command on this keyboard
        event->ignore();
        return;
    }
    const int count = int(mBrowser->mCurrFileList().size());
    const int last = count - 1;
    // With nothing selected both parts are -1, so this starts below zero, and a plain arrow key in
    // any direction is clamped to entry 0 further down.
    int index = m_mSelectedRow * ANBrowser::kColumns + m_mSelectedCol;
    const bool option = event->modifiers() & Qt::AltModifier;
    bool arrow = true;
    switch (event->key()) {
    case Qt::Key_Left: index = option ? 0 : index - 1; break;
    case Qt::Key_Right: index = option ? last : index + 1; break;
    case Qt::Key_Down:
        // With Option the target is the same column of the last row, which may be a blank cell.
        // For 8 entries in 3 rows of 3 with column 2 selected, 9 + 2 - 3 gives 8, and the clamp
        // below brings it back to 7.
        index = option ? mBrowser->numberOfRows() * ANBrowser::kColumns + m_mSelectedCol - ANBrowser::kColumns
                       : index + ANBrowser::kColumns;
        break;
    case Qt::Key_Up: index = option ? m_mSelectedCol : index - ANBrowser::kColumns; break;
    default: arrow = false; break;
    }
    if (arrow) {
        // The preview is not loaded here but in keyReleaseEvent. Holding an arrow down then runs
        // through the cells without opening each file on the way.
        mArrowDown = true;
        if (count == 0)
            return;
        index = std::clamp(index, 0, last);
        const int row = index / ANBrowser::kColumns;
        const int col = index % ANBrowser::kColumns;
        if (row != m_mSelectedRow || col != m_mSelectedCol) {
            SetSelection(row, col);
            scrollTo(model()->index(row, 0));
        }
        viewport()->update();
        event->accept();
        return;
    }
    // Computed anew because the arrow code above changes index without regard to the selection; -1
    // stands for no selection, which the range test below turns away.
    const int current = m_mSelectedRow < 0 ? -1 : m_mSelectedRow * ANBrowser::kColumns + m_mSelectedCol;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
        if (current < 0 || current >= count)
            break;
        // A copy, not a reference: OpenFolder empties the list this entry comes from while the
        // path is still in use.
        const QString path = mBrowser->mCurrFileList()[current];
        if (!mBrowser->IsFolder(current).isEmpty())
            mBrowser->OpenFolder(path);
        else if (mBrowser->utilities()->isFileQuartz(path))
            mBrowser->PlayQC();
        else if (mBrowser->utilities()->isFileMovie(path) || mBrowser->utilities()->isFileAudio(path))
            mBrowser->PlayQTMovie();
        break;
    }
    // BrowseIndex(-1) is the way to empty the preview, since an index out of range loads nothing.
    case Qt::Key_Escape:
        SetSelection(-1, -1);
        mBrowser->BrowseIndex(-1);
        break;
    default:
        if (!event->text().isEmpty())
            SelectRowWithChar(event->text().at(0));
        break;
    }
    event->accept();
}

// Loads the preview that arrow keys held back. The releases sent by auto-repeat are passed over,
// so a held key leads to one load at the end, for the cell it stopped on.
void ANBrowserTableView::keyReleaseEvent(QKeyEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier) && mArrowDown && !event->isAutoRepeat()) {
        mArrowDown = false;
        if (m_mSelectedRow >= 0)
            mBrowser->BrowseIndex(m_mSelectedRow * ANBrowser::kColumns + m_mSelectedCol);
    }
    event->accept();
}

void ANBrowserTableView::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    const QModelIndex at = indexAt(event->position().toPoint());
    // The last row may have cells past the end of the list. Their model index is valid, so the
    // list size has to be tested as well before the entry is used.
    const int i = at.isValid() ? mBrowser->indexOf(at.row(), at.column()) : -1;
    const bool inside = i >= 0 && i < mBrowser->mCurrFileList().size();
    // A left click with the Meta modifier counts as a right click. It takes the early return
    // below, so it does not arm a drag.
    const bool right = event->button() == Qt::RightButton ||
                       (event->button() == Qt::LeftButton && (event->modifiers() & Qt::MetaModifier));
    if (inside)
        SetSelection(at.row(), at.column());
    else
        SetSelection(-1, -1);
    if (right) {
        if (inside) {
            mBrowser->BrowseIndex(i);
            ShowContextMenu(event->globalPosition().toPoint());
        }
        event->accept();
        return;
    }
    mBrowser->BrowseIndex(inside ? i : -1);
    // Arms a drag, which mouseMoveEvent starts once the pointer has gone far enough from
    // mPressPos. Only a left press on an entry arms it; a press on blank space disarms it.
    mPressed = inside && event->button() == Qt::LeftButton;
    mPressPos = event->position().toPoint();
    event->accept();
}

// The first press of the pair has already selected the entry and loaded its preview through
// BrowseIndex. PlayQC and PlayQTMovie depend on that, as they take no path and start whatever the
// preview holds.
void ANBrowserTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int current = m_mSelectedRow < 0 ? -1 : m_mSelectedRow * ANBrowser::kColumns + m_mSelectedCol;
    if (current < 0 || current >= mBrowser->mCurrFileList().size() || event->button() != Qt::LeftButton)
        return;
    const QString path = mBrowser->mCurrFileList()[current];
    if (!mBrowser->IsFolder(current).isEmpty())
        mBrowser->OpenFolder(path);
    else if (mBrowser->utilities()->isFileQuartz(path))
        mBrowser->PlayQC();
    else if (mBrowser->utilities()->isFileMovie(path) || mBrowser->utilities()->isFileAudio(path))
        mBrowser->PlayQTMovie();
    event->accept();
}

void ANBrowserTableView::mouseMoveEvent(QMouseEvent* event)
{
    if (!mPressed || (event->position().toPoint() - mPressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the drag runs, so one press starts at most one drag; the next needs a new
    // press.
    mPressed = false;
    const int current = m_mSelectedRow < 0 ? -1 : m_mSelectedRow * ANBrowser::kColumns + m_mSelectedCol;
    if (QApplication::activeModalWidget() || current < 0 || current >= mBrowser->mCurrFileList().size())
        return;
    const QString path = mBrowser->mCurrFileList()[current];
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Uses a thumbnail only if the cache has one. Without it the drag still works, just with no
    // picture under the pointer, and nothing is decoded at this moment.
    if (std::shared_ptr<ANThumbnail> t = mBrowser->cachedThumbnail(path)) {
        const QImage image = t->mImage();
        if (!image.isNull()) {
            drag->setPixmap(QPixmap::fromImage(image));
            drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
        }
    }
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void ANBrowserTableView::ShowContextMenu(const QPoint& at)
{
    const int current = m_mSelectedRow * ANBrowser::kColumns + m_mSelectedCol;
    const QString path = mBrowser->mCurrFileList().value(current);
    // The entry may have been deleted since the folder was listed, and value() answers an empty
    // string for an index out of range; no menu opens in either case.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("ContextPath"));
    menu->setTitle(QStringLiteral("ContextPath"));
    const std::pair<const char*, int> items[] = {{"Reveal in Finder", 0}, {"Open with Finder", 1}};
    GVUtilities* utilities = new GVUtilities(menu);
    for (const auto& [title, tag] : items) {
        QAction* a = menu->addAction(platform::localized(title));
        platform::setRepresentedObject(a, path);
        platform::setTag(a, tag);
        // Utilities is the context object of the connection, so the connection ends when that
        // object goes. The action carries path and tag with it, and the handler needs nothing from
        // the grid, whose list may have changed meanwhile.
        connect(a, &QAction::triggered, utilities, [utilities, a] { utilities->RevealOrOpenInFinder(a); });
    }
    menu->popup(at);
}

// Lights up for whatever is dragged in, since the data is not looked at here. Whether it can be
// used is decided in dropEvent.
void ANBrowserTableView::dragEnterEvent(QDragEnterEvent* event)
{
    m_mHighlightView = true;
    viewport()->update();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ANBrowserTableView::dragMoveEvent(QDragMoveEvent* event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ANBrowserTableView::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_mHighlightView = false;
    viewport()->update();
    event->accept();
}

void ANBrowserTableView::dropEvent(QDropEvent* event)
{
    m_mHighlightView = false;
    viewport()->update();
    const QList<QUrl> urls = event->mimeData() ? event->mimeData()->urls() : QList<QUrl>();
    // Only the first URL counts; others dropped along with it are ignored. A remote URL gives an
    // empty path, which the test below refuses together with plain files.
    const QString path = !urls.isEmpty() && urls.first().isLocalFile() ? urls.first().toLocalFile() : QString();
    if (QApplication::activeModalWidget() || path.isEmpty() || !QFileInfo(path).isDir()) {
        event->ignore();
        return;
    }
    mBrowser->OpenFolder(QDir::cleanPath(path));
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ANBrowserTableView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (m_mHighlightView) {
        QPainter p(viewport());
        p.setPen(QPen(kOrange, 3));
        // A 3 pixel pen centred 4.5 pixels in covers the pixels from 3 to 6 inside the edge. It is
        // drawn after the base class so that the cells do not cover it.
        p.drawRect(QRectF(viewport()->rect()).adjusted(4.5, 4.5, -4.5, -4.5));
    }
}

void ANBrowserTableView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
}

// ---- the cell --------------------------------------------------------------------

ANBrowserImageCell::ANBrowserImageCell(ANBrowser* browser, QObject* parent)
    : QStyledItemDelegate(parent), mBrowser(browser)
{
}

QSize ANBrowserImageCell::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(kThumbnailSide, kCellHeight);
}

void ANBrowserImageCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int i = mBrowser->indexOf(index.row(), index.column());
    // The blank cells that fill up the last row. With 7 entries and 3 columns, row 2 has one entry
    // at index 6, and indexes 7 and 8 draw nothing.
    if (i >= mBrowser->mCurrFileList().size())
        return;
    const QString path = mBrowser->mCurrFileList()[i];
    auto* grid = qobject_cast<const ANBrowserTableView*>(option.widget);
    const bool selected = grid && grid->mSelectedRow() == index.row() && grid->mSelectedCol() == index.column();
    painter->save();
    const QRect r = option.rect;
    if (selected)
        painter->fillRect(r, kOrange);
    // A thumbnail that is not there yet is simply left out and the name is drawn all the same.
    // Reading that name through index.data() below is what queues the thumbnail, and
    // SetThumbnailFromPath repaints the cell when it is made.
    if (std::shared_ptr<ANThumbnail> t = mBrowser->cachedThumbnail(path))
        t->drawInRect(*painter, QRectF(r.x(), r.y(), r.width(), kThumbnailSide));
    if (selected) {
        painter->setPen(QPen(kOrange, 3));
        // Inset by half the pen width, which keeps the whole 3 pixel stroke inside the cell;
        // otherwise it would spill onto the neighbours, which do not repaint with it.
        painter->drawRect(QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5));
    }
    QFont font = painter->font();
    font.setPixelSize(10);
    painter->setFont(font);
    painter->setPen(Qt::black);
    const QRect text(r.x() + 2, r.y() + kThumbnailSide, r.width() - 4, r.height() - kThumbnailSide);
    painter->drawText(text, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideMiddle, text.width()));
    painter->restore();
}

// ---- split view ------------------------------------------------------------------

ANBrowserSplitView::ANBrowserSplitView(ANBrowser* browser, QWidget* parent)
    : QSplitter(Qt::Vertical, parent), mBrowser(browser)
{
    setObjectName(QStringLiteral("browserSplitView"));
    setHandleWidth(kDividerThickness);
    setChildrenCollapsible(false);
}

// QSplitter calls this for each widget added, not just once. With grid and preview there are two
// handles: 0 is hidden by Qt, and 1 is the visible divider that SetFileNameString and
// SetInfoString repaint.
QSplitterHandle* ANBrowserSplitView::createHandle()
{
    return new ANBrowserSplitHandle(orientation(), this);
}

void ANBrowserSplitView::resizeEvent(QResizeEvent* event)
{
    // The preview keeps its height; the grid takes the rest.
    const QList<int> before = sizes();
    QSplitter::resizeEvent(event);
    if (before.size() == 2 && before[1] > 0) {
        const int total = height() - kDividerThickness;
        // The grid keeps at least one pixel. With a total of 400 and a preview of 150 the sizes
        // become 250 and 150; if the total shrinks to 100, the preview is cut to 99 and the grid
        // gets 1.
        const int bottom = std::min(before[1], std::max(0, total - 1));
        setSizes({total - bottom, bottom});
    }
    // The movie view has no layout and must be placed by hand after each change of size. Page 2,
    // the composition view, is itself a page of the stacked widget and is resized by it.
    if (mBrowser->SelectedPreviewTabIndex() != 2)
        mBrowser->SetFrameOfMovieView();
}

// ---- previews --------------------------------------------------------------------

ANBrowserMonitorTabView::ANBrowserMonitorTabView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("browserMonitorTabView"));
}

void ANBrowserMonitorTabView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), mFillColor());
}

// Takes the move so that it does not travel on to the parent widgets.
void ANBrowserMonitorTabView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

ANChooseDiskButton::ANChooseDiskButton(QWidget* parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("browserDisks"));
    setText(platform::localized("Disks"));
}

ANBrowserImageView::ANBrowserImageView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("browserImageView"));
}

void ANBrowserImageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (mImage.isNull())
        return;
    QSizeF size = mImage.size();
    // The larger of the two ratios makes both sides fit. An 800 x 400 picture in a 200 x 200 view
    // has ratios 4 and 2, is divided by 4 to 200 x 100, and is drawn 50 pixels down. Smaller
    // pictures keep their size and are only centred.
    const double ratio = std::max(size.width() / width(), size.height() / height());
    if (ratio > 1.0)
        size /= ratio;
    const QRectF target((width() - size.width()) / 2.0, (height() - size.height()) / 2.0, size.width(), size.height());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, mImage);
}

ANBrowserQTMovieView::ANBrowserQTMovieView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("browserMovieView"));
    setFocusPolicy(Qt::ClickFocus);
    mPlay = new QToolButton(this);
    mPlay->setObjectName(QStringLiteral("moviePlay"));
    mPlay->setText(QStringLiteral("\u25B6"));
    mPlay->setAutoRaise(true);
    mScrub = new QSlider(Qt::Horizontal, this);
    mScrub->setObjectName(QStringLiteral("movieScrub"));
    mScrub->setRange(0, 1000);
    mVolume = new QSlider(Qt::Horizontal, this);
    mVolume->setObjectName(QStringLiteral("movieVolume"));
    mVolume->setRange(0, 100);
    mVolume->setValue(100);
    connect(mPlay, &QToolButton::clicked, this, [this] { TogglePlay(); });
    // sliderMoved comes only from the user's dragging, not from setValue, so the position that
    // Tick writes to the slider does not seek the movie in turn. On a movie of 40 seconds,
    // position 250 of 1000 seeks to second 10.
    connect(mScrub, &QSlider::sliderMoved, this, [this](int v) {
        if (mPlayer) {
            mPlayer->setTime(mPlayer->duration() * v / 1000.0);
            Tick();
        }
    });
    connect(mVolume, &QSlider::valueChanged, this, [this](int v) {
        if (mPlayer)
            mPlayer->setVolume(float(v) / 100.0f);
    });
    // Runs only while a movie plays; TogglePlay starts and stops it.
    mTimer.setInterval(15);
    connect(&mTimer, &QTimer::timeout, this, [this] { Tick(); });
}

// The buttons and sliders touched by ClearMovie are child widgets, deleted later by the QWidget
// destructor, so they still exist here.
ANBrowserQTMovieView::~ANBrowserQTMovieView()
{
    ClearMovie();
}

// Drops the movie before it, even if the new one then fails to open; after a failure there is no
// player and the path is empty. On success the movie stands at its start, not playing, and Tick is
// called once by hand because the timer is not running.
bool ANBrowserQTMovieView::SetMovie(const QString& path)
{
    ClearMovie();
    platform::MediaError error;
    platform::MoviePlayer::Options options;
    options.maxSide = 1024;
    mPlayer = platform::MoviePlayer::open(path, &error, options);
    if (!mPlayer)
        return false;
    m_mMoviePath = path;
    mPlayer->setTime(0.0);
    Tick();
    return true;
}

// Leaves the volume slider alone, so the level can outlast the movie. The emptied path matters
// too: CleanPreview reads it to tell whether a movie was loaded.
void ANBrowserQTMovieView::ClearMovie()
{
    mTimer.stop();
    if (mPlayer)
        mPlayer->stop();
    mPlayer.reset();
    m_mMoviePath.clear();
    mPicture = QImage();
    mPlay->setText(QStringLiteral("\u25B6"));
    mScrub->setValue(0);
    update();
}

// False for sound files and for video of no size; MovieViewFrame then leaves room for the control
// bar only.
bool ANBrowserQTMovieView::hasPicture() const
{
    return mPlayer && mPlayer->hasVideo() && !mPlayer->naturalSize().isEmpty();
}

void ANBrowserQTMovieView::SetVolume(float volume)
{
    mVolume->setValue(int(std::lround(std::clamp(volume, 0.0f, 1.0f) * 100)));
    // Needed in addition to the slider: valueChanged is not sent when the value stays the same,
    // and a newly opened player would then miss its volume. The slider holds whole percents, so
    // 0.333 reaches the player as given but volume() answers 0.33.
    if (mPlayer)
        mPlayer->setVolume(volume);
}

float ANBrowserQTMovieView::volume() const
{
    return float(mVolume->value()) / 100.0f;
}

void ANBrowserQTMovieView::TogglePlay()
{
    if (!mPlayer)
        return;
    if (mPlayer->isPlaying()) {
        mPlayer->stop();
        mTimer.stop();
        mPlay->setText(QStringLiteral("\u25B6"));
    } else {
        // A movie that has run to its end starts over; without the rewind, play would begin at a
        // point where nothing is left.
        if (mPlayer->isDone() || mPlayer->currentTime() >= mPlayer->duration())
            mPlayer->setTime(0.0);
        mPlayer->play();
        mTimer.start();
        mPlay->setText(QStringLiteral("\u275A\u275A"));
    }
}

// One step of the display, called by the timer and also directly after a seek. It takes the new
// frame if there is one, moves the slider and notices the end of the movie. Changes to the
// player's position show up only through this method.
void ANBrowserQTMovieView::Tick()
{
    if (!mPlayer)
        return;
    const platform::VideoFrame frame = mPlayer->takeFrame();
    // No new frame is normal when the timer runs faster than the video; the picture before it then
    // stays up.
    if (!frame.isNull())
        mPicture = frame.image;
    // Left alone while the user holds the slider, which would otherwise be pulled back from under
    // the pointer. The duration test avoids a division by zero. At 3 of 12 seconds the value is
    // 250.
    if (mPlayer->duration() > 0 && !mScrub->isSliderDown())
        mScrub->setValue(int(std::lround(mPlayer->currentTime() / mPlayer->duration() * 1000.0)));
    if (mPlayer->isPlaying() && mPlayer->isDone()) {
        mPlayer->stop();
        mTimer.stop();
        mPlay->setText(QStringLiteral("\u25B6"));
    }
    update();
}

void ANBrowserQTMovieView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The picture fills this area without keeping its proportions. Those are settled outside, by
    // the geometry SetFrameOfMovieView gives the view.
    const QRect picture(0, 0, width(), height() - kBarHeight);
    p.fillRect(rect(), Qt::black);
    if (!mPicture.isNull() && picture.height() > 0) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(picture, mPicture);
    }
    p.fillRect(QRect(0, height() - kBarHeight, width(), kBarHeight), QColor(60, 60, 60));
}

void ANBrowserQTMovieView::resizeEvent(QResizeEvent*)
{
    const int y = height() - kBarHeight;
    mPlay->setGeometry(0, y, 22, kBarHeight);
    // The volume slider takes 60 pixels, or a quarter of a narrow view. At a width of 200 it gets
    // 50 and starts at 150, and the scrub slider runs from 24 for 122 pixels, which leaves a gap
    // of 4.
    const int volumeWidth = std::min(60, width() / 4);
    mScrub->setGeometry(24, y, std::max(0, width() - 24 - volumeWidth - 4), kBarHeight);
    mVolume->setGeometry(width() - volumeWidth, y, volumeWidth, kBarHeight);
}

void ANBrowserQTMovieView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        TogglePlay();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

ANBrowserQCView::ANBrowserQCView(QWidget* parent) : QOpenGLWidget(parent)
{
    setObjectName(QStringLiteral("browserQCView"));
    setFocusPolicy(Qt::ClickFocus);
    // Integer division makes this 16 milliseconds. The time given to the renderer comes from the
    // clock, so late or skipped ticks do not slow the composition down.
    mRenderTimer.setInterval(1000 / 60);
    connect(&mRenderTimer, &QTimer::timeout, this, [this] { RenderWithTimer(true); });
}

ANBrowserQCView::~ANBrowserQCView()
{
    Stop();
}

// An empty path unloads the composition and answers false without a warning, which is how
// CleanPreview uses it. Asking again for the one already loaded answers true at once and leaves it
// running if it plays. After a failure neither renderer nor path remains.
bool ANBrowserQCView::LoadComposition(const QString& path)
{
    if (!path.isEmpty() && path == m_mQCFilePath && mRenderer)
        return true;
    Stop();
    mRenderer.reset();
    m_mQCFilePath.clear();
    if (path.isEmpty())
        return false;
    QString error;
    mRenderer = platform::CompositionRenderer::create(path, &error);
    if (!mRenderer) {
        qWarning("LoadComposition mRenderer = nil for file %s", qPrintable(lastComponent(path)));
        platform::beep();
        return false;
    }
    m_mQCFilePath = path;
    return true;
}

void ANBrowserQCView::Play()
{
    if (!mRenderer || mRenderTimer.isActive())
        return;
    // Time is counted from here, so a composition that was stopped begins again at 0 rather than
    // where it left off.
    mStartMs = QDateTime::currentMSecsSinceEpoch();
    mRenderTimer.start();
}

void ANBrowserQCView::Stop()
{
    mRenderTimer.stop();
}

void ANBrowserQCView::RenderWithTimer(bool fromTimer)
{
    // Without the timer, or once it has stopped, the time is 0: RenderWithTimer(false) therefore
    // shows the still opening picture. The drawing itself happens later in paintGL, which reads
    // the stored time.
    m_mRenderAtTime = fromTimer && mRenderTimer.isActive() ? (QDateTime::currentMSecsSinceEpoch() - mStartMs) / 1000.0 : 0.0;
    update();
}

void ANBrowserQCView::paintGL()
{
    QOpenGLFunctions* f = context()->functions();
    f->glClearColor(0, 0, 0, 1);
    f->glClear(GL_COLOR_BUFFER_BIT);
    if (!mRenderer)
        return;
    const qreal dpr = devicePixelRatioF();
    // Rendered at device pixels and drawn back into the logical rectangle, which keeps it sharp on
    // scaled screens: 300 units at a ratio of 1.5 make 450 pixels. The transparent fill lets the
    // black clear colour show wherever the composition paints nothing.
    QImage image(QSize(int(width() * dpr), int(height() * dpr)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!mRenderer->render(m_mRenderAtTime, image))
        return;
    QPainter p(this);
    p.drawImage(rect(), image);
}

void ANBrowserQCView::mousePressEvent(QMouseEvent* event)
{
    if (isPlaying())
        Stop();
    else
        Play();
    event->accept();
}

// ---- the browser -----------------------------------------------------------------

ANBrowser::ANBrowser(ANUtilities* anUtilities, GVUtilities* gvUtilities, QObject* parent)
    : QAbstractTableModel(parent), mANUtilObj(anUtilities), mGVUtilObj(gvUtilities)
{
    // Utilities passed in are used but not owned and must outlive the browser; for a null pointer
    // it makes its own and keeps them itself.
    if (!mANUtilObj) {
        mOwnedAn = std::make_unique<ANUtilities>();
        mANUtilObj = mOwnedAn.get();
    }
    if (!mGVUtilObj) {
        mOwnedGv = std::make_unique<GVUtilities>();
        mGVUtilObj = mOwnedGv.get();
    }
    mRefreshTimer.setSingleShot(true);
    connect(&mRefreshTimer, &QTimer::timeout, this, [this] { RefreshCurrFolder(); });
}

ANBrowser::~ANBrowser()
{
    // Requests still queued find their scan gone.
    ++mScanGeneration;
    // The widget has no parent when made, so the browser deletes it, unless a parent it was given
    // later already has; the guarded pointer is then null and the delete does nothing. Done here
    // in the body because the grid uses this object as its model and must go while the members
    // still exist.
    delete mWidget.data();
}

// Built on the first call and kept. The outlet getters and the methods that need the controls call
// this first, while methods that may run earlier test their pointer for null instead.
QWidget* ANBrowser::widget()
{
    if (mWidget)
        return mWidget.data();
    mWidget = new QWidget;
    mWidget->setObjectName(QStringLiteral("mediaBrowser"));
    auto* layout = new QVBoxLayout(mWidget.data());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* bar = new QHBoxLayout;
    mBack = new QToolButton(mWidget.data());
    mBack->setObjectName(QStringLiteral("browserBack"));
    mBack->setArrowType(Qt::LeftArrow);
    mForward = new QToolButton(mWidget.data());
    mForward->setObjectName(QStringLiteral("browserForward"));
    mForward->setArrowType(Qt::RightArrow);
    mFolderPopUp = new QComboBox(mWidget.data());
    mFolderPopUp->setObjectName(QStringLiteral("browserFolderPopUp"));
    // Long folder names must not push the disks button out of the pane.
    mFolderPopUp->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    mFolderPopUp->setMinimumContentsLength(6);
    mDisk = new ANChooseDiskButton(mWidget.data());
    bar->addWidget(mBack);
    bar->addWidget(mForward);
    bar->addWidget(mFolderPopUp, 1);
    bar->addWidget(mDisk);
    layout->addLayout(bar);
    connect(mBack, &QToolButton::clicked, this, [this] { ChooseGoBackForwardScannedFolders(-1); });
    connect(mForward, &QToolButton::clicked, this, [this] { ChooseGoBackForwardScannedFolders(1); });
    // activated comes only from the user's choice, so filling the list and setting its current
    // item in RefillFolderPopUp does not set off another scan.
    connect(mFolderPopUp, QOverload<int>::of(&QComboBox::activated), this, [this](int item) { ChooseScanFolder(item); });
    // The disks menu opens on the press.
    connect(mDisk, &QToolButton::pressed, this, [this] { ChooseDisk(); });

    mSplit = new ANBrowserSplitView(this, mWidget.data());
    mGrid = new ANBrowserTableView(this, mSplit);
    mPreviewTabs = new QStackedWidget(mSplit);
    mPreviewTabs->setObjectName(QStringLiteral("browserPreviewTabs"));
    mPreviewTabs->setAutoFillBackground(true);
    // Room for a picture and the movie bar however the pane was sized.
    mPreviewTabs->setMinimumHeight(120);
    QPalette black = mPreviewTabs->palette();
    black.setColor(QPalette::Window, Qt::black);
    mPreviewTabs->setPalette(black);
    mImageView = new ANBrowserImageView(mPreviewTabs);
    auto* moviePage = new ANBrowserMonitorTabView(mPreviewTabs);
    // The movie view sits inside a page of its own rather than being the page. The stacked widget
    // stretches its pages to full size, and the movie has to be smaller than that to keep its
    // proportions.
    mMovieView = new ANBrowserQTMovieView(moviePage);
    mQCView = new ANBrowserQCView(mPreviewTabs);
    // The order gives the page numbers used as plain figures elsewhere: 0 picture, 1 movie or
    // sound, 2 composition. Changing it means changing the ShowPreview methods and the tests
    // against 2.
    mPreviewTabs->addWidget(mImageView);
    mPreviewTabs->addWidget(moviePage);
    mPreviewTabs->addWidget(mQCView);
    mSplit->addWidget(mGrid);
    mSplit->addWidget(mPreviewTabs);
    mSplit->setStretchFactor(0, 1);
    mSplit->setStretchFactor(1, 0);
    connect(mSplit, &QSplitter::splitterMoved, this, [this] {
        if (SelectedPreviewTabIndex() != 2)
            SetFrameOfMovieView();
    });
    layout->addWidget(mSplit, 1);
    UpdateHistoryButtons();
    return mWidget.data();
}

ANBrowserTableView* ANBrowser::oImageList()
{
    widget();
    return mGrid;
}
ANBrowserSplitView* ANBrowser::oBrowserSplitView()
{
    widget();
    return mSplit;
}
QComboBox* ANBrowser::oFolderPopUp()
{
    widget();
    return mFolderPopUp;
}
QStackedWidget* ANBrowser::oPreviewTabView()
{
    widget();
    return mPreviewTabs;
}
ANBrowserImageView* ANBrowser::oImageView()
{
    widget();
    return mImageView;
}
ANBrowserQTMovieView* ANBrowser::oQTMovieView()
{
    widget();
    return mMovieView;
}
ANBrowserQCView* ANBrowser::oQCView()
{
    widget();
    return mQCView;
}

QAbstractScrollArea* ANBrowser::oBrowserScrollerView()
{
    widget();
    return mGrid;
}

// Puts the browser back to its starting state and then applies the stored settings. Each setting
// is taken only if it has the expected type, so missing or foreign values leave the defaults.
// Without a stored folder nothing is scanned and the history stays empty.
void ANBrowser::InitVariables(const platform::Dict& prefs)
{
    widget();
    m_mMovieViewVolume = 1.0f;
    mThumbnailsDict.clear();
    m_mInfoString = m_mFileNameString = QStringLiteral(" ");
    m_mScannedFolders.clear();
    m_mScannedFoldersBrowseIndex = -1;
    const platform::Value& height = platform::dictGet(prefs, QStringLiteral("browserTopSplitViewHeight"));
    if (height.isNumber())
        mStoredTopHeight = height.floatValue();
    const int total = mSplit->height() - ANBrowserSplitView::kDividerThickness;
    float top = mStoredTopHeight.value_or(float(mSplit->height()) * 2.0f / 3.0f);
    // Written as a negated comparison so that a value that is not a number fails it too. A stored
    // height that no longer fits gives way to two thirds: a splitter 600 high puts the divider at
    // 400.
    if (!(top < float(mSplit->height())) || top < 0)
        top = float(mSplit->height()) * 2.0f / 3.0f;
    if (total > 0)
        mSplit->setSizes({int(top), std::max(0, total - int(top))});
    const platform::Value& folder = platform::dictGet(prefs, QStringLiteral("browserScanFolder"));
    if (folder.isString()) {
        SetCurrScanFolder(folder.toString());
        // Taken from the member, not from the preference: SetCurrScanFolder has cleaned the path
        // or replaced a missing folder with the home folder, and the history should name the
        // folder really shown.
        m_mScannedFolders = {m_mCurrScanFolder};
        m_mScannedFoldersBrowseIndex = 0;
        ScanCurrFolder(m_mCurrScanFolder);
    }
    // Read after the scan, since the scan empties the preview and CleanPreview may then store the
    // volume of a movie shown before.
    const platform::Value& volume = platform::dictGet(prefs, QStringLiteral("browserMovieViewVolume"));
    if (volume.isNumber())
        m_mMovieViewVolume = std::clamp(volume.floatValue(), 0.0f, 1.0f);
    UpdateHistoryButtons();
}

// ---- folders ---------------------------------------------------------------------

const QStringList& ANBrowser::mBootItemsNotToScan()
{
    static const QStringList items = {
        "/.DS_Store", "/.Trashes", "/.vol", "/automount", "/Cleanup At Startup", "/Desktop DB", "/Desktop DF",
        "/File Transfer Folder", "/mach", "/mach.sym", "/TheVolumeSettingsFolder", "/Trash",
        "/TheFindByContentFolder", "/.Spotlight-V100", "/dev", "/net", "/home", "/Network", "/Volumes",
        // The kernel's own file systems, which hold no media.
        "/proc", "/sys", "/run"};
    return items;
}

// The list holds full paths and is only consulted for the root itself; a folder named "dev"
// further down is listed like any other.
bool ANBrowser::IsBootItemNotToScan(const QString& folder, const QString& path)
{
    return folder == QLatin1String("/") && mBootItemsNotToScan().contains(path);
}

const QStringList& ANBrowser::mAllExtensionsAllowed()
{
    static const QStringList extensions = {"rtf", "rtfd", "txt", "svg",  "pdf",    "obj",
                                           "3ds", "anm",  "anmp", "anmweb", "anmobj", "anmslo"};
    return extensions;
}

// Decides for a single name whether it is listed and under which path; no value means leave it
// out. An alias is replaced by its target before the kind is tested, so the answer may lie outside
// the folder. Folders always pass, files only if they exist and have a known kind.
std::optional<QString> ANBrowser::ListedPath(const QString& folder, const QString& name)
{
    // The root already ends in a slash; joining it the common way would give "//tmp" and the
    // comparison with the boot items would miss.
    QString path = folder == QLatin1String("/") ? QLatin1Char('/') + name : folder + QLatin1Char('/') + name;
    if (IsBootItemNotToScan(folder, path))
        return std::nullopt;
    GVUtilities* utilities = mGVUtilObj;
    if (utilities->IsInvisible(path, true))
        return std::nullopt;
    if (utilities->IsAlias(path) && !utilities->ResolveTheAlias(&path))
        return std::nullopt;
    const QFileInfo info(path);
    if (info.isDir())
        return path;
    ANUtilities* an = mANUtilObj;
    if (!info.exists())
        return std::nullopt;
    if (an->isFileImage(path) || an->isFileMovie(path) || an->isFileAudio(path) ||
        mAllExtensionsAllowed().contains(info.suffix().toLower()))
        return path;
    return std::nullopt;
}

// Ensures that the stored path is absolute and clean, and that it was a folder when it was set;
// anything else becomes the home folder. "/a/b/../c/" is stored as "/a/c". Other code compares and
// climbs this path as text and counts on that form.
void ANBrowser::SetCurrScanFolder(const QString& path)
{
    const QFileInfo info(path);
    m_mCurrScanFolder = !path.isEmpty() && info.isDir() ? QDir::cleanPath(info.absoluteFilePath())
                                                        : platform::paths::homeFolder();
}

QString ANBrowser::mCurrScanFolder() const
{
    return m_mCurrScanFolder.isEmpty() ? platform::paths::homeFolder() : m_mCurrScanFolder;
}

// The rows that fit fully plus one for the row cut off at the bottom. If cells were 100 high and
// the view 350, with 3 columns, that would be 3 * 3 + 3 = 12. Before the grid exists it is one
// row.
int ANBrowser::EagerCount() const
{
    const int visible = mGrid ? mGrid->viewport()->height() : 0;
    return (visible / ANBrowserImageCell::kCellHeight) * kColumns + kColumns;
}

// Shows a folder from scratch: no selection, no preview, scrolled to the top. The history is left
// to the callers, which is why going back can use it without cutting the list. RefreshCurrFolder
// is the gentler way that keeps the user's place.
void ANBrowser::ScanCurrFolder(const QString& path)
{
    widget();
    SetCurrScanFolder(path.isEmpty() ? platform::paths::homeFolder() : path);
    // The list may change only between this and endResetModel, which tells the grid to forget its
    // indexes and ask for all rows again.
    beginResetModel();
    m_mCurrFileList.clear();
    // Noted before the listing begins, so a file written while it runs counts as changed at the
    // next refresh.
    mListedAt = QDateTime::currentDateTimeUtc();
    RefillFolderPopUp();
    // Requests of the folder shown before do nothing when they run.
    ++mScanGeneration;
    // Watched first: a change made while the folder is listed is listed
    // again.
    WatchCurrFolder();
    ListCurrFolder(EagerCount());
    endResetModel();
    mGrid->scrollToTop();
    mGrid->SetSelection(-1, -1);
    ShowPreviewFromFile(QString());
    UpdateHistoryButtons();
}

// Appends to the list, so the caller must have emptied it and opened a model reset. The first
// eager entries get their thumbnails at once, which slows the scan but shows them without a
// flicker; the others wait until their cell is drawn.
void ANBrowser::ListCurrFolder(int eager)
{
    // One listing with the kind the folder records for each name, no status
    // call per item; only links, the root's items and names of unrecorded
    // kind take the slower way through the utilities.
    QSet<QString> extensions;
    for (const QStringList* list : {&mANUtilObj->mImageExtensionsArray(), &mANUtilObj->mMovieExtensionsArray(),
                                    &mANUtilObj->mAudioExtensionsArray(), &mAllExtensionsAllowed()})
        for (const QString& e : *list)
            extensions.insert(e.toLower());
    const bool root = m_mCurrScanFolder == QLatin1String("/");
    const QString prefix = root ? m_mCurrScanFolder : m_mCurrScanFolder + QLatin1Char('/');
    std::vector<platform::FolderEntry> entries = platform::listFolder(m_mCurrScanFolder);
    platform::sortByName(entries);
    m_mCurrFileList.reserve(qsizetype(entries.size()));
    using Kind = platform::FolderEntry::Kind;
    for (const platform::FolderEntry& entry : entries) {
        const QString& name = entry.name;
        std::optional<QString> listed;
        // These need a closer look: the root has its own items to skip, a link must be resolved
        // before its kind is known, and an unknown kind has to be asked for.
        if (root || entry.kind == Kind::Link || entry.kind == Kind::Unknown) {
            listed = ListedPath(m_mCurrScanFolder, name);
        } else if (name.startsWith(QLatin1Char('.'))) {
            continue;
        } else if (entry.kind == Kind::Folder) {
            listed = prefix + name;
        } else {
            // Everything after the last dot, in lower case like the set: "Photo.JPG" gives "jpg"
            // and "a.b.svg" gives "svg". A name without a dot stays unlisted.
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0 && extensions.contains(name.mid(dot + 1).toLower()))
                listed = prefix + name;
        }
        if (!listed)
            continue;
        // Tested before the entry is appended, so the size is its own index; an eager count of 12
        // covers entries 0 to 11.
        if (m_mCurrFileList.size() < eager)
            MakeThumbnailFromPath(*listed);
        m_mCurrFileList << *listed;
    }
}

void ANBrowser::WatchCurrFolder()
{
    if (!mFolderWatcher) {
        mFolderWatcher = new QFileSystemWatcher(this);
        connect(mFolderWatcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& changed) {
            // Of the folder above the one shown, only the one shown going
            // away or coming at its path counts.
            if (changed != mWatchedFolder && platform::folderIdentity(m_mCurrScanFolder) == mWatchedIdentity)
                return;
            // Gathers a burst of changes into one refresh. A short wait that is already running is
            // not started again, so steady changes cannot put the refresh off forever, while the
            // longer wait for a file being written is cut short.
            if (!mRefreshTimer.isActive() || mRefreshTimer.remainingTime() > kRefreshDelayMs)
                mRefreshTimer.start(kRefreshDelayMs);
        });
    }
    // While the folder shown is gone, the nearest folder above it that
    // exists tells when it is made again; then the folder itself is
    // watched anew (a watch ends with the folder it was put on). A watch
    // goes with its folder when that is renamed: the folder above tells
    // when the one shown leaves its path or another comes to it.
    QString target = m_mCurrScanFolder;
    // Climbs to the nearest folder that exists: if "/a/b/c" and "/a/b" are gone, "/a" is watched.
    // At the root the parent is the path itself, which ends the loop with nothing to watch.
    while (!target.isEmpty() && !QFileInfo(target).isDir()) {
        const QString up = QFileInfo(target).absolutePath();
        target = up == target ? QString() : up;
    }
    QStringList wanted;
    if (!target.isEmpty())
        wanted << target;
    // The folder above is added only while the shown one exists; after a climb the target is
    // itself already a folder above. The root has no other folder above it.
    if (const QString above = QFileInfo(target).absolutePath(); target == m_mCurrScanFolder && above != target)
        wanted << above;
    const std::optional<platform::FolderIdentity> identity = platform::folderIdentity(target);
    QStringList watched = mFolderWatcher->directories();
    watched.sort();
    QStringList sortedWanted = wanted;
    sortedWanted.sort();
    // Nothing to do if the same places are watched already. The identity is compared too, because
    // another folder may have taken the same path, and the old watch would not follow it. Both
    // lists are sorted first as the watcher promises no order.
    if (watched == sortedWanted && target == mWatchedFolder && identity == mWatchedIdentity)
        return;
    // Both calls are guarded because QFileSystemWatcher prints a warning when it is given an empty
    // list.
    if (!watched.isEmpty())
        mFolderWatcher->removePaths(watched);
    if (!wanted.isEmpty())
        mFolderWatcher->addPaths(wanted);
    mWatchedFolder = target;
    mWatchedIdentity = identity;
}

// Lists the shown folder again after a change on disk, while selection, preview and scroll
// position stay. The selection is remembered by path, as new or removed files shift the positions.
// If the selected file is gone, selection and preview are cleared.
void ANBrowser::RefreshCurrFolder()
{
    if (!mGrid)
        return;
    const int selected = mGrid->mSelectedRow() >= 0 ? indexOf(mGrid->mSelectedRow(), mGrid->mSelectedCol()) : -1;
    const QString selectedPath =
        selected >= 0 && selected < m_mCurrFileList.size() ? m_mCurrFileList[selected] : QString();
    const int scrolled = mGrid->verticalScrollBar()->value();
    const QSet<QString> before(m_mCurrFileList.begin(), m_mCurrFileList.end());
    beginResetModel();
    // The cells' queued thumbnail requests name places that may have moved.
    ++mScanGeneration;
    m_mCurrFileList.clear();
    WatchCurrFolder();
    // The cells on screen ask for their thumbnails as they are drawn.
    ListCurrFolder(0);
    // A thumbnail kept for a name is made again when the file is new to
    // the folder (it may replace one of that name) or was written since
    // the last listing; a file still being written is looked at again.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Set back a little from the last listing, so a file written just before it, perhaps not yet
    // complete when its thumbnail was made, is counted as changed.
    const QDateTime since = mListedAt.isValid() ? mListedAt.addMSecs(-kFreshFileMs) : QDateTime();
    mListedAt = now;
    bool writing = false;
    for (const QString& path : std::as_const(m_mCurrFileList)) {
        const bool known = before.contains(path);
        // A file that was listed before but has no thumbnail has nothing to throw away, so its
        // date need not be read; its cell makes a new one when drawn.
        if (known && !mThumbnailsDict.count(path))
            continue;
        const QDateTime modified = QFileInfo(path).lastModified().toUTC();
        const qint64 age = modified.msecsTo(now);
        // A date in the future gives a negative age and does not count as being written; without
        // that test such a file would keep the refresh going until its date had passed. If the
        // limit were 2000, a file written 500 ms ago would bring another refresh.
        writing = writing || (age >= 0 && age < kFreshFileMs);
        if (!known || !since.isValid() || modified >= since)
            mThumbnailsDict.erase(path);
    }
    // Comes after the old thumbnails are dropped, so that the repaint it leads to finds them
    // missing and queues new ones.
    endResetModel();
    const int at = selectedPath.isEmpty() ? -1 : int(m_mCurrFileList.indexOf(selectedPath));
    if (at >= 0) {
        mGrid->SetSelection(at / kColumns, at % kColumns);
    } else if (!selectedPath.isEmpty()) {
        mGrid->SetSelection(-1, -1);
        ShowPreviewFromFile(QString());
    }
    mGrid->verticalScrollBar()->setValue(scrolled);
    if (writing && !mRefreshTimer.isActive())
        mRefreshTimer.start(kFreshFileMs);
}

// Item n is the folder n levels up, and ChooseScanFolder counts on that. For "/home/media" the
// items are "media", "home" and "/", so item 2 leads to the root.
void ANBrowser::RefillFolderPopUp()
{
    if (!mFolderPopUp)
        return;
    mFolderPopUp->clear();
    QString folder = m_mCurrScanFolder;
    while (true) {
        mFolderPopUp->addItem(folder == QLatin1String("/") ? QStringLiteral("/") : lastComponent(folder), folder);
        if (folder == QLatin1String("/") || folder.isEmpty())
            break;
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder)
            break;
        folder = up;
    }
    mFolderPopUp->setCurrentIndex(0);
}

// Opening a folder after going back drops the way forward, as in a web browser. With A, B, C and
// position 0, opening D leaves A, D and position 1. From the empty state, position -1, the new
// folder becomes entry 0.
void ANBrowser::CutHistoryAndAppend(const QString& folder)
{
    while (m_mScannedFolders.size() > m_mScannedFoldersBrowseIndex + 1)
        m_mScannedFolders.removeLast();
    m_mScannedFolders << folder;
    m_mScannedFoldersBrowseIndex = int(m_mScannedFolders.size()) - 1;
}

void ANBrowser::OpenFolder(const QString& path)
{
    if (path.isEmpty())
        return;
    CutHistoryAndAppend(QDir::cleanPath(path));
    ScanCurrFolder(path);
    CleanPreview();
    UpdateHistoryButtons();
}

// Climbs by the number of the item and remembers the last folder it came through, to select it in
// the new listing. From "/a/b/c", item 2 shows "/a" with "b" selected. Item 0 is the folder
// already shown and does nothing.
void ANBrowser::ChooseScanFolder(int item)
{
    if (item <= 0)
        return;
    QString folder = mCurrScanFolder();
    QString passed;
    for (int i = 0; i < item && folder != QLatin1String("/"); ++i) {
        passed = lastComponent(folder);
        folder = QFileInfo(folder).absolutePath();
    }
    CutHistoryAndAppend(folder);
    ScanCurrFolder(folder);
    SelectChildFolder(passed);
    UpdateHistoryButtons();
}

// The step is -1 or 1 from the two buttons. It moves the position within the history and does not
// append, so the other direction stays open. A step past either end is ignored.
void ANBrowser::ChooseGoBackForwardScannedFolders(int step)
{
    if (m_mScannedFolders.size() < 2)
        return;
    const int position = m_mScannedFoldersBrowseIndex + step;
    if (position < 0 || position >= m_mScannedFolders.size())
        return;
    m_mScannedFoldersBrowseIndex = position;
    ScanCurrFolder(m_mScannedFolders[position]);
    UpdateHistoryButtons();
}

void ANBrowser::UpdateHistoryButtons()
{
    if (mBack)
        mBack->setEnabled(m_mScannedFoldersBrowseIndex > 0);
    if (mForward)
        mForward->setEnabled(m_mScannedFoldersBrowseIndex >= 0 &&
                             m_mScannedFoldersBrowseIndex + 1 < m_mScannedFolders.size());
}

// Marks the first entry of that name and scrolls to it, without loading a preview. If there is
// none, the empty selection the scan left stays.
void ANBrowser::SelectChildFolder(const QString& name)
{
    const QString wanted = lastComponent(name);
    for (int i = 0; i < m_mCurrFileList.size(); ++i)
        if (lastComponent(m_mCurrFileList[i]) == wanted) {
            mGrid->SetSelection(i / kColumns, i % kColumns);
            mGrid->scrollTo(index(i / kColumns, 0));
            return;
        }
}

std::vector<std::pair<QString, QString>> ANBrowser::DiskMenuEntries()
{
    std::vector<std::pair<QString, QString>> entries;
    entries.emplace_back(QStringLiteral("/"), QStringLiteral("/"));
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if (!volume.isValid() || !volume.isReady())
            continue;
        for (const char* prefix : {"/media/", "/run/media/", "/mnt/"})
            if (root.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) {
                entries.emplace_back(lastComponent(root), root);
                break;
            }
    }
    // An empty pair stands for the separator, which ChooseDisk recognises by its empty path.
    // Favourites without a path are therefore skipped below, as they would draw further
    // separators.
    entries.emplace_back(QString(), QString());
    GVUtilities* utilities = mGVUtilObj;
    if (const std::optional<platform::Array> favourites = utilities->GetFavouriteUserFolders())
        for (const platform::Value& v : *favourites) {
            const QString path = platform::dictGet(v.toDict(), QStringLiteral("path")).toString();
            if (!path.isEmpty())
                entries.emplace_back(lastComponent(path), path);
        }
    return entries;
}

void ANBrowser::ChooseDisk()
{
    auto* menu = new QMenu(mDisk);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("ContextDisks"));
    QFileIconProvider icons;
    for (const auto& [title, path] : DiskMenuEntries()) {
        if (path.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(icons.icon(QFileInfo(path)), title);
        a->setData(path);
        // The path is copied into a name of its own because, before C++20, a lambda may not
        // capture a structured binding directly; the menu also outlives the loop and the list it
        // came from.
        connect(a, &QAction::triggered, this, [this, p = path] { SetDisk(p); });
    }
    menu->popup(mDisk->mapToGlobal(QPoint(0, mDisk->height())));
    // popup returns at once and the menu takes the mouse release, so the button would stay pressed
    // in without this.
    mDisk->setDown(false);
}

// The volume may have been unmounted while the menu was open; the choice is then dropped and the
// folder shown stays.
void ANBrowser::SetDisk(const QString& path)
{
    if (QFileInfo(path).isDir())
        OpenFolder(path);
}

// ---- entries ---------------------------------------------------------------------

QString ANBrowser::IsFolder(int index) const
{
    if (index < 0 || index >= m_mCurrFileList.size())
        return {};
    const QString& path = m_mCurrFileList[index];
    return QFileInfo(path).isDir() ? path : QString();
}

// The single way from the grid to the preview. A folder, a file that has disappeared and an index
// out of range, such as the -1 used on purpose, all empty the preview.
void ANBrowser::BrowseIndex(int index)
{
    if (index < 0 || index >= m_mCurrFileList.size() || !QFileInfo::exists(m_mCurrFileList[index]) ||
        !IsFolder(index).isEmpty()) {
        ShowPreviewFromFile(QString());
        return;
    }
    ShowPreviewFromFile(m_mCurrFileList[index]);
}

// ---- preview ---------------------------------------------------------------------

int ANBrowser::SelectedPreviewTabIndex() const
{
    return mPreviewTabs ? mPreviewTabs->currentIndex() : 0;
}

void ANBrowser::SetFileNameString(const QString& text)
{
    m_mFileNameString = text;
    // Handle 1 is the divider on which the text is painted. It may not exist yet, in which case
    // the text waits in the member for the first paint.
    if (mSplit && mSplit->handle(1))
        mSplit->handle(1)->update();
}

void ANBrowser::SetInfoString(const QString& text)
{
    m_mInfoString = text;
    if (mSplit && mSplit->handle(1))
        mSplit->handle(1)->update();
}

void ANBrowser::PaintDivider(QPainter& painter, const QRect& rect) const
{
    QLinearGradient ruler(rect.topLeft(), rect.bottomLeft());
    ruler.setColorAt(0, QColor(226, 226, 226));
    ruler.setColorAt(1, QColor(190, 190, 190));
    painter.fillRect(rect, ruler);
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    auto line = [&](const QString& text, int y) {
        const QString shown = metrics.elidedText(text, Qt::ElideMiddle, rect.width() - 4);
        const int x = rect.x() + rect.width() / 2 - metrics.horizontalAdvance(shown) / 2;
        // drawText takes the baseline, so the ascent is added to make y the top of the line.
        // Eliding in the middle keeps both the start of a long file name and its extension
        // readable.
        painter.drawText(QPoint(x, rect.y() + y + metrics.ascent()), shown);
    };
    line(m_mFileNameString, 7);
    line(m_mInfoString, 22);
}

// Releases whatever the preview holds and empties both lines of the divider. It does not change
// the page; that is left to the caller.
void ANBrowser::CleanPreview()
{
    widget();
    mImageView->setImage(QImage());
    if (!mMovieView->mMoviePath().isEmpty()) {
        // Must be read before the movie is dropped, and only if there was one: the level the user
        // set is carried over to the next movie by ShowPreviewFromMovie.
        m_mMovieViewVolume = mMovieView->volume();
        mMovieView->ClearMovie();
    }
    mQCView->Stop();
    mQCView->LoadComposition(QString());
    SetFileNameString(QString());
    SetInfoString(QString());
}

// Empties the preview first, so a failed load cannot leave the file before it on view. Each loader
// switches to its own page and answers whether it succeeded. On failure, or for an unknown kind,
// page 0 comes back with the "No preview" text.
void ANBrowser::ShowPreviewFromFile(const QString& path)
{
    CleanPreview();
    if (path.isEmpty()) {
        SetFileNameString(QString());
        SetInfoString(QString());
        mQCView->RenderWithTimer(false);
        mPreviewTabs->setCurrentIndex(0);
        return;
    }
    ANUtilities* an = mANUtilObj;
    bool shown = false;
    bool kind = true;
    if (an->isFileImage(path))
        shown = ShowPreviewFromImage(path);
    else if (an->isFileQuartz(path))
        shown = ShowPreviewFromQC(path);
    else if (an->isFileMovie(path) || an->isFileAudio(path))
        shown = ShowPreviewFromMovie(path);
    else if (mAllExtensionsAllowed().contains(QFileInfo(path).suffix().toLower())) {
        // Listed kinds without a preview, such as rtf or obj, show their name in the divider and
        // nothing else; this is not treated as a failure.
        SetFileNameString(lastComponent(path));
        SetInfoString(QString());
        return;
    } else
        kind = false;
    if (!kind || !shown) {
        SetFileNameString(platform::localized("No preview"));
        SetInfoString(QString());
        mQCView->RenderWithTimer(false);
        mPreviewTabs->setCurrentIndex(0);
    }
}

bool ANBrowser::ShowPreviewFromImage(const QString& path)
{
    mPreviewTabs->setCurrentIndex(0);
    std::unique_ptr<ANThumbnail> preview =
        ANThumbnail::initPreviewWithPath(path, QSizeF(ANThumbnail::kPreviewSide, ANThumbnail::kPreviewSide));
    if (!preview)
        return false;
    const QImage image = preview->mImage();
    mImageView->setImage(image);
    QString info = QStringLiteral("%1 x %2").arg(image.width()).arg(image.height());
    const int depth = image.depth();
    if (depth > 0)
        info += QStringLiteral(" - %1 bits").arg(depth);
    GVUtilities* utilities = mGVUtilObj;
    SetFileNameString(lastComponent(path));
    SetInfoString(info + QStringLiteral(" - ") + utilities->FileSizeString(path));
    return true;
}

// Days and hours are left out while they are zero, but minutes and seconds always appear. 59 gives
// "00:59", 3725.9 gives "01:02:05" and 90061 gives "1:01:01:01"; only the days go without a
// leading zero. A negative length is shown as "00:00".
QString ANBrowser::DurationText(double seconds)
{
    const qint64 total = qint64(std::max(0.0, std::floor(seconds)));
    const qint64 fields[] = {total / 86400, (total / 3600) % 24, (total / 60) % 60, total % 60};
    int first = 0;
    while (first < 2 && fields[first] == 0)
        ++first;
    QStringList parts;
    for (int i = first; i < 4; ++i)
        parts << (i == 0 ? QString::number(fields[i]) : QStringLiteral("%1").arg(fields[i], 2, 10, QLatin1Char('0')));
    return parts.join(QLatin1Char(':'));
}

// The duration counts in units of 1 / timeScale seconds: 240 frames over 6000 units at 600 per
// second are 10 seconds, hence 24. A duration of zero or less gives 0, which FrameRateText turns
// into no text.
double ANBrowser::FrameRate(qint64 frames, int timeScale, qint64 durationValue)
{
    return durationValue > 0 ? double(frames) * timeScale / double(durationValue) : 0.0;
}

// Two decimals appear only when they matter: 29.97 gives "29.97 fps - ", 25 gives "25 fps - ". The
// separator belongs to the text, so a missing rate leaves no stray dash in the info line.
QString ANBrowser::FrameRateText(double rate)
{
    if (!(rate > 0))
        return {};
    if (rate - std::floor(rate) >= 0.01)
        return QString::asprintf("%.2f fps - ", rate);
    return QString::asprintf("%.0f fps - ", rate);
}

QString ANBrowser::SizeText(QSize natural)
{
    if (natural.width() < 1 || natural.height() < 1)
        return {};
    return QStringLiteral("%1 x %2 - ").arg(natural.width()).arg(natural.height());
}

// Places the movie view in a page of W x H. No movie gets the standard frame, sound only the 16
// pixel bar. In a page of 300 x 215, a 1200 x 400 video has ratios 4 and 2, becomes 300 x 100, and
// the frame is 117 high with the bar. A video that fits takes pictureArea.
QRect ANBrowser::MovieViewFrame(int W, int H, std::optional<QSize> natural, bool hasPicture, QSize pictureArea)
{
    const QRect standard(0, -1, W, H - 15);
    if (!natural)
        return standard;
    if (!hasPicture)
        return QRect(0, -1, W, 16);
    int w = natural->width();
    int h = natural->height();
    if (w > W || h > H - 15) {
        const double ratio = std::max(double(w) / W, double(h) / (H - 15));
        w = int(w / ratio);
        h = int(h / ratio);
    } else {
        w = pictureArea.width();
        h = pictureArea.height();
    }
    return QRect((W - w) / 2, -1, w, int(std::trunc(h + 16.0)) + 1);
}

void ANBrowser::SetFrameOfMovieView()
{
    if (!mMovieView || !mPreviewTabs)
        return;
    const int W = mPreviewTabs->width();
    const int H = mPreviewTabs->height();
    std::optional<QSize> natural;
    // Three cases are told apart: no value means no movie, 0 x 0 a movie without video, anything
    // else the video's own size. That same size is passed as pictureArea, so a small video is not
    // enlarged.
    if (mMovieView->player())
        natural = mMovieView->player()->hasVideo() ? mMovieView->player()->naturalSize() : QSize(0, 0);
    QRect frame = MovieViewFrame(W, H, natural, mMovieView->hasPicture(), natural.value_or(QSize()));
    // The page's own coordinates start at its top: the -1 keeps the bar
    // flush with the bottom of a picture that fills the page.
    frame.moveTop(std::max(0, frame.top()));
    mMovieView->setGeometry(frame);
    mPreviewTabs->update();
}

bool ANBrowser::ShowPreviewFromMovie(const QString& path)
{
    mPreviewTabs->setCurrentIndex(1);
    QString resolved = path;
    GVUtilities* utilities = mGVUtilObj;
    utilities->ResolveTheAlias(&resolved);
    if (!mMovieView->SetMovie(resolved)) {
        qWarning("Error ShowPreviewFromMovie initWithURL: %s", qPrintable(path));
        return false;
    }
    platform::MoviePlayer* player = mMovieView->player();
    const QString size = player->hasVideo() ? SizeText(player->naturalSize()) : QString();
    // The player has just been opened and knows nothing of the level used before;
    // m_mMovieViewVolume carries it over from the last movie or the stored setting.
    mMovieView->SetVolume(m_mMovieViewVolume);
    const QString duration = DurationText(player->duration());
    const QString rate = player->hasVideo() ? FrameRateText(player->frameRate()) : QString();
    // Size and rate bring their own separators and may be empty. A video reads "640 x 480 - 01:30
    // - 25 fps - " and then the file size; a sound file begins with the duration.
    SetInfoString(QStringLiteral("%1%2 - %3%4").arg(size, duration, rate, utilities->FileSizeString(path)));
    SetFileNameString(lastComponent(path));
    SetFrameOfMovieView();
    mMovieView->update();
    return true;
}

bool ANBrowser::ShowPreviewFromQC(const QString& path)
{
    mPreviewTabs->setCurrentIndex(2);
    if (!mQCView->LoadComposition(path)) {
        qWarning("ShowPreviewFromQC loaded = NO for file %s", qPrintable(lastComponent(path)));
        return false;
    }
    // Shows the picture at time 0 without starting it; playing begins with a click on the view or
    // through PlayQC.
    mQCView->RenderWithTimer(false);
    SetFileNameString(lastComponent(path));
    SetInfoString(QString());
    return true;
}

void ANBrowser::PlayQC()
{
    if (!mQCView)
        return;
    if (mQCView->isPlaying())
        mQCView->Stop();
    else
        mQCView->Play();
}

// Only starts a movie. If it is already playing, a further double click or Space in the grid does
// not pause it, unlike PlayQC, which switches back and forth.
void ANBrowser::PlayQTMovie()
{
    if (mMovieView && mMovieView->player() && !mMovieView->player()->isPlaying())
        mMovieView->TogglePlay();
}

// Before the pane has a real size, the height from the settings is answered unchanged, so reading
// it early does not lose the stored value; without one it is 200.
float ANBrowser::TopSplitViewHeight() const
{
    if (!mSplit || mSplit->sizes().isEmpty() || mSplit->sizes().first() <= 0)
        return mStoredTopHeight.value_or(200.0f);
    return float(mSplit->sizes().first());
}

// ---- thumbnails ------------------------------------------------------------------

std::shared_ptr<ANThumbnail> ANBrowser::cachedThumbnail(const QString& path) const
{
    const auto it = mThumbnailsDict.find(path);
    return it == mThumbnailsDict.end() ? nullptr : it->second;
}

// When the cache is full, the entry that comes first in the container goes, which says nothing
// about its age. It is made again when its cell is next drawn. Replacing a thumbnail for a path
// already held needs no room and drops nothing.
void ANBrowser::StoreThumbnail(const QString& path, std::shared_ptr<ANThumbnail> value)
{
    if (mThumbnailsDict.size() >= kMaxThumbnails && !mThumbnailsDict.count(path))
        mThumbnailsDict.erase(mThumbnailsDict.begin());
    mThumbnailsDict[path] = std::move(value);
}

// Answers the kept thumbnail if there is one, so a repeated request costs only a lookup. The order
// of the tests matters: svg is also in mAllExtensionsAllowed and would get a plain icon if that
// list were asked first.
std::shared_ptr<ANThumbnail> ANBrowser::MakeThumbnailFromPath(const QString& path)
{
    if (const auto it = mThumbnailsDict.find(path); it != mThumbnailsDict.end())
        return it->second;
    const QSizeF size(ANThumbnail::kGridSide, ANThumbnail::kGridSide);
    ANUtilities* an = mANUtilObj;
    const QFileInfo info(path);
    std::unique_ptr<ANThumbnail> made;
    if (info.isDir())
        made = ANThumbnail::initThumbnailWithIconPath(path, size);
    else if (an->isFileImage(path))
        made = ANThumbnail::initThumbnailWithPath(path, size);
    else if (an->isFileQuartz(path))
        made = ANThumbnail::initThumbnailWithMoviePath(path, size);
    else if (an->isFileAudio(path))
        made = ANThumbnail::initThumbnailWithSoundPath(path, size);
    else if (info.suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0)
        made = ANThumbnail::initThumbnailWithSVGPath(path, size);
    else if (mAllExtensionsAllowed().contains(info.suffix().toLower()))
        made = ANThumbnail::initThumbnailWithIconPath(path, size);
    else if (an->isFileMovie(path))
        made = ANThumbnail::initThumbnailWithMoviePath(path, size);
    else
        made = ANThumbnail::initThumbnailWithIconPath(path, size);
    // The icon also steps in when a file cannot be read. Should that fail too, the null result is
    // stored all the same, so data() finds an entry and does not ask again at each repaint.
    if (!made)
        made = ANThumbnail::initThumbnailWithIconPath(path, size);
    std::shared_ptr<ANThumbnail> value(std::move(made));
    StoreThumbnail(path, value);
    return value;
}

// Puts the work off to the event loop, as it is called in the middle of painting, where decoding a
// file would hold up the grid. The generation is taken now, so the request can tell later whether
// its listing is still shown.
void ANBrowser::ScheduleThumbnail(const QString& path, int col, int row)
{
    const quint64 generation = mScanGeneration;
    QMetaObject::invokeMethod(
        this, [this, path, col, row, generation] { SetThumbnailFromPath(path, col, row, generation); },
        Qt::QueuedConnection);
}

void ANBrowser::SetThumbnailFromPath(const QString& path, int col, int row, quint64 generation)
{
    // After a new listing the row and column may belong to another file, so the request is dropped
    // before it decodes anything; the new cells queue their own.
    if (generation != mScanGeneration) {
        ++mDeferredDropped;
        return;
    }
    ++mDeferredRun;
    MakeThumbnailFromPath(path);
    if (mGrid)
        mGrid->update(index(row, col));
}

// ---- the model -------------------------------------------------------------------

int ANBrowser::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : numberOfRows();
}

int ANBrowser::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

// Reading the name has a side effect: a missing thumbnail is queued. This keeps the work to the
// cells that are really drawn. Several requests for the same path may pile up before the first
// runs, and the later ones then find it in the cache.
QVariant ANBrowser::data(const QModelIndex& idx, int role) const
{
    if (!idx.isValid() || role != Qt::DisplayRole)
        return {};
    const int i = indexOf(idx.row(), idx.column());
    if (i >= m_mCurrFileList.size())
        return {};
    const QString& path = m_mCurrFileList[i];
    if (!mThumbnailsDict.count(path))
        const_cast<ANBrowser*>(this)->ScheduleThumbnail(path, idx.column(), idx.row());
    return lastComponent(path);
}

// Never selectable or editable; the grid keeps its own selection and starts its drags itself.
Qt::ItemFlags ANBrowser::flags(const QModelIndex& idx) const
{
    return idx.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
