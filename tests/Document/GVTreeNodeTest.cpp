// The sprite tree: dictionary form, loading with cancel, structure edits,
// queries and the play traversal, over a cast kind of the tests' own that
// records what the tree asks of it.
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <functional>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

// These names go into a sprite's "className" entry and must match the names registered in
// SetUpTestSuite. A class name with no registration makes the child get left out of the tree,
// which one test does on purpose.
const QString kLeafClass = QStringLiteral("GVTreeNodeTestCast");
const QString kFolderClass = QStringLiteral("GVTreeNodeTestFolder");
const QString kFailingClass = QStringLiteral("GVTreeNodeTestFailing");

// What the casts were asked, in order.
struct CastEvent {
    enum Kind { Place, Stop } kind;
    QString name;
    // The time and factor fields carry data just for Place events. A Stop event fills them with
    // zeros, so a test should read nothing but its name.
    int spriteTime = 0;
    float fade = 0.0f;
    float volume = 0.0f;
};
// A global because the registered factories take no arguments, so a test has no way to hand its
// own recorder to a cast. SetUp empties it, and tests that play several frames clear it between
// frames.
std::vector<CastEvent> gEvents;
// Called whenever a test cast is made (after the sprite's node has its
// name); lets a test act in the middle of a load.
std::function<void(const QString&)> gOnCastMade;

// Being listed means the cast was asked to draw, not that it drew: the event is recorded before
// the cast decides. A cast with "testDraws" false therefore still appears here.
std::vector<QString> placedNames()
{
    std::vector<QString> names;
    for (const CastEvent& e : gEvents) {
        if (e.kind == CastEvent::Place)
            names.push_back(e.name);
    }
    return names;
}

// Keeps the order in which the stops arrived. A test that does not care about that order sorts the
// result before comparing.
std::vector<QString> stoppedNames()
{
    std::vector<QString> names;
    for (const CastEvent& e : gEvents) {
        if (e.kind == CastEvent::Stop)
            names.push_back(e.name);
    }
    return names;
}

// Draws when "testDraws" is not false, multiplying the fade and volume
// factors by "testFade" and "testVolume" the way a real cast applies its
// own fade and volume channels.
class RecordingCast : public GVGLObject {
public:
    // Reads the test channels first, then lets the base class initialise, and calls the hook last.
    // The hook therefore runs just for casts whose base initialisation succeeded, while the tree
    // is still being built around them.
    bool initWithSprite(GVSprite* sprite, Dict& castDict) override
    {
        const Value& draws = platform::dictGet(castDict, QStringLiteral("testDraws"));
        // A missing entry counts as drawing, so most test dictionaries need not mention it. The
        // two factors work alike: a missing or non-numeric entry gives 1.0, which changes nothing
        // when multiplied in.
        mDraws = draws.isNull() || draws.boolValue();
        const Value& fade = platform::dictGet(castDict, QStringLiteral("testFade"));
        mFade = fade.isNumber() ? fade.floatValue() : 1.0f;
        const Value& volume = platform::dictGet(castDict, QStringLiteral("testVolume"));
        mVolume = volume.isNumber() ? volume.floatValue() : 1.0f;
        if (!GVGLObject::initWithSprite(sprite, castDict))
            return false;
        if (gOnCastMade)
            gOnCastMade(sprite ? sprite->name() : QString());
        return true;
    }
    // Works directly on the global fade and volume, so what it leaves there is what its children
    // see. It does not restore them: the traversal has to do that, and the scoping test checks it.
    bool PlaceObjectAtSpriteTime(int spriteTime, DrawPass&) override
    {
        // Recorded before the cast applies its own factors, so the event shows what the ancestors
        // left. With "testFade" 0.5 at the top level, the folder records 1.0 and its child records
        // 0.5.
        gEvents.push_back({CastEvent::Place, mSprite()->name(), spriteTime, gGlobalFade, gGlobalVolume});
        // Returning before the multiplication keeps a cast that does not draw from affecting the
        // global factors.
        if (!mDraws)
            return false;
        gGlobalFade *= mFade;
        gGlobalVolume *= mVolume;
        return true;
    }
    void StopMedia() override { gEvents.push_back({CastEvent::Stop, mSprite()->name(), 0, 0.0f, 0.0f}); }

private:
    bool mDraws = true;
    float mFade = 1.0f;
    float mVolume = 1.0f;
};

// Stands for a class that is registered and can be constructed but refuses its dictionary, as
// opposed to a class name the registry does not know.
class FailingCast : public GVGLObject {
public:
    bool initWithSprite(GVSprite*, Dict&) override { return false; }
};

Dict spriteDict(const QString& cls, int start, int duration, Dict extraCast = {})
{
    // The extra entries are taken by value, so the caller's dictionary stays as it was. The class
    // name is written last and wins over a "className" passed in with the extras.
    extraCast[QStringLiteral("className")] = cls;
    return Dict{{"start", start}, {"duration", duration}, {"castDict", extraCast}};
}

// Leaves out "subItems" altogether, because the presence of that key, even with an empty array, is
// what turns a node into a group. The default span covers frames 0 to 100 with both ends included.
Dict leaf(const QString& name, int start = 0, int duration = 100, Dict extraCast = {})
{
    return Dict{{"kind", 1}, {"name", name}, {"spriteDict", spriteDict(kLeafClass, start, duration, extraCast)}};
}

// Always writes "subItems", so a folder without children is still a group with a count of 0, not a
// leaf with a count of -1.
Dict folder(const QString& name, Array children, int start = 0, int duration = 100, Dict extraCast = {})
{
    return Dict{{"kind", 0},
                {"name", name},
                {"spriteDict", spriteDict(kFolderClass, start, duration, extraCast)},
                {"subItems", std::move(children)}};
}

Dict rootOf(Array children)
{
    // Having no "kind" entry is what makes the loader treat the outermost dictionary as a root.
    // The same omission in a child gets that child dropped.
    return Dict{{"subItems", std::move(children)}};
}

std::vector<QString> childNames(const GVTreeNode* node)
{
    std::vector<QString> names;
    // A leaf reports -1 children and an empty group reports 0, and both give an empty list here.
    // Compare numberOfChildren itself when the difference matters.
    for (int i = 0; i < std::max(0, node->numberOfChildren()); ++i)
        names.push_back(node->childAtIndex(i)->name());
    return names;
}

