// Face colour and texture commands on the selection.
#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/GVGLManager.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANTexturesOptionsSink.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVGLObject.h"
#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/InputCodes.h"

#include <algorithm>

namespace {

// The cast property named in both the memorize and the register call of SetTexPath and SetColor,
// so that an undo step covers the same data before and after the change.
const QString& kSurfacesKey = ANKeys::mSurfacesArray;

// Lets callers make one null test for two cases, no sprite and a sprite without a cast.
GVGLObject* castOf(GVSprite* sprite)
{
    return sprite ? sprite->mCastOfSprite() : nullptr;
}

// A movie over a picture shows inset, with a 5 % margin.
void ApplyMovieInset(GVGLObject* cast, int face, int slot)
{
    // The slot below must hold a texture, so slot 0 is excluded before slot - 1 is looked up. With
    // a picture in slot 0 and nothing yet in slot 1, a movie put in slot 1 is inset. A slot that
    // already has a texture object keeps its fill mode and rectangle.
    if (slot > 0 && !cast->GetTexObjOfFace(face, slot) && cast->GetTexObjOfFace(face, slot - 1)) {
        cast->SetTexFillMode(1, face, slot);
        // QRectF takes x, y, width and height, so 0.9 is a size and not the far edge: 0.05 + 0.9 =
        // 0.95, which leaves 0.05 on the far side too.
        cast->SetTexRect(QRectF(0.05, 0.05, 0.9, 0.9), face, slot);
    }
}

} // namespace

// The current sprite decides whether the command runs at all: its cast must be able to map
// faceIndex. After that each selected sprite is tested again on its own, and those that lack the
// face are passed over. The old surfaces are memorized before the first change and the undo step
// is registered after the last one.
void GVGLManager::SetTexPath(const QString& path, int faceIndex, int texIndex)
{
    if (platform::isPlayer())
        return;
    GVSprite* current = gSpritesSelectedSprite;
    GVGLObject* currentCast = castOf(current);
    if (!currentCast || !currentCast->CanMapFace(faceIndex))
        return;
    const bool shift = m_mMainObj && (m_mMainObj->currentModifierFlags() & platform::input::ShiftKeyMask);
    ANInspectorSink* inspector = mInspectorObj();
    const std::vector<int> rows = inspector ? inspector->SelectedSurfaceRows() : std::vector<int>{};
    ANUtilities* util = mANUtilObj();
    // An empty path does not count as a movie, so it gets no inset.
    const bool movie = !path.isEmpty() && util && util->isFileMovie(path);
    ANTimelineSink* timeline = mSpritesObj();
    // Without a timeline the list holds just the current sprite, which cannot be null here because
    // castOf found a cast on it.
    const std::vector<GVSprite*> selected =
        timeline ? timeline->AllSelectedSpritesSortedBySelection() : std::vector<GVSprite*>{current};
    ANUndo* undo = mANUndoObj();
    // Has to come before the loop, while the surfaces still hold their old values.
    if (undo)
        undo->MemorizeValuesForUndoWithCasts(selected, {kSurfacesKey});

    const auto set = [&](GVGLObject* cast, int face) {
        cast->SetTexPath(path, face, texIndex);
        if (movie)
            ApplyMovieInset(cast, face, texIndex);
    };
    for (GVSprite* sprite : selected) {
        GVGLObject* cast = castOf(sprite);
        if (!cast || !cast->CanMapFace(faceIndex))
            continue;
        // Shift sets each mappable face of the cast. Otherwise faceIndex is set first and the rows
        // selected in the inspector are added, leaving out faceIndex so that it is not set twice:
        // faceIndex 2 with rows 1, 2 and 4 sets 2, 1, 4.
        if (shift) {
            for (int face = 0; face < cast->mTotSurfaces(); ++face)
                if (cast->CanMapFace(face))
                    set(cast, face);
        } else {
            set(cast, faceIndex);
            for (int row : rows)
                if (row != faceIndex && cast->CanMapFace(row))
                    set(cast, row);
        }
    }
    // The fields show the current sprite's cast, whatever else was selected. Slot 0 goes to the
    // image field and slot 1 to the movie field; higher slots touch neither.
    if (inspector) {
        if (texIndex == 0)
            inspector->SetCubeImageFieldIndex(faceIndex, currentCast->GetImageThumbnail(faceIndex));
        else if (texIndex == 1)
            inspector->SetCubeMovieFieldIndex(faceIndex, currentCast->GetMovieThumbnail(faceIndex));
    }
    if (ANTexturesOptionsSink* options = m_mMainObj ? m_mMainObj->mTexturesOptionsObj() : nullptr)
        options->EnableOutlets();
    if (inspector)
        inspector->ReloadSurfacesList();
    if (undo)
        undo->RegisterUndoCastsWithActionName(platform::localized("Set Texture"), {kSurfacesKey});
    DrawAllGLViews();
}

