/*
 * Keeps the state that casts of one frame leave each other: the depth of nested tree plays, the
 * texture-unit cache whose reset is waiting, and the batch of casts to be drawn together. The pass
 * and the waiting cache point at each other, so DeferResetTex sets both ends and the destructor
 * clears the cache's end, which would otherwise point at a dead stack object.
 */
#include "Classes/Objects/DrawPass.h"

#include "Classes/Document/ExportGlobals.h"

#include "Classes/Objects/GVGLPrimitive.h"
#include "Classes/Objects/GVTextureUnitState.h"

DrawPass::DrawPass()
{
    static constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    viewMatrix.StoreFrom(kIdentity);
}

DrawPass::~DrawPass()
{
    batch.clear();
    if (mDeferredReset)
        mDeferredReset->mDeferredIn = nullptr;
}

int DrawPass::exportFrame() const { return exportMode ? exportMode->frameCounter() : 0; }

double DrawPass::resampleFactor() const { return resampling ? resampling->resampleFactor() : 1.0; }

void DrawPass::EndTree()
{
    // The test for a positive depth keeps an unmatched end from taking the count below 0.
    if (mTreeDepth > 0 && --mTreeDepth == 0)
        FinishDeferredResetTex();
}

void DrawPass::DeferResetTex(GVTextureUnitState& units)
{
    if (mDeferredReset && mDeferredReset != &units)
        FinishDeferredResetTex();
    // A cache waits in one pass at a time: the pass it waited in before
    // lets it go.
    if (units.mDeferredIn && units.mDeferredIn != this)
        units.TakeOverDeferredResetTex();
    mDeferredReset = &units;
    units.mDeferredIn = this;
}

void DrawPass::FinishDeferredResetTex()
{
    if (GVTextureUnitState* units = mDeferredReset)
        units->ResetTex();
}

void DrawPass::FlushCastBatch()
{
    GVGLPrimitive* first = batch.first;
    if (!first)
        return;
    // Emptied first: whatever the draw sets off must find no batch.
    batch.first = nullptr;
    first->mBatchedIn = nullptr;
    first->DrawCastBatch(batch, *this);
    ++batchCounts.draws;
    batchCounts.kept += batch.unchangedSinceLastFrame();
    batchCounts.casts += batch.members;
    batch.clear();
}
