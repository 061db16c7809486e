/*
 * Runs an OpenGL window from a test's main thread and compares its pixels with stored images. The
 * message thread ticks, triggers repaints and waits by pumping messages, since sleeping alone
 * would stop the timer and JUCE's window handling. The render thread runs the GL callbacks and
 * reports back through atomics, with captureLock guarding the captured pixels. JUCE is started
 * once, by the first window or by initialiseJuce(), and is shut down before static destruction.
 */
#include "support/GLTestWindow.h"
#include "support/DesktopTestSupport.h"
#include "support/GoldenImage.h"
#include "support/TreePaths.h"
#include "ui/sketch/gpu/TKVGLContextSettings.h"
#include <chrono>
#include <cstdlib>
#include <thread>
#include <dlfcn.h>

namespace juce
{
// JUCE's Linux message loop step (juce_linux_Messaging.cpp).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace qmrtest
{
using namespace juce::gl;

Pixels readFramebuffer (int width, int height)
{
    Pixels p;
    p.width = width;
    p.height = height;
    std::vector<uint32_t> rows (size_t (width) * size_t (height));
    glPixelStorei (GL_PACK_ALIGNMENT, 4);
    // On a little-endian machine the bytes B, G, R, A form one ARGB word, so the pixels need no
    // conversion.
    glReadPixels (0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    p.argb.resize (rows.size());
    // GL delivers the bottom row first, so the rows are turned over: with height 3, row 0 comes
    // from row 2.
    for (int y = 0; y < height; ++y)
        std::copy_n (&rows[size_t (height - 1 - y) * size_t (width)], size_t (width),
                     &p.argb[size_t (y) * size_t (width)]);
    return p;
}

testing::AssertionResult matchesGolden (const Pixels& pixels, const std::string& relativePath, int tolerance)
{
    const std::string path = std::string (qmrtest::sourceDir()) + "/" + relativePath;
    std::vector<uint32_t> got = pixels.argb;
    // In update mode the picture becomes the golden and the check passes without comparing.
    if (golden::updateRequested())
    {
        golden::savePng (path, got, pixels.width, pixels.height);
        return testing::AssertionSuccess() << "golden written";
    }
    std::vector<uint32_t> want;
    int w = 0, h = 0;
    if (! golden::loadPng (path, want, w, h))
        return testing::AssertionFailure() << "missing golden " << path;
    const std::string name = relativePath.substr (relativePath.find_last_of ('/') + 1);
    // Cuts four characters, so the path must end in an extension such as .png: golden/name.png
    // gives name.actual.png in the build folder.
    const std::string actual = std::string (qmrtest::binaryDir()) + "/" + name.substr (0, name.size() - 4)
        + ".actual.png";
    // golden::compare receives no dimensions, so a size mismatch has to be settled first.
    if (w != pixels.width || h != pixels.height)
    {
        golden::savePng (actual, got, pixels.width, pixels.height);
        return testing::AssertionFailure()
            << name << ": size " << pixels.width << " x " << pixels.height << ", golden " << w << " x " << h;
    }
    const golden::Difference d = golden::compare (want, got, tolerance);
    if (d.bad == 0)
        return testing::AssertionSuccess();
    golden::savePng (actual, got, pixels.width, pixels.height);
    return testing::AssertionFailure() << name << ": " << d.bad << " channels off, worst difference " << d.worst
                                       << " (see " << actual << ")";
}

namespace
{
#if defined(__SANITIZE_ADDRESS__)
// Keeps Mesa's driver mapped after its last context closes, so that the leak checker can name it.
void keepDriverLoaded()
{
    // RTLD_NODELETE keeps a library mapped for good. The result is ignored, so a library that
    // cannot be loaded is passed over.
    for (const char* lib : { "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so" })
        dlopen (lib, RTLD_NOW | RTLD_NODELETE);
}
#else
void keepDriverLoaded()
{
}
#endif

// Being made on first call, the pointer exists before initialiseJuce registers its exit handler.
// Exit runs in reverse order, so the handler comes before the pointer's destructor.
std::unique_ptr<juce::ScopedJuceInitialiser_GUI>& juceInitialiser()
{
    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    return gui;
}

// Shuts JUCE down before the process exits, so its timer thread is gone before the statics it
// uses are destroyed.
struct JuceEnvironment : testing::Environment
{
    // Does nothing if JUCE was never started, and leaves the exit handler an empty pointer.
    void TearDown() override { juceInitialiser().reset(); }
};
// GoogleTest takes ownership of the environment and deletes it.
testing::Environment* const juceEnvironment = testing::AddGlobalTestEnvironment (new JuceEnvironment);
} // namespace

void GLTestWindow::initialiseJuce()
{
    if (! juceInitialiser())
    {
        desktoptest::createWindowManagerAtoms();
        keepDriverLoaded();
        juceInitialiser() = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        // A benchmark has no test environment to tear down: JUCE shuts down at exit, before
        // the statics made until now are destroyed. Its list of objects to delete at shutdown
        // is made first (by an object of that kind), so that the list outlives the shutdown.
        {
            struct ListMaker : juce::DeletedAtShutdown
            {
            } listMaker;
        }
        std::atexit ([] { juceInitialiser().reset(); });
    }
}

void GLTestWindow::pump (int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    // Passing true makes the dispatch return at once when the queue is empty; the short sleep then
    // keeps the loop from spinning.
    while (std::chrono::steady_clock::now() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

GLTestWindow::GLTestWindow (int width, int height, float scale, bool ticking) : contentScale (scale)
{
    initialiseJuce();
    component = std::make_unique<juce::Component>();
    component->setOpaque (true);
    // Rounds to whole pixels: 33 logical pixels at scale 1.5 are 49.5, so the window gets 50.
    component->setBounds (40, 40, int (std::lround (float (width) * scale)),
                          int (std::lround (float (height) * scale)));
    component->addToDesktop (0);
    component->setVisible (true);
    // Settings and renderer must be in place before attachTo, which starts the context. It comes
    // up later on the render thread, hence the created flag.
    juce::TKVGLContextSettings::apply (glContext);
    glContext.setRenderer (this);
    glContext.attachTo (*component);
    if (ticking)
        startTimer (16);
}

void GLTestWindow::close()
{
    // The timer stops first, so no tick asks a detached context for a repaint. A second call finds
    // nothing left to do.
    stopTimer();
    glContext.detach();
}

GLTestWindow::~GLTestWindow()
{
    close();
    component->removeFromDesktop();
    component.reset();
    // Lets messages still queued for the removed window be handled.
    pump (10);
}

bool GLTestWindow::waitForFrames (int n, int timeoutMs)
{
    // Counts from now: after 7 frames, n = 2 waits for the ninth.
    const int target = frames.load() + n;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (frames.load() < target)
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        pump (2);
    }
    return true;
}

void GLTestWindow::runOnRenderThread (std::function<void()> fn)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    // The context may need messages dispatched before it starts. After 20 seconds the test is
    // marked failed and fn does not run.
    while (! created.load() && std::chrono::steady_clock::now() < end)
        pump (5);
    if (! created.load())
    {
        ADD_FAILURE() << "the OpenGL context did not start";
        return;
    }
    // The final true blocks until fn has finished, which keeps the reference to it valid.
    glContext.executeOnGLThread ([&fn] (juce::OpenGLContext&) { fn(); }, true);
}

Pixels GLTestWindow::capture()
{
    {
        std::lock_guard<std::mutex> l (captureLock);
        // Must be cleared before the request is raised; the other way round, a quick frame's
        // result could be wiped and the wait would run out.
        captureDone = false;
    }
    captureRequested = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    for (;;)
    {
        {
            std::lock_guard<std::mutex> l (captureLock);
            if (captureDone)
                return capturedPixels;
        }
        if (std::chrono::steady_clock::now() > end)
        {
            ADD_FAILURE() << "no frame was captured";
            return {};
        }
        pump (2);
    }
}

void GLTestWindow::newOpenGLContextCreated()
{
    if (onContextCreated)
        onContextCreated();
    // Set after the callback, so work sent by runOnRenderThread finds what the callback prepared.
    created = true;
}

void GLTestWindow::renderOpenGL()
{
    GLint vp[4] = { 0, 0, 0, 0 };
    glGetIntegerv (GL_VIEWPORT, vp);
    physicalWidth = vp[2];
    physicalHeight = vp[3];
    if (onRender)
        onRender();
    // The exchange clears the request as it reads it, so one request is served by one frame.
    if (captureRequested.exchange (false))
    {
        glBindFramebuffer (GL_FRAMEBUFFER, 0);
        // Read before the lock is taken, so a polling capture() is not held up by the GL transfer.
        Pixels p = readFramebuffer (vp[2], vp[3]);
        std::lock_guard<std::mutex> l (captureLock);
        capturedPixels = std::move (p);
        captureDone = true;
    }
    // Counted last, so waitForFrames sees a frame once its drawing and capture are done.
    ++frames;
}

void GLTestWindow::openGLContextClosing()
{
    if (onContextClosing)
        onContextClosing();
    created = false;
}

void GLTestWindow::timerCallback()
{
    // Runs before the repaint is triggered, so that frame can show what onTick published.
    if (onTick)
        onTick();
    glContext.triggerRepaint();
}
} // namespace qmrtest

// What the GL stack leaks (not our code): JUCE 7.0.5's GLX attach keeps its visual list, and
// Mesa's driver keeps per-process state.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this function by its name and drops leaks whose stack matches a pattern
    // by function, source file or module.
    return "leak:juce::OpenGLContext::Attachment::attach\n"
           "leak:swrast_dri.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libLLVM-15.so\n";
}
