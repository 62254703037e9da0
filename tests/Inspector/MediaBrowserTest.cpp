// The media browser on folders the tests make: what a scan lists, the
// grid's keys, type-select and history driven by real key and mouse
// events, thumbnails of every kind and their cache, the preview's lines,
// and the deferred thumbnails of a folder left behind.
#include "tests/ExifJpeg.h"
#include "tests/Platform/Media/SyntheticMedia.h"
#include "tests/TestSupport.h"

#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/GVUtilities.h"
#include "Classes/Inspector/ANBrowser.h"
#include "Classes/Inspector/ANThumbnail.h"
#include "Platform/FolderListing.h"
#include "Platform/Media/MoviePlayer.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QScrollBar>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QPainter>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace {

quint32 crc32Of(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char b : bytes) {
        crc ^= quint8(b);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

bool writePng(const QString& path, QSize size, QColor colour = Qt::red)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "PNG");
}

class MediaBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mBrowser = std::make_unique<ANBrowser>(nullptr, nullptr);
        mBrowser->widget()->resize(260, 520);
        mBrowser->widget()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mBrowser->widget()));
    }
    QString folder(const QString& name)
    {
        const QString path = mScratch.file(name);
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
    // The media fixtures of one folder.
    QString mediaFolder()
    {
        const QString f = folder("media");
        EXPECT_TRUE(writePng(f + "/picture.png", QSize(400, 100)));
        EXPECT_TRUE(mediatest::writeWav(f + "/sound.wav", 8000, 1, 1.0));
        mediatest::MovieRecipe recipe;
        recipe.videoCodec = QStringLiteral("mjpeg");
        recipe.frames = 4;
        recipe.fps = 4;
        QString error;
        EXPECT_TRUE(mediatest::writeMovie(f + "/clip.mov", recipe, &error)) << error.toStdString();
        EXPECT_TRUE(testsupport::writeFile(f + "/paper.pdf", "%PDF-1.4\n%%EOF\n"));
        EXPECT_TRUE(testsupport::writeFile(f + "/.hidden.png", "x"));
        EXPECT_TRUE(QFile::link(f + "/gone.png", f + "/dangling.png"));
        EXPECT_TRUE(QFile::link(f + "/picture.png", f + "/alias.png"));
        EXPECT_TRUE(testsupport::writeFile(f + "/unknown.xyz", "x"));
        return f;
    }
    QStringList listedNames() const
    {
        QStringList names;
        for (const QString& p : mBrowser->mCurrFileList())
            names << QFileInfo(p).fileName();
        names.sort();
        return names;
    }
    ANBrowserTableView* grid() const { return mBrowser->oImageList(); }
    int selectedIndex() const
    {
        return grid()->mSelectedRow() < 0 ? -1 : grid()->mSelectedRow() * 3 + grid()->mSelectedCol();
    }

    testsupport::ScratchDir mScratch;
    std::unique_ptr<ANBrowser> mBrowser;
};

} // namespace

TEST_F(MediaBrowserTest, AScanListsMediaFoldersAndKnownFilesWithLinksResolved)
{
    const QString f = mediaFolder();
    folder("media/Network");
    mBrowser->OpenFolder(f);
    // The link lists its target; the dot file, the dangling link and the
    // unknown kind are left out; "Network" is only hidden at the root.
    EXPECT_EQ(listedNames(), QStringList({"Network", "clip.mov", "paper.pdf", "picture.png", "picture.png",
                                          "sound.wav"}));
    EXPECT_TRUE(mBrowser->mCurrFileList().contains(f + "/picture.png"));
    EXPECT_EQ(mBrowser->rowCount(), 2);
    EXPECT_EQ(mBrowser->mCurrScanFolder(), f);

    // The root's own items, by the pure predicate.
    for (const char* hidden : {"/Network", "/Volumes", "/dev", "/home", "/proc", "/sys", "/run", "/.vol"})
        EXPECT_TRUE(ANBrowser::IsBootItemNotToScan("/", hidden)) << hidden;
    EXPECT_FALSE(ANBrowser::IsBootItemNotToScan("/", "/usr"));
    EXPECT_FALSE(ANBrowser::IsBootItemNotToScan(f, f + "/Network"));
    EXPECT_EQ(ANBrowser::mBootItemsNotToScan().size(), 22);

    // Four entries make two rows; the empty cells select nothing.
    const QString four = folder("four");
    for (const char* n : {"a.png", "b.png", "c.png", "d.png"})
        ASSERT_TRUE(writePng(four + "/" + n, QSize(8, 8)));
    mBrowser->OpenFolder(four);
    EXPECT_EQ(mBrowser->rowCount(), 2);
    const QRect empty = grid()->visualRect(mBrowser->index(1, 2));
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, empty.center());
    EXPECT_EQ(selectedIndex(), -1);
    const QRect first = grid()->visualRect(mBrowser->index(1, 0));
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    EXPECT_EQ(selectedIndex(), 3);

    // An empty folder: no rows, an empty preview; a missing one: home.
    mBrowser->OpenFolder(folder("empty"));
    EXPECT_EQ(mBrowser->rowCount(), 0);
    EXPECT_EQ(mBrowser->oImageView()->image().isNull(), true);
    mBrowser->ScanCurrFolder(mScratch.file("missing"));
    EXPECT_EQ(mBrowser->mCurrScanFolder(), QDir::homePath());
}

