#pragma once

#include "core/base/TKVSignals.h"
#include "ui/toolkit/drawing/TKVSkiaJuceComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SkCanvas;

namespace juce
{

// A component drawn with the drawing layer inside JUCE's own paint, into a
// JUCE image kept between paints (no scaffold). paint runs on whichever
// thread JUCE paints on (the render thread with an OpenGL context
// attached); everything else on the message thread.
class TKVTempJuceSkiaComponent : public TKVSkiaJuceComponent, public Component
{
public:
    TKVTempJuceSkiaComponent();
    ~TKVTempJuceSkiaComponent() override;

    // paintImage at the context's physical pixel scale, then drawImage.
    void paint (Graphics& g) override;
    // Rebuilds the image when the size or the physical pixel scale changed (a
    // zero size releases it: false, nothing to draw), then clears it (a new
    // one is made clear) and calls paintSkia.
    bool paintImage (float physicalScale);
    // Draws the image painted last at the component's origin in g.
    void drawImage (Graphics& g) const;

    // As TKVComponent.
    void mouseDown (const MouseEvent& event) override;
    void enablementChanged() override;

    // Draws in component coordinates on a canvas scaled to physical pixels.
    virtual void paintSkia (SkCanvas* canvas);
    virtual void resetHover();
    virtual bool updateFrame (bool force);

    TKVSignals::Signal<void()> enablementChangedSignal;
};

} // namespace juce
