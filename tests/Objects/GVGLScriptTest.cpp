#include "tests/Objects/ScriptTestSupport.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Objects/ANRestrictedScript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace scripttest;

namespace {

Dict scriptDict(int event, int action, const QString& link = QString(), Dict extra = {})
{
    extra[QStringLiteral("gEvent")] = event;
    extra[QStringLiteral("gAction")] = action;
    extra[QStringLiteral("gLink")] = link;
    return extra;
}

} // namespace

class ActionObject : public ScriptFixture {
protected:
    // A timeline action object from frame 0, 100 frames long, play-back on.
    GVGLScript* make(Dict cast, double start = 0, double duration = 100)
    {
        buildTree({scriptItem(start, duration, std::move(cast))});
        clock()->setMAnimationOn(true);
        return dynamic_cast<GVGLScript*>(sprite({0})->mCastOfSprite());
    }
};

TEST(HotKeys, NamesBecomeCodesUntilTheFirstUnknownName)
{
    const struct {
        const char* keys;
        std::vector<signed char> codes;
    } cases[] = {
        {"a,xyz,b", {'a'}},
        {"", {}},
        {"return", {13}},
        {"/r,Enter,ESCAPE", {13, 76, 53}},
        {"A,b,c", {'a', 'b', 'c'}},
        {"arrowLeft,a", {}},
        {"1,,2", {'1'}},
    };
    for (const auto& c : cases) {
        GVGLScript script;
        script.SetHotKeysString(QString::fromLatin1(c.keys));
        EXPECT_EQ(script.mHotKeyCodes(), c.codes) << c.keys;
        EXPECT_EQ(script.mTotHotKeyCodes(), static_cast<int>(c.codes.size())) << c.keys;
        EXPECT_EQ(script.GetHotKeysString(), QString::fromLatin1(c.keys)) << "names kept as typed";
        script.SetExitHotKeysString(QString::fromLatin1(c.keys));
        EXPECT_EQ(script.mExitHotKeyCodes(), c.codes) << c.keys;
    }
}

TEST_F(ActionObject, KeyEventFiresOnlyOnItsKeys)
{
    // Space reaches action objects as 0, that is as no key at all.
    const struct {
        const char* keys;
        char key;
        bool fires;
    } cases[] = {
        {"a,xyz,b", 'a', true}, {"a,xyz,b", 'b', false}, {"", 'x', true}, {"", 0, false},
        {"return", '\r', true}, {"return", 'r', false},  {"a,b,c", 'c', true},
    };
    for (const auto& c : cases) {
        GVGLScript* s = make(scriptDict(0, 3, QStringLiteral("42")));
        ASSERT_NE(s, nullptr);
        s->SetHotKeysString(QString::fromLatin1(c.keys));
        mHost->jumps.clear();
        frame(s, 5, c.key);
        EXPECT_EQ(mHost->jumps.size(), c.fires ? 1u : 0u) << c.keys << " key " << int(c.key);
    }
}

TEST_F(ActionObject, NothingHappensWhileStoppedAndNotExporting)
{
    GVGLScript* s = make(scriptDict(2, 3, QStringLiteral("7")));
    clock()->setMAnimationOn(false);
    frame(s, 0);
    EXPECT_TRUE(mHost->jumps.empty());
}

TEST_F(ActionObject, RepetitionExitRunsTheActionThatManyTimesThenOnlyExits)
{
    Dict extra{{QStringLiteral("gExitAfterRepetitionsOn"), true}, {QStringLiteral("gExitAfterRepetitionsValue"), 3}};
    GVGLScript* s = make(scriptDict(0, 3, QStringLiteral("12"), extra));
    ASSERT_TRUE(s->GetExitParam(GVGLScript::kTagExitAfterRepetitionsOn));
    for (int i = 0; i < 4; ++i)
        frame(s, i, 'x');
    EXPECT_EQ(mHost->jumps, (std::vector<int>{12, 12, 12}));
    EXPECT_TRUE(s->mIsExited());
    frame(s, 5, 'x');
    EXPECT_EQ(mHost->jumps.size(), 3u);
    // A new pass over the sprite starts afresh.
    s->StopMedia();
    frame(s, 0, 'x');
    EXPECT_EQ(mHost->jumps.size(), 4u);
}

