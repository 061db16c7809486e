/*
 * Fills in an OpenGL context's pixel format, version and painting options. The sample count and
 * the multisampling switch both derive from multisamplingWanted, so they cannot disagree.
 */
#include "ui/sketch/gpu/TKVGLContextSettings.h"

namespace juce
{
bool TKVGLContextSettings::multisamplingWanted()
{
#if QMR_GL_NO_MULTISAMPLING
    // An undefined macro counts as 0 here, so multisampling is the default.
    return false;
#else
    return true;
#endif
}

OpenGLPixelFormat TKVGLContextSettings::pixelFormat()
{
    OpenGLPixelFormat f (8, 8, 16, 0);
    f.multisamplingLevel = multisamplingWanted() ? 4 : 0;
    return f;
}

void TKVGLContextSettings::apply (OpenGLContext& context)
{
    context.setPixelFormat (pixelFormat());
    context.setMultisamplingEnabled (multisamplingWanted());
    context.setOpenGLVersionRequired (OpenGLContext::openGL3_2);
    context.setComponentPaintingEnabled (false);
}
} // namespace juce
