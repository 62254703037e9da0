// Set-up shared by the action and sound object tests: the cast fixture
// with a document controller and its clock, the action and sound kinds
// registered, a host that records what action objects ask for, and a
// hand-driven clock for the seconds exit.
#pragma once

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Objects/ANScriptHost.h"
#include "Classes/Objects/GVGLScript.h"
#include "Classes/Objects/GVGLSong.h"
#include "Platform/Media/TimeSource.h"
#include "tests/Objects/CastTestSupport.h"

#include <QUrl>

#include <vector>

namespace scripttest {

using platform::Array;
using platform::Dict;
using platform::Value;

// Records every effect; the clock's effects also reach the real clock so
// that holds and jumps can be watched on it.
class RecordingHost : public ANScriptHost {
public:
    RecordingHost() { ANScriptHost::setShared(this); }
    ~RecordingHost() override { ANScriptHost::setShared(nullptr); }

    void OpenURL(const QUrl& url) override { urls.push_back(url); }
    void GoToFrame(GVGLManager* doc, int frame) override
    {
        jumps.push_back(frame);
        ANDefaultScriptHost::instance().GoToFrame(doc, frame);
    }
    int PlayBackTime(GVGLManager* doc) const override { return ANDefaultScriptHost::instance().PlayBackTime(doc); }
    void StopAnimation(GVGLManager* doc) override
    {
        ++stops;
        ANDefaultScriptHost::instance().StopAnimation(doc);
    }
    void Quit() override { ++quits; }
    void SetStageWindowSize(GVGLManager*, const QSizeF& size) override { sizes.push_back(size); }
    bool IsFullScreen(GVGLManager*) const override { return fullScreen; }
    void FullScreenOrNormalSize(GVGLManager*) override
    {
        ++fullScreenSwitches;
        fullScreen = !fullScreen;
    }
    void OpenDocument(const QString& path) override { documents.push_back(path); }
    void Beep() override { ++beeps; }

    std::vector<QUrl> urls;
    std::vector<int> jumps;
    std::vector<QSizeF> sizes;
    std::vector<QString> documents;
    int stops = 0;
    int quits = 0;
    int beeps = 0;
    int fullScreenSwitches = 0;
    bool fullScreen = false;
};

class ScriptFixture : public casttest::CastFixture {
protected:
    void SetUp() override
    {
        CastFixture::SetUp();
        mDoc = std::make_unique<GVGLManager>(mMain.get());
        mMain->setMDocObj(mDoc.get());
        GVGLScript::RegisterCastClass();
        GVGLSong::RegisterCastClass();
        GVGLScript::SetTimeSource(&mTime);
        mHost = std::make_unique<RecordingHost>();
    }
    void TearDown() override
    {
        mTimeline->setMRootNode(nullptr);
        mRoot.reset();
        mHost.reset();
        GVGLScript::SetTimeSource(nullptr);
        GVCastRegistry::unregisterCastClass(QStringLiteral("GVGLScript"));
        GVCastRegistry::unregisterCastClass(QStringLiteral("GVGLSong"));
        mMain->setMDocObj(nullptr);
        mDoc.reset();
        CastFixture::TearDown();
    }

    ANAnimation* clock() const { return mDoc->mAnimationObj(); }

    // A timeline action object's sprite item.
    Dict scriptItem(double start, double duration, Dict cast) const
    {
        return item(QStringLiteral("GVGLScript"), kCastKindScript, start, duration, timeDict({}), nullptr,
                    std::move(cast));
    }

    // One frame drawn during play-back at the sprite time t of the action
    // object, with what the stage gathered for this frame; the inputs are
    // cleared afterwards as the drawing pass does.
    void frame(GVGLObject* script, int t, char key = 0, bool press = false, GVSprite* clicked = nullptr)
    {
        mDoc->setMCharForScript(key);
        mDoc->setMUserPressedMouse(press);
        mDoc->setMInteractivitySpriteClicked(clicked);
        script->PlaceObjectAtSpriteTime(t, mPass);
        mDoc->setMCharForScript(0);
        mDoc->setMUserPressedMouse(false);
        mDoc->setMInteractivitySpriteClicked(nullptr);
    }

    std::unique_ptr<GVGLManager> mDoc;
    std::unique_ptr<RecordingHost> mHost;
    platform::ManualTimeSource mTime;
};

} // namespace scripttest