TEST_F(MediaBrowserTest, ArrowKeysTypeSelectAndEscapeMoveTheGridsOwnSelection)
{
    const QString seven = folder("seven");
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(writePng(seven + QStringLiteral("/%1.png").arg(i), QSize(8, 8)));
    mBrowser->OpenFolder(seven);
    ASSERT_EQ(mBrowser->mCurrFileList().size(), 7);
    grid()->setFocus();
    struct Case {
        int from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int to;
    };
    const Case cases[] = {
        {1, Qt::Key_Down, Qt::AltModifier, 6}, // 1 + 9 - 3 = 7, clamped to 6
        {4, Qt::Key_Up, Qt::AltModifier, 1},   {4, Qt::Key_Left, Qt::AltModifier, 0},
        {1, Qt::Key_Right, Qt::AltModifier, 6}, {1, Qt::Key_Down, Qt::NoModifier, 4},
        {4, Qt::Key_Up, Qt::NoModifier, 1},    {0, Qt::Key_Left, Qt::NoModifier, 0},
        {6, Qt::Key_Right, Qt::NoModifier, 6}, {5, Qt::Key_Down, Qt::NoModifier, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << c.key);
        grid()->SetSelection(c.from / 3, c.from % 3);
        QTest::keyClick(grid(), c.key, c.modifiers);
        EXPECT_EQ(selectedIndex(), c.to);
    }
    // The key coming up previews the new selection.
    EXPECT_EQ(mBrowser->mFileNameString(), QFileInfo(mBrowser->mCurrFileList()[6]).fileName());
    QTest::keyClick(grid(), Qt::Key_Escape);
    EXPECT_EQ(selectedIndex(), -1);
    EXPECT_EQ(mBrowser->mFileNameString(), "");

    // Type-select over banana, Zebra.mov, mango.jpg in listing order.
    const QString typed = folder("typed");
    ASSERT_TRUE(QDir().mkpath(typed + "/banana"));
    ASSERT_TRUE(testsupport::writeFile(typed + "/Zebra.mov", "x"));
    ASSERT_TRUE(writePng(typed + "/mango.jpg", QSize(8, 8)));
    mBrowser->OpenFolder(typed);
    ASSERT_EQ(mBrowser->mCurrFileList().size(), 3);
    // The listing order is the file system's: make the tested one.
    QStringList ordered = {typed + "/banana", typed + "/Zebra.mov", typed + "/mango.jpg"};
    const_cast<QStringList&>(mBrowser->mCurrFileList()) = ordered;
    QTest::keyClicks(grid(), "m");
    EXPECT_EQ(selectedIndex(), 1);
}

TEST_F(MediaBrowserTest, ThePopUpHistoryAndDropsMoveBetweenFolders)
{
    const QString c = folder("a/b/c");
    const QString a = mScratch.file("a");
    mBrowser->OpenFolder(c);
    QComboBox* popUp = mBrowser->oFolderPopUp();
    ASSERT_GE(popUp->count(), 3);
    EXPECT_EQ(popUp->itemText(0), "c");
    EXPECT_EQ(popUp->itemText(2), "a");
    // Item 2 as a user chooses it.
    popUp->setFocus();
    popUp->showPopup();
    QApplication::processEvents();
    popUp->hidePopup();
    emit popUp->activated(2);
    EXPECT_EQ(mBrowser->mCurrScanFolder(), a);
    ASSERT_GE(selectedIndex(), 0);
    EXPECT_EQ(QFileInfo(mBrowser->mCurrFileList()[selectedIndex()]).fileName(), "b");
    EXPECT_EQ(mBrowser->mScannedFolders(), QStringList({c, a}));

    QTest::mouseClick(mBrowser->backButton(), Qt::LeftButton);
    EXPECT_EQ(mBrowser->mCurrScanFolder(), c);
    EXPECT_TRUE(mBrowser->forwardButton()->isEnabled());
    QTest::mouseClick(mBrowser->forwardButton(), Qt::LeftButton);
    EXPECT_EQ(mBrowser->mCurrScanFolder(), a);
    EXPECT_FALSE(mBrowser->forwardButton()->isEnabled());
    // Going back and opening another folder cuts the forward entries.
    mBrowser->ChooseGoBackForwardScannedFolders(-1);
    const QString other = folder("other");
    mBrowser->OpenFolder(other);
    EXPECT_EQ(mBrowser->mScannedFolders(), QStringList({c, other}));

    // A folder dropped on the grid opens; a file is refused.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(a)});
    QWidget* vp = grid()->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &enter);
    EXPECT_TRUE(grid()->mHighlightView());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(grid()->mHighlightView());
    EXPECT_EQ(mBrowser->mCurrScanFolder(), a);
    ASSERT_TRUE(testsupport::writeFile(mScratch.file("file.txt"), "x"));
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(mScratch.file("file.txt"))});
    QDropEvent refused(QPointF(10, 10), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_EQ(mBrowser->mCurrScanFolder(), a);
}

