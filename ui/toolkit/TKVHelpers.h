#pragma once

#include "core/TKVLanguage.h"
#include "core/base/TKVSignals.h"
#include "ui/toolkit/TKDrawing.h"

#include "platform/skia/SkPath.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

namespace juce
{

struct TKVSkiaJuceComponent;
class TKDrawingJSON;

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

// Drawings of one parameter, language and theme out of the description. A
// missing key gives an empty drawing, and so does a malformed item list;
// the description is only read. Any thread.
// "param-labels" -> index -> language code; the overlay is loaded first.
TKDrawing getParameterLabels (TKDrawingJSON& description, int parameterIndex, TKVLanguage::Language language,
                              int theme);
// "param-bgs" -> index.
TKDrawing getParameterBackgrounds (TKDrawingJSON& description, int parameterIndex, int theme);
// "param-string-translations" -> index -> value key -> language code, or
// "en" when the value's node does not hold the language.
TKDrawing getParameterStringTranslation (TKDrawingJSON& description, int parameterIndex, int valueKey,
                                         TKVLanguage::Language language, int theme);
// "hud-controls" -> row -> column -> language code, always in the default theme.
TKDrawing getHUDControlLabels (TKDrawingJSON& description, int row, int column, TKVLanguage::Language language);

// A strip of the amount off one side (0 top, 1 right, 2 bottom, 3 left) and
// the rest; any other side gives two zero rectangles. The amount is not clamped.
std::pair<Rectangle<float>, Rectangle<float>> sliceRectangle (Rectangle<float> area, float amount, int side);

// The union of the items' rectangles (their bounds, else their JUCE path's
// bounds); empty ones do not count; (0, 0, 0, 0) when none counts.
Rectangle<float> getDrawingBounds (const TKDrawing& drawing);

// The JUCE path's sub-paths in order, with the default fill rule.
SkPath toSkPath (const Path& path);

// Runs the function once on the message thread each time the timer is started.
class AsyncFunction : public Timer
{
public:
    AsyncFunction() = default;
    explicit AsyncFunction (std::function<void()> f) : function (std::move (f)) {}
    ~AsyncFunction() override;

    void timerCallback() override;

    std::function<void()> function;
};
} // namespace TKVHelpers

} // namespace juce
