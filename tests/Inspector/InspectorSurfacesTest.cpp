// The inspector's surfaces tab over a document with real cubes and an
// imported mesh: rows selected with real clicks, the material sliders, the
// texture wells' clipboard and drops, and the mesh surfaces' copy, paste
// and delete, compared after do, undo and redo.
#include "tests/Timeline/TimelineWindowTestSupport.h"

#include "tests/Objects/MeshBytes.h"

#include "Classes/Document/ANPasteboardTypes.h"
#include "Classes/Document/GVUtilities.h"
#include "Classes/Inspector/ANSlider.h"
#include "Classes/Inspector/GVInspectorSurfaces.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Objects/GVGLObject.h"
#include "Platform/InputCodes.h"
#include "Platform/Tags.h"

#include <QClipboard>
#include <QDropEvent>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace timelinetest;

namespace {

// Drives the surfaces tab through its own widgets and reads the outcome back from the casts, the
// undo manager, the clipboard and the files in a temporary folder. Each test starts with openOn,
// since the row controllers exist only for the cast that is shown. From there row, clickRow and
// keyInList act on what the tab displays, while byName and mCastOfSprite reach the data
// underneath. State outside the fixture is shared too: CurrentSprite, the application clipboard
// and the modifier flags of mMain carry over from one step of a test to the next.
class InspectorSurfaces : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        RegisterObjectCastClasses();
        mGVUtil = std::make_unique<GVUtilities>();
        mMain->setMGVUtilObj(mGVUtil.get());
        ASSERT_TRUE(mFolder.isValid());
        // The document path lies inside the temporary folder, and pasted pictures and movies are
        // later looked for in that same folder.
        mMain->SetDocumentState(mFolder.filePath(QStringLiteral("show.anm")), true);
    }
    void TearDown() override
    {
        // Clears the Shift flag that the on/off test leaves set.
        mMain->modifierFlags = 0;
        // mMain holds a plain pointer, so it is cleared before the object dies and before the base
        // fixture takes the rest down.
        mMain->setMGVUtilObj(nullptr);
        mGVUtil.reset();
        TimelineFixture::TearDown();
    }
    static Dict cube(const QString& name)
    {
        return Dict{{"kind", 4}, {"name", name}, {"spriteDict", spriteDict(QStringLiteral("GVGLCube"), 0, 100)}};
    }
    // One flat triangle with corners (0,0,z), (1,0,z) and (0,1,z), so surfaces built with
    // different z differ in their vertex data.
    static Value triangle(const QString& name, float z)
    {
        return Value(Dict{{"name", name},
                          {"vertexesData", meshtest::FloatBytes({0, 0, z, 1, 0, z, 0, 1, z})},
                          {"facesData", meshtest::IndexBytes({0, 1, 2})}});
    }
    // The surfaces are called part0, part1 and so on, each at a depth equal to its index. The
    // names let a test tell which surface ended up at which place after a paste or delete.
    static Dict mesh(const QString& name, int surfaces)
    {
        Array list;
        for (int i = 0; i < surfaces; ++i)
            list.push_back(triangle(QStringLiteral("part%1").arg(i), float(i)));
        return Dict{{"kind", 25},
                    {"name", name},
                    {"spriteDict", spriteDict(QStringLiteral("GVGL3DS"), 0, 100, {}, Dict{{"mSurfacesArray", list}})}};
    }
    // Loads the items, makes the first current (the rest selected too) and
    // shows the surfaces tab.
    void openOn(Array items, std::vector<QString> selected)
    {
        load(std::move(items));
        std::vector<GVSprite*> sprites;
        for (const QString& n : selected)
            sprites.push_back(byName(n));
        mTimeline->SelectSprites(sprites, false);
        // The first name becomes the current sprite, so `selected` must not be empty.
        CurrentSprite = sprites.front();
        mInspector->OpenInspectorWindow(nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mInspector->inspectorWindow()));
        mInspector->SelectTabViewWithTag(2);
        mInspector->EnableOutlets();
        QApplication::processEvents();
    }
    GVInspectorSurfaces* surfaces() const { return mInspector->surfaces(); }
    // The index goes in as it stands: r must be at least 0 and below the number of rows now shown.
    ANTextureRowController* row(int r) const { return surfaces()->SurfaceRowControllers()[size_t(r)].get(); }
    // Clicks the name of a row (the label passes the click to the list).
    void clickRow(int r, Qt::KeyboardModifiers mods = {})
    {
        QWidget* name = row(r)->textureRowSurfaceName();
        QTest::mouseClick(name, Qt::LeftButton, mods, QPoint(5, 5));
        QApplication::processEvents();
    }
    void keyInList(Qt::Key key, Qt::KeyboardModifiers mods = {})
    {
        surfaces()->surfacesList()->setFocus();
        QTest::keyClick(surfaces()->surfacesList(), key, mods);
        QApplication::processEvents();
    }

    // Owned here; mMain only borrows it between SetUp and TearDown.
    std::unique_ptr<GVUtilities> mGVUtil;
    // Deletes its folder, pasted files included, when the fixture object is destroyed.
    QTemporaryDir mFolder;
};

} // namespace