TEST_F(MediaBrowserTest, ThumbnailsFitTheirCellsAndFallBackToIcons)
{
    const QString f = mediaFolder();
    const QSizeF cell(76, 76);
    // 400 x 100: decoded at 76 x 19 and drawn so.
    std::unique_ptr<ANThumbnail> wide = ANThumbnail::initThumbnailWithPath(f + "/picture.png", cell);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->image().size(), QSize(76, 19));
    EXPECT_EQ(wide->destRect().size(), QSizeF(76, 19));
    // 40 x 30 is drawn 40 x 30, centred in the 76-point area.
    ASSERT_TRUE(writePng(f + "/small.png", QSize(40, 30), Qt::blue));
    std::unique_ptr<ANThumbnail> small = ANThumbnail::initThumbnailWithPath(f + "/small.png", cell);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->destRect().size(), QSizeF(40, 30));
    QImage canvas(76, 76, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        small->drawInRect(p, QRectF(0, 0, 76, 76));
    }
    EXPECT_EQ(canvas.pixel(18, 23), qRgb(0, 0, 255));
    EXPECT_EQ(canvas.pixel(57, 52), qRgb(0, 0, 255));
    EXPECT_EQ(canvas.pixel(17, 23), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(58, 52), qRgb(255, 255, 255));
    // A square icon fills the cell.
    std::unique_ptr<ANThumbnail> icon = ANThumbnail::initThumbnailWithIconPath(f + "/unknown.xyz", cell);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->destRect().size(), QSizeF(76, 76));
    EXPECT_TRUE(icon->isIcon());

    // Through the browser: the sound gets its icon, the movie its picture
    // at a quarter of its length, broken pictures their icon.
    ASSERT_TRUE(testsupport::writeFile(f + "/truncated.png", testsupport::readFile(f + "/picture.png").left(60)));
    QByteArray huge = testsupport::readFile(f + "/small.png");
    // The header's width and height (bytes 16-23) claim 100000 x 100000,
    // with the header's checksum made to match.
    const char side[] = {0x00, 0x01, (char)0x86, (char)0xA0};
    huge.replace(16, 4, QByteArray(side, 4));
    huge.replace(20, 4, QByteArray(side, 4));
    const quint32 crc = crc32Of(huge.mid(12, 17));
    const char crcBytes[] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    huge.replace(29, 4, QByteArray(crcBytes, 4));
    ASSERT_TRUE(testsupport::writeFile(f + "/huge.png", huge));
    EXPECT_EQ(QImageReader(f + "/huge.png").size(), QSize(100000, 100000));
    EXPECT_FALSE(ANThumbnail::FitsAllocationLimit(QSize(100000, 100000)));
    struct Case {
        const char* name;
        bool icon;
    };
    for (const Case c : {Case{"sound.wav", true}, Case{"clip.mov", false}, Case{"truncated.png", true},
                         Case{"huge.png", true}, Case{"paper.pdf", true}, Case{"picture.png", false}}) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<ANThumbnail> t = mBrowser->MakeThumbnailFromPath(f + "/" + c.name);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->isIcon(), c.icon);
    }
    // The poster is the frame at a quarter: frame 1 of 4.
    std::shared_ptr<ANThumbnail> movie = mBrowser->MakeThumbnailFromPath(f + "/clip.mov");
    const QImage poster = movie->mImage();
    const QColor centre = poster.pixelColor(poster.width() / 2, poster.height() / 2);
    EXPECT_EQ(mediatest::frameForColour(centre), 1);
}

