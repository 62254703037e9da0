#include "Classes/Controls/ANDragValueSlider.h"

#include "Classes/Controls/ANDragValueField.h"
#include "Classes/Controls/ANDragValueStepper.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

ANDragValueSlider::ANDragValueSlider(QWidget* parent)
    : QPushButton(parent), mWatch(this, [this] { EndDrag(nullptr); })
{
    // A slider takes no keyboard focus: keys go to the window (or to the
    // field being edited), and to the slider only while it is dragged.
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
}

ANDragValueSlider::~ANDragValueSlider() = default;

void ANDragValueSlider::setField(ANDragValueField* field)
{
    mField = field;
    if (mField) {
        mField->setTag(mTag);
        mField->SetSlider(this);
    }
}

void ANDragValueSlider::setArrow(ANDragValueStepper* arrow)
{
    mArrow = arrow;
    if (mArrow) {
        mArrow->setTag(mTag);
        mArrow->setTarget(this);
        mArrow->setMinValue(gMinValue);
        mArrow->setMaxValue(gMaxValue);
    }
}

void ANDragValueSlider::setTag(int tag)
{
    mTag = tag;
    if (mField)
        mField->setTag(tag);
    if (mArrow)
        mArrow->setTag(tag);
}

float ANDragValueSlider::ClampMinMax(float value) const
{
    // The upper limit first and the lower one last: a lower limit above the
    // upper one wins.
    return std::max(std::min(value, gMaxValue), gMinValue);
}

void ANDragValueSlider::setFloatValue(float value)
{
    gNewValue = ClampMinMax(value);
    if (mArrow)
        mArrow->setValue(gNewValue);
    ShowValue(gNewValue);
    update();
}

void ANDragValueSlider::setMinValue(double value)
{
    gMinValue = static_cast<float>(value);
    if (mArrow)
        mArrow->setMinValue(value);
}

void ANDragValueSlider::setMaxValue(double value)
{
    gMaxValue = static_cast<float>(value);
    if (mArrow)
        mArrow->setMaxValue(value);
}

void ANDragValueSlider::BindRange(float min, float max, bool wraps)
{
    setMinValue(min);
    setMaxValue(max);
    if (mArrow) {
        mArrow->setValueWraps(wraps);
        mArrow->setTag(mTag);
        mArrow->setTarget(this);
    }
    if (mField) {
        mField->setTag(mTag);
        mField->SetSlider(this);
    }
}

QString ANDragValueSlider::FieldText(float value) const
{
    return QLocale::c().toString(static_cast<double>(value), 'g', 7);
}

// The caption is drawn in the button's contents less this many points.
constexpr int kCaptionInset = 4;

int ANDragValueSlider::widthForCaption() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = QRect(0, 0, 1000, std::max(1, height()));
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // Eliding measures the text exactly, not to the whole point.
    const int caption = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
    return caption + kCaptionInset + option.rect.width() - contents.width();
}

void ANDragValueSlider::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    option.text = fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, contents.width() - kCaptionInset));
    // A caption cut short is told whole by the tooltip.
    if (option.text != text() && toolTip().isEmpty())
        setToolTip(text());
    painter.drawControl(QStyle::CE_PushButton, option);
}

void ANDragValueSlider::ShowValue(float value)
{
    if (mField && !mField->isEditing())
        mField->showNumber(FieldText(value));
}

bool ANDragValueSlider::IsDoubleClick(const QMouseEvent*) const
{
    return mPressClickCount >= 2;
}

// ---- gesture -------------------------------------------------------------------------

void ANDragValueSlider::mouseDown(const QMouseEvent* event)
{
    if (!AcceptsGesture())
        return;
    const bool doubleClick = event && !m_gDisableDoubleClick && IsDoubleClick(event);
    m_gOldValue = gNewValue = StartValue();
    if (mArrow)
        mArrow->setValue(gNewValue);
    GestureBegan();
    if (doubleClick)
        DoDoubleClick(event->modifiers());
}

void ANDragValueSlider::mouseDownNoDoubleClick(const QMouseEvent* event)
{
    m_gDisableDoubleClick = true;
    mouseDown(event);
    m_gDisableDoubleClick = false;
}

void ANDragValueSlider::mouseUp(const QMouseEvent*)
{
    GestureEnded();
}

