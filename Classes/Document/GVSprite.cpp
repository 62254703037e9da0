// Creation, timing, placement, owners and forwarding of a sprite.
// Dictionaries and upgrades: GVSpriteDict.cpp; keyframe commands:
// GVSpriteKeyFrames.cpp.
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/DrawPass.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Classes/Document/ANDictionaryKeys.h"

#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANStageView.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Document/ANCurveEditorSink.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Text/TextDocumentConversion.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANTimelineSink.h"

#include <QFont>
#include <QOpenGLContext>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

#include <GL/gl.h>

using platform::Dict;
using platform::Value;


namespace {

// Duration of the bar before the dictionary is read (the document's
// default for new sprites, 800 frames).
constexpr float kNewSpriteDuration = 800.0f;

// Guards the owner chain against links that loop back.
thread_local int gResetDepth = 0;
constexpr int kMaxOwnerChain = 64;

} // namespace

GVSprite::GVSprite(GVTreeNode* item)
    : m_mItem(item)
{
    m_mMainObj = item ? item->mMainObj() : nullptr;
    if (!m_mMainObj)
        m_mMainObj = ANDocumentHost::shared();
    if (m_mMainObj) {
        m_mDocObj = m_mMainObj->mDocObj();
        if (m_mDocObj)
            m_mAnimationObj = m_mDocObj->mAnimationObj();
        // The play head is the clock's own frame.
        if (m_mAnimationObj)
            m_mPlayBackTimePtr = m_mAnimationObj->mPlayBackTimePtr();
        m_mSpritesObj = m_mMainObj->oSpritesObj();
        m_mANUtilObj = m_mMainObj->mANUtilObj();
        m_mInspectorObj = m_mMainObj->mInspectorObj();
        m_mBeziersObj = m_mMainObj->mBeziersObj();
    }
    // Without a clock (a sprite outside any document) the play head is the
    // table's own frame (see PlayBackTime).
    InitVariables();
}

GVSprite::~GVSprite()
{
    // The curve editor may be showing this sprite's curves.
    if (!platform::isPlayer() && m_mMainObj)
        if (ANCurveEditorSink* b = m_mMainObj->mBeziersObj())
            b->SpriteWillBeReleased(this);
    // The cast goes before the table whose current values it reads.
    m_mCastOfSprite.reset();
    m_mParams.reset();
    // The score keeps no views of a bar (it paints bars, names and icons
    // from the tree): there are none to remove.
}

void GVSprite::InitVariables()
{
    mFrame = QRectF(0.0, 0.0, kNewSpriteDuration, kBarHeight);
    m_mSpriteKind = m_mItem ? m_mItem->kind() : 0;
    m_gKeyFrameElements.clear();
    m_mCastOfSprite.reset();
    m_gIsVisible = false;
    m_mIsPlaying = false;
    m_gDraggedKeyFrame = -1;
    // Bar icons and the name label are the score bar's.
}

std::unique_ptr<GVSprite> GVSprite::Create(GVTreeNode* item, const Dict& spriteDict, int objectVersion)
{
    std::unique_ptr<GVSprite> sprite(new GVSprite(item));
    if (!sprite->SetDict(spriteDict, objectVersion))
        return nullptr;
    sprite->UpdateKeyFramesToNewVersion(spriteDict, objectVersion);
    sprite->ResetSpriteTime();
    sprite->SetCanDraw(true);
    // Accepting dropped audio files on the bar is the score bar's.
    return sprite;
}

float* GVSprite::CurrentParameterValues() const
{
    return m_mParams ? m_mParams->mStaticParameters() : nullptr;
}

void GVSprite::setFrame(const QRectF& frame)
{
    mFrame = frame;
}

int GVSprite::PlayBackTime() const
{
    if (m_mParams)
        return *m_mParams->mPlayBackTimePtr();
    return m_mPlayBackTimePtr ? *m_mPlayBackTimePtr : 0;
}

int* GVSprite::mPlayBackTimePtr() const
{
    return m_mParams ? m_mParams->mPlayBackTimePtr() : m_mPlayBackTimePtr;
}

void GVSprite::setMPlayBackTimePtr(int* p)
{
    m_mPlayBackTimePtr = p;
    if (m_mParams)
        m_mParams->setMPlayBackTimePtr(p);
}

QString GVSprite::name() const
{
    return m_mItem ? m_mItem->name() : QString();
}

