#include "tools/render/EditorSession.h"
#include "tools/render/HostedPlugin.h"
#include "tools/render/TestSignal.h"
#include "tools/render/X11HostWindow.h"
#include "tests/support/TreePaths.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

// The editor of both deliverables, opened and closed by the render host's loaders (VST3 through
// JUCE's hosting, VST 2.4 through its own) in a window of the host's while the test signal plays
// through the plug-in in real time (48 kHz, 256-sample blocks). Needs an X display (xvfb-run).
//   editor_open_close/<format>   one opening (until the editor's window is there) and closing
//   editor_memory/<format>/<n>   n openings and closings (100 and 300) after 5 to warm up;
//                                counters: rss_growth_kib, heap_growth_kib (bytes in use by
//                                malloc), and both per opening
// Growth that scales with n is kept per opening; growth that does not is a cache filling once.
namespace
{
using qmr::render::EditorSession;
using qmr::render::HostedPlugin;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct Deliverable
{
    const char* label;
    const char* path;
};
const Deliverable deliverables[] = { { "VST3", QMR_VST3_PATH }, { "VST", QMR_VST2_PATH } };

// The plug-in prepared, with its editor session and the signal it plays.
struct Hosted
{
    explicit Hosted (const char* path)
        : plugin (HostedPlugin::load (juce::File (path))),
          input (qmr::render::TestSignal::make (sampleRate, 2, 30.0))
    {
        plugin->prepare (sampleRate, blockSize, 2);
        session = std::make_unique<EditorSession> (*plugin, input, sampleRate, blockSize);
    }
    ~Hosted()
    {
        session.reset();
        plugin->release();
    }

    std::unique_ptr<HostedPlugin> plugin;
    juce::AudioBuffer<float> input;
    std::unique_ptr<EditorSession> session;
};

double residentKib()
{
    std::ifstream statm ("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / 1024.0;
}

double heapKib()
{
    return (double) mallinfo2().uordblks / 1024.0;
}

void openClose (benchmark::State& state, const Deliverable& d)
{
    Hosted hosted (d.path);
    hosted.session->open();
    hosted.session->close();
    for (auto _ : state)
    {
        hosted.session->open();
        hosted.session->close();
    }
}

void memory (benchmark::State& state, const Deliverable& d)
{
    Hosted hosted (d.path);
    const auto cycles = [&] (int n) {
        for (int i = 0; i < n; ++i)
        {
            hosted.session->open();
            hosted.session->close();
        }
        hosted.session->pump (0.5);
    };
    cycles (5);
    malloc_trim (0);
    const double rss = residentKib(), heap = heapKib();
    const int n = (int) state.range (0);
    for (auto _ : state)
        cycles (n);
    malloc_trim (0);
    state.counters["rss_growth_kib"] = residentKib() - rss;
    state.counters["heap_growth_kib"] = heapKib() - heap;
    state.counters["rss_kib_per_opening"] = (residentKib() - rss) / n;
    state.counters["heap_kib_per_opening"] = (heapKib() - heap) / n;
}
} // namespace

int main (int argc, char** argv)
{
    // One arena for every thread, so that mallinfo2 sees the heap of all of them.
    mallopt (M_ARENA_MAX, 1);
    if (! qmr::render::X11HostWindow::createWindowManagerAtoms())
    {
        std::fprintf (stderr, "qmr_editor_bench: needs an X display (run it under xvfb-run)\n");
        return 1;
    }
    juce::ScopedJuceInitialiser_GUI juceInit;

    for (const auto& d : deliverables)
    {
        benchmark::RegisterBenchmark ((std::string ("editor_open_close/") + d.label).c_str(),
                                      [&d] (benchmark::State& st) { openClose (st, d); })
            ->Unit (benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark ((std::string ("editor_memory/") + d.label).c_str(),
                                      [&d] (benchmark::State& st) { memory (st, d); })
            ->Unit (benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations (1)
            ->Arg (100)
            ->Arg (300);
    }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
