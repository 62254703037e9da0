// The kinds of the Objects menu: each command's item dictionary with the
// kind's defaults, inserted next to the selection.
#include "Classes/Factory/GVObjectFactory.h"

#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Factory/ANNewItemSink.h"
#include "Platform/Localization.h"
#include "Platform/Resources.h"
#include "Platform/Text/ANAttributedString.h"

#include <QFile>

#include <cmath>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

// Channel values are stored as 32-bit floats.
Dict channels(std::initializer_list<std::pair<const char*, float>> values, Dict base = {})
{
    // The base comes in by value and is written over, so a key in both takes the number from the
    // list and the caller's block is left as it was. Without a base, as for the camera, the result
    // holds the listed channels alone.
    for (const auto& [key, value] : values)
        base[QString::fromLatin1(key)] = Value(value);
    return base;
}

// One map-on flag per face, in face order.
Array mapOn(std::initializer_list<bool> faces)
{
    // The position in the list is the face's index, so the order of the flags must not change: the
    // sphere's {true, false, false, false, false, false} turns on face 0 alone.
    Array flags;
    for (bool on : faces)
        flags.push_back(Value(on));
    return flags;
}

// The axis number NewPath gives to AddKeyFrameToAxis. Both of its key frames must name the same
// axis, or there would be no run from 0 to 100.
constexpr int kPathAlongChannel = 69;

} // namespace

// The New methods below go through here. Without a timeline nothing is inserted and the caller
// gets null, so they need no timeline check of their own.
GVTreeNode* GVObjectFactory::AddToSelection(const Dict& itemDict)
{
    return mTimeline ? mTimeline->AddNewDataToSelection(itemDict) : nullptr;
}

// Loads the counter's starting RTF and converts its full range to RTFD, the form stored under
// textData. The file is read again for each new counter.
QByteArray GVObjectFactory::CounterTextData()
{
    const QString path = platform::pathForResource(QStringLiteral("Counter"), QStringLiteral("rtf"));
    QFile file(path);
    // Three failures reach the fallback below: no path for the resource, a file that does not
    // open, and contents from which initWithRTF makes no text.
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
        if (auto text = platform::ANAttributedString::initWithRTF(file.read(1 << 20)))
            return text->RTFDFromRange(text->fullRange());
    }
    // A broken installation still gets a counter; it formats its own text.
    qWarning("The counter's starting text (Counter.rtf) is missing from the resources");
    // The fallback goes through the same RTFD conversion, so textData has one format whichever way
    // the text was made.
    const platform::ANAttributedString fallback(QStringLiteral("0"));
    return fallback.RTFDFromRange(fallback.fullRange());
}

