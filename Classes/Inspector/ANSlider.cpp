/*
 * Turns drags, stepper presses and typed numbers into parameter values and brackets each sprite
 * gesture for undo. GestureBegan collects the sprites and has undo memorize their values,
 * ValueForDrag computes the new value, and EndMouseDown or GestureDropped closes the bracket; one
 * left open would keep undo registration off. Timing values are in frames or seconds as the stage
 * page counts, at 60 frames to the second, but the slider's limits stay in frames. The field and
 * the stepper reach their slider through a cast and use its tag and limits.
 */
#include "Classes/Inspector/ANSlider.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANParameterCodes.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/GVInspectorChannelRows.h"
#include "Classes/Inspector/GVInspectorStagePage.h"
#include "Classes/Inspector/InspectorCodes.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/GVGLObjectRecords.h"
#include "Platform/Localization.h"
#include "Platform/Resources.h"
#include "Platform/UI/InputMapping.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

using platform::input::isCommandDown;
using platform::input::isControlDown;
using platform::input::isOptionDown;

// ---- ANKeyFrameButton ------------------------------------------------------------------

ANKeyFrameButton::ANKeyFrameButton(GVInspector* inspector, int tag, QWidget* parent)
    : QToolButton(parent)
    , mInspector(inspector)
    , mTag(tag)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    setFixedSize(14, 14);
    SetOn(false);
}

namespace {

QPixmap keyFrameImage(bool on)
{
    // The two shipped pictures, loaded once: every key-frame button of the
    // palette switches between them as the play head moves.
    auto load = [](const char* name) {
        const QString path = platform::pathForResource(QString::fromLatin1(name), QStringLiteral("png"));
        return path.isEmpty() ? QPixmap() : QPixmap(path);
    };
    // Being static, the pixmaps are made at the first call, which must come after the application
    // object exists, as QPixmap needs it.
    static const QPixmap kOn = load("icnKeyFrameInspectorOn");
    static const QPixmap kOff = load("icnKeyFrameInspectorOff");
    return on ? kOn : kOff;
}

// "Set <parameter>" for channels, "Set <title>" for other tags.
QString actionNameForTag(int tag, const QString& title)
{
    const QString what = tag >= 0 && tag < kGVParameterCount ? inspectorcodes::channelCaption(tag) : title;
    return platform::localized("Set") + QLatin1Char(' ') + what;
}

} // namespace

void ANKeyFrameButton::SetOn(bool on)
{
    mOn = on;
    setIcon(QIcon(keyFrameImage(on)));
}

void ANKeyFrameButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the button cancels the click, as with an ordinary button.
    const bool inside = rect().contains(event->position().toPoint());
    QToolButton::mouseReleaseEvent(event);
    if (inside && event->button() == Qt::LeftButton && isEnabled() && mInspector)
        mInspector->AddKeyFrame(mTag, event->modifiers());
}

// ---- ANSlider ----------------------------------------------------------------------

ANSlider::ANSlider(GVInspector* inspector, int tag, QWidget* parent)
    : ANDragValueSlider(parent)
    , mInspector(inspector)
{
    setFixedHeight(18);
    setMinimumWidth(60);
    ANDragValueSlider::setTag(tag);
}

void ANSlider::setTag(int tag)
{
    ANDragValueSlider::setTag(tag);
    // The button follows the tag, so that its click adds keys to the channel the slider edits.
    if (mKf)
        mKf->setTag(tag);
}

void ANSlider::setKf(ANKeyFrameButton* kf)
{
    mKf = kf;
    if (mKf)
        mKf->setTag(tag());
}

bool ANSlider::seconds() const
{
    return mInspector && mInspector->stagePage()->IsCountingInSeconds();
}

bool ANSlider::GetWrapOfParam(int t) const
{
    // These tags are clamped even when setWraps(true) was called.
    if (t == paramcode::kDocumentDuration || (t >= kSurfaceReflection && t <= kSurfaceShininess))
        return false;
    return mWraps;
}

