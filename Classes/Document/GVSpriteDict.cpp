// Sprite dictionaries: loading, writing, undo snapshots and the upgrade of
// dictionaries written by older versions.
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/ANDictionaryKeys.h"

#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Document/ANCurveEditorSink.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Platform/Archive.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/AnimoraAdditions.h"

#include <QtGlobal>

#include <cmath>
#include <utility>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

const QString kStart = ANKeys::start;
const QString kDuration = ANKeys::duration;
const QString kTimeDict = ANKeys::gTimeDict;
const QString kCastDict = ANKeys::castDict;
const QString kClassName = ANKeys::className;
// Key of the curve list in old sprite dictionaries. GetDict does not write it; UpdateSpriteDict
// turns its content into a time dictionary.
const QString kBezierArray = QStringLiteral("gBezierArray");
const QString kScalarValuesDict = QStringLiteral("scalarValuesDict");

// Timing read from a dictionary.
enum class Timing { Absent, Ok, OutOfRange };

// "start" and "duration": a value of the wrong type counts as missing, a
// negative duration as 0; without "start" the defaults apply whatever
// "duration" holds, with "start" but no "duration" the duration is 0.
Timing readTiming(const Dict& dict, double& start, double& duration)
{
    // Both outputs stay untouched when "start" is missing, so a caller that presets its defaults
    // keeps them. Past that test they are overwritten even when the answer is OutOfRange, so the
    // result must be checked before they are used.
    const Value& s = platform::dictGet(dict, kStart);
    if (!s.isNumber())
        return Timing::Absent;
    start = s.doubleValue();
    const Value& d = platform::dictGet(dict, kDuration);
    duration = d.isNumber() ? d.doubleValue() : 0.0;
    // NaN compares false with every limit, so without this test it would slip past the range check
    // below.
    if (!std::isfinite(start) || !std::isfinite(duration))
        return Timing::OutOfRange;
    // Clamping comes before the range check, so a duration of -5 gives 0 and Ok instead of a
    // refusal.
    if (duration < 0.0)
        duration = 0.0;
    // The limit itself is still accepted, and the start may lie that far on either side of zero.
    if (std::fabs(start) > GVSprite::kMaxFrames || duration > GVSprite::kMaxFrames)
        return Timing::OutOfRange;
    return Timing::Ok;
}

Value emptyArchivedPath()
{
    return platform::archive::encodeBezierPath(GVSprite::DefaultBezierPath());
}

// Number of keys of an archived path; 0 for anything that is not one.
int archivedPathKeyCount(const Value& v)
{
    // Counts path elements, one for each key. A value that does not decode counts as having no
    // keys, so UpdateBezierPaths passes over it.
    std::optional<platform::BezierPath> path = platform::archive::decodeBezierPath(v);
    return path ? path->elementCount() : 0;
}

// The old fixed values: in the cast dictionary, else in the sprite
// dictionary, else a new one kept in the cast dictionary. Answers the
// dictionary to edit.
Dict* scalarValues(Dict& spriteDict, Dict& castDict)
{
    // The returned pointer refers into one of the two dictionaries, so a write through it changes
    // that dictionary directly.
    auto inCast = castDict.find(kScalarValuesDict);
    if (inCast != castDict.end() && inCast->second.isDict())
        return inCast->second.mutableDict();
    auto inSprite = spriteDict.find(kScalarValuesDict);
    if (inSprite != spriteDict.end() && inSprite->second.isDict())
        return inSprite->second.mutableDict();
    // This also replaces an entry of the wrong type stored under the same key.
    castDict[kScalarValuesDict] = Dict();
    return castDict[kScalarValuesDict].mutableDict();
}

