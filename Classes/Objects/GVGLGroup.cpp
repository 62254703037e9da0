/*
 * Represents a folder and, while it is selected, collects and draws a box around what its members
 * draw. Selecting the folder marks the cast of every sprite below it with a pointer to this
 * object. In each frame DrawFaces has to come first, since it empties the box and saves the
 * folder's matrix. Points then arrive through CheckMinMaxPoint, and DrawBoundingBox shows the
 * result under the saved matrix.
 */
#include "Classes/Objects/GVGLGroup.h"
#include "Classes/Document/ANDictionaryKeys.h"

#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVCastParameterFlags.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GeometryHelpers.h"

#include <GL/gl.h>

#include <algorithm>

namespace {

// A reset box runs from this value down to its negative, so the first point replaces both
// extremes. That holds for coordinates within a million either way.
constexpr float kBoxReset = 1e6f;

// Every sprite below the node, at any depth.
std::vector<GVSprite*> spritesBelow(const GVTreeNode* node)
{
    std::vector<GVSprite*> sprites;
    if (!node)
        return sprites;
    std::vector<GVTreeNode*> nodes;
    node->childrenAndGrandchildren(nodes);
    for (const GVTreeNode* n : nodes) {
        if (GVSprite* s = n->mSpriteOfItem())
            sprites.push_back(s);
    }
    return sprites;
}

} // namespace

void GVGLGroup::GetCastParameterFlags(GVParameterFlags& flags)
{
    castparameterflags::SetGeneral(flags);
}

// Copies a complete flags object, so the array needs room for all of its entries; a null array is
// left alone.
void GVGLGroup::GetCastParameterFlags(uint8_t* flags)
{
    if (!flags)
        return;
    GVParameterFlags all;
    GetCastParameterFlags(all);
    std::copy(all.begin(), all.end(), flags);
}

void GVGLGroup::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGLGroup>(QStringLiteral("GVGLGroup"));
}

GVGLGroup::GVGLGroup()
{
    ResetBox();
}

GVGLGroup::~GVGLGroup()
{
    mCanDraw = false;
    // Members must not keep pointing at a folder cast that is gone (the
    // folder's cast can be rebuilt while its members stay).
    const GVTreeNode* item = m_mSprite ? m_mSprite->mItem() : nullptr;
    for (GVSprite* s : spritesBelow(item)) {
        GVGLObject* cast = s->mCastOfSprite();
        // Only marks that point to this folder are cleared, so members already marked by another
        // folder keep theirs. The cast picks the overload that takes a folder pointer, not the
        // bool one.
        if (cast && cast->BoundingBoxFolder() == this)
            cast->SetMakeBoundingBox(static_cast<GVGLGroup*>(nullptr));
    }
}

bool GVGLGroup::initWithSprite(GVSprite* sprite, platform::Dict& castDict)
{
    // Overwrites any stored count before the base initialiser receives the dictionary.
    castDict[ANKeys::mTotSurfaces] = 0;
    if (!GVGLObject::initWithSprite(sprite, castDict))
        return false;
    mSizeScaleFactor = 100.0f;
    // The size channels are percentages: 150 becomes a factor of 1.5. Without time parameters the
    // sizes stay as the base left them.
    if (const float* p = m_mTimeParameters) {
        mSizeW2 = p[6] / mSizeScaleFactor;
        mSizeH2 = p[7] / mSizeScaleFactor;
        mSizeD2 = p[8] / mSizeScaleFactor;
    }
    return true;
}

platform::Dict GVGLGroup::GetCastDict() const
{
    platform::Dict d = GVGLObject::GetCastDict();
    // An object without a class name is stored under the name that RegisterCastClass registers.
    d[ANKeys::className] = className().isEmpty() ? QStringLiteral("GVGLGroup") : className();
    return d;
}

std::vector<GVSprite*> GVGLGroup::MembersInLiveRange() const
{
    const GVTreeNode* item = m_mSprite ? m_mSprite->mItem() : nullptr;
    // Without a sprite or a tree node the list is empty, and the switch setters above their loops
    // simply do nothing.
    return item ? item->ChildrenOfSpriteInLiveRange(m_mSprite) : std::vector<GVSprite*>();
}

void GVGLGroup::SetReceiveLights(bool on)
{
    for (GVSprite* s : MembersInLiveRange())
        s->SetSpriteReceiveLights(on);
}

void GVGLGroup::SetDepth(bool on)
{
    for (GVSprite* s : MembersInLiveRange())
        s->SetDepth(on);
}

void GVGLGroup::SetShowInternalFaces(bool on)
{
    for (GVSprite* s : MembersInLiveRange())
        s->SetShowInternalFaces(on);
}

void GVGLGroup::SetSelected(bool selected)
{
    GVGLObject::SetSelected(selected);
    SetMakeBoundingBox(selected);
}

void GVGLGroup::SetSelectedMulti(bool selectedMulti)
{
    GVGLObject::SetSelectedMulti(selectedMulti);
    SetMakeBoundingBox(selectedMulti);
}

void GVGLGroup::ResetBox()
{
    m_mSelectedGroupBoxMin = {kBoxReset, kBoxReset, kBoxReset};
    m_mSelectedGroupBoxMax = {-kBoxReset, -kBoxReset, -kBoxReset};
}

