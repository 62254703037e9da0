// Pictures, movies, colours and surfaces dropped on a real stage with real
// drag events: the face of the current object under the pointer takes them
// as one undo step, the background takes what falls beside the objects or
// comes with Option held, and files that cannot be read change nothing.
#include "tests/Stage/StageInteractionSupport.h"

#include "tests/Platform/Media/MediaFixtures.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Objects/GVGLObject.h"

#include <QDir>
#include <QFileInfo>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <cstring>

namespace {

using namespace stagetest;

// The inspector's surface list: the rows a hovering drag selects are the
// rows the face commands then read.
class SurfaceListInspector : public modeltest::TestInspector {
public:
    std::vector<int> SelectedSurfaceRows() const override { return rows; }
    void SelectSurfacesListRows(const std::vector<int>& selected) override
    {
        rows = selected;
        ++selections;
    }
    std::vector<int> rows;
    int selections = 0;
};

class StageFaceDropTest : public InteractionFixture {
protected:
    void SetUp() override
    {
        InteractionFixture::SetUp();
        if (HasFatalFailure())
            return;
        RegisterObjectCastClasses();
        mMain->setMInspectorObj(&list);
        view->setMBackgroundObj(mBackground.get());
        // Larger than the view: as the background's map it covers it.
        QImage green(400, 300, QImage::Format_RGB32);
        green.fill(QColor(0, 220, 0));
        picture = dir.filePath(QStringLiteral("green.png"));
        ASSERT_TRUE(green.save(picture));
        broken = dir.filePath(QStringLiteral("broken.png"));
        writeBytes(broken, "not a picture at all");
        brokenMovie = dir.filePath(QStringLiteral("broken.mov"));
        writeBytes(brokenMovie, QByteArray(4096, '\x01'));
    }
    void TearDown() override
    {
        mMain->setMInspectorObj(mInspector.get());
        if (view)
            view->setMBackgroundObj(nullptr);
        InteractionFixture::TearDown();
    }
    static void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A white cube of side 100 in the middle of the front view, current.
    GVGLObject* openCube()
    {
        if (!open({withClass(quadItem("Cube", 0, 0, 100, QColor(255, 255, 255)), QStringLiteral("GVGLCube"))}))
            return nullptr;
        view->CameraSetView(0);
        GVSprite* cube = spriteNamed("Cube");
        if (!cube)
            return nullptr;
        mSprites->SelectSprite(cube, false);
        gSpritesSelectedSprite = cube;
        return cube->mCastOfSprite();
    }

    static QMimeData* filesData(const QStringList& paths)
    {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        return data;
    }
    static QMimeData* colourData(const QColor& colour)
    {
        auto* data = new QMimeData;
        data->setColorData(colour);
        return data;
    }

