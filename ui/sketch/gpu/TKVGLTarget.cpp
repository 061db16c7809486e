/*
 * Frees the GL objects of an off-screen target and marks it as empty through its size.
 */
#include "ui/sketch/gpu/TKVGLTarget.h"

namespace juce
{
using namespace juce::gl;

void releaseGLTarget (TKVGLTarget& target)
{
    // Without a current context the names are kept, so a later call with one can still delete
    // them.
    if (OpenGLContext::getCurrentContext() != nullptr)
    {
        if (target.texture != 0)
        {
            glDeleteTextures (1, &target.texture);
            target.texture = 0;
        }
        if (target.framebuffer != 0)
        {
            glDeleteFramebuffers (1, &target.framebuffer);
            target.framebuffer = 0;
        }
    }
    target.width = 0;
    target.height = 0;
}
} // namespace juce