// Builds the dictionary only; nothing is inserted until AddToSelection gets it. Each case gives
// MakeItemDict a number, a class name, the shown name, the channel values and the cast's own
// settings. Number and class name form a pair: 3 with GVGLImage and 4 with GVGLCube are written
// again in NewObjectWithImageFiles, so a change must be made in both places.
Dict GVObjectFactory::MakeKindDict(int menuTag) const
{
    using platform::localized;
    switch (menuTag) {
    case ANMenuTags::kTagNewRectangle: // rectangle
        return MakeItemDict(3, QStringLiteral("GVGLImage"), localized("Rectangle"), CommonChannelBlock(300, 200, 0),
                            Dict{{QStringLiteral("mSlices"), 16}});
    case ANMenuTags::kTagNewCube: // cube
        return MakeItemDict(4, QStringLiteral("GVGLCube"), localized("Cube"), CommonChannelBlock(300, 300, 300), {});
    case ANMenuTags::kTagNewSphere: // sphere
        return MakeItemDict(2, QStringLiteral("GVGLSphere"), localized("Sphere"),
                            channels({{"kTimeParSphereStartHAngle", 90},
                                      {"kTimeParSphereHAngle", 360},
                                      {"kTimeParSphereStartVAngle", 0},
                                      {"kTimeParSphereVAngle", 180},
                                      {"kTimeParSphereInternalRadius", 0}},
                                     CommonChannelBlock(300, 300, 300)),
                            Dict{{QStringLiteral("mShowInternalFaces"), false},
                                 {QStringLiteral("gMapOnArray"), mapOn({true, false, false, false, false, false})}});
    case ANMenuTags::kTagNewCylinder: // cylinder; slices below 1 become 64
        // The -1 is below 1 and so asks for the 64 slices named above. Of the six map flags only
        // index 4 starts off.
        return MakeItemDict(5, QStringLiteral("GVGLCylinder"), localized("Cylinder"), CommonChannelBlock(100, 100, 200),
                            Dict{{QStringLiteral("mSlices"), -1},
                                 {QStringLiteral("gMapOnArray"), mapOn({true, true, true, true, false, true})}});
    case ANMenuTags::kTagNewPie: // pie
        return MakeItemDict(8, QStringLiteral("GVGLCake"), localized("Pie"),
                            channels({{"kTimeParPieStartAngle", 0}, {"kTimeParPieAngle", 270}},
                                     CommonChannelBlock(300, 300, 50)),
                            {});
    case ANMenuTags::kTagNewTube: // tube
        return MakeItemDict(6, QStringLiteral("GVGLTube"), localized("Tube"),
                            channels({{"kTimeParTubeInternalRadius", 120}}, CommonChannelBlock(300, 300, 300)), {});
    case ANMenuTags::kTagNewCone: // cone
        return MakeItemDict(9, QStringLiteral("GVGLCone"), localized("Cone"),
                            channels({{"kTimeParConeStartAngle", 90},
                                      {"kTimeParConeAngle", 360},
                                      {"kTimeParConeSmallRadius", 0}},
                                     CommonChannelBlock(300, 300, 300)),
                            Dict{{QStringLiteral("gMapOnArray"), mapOn({true, true, false, false, true, false})}});
    case ANMenuTags::kTagNewTorus: // torus
        return MakeItemDict(13, QStringLiteral("GVGLTorus"), localized("Torus"),
                            channels({{"kTimeParTorusStartAngle", 0},
                                      {"kTimeParTorusAngle", 360},
                                      {"kTimeParTorusInternalRadius", 30}},
                                     CommonChannelBlock(300, 300, 300)),
                            {});
    case ANMenuTags::kTagNewDisk: // disc
        return MakeItemDict(14, QStringLiteral("GVGLDisk"), localized("Circle"), CommonChannelBlock(300, 300, 0), {});
    case ANMenuTags::kTagNewStar: // star; the slices are its points
        return MakeItemDict(20, QStringLiteral("GVGLStar"), localized("Star"),
                            channels({{"kTimeParStarInternalRadius", 50},
                                      {"kTimeParStarEmboss", 100},
                                      {"kTimeParStarExtrusion", 0}},
                                     CommonChannelBlock(300, 300, 100)),
                            Dict{{QStringLiteral("mSlices"), 5}});
    case ANMenuTags::kTagNewCamera: // camera: no common block
        // The eye at (0, 0, 928) and the target at the origin put the camera 928 units away on the
        // z axis, looking along it.
        return MakeItemDict(18, QStringLiteral("GVGLCamera"), localized("Camera"),
                            channels({{"kTimeCamEyeX", 0},
                                      {"kTimeCamEyeY", 0},
                                      {"kTimeCamEyeZ", 928},
                                      {"kTimeCamTarX", 0},
                                      {"kTimeCamTarY", 0},
                                      {"kTimeCamTarZ", 0},
                                      {"kTimeCamLens", 45},
                                      {"kTimeCamFade", 100},
                                      {"kTimeCamRoll", 0}}),
                            {});
    case ANMenuTags::kTagNew2DCounter: // counter
        return MakeItemDict(19, QStringLiteral("GVGL2DCounter"), localized("Counter"), CommonChannelBlock(300, 200, 0),
                            Dict{{QStringLiteral("textData"), CounterTextData()}});
    case ANMenuTags::kTagNewLight: // light: a bulb, no common block
        return MakeItemDict(21, QStringLiteral("GVGLLight"), localized("Light"),
                            channels({{"kTimeLigSouX", -1000},   {"kTimeLigSouY", 1000},    {"kTimeLigSouZ", 1000},
                                      {"kTimeLigTarX", 0},       {"kTimeLigTarY", 0},       {"kTimeLigTarZ", 0},
                                      {"kTimeLigAngl", 360},     {"kTimeLigFocu", 64},      {"kTimeLigDeca", 1},
                                      {"kTimeLigColAmbR", 40},   {"kTimeLigColAmbG", 40},   {"kTimeLigColAmbB", 40},
                                      {"kTimeLigColAmbA", 100},  {"kTimeLigColDifR", 100},  {"kTimeLigColDifG", 100},
                                      {"kTimeLigColDifB", 100},  {"kTimeLigColDifA", 100},  {"kTimeLigColSpeR", 100},
                                      {"kTimeLigColSpeG", 100},  {"kTimeLigColSpeB", 100},  {"kTimeLigColSpeA", 100}}),
                            Dict{{QStringLiteral("kind"), 1}});
    case ANMenuTags::kTagNewPath: // path
        // The zeros are written over whatever the common block holds under the same keys. The key
        // frames are not set here, because they depend on the bar of the inserted sprite; NewPath
        // adds them afterwards.
        return MakeItemDict(23, QStringLiteral("GVGLPath"), localized("Path"),
                            channels({{"kTimeGenPosX", 0},
                                      {"kTimeGenPosY", 0},
                                      {"kTimeGenRotX", 0},
                                      {"kTimeGenRotY", 0},
                                      {"kTimeGenRotZ", 0},
                                      {"kTimeGenCenX", 0},
                                      {"kTimeGenCenY", 0},
                                      {"kTimeGenCenZ", 0},
                                      {"kTimePathStripEnd", 100}},
                                     CommonChannelBlock(100, 100, 100)),
                            Dict{{QStringLiteral("mShowInternalFaces"), true}, {QStringLiteral("mSlices"), 32}});
    default:
        // A tag without a case gives an empty dictionary. The New methods pass tags that have one,
        // so a new command needs its case here before its method is added.
        return Dict{};
    }
}