    // Enter, hover and drop at a point; whether the drop was taken. The
    // drag's data is deleted after the drop, as Qt's own drag does.
    bool dropAt(QPoint p, QMimeData* data, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        std::unique_ptr<QMimeData> owned(data);
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(p, actions, data, Qt::LeftButton, mods);
        QApplication::sendEvent(view, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(p, actions, data, Qt::LeftButton, mods);
        QApplication::sendEvent(view, &move);
        QDropEvent drop(p, actions, data, Qt::LeftButton, mods);
        QApplication::sendEvent(view, &drop);
        settle();
        return drop.isAccepted();
    }

    QRgb centre() { return rgbAt(frame(), kWidth / 2, kHeight / 2); }
    static bool greenish(QRgb c) { return qGreen(c) > qRed(c) + 60 && qGreen(c) > qBlue(c) + 60; }
    static bool reddish(QRgb c) { return qRed(c) > qGreen(c) + 60 && qRed(c) > qBlue(c) + 60; }

    SurfaceListInspector list;
    QTemporaryDir dir;
    QString picture, broken, brokenMovie;
};

} // namespace

TEST_F(StageFaceDropTest, HoveringOverTheCurrentObjectSelectsTheFaceInTheSurfaceList)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_NE(openCube(), nullptr);
    std::unique_ptr<QMimeData> data(filesData({picture}));
    const Qt::DropActions actions = Qt::CopyAction;
    QDragEnterEvent enter(at(0, 0), actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    ASSERT_TRUE(enter.isAccepted());
    EXPECT_TRUE(view->mHighlightView());

    QDragMoveEvent over(at(10, -10), actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &over);
    EXPECT_EQ(view->mImportDraggedFileOntoSurface(), 0);
    EXPECT_EQ(list.rows, std::vector<int>{0});

    QDragMoveEvent beside(at(130, 90), actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &beside);
    EXPECT_EQ(view->mImportDraggedFileOntoSurface(), -1);
    EXPECT_TRUE(list.rows.empty());

    QApplication::sendEvent(view, &over);
    EXPECT_EQ(list.rows, std::vector<int>{0});
    // Leaving the view takes the orange frame and the row highlight away.
    QDragLeaveEvent leave;
    QApplication::sendEvent(view, &leave);
    EXPECT_FALSE(view->mHighlightView());
    EXPECT_EQ(view->mImportDraggedFileOntoSurface(), -1);
    EXPECT_TRUE(list.rows.empty());
}

TEST_F(StageFaceDropTest, APictureOnAFaceBecomesItsTextureAsOneUndoStep)
{
    STAGE_REQUIRE_GL(view);
    GVGLObject* cube = openCube();
    ASSERT_NE(cube, nullptr);
    const QRgb before = centre();
    ASSERT_FALSE(greenish(before));

    ASSERT_TRUE(dropAt(at(0, 0), filesData({picture})));
    EXPECT_EQ(cube->GetPathNameOfFace(0, 0), picture);
    EXPECT_NE(cube->GetTexObjOfFace(0, 0), nullptr);
    EXPECT_TRUE(cube->GetPathNameOfFace(0, 1).isEmpty());
    for (int face = 1; face < cube->mTotSurfaces(); ++face)
        EXPECT_TRUE(cube->GetPathNameOfFace(face, 0).isEmpty()) << face;
    // The row the hover selected is cleared once the face has the picture.
    EXPECT_TRUE(list.rows.empty());
    EXPECT_FALSE(view->mHighlightView());
    EXPECT_TRUE(greenish(centre())) << std::hex << centre();

    ASSERT_TRUE(undo()->canUndo());
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Set Texture"));
    undo()->undo();
    settle();
    EXPECT_TRUE(cube->GetPathNameOfFace(0, 0).isEmpty());
    EXPECT_EQ(cube->GetTexObjOfFace(0, 0), nullptr);
    EXPECT_EQ(centre(), before);
    EXPECT_FALSE(undo()->canUndo());
    undo()->redo();
    settle();
    EXPECT_EQ(cube->GetPathNameOfFace(0, 0), picture);
    EXPECT_TRUE(greenish(centre()));
}

TEST_F(StageFaceDropTest, AMovieOnAFaceGoesToTheMovieSlot)
{
    STAGE_REQUIRE_GL(view);
    GVGLObject* cube = openCube();
    ASSERT_NE(cube, nullptr);
    const QString movie = mediatest::colourMovie();
    ASSERT_EQ(mUtil->WhichFileKind(movie), ANUtilities::kKindMovie);
    ASSERT_TRUE(dropAt(at(0, 0), filesData({movie})));
    EXPECT_EQ(cube->GetPathNameOfFace(0, 1), movie);
    EXPECT_NE(cube->GetTexObjOfFace(0, 1), nullptr);
    EXPECT_TRUE(cube->GetPathNameOfFace(0, 0).isEmpty());
    undo()->undo();
    settle();
    EXPECT_TRUE(cube->GetPathNameOfFace(0, 1).isEmpty());
}

TEST_F(StageFaceDropTest, APictureWithOptionHeldBecomesTheBackground)
{
    STAGE_REQUIRE_GL(view);
    GVGLObject* cube = openCube();
    ASSERT_NE(cube, nullptr);
    list.backgroundShown = nullptr;
    // On the cube's face all the same: Option sends it to the background.
    ASSERT_TRUE(dropAt(at(0, 0), filesData({picture}), Qt::AltModifier));
    EXPECT_TRUE(cube->GetPathNameOfFace(0, 0).isEmpty());
    EXPECT_TRUE(mBackground->IsTexture());
    EXPECT_EQ(platform::dictGet(mBackground->GetCastDict(), QStringLiteral("mapPath")).toString(), picture);
    EXPECT_EQ(list.backgroundShown, mBackground.get());
    // The map shows beside the cube.
    const QRgb beside = rgbAt(frame(), kWidth / 2 + 80, kHeight / 2);
    EXPECT_TRUE(greenish(beside)) << std::hex << beside;
}

TEST_F(StageFaceDropTest, AColourColoursTheFaceUnderThePointerOrTheBackground)
{
    STAGE_REQUIRE_GL(view);
    GVGLObject* cube = openCube();
    ASSERT_NE(cube, nullptr);
    const QColor oldFace = cube->GetColorFromFace(0);
    const QRgb before = centre();

    ASSERT_TRUE(dropAt(at(0, 0), colourData(QColor(230, 0, 0))));
    EXPECT_EQ(cube->GetColorFromFace(0).rgb(), QColor(230, 0, 0).rgb());
    EXPECT_EQ(cube->GetColorFromFace(1).rgb(), oldFace.rgb());
    EXPECT_TRUE(reddish(centre())) << std::hex << centre();
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Set Color"));
    undo()->undo();
    settle();
    EXPECT_EQ(cube->GetColorFromFace(0).rgb(), oldFace.rgb());
    EXPECT_EQ(centre(), before);

    // Beside the cube: the background's single colour.
    list.backgroundShown = nullptr;
    ASSERT_TRUE(dropAt(at(130, 90), colourData(QColor(0, 0, 255))));
    const auto& unit0 = mBackground->mColor(0);
    EXPECT_FLOAT_EQ(unit0[0], 0.0f);
    EXPECT_FLOAT_EQ(unit0[1], 0.0f);
    EXPECT_FLOAT_EQ(unit0[2], 1.0f);
    EXPECT_EQ(list.backgroundShown, mBackground.get());
    EXPECT_EQ(cube->GetColorFromFace(0).rgb(), oldFace.rgb());
    EXPECT_EQ(rgbAt(frame(), 5, 5), 0x0000FFu);

    // With no current object every colour goes to the background.
    gSpritesSelectedSprite = nullptr;
    mSprites->SelectSprite(nullptr, false);
    ASSERT_TRUE(dropAt(at(0, 0), colourData(QColor(0, 255, 0))));
    EXPECT_FLOAT_EQ(mBackground->mColor(0)[1], 1.0f);
    EXPECT_EQ(cube->GetColorFromFace(0).rgb(), oldFace.rgb());
}

// What the refusal of a file dropped on a face says after its title: the
// file and why it cannot be read.
TEST_F(StageFaceDropTest, AFileAFaceCannotTakeIsRefusedWithItsReason)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_NE(openCube(), nullptr);
    const QString loop = dir.filePath(QStringLiteral("loop.mov"));
    ASSERT_TRUE(QFile::link(loop, loop));
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {broken, QStringLiteral("“broken.png” is not a picture that can be read.")},
        {dir.filePath(QStringLiteral("missing.png")),
         QStringLiteral("Cannot read “missing.png”: %1.").arg(QString::fromLocal8Bit(strerror(ENOENT)))},
        {loop, QStringLiteral("Cannot read “loop.mov”: %1.").arg(QString::fromLocal8Bit(strerror(ELOOP)))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const size_t alerts = mMain->alerts.size();
        EXPECT_FALSE(dropAt(at(0, 0), filesData({c.path})));
        ASSERT_EQ(mMain->alerts.size(), alerts + 1);
        EXPECT_EQ(mMain->alerts.back().first, QStringLiteral("The file cannot be read as a picture or a movie:"));
        EXPECT_EQ(mMain->alerts.back().second.toStdString(), c.reason.toStdString());
    }
}

