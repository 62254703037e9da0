// What a cast with two stage handles (a camera's eye and target, a light's
// source and target) offers the windows that link those handles to other
// sprites: the timeline's link fields reach the camera and light objects
// through it, without knowing the stage classes that implement it.
#pragma once

class GVSprite;

class ANHandleLinks {
public:
    // The camera's eye or the light's source; the target of either.
    enum class Handle { Eye, Target };

    virtual ~ANHandleLinks() = default;
    // The handle follows the sprite from now on (null unlinks it).
    virtual void LinkHandleToSprite(Handle handle, GVSprite* sprite) = 0;
};
