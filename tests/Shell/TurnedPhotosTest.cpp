// A camera's photo stored on its side with an EXIF orientation (every
// portrait phone photo), dropped on the stage of a launched editor with
// real drag events: the stage shows it upright, the inspector gives the
// upright picture's size, and a frame exported through File > Export
// Frame shows it upright, as every picture viewer shows it.
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Inspector/ANSlider.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/GVInspectorChannelRows.h"
#include "Classes/Controls/ANDragValueField.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Stage/GVGLView.h"
#include "Platform/UndoManager.h"
#include "tests/ExifJpeg.h"

#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <array>
#include <string>

namespace {

class TurnedPhotosTest : public filetest::FileCommandsFixture {
protected:
    void SetUp() override
    {
        FileCommandsFixture::SetUp();
        mMain->oStageWindow()->show();
        mView = dynamic_cast<GVGLView*>(doc()->mView());
        ASSERT_NE(mView, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mView->window()));
    }
    // Enter, move and drop the file in the middle of the stage view, as a
    // file manager's drag does; whether the drop was taken.
    bool dropOnStage(const QString& path)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint p = mView->rect().center();
        QCursor::setPos(mView->mapToGlobal(p));
        QApplication::processEvents();
        const Qt::DropActions actions = Qt::CopyAction;
        QDragEnterEvent enter(p, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(mView, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(p, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(mView, &move);
        QDropEvent drop(QPointF(p), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(mView, &drop);
        shelltest::settle();
        return drop.isAccepted();
    }
    // What the inspector's field of a channel shows.
    std::string inspectorShows(int channel) const
    {
        auto* slider = dynamic_cast<ANSlider*>(mMain->mInspectorObj()->channelRows()->ParameterControl(channel));
        return slider ? slider->field()->text().toStdString() : std::string();
    }

    GVGLView* mView = nullptr;
};

// The picture's part of a frame: the box of its saturated pixels (the
// stage's background and the grid are grey), and its quarters as seen.
struct Seen {
    QRect box;
    std::array<int, 4> quarters{};
};

Seen pictureIn(const QImage& frame)
{
    Seen seen;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QColor c = frame.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 120)
                seen.box |= QRect(x, y, 1, 1);
        }
    if (!seen.box.isEmpty())
        seen.quarters = testsupport::quartersSeen(frame.copy(seen.box));
    return seen;
}

} // namespace

TEST_F(TurnedPhotosTest, APhotoDroppedOnTheStageIsUprightThereInTheInspectorAndInAnExportedFrame)
{
    // Stored 240 x 180, as the camera's sensor saw it; orientations that
    // swap the sides (5 to 8) and one that does not (3).
    const QImage stored = testsupport::quartersPicture(240, 180);
    platform::Dict& prefs = mMain->oPrefObj()->mPrefDict();
    prefs[QStringLiteral("exportFrameWidth")] = 512;
    prefs[QStringLiteral("exportFrameHeight")] = 320;
    prefs[QStringLiteral("exportFrameWhichFrames")] = 0; // the frame under the play head
    prefs[QStringLiteral("exportFrameFormat")] = QStringLiteral("PNG");
    for (const int exif : {3, 5, 6, 7, 8}) {
        SCOPED_TRACE(testing::Message() << "EXIF orientation " << exif);
        const bool turned = exif >= 5;
        const QString photo = mScratch.file(QStringLiteral("IMG_%1.jpg").arg(exif));
        ASSERT_TRUE(testsupport::writeFile(photo, testsupport::jpegWithOrientation(stored, exif)));
        ANUndo::sharedUndoManager()->removeAllActions();

        ASSERT_TRUE(dropOnStage(photo));
        GVSprite* sprite = mMain->mInspectorObj()->currentSprite();
        ASSERT_NE(sprite, nullptr) << "the new rectangle is selected";

        // The inspector: the rectangle has the upright photo's size.
        EXPECT_EQ(inspectorShows(6), turned ? "180" : "240");
        EXPECT_EQ(inspectorShows(7), turned ? "240" : "180");

        // The stage as drawn, read back.
        doc()->mAnimationObj()->UpdateScreen();
        QApplication::processEvents();
        const Seen onStage = pictureIn(mView->grabFramebuffer());
        ASSERT_FALSE(onStage.box.isEmpty()) << "the photo is on the stage";
        EXPECT_EQ(onStage.box.height() > onStage.box.width(), turned)
            << onStage.box.width() << " x " << onStage.box.height();
        EXPECT_EQ(onStage.quarters, testsupport::uprightQuarters(exif));

        // A frame exported from the File menu.
        const QString stem = mScratch.file(QStringLiteral("Frame%1").arg(exif));
        mUi->savePanelAnswers.push_back(stem);
        trigger(2012, true);
        ASSERT_TRUE(waitForEnd());
        const QStringList written =
            QDir(mScratch.path()).entryList({QFileInfo(stem).fileName() + QStringLiteral("*.png")}, QDir::Files);
        ASSERT_EQ(written.size(), 1) << written.join(u' ').toStdString();
        const QImage frame(QDir(mScratch.path()).filePath(written.front()));
        ASSERT_EQ(frame.size(), QSize(512, 320));
        const Seen exported = pictureIn(frame);
        ASSERT_FALSE(exported.box.isEmpty()) << "the photo is in the frame";
        EXPECT_EQ(exported.box.height() > exported.box.width(), turned)
            << exported.box.width() << " x " << exported.box.height();
        EXPECT_EQ(exported.quarters, testsupport::uprightQuarters(exif));

        // The drop undone, for the next photo.
        ANUndo::sharedUndoManager()->undo();
        shelltest::settle();
    }
}