// Sounds and SVG files in the grid as the browser draws it: each sound
// shows the sound icon, not the blank page of a file without a picture,
// and an SVG file shows its own picture. Before, all three drew blank.
TEST_F(MediaBrowserTest, SoundsShowTheSoundIconAndSVGFilesTheirPicture)
{
    const QString f = folder("sounds");
    ASSERT_TRUE(mediatest::writeWav(f + "/tone.wav", 8000, 1, 0.5));
    mediatest::MovieRecipe voice;
    voice.videoCodec.clear();
    voice.audioCodec = QStringLiteral("flac");
    voice.container = QStringLiteral("ogg");
    voice.audioSeconds = 0.5;
    QString error;
    ASSERT_TRUE(mediatest::writeMovie(f + "/voice.oga", voice, &error)) << error.toStdString();
    // A red disc on a canvas twice as wide as high, with a green line.
    ASSERT_TRUE(testsupport::writeFile(f + "/shape.svg",
                                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">"
                                       "<circle cx=\"100\" cy=\"50\" r=\"40\" fill=\"#ff0000\"/>"
                                       "<line x1=\"0\" y1=\"95\" x2=\"200\" y2=\"95\" stroke=\"#00ff00\"/></svg>"));
    ASSERT_TRUE(testsupport::writeFile(f + "/paper.pdf", "%PDF-1.4\n%%EOF\n"));
    mBrowser->OpenFolder(f);
    const QStringList names{"paper.pdf", "shape.svg", "tone.wav", "voice.oga"};
    ASSERT_EQ(listedNames(), names);
    ASSERT_TRUE(testsupport::waitFor([&] {
        return std::all_of(names.begin(), names.end(),
                           [&](const QString& n) { return mBrowser->hasCachedThumbnail(f + "/" + n); });
    }));
    grid()->viewport()->repaint();
    const QImage shown = grid()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto cell = [&](const QString& name) {
        const int i = int(mBrowser->mCurrFileList().indexOf(f + "/" + name));
        EXPECT_GE(i, 0) << name.toStdString();
        const QRect r = grid()->visualRect(mBrowser->index(i / 3, i % 3));
        // The picture part of the cell, above its name.
        return shown.copy(r.x(), r.y(), r.width(), int(ANThumbnail::kGridSide));
    };
    const auto count = [](const QImage& image, const std::function<bool(QRgb)>& test) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += test(image.pixel(x, y)) ? 1 : 0;
        return n;
    };
    const auto differing = [](const QImage& a, const QImage& b) {
        int n = 0;
        for (int y = 0; y < std::min(a.height(), b.height()); ++y)
            for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                n += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 60;
            }
        return n;
    };
    const QImage blank = cell("paper.pdf");
    const QImage wav = cell("tone.wav");
    const QImage oga = cell("voice.oga");
    const QImage svg = cell("shape.svg");
    // Both sounds draw the sound icon (its blue waves), not the blank page.
    const auto blue = [](QRgb p) { return qBlue(p) > qRed(p) + 60 && qBlue(p) > qGreen(p) + 20; };
    for (const QImage* sound : {&wav, &oga}) {
        EXPECT_GT(differing(*sound, blank), 200);
        EXPECT_GT(count(*sound, blue), 50) << "no sound waves";
    }
    EXPECT_EQ(count(blank, blue), 0);
    // The SVG: its red disc in the middle, its green line near the bottom
    // of its picture, which fills the cell's width.
    const auto red = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; };
    const auto green = [](QRgb p) { return qGreen(p) > 120 && qRed(p) < 100 && qBlue(p) < 100; };
    EXPECT_TRUE(red(svg.pixel(svg.width() / 2, svg.height() / 2)));
    EXPECT_GT(count(svg, red), 300);
    EXPECT_GT(count(svg, green), 30);
    EXPECT_EQ(count(blank, red), 0);
    std::shared_ptr<ANThumbnail> picture = mBrowser->cachedThumbnail(f + "/shape.svg");
    ASSERT_TRUE(picture);
    EXPECT_FALSE(picture->isIcon());
    EXPECT_EQ(picture->destRect().size(), QSizeF(76, 38));
    EXPECT_TRUE(mBrowser->cachedThumbnail(f + "/tone.wav")->isIcon());
}

TEST_F(MediaBrowserTest, TheCacheKeepsAtMost501Thumbnails)
{
    const QString f = folder("many");
    ASSERT_TRUE(testsupport::writeFile(f + "/x.txt", "x"));
    for (int i = 0; i < 501; ++i)
        mBrowser->MakeThumbnailFromPath(f + QStringLiteral("/missing%1.txt").arg(i));
    EXPECT_EQ(mBrowser->thumbnailCount(), 501u);
    mBrowser->MakeThumbnailFromPath(f + "/x.txt");
    EXPECT_EQ(mBrowser->thumbnailCount(), 501u);
    EXPECT_TRUE(mBrowser->hasCachedThumbnail(f + "/x.txt"));
}

