/*
 * Times making a settings address from twelve values and pasting such an address into a processor.
 * Both benchmarks start from the same array, and the paste builds its text once before timing. The
 * paste also points the home, documents and installed data folders at a temporary directory before
 * the processor is created.
 */
#include "core/TKVAudioProcessor.h"
#include "dsp/chain/product/QMR0712DSP.h"
#include "product/TKVProductStrings.h"
#include "ui/editor/TKVSettingsUrl.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace
{
// Every parameter away from its default: the longest address.
constexpr std::array<float, 12> changed { 0.0f,   7.3f, 133.0f, 61.5f, 190.0f, 12.0f,
                                          -29.9f, 2.0f, 98.0f,  4.0f,  0.1f,   -0.1f };

void makeSettingsUrl (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::TKVSettingsUrl::makeSettingsUrl (changed.data()));
}
BENCHMARK (makeSettingsUrl)->Unit (benchmark::kMicrosecond);

// A paste as a click does it: twelve host notifications and one undo step.
void pasteSettings (benchmark::State& state)
{
    // mkdtemp overwrites the six X characters in place, so this must be a writable array;
    // afterwards it holds the real path.
    char name[] = "/tmp/qmr-url-bench-XXXXXX";
    if (::mkdtemp (name) == nullptr)
        std::abort();
    const juce::File root (name);
    setenv ("HOME", name, 1);
    setenv ("XDG_DOCUMENTS_DIR", root.getChildFile ("Documents").getFullPathName().toRawUTF8(), 1);
    setInstalledDataRoot (root.getChildFile ("data"));
    {
        // This inner scope destroys the processor, then the GUI, before the data root is reset and
        // the folder deleted.
        const juce::ScopedJuceInitialiser_GUI gui;
        juce::TKVAudioProcessor processor (
            [] (const QMRAbstractDSP::HostConfig& config) { return std::make_shared<QMR0712DSP> (config, 0u); });
        const juce::String text = juce::TKVSettingsUrl::makeSettingsUrl (changed.data());
        for (auto _ : state)
        {
            benchmark::DoNotOptimize (juce::TKVSettingsUrl::pasteSettings (processor, text).applied);
            state.PauseTiming();
            // Clearing the undo history outside the timed part keeps it from growing with the
            // iteration count.
            processor.mUndoManager.clear();
            state.ResumeTiming();
        }
    }
    resetInstalledDataRoot();
    root.deleteRecursively();
}
BENCHMARK (pasteSettings)->Unit (benchmark::kMicrosecond);
} // namespace
