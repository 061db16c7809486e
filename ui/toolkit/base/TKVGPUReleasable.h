#pragma once

#include <atomic>

namespace juce
{

// Base of every GPU object whose lifetime the render thread manages (the
// GPU back end's textures and render targets). Any thread may ask for the
// release; only the render thread, with its context current, releases.
struct TKVGPUReleasable
{
    virtual ~TKVGPUReleasable() = default;

    // Render thread: deletes the GL object; safe to call twice.
    virtual void release() = 0;

    std::atomic<bool> releaseRequested { false };
};

} // namespace juce