bool GVGLGroup::HasBoundingBox() const
{
    // A reset box has its minimum above its maximum on each axis. A single point makes the two
    // equal, which already counts as a box.
    for (size_t i = 0; i < 3; ++i) {
        if (m_mSelectedGroupBoxMin[i] > m_mSelectedGroupBoxMax[i])
            return false;
    }
    return true;
}

void GVGLGroup::SetMakeBoundingBox(bool on)
{
    ResetBox();
    const GVTreeNode* item = m_mSprite ? m_mSprite->mItem() : nullptr;
    for (GVSprite* s : spritesBelow(item)) {
        if (GVGLObject* cast = s->mCastOfSprite())
            cast->SetMakeBoundingBox(on ? this : nullptr);
    }
    // The folder collects the box and does not extend one itself, so its own mark is cleared,
    // whether the members were just marked or unmarked.
    SetMakeBoundingBox(static_cast<GVGLGroup*>(nullptr));
}

void GVGLGroup::DrawFaces()
{
    if (!mSelected && !m_mSelectedMulti)
        return;
    ResetBox();
    // Must run while the folder's transform is the current one. DrawBoundingBox loads this copy
    // again later, and the inverse leads from eye coordinates back into the folder's frame.
    glGetDoublev(GL_MODELVIEW_MATRIX, mBoundingBoxModelViewMatrix.data());
    InvertMatrix4x4(mBoundingBoxModelViewMatrix.data(), m_mSelectedGroupModelMatrix.data());
}

void GVGLGroup::CheckMinMaxPoint(const float point[3], const double modelViewMatrix[16])
{
    float transformed[3];
    // The matrix has to lead into the folder's frame, because the extremes are later drawn under
    // the folder's own matrix.
    TransformPointByMatrix(modelViewMatrix, point, transformed);
    SetMinMaxSelectedGroup(transformed);
}

void GVGLGroup::SetMinMaxSelectedGroup(const float point[3])
{
    // After a reset, the points (2, 3, 0) and (-1, 5, 0) leave a minimum of (-1, 3, 0) and a
    // maximum of (2, 5, 0).
    for (size_t i = 0; i < 3; ++i) {
        m_mSelectedGroupBoxMin[i] = std::min(m_mSelectedGroupBoxMin[i], point[i]);
        m_mSelectedGroupBoxMax[i] = std::max(m_mSelectedGroupBoxMax[i], point[i]);
    }
}

void GVGLGroup::DrawBoundingBox()
{
    const DrawPass& env = drawPass();
    const float* p = m_mTimeParameters;
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glLineWidth(1.5f);
    glColor4fv(m_mStrokeColor ? m_mStrokeColor : gFolderSelectionColor);
    // A folder none of whose members drew this frame has no box; drawing
    // the reset extremes would fill the stage with a huge inverted box.
    const bool hasBox = HasBoundingBox();
    if (hasBox) {
        const auto& mn = m_mSelectedGroupBoxMin;
        const auto& mx = m_mSelectedGroupBoxMax;
        glPushMatrix();
        // Replaces the current matrix instead of multiplying it; the surrounding push and pop give
        // the caller's matrix back.
        glLoadMatrixd(mBoundingBoxModelViewMatrix.data());
        // One pass for each end of the box in z. The fifth vertex repeats the first, since a line
        // strip does not close itself.
        for (const float z : {mx[2], mn[2]}) {
            glBegin(GL_LINE_STRIP);
            glVertex3f(mn[0], mx[1], z);
            glVertex3f(mn[0], mn[1], z);
            glVertex3f(mx[0], mn[1], z);
            glVertex3f(mx[0], mx[1], z);
            glVertex3f(mn[0], mx[1], z);
            glEnd();
        }
        glBegin(GL_LINES);
        // The corners where the four edges along z join the two rectangles.
        const float xy[4][2] = {{mn[0], mx[1]}, {mn[0], mn[1]}, {mx[0], mx[1]}, {mx[0], mn[1]}};
        for (const auto& c : xy) {
            glVertex3f(c[0], c[1], mn[2]);
            glVertex3f(c[0], c[1], mx[2]);
        }
        glEnd();
        glPopMatrix();
    }
    if (p && env.showAnchorPoint && hasBox) {
        glDisable(GL_DEPTH_TEST);
        glPointSize(8.0f);
        glColor4f(0.0f, 0.6f, 1.0f, 1.0f);
        glBegin(GL_POINTS);
        // An anchor channel of 50 means no offset. In a box 4 wide, p[12] = 75 gives 4 * 25 / 50 *
        // 0.5 = 1.
        glVertex3f((m_mSelectedGroupBoxMax[0] - m_mSelectedGroupBoxMin[0]) * (p[12] - 50.0f) / 50.0f * 0.5f,
                   mSizeH2 * (p[13] - 50.0f) / 50.0f, mSizeD2 * (p[14] - 50.0f) / 50.0f);
        glEnd();
    }
    // Needs no box, so the point also appears for a folder whose members drew nothing.
    if (p && env.showCenterPoint) {
        glDisable(GL_DEPTH_TEST);
        glPointSize(8.0f);
        glColor4f(1.0f, 0.6f, 0.0f, 1.0f);
        glBegin(GL_POINTS);
        glVertex3f(p[9] + mSizeW2 * (p[12] - 50.0f) / 50.0f, p[10] + mSizeH2 * (p[13] - 50.0f) / 50.0f,
                   p[11] + mSizeD2 * (p[14] - 50.0f) / 50.0f);
        glEnd();
    }
    glEnable(GL_LIGHTING);
}
