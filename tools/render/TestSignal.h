#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qmr::render
{

// The built-in input: a drum-like part (kick, snare, hats) over a tonal part
// (a slowly changing chord), deterministic for a given rate and length.
class TestSignal
{
public:
    static juce::AudioBuffer<float> make (double sampleRate, int numChannels, double seconds);
};

} // namespace qmr::render
