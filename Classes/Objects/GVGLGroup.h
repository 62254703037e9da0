// The cast of a folder in the sprite tree.
//
// A folder draws nothing of its own: the sprite tree plays its members
// inside the folder's transform (position, rotation, centre, anchor and a
// size in percent), fade and volume. The folder passes its render switches
// on to its members and, while selected, draws a box around everything
// its members drew in the frame. The chart object derives from it.
#pragma once

#include "Classes/Objects/GVGLObject.h"

#include <array>

class GVGLGroup : public GVGLObject {
public:
    static int GetCastKind() { return kCastKindGroup; }
    // Parameters 0-16 and 75.
    static void GetCastParameterFlags(GVParameterFlags& flags);
    // The same into a plain array of kGVParameterCount bytes.
    static void GetCastParameterFlags(uint8_t* flags);
    // Makes "GVGLGroup" creatable from documents.
    static void RegisterCastClass();

    GVGLGroup();
    ~GVGLGroup() override;

    // No faces; sizes are percentages (scale factor 100).
    bool initWithSprite(GVSprite* sprite, platform::Dict& castDict) override;
    // The base keys plus "className".
    platform::Dict GetCastDict() const override;

    bool AcceptsValuesOnPos(int code) const override { return code >= 0 && code <= 16; }
    bool CanMapFace(int) const override { return false; }
    int GetSlices() const override { return -1; }

    // Passed to each member sprite that starts within the folder's time
    // range (nested folders pass them on); the folder keeps none.
    void SetReceiveLights(bool on) override;
    void SetDepth(bool on) override;
    void SetShowInternalFaces(bool on) override;

    // The base behaviour, then the members are marked (or unmarked) to
    // extend the folder's box.
    void SetSelected(bool selected) override;
    void SetSelectedMulti(bool selectedMulti) override;
    // Resets the box and marks every sprite below the folder, at any depth,
    // as extending it (or clears the marks).
    using GVGLObject::SetMakeBoundingBox;
    void SetMakeBoundingBox(bool on) override;

    void MakeBoundingBox() override {}
    void ResetTex() override {}
    void DrawStrokeLines() override {}
    // While selected: resets the box and keeps the folder's frame.
    void DrawFaces() override;
    // Extends the box by the point transformed by the matrix.
    void CheckMinMaxPoint(const float point[3], const double modelViewMatrix[16]);
    void SetMinMaxSelectedGroup(const float point[3]);
    // The box of the frame in the folder's frame; nothing when no member
    // extended it.
    void DrawBoundingBox() override;

    const std::array<float, 3>& mSelectedGroupBoxMin() const { return m_mSelectedGroupBoxMin; }
    const std::array<float, 3>& mSelectedGroupBoxMax() const { return m_mSelectedGroupBoxMax; }
    // Inverse of the folder's modelview when it was drawn.
    const double* mSelectedGroupModelMatrix() const { return m_mSelectedGroupModelMatrix.data(); }
    // Whether any member extended the box since it was reset.
    bool HasBoundingBox() const;

private:
    void ResetBox();
    std::vector<GVSprite*> MembersInLiveRange() const;

    std::array<float, 3> m_mSelectedGroupBoxMin{};
    std::array<float, 3> m_mSelectedGroupBoxMax{};
    Matrix4 m_mSelectedGroupModelMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
