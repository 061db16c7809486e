// Building the diagnostics menu (the brief facts with their store test, the panel's runs and its
// one measurement) and one repaint of the panel at scale 1 and 2. Needs a display:
//
//     xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" build/bench/ui/editor/bench_editor_diagnostics
#include "EditorBenchDesktop.h"
#include "core/ProcessorTestSupport.h"
#include "ui/editor/TKVAudioProcessorEditor.h"
#include "ui/editor/TextCaches.h"
#include "ui/toolkit/look/TKVLookAndFeel.h"

#include <benchmark/benchmark.h>

using juce::TKVAudioProcessorEditor;

namespace
{
struct Environment : EditorBenchDesktop
{
    // The processor is made here, not as a plain member, so that it starts once the base has JUCE
    // running and the store in its own folder. OpenGL is turned off before the editor exists.
    Environment() : EditorBenchDesktop (true)
    {
        TKVAudioProcessorEditor::attachesGL().store (false);
        processor = std::make_unique<proctest::ProductProcessor>();
        editor = std::make_unique<TKVAudioProcessorEditor> (*processor);
    }
    std::unique_ptr<proctest::ProductProcessor> processor;
    // Declared after the processor it refers to, so it would be destroyed first.
    std::unique_ptr<TKVAudioProcessorEditor> editor;
};

Environment& environment()
{
    return keptToTheEnd<Environment>();
}

void buildDiagnosticsMenu (benchmark::State& state)
{
    auto& env = environment();
    for (auto _ : state)
    {
        // The menu is built and destroyed within each pass, so both are timed.
        auto menu = env.editor->buildDiagnosticsMenu();
        benchmark::DoNotOptimize (menu);
    }
}
BENCHMARK (buildDiagnosticsMenu)->Unit (benchmark::kMicrosecond);

void repaintPanel (benchmark::State& state)
{
    auto& env = environment();
    const float scale = float (state.range (0));
    juce::TextCaches panel (env.editor->getDiagnosticInfo (true), env.editor->mCPUUsage[0], env.editor->mCPUUsage[1],
                            {});
    // Held until the end of the function, since the panel keeps no ownership of its look and feel.
    auto laf = juce::TKVLookAndFeel::getShared();
    panel.setLookAndFeel (laf.get());
    // Fixed readings, so that both scales start from the same values.
    env.editor->mCPUUsage[0]->mUsage.store (3.25f);
    env.editor->mCPUUsage[1]->mUsage.store (12.0f);
    // Sized in physical pixels: at scale 2, twice the panel's width and height, in plain memory.
    juce::Image image (juce::Image::ARGB, int (float (panel.getWidth()) * scale),
                       int (float (panel.getHeight()) * scale), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        // A new context each pass, as the transform accumulates: reused at scale 2, the second
        // pass would draw at 4.
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        panel.paintEntireComponent (g, false);
    }
    // Detached first, because laf is destroyed before the panel.
    panel.setLookAndFeel (nullptr);
}
BENCHMARK (repaintPanel)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
} // namespace
