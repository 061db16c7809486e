/*
 * Gives framework components their default reactions: presses and enablement changes go to
 * TKVHelpers, the hover reset does nothing, and the frame update ignores its argument and asks for
 * no redraw.
 */
#include "ui/toolkit/base/TKVComponent.h"

#include "ui/toolkit/drawing/TKVHelpers.h"

namespace juce
{

TKVComponent::TKVComponent() = default;
TKVComponent::~TKVComponent() = default;

void TKVComponent::mouseDown (const MouseEvent& event)
{
    TKVHelpers::forwardMouseDown (*this, event);
}

void TKVComponent::enablementChanged()
{
    TKVHelpers::applyEnablement (*this, enablementChangedSignal);
}

void TKVComponent::resetHover()
{
}

bool TKVComponent::updateFrame (bool)
{
    return false;
}

} // namespace juce
