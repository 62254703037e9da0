#include "Classes/Objects/TextureBindingGuard.h"

#include <GL/gl.h>

TextureBindingGuard::TextureBindingGuard()
{
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    mPrevious = previous;
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
}

TextureBindingGuard::~TextureBindingGuard()
{
    glPopClientAttrib();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(mPrevious));
}

void TextureBindingGuard::SetUnpack(int rowLength)
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
}

void TextureBindingGuard::ClearErrors()
{
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
}