TEST_F(MediaBrowserTest, ANewScanDropsTheOldFoldersPendingThumbnails)
{
    // More pictures than the eager rows: the rest are asked for lazily.
    mBrowser->widget()->resize(260, 300);
    const QString f = folder("lazy");
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(writePng(f + QStringLiteral("/%1.png").arg(i, 2, 10, QLatin1Char('0')), QSize(8, 8)));
    mBrowser->OpenFolder(f);
    const size_t eager = mBrowser->thumbnailCount();
    EXPECT_GT(eager, 0u);
    EXPECT_LT(eager, 60u);
    // The entries past the eager ones wait for their cells.
    const QStringList lazy = mBrowser->mCurrFileList().mid(int(eager));
    for (const QString& p : lazy)
        EXPECT_FALSE(mBrowser->hasCachedThumbnail(p));
    // The grid asks for the cells it paints, which queues their requests.
    grid()->viewport()->repaint();
    for (int r = 0; r < mBrowser->rowCount(); ++r)
        for (int c = 0; c < 3; ++c)
            mBrowser->data(mBrowser->index(r, c), Qt::DisplayRole);
    const int droppedBefore = mBrowser->deferredDropped();
    mBrowser->OpenFolder(folder("elsewhere"));
    QApplication::processEvents();
    EXPECT_GE(mBrowser->deferredDropped() - droppedBefore, lazy.size());
    for (const QString& p : lazy)
        EXPECT_FALSE(mBrowser->hasCachedThumbnail(p)) << "a dropped request made " << p.toStdString();

    // Back in the folder, the requests run and fill the cache.
    mBrowser->OpenFolder(f);
    for (int r = 0; r < mBrowser->rowCount(); ++r)
        for (int c = 0; c < 3; ++c)
            mBrowser->data(mBrowser->index(r, c), Qt::DisplayRole);
    const int ran = mBrowser->deferredRun();
    QApplication::processEvents();
    EXPECT_GT(mBrowser->deferredRun(), ran);
    EXPECT_EQ(mBrowser->thumbnailCount(), 60u);
}

TEST_F(MediaBrowserTest, TheMovieLineTellsSizeDurationAndRate)
{
    EXPECT_EQ(ANBrowser::FrameRateText(ANBrowser::FrameRate(30, 600, 720)), "25 fps - ");
    EXPECT_EQ(ANBrowser::FrameRateText(29.97), "29.97 fps - ");
    EXPECT_EQ(ANBrowser::FrameRateText(0), "");
    EXPECT_EQ(ANBrowser::DurationText(65), "01:05");
    EXPECT_EQ(ANBrowser::DurationText(3723), "01:02:03");
    EXPECT_EQ(ANBrowser::DurationText(0.5), "00:00");
    EXPECT_EQ(ANBrowser::SizeText(QSize(640, 480)), "640 x 480 - ");
    EXPECT_EQ(ANBrowser::SizeText(QSize(0, 0)), "");

    struct Layout {
        int W, H;
        std::optional<QSize> natural;
        bool picture;
        QSize area;
        QRect frame;
    };
    const Layout layouts[] = {
        {252, 200, std::nullopt, false, {}, QRect(0, -1, 252, 185)},           // no natural size
        {252, 200, QSize(0, 0), false, {}, QRect(0, -1, 252, 16)},             // a sound
        {252, 200, QSize(640, 480), true, QSize(640, 480), QRect(3, -1, 246, 202)}, // shrunk to the height
        {252, 200, QSize(64, 48), true, QSize(64, 48), QRect(94, -1, 64, 65)}, // as it is
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.frame.width());
        EXPECT_EQ(ANBrowser::MovieViewFrame(l.W, l.H, l.natural, l.picture, l.area), l.frame);
    }

    const QString f = mediaFolder();
    mBrowser->OpenFolder(f);
    mBrowser->ShowPreviewFromFile(f + "/clip.mov");
    EXPECT_EQ(mBrowser->SelectedPreviewTabIndex(), 1);
    EXPECT_EQ(mBrowser->mFileNameString(), "clip.mov");
    // Four frames a second for a second (the fraction of a second is cut).
    EXPECT_TRUE(mBrowser->mInfoString().startsWith("64 x 48 - 00:0")) << mBrowser->mInfoString().toStdString();
    EXPECT_TRUE(mBrowser->mInfoString().contains(" - 4 fps - ")) << mBrowser->mInfoString().toStdString();
    mBrowser->ShowPreviewFromFile(f + "/sound.wav");
    EXPECT_TRUE(mBrowser->mInfoString().startsWith("00:0")) << mBrowser->mInfoString().toStdString();
    EXPECT_EQ(mBrowser->oQTMovieView()->height(), ANBrowserQTMovieView::kBarHeight);
    // The picture preview: size, depth and file size.
    mBrowser->ShowPreviewFromFile(f + "/picture.png");
    EXPECT_EQ(mBrowser->SelectedPreviewTabIndex(), 0);
    EXPECT_TRUE(mBrowser->mInfoString().startsWith("400 x 100 - 32 bits - ")) << mBrowser->mInfoString().toStdString();
    mBrowser->ShowPreviewFromFile(f + "/unknown.xyz");
    EXPECT_EQ(mBrowser->mFileNameString(), "No preview");
}

