#include "ui/toolkit/TKVHelpers.h"

#include "ui/toolkit/TKVSkiaJuceComponent.h"

namespace juce
{
namespace TKVHelpers
{

void drawImageScaled (Point<float> position, Graphics& g, const TKVSkiaJuceComponent& data)
{
    if (g.isClipEmpty() || ! data.image.isValid())
        return;

    const Graphics::ScopedSaveState saved (g);
    const Rectangle<float> area (position.x, position.y,
                                 static_cast<float> (data.image.getWidth()) / data.scale,
                                 static_cast<float> (data.image.getHeight()) / data.scale);
    g.drawImage (data.image, area, RectanglePlacement::stretchToFit);
}

void applyEnablement (Component& component, TKVSignals::Signal<void()>& enablementChanged)
{
    const bool enabled = component.isEnabled();
    component.setInterceptsMouseClicks (enabled, enabled);
    enablementChanged.emit();
}

void forwardMouseDown (Component& component, const MouseEvent& event)
{
    if (auto* parent = component.getParentComponent())
        parent->mouseDown (event);
}

} // namespace TKVHelpers
} // namespace juce
