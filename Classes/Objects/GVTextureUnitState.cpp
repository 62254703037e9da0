/*
 * Sets fixed-function texture state unit by unit and skips most calls that would repeat what a
 * unit's record already holds. The setters share one pattern: reject a bad unit number, compare
 * with the record, make the unit active, call GL, count the call and store the new value. Binds,
 * the wrap and the border and filter values are decided differently, from GL itself, the texture
 * object or a table keyed by texture name. Invalidate must follow outside changes to the units, as
 * the records would otherwise suppress calls that are needed. A waiting ResetTex links the cache
 * and a DrawPass both ways, and TakeOverDeferredResetTex cuts that link.
 */
#include "Classes/Objects/GVTextureUnitState.h"

#include "Classes/Objects/DrawPass.h"
#include "Classes/Objects/GVGLTexture.h"

#include <QOpenGLContext>

#include <GL/gl.h>

#include <algorithm>
#include <limits>

namespace {

constexpr GLenum kTextureUnitRectangle = 0x84F5; // GL_TEXTURE_RECTANGLE

} // namespace

GVTextureUnitRecord::GVTextureUnitRecord()
    : scaleS(std::numeric_limits<float>::quiet_NaN())
    , scaleT(std::numeric_limits<float>::quiet_NaN())
    , translationS(std::numeric_limits<float>::quiet_NaN())
    , translationT(std::numeric_limits<float>::quiet_NaN())
    , angle(std::numeric_limits<float>::quiet_NaN())
{
}

// At least one record is made even for 0 or a negative count, because record() falls back on the
// first one. A count of 40 becomes 32.
GVTextureUnitState::GVTextureUnitState(int units)
    : mRecords(static_cast<size_t>(std::clamp(units, 1, 32)))
{
}

GVTextureUnitState::~GVTextureUnitState()
{
    // Cuts the link from the drawing pass, which would otherwise keep a pointer to a destroyed
    // cache.
    TakeOverDeferredResetTex();
}

void GVTextureUnitState::TakeOverDeferredResetTex()
{
    if (DrawPass* pass = mDeferredIn) {
        // The pass is cleared only when it still points here, so a reset that another cache has
        // left there survives.
        if (pass->mDeferredReset == this)
            pass->mDeferredReset = nullptr;
        mDeferredIn = nullptr;
    }
}

const GVTextureUnitRecord& GVTextureUnitState::record(int unit) const
{
    return valid(unit) ? mRecords[static_cast<size_t>(unit)] : mRecords.front();
}

void GVTextureUnitState::Invalidate()
{
    // Whoever invalidates sets the units up again.
    TakeOverDeferredResetTex();
    mTextureParameters.clear();
    std::fill(mRecords.begin(), mRecords.end(), GVTextureUnitRecord());
}

void GVTextureUnitState::activate(int unit)
{
    // Sent and counted each time, since the active unit is not remembered. The callers have
    // already checked the unit number.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    ++mCounts.activeUnit;
}

void GVTextureUnitState::InitTexturesUnits()
{
    Invalidate();
    for (int u = 0; u < unitCount(); ++u) {
        activate(u);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        glEnable(kTextureUnitRectangle);
        glBindTexture(kTextureUnitRectangle, 0);
        // Only the mode is set here; SetProjection later switches the generation on or off and
        // relies on this mode.
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    }
    // The records say "nothing known", which makes the first use disable
    // whatever the set-up left enabled.
    activate(0);
}

void GVTextureUnitState::DisableUnit(int unit)
{
    if (!valid(unit))
        return;
    GVTextureUnitRecord& r = mRecords[static_cast<size_t>(unit)];
    if (r.target == GVTextureUnitRecord::kNoTarget)
        return;
    activate(unit);
    // Both targets are switched off, whichever one the record names, hence the count of two.
    glDisable(GL_TEXTURE_2D);
    glDisable(kTextureUnitRectangle);
    mCounts.disable += 2;
    r.target = GVTextureUnitRecord::kNoTarget;
}

void GVTextureUnitState::enableTarget(int unit, unsigned target)
{
    GVTextureUnitRecord& r = mRecords[static_cast<size_t>(unit)];
    // Comes before the early return because the callers go on to bind, and a bind acts on the
    // active unit.
    activate(unit);
    if (r.target == target)
        return;
    // With no target on record the other one may still be enabled from InitTexturesUnits. It has
    // to go: an enabled rectangle target takes precedence over GL_TEXTURE_2D on the same unit.
    if (r.target == GVTextureUnitRecord::kNoTarget)
        glDisable(target == GL_TEXTURE_2D ? kTextureUnitRectangle : GL_TEXTURE_2D);
    else
        glDisable(r.target);
    ++mCounts.disable;
    glEnable(target);
    ++mCounts.enable;
    r.target = target;
}

void GVTextureUnitState::BindTexture(int unit, unsigned target, unsigned name)
{
    if (!valid(unit))
        return;
    enableTarget(unit, target);
    glBindTexture(target, name);
    ++mCounts.bind;
}

