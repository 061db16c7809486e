#pragma once

#include "core/base/TKVSignals.h"
#include "ui/toolkit/base/TKVSkiaComponent.h"

namespace juce
{

// The common base of the framework's components. Message thread.
class TKVComponent : public TKVSkiaComponent
{
public:
    TKVComponent();
    ~TKVComponent() override;

    // Forwards the press unchanged to the JUCE parent's mouseDown.
    void mouseDown (const MouseEvent& event) override;

    // Enabled: takes clicks and lets its children take them; disabled: neither.
    // Then emits enablementChangedSignal.
    void enablementChanged() override;

    // Clears hover state; nothing in the base.
    virtual void resetHover();

    // The owner's per-frame update; true when the layer must be redrawn.
    virtual bool updateFrame (bool force);

    TKVSignals::Signal<void()> enablementChangedSignal;
};

} // namespace juce