std::vector<QString> namesOf(const std::vector<GVTreeNode*>& nodes)
{
    std::vector<QString> names;
    for (const GVTreeNode* n : nodes)
        names.push_back(n->name());
    return names;
}

std::vector<QString> namesOf(const std::vector<GVSprite*>& sprites)
{
    std::vector<QString> names;
    for (const GVSprite* s : sprites)
        names.push_back(s->name());
    return names;
}

// Finds a node by name, depth first.
GVTreeNode* find(GVTreeNode* root, const QString& name)
{
    // The collected list holds the descendants but not the starting node, so searching for the
    // name of the node passed in finds nothing. With duplicate names the first one in depth-first
    // order is returned, and a missing name gives null.
    std::vector<GVTreeNode*> all;
    root->childrenAndGrandchildren(all);
    for (GVTreeNode* n : all) {
        if (n->name() == name)
            return n;
    }
    return nullptr;
}

// A chain of folders `levels` deep below the root (the deepest at level
// levels - 1), built without recursion.
Dict chain(int levels)
{
    // Starts at the deepest folder and wraps it outwards. For 3 levels it makes n2, puts it in n1
    // and that in n0, so after loading n0 is at level 0 and n2 at level 2.
    Value inner = folder(QStringLiteral("n%1").arg(levels - 1), {});
    for (int i = levels - 2; i >= 0; --i)
        inner = folder(QStringLiteral("n%1").arg(i), Array{inner});
    return rootOf(Array{inner});
}

// The cast classes are registered once for the whole suite, while the recorded events, the hook
// and the global factors are reset for each test. Tests that build trees rely on that
// registration, since a sprite with an unknown class cannot be made.
class GVTreeNodeTest : public ::testing::Test {
protected:
    // Handed to Play because the call requires it. The recording casts ignore it, so its contents
    // have no effect on the expectations.
    DrawPass mPass;
    static void SetUpTestSuite()
    {
        // The leaf and folder classes share the same recording cast and differ in the number
        // registered with them: 1 and 0, the same values that leaf() and folder() write as "kind".
        GVCastRegistry::registerCastClass(
            kLeafClass, {1, nullptr, [] { return std::unique_ptr<GVGLObject>(new RecordingCast); }});
        GVCastRegistry::registerCastClass(
            kFolderClass, {0, nullptr, [] { return std::unique_ptr<GVGLObject>(new RecordingCast); }});
        GVCastRegistry::registerCastClass(
            kFailingClass, {1, nullptr, [] { return std::unique_ptr<GVGLObject>(new FailingCast); }});
    }
    static void TearDownTestSuite()
    {
        // The registry is shared by the process, so the test classes are taken out again and do
        // not remain visible to other suites.
        GVCastRegistry::unregisterCastClass(kLeafClass);
        GVCastRegistry::unregisterCastClass(kFolderClass);
        GVCastRegistry::unregisterCastClass(kFailingClass);
    }
    void SetUp() override
    {
        gEvents.clear();
        gOnCastMade = nullptr;
        // Recording casts multiply these globals in place, so each test starts from neutral
        // factors no matter what an earlier one left behind.
        gGlobalFade = 1.0f;
        gGlobalVolume = 1.0f;
    }
    // A test's hook may capture its local variables by reference, so it must not outlive the test
    // and be called by casts made later.
    void TearDown() override { gOnCastMade = nullptr; }

    // A tree the structural and query tests share:
    //   A (leaf)
    //   F (folder) [ B, G (folder) [ C ] ]
    //   E (empty group)
    std::unique_ptr<GVTreeNode> sampleTree()
    {
        // Starts as a leaf dictionary and gains an empty "subItems", so E has kind 1 and is a
        // group all the same. The structure test relies on this to show that the key decides, not
        // the kind.
        Dict empty = leaf(QStringLiteral("E"));
        empty[QStringLiteral("subItems")] = Array{};
        auto root = GVTreeNode::TreeFromDictionary(
            rootOf(Array{leaf(QStringLiteral("A")),
                         folder(QStringLiteral("F"),
                                Array{leaf(QStringLiteral("B")),
                                      folder(QStringLiteral("G"), Array{leaf(QStringLiteral("C"))})}),
                         empty}),
            nullptr);
        // An EXPECT rather than an ASSERT because the fatal form returns without a value and so
        // cannot be used in a function that returns the tree. Callers that need a tree assert
        // again themselves.
        EXPECT_TRUE(root);
        return root;
    }
};

// ---- dictionary form --------------------------------------------------------

TEST_F(GVTreeNodeTest, DictionaryWithoutKindBuildsRootWithoutSprite)
{
    auto root = GVTreeNode::TreeFromDictionary(Dict{}, nullptr);
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->mIsRoot());
    EXPECT_EQ(root->kind(), -2);
    EXPECT_EQ(root->mSpriteOfItem(), nullptr);
    // The root sits at -1 so that its direct children are at level 0. It has no root above it,
    // which gives a null mRootNode, yet it is its own mRootParent.
    EXPECT_EQ(root->mHierarchyLevel(), -1);
    EXPECT_EQ(root->mRootNode(), nullptr);
    EXPECT_EQ(root->mRootParent(), root.get());
    EXPECT_TRUE(root->isLeaf());
    EXPECT_EQ(root->numberOfChildren(), -1);
    const Dict d = root->GetDict();
    // A root's dictionary omits these keys entirely instead of writing defaults. Leaving out
    // "kind" matters most, since its absence is what makes the result load as a root again.
    for (const char* key : {"locked", "kind", "isItemExpanded", "spriteDict", "subItems", "name"})
        EXPECT_FALSE(platform::dictHas(d, QString::fromLatin1(key))) << key;
    EXPECT_EQ(d.at("checkBoxEnabled"), Value(true));
    EXPECT_EQ(d.at("onOff"), Value(true));
}