float ANSlider::ClampMinMax(float value) const
{
    if (GetWrapOfParam(tag()))
        return value;
    // With a minimum of 60 frames, a value of 0.5 s counts as 30 frames and is raised to 60 / 60 =
    // 1.0 s. The base comparison would set seconds against frames.
    if (IsTimingTag(tag()) && seconds()) {
        // The limits stay in frames while the value is in seconds.
        if (gMinValue > 60.0f * value)
            return gMinValue / 60.0f;
        if (60.0f * value > gMaxValue)
            return gMaxValue / 60.0f;
        return value;
    }
    return ANDragValueSlider::ClampMinMax(value);
}

void ANSlider::setFloatValue(float value)
{
    // Stored as given: the model's values are shown even out of the
    // current limits.
    gNewValue = value;
    if (arrow())
        arrow()->setValue(value);
    ShowValue(value);
    update();
}

void ANSlider::setMinValue(double value)
{
    // The slider keeps its limit in frames, but its arrow works on the value in seconds: a minimum
    // of 300 reaches it as 5.0. This has to follow the base call, so that the converted limit is
    // the one that stays.
    ANDragValueSlider::setMinValue(value);
    if (arrow() && IsTimingTag(tag()) && seconds())
        arrow()->setMinValue(value / 60.0);
}

void ANSlider::setMaxValue(double value)
{
    ANDragValueSlider::setMaxValue(value);
    if (arrow() && IsTimingTag(tag()) && seconds())
        arrow()->setMaxValue(value / 60.0);
}

void ANSlider::SetMinMax(int t)
{
    if (arrow())
        arrow()->setValueWraps(GetWrapOfParam(t));
    GVSprite* sprite = mInspector ? mInspector->currentSprite() : nullptr;
    GVGLObject* cast = sprite ? sprite->mCastOfSprite() : nullptr;
    // A document value declared without a minimum or maximum gets -1e9 or 1e9 in its place. For
    // other tags without a cast, the previous limits stay.
    if (const CastKeyInfo* info = paramcode::Declaration(t); info && info->isDocumentCode) {
        // A value of the document: its range needs no sprite.
        setMinValue(info->hasMin ? info->min : -1e9);
        setMaxValue(info->hasMax ? info->max : 1e9);
    } else if (cast) {
        setMinValue(cast->GetMin(t));
        setMaxValue(cast->GetMax(t));
    }
    update();
}

void ANSlider::SetParameterEnabled(bool on)
{
    if (isEnabled() == on)
        return;
    setEnabled(on);
}

// Qt sends EnabledChange also when a parent widget is switched, so the button and the seconds
// field follow here rather than in SetParameterEnabled.
void ANSlider::changeEvent(QEvent* event)
{
    ANDragValueSlider::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    if (mKf)
        mKf->setEnabled(isEnabled());
    if (!isEnabled() && mFieldSec)
        mFieldSec->clear();
}

void ANSlider::SetKeyFrameButtonState(bool on)
{
    // Without a button the state is not recorded, so gKeyFrameState keeps its old answer. With
    // one, an unchanged state skips setting the icon again.
    if (!mKf || on == m_gKeyFrameState)
        return;
    mKf->SetOn(on);
    m_gKeyFrameState = on;
}

QString ANSlider::FieldText(float value) const
{
    // One and a half seconds reads "1.50" while counting in seconds and "90" while counting in
    // frames.
    if (IsTimingTag(tag()) || tag() == paramcode::kDocumentDuration)
        return QString::asprintf(seconds() ? "%.2f" : "%.0f", double(value));
    return ANDragValueSlider::FieldText(value);
}

void ANSlider::ShowValue(float value)
{
    ANDragValueSlider::ShowValue(value);
    // The second field gives the seconds beside a frame value, 90 as "1.50"; it is blank when the
    // main field already counts in seconds.
    if (mFieldSec)
        mFieldSec->setText(seconds() ? QString() : QString::asprintf("%.2f", double(value) / 60.0));
}

QSize ANSlider::sizeHint() const
{
    QSize size = ANDragValueSlider::sizeHint();
    size.setWidth(std::max(widthForCaption(), minimumWidth()));
    return size;
}

void ANSlider::paintEvent(QPaintEvent* event)
{
    ANDragValueSlider::paintEvent(event);
    // The test for an empty range also keeps the division below from dividing by zero.
    if (GetWrapOfParam(tag()) || IsTimingTag(tag()) || gMaxValue <= gMinValue)
        return;
    // The level bar: how far the value lies between the limits.
    QPainter p(this);
    QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double fraction = std::clamp(double(gNewValue) / (double(gMaxValue) - double(gMinValue)), 0.0, 1.0);
    r.setWidth(r.width() * fraction);
    p.fillRect(r.translated(0, -1), QColor(0, 0, 0, 51));
}

