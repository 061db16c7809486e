#include "ui/sketch/gpu/DrawSkiaIntoGraphics.h"
#include "ui/toolkit/drawing/TKVHelpers.h"

namespace juce
{
// The toolkit's menus and tooltips draw with the same helper, so it lives there.
void drawSkiaIntoGraphics (Graphics& g, Rectangle<float> area, std::function<void (SkCanvas*)> draw)
{
    TKVHelpers::drawSkiaIntoGraphics (g, area, draw);
}
} // namespace juce
