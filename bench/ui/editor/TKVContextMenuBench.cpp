// A right click on a control to its context menu: the target, the clipboard read (JUCE's X
// selection) and the menu built; and up to the menu's window on the desktop. Needs a display:
//
//     xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" build/bench/ui/editor/bench_editor_menus
#include "support/DesktopTestSupport.h"
#include "ui/editor/EditorMenuTestSupport.h"
#include "ui/toolkit/MessagePump.h"

#include <benchmark/benchmark.h>

using juce::TKVAudioProcessorEditor;

namespace
{
struct Environment
{
    Environment()
    {
        desktoptest::createWindowManagerAtoms();
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        TKVAudioProcessorEditor::attachesGL().store (false);
        editor = std::make_unique<TKVAudioProcessorEditor> (processor);
        menutest::ensureControls (*editor);
        editor->setTopLeftPosition (200, 150);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (true);
        messagepump::pump (100);
    }
    proctest::IsolatedFolders folders;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    proctest::ProductProcessor processor;
    std::unique_ptr<TKVAudioProcessorEditor> editor;
};

// Kept to the end of the process: JUCE must outlive the editor.
Environment& environment()
{
    static auto* e = new Environment();
    return *e;
}

juce::Point<int> sliderCentre (TKVAudioProcessorEditor& editor)
{
    auto& slider = *editor.mControls[1];
    return editor.mContent.getLocalPoint (&slider, slider.getLocalBounds().getCentre());
}

void buildMenu (benchmark::State& state)
{
    auto& e = *environment().editor;
    const auto at = sliderCentre (e);
    for (auto _ : state)
    {
        const auto target = e.findMenuTarget (at);
        auto menu = e.buildContextMenu (target, juce::TKVClipboard::paste());
        benchmark::DoNotOptimize (menu);
    }
}

void rightClickToMenuShown (benchmark::State& state)
{
    auto& e = *environment().editor;
    auto& desktop = juce::Desktop::getInstance();
    const auto at = sliderCentre (e);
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

BENCHMARK (buildMenu)->Unit (benchmark::kMicrosecond);
BENCHMARK (rightClickToMenuShown)->Unit (benchmark::kMillisecond)->Iterations (50);