TEST_F(GVTreeNodeTest, TreeStructureLevelsAndRoots)
{
    auto root = sampleTree();
    ASSERT_TRUE(root);
    EXPECT_EQ(childNames(root.get()), (std::vector<QString>{"A", "F", "E"}));
    GVTreeNode* F = find(root.get(), "F");
    GVTreeNode* G = find(root.get(), "G");
    GVTreeNode* C = find(root.get(), "C");
    GVTreeNode* E = find(root.get(), "E");
    ASSERT_TRUE(F && G && C && E);
    EXPECT_TRUE(F->mIsFolder());
    EXPECT_EQ(F->kind(), 0);
    EXPECT_FALSE(find(root.get(), "A")->mIsFolder());
    // Levels count from 0 at the root's children: F is 0, G is 1 and C is 2.
    EXPECT_EQ(C->mHierarchyLevel(), 2);
    EXPECT_EQ(C->parent(), G);
    EXPECT_EQ(C->mRootNode(), root.get());
    // mRootParent is the top-level ancestor, not the direct parent: C answers F although its
    // parent is G, and the top-level F answers itself.
    EXPECT_EQ(C->mRootParent(), F);
    EXPECT_EQ(F->mRootParent(), F);
    EXPECT_EQ(C->mSpriteOfItem()->mItem(), C);
    // An empty "subItems" keeps a group; no key makes a leaf.
    EXPECT_TRUE(E->isGroup());
    EXPECT_EQ(E->numberOfChildren(), 0);
    EXPECT_TRUE(C->isLeaf());
    EXPECT_EQ(C->numberOfChildren(), -1);
}

TEST_F(GVTreeNodeTest, DictionaryRoundTripsAndCopiesDeeply)
{
    auto root = sampleTree();
    GVTreeNode* B = find(root.get(), "B");
    B->SetLocked(true);
    B->setIsItemExpanded(false);
    // Switching F off also disables the check boxes below it, so the round trip covers a state
    // passed down from a parent as well as flags set directly on B.
    find(root.get(), "F")->SetOnOff(false);
    const Dict d = root->GetDict();
    // Index 1 under the root is F, and index 0 under F is B. The indexes follow the order in
    // sampleTree and must change with it.
    const Dict& b = d.at("subItems").at(1).toDict().at("subItems").at(0).toDict();
    EXPECT_EQ(b.at("locked"), Value(true));
    EXPECT_EQ(b.at("isItemExpanded"), Value(false));
    EXPECT_EQ(b.at("kind"), Value(1));
    EXPECT_EQ(b.at("spriteDict")["castDict"]["className"], Value(kLeafClass));
    EXPECT_FALSE(platform::dictHas(b, "subItems"));

    auto copy = root->copy();
    ASSERT_TRUE(copy);
    // Equal dictionaries show that the content was carried over. The pointer comparisons that
    // follow show that nodes and sprites are new objects, so a change to the copy does not go to
    // the same node in the source tree.
    EXPECT_EQ(copy->GetDict(), d);
    GVTreeNode* copiedB = find(copy.get(), "B");
    ASSERT_TRUE(copiedB);
    EXPECT_NE(copiedB, B);
    EXPECT_NE(copiedB->mSpriteOfItem(), B->mSpriteOfItem());
    EXPECT_TRUE(copiedB->locked());
    auto mutableCopy = root->mutableCopy();
    ASSERT_TRUE(mutableCopy);
    EXPECT_EQ(mutableCopy->GetDict(), d);
    EXPECT_NE(find(mutableCopy.get(), "B"), B);
}

TEST_F(GVTreeNodeTest, MissingOrWronglyTypedEntriesTakeTheDefaults)
{
    struct Case {
        const char* key;
        Value value;
    };
    // Each entry either is missing or has a type that does not fit: the
    // node keeps its default.
    const std::vector<Case> cases = {
        {"checkBoxEnabled", Value()},         {"checkBoxEnabled", Value("NO")},
        {"onOff", Value()},                   {"onOff", Value(Array{Value(false)})},
        {"locked", Value("YES")},             {"isItemExpanded", Value("NO")},
        {"isItemExpanded", Value(Dict{})},    {"name", Value(5)},
    };
    // Each round starts from a fresh leaf and spoils a single key. The flags are then all checked,
    // so a bad entry that disturbs a neighbouring flag is caught too.
    for (const Case& c : cases) {
        Dict item = leaf(QStringLiteral("x"));
        if (QString::fromLatin1(c.key) == "name")
            item.erase(QStringLiteral("name"));
        // A null value in the table means the key stays absent, which works because leaf() writes
        // none of the flags. The name is erased beforehand, so its round sees just the number 5
        // and ends with a null name.
        if (!c.value.isNull())
            item[QString::fromLatin1(c.key)] = c.value;
        auto root = GVTreeNode::TreeFromDictionary(rootOf(Array{item}), nullptr);
        ASSERT_TRUE(root) << c.key;
        ASSERT_EQ(root->numberOfChildren(), 1) << c.key;
        const GVTreeNode* n = root->childAtIndex(0);
        EXPECT_TRUE(n->checkBoxEnabled()) << c.key;
        EXPECT_TRUE(n->onOff()) << c.key;
        EXPECT_FALSE(n->locked()) << c.key;
        EXPECT_TRUE(n->isItemExpanded()) << c.key;
        if (QString::fromLatin1(c.key) == "name") {
            EXPECT_TRUE(n->name().isNull());
        }
    }
    // Numbers of any kind count as flags.
    Dict item = leaf(QStringLiteral("x"));
    // An integer 0 reads as false and a floating 1.0 as true, whereas strings such as "YES" in the
    // table above are ignored and leave the default in place.
    item[QStringLiteral("onOff")] = 0;
    item[QStringLiteral("locked")] = 1.0;
    auto root = GVTreeNode::TreeFromDictionary(rootOf(Array{item}), nullptr);
    EXPECT_FALSE(root->childAtIndex(0)->onOff());
    EXPECT_TRUE(root->childAtIndex(0)->locked());
}