// Swaps entries a and b in each of the listed arrays, so that they keep matching one another.
// minCount must be greater than both indexes, since it is the one bound checked before indexing.
// With 4, 2 and 5, the array A B C D E becomes A B E D C, while an array of four entries stays as
// it is.
void swapEntries(Dict& castDict, int a, int b, int minCount)
{
    static const char* const arrays[] = {"gMapOnArray",      "gColorFaceArray", "gPlasticFlagsArray",
                                         "gPlasticValuesArray", "gImagePaths",  "gMoviePaths",
                                         "gMoviePathsHR",    "gMovieStartArray", "gMovieAutorepeatArray",
                                         "gMovieDontRestartWhenLoopArray"};
    for (const char* key : arrays) {
        // Looked up with find, so that a missing array is not created by the search.
        auto it = castDict.find(QString::fromLatin1(key));
        if (it == castDict.end() || !it->second.isArray())
            continue;
        Array* a2 = it->second.mutableArray();
        if (static_cast<int>(a2->size()) >= minCount)
            std::swap((*a2)[static_cast<size_t>(a)], (*a2)[static_cast<size_t>(b)]);
    }
}

} // namespace

// ---- loading --------------------------------------------------------------

bool GVSprite::SetDict(const Dict& spriteDict, int objectVersion)
{
    // Loads in a fixed order: kind and flags, upgrade, timing, curves, then the cast. A false
    // answer can come after some members have already changed, so a caller cannot count on the
    // earlier state being intact.
    if (!platform::dictGet(spriteDict, kCastDict).isDict())
        return false;
    // This has to run before UpdateSpriteDict: UpdateParameterTag chooses its channel map by
    // m_mSpriteKind, which is set here.
    if (!InitParametersFlags(spriteDict))
        return false;
    // An older sprite is brought up to date in a copy; a current one, all
    // of a document's sprites at once, is read as it is.
    std::optional<Dict> updated;
    // A sprite without a time dictionary goes through the upgrade whatever its version, because
    // old curves are converted there. From version 155000 on, that conversion is the one step that
    // can still apply.
    if (objectVersion < kOldestUnchangedVersion || !platform::dictGet(spriteDict, kTimeDict).isDict()) {
        updated = spriteDict;
        UpdateSpriteDict(*updated, objectVersion);
    }
    // This is a reference into either the upgraded copy or the caller's dictionary, so updated
    // must stay alive and unchanged while dict is in use.
    const Dict& dict = updated ? *updated : spriteDict;
    // The bar's name label takes the node's name in the score.

    double s = kDefaultStart;
    double d = kDefaultDuration;
    // Absent is no error here: s and d then still hold the defaults.
    if (readTiming(dict, s, d) == Timing::OutOfRange) {
        qWarning("GVSprite %s - start or duration out of range, sprite left out", qPrintable(name()));
        return false;
    }
    mFrame = QRectF(s, 0.0, d, kBarHeight);

    const Value& timeDict = platform::dictGet(dict, kTimeDict);
    // A null pointer is passed when there are no stored curves, which also covers an upgrade that
    // found no old curve array to convert.
    InitParametersArray(timeDict.isDict() ? &timeDict.toDict() : nullptr);

    const Dict& castDict = platform::dictGet(dict, kCastDict).toDict();
    // The first load builds the cast. A reload hands the new dictionary to the existing cast, so
    // the object itself survives.
    if (!m_mCastOfSprite) {
        if (!CreateCastFromDict(castDict))
            return false;
        // The bar's cast icon is set by the score bar.
    } else {
        m_mCastOfSprite->SetCastDict(castDict);
    }
    if (m_mSpriteKind == kKindCamera)
        m_mCastOfSprite->CameraUpdateValues();
    return true;
}

// SetDict reads these four entries back. Without a cast the last one is an empty dictionary, which
// SetDict would refuse because it names no class.
Dict GVSprite::GetDict() const
{
    Dict d;
    // Whole frames are stored, cut toward zero: 12.9 becomes 12 and -3.5 becomes -3. Start and
    // duration are cut separately, so a sprite from 10.6 with duration 20.6, ending at 31.2, reads
    // back as 10 with duration 20, ending at 30.
    d[kStart] = static_cast<long long>(std::trunc(mFrame.x()));
    d[kDuration] = static_cast<long long>(std::trunc(mFrame.width()));
    d[kTimeDict] = m_mParams ? m_mParams->GetTimeDict() : Dict();
    d[kCastDict] = m_mCastOfSprite ? m_mCastOfSprite->GetCastDict() : Dict();
    return d;
}

