// A stage view as the document model sees it: the document controller
// keeps its stage views in one registry of this type, the clock draws
// them, and opening a document hands each pane its view state. The stage
// view (GVGLView) implements it.
#pragma once

#include "Platform/Value.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSurfaceFormat>

class ANStageView {
public:
    virtual ~ANStageView() = default;

    // The view state the layouts and the document store (cameras, grid,
    // polygon mode, pane index).
    virtual platform::Dict GetCamerasDict() const = 0;
    virtual void SetCamerasDict(const platform::Dict& dict) = 0;

    // A point of the view's window (an event's scene position) in the
    // view's own coordinates.
    virtual QPointF MapFromWindow(const QPointF& windowPoint) const = 0;

    // One frame at the clock's play-back time (the clock's tick).
    virtual void drawRect(const QRect& rect) { (void)rect; }
    // The preset view cameras a document stores ("mCameras") and the
    // presets a new or opened document starts from.
    virtual platform::Array CameraGetArray() const { return {}; }
    virtual void CameraSetArray(const platform::Array& cameras) { (void)cameras; }
    virtual void InitCameras() {}
    // The format of the current antialias setting, and a view taking it
    // after the setting changed (its frames are made again).
    virtual QSurfaceFormat CreatePixelFormat() { return QSurfaceFormat::defaultFormat(); }
    virtual void SetPixelFormat(const QSurfaceFormat& format) { (void)format; }
    // The view's current frame (the document's Quick Look picture).
    virtual QImage GetCurrentImageFrame() { return QImage(); }

    // The viewport the view draws into, in pixels (origin and size); the
    // stage background lays itself out on it.
    virtual QRect ViewportRect() const { return QRect(); }
    // While an export renders the view in tiles, ApplyTileViewport narrows
    // the current projection to the tile being rendered.
    virtual bool mTileForExport() const { return false; }
    virtual void ApplyTileViewport() {}
    // The view camera the sprites are drawn through at this point of the
    // frame (8 while a camera object is in effect); a folder holding a
    // camera puts it back after its members.
    virtual int mCurrEmptyCamIdx() const { return -1; }
    virtual void setMCurrEmptyCamIdx(int index) { (void)index; }
    // Whether the camera record the view draws through at this point of
    // the frame (a camera object's while one is in effect) is
    // orthographic.
    virtual bool CurrentCameraRecordOrtho() const { return false; }
    // The clear colour, which every stage view shares.
    virtual void SetBackColor(float red, float green, float blue, float alpha)
    {
        (void)red, (void)green, (void)blue, (void)alpha;
    }
};