void GVTextureUnitState::EnsureTextureBound(int unit, unsigned target, unsigned name)
{
    if (!valid(unit))
        return;
    enableTarget(unit, target);
    // Asked of GL rather than remembered: any code may bind textures on
    // the unit in between, and a query costs nothing next to a bind.
    GLint bound = 0;
    glGetIntegerv(target == kTextureUnitRectangle ? 0x84F6 /* GL_TEXTURE_BINDING_RECTANGLE */ : GL_TEXTURE_BINDING_2D, &bound);
    if (static_cast<unsigned>(bound) == name)
        return;
    glBindTexture(target, name);
    ++mCounts.bind;
}

bool GVTextureUnitState::TextureParametersChanged(unsigned name, const std::array<float, 4>& border, int minFilter)
{
    const auto found = mTextureParameters.find(name);
    if (found != mTextureParameters.end() && found->second.border == border && found->second.minFilter == minFilter)
        return false;
    // The values are stored before the caller has set them, so a true answer obliges the caller to
    // do so; the next call with the same values answers false.
    mTextureParameters[name] = TextureParameters{border, minFilter};
    return true;
}

void GVTextureUnitState::ApplyWrap(int unit, GVGLTexture& texture, int wrap)
{
    // The comparison is with the wrap remembered by the texture, not the unit's record, because GL
    // keeps the wrap in the texture object. One texture used on two units is therefore set once.
    if (!valid(unit) || texture.texWrap() == wrap)
        return;
    GVTextureUnitRecord& r = mRecords[static_cast<size_t>(unit)];
    texture.setTexWrap(wrap);
    r.wrap = wrap;
    activate(unit);
    const GLenum target = texture.mTexTarget();
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
    mCounts.wrap += 2;
}

void GVTextureUnitState::SetProjection(int unit, int projection)
{
    if (!valid(unit))
        return;
    GVTextureUnitRecord& r = mRecords[static_cast<size_t>(unit)];
    // The raw number is compared, so going from 0 to 2 disables the generation again. The initial
    // -1 makes a first call with 0 or 1 reach GL.
    if (r.projection == projection)
        return;
    r.projection = projection;
    activate(unit);
    if (projection == 1) {
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    } else {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
    mCounts.texGen += 2;
}

void GVTextureUnitState::SetEnvMode(int unit, int mode)
{
    if (!valid(unit))
        return;
    GVTextureUnitRecord& r = mRecords[static_cast<size_t>(unit)];
    if (r.envMode == mode)
        return;
    r.envMode = mode;
    activate(unit);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
    ++mCounts.envMode;
    // The result is texture * a + previous * (1 - a), where a is the alpha given to LoadEnvColor.
    // With a = 0.25, a texture value of 0.8 over 0.4 gives 0.2 + 0.3 = 0.5.
    if (mode == GL_COMBINE) {
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PREVIOUS);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_CONSTANT);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
        mCounts.envMode += 7;
    }
}

void GVTextureUnitState::LoadEnvColor(int unit, const float rgba[4])
{
    if (!valid(unit) || !rgba)
        return;
    activate(unit);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, rgba);
    ++mCounts.envColor;
}

bool GVTextureUnitState::LoadTextureMatrix(int unit, float scaleS, float scaleT, float translationS,
                                           float translationT, float angle)
{
    if (!valid(unit))
        return false;
    GVTextureUnitRecord& r = mRecords[static_cast<size_t>(unit)];
    // One differing value reloads the whole matrix. A NaN equals nothing, so a fresh record fails
    // this test.
    if (r.scaleS == scaleS && r.scaleT == scaleT && r.translationS == translationS
        && r.translationT == translationT && r.angle == angle)
        return false;
    activate(unit);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // GL applies the last call to the coordinate first: translation, then rotation, then scale.
    // Without rotation, s = 0.5 with a translation of 0.25 and a scale of 2 becomes (0.5 + 0.25) *
    // 2 = 1.5.
    glScalef(scaleS, scaleT, 1.0f);
    if (angle != 0.0f) {
        glTranslatef(scaleS * 0.5f, scaleT * 0.5f, 0.0f);
        glRotatef(angle, 0.0f, 0.0f, 1.0f);
        glTranslatef(scaleS * -0.5f, scaleT * -0.5f, 0.0f);
    }
    glTranslatef(translationS, translationT, 0.0f);
    glMatrixMode(GL_MODELVIEW);
    ++mCounts.matrix;
    r.scaleS = scaleS;
    r.scaleT = scaleT;
    r.translationS = translationS;
    r.translationT = translationT;
    r.angle = angle;
    return true;
}

void GVTextureUnitState::ResetTex()
{
    // A reset that was waiting is covered by this one, so it is dropped rather than run a second
    // time.
    TakeOverDeferredResetTex();
    for (int u = 0; u < unitCount(); ++u) {
        GVTextureUnitRecord& r = mRecords[static_cast<size_t>(u)];
        if (r.target == GVTextureUnitRecord::kNoTarget)
            continue;
        activate(u);
        glBindTexture(r.target, 0);
        ++mCounts.bind;
        glDisable(r.target);
        ++mCounts.disable;
        // Projection, environment mode and matrix stay on record, because this reset leaves them
        // unchanged in GL.
        r.target = GVTextureUnitRecord::kNoTarget;
    }
    activate(0);
}