TEST_F(ActionObject, SecondsExitCountsFromTheFirstActionOnTheClockOr60FramesPerSecondWhenExporting)
{
    Dict extra{{QStringLiteral("gExitAfterSecondsOn"), 1}, {QStringLiteral("gExitAfterSecondsValue"), 10.0}};
    GVGLScript* s = make(scriptDict(0, 3, QStringLiteral("1"), extra));
    frame(s, 0);
    EXPECT_TRUE(s->mFirstEvent()) << "no key yet, so no action yet";
    mTime.advance(100.0);
    frame(s, 1);
    ASSERT_FALSE(s->mIsExited()) << "the delay counts from the first action";
    frame(s, 2, 'k');
    ASSERT_FALSE(s->mFirstEvent());
    mTime.advance(9.9);
    frame(s, 3);
    EXPECT_FALSE(s->mIsExited());
    mTime.advance(0.1);
    frame(s, 4);
    EXPECT_TRUE(s->mIsExited());

    // Exporting: the first frame event starts it, 600 frames end it.
    GVGLScript* e = make(scriptDict(2, 3, QStringLiteral("1"), extra), 0, 1000);
    clock()->setMAnimationOn(false);
    // The frames are drawn for an export; none runs in the process.
    ExportMode exporting;
    mPass.exportMode = &exporting;
    int t = 0;
    for (; t < 1000 && !e->mIsExited(); ++t)
        frame(e, t);
    mPass.exportMode = nullptr;
    EXPECT_TRUE(e->mIsExited());
    EXPECT_EQ(t, 601) << "exits on the frame where 600 frames have passed since the action";
}

TEST_F(ActionObject, LastFrameEventFiresAtTheSpritesDuration)
{
    GVGLScript* s = make(scriptDict(3, 3, QStringLiteral("-5")), 0, 50);
    frame(s, 49);
    EXPECT_TRUE(mHost->jumps.empty());
    frame(s, 50);
    EXPECT_EQ(mHost->jumps, std::vector<int>{0}) << "negative frames give 0";
}

TEST_F(ActionObject, AnAttachedClickFiresOnlyForItsOwner)
{
    buildTree({quad(0, 100, baseParams()), quad(0, 100, baseParams())});
    GVSprite* owner = sprite({0});
    GVSprite* other = sprite({1});
    GVGLObject* ownerCast = owner->mCastOfSprite();
    ownerCast->SetEvent(GVGLScript::kEventClick);
    auto* s = dynamic_cast<GVGLScript*>(ownerCast->GetCastScript());
    ASSERT_NE(s, nullptr) << "the document controller makes the attached object";
    EXPECT_TRUE(s->mScriptAttachedToObject());
    EXPECT_EQ(s->GetAction(), 3);
    EXPECT_EQ(s->GetLink(), QStringLiteral("0"));
    s->SetLink(QStringLiteral("33"));
    clock()->setMAnimationOn(true);

    frame(s, 1, 0, true, other);
    EXPECT_TRUE(mHost->jumps.empty());
    mDoc->setMUserPressedMouse(true);
    mDoc->setMInteractivitySpriteClicked(owner);
    s->PlaceObjectAtSpriteTime(2, mPass);
    EXPECT_EQ(mHost->jumps, std::vector<int>{33});
    EXPECT_FALSE(mDoc->mUserPressedMouse()) << "the press is used up";
    EXPECT_EQ(mDoc->mInteractivitySpriteClicked(), nullptr);

    // A negative event takes the attached object away.
    ownerCast->SetEvent(-1);
    EXPECT_EQ(ownerCast->GetCastScript(), nullptr);
}

TEST_F(ActionObject, HoldOnTheFirstFrameUntilTheNextPress)
{
    // Preset "wait for a click": event 2, action 6, exit on click.
    Dict extra{{QStringLiteral("gExitIfClickOn"), true}};
    buildTree({scriptItem(10, 100, scriptDict(2, 6, QString(), extra))});
    auto* s = dynamic_cast<GVGLScript*>(sprite({0})->mCastOfSprite());
    ASSERT_NE(s, nullptr);
    clock()->setMPlayBackTime(8);
    clock()->setMAnimationOn(true);
    auto tick = [&](bool press) {
        clock()->UpdateAnimation();
        const int now = clock()->mPlayBackTime();
        if (now >= 10 && now < 110)
            frame(s, now - 10, 0, press);
    };
    for (int i = 0; i < 10; ++i)
        tick(false);
    EXPECT_EQ(clock()->mPlayBackTime(), 10) << "held on the sprite's first frame";
    tick(true);
    for (int i = 0; i < 5; ++i)
        tick(false);
    EXPECT_GT(clock()->mPlayBackTime(), 12) << "plays on after the press";
}

