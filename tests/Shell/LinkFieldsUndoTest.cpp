// Links made by dropping an outline row on the camera, light and counter
// link fields, in a launched editor with real cameras, lights and
// counters: the handle each field tag links, and the links of every
// selected object after the drop, after undo (the links they had before,
// not none) and after redo.
#include "tests/Shell/GVMainTestSupport.h"

#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Objects/GVGL2DCounter.h"
#include "Classes/Stage/GVGLCamera.h"
#include "Classes/Stage/GVGLLight.h"
#include "Classes/Timeline/GVCameraLinkField.h"
#include "Classes/Timeline/GVCounterLinkField.h"
#include "Classes/Timeline/GVLightLinkField.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Platform/UndoManager.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

using namespace shelltest;

namespace {

// Starts from the factory's dictionary for the menu tag, so the object has the contents its kind
// needs, and then sets the name by which the tests find it.
platform::Dict named(int menuTag, const QString& name)
{
    platform::Dict dict = GVObjectFactory(nullptr).MakeKindDict(menuTag);
    dict[QStringLiteral("name")] = name;
    return dict;
}

// Gives each test a fresh editor with the same seven objects and lets it drop one object's row on
// a link field. Objects are looked up by name at each use, so the tests hold few pointers of their
// own.
class LinkFieldsUndoTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        launch();
        mMain->SetDocumentState(QStringLiteral("/tmp/x.anm"), true, true, false);
        // Two lights, two counters, a camera, two cubes to link to.
        ASSERT_TRUE(timeline()->LoadSpritesDict(platform::Dict{
            {"subItems", platform::Array{named(4028, "L1"), named(4028, "L2"), named(4027, "C1"),
                                         named(4027, "C2"), named(4026, "Cam"), named(4003, "X"),
                                         named(4003, "Y")}}}));
        // The lookups cast to the class a test needs, so a null result means that the tag made
        // another kind of object. Stopping here is clearer than a crash in a test.
        for (const char* n : {"L1", "L2"})
            ASSERT_NE(light(n), nullptr) << n;
        for (const char* n : {"C1", "C2"})
            ASSERT_NE(counter(n), nullptr) << n;
        // Building the scene may have registered undo steps. With an empty stack, the next undo
        // reverts what the test itself did.
        um()->removeAllActions();
    }
    GVSprites* timeline() const { return mMain->oSpritesObj(); }
    platform::UndoManager* um() const { return ANUndo::sharedUndoManager(); }
    // Returns the first match among all descendants of the root, so names must be unique in the
    // scene. An unknown name gives null, which the cast helpers below do not check for.
    GVSprite* byName(const QString& name) const
    {
        for (GVSprite* s : timeline()->SpritesDescendentOfItem(timeline()->mRootNode()))
            if (s->name() == name)
                return s;
        return nullptr;
    }
    GVGLLight* light(const QString& name) const { return dynamic_cast<GVGLLight*>(byName(name)->mCastOfSprite()); }
    GVGLCamera* camera(const QString& name) const { return dynamic_cast<GVGLCamera*>(byName(name)->mCastOfSprite()); }
    GVGL2DCounter* counter(const QString& name) const
    {
        return dynamic_cast<GVGL2DCounter*>(byName(name)->mCastOfSprite());
    }
    // A row dragged onto the field and dropped there.
    bool drop(GVSpriteLinkField* field, GVSprite* dragged)
    {
        // The field needs the timeline before the events arrive, because the dragged data refers
        // to a row of it.
        field->setTimeline(timeline());
        QMimeData mime;
        mime.setData(GVSpriteLinkField::kSpriteLinkPboardType, timeline()->SpriteLinkData(dragged));
        const QPoint at(5, 5);
        QDragEnterEvent enter(at, Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
        // A refused drag ends here, as it would for a user, and no drop is sent. The result is
        // therefore true only if the field accepted both events.
        if (!enter.isAccepted())
            return false;
        QDropEvent event(QPointF(at), Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &event);
        return event.isAccepted();
    }
};

// The two lights start out differently, one linked to Y and one to nothing, so an undo that
// cleared all links, or gave all of them the same old link, would fail on one of them.
TEST_F(LinkFieldsUndoTest, LightSourceAndTargetLinksUndoToThePreviousLinks)
{
    GVSprite* x = byName("X");
    GVSprite* y = byName("Y");
    // Table: field tag, the link it reads, its undo names.
    struct Case {
        int tag;
        std::function<GVSprite*(GVGLLight*)> link;
        std::function<void(GVGLLight*, GVSprite*)> set;
        const char* plural;
    };
    const Case cases[] = {
        {25, [](GVGLLight* l) { return l->mSourceSprite(); }, [](GVGLLight* l, GVSprite* s) { l->LinkSourceToSprite(s); },
         "Link Lights Source"},
        {28, [](GVGLLight* l) { return l->mTargetSprite(); }, [](GVGLLight* l, GVSprite* s) { l->LinkTargetToSprite(s); },
         "Link Lights Target"},
    };
    for (const Case& c : cases) {
        // L1 already follows Y; L2 follows nothing.
        c.set(light("L1"), y);
        c.set(light("L2"), nullptr);
        // Setting up the starting links must not leave steps on the stack, or the undo below could
        // revert those instead of the drop.
        um()->removeAllActions();
        timeline()->SelectSprites({byName("L1"), byName("L2")}, false);
        GVLightLinkField field;
        field.setTag(c.tag);
        ASSERT_TRUE(drop(&field, x)) << c.tag;
        EXPECT_EQ(c.link(light("L1")), x) << c.tag;
        EXPECT_EQ(c.link(light("L2")), x) << c.tag;
        EXPECT_EQ(um()->undoActionName(), c.plural);
        // A single undo has to bring both lights back, so the drop on a selection of two counts as
        // one step.
        um()->undo();
        EXPECT_EQ(c.link(light("L1")), y) << c.tag << " undo restores the former link";
        EXPECT_EQ(c.link(light("L2")), nullptr) << c.tag;
        um()->redo();
        EXPECT_EQ(c.link(light("L1")), x) << c.tag;
        EXPECT_EQ(c.link(light("L2")), x) << c.tag;
        // Undoing again after the redo lands on the same state.
        um()->undo();
        EXPECT_EQ(c.link(light("L1")), y) << c.tag;
    }
}

