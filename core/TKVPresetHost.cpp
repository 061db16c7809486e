/*
 * Holds the out-of-line virtual destructor of the otherwise purely abstract host interface.
 */
#include "core/TKVPresetHost.h"

namespace juce
{

TKVPresetHost::~TKVPresetHost() = default;

} // namespace juce