bool GVSprite::InitParametersFlags(const Dict& spriteDict)
{
    const Value& castDict = platform::dictGet(spriteDict, kCastDict);
    const Value& className = castDict[kClassName];
    if (!castDict.isDict() || !className.isString())
        return false;
    const GVCastRegistry::CastClass* cls = GVCastRegistry::castClass(className.toString());
    if (!cls) {
        qWarning("GVSprite %s - CreateCastFromDict of className %s - castClass failed to load",
                 qPrintable(name()), qPrintable(className.toString()));
        return false;
    }
    m_mSpriteKind = cls->castKind;
    // Each channel starts as offered, and the class callback then adjusts the flags. A class
    // without a callback offers them all.
    mParametersFlags.fill(1);
    if (cls->parameterFlags)
        cls->parameterFlags(mParametersFlags);
    mParametersActive.clear();
    mParametersActive.reserve(kGVParameterCount);
    for (int n = 0; n < kGVParameterCount; ++n) {
        // The active list is in ascending channel order and takes flags of exactly 1, whereas
        // isOffered accepts any nonzero flag.
        if (mParametersFlags[static_cast<size_t>(n)] == 1)
            mParametersActive.push_back(n);
    }
    return true;
}

void GVSprite::InitParametersArray(const Dict* timeDict)
{
    // The animation object is made once and refilled on later loads. The playback time pointer is
    // handed over here at creation only, so a refill leaves it alone.
    if (!m_mParams) {
        m_mParams = std::make_unique<ANSpriteAnimation>(this, timeDict);
        if (m_mPlayBackTimePtr)
            m_mParams->setMPlayBackTimePtr(m_mPlayBackTimePtr);
    } else {
        m_mParams->SetAnimatedParameters(timeDict);
    }
}

bool GVSprite::CreateCastFromDict(const Dict& castDict)
{
    const Value& className = platform::dictGet(castDict, kClassName);
    // The old cast goes before any check, so each failure below leaves the sprite with no cast
    // rather than a stale one.
    m_mCastOfSprite.reset();
    if (!className.isString())
        return false;
    const GVCastRegistry::CastClass* cls = GVCastRegistry::castClass(className.toString());
    if (!cls) {
        qWarning("GVSprite %s - CreateCastFromDict of className %s - castClass failed to load",
                 qPrintable(name()), qPrintable(className.toString()));
        return false;
    }
    // A working copy, so that whatever createCast writes into it stays out of the caller's
    // dictionary.
    Dict mutableCastDict = castDict;
    std::unique_ptr<GVGLObject> cast = GVCastRegistry::createCast(className.toString(), this, mutableCastDict);
    // The kind is set before the null test, so the sprite and its item take it even when no cast
    // could be made.
    m_mSpriteKind = cls->castKind;
    if (m_mItem)
        m_mItem->SetKind(m_mSpriteKind);
    if (!cast)
        return false;
    m_mCastOfSprite = std::move(cast);
    return true;
}

// ---- undo snapshots ---------------------------------------------------------

Dict GVSprite::GetUndoSpriteDict() const
{
    // Holds the same timing and curves as GetDict but no cast dictionary; changes to the cast have
    // their own snapshots through GetUndoCastDictWithKeys.
    Dict d;
    d[kStart] = static_cast<long long>(std::trunc(mFrame.x()));
    d[kDuration] = static_cast<long long>(std::trunc(mFrame.width()));
    d[kTimeDict] = m_mParams ? m_mParams->GetTimeDict() : Dict();
    if (isCurrentSprite()) {
        // The selection is recorded for the current sprite alone, as pairs of path and element
        // index. With nothing selected the entry is left out.
        if (ANCurveEditorSink* b = beziers(); b && !b->mSelectedSpots().empty()) {
            Array spots;
            for (const ANCurveEditorSink::Spot& spot : b->mSelectedSpots())
                spots.emplace_back(Dict{{QStringLiteral("mPathIndex"), spot.axis},
                                        {QStringLiteral("mElemIndex"), spot.elem}});
            d[QStringLiteral("beziersSelectedSpots")] = std::move(spots);
        }
    }
    return d;
}

