// What a cast with two stage handles (a camera's eye and target, a light's
// source and target) offers the windows that link those handles to other
// sprites: the timeline's link fields reach the camera and light objects
// through it, without knowing the stage classes that implement it.
//
// It also places those handles' links the same way for both: each end is
// its own values plus the point the followed sprite's object answers, and
// an object reached again through the links it is following (objects tied
// into a loop) is not placed again, so the link reads the point that
// object was last drawn at and each object of a loop is followed once.
#pragma once

#include <initializer_list>

class GVSprite;

class ANHandleLinks {
public:
    // The camera's eye or the light's source; the target of either.
    enum class Handle { Eye, Target };

    virtual ~ANHandleLinks() = default;
    // The handle follows the sprite from now on (null unlinks it).
    virtual void LinkHandleToSprite(Handle handle, GVSprite* sprite) = 0;

protected:
    // One followed end: the sprite (null for none), the global frame it is
    // asked at, and the point its answer is added to.
    struct HandleLink {
        GVSprite* sprite;
        int atGlobalTime;
        float* point;
    };

    // Runs `work` with the object counted as asking the sprites it follows
    // for their points.
    template <typename Work>
    void WhileFollowingLinks(Work&& work)
    {
        const bool was = mFollowingLinks;
        mFollowingLinks = true;
        work();
        mFollowingLinks = was;
    }
    // Whether the object is asking the sprites it follows for their
    // points: its placing must then leave its values as they are.
    bool FollowingLinksNow() const { return mFollowingLinks; }
    // Adds to each end the point its sprite's object answers (with the
    // offset and loop mode 0), received in `buffer`; the object counts as
    // following its links meanwhile.
    void AddHandleLinks(std::initializer_list<HandleLink> links, int offset, float buffer[3]);

private:
    bool mFollowingLinks = false;
};