// Returns true in the player without doing anything, and false when the current cast lacks the
// face or no face took the dictionary. The selected rows replace faceIndex here instead of adding
// to it as in SetTexPath: faceIndex 2 with rows 1 and 4 changes 1 and 4 but not 2.
bool GVGLManager::SetTexDict(const platform::Dict& texDict, int faceIndex, int texIndex)
{
    GVSprite* current = gSpritesSelectedSprite;
    GVGLObject* currentCast = castOf(current);
    if (platform::isPlayer())
        return true;
    if (!currentCast || !currentCast->CanMapFace(faceIndex))
        return false;
    const bool shift = m_mMainObj && (m_mMainObj->currentModifierFlags() & platform::input::ShiftKeyMask);
    ANInspectorSink* inspector = mInspectorObj();
    const std::vector<int> rows = inspector ? inspector->SelectedSurfaceRows() : std::vector<int>{};
    ANTimelineSink* timeline = mSpritesObj();
    const std::vector<GVSprite*> selected =
        timeline ? timeline->AllSelectedSpritesSortedBySelection() : std::vector<GVSprite*>{current};
    int changed = 0;
    for (GVSprite* sprite : selected) {
        GVGLObject* cast = castOf(sprite);
        if (!cast || !cast->CanMapFace(faceIndex))
            continue;
        std::vector<int> faces;
        if (shift) {
            // Faces are collected unfiltered; the loop below tests CanMapFace for whichever of the
            // three lists was chosen.
            for (int face = 0; face < cast->mTotSurfaces(); ++face)
                faces.push_back(face);
        } else if (!rows.empty()) {
            faces = rows;
        } else {
            faces = {faceIndex};
        }
        for (int face : faces)
            if (cast->CanMapFace(face) && cast->SetTexDict(texDict, face, texIndex))
                ++changed;
        // Runs once for each sprite that passed the face test, even when none of its faces took
        // the dictionary.
        cast->SelectTexture(-1, -1);
    }
    // Counts faces, not sprites, so one success anywhere in the selection is enough to refresh the
    // list and the views.
    if (changed == 0)
        return false;
    if (inspector)
        inspector->ReloadSurfacesList();
    DrawAllGLViews();
    return true;
}

void GVGLManager::SetColor(const QColor& color, int toFace)
{
    if (platform::isPlayer())
        return;
    GVSprite* current = gSpritesSelectedSprite;
    // Asks only for a cast, not for one that has toFace: the sprites below the selected ones may
    // have that face, and the loop tests each.
    if (!castOf(current))
        return;
    const bool shift = m_mMainObj && (m_mMainObj->currentModifierFlags() & platform::input::ShiftKeyMask);
    // Each selected sprite followed by the sprites below it, once each.
    std::vector<GVSprite*> sprites;
    if (ANTimelineSink* timeline = mSpritesObj()) {
        // The search keeps the first position of a sprite reached twice. With a parent and its
        // child both selected, the parent's pass adds both and the child's own pass adds nothing.
        for (GVSprite* selected : timeline->AllSelectedSpritesSortedBySelection())
            for (GVSprite* s : timeline->SpritesDescendentOfItem(selected ? selected->mItem() : nullptr))
                if (s && std::find(sprites.begin(), sprites.end(), s) == sprites.end())
                    sprites.push_back(s);
    } else {
        sprites.push_back(current);
    }
    // The face colours live in the casts' surfaces: a whole-sprite record
    // (timing and channels) would undo nothing of this change.
    ANUndo* undo = mANUndoObj();
    if (undo)
        undo->MemorizeValuesForUndoWithCasts(sprites, {kSurfacesKey});
    for (GVSprite* sprite : sprites) {
        GVGLObject* cast = castOf(sprite);
        if (!cast || !cast->CanMapFace(toFace))
            continue;
        // With Shift the cast must still be able to map toFace, since the test above comes first.
        if (shift)
            cast->SetColorToAllFaces(color);
        else
            cast->SetColor(color, toFace);
    }
    if (undo)
        undo->RegisterUndoCastsWithActionName(platform::localized("Set Color"), {kSurfacesKey});
    DrawAllGLViews();
}

// Changes the casts and nothing else; redrawing is left to the caller. Without a timeline it does
// nothing, where SetTexPath would fall back on the current sprite.
void GVGLManager::SetTexRect(const QRectF& rect, int faceIndex, int texIndex)
{
    ANTimelineSink* timeline = mSpritesObj();
    if (!timeline)
        return;
    for (GVSprite* sprite : timeline->AllSelectedSpritesSortedBySelection())
        if (GVGLObject* cast = castOf(sprite); cast && cast->CanMapFace(faceIndex))
            cast->SetTexRect(rect, faceIndex, texIndex);
}

// Follows the same path as SetTexRect: the face is tested on each selected cast, and those without
// it keep their mode.
void GVGLManager::SetTexFillMode(int mode, int faceIndex, int texIndex)
{
    ANTimelineSink* timeline = mSpritesObj();
    if (!timeline)
        return;
    for (GVSprite* sprite : timeline->AllSelectedSpritesSortedBySelection())
        if (GVGLObject* cast = castOf(sprite); cast && cast->CanMapFace(faceIndex))
            cast->SetTexFillMode(mode, faceIndex, texIndex);
}
