/*
 * Holds the polled interface's virtual destructor, defined once outside the header.
 */
#include "core/TKVAudioParameterUI.h"

namespace juce
{
TKVAudioParameterUI::~TKVAudioParameterUI() = default;
} // namespace juce
