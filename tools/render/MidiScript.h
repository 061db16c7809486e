#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qmr::render
{

// MIDI events from a small text description, one event per line or per ';':
//   <time> cc <channel 1-16> <controller 0-127> <value 0-127>
//   <time> on <channel> <note> <velocity 1-127>
//   <time> off <channel> <note> [<velocity>]
//   <time> bend <channel> <value 0-16383>
//   <time> polyat <channel> <note> <pressure 0-127>
// <time> is a sample index, or seconds when it ends in 's' ("0.5s").
// Text after '#' is a comment. Errors throw std::runtime_error naming the event.
class MidiScript
{
public:
    static juce::MidiBuffer parse (const juce::String& text, double sampleRate);
};

} // namespace qmr::render
