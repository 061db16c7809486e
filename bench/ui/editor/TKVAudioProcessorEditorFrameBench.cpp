// The editor in a host-like window with audio playing in real time (Mesa under Xvfb):
// - open: from making the editor to its first composited frame, and to the first frame that
//   shows the layout picture;
// - frame: one render-thread frame at 60 Hz with every meter moving, at host scale 1 and 2, the
//   controls idle or one slider dragged through the window, split into the layout copy, the
//   sketch and the compositing (each part ended with glFinish, so llvmpipe's work counts where
//   it is asked for);
// - tick: one timer tick while the host automates all 12 parameters every tick;
// - memory: the heap growth over 100 open and close cycles with frames drawn;
// - menu frame: one timer tick and the next whole frame (ended with glFinish), the pane open so
//   that all seven meters move, while the context menu's window is open over the editor (and
//   without it, for comparison).
//
//     xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" build/bench/ui/editor/bench_editor_frame
#include "EditorBenchDesktop.h"
#include "ui/editor/EditorHostHarness.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using juce::TKVAudioProcessorEditor;

namespace
{
struct Environment : EditorBenchDesktop
{
    Environment() : EditorBenchDesktop (true) {}
};

Environment& environment()
{
    return keptToTheEnd<Environment>();
}

double nowMs()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

void open (benchmark::State& state)
{
    environment();
    editortest::EditorHost host;
    host.startAudio();
    double toLayout = 0.0;
    for (auto _ : state)
    {
        const double start = nowMs();
        host.open();
        if (! host.waitForFrames (1, 10000))
            state.SkipWithError ("no frame");
        state.SetIterationTime ((nowMs() - start) / 1000.0);
        editortest::EditorHost::pumpUntil ([&] { return host.layoutImageWidth.load() > 0; }, 10000);
        toLayout += nowMs() - start;
        host.close();
    }
    state.counters["to_layout_ms"] = toLayout / double (state.iterations());
}

// One frame's parts, timed on the render thread before the frame's own drawing.
struct FrameParts
{
    double layout = 0.0, sketch = 0.0, composite = 0.0;
};

FrameParts timeFrameParts (editortest::EditorHost& host)
{
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    FrameParts parts;
    host.processor.mEditorRenderQueue.pushWaiting ([&] (TKVAudioProcessorEditor* e) {
        using namespace juce::gl;
        const auto* frame = e->mFrames.read();
        if (frame != nullptr && e->mGPUContext != nullptr && e->mWindowTarget != nullptr)
        {
            GLint viewport[4] {};
            glGetIntegerv (GL_VIEWPORT, viewport);
            e->mGPUContext->pushRenderTarget (e->mWindowTarget.get());
            glFinish();
            const double t0 = nowMs();
            e->drawLayoutImage (viewport[2], viewport[3]);
            glFinish();
            const double t1 = nowMs();
            if (! frame->covered)
            {
                e->mSketch.applyPendingSettings (e->mOpenGLContext);
                e->mSketch.renderSketch();
            }
            glFinish();
            const double t2 = nowMs();
            glEnable (GL_BLEND);
            glBlendFunc (GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            e->compositeFrame (*frame);
            glFinish();
            const double t3 = nowMs();
            glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            e->mGPUContext->popRenderTarget();
            parts = { t1 - t0, t2 - t1, t3 - t2 };
        }
        const std::lock_guard<std::mutex> l (lock);
        finished = true;
        done.notify_all();
    });
    editortest::EditorHost::pumpUntil (
        [&] {
            const std::lock_guard<std::mutex> l (lock);
            return finished;
        },
        10000);
    return parts;
}

// A slider's drag through the window's peer, one step per frame, back and forth.
struct SliderDrag
{
    explicit SliderDrag (TKVAudioProcessorEditor& e) : editor (e)
    {
        for (auto& c : editor.mControls)
            if (c != nullptr && c->description.controlKind == 0 && c->isShowing())
            {
                control = c.get();
                break;
            }
        if (control == nullptr)
            return;
        centre = editor.getLocalPoint (control, control->getLocalBounds().getCentre()).toFloat();
        send (centre, false);
        send (centre, true);
    }
    ~SliderDrag()
    {
        if (control != nullptr)
            send (centre + juce::Point<float> (0.0f, offset), false);
    }
    void step()
    {
        if (control == nullptr)
            return;
        offset += direction * 3.0f;
        if (std::abs (offset) > 60.0f)
            direction = -direction;
        send (centre + juce::Point<float> (0.0f, offset), true);
    }
    void send (juce::Point<float> p, bool down)
    {
        time += 16;
        const juce::ModifierKeys keys = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)
                                             : juce::ModifierKeys();
        if (auto* peer = editor.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, keys, down ? 0.5f : 0.0f, 0.0f,
                                    time);
    }

    TKVAudioProcessorEditor& editor;
    juce::TKVControl* control = nullptr;
    juce::Point<float> centre;
    float offset = 0.0f, direction = 1.0f;
    juce::int64 time = 100000;
};

void frame (benchmark::State& state)
{
    environment();
    const float hostScale = float (state.range (0));
    const bool drag = state.range (1) != 0;
    editortest::EditorHost host;
    host.startAudio();
    auto& editor = host.open();
    editor.setScaleFactor (hostScale);
    editortest::EditorHost::pumpUntil ([&] { return host.layoutImageWidth.load() == int (492 * hostScale); }, 10000);
    host.waitForFrames (30);
    std::unique_ptr<SliderDrag> slider;
    if (drag)
    {
        slider = std::make_unique<SliderDrag> (editor);
        if (slider->control == nullptr)
            state.SkipWithError ("no slider");
    }
    FrameParts sum;
    for (auto _ : state)
    {
        if (slider != nullptr)
            slider->step();
        host.waitForFrames (1);
        const auto parts = timeFrameParts (host);
        state.SetIterationTime ((parts.layout + parts.sketch + parts.composite) / 1000.0);
        sum.layout += parts.layout;
        sum.sketch += parts.sketch;
        sum.composite += parts.composite;
    }
    const double n = double (state.iterations());
    state.counters["layout_ms"] = sum.layout / n;
    state.counters["sketch_ms"] = sum.sketch / n;
    state.counters["composite_ms"] = sum.composite / n;
    slider.reset();
    host.close();
}

void tick (benchmark::State& state)
{
    environment();
    editortest::EditorHost host;
    auto& editor = host.open();
    host.waitForFrames (5);
    int step = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ++step;
        for (int i = 0; i < juce::TKVAudioProcessor::numParameters; ++i)
            if (auto* p = host.processor.mParameters[size_t (i)])
                p->setValueNotifyingHost (float ((step + i) % 11) / 10.0f);
        state.ResumeTiming();
        editor.timerCallback();
    }
    host.close();
}