bool ANSlider::AcceptsGesture() const
{
    if (!isEnabled() || !mInspector)
        return false;
    // The text editor's stroke and the document's duration need no sprite.
    return tag() == inspectorcodes::kTextStrokeWidth || tag() == paramcode::kDocumentDuration
        || mInspector->currentSprite();
}

std::vector<GVSprite*> ANSlider::AffectedSprites() const
{
    if (!mInspector)
        return {};
    // Descendants are included for timing tags, so that undo memorizes their values along with
    // those of the selection.
    return IsTimingTag(tag()) ? mInspector->selectedSpritesWithDescendants() : mInspector->selectedSprites();
}

// GestureBegan uses the answer to set the paths to 10 and EndMouseDown to set them back to 1, so
// the tag must stay the same throughout a gesture.
bool ANSlider::UsesCoarsePathTime() const
{
    const int t = tag();
    return IsTimingTag(t) || (t >= 69 && t <= 74) || (t >= castparam::kPathNodeX && t <= castparam::kPathNodeValue);
}

// A drag starts from the value the model holds now, not from the one shown; the shown value is
// used only for tags that none of the cases reads.
float ANSlider::StartValue() const
{
    GVSprite* sprite = mInspector ? mInspector->currentSprite() : nullptr;
    GVGLObject* cast = sprite ? sprite->mCastOfSprite() : nullptr;
    const int t = tag();
    // Runs before the reads below, so that the start value is taken after the camera's update.
    if (cast && sprite->mSpriteKind() == 18)
        cast->CameraUpdateValues();
    if (sprite && t >= 0 && t <= 75)
        return sprite->GetTimeParameter(t);
    if (cast && t >= kSurfaceReflection && t <= kSurfaceShininess)
        return cast->GetSurfaceParameter(t, mRow);
    if (sprite && t == castparam::kRadius)
        return sprite->GetRadius();
    if (sprite && t == castparam::kSlices)
        return float(sprite->GetSlices());
    if (sprite && t == castparam::kCameraDistance)
        return sprite->GetTimeParameter(castparam::kCameraDistance);
    return gNewValue;
}

void ANSlider::GestureBegan()
{
    if (!mInspector)
        return;
    // Collected once: EndMouseDown resets the path time on these same sprites even if the
    // selection has changed meanwhile.
    mAffected = AffectedSprites();
    if (UsesCoarsePathTime())
        for (GVSprite* s : mAffected)
            s->UpdatePathTimeCodeLength(10);
    SetMinMax(tag());
    const int t = tag();
    if ((t >= 6 && t <= 8) || t == castparam::kCameraWidth || t == castparam::kCameraHeight)
        for (GVSprite* s : mAffected)
            s->SetLatestSize();
    mAffectedCount = int(mAffected.size());
    // Stage and document values keep their own undo (the end time) or
    // none; the text editor's stroke is the editor's.
    const bool documentTag =
        (t >= paramcode::kStageWidth && t <= paramcode::kTVAreaHeight) || t == inspectorcodes::kTextStrokeWidth;
    // For a document tag undo is null and mGestureOpen stays false, so EndMouseDown returns at
    // once and registers nothing.
    if (ANUndo* undo = documentTag ? nullptr : mInspector->undo()) {
        undo->MemorizeValuesForUndoWithSpritesOrCasts(mAffected, t);
        mGestureOpen = true;
        mInspector->channelRows()->setSliderInGesture(this);
    }
}