void ANDragValueSlider::DoDoubleClick(Qt::KeyboardModifiers)
{
    setFloatValue(0.0f);
    SetValueToSprite();
}

void ANDragValueSlider::ArrowChangedValue(ANDragValueStepper* sender)
{
    if (!sender)
        return;
    gNewValue = ClampMinMax(static_cast<float>(sender->value()));
    sender->setValue(gNewValue);
    ShowValue(gNewValue);
    SetValueToSprite();
    update();
}

void ANDragValueSlider::press(const QMouseEvent* event, int clickCount)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    // A press whose release never came ends first.
    EndDrag(nullptr);
    if (!AcceptsGesture())
        return;
    mPressed = true;
    mPressButton = event->button();
    mDragging = false;
    mPressClickCount = clickCount;
    mWatch.start(mPressButton);
    mouseDown(event);
}

void ANDragValueSlider::mousePressEvent(QMouseEvent* event)
{
    press(event, 1);
    event->accept();
}

void ANDragValueSlider::mouseDoubleClickEvent(QMouseEvent* event)
{
    press(event, 2);
    event->accept();
}

void ANDragValueSlider::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!mPressed || !(event->buttons() & mPressButton) || !AcceptsGesture())
        return;
    const float x = static_cast<float>(event->position().x());
    if (!mDragging) {
        // The reference is where the pointer was at the first drag event.
        mDragging = true;
        mReferenceX = x;
        grabKeyboard();
    }
    mCurrentX = x;
    DragTo(event->modifiers());
}

void ANDragValueSlider::DragTo(Qt::KeyboardModifiers modifiers)
{
    const float distance = mCurrentX - mReferenceX;
    if (distance == 0.0f) {
        // Back where the drag began: back to the start value, so that the
        // gesture ends unchanged.
        if (gNewValue != m_gOldValue) {
            setFloatValue(m_gOldValue);
            SetValueToSprite();
        }
        return;
    }
    setFloatValue(ValueForDrag(m_gOldValue, distance, modifiers));
    SetValueToSprite();
}

void ANDragValueSlider::EndDrag(const QMouseEvent* event)
{
    if (!mPressed)
        return;
    if (mDragging)
        releaseKeyboard();
    mDragging = false;
    mPressed = false;
    mWatch.stop();
    update();
    mouseUp(event);
}

void ANDragValueSlider::DropGesture()
{
    if (mDragging)
        releaseKeyboard();
    mDragging = false;
    mPressed = false;
    mWatch.stop();
    if (mArrow)
        mArrow->DropPress();
    update();
    GestureDropped();
}

void ANDragValueSlider::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!mPressed)
        return;
    EndDrag(event);
}

namespace {

// The modifiers held once a modifier key went down or up: the event's own
// flags may still describe the moment before it.
Qt::KeyboardModifiers modifiersAfter(const QKeyEvent* event, bool pressed)
{
    Qt::KeyboardModifier flag = Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_Shift: flag = Qt::ShiftModifier; break;
    case Qt::Key_Control: flag = Qt::ControlModifier; break;
    case Qt::Key_Meta: flag = Qt::MetaModifier; break;
    case Qt::Key_Alt: flag = Qt::AltModifier; break;
    default: return event->modifiers();
    }
    Qt::KeyboardModifiers m = event->modifiers();
    return pressed ? (m | flag) : (m & ~Qt::KeyboardModifiers(flag));
}

} // namespace

void ANDragValueSlider::keyPressEvent(QKeyEvent* event)
{
    // While dragging, pressing or releasing a modifier recomputes the value
    // at the same position; other keys belong to the window.
    if (mDragging) {
        DragTo(modifiersAfter(event, true));
        event->accept();
        return;
    }
    event->ignore();
}

void ANDragValueSlider::keyReleaseEvent(QKeyEvent* event)
{
    if (mDragging) {
        DragTo(modifiersAfter(event, false));
        event->accept();
        return;
    }
    event->ignore();
}

void ANDragValueSlider::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    // The stepper and the field follow; disabling empties the field.
    const bool on = isEnabled();
    if (mArrow)
        mArrow->setEnabled(on);
    if (mField) {
        mField->setEnabled(on);
        if (!on)
            mField->clear();
    }
}