TEST_F(GVTreeNodeTest, ChildrenThatCannotBeBuiltAreLeftOutAndSiblingsLoad)
{
    // Each dictionary from here on breaks one thing: an unregistered class, a cast that refuses,
    // an absent or wrongly typed sprite entry, and an absent or wrongly typed kind. One fault per
    // child shows which rule fails.
    Dict unknown = leaf(QStringLiteral("unknown"));
    unknown[QStringLiteral("spriteDict")] = spriteDict(QStringLiteral("NoSuchCastClass"), 0, 10);
    Dict failing = leaf(QStringLiteral("failing"));
    failing[QStringLiteral("spriteDict")] = spriteDict(kFailingClass, 0, 10);
    Dict noSprite = leaf(QStringLiteral("noSprite"));
    noSprite.erase(QStringLiteral("spriteDict"));
    Dict wrongSprite = leaf(QStringLiteral("wrongSprite"));
    wrongSprite[QStringLiteral("spriteDict")] = Array{spriteDict(kLeafClass, 0, 10)};
    Dict noKind = leaf(QStringLiteral("noKind"));
    noKind.erase(QStringLiteral("kind"));
    Dict wrongKind = leaf(QStringLiteral("wrongKind"));
    // The text "1" is not converted to a number: a kind of the wrong type is treated like a
    // missing one and the child is dropped.
    wrongKind[QStringLiteral("kind")] = QStringLiteral("1");
    // The older array form of the sprite dictionary still loads.
    Dict older = leaf(QStringLiteral("older"));
    older.erase(QStringLiteral("spriteDict"));
    older[QStringLiteral("spriteDicts")] = Array{spriteDict(kLeafClass, 5, 10)};

    auto root = GVTreeNode::TreeFromDictionary(
        rootOf(Array{leaf(QStringLiteral("a")), unknown, failing, Value("not a dictionary"), noSprite, wrongSprite,
                     folder(QStringLiteral("f"), Array{noKind, leaf(QStringLiteral("b")), wrongKind}), older}),
        nullptr);
    ASSERT_TRUE(root);
    // Of the eight entries, three survive, in their original order. A failure inside f costs f
    // just the broken child, not its own place in the tree.
    EXPECT_EQ(childNames(root.get()), (std::vector<QString>{"a", "f", "older"}));
    EXPECT_EQ(childNames(find(root.get(), "f")), (std::vector<QString>{"b"}));
    // The start of 5 comes from the entry inside the array, which shows that this entry was really
    // read and not replaced by a default sprite.
    EXPECT_EQ(find(root.get(), "older")->mSpriteOfItem()->start(), 5.0f);
    // "subItems" of the wrong type makes a leaf.
    Dict badSub = leaf(QStringLiteral("x"));
    badSub[QStringLiteral("subItems")] = Dict{};
    auto r2 = GVTreeNode::TreeFromDictionary(rootOf(Array{badSub}), nullptr);
    EXPECT_TRUE(r2->childAtIndex(0)->isLeaf());
}

TEST_F(GVTreeNodeTest, NonRootWithoutSpriteDictionaryGivesNoTree)
{
    Dict d = leaf(QStringLiteral("x"));
    d.erase(QStringLiteral("spriteDict"));
    // The outermost node has no parent that could carry on without it, so the failure that merely
    // drops a child elsewhere makes the whole call return null here.
    EXPECT_EQ(GVTreeNode::TreeFromDictionary(d, nullptr), nullptr);
    // A non-root with a sprite is built detached, as a top-level node.
    auto n = GVTreeNode::TreeFromDictionary(leaf(QStringLiteral("y")), nullptr);
    ASSERT_TRUE(n);
    EXPECT_FALSE(n->mIsRoot());
    EXPECT_EQ(n->parent(), nullptr);
    // A detached node already has level 0, the level it would have directly under a root.
    // Inserting it elsewhere has to recompute the levels of its subtree.
    EXPECT_EQ(n->mHierarchyLevel(), 0);
}

TEST_F(GVTreeNodeTest, NestingDeeperThanTheLimitIsRefused)
{
    // Levels run from 0 to kMaxHierarchyLevel inclusive, hence one more level than the constant.
    const int limit = GVTreeNode::kMaxHierarchyLevel + 1; // levels below the root
    struct Case {
        int levels;
        bool accepted;
    };
    for (const Case& c : {Case{limit, true}, Case{limit + 1, false}, Case{1000, false}}) {
        QString error;
        GVTreeNode::LoadOptions options;
        options.error = &error;
        auto root = GVTreeNode::TreeFromDictionary(chain(c.levels), nullptr, options);
        EXPECT_EQ(static_cast<bool>(root), c.accepted) << c.levels;
        // The error text is filled exactly when the tree is refused. Too much nesting rejects the
        // whole load, unlike a broken child, which is skipped.
        EXPECT_EQ(error.isEmpty(), c.accepted) << c.levels;
        if (root) {
            GVTreeNode* deepest = find(root.get(), QStringLiteral("n%1").arg(c.levels - 1));
            ASSERT_TRUE(deepest);
            EXPECT_EQ(deepest->mHierarchyLevel(), GVTreeNode::kMaxHierarchyLevel);
            EXPECT_EQ(deepest->mRootParent(), root->childAtIndex(0));
            // Nothing more may go below the deepest node.
            EXPECT_FALSE(deepest->InsertChild(GVTreeNode::TreeFromDictionary(leaf("z"), nullptr), 0));
            // Both ways of inserting have to respect the limit: the one taking a built node
            // answers false, and the one taking a dictionary answers null. The child count checked
            // next shows that neither left anything behind.
            EXPECT_EQ(deepest->InsertChildDict(leaf("z"), 0), nullptr);
            EXPECT_EQ(deepest->numberOfChildren(), 0);
        }
    }
}

TEST_F(GVTreeNodeTest, MovingASubtreeUnderADeepNodeIsRefusedWhenTooDeep)
{
    // Leaves two levels free. The deepest folder is at the maximum minus 2, so a folder with a
    // leaf ends exactly at the maximum, while three nested nodes would end one past it.
    auto root = GVTreeNode::TreeFromDictionary(chain(GVTreeNode::kMaxHierarchyLevel - 1), nullptr);
    ASSERT_TRUE(root);
    GVTreeNode* deepest = find(root.get(), QStringLiteral("n%1").arg(GVTreeNode::kMaxHierarchyLevel - 2));
    ASSERT_EQ(deepest->mHierarchyLevel(), GVTreeNode::kMaxHierarchyLevel - 2);
    // A folder with one child needs two more levels: the last one fits.
    auto twoLevels = GVTreeNode::TreeFromDictionary(folder("g", Array{leaf("h")}), nullptr);
    auto threeLevels = GVTreeNode::TreeFromDictionary(folder("g", Array{folder("h", Array{leaf("i")})}), nullptr);
    std::vector<std::unique_ptr<GVTreeNode>> block;
    block.push_back(std::move(threeLevels));
    // The check has to count the depth of the inserted subtree, not just the level of its top
    // node, which would fit here. The refusal comes first, so the next insertion also shows that
    // the target is still usable.
    EXPECT_FALSE(deepest->InsertChildren(std::move(block), 0));
    EXPECT_TRUE(deepest->InsertChild(std::move(twoLevels), 0));
    EXPECT_EQ(find(root.get(), "h")->mHierarchyLevel(), GVTreeNode::kMaxHierarchyLevel);
}