void GVSprite::SetUndoSpriteDict(const Dict& dict)
{
    double s = kDefaultStart;
    double d = kDefaultDuration;
    const Timing timing = readTiming(dict, s, d);
    // Taken before the frame is replaced, to tell below whether the duration really changed.
    const double oldDuration = mFrame.width();
    // An out-of-range snapshot leaves the frame alone, while one without "start" puts the default
    // timing back. The bar keeps its y here, where SetDict sets it to 0.
    if (timing != Timing::OutOfRange)
        mFrame = QRectF(s, mFrame.y(), d, kBarHeight);
    const Value& timeDict = platform::dictGet(dict, kTimeDict);
    if (m_mParams) {
        // A stored time dictionary replaces the curves. Without one the present curves stay, and
        // they are told of a changed duration.
        if (timeDict.isDict())
            m_mParams->SetAnimatedParameters(&timeDict.toDict());
        else if (mFrame.width() != oldDuration)
            m_mParams->SetDuration();
    }
    // These kinds need an extra refresh of the cast. It comes after the frame and the curves, so
    // that it works from the restored values.
    if (m_mCastOfSprite) {
        if (m_mSpriteKind == kKindText)
            m_mCastOfSprite->CreateTextureFromText();
        else if (m_mSpriteKind == kKindPath)
            m_mCastOfSprite->MakeParametersCode();
        else if (m_mSpriteKind == kKindCamera)
            m_mCastOfSprite->CameraUpdateValues();
    }
    ResetSpriteTime();
}

Dict GVSprite::GetUndoCastDictWithKeys(const QStringList& keys) const
{
    return m_mCastOfSprite ? m_mCastOfSprite->GetUndoCastDictWithKeys(keys) : Dict();
}

void GVSprite::SetUndoCastDict(const Dict& dict)
{
    if (m_mCastOfSprite)
        m_mCastOfSprite->SetUndoCastDictWithDict(dict);
    ResetSpriteTime();
}

// ---- older dictionaries -----------------------------------------------------

