// What the time-based textures do around every upload: keep the current
// unit's 2D binding and the client pixel store, and put both back, so an
// upload never changes what the drawing code (and its texture-unit cache)
// believes is bound.
#pragma once

class TextureBindingGuard {
public:
    TextureBindingGuard();
    ~TextureBindingGuard();
    TextureBindingGuard(const TextureBindingGuard&) = delete;
    TextureBindingGuard& operator=(const TextureBindingGuard&) = delete;

    // Tightly aligned rows of rowLength pixels (0: the upload's width),
    // nothing skipped or swapped.
    static void SetUnpack(int rowLength);

    // Drops errors left by earlier calls, so that the next check sees only
    // the upload's own.
    static void ClearErrors();

private:
    int mPrevious = 0;
};