void GVSprite::SetSpriteName(const QString& name)
{
    if (m_mItem)
        m_mItem->SetName(name);
}

bool GVSprite::isCurrentSprite() const
{
    return gSpritesSelectedSprite == this;
}

ANCurveEditorSink* GVSprite::beziers() const
{
    if (platform::isPlayer())
        return nullptr;
    return m_mMainObj && m_mMainObj->mBeziersObj() ? m_mMainObj->mBeziersObj() : m_mBeziersObj;
}

ANInspectorSink* GVSprite::inspector() const
{
    if (platform::isPlayer())
        return nullptr;
    return m_mMainObj && m_mMainObj->mInspectorObj() ? m_mMainObj->mInspectorObj() : m_mInspectorObj;
}

ANTimelineSink* GVSprite::timeline() const
{
    return m_mMainObj && m_mMainObj->oSpritesObj() ? m_mMainObj->oSpritesObj() : m_mSpritesObj;
}

void GVSprite::refreshCurrentSprite()
{
    // The keyed frames first: the score's markers and the inspector's key
    // buttons are drawn from them.
    if (m_mParams)
        m_mParams->CollectKeyFrameMarkerLocations();
    if (!isCurrentSprite())
        return;
    if (ANTimelineSink* t = timeline())
        t->RefreshKeyFramesMarkersInRulerView();
    if (ANInspectorSink* i = inspector())
        i->ActiveParameterOutlets_UpdateToCurrentTime();
    if (ANCurveEditorSink* b = beziers())
        b->SetContentsWithSelectedSprite();
}

ANBezierPath* GVSprite::curve(int channel) const
{
    return m_mParams ? m_mParams->mDynamicParameters(channel) : nullptr;
}

// ---- timing and parameters ------------------------------------------------

float GVSprite::GetTimeParameter(int code) const
{
    if (code >= 0 && code < kGVParameterCount)
        return m_mParams ? m_mParams->GetParameterAtPlayBackTime(code) : 0.0f;
    switch (code) {
    case kTagStart:
        return start();
    case kTagEnd:
        return start() + duration();
    case kTagDuration:
        return duration();
    default:
        return m_mCastOfSprite ? m_mCastOfSprite->GetFixedParameter(code) : 0.0f;
    }
}

void GVSprite::SetTimeParameter(int code, float to)
{
    if (GetLocked())
        return;
    if (code >= 0 && code < kGVParameterCount) {
        if (m_mParams)
            m_mParams->SetAnimatedParameter(code, to);
        return;
    }
    if (code == kTagStart || code == kTagEnd || code == kTagDuration) {
        SetTiming(code, std::trunc(to));
        return;
    }
    if (m_mCastOfSprite)
        m_mCastOfSprite->SetFixedParameter(code, to);
}

void GVSprite::IncreaseTimeParameter(int code, float delta)
{
    SetTimeParameter(code, GetTimeParameter(code) + delta);
}

std::vector<GVSprite*> GVSprite::affectedSprites()
{
    std::vector<GVSprite*> sprites{this};
    if (!m_mItem)
        return sprites;
    std::vector<GVTreeNode*> nodes;
    m_mItem->childrenAndGrandchildren(nodes);
    for (GVTreeNode* node : nodes) {
        if (GVSprite* s = node->mSpriteOfItem())
            sprites.push_back(s);
    }
    return sprites;
}

