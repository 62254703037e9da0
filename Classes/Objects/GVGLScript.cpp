#include "Classes/Objects/GVGLScript.h"
#include "Classes/Objects/CastKeyTable.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Objects/DrawPass.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/ANScriptHost.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Platform/Media/TimeSource.h"
#include "Platform/PlayerFlavour.h"

#include <QDebug>
#include <QRegularExpression>

#include <climits>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

const QString kScriptClassName = QStringLiteral("GVGLScript");
platform::TimeSource* gScriptTimeSource = nullptr;

const QString kEvent = QStringLiteral("gEvent");
const QString kHotKeys = QStringLiteral("gHotKeys");
const QString kAction = QStringLiteral("gAction");
const QString kLink = QStringLiteral("gLink");
const QString kAppendHotKey = QStringLiteral("gAppendHotKey");
const QString kExitIfClickOn = QStringLiteral("gExitIfClickOn");
const QString kExitIfPressKeyOn = QStringLiteral("gExitIfPressKeyOn");
const QString kExitHotKeys = QStringLiteral("gExitHotKeys");
const QString kExitAfterSecondsOn = QStringLiteral("gExitAfterSecondsOn");
const QString kExitAfterSecondsValue = QStringLiteral("gExitAfterSecondsValue");
const QString kExitAfterRepetitionsOn = QStringLiteral("gExitAfterRepetitionsOn");
const QString kExitAfterRepetitionsValue = QStringLiteral("gExitAfterRepetitionsValue");
const QString kAttached = QStringLiteral("gScriptAttachedToObject");
const QString kLinkedIndex = QStringLiteral("gLinkedSpriteToGoHierarchicalIndex");

Value stringsValue(const QStringList& names)
{
    Array a;
    for (const QString& n : names)
        a.emplace_back(n);
    return Value(std::move(a));
}

// The names of a stored list joined with ",", as the parser reads them.
QString joinedNames(const Value& v)
{
    if (v.isString())
        return v.toString();
    QStringList names;
    if (v.isArray())
        for (const Value& n : v.toArray())
            names.push_back(n.isString() ? n.toString() : QString());
    return names.join(QLatin1Char(','));
}

// A leading whole number as the frame of a jump; anything else is 0.
int frameOfLink(const QString& link)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?[0-9]+)"));
    const QRegularExpressionMatch m = number.match(link);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const qlonglong v = m.captured(1).toLongLong(&ok);
    if (!ok)
        return m.captured(1).startsWith(QLatin1Char('-')) ? 0 : INT_MAX;
    return v < 0 ? 0 : v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

} // namespace

void GVGLScript::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGLScript>(kScriptClassName);
}

void GVGLScript::SetTimeSource(platform::TimeSource* source)
{
    gScriptTimeSource = source;
}

qint64 GVGLScript::Now() const
{
    return (gScriptTimeSource ? gScriptTimeSource : platform::TimeSource::steady())->nanoseconds();
}

GVGLScript::~GVGLScript()
{
    // The go-to sprite outlives this object here (a gone sprite's cast
    // clears the link first, through ForgetGoneSprite).
    if (mLinkedSpriteToGo && m_mSprite)
        mLinkedSpriteToGo->RemoveOwner(m_mSprite);
    mLinkedSpriteToGo = nullptr;
}

void GVGLScript::InitVariables()
{
    m_mScriptAttachedToObject = false;
    mEvent = kEventNone;
    mAction = 0;
    mHotKeys = QStringList{QString()};
    mExitHotKeys = QStringList{QString()};
    m_mHotKeyCodes.clear();
    m_mExitHotKeyCodes.clear();
    mLink.clear();
    mAppendHotKey = false;
    mExitIfClickOn = mExitIfPressKeyOn = mExitAfterSecondsOn = mExitAfterRepetitionsOn = false;
    mExitAfterSecondsValue = 10.0f;
    mExitAfterRepetitionsValue = 1;
    m_mRepetitionsToDo = 1;
    m_mFramesDone = 0;
    m_mFirstEvent = true;
    m_mIsExited = false;
    mStartTime.reset();
    m_mSetStageWidht = 1000;
    m_mSetStageHeight = 500;
    m_mAppleScript.reset();
    mLinkedSpriteToGoHierarchicalIndex = Value();
}