TEST_F(InspectorSurfaces, RowsFollowTheCurrentCastAtSixtyFivePointsAndClicksSelectThem)
{
    openOn(Array{cube("A"), cube("B")}, {"A", "B"});
    // The face count comes from the cast, so the checks below follow it and ask only for six or
    // more.
    const int faces = byName("A")->mCastOfSprite()->mTotSurfaces();
    ASSERT_GE(faces, 6);
    ASSERT_EQ(int(surfaces()->SurfaceRowControllers().size()), faces);
    QTableView* list = surfaces()->surfacesList();
    for (int r = 0; r < faces; ++r)
        EXPECT_EQ(list->visualRect(list->model()->index(r, 0)).top() + list->verticalScrollBar()->value(), r * 65)
            << r;
    // Each row's view has to lie exactly over its table cell, or clicks would land on a different
    // row than the one seen.
    EXPECT_EQ(row(0)->textureRowView()->geometry().top(), list->visualRect(list->model()->index(0, 0)).top());
    EXPECT_EQ(row(1)->textureRowView()->geometry().top(), list->visualRect(list->model()->index(1, 0)).top());
    clickRow(3);
    clickRow(1, Qt::ControlModifier);
    // The rows come back in ascending order, not in the order they were clicked.
    EXPECT_EQ(mInspector->SelectedSurfaceRows(), (std::vector<int>{1, 3}));
    // A drag hovering over a face selects that row alone.
    mInspector->SelectSurfacesListRows({4});
    EXPECT_EQ(mInspector->SelectedSurfaceRows(), (std::vector<int>{4}));
    mInspector->SelectSurfacesListRows({});
    EXPECT_TRUE(mInspector->SelectedSurfaceRows().empty());
    // The wells of a face take the thumbnails the document hands them.
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    mInspector->SetCubeMovieFieldIndex(2, red);
    EXPECT_EQ(row(2)->textureRowMovieWell()->image().pixel(0, 0), red.pixel(0, 0));
    // Valid faces run from 0 to faces - 1, so this is the first index past the end and the next
    // line the first one below the range.
    EXPECT_EQ(mInspector->GetOutletImageFieldForFace(faces), nullptr);
    EXPECT_EQ(mInspector->GetOutletImageFieldForFace(-1), nullptr);
    CurrentSprite = nullptr;
    // Face 0 was valid a moment ago; without a current sprite there is no well even for it.
    EXPECT_EQ(mInspector->GetOutletImageFieldForFace(0), nullptr);
}

