// The plug-in state as a host hands it over: setStateInformation on the
// processor with the product chain, one processed block, and the state saved
// again. Whatever the chunk holds, the 12 values stay finite and in range,
// the block's output is finite, and the saved state restores to the same
// values and saves to the same bytes.

#include "FuzzSupport.h"
#include "ParameterChecks.h"
#include "ProcessorHarness.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

using namespace juce;

namespace
{
using Harness = fuzz::ProcessorHarness;

std::array<float, TKVAudioProcessor::numParameters> realValues (const TKVAudioProcessor& p)
{
    std::array<float, TKVAudioProcessor::numParameters> values {};
    for (uint32_t i = 0; i < values.size(); ++i)
        values[i] = p.mParameters[i]->getRealValue();
    return values;
}
} // namespace

QMR_FUZZ_HARNESS (Harness)

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& h = fuzz::harness<Harness>();
    auto& p = *h.processor;

    h.restoreInitialState();

    p.setStateInformation (data, (int) std::min (size, (size_t) INT_MAX));
    fuzz::checkProductParameters (p.getParameters());
    MidiBuffer none;
    h.processBlock (none);
    fuzz::checkProductParameters (p.getParameters());
    // The block took the restored MIDI map to the audio thread.
    QMR_FUZZ_CHECK (p.getAudioThreadMidiMap().toMap()
                    == TKVAudioProcessor::MidiTable::fromMap (p.mPluginState.getMidiMap()).toMap());

    MemoryBlock saved;
    p.getStateInformation (saved);
    const auto values = realValues (p);
    const auto map = p.mPluginState.getMidiMap();
    const auto locks = p.getParameterLockStates();

    p.setStateInformation (saved.getData(), (int) saved.getSize());
    QMR_FUZZ_CHECK (realValues (p) == values);
    QMR_FUZZ_CHECK (p.mPluginState.getMidiMap() == map);
    QMR_FUZZ_CHECK (p.getParameterLockStates() == locks);

    MemoryBlock again;
    p.getStateInformation (again);
    QMR_FUZZ_CHECK (again == saved);
    return 0;
}
