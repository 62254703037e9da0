// The action object (cast kind 15): draws nothing; while the animation
// plays, each frame its sprite is drawn it tests one event (a key, a
// click, the sprite's first or last frame) and runs one action (a web
// link, a beep script, a jump, a hold, quit, stage size, full screen,
// another document). Exit conditions end its activity until its sprite
// is activated again.
//
// It is either the cast of its own sprite or attached to another object
// (mScriptAttachedToObject), whose clicks alone it then reacts to. Every
// effect goes through ANScriptHost; time comes from an injectable
// TimeSource.
#pragma once

#include "Classes/Objects/ANRestrictedScript.h"
#include "Classes/Objects/KeyedCast.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace platform {
class TimeSource;
}


class GVGLScript : public KeyedCast<GVGLScript> {
public:
    enum Event { kEventNone = -1, kEventKey = 0, kEventClick = 1, kEventFirstFrame = 2, kEventLastFrame = 3 };
    // Tags of the exit flags in the inspector.
    enum ExitTag {
        kTagAppendHotKey = 204,
        kTagExitIfClickOn = 206,
        kTagExitIfPressKeyOn = 207,
        kTagExitAfterSecondsOn = 208,
        kTagExitAfterRepetitionsOn = 209,
    };
    // Stage sizes action 8 accepts per side.
    static constexpr int kMinStageSide = 1;
    static constexpr int kMaxStageSide = 16384;

    static int GetCastKind() { return kCastKindScript; }
    static void GetCastParameterFlags(GVParameterFlags& flags) { flags.fill(0); }
    static void RegisterCastClass();
    // Its own stored keys (the base keys are the object's).
    static const CastKeyTable<GVGLScript>& KeyTable();

    // Where the seconds exit reads the time; the steady clock when null.
    static void SetTimeSource(platform::TimeSource* source);

    GVGLScript() = default;
    ~GVGLScript() override;

    bool initWithSprite(GVSprite* sprite, platform::Dict& castDict) override;
    platform::Dict GetUndoCastDictWithKeys(const QStringList& keys) const override;
    void SetUndoCastDictWithDict(const platform::Dict& dict) override;
    bool CanMapFace(int) const override { return false; }
    bool AcceptsValuesOnPos(int) const override { return false; }
    void StartMedia() override;
    void SetEvent(int event) override;
    void LinkMeToSprites() override;
    void RemoveAllLinksToMe(GVSprite* sprite) override;
    void ForgetGoneSprite(GVSprite* sprite) override;
    int GetSlices() const override { return -1; }
    bool DrawCastAtSpriteTime(int time) override;

    void InitVariables();
    int GetEvent() const { return mEvent; }
    int GetAction() const { return mAction; }
    void SetAction(int action);
    QString GetLink() const { return mLink; }
    void SetLink(const QString& link);
    QString GetHotKeysString() const { return mHotKeys.join(QLatin1Char(',')); }
    void SetHotKeysString(const QString& keys);
    QString GetExitHotKeysString() const { return mExitHotKeys.join(QLatin1Char(',')); }
    void SetExitHotKeysString(const QString& keys);
    bool GetExitParam(int tag) const;
    void SetExitParam(int tag, bool to);
    float GetExitAfterSeconds() const { return mExitAfterSecondsValue; }
    void SetExitAfterSeconds(float seconds) { mExitAfterSecondsValue = seconds; }
    int GetExitAfterRepetitions() const { return mExitAfterRepetitionsValue; }
    void SetExitAfterRepetitions(int count) { mExitAfterRepetitionsValue = count; }
    GVSprite* GetSpriteToGoStartOrEnd() const { return mLinkedSpriteToGo; }
    void LinkSpriteToGoToSprite(GVSprite* sprite);

    void ExecuteAction(int spriteTime);
    void ExecuteExitAction(int spriteTime);
    void ManageEventKeyDown(int spriteTime);
    void ManageExitEventKeyDown(int spriteTime);
    void CompileAppleScript();
    void ReleaseAppleScript() { m_mAppleScript.reset(); }

    // Parses a comma-separated hot-key list into key codes: "return" and
    // "/r" 13, "enter" 76, "escape" 53, one character its own code; the
    // first other name ends the list.
    static std::vector<signed char> ParseHotKeys(const QStringList& names);

    // ---- state, as the inspector and tests read it
    bool mScriptAttachedToObject() const { return m_mScriptAttachedToObject; }
    const std::vector<signed char>& mHotKeyCodes() const { return m_mHotKeyCodes; }
    const std::vector<signed char>& mExitHotKeyCodes() const { return m_mExitHotKeyCodes; }
    int mTotHotKeyCodes() const { return static_cast<int>(m_mHotKeyCodes.size()); }
    int mTotExitHotKeyCodes() const { return static_cast<int>(m_mExitHotKeyCodes.size()); }
    int mRepetitionsToDo() const { return m_mRepetitionsToDo; }
    int mFramesDone() const { return m_mFramesDone; }
    bool mFirstEvent() const { return m_mFirstEvent; }
    bool mIsExited() const { return m_mIsExited; }
    bool mCastMediaIsAnimatingFlag() const { return mCastMediaIsAnimating; }
    int mSetStageWidht() const { return m_mSetStageWidht; }
    int mSetStageHeight() const { return m_mSetStageHeight; }
    const ANRestrictedScript* mAppleScript() const { return m_mAppleScript.get(); }

private:
    bool Animating() const;
    // The document's script character, mouse flag and clicked sprite.
    char ScriptChar() const;
    bool UserPressedMouse() const;
    GVSprite* ClickedSprite() const;
    void ForgetClick();
    void ClearClickedSprite();
    void UpdateInspectorLink() const;
    qint64 Now() const;

    bool m_mScriptAttachedToObject = false;
    int mEvent = kEventNone;
    int mAction = 0;
    QStringList mHotKeys{QString()};
    QStringList mExitHotKeys{QString()};
    std::vector<signed char> m_mHotKeyCodes;
    std::vector<signed char> m_mExitHotKeyCodes;
    QString mLink;
    bool mAppendHotKey = false;
    bool mExitIfClickOn = false;
    bool mExitIfPressKeyOn = false;
    bool mExitAfterSecondsOn = false;
    float mExitAfterSecondsValue = 10.0f;
    bool mExitAfterRepetitionsOn = false;
    int mExitAfterRepetitionsValue = 1;
    int m_mRepetitionsToDo = 1;
    int m_mFramesDone = 0;
    bool m_mFirstEvent = true;
    bool m_mIsExited = false;
    std::optional<qint64> mStartTime; // nanoseconds of the time source
    int m_mSetStageWidht = 1000;
    int m_mSetStageHeight = 500;
    std::unique_ptr<ANRestrictedScript> m_mAppleScript;
    GVSprite* mLinkedSpriteToGo = nullptr;
    platform::Value mLinkedSpriteToGoHierarchicalIndex;
};
