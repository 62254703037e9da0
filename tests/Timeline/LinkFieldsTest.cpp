// Link fields take outline rows dragged onto them: real drag-enter and drop
// events with the sprite-link payload, the links made, their undo, and the
// refusals (own sprite, loops, locked, wrong kind, foreign payload).
#include "tests/Timeline/TimelineWindowTestSupport.h"

#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Timeline/GVCameraLinkField.h"
#include "Classes/Timeline/GVCounterLinkField.h"
#include "Classes/Timeline/GVLightLinkField.h"
#include "Classes/Timeline/GVPositionsLinkField.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

using namespace timelinetest;

namespace {

// Runs link fields against a shown timeline holding four flat rows, A, B, C and X. A test selects
// the rows that are to follow, wraps another row in a link payload, and plays an enter and a drop
// on a field that was handed the timeline. The field works on the timeline's selection, so that
// has to be in place before the drag starts. Results are read from the acceptance of the two
// events, the rows' links, the field's text and the undo manager.
class LinkFieldsTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        load({leaf("A"), leaf("B"), leaf("C"), leaf("X")});
        show();
        mField = std::make_unique<GVPositionsLinkField>();
        mField->setTimeline(mTimeline.get());
        mField->resize(160, 22);
        mField->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mField.get()));
    }
    void TearDown() override
    {
        // The field was given a raw pointer to the timeline, so it goes before the base fixture is
        // torn down.
        mField.reset();
        TimelineFixture::TearDown();
    }
    // The caller owns the result and keeps it alive through the drag, since the events hold just a
    // pointer to it.
    std::unique_ptr<QMimeData> payload(GVSprite* s) const
    {
        auto mime = std::make_unique<QMimeData>();
        mime->setData(GVSpriteLinkField::kSpriteLinkPboardType, mTimeline->SpriteLinkData(s));
        return mime;
    }
    // A drag entering the field, then dropped; answers whether each was
    // accepted.
    std::pair<bool, bool> dragAndDrop(GVSpriteLinkField* field, const QMimeData* mime)
    {
        const QPoint at = field->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
        const bool entered = enter.isAccepted();
        // Read between the two events, because the drop clears the highlight.
        const bool highlighted = field->highlight();
        EXPECT_EQ(entered, highlighted) << "a refused drag shows no highlight";
        // Sent even when the enter was refused. QDropEvent starts out ignored, so an accepted drop
        // means a handler took it.
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &drop);
        EXPECT_FALSE(field->highlight()) << "the highlight goes with the drop";
        return {entered, drop.isAccepted()};
    }
    GVSprite* linkedOf(const QString& name) const { return byName(name)->mCastOfSprite()->mLinkedSprite(); }

    std::unique_ptr<GVPositionsLinkField> mField;
};

TEST_F(LinkFieldsTest, SelectedObjectsFollowTheDroppedRowExceptWhereALoopWouldClose)
{
    GVSprite* x = byName("X");
    // X follows C: C following X would close a loop, so C is left out.
    x->mCastOfSprite()->LinkPositionsToSprite(byName("C"));
    mTimeline->SelectSprites({byName("A"), byName("B"), byName("C")}, false);
    auto state = [&] { return std::vector<GVSprite*>{linkedOf("A"), linkedOf("B"), linkedOf("C")}; };
    const auto before = state();
    const auto mime = payload(x);
    EXPECT_EQ(dragAndDrop(mField.get(), mime.get()), std::make_pair(true, true));
    // A and B take X while C keeps its null link: one row that can't follow doesn't make the field
    // refuse the drop for the others.
    const std::vector<GVSprite*> after{x, x, nullptr};
    EXPECT_EQ(state(), after);
    EXPECT_EQ(mField->text(), "X");
    EXPECT_EQ(um->undoActionName(), "Link Sprites");
    undo();
    EXPECT_EQ(state(), before) << "undo restores the previous links";
    redo();
    EXPECT_EQ(state(), after);

    // One link is named in the singular.
    mTimeline->SelectSprite(byName("C"), false);
    // With X following nothing, C can follow X without a loop, so the same payload now works for
    // the row left out before.
    byName("X")->mCastOfSprite()->LinkPositionsToSprite(nullptr);
    EXPECT_EQ(dragAndDrop(mField.get(), mime.get()).second, true);
    EXPECT_EQ(linkedOf("C"), x);
    EXPECT_EQ(um->undoActionName(), "Link Sprite");
}

TEST_F(LinkFieldsTest, RefusedDropsChangeNothing)
{
    GVSprite* a = byName("A");
    GVSprite* x = byName("X");
    // The enters flag tells two kinds of refusal apart: true means the field accepts the enter and
    // refuses at the drop, false means it refuses from the start.
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::function<std::unique_ptr<QMimeData>()> mime;
        bool enters;
    };
    auto foreign = [] {
        auto m = std::make_unique<QMimeData>();
        // The format is the right one and just the bytes are wrong, so the enter passes and the
        // drop is refused. The 9 counts two control bytes and seven letters, without the closing
        // null.
        m->setData(GVSpriteLinkField::kSpriteLinkPboardType, QByteArray("\x01\x02garbage", 9));
        return m;
    };
    const std::vector<Case> cases{
        {"own row", [&] { mTimeline->SelectSprite(a, false); }, [&] { return payload(a); }, true},
        {"unreadable payload", [&] { mTimeline->SelectSprite(a, false); }, foreign, true},
        {"no payload", [&] { mTimeline->SelectSprite(a, false); },
         [] { auto m = std::make_unique<QMimeData>(); m->setText("X"); return m; }, false},
        {"locked current sprite",
         [&] {
             mTimeline->SelectSprite(a, false);
             a->mItem()->SetLocked(true);
         },
         [&] { return payload(x); }, false},
        {"nothing selected", [&] { mTimeline->SelectSprite(nullptr, false); }, [&] { return payload(x); }, false},
    };
    for (const Case& c : cases) {
        // The lock set by one case would otherwise carry over into the next.
        a->mItem()->SetLocked(false);
        c.prepare();
        // Cleared after the preparation, so that canUndo below answers for the drop alone.
        um->removeAllActions();
        const auto mime = c.mime();
        const auto [entered, dropped] = dragAndDrop(mField.get(), mime.get());
        EXPECT_EQ(entered, c.enters) << c.what;
        EXPECT_FALSE(dropped) << c.what;
        EXPECT_EQ(linkedOf("A"), nullptr) << c.what;
        EXPECT_FALSE(um->canUndo()) << c.what;
        EXPECT_TRUE(mField->text().isEmpty()) << c.what;
    }
    a->mItem()->SetLocked(false);
}

TEST_F(LinkFieldsTest, FieldsOfOtherKindsRefuseASpriteNotOfTheirKind)
{
    mTimeline->SelectSprite(byName("A"), false);
    GVCameraLinkField camera;
    camera.setTag(17);
    GVLightLinkField light;
    light.setTag(25);
    GVCounterLinkField counter;
    const auto mime = payload(byName("X"));
    for (GVSpriteLinkField* f : std::vector<GVSpriteLinkField*>{&camera, &light, &counter}) {
        f->setTimeline(mTimeline.get());
        EXPECT_FALSE(f->acceptsDrag()) << f->metaObject()->className();
        EXPECT_EQ(dragAndDrop(f, mime.get()), std::make_pair(false, false)) << f->metaObject()->className();
    }
    // A positions field with another tag takes nothing.
    mField->setTag(1);
    // A is still selected and unlocked, so the tag alone makes the difference from the drops this
    // field takes in the other tests.
    EXPECT_FALSE(mField->acceptsDrag());
}

} // namespace
