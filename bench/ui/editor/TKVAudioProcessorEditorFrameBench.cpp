// The editor in a host-like window with audio playing in real time (Mesa under Xvfb):
// - open: from making the editor to its first composited frame, and to the first frame that
//   shows the layout picture;
// - frame: one whole render-thread frame (the callback's start to the end of the GPU's work
//   before the swap, ended with glFinish) at the timer's pace with every meter moving, at host
//   scale 1 and 2, the advanced pane closed or open, the controls idle or one slider dragged
//   through the window; counters: the median and the worst frame, and the sketch's draws left
//   out for their budget;
// - tick: one timer tick while the host automates all 12 parameters every tick;
// - restTick: one timer tick of an editor at rest, and the frames it asked for;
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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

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

// A slider's drag through the window's peer, one step per frame, back and forth.
struct SliderDrag
{
    explicit SliderDrag (TKVAudioProcessorEditor& e) : editor (e)
    {
        for (auto& c : editor.mControls)
            if (c != nullptr && c->description.controlKind == juce::TKVControlKind::slider && c->isShowing())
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

// The sketch's draws left out for their budget so far (render thread).
uint64_t budgetSkips (editortest::EditorHost& host)
{
    uint64_t skips = 0;
    host.onRenderThread ([&] (TKVAudioProcessorEditor& e) {
        if (auto* sketch = e.mSketch.getSketch())
            for (const auto& element : sketch->elements)
                skips += element->budgetSkips;
    });
    return skips;
}

void frame (benchmark::State& state)
{
    environment();
    const float hostScale = float (state.range (0));
    const bool drag = state.range (1) != 0;
    const bool pane = state.range (2) != 0;
    // Render thread: each whole frame, from the callback's start to the end of the GPU's work
    // before the swap.
    std::mutex lock;
    std::vector<double> frames;
    editortest::EditorHost host;
    host.onRender = [&] (TKVAudioProcessorEditor& e) {
        juce::gl::glFinish();
        const auto now = std::chrono::duration_cast<std::chrono::nanoseconds> (
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
        const std::lock_guard<std::mutex> l (lock);
        frames.push_back (double (now - e.mLastRenderStart.load()) / 1.0e6);
    };
    const auto composited = [&] {
        const std::lock_guard<std::mutex> l (lock);
        return frames.size();
    };
    host.startAudio();
    auto& editor = host.open();
    editor.setAdvancedPaneOpen (pane, true);
    editor.setScaleFactor (hostScale);
    editortest::EditorHost::pumpUntil (
        [&] { return host.layoutImageWidth.load() == int (float (pane ? 692 : 492) * hostScale); }, 10000);
    host.waitForFrames (30);
    std::unique_ptr<SliderDrag> slider;
    if (drag)
    {
        slider = std::make_unique<SliderDrag> (editor);
        if (slider->control == nullptr)
            state.SkipWithError ("no slider");
    }
    const uint64_t skipsBefore = budgetSkips (host);
    std::vector<double> measured;
    for (auto _ : state)
    {
        if (slider != nullptr)
            slider->step();
        // The frames the editor's timer asks for (every meter moves in each).
        const size_t target = composited() + 1;
        editortest::EditorHost::pumpUntil ([&] { return composited() >= target; }, 10000);
        double ms = 0.0;
        {
            const std::lock_guard<std::mutex> l (lock);
            ms = frames.back();
        }
        measured.push_back (ms);
        state.SetIterationTime (ms / 1000.0);
    }
    std::sort (measured.begin(), measured.end());
    if (! measured.empty())
    {
        state.counters["median_ms"] = measured[measured.size() / 2];
        state.counters["worst_ms"] = measured.back();
    }
    state.counters["budget_skips"] = double (budgetSkips (host) - skipsBefore);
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

// One timer tick of an editor at rest (no audio, nothing moving), the pane closed or open.
void restTick (benchmark::State& state)
{
    environment();
    editortest::EditorHost host;
    auto& editor = host.open();
    editor.setAdvancedPaneOpen (state.range (0) != 0, true);
    host.waitForFrames (30);
    editortest::EditorHost::pumpUntil ([&] { return false; }, 1000);
    const uint64_t requests = editor.mFrameRequests.load();
    for (auto _ : state)
        editor.timerCallback();
    state.counters["frames_asked"] = double (editor.mFrameRequests.load() - requests);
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
    ->ArgNames ({ "host", "drag", "pane" })
    ->Args ({ 1, 0, 0 })
    ->Args ({ 1, 0, 1 })
    ->Args ({ 1, 1, 0 })
    ->Args ({ 2, 0, 0 })
    ->Args ({ 2, 0, 1 })
    ->Args ({ 2, 1, 1 })
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (120);
BENCHMARK (tick)->Unit (benchmark::kMicrosecond)->Iterations (2000);
BENCHMARK (restTick)->ArgName ("pane")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond)->Iterations (2000);
BENCHMARK (memory)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (menuFrame)
    ->ArgName ("menu")
    ->Arg (1)
    ->Arg (0)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (240);
