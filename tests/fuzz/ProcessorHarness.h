#pragma once

#include "FuzzSupport.h"

#include "core/TKVAudioProcessor.h"
#include "dsp/chain/product/QMR0712DSP.h"
#include "support/TreePaths.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace fuzz
{

// The processor with the product chain as a host runs it: prepared once,
// with the factory presets installed where it looks for them, in a scratch home.
struct ProcessorHarness
{
    static constexpr int blockSize = 64;
    static constexpr double sampleRate = 48000.0;

    ProcessorHarness()
    {
        const auto factory = home.data().getChildFile ("MXK7").getChildFile ("TKPresets.json");
        factory.getParentDirectory().createDirectory();
        juce::File (juce::String (qmrtest::sourceDir()) + "/resources/presets/TKPresets.json").copyFileTo (factory);

        // As the plug-in entry makes it: the product chain without oversampling.
        processor = std::make_unique<juce::TKVAudioProcessor> (
            [] (const QMRAbstractDSP::HostConfig& config) { return std::make_shared<QMR0712DSP> (config, 0u); });
        processor->prepareToPlay (sampleRate, blockSize);
        const int channels = std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
        buffer.setSize (channels, blockSize);
        processor->getStateInformation (initialState);
    }

    // Every input starts from the state of a fresh instance.
    void restoreInitialState()
    {
        processor->setStateInformation (initialState.getData(), (int) initialState.getSize());
    }

    // One block of a steady test signal; the output must be finite.
    void processBlock (juce::MidiBuffer& midi)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto n = (blocksRun * (uint32_t) blockSize + (uint32_t) i) % 4096u;
                buffer.setSample (c, i, 0.5f * std::sin (0.0575f * (float) n + (float) c));
            }
        processor->processBlock (buffer, midi);
        ++blocksRun;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
                QMR_FUZZ_CHECK (std::isfinite (buffer.getSample (c, i)));
    }

    ScratchHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<juce::TKVAudioProcessor> processor;
    juce::AudioBuffer<float> buffer;
    juce::MemoryBlock initialState;
    uint32_t blocksRun = 0;
};

} // namespace fuzz
