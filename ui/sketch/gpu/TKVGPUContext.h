#pragma once
// The render thread's compositing context of one owner: the quad, the stack of render targets,
// and the GPU objects it releases. Construct, use and release on the render thread with the
// OpenGL context current; the destructor frees memory only (call releaseResources first).
// Other threads only set releaseRequested on the objects.
#include "ui/sketch/gpu/GLStateSaver.h"
#include "ui/sketch/gpu/SingleQuadRender.h"
#include "ui/sketch/gpu/TKVRenderTarget.h"
#include <atomic>
#include <deque>
#include <memory>
#include <vector>

namespace juce
{
class TKVGPUContext
{
public:
    TKVGPUContext();

    // Records the vertex-array and 2D-texture bindings; binds a non-null target with its
    // viewport and quad values; pushes the target (a null one too).
    void pushRenderTarget (TKVRenderTarget* target);
    // Pops; re-binds a non-null new top. When the stack empties, restores the recorded bindings
    // and releases and drops every resource flagged releaseRequested.
    void popRenderTarget();
    // The context holds a non-null object alive until it is released.
    void addResource (std::shared_ptr<TKVGPUReleasable> resource);
    // Releases every resource and the quad's GL objects.
    void releaseResources();

    void setRenderScale (float s);
    void setContentScale (float s);
    float getRenderScale() const { return renderScale; }
    float getContentScale() const { return contentScale; }
    // Device pixels per layout pixel.
    float getPixelScale() const { return renderScale * contentScale; }

    // While set, the target on top of the stack (the next one pushed when the stack is empty)
    // draws only inside area (its pixels, y down): a scissor, and quads that miss it are left
    // out (isClippedAway). Targets pushed above it draw unclipped.
    void setClipArea (const Rectangle<int>* area);
    bool isClippedAway (const TKVTexture& texture) const;

    // False when the quad program failed to compile or link: nothing would show.
    bool isUsable() const { return quad && quad->isValid(); }

    // Test seam: while set, contexts made from then on build their quad from a fragment stage
    // that does not compile, as a driver that rejects the program would.
    static std::atomic<bool>& injectShaderFailure();

    std::shared_ptr<SingleQuadRender> quad;
    // Layer pictures repainted and uploaded through this context.
    uint64_t repaints = 0;
    std::deque<TKVRenderTarget*> targetStack;
    std::vector<std::shared_ptr<TKVGPUReleasable>> resources;
    GLStateSaver bindings;

private:
    void bind (const TKVRenderTarget& target);
    bool clipped = false;
    size_t clipDepth = 0;
    Rectangle<int> clipArea;
    float renderScale = 1.0f, contentScale = 1.0f;
};
} // namespace juce