TEST_F(StageFaceDropTest, FilesThatCannotBeReadChangeNothingAndSaySo)
{
    STAGE_REQUIRE_GL(view);
    GVGLObject* cube = openCube();
    ASSERT_NE(cube, nullptr);
    // Media dropped on a saved document is copied into its folder first.
    QTemporaryDir docFolder;
    mMain->SetDocumentState(QDir(docFolder.path()).filePath(QStringLiteral("Show.anm")), true);
    mPrefs->setDocumentHooks({[&docFolder] { return docFolder.path(); }, {}, {}, {}, {}});
    const struct {
        QString path;
        Qt::KeyboardModifiers mods;
    } cases[] = {
        {broken, Qt::NoModifier},
        {broken, Qt::AltModifier},
        {brokenMovie, Qt::NoModifier},
        {dir.filePath(QStringLiteral("missing.png")), Qt::NoModifier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + (c.mods.testFlag(Qt::AltModifier) ? " with Option" : ""));
        const size_t alerts = mMain->alerts.size();
        EXPECT_FALSE(dropAt(at(0, 0), filesData({c.path}), c.mods));
        ASSERT_EQ(mMain->alerts.size(), alerts + 1);
        EXPECT_TRUE(mMain->alerts.back().second.contains(QFileInfo(c.path).fileName()));
        for (int slot = 0; slot < 2; ++slot)
            EXPECT_TRUE(cube->GetPathNameOfFace(0, slot).isEmpty());
        EXPECT_FALSE(mBackground->IsTexture());
        EXPECT_FALSE(undo()->canUndo());
        EXPECT_TRUE(QDir(docFolder.path()).entryList(QDir::Files).isEmpty());
    }

    // A good picture is brought into the document folder and mapped from
    // there.
    ASSERT_TRUE(dropAt(at(0, 0), filesData({picture})));
    EXPECT_EQ(cube->GetPathNameOfFace(0, 0), QDir(docFolder.path()).filePath(QStringLiteral("green.png")));
    EXPECT_NE(cube->GetTexObjOfFace(0, 0), nullptr);
    EXPECT_TRUE(QFileInfo::exists(QDir(docFolder.path()).filePath(QStringLiteral("green.png"))));
    mPrefs->setDocumentHooks({});
    mMain->SetDocumentState(QString(), false);
}

