// A real timeline (GVSprites on a test host, with the undo registrar,
// inspector and curve editor) and the object factory inserting into it,
// installed in a document controller of its own.
#pragma once

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Inspector/GVBeziers.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Paths/PathCastClasses.h"
#include "Classes/Stage/StageCastClasses.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/UndoManager.h"
#include "tests/Document/TestDocumentHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace factorytest {

using platform::Array;
using platform::Dict;
using platform::Value;

// The test host with a real timeline, curve editor, inspector and undo
// registrar; undo groups are made by hand (one step() is one undo step).
class FactoryHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterObjectCastClasses();
        RegisterPathCastClasses();
        mMain = std::make_unique<modeltest::TestDocumentHost>();
        mUtil = std::make_unique<ANUtilities>();
        mMain->setMANUtilObj(mUtil.get());
        mSprites = std::make_unique<GVSprites>(mMain.get());
        mBeziers = std::make_unique<GVBeziers>(mMain.get());
        mInspector = std::make_unique<GVInspector>(mMain.get());
        mMain->setOSpritesObj(mSprites.get());
        mMain->setMBeziersObj(mBeziers.get());
        mMain->setMInspectorObj(mInspector.get());
        mUndo = std::make_unique<ANUndo>(mMain.get());
        mMain->setMANUndoObj(mUndo.get());
        um = ANUndo::sharedUndoManager();
        um->setGroupsByEvent(false);
        ASSERT_TRUE(mSprites->LoadSpritesDict(Dict{{"subItems", Array{}}}));
    }
    void TearDown() override
    {
        mMain->setMANUndoObj(nullptr);
        mUndo.reset();
        mMain->setOSpritesObj(nullptr);
        mMain->setMBeziersObj(nullptr);
        mMain->setMInspectorObj(nullptr);
        mSprites.reset();
        mBeziers.reset();
        mInspector.reset();
        mMain->setMANUtilObj(nullptr);
        mUtil.reset();
        mMain.reset();
    }

    // One undo step, as one pass of the event loop makes it.
    template <class F>
    auto step(F f)
    {
        um->beginUndoGrouping();
        auto result = f();
        um->endUndoGrouping();
        return result;
    }

    GVTreeNode* root() const { return mSprites->mRootNode(); }
    Dict tree() const { return mSprites->GetSpritesDict().value_or(Dict()); }

    std::unique_ptr<modeltest::TestDocumentHost> mMain;
    std::unique_ptr<ANUtilities> mUtil;
    std::unique_ptr<GVSprites> mSprites;
    std::unique_ptr<GVBeziers> mBeziers;
    std::unique_ptr<GVInspector> mInspector;
    std::unique_ptr<ANUndo> mUndo;
    platform::UndoManager* um = nullptr;
};

// The real timeline, inserting at the selection and registering the undo.
class FactoryTimelineTest : public FactoryHostTest {
protected:
    void SetUp() override
    {
        FactoryHostTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterStageCastClasses();
        mFactory = std::make_unique<GVObjectFactory>(mSprites.get(), &mClock);
        mDoc = std::make_unique<GVGLManager>(mMain.get());
        mDoc->setMObjectFactory(mFactory.get());
    }
    void TearDown() override
    {
        if (mDoc)
            mDoc->setMObjectFactory(nullptr);
        mDoc.reset();
        mFactory.reset();
        FactoryHostTest::TearDown();
    }

    float channel(GVTreeNode* item, const char* key) const
    {
        return item->mSpriteOfItem()->GetTimeParameter(mUtil->TimeIndexFromKey(QString::fromLatin1(key)));
    }

    ANAnimation mClock{nullptr};
    std::unique_ptr<GVObjectFactory> mFactory;
    std::unique_ptr<GVGLManager> mDoc;
};

} // namespace factorytest