TEST_F(ActionObject, SettingsHaveTheirSideEffects)
{
    buildTree({scriptItem(0, 100, scriptDict(0, 4)), quad(200, 50, baseParams())});
    auto* s = dynamic_cast<GVGLScript*>(sprite({0})->mCastOfSprite());
    GVSprite* target = sprite({1});
    s->LinkSpriteToGoToSprite(target);
    ASSERT_EQ(s->GetSpriteToGoStartOrEnd(), target);
    ASSERT_NE(target->mOwners(), nullptr);

    s->SetExitParam(GVGLScript::kTagExitIfClickOn, true);
    s->SetEvent(GVGLScript::kEventClick);
    EXPECT_FALSE(s->GetExitParam(GVGLScript::kTagExitIfClickOn)) << "the click event is no exit";

    s->SetAction(5);
    EXPECT_EQ(s->GetSpriteToGoStartOrEnd(), target);
    s->SetExitParam(GVGLScript::kTagExitAfterRepetitionsOn, true);
    s->SetExitAfterRepetitions(4);
    s->SetAction(1);
    EXPECT_EQ(s->GetSpriteToGoStartOrEnd(), nullptr);
    EXPECT_EQ(target->mOwners(), nullptr) << "the old target loses its owner";
    EXPECT_FALSE(s->GetExitParam(GVGLScript::kTagExitAfterRepetitionsOn));
    EXPECT_EQ(s->GetExitAfterRepetitions(), 1);

    s->LinkSpriteToGoToSprite(sprite({0}));
    EXPECT_EQ(s->GetSpriteToGoStartOrEnd(), nullptr) << "never its own sprite";

    // Unknown tags read false and write nothing.
    s->SetExitParam(205, true);
    EXPECT_FALSE(s->GetExitParam(205));
}

TEST_F(ActionObject, JumpsToTheGoToSpriteAndForgetsItWhenItIsDeleted)
{
    GVTreeNode* root = buildTree({scriptItem(0, 100, scriptDict(0, 4)), quad(200, 50, baseParams())});
    auto* s = dynamic_cast<GVGLScript*>(sprite({0})->mCastOfSprite());
    GVSprite* target = sprite({1});
    s->LinkSpriteToGoToSprite(target);
    clock()->setMAnimationOn(true);
    frame(s, 0, 'q');
    s->StopMedia();
    s->SetAction(5);
    frame(s, 0, 'q');
    s->StopMedia();
    s->LinkSpriteToGoToSprite(nullptr);
    s->SetAction(4);
    frame(s, 0, 'q');
    EXPECT_EQ(mHost->jumps, (std::vector<int>{200, 251, 0})) << "its own sprite when none is linked";

    s->SetAction(4);
    s->LinkSpriteToGoToSprite(target);
    mTimeline->DeleteItem(root->childAtIndex(1));
    EXPECT_EQ(s->GetSpriteToGoStartOrEnd(), nullptr);
    (void)root;
}

