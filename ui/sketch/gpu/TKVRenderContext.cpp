/*
 * Compares a JUCE context's native GLX handle with the one current on the calling thread.
 */
#include "ui/sketch/gpu/TKVRenderContext.h"

#include <juce_opengl/juce_opengl.h>

#include <GL/glx.h>

bool isRenderContextCurrent (juce::OpenGLContext& context)
{
    void* raw = context.getRawContext();
    // Without the null check, a context with no native handle would match a thread with no current
    // context.
    return raw != nullptr && static_cast<void*> (glXGetCurrentContext()) == raw;
}
