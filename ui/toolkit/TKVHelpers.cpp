#include "ui/toolkit/TKVHelpers.h"

#include "ui/toolkit/TKDrawingJSON.h"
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
    const Rectangle<float> area (position.x, position.y, static_cast<float> (data.image.getWidth()) / data.scale,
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

TKDrawing getParameterLabels (TKDrawingJSON& description, int parameterIndex, TKVLanguage::Language language, int theme)
{
    loadTranslationsForDrawing (description, language);
    const auto document = description.snapshot();
    return parseDrawingNode (
        findDrawingNode (*document,
                         { "param-labels", std::to_string (parameterIndex), TKVLanguage::getCode (language) }),
        getThemeName (theme), {});
}

TKDrawing getParameterBackgrounds (TKDrawingJSON& description, int parameterIndex, int theme)
{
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
    if (value == nullptr)
        return {};
    const auto* node = findDrawingNode (*value, { TKVLanguage::getCode (language) });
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
        if (! (r.getWidth() > 0.0f && r.getHeight() > 0.0f))
            r = item.juicePath.getBounds();
        if (! (r.getWidth() > 0.0f && r.getHeight() > 0.0f))
            continue;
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
    if (! current.isEmpty())
        result.addPath (current);
    return result;
}

AsyncFunction::~AsyncFunction()
{
    stopTimer();
    function = nullptr;
}

void AsyncFunction::timerCallback()
{
    stopTimer();
    if (function)
        function();
}

} // namespace TKVHelpers
} // namespace juce