TEST_F(GVTreeNodeTest, ProgressIsReportedPerSprite)
{
    int loaded = 0;
    GVTreeNode::LoadOptions options;
    options.spriteLoaded = [&loaded] {
        ++loaded;
        return true;
    };
    auto root = GVTreeNode::TreeFromDictionary(
        rootOf(Array{leaf("a"), folder("f", Array{leaf("b"), leaf("c")}), leaf("d")}), nullptr, options);
    ASSERT_TRUE(root);
    // The sprites are a, f, b, c and d. The root has no sprite and is not counted, while a folder
    // counts once for itself in addition to its children.
    EXPECT_EQ(loaded, 5);
    EXPECT_FALSE(root->mAbortLoading());
}

TEST_F(GVTreeNodeTest, AProgressAnsweringStopEndsTheBuildAtEveryLevel)
{
    // Stop after the third sprite made ("b"): it is kept, nothing after
    // it is made, at any level.
    int loaded = 0;
    GVTreeNode::LoadOptions options;
    // Answers true for the first two sprites and false for the third. A folder's sprite is made
    // before its children's, so the order is a, f, b, and the stop falls inside f.
    options.spriteLoaded = [&loaded] { return ++loaded < 3; };
    auto root = GVTreeNode::TreeFromDictionary(
        rootOf(Array{leaf("a"), folder("f", Array{leaf("b"), leaf("c")}), leaf("d")}), nullptr, options);
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->mAbortLoading());
    EXPECT_EQ(loaded, 3);
    // A stopped build returns the partial tree, not null, so a caller has to look at mAbortLoading
    // to tell it from a complete one. The half-filled f stays in its parent.
    EXPECT_EQ(childNames(root.get()), (std::vector<QString>{"a", "f"}));
    EXPECT_EQ(childNames(find(root.get(), "f")), (std::vector<QString>{"b"}));

    // A detached subtree has no root to mark, and stops all the same.
    loaded = 0;
    // Here g is the first sprite and x the second, so the stop comes after x. With no root to hold
    // the flag, the answer itself must end the loop over the children.
    options.spriteLoaded = [&loaded] { return ++loaded < 2; };
    auto detached = GVTreeNode::TreeFromDictionary(folder("g", Array{leaf("x"), leaf("y"), leaf("z")}), nullptr, options);
    ASSERT_TRUE(detached);
    EXPECT_EQ(childNames(detached.get()), (std::vector<QString>{"x"}));
}

// ---- cancelling a load ------------------------------------------------------

TEST_F(GVTreeNodeTest, AbortHalfWayStopsAddingChildrenAtEveryLevel)
{
    // The cancel arrives as an ordinary queued event while "F2" is being
    // made; the loading window's progress callback delivers it after that
    // sprite (the build itself never processes events) and the build
    // stops adding after the child in hand at every level.
    gOnCastMade = [](const QString& name) {
        if (name == "F2")
            QMetaObject::invokeMethod(
                qApp,
                [] { platform::NotificationCenter::defaultCenter().postNotificationName("AbortLoadingDocument"); },
                Qt::QueuedConnection);
    };
    auto three = [](const QString& p) { return Array{leaf(p + "1"), leaf(p + "2"), leaf(p + "3")}; };
    GVTreeNode::LoadOptions options;
    // Always answers true, so the build can end early only through the notification, which sets
    // the root's flag, and not through the callback's answer.
    options.spriteLoaded = [] {
        QCoreApplication::processEvents();
        return true;
    };
    auto root = GVTreeNode::TreeFromDictionary(
        rootOf(Array{folder("F1", three("a")), folder("F2", three("b")), folder("F3", three("c"))}), nullptr,
        options);
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->mAbortLoading());
    EXPECT_EQ(childNames(root.get()), (std::vector<QString>{"F1", "F2"}));
    EXPECT_EQ(childNames(find(root.get(), "F1")), (std::vector<QString>{"a1", "a2", "a3"}));
    // The cancel is delivered right after F2's own sprite, yet b1 is still made: the child in hand
    // is finished before the build stops. At the top level F2 is likewise kept and F3 never begun.
    EXPECT_EQ(childNames(find(root.get(), "F2")), (std::vector<QString>{"b1"}));
}

TEST_F(GVTreeNodeTest, TheBuildItselfDeliversNoEvents)
{
    // Without a progress callback, a cancel queued while a sprite is made
    // waits until the caller returns to its event loop: the whole tree is
    // built, and the cancel then reaches nobody's build.
    int delivered = 0;
    gOnCastMade = [&delivered](const QString& name) {
        if (name == "F1")
            QMetaObject::invokeMethod(
                qApp,
                [&delivered] {
                    ++delivered;
                    platform::NotificationCenter::defaultCenter().postNotificationName("AbortLoadingDocument");
                },
                Qt::QueuedConnection);
    };
    auto root = GVTreeNode::TreeFromDictionary(
        rootOf(Array{folder("F1", Array{leaf("a1"), leaf("a2")}), folder("F2", Array{leaf("b1")})}), nullptr);
    // The hook holds a reference to the local counter and has done its work once the tree is
    // built, so it is dropped before events are processed.
    gOnCastMade = nullptr;
    ASSERT_TRUE(root);
    EXPECT_EQ(delivered, 0);
    EXPECT_FALSE(root->mAbortLoading());
    EXPECT_EQ(childNames(root.get()), (std::vector<QString>{"F1", "F2"}));
    EXPECT_EQ(childNames(find(root.get(), "F1")), (std::vector<QString>{"a1", "a2"}));
    // Besides proving that the cancel was waiting, this empties the queue. The queued call refers
    // to the local counter and must run before the test returns.
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 1);
}

