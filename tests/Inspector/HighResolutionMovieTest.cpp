// A face's high-resolution movie, from the drop to the export: a movie
// file dropped on an inspector surface well maps it, a second movie
// dropped on the high-resolution field of the texture options window
// becomes its substitute (one undo step, refused for anything but one
// movie file and during an export), a texture dragged to another face
// carries the substitute along, and the export preparation shows the
// substitute on both faces and the own movie again afterwards. The movies
// are written by the test, of two sizes that tell them apart.
#include "tests/Timeline/TimelineWindowTestSupport.h"

#include "tests/Platform/Media/SyntheticMedia.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVUtilities.h"
#include "Classes/Inspector/ANFieldHRMovie.h"
#include "Classes/Inspector/ANTextureWells.h"
#include "Classes/Inspector/ANTexturesOptions.h"
#include "Classes/Inspector/GVInspectorSurfaces.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Objects/GVGLObject.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace timelinetest;

namespace {

class HighResolutionMovie : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        RegisterObjectCastClasses();
        mGVUtil = std::make_unique<GVUtilities>();
        mMain->setMGVUtilObj(mGVUtil.get());
        ASSERT_TRUE(mFolder.isValid());
        mMain->SetDocumentState(mFolder.filePath(QStringLiteral("show.anm")), true);
        mOptions = std::make_unique<ANTexturesOptions>(mMain.get());
        mMain->setMTexturesOptionsObj(mOptions.get());
    }
    void TearDown() override
    {
        mMain->setMTexturesOptionsObj(nullptr);
        mOptions.reset();
        mMain->setMGVUtilObj(nullptr);
        mGVUtil.reset();
        TimelineFixture::TearDown();
    }
    // An MJPEG movie of the given size in the document folder.
    QString movie(const QString& name, int width, int height)
    {
        mediatest::MovieRecipe recipe;
        recipe.videoCodec = QStringLiteral("mjpeg");
        recipe.width = width;
        recipe.height = height;
        recipe.frames = 6;
        const QString path = mFolder.filePath(name);
        QString error;
        EXPECT_TRUE(mediatest::writeMovie(path, recipe, &error)) << error.toStdString();
        return path;
    }
    // Drags files over a widget and drops them: whether the drop was taken.
    static bool dropFiles(QWidget* target, const QStringList& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        return dropData(target, data);
    }
    static bool dropData(QWidget* target, const QMimeData& data)
    {
        const QPoint at(10, 5);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QApplication::processEvents();
        return drop.isAccepted();
    }
    ANTextureRowController* row(int r) const
    {
        return mInspector->surfaces()->SurfaceRowControllers()[size_t(r)].get();
    }

    std::unique_ptr<GVUtilities> mGVUtil;
    std::unique_ptr<ANTexturesOptions> mOptions;
    QTemporaryDir mFolder;
};

TEST_F(HighResolutionMovie, DroppedSubstituteIsOneStepTravelsWithTheTextureAndIsShownByTheExport)
{
    const QString low = movie(QStringLiteral("clip.mov"), 32, 24);
    const QString high = movie(QStringLiteral("clip_hd.mov"), 96, 72);
    const QString other = movie(QStringLiteral("other_hd.mov"), 64, 48);
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString still = mFolder.filePath(QStringLiteral("still.png"));
    ASSERT_TRUE(picture.save(still));

    load(Array{Dict{{"kind", 4}, {"name", "A"}, {"spriteDict", spriteDict(QStringLiteral("GVGLCube"), 0, 100)}}});
    GVSprite* a = byName("A");
    ASSERT_NE(a, nullptr);
    GVGLObject* cast = a->mCastOfSprite();
    mTimeline->SelectSprites({a}, false);
    CurrentSprite = a;
    mInspector->OpenInspectorWindow(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mInspector->inspectorWindow()));
    mInspector->SelectTabViewWithTag(2);
    mInspector->EnableOutlets();
    QApplication::processEvents();

    // The movie on the movie well of face 0.
    ASSERT_TRUE(dropFiles(row(0)->textureRowMovieWell(), {low}));
    ASSERT_EQ(cast->GetPathNameOfFace(0, 1), low);
    ASSERT_EQ(cast->GetOriginalTexSizeOfFace(0, 1), QSizeF(32, 24));

    // The options window on that slot: its high-resolution field.
    mOptions->OpenTexturesOptionsWindowAndSelectFace(0, 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mOptions->texturesOptionsWindow()));
    QApplication::processEvents();
    auto* field = dynamic_cast<ANFieldHRMovie*>(mOptions->movieHRPath());
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isEnabled());
    EXPECT_TRUE(field->text().isEmpty());

    // Refused: two files, a picture, and any drop while an export runs.
    const QString stepBefore = um->undoActionName();
    EXPECT_FALSE(dropFiles(field, {high, other}));
    EXPECT_FALSE(dropFiles(field, {still}));
    {
        const ScopedExportRunning exporting;
        EXPECT_FALSE(dropFiles(field, {high}));
    }
    EXPECT_FALSE(field->highlight());
    EXPECT_TRUE(cast->GetHRMoviePathNameOfFace(0, 1).isEmpty());
    EXPECT_EQ(um->undoActionName(), stepBefore);

    // A movie hovering lights the field; leaving puts it out.
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(high)});
        QDragEnterEvent enter(QPoint(10, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_TRUE(field->highlight());
        QDragLeaveEvent leave;
        QApplication::sendEvent(field, &leave);
        EXPECT_FALSE(field->highlight());
    }

    // The dropped movie: shown, stored, registered with the document, one
    // step.
    ASSERT_TRUE(dropFiles(field, {high}));
    EXPECT_EQ(field->text(), high);
    EXPECT_EQ(cast->GetHRMoviePathNameOfFace(0, 1), high);
    EXPECT_TRUE(mDoc->mAllHRMoviesArray().contains(QStringLiteral("clip_hd.mov")));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Texture Parameters"));
    undo();
    EXPECT_TRUE(cast->GetHRMoviePathNameOfFace(0, 1).isEmpty());
    EXPECT_EQ(cast->GetPathNameOfFace(0, 1), low);
    redo();
    EXPECT_EQ(cast->GetHRMoviePathNameOfFace(0, 1), high);

    // The texture dragged onto the movie well of face 2 takes its
    // substitute along.
    std::unique_ptr<QMimeData> texture(texturewell::TextureMimeData(cast, 0, 1));
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(dropData(row(2)->textureRowMovieWell(), *texture));
    EXPECT_EQ(cast->GetPathNameOfFace(2, 1), low);
    EXPECT_EQ(cast->GetHRMoviePathNameOfFace(2, 1), high);

    // The export shows the substitute on both faces, the slots keep their
    // own movie, and afterwards the own movie is back.
    mTimeline->SetStatusExportMovie(true);
    for (int face : {0, 2}) {
        EXPECT_EQ(cast->GetPathNameOfFace(face, 1), high) << face;
        EXPECT_EQ(cast->GetOriginalTexSizeOfFace(face, 1), QSizeF(96, 72)) << face;
        const std::optional<Dict> slot = cast->GetTexFromFace(face, 1);
        ASSERT_TRUE(slot.has_value());
        EXPECT_EQ(platform::dictGet(*slot, QStringLiteral("mapPath")).toString(), low) << face;
    }
    mTimeline->SetStatusExportMovie(false);
    for (int face : {0, 2}) {
        EXPECT_EQ(cast->GetPathNameOfFace(face, 1), low) << face;
        EXPECT_EQ(cast->GetOriginalTexSizeOfFace(face, 1), QSizeF(32, 24)) << face;
    }
}

} // namespace
