// Codes of the cast values kept outside the 76 channels: they are set and
// read through SetFixedParameter / GetFixedParameter, the inspector's
// controls carry them as tags, and the kinds' key tables declare them
// (with their keys, limits and titles), which is where the undo system and
// the inspector look them up. The face and texture values are in
// GVGLObjectRecords.h, the sprite's, the stage's and the document's codes
// in ANParameterCodes.h.
#pragma once

namespace castparam {

enum : int {
    // The attached action object's controls; an edit of 200-202 keeps the
    // object's "scriptCastDict".
    kScriptCode = 200,
    kScriptHotKeys = 201,
    kScriptCodeLast = 202,
    kScriptLink = 203,
    kScriptAppendHotKey = 204,
    kScriptExitOnClick = 206,
    kScriptExitOnKey = 207,
    kScriptExitAfterSeconds = 208,
    kScriptExitAfterRepetitions = 209,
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
    // The surface rows' on switch and colour well: they change the faces.
    kFaceOnAndColor = 6001,
    // Text and counter.
    kScrollDirection = 1400,
    kScrollSpeed = 1401,
    kScrollOffset = 1402,
    kCounterSource = 1403,
    kCounterScale = 1404,
    kCounterOffset = 1405,
    // Light.
    kLightDecayConstant = 1608,
    kLightDecayLinear = 1613,
    kLightDecayQuadratic = 1614,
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
    // Path: the selected node's point, its outgoing and incoming handles,
    // their distances from the node and the node's value.
    kPathNodeX = 8000,
    kPathNodeY = 8001,
    kPathNodeZ = 8002,
    kPathOutX = 8003,
    kPathOutY = 8004,
    kPathOutZ = 8005,
    kPathInX = 8006,
    kPathInY = 8007,
    kPathInZ = 8008,
    kPathOutDistance = 8009,
    kPathInDistance = 8010,
    kPathNodeValue = 8011,
};

} // namespace castparam