void GVSprite::SetTiming(int code, float to)
{
    // Negative, non-finite and unreasonably large values are ignored, as is
    // an end that is not after the start.
    if (!std::isfinite(to) || to < 0.0f || to > kMaxFrames)
        return;
    const float S = start();
    const float D = duration();
    if (code == kTagEnd && S >= to)
        return;
    if (code != kTagStart && code != kTagEnd && code != kTagDuration)
        return;

    // The score redraws the old bar once the score canvas exists.
    const std::vector<GVSprite*> sprites = affectedSprites();
    ANInspectorSink* fields = inspector();
    if (fields) {
        if (code == kTagStart)
            fields->SetTimingField(kTagEnd, D + to);
        else if (code == kTagEnd)
            fields->SetTimingField(kTagDuration, to - S);
        else
            fields->SetTimingField(kTagEnd, S + to);
    }
    if (code == kTagStart) {
        const double dx = std::trunc(static_cast<double>(to) - S);
        for (GVSprite* s : sprites) {
            s->mFrame.moveLeft(s->mFrame.x() + dx);
            s->ResetSpriteTime();
        }
    } else {
        PrepareBezierResample();
        const double dw = code == kTagEnd ? (static_cast<double>(to) - S) - D : static_cast<double>(to) - D;
        for (GVSprite* s : sprites) {
            // A folder that shrinks more than a sprite inside it is long
            // leaves that sprite at duration 0 rather than negative.
            s->mFrame.setWidth(std::max(0.0, s->mFrame.width() + dw));
            if (s->m_mParams)
                s->m_mParams->SetDuration();
            s->ResetSpriteTime();
        }
    }
    if (isCurrentSprite() && code == kTagStart && !platform::isPlayer()) {
        // The score's keyframe markers are rebuilt once the score canvas
        // exists. A play head outside the moved sprite goes to its start.
        const int playHead = PlayBackTime();
        if (playHead < start() || playHead > start() + duration()) {
            if (int* p = m_mParams ? m_mParams->mPlayBackTimePtr() : m_mPlayBackTimePtr)
                *p = static_cast<int>(std::trunc(start()));
        }
        if (ANCurveEditorSink* b = beziers())
            b->SetContentsWithSelectedSprite();
    }
    if (!platform::isPlayer()) {
        if (ANTimelineSink* t = timeline())
            t->SetScoreViewNeedsDisplay();
    }
}

bool GVSprite::ShouldPlayFrame(int frame) const
{
    const double s = std::trunc(static_cast<double>(start()));
    return s <= frame && frame <= std::trunc(s + duration());
}

bool GVSprite::PlaceObjectAtTime(int frame, DrawPass& pass)
{
    const int local = frame - static_cast<int>(std::trunc(start()));
    if (pass.pickMode() == PickMode::Objects) {
        // A locked sprite cannot be picked, except while the animation
        // plays with interaction allowed (it may react to clicks then).
        const bool interactive = m_mDocObj && m_mDocObj->mAllowInteractivity();
        const bool playing = m_mAnimationObj && m_mAnimationObj->mAnimationOn();
        if (GetLocked() && (!interactive || !playing)) {
            m_mIsPlaying = true;
            return true;
        }
        // The list index is the selection name.
        if (QOpenGLContext::currentContext())
            glLoadName(static_cast<GLuint>(pass.pick->nextName()));
        pass.pick->sprites.push_back(this);
    } else if (pass.pickMode() == PickMode::Faces && QOpenGLContext::currentContext()) {
        // A face pick names only the faces of the object being tested:
        // everything else drawn in the pass carries a name that is no face.
        glLoadName(0xFFFFFFFFu);
    }
    // Object and point picks note whether the camera they see the sprite
    // through is orthographic.
    if (pass.pickMode() == PickMode::Objects || pass.pickMode() == PickMode::Points)
        if (const ANStageView* drawing = m_mDocObj ? m_mDocObj->mDrawingGLView() : nullptr)
            gLastCameraDrawMeOrtho = drawing->CurrentCameraRecordOrtho();
    const bool drew = m_mCastOfSprite && m_mCastOfSprite->PlaceObjectAtSpriteTime(local, pass);
    if (m_mIsPlaying && !drew && m_mItem)
        m_mItem->SetMediaOff();
    m_mIsPlaying = drew;
    return drew;
}

void GVSprite::TurnSpriteOutPlayBack()
{
    if (m_mCastOfSprite)
        m_mCastOfSprite->StopMedia();
    m_mIsPlaying = false;
}

void GVSprite::ResetSpriteTime()
{
    // Each sprite is reset once per reset: owners may tie sprites into a
    // loop, and a sprite may own another twice (a camera whose eye and
    // target follow it), which would otherwise multiply the work at every
    // level.
    static std::vector<const GVSprite*>* visited = nullptr;
    if (!visited && (!mOwnersList || mOwnersList->empty())) {
        // Nothing to follow (every sprite of a document open comes here).
        if (m_mCastOfSprite)
            m_mCastOfSprite->SetSpriteTime(-1);
        return;
    }
    std::vector<const GVSprite*> outermost;
    const bool outer = visited == nullptr;
    if (outer)
        visited = &outermost;
    if (std::find(visited->begin(), visited->end(), this) == visited->end()) {
        visited->push_back(this);
        if (m_mCastOfSprite)
            m_mCastOfSprite->SetSpriteTime(-1);
        if (mOwnersList && gResetDepth < kMaxOwnerChain) {
            ++gResetDepth;
            const std::vector<GVSprite*> owners = *mOwnersList;
            for (GVSprite* owner : owners) {
                if (owner && owner != this)
                    owner->ResetSpriteTime();
            }
            --gResetDepth;
        }
    }
    if (outer)
        visited = nullptr;
}

