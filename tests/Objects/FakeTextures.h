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

class FakeStill : public GVGLTexImage {
public:
    FakeStill(const QString& path, const Sizes& s)
    {
        texMediaPath = path;
        m_texKind = kKindStill;
        m_texOriginalWidth = s.originalWidth;
        m_texOriginalHeight = s.originalHeight;
        m_texWidth = s.width;
        m_texHeight = s.height;
        m_texRatioWidth = s.ratioWidth;
        m_texRatioHeight = s.ratioHeight;
    }
};

// A movie that loads without decoding anything.
class PlainMovie : public GVGLTexture {
public:
    PlainMovie(const QString& path, const Sizes& s)
    {
        texMediaPath = path;
        m_texKind = kKindTimeBased;
        m_texOriginalWidth = s.originalWidth;
        m_texOriginalHeight = s.originalHeight;
        m_texWidth = s.width;
        m_texHeight = s.height;
        m_texRatioWidth = s.ratioWidth;
        m_texRatioHeight = s.ratioHeight;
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