bool GVGLScript::initWithSprite(GVSprite* sprite, Dict& castDict)
{
    castDict[ANKeys::mTotSurfaces] = 0;
    if (!GVGLObject::initWithSprite(sprite, castDict))
        return false;
    InitVariables();
    KeyTable().read(*this, castDict);
    SetAction(mAction);
    // The stage size of action 8 comes from the link.
    if (mAction == 8)
        SetLink(mLink);
    m_mRepetitionsToDo = mExitAfterRepetitionsValue;
    SetCanDraw(true);
    return true;
}

// ---- dictionaries -------------------------------------------------------------------

const CastKeyTable<GVGLScript>& GVGLScript::KeyTable()
{
    using K = CastKey<GVGLScript>;
    using T = CastKeyType;
    // Older documents hold these in several forms: a key that is there is
    // read, whatever its value.
    constexpr CastKeyPresence present = CastKeyPresence::Present;
    static const CastKeyTable<GVGLScript> table(
        kScriptClassName,
        {K("gEvent", T::Int).readWhen(present).member<&GVGLScript::mEvent>(),
         // Key names, stored as a list and read from a list or a string.
         K("gHotKeys", T::Array)
             .readWhen(present)
             .getter([](const GVGLScript& s) { return stringsValue(s.mHotKeys); })
             .reader([](GVGLScript& s, const Value& v) { s.SetHotKeysString(joinedNames(v)); }),
         K("gAction", T::Int).readWhen(present).member<&GVGLScript::mAction>(),
         K("gLink", T::String)
             .readWhen(present)
             .getter([](const GVGLScript& s) { return Value(s.mLink); })
             .reader([](GVGLScript& s, const Value& v) {
                 if (v.isString())
                     s.mLink = v.toString();
             })
             .restorer([](GVGLScript& s, const Value& v) { s.mLink = v.isString() ? v.toString() : QString(); }),
         K("gAppendHotKey", T::Bool).readWhen(present).member<&GVGLScript::mAppendHotKey>(),
         K("gExitIfClickOn", T::Bool).readWhen(present).member<&GVGLScript::mExitIfClickOn>(),
         K("gExitIfPressKeyOn", T::Bool).readWhen(present).member<&GVGLScript::mExitIfPressKeyOn>(),
         K("gExitHotKeys", T::Array)
             .readWhen(present)
             .getter([](const GVGLScript& s) { return stringsValue(s.mExitHotKeys); })
             .reader([](GVGLScript& s, const Value& v) { s.SetExitHotKeysString(joinedNames(v)); }),
         // Written as 0 or 1 where the others are booleans.
         K("gExitAfterSecondsOn", T::Bool)
             .readWhen(present)
             .member<&GVGLScript::mExitAfterSecondsOn>()
             .getter([](const GVGLScript& s) { return Value(s.mExitAfterSecondsOn ? 1 : 0); }),
         K("gExitAfterSecondsValue", T::Real).readWhen(present).member<&GVGLScript::mExitAfterSecondsValue>(),
         K("gExitAfterRepetitionsOn", T::Bool).readWhen(present).member<&GVGLScript::mExitAfterRepetitionsOn>(),
         K("gExitAfterRepetitionsValue", T::Int)
             .readWhen(present)
             .member<&GVGLScript::mExitAfterRepetitionsValue>(),
         K("gScriptAttachedToObject", T::Bool).readWhen(present).member<&GVGLScript::m_mScriptAttachedToObject>(),
         // The sprite a jump goes to.
         K("gLinkedSpriteToGoHierarchicalIndex", T::SpriteIndex)
             .getter([](const GVGLScript& s) {
                 if (!s.mLinkedSpriteToGo)
                     return Value();
                 ANTimelineSink* timeline =
                     s.m_mSpritesObj ? s.m_mSpritesObj : (s.m_mSprite ? s.m_mSprite->mSpritesObj() : nullptr);
                 if (timeline)
                     return Value(timeline->HierarchicalIndexOfSprite(s.mLinkedSpriteToGo));
                 return s.mLinkedSpriteToGoHierarchicalIndex.isArray() ? s.mLinkedSpriteToGoHierarchicalIndex : Value();
             })
             .reader([](GVGLScript& s, const Value& v) { s.mLinkedSpriteToGoHierarchicalIndex = v; })
             .restorer([](GVGLScript& s, const Value& v) {
                 if (v.isArray())
                     s.mLinkedSpriteToGoHierarchicalIndex = v;
             })});
    return table;
}


