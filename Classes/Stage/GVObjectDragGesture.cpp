/*
 * Turns mouse motion into parameter changes on the selected sprites, or into texture changes on
 * the current sprite's object. The constructor records the selection, its sizes and the current
 * sprite's depth. Each drag event then takes the motion since the last one, lets the modifiers
 * pick an edit and hands both to apply, so one drag can switch between edits. Resizing scales the
 * recorded sizes, while moving and turning add to the present values. The release does the work
 * that is put off during the drag: text layout and key frame codes.
 */
#include "Classes/Stage/GVObjectDragGesture.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Stage/GVGLView.h"
#include "Platform/Localization.h"
#include "Platform/UI/InputMapping.h"

#include <QKeyEvent>

#include <cmath>

namespace {
// These indices serve both as sprite parameters and as inspector tags. The three sizes must stay
// consecutive, because loops address them as kSizeX + a.
constexpr int kPosX = 0, kPosY = 1, kPosZ = 2, kRotX = 3, kRotY = 4, kRotZ = 5, kSizeX = 6, kSizeY = 7, kSizeZ = 8;
// The default camera's distance: an object at depth 0 moves one unit per
// pixel.
constexpr float kDefaultDistance = 928.0f;
} // namespace

GVObjectDragGesture::GVObjectDragGesture(GVGLView* view, const QPointF& start)
    : GVStageGesture(view)
    , mStart(start)
{
    mLast = start;
    mCurrent = view->currentSprite();
    mSprites = view->selectedSprites();
    // mStartSizes runs parallel to mSprites: entry i holds the sizes of sprite i, and the resize
    // edits rely on that pairing.
    for (GVSprite* s : mSprites)
        mStartSizes.push_back({s->GetTimeParameter(kSizeX), s->GetTimeParameter(kSizeY), s->GetTimeParameter(kSizeZ)});
    if (mCurrent) {
        mStartDepth = mCurrent->GetTimeParameter(kPosZ);
        mRealDepth = mRealDepthStart = mCurrent->GetRealPos(kPosZ);
        if (const int* index = mCurrent->SeeIfPlayBackTimeIsKeyFrame())
            mKeyFrameIndex = *index;
        const GVGLObject* object = mCurrent->mCastOfSprite();
        // Decided once at the press. A texture is edited only if the object has surfaces and both
        // a face and a texture are selected.
        mTextureEdit = object && object->mTotSurfaces() > 0 && object->FaceSelected() != -1
            && object->TextureSelected() != -1;
    }
    ANUndo* undo = view->mMainObj() ? view->mMainObj()->mANUndoObj() : nullptr;
    // The surfaces have to be memorized here, before the first drag event changes them, or undo
    // would bring back edited values.
    if (mTextureEdit && undo) {
        const QStringList keys{QStringLiteral("mSurfacesArray")};
        undo->MemorizeValuesForUndoWithCasts(mSprites, keys);
        undo->RegisterUndoCastsWithActionName(platform::localized("Set Texture Parameters"), keys);
    }
}

// The pairs are tested before command alone, which would otherwise hide them. With command,
// control and option all down, UniformResize wins. The right button stands in for control only
// when command is up, so command with the right button is a plain Resize.
GVObjectDragGesture::Edit GVObjectDragGesture::EditForModifiers(Qt::KeyboardModifiers m, Qt::MouseButtons buttons)
{
    using namespace platform::input;
    const bool command = isCommandDown(m), option = isOptionDown(m), control = isControlDown(m);
    const bool right = buttons & Qt::RightButton;
    if (command && control)
        return Edit::UniformResize;
    if (command && option)
        return Edit::DepthResize;
    if (command)
        return Edit::Resize;
    if (control || right)
        return option ? Edit::RotateZ : Edit::RotateXY;
    if (option)
        return Edit::Depth;
    return Edit::Move;
}

void GVObjectDragGesture::mouseDragged(const QPointF& location, Qt::MouseButtons buttons,
                                       Qt::KeyboardModifiers modifiers)
{
    QPointF loc = location;
    if (platform::input::isShiftDown(modifiers)) {
        // Only the larger motion since the start counts.
        if (std::abs(loc.y() - mStart.y()) > std::abs(loc.x() - mStart.x()))
            loc.setX(mStart.x());
        else
            loc.setY(mStart.y());
    }
    const float dx = static_cast<float>(loc.x() - mLast.x());
    const float dy = static_cast<float>(mLast.y() - loc.y()); // stage y grows upward
    if (dx != 0.0f || dy != 0.0f)
        apply(EditForModifiers(modifiers, buttons), dx, dy);
    // The constrained point is kept, not the raw one. If shift goes down mid-drag, the next delta
    // therefore takes back the smaller motion: start (0, 0), last (10, 4) and mouse (12, 5) give
    // dx 2 and dy 4, which returns y to the start.
    mLast = loc;
}

