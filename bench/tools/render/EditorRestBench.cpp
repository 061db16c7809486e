#include "tools/render/HostedPlugin.h"
#include "tools/render/X11HostWindow.h"
#include "tools/render/X11PictureWatch.h"
#include "tests/support/TreePaths.h"

#include <juce_events/juce_events.h>
#include <juce_opengl/juce_opengl.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The built VST3's editor in a window of the render host's, loaded through JUCE's hosting, with
// no audio (Mesa under Xvfb). Needs an X display (xvfb-run).
//   editor_rest/scale:<n>            the CPU time of the whole process (every thread, Mesa's
//                                    too) over `restSeconds` of wall time with an editor open and
//                                    nothing moving, after `settleSeconds`, the plug-in loaded and
//                                    prepared; the editor is a plain JUCE 7 editor built here (a
//                                    component with an attached OpenGL context that clears and
//                                    paints one colour) or ours, in turns, `rounds` times, so that
//                                    both meet the same load. Counters: the median and worst of
//                                    each (plain_s, plain_worst_s, ours_s, ours_worst_s), ratio
//                                    (ours' median over the plain one's) and the median and worst
//                                    of the rounds' own ratios (round_ratio, round_ratio_worst)
//   editor_first_frame/scale:<n>     from asking the plug-in for its editor (construction and
//                                    setVisible) until the screen shows a picture of the editor's
//                                    full width with more than one colour, watched from a thread
//                                    of its own, not the host's message thread (at scale 2 the
//                                    window reaches past a 1920-pixel screen: run with a
//                                    2560 x 1600 one); each repetition loads the plug-in anew.
//                                    Counter shown_ms: the same from the host's setVisible (the
//                                    editor built), where the first picture proper begins
//   editor_first_frame_plain/scale:<n>
//                                    the same for a plain JUCE 7 window built here at the editor's
//                                    size, with its OpenGL settings (8-bit colour, 16-bit depth,
//                                    4x multisampling, OpenGL 3.2, no component painting), whose
//                                    first frame clears it in two colours: the floor of JUCE and
//                                    Mesa alone. It lives in the host's process, whose display
//                                    connection and GL driver stay open between repetitions
// QMR_BENCH_VST3 names another VST3 bundle to measure in place of the built one.
namespace juce
{
// JUCE's one-message step of its message loop (Linux).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using Clock = std::chrono::steady_clock;
using qmr::render::HostedPlugin;
using qmr::render::X11HostWindow;

constexpr double restSeconds = 4.0, settleSeconds = 1.5;
constexpr int rounds = 7;

double processCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return double (t.tv_sec) + double (t.tv_nsec) * 1.0e-9;
}

const char* pluginPath()
{
    const char* other = std::getenv ("QMR_BENCH_VST3");
    return other != nullptr && *other != 0 ? other : QMR_VST3_PATH;
}

// The host's loop: each turn the queued messages, then a millisecond's sleep.
void pump (double seconds)
{
    const auto end = Clock::now()
        + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (seconds));
    do
    {
        for (int i = 0; i < 256 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    } while (Clock::now() < end);
}

// A plain JUCE OpenGL editor: the context renders only when the component repaints, and clears
// the window in one colour. With the editor's OpenGL settings (8-bit colour, 16-bit depth, 4x
// multisampling, OpenGL 3.2, no component painting) it clears the left half and the right half
// in two.
struct PlainEditor : juce::Component, juce::OpenGLRenderer
{
    PlainEditor (float scale, bool editorSettings = false) : twoColours (editorSettings)
    {
        setSize (juce::roundToInt (492 * scale), juce::roundToInt (482 * scale));
        if (editorSettings)
        {
            juce::OpenGLPixelFormat format (8, 8, 16, 0);
            format.multisamplingLevel = 4;
            context.setPixelFormat (format);
            context.setMultisamplingEnabled (true);
            context.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
            context.setComponentPaintingEnabled (false);
        }
        context.setRenderer (this);
        context.attachTo (*this);
        setTopLeftPosition (X11HostWindow::left, X11HostWindow::top);
        addToDesktop (0);
        setVisible (true);
    }
    ~PlainEditor() override { context.detach(); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff404040)); }
    void newOpenGLContextCreated() override {}
    void renderOpenGL() override
    {
        using namespace juce::gl;
        juce::OpenGLHelpers::clear (juce::Colour (0xff333333));
        if (! twoColours)
            return;
        const int w = juce::roundToInt (context.getRenderingScale() * getWidth());
        const int h = juce::roundToInt (context.getRenderingScale() * getHeight());
        glEnable (GL_SCISSOR_TEST);
        glScissor (w / 2, 0, w - w / 2, h);
        juce::OpenGLHelpers::clear (juce::Colour (0xff808080));
        glDisable (GL_SCISSOR_TEST);
    }
    void openGLContextClosing() override {}
    const bool twoColours;
    juce::OpenGLContext context;
};

struct Loaded
{
    Loaded() : plugin (HostedPlugin::load (juce::File (pluginPath()))) { plugin->prepare (48000.0, 256, 2); }
    ~Loaded()
    {
        plugin->closeEditor();
        plugin->idleEditor();
        plugin->release();
    }
    std::unique_ptr<HostedPlugin> plugin;
};