TEST_F(ActionObject, TheDictionaryRoundTripsAndUndoRestoresEveryKey)
{
    Dict extra{{QStringLiteral("gHotKeys"), Array{Value("a"), Value("b")}},
               {QStringLiteral("gAppendHotKey"), true},
               {QStringLiteral("gExitIfClickOn"), true},
               {QStringLiteral("gExitIfPressKeyOn"), true},
               {QStringLiteral("gExitHotKeys"), Array{Value("escape")}},
               {QStringLiteral("gExitAfterSecondsOn"), 1},
               {QStringLiteral("gExitAfterSecondsValue"), 2.5},
               {QStringLiteral("gExitAfterRepetitionsOn"), true},
               {QStringLiteral("gExitAfterRepetitionsValue"), 7},
               {QStringLiteral("gLinkedSpriteToGoHierarchicalIndex"), Array{Value(1)}}};
    buildTree({scriptItem(0, 100, scriptDict(3, 5, QStringLiteral("x"), extra)), quad(200, 50, baseParams())});
    auto* s = dynamic_cast<GVGLScript*>(sprite({0})->mCastOfSprite());
    ASSERT_EQ(s->GetSpriteToGoStartOrEnd(), sprite({1})) << "linked from the stored index";
    const Dict saved = s->GetCastDict();
    for (const auto& [key, value] : extra)
        EXPECT_EQ(platform::dictGet(saved, key), value) << key.toStdString();
    EXPECT_EQ(platform::dictGet(saved, QStringLiteral("gEvent")).intValue(), 3);
    EXPECT_EQ(platform::dictGet(saved, QStringLiteral("gAction")).intValue(), 5);

    const Dict undo = s->GetUndoCastDictWithKeys({QStringLiteral("gEvent")});
    EXPECT_EQ(undo, saved) << "the undo dictionary is the whole dictionary";
    s->SetEvent(0);
    s->SetAction(8);
    s->SetLink(QStringLiteral("800 x 600"));
    s->SetHotKeysString(QString());
    s->SetExitHotKeysString(QStringLiteral("q"));
    for (int tag : {204, 206, 207, 208, 209})
        s->SetExitParam(tag, false);
    s->SetExitAfterSeconds(1);
    s->SetExitAfterRepetitions(1);
    ASSERT_NE(s->GetCastDict(), saved);
    s->SetUndoCastDictWithDict(undo);
    EXPECT_EQ(s->GetCastDict(), saved);
    EXPECT_EQ(s->mHotKeyCodes(), (std::vector<signed char>{'a', 'b'}));
    EXPECT_EQ(s->mExitHotKeyCodes(), std::vector<signed char>{53});

    // Another class's dictionary changes nothing of the action object.
    Dict foreign = undo;
    foreign[QStringLiteral("className")] = QStringLiteral("GVGLCube");
    foreign[QStringLiteral("gAction")] = 1;
    s->SetUndoCastDictWithDict(foreign);
    EXPECT_EQ(s->GetAction(), 5);
}

// ---- what documents may make an action object do -------------------------------------

TEST_F(ActionObject, OnlyWebAndMailLinksAreOpened)
{
    const struct {
        const char* link;
        bool append;
        const char* opened; // null: nothing
    } cases[] = {
        {"file:///etc/passwd", false, nullptr},
        {"javascript:x", false, nullptr},
        {"ssh://h", false, nullptr},
        {"/usr/bin/xterm", false, nullptr},
        {"https://example.com/", false, "https://example.com/"},
        {"http://example.com/?k=", true, "http://example.com/?k=%26"},
        {"mailto:someone@example.com", false, "mailto:someone@example.com"},
    };
    for (const auto& c : cases) {
        Dict extra{{QStringLiteral("gAppendHotKey"), c.append}};
        GVGLScript* s = make(scriptDict(0, 0, QString::fromLatin1(c.link), extra));
        mHost->urls.clear();
        frame(s, 1, '&');
        if (c.opened) {
            ASSERT_EQ(mHost->urls.size(), 1u) << c.link;
            EXPECT_EQ(mHost->urls[0].toString(QUrl::FullyEncoded), QString::fromLatin1(c.opened));
        } else {
            EXPECT_TRUE(mHost->urls.empty()) << c.link;
        }
        EXPECT_TRUE(s->mIsExited()) << "the object exits all the same: " << c.link;
        frame(s, 2, '&');
        EXPECT_LE(mHost->urls.size(), 1u) << "an exited object opens nothing more";
    }
    // The desktop's handler never sees what the filter refuses.
    for (const char* link : {"file:///etc/passwd", "javascript:x", "ssh://h", "smb://host/share", "http:relative"})
        EXPECT_FALSE(ANScriptHost::IsOpenableLink(QUrl(QString::fromLatin1(link)))) << link;
}

TEST_F(ActionObject, ScriptTextNeverRunsAsAProgram)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("x"));
    const QString shell = QStringLiteral("do shell script \"touch %1\"").arg(marker);
    GVGLScript* s = make(scriptDict(0, 2, shell));
    ASSERT_NE(s->mAppleScript(), nullptr);
    EXPECT_FALSE(s->mAppleScript()->isCompiled());
    EXPECT_EQ(mHost->beeps, 1) << "one beep for the failed compilation";
    frame(s, 1, 'k');
    EXPECT_EQ(mHost->beeps, 1) << "running it does nothing";
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(marker));

    // The text of the click preset beeps twice.
    const QString preset = QStringLiteral("tell application \"Finder\"\r\tbeep 2\rend tell");
    GVGLScript* p = make(scriptDict(0, 2, preset));
    mHost->beeps = 0;
    ASSERT_TRUE(p->mAppleScript() && p->mAppleScript()->isCompiled());
    frame(p, 1, 'k');
    EXPECT_EQ(mHost->beeps, 2);
}

