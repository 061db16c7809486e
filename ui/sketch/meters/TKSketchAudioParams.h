#pragma once

#include "core/TKVAudioProcessor.h"

#include <cstdint>

// The audio configuration a sketch is built for: a plain value, copied
// from the processor's record for the render thread.
struct TKSketchAudioParams
{
    int32_t processingBlockSize = 0; // host block x the DSP's oversampling factor
    int32_t hostBlockSize = 0;
    double processingSampleRate = 0.0;
    double hostSampleRate = 0.0;
    int32_t inputChannels = 0;
    int32_t outputChannels = 0;
    int32_t latency = 0;
    int32_t inputLayout = -1;
    int32_t outputLayout = -1;

    static TKSketchAudioParams from (const juce::TKVAudioProcessor::AudioParamsForUI& params) noexcept;

    bool operator== (const TKSketchAudioParams& other) const noexcept;
    bool operator!= (const TKSketchAudioParams& other) const noexcept { return ! (*this == other); }
};
