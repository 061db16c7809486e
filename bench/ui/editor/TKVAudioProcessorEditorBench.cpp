// Editor construction and teardown with the OpenGL context off and attached on the desktop, and
// the heap an open editor holds (glibc's allocated bytes with the editor alive, less without).
// Needs a display with OpenGL:
//
//     xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" build/bench/ui/editor/bench_editor_window
#include "core/ProcessorTestSupport.h"
#include "support/DesktopTestSupport.h"
#include "support/GLTestWindow.h"
#include "ui/editor/TKVAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

using juce::TKVAudioProcessorEditor;

namespace
{
struct Environment
{
    Environment()
    {
        desktoptest::createWindowManagerAtoms();
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    proctest::IsolatedFolders folders;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    proctest::ProductProcessor processor;
};

// Kept to the end of the process: JUCE must outlive the processor, and static destruction
// would end JUCE first.
Environment& environment()
{
    static auto* e = new Environment();
    return *e;
}

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

void construct (benchmark::State& state)
{
    const bool gl = state.range (0) != 0;
    auto& env = environment();
    TKVAudioProcessorEditor::attachesGL().store (gl);
    double heap = 0.0;
    for (auto _ : state)
    {
        const auto before = heapInUse();
        auto editor = std::make_unique<TKVAudioProcessorEditor> (env.processor);
        if (gl)
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
        heap += double (heapInUse()) - double (before);
        editor.reset();
    }
    state.counters["heap_kB"] = heap / double (state.iterations()) / 1024.0;
    TKVAudioProcessorEditor::attachesGL().store (true);
}
} // namespace

BENCHMARK (construct)->ArgName ("gl")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (40);
