#pragma once
// A parameter listener that records what the parameter tells it.
#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace paramtest
{
struct Recorder : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float v) override { values.push_back (v); }
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }

    std::vector<float> values;
    int begins = 0;
    int ends = 0;
};
} // namespace paramtest
