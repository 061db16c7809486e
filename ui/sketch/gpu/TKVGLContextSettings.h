#pragma once
// The editor's OpenGL context settings: 8-bit RGBA, 16-bit depth, no stencil, 4x multisampling,
// OpenGL 3.2 core or later, JUCE component painting off. Builds with QMR_GL_NO_MULTISAMPLING
// (for displays whose visuals lack multisampling, such as some Xvfb set-ups) ask for none.
// Message thread, before the context is attached.
#include <juce_opengl/juce_opengl.h>

namespace juce
{
struct TKVGLContextSettings
{
    static bool multisamplingWanted();
    static OpenGLPixelFormat pixelFormat();
    static void apply (OpenGLContext& context);
};
} // namespace juce
