#pragma once
// A desktop window with an OpenGL context, driven as the editor drives its own: a 16 ms
// message-thread tick that triggers a frame, and a render callback with the context current.
// Run under Xvfb with Mesa (tools/run-tests.sh does). Use from the test's main thread, which is
// JUCE's message thread (GLTestWindow::initialiseJuce makes it so once per process).
//
//     qmrtest::GLTestWindow w(96, 64);          // logical size; contentScale 2 doubles it
//     w.onTick = [&] { publish a frame };       // message thread
//     w.onRender = [&] { draw into framebuffer 0 };
//     ASSERT_TRUE(w.waitForFrames(2));
//     qmrtest::Pixels p = w.capture();          // the window after the next frame
//     EXPECT_TRUE(qmrtest::matchesGolden(p, "tests/ui/x/golden/name.png"));
//
// Goldens: QMR_UPDATE_GOLDENS=1 rewrites them; a mismatch writes <build>/<name>.actual.png.
#include "support/EventWait.h"

#include <juce_opengl/juce_opengl.h>
#include <gtest/gtest.h>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qmrtest
{
// Premultiplied ARGB words (Cairo ARGB32 order), top row first.
struct Pixels
{
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
    uint32_t at (int x, int y) const { return argb[size_t (y) * size_t (width) + size_t (x)]; }
    static unsigned a (uint32_t p) { return p >> 24; }
    static unsigned r (uint32_t p) { return (p >> 16) & 0xff; }
    static unsigned g (uint32_t p) { return (p >> 8) & 0xff; }
    static unsigned b (uint32_t p) { return p & 0xff; }
};

// Reads the bound read framebuffer's rectangle (0, 0, w, h) into top-down ARGB words.
// Render thread, context current.
Pixels readFramebuffer (int width, int height);

// The golden PNG at the source tree's relativePath: equal size and every channel within tolerance.
testing::AssertionResult matchesGolden (const Pixels& pixels, const std::string& relativePath, int tolerance = 3);

class GLTestWindow : private juce::OpenGLRenderer, private juce::Timer
{
public:
    // A window of width x height logical pixels times contentScale, on the desktop, with the
    // editor's context settings. With ticking, the 16 ms tick starts at once; without, frames
    // come only from runOnRenderThread (and whatever JUCE triggers itself).
    GLTestWindow (int width, int height, float contentScale = 1.0f, bool ticking = true);
    ~GLTestWindow() override;

    // Message thread, every 16 ms, before the frame is triggered.
    std::function<void()> onTick;
    // Render thread, context current.
    std::function<void()> onContextCreated, onRender, onContextClosing;

    // Stops the tick and closes the context (its closing callback runs on the render thread);
    // the destructor does it too.
    void close();

    // Pumps messages until n more frames were rendered; false after the timeout.
    bool waitForFrames (int n, int timeoutMs = qmrtest::kEventWaitMs);
    // Runs fn on the render thread with the context current and waits for it.
    void runOnRenderThread (std::function<void()> fn);
    // The window's pixels as drawn by the next frame (after onRender).
    Pixels capture();

    // Device pixels of the window (logical size times contentScale times the display scale).
    int pixelWidth() const { return physicalWidth.load(); }
    int pixelHeight() const { return physicalHeight.load(); }
    float getContentScale() const { return contentScale; }
    juce::Component& content() { return *component; }
    juce::OpenGLContext& context() { return glContext; }
    int framesRendered() const { return frames.load(); }

    // Makes the calling thread JUCE's message thread, once per process.
    static void initialiseJuce();
    // Dispatches messages for the given time.
    static void pump (int milliseconds);

private:
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;
    void timerCallback() override;

    const float contentScale;
    std::unique_ptr<juce::Component> component;
    juce::OpenGLContext glContext;
    std::atomic<int> frames { 0 }, physicalWidth { 0 }, physicalHeight { 0 };
    std::atomic<bool> created { false }, captureRequested { false };
    std::mutex captureLock;
    std::condition_variable captured;
    Pixels capturedPixels;
    bool captureDone = false;
};
} // namespace qmrtest
