#include "tools/render/HostedPlugin.h"
#include "tools/render/X11HostWindow.h"

#include <juce_events/juce_events.h>
#include <juce_opengl/juce_opengl.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The built VST3's editor in a window of the render host's, loaded through JUCE's hosting, with
// no audio (Mesa under Xvfb). Needs an X display (xvfb-run).
//   editor_rest/<editor>/scale:<n>   the CPU time of the whole process (every thread, Mesa's
//                                    too) over `restSeconds` of wall time with the editor open
//                                    and nothing moving, after `settleSeconds`, the plug-in
//                                    loaded and prepared; the editor is ours or a plain JUCE 7
//                                    editor built here (a component with an attached OpenGL
//                                    context that clears and paints one colour); counters cpu_s, cpu_per_wall and, for ours,
//                                    ratio_to_plain (against the plain editor's median)
//   editor_first_frame/scale:<n>     from asking the plug-in for its editor (construction and
//                                    setVisible) until its window shows a picture of the full
//                                    size with more than one colour (at scale 2 the window
//                                    reaches past a 1920-pixel screen: run with a 2560 x 1600 one)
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

constexpr double restSeconds = 3.0, settleSeconds = 1.5;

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

// A plain JUCE OpenGL editor: the context renders only when the component repaints.
struct PlainEditor : juce::Component, juce::OpenGLRenderer
{
    explicit PlainEditor (float scale)
    {
        setSize (492, 482);
        setTransform (juce::AffineTransform::scale (scale));
        context.setRenderer (this);
        context.attachTo (*this);
        setTopLeftPosition (X11HostWindow::left, X11HostWindow::top);
        addToDesktop (0);
        setVisible (true);
    }
    ~PlainEditor() override { context.detach(); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff404040)); }
    void newOpenGLContextCreated() override {}
    void renderOpenGL() override { juce::OpenGLHelpers::clear (juce::Colour (0xff333333)); }
    void openGLContextClosing() override {}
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

// The plain editor's runs so far, by scale: its repetitions run before ours.
std::map<int, std::vector<double>> plainRuns;

double medianOf (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double restCpu (const std::function<void()>& settle)
{
    settle();
    const double start = processCpuSeconds();
    pump (restSeconds);
    return processCpuSeconds() - start;
}

void restPlain (benchmark::State& state)
{
    const float scale = float (state.range (0));
    // The plug-in is loaded and prepared in both cases: only the editor differs.
    Loaded loaded;
    double c = 0.0;
    for (auto _ : state)
    {
        auto editor = std::make_unique<PlainEditor> (scale);
        c = restCpu ([] { pump (settleSeconds); });
        state.SetIterationTime (c);
        editor.reset();
        pump (0.1);
    }
    plainRuns[int (state.range (0))].push_back (c);
    state.counters["cpu_per_wall"] = c / restSeconds;
}

void restOurs (benchmark::State& state)
{
    const float scale = float (state.range (0));
    Loaded loaded;
    double c = 0.0;
    for (auto _ : state)
    {
        if (! loaded.plugin->openEditor())
        {
            state.SkipWithError ("no editor");
            return;
        }
        loaded.plugin->setEditorScale (scale);
        c = restCpu ([] { pump (settleSeconds); });
        state.SetIterationTime (c);
        loaded.plugin->closeEditor();
        pump (0.1);
    }
    state.counters["cpu_per_wall"] = c / restSeconds;
    const double plain = medianOf (plainRuns[int (state.range (0))]);
    if (plain > 0.0)
        state.counters["ratio_to_plain"] = c / plain;
}

bool shows (unsigned long window, int width, int& seenWidth)
{
    const auto picture = X11HostWindow::captureEditor (window);
    seenWidth = picture.isNull() ? 0 : picture.getWidth();
    if (picture.isNull() || picture.getWidth() != width)
        return false;
    const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readOnly);
    const auto first = data.getPixelColour (0, 0);
    for (int y = 0; y < picture.getHeight(); y += 2)
        for (int x = 0; x < picture.getWidth(); x += 2)
            if (data.getPixelColour (x, y) != first)
                return true;
    return false;
}

void firstFrame (benchmark::State& state)
{
    const float scale = float (state.range (0));
    Loaded loaded;
    int seenWidth = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        if (! loaded.plugin->openEditor())
        {
            state.SkipWithError ("no editor");
            return;
        }
        loaded.plugin->setEditorScale (scale);
        const auto end = start + std::chrono::seconds (10);
        const unsigned long window = loaded.plugin->getEditorWindow();
        while (! shows (window, int (492 * scale), seenWidth) && Clock::now() < end)
            pump (0.002);
        if (seenWidth == 0)
        {
            loaded.plugin->closeEditor();
            state.SkipWithError ("no picture of the editor's window: it shows nothing or reaches past the "
                                 "screen (at scale 2 run under a 2560 x 1600 screen)");
            return;
        }
        state.SetIterationTime (std::chrono::duration<double> (Clock::now() - start).count());
        loaded.plugin->closeEditor();
        pump (0.2);
    }
    state.counters["width"] = seenWidth;
}

double worst (const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element (v.begin(), v.end());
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

    // Five runs of one iteration each: the median and the worst of them.
    const auto add = [] (const std::string& name, void (*run) (benchmark::State&), int scale,
                         benchmark::TimeUnit unit) {
        benchmark::RegisterBenchmark ((name + "/scale:" + std::to_string (scale)).c_str(), run)
            ->Arg (scale)
            ->UseManualTime()
            ->Unit (unit)
            ->Iterations (1)
            ->Repetitions (5)
            ->ComputeStatistics ("worst", worst);
    };
    for (const int scale : { 1, 2 })
    {
        add ("editor_rest/plain", restPlain, scale, benchmark::kSecond);
        add ("editor_rest/ours", restOurs, scale, benchmark::kSecond);
        add ("editor_first_frame", firstFrame, scale, benchmark::kMillisecond);
    }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
