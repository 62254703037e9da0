// The inspector's write path: one value of one control, applied by its tag
// to the stage, the document or the selected sprites.
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/GVInspectorChannelRows.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Inspector/AN2DTextEditor.h"
#include "Classes/Inspector/GVInspectorStagePage.h"
#include "Classes/Inspector/ANSlider.h"
#include "Classes/Inspector/InspectorCodes.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/GVGLObjectRecords.h"
#include "Platform/UI/InputMapping.h"

#include <QLineEdit>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

bool inspectorWritePrefBool(const platform::Dict& prefs, const char* key)
{
    return platform::dictGet(prefs, QString::fromLatin1(key)).boolValue();
}

// Reads the text in the C locale, so the decimal point does not depend on the system's language.
// The fallback comes back for a missing field, for empty or unreadable text, and for text such as
// "inf" or "nan", which parses but is not finite.
float inspectorFieldNumber(const QLineEdit* field, float fallback)
{
    if (!field)
        return fallback;
    bool ok = false;
    const double v = QLocale::c().toDouble(field->text().trimmed(), &ok);
    return ok && std::isfinite(v) ? float(v) : fallback;
}

// The stage is at least one pixel each way.
float inspectorStageDimension(float v)
{
    // Infinity would pass through the maximum below and reach the stage as its size.
    if (!std::isfinite(v))
        return 1.0f;
    // The fraction goes first, then the floor of one applies: 640.9 gives 640, and 0.7 becomes 0
    // and then 1.
    return std::max(1.0f, std::trunc(v));
}

} // namespace

// Counts sixty frames to the second and rounds toward zero, in both directions of time. A value
// that is not finite counts as no frames.
int inspectorwrite::WholeFramesOfSeconds(float seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    // A thousandth of a frame of slack: a whole number of frames shown in
    // seconds comes back as that number, not one less.
    const double frames = double(seconds) * 60.0;
    // The slack works away from zero on either side. As a float, 0.7 seconds is slightly less than
    // 0.7, so it makes about 41.9999993 frames; the slack lifts that past 42 before the floor,
    // where a bare floor would give 41.
    const double whole = frames >= 0.0 ? std::floor(frames + 1e-3) : std::ceil(frames - 1e-3);
    // The clamp has to come before the cast, since converting a double outside the range of int is
    // undefined.
    return int(std::clamp(whole, -2147483647.0, 2147483647.0));
}

// Gathers the selection, the modifiers and the locks once, so that every step of a write works
// from the same state. The stage page must exist by now, as it is asked for its time unit without
// a check.
GVInspectorWriteContext GVInspector::WriteContext(Qt::KeyboardModifiers modifiers) const
{
    GVInspectorWriteContext c;
    // Without a primary sprite the selection is not asked for; WriteValue then turns away the
    // entries that need a sprite.
    c.primary = currentSprite();
    if (c.primary)
        c.selected = selectedSprites();
    c.shift = platform::input::isShiftDown(modifiers);
    c.seconds = mStagePage->IsCountingInSeconds();
    // With no host or no preferences, the locks keep the values the context starts with.
    if (GVPreferences* prefs = m_mMainObj ? m_mMainObj->oPrefObj() : nullptr) {
        const platform::Dict& d = prefs->mPrefDict();
        c.lockX = inspectorWritePrefBool(d, "LockSizeX");
        c.lockY = inspectorWritePrefBool(d, "LockSizeY");
        c.lockZ = inspectorWritePrefBool(d, "LockSizeZ");
        c.lockCamera = inspectorWritePrefBool(d, "LockSizeCamera");
        c.lockPathControlPoints = inspectorWritePrefBool(d, "LockPathControlPoints");
    }
    return c;
}

