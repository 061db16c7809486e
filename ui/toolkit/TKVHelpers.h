#pragma once

#include "core/base/TKVSignals.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{

struct TKVSkiaJuceComponent;

namespace TKVHelpers
{
// Draws the data's image so that it covers x, y, image width / scale, image
// height / scale, between a save and restore of the graphics state; nothing
// when the context's clip is empty. The thread JUCE paints on.
void drawImageScaled (Point<float> position, Graphics& g, const TKVSkiaJuceComponent& data);

// The framework's enablement rule: an enabled component (JUCE's rule) takes
// mouse clicks and lets its children take them, a disabled one neither; then
// the signal is emitted. Message thread.
void applyEnablement (Component& component, TKVSignals::Signal<void()>& enablementChanged);

// Forwards a press unchanged to the component's JUCE parent, when it has one.
// Message thread.
void forwardMouseDown (Component& component, const MouseEvent& event);
} // namespace TKVHelpers

} // namespace juce
