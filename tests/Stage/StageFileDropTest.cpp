// Files dropped on the stage view with real drag events reach the document
// controller's import with the drop mode of the keys held.
#include "tests/Stage/StageTestSupport.h"

#include "Classes/Document/ExportGlobals.h"
#include "tests/Document/TestObjectFactory.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

namespace {

using namespace stagetest;

class StageFileDropTest : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        mDoc->setMObjectFactory(&factory);
    }
    void TearDown() override
    {
        mDoc->setMObjectFactory(nullptr);
        StageFixture::TearDown();
    }
    // Enter, move and drop at a point; whether the drop was taken.
    bool dropAt(QPoint p, const QList<QUrl>& urls, Qt::KeyboardModifiers mods, bool* highlighted = nullptr)
    {
        QMimeData data;
        data.setUrls(urls);
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(p, actions, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(view, &enter);
        if (highlighted)
            *highlighted = view->mHighlightView();
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(p, actions, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(view, &move);
        QDropEvent drop(p, actions, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(view, &drop);
        return drop.isAccepted();
    }

    modeltest::DropRecordingFactory factory;
    QTemporaryDir dir;
};

} // namespace

TEST_F(StageFileDropTest, DroppedFilesGoToTheImportWithTheDropMode)
{
    // Files that are no picture or movie: Option asks the import for a
    // copy rather than making a background.
    const QUrl a = QUrl::fromLocalFile(dir.filePath("a.obj"));
    const QUrl b = QUrl::fromLocalFile(dir.filePath("b.png"));
    struct Case {
        Qt::KeyboardModifiers mods;
        double mode;
    };
    for (const Case& c : {Case{Qt::NoModifier, 0.0}, Case{Qt::AltModifier, -1.0}, Case{Qt::ControlModifier, -2.0},
                          Case{Qt::ShiftModifier, 0.0}}) {
        factory.drops.clear();
        bool highlighted = false;
        EXPECT_TRUE(dropAt(QPoint(40, 70), {a, b}, c.mods, &highlighted));
        EXPECT_TRUE(highlighted);
        EXPECT_FALSE(view->mHighlightView());
        ASSERT_EQ(factory.drops.size(), 1u);
        EXPECT_EQ(factory.drops[0].first, (QStringList{a.toLocalFile(), b.toLocalFile()}));
        EXPECT_EQ(factory.drops[0].second.x(), c.mode);
        EXPECT_EQ(factory.drops[0].second.y(), 70.0);
    }

    // An import that makes nothing refuses the drop.
    factory.answer = false;
    EXPECT_FALSE(dropAt(QPoint(10, 10), {a}, Qt::NoModifier));
    factory.answer = true;

    // Not files, or during an export: refused at the door.
    factory.drops.clear();
    EXPECT_FALSE(dropAt(QPoint(10, 10), {QUrl("https://example.com/x.obj")}, Qt::NoModifier));
    {
        ScopedExportRunning exporting;
        bool highlighted = true;
        EXPECT_FALSE(dropAt(QPoint(10, 10), {a}, Qt::NoModifier, &highlighted));
        EXPECT_FALSE(highlighted);
    }
    EXPECT_TRUE(factory.drops.empty());

    // Without a factory the document controller takes nothing.
    mDoc->setMObjectFactory(nullptr);
    EXPECT_FALSE(dropAt(QPoint(10, 10), {a}, Qt::NoModifier));
}
