/*
 * Gives the toolkit's components their shared drawing, look-up and window helpers.
 * drawSkiaIntoGraphics() joins the two renderers: a callback paints through Skia into the memory
 * of a JUCE image, which drawImageScaled() then puts on the Graphics at its logical size. The
 * label look-ups load the translations first, then take one snapshot of the description and parse
 * the node they find in it. AsyncFunction calls its function once a deadline has passed, re-arming
 * its timer when that fires early.
 */
#include "ui/toolkit/drawing/TKVHelpers.h"

#include "ui/toolkit/drawing/TKVAnimation.h"
#include "ui/toolkit/drawing/TKVControlDescription.h"

#include "ui/toolkit/drawing/TKDrawingJSON.h"
#include "ui/toolkit/drawing/TKVSkiaJuceComponent.h"

#include "platform/skia/SkCanvas.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace juce
{
namespace TKVHelpers
{

void drawImageScaled (Point<float> position, Graphics& g, const TKVSkiaJuceComponent& data)
{
    if (g.isClipEmpty() || ! data.image.isValid())
        return;

    const Graphics::ScopedSaveState saved (g);
    // Dividing by the scale turns pixels back into logical units: an image 200 pixels wide at
    // scale 2 covers 100 units.
    const Rectangle<float> area (position.x, position.y, static_cast<float> (data.image.getWidth()) / data.scale,
                                 static_cast<float> (data.image.getHeight()) / data.scale);
    g.drawImage (data.image, area, RectanglePlacement::stretchToFit);
}

void applyEnablement (Component& component, TKVSignals::Signal<void()>& enablementChanged)
{
    const bool enabled = component.isEnabled();
    // The second flag covers the children, so a disabled component lets clicks through to what
    // lies behind it, even where a child is.
    component.setInterceptsMouseClicks (enabled, enabled);
    enablementChanged.emit();
}

void forwardMouseDown (Component& component, const MouseEvent& event)
{
    // The event is passed on unconverted, so the parent does not get its position in the parent's
    // own coordinates.
    if (auto* parent = component.getParentComponent())
        parent->mouseDown (event);
}

void drawSkiaIntoGraphics (Graphics& g, Rectangle<float> area, const std::function<void (SkCanvas*)>& draw)
{
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    TKVSkiaJuceComponent data;
    data.scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Sizes are rounded up twice, so that no part of the area is cut off: a width of 10.2 at scale
    // 1.5 becomes 11 units and then 17 pixels.
    data.width = static_cast<int> (std::ceil (area.getWidth()));
    data.height = static_cast<int> (std::ceil (area.getHeight()));
    const int pixelWidth = static_cast<int> (std::ceil (data.scale * static_cast<float> (data.width)));
    const int pixelHeight = static_cast<int> (std::ceil (data.scale * static_cast<float> (data.height)));
    // The last argument clears the image, so whatever the callback leaves unpainted stays
    // transparent.
    data.image = Image (Image::ARGB, pixelWidth, pixelHeight, true);
    {
        // Cairo's ARGB32 is JUCE's ARGB byte order (B, G, R, A).
        const Image::BitmapData pixels (data.image, Image::BitmapData::writeOnly);
        // The surface draws straight into the image's memory and needs the image's own line
        // stride, as rows may be padded.
        data.surface = SkSurface::MakeRasterDirect (
            SkImageInfo::Make (pixelWidth, pixelHeight, kBGRA_8888_SkColorType, kPremul_SkAlphaType), pixels.data,
            static_cast<size_t> (pixels.lineStride));
        SkCanvas* const canvas = data.surface != nullptr ? data.surface->getCanvas() : nullptr;
        if (canvas == nullptr)
            return;
        // The callback draws in logical units, with the origin at the top left of area.
        canvas->scale (data.scale, data.scale);
        draw (canvas);
        data.surface->pixels(); // finish the drawing into the image's memory
    }
    data.surface.reset();
    // This setting stays on g after the call, since the state that drawImageScaled() saves and
    // restores is taken later.
    g.setImageResamplingQuality (Graphics::lowResamplingQuality);
    drawImageScaled (area.getTopLeft(), g, data);
}

String unitGlyph (const String& unit, int style)
{
    struct Row
    {
        const char* unit;
        juce_wchar styled; // 0: general glyph for every style
        juce_wchar general;
    };
    static const Row rows[] = {
        { "dB/Oct", 0xEB00, 0xE800 }, { "kHz", 0xEB01, 0xE801 }, { "Hz", 0xEB02, 0xE802 }, { "dB", 0xEB03, 0xE803 },
        { "%", 0xEB04, 0xE804 },      { "s", 0xEB05, 0xE805 },   { "ms", 0xEB06, 0xE806 }, { "BPM", 0, 0xE808 },
        { "x", 0, 0xE809 },           { "#", 0, 0x266F },        { "b", 0, 0x266D },
    };
    for (const auto& row : rows)
    {
        if (unit != row.unit)
            continue;
        if (row.styled != 0 && style == 1)
            return String::charToString (row.styled);
        // Style 2 uses the glyph 0x100 above the one for style 1: "Hz" gives 0xEB02 for style 1
        // and 0xEC02 for style 2.
        if (row.styled != 0 && style == 2)
            return String::charToString (row.styled + 0x100);
        return String::charToString (row.general);
    }
    // A unit missing from the table is shown as its own text.
    return unit;
}

float computeDisplayScale (float topLevelWidth, float displayScale, int width) noexcept
{
    if (width == 0)
        return 0.0f;
    // The width is rounded up to whole physical pixels before the division: 100.5 units at display
    // scale 1.5 are 150.75, so 151 pixels, and for a width of 100 the result is 1.51.
    return std::ceil (topLevelWidth * displayScale) / static_cast<float> (width);
}

float getDisplayScale (Component* component)
{
    // Without a peer the component is in no window, so there is no display to ask; 0 tells the
    // caller that the scale is unknown.
    if (component == nullptr || component->getPeer() == nullptr)
        return 0.0f;

    const auto local = component->getLocalBounds();
    const auto* display = Desktop::getInstance().getDisplays().getDisplayForRect (component->localAreaToGlobal (local));
    if (display == nullptr)
        return 0.0f;

    const auto* top = component->getTopLevelComponent();
    // Measuring in the top-level component's space brings in any transform between the two, which
    // the component's own width does not show.
    const auto inTop = top->getLocalArea (component, local.toFloat());
    return computeDisplayScale (inTop.getWidth(), static_cast<float> (display->scale), component->getWidth());
}

void focusParentEditor (Component* component)
{
    if (component == nullptr)
        return;
    // The parent search begins above the component, so the component itself has to be tested
    // first.
    auto* const editor = dynamic_cast<AudioProcessorEditor*> (component) != nullptr
        ? dynamic_cast<AudioProcessorEditor*> (component)
        : component->findParentComponentOfClass<AudioProcessorEditor>();
    if (editor == nullptr)
        return;
    // If the editor cannot take the focus, whichever component has it gives it up, so that keys do
    // not keep going there.
    if (editor->getWantsKeyboardFocus() && editor->isEnabled())
        editor->grabKeyboardFocus();
    else if (auto* const focused = Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
}

OSVersion packOSVersion (SystemStats::OperatingSystemType type) noexcept
{
    const auto value = static_cast<uint32_t> (type);
    // The low byte is the version and the bits above it are the family: 0x4107 splits into 0x4100
    // and 7.
    return { value & ~0xFFu, value & 0xFFu };
}

OSVersion osVersionFromType (SystemStats::OperatingSystemType type) noexcept
{
    auto result = packOSVersion (type);
    // A macOS version of 6 or lower, and the bare Windows value without a version, get the highest
    // number a low byte can hold, so a test for a minimum version passes for them.
    if ((result.family == SystemStats::MacOSX && result.version <= 6)
        || static_cast<uint32_t> (type) == SystemStats::Windows)
        result.version = 255;
    return result;
}

OSVersion getOSVersion()
{
    return osVersionFromType (SystemStats::getOperatingSystemType());
}

TKDrawing getParameterLabels (TKDrawingJSON& description, int parameterIndex, TKVLanguage::Language language, int theme)
{
    // The overlay has to be loaded before the snapshot is taken; an earlier snapshot would still
    // be the document without the translations.
    loadTranslationsForDrawing (description, language);
    // The node found below points into this document, so the snapshot must be held until parsing
    // is done.
    const auto document = description.snapshot();
    return parseDrawingNode (
        findDrawingNode (*document,
                         { "param-labels", std::to_string (parameterIndex), TKVLanguage::getCode (language) }),
        getThemeName (theme), {});
}

TKDrawing getParameterBackgrounds (TKDrawingJSON& description, int parameterIndex, int theme)
{
    // The path has no language in it, so no overlay is loaded here.
    const auto document = description.snapshot();
    return parseDrawingNode (findDrawingNode (*document, { "param-bgs", std::to_string (parameterIndex) }),
                             getThemeName (theme), {});
}

TKDrawing getParameterStringTranslation (TKDrawingJSON& description, int parameterIndex, int valueKey,
                                         TKVLanguage::Language language, int theme)
{
    loadTranslationsForDrawing (description, language);
    const auto document = description.snapshot();
    const auto* value = findDrawingNode (
        *document, { "param-string-translations", std::to_string (parameterIndex), std::to_string (valueKey) });
    // A parameter or value key without an entry gives an empty drawing, with no attempt at
    // English.
    if (value == nullptr)
        return {};
    const auto* node = findDrawingNode (*value, { TKVLanguage::getCode (language) });
    // English stands in when the language has no node. A node that exists but fails to parse gives
    // an empty drawing instead.
    return parseDrawingNode (node != nullptr ? node : findDrawingNode (*value, { "en" }), getThemeName (theme), {});
}

TKDrawing getHUDControlLabels (TKDrawingJSON& description, int row, int column, TKVLanguage::Language language)
{
    loadTranslationsForDrawing (description, language);
    const auto document = description.snapshot();
    return parseDrawingNode (findDrawingNode (*document,
                                              { "hud-controls", std::to_string (row), std::to_string (column),
                                                TKVLanguage::getCode (language) }),
                             "default", {});
}

std::pair<Rectangle<float>, Rectangle<float>> sliceRectangle (Rectangle<float> r, float amount, int side)
{
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    // Sides run clockwise from the top, and the first rectangle is the slice, the second the rest.
    // For (0, 0, 100, 40) with amount 10 and side 1 they are (90, 0, 10, 40) and (0, 0, 90, 40).
    // The amount is not checked, so one larger than the side leaves a rest of negative size.
    switch (side)
    {
        case 0: return { { x, y, w, amount }, { x, y + amount, w, h - amount } };
        case 1: return { { x + w - amount, y, amount, h }, { x, y, w - amount, h } };
        case 2: return { { x, y + h - amount, w, amount }, { x, y, w, h - amount } };
        case 3: return { { x, y, amount, h }, { x + amount, y, w - amount, h } };
        default: return {};
    }
}

Rectangle<float> getDrawingBounds (const TKDrawing& drawing)
{
    bool any = false;
    float left = 0, top = 0, right = 0, bottom = 0;
    for (const auto& item : drawing.items)
    {
        Rectangle<float> r = item.bounds;
        // The negated test also catches NaN sizes, which would fail a plain comparison with zero.
        // An item with no usable size in either place is left out.
        if (! (r.getWidth() > 0.0f && r.getHeight() > 0.0f))
            r = item.juicePath.getBounds();
        if (! (r.getWidth() > 0.0f && r.getHeight() > 0.0f))
            continue;
        // The first usable item sets the edges directly; joining it to the zero start values would
        // stretch the result to the origin.
        if (! any)
        {
            left = r.getX(), top = r.getY(), right = r.getRight(), bottom = r.getBottom();
            any = true;
            continue;
        }
        left = jmin (left, r.getX());
        top = jmin (top, r.getY());
        right = jmax (right, r.getRight());
        bottom = jmax (bottom, r.getBottom());
    }
    return any ? Rectangle<float> (left, top, right - left, bottom - top) : Rectangle<float>();
}

SkPath toSkPath (const Path& path)
{
    SkPath result, current;
    for (Path::Iterator it (path); it.next();)
    {
        switch (it.elementType)
        {
            case Path::Iterator::startNewSubPath:
                if (! current.isEmpty())
                    result.addPath (current);
                current.reset();
                current.moveTo (it.x1, it.y1);
                break;
            case Path::Iterator::lineTo: current.lineTo (it.x1, it.y1); break;
            case Path::Iterator::quadraticTo: current.quadTo (it.x1, it.y1, it.x2, it.y2); break;
            case Path::Iterator::cubicTo: current.cubicTo (it.x1, it.y1, it.x2, it.y2, it.x3, it.y3); break;
            case Path::Iterator::closePath: current.close(); break;
        }
    }
    // A sub-path is added when the next one starts, so the last one is still waiting here.
    if (! current.isEmpty())
        result.addPath (current);
    return result;
}

Path makeTickOutline()
{
    static constexpr float points[][2] = { { 6.33815f, 4.64740f }, { 7.74855f, 3.94220f }, { 9.71965f, 7.88439f },
                                           { 8.30925f, 7.88439f }, { 12.25145f, 0.0f },    { 13.66185f, 0.70520f },
                                           { 9.01445f, 10.0f } };
    Path tick;
    tick.startNewSubPath (points[0][0], points[0][1]);
    for (size_t i = 1; i < std::size (points); ++i)
        tick.lineTo (points[i][0], points[i][1]);
    tick.closeSubPath();
    tick.setUsingNonZeroWinding (true);
    return tick;
}

Path makeTickPath (float size)
{
    Path tick = makeTickOutline();
    // The outline is fitted into a box twice as wide as high, keeping its proportions, so the
    // height sets the scale. For size 10 the box is 20 by 10 and the outline, 7.32 wide, lands at
    // x = (20 - 7.32) / 2 = 6.34, just where it started.
    tick.applyTransform (tick.getTransformToScaleToFit (0.0f, 0.0f, 2.0f * size, size, true, Justification::centred));
    return tick;
}

AsyncFunction::~AsyncFunction()
{
    // The timer stops before the function is released, so no later tick can reach a destroyed
    // object.
    stopTimer();
    function = nullptr;
}

void AsyncFunction::startTimer (int milliseconds)
{
    mDue = Time::getMillisecondCounter() + uint32 (jmax (0, milliseconds));
    Timer::startTimer (milliseconds);
}

void AsyncFunction::timerCallback()
{
    // The signed difference stays right when the millisecond counter wraps: a due time of 5 read
    // at 0xFFFFFFFB leaves 10 ms.
    const auto left = int32 (mDue - Time::getMillisecondCounter());
    if (left > 0)
    {
        Timer::startTimer (left);
        return;
    }
    runNow();
}

void AsyncFunction::runNow()
{
    // Stopping first makes this a single shot and lets the function start the timer again for
    // another run.
    stopTimer();
    if (function)
        function();
}

float getAnimationProgress (const std::vector<TKVAnimation>& animations, size_t index)
{
    // An index past the end throws std::out_of_range.
    return animations.at (index).progress.load();
}

uint32_t getValueColour (const TKVControlDescription& row, int theme, bool hide) noexcept
{
    const uint32_t colour = row.getAccentColour (theme);
    // Hiding clears the alpha and keeps the colour channels: 0xFFE07020 becomes 0x00E07020.
    return hide ? (colour & 0x00FFFFFFu) : colour;
}

} // namespace TKVHelpers
} // namespace juce