// ---- structure and check boxes ----------------------------------------------

TEST_F(GVTreeNodeTest, InsertingAndRemovingKeepsLevelsAndRoots)
{
    auto root = sampleTree();
    GVTreeNode* F = find(root.get(), "F");
    GVTreeNode* G = find(root.get(), "G");
    GVTreeNode* C = find(root.get(), "C");

    // Move G (with C) to the top level, between A and F.
    std::unique_ptr<GVTreeNode> g = F->RemoveChild(G);
    // RemoveChild hands ownership to the caller. The raw pointers G and C stay valid because g
    // keeps the subtree alive until it is inserted again.
    ASSERT_EQ(g.get(), G);
    EXPECT_EQ(G->parent(), nullptr);
    // A node that is no longer a child gives null, so repeating a removal cannot yield a second
    // owner.
    EXPECT_EQ(F->RemoveChild(G), nullptr);
    EXPECT_TRUE(root->InsertChild(std::move(g), 1));
    EXPECT_EQ(childNames(root.get()), (std::vector<QString>{"A", "G", "F", "E"}));
    EXPECT_EQ(G->mHierarchyLevel(), 0);
    // Moving a node has to update its whole subtree: G goes from level 1 to 0, C from 2 to 1, and
    // C's top-level ancestor changes from F to G.
    EXPECT_EQ(C->mHierarchyLevel(), 1);
    EXPECT_EQ(C->mRootParent(), G);
    EXPECT_EQ(C->mRootNode(), root.get());

    // Indexes past the end append.
    EXPECT_TRUE(root->InsertChild(GVTreeNode::TreeFromDictionary(leaf("Z"), nullptr), 99));
    EXPECT_FALSE(root->InsertChild(nullptr, 0));
    // The returned pointer is just for looking at the new node, as the tree owns it. It is null
    // when the node cannot be inserted.
    GVTreeNode* Y = root->InsertChildDict(leaf("Y"), 0);
    ASSERT_TRUE(Y);
    EXPECT_EQ(Y->parent(), root.get());
    EXPECT_EQ(Y->mRootParent(), Y);
    EXPECT_EQ(childNames(root.get()), (std::vector<QString>{"Y", "A", "G", "F", "E", "Z"}));

    // A block goes in at the index in its order.
    std::vector<std::unique_ptr<GVTreeNode>> block;
    block.push_back(GVTreeNode::TreeFromDictionary(leaf("P"), nullptr));
    block.push_back(GVTreeNode::TreeFromDictionary(leaf("Q"), nullptr));
    GVTreeNode* E = find(root.get(), "E");
    EXPECT_TRUE(E->InsertChildren(std::move(block), 0));
    EXPECT_EQ(childNames(E), (std::vector<QString>{"P", "Q"}));
    EXPECT_EQ(find(root.get(), "Q")->mRootParent(), E);
    EXPECT_EQ(E->indexOfChild(find(root.get(), "Q")), 1);
    // Not being a direct child gives NSNotFound, whether the node asked has other children, as E
    // does, or is a leaf, as C still is at this point.
    EXPECT_EQ(E->indexOfChildIdenticalTo(C), GVTreeNode::NSNotFound);
    EXPECT_EQ(C->indexOfChild(E), GVTreeNode::NSNotFound);

    // Inserting into a leaf makes it a group rather than losing the node.
    EXPECT_TRUE(C->InsertChild(GVTreeNode::TreeFromDictionary(leaf("R"), nullptr), 0));
    // The count goes from a leaf's -1 straight to 1. C is at level 1 since G was moved, which puts
    // R at level 2.
    EXPECT_EQ(C->numberOfChildren(), 1);
    EXPECT_EQ(find(root.get(), "R")->mHierarchyLevel(), 2);
}

TEST_F(GVTreeNodeTest, SwitchingAParentOffDisablesTheSubtreeAndStopsItsMedia)
{
    auto root = sampleTree();
    GVTreeNode* F = find(root.get(), "F");
    GVTreeNode* B = find(root.get(), "B");
    GVTreeNode* G = find(root.get(), "G");
    GVTreeNode* C = find(root.get(), "C");

    F->SetOnOff(false);
    EXPECT_FALSE(B->checkBoxEnabled());
    EXPECT_FALSE(G->checkBoxEnabled());
    EXPECT_FALSE(C->checkBoxEnabled());
    // A node's own switch does not disable its own box. The box depends on the nodes above, so F
    // can still be switched on again.
    EXPECT_TRUE(F->checkBoxEnabled());
    std::vector<QString> stopped = stoppedNames();
    // Sorted because the order in which the subtree is stopped is left open. F itself is included,
    // and nothing was played beforehand, so switching off stops media without checking for that.
    std::sort(stopped.begin(), stopped.end());
    EXPECT_EQ(stopped, (std::vector<QString>{"B", "C", "F", "G"}));

    // On again: only children whose own chain is on get their box back.
    G->SetOnOff(false);
    F->SetOnOff(true);
    EXPECT_TRUE(B->checkBoxEnabled());
    EXPECT_TRUE(G->checkBoxEnabled());
    EXPECT_FALSE(C->checkBoxEnabled());

    // A child inserted under an off node gets a disabled box.
    G->InsertChild(GVTreeNode::TreeFromDictionary(leaf("K"), nullptr), 0);
    EXPECT_FALSE(find(root.get(), "K")->checkBoxEnabled());
}

TEST_F(GVTreeNodeTest, LoadingPassesCheckBoxesDownFromOffParents)
{
    Dict off = folder("F", Array{folder("G", Array{leaf("C")})});
    off[QStringLiteral("onOff")] = false;
    auto root = GVTreeNode::TreeFromDictionary(rootOf(Array{off}), nullptr);
    EXPECT_FALSE(find(root.get(), "F")->onOff());
    EXPECT_TRUE(find(root.get(), "F")->checkBoxEnabled());
    // The loaded items carry no "checkBoxEnabled" entry and would default to true, so the false
    // values come from F's switch. C shows that the effect passes through G, which is itself on.
    EXPECT_FALSE(find(root.get(), "G")->checkBoxEnabled());
    EXPECT_FALSE(find(root.get(), "C")->checkBoxEnabled());
}

