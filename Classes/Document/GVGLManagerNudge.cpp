// The arrow-key nudge of the selection.
#include "Classes/Document/GVGLManager.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANStageKey.h"
#include "Classes/Document/ANTexturesOptionsSink.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVGLObject.h"
#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/InputCodes.h"

namespace {

// Channels of the position and the rotation.
enum { kPosX = 0, kPosY = 1, kPosZ = 2, kRotX = 3, kRotY = 4, kRotZ = 5 };
// What the cast's increment moves on its selected texture: the map
// area's origin and its size.
enum { kTexOriginX = 0, kTexOriginY = 1, kTexWidth = 6, kTexHeight = 7 };

} // namespace

// Moves the selection by one unit for an arrow key, or ten with Shift. The current sprite's cast
// picks the mode: with no texture selected on it (-1), each selected sprite has its position or
// rotation channels rewritten; otherwise each selected cast has its texture map area moved or
// resized. The undo step is recorded first, and the views are redrawn last.
void GVGLManager::MoveSelectedObjectsToOnePixel(int keyCode)
{
    namespace in = platform::input;
    if (platform::isPlayer())
        return;
    GVSprite* current = gSpritesSelectedSprite;
    // Only the current object's lock counts.
    if (!current || (current->mItem() && current->mItem()->locked()))
        return;
    // The flags come from the key press that keyDown parks in mNudgeKey. A call made outside a key
    // press falls back to the main object's current flags, or to none without a main object.
    const unsigned flags = mNudgeKey ? mNudgeKey->modifierFlags
                                     : (m_mMainObj ? m_mMainObj->currentModifierFlags() : 0u);
    const bool shift = flags & in::ShiftKeyMask;
    const bool option = flags & in::AlternateKeyMask;
    const bool control = flags & in::ControlKeyMask;
    // Only one of the two is ever non-zero: Shift with the left arrow gives dx = -10 and dy = 0.
    // Any other key code leaves both at zero, so no channel moves.
    float dx = 0.0f;
    float dy = 0.0f;
    switch (keyCode) {
    case in::kKeyLeftArrow: dx = -1.0f; break;
    case in::kKeyRightArrow: dx = 1.0f; break;
    case in::kKeyDownArrow: dy = -1.0f; break;
    case in::kKeyUpArrow: dy = 1.0f; break;
    default: break;
    }
    if (shift) {
        dx *= 10.0f;
        dy *= 10.0f;
    }
    ANTimelineSink* timeline = mSpritesObj();
    // Without a timeline the current sprite stands in for the whole selection.
    const std::vector<GVSprite*> selected =
        timeline ? timeline->AllSelectedSpritesSortedBySelection() : std::vector<GVSprite*>{current};

    // A held arrow repeats: the whole run is one step, undone to where the
    // run started.
    const bool repeat = mNudgeKey && mNudgeKey->isARepeat;
    // The values must be memorized before the moves below overwrite them. A call without a key
    // press counts as not repeating, so it gets its own undo step.
    if (ANUndo* undo = mANUndoObj(); undo && !repeat) {
        undo->MemorizeValuesForUndoWithSprites(selected);
        undo->RegisterUndoSpritesWithActionName(platform::localized("Geometric Change"));
    }

    ANInspectorSink* inspector = mInspectorObj();
    // Adds the same amount to each sprite's own value, so the selection keeps its spacing: x
    // values of 5 and 8 become 6 and 9 on a right arrow.
    const auto move = [&](int channel, float by) {
        // Straight to the channels: locked objects other than the current
        // one move too.
        for (GVSprite* sprite : selected)
            if (sprite && sprite->mParams())
                sprite->mParams()->SetAnimatedParameter(channel, sprite->GetTimeParameter(channel) + by);
        if (inspector)
            inspector->SetCurrentValueToParameterOutletWithTag(channel);
    };
    GVGLObject* currentCast = current->mCastOfSprite();
    if (!currentCast || currentCast->TextureSelected() == -1) {
        if (!control) {
            if (dx != 0.0f)
                move(kPosX, dx);
            if (dy != 0.0f) {
                // Option sends the vertical arrows to depth with the sign flipped, so the up arrow
                // gives -1 on Z. The horizontal arrows stay on X either way.
                if (option)
                    move(kPosZ, -dy);
                else
                    move(kPosY, dy);
            }
        } else {
            // With Control the arrows turn instead of shift: right adds 1 on Y, or -1 on Z with
            // Option, and up gives -1 on X whether or not Option is held.
            if (dx != 0.0f) {
                if (option)
                    move(kRotZ, -dx);
                else
                    move(kRotY, dx);
            }
            if (dy != 0.0f)
                move(kRotX, -dy);
        }
    } else {
        for (GVSprite* sprite : selected) {
            GVGLObject* cast = sprite ? sprite->mCastOfSprite() : nullptr;
            if (!cast)
                continue;
            if (dx != 0.0f)
                cast->IncrementParameter(control ? kTexWidth : kTexOriginX, dx);
            if (dy != 0.0f)
                cast->IncrementParameter(control ? kTexHeight : kTexOriginY, dy);
        }
        // The outlets are refreshed once, after the loop has changed the casts.
        if (ANTexturesOptionsSink* options = m_mMainObj ? m_mMainObj->mTexturesOptionsObj() : nullptr)
            options->UpdateMapAreaOutletsWithCurrentTexture();
    }
    DrawAllGLViews();
}