// An undo step keeps every setting: they depend on one another.
Dict GVGLScript::GetUndoCastDictWithKeys(const QStringList&) const
{
    return GetCastDict();
}

void GVGLScript::SetUndoCastDictWithDict(const Dict& dict)
{
    GVGLObject::SetUndoCastDictWithDict(dict);
    const Value& name = platform::dictGet(dict, ANKeys::className);
    if (!name.isString() || name.toString() != kScriptClassName)
        return;
    // A step without a link unlinks.
    mLinkedSpriteToGoHierarchicalIndex = Value();
    KeyTable().restore(*this, dict);
    LinkMeToSprites();
    // SetAction has side effects on the repetition exit that an undo must
    // not apply on top of the restored values.
    const bool repetitionsOn = mExitAfterRepetitionsOn;
    const int repetitions = mExitAfterRepetitionsValue;
    GVSprite* target = mLinkedSpriteToGo;
    SetAction(mAction);
    if (mAction == 8)
        SetLink(mLink);
    mExitAfterRepetitionsOn = repetitionsOn;
    mExitAfterRepetitionsValue = repetitions;
    if (target && !mLinkedSpriteToGo)
        LinkSpriteToGoToSprite(target);
}

// ---- settings -----------------------------------------------------------------------

void GVGLScript::SetEvent(int event)
{
    mEvent = event;
    if (event == kEventClick)
        mExitIfClickOn = false;
}

void GVGLScript::SetAction(int action)
{
    ReleaseAppleScript();
    mAction = action;
    if (action == 2)
        CompileAppleScript();
    else if (action == 0 || action == 1)
        mExitAfterRepetitionsValue = 1;
    if (action != 4 && action != 5)
        LinkSpriteToGoToSprite(nullptr);
    if (action != 3 && action != 4 && action != 5 && action != 6)
        mExitAfterRepetitionsOn = false;
}

void GVGLScript::SetLink(const QString& link)
{
    mLink = link;
    if (mAction == 2)
        CompileAppleScript();
    else
        ReleaseAppleScript();
    if (mAction != 8)
        return;
    m_mSetStageWidht = 1000;
    m_mSetStageHeight = 500;
    const QStringList words = link.split(QLatin1Char(' '));
    if (words.size() < 3)
        return;
    bool okW = false;
    bool okH = false;
    const int w = words.at(0).toInt(&okW);
    const int h = words.at(2).toInt(&okH);
    // A size a window can have, or the default.
    if (!okW || !okH || w < kMinStageSide || w > kMaxStageSide || h < kMinStageSide || h > kMaxStageSide)
        return;
    m_mSetStageWidht = w;
    m_mSetStageHeight = h;
}

