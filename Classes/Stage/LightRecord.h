// The GL form of one light, shared by the fixed lights and (extended) by
// the light object.
#pragma once

#include <cstdint>

struct LightRecord {
    uint8_t on = 0;
    float position[4] = {0, 0, 0, 0};
    float target[3] = {0, 0, 0};
    float direction[4] = {0, 0, 0, 0};
    float ambient[4] = {0, 0, 0, 0};
    float diffuse[4] = {0, 0, 0, 0};
    float specular[4] = {0, 0, 0, 0};
    float spotAngle = 0;
    float focus = 0;
    float decayConstant = 0;
    float decayLinear = 0;
    float decayQuadratic = 0;
    int32_t kind = 0; // 0 sun, 1 bulb, 2 spot
};

enum LightKind { kLightSun = 0, kLightBulb = 1, kLightSpot = 2 };
