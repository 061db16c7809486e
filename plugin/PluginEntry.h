#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The processor factory every format wrapper calls, on the thread the host
// instantiates from. It installs the editor first (once per process).
// A failure is logged and leaves as the exception; both
// wrappers catch it and give the host no instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
