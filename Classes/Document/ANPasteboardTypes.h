// The clipboard and drag types the program writes and reads, in one place:
// the copy, the drop and the validation of one type must agree on it.
#pragma once

#include <QString>

namespace ANPasteboardTypes {

// Archived sprite trees: copies, and the drags inside the timeline.
inline const QString GVSpritePboardType = QStringLiteral("application/x-animora-GVSpritePboardType");
// A sprite dragged onto a link field (the sprite's place in its tree).
inline const QString GVSpriteLinkPboardType = QStringLiteral("application/x-animora-GVSpriteLinkPboardType");
// Surfaces of a 3DS mesh dragged out of the surface list onto the stage.
inline const QString GVSurfacePboardType = QStringLiteral("application/x-animora-GVSurfacePboardType");
// One texture slot of a face: its texture dictionary with "mFaceIndex"
// and "mTexIndex", as an XML property list (copies and drags of the wells).
inline const QString ANTexturePboardType = QStringLiteral("application/x-animora-ANTexturePboardType");
// Media objects that point into one document's registry.
inline const QString GVImageObjPboardType = QStringLiteral("application/x-animora-GVImageObjPboardType");
inline const QString GVMovieObjPboardType = QStringLiteral("application/x-animora-GVMovieObjPboardType");
// Copied keyframe curves: an archive of [{"bezierPath", "pathIndex"}].
inline const QString GVBezierPboardType = QStringLiteral("application/x-animora-GVBezierPboardType");

} // namespace ANPasteboardTypes