// Entry point for the controls: a slider brings its own tag, row and modifiers, a text field
// brings a "tag" property and its text. A sender that is neither writes nothing.
void GVInspector::SetValueToSprite(QObject* sender)
{
    if (!sender)
        return;
    if (auto* slider = qobject_cast<ANSlider*>(sender)) {
        // Shift counts if either the slider's gesture or the host's current flags report it, so
        // the two sets are joined.
        Qt::KeyboardModifiers modifiers = slider->gestureModifiers();
        if (m_mMainObj)
            modifiers |= platform::input::qtModifiers(m_mMainObj->currentModifierFlags());
        WriteValue(WriteContext(modifiers), slider->tag(), slider->floatValue(), slider->row());
        return;
    }
    // A missing property reads as 0, which is itself the code of the first channel, so a field
    // wired to this method must carry its tag.
    const int tag = sender->property("tag").toInt();
    // Typed values go without modifiers, so Shift has no effect on them, and text that can't be
    // read is sent as zero.
    if (auto* field = qobject_cast<QLineEdit*>(sender))
        WriteValue(WriteContext({}), tag, inspectorFieldNumber(field, 0.0f));
}

namespace {

// Channel ranges of the sprite's 76 animated channels, as the inspector
// writes them.
constexpr int kWriteLastMoveChannel = 5;      // positions and rotations: shift sets them outright
constexpr int kWriteSizeChannelX = 6;         // sizes 6-8: locks keep their ratio
constexpr int kWriteSizeChannelZ = 8;
constexpr int kWriteCameraLinkFirst = 17;     // camera eye and target links: cameras only
constexpr int kWriteCameraLinkLast = 24;
constexpr int kWriteCameraFov = 68;           // cameras only
constexpr int kWriteLinkedSizeChannel = 75;   // follows the width of a linked cast
constexpr int kWritePairedChannelA = 48;      // each bounds the other's range
constexpr int kWritePairedChannelB = 49;

// One write: what the control sent, and where it goes.
struct InspectorWrite {
    // The references are borrowed for the length of one WriteValue call, so a handler must not
    // keep the struct. WriteValue fills the members by position, so their order matters.
    GVInspector& inspector;
    const GVInspectorWriteContext& c;
    int tag;
    float value;
    // Read by the face handler alone, as the target when no face row is selected.
    int row;
    // Null whenever the host is null, so handlers test it before use.
    GVGLManager* doc;
    ANDocumentHost* host;
};

// A typed time as whole frames: converted when the stage page counts in seconds, otherwise the
// value is already frames and just loses its fraction.
float inspectorWriteFramesOf(const InspectorWrite& w)
{
    return w.c.seconds ? float(inspectorwrite::WholeFramesOfSeconds(w.value)) : std::trunc(w.value);
}

// The value as a change of the primary sprite's: every selected sprite
// moves by as much.
float inspectorWriteDeltaOf(const InspectorWrite& w)
{
    // Must be taken before the first write of a handler, because once the primary holds the new
    // value the difference is zero. The primary is not checked here; the table's needsSprite flag
    // guarantees it.
    return w.value - w.c.primary->GetTimeParameter(w.tag);
}

bool inspectorWriteIsCamera(const GVSprite* s)
{
    return s->mSpriteKind() == kCastKindCamera;
}

void inspectorWriteTextStrokeWidth(const InspectorWrite& w)
{
    // The value sent by the control is not passed on to the editor.
    if (AN2DTextEditor* editor = w.inspector.o2DTextEditor())
        editor->SetTextStrokeWidth(nullptr);
}

void inspectorWriteStageSize(const InspectorWrite& w)
{
    // Both dimensions from the two fields, whichever was edited.
    const GVInspectorStagePage* stage = w.inspector.stagePage();
    // The size currently shown stands in for a field whose text can't be read, so a bad entry in
    // one does not disturb the other.
    const QSizeF shown = stage->stageSizeFields();
    QLineEdit* widthField = stage->stageWidthField();
    QLineEdit* heightField = stage->stageHeightField();
    QSizeF size(inspectorStageDimension(inspectorFieldNumber(widthField, float(shown.width()))),
                inspectorStageDimension(inspectorFieldNumber(heightField, float(shown.height()))));
    // The sent value counts just when there is no field to read; otherwise the field's text has
    // already decided the size.
    if (w.tag == paramcode::kStageWidth && !widthField)
        size.setWidth(inspectorStageDimension(w.value));
    if (w.tag == paramcode::kStageHeight && !heightField)
        size.setHeight(inspectorStageDimension(w.value));
    // The fields are written back first, so they show the truncated size of at least one pixel
    // even when there is no document to take it.
    w.inspector.SetStageWidthField(float(size.width()));
    w.inspector.SetStageHeightField(float(size.height()));
    if (w.doc) {
        w.doc->setMDocStageSize(size);
        w.doc->SetStageWindowSize(size);
    }
}

void inspectorWriteDocumentDuration(const InspectorWrite& w)
{
    if (ANTimelineSink* timeline = w.host ? w.host->oSpritesObj() : nullptr)
        timeline->SetEndTime(inspectorWriteFramesOf(w));
}

void inspectorWriteBackgroundColorAngle(const InspectorWrite& w)
{
    if (ANBackground* background = w.host ? w.host->oBackgroundObj() : nullptr)
        background->SetColorAngle(w.value);
}

void inspectorWriteTVArea(const InspectorWrite& w)
{
    if (!w.doc)
        return;
    const bool width = w.tag == paramcode::kTVAreaWidth;
    QLineEdit* field = width ? w.inspector.stagePage()->stageTVSafeAreaWidthField() : w.inspector.stagePage()->stageTVSafeAreaHeightField();
    // Starts from the document's size, so the dimension that was not edited keeps its value.
    QSizeF tv = w.doc->mStageTVSize();
    const float v = std::trunc(inspectorFieldNumber(field, w.value));
    if (width)
        tv.setWidth(v);
    else
        tv.setHeight(v);
    w.doc->setMStageTVSize(tv);
}

// Moves each selected sprite by the primary's change. With the primary at 10 and 15 sent, a sprite
// at 40 goes to 45; with Shift on a position or rotation channel, it goes to 15 as well.
void inspectorWriteChannel(const InspectorWrite& w)
{
    const float d = inspectorWriteDeltaOf(w);
    const bool absolute = w.c.shift && w.tag <= kWriteLastMoveChannel;
    for (GVSprite* s : w.c.selected)
        s->SetTimeParameter(w.tag, absolute ? w.value : s->GetTimeParameter(w.tag) + d);
    // The new value limits the partner channel, so the partner's control gets its range again,
    // after the sprites have been written.
    if ((w.tag == kWritePairedChannelA || w.tag == kWritePairedChannelB) && w.c.primary->mCastOfSprite()) {
        const int other = w.tag == kWritePairedChannelA ? kWritePairedChannelB : kWritePairedChannelA;
        if (ANParameterControl* control = w.inspector.channelRows()->ParameterControl(other))
            control->SetMinMax(other);
    }
}

// Sizes scale by ratio instead of moving by a difference. If the primary's X goes from 100 to 150
// the ratio is 1.5, so a sprite of 40 by 20 becomes 60 by 30 when X and Y are both locked. With
// Shift its X becomes 150, while the locked Y still follows the ratio to 30.
void inspectorWriteSize(const InspectorWrite& w)
{
    const int axis = w.tag - kWriteSizeChannelX;
    const bool locks[3] = {w.c.lockX, w.c.lockY, w.c.lockZ};
    GVSprite* primary = w.c.primary;
    const std::array<float, 4>& P = primary->GetLatestSize();
    const float reference = P[size_t(axis)] == 0.0f ? 1e-6f : P[size_t(axis)];
    const float r = w.value / reference;
    for (GVSprite* s : w.c.selected) {
        // Taken as a copy, so the locked axes and the linked size below scale from the size before
        // this sprite's first write.
        const std::array<float, 4> L = s->GetLatestSize();
        auto remembered = [&L](int i) { return L[size_t(i)] == 0.0f && i < 3 ? 1e-6f : L[size_t(i)]; };
        s->SetTimeParameter(w.tag, w.c.shift ? w.value : remembered(axis) * r);
        // The locks work as a group: an edited axis that is unlocked changes alone, even if the
        // other two are locked.
        if (!locks[axis])
            continue;
        for (int b = 0; b < 3; ++b) {
            if (b == axis || !locks[b])
                continue;
            s->SetTimeParameter(kWriteSizeChannelX + b, remembered(b) * r);
            // The controls show the primary sprite, so the rows that changed as a side effect are
            // refreshed for it alone.
            if (s == primary)
                w.inspector.SetCurrentValueToParameterOutletWithTag(kWriteSizeChannelX + b);
        }
        GVGLObject* cast = s->mCastOfSprite();
        if (axis == 0 && cast && cast->mLinkedSprite()) {
            s->SetTimeParameter(kWriteLinkedSizeChannel, L[3] * r);
            if (s == primary)
                w.inspector.SetCurrentValueToParameterOutletWithTag(kWriteLinkedSizeChannel);
        }
    }
}

// A camera's own value, moved by the change on every selected camera.
void inspectorWriteCameraDelta(const InspectorWrite& w)
{
    const float d = inspectorWriteDeltaOf(w);
    // Other kinds of sprite in a mixed selection are passed over, though the change is still
    // measured from the primary, whatever its kind.
    for (GVSprite* s : w.c.selected)
        if (inspectorWriteIsCamera(s))
            s->SetTimeParameter(w.tag, s->GetTimeParameter(w.tag) + d);
}

// Sets the same distance on the selected cameras, not a change, and does nothing unless the
// primary is a camera.
void inspectorWriteCameraDistance(const InspectorWrite& w)
{
    if (!inspectorWriteIsCamera(w.c.primary))
        return;
    for (GVSprite* s : w.c.selected) {
        GVGLObject* cast = s->mCastOfSprite();
        // The order of the tests matters: CameraUpdateValues is called on cameras with a cast
        // alone, and its result decides whether the distance is written.
        if (inspectorWriteIsCamera(s) && cast && cast->CameraUpdateValues())
            s->SetTimeParameter(w.tag, w.value);
    }
}

void inspectorWriteCameraViewportSize(const InspectorWrite& w)
{
    const float d = inspectorWriteDeltaOf(w);
    for (GVSprite* s : w.c.selected) {
        if (!inspectorWriteIsCamera(s))
            continue;
        // Each camera moves from its own size, so cameras of different sizes stay different.
        const float own = s->GetTimeParameter(w.tag) + d;
        s->SetTimeParameter(w.tag, own);
        if (!w.c.lockCamera)
            continue;
        // The other dimension keeps this camera's own remembered
        // aspect, from its own new size.
        const std::array<float, 4>& L = s->GetLatestSize();
        const float w0 = L[0];
        const float h0 = L[1];
        // With a remembered size of 640 by 480, a new width of 320 gives a height of 320 / 640 *
        // 480 = 240, without its fraction. A remembered zero has no aspect to keep, so the other
        // dimension is left as it is.
        if (w.tag == castparam::kCameraWidth && w0 != 0.0f)
            s->SetTimeParameter(castparam::kCameraHeight, std::trunc(own / w0 * h0));
        else if (w.tag == castparam::kCameraHeight && h0 != 0.0f)
            s->SetTimeParameter(castparam::kCameraWidth, std::trunc(own / h0 * w0));
    }
}

// Start and duration are set to the same frame count on the whole selection, not moved by a
// difference.
void inspectorWriteSpriteTiming(const InspectorWrite& w)
{
    const float frames = inspectorWriteFramesOf(w);
    for (GVSprite* s : w.c.selected)
        s->SetTimeParameter(w.tag, frames);
}

// A face value: on every face with shift, else on the selected face rows,
// else on the row of the control.
void inspectorWriteSurface(const InspectorWrite& w)
{
    const std::vector<int> rows = w.inspector.SelectedSurfaceRows();
    for (GVSprite* s : w.c.selected) {
        GVGLObject* cast = s->mCastOfSprite();
        // Locked sprites keep their faces as they are, and a sprite without a cast has none to
        // write.
        if (s->GetLocked() || !cast)
            continue;
        const int faces = cast->mTotSurfaces();
        std::vector<int> targets;
        if (w.c.shift) {
            for (int f = 0; f < faces; ++f)
                targets.push_back(f);
        } else if (rows.empty()) {
            targets.push_back(w.row);
        } else {
            targets = rows;
        }
        // The rows belong to the inspector's list, but each cast has its own number of faces: with
        // rows 2 and 5 selected, a cast of four faces takes the value on face 2 alone.
        for (int f : targets)
            if (f >= 0 && f < faces)
                cast->SetSurfaceParameter(w.tag, f, w.value);
    }
}

// Slices and radius reach the members of selected folders too.
void inspectorWriteSlicesOrRadius(const InspectorWrite& w)
{
    // Asks the inspector for its own list instead of using the context's selection, which does not
    // include the descendants.
    for (GVSprite* s : w.inspector.selectedSpritesWithDescendants()) {
        // Slices are whole numbers, so the fraction goes; any other code in this entry's range is
        // taken as the radius.
        if (w.tag == castparam::kSlices)
            s->SetSlices(int(std::trunc(w.value)));
        else
            s->SetRadius(w.value);
    }
}

// Gives the selected sprites the value itself, so differences between them are lost, with or
// without Shift.
void inspectorWriteAbsolute(const InspectorWrite& w)
{
    for (GVSprite* s : w.c.selected)
        s->SetTimeParameter(w.tag, w.value);
}

// A path node's value on the primary sprite; the rows that follow from it
// are shown again (the opposite handle's only when the handles are locked).
void inspectorWritePathNode(const InspectorWrite& w)
{
    GVSprite* primary = w.c.primary;
    // Written before the rows are read back below, so that they show the values as they stand
    // after the change.
    primary->SetTimeParameter(w.tag, w.value);
    struct Follow {
        int tag;
        std::vector<int> always;
        std::vector<int> locked;
    };
    // Maps an edited code to the rows to show again. A handle's coordinate refreshes its distance,
    // and a distance refreshes its three coordinates. A code of the path range without an entry
    // here refreshes nothing.
    static const Follow kInspectorPathFollows[] = {
        {castparam::kPathNodeX, {castparam::kPathOutX, castparam::kPathInX}, {}},
        {castparam::kPathNodeY, {castparam::kPathOutY, castparam::kPathInY}, {}},
        {castparam::kPathNodeZ, {castparam::kPathOutZ, castparam::kPathInZ}, {}},
        {castparam::kPathOutX, {castparam::kPathOutDistance}, {castparam::kPathInX, castparam::kPathInY, castparam::kPathInZ}},
        {castparam::kPathOutY, {castparam::kPathOutDistance}, {castparam::kPathInX, castparam::kPathInY, castparam::kPathInZ}},
        {castparam::kPathOutZ, {castparam::kPathOutDistance}, {castparam::kPathInX, castparam::kPathInY, castparam::kPathInZ}},
        {castparam::kPathInX, {castparam::kPathInDistance}, {castparam::kPathOutX, castparam::kPathOutY, castparam::kPathOutZ}},
        {castparam::kPathInY, {castparam::kPathInDistance}, {castparam::kPathOutX, castparam::kPathOutY, castparam::kPathOutZ}},
        {castparam::kPathInZ, {castparam::kPathInDistance}, {castparam::kPathOutX, castparam::kPathOutY, castparam::kPathOutZ}},
        {castparam::kPathOutDistance, {castparam::kPathOutX, castparam::kPathOutY, castparam::kPathOutZ}, {castparam::kPathInX, castparam::kPathInY, castparam::kPathInZ, castparam::kPathInDistance}},
        {castparam::kPathInDistance, {castparam::kPathInX, castparam::kPathInY, castparam::kPathInZ}, {castparam::kPathOutX, castparam::kPathOutY, castparam::kPathOutZ, castparam::kPathOutDistance}},
    };
    for (const Follow& f : kInspectorPathFollows) {
        if (f.tag != w.tag)
            continue;
        for (int t : f.always)
            w.inspector.SetPointSlider(t, primary->GetTimeParameter(t));
        if (w.c.lockPathControlPoints)
            for (int t : f.locked)
                w.inspector.SetPointSlider(t, primary->GetTimeParameter(t));
    }
}

// How each code is written: the first entry whose range holds the code.
// Entries that need no sprite say so; the others are skipped without one.
struct InspectorWriteEntry {
    // Both ends belong to the range, so a single code has the same value twice.
    int first;
    int last;
    bool needsSprite;
    void (*write)(const InspectorWrite&);
};

// The channel entries divide 0 to 75 without gaps or overlap: 0-5, 6-8, 9-16, 17-24, 25-67, 68 and
// 69-75. An entry naming two codes also takes every number between them, so renumbering a code can
// move it to another handler.
constexpr InspectorWriteEntry kInspectorWriteTable[] = {
    {inspectorcodes::kTextStrokeWidth, inspectorcodes::kTextStrokeWidth, false, inspectorWriteTextStrokeWidth},
    {paramcode::kStageWidth, paramcode::kStageHeight, false, inspectorWriteStageSize},
    {paramcode::kDocumentDuration, paramcode::kDocumentDuration, false, inspectorWriteDocumentDuration},
    {paramcode::kBackgroundColorAngle, paramcode::kBackgroundColorAngle, false, inspectorWriteBackgroundColorAngle},
    {paramcode::kTVAreaWidth, paramcode::kTVAreaHeight, false, inspectorWriteTVArea},
    {0, kWriteLastMoveChannel, true, inspectorWriteChannel},
    {kWriteSizeChannelX, kWriteSizeChannelZ, true, inspectorWriteSize},
    {kWriteSizeChannelZ + 1, kWriteCameraLinkFirst - 1, true, inspectorWriteChannel},
    {kWriteCameraLinkFirst, kWriteCameraLinkLast, true, inspectorWriteCameraDelta},
    {kWriteCameraLinkLast + 1, kWriteCameraFov - 1, true, inspectorWriteChannel},
    {kWriteCameraFov, kWriteCameraFov, true, inspectorWriteCameraDelta},
    {kWriteCameraFov + 1, kWriteLinkedSizeChannel, true, inspectorWriteChannel},
    {castparam::kCameraDistance, castparam::kCameraDistance, true, inspectorWriteCameraDistance},
    {castparam::kCameraOriginX, castparam::kCameraOriginY, true, inspectorWriteCameraDelta},
    {castparam::kCameraBorder, castparam::kCameraBorder, true, inspectorWriteCameraDelta},
    {castparam::kCameraWidth, castparam::kCameraHeight, true, inspectorWriteCameraViewportSize},
    {paramcode::kSpriteStart, paramcode::kSpriteDuration, true, inspectorWriteSpriteTiming},
    {kSurfaceReflection, kSurfaceShininess, true, inspectorWriteSurface},
    {castparam::kSlices, castparam::kRadius, true, inspectorWriteSlicesOrRadius},
    {castparam::kScrollSpeed, castparam::kScrollOffset, true, inspectorWriteAbsolute},
    {castparam::kCounterScale, castparam::kCounterOffset, true, inspectorWriteAbsolute},
    {castparam::kLightDecayConstant, castparam::kLightDecayConstant, true, inspectorWriteAbsolute},
    {castparam::kLightDecayLinear, castparam::kLightDecayQuadratic, true, inspectorWriteAbsolute},
    {castparam::kLightSize, castparam::kLightSize, true, inspectorWriteAbsolute},
    {castparam::kPathNodeX, castparam::kPathNodeValue, true, inspectorWritePathNode},
};

} // namespace

// Finds the handler by a linear search and runs just that one. A code outside all the ranges is
// ignored.
void GVInspector::WriteValue(const GVInspectorWriteContext& c, int tag, float value, int row)
{
    for (const InspectorWriteEntry& e : kInspectorWriteTable) {
        if (tag < e.first || tag > e.last)
            continue;
        // Ends the search instead of trying later entries, and guarantees the handlers marked this
        // way a primary sprite they can use unchecked.
        if (e.needsSprite && !c.primary)
            return;
        ANDocumentHost* host = m_mMainObj;
        e.write({*this, c, tag, value, row, host ? host->mDocObj() : nullptr, host});
        return;
    }
}
