// The texture-unit state cache: one record per texture unit mirroring what
// was last set on it (enabled target, sphere-map coordinate generation,
// wrap, environment mode, texture matrix), so that drawing sets only what
// changes. The document controller owns one, shared by every cast and the
// stage views; all texture-unit state changes of the drawing code go
// through it. It counts the GL calls it makes, which is how tests see that
// unchanged state was skipped.
//
// Every operation acts on the context current at the time. When something
// else may have changed the units (another context, code outside this
// class), Invalidate makes the next use set everything again.
#pragma once

#include <array>
#include <unordered_map>

#include <cstdint>
#include <vector>

class DrawPass;
class GVGLTexture;

struct GVTextureUnitRecord {
    static constexpr unsigned kNoTarget = 0xFFFFFFFFu;

    unsigned target = kNoTarget; // GL_TEXTURE_2D or GL_TEXTURE_RECTANGLE enabled; kNoTarget none
    int projection = -1;         // 1 sphere-map generation on; -1 not yet set
    int wrap = 0;                // wrap last set
    int envMode = -1;            // texture environment mode; -1 not yet set
    // The texture matrix last loaded. NaN until the first load, so that
    // no wanted matrix ever equals it.
    float scaleS, scaleT, translationS, translationT, angle;

    GVTextureUnitRecord();
};

class GVTextureUnitState {
public:
    // GL calls made, by kind.
    struct Counts {
        int activeUnit = 0;
        int enable = 0;
        int disable = 0;
        int bind = 0;
        int wrap = 0;
        int texGen = 0;
        int envMode = 0;
        int envColor = 0;
        int matrix = 0;
        int total() const { return activeUnit + enable + disable + bind + wrap + texGen + envMode + envColor + matrix; }
    };

    // Records only; no GL.
    ~GVTextureUnitState();
    explicit GVTextureUnitState(int units);

    // Sets every unit to the known starting state: both targets enabled
    // with texture 0 bound, coordinate generation in s and t set to sphere
    // map (not enabled), the records forgotten. Needs a current context.
    void InitTexturesUnits();
    // Forgets every record: the next use sets everything.
    void Invalidate();

    int unitCount() const { return static_cast<int>(mRecords.size()); }
    // Record of a unit; the first record stands in for invalid numbers.
    const GVTextureUnitRecord& record(int unit) const;

    // An empty or switched-off slot: when a target is enabled on the unit,
    // disable both targets.
    void DisableUnit(int unit);
    // Makes the unit active, enables target when it is not the enabled
    // one (disabling the other), and binds the texture name.
    void BindTexture(int unit, unsigned target, unsigned name);
    // The same, except that the bind is skipped when GL already has that
    // name bound to the target on the unit. With contexts that share
    // objects the software renderer treats every bind, even of the bound
    // texture, as new texture state and waits on its drawing threads.
    void EnsureTextureBound(int unit, unsigned target, unsigned name);
    // Sets the wrap of the texture bound on the unit (s and t) when the
    // texture's last wrap differs, and records it in the texture and the
    // unit. Call after BindTexture on the same unit.
    void ApplyWrap(int unit, GVGLTexture& texture, int wrap);
    // 1 enables sphere-map generation in s and t, anything else disables
    // it; only when it differs from the record.
    void SetProjection(int unit, int projection);
    // Sets the environment mode when it differs; GL_COMBINE also sets up
    // the interpolation of the unit's texture over the previous stage
    // weighted by the constant colour's alpha.
    void SetEnvMode(int unit, int mode);
    // Loads the environment (constant) colour; not cached, the opacity
    // changes from frame to frame.
    void LoadEnvColor(int unit, const float rgba[4]);
    // Loads scale, rotation about the centre and translation into the
    // unit's texture matrix when any value differs from the record.
    // Answers whether it loaded.
    bool LoadTextureMatrix(int unit, float scaleS, float scaleT, float translationS, float translationT, float angle);
    // Unbinds and disables the target of every unit that has one, then
    // makes unit 0 active.
    void ResetTex();

    // Whether the border colour and minifying filter of texture `name`
    // differ from what they were last set to since the last Invalidate
    // (always true the first time); records them. Textures are shared by
    // many objects, which would otherwise set the same values on them
    // again for every face.
    bool TextureParametersChanged(unsigned name, const std::array<float, 4>& border, int minFilter);

    // ---- ResetTex between objects of one tree pass
    // Consecutive objects mostly draw with the same texture. Unbinding it
    // after one and binding it again for the next costs the software
    // renderer a wait on its drawing threads each time, so while the
    // sprite tree plays, an object that drew only through this cache may
    // leave its ResetTex waiting in the drawing pass
    // (DrawPass::DeferResetTex): the next object that sets its units
    // through the cache takes it over (setting every unit itself), and
    // anything else finishes it first. The pass finishes it at the end of
    // its outermost tree play.
    // Whether this cache's ResetTex waits.
    bool ResetTexDeferred() const { return mDeferredIn != nullptr; }
    // The caller sets every unit itself: the waiting ResetTex is dropped.
    void TakeOverDeferredResetTex();

    const Counts& counts() const { return mCounts; }
    void resetCounts() { mCounts = Counts(); }

private:
    bool valid(int unit) const { return unit >= 0 && unit < unitCount(); }
    void activate(int unit);
    // Makes the unit active with only `target` enabled on it.
    void enableTarget(int unit, unsigned target);

    friend class DrawPass;
    // The pass this cache's ResetTex waits in, or null.
    DrawPass* mDeferredIn = nullptr;
    std::vector<GVTextureUnitRecord> mRecords;
    Counts mCounts;
    struct TextureParameters {
        std::array<float, 4> border{};
        int minFilter = 0;
    };
    std::unordered_map<unsigned, TextureParameters> mTextureParameters;
};
