#pragma once
// One GL_TEXTURE_2D, RGBA 8 bits a channel, premultiplied. Render thread, context current;
// the destructor frees memory only.
#include "ui/toolkit/base/TKVGPUReleasable.h"
#include <juce_opengl/juce_opengl.h>
#include <cstdint>

namespace juce
{
struct TKVTexture : TKVGPUReleasable
{
    // Allocates width x height pixels and leaves the 2D binding as it was. They are cleared to
    // transparent unless `cleared` is false, for a caller that writes every pixel before the
    // texture is drawn (an upload of a whole picture, or a render target's clear).
    TKVTexture (int width, int height, bool cleared = true);

    // Replaces the whole image (4 bytes a pixel in RGBA order, or `format`, rows top-down,
    // 4 x width bytes a row) and places the quad's top-left corner at (x, y).
    void upload (const void* pixels, float x, float y, GLenum format = gl::GL_RGBA);
    void release() override;

    GLuint name = 0;
    float offsetX = 0, offsetY = 0; // shift of the sampled area, pixels
    int32_t width = 0, height = 0;
    float drawWidth = 0, drawHeight = 0;
    float x = 0, y = 0; // top-left corner in the shared pixel space (y downwards)
    bool flipped = false; // rows bottom-up (rendered into as an attachment)
    float alpha = 1.0f;
};
} // namespace juce