std::vector<signed char> GVGLScript::ParseHotKeys(const QStringList& names)
{
    std::vector<signed char> codes;
    for (const QString& raw : names) {
        const QString name = raw.toLower();
        if (name == QLatin1String("return") || name == QLatin1String("/r"))
            codes.push_back(13);
        else if (name == QLatin1String("enter"))
            codes.push_back(76);
        else if (name == QLatin1String("escape"))
            codes.push_back(53);
        else if (name.size() == 1)
            codes.push_back(static_cast<signed char>(name.at(0).unicode() & 0xFF));
        else
            break;
    }
    return codes;
}

void GVGLScript::SetHotKeysString(const QString& keys)
{
    mHotKeys = keys.split(QLatin1Char(','));
    m_mHotKeyCodes = ParseHotKeys(mHotKeys);
}

void GVGLScript::SetExitHotKeysString(const QString& keys)
{
    mExitHotKeys = keys.split(QLatin1Char(','));
    m_mExitHotKeyCodes = ParseHotKeys(mExitHotKeys);
}

bool GVGLScript::GetExitParam(int tag) const
{
    switch (tag) {
    case kTagAppendHotKey: return mAppendHotKey;
    case kTagExitIfClickOn: return mExitIfClickOn;
    case kTagExitIfPressKeyOn: return mExitIfPressKeyOn;
    case kTagExitAfterSecondsOn: return mExitAfterSecondsOn;
    case kTagExitAfterRepetitionsOn: return mExitAfterRepetitionsOn;
    default: return false;
    }
}

void GVGLScript::SetExitParam(int tag, bool to)
{
    switch (tag) {
    case kTagAppendHotKey: mAppendHotKey = to; break;
    case kTagExitIfClickOn: mExitIfClickOn = to; break;
    case kTagExitIfPressKeyOn: mExitIfPressKeyOn = to; break;
    case kTagExitAfterSecondsOn: mExitAfterSecondsOn = to; break;
    case kTagExitAfterRepetitionsOn: mExitAfterRepetitionsOn = to; break;
    default: break;
    }
}

void GVGLScript::CompileAppleScript()
{
    m_mAppleScript = std::make_unique<ANRestrictedScript>(mLink);
    QString error;
    if (m_mAppleScript->Compile(&error))
        return;
    ANScriptHost::shared()->Beep();
    qWarning().noquote() << QStringLiteral("Cannot compile AppleScript %1").arg(error);
}

// ---- go-to sprite -------------------------------------------------------------------

void GVGLScript::UpdateInspectorLink() const
{
    if (m_mInspectorObj && !platform::isPlayer())
        m_mInspectorObj->SetScriptSpriteToGoSpriteLinkOutlets(mLinkedSpriteToGo);
}

void GVGLScript::LinkSpriteToGoToSprite(GVSprite* sprite)
{
    if (mLinkedSpriteToGo && m_mSprite)
        mLinkedSpriteToGo->RemoveOwner(m_mSprite);
    mLinkedSpriteToGo = sprite == m_mSprite ? nullptr : sprite;
    if (mLinkedSpriteToGo && m_mSprite)
        mLinkedSpriteToGo->AddOwner(m_mSprite);
    UpdateInspectorLink();
}

void GVGLScript::LinkMeToSprites()
{
    GVSprite* target = nullptr;
    if (mLinkedSpriteToGoHierarchicalIndex.isArray() && m_mSprite) {
        ANTimelineSink* timeline = m_mSprite->mSpritesObj();
        if (timeline && timeline->mRootNode())
            target = timeline->SpriteOfHierarchicalIndex(mLinkedSpriteToGoHierarchicalIndex.toArray());
    }
    if (target != mLinkedSpriteToGo || !target)
        LinkSpriteToGoToSprite(target);
}

void GVGLScript::RemoveAllLinksToMe(GVSprite* sprite)
{
    if (mLinkedSpriteToGo && sprite && (sprite == mLinkedSpriteToGo || sprite == m_mSprite)) {
        if (m_mSprite)
            mLinkedSpriteToGo->RemoveOwner(m_mSprite);
        mLinkedSpriteToGo = nullptr;
        mLinkedSpriteToGoHierarchicalIndex = Value();
        UpdateInspectorLink();
    }
}