// Starts from shared defaults and lets the tag's case overwrite or add keys. Unlike MakeKindDict,
// an unknown tag still gives a script item, with action 0 and no gEvent key, since that key is set
// in the cases alone.
Dict GVObjectFactory::MakeScriptDict(int tag) const
{
    Dict cast{{QStringLiteral("gHotKeys"), Array{Value(QStringLiteral("return"))}},
              {QStringLiteral("gAction"), 0},
              {QStringLiteral("gLink"), QString()},
              {QStringLiteral("gAppendHotKey"), false},
              {QStringLiteral("gQuit"), false}};
    switch (tag) {
    case ANMenuTags::kTagNewActionGoToFrame: // wait for a click
        cast[QStringLiteral("gEvent")] = 2;
        cast[QStringLiteral("gAction")] = 6;
        cast[QStringLiteral("gExitIfClickOn")] = true;
        break;
    case ANMenuTags::kTagNewActionPlay: // loop the sprite
        cast[QStringLiteral("gEvent")] = 3;
        cast[QStringLiteral("gAction")] = 4;
        cast[QStringLiteral("gExitIfClickOn")] = false;
        // With both exit flags false, neither a click nor a count ends the loop; the 3 is the
        // stored count for a limit that starts switched off.
        cast[QStringLiteral("gExitAfterRepetitionsOn")] = false;
        cast[QStringLiteral("gExitAfterRepetitionsValue")] = 3;
        break;
    case ANMenuTags::kTagNewActionStop: // jump to frame 0
        cast[QStringLiteral("gEvent")] = 2;
        cast[QStringLiteral("gAction")] = 3;
        // gLink is text whatever the action: a frame number here, an address for action 0 and a
        // script's source for action 2. The frame therefore goes in as a string, not as an
        // integer.
        cast[QStringLiteral("gLink")] = QStringLiteral("0");
        break;
    case ANMenuTags::kTagNewActionOpenDocument: // open a web page on return
        // The return key comes from the gHotKeys default above, so changing that default changes
        // what triggers this script.
        cast[QStringLiteral("gEvent")] = 0;
        cast[QStringLiteral("gAction")] = 0;
        cast[QStringLiteral("gLink")] = QStringLiteral("https://example.com/");
        break;
    case ANMenuTags::kTagNewActionOpenLink: // beep twice on a click
        cast[QStringLiteral("gEvent")] = 1;
        cast[QStringLiteral("gAction")] = 2;
        // Three AppleScript lines in one string, separated by carriage returns.
        cast[QStringLiteral("gLink")] = QStringLiteral("tell application \"Finder\"\r\tbeep 2\rend tell");
        break;
    default:
        break;
    }
    return MakeItemDict(15, QStringLiteral("GVGLScript"), platform::localized("Script"), Dict{}, cast);
}

