#pragma once
// A GPU object whose lifetime the render thread manages. release runs on the render thread
// with the context current; releaseRequested may be set from any thread.
#include <atomic>

namespace juce
{
struct TKVGPUReleasable
{
    virtual ~TKVGPUReleasable() = default;
    // Deletes the OpenGL object; safe to call twice.
    virtual void release() = 0;

    std::atomic<bool> releaseRequested { false };
};
} // namespace juce