void GVGLScript::ForgetGoneSprite(GVSprite* sprite)
{
    if (sprite && sprite == mLinkedSpriteToGo) {
        if (m_mSprite)
            sprite->RemoveOwner(m_mSprite);
        mLinkedSpriteToGo = nullptr;
    }
}

// ---- frames -------------------------------------------------------------------------

bool GVGLScript::Animating() const
{
    ANAnimation* clock = m_mAnimationObj ? m_mAnimationObj : (m_mDocObj ? m_mDocObj->mAnimationObj() : nullptr);
    return clock && clock->mAnimationOn();
}

char GVGLScript::ScriptChar() const
{
    return m_mDocObj ? m_mDocObj->mCharForScript() : 0;
}

bool GVGLScript::UserPressedMouse() const
{
    return m_mDocObj && m_mDocObj->mUserPressedMouse();
}

GVSprite* GVGLScript::ClickedSprite() const
{
    return m_mDocObj ? m_mDocObj->mInteractivitySpriteClicked() : nullptr;
}

void GVGLScript::ClearClickedSprite()
{
    if (m_mDocObj)
        m_mDocObj->setMInteractivitySpriteClicked(nullptr);
}

void GVGLScript::ForgetClick()
{
    ClearClickedSprite();
    if (m_mDocObj)
        m_mDocObj->setMUserPressedMouse(false);
}

void GVGLScript::StartMedia()
{
    if (mCastMediaIsAnimating)
        return;
    mCastMediaIsAnimating = true;
    m_mRepetitionsToDo = mExitAfterRepetitionsValue;
    m_mFirstEvent = true;
    m_mFramesDone = 0;
    m_mIsExited = false;
}

bool GVGLScript::DrawCastAtSpriteTime(int t)
{
    if (!mCastMediaIsAnimating)
        StartMedia();
    const int duration = m_mSprite ? static_cast<int>(m_mSprite->duration()) : 0;
    if (Animating()) {
        switch (mEvent) {
        case kEventKey:
            if (ScriptChar() != 0)
                ManageEventKeyDown(t);
            break;
        case kEventClick:
            if (UserPressedMouse() && (!mExitIfClickOn || m_mFirstEvent)) {
                if (m_mScriptAttachedToObject) {
                    if (ClickedSprite() == m_mSprite && m_mSprite) {
                        ExecuteAction(t);
                        ForgetClick();
                    }
                } else {
                    ExecuteAction(t);
                }
            }
            break;
        case kEventFirstFrame:
            if (t == 0)
                ExecuteAction(t);
            break;
        case kEventLastFrame:
            if (t == duration)
                ExecuteAction(t);
            break;
        default: break;
        }
        if (UserPressedMouse() && mExitIfClickOn) {
            if (mEvent == kEventClick && m_mFirstEvent) {
                // The press is the event's, not an exit.
            } else if (m_mScriptAttachedToObject) {
                if (ClickedSprite() == m_mSprite && m_mSprite) {
                    ClearClickedSprite();
                    ExecuteExitAction(t);
                }
            } else {
                ExecuteExitAction(t);
            }
        } else if (ScriptChar() != 0 && mExitIfPressKeyOn) {
            if (!(mEvent == kEventKey && m_mFirstEvent))
                ManageExitEventKeyDown(t);
        } else if (mExitAfterSecondsOn && !m_mFirstEvent && mStartTime) {
            const double elapsed = static_cast<double>(Now() - *mStartTime) / 1e9;
            if (elapsed >= static_cast<double>(mExitAfterSecondsValue))
                ExecuteExitAction(t);
        }
        return true;
    }
    if (drawPass().exporting()) {
        if (mEvent == kEventLastFrame && t == duration)
            ExecuteAction(t);
        else if (mEvent == kEventFirstFrame && t == 0)
            ExecuteAction(t);
        if (mExitAfterSecondsOn && !m_mFirstEvent
            && static_cast<double>(m_mFramesDone) >= static_cast<double>(mExitAfterSecondsValue) * 60.0)
            ExecuteExitAction(t);
        ++m_mFramesDone;
    }
    return true;
}