void GVSprite::UpdateSpriteDict(Dict& spriteDict, int objectVersion) const
{
    // Each step applies to dictionaries older than its bound, and the bounds ascend, so an old
    // dictionary passes through all the later steps too. The order matters: later steps use names
    // and values that earlier ones have written.
    auto castIt = spriteDict.find(kCastDict);
    if (castIt == spriteDict.end() || !castIt->second.isDict())
        return;
    // Edited through the sprite dictionary's own entry.
    Dict& castDict = *castIt->second.mutableDict();
    const QString className = platform::dictGet(castDict, kClassName).toString();

    if (objectVersion < 930 && className == QLatin1String("GVGLSphere")) {
        auto bez = spriteDict.find(kBezierArray);
        // Entries 17 to 22 are reset only in a list of exactly 23, which also guarantees that
        // these indexes exist.
        if (bez != spriteDict.end() && bez->second.isArray() && bez->second.count() == 23) {
            Array* paths = bez->second.mutableArray();
            for (size_t i = 17; i <= 22; ++i)
                (*paths)[i] = emptyArchivedPath();
        }
        Dict* scalars = scalarValues(spriteDict, castDict);
        (*scalars)[QStringLiteral("kParameter1Value")] = 0;
        (*scalars)[QStringLiteral("kParameter2Value")] = 360;
        (*scalars)[QStringLiteral("kParameter3Value")] = 0;
        (*scalars)[QStringLiteral("kParameter4Value")] = 180;
        (*scalars)[QStringLiteral("kParameter5Value")] = 0;
        scalars->erase(QStringLiteral("kParameter6Value"));
        castDict[QStringLiteral("gMapOnArray")] = Array{true, false, false, false, false, false};
    }
    if (objectVersion < 100001) {
        // Overwrites stored anchors for every kind with 50, the value UpdateBezierPaths also gives
        // channels 12 to 14 by default.
        Dict* scalars = scalarValues(spriteDict, castDict);
        (*scalars)[QStringLiteral("kXAnchorValue")] = 50;
        (*scalars)[QStringLiteral("kYAnchorValue")] = 50;
        (*scalars)[QStringLiteral("kZAnchorValue")] = 50;
    }
    if (objectVersion < 112000) {
        if (className == QLatin1String("GVGLObj")) {
            swapEntries(castDict, 0, 2, 3);
        } else if (className == QLatin1String("GVGLStar")) {
            swapEntries(castDict, 4, 2, 5);
        } else if (className == QLatin1String("GVGLTube")) {
            // Both tube swaps ask for six entries, so an array gets both or neither: 0 1 2 3 4 5
            // becomes 0 1 4 5 2 3.
            swapEntries(castDict, 4, 2, 6);
            swapEntries(castDict, 5, 3, 6);
        } else if (className == QLatin1String("GVGLPathRevolve")) {
            swapEntries(castDict, 2, 0, 3);
        }
    }
    if (objectVersion < 124000) {
        static const char* const renames[][2] = {
            {"gSurfacesArray", "mSurfacesArray"},
            {"gReceiveLights", "mReceiveLights"},
            {"gSlices", "mSlices"},
            {"gDepth", "mDepth"},
            {"gShowInternalFaces", "mShowInternalFaces"},
            {"gSmoothSurface", "mSmoothSurface"},
            {"scrollingSpeed", "mScrollingSpeed"},
            {"scrollingDirection", "mScrollingDirection"},
            {"gScrollingInitialPosition", "mScrollingOffset"},
            {"gScrollingFrameString", "mScrollingFrameString"},
            {"gBufferTotTex", "mBufferTotTex"},
            {"gLarghezzaTesto", "mLarghezzaTesto"},
            {"gAltezzaTesto", "mAltezzaTesto"},
            {"gBaseMultiMap", "mBaseMultiMap"},
            {"gAltezzaMultiMap", "mAltezzaMultiMap"},
            {"gTextImage", "mTextImage"},
            {"gStartAt", "mStartAt"},
            {"gAutoRepeat", "mAutoRepeat"},
            {"gDontRestartWhenLoop", "mDontRestartWhenLoop"},
            {"gVertexArray", "mVertexArray"},
            {"gExtrudeArray", "mExtrudeArray"},
        };
        for (const auto& r : renames) {
            auto it = castDict.find(QString::fromLatin1(r[0]));
            if (it == castDict.end())
                continue;
            // The value is copied out first, because erasing destroys the entry it refers to. An
            // entry already stored under the new name is overwritten.
            Value v = it->second;
            castDict.erase(it);
            castDict[QString::fromLatin1(r[1])] = v;
        }
    }
    if (objectVersion < 152000 && className == QLatin1String("GVGLPath")) {
        auto td = spriteDict.find(kTimeDict);
        if (td != spriteDict.end() && td->second.isDict()) {
            Dict* t = td->second.mutableDict();
            for (const char* key : {"kTimePathStripEnd", "kTimeGenSizX", "kTimeGenSizY", "kTimeGenSizZ"})
                (*t)[QString::fromLatin1(key)] = 100;
        }
        // Comes after the renaming step, so a value just moved from gSlices to mSlices is replaced
        // by 32 here.
        castDict[ANKeys::mShowInternalFaces] = true;
        castDict[ANKeys::mSlices] = 32;
    }
    if (objectVersion < 154000 && className == QLatin1String("GVGLPathExtrude")) {
        auto it = castDict.find(QStringLiteral("gFaceArray"));
        if (it != castDict.end()) {
            Value v = it->second;
            castDict.erase(it);
            castDict[QStringLiteral("mFaceArray")] = v;
        }
    }
    if (objectVersion < 155000) {
        auto it = castDict.find(ANKeys::mLookAhead);
        if (it != castDict.end() && it->second.isNumber()) {
            // The value is read once and the branches exclude each other, so 1 ends as 0 and does
            // not slide on to -1. Other numbers stay as they are.
            const int v = it->second.intValue();
            if (v == 1)
                it->second = 0;
            else if (v == 0)
                it->second = -1;
        }
    }
    // An existing time dictionary wins over the old curve list. This step is last because the
    // conversion reads mScrollingFrameString, a name the renaming step creates, and the fixed
    // values set further up.
    if (!platform::dictGet(spriteDict, kTimeDict).isDict()) {
        const Value& bez = platform::dictGet(spriteDict, kBezierArray);
        if (bez.isArray()) {
            // The old fixed values may sit in either dictionary.
            const Value& inCast = platform::dictGet(castDict, kScalarValuesDict);
            const Value& inSprite = platform::dictGet(spriteDict, kScalarValuesDict);
            const Dict* scalars = inCast.isDict() ? &inCast.toDict()
                                                  : (inSprite.isDict() ? &inSprite.toDict() : nullptr);
            Dict built = UpdateBezierPaths(bez.toArray(), castDict, scalars);
            spriteDict[kTimeDict] = std::move(built);
        }
    }
}

