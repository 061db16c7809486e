/*
 * Copies the processor's audio record into a sketch's own value, where the internal sizes and
 * rates become the processing ones, and compares two such values field by field.
 */
#include "ui/sketch/meters/TKSketchAudioParams.h"

TKSketchAudioParams TKSketchAudioParams::from (const juce::TKVAudioProcessor::AudioParamsForUI& p) noexcept
{
    TKSketchAudioParams s;
    s.processingBlockSize = p.internalBlockSize;
    s.hostBlockSize = p.blockSize;
    s.processingSampleRate = p.internalSampleRate;
    s.hostSampleRate = p.sampleRate;
    s.inputChannels = p.inputChannels;
    s.outputChannels = p.outputChannels;
    s.latency = p.latency;
    s.inputLayout = p.inputLayout;
    s.outputLayout = p.outputLayout;
    return s;
}

// The comparison is exact, sample rates included, so the smallest difference in one field makes
// two configurations unequal.
bool TKSketchAudioParams::operator== (const TKSketchAudioParams& o) const noexcept
{
    return processingBlockSize == o.processingBlockSize && hostBlockSize == o.hostBlockSize
        && processingSampleRate == o.processingSampleRate && hostSampleRate == o.hostSampleRate
        && inputChannels == o.inputChannels && outputChannels == o.outputChannels && latency == o.latency
        && inputLayout == o.inputLayout && outputLayout == o.outputLayout;
}