void GVGLScript::ManageEventKeyDown(int t)
{
    const char c = ScriptChar();
    if (m_mHotKeyCodes.empty()
        || std::find(m_mHotKeyCodes.begin(), m_mHotKeyCodes.end(), static_cast<signed char>(c)) != m_mHotKeyCodes.end())
        ExecuteAction(t);
}

void GVGLScript::ManageExitEventKeyDown(int t)
{
    const char c = ScriptChar();
    if (m_mExitHotKeyCodes.empty()
        || std::find(m_mExitHotKeyCodes.begin(), m_mExitHotKeyCodes.end(), static_cast<signed char>(c))
               != m_mExitHotKeyCodes.end())
        ExecuteExitAction(t);
}

void GVGLScript::ExecuteExitAction(int)
{
    m_mIsExited = true;
    mStartTime.reset();
}

void GVGLScript::ExecuteAction(int t)
{
    if (m_mIsExited || (mExitAfterRepetitionsOn && m_mRepetitionsToDo <= 0)) {
        ExecuteExitAction(t);
        return;
    }
    ANScriptHost* host = ANScriptHost::shared();
    GVGLManager* doc = m_mDocObj;
    switch (mAction) {
    case 0: {
        m_mIsExited = true;
        QString link = mLink;
        if (mAppendHotKey && ScriptChar() != 0)
            link += QString::fromLatin1(QUrl::toPercentEncoding(QString(QChar(static_cast<uchar>(ScriptChar())))));
        const QUrl url(link, QUrl::StrictMode);
        if (!ANScriptHost::IsOpenableLink(url)) {
            qWarning().noquote() << QStringLiteral("An action object's link is not opened (only http, https and "
                                                   "mailto links are): %1")
                                        .arg(link.left(200));
            break;
        }
        if (host->IsFullScreen(doc))
            host->FullScreenOrNormalSize(doc);
        host->OpenURL(url);
        break;
    }
    case 1: m_mIsExited = true; break;
    case 2:
        if (m_mAppleScript)
            m_mAppleScript->Execute();
        break;
    case 3: host->GoToFrame(doc, frameOfLink(mLink)); break;
    case 4:
    case 5: {
        GVSprite* target = mLinkedSpriteToGo ? mLinkedSpriteToGo : m_mSprite;
        if (!target)
            break;
        const double frame = mAction == 4 ? target->start() : double(target->start()) + target->duration() + 1.0;
        host->GoToFrame(doc, static_cast<int>(frame));
        break;
    }
    case 6: host->GoToFrame(doc, host->PlayBackTime(doc)); break;
    case 7:
        m_mIsExited = true;
        host->StopAnimation(doc);
        host->Quit();
        break;
    case 8: host->SetStageWindowSize(doc, QSizeF(m_mSetStageWidht, m_mSetStageHeight)); break;
    case 9:
        if (!host->IsFullScreen(doc))
            host->FullScreenOrNormalSize(doc);
        break;
    case 10:
        if (host->IsFullScreen(doc))
            host->FullScreenOrNormalSize(doc);
        break;
    case 11: host->FullScreenOrNormalSize(doc); break;
    case 12:
        host->StopAnimation(doc);
        host->OpenDocument(mLink);
        break;
    default: break;
    }
    if (m_mFirstEvent) {
        mStartTime = Now();
        m_mFramesDone = 0;
    }
    if (mExitAfterRepetitionsOn)
        --m_mRepetitionsToDo;
    m_mFirstEvent = false;
}
