// Editor construction and teardown with the OpenGL context off and attached on the desktop, and
// the heap an open editor holds (glibc's allocated bytes with the editor alive, less without).
// A right click on a control to its context menu: the target, the clipboard read (JUCE's X
// selection) and the menu built; and up to the menu's window on the desktop.
// Needs a display with OpenGL:
//
//     xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" build/bench/ui/editor/bench_editor_window
#include "EditorBenchDesktop.h"
#include "core/ProcessorTestSupport.h"
#include "support/GLTestWindow.h"
#include "ui/editor/EditorMenuTestSupport.h"
#include "ui/toolkit/MessagePump.h"
#include "ui/editor/TKVAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

using juce::TKVAudioProcessorEditor;

namespace
{
struct Environment : EditorBenchDesktop
{
    Environment() : EditorBenchDesktop (false) {}
    proctest::ProductProcessor processor;
};

Environment& environment()
{
    return keptToTheEnd<Environment>();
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
// One editor on the desktop, its OpenGL context off.
TKVAudioProcessorEditor& menuEditor()
{
    static TKVAudioProcessorEditor* editor = [] {
        TKVAudioProcessorEditor::attachesGL().store (false);
        auto* e = new TKVAudioProcessorEditor (environment().processor);
        TKVAudioProcessorEditor::attachesGL().store (true);
        e->setTopLeftPosition (200, 150);
        e->addToDesktop (0);
        e->setVisible (true);
        e->toFront (true);
        messagepump::pump (100);
        return e;
    }();
    return *editor;
}

// Argument 0: on a slider (the parameter's menu); 1: on the background (the general section
// with the preferences, diagnostics and MIDI learn submenus).
juce::Point<int> clickPoint (TKVAudioProcessorEditor& editor, int64_t where)
{
    if (where == 1)
        return { 2, 478 };
    auto& slider = *editor.mControls[1];
    return editor.mContent.getLocalPoint (&slider, slider.getLocalBounds().getCentre());
}

void buildMenu (benchmark::State& state)
{
    auto& e = menuEditor();
    const auto at = clickPoint (e, state.range (0));
    for (auto _ : state)
    {
        const auto target = e.findMenuTarget (at);
        auto menu = e.buildContextMenu (target, juce::TKVClipboard::paste());
        benchmark::DoNotOptimize (menu);
    }
}

void rightClickToMenuShown (benchmark::State& state)
{
    auto& e = menuEditor();
    auto& desktop = juce::Desktop::getInstance();
    const auto at = clickPoint (e, state.range (0));
    const int before = desktop.getNumComponents();
    for (auto _ : state)
    {
        e.showContextMenu (at, e.mControls[1].get());
        while (desktop.getNumComponents() == before || ! desktop.getComponent (before)->isShowing())
            messagepump::pump (0);
        state.PauseTiming();
        juce::PopupMenu::dismissAllActiveMenus();
        messagepump::pumpUntil ([&] { return desktop.getNumComponents() == before && ! e.menuOpen; });
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (construct)->ArgName ("gl")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (40);
BENCHMARK (buildMenu)->ArgName ("background")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (rightClickToMenuShown)
    ->ArgName ("background")
    ->Arg (0)
    ->Arg (1)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (50);
