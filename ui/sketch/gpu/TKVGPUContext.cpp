/*
 * Keeps a stack of render targets and directs quads to the top one. Pushing or popping to a
 * non-null target goes through bind, which sets the framebuffer, scissor and viewport and copies
 * the target's origin and size into the quad for its draw. Resources are held until their flag is
 * seen when the stack empties, or until releaseResources.
 */
#include "ui/sketch/gpu/TKVGPUContext.h"
#include <algorithm>

namespace juce
{
using namespace juce::gl;

TKVGPUContext::TKVGPUContext()
    : quad (injectShaderFailure().load()
                ? std::make_shared<SingleQuadRender> (SingleQuadRender::vertexSource(), "#version 150\nnot glsl;\n")
                : std::make_shared<SingleQuadRender>())
{
}

std::atomic<bool>& TKVGPUContext::injectShaderFailure()
{
    static std::atomic<bool> inject { false };
    return inject;
}

void TKVGPUContext::bind (const TKVRenderTarget& target)
{
    glBindFramebuffer (GL_FRAMEBUFFER, target.framebuffer);
    // The clip belongs to one stack level, so a target pushed above it is drawn with the scissor
    // off, and popping back to that level turns it on again.
    if (clipped && targetStack.size() == clipDepth)
    {
        glEnable (GL_SCISSOR_TEST);
        // The scissor's origin is the bottom-left corner, so y is flipped: for a target at the
        // origin, 600 high, a clip bottom of 110 gives y = 490.
        glScissor (clipArea.getX() - int (target.x), int (target.height) - (clipArea.getBottom() - int (target.y)),
                   clipArea.getWidth(), clipArea.getHeight());
    }
    else
        glDisable (GL_SCISSOR_TEST);
    glViewport (0, 0, int (target.width), int (target.height));
    quad->targetX = target.x;
    quad->targetY = target.y;
    quad->viewportWidth = int32_t (target.width);
    quad->viewportHeight = int32_t (target.height);
}

void TKVGPUContext::pushRenderTarget (TKVRenderTarget* target)
{
    bindings.save ({ GL_VERTEX_ARRAY_BINDING, GL_TEXTURE_BINDING_2D });
    targetStack.push_back (target);
    // A null target takes a stack level but leaves the framebuffer, viewport and quad values
    // untouched.
    if (target != nullptr)
        bind (*target);
}

void TKVGPUContext::popRenderTarget()
{
    if (targetStack.empty())
        return;
    targetStack.pop_back();
    if (! targetStack.empty())
    {
        if (TKVRenderTarget* top = targetStack.back())
            bind (*top);
        return;
    }
    // Keeps the clip from cutting whatever is drawn after the last target is gone.
    if (clipped)
        glDisable (GL_SCISSOR_TEST);
    bindings.restore();
    bindings.clear();
    // Moves flagged resources to the tail, so the survivors keep their order and the tail can be
    // released and erased in one go. A flag set after this pass waits until the stack next
    // empties.
    auto flagged = std::stable_partition (
        resources.begin(), resources.end(),
        [] (const std::shared_ptr<TKVGPUReleasable>& r) { return ! r->releaseRequested.load(); });
    for (auto it = flagged; it != resources.end(); ++it)
        (*it)->release();
    resources.erase (flagged, resources.end());
}

void TKVGPUContext::setClipArea (const Rectangle<int>* area)
{
    clipped = area != nullptr;
    if (clipped)
        clipArea = *area;
    // With an empty stack the depth becomes 1, the level of the next target pushed. With two
    // targets it is 2, the current top.
    clipDepth = std::max<size_t> (1, targetStack.size());
    // Binding again applies the new clip at once instead of at the next push or pop.
    if (! targetStack.empty() && targetStack.back() != nullptr)
        bind (*targetStack.back());
    else if (! clipped)
        glDisable (GL_SCISSOR_TEST);
}

bool TKVGPUContext::isClippedAway (const TKVTexture& t) const
{
    // clipDepth is at least 1 once a clip is set, so an empty stack fails the size comparison
    // before back() is reached.
    if (! clipped || targetStack.size() != clipDepth || targetStack.back() == nullptr)
        return false;
    const auto& root = *targetStack.back();
    // Rounding outwards keeps a quad that covers only part of a pixel at the clip's edge.
    const auto area =
        Rectangle<float> (t.x - root.x, t.y - root.y, t.drawWidth, t.drawHeight).getSmallestIntegerContainer();
    return ! area.intersects (clipArea);
}

void TKVGPUContext::addResource (std::shared_ptr<TKVGPUReleasable> resource)
{
    if (resource)
        resources.push_back (std::move (resource));
}

void TKVGPUContext::releaseResources()
{
    // Here the releaseRequested flags are ignored. The quad object survives without its GL names,
    // so nothing may be drawn through this context afterwards.
    for (auto& r : resources)
        r->release();
    resources.clear();
    if (quad)
        quad->release();
}

void TKVGPUContext::setRenderScale (float s)
{
    renderScale = s;
    // Both setters recompute the product, so their order does not matter: a render scale of 2 and
    // a content scale of 1.5 give 3.
    quad->pixelScale = renderScale * contentScale;
}

void TKVGPUContext::setContentScale (float s)
{
    contentScale = s;
    quad->pixelScale = renderScale * contentScale;
}
} // namespace juce
