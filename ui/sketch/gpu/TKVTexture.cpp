/*
 * Creates, fills and frees one GL texture whose size is fixed at construction, so an upload
 * rewrites the pixels in place. The constructor and upload() bind it under a GLStateSaver, so the
 * caller's 2D binding outlives them.
 */
#include "ui/sketch/gpu/TKVTexture.h"
#include "ui/sketch/gpu/GLStateSaver.h"
#include <vector>

namespace juce
{
using namespace juce::gl;

TKVTexture::TKVTexture (int w, int h, bool cleared)
    : width (w),
      height (h),
      drawWidth (float (w)),
      drawHeight (float (h))
{
    GLStateSaver saved ({ GL_TEXTURE_BINDING_2D }, true);
    glGenTextures (1, &name);
    glBindTexture (GL_TEXTURE_2D, name);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Cleared, so a picture that is never painted composites as nothing.
    const std::vector<uint8_t> clear (cleared ? size_t (w > 0 ? w : 0) * size_t (h > 0 ? h : 0) * 4 : 0, 0);
    // A null pointer allocates storage with undefined contents; a side of zero or less leaves the
    // vector empty too.
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  clear.empty() ? nullptr : clear.data());
}

void TKVTexture::upload (const void* pixels, float px, float py, GLenum format)
{
    GLStateSaver saved ({ GL_TEXTURE_BINDING_2D }, true);
    glBindTexture (GL_TEXTURE_2D, name);
    glTexSubImage2D (GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, pixels);
    x = px;
    y = py;
}

void TKVTexture::release()
{
    if (name != 0)
        glDeleteTextures (1, &name);
    // GL may give a deleted name to a new texture, so a second release() must not delete it again.
    name = 0;
}
} // namespace juce