TEST_F(InspectorSurfaces, ShininessDragWritesTheSelectedRowsOfEverySelectedCube)
{
    openOn(Array{cube("A"), cube("B")}, {"A", "B"});
    GVSprite* A = byName("A");
    GVSprite* B = byName("B");
    clickRow(1);
    clickRow(3, Qt::ControlModifier);
    ASSERT_EQ(mInspector->SelectedSurfaceRows(), (std::vector<int>{1, 3}));
    // The slider belongs to row 0, which is not selected: the drag must write rows 1 and 3 and
    // leave row 0 itself at zero.
    ANSlider* shininess = row(0)->textureRowShininessSlider();
    ASSERT_TRUE(shininess->isEnabled());
    const QPoint start(10, 5);
    QTest::mousePress(shininess, Qt::LeftButton, {}, start);
    // The moves are built by hand so that they report the left button as held, which makes them a
    // drag. The first stays on the pressed point and the second goes 40 pixels right.
    for (QPoint at : {start, start + QPoint(40, 0)}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(shininess->mapToGlobal(at)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(shininess, &move);
    }
    QTest::mouseRelease(shininess, Qt::LeftButton, {}, start + QPoint(40, 0));
    QApplication::processEvents();
    // Reads one parameter for every face, so that a write to a wrong face shows up as well as a
    // missing one.
    const auto values = [](GVSprite* s) {
        std::vector<float> out;
        for (int f = 0; f < s->mCastOfSprite()->mTotSurfaces(); ++f)
            out.push_back(s->mCastOfSprite()->GetSurfaceParameter(1213, f));
        return out;
    };
    const std::vector<float> after = values(A);
    ASSERT_GT(after[1], 0.0f);
    EXPECT_EQ(after[3], after[1]);
    for (size_t f = 0; f < after.size(); ++f)
        if (f != 1 && f != 3) {
            EXPECT_EQ(after[f], 0.0f) << f;
        }
    EXPECT_EQ(values(B), after);
    // A single undo must take back the press, both moves and the release, on both cubes at once.
    undo();
    EXPECT_EQ(values(A), std::vector<float>(after.size(), 0.0f));
    EXPECT_EQ(values(B), std::vector<float>(after.size(), 0.0f));
    redo();
    EXPECT_EQ(values(A), after);
}

TEST_F(InspectorSurfaces, PastedPicturesGoToFreeTiffNamesAndMoviesOnlyFromTheirFlavour)
{
    openOn(Array{cube("A")}, {"A"});
    GVGLObject* cast = byName("A")->mCastOfSprite();
    QImage picture(16, 12, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    ANSurfaceTextureImageView* well = row(0)->textureRowImageWell();
    // Both passes paste into the same well. The first file still exists during the second pass, so
    // the second picture has to take the name with _1.
    for (const QString& expected : {QStringLiteral("PastedGraphic.tiff"), QStringLiteral("PastedGraphic_1.tiff")}) {
        QApplication::clipboard()->setImage(picture);
        QTest::mouseClick(well, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::keyClick(well, Qt::Key_V, Qt::ControlModifier);
        QApplication::processEvents();
        const QString path = mFolder.filePath(expected);
        ASSERT_TRUE(QFileInfo::exists(path)) << expected.toStdString();
        QImageReader reader(path);
        // Checks the format as well as the file name, so that another format saved under a .tiff
        // name would fail.
        EXPECT_EQ(reader.format(), QByteArray("tiff"));
        const QImage back = reader.read();
        EXPECT_EQ(back.size(), picture.size());
        EXPECT_EQ(back.pixelColor(3, 3), QColor(10, 200, 30));
        EXPECT_TRUE(cast->GetPathNameOfFace(0, 0).endsWith(expected)) << cast->GetPathNameOfFace(0, 0).toStdString();
    }
    // The well's context menu reveals or opens that file, or opens the
    // options window.
    QMenu* menu = well->ContextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("ContextPath"));
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Reveal in Finder"));
    EXPECT_EQ(platform::tag(actions[1]), 1);
    // Both file actions carry the path of the second paste, the one the well holds now.
    for (QAction* a : {actions[0], actions[1]})
        EXPECT_TRUE(platform::representedObject(a).toString().endsWith(QStringLiteral("PastedGraphic_1.tiff")));
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(platform::tag(actions[3]), 2);
    // The menu belongs to the caller, so the test deletes it.
    delete menu;
    // An empty well has no menu.
    EXPECT_EQ(row(1)->textureRowImageWell()->ContextMenu(), nullptr);

    // Movie bytes are kept only from the movie flavour.
    auto* other = new QMimeData;
    other->setData(QStringLiteral("video/mp4"), QByteArray("not taken"));
    // The clipboard takes ownership of the mime data, which is why neither object is deleted here.
    QApplication::clipboard()->setMimeData(other);
    row(0)->textureRowMovieWell()->paste();
    EXPECT_FALSE(QFileInfo::exists(mFolder.filePath(QStringLiteral("PastedMovie.mov"))));
    auto* movie = new QMimeData;
    movie->setData(QStringLiteral("video/quicktime"), QByteArray("movie bytes"));
    QApplication::clipboard()->setMimeData(movie);
    row(0)->textureRowMovieWell()->paste();
    QFile written(mFolder.filePath(QStringLiteral("PastedMovie.mov")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The payload is plain text, not a playable movie, so the paste has to write the bytes through
    // unchanged.
    EXPECT_EQ(written.readAll(), QByteArray("movie bytes"));
}

TEST_F(InspectorSurfaces, AWellDroppedOnItselfIsRefusedOnTheOtherWellItApplies)
{
    openOn(Array{cube("A")}, {"A"});
    GVGLObject* cast = byName("A")->mCastOfSprite();
    // Gives the image well of face 2 (last index 0) a value that can be recognised when it turns
    // up in the movie well (index 1).
    cast->SetTextureParameter(2015, 2, 0, 21.0f);
    // Plays a drag that started in the image well of face 2. The drop is sent only if the enter
    // event was accepted, as in a real drag, so false means refused at either stage.
    const auto dropOn = [&](QWidget* target) {
        // The events keep only a plain pointer to this data, so it must outlive both of them.
        std::unique_ptr<QMimeData> data(texturewell::TextureMimeData(cast, 2, 0));
        const QPoint at(20, 20);
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QApplication::processEvents();
        return drop.isAccepted();
    };
    // Taken after the parameter is set, so going back to this state keeps the 21 in the image
    // well.
    const Dict before = cast->GetCastDict();
    EXPECT_FALSE(dropOn(row(2)->textureRowImageWell()));
    EXPECT_EQ(cast->GetCastDict(), before);
    EXPECT_TRUE(dropOn(row(2)->textureRowMovieWell()));
    EXPECT_FLOAT_EQ(cast->GetTextureParameter(2015, 2, 1), 21.0f);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Apply Texture"));
    undo();
    EXPECT_EQ(cast->GetCastDict(), before);
    redo();
    EXPECT_FLOAT_EQ(cast->GetTextureParameter(2015, 2, 1), 21.0f);
}

TEST_F(InspectorSurfaces, MeshSurfacesCopiedAndPastedAreSelectedAndUndoneAsOneStep)
{
    openOn(Array{mesh("M", 3)}, {"M"});
    GVGLObject* cast = byName("M")->mCastOfSprite();
    ASSERT_EQ(cast->mTotSurfaces(), 3);
    ASSERT_EQ(surfaces()->SurfaceRowControllers().size(), 3u);
    // Empties the clipboard so that the format check below can only be met by this copy.
    QApplication::clipboard()->clear();
    clickRow(0);
    clickRow(2, Qt::ControlModifier);
    keyInList(Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasFormat(ANPasteboardTypes::GVSurfacePboardType));
    keyInList(Qt::Key_V, Qt::ControlModifier);
    // Three surfaces plus the two copied make five. The copies go to the end in row order, part0
    // at 3 and part2 at 4, and become the selection.
    ASSERT_EQ(cast->mTotSurfaces(), 5);
    EXPECT_EQ(mInspector->SelectedSurfaceRows(), (std::vector<int>{3, 4}));
    EXPECT_EQ(cast->GetSurfaceName(3), QStringLiteral("part0"));
    EXPECT_EQ(cast->GetSurfaceName(4), QStringLiteral("part2"));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Paste Surfaces"));
    undo();
    EXPECT_EQ(cast->mTotSurfaces(), 3);
    redo();
    EXPECT_EQ(cast->mTotSurfaces(), 5);

    // Deleting the two selected rows is one step too.
    mInspector->EnableOutlets();
    // Row 1 is the original part1 and row 4 the pasted part2, so one delete covers an old and a
    // new surface that are not neighbours.
    mInspector->SelectSurfacesListRows({1, 4});
    keyInList(Qt::Key_Delete);
    ASSERT_EQ(cast->mTotSurfaces(), 3);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Delete Surfaces"));
    EXPECT_TRUE(mInspector->SelectedSurfaceRows().empty());
    undo();
    EXPECT_EQ(cast->mTotSurfaces(), 5);
    // The deleted surface returns to its old index rather than to the end of the list.
    EXPECT_EQ(cast->GetSurfaceName(1), QStringLiteral("part1"));
    redo();
    EXPECT_EQ(cast->mTotSurfaces(), 3);
}

TEST_F(InspectorSurfaces, SurfacesDoNotPasteIntoACube)
{
    openOn(Array{mesh("M", 2), cube("C")}, {"M"});
    clickRow(1);
    // Surfaces really are on the clipboard from here on, so the refusal below is due to the cube
    // and not to an empty clipboard.
    keyInList(Qt::Key_C, Qt::ControlModifier);
    CurrentSprite = byName("C");
    mTimeline->SelectSprites({CurrentSprite}, false);
    mInspector->EnableOutlets();
    const Dict before = CurrentSprite->mCastOfSprite()->GetCastDict();
    const int faces = CurrentSprite->mCastOfSprite()->mTotSurfaces();
    EXPECT_FALSE(surfaces()->CanPasteSurfaces());
    // The key is pressed although the query said no, because the shortcut has to refuse by itself
    // too.
    keyInList(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(CurrentSprite->mCastOfSprite()->GetCastDict(), before);
    EXPECT_EQ(CurrentSprite->mCastOfSprite()->mTotSurfaces(), faces);
}

TEST_F(InspectorSurfaces, OnOffButtonTurnsOneFaceOrWithShiftEveryFaceAsOneNamedStep)
{
    openOn(Array{cube("A"), cube("B")}, {"A", "B"});
    GVSprite* A = byName("A");
    GVSprite* B = byName("B");
    const int faces = A->mCastOfSprite()->mTotSurfaces();
    ASSERT_TRUE(A->GetSurfaceOnFromFace(2));
    // No row is selected here: the button acts on the face of its own row, in both selected cubes.
    QTest::mouseClick(row(2)->textureRowOn(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(A->GetSurfaceOnFromFace(2));
    EXPECT_FALSE(B->GetSurfaceOnFromFace(2));
    EXPECT_TRUE(A->GetSurfaceOnFromFace(1));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Surfaces Off"));
    undo();
    EXPECT_TRUE(A->GetSurfaceOnFromFace(2));
    EXPECT_TRUE(B->GetSurfaceOnFromFace(2));
    redo();
    EXPECT_FALSE(B->GetSurfaceOnFromFace(2));
    // Brings the rows up to date after the redo, so that the button of row 2 shows off before it
    // is clicked again.
    mInspector->ReloadSurfacesList();

    // With Shift the row shows off: every face of both cubes comes on.
    mMain->modifierFlags = platform::input::ShiftKeyMask;
    // Shift reaches the button through the flags of mMain; the click itself carries no modifier.
    QTest::mouseClick(row(2)->textureRowOn(), Qt::LeftButton);
    QApplication::processEvents();
    for (GVSprite* s : {A, B})
        for (int f = 0; f < faces; ++f)
            EXPECT_TRUE(s->GetSurfaceOnFromFace(f)) << f;
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Surfaces On"));
    undo();
    // Undo restores each face's own earlier state: face 2 goes off again while face 1, which was
    // on before, stays on.
    EXPECT_FALSE(A->GetSurfaceOnFromFace(2));
    EXPECT_TRUE(A->GetSurfaceOnFromFace(1));
}
