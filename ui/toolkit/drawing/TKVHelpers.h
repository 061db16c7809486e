#pragma once

#include "core/TKVLanguage.h"
#include "core/base/TKVSignals.h"
#include "ui/toolkit/drawing/TKDrawing.h"

#include "platform/skia/SkPath.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class SkCanvas;

namespace juce
{

struct TKVSkiaJuceComponent;
struct TKVControlDescription;
class TKDrawingJSON;
class TKVAnimation;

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

// Paints with the drawing layer into a JUCE graphics context: an ARGB image of the area's size
// times the context's physical pixel scale, a raster surface over its pixels with the canvas
// scaled by that scale, the function, and the image drawn back at the area. Nothing for an
// empty area. The thread that paints the graphics.
void drawSkiaIntoGraphics (Graphics& g, Rectangle<float> area, const std::function<void (SkCanvas*)>& draw);

// The text that stands for a unit in the numbers font (style 1 or 2 picks a styled glyph where
// one exists); any other unit is returned unchanged. Exact match. Any thread.
String unitGlyph (const String& unit, int style);

// Physical pixels per logical pixel of a component: ceil (topLevelWidth x displayScale) / width;
// 0 for a width of 0. Pure.
float computeDisplayScale (float topLevelWidth, float displayScale, int width) noexcept;

// The display scale of a component on its screen, including its ancestors' zoom transforms;
// 0 when null, without a window peer or on no display. Message thread.
float getDisplayScale (Component* component);

// Hands keyboard focus to the nearest editor above the component when it wants focus and is
// enabled, else takes focus away from whichever component holds it; nothing without an editor.
// Message thread.
void focusParentEditor (Component* component);

// {family, version} packed in 64 bits, family in the low half.
struct OSVersion
{
    uint32_t family = 0;
    uint32_t version = 0;
    uint64_t packed() const noexcept { return (static_cast<uint64_t> (version) << 32) | family; }
    bool operator== (const OSVersion& other) const noexcept { return packed() == other.packed(); }
};

// {type with its low byte cleared, low byte}.
OSVersion packOSVersion (SystemStats::OperatingSystemType type) noexcept;
// As getOSVersion for a given type: the version is 255 for macOS types up to 6 and for the
// plain Windows type (version unknown). Pure.
OSVersion osVersionFromType (SystemStats::OperatingSystemType type) noexcept;
// This system's version. Any thread.
OSVersion getOSVersion();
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

// The check-box tick: one closed contour, non-zero winding, with bounds x 6.33815 to 13.66185
// and y 0 to 10. Any thread.
Path makeTickOutline();
// The tick fitted into (0, 0, 2 size, size), keeping its proportions, centred. Any thread.
Path makeTickPath (float size);
// The progress of animations[index]; std::out_of_range past the end. Any thread.
float getAnimationProgress (const std::vector<TKVAnimation>& animations, size_t index);

// The value text colour of a control: its accent colour for the theme (1
// dark), alpha 0 when hidden. Any thread.
uint32_t getValueColour (const TKVControlDescription& row, int theme, bool hide) noexcept;

// Runs the function once on the message thread each time the timer is started, not before its
// delay has passed. Message thread.
class AsyncFunction : public Timer
{
public:
    AsyncFunction() = default;
    explicit AsyncFunction (std::function<void()> f) : function (std::move (f)) {}
    ~AsyncFunction() override;

    // JUCE's timer thread takes the time it spent before a timer started off that timer's first
    // delay (up to 300 ms while the message thread is busy): the start time is kept, and a
    // callback that comes early waits out the rest.
    void startTimer (int milliseconds);
    void timerCallback() override;
    // Runs the function now, as the end of the delay would, and stops the timer.
    void runNow();

    std::function<void()> function;

private:
    uint32 mDue = 0;
};
} // namespace TKVHelpers

} // namespace juce