bool GVSprite::GetLocked() const
{
    return m_mItem && m_mItem->locked();
}

void GVSprite::SetLocked(bool locked)
{
    if (m_mItem)
        m_mItem->SetLocked(locked);
    if (platform::isPlayer())
        return;
    if (ANTimelineSink* t = timeline())
        t->SetScoreViewNeedsDisplay();
}

float GVSprite::GetRealPos(int code) const
{
    if (!m_mItem || !m_mItem->parent())
        return 0.0f;
    GVTreeNode* parent = m_mItem->parent();
    if (!parent->parent() || parent->mIsRoot())
        return GetTimeParameter(code) - 928.0f;
    GVSprite* parentSprite = parent->mSpriteOfItem();
    return parentSprite ? parentSprite->GetRealPos(code) : 0.0f;
}

void GVSprite::SetLatestSize()
{
    if (m_mSpriteKind == kKindCamera) {
        if (m_mCastOfSprite) {
            mLatestSize[0] = m_mCastOfSprite->GetFixedParameter(castparam::kCameraWidth);
            mLatestSize[1] = m_mCastOfSprite->GetFixedParameter(castparam::kCameraHeight);
        }
    } else {
        mLatestSize[0] = GetTimeParameter(6);
        mLatestSize[1] = GetTimeParameter(7);
        mLatestSize[2] = GetTimeParameter(8);
        mLatestSize[3] = GetTimeParameter(75);
    }
    for (int i = 0; i < 3; ++i) {
        if (mLatestSize[i] == 0.0f)
            mLatestSize[i] = 1e-6f;
    }
}

// ---- owners -----------------------------------------------------------------

void GVSprite::AddOwner(GVSprite* sprite)
{
    if (!mOwnersList)
        mOwnersList.emplace();
    mOwnersList->push_back(sprite);
    ResetSpriteTime();
}

void GVSprite::RemoveOwner(GVSprite* sprite)
{
    if (!mOwnersList)
        return;
    auto it = std::find(mOwnersList->begin(), mOwnersList->end(), sprite);
    if (it != mOwnersList->end())
        mOwnersList->erase(it);
    if (mOwnersList->empty())
        mOwnersList.reset();
    ResetSpriteTime();
}

GVSprite* GVSprite::HasOwnerChart() const
{
    if (!mOwnersList)
        return nullptr;
    for (GVSprite* owner : *mOwnersList) {
        if (owner && owner->mSpriteKind() == kKindChart)
            return owner;
    }
    return nullptr;
}

void GVSprite::AbandonSprite()
{
    SetCanDraw(false);
    // Deselected without asking the score to redraw: the sprite may be
    // going away together with the timeline.
    mSelected = false;
    if (m_mCastOfSprite)
        m_mCastOfSprite->SetSelected(false);
    m_gIsVisible = false;
    // The casts that keep a link to this sprite (a chart's bars and labels,
    // a group's members) let it go now: they may outlive it in a teardown.
    if (mOwnersList) {
        const std::vector<GVSprite*> owners = *mOwnersList;
        for (GVSprite* owner : owners)
            if (owner && owner != this && owner->mCastOfSprite())
                owner->mCastOfSprite()->RemoveAllLinksToMe(this);
    }
    // Leaving the timeline's selection lists and the cast's stage-size
    // observation are the timeline's and the stage's.
}

// ---- forwarding to the cast -------------------------------------------------

void GVSprite::SetCanDraw(bool canDraw)
{
    if (m_mCastOfSprite)
        m_mCastOfSprite->SetCanDraw(canDraw);
}

float GVSprite::GetRadius() const
{
    return m_mCastOfSprite ? m_mCastOfSprite->GetRadius() : 0.0f;
}

void GVSprite::SetRadius(float radius)
{
    if (m_mCastOfSprite)
        m_mCastOfSprite->SetRadius(radius);
}

int GVSprite::GetSlices() const
{
    return m_mCastOfSprite ? m_mCastOfSprite->GetSlices() : 0;
}

