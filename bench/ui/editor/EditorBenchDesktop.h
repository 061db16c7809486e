#pragma once

#include "core/ProcessorTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// What every editor benchmark stands on: folders of its own (home, documents, installed data),
// the window manager's atoms, JUCE's GUI and, when asked, a per-user store in a folder of its own.
// Message thread only.
class EditorBenchDesktop
{
public:
    explicit EditorBenchDesktop (bool ownStore);
    ~EditorBenchDesktop();

    proctest::IsolatedFolders folders;

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    juce::File store;
};

// One environment kept to the end of the process: JUCE must outlive what the benchmarks made, and
// static destruction would end JUCE first.
template <typename Environment>
Environment& keptToTheEnd()
{
    static auto* e = new Environment();
    return *e;
}
