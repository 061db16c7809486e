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
    // Allocates width x height pixels, cleared to transparent, and leaves the 2D binding as it was.
    TKVTexture (int width, int height);

    // Replaces the whole image (4 bytes a pixel, rows top-down, 4 x width bytes a row) and
    // places the quad's top-left corner at (x, y).
    void upload (const void* pixels, float x, float y);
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
