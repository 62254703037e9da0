// The rectangle (cast kind 3, shown as "Rectangle"): a flat rectangle in
// the plane z = 0, the usual carrier of a picture or a movie, with
// optionally rounded corners of an absolute radius. A new one can take
// its size from its picture. It ignores the depth size and draws the flat
// bounding box.
#pragma once

#include "Classes/Objects/GVGLPrimitive.h"

class GVGLImage : public GVGLPrimitive {
public:
    enum Face { kFront = 0, kBack = 1 };

    static int GetCastKind() { return kCastKindImage; }
    // Channels 0-16 except 8 (the depth), and 75.
    static void GetCastParameterFlags(GVParameterFlags& flags);
    static void RegisterCastClass();
    // The shared flat bounding box (a square of half-size 1 at z = 0),
    // drawn by the flat kinds.
    static void DrawFlatBoundingBox();

    QString KindClassName() const override { return QStringLiteral("GVGLImage"); }
    QStringList FaceNames() const override;
    void BuildFace(int face, GeometrySink& sink) override;

    bool CanMapFace(int face) const override { return face == kFront || face == kBack; }
    bool AcceptsValuesOnPos(int code) const override;
    bool CanSmoothSurface() const override { return false; }
    // Its faces are drawn in a matrix of their own.
    bool DrawsOnlyThroughFaceLists() const override { return false; }
    // The base's setter (not below 0), then a rebuild.
    void SetRadius(float radius) override;
    // The rectangle takes no mouse presses of its own.
    void mouseDown(const QMouseEvent* event, const ANStageView* inView) override {}

    void CreateLists() override;
    void CreateList(int face);
    void CreateListWithRoundedCorners(int face);
    void ApplyTransformation() override;
    void DrawBoundingBoxObjectList() override;
    void DrawFaces() override;
    void DrawFace(int face) override;
    void DrawSelectedFaces(const std::vector<int>& faces) override;
    void DrawDiagonalsOfSelectedFaces(int face);
    // The diagonals of the unit square at z = 0, turned for the back face.
    static void EmitDiagonals(int face, GeometrySink& sink);
    // Sizes a new rectangle from the picture of its front (or back) face.
    void ResizeObjectFromImages();

    bool HasRoundedCorners() const { return mRadius > 0.0f; }

protected:
    void InitKind(platform::Dict& castDict) override;

private:
    void BuildSquare(int face, GeometrySink& sink);
    void BuildRounded(int face, GeometrySink& sink);
    // Rounded lists are built in absolute units; a half size of 0 (or one
    // that is not a number) has no such scale and draws nothing.
    bool RoundedScaleUsable() const;
};