TEST(RestrictedScript, AcceptsBeepsAndNothingElse)
{
    const struct {
        const char* text;
        bool compiles;
        int beeps;
    } cases[] = {
        {"beep", true, 1},
        {"BEEP 3\nbeep", true, 4},
        {"tell application \"X\"\r\n  beep 10\r\nend tell", true, 10},
        {"", true, 0},
        {"beep 11", false, 0},
        {"beep 0", false, 0},
        {"beep 6\nbeep 6", false, 0},
        {"tell application \"X\"\rbeep", false, 0},
        {"beep; do shell script \"ls\"", false, 0},
        {"run script \"beep\"", false, 0},
        {"end tell", false, 0},
    };
    for (const auto& c : cases) {
        ANRestrictedScript script(QString::fromLatin1(c.text));
        QString error;
        EXPECT_EQ(script.Compile(&error), c.compiles) << c.text;
        EXPECT_EQ(script.beepCount(), c.beeps) << c.text;
        EXPECT_EQ(error.isEmpty(), c.compiles) << c.text;
    }
}

TEST_F(ActionObject, StageSizesOutsideTheWindowRangeKeepTheDefault)
{
    const struct {
        const char* link;
        QSizeF size;
    } cases[] = {
        {"800 x 600", {800, 600}}, {"800", {1000, 500}},     {"0 x 99999", {1000, 500}},
        {"16384 by 1", {16384, 1}}, {"-5 x 100", {1000, 500}}, {"a x b", {1000, 500}},
    };
    for (const auto& c : cases) {
        GVGLScript* s = make(scriptDict(0, 8, QString::fromLatin1(c.link)));
        mHost->sizes.clear();
        frame(s, 1, 'k');
        ASSERT_EQ(mHost->sizes.size(), 1u) << c.link;
        EXPECT_EQ(mHost->sizes[0], c.size) << c.link;
    }
}

TEST_F(ActionObject, FullScreenActionsFollowTheCurrentState)
{
    const struct {
        int action;
        bool fullBefore;
        int switches;
    } cases[] = {{9, false, 1}, {9, true, 0}, {10, true, 1}, {10, false, 0}, {11, false, 1}, {11, true, 1}};
    for (const auto& c : cases) {
        GVGLScript* s = make(scriptDict(0, c.action));
        mHost->fullScreen = c.fullBefore;
        mHost->fullScreenSwitches = 0;
        frame(s, 1, 'k');
        EXPECT_EQ(mHost->fullScreenSwitches, c.switches) << c.action << " " << c.fullBefore;
    }
}

TEST_F(ActionObject, QuitAndOpenDocumentStopPlayBackFirst)
{
    GVGLScript* q = make(scriptDict(0, 7));
    frame(q, 1, 'k');
    EXPECT_EQ(mHost->quits, 1);
    EXPECT_FALSE(clock()->mAnimationOn());
    EXPECT_TRUE(q->mIsExited());

    GVGLScript* o = make(scriptDict(0, 12, QStringLiteral("/tmp/other.anm")));
    frame(o, 1, 'k');
    EXPECT_EQ(mHost->documents, std::vector<QString>{QStringLiteral("/tmp/other.anm")});
    EXPECT_FALSE(clock()->mAnimationOn());
}

TEST(DefaultScriptHost, QuitAndOpenDocumentAreQueuedOnce)
{
    int quits = 0;
    QStringList opened;
    ANDefaultScriptHost& host = ANDefaultScriptHost::instance();
    host.setHooks({[&quits] { ++quits; }, {}, [&opened](const QString& p) { opened << p; }});
    host.Quit();
    host.OpenDocument(QStringLiteral("a.anm"));
    EXPECT_EQ(quits, 0) << "never inside the frame";
    EXPECT_TRUE(opened.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(opened, QStringList{QStringLiteral("a.anm")});
    host.setHooks({});
    host.Quit();
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 1);
}