TEST_F(MediaBrowserTest, PreviewsPlayAndStopByClicks)
{
    const QString f = mediaFolder();
    mBrowser->OpenFolder(f);
    // The movie's own bar: play and stop.
    mBrowser->ShowPreviewFromFile(f + "/clip.mov");
    ANBrowserQTMovieView* movie = mBrowser->oQTMovieView();
    ASSERT_NE(movie->player(), nullptr);
    EXPECT_FALSE(movie->currentPicture().isNull());
    QTest::mouseClick(movie->playButton(), Qt::LeftButton);
    EXPECT_TRUE(movie->player()->isPlaying());
    QTest::mouseClick(movie->playButton(), Qt::LeftButton);
    EXPECT_FALSE(movie->player()->isPlaying());
    // The volume is carried to the next movie.
    movie->volumeSlider()->setValue(40);
    mBrowser->ShowPreviewFromFile(f + "/sound.wav");
    EXPECT_FLOAT_EQ(mBrowser->mMovieViewVolume(), 0.4f);
    EXPECT_EQ(movie->volumeSlider()->value(), 40);

    // A composition: a click starts it, another stops it.
    ASSERT_TRUE(testsupport::writeFile(f + "/pattern.qtz", "composition"));
    mBrowser->ShowPreviewFromFile(f + "/pattern.qtz");
    EXPECT_EQ(mBrowser->SelectedPreviewTabIndex(), 2);
    EXPECT_EQ(mBrowser->mFileNameString(), "pattern.qtz");
    ANBrowserQCView* qc = mBrowser->oQCView();
    ASSERT_TRUE(qc->hasRenderer());
    QTest::mouseClick(qc, Qt::LeftButton);
    EXPECT_TRUE(qc->isPlaying());
    EXPECT_TRUE(QTest::qWaitFor([qc] { return qc->mRenderAtTime() > 0.0; }, 5000)) << "the composition's time stands";
    QTest::mouseClick(qc, Qt::LeftButton);
    EXPECT_FALSE(qc->isPlaying());
    // One that cannot be rendered: "No preview".
    ASSERT_TRUE(QDir().mkpath(f + "/folder.qtz"));
    mBrowser->ShowPreviewFromFile(f + "/folder.qtz");
    EXPECT_EQ(mBrowser->mFileNameString(), "No preview");
    EXPECT_FALSE(qc->hasRenderer());
}

TEST_F(MediaBrowserTest, TheDiskMenuAndTheRightClickMenu)
{
    // The start-up disk first, then mounted disks, a separator and the
    // user's folders.
    ASSERT_TRUE(QDir().mkpath(QDir::homePath() + "/Documents"));
    const auto entries = mBrowser->DiskMenuEntries();
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries.front(), std::make_pair(QString("/"), QString("/")));
    const auto separator = std::find(entries.begin(), entries.end(), std::make_pair(QString(), QString()));
    ASSERT_NE(separator, entries.end());
    for (auto it = entries.begin() + 1; it != separator; ++it)
        EXPECT_TRUE(it->second.startsWith("/media/") || it->second.startsWith("/run/media/") ||
                    it->second.startsWith("/mnt/"))
            << it->second.toStdString();
    EXPECT_NE(std::find(separator, entries.end(), std::make_pair(QString("Documents"), QDir::homePath() + "/Documents")),
              entries.end());
    mBrowser->SetDisk(QDir::homePath() + "/Documents");
    EXPECT_EQ(mBrowser->mCurrScanFolder(), QDir::homePath() + "/Documents");

    // A right click on a listed file selects it and offers reveal and open.
    const QString f = folder("menu");
    ASSERT_TRUE(writePng(f + "/a.png", QSize(8, 8)));
    mBrowser->OpenFolder(f);
    const QRect cell = grid()->visualRect(mBrowser->index(0, 0));
    QTest::mouseClick(grid()->viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(selectedIndex(), 0);
    QMenu* menu = grid()->findChild<QMenu*>("ContextPath");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Reveal in Finder");
    EXPECT_EQ(menu->actions()[1]->text(), "Open with Finder");
    menu->close();
}

