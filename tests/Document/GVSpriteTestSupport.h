// Shared set-up of the sprite tests: a host with the parameter list, test cast classes registered for the run of one test,
// and builders of sprite dictionaries and curves.
#pragma once

#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLObject.h"
#include "Platform/Archive.h"
#include "Platform/UndoManager.h"
#include "Classes/Document/ANUtilities.h"
#include "tests/Document/TestDocumentHost.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace spritetest {

using platform::Array;
using platform::Dict;
using platform::Value;

// A cast of the base behaviour with a kind and offered channels of the
// test's choosing. Only tests register it.
template <int Kind, int Lo = 0, int Hi = 75, int Extra = -1>
class TestCast : public GVGLObject {
public:
    static int GetCastKind() { return Kind; }
    static void GetCastParameterFlags(GVParameterFlags& flags)
    {
        flags.fill(0);
        for (int n = Lo; n <= Hi; ++n)
            flags[static_cast<size_t>(n)] = 1;
        if (Extra >= 0)
            flags[static_cast<size_t>(Extra)] = 1;
    }
    // Cameras keep two fixed parameters of their own, as the real kind
    // does; enough to test the codes the sprite passes on.
    float GetFixedParameter(int code) const override
    {
        if (code == castparam::kCameraWidth)
            return mWidth;
        if (code == castparam::kCameraHeight)
            return mHeight;
        return GVGLObject::GetFixedParameter(code);
    }
    void SetFixedParameter(int code, float to) override
    {
        if (code == castparam::kCameraWidth)
            mWidth = to;
        else if (code == castparam::kCameraHeight)
            mHeight = to;
        else
            GVGLObject::SetFixedParameter(code, to);
    }
    float mWidth = 0.0f;
    float mHeight = 0.0f;
};

// Class names the tests use. "Generic" offers every channel.
inline const QString kGeneric = QStringLiteral("SpriteTestGeneric");
inline const QString kSound = QStringLiteral("SpriteTestSound");   // channel 16 only
inline const QString kCamera = QStringLiteral("SpriteTestCamera"); // kind 18
inline const QString kLight = QStringLiteral("SpriteTestLight");   // kind 21
inline const QString kFolder = QStringLiteral("SpriteTestFolder"); // kind 0
inline const QString kChart = QStringLiteral("SpriteTestChart");   // kind 22
// Old-document classes, registered under their document names.
inline const QString kSphere = QStringLiteral("GVGLSphere");
inline const QString kPath = QStringLiteral("GVGLPath");

class SpriteFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        mMain = std::make_unique<modeltest::TestDocumentHost>();
        mUtil = std::make_unique<ANUtilities>();
        mMain->setMANUtilObj(mUtil.get());
        reg<TestCast<1, 16, 16>>(kSound);
        reg<TestCast<4, 0, 75>>(kGeneric);
        reg<TestCast<18, 0, 24, 68>>(kCamera);
        reg<TestCast<21, 0, 45>>(kLight);
        reg<TestCast<0, 0, 75>>(kFolder);
        reg<TestCast<22, 0, 75>>(kChart);
        reg<TestCast<2, 0, 75>>(kSphere);
        reg<TestCast<23, 0, 75>>(kPath);
    }
    void TearDown() override
    {
        for (const QString& name : mRegistered)
            GVCastRegistry::unregisterCastClass(name);
        mMain->setMANUtilObj(nullptr);
        mUtil.reset();
        mMain.reset();
    }

    template <class T>
    void reg(const QString& name)
    {
        GVCastRegistry::registerCastClass<T>(name);
        mRegistered.push_back(name);
    }

    static Dict castDict(const QString& className, Dict extra = {})
    {
        extra[QStringLiteral("className")] = className;
        return extra;
    }
    static Dict spriteDict(const QString& className, double start, double duration, Dict timeDict = {},
                           Dict castExtra = {})
    {
        Dict d;
        d[QStringLiteral("start")] = start;
        d[QStringLiteral("duration")] = duration;
        d[QStringLiteral("castDict")] = castDict(className, std::move(castExtra));
        if (!timeDict.empty())
            d[QStringLiteral("gTimeDict")] = std::move(timeDict);
        return d;
    }
    // A curve through the given (sprite-local frame, value) keys, with the
    // program's default segments.
    static Value curveValue(std::initializer_list<std::pair<double, double>> keys)
    {
        ANBezierPath c(0, nullptr, std::nullopt, nullptr);
        for (const auto& [x, y] : keys)
            c.InsertKeyFrameAtPoint(QPointF(x, y), false);
        return platform::archive::encodeBezierPath(c.mBP());
    }
    QString key(int channel) const { return mUtil->TimeKeyFromIndex(channel); }

    std::unique_ptr<GVSprite> make(const Dict& d, int version = GVSprite::kCurrentObjectVersion)
    {
        std::unique_ptr<GVSprite> s = GVSprite::Create(nullptr, d, version);
        if (s)
            s->setMPlayBackTimePtr(&mPlayHead);
        return s;
    }

    // Frames of the keys of one channel, in global frames.
    static std::vector<int> keyTimes(const GVSprite& s, int channel)
    {
        std::vector<int> out;
        ANBezierPath* c = s.mParams()->mDynamicParameters(channel);
        if (!c)
            return out;
        for (int i = 0; i < c->mTotKeyFrames(); ++i)
            out.push_back(c->GetGlobalTimeFromKeyFrameIndex(i));
        return out;
    }

    std::unique_ptr<modeltest::TestDocumentHost> mMain;
    std::unique_ptr<ANUtilities> mUtil;
    std::vector<QString> mRegistered;
    int mPlayHead = 0;
};

// Does an edit, then checks undo, redo and undo again against the states
// before and after, the way the undo registrar restores sprites.
inline void registerSpriteUndo(platform::UndoManager& um, GVSprite* s, const Dict& before)
{
    um.registerUndo(s, [&um, s, before] {
        registerSpriteUndo(um, s, s->GetUndoSpriteDict());
        s->SetUndoSpriteDict(before);
    });
}

template <class Edit>
void checkUndoRedo(GVSprite& s, Edit edit)
{
    platform::UndoManager um;
    um.setGroupsByEvent(false);
    const Dict stateBefore = s.GetDict();
    const Dict snapshot = s.GetUndoSpriteDict();
    edit();
    const Dict stateAfter = s.GetDict();
    um.beginUndoGrouping();
    registerSpriteUndo(um, &s, snapshot);
    um.endUndoGrouping();
    ASSERT_TRUE(um.canUndo());
    um.undo();
    EXPECT_EQ(s.GetDict(), stateBefore) << "after undo";
    ASSERT_TRUE(um.canRedo());
    um.redo();
    EXPECT_EQ(s.GetDict(), stateAfter) << "after redo";
    um.undo();
    EXPECT_EQ(s.GetDict(), stateBefore) << "after second undo";
}

} // namespace spritetest
