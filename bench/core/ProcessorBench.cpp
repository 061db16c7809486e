#include "core/TKVAudioProcessor.h"
#include "dsp/chain/product/QMR0712DSP.h"
#include "product/TKVProductStrings.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace
{
// The processor's block processing around the pass-through facade.
void processBlock (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0));
    juce::ScopedJuceInitialiser_GUI gui;
    setInstalledDataRoot (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qmr-bench-none"));
    auto processor = std::make_unique<juce::TKVAudioProcessor> (
        [] (const QMRAbstractDSP::HostConfig& config) { return std::make_shared<QMR0712DSP> (config, 0u); });
    processor->prepareToPlay (48000.0, n);
    juce::AudioBuffer<float> buffer (2, n);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            buffer.setSample (c, i, 0.001f * (float) (i % 100));
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * n);
    processor.reset();
    resetInstalledDataRoot();
}

// The bare copy of the same stereo block (one channel copy in, one out).
void bareCopy (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0));
    juce::AudioBuffer<float> buffer (2, n), copy (2, n);
    buffer.clear();
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            std::memcpy (copy.getWritePointer (c), buffer.getReadPointer (c), sizeof (float) * (size_t) n);
        benchmark::DoNotOptimize (copy.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * n);
}
} // namespace

BENCHMARK (processBlock)->Arg (32)->Arg (64)->Arg (512)->Arg (4096);
BENCHMARK (bareCopy)->Arg (32)->Arg (64)->Arg (512)->Arg (4096);