void GVSprite::SetSlices(int slices)
{
    if (m_mCastOfSprite)
        m_mCastOfSprite->SetSlices(slices);
}

void GVSprite::SetSpriteReceiveLights(bool on)
{
    if (m_mCastOfSprite)
        m_mCastOfSprite->SetReceiveLights(on);
}

bool GVSprite::GetShowInternalFaces() const
{
    return m_mCastOfSprite && m_mCastOfSprite->GetShowInternalFaces();
}

void GVSprite::SetShowInternalFaces(bool on)
{
    if (m_mCastOfSprite)
        m_mCastOfSprite->SetShowInternalFaces(on);
}

bool GVSprite::GetDepth() const
{
    return m_mCastOfSprite && m_mCastOfSprite->GetDepth();
}

void GVSprite::SetDepth(bool on)
{
    if (m_mCastOfSprite)
        m_mCastOfSprite->SetDepth(on);
}

void GVSprite::SetAfterEditing()
{
    if (m_mCastOfSprite)
        m_mCastOfSprite->SetAfterEditing();
}

void GVSprite::SetBeforeEditing()
{
    if (m_mCastOfSprite)
        m_mCastOfSprite->SetBeforeEditing();
}

void GVSprite::CreateTextureFromText()
{
    if (m_mCastOfSprite)
        m_mCastOfSprite->CreateTextureFromText();
}

const QStringList& GVSprite::TextUndoKeys()
{
    static const QStringList keys{QStringLiteral("g3DStringData"), QStringLiteral("textData")};
    return keys;
}

std::optional<platform::ANAttributedString> GVSprite::NonEmptyCastString() const
{
    std::optional<platform::ANAttributedString> string =
        m_mCastOfSprite ? m_mCastOfSprite->GetCastString() : std::nullopt;
    return string && !string->isEmpty() ? string : std::nullopt;
}

bool GVSprite::SetTextForeColor(const QColor& color)
{
    std::optional<platform::ANAttributedString> string = NonEmptyCastString();
    if (!color.isValid() || !string)
        return false;
    string->setForegroundColor(color, string->fullRange());
    return m_mCastOfSprite->SetCastString(*string);
}

bool GVSprite::SetTextAlignment(int alignment)
{
    if ((mSpriteKind() != kKindText && mSpriteKind() != kKindCounter) || !platform::isValidTextAlignment(alignment))
        return false;
    std::optional<platform::ANAttributedString> string = NonEmptyCastString();
    if (!string)
        return false;
    // A text is aligned as a whole: nothing to do when every paragraph
    // already has the alignment.
    const auto wanted = platform::TextAlignment(alignment);
    bool same = true;
    for (qsizetype i = 0; i < string->length() && same;) {
        same = string->paragraphAlignmentAtIndex(i) == wanted;
        const qsizetype next = string->paragraphRangeForIndex(i).end();
        i = next > i ? next : string->length();
    }
    if (same)
        return false;
    string->setAlignment(wanted, string->fullRange());
    return m_mCastOfSprite->SetCastString(*string);
}

bool GVSprite::SetTextFont(const QFont& font)
{
    std::optional<platform::ANAttributedString> string = NonEmptyCastString();
    if (font.family().isEmpty() || !string)
        return false;
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : platform::TextFont::kDefaultPointSize;
    // The family the font panel names "Family [foundry]" keeps its
    // foundry beside it.
    const platform::TextFont textFont{platform::text::familyWithoutFoundry(font.family()),
                                      std::clamp(size, platform::TextFont::kMinPointSize,
                                                 platform::TextFont::kMaxPointSize),
                                      font.weight() >= QFont::DemiBold, font.italic(),
                                      platform::text::foundryOf(font.family())};
    string->setFont(textFont, string->fullRange());
    return m_mCastOfSprite->SetCastString(*string);
}

void GVSprite::SetSelectedMultiSprite(bool on)
{
    if (m_mCastOfSprite)
        m_mCastOfSprite->SetSelectedMulti(on);
}

void GVSprite::UpdatePathTimeCodeLength(int granularity)
{
    if (!m_mCastOfSprite || !m_mCastOfSprite->AnswersUpdateTimeCodeLength())
        return;
    m_mCastOfSprite->SetGranularity(granularity);
    if (granularity == 1)
        m_mCastOfSprite->UpdateTimeCodeLength();
}

QColor GVSprite::GetColorFromFace(int face) const
{
    return m_mCastOfSprite ? m_mCastOfSprite->GetColorFromFace(face) : QColor();
}

