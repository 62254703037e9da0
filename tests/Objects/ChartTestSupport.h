// Shared set-up of the chart tests: a document with a timeline whose
// folders expand, and an object factory that adds sprites at the selection
// as the program's factory does (after the selected sprite, at the end of
// an expanded folder, a camera before it), with stand-in camera and text
// kinds.
#pragma once

#include "Classes/Document/ANObjectFactorySink.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLChart.h"
#include "Classes/Document/ANUtilities.h"
#include "tests/Document/TestDocumentHost.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace charttest {

using platform::Array;
using platform::Dict;
using platform::Value;

// Gives chart tests a small working document in which a GVGLChart can build sprites. ChartFixture
// connects a host, a timeline, a manager and a factory by raw pointers, and makeChart loads a tree
// holding a single chart. TestFactory inserts each new node where the global selection points and
// then selects its sprite, so successive requests follow one another. ChartTimeline and
// TestFactory record calls for the tests to compare. TearDown undoes the connections in a fixed
// order, because the objects do not own one another.
inline const QString kCamera = QStringLiteral("ChartTestCamera");
inline const QString kText = QStringLiteral("ChartTestText");

// Stand-ins for the camera and 2D text kinds.
class StandInCast : public GVGLObject {
public:
    bool initWithSprite(GVSprite* sprite, Dict& castDict) override
    {
        castDict[QStringLiteral("mTotSurfaces")] = 0;
        return GVGLObject::initWithSprite(sprite, castDict);
    }
};
struct CameraCast : StandInCast {
    static int GetCastKind() { return kCastKindCamera; }
    static void GetCastParameterFlags(GVParameterFlags& f) { f.fill(1); }
};
struct TextCast : StandInCast {
    static int GetCastKind() { return kCastKindText; }
    static void GetCastParameterFlags(GVParameterFlags& f) { f.fill(1); }
};

// A timeline whose folders expand and which records the end time.
class ChartTimeline : public modeltest::TestTimeline {
public:
    using TestTimeline::TestTimeline;
    void ExpandItem(GVTreeNode* item) override
    {
        // A null item is ignored. The flag set here is what TestFactory::add tests to decide
        // whether a new sprite goes into a folder or after it.
        if (item)
            item->setIsItemExpanded(true);
    }
    void CollapseItem(GVTreeNode* item) override
    {
        if (item)
            item->setIsItemExpanded(false);
    }
    // The base class is not called, so the requested end times are found in endTimes alone, in the
    // order of the calls.
    void SetEndTime(float frames) override { endTimes.push_back(frames); }
    void DeleteItem(GVTreeNode* item) override
    {
        // The selection is dropped while the item still exists; afterwards it could name a sprite
        // that went with the item, and the next add would take its position from it.
        SelectSprite(nullptr, false);
        ++deletions;
        ANTimelineSink::DeleteItem(item);
    }
    void SetSprite(GVSprite* sprite, bool onOff) override
    {
        switches.push_back({sprite, onOff});
        ANTimelineSink::SetSprite(sprite, onOff);
    }
    std::vector<float> endTimes;
    int deletions = 0;
    std::vector<std::pair<GVSprite*, bool>> switches;
};

class TestFactory : public ANObjectFactorySink {
public:
    TestFactory(modeltest::TestDocumentHost* host, ChartTimeline* timeline) : mHost(host), mTimeline(timeline) {}

    GVTreeNode* NewGroup() override { return add(QStringLiteral("GVGLGroup"), 0, true); }
    GVTreeNode* NewCamera() override { return add(kCamera, kCastKindCamera, false, true); }
    GVTreeNode* NewCube() override { return add(QStringLiteral("GVGLCube"), kCastKindCube); }
    GVTreeNode* NewCylinder() override { return add(QStringLiteral("GVGLCylinder"), kCastKindCylinder); }
    GVTreeNode* NewTube() override { return add(QStringLiteral("GVGLTube"), kCastKindTube); }
    GVTreeNode* NewCake() override { return add(QStringLiteral("GVGLCake"), kCastKindCake); }
    GVTreeNode* NewCone() override { return add(QStringLiteral("GVGLCone"), kCastKindCone); }
    GVTreeNode* CreateNewTextWithData(const QByteArray& data, const QString& name, const QRectF& rect) override
    {
        // The request is noted before the item is made, so texts also keeps one whose insertion
        // fails. The data and rectangle go into this record alone; the item receives just the
        // name.
        texts.push_back({data, name, rect});
        GVTreeNode* item = add(kText, kCastKindText);
        if (item)
            item->SetName(name);
        return item;
    }