double medianOf (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double worstOf (const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element (v.begin(), v.end());
}

double restCpu()
{
    pump (settleSeconds);
    const double start = processCpuSeconds();
    pump (restSeconds);
    return processCpuSeconds() - start;
}

void rest (benchmark::State& state)
{
    const float scale = float (state.range (0));
    // The plug-in is loaded and prepared in both cases: only the editor differs.
    Loaded loaded;
    std::vector<double> plain, ours, ratios;
    for (auto _ : state)
        for (int round = 0; round < rounds; ++round)
        {
            {
                const PlainEditor editor (scale);
                plain.push_back (restCpu());
            }
            pump (0.1);
            if (! loaded.plugin->openEditor())
            {
                state.SkipWithError ("no editor");
                return;
            }
            loaded.plugin->setEditorScale (scale);
            ours.push_back (restCpu());
            loaded.plugin->closeEditor();
            pump (0.1);
            ratios.push_back (plain.back() > 0.0 ? ours.back() / plain.back() : 0.0);
        }
    const double plainMedian = medianOf (plain), oursMedian = medianOf (ours);
    state.SetIterationTime (oursMedian);
    state.counters["plain_s"] = plainMedian;
    state.counters["plain_worst_s"] = worstOf (plain);
    state.counters["ours_s"] = oursMedian;
    state.counters["ours_worst_s"] = worstOf (ours);
    state.counters["ratio"] = plainMedian > 0.0 ? oursMedian / plainMedian : 0.0;
    state.counters["round_ratio"] = medianOf (ratios);
    state.counters["round_ratio_worst"] = worstOf (ratios);
}

void firstFrame (benchmark::State& state)
{
    const float scale = float (state.range (0));
    const int width = int (492 * scale);
    Loaded loaded;
    int seenWidth = 0;
    double shownMs = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        if (! loaded.plugin->openEditor())
        {
            state.SkipWithError ("no editor");
            return;
        }
        loaded.plugin->setEditorScale (scale);
        const qmr::render::X11PictureWatch watch (loaded.plugin->getEditorWindow(), width);
        const auto end = start + std::chrono::seconds (10);
        while (! watch.hasSeen() && Clock::now() < end)
            pump (0.002);
        seenWidth = watch.lastWidth();
        if (! watch.hasSeen())
        {
            loaded.plugin->closeEditor();
            state.SkipWithError (seenWidth < 0 ? "the editor's window reaches past the screen (at scale 2 run under a "
                                                 "2560 x 1600 screen)"
                                               : "no picture of the editor's window");
            return;
        }
        state.SetIterationTime (std::chrono::duration<double> (watch.seenAt() - start).count());
        const auto shown = loaded.plugin->getEditorShownAt();
        shownMs = std::chrono::duration<double, std::milli> (watch.seenAt() - (shown > start ? shown : start)).count();
        loaded.plugin->closeEditor();
        pump (0.2);
    }
    state.counters["width"] = seenWidth;
    state.counters["shown_ms"] = shownMs;
}

void firstFramePlain (benchmark::State& state)
{
    const float scale = float (state.range (0));
    const int width = int (492 * scale);
    for (auto _ : state)
    {
        const auto start = Clock::now();
        bool seen = false;
        {
            const PlainEditor window (scale, true);
            auto* peer = window.getPeer();
            const qmr::render::X11PictureWatch watch (
                peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0, width,
                qmr::render::X11PictureWatch::Watched::window);
            const auto end = start + std::chrono::seconds (10);
            while (! watch.hasSeen() && Clock::now() < end)
                pump (0.002);
            seen = watch.hasSeen();
            if (seen)
                state.SetIterationTime (std::chrono::duration<double> (watch.seenAt() - start).count());
        }
        pump (0.2);
        if (! seen)
        {
            state.SkipWithError ("no picture of the plain window");
            return;
        }
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (! X11HostWindow::createWindowManagerAtoms())
    {
        std::fprintf (stderr, "qmr_editor_rest_bench: needs an X display (run it under xvfb-run)\n");
        return 1;
    }
    juce::ScopedJuceInitialiser_GUI juceInit;

    for (const int scale : { 1, 2 })
    {
        const std::string suffix = "/scale:" + std::to_string (scale);
        // One run of `rounds` turns: its counters carry the medians and the worst.
        benchmark::RegisterBenchmark (("editor_rest" + suffix).c_str(), rest)
            ->Arg (scale)
            ->UseManualTime()
            ->Unit (benchmark::kSecond)
            ->Iterations (1);
        // Seven runs of one iteration each (ours with the plug-in loaded anew each time): the
        // median and the worst of them.
        for (const auto& [name, function] : { std::pair { "editor_first_frame", firstFrame },
                                              std::pair { "editor_first_frame_plain", firstFramePlain } })
            benchmark::RegisterBenchmark ((name + suffix).c_str(), function)
                ->Arg (scale)
                ->UseManualTime()
                ->Unit (benchmark::kMillisecond)
                ->Iterations (1)
                ->Repetitions (7)
                ->ComputeStatistics ("worst", worstOf);
    }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
