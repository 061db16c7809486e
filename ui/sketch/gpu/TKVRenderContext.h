#pragma once

namespace juce
{
class OpenGLContext;
}

// True when the context's native context is the one current on the calling
// thread. Render thread.
bool isRenderContextCurrent (juce::OpenGLContext& context);