    struct Text {
        QByteArray data;
        QString name;
        QRectF rect;
    };
    std::vector<Text> texts;
    std::vector<int> kindsMade;

private:
    // Returns null when there is no root or the insertion gives nothing. An item without a sprite
    // is returned, but neither counted in kindsMade nor selected.
    GVTreeNode* add(const QString& className, int kind, bool folder = false, bool before = false)
    {
        Dict castDict{{"className", Value(className)}};
        Dict sprite{{"start", Value(0)}, {"duration", Value(100)}, {"castDict", Value(castDict)}};
        Dict item{{"kind", Value(kind)}, {"spriteDict", Value(sprite)}};
        if (folder)
            item[QStringLiteral("subItems")] = Array{};
        GVTreeNode* root = mTimeline->mRootNode();
        if (!root)
            return nullptr;
        GVTreeNode* parent = root;
        int index = root->numberOfChildren();
        if (GVSprite* selected = gSpritesSelectedSprite; selected && selected->mItem()) {
            GVTreeNode* sel = selected->mItem();
            // With an open folder of two children selected, a new cube gets index 2 inside it; a
            // camera skips this branch and is placed in front of the folder.
            if (!before && sel->isGroup() && sel->isItemExpanded()) {
                parent = sel;
                index = sel->numberOfChildren();
            } else if (sel->parent()) {
                parent = sel->parent();
                // For a selected sprite at index 1, a cube goes to 2 and a camera to 1, which
                // moves the selected sprite to 2.
                index = parent->indexOfChild(sel) + (before ? 0 : 1);
            }
        }
        GVTreeNode* made = parent->InsertChildDict(item, index);
        if (made && made->mSpriteOfItem()) {
            kindsMade.push_back(kind);
            // The new sprite becomes the reference for the next call; without this a run of cubes
            // would end up in reverse, each inserted directly after the same old selection.
            mTimeline->SelectSprite(made->mSpriteOfItem(), false);
        }
        return made;
    }

    modeltest::TestDocumentHost* mHost;
    ChartTimeline* mTimeline;
};

class ChartFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterObjectCastClasses();
        GVCastRegistry::registerCastClass<CameraCast>(kCamera);
        GVCastRegistry::registerCastClass<TextCast>(kText);
        mHost = std::make_unique<modeltest::TestDocumentHost>();
        mUtil = std::make_unique<ANUtilities>();
        mHost->setMANUtilObj(mUtil.get());
        mTimeline = std::make_unique<ChartTimeline>(mHost.get());
        mHost->setOSpritesObj(mTimeline.get());
        mDoc = std::make_unique<GVGLManager>(mHost.get());
        mHost->setMDocObj(mDoc.get());
        mFactory = std::make_unique<TestFactory>(mHost.get(), mTimeline.get());
        mDoc->setMObjectFactory(mFactory.get());
        mDoc->setMEndTime(300);
        // The selection is a global, so a pointer left by an earlier test must not steer the first
        // insertion.
        gSpritesSelectedSprite = nullptr;
    }
    void TearDown() override
    {
        // The tree goes first, while the manager, factory and host still exist. mUtil is left to
        // the fixture's own destruction, so it outlives the host that was given its pointer.
        mTimeline->setMRootNode(nullptr);
        gSpritesSelectedSprite = nullptr;
        mDoc->setMObjectFactory(nullptr);
        mHost->setMDocObj(nullptr);
        mDoc.reset();
        mHost->setOSpritesObj(nullptr);
        mTimeline.reset();
        mFactory.reset();
        mHost.reset();
        GVCastRegistry::unregisterCastClass(kCamera);
        GVCastRegistry::unregisterCastClass(kText);
    }

    // A document holding one chart sprite of the text, starting at `start`;
    // answers its cast (built when `build`).
    GVGLChart* makeChart(const QString& text, int kind = kCastKindCube, double start = 10, bool build = true)
    {
        Dict castDict{{"className", Value("GVGLChart")}, {"gChartString", Value(text)}, {"gObjectsKind", Value(kind)}};
        Dict sprite{{"start", Value(start)}, {"duration", Value(100.0)}, {"castDict", Value(castDict)}};
        Dict item{{"kind", Value(kCastKindChart)}, {"spriteDict", Value(sprite)}, {"subItems", Value(Array{})},
                  {"name", Value("Chart")}};
        Dict root{{"subItems", Value(Array{Value(item)})}};
        // EXPECT does not end the function, so a failed load is reported here and the null checks
        // below lead to a null result.
        EXPECT_TRUE(mTimeline->LoadSpritesDict(root));
        GVTreeNode* node = mTimeline->mRootNode() ? mTimeline->mRootNode()->childAtIndex(0) : nullptr;
        mChartSprite = node ? node->mSpriteOfItem() : nullptr;
        auto* chart = mChartSprite ? dynamic_cast<GVGLChart*>(mChartSprite->mCastOfSprite()) : nullptr;
        if (chart && build)
            chart->CreateChartsWithChartString();
        return chart;
    }

    std::unique_ptr<modeltest::TestDocumentHost> mHost;
    std::unique_ptr<ANUtilities> mUtil;
    std::unique_ptr<ChartTimeline> mTimeline;
    std::unique_ptr<GVGLManager> mDoc;
    std::unique_ptr<TestFactory> mFactory;
    GVSprite* mChartSprite = nullptr;
};

// The example of three rows of four cells: a title and three value
// labels, then two bars with three values each.
inline const QString kExample = QStringLiteral("Sales\tJan\tFeb\tMar\rNorth\t10\t20\t30\rSouth\t5\t15\t25");

} // namespace charttest