// Builds the time dictionary in layers: default numbers, then old curves, then fixed values for
// channels without a curve, then the scrolling size. Changing that order would change which source
// wins.
Dict GVSprite::UpdateBezierPaths(Array bezierArray, const Dict& castDict, const Dict* scalarValuesDict) const
{
    const size_t originalCount = bezierArray.size();
    // Padding to 20 makes the insertion at index 12 valid. A list of 15 grows to 20 and then to
    // 23, and its old entry 12 ends up at 15. The original count is kept because padding hides how
    // short the list was.
    while (bezierArray.size() < 20)
        bezierArray.push_back(emptyArchivedPath());
    if (originalCount < 23) {
        // The anchor channels came later, between centre and fade.
        bezierArray.insert(bezierArray.begin() + 12, {emptyArchivedPath(), emptyArchivedPath(), emptyArchivedPath()});
    }

    Dict timeDict;
    if (!m_mANUtilObj) {
        // Without the parameter list no channel has a time key.
        qWarning("GVSprite %s - no parameter list, old curves not converted", qPrintable(name()));
        return timeDict;
    }
    for (int n = 0; n < kGVParameterCount; ++n) {
        const QString key = m_mANUtilObj->TimeKeyFromIndex(n);
        // Every channel with a time key gets a number first, so one without an old curve or fixed
        // value still has an entry.
        if (!key.isEmpty())
            timeDict[key] = (n >= 12 && n <= 14) ? 50.0 : 0.0;
    }
    // Drops values whose channel is out of range, such as the -1 UpdateParameterTag gives for a
    // channel that went.
    auto storeNumberAt = [&](int channel, double value) {
        if (channel < 0 || channel >= kGVParameterCount)
            return;
        const QString key = m_mANUtilObj->TimeKeyFromIndex(channel);
        if (key.isEmpty())
            return;
        // A channel animated by an old curve keeps its curve: the fixed
        // value only mattered while the channel had no keys.
        auto it = timeDict.find(key);
        if (it != timeDict.end() && !it->second.isNumber())
            return;
        timeDict[key] = value;
    };

    for (size_t i = 0; i < bezierArray.size(); ++i) {
        // A path without keys is skipped, so the default number stays and a fixed value can still
        // replace it.
        if (archivedPathKeyCount(bezierArray[i]) < 1)
            continue;
        const int channel = UpdateParameterTag(static_cast<int>(i));
        if (channel < 0 || channel >= kGVParameterCount)
            continue;
        const QString key = m_mANUtilObj->TimeKeyFromIndex(channel);
        if (!key.isEmpty())
            timeDict[key] = bezierArray[i];
    }

    const Value& castScalars = platform::dictGet(castDict, kScalarValuesDict);
    const Dict* scalars = castScalars.isDict() ? &castScalars.toDict() : scalarValuesDict;
    if (scalars) {
        for (const auto& [key, value] : *scalars) {
            if (!value.isNumber())
                continue;
            // A negative index marks a key that names no old channel. Others take the same route
            // as the curves, so on a light old index 3 is stored at channel 28.
            const int old = ANUtilities::OldPosIndexFromKey(key);
            if (old < 0)
                continue;
            storeNumberAt(UpdateParameterTag(old), value.doubleValue());
        }
    }

    const Value& frameString = platform::dictGet(castDict, QStringLiteral("mScrollingFrameString"));
    if (frameString.isString()) {
        const QRectF r = AnimoraAdditions::RectFromString(frameString.toString());
        // A size of 200 by 50 puts 200 in channel 6 and 50 in channel 7, over any fixed value, but
        // a channel that holds a curve keeps it.
        for (const auto& [channel, value] : {std::pair{6, r.width()}, std::pair{7, r.height()}}) {
            const QString key = m_mANUtilObj->TimeKeyFromIndex(channel);
            auto it = timeDict.find(key);
            if (!key.isEmpty() && it != timeDict.end() && it->second.isNumber())
                it->second = value;
        }
    }
    return timeDict;
}