void memory (benchmark::State& state)
{
    environment();
    editortest::EditorHost host;
    host.startAudio();
    // One cycle first: what the process keeps once (fonts, shaders, the look and feel cache).
    host.open();
    host.waitForFrames (3);
    host.close();
    double growth = 0.0;
    for (auto _ : state)
    {
        malloc_trim (0);
        const double before = double (mallinfo2().uordblks);
        for (int i = 0; i < 100; ++i)
        {
            host.open();
            host.waitForFrames (2);
            host.close();
        }
        malloc_trim (0);
        growth += double (mallinfo2().uordblks) - before;
    }
    state.counters["growth_kB"] = growth / double (state.iterations()) / 1024.0;
}
void menuFrame (benchmark::State& state)
{
    environment();
    editortest::EditorHost host;
    // Render thread: the whole frame, from its start to the end of the GPU's work.
    std::atomic<double> renderMs { 0.0 };
    host.onRender = [&renderMs] (TKVAudioProcessorEditor& e) {
        juce::gl::glFinish();
        const auto now = std::chrono::duration_cast<std::chrono::nanoseconds> (
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
        renderMs.store (double (now - e.mLastRenderStart.load()) / 1.0e6);
    };
    host.startAudio();
    auto& editor = host.open();
    editor.setAdvancedPaneOpen (true, true);
    editortest::EditorHost::pumpUntil ([&] { return host.layoutImageWidth.load() == 692; }, 10000);
    host.waitForFrames (30);

    const bool menu = state.range (0) != 0;
    auto& desktop = juce::Desktop::getInstance();
    const int windows = desktop.getNumComponents();
    // A menu closes once no window of the process has the focus.
    juce::Desktop::setMousePosition ({ 1900, 1060 });
    editor.toFront (true);
    editor.grabKeyboardFocus();
    if (menu)
    {
        editor.showContextMenu ({ 250, 200 }, nullptr);
        if (! editortest::EditorHost::pumpUntil ([&] { return desktop.getNumComponents() > windows; }, 5000))
            state.SkipWithError ("no menu window");
    }

    double tickSum = 0.0, renderSum = 0.0;
    for (auto _ : state)
    {
        const double start = nowMs();
        editor.timerCallback();
        const double tick = nowMs() - start;
        host.waitForFrames (1);
        const double render = renderMs.load();
        state.SetIterationTime ((tick + render) / 1000.0);
        tickSum += tick;
        renderSum += render;
    }
    if (editor.menuOpen != menu)
        state.SkipWithError ("the menu closed");
    const double n = double (state.iterations());
    state.counters["tick_ms"] = tickSum / n;
    state.counters["render_ms"] = renderSum / n;
    juce::PopupMenu::dismissAllActiveMenus();
    host.waitForFrames (2);
    host.close();
}
} // namespace

BENCHMARK (open)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (frame)
    ->ArgNames ({ "host", "drag" })
    ->Args ({ 1, 0 })
    ->Args ({ 1, 1 })
    ->Args ({ 2, 0 })
    ->Args ({ 2, 1 })
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (120);
BENCHMARK (tick)->Unit (benchmark::kMicrosecond)->Iterations (2000);
BENCHMARK (memory)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (menuFrame)
    ->ArgName ("menu")
    ->Arg (1)
    ->Arg (0)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (240);
