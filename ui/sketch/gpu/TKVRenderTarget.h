#pragma once
// A framebuffer to draw into: one of ours with a colour texture, or the window's (framebuffer
// 0). Render thread, context current; the destructor only drops the texture reference.
#include "ui/sketch/gpu/TKVTexture.h"
#include <memory>

namespace juce
{
struct TKVRenderTarget : TKVGPUReleasable
{
    // Generates a framebuffer (owned) for the rectangle; no texture yet.
    TKVRenderTarget (float x, float y, float width, float height);
    // The window's target: framebuffer 0, not owned, the rectangle of GL_VIEWPORT.
    static std::shared_ptr<TKVRenderTarget> forWindow();

    // Replaces the colour attachment by a new flipped texture of int(width) x int(height) at
    // (x, y), cleared unless `cleared` is false (for a caller that draws every pixel before the
    // texture is read); nothing for framebuffer 0. Returns whether the framebuffer is complete.
    bool attachTexture (bool cleared = true);
    void release() override;
    bool isComplete() const { return complete; }

    GLuint framebuffer = 0;
    bool owned = false;
    float x = 0, y = 0, width = 0, height = 0;
    std::shared_ptr<TKVTexture> texture;

private:
    TKVRenderTarget() = default;
    bool complete = true;
};
} // namespace juce
