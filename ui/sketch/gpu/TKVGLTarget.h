#pragma once
// An off-screen GL target described by its size and two GL names.
#include <juce_opengl/juce_opengl.h>
#include <cstdint>

namespace juce
{
struct TKVGLTarget
{
    int32_t width = 0, height = 0;
    GLuint texture = 0, framebuffer = 0;
};

// Render thread: deletes the non-zero names when a GL context is current and zeroes them; the
// size becomes 0 in any case.
void releaseGLTarget (TKVGLTarget& target);
} // namespace juce
