// Files dropped on the score with no importer of the test's own go to the
// document controller's import of dropped files.
#include "tests/Timeline/TimelineWindowTestSupport.h"

#include "tests/Document/TestObjectFactory.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

namespace {

using platform::Array;

class TimelineFileDropTest : public timelinetest::TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        load(Array{leaf("Gen", 0, 200), leaf("Other", 0, 200)});
        show();
        mDoc->setMObjectFactory(&factory);
    }
    void TearDown() override
    {
        // The factory is a member of this fixture and is destroyed with it, before the base part,
        // so the document is detached from it first.
        mDoc->setMObjectFactory(nullptr);
        TimelineFixture::TearDown();
    }
    // Plays a drag as Qt delivers it: the enter event first, and the drop only if the enter was
    // accepted. False therefore means a refusal at either step. The mime data is a local, which
    // suffices because sendEvent returns only after the event is handled.
    bool dropAt(QPoint p, const QList<QUrl>& urls, Qt::DropActions actions)
    {
        QWidget* vp = view()->viewport();
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(p, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(p, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &drop);
        return drop.isAccepted();
    }

    modeltest::DropRecordingFactory factory;
    QTemporaryDir dir;
};

} // namespace

TEST_F(TimelineFileDropTest, TheDocumentControllerImportsDroppedFiles)
{
    // 400 lies beyond the 200 given to both sprites.
    const QPoint empty = scorePoint(400, 1);
    // The file is never created; only its path travels through the drop.
    const QUrl a = QUrl::fromLocalFile(dir.filePath("a.png"));
    EXPECT_TRUE(dropAt(empty, {a}, Qt::CopyAction | Qt::MoveAction));
    // Stops the test before the index below could run past the end.
    ASSERT_EQ(factory.drops.size(), 1u);
    EXPECT_EQ(factory.drops[0].first, QStringList{a.toLocalFile()});
    EXPECT_EQ(factory.drops[0].second.x(), 0.0);
    // Only copying offered: the copy drop.
    EXPECT_TRUE(dropAt(empty, {a}, Qt::CopyAction));
    ASSERT_EQ(factory.drops.size(), 2u);
    // The offered actions show in the recorded x: 0 when moving is also offered, -1 when only
    // copying is.
    EXPECT_EQ(factory.drops[1].second.x(), -1.0);
    // Nothing made: the drop is refused.
    factory.answer = false;
    EXPECT_FALSE(dropAt(empty, {a}, Qt::CopyAction | Qt::MoveAction));
    // A third record proves that the drop reached the factory and was refused by its answer, not
    // already at the enter event.
    EXPECT_EQ(factory.drops.size(), 3u);
}