int GVSprite::UpdateParameterTag(int oldTag) const
{
    // Maps an old channel number to the present one for this sprite's kind, or to -1 if it was
    // dropped. Numbers no rule mentions come back unchanged.
    const int t = oldTag;
    auto in = [t](int lo, int hi) { return t >= lo && t <= hi; };
    // Kinds whose old channels 17-19 moved to a block of their own and
    // whose 20-22 went: pie, cone, torus, revolution, star.
    static constexpr struct {
        int kind, base;
    } kMovedThree[] = {{8, 51}, {9, 54}, {13, 61}, {17, 65}, {20, 58}};
    // For kind 13, old channel 18 gives 18 - 17 + 61 = 62, old 21 gives -1, and old 5 stays 5.
    for (const auto& moved : kMovedThree)
        if (m_mSpriteKind == moved.kind)
            return in(17, 19) ? t - 17 + moved.base : in(20, 22) ? -1 : t;
    switch (m_mSpriteKind) {
    case 2: // sphere
        if (in(17, 21))
            return t - 17 + 46;
        if (t == 22)
            return -1;
        break;
    case 6: // tube
        if (t == 17)
            return 57;
        break;
    case 16: // extrusion
        if (in(17, 22))
            return -1;
        break;
    case kKindCamera:
        switch (t) {
        case 0: return 17;
        case 1: return 18;
        case 2: return 19;
        case 6: return 23;
        case 9: return 20;
        case 10: return 21;
        case 11: return 22;
        case 15: return 24;
        default: break;
        }
        if (in(17, 22))
            return -1;
        break;
    case kKindLight:
        // The whole block moves up by 25, so old channels 0 to 20 become 25 to 45.
        if (in(0, 20))
            return t + 25;
        if (in(21, 22))
            return -1;
        break;
    default:
        break;
    }
    return t;
}

void GVSprite::UpdateKeyFramesToNewVersion(const Dict& spriteDict, int objectVersion)
{
    // Works on the loaded curves, so it has to be called after SetDict has created m_mParams.
    // Before that it does nothing.
    if (objectVersion >= 152000 || !m_mParams)
        return;
    const Value& castDict = platform::dictGet(spriteDict, kCastDict);
    if (castDict[kClassName].toString() != QLatin1String("GVGLPath"))
        return;
    // Puts 0 on the first frame and 100 on the last. With start 10.6 and duration 20.5 the keys go
    // to frame 10 and to trunc(10 + 20.5) = 30.
    const double s = std::trunc(static_cast<double>(start()));
    m_mParams->AddKeyFrameToAxis(69, static_cast<int>(s), 0.0f, false);
    m_mParams->AddKeyFrameToAxis(69, static_cast<int>(std::trunc(s + duration())), 100.0f, false);
}
