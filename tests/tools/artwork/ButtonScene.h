#pragma once
// A text button as the legibility check sees it: its shape in the fill and outline of its state
// (with the overlay of a hovered or focused button) and its content where its painter draws it, at
// the content's alpha; a text at its glyphs' outlines. A state that takes no clicks is an inactive component, whose text WCAG 2
// holds to no contrast: it is drawn, in the way of other texts, but not checked as a text.
#include "LegibilityCheck.h"

#include "ui/toolkit/text/TKVParagraph.h"
#include "ui/toolkit/widgets/TKVTextButton.h"

#include <functional>

namespace legibility
{
inline juce::Rectangle<float> toRect (const SkRect& r)
{
    return { r.fLeft, r.fTop, r.width(), r.height() };
}

// The lines of a laid-out paragraph painted with its top left at (x, y).
inline juce::Rectangle<float> linesOf (const juce::TKVParagraph& p, float x, float y)
{
    std::vector<skia::textlayout::LineMetrics> lines;
    p.getParagraph()->getLineMetrics (lines);
    juce::Rectangle<float> all;
    for (const auto& l : lines)
    {
        const juce::Rectangle<float> line (float (l.fLeft), float (l.fBaseline - l.fAscent), float (l.fWidth),
                                           float (l.fAscent + l.fDescent));
        if (line.getWidth() > 0)
            all = all.isEmpty() ? line : all.getUnion (line);
    }
    return all.translated (x, y);
}

using Placement = std::function<juce::Rectangle<float> (juce::Rectangle<float>)>;

// Adds what the button draws, its local rectangles placed into the scene by `place`; `lit`: under
// the pointer or focused. Returns the item of its text, or null when it draws none or is inactive.
inline Item* addButton (std::vector<Item>& scene, const juce::TKVTextButton& button, const std::string& name, bool lit,
                        bool focused, const Placement& place)
{
    using juce::Colour;
    const auto w = float (button.getWidth()), h = float (button.getHeight());
    const auto colour = [&] (int id) { return Colour (button.findColour (id)); };
    Colour fill = colour (0), outline = colour (1);
    if (button.getState() != 0)
        fill = colour (2), outline = colour (3);
    if (lit)
        fill = fill.overlaidWith (colour (4)), outline = outline.overlaidWith (colour (5));
    const auto& d = button.getPainter()->data.read();
    const auto add = [&] (const std::string& itemName, juce::Rectangle<float> local, uint32_t argb) -> Item& {
        Item item;
        item.name = itemName;
        item.bounds = place (local);
        item.fill = flat (argb);
        scene.push_back (item);
        return scene.back();
    };
    if (d.shape == juce::TKVTextButton::checkBox)
    {
        const auto box = juce::TKVTextButton::checkBoxGeometry (h);
        Item& frame = add (name + " box", { 0.5f, box.top, box.side, box.side }, 0);
        frame.stroke = button.findColour (focused ? juce::TextEditor::focusedOutlineColourId
                                                  : juce::TextEditor::outlineColourId);
        frame.strokeWidth = focused ? 2.0f : 1.0f;
    }
    else
    {
        // A circle stands as its square.
        Item& shape = add (name, { 0, 0, w, h }, fill.getARGB());
        if (d.outlined)
        {
            shape.stroke = outline.getARGB();
            shape.strokeWidth = 1;
            shape.bounds = place (juce::Rectangle<float> (0, 0, w, h).reduced (0.5f));
        }
    }

    const auto content = button.getPainter()->getContent();
    if (content == nullptr)
        return nullptr;
    std::string text;
    juce::Rectangle<float> bounds;
    uint32_t ink = 0;
    if (content->text != nullptr)
    {
        // Its glyphs' outlines where TKVShapedText::draw puts them: a symbol font's glyph can
        // be far smaller than the line's cap height.
        const juce::TKVShapedText& t = *content->text;
        const SkPoint o = t.getDrawOrigin (0, 0, w, h, 1);
        const SkRect line = t.getBounds().makeOffset (o.fX, o.fY);
        const SkRect glyphs = t.getTextPath ({ line.fLeft, line.fBottom }).getBounds();
        text = t.getText();
        bounds = toRect (glyphs.isEmpty() ? line : glyphs);
        ink = t.getSpec().textColour;
    }
    else if (const auto& p = content->paragraph; p != nullptr && ! p->isEmpty() && p->isLaidOut())
    {
        // Centred as TKVParagraph::drawCentred puts it.
        const float x = w / 2 - p->getLayoutWidth().get() / 2 + p->xOffset;
        const float y = h / 2 - float (p->getParagraph()->getHeight()) / 2 + p->yOffset;
        text = p->getParagraph()->text();
        bounds = linesOf (*p, x, y);
        ink = p->getTextColour();
    }
    else
        return nullptr;
    Item& item = add (text, bounds, ink);
    item.alpha = d.fade * d.brightness;
    bool clicksHere = true, clicksInside = true;
    button.getInterceptsMouseClicks (clicksHere, clicksInside);
    if (! clicksHere)
    {
        item.name += " (inactive)";
        return nullptr;
    }
    item.text = true;
    return &item;
}
} // namespace legibility