TEST_F(MediaBrowserTest, TheScansListingGivesEveryNameWithItsKind)
{
    const QString f = folder("kinds");
    ASSERT_TRUE(QDir().mkpath(f + "/sub"));
    ASSERT_TRUE(writePng(f + "/p.png", QSize(4, 4)));
    ASSERT_TRUE(testsupport::writeFile(f + "/.hidden", "x"));
    ASSERT_TRUE(QFile::link(f + "/p.png", f + "/link.png"));
    ASSERT_TRUE(testsupport::writeFile(f + QString::fromUtf8("/\u00e9t\u00e9.png"), "x"));
    using Kind = platform::FolderEntry::Kind;
    std::map<QString, Kind> got;
    for (const platform::FolderEntry& e : platform::listFolder(f))
        got[e.name] = e.kind;
    // "." and ".." are left out; a file system that records no kinds
    // would give Unknown, which the scan resolves through the utilities.
    auto is = [&](const QString& name, Kind kind) { return got.count(name) && (got[name] == kind || got[name] == Kind::Unknown); };
    EXPECT_EQ(got.size(), 5u);
    EXPECT_TRUE(is("sub", Kind::Folder));
    EXPECT_TRUE(is("p.png", Kind::File));
    EXPECT_TRUE(is(".hidden", Kind::File));
    EXPECT_TRUE(is("link.png", Kind::Link));
    EXPECT_TRUE(is(QString::fromUtf8("\u00e9t\u00e9.png"), Kind::File));
    EXPECT_TRUE(platform::listFolder(f + "/missing").empty());
    EXPECT_TRUE(platform::listFolder(f + "/p.png").empty());
    // The scan lists the same folder as before: the folder, the pictures
    // and the link resolved, not the hidden file.
    mBrowser->ScanCurrFolder(f);
    EXPECT_EQ(listedNames(), QStringList({"p.png", "p.png", "sub", QString::fromUtf8("\u00e9t\u00e9.png")}));
}

// The folder shown changes while the user looks at it: what is added,
// removed or renamed shows without a click, the selected entry and the
// scroll stay where they are.
TEST_F(MediaBrowserTest, TheGridFollowsItsFoldersChangesKeepingTheSelectionAndTheScroll)
{
    const QString f = folder("changing");
    // More rows than the grid shows, so that it scrolls.
    for (int i = 0; i < 36; ++i)
        ASSERT_TRUE(writePng(f + QStringLiteral("/%1.png").arg(i, 2, 10, QLatin1Char('0')), QSize(8, 8)));
    mBrowser->OpenFolder(f);
    ASSERT_EQ(mBrowser->mCurrFileList().size(), 36);
    QApplication::processEvents();
    QScrollBar* scroll = grid()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), ANBrowserImageCell::kCellHeight);
    // The user clicks an entry on screen.
    const int picked = int(mBrowser->mCurrFileList().indexOf(f + "/20.png"));
    ASSERT_GE(picked, 0);
    grid()->scrollTo(mBrowser->index(picked / 3, picked % 3), QAbstractItemView::EnsureVisible);
    QApplication::processEvents();
    const int shownAt = scroll->value();
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                      grid()->visualRect(mBrowser->index(picked / 3, picked % 3)).center());
    ASSERT_EQ(selectedIndex(), picked);
    ASSERT_EQ(mBrowser->mFileNameString(), "20.png");
    const auto selectedPath = [&] {
        const int i = selectedIndex();
        return i >= 0 && i < mBrowser->mCurrFileList().size() ? mBrowser->mCurrFileList()[i] : QString();
    };

    struct Change {
        const char* what;
        std::function<bool()> make;
        QStringList added, removed;
    };
    const Change changes[] = {
        {"a picture saved into it", [&] { return writePng(f + "/new.png", QSize(8, 8)); }, {"new.png"}, {}},
        {"a sub-folder made", [&] { return QDir().mkdir(f + "/made"); }, {"made"}, {}},
        {"a picture removed", [&] { return QFile::remove(f + "/03.png"); }, {}, {"03.png"}},
        {"a picture renamed", [&] { return QFile::rename(f + "/05.png", f + "/renamed.png"); }, {"renamed.png"},
         {"05.png"}},
        {"a file the browser does not list", [&] { return testsupport::writeFile(f + "/notes.xyz", "x"); }, {}, {}},
    };
    QStringList expected = listedNames();
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        ASSERT_TRUE(change.make());
        for (const QString& name : change.added)
            expected << name;
        for (const QString& name : change.removed)
            expected.removeOne(name);
        expected.sort();
        EXPECT_TRUE(testsupport::waitFor([&] { return listedNames() == expected; }))
            << listedNames().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(selectedPath(), f + "/20.png");
        EXPECT_EQ(mBrowser->mFileNameString(), "20.png");
        EXPECT_EQ(scroll->value(), shownAt);
    }

    // The selected picture goes: nothing is selected or previewed.
    ASSERT_TRUE(QFile::remove(f + "/20.png"));
    ASSERT_TRUE(testsupport::waitFor([&] { return !listedNames().contains("20.png"); }));
    EXPECT_EQ(selectedIndex(), -1);
    EXPECT_EQ(mBrowser->mFileNameString(), "");

    // Another folder shown is followed in its turn.
    const QString other = folder("other");
    mBrowser->OpenFolder(other);
    ASSERT_TRUE(mBrowser->mCurrFileList().isEmpty());
    ASSERT_TRUE(writePng(other + "/first.png", QSize(8, 8)));
    EXPECT_TRUE(testsupport::waitFor([&] { return listedNames() == QStringList{"first.png"}; }));
}