float ANSlider::ValueForDrag(float start, float distance, Qt::KeyboardModifiers modifiers) const
{
    const int t = tag();
    const bool rotation = t >= 3 && t <= 5;
    const bool framesOfSeconds = IsTimingTag(t) && seconds();
    // The drag distance counts frames, so seconds are converted first: 2.0 s dragged by 15 is 120
    // + 15 = 135 frames, or 2.25 s at the end.
    if (framesOfSeconds)
        start *= 60.0f;
    float value;
    if (isCommandDown(modifiers)) {
        const float snap = rotation ? 5.0f : 10.0f;
        // Snaps toward zero: 47 dragged by 8.6 gives 55, then 5 steps of 10, so 50; a sum of -47
        // gives -40.
        value = std::trunc(std::trunc(start + distance) / snap) * snap;
    } else if (isOptionDown(modifiers)) {
        value = start + distance * ((IsTimingTag(t) || t == 15) ? 1.0f : 0.1f);
    } else if (t == kSurfaceReflection || t == kSurfaceSpecular) {
        // Tested before Control, which therefore does not speed up the surface values. A drag of
        // 50 changes reflection by 0.5.
        value = start + distance * 0.01f;
    } else if (t == kSurfaceShininess) {
        value = start + distance;
    } else if (isControlDown(modifiers)) {
        value = start + distance * (rotation ? 5.0f : 10.0f);
    } else {
        value = start + distance;
    }
    // Back to seconds before clamping, because ClampMinMax expects timing values in the unit being
    // shown.
    if (framesOfSeconds)
        value /= 60.0f;
    return ClampMinMax(value);
}

void ANSlider::GestureEnded()
{
    EndMouseDown();
}

void ANSlider::EndMouseDown()
{
    if (!mGestureOpen || !mInspector)
        return;
    // Cleared first, so that a second end of the same gesture returns above and registers no
    // further step.
    mGestureOpen = false;
    ANUndo* undo = mInspector->undo();
    const int t = tag();
    // A gesture always leaves the paths at their fine time code.
    if (UsesCoarsePathTime())
        for (GVSprite* s : mAffected)
            s->UpdatePathTimeCodeLength(1);
    const bool changed = floatValue() != gOldValue();
    if (!undo)
        return;
    // A step needs a changed value and one memorized entry for each affected sprite: with three
    // sprites and two entries, none is recorded.
    if (!changed || undo->UndoDictsCount() != mAffectedCount) {
        // Nothing to record: the bracket closes without a step.
        undo->RegisterUndoSpritesOrCastsWithActionName(QString(), t);
        return;
    }
    if (t >= 6 && t <= 8)
        for (GVSprite* s : mInspector->selectedSprites())
            s->CreateTextureFromText();
    // A sprite's timing moved its bar: the score draws it again.
    ANDocumentHost* host = mInspector->mMainObj();
    if (ANTimelineSink* timeline = IsTimingTag(t) && host ? host->oSpritesObj() : nullptr)
        timeline->SetScoreViewNeedsDisplay();
    undo->RegisterUndoSpritesOrCastsWithActionName(actionNameForTag(t, text()), t);
}

void ANSlider::GestureDropped()
{
    if (!mGestureOpen)
        return;
    // Its sprites are going: nothing of them is walked, and undo
    // registration comes back without a step.
    mGestureOpen = false;
    mAffected.clear();
    mAffectedCount = 0;
    if (ANUndo* undo = mInspector ? mInspector->undo() : nullptr)
        undo->RegisterUndoSpritesOrCastsWithActionName(QString(), tag());
}

bool ANSlider::gestureHolds(const std::unordered_set<const GVSprite*>* sprites) const
{
    if (!mGestureOpen)
        return false;
    if (!sprites)
        return true;
    // The sprite pointers are only compared, not followed, so the question can be asked about
    // sprites that are being removed.
    return std::any_of(mAffected.begin(), mAffected.end(), [sprites](const GVSprite* s) { return sprites->count(s) > 0; });
}

void ANSlider::DoDoubleClick(Qt::KeyboardModifiers modifiers)
{
    const int t = tag();
    if (platform::input::isShiftDown(modifiers)) {
        static constexpr int kSliderTripleStarts[] = {0, 3, 6, 9, 12, 17, 20, 25, 28};
        for (int first : kSliderTripleStarts) {
            if (t < first || t > first + 2)
                continue;
            // Shift on tag 18 finds the triple starting at 17 and sets 17, 18 and 19 to 0, each
            // written through its own slider.
            for (int c = first; c <= first + 2; ++c) {
                // The control table also holds colour components, which are not sliders; the cast
                // gives null for them and they are passed over.
                auto* control = mInspector ? dynamic_cast<ANSlider*>(mInspector->channelRows()->ParameterControl(c)) : nullptr;
                if (!control)
                    continue;
                control->setFloatValue(0.0f);
                control->SetValueToSprite();
            }
            break;
        }
        update();
        return;
    }
    setFloatValue(0.0f);
    SetValueToSprite();
    update();
}

