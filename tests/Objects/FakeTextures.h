// Textures the media registry hands out in tests: nothing is decoded and no
// GL is used; their sizes are the test's choice, and the movie records the
// loop settings it is given.
#pragma once

#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Objects/GVGLTexture.h"

#include <QString>

namespace texturetest {

// The natural size, the power-of-two texture size, and the part of the
// texture the picture covers (the whole of it unless said).
struct Sizes {
    int originalWidth = 0;
    int originalHeight = 0;
    int width = 0;
    int height = 0;
    float ratioWidth = 1.0f;
    float ratioHeight = 1.0f;
};

// A texture of that kind, path and sizes that loads nothing.
template <class Texture>
class Sized : public Texture {
public:
    Sized(const QString& path, int kind, const Sizes& s)
    {
        this->texMediaPath = path;
        this->m_texKind = kind;
        this->m_texOriginalWidth = s.originalWidth;
        this->m_texOriginalHeight = s.originalHeight;
        this->m_texWidth = s.width;
        this->m_texHeight = s.height;
        this->m_texRatioWidth = s.ratioWidth;
        this->m_texRatioHeight = s.ratioHeight;
    }
};

class FakeStill : public Sized<GVGLTexImage> {
public:
    FakeStill(const QString& path, const Sizes& s)
        : Sized(path, kKindStill, s)
    {
    }
};

// A movie that loads without decoding anything.
class PlainMovie : public Sized<GVGLTexture> {
public:
    PlainMovie(const QString& path, const Sizes& s)
        : Sized(path, kKindTimeBased, s)
    {
    }
};

// Keeps the start time and loop settings the object hands it; the start
// reads -1 until one is set.
class LoopRecordingMovie : public PlainMovie {
public:
    using PlainMovie::PlainMovie;
    void SetStartAt(float seconds) override { startAt = seconds; }
    float mStartAt() const override { return startAt; }
    void SetAutoRepeat(bool on) override { autoRepeat = on; }
    bool mAutoRepeat() const override { return autoRepeat; }
    void SetDontRestartWhenLoop(bool on) override { dontRestart = on; }
    bool mDontRestartWhenLoop() const override { return dontRestart; }
    float startAt = -1.0f;
    bool autoRepeat = false;
    bool dontRestart = false;
};

} // namespace texturetest