// ---- queries ------------------------------------------------------------------

TEST_F(GVTreeNodeTest, AncestryQueries)
{
    auto root = sampleTree();
    GVTreeNode* A = find(root.get(), "A");
    GVTreeNode* F = find(root.get(), "F");
    GVTreeNode* G = find(root.get(), "G");
    GVTreeNode* C = find(root.get(), "C");

    // Lists the node itself first and then climbs to the top-level ancestor. The root is not
    // included, which is why the root's own lists are empty.
    EXPECT_EQ(namesOf(C->Family()), (std::vector<QString>{"C", "G", "F"}));
    EXPECT_EQ(namesOf(C->SpritesFamily()), (std::vector<QString>{"C", "G", "F"}));
    EXPECT_TRUE(root->Family().empty());
    EXPECT_TRUE(root->SpritesFamily().empty());

    EXPECT_EQ(C->ChildOfMaxParent(G), C);
    // The answer is the node on the path up from C whose parent is the given one: G for F, and C
    // itself for G.
    EXPECT_EQ(C->ChildOfMaxParent(F), G);
    EXPECT_EQ(C->ChildOfMaxParent(A), F); // not met: the top-level ancestor
    EXPECT_EQ(C->ChildOfMaxParent(root.get()), F);
    EXPECT_EQ(C->ChildOfMaxParent(nullptr), C);

    EXPECT_EQ(C->SpriteParentOfSprite(), G->mSpriteOfItem());
    // F's parent is the root, which has no sprite, so there is none to return even though a parent
    // node exists.
    EXPECT_EQ(F->SpriteParentOfSprite(), nullptr);
    EXPECT_EQ(C->SpriteAlignedWithSprite(), C->mSpriteOfItem());

    // A node counts as its own descendant, so code that wants strict descent has to exclude that
    // case itself.
    EXPECT_TRUE(C->isDescendantOfNode(C));
    EXPECT_TRUE(C->isDescendantOfNode(F));
    EXPECT_FALSE(F->isDescendantOfNode(C));
    EXPECT_TRUE(C->isDescendantOfNodeInArray({A, G}));
    EXPECT_FALSE(C->isDescendantOfNodeInArray({A}));

    std::vector<GVTreeNode*> all;
    root->childrenAndGrandchildren(all);
    EXPECT_EQ(namesOf(all), (std::vector<QString>{"A", "F", "B", "G", "C", "E"}));
    EXPECT_EQ(root->childAtIndex(-1), nullptr);
    EXPECT_EQ(root->childAtIndex(3), nullptr);
    EXPECT_EQ(C->childAtIndex(0), nullptr);
}

