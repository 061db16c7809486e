#pragma once
// A GLTestWindow that shows a component tree as the editor does. Each tick (message thread)
// collects the render nodes of the window's tree and publishes them through a triple buffer;
// each frame (render thread) updates the scaffolds, prepares them and composites them into the
// window target with the premultiplied blend. The tree hangs below root(), a layout-sized
// component that carries the zoom as a transform (scale 2: a window twice the size, content
// scale 2, as the editor's zoom does).
//
//     qmrtest::CompositingTestWindow w(120, 80, 2.0f, qmrtest::CompositingTestWindow::stepped);
//     w.root().addAndMakeVisible(myComponent);   // message thread
//     w.step();                                  // one tick and one frame, in order
//     qmrtest::Pixels p = w.stepAndCapture();    // one more, and the window's pixels
//
// ticking runs the editor's 16 ms tick and frames on the render thread's own schedule (use
// waitForFrames); stepped runs exactly one frame per tick, for tests that count frames.
#include "support/GLTestWindow.h"
#include "ui/sketch/gpu/TKVGPUContext.h"
#include "ui/toolkit/base/TKVSkiaComponent.h"
#include "ui/toolkit/handover/QMRDataMover.h"
#include <memory>

namespace qmrtest
{
class CompositingTestWindow
{
public:
    enum Mode
    {
        ticking,
        stepped
    };

    CompositingTestWindow (int width, int height, float scale, Mode mode);
    ~CompositingTestWindow();

    // The layout-sized parent of the tree. Message thread.
    juce::Component& root() { return *rootComponent; }
    GLTestWindow& window() { return *glWindow; }

    // Message thread, each tick before the nodes are collected.
    std::function<void()> onTick;
    // Render thread, after the tree was composited (the window target is still pushed).
    std::function<void (juce::TKVGPUContext&)> afterComposite;
    // Premultiplied ARGB the window is cleared to before compositing.
    uint32_t clearColour = 0;

    // Stepped mode: one tick, then one frame; the capture reads the window after the frame.
    void step();
    Pixels stepAndCapture();
    // Runs fn on the render thread with the compositing context (null before the first frame or
    // after the GL context closed).
    void withContext (const std::function<void (juce::TKVGPUContext*)>& fn);

    // The render thread's frame in its steps, as renderFrame takes them: push and clear the
    // window target with the premultiplied blend; update and prepare the scaffolds; composite
    // them; restore the blend and pop.
    using Nodes = std::vector<juce::TKVSkiaComponent::RenderNode>;
    static void beginFrame (juce::TKVGPUContext& gpu, juce::TKVRenderTarget& window, uint32_t clearColour);
    static void prepareNodes (juce::TKVGPUContext& gpu, const Nodes& nodes);
    static void compositeNodes (juce::TKVGPUContext& gpu, const Nodes& nodes);
    static void endFrame (juce::TKVGPUContext& gpu);

    int ticks() const { return tickCount.load(); }
    int framesComposited() const { return compositeCount.load(); }

private:
    void tick();
    void renderFrame (Pixels* capture);

    const float scale;
    const Mode mode;
    std::unique_ptr<GLTestWindow> glWindow;
    std::unique_ptr<juce::Component> rootComponent;
    QMRDataMover<std::vector<juce::TKVSkiaComponent::RenderNode>> frames;
    std::vector<juce::TKVSkiaComponent::RenderNode> collected;
    std::unique_ptr<juce::TKVGPUContext> gpu; // render thread
    std::atomic<int> tickCount { 0 }, compositeCount { 0 };
};
} // namespace qmrtest