TEST_F(StageFaceDropTest, DropsRefusedDuringAnExportOrWithoutAnythingToTake)
{
    STAGE_REQUIRE_GL(view);
    GVGLObject* cube = openCube();
    ASSERT_NE(cube, nullptr);
    {
        ScopedExportRunning exporting;
        EXPECT_FALSE(dropAt(at(0, 0), colourData(Qt::red)));
        EXPECT_FALSE(view->mHighlightView());
    }
    auto* text = new QMimeData;
    text->setText(QStringLiteral("words"));
    EXPECT_FALSE(dropAt(at(0, 0), text));
    // Surfaces dragged while the current object is no mesh: no new object.
    auto* surfaces = new QMimeData;
    surfaces->setData(GVGLView::kSurfacePboardType, QByteArray("\x01\x02"));
    const size_t items = mSprites->mRootNode()->children()->size();
    EXPECT_FALSE(dropAt(at(0, 0), surfaces));
    EXPECT_EQ(mSprites->mRootNode()->children()->size(), items);
    EXPECT_NE(cube->GetColorFromFace(0).rgb(), QColor(Qt::red).rgb());
    EXPECT_FALSE(undo()->canUndo());
}

TEST_F(StageFaceDropTest, WithDocumentsOnlyADroppedDocumentOpens)
{
    STAGE_REQUIRE_GL(view);
    QStringList opened;
    bool answer = true;
    GVGLView::setOpenFileHandler([&](const QString& path) {
        opened << path;
        return answer;
    });
    view->setMAllowDragAnmFilesOnly(true);
    const QString document = dir.filePath(QStringLiteral("Show.ANM"));
    EXPECT_FALSE(dropAt(at(0, 0), filesData({picture})));
    EXPECT_FALSE(dropAt(at(0, 0), colourData(Qt::red)));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(dropAt(at(0, 0), filesData({document, picture})));
    EXPECT_EQ(opened, QStringList{document});
    answer = false;
    EXPECT_FALSE(dropAt(at(0, 0), filesData({document})));
    EXPECT_EQ(opened.size(), 2);
    view->setMAllowDragAnmFilesOnly(false);
    GVGLView::setOpenFileHandler({});
}
