// A save from the editor stores the working view's picture in the document,
// and the thumbnailer turns that document into a PNG file managers show:
// File > Save of an empty stage, then of the same stage with a cube.
#include "tests/TestSupport.h"
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Stage/GVGLView.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

class QuickLookSaveTest : public filetest::FileCommandsFixture {
protected:
    // The thumbnailer's PNG of the saved document, without a display.
    QImage thumbnailOf(const QString& document, const QString& png)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        p.start(testsupport::thumbnailerProgram(), {QStringLiteral("-s"), QStringLiteral("256"), document, png});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QImage(png).convertToFormat(QImage::Format_RGB32);
    }
    static platform::Value quickLookOf(const QString& document)
    {
        const std::optional<platform::Value> file = platform::plist::readFile(document);
        return file ? (*file)["quickLookDict"] : platform::Value();
    }
};

TEST_F(QuickLookSaveTest, SavedDocumentCarriesItsPictureAndTheThumbnailShowsTheCube)
{
    mMain->oPrefObj()->mPrefDict()[QStringLiteral("expSaveQuickLookPreview")] = true;
    GVGLView* view = mMain->workingView();
    ASSERT_NE(view, nullptr);

    mUi->savePanelAnswers.push_back(mScratch.file("Scene"));
    trigger(2006, true); // File > Save
    const QString document = mMain->DocumentFile();
    ASSERT_TRUE(QFileInfo::exists(document));
    const platform::Value emptyEntry = quickLookOf(document);
    ASSERT_TRUE(emptyEntry.isDict());
    EXPECT_EQ(emptyEntry["quickLookVersion"].intValue(), 1);
    EXPECT_TRUE(emptyEntry["quickLookPreview"].isData());
    EXPECT_TRUE(emptyEntry["quickLookThumbnail"].isData());
    const QImage empty = thumbnailOf(document, mScratch.file("empty.png"));
    ASSERT_FALSE(empty.isNull());

    trigger(4003); // Objects > Cube
    trigger(2006, true);
    EXPECT_EQ(mMain->DocumentFile(), document);
    const QImage preview = QImage::fromData(quickLookOf(document)["quickLookPreview"].toData());
    EXPECT_EQ(preview.size(), view->GetCurrentImageFrame().size());
    const QImage cube = thumbnailOf(document, mScratch.file("cube.png"));
    ASSERT_EQ(cube.size(), empty.size());
    EXPECT_LE(std::max(cube.width(), cube.height()), 256);

    // The cube: a patch of pixels that were not there, around the middle.
    long changed = 0, sumX = 0, sumY = 0;
    for (int y = 0; y < cube.height(); ++y)
        for (int x = 0; x < cube.width(); ++x) {
            const QRgb a = empty.pixel(x, y), b = cube.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 60) {
                ++changed;
                sumX += x;
                sumY += y;
            }
        }
    ASSERT_GT(changed, 100);
    EXPECT_NEAR(double(sumX) / changed, cube.width() / 2.0, cube.width() / 4.0);
    EXPECT_NEAR(double(sumY) / changed, cube.height() / 2.0, cube.height() / 4.0);
}

// Pixels of the editor's orange selection colour, at any strength (the
// outline is one pixel wide, smoothed against the black stage).
int orangePixels(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            count += r >= 90 && g * 10 >= r * 3 && g * 10 <= r * 7 && b * 4 <= r ? 1 : 0;
        }
    return count;
}

} // namespace

// A document saved with its cube selected: the stage shows the cube with
// the orange outline of the selection, the document's preview and
// thumbnail show the cube alone, and the stage keeps its outline.
TEST_F(QuickLookSaveTest, ThePreviewOfADocumentSavedWithASelectionShowsNoOutline)
{
    mMain->oPrefObj()->mPrefDict()[QStringLiteral("expSaveQuickLookPreview")] = true;
    GVGLView* view = mMain->workingView();
    ASSERT_NE(view, nullptr);
    trigger(4003); // Objects > Cube, selected
    ASSERT_NE(gSpritesSelectedSprite, nullptr);
    ASSERT_GT(orangePixels(view->GetCurrentImageFrame()), 100) << "the stage shows no selection outline";

    mUi->savePanelAnswers.push_back(mScratch.file("Selected"));
    trigger(2006, true); // File > Save
    const QString document = mMain->DocumentFile();
    ASSERT_TRUE(QFileInfo::exists(document));
    const platform::Value entry = quickLookOf(document);
    const QImage preview = QImage::fromData(entry["quickLookPreview"].toData());
    const QImage stored = QImage::fromData(entry["quickLookThumbnail"].toData());
    ASSERT_FALSE(preview.isNull());
    ASSERT_FALSE(stored.isNull());
    EXPECT_EQ(orangePixels(preview), 0);
    EXPECT_EQ(orangePixels(stored), 0);
    // The cube is in the picture.
    const QColor middle = preview.pixelColor(preview.width() / 2, preview.height() / 2);
    EXPECT_GT(middle.lightness(), 150);
    const QImage thumbnail = thumbnailOf(document, mScratch.file("selected.png"));
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(orangePixels(thumbnail), 0);

    ASSERT_NE(gSpritesSelectedSprite, nullptr);
    shelltest::settle();
    EXPECT_GT(orangePixels(view->grabFramebuffer()), 100) << "the stage lost its selection outline";
}