// The folder shown is renamed from outside and another takes its path (a
// backup made before a new import): the grid lists the new folder, not the
// one that moved away, and goes on following it there.
TEST_F(MediaBrowserTest, AFolderRenamedAndMadeAgainAtItsPathIsFollowedThere)
{
    // Pictures come in whole with old times, as a copy that keeps times
    // moves them in: only the folder's watch tells of them.
    const QString staging = folder("staging");
    const QDateTime yesterday = QDateTime::currentDateTimeUtc().addDays(-1);
    const auto staged = [&](const char* name) {
        const QString path = staging + QLatin1Char('/') + QLatin1String(name);
        EXPECT_TRUE(writePng(path, QSize(8, 8)));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(yesterday, QFileDevice::FileModificationTime));
        return path;
    };
    const QString set = folder("Set");
    ASSERT_TRUE(QFile::rename(staged("old.png"), set + "/old.png"));
    mBrowser->OpenFolder(set);
    ASSERT_EQ(listedNames(), QStringList{"old.png"});

    // The new folder is filled beside it, then takes its place.
    const QString made = folder("Set-new");
    ASSERT_TRUE(QFile::rename(staged("new.png"), made + "/new.png"));
    ASSERT_TRUE(QDir().rename(set, set + ".bak"));
    ASSERT_TRUE(QDir().rename(made, set));
    EXPECT_TRUE(testsupport::waitFor([&] { return listedNames() == QStringList{"new.png"}; }))
        << listedNames().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(mBrowser->mCurrScanFolder(), set);

    // What comes into the new folder shows; what comes into the one that
    // moved away does not.
    ASSERT_TRUE(QFile::rename(staged("stray.png"), set + ".bak/stray.png"));
    ASSERT_TRUE(QFile::rename(staged("later.png"), set + "/later.png"));
    EXPECT_TRUE(testsupport::waitFor([&] { return listedNames() == QStringList({"later.png", "new.png"}); }))
        << listedNames().join(QLatin1Char(' ')).toStdString();
}

// A picture copied in shows at once, while it is still being written; its
// thumbnail is the picture once the copy is complete.
TEST_F(MediaBrowserTest, APictureStillBeingWrittenGetsItsThumbnailOnceComplete)
{
    const QString f = folder("copying");
    mBrowser->OpenFolder(f);
    QByteArray whole;
    {
        QImage image(QSize(60, 40), QImage::Format_RGB32);
        image.fill(Qt::blue);
        QBuffer buffer(&whole);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(image.save(&buffer, "PNG"));
    }
    const QString path = f + "/copied.png";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(whole.left(whole.size() / 3)), whole.size() / 3);
    ASSERT_TRUE(file.flush());
    // Listed with what the half file gives (its icon), drawn on screen.
    const auto thumbnail = [&] { return mBrowser->hasCachedThumbnail(path) ? mBrowser->cachedThumbnail(path) : nullptr; };
    ASSERT_TRUE(testsupport::waitFor([&] { return thumbnail() && thumbnail()->isIcon(); }));
    ASSERT_TRUE(file.write(whole.mid(whole.size() / 3)) > 0);
    file.close();
    ASSERT_TRUE(testsupport::waitFor([&] { return thumbnail() && !thumbnail()->isIcon(); }));
    EXPECT_EQ(thumbnail()->mImage().pixelColor(5, 5), QColor(Qt::blue));
}

// A camera's photo stored on its side with an EXIF orientation: its
// thumbnail is upright and drawn in the upright picture's shape.
TEST_F(MediaBrowserTest, PhotosStoredOnTheirSideShowUprightInTheirOwnShape)
{
    const QString f = folder("photos");
    const QSizeF cell(76, 76);
    struct Case {
        int exif;
        QSize stored, drawn;
    };
    // Larger than the cell (scaled by the reader, then turned) and smaller.
    for (const Case& c : {Case{6, QSize(400, 300), QSize(57, 76)}, Case{8, QSize(40, 30), QSize(30, 40)},
                          Case{3, QSize(400, 300), QSize(76, 57)}}) {
        SCOPED_TRACE(c.exif);
        const QString path = f + QStringLiteral("/photo%1.jpg").arg(c.exif);
        ASSERT_TRUE(testsupport::writeFile(
            path, testsupport::jpegWithOrientation(testsupport::quartersPicture(c.stored.width(), c.stored.height()),
                                                   c.exif)));
        std::unique_ptr<ANThumbnail> t = ANThumbnail::initThumbnailWithPath(path, cell);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->destRect().size(), QSizeF(c.drawn));
        EXPECT_EQ(t->image().size(), c.drawn);
        QImage canvas(76, 76, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            QPainter p(&canvas);
            t->drawInRect(p, QRectF(0, 0, 76, 76));
        }
        const QRect drawn(QPoint((76 - c.drawn.width()) / 2, (76 - c.drawn.height()) / 2), c.drawn);
        EXPECT_EQ(testsupport::quartersSeen(canvas.copy(drawn)), testsupport::uprightQuarters(c.exif));
    }
}