TEST_F(GVTreeNodeTest, MinimumNodeCover)
{
    auto root = sampleTree();
    auto n = [&](const char* name) { return find(root.get(), name); };
    struct Case {
        std::vector<const char*> selection;
        std::vector<QString> cover;
    };
    // The cover drops a node that has a selected ancestor and keeps the rest in selection order,
    // so {C, G, B} gives {G, B}. A node selected twice, such as C together with F, disappears in
    // both places.
    const std::vector<Case> cases = {
        {{"F", "B"}, {"F"}},
        {{"B", "F"}, {"F"}},
        {{"A", "E"}, {"A", "E"}},
        {{"B", "G"}, {"B", "G"}},
        {{"C", "G", "B"}, {"G", "B"}},
        // A selected grandchild below an unselected folder is still covered.
        {{"C", "F"}, {"F"}},
        {{"C", "A", "F", "C"}, {"A", "F"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<GVTreeNode*> selection;
        for (const char* name : c.selection)
            selection.push_back(n(name));
        EXPECT_EQ(namesOf(GVTreeNode::minimumNodeCoverFromNodesInArray(selection)), c.cover)
            << c.selection.size() << " nodes starting " << (c.selection.empty() ? "" : c.selection[0]);
    }
}

TEST_F(GVTreeNodeTest, ChildrenOfSpriteInLiveRange)
{
    struct Case {
        int start;
        bool inRange;
    };
    // Folder range 0..300, both ends included.
    const std::vector<Case> cases = {{0, true}, {50, true}, {300, true}, {301, false}, {400, false}};
    Array children;
    for (const Case& c : cases)
        children.emplace_back(leaf(QString::number(c.start), c.start, 10));
    auto root = GVTreeNode::TreeFromDictionary(rootOf(Array{folder("F", children, 0, 300)}), nullptr);
    GVTreeNode* F = find(root.get(), "F");
    std::vector<QString> expected;
    for (const Case& c : cases) {
        if (c.inRange)
            expected.push_back(QString::number(c.start));
    }
    EXPECT_EQ(namesOf(F->ChildrenOfSpriteInLiveRange(F->mSpriteOfItem())), expected);
    // Searches the children of the node it is called on, with the sprite supplying the range. A
    // leaf therefore gives an empty list even when the sprite's range is wide.
    EXPECT_TRUE(find(root.get(), "0")->ChildrenOfSpriteInLiveRange(F->mSpriteOfItem()).empty());
    EXPECT_TRUE(F->ChildrenOfSpriteInLiveRange(nullptr).empty());
}

TEST_F(GVTreeNodeTest, AllChildrenSpritesVisibleWithinSprite)
{
    // Folder span 100..200; each child's span [a, b].
    struct Case {
        const char* name;
        int a;
        int b;
        bool visible;
    };
    // A child counts when its span touches the folder's, with the ends included: 50 to 100 meets
    // the start at 100, while 10 to 99 misses it by one frame.
    const std::vector<Case> cases = {
        {"inside", 120, 150, true},   {"overStart", 50, 100, true}, {"overEnd", 200, 260, true},
        {"around", 50, 300, true},    {"before", 10, 99, false},    {"after", 201, 250, false},
    };
    Array children;
    for (const Case& c : cases)
        children.emplace_back(leaf(c.name, c.a, c.b - c.a));
    // A visible child's own children count within the child's span.
    children[3] = folder("around", Array{leaf("aroundIn", 60, 10), leaf("aroundOut", 400, 10)}, 50, 250);
    auto root = GVTreeNode::TreeFromDictionary(rootOf(Array{folder("F", children, 100, 100)}), nullptr);
    GVTreeNode* F = find(root.get(), "F");
    EXPECT_EQ(namesOf(F->AllChildrenSpritesVisibleWithinSprite(F->mSpriteOfItem())),
              (std::vector<QString>{"F", "inside", "overStart", "overEnd", "around", "aroundIn"}));
}

// ---- playing -----------------------------------------------------------------

TEST_F(GVTreeNodeTest, PlayOrderFollowsLiveRangesAndDrawing)
{
    Dict hidden = leaf("H", 0, 100);
    hidden[QStringLiteral("onOff")] = false;
    auto root = GVTreeNode::TreeFromDictionary(
        rootOf(Array{leaf("A", 0, 100),
                     folder("F",
                            Array{leaf("B", 0, 100), folder("G", Array{leaf("D", 50, 50)}, 50, 50),
                                  leaf("E", 200, 100)},
                            0, 100),
                     folder("N", Array{leaf("X", 0, 100)}, 0, 100, Dict{{"testDraws", false}}),
                     folder("O", Array{leaf("Y", 0, 100)}, 0, 100)}),
        nullptr);
    find(root.get(), "O")->SetOnOff(false);

    struct Case {
        int frame;
        std::vector<QString> placed;
    };
    // Starts are absolute frames, not offsets from the parent: D and G both start at 50 and both
    // play at 50. Frame 100 still plays and 101 does not, as start plus duration is included.
    const std::vector<Case> cases = {
        // G starts at 50; E at 200; N does not draw so X never plays; O is
        // off with its subtree.
        {10, {"A", "F", "B", "N"}},
        {50, {"A", "F", "B", "G", "D", "N"}},
        {100, {"A", "F", "B", "G", "D", "N"}},
        {101, {}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        // On the first round this also discards the stop events recorded when O was switched off.
        gEvents.clear();
        root->Play(c.frame, mPass);
        EXPECT_EQ(placedNames(), c.placed) << "frame " << c.frame;
    }
    // Placing passes the sprite-local frame.
    gEvents.clear();
    root->Play(60, mPass);
    const auto d = std::find_if(gEvents.begin(), gEvents.end(), [](const CastEvent& e) { return e.name == "D"; });
    ASSERT_NE(d, gEvents.end());
    // D starts at 50, so frame 60 reaches its cast as 60 - 50 = 10.
    EXPECT_EQ(d->spriteTime, 10);
}

TEST_F(GVTreeNodeTest, PlayStopsMediaOneFramePastTheEnd)
{
    auto root = GVTreeNode::TreeFromDictionary(rootOf(Array{folder("F", Array{leaf("B", 0, 10)}, 0, 10)}), nullptr);
    root->Play(10, mPass); // s + d still draws
    EXPECT_EQ(placedNames(), (std::vector<QString>{"F", "B"}));
    EXPECT_TRUE(stoppedNames().empty());
    gEvents.clear();
    root->Play(11, mPass);
    EXPECT_TRUE(placedNames().empty());
    // The traversal still goes down into F after F's span has ended, otherwise B would never be
    // told to stop. The parent is stopped before its child.
    EXPECT_EQ(stoppedNames(), (std::vector<QString>{"F", "B"}));
    // Media already stopped are not stopped again.
    gEvents.clear();
    root->Play(12, mPass);
    EXPECT_TRUE(gEvents.empty());
}

TEST_F(GVTreeNodeTest, FadeAndVolumeAreScopedToTheSubtree)
{
    auto root = GVTreeNode::TreeFromDictionary(
        rootOf(Array{folder("F",
                            Array{leaf("B", 0, 100, Dict{{"testFade", 0.5}}),
                                  folder("G", Array{leaf("D")}, 0, 100, Dict{{"testFade", 0.5}, {"testVolume", 0.25}})},
                            0, 100, Dict{{"testFade", 0.5}, {"testVolume", 0.5}}),
                     folder("Q", Array{leaf("R")}, 0, 100, Dict{{"testDraws", false}}), leaf("A")}),
        nullptr);
    gGlobalFade = 1.0f;
    // Deliberately not 1.0, so a traversal that reset the volume to a fixed value instead of
    // restoring the earlier one would fail.
    gGlobalVolume = 0.8f; // the master volume
    root->Play(5, mPass);

    struct Expect {
        const char* name;
        float fade;
        float volume;
    };
    // What each cast saw when it was placed: its ancestors' factors only;
    // a sibling's factors never leak, and a cast that did not draw changes
    // nothing.
    const std::vector<Expect> expected = {
        {"F", 1.0f, 0.8f}, {"B", 0.5f, 0.4f}, {"G", 0.5f, 0.4f}, {"D", 0.25f, 0.1f}, {"Q", 1.0f, 0.8f}, {"A", 1.0f, 0.8f},
    };
    // Fatal on a mismatch because the loop indexes both lists by the same position. It also rules
    // out extra events, such as a placed R or a stop.
    ASSERT_EQ(gEvents.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(gEvents[i].name, expected[i].name);
        EXPECT_FLOAT_EQ(gEvents[i].fade, expected[i].fade) << expected[i].name;
        EXPECT_FLOAT_EQ(gEvents[i].volume, expected[i].volume) << expected[i].name;
    }
    // The frame's own factors are back after the traversal.
    EXPECT_FLOAT_EQ(gGlobalFade, 1.0f);
    EXPECT_FLOAT_EQ(gGlobalVolume, 0.8f);
}

TEST_F(GVTreeNodeTest, RootsStopObservingTheCancelWhenDestroyed)
{
    auto root = sampleTree();
    // Taken while the first tree is alive, so that tree's own registration is already in the
    // count. This is why the final expectation is one less and not equal.
    const int observers = platform::NotificationCenter::defaultCenter().observerCount();
    auto copy = root->copy();
    // The copy adds a single observer although it has seven nodes, so the root alone listens and
    // the nodes below it do not.
    EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(), observers + 1);
    copy.reset();
    root.reset();
    EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(), observers - 1);
    // Nothing left to reach a destroyed root.
    platform::NotificationCenter::defaultCenter().postNotificationName("AbortLoadingDocument");
}

} // namespace