TEST_F(LinkFieldsUndoTest, EachFieldTagLinksItsOwnHandleAndNoOther)
{
    GVSprite* x = byName("X");
    GVSprite* y = byName("Y");
    ASSERT_NE(camera("Cam"), nullptr);
    // Table: the field, its tag, the object, the handle the tag links and
    // the other handle, which must keep its link.
    struct Case {
        const char* object;
        int tag;
        std::function<QString()> linked;
        std::function<QString()> other;
    };
    const Case cases[] = {
        {"Cam", 17, [&] { return camera("Cam")->GetEyeLinkedSpriteName(); },
         [&] { return camera("Cam")->GetTargetLinkedSpriteName(); }},
        {"Cam", 20, [&] { return camera("Cam")->GetTargetLinkedSpriteName(); },
         [&] { return camera("Cam")->GetEyeLinkedSpriteName(); }},
        {"L1", 25, [&] { return light("L1")->GetSourceLinkedSpriteName(); },
         [&] { return light("L1")->GetTargetLinkedSpriteName(); }},
        {"L1", 28, [&] { return light("L1")->GetTargetLinkedSpriteName(); },
         [&] { return light("L1")->GetSourceLinkedSpriteName(); }},
    };
    for (const Case& c : cases) {
        // Every handle is linked to Y before each case. A tag that also changed its neighbour
        // would show X there, and links left by the previous case cannot hide it.
        camera("Cam")->LinkEyeToSprite(y);
        camera("Cam")->LinkTargetToSprite(y);
        light("L1")->LinkSourceToSprite(y);
        light("L1")->LinkTargetToSprite(y);
        timeline()->SelectSprite(byName(c.object), false);
        ASSERT_EQ(CurrentSprite, byName(c.object)) << c.tag;
        std::unique_ptr<GVSpriteLinkField> field;
        // The camera's tags, 17 and 20, lie below 25 and the light's, 25 and 28, do not, so the
        // tag alone decides which field class to make.
        if (c.tag < 25)
            field = std::make_unique<GVCameraLinkField>();
        else
            field = std::make_unique<GVLightLinkField>();
        field->setTag(c.tag);
        ASSERT_TRUE(drop(field.get(), x)) << c.tag;
        EXPECT_EQ(c.linked(), "X") << c.tag;
        EXPECT_EQ(c.other(), "Y") << c.tag << " the other handle keeps its link";
        EXPECT_EQ(field->text(), "X") << c.tag;
    }
    // A camera field with a tag of no handle links nothing.
    timeline()->SelectSprite(byName("Cam"), false);
    GVCameraLinkField none;
    // This tag belongs to the light's source, so a camera field has no handle for it. The result
    // of the drop is ignored on purpose: what counts is that both links are still Y, as the last
    // round of the loop set them.
    none.setTag(25);
    drop(&none, x);
    EXPECT_EQ(camera("Cam")->GetEyeLinkedSpriteName(), "Y");
    EXPECT_EQ(camera("Cam")->GetTargetLinkedSpriteName(), "Y");
}

// The counter field is used without a tag, as a counter has one link to set. C2 starts linked to Y
// and C1 to nothing, and undo must give each its own former link back.
TEST_F(LinkFieldsUndoTest, CounterLinksUndoAndRedoForEverySelectedCounter)
{
    GVSprite* x = byName("X");
    GVSprite* y = byName("Y");
    counter("C2")->LinkParameterToSprite(y);
    um()->removeAllActions();
    timeline()->SelectSprites({byName("C1"), byName("C2")}, false);
    GVCounterLinkField field;
    ASSERT_TRUE(drop(&field, x));
    EXPECT_EQ(counter("C1")->GetParameterLinkedSprite(), x);
    EXPECT_EQ(counter("C2")->GetParameterLinkedSprite(), x);
    EXPECT_EQ(um()->undoActionName(), "Link Counters Sprite");
    um()->undo();
    EXPECT_EQ(counter("C1")->GetParameterLinkedSprite(), nullptr);
    EXPECT_EQ(counter("C2")->GetParameterLinkedSprite(), y);
    um()->redo();
    EXPECT_EQ(counter("C1")->GetParameterLinkedSprite(), x);
    EXPECT_EQ(counter("C2")->GetParameterLinkedSprite(), x);

    // One counter: the singular name.
    timeline()->SelectSprite(byName("C1"), false);
    ASSERT_TRUE(drop(&field, y));
    EXPECT_EQ(um()->undoActionName(), "Link Counter Sprite");
    // The redo above left C1 linked to X, so undoing this second drop must return it to X and not
    // to the empty link it had at the start.
    um()->undo();
    EXPECT_EQ(counter("C1")->GetParameterLinkedSprite(), x);
}

} // namespace