GVTreeNode* GVObjectFactory::NewRectangle() { return AddToSelection(MakeKindDict(ANMenuTags::kTagNewRectangle)); }
GVTreeNode* GVObjectFactory::NewCube() { return AddToSelection(MakeKindDict(ANMenuTags::kTagNewCube)); }
GVTreeNode* GVObjectFactory::NewSphere() { return AddToSelection(MakeKindDict(ANMenuTags::kTagNewSphere)); }
GVTreeNode* GVObjectFactory::NewCylinder() { return AddToSelection(MakeKindDict(ANMenuTags::kTagNewCylinder)); }
GVTreeNode* GVObjectFactory::NewCake() { return AddToSelection(MakeKindDict(ANMenuTags::kTagNewPie)); }
GVTreeNode* GVObjectFactory::NewTube() { return AddToSelection(MakeKindDict(ANMenuTags::kTagNewTube)); }
GVTreeNode* GVObjectFactory::NewCone() { return AddToSelection(MakeKindDict(ANMenuTags::kTagNewCone)); }
GVTreeNode* GVObjectFactory::NewTorus() { return AddToSelection(MakeKindDict(ANMenuTags::kTagNewTorus)); }
GVTreeNode* GVObjectFactory::NewDisk() { return AddToSelection(MakeKindDict(ANMenuTags::kTagNewDisk)); }
GVTreeNode* GVObjectFactory::NewStar() { return AddToSelection(MakeKindDict(ANMenuTags::kTagNewStar)); }
GVTreeNode* GVObjectFactory::NewCamera() { return AddToSelection(MakeKindDict(ANMenuTags::kTagNewCamera)); }
GVTreeNode* GVObjectFactory::New2DCounter() { return AddToSelection(MakeKindDict(ANMenuTags::kTagNew2DCounter)); }
GVTreeNode* GVObjectFactory::NewLight() { return AddToSelection(MakeKindDict(ANMenuTags::kTagNewLight)); }
GVTreeNode* GVObjectFactory::NewScript(int tag) { return AddToSelection(MakeScriptDict(tag)); }

// Needs a second step after the insertion, because the key frames are set on the sprite's
// parameters, which are reached through the inserted item. If the item, the sprite or its
// parameters are missing, the key frames are skipped and the item is returned as it is.
GVTreeNode* GVObjectFactory::NewPath()
{
    GVTreeNode* item = AddToSelection(MakeKindDict(ANMenuTags::kTagNewPath));
    GVSprite* sprite = item ? item->mSpriteOfItem() : nullptr;
    if (sprite && sprite->mParams()) {
        // The object travels the whole path over the sprite's bar.
        const QRectF bar = sprite->frame();
        // The sum is truncated, not its parts: a bar at 10.7 with width 299.6 runs from frame 10
        // to trunc(310.3) = 310, while adding the truncated parts would give 309.
        const int first = static_cast<int>(std::trunc(bar.x()));
        const int last = static_cast<int>(std::trunc(bar.x() + bar.width()));
        sprite->mParams()->AddKeyFrameToAxis(kPathAlongChannel, first, 0.0f, false);
        sprite->mParams()->AddKeyFrameToAxis(kPathAlongChannel, last, 100.0f, false);
    }
    return item;
}
