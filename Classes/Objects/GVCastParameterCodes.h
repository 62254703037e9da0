// Codes of the cast values kept outside the 76 channels: they are set and
// read through SetFixedParameter / GetFixedParameter, the inspector's
// controls carry them as tags, the kinds' key tables name them, and the
// undo system maps them to the cast keys they change.
#pragma once

namespace castparam {

enum : int {
    // Every kind (the object's base keys).
    kLinkedPosSprite = 1120,
    kLookAhead = 1121,
    kLinkedSpriteLoopMode = 1122,
    kSlices = 1301,
    kRadius = 1302,
    kDepth = 1303,
    kSmoothSurface = 1304,
    kShowInternalFaces = 1305,
    kReceiveLights = 1306,
    kWireFrame = 1307,
    kInvertNormals = 1308,
    // Text and counter.
    kScrollDirection = 1400,
    kScrollSpeed = 1401,
    kScrollOffset = 1402,
    kCounterSource = 1403,
    kCounterScale = 1404,
    kCounterOffset = 1405,
    // Light.
    kLightSize = 1900,
    kLightOnStage = 1901,
    kLightKind = 5001,
    kLightSourceLink = 5002,
    kLightTargetLink = 5003,
    // Camera: the distance to its target, its viewport in stage pixels,
    // the border, projection and links.
    kCameraDistance = 7001,
    kCameraOriginX = 7002,
    kCameraOriginY = 7003,
    kCameraWidth = 7004,
    kCameraHeight = 7005,
    kCameraBorder = 7006,
    kCameraBorderColor = 7007,
    kCameraOrtho = 7008,
    kCameraDepth = 7009,
    kCameraClearDepthBuffer = 7010,
    kCameraEyeLink = 7011,
    kCameraTargetLink = 7012,
};

} // namespace castparam
