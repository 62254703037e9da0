// The cube (cast kind 4): a box with optionally rounded edges and
// corners. Its six sides are flat squares inset by the rounding radius; a
// seventh face, "Bevel", holds the twelve rounded edges and eight rounded
// corners. A new cube can take its proportions from the pictures on its
// faces.
#pragma once

#include "Classes/Objects/GVGLPrimitive.h"

class GVGLCube : public GVGLPrimitive {
public:
    enum Face { kFront = 0, kBack = 1, kLeft = 2, kRight = 3, kTop = 4, kBottom = 5, kBevel = 6 };

    static int GetCastKind() { return kCastKindCube; }
    // Channels 0-16 and 75.
    static void GetCastParameterFlags(GVParameterFlags& flags);
    static void RegisterCastClass();

    QString KindClassName() const override { return QStringLiteral("GVGLCube"); }
    QStringList FaceNames() const override;
    void BuildFace(int face, GeometrySink& sink) override;

    bool CanMapFace(int face) const override { return face >= 0 && face <= 6; }
    bool AcceptsValuesOnPos(int code) const override { return (code >= 0 && code <= 16) || code == 1306; }
    bool CanSmoothSurface() const override { return true; }
    // The base's setter (a percentage of each half size, not below 0),
    // then a rebuild.
    void SetRadius(float radius) override;
    // A texture nudge of a selected face is converted into that face's
    // own extent before the base applies it.
    float IncrementParameter(int code, float to) override;

    bool DrawsFaceRuns() const override { return true; }
    const std::vector<int>* FacesDrawnInRuns() const override;
    void CreateLists() override;
    void CreateList(int face);
    void CreateBevelList();
    void DrawFaces() override;
    void DrawFace(int face) override;
    void DrawSelectedFaces(const std::vector<int>& faces) override;
    void DrawDiagonalsOfSelectedFaces(int face);
    static void EmitDiagonals(int face, GeometrySink& sink);
    // Sizes a new cube from the pictures on its faces.
    void ResizeObjectFromImages();

    // The turn of face 1-5 into place (none for 0 and 6).
    static void TurnIntoPlace(int face, GeometrySink& sink, bool back);

protected:
    void InitKind(platform::Dict& castDict) override;

private:
    // R (the radius as a fraction of the half size) and e = 1 - R.
    float Rounding() const;
    void MakeCylinder(GeometrySink& sink, float angleDegrees, float R, float e);
    void MakeSphere(GeometrySink& sink, float R, float e);
};