void ANSlider::SetValueToSprite()
{
    if (mInspector)
        mInspector->SetValueToSprite(this);
}

void ANSlider::mousePressEvent(QMouseEvent* event)
{
    // Stored before the base handles the event, since that can write a value and the write path
    // reads these modifiers. The other event handlers keep the same order.
    mModifiers = event->modifiers();
    ANDragValueSlider::mousePressEvent(event);
}

void ANSlider::mouseDoubleClickEvent(QMouseEvent* event)
{
    mModifiers = event->modifiers();
    ANDragValueSlider::mouseDoubleClickEvent(event);
}

void ANSlider::mouseMoveEvent(QMouseEvent* event)
{
    mModifiers = event->modifiers();
    ANDragValueSlider::mouseMoveEvent(event);
}

void ANSlider::keyPressEvent(QKeyEvent* event)
{
    mModifiers = event->modifiers();
    ANDragValueSlider::keyPressEvent(event);
}

void ANSlider::keyReleaseEvent(QKeyEvent* event)
{
    mModifiers = event->modifiers();
    ANDragValueSlider::keyReleaseEvent(event);
}

// ---- GVInspectorField ------------------------------------------------------------------

GVInspectorField::GVInspectorField(QWidget* parent)
    : ANDragValueField(parent)
{
}

float GVInspectorField::TypedValue() const
{
    const float typed = fieldValue();
    auto* slider = dynamic_cast<ANSlider*>(gSlider());
    if (!slider)
        return typed;
    const int t = slider->tag();
    float value = typed;
    // Typed seconds pass through a whole number of frames, so that the value falls on a frame: 1.5
    // is 90 frames and returns as 90 / 60.
    if ((ANSlider::IsTimingTag(t) || t == paramcode::kDocumentDuration) && slider->inspectorManagerObj()
        && slider->inspectorManagerObj()->stagePage()->IsCountingInSeconds())
        value = float(inspectorwrite::WholeFramesOfSeconds(typed)) / 60.0f;
    return slider->ClampMinMax(value);
}

void GVInspectorField::textDidEndEditing(bool endAll)
{
    // Both are read before the base call, since ending the edit may reset them.
    const bool editing = isEditing();
    const bool changedText = changed();
    ANDragValueField::textDidEndEditing(endAll);
    // An edit that changed no text still opened the slider's gesture:
    // close it, so that registration is not left off.
    if (editing && !changedText)
        if (auto* slider = dynamic_cast<ANSlider*>(gSlider()))
            slider->mouseUp(nullptr);
}

// ---- ANStepper ---------------------------------------------------------------------

ANStepper::ANStepper(GVInspector* inspector, QWidget* parent)
    : ANDragValueStepper(parent)
    , mInspector(inspector)
{
}

void ANStepper::mouseDown(int direction, Qt::KeyboardModifiers modifiers)
{
    // The limits are fetched again before the press, so that the step is held to the range of the
    // current cast.
    if (auto* slider = dynamic_cast<ANSlider*>(target()))
        slider->SetMinMax(slider->tag());
    ANDragValueStepper::mouseDown(direction, modifiers);
}

double ANStepper::IncrementForPress(Qt::KeyboardModifiers modifiers) const
{
    const int t = tag();
    const bool timing = ANSlider::IsTimingTag(t);
    const bool sec = timing && mInspector && mInspector->stagePage()->IsCountingInSeconds();
    // The fine step is one frame for timing, written 1/60 when counting in seconds. Tag 15 also
    // moves by 1, other values by 0.1.
    const double fine = sec ? 1.0 / 60.0 : ((timing || t == 15) ? 1.0 : 0.1);
    if (isOptionDown(modifiers) || t == kSurfaceShininess)
        return fine;
    if (t == kSurfaceReflection || t == kSurfaceSpecular)
        return 0.01;
    // In seconds, Control steps by 1.0, which is 60 frames; otherwise rotation tags 3 to 5 step by
    // 5 and the rest by 10.
    if (isControlDown(modifiers))
        return sec ? 1.0 : ((t >= 3 && t <= 5) ? 5.0 : 10.0);
    return sec ? 1.0 / 60.0 : 1.0;
}