void GVObjectDragGesture::apply(Edit edit, float dx, float dy)
{
    if (!mCurrent || mSprites.empty())
        return;
    GVGLObject* object = mCurrent->mCastOfSprite();
    const bool texture = mTextureEdit && object;
    switch (edit) {
    case Edit::UniformResize: {
        const float start = mStartSizes.empty() ? 0.0f : startSizeOfCurrent(0);
        if (start == 0.0f)
            return; // a flat sprite has no factor to follow
        // The factor compares the wanted width with the width at the press and is applied to the
        // recorded sizes, so proportions hold and rounding does not build up. Start 200, now 210
        // and dx 10 give 220 / 200 = 1.1.
        const float f = (mCurrent->GetTimeParameter(kSizeX) + dx) / start;
        for (size_t i = 0; i < mSprites.size(); ++i)
            for (int a = 0; a < 3; ++a)
                mSprites[i]->SetTimeParameter(kSizeX + a, mStartSizes[i][static_cast<size_t>(a)] * f);
        mSizeChanged = true;
        refresh({kSizeX, kSizeY, kSizeZ});
        break;
    }
    case Edit::DepthResize: {
        const float start = startSizeOfCurrent(2);
        if (start == 0.0f)
            return;
        // Depth shrinks by two units per pixel dragged up: with start and present size 100, dy 10
        // gives (100 - 20) / 100 = 0.8.
        const float f = (mCurrent->GetTimeParameter(kSizeZ) - 2.0f * dy) / start;
        for (size_t i = 0; i < mSprites.size(); ++i)
            mSprites[i]->SetTimeParameter(kSizeZ, mStartSizes[i][2] * f);
        refresh({kSizeZ});
        break;
    }
    case Edit::Resize: {
        // Texture edits go to the current object alone and skip the inspector refresh; 200 pixels
        // change the parameter by 1.
        if (texture) {
            object->IncrementParameter(6, dx / 200.0f);
            object->IncrementParameter(7, dy / 200.0f);
            break;
        }
        const float sx = startSizeOfCurrent(0), sy = startSizeOfCurrent(1);
        // Width and height follow separate factors. A start size of 0 would divide by zero, so
        // that direction takes factor 1 and keeps its recorded sizes.
        const float fx = sx != 0.0f ? (mCurrent->GetTimeParameter(kSizeX) + dx) / sx : 1.0f;
        const float fy = sy != 0.0f ? (mCurrent->GetTimeParameter(kSizeY) + dy) / sy : 1.0f;
        for (size_t i = 0; i < mSprites.size(); ++i) {
            mSprites[i]->SetTimeParameter(kSizeX, mStartSizes[i][0] * fx);
            mSprites[i]->SetTimeParameter(kSizeY, mStartSizes[i][1] * fy);
        }
        mSizeChanged = true;
        refresh({kSizeX, kSizeY});
        break;
    }
    case Edit::RotateXY:
        for (GVSprite* s : mSprites) {
            // Half a degree per pixel: 10 pixels to the right add 5 to the y angle, 10 pixels up
            // take 5 from the x angle.
            s->SetTimeParameter(kRotX, s->GetTimeParameter(kRotX) - 0.5f * dy);
            s->SetTimeParameter(kRotY, s->GetTimeParameter(kRotY) + 0.5f * dx);
        }
        refresh({kRotX, kRotY});
        break;
    case Edit::RotateZ:
        if (texture) {
            object->IncrementParameter(5, 0.5f * dx);
            break;
        }
        for (GVSprite* s : mSprites)
            s->SetTimeParameter(kRotZ, s->GetTimeParameter(kRotZ) + 0.5f * dx);
        refresh({kRotZ});
        break;
    case Edit::Depth: {
        float lastZ = mStartDepth;
        for (GVSprite* s : mSprites) {
            // Five units per pixel, and upward motion lowers z: dy 10 takes off 50.
            s->SetTimeParameter(kPosZ, s->GetTimeParameter(kPosZ) - 5.0f * dy);
            lastZ = s->GetTimeParameter(kPosZ);
        }
        mRealDepth = mRealDepthStart + (lastZ - mStartDepth);
        refresh({kPosZ});
        break;
    }
    case Edit::Move: {
        if (texture) {
            object->IncrementParameter(0, dx / 200.0f);
            object->IncrementParameter(1, dy / 200.0f);
            break;
        }
        // The sprites' own view has no case of its own here and borrows the default view's camera.
        const int index = mView->mCurrCamIdx() == kViewSprites ? kViewDefault : mView->mCurrCamIdx();
        const GVCamera& c = mView->camera(index);
        float mx = 0, my = 0, mz = 0;
        if (c.ho) {
            // A zero c.zo would divide by zero, so it counts as 1.
            const float s = c.zo != 0.0f ? 1.0f / c.zo : 1.0f;
            // The index decides which two of x, y and z the mouse drives and with which sign. With
            // s = 0.5 and index 4, 10 pixels right and 10 up give mx = 5 and mz = -5.
            switch (index) {
            case 1: mx = -s * dx; my = s * dy; break;
            case 2: mz = s * dx; my = s * dy; break;
            case 3: mz = -s * dx; my = s * dy; break;
            case 4: mx = s * dx; mz = -s * dy; break;
            case 5: mx = -s * dx; mz = -s * dy; break;
            default: mx = s * dx; my = s * dy; break;
            }
        } else {
            // Scales the motion by depth so that the sprite keeps up with the mouse: a real depth
            // of 464 gives 0.5, so 10 pixels move it 5 units. The absolute value keeps the
            // direction when the depth is negative. Depth edits update mRealDepth, so a Move later
            // in the same drag uses the new value.
            const float s = std::abs(mRealDepth / kDefaultDistance);
            mx = s * dx;
            my = s * dy;
        }
        for (GVSprite* s : mSprites) {
            if (mx != 0.0f)
                s->SetTimeParameter(kPosX, s->GetTimeParameter(kPosX) + mx);
            if (my != 0.0f)
                s->SetTimeParameter(kPosY, s->GetTimeParameter(kPosY) + my);
            if (mz != 0.0f)
                s->SetTimeParameter(kPosZ, s->GetTimeParameter(kPosZ) + mz);
        }
        refresh({kPosX, kPosY, kPosZ});
        break;
    }
    }
    mView->update();
}

