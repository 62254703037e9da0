// Rectangle textures drawn as flat quads in the plane z = 0, as the 2D
// text and the counter draw their pictures.
#pragma once

#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Objects/GVTextureUnitState.h"

#include <GL/gl.h>

namespace flatquads {

// Binds a rectangle texture on unit 0, through the unit cache when the
// pass has one so the cache keeps knowing what the unit holds.
inline void BindRectangleTexture(GVTextureUnitState* units, unsigned name)
{
    if (units)
        units->BindTexture(0, GVGLTexture::kTextureRectangle, name);
    else
        glBindTexture(GVGLTexture::kTextureRectangle, name);
}

// The quad from (x0, y0) to (x1, y1), counter-clockwise from the lower
// left corner, with the texture coordinates (s0, t0) there and (s1, t1) at
// the upper right corner.
inline void DrawTexturedRect(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1)
{
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    glVertex3f(x0, y0, 0.0f);
    glTexCoord2f(s1, t0);
    glVertex3f(x1, y0, 0.0f);
    glTexCoord2f(s1, t1);
    glVertex3f(x1, y1, 0.0f);
    glTexCoord2f(s0, t1);
    glVertex3f(x0, y1, 0.0f);
    glEnd();
}

} // namespace flatquads
