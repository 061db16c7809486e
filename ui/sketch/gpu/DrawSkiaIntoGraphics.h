#pragma once
// Paints with the drawing layer into a JUCE graphics context, at the context's physical pixel
// scale. Message thread (whatever thread paints the graphics).
#include <juce_graphics/juce_graphics.h>
#include <functional>

class SkCanvas;

namespace juce
{
// Nothing for an empty area. An empty draw function raises std::bad_function_call.
// The same as TKVHelpers::drawSkiaIntoGraphics of the toolkit.
void drawSkiaIntoGraphics (Graphics& g, Rectangle<float> area, std::function<void (SkCanvas*)> draw);
} // namespace juce