// Finds the current sprite's recorded size by pointer. If it is not among the selected sprites,
// its present size is returned instead.
float GVObjectDragGesture::startSizeOfCurrent(int axis) const
{
    for (size_t i = 0; i < mSprites.size(); ++i)
        if (mSprites[i] == mCurrent)
            return mStartSizes[i][static_cast<size_t>(axis)];
    return mCurrent ? mCurrent->GetTimeParameter(kSizeX + axis) : 0.0f;
}

void GVObjectDragGesture::refresh(std::initializer_list<int> tags)
{
    ANInspectorSink* inspector = mView->mMainObj() ? mView->mMainObj()->mInspectorObj() : nullptr;
    if (!inspector)
        return;
    for (int tag : tags)
        inspector->SetCurrentValueToParameterOutletWithTag(tag);
}

void GVObjectDragGesture::finish()
{
    // A 2D text lays its text out again at its new size.
    if (mSizeChanged && mCurrent && mCurrent->mSpriteKind() == GVSprite::kKindText)
        mCurrent->CreateTextureFromText();
    // Runs only if the press fell on a key frame. Setting the index back to -1 keeps a second call
    // from repeating it.
    if (mKeyFrameIndex != -1 && mCurrent && mCurrent->mParams())
        mCurrent->mParams()->MakeAllParametersCodes();
    mKeyFrameIndex = -1;
}

GVStageGesture::After GVObjectDragGesture::keyDown(QKeyEvent* event)
{
    if (!event || event->text().isEmpty())
        return After::Continue;
    const char c = event->text().at(0).toLatin1();
    // The character is stored before the tests below, so the document has it by the time the view
    // acts on the returned hand-over.
    if (GVGLManager* doc = mView->mDocObj())
        doc->setMCharCurrentlyPressed(static_cast<signed char>(c));
    if (c == '1' || c == '2' || c == '3')
        return After::HandToCameraDrag;
    if (c == 'e' || c == 'E')
        return After::HandToTimeScrub;
    return After::Continue;
}