void GVSprite::SetColor(const QColor& color, int toFace)
{
    if (m_mCastOfSprite)
        m_mCastOfSprite->SetColor(color, toFace);
}

bool GVSprite::SetColorToAllFaces(const QColor& color)
{
    if (!m_mCastOfSprite)
        return false;
    m_mCastOfSprite->SetColorToAllFaces(color);
    return true;
}

bool GVSprite::GetSurfaceOnFromFace(int face) const
{
    return m_mCastOfSprite && m_mCastOfSprite->GetSurfaceOnFromFace(face);
}

void GVSprite::SetSurfaceOn(bool on, int toFace)
{
    if (m_mCastOfSprite)
        m_mCastOfSprite->SetSurfaceOn(on, toFace);
}

// ---- place in the score -------------------------------------------------------

void GVSprite::UpdateRow()
{
    ANTimelineSink* t = timeline();
    const int row = t && m_mItem ? t->rowForItem(m_mItem) : -1;
    // A node the outline does not show (inside a collapsed folder) keeps its
    // last row: its bar is hidden, and a negative y would only misplace it.
    if (row >= 0)
        m_mItemRow = row;
    mFrame.moveTop(m_mItemRow * static_cast<double>(kRowHeight));
}

void GVSprite::SetIsVisible(bool visible)
{
    m_gIsVisible = visible;
    if (visible)
        mFrame.moveTop(m_mItemRow * static_cast<double>(kRowHeight));
    // The score paints the visible bars from the tree: it is asked to
    // redraw.
    if (ANTimelineSink* t = timeline())
        t->SetScoreViewNeedsDisplay();
}

void GVSprite::SetSelected(bool selected)
{
    SetSelectedFlags(selected);
    if (ANTimelineSink* t = timeline())
        t->SetScoreViewNeedsDisplay();
}

void GVSprite::SetSelectedFlags(bool selected)
{
    mSelected = selected;
    if (m_mCastOfSprite)
        m_mCastOfSprite->SetSelected(selected);
}

// ---- whole-sprite curve operations -----------------------------------------

void GVSprite::PrepareBezierResample()
{
    if (m_mParams)
        m_mParams->PrepareAllBeziersResample();
}

void GVSprite::ResampleBeziers(float f)
{
    // The player never stretches curves.
    if (!m_mParams || platform::isPlayer())
        return;
    m_mParams->ResampleAllBeziers(f);
    // Curves without keys keep their old table size otherwise.
    m_mParams->SetDuration();
    if (isCurrentSprite()) {
        if (ANCurveEditorSink* b = beziers()) {
            b->UpdateAllSpotPositions();
            b->AdjustWidthAndOrigin();
        }
    }
}

void GVSprite::ShiftAllKeyFramesFromLocalTime(int frame, int insertedFrames)
{
    if (m_mParams && !platform::isPlayer())
        m_mParams->ShiftAllKeyFramesFromLocalTime(frame, insertedFrames);
}

platform::BezierPath GVSprite::DefaultBezierPath()
{
    return ANBezierPath::DefaultBezierPath();
}

void GVSprite::ResampleForExportingMovie(float factor, bool resampleBack)
{
    // The player has no movie export.
    if (platform::isPlayer())
        return;
    if (!resampleBack) {
        mExportingOldParams = GetUndoSpriteDict();
        mFrame = QRectF(mFrame.x() * factor, mFrame.y(), mFrame.width() * factor, mFrame.height());
        PrepareBezierResample();
        ResampleBeziers(factor);
        ResetSpriteTime();
        return;
    }
    if (mExportingOldParams) {
        const Dict& old = *mExportingOldParams;
        const Value& s = platform::dictGet(old, ANKeys::start);
        const Value& d = platform::dictGet(old, ANKeys::duration);
        const Value& t = platform::dictGet(old, ANKeys::gTimeDict);
        if (s.isNumber() && d.isNumber() && t.isDict()) {
            mFrame = QRectF(s.floatValue(), mFrame.y(), d.floatValue(), mFrame.height());
            if (m_mParams)
                m_mParams->SetAnimatedParameters(&t.toDict());
            if (m_mSpriteKind == kKindPath && m_mCastOfSprite)
                m_mCastOfSprite->MakeParametersCode();
            ResetSpriteTime();
        }
    }
    mExportingOldParams.reset();
}
