/*
 * Shows a component tree through two steps: tick() collects and publishes the render nodes on the
 * message thread, and renderFrame() reads and composites them on the render thread. In ticking
 * mode the GL window's timer and render callback drive them independently; in stepped mode step()
 * and stepAndCapture() run them in turn. The GPU context belongs to the render thread, which makes
 * it in the first frame and drops it as the GL context closes.
 */
#include "support/CompositingTestWindow.h"

namespace qmrtest
{
using namespace juce::gl;

// The root keeps the logical size and its transform fills the larger window: 120 x 80 at scale 2
// covers 240 x 160 pixels.
CompositingTestWindow::CompositingTestWindow (int width, int height, float s, Mode m) : scale (s), mode (m)
{
    glWindow = std::make_unique<GLTestWindow> (width, height, s, m == ticking);
    rootComponent = std::make_unique<juce::Component>();
    rootComponent->setBounds (0, 0, width, height);
    rootComponent->setTransform (juce::AffineTransform::scale (s));
    glWindow->content().addAndMakeVisible (*rootComponent);
    // The GPU objects must go while the GL context is still current, which this callback
    // guarantees.
    glWindow->onContextClosing = [this] {
        if (gpu)
            gpu->releaseResources();
        gpu.reset();
    };
    if (mode == ticking)
    {
        glWindow->onTick = [this] { tick(); };
        glWindow->onRender = [this] { renderFrame (nullptr); };
    }
}

CompositingTestWindow::~CompositingTestWindow()
{
    glWindow->close(); // the render thread ends; the closing context releases the GPU objects
    glWindow.reset();
    // No render thread reads the nodes any more, so they can be emptied here, before the root
    // component goes.
    frames.publish ({});
    collected.clear();
    rootComponent.reset();
}

void CompositingTestWindow::tick()
{
    if (onTick)
        onTick();
    collected.clear();
    juce::TKVSkiaComponent::collectRenderNodes (collected, glWindow->content(), {});
    frames.publish (collected);
    // Counted after publishing, so whoever sees the new count can rely on the nodes being out.
    ++tickCount;
}

void CompositingTestWindow::renderFrame (Pixels* capture)
{
    // Made by the first frame: the context may start before a created callback could be set.
    if (! gpu)
    {
        gpu = std::make_unique<juce::TKVGPUContext>();
        gpu->setContentScale (scale);
    }
    gpu->setRenderScale (float (glWindow->context().getRenderingScale()));
    const std::vector<juce::TKVSkiaComponent::RenderNode>& nodes = frames.read();
    const auto target = juce::TKVRenderTarget::forWindow();
    beginFrame (*gpu, *target, clearColour);
    prepareNodes (*gpu, nodes);
    compositeNodes (*gpu, nodes);
    if (afterComposite)
        afterComposite (*gpu);
    endFrame (*gpu);
    if (capture != nullptr)
    {
        // Reads the window itself, whichever framebuffer endFrame left bound.
        glBindFramebuffer (GL_FRAMEBUFFER, 0);
        *capture = readFramebuffer (int (target->width), int (target->height));
    }
    ++compositeCount;
}

void CompositingTestWindow::beginFrame (juce::TKVGPUContext& gpu, juce::TKVRenderTarget& window, uint32_t clearColour)
{
    gpu.pushRenderTarget (&window);
    // Unpacks ARGB into the RGBA order GL wants: 0x80800000 gives red and alpha 128/255, green and
    // blue 0.
    glClearColor (float ((clearColour >> 16) & 0xff) / 255.0f, float ((clearColour >> 8) & 0xff) / 255.0f,
                  float (clearColour & 0xff) / 255.0f, float (clearColour >> 24) / 255.0f);
    glClear (GL_COLOR_BUFFER_BIT);
    glEnable (GL_BLEND);
    // The colours already contain their alpha. Half-transparent white, 0x80808080, adds 128 over
    // black; GL_SRC_ALPHA would multiply again and add about 64.
    glBlendFunc (GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void CompositingTestWindow::prepareNodes (juce::TKVGPUContext& gpu, const Nodes& nodes)
{
    // Two passes, so that every scaffold has this frame's node before the first one prepares.
    for (const auto& n : nodes)
        n.scaffold->update (n);
    for (const auto& n : nodes)
        n.scaffold->prepareTree (&gpu);
}

void CompositingTestWindow::compositeNodes (juce::TKVGPUContext& gpu, const Nodes& nodes)
{
    for (const auto& n : nodes)
        n.scaffold->composite (&gpu);
}

void CompositingTestWindow::endFrame (juce::TKVGPUContext& gpu)
{
    glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gpu.popRenderTarget();
}

void CompositingTestWindow::step()
{
    tick();
    glWindow->runOnRenderThread ([this] { renderFrame (nullptr); });
}

Pixels CompositingTestWindow::stepAndCapture()
{
    tick();
    Pixels p;
    // The call waits for the frame, so p can be captured by reference. If the context never
    // starts, p stays 0 x 0 and a test failure is recorded.
    glWindow->runOnRenderThread ([this, &p] { renderFrame (&p); });
    return p;
}

void CompositingTestWindow::withContext (const std::function<void (juce::TKVGPUContext*)>& fn)
{
    // gpu is read inside the lambda, on the thread that owns it.
    glWindow->runOnRenderThread ([&] { fn (gpu.get()); });
}
} // namespace qmrtest
