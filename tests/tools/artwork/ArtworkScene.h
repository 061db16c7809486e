#pragma once
// The editor's face as the legibility check sees it: the drawing description's items (background,
// group labels, each control's scale and label, value names, HUD labels) placed where the layers
// and painters draw them, with the places of what the controls, displays and toolbars draw
// themselves, for one language, theme, state and view.
#include "LegibilityCheck.h"

#include "product/TKVEditorLayout.h"
#include "product/TKVMeterDescription.h"
#include "product/TKVParameterDescription.h"
#include "ui/toolkit/look/TKVColorPalette.h"
#include "ui/toolkit/widgets/TKVHUDControl.h"

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace legibility
{
using json = nlohmann::json;

enum class State
{
    normal,
    hovered,
    selected,
    locked,
    inactive
};

inline const char* stateName (State s)
{
    switch (s)
    {
        case State::normal: return "normal";
        case State::hovered: return "hovered";
        case State::selected: return "selected";
        case State::locked: return "locked";
        case State::inactive: return "inactive";
    }
    return "?";
}

inline json readGzipJson (const std::string& path)
{
    gzFile f = gzopen (path.c_str(), "rb");
    if (f == nullptr)
        throw std::runtime_error ("cannot open " + path);
    std::string text;
    char buffer[65536];
    for (int n; (n = gzread (f, buffer, sizeof (buffer))) > 0;)
        text.append (buffer, size_t (n));
    gzclose (f);
    return json::parse (text);
}

inline const json* find (const json& doc, const std::vector<std::string>& keys)
{
    const json* node = &doc;
    for (const auto& k : keys)
    {
        if (! node->is_object() || ! node->contains (k))
            return nullptr;
        node = &(*node)[k];
    }
    return node;
}

inline juce::Rectangle<float> boundsOf (const json& item)
{
    if (! item.contains ("bounds"))
        return {};
    const auto& b = item["bounds"];
    return { b[0].get<float>(), b[1].get<float>(), b[2].get<float>(), b[3].get<float>() };
}

inline Fill fillOf (const json& fill)
{
    if (fill[0] == "f")
        return flat (fill[1].get<uint32_t>());
    if (fill[0] == "g")
    {
        const auto& s = fill[1];
        return { s[0][0].get<uint32_t>(),
                 s[1][0].get<uint32_t>(),
                 { s[0][1][0].get<float>(), s[0][1][1].get<float>() },
                 { s[1][1][0].get<float>(), s[1][1][1].get<float>() } };
    }
    return {};
}

// One description item as the parser of the layers reads it; hidden-parameter plates are left out
// (they show only while their control, and its texts, are hidden).
inline bool addItem (std::vector<Item>& scene, const json& src, bool dark, const std::string& name,
                     const std::string& owner, bool text, juce::Point<float> offset = {}, float alpha = 1)
{
    if (src.contains ("hideIfParametersVisible"))
        return false;
    const json& style = dark && src.contains ("dark") ? src["dark"] : src["default"];
    Item it;
    it.name = name;
    it.owner = owner;
    it.alpha = alpha;
    it.bounds = boundsOf (src) + offset;
    it.text = text;
    it.soft = src.contains ("blur");
    if (style.contains ("fill"))
        it.fill = fillOf (style["fill"]);
    if (style.contains ("stroke"))
    {
        it.stroke = style["stroke"][0].get<uint32_t>();
        it.strokeWidth = style["stroke"][1].get<float>();
    }
    if (style.contains ("shadow"))
    {
        const auto& s = style["shadow"];
        const float radius = s[0].get<float>();
        const auto opacity = std::clamp (s[1].get<float>(), 0.0f, 1.0f);
        const juce::Rectangle<float> clip (s[2][0].get<float>(), s[2][1].get<float>(), s[2][2].get<float>(),
                                           s[2][3].get<float>());
        // Drawn with a blur of sigma 0.57735 r / 2 + 0.5; beyond 1.5 sigma less than a tenth of it is left.
        const float sigma = 0.57735f * radius * 0.5f + 0.5f;
        it.bounds = it.bounds.expanded (1.5f * sigma).getIntersection (clip);
        it.fill = flat ((uint32_t (std::lround (opacity * 255)) << 24) | (s[3].get<uint32_t>() & 0xFFFFFFu));
        it.soft = true;
    }
    scene.push_back (it);
    return true;
}

inline void addItems (std::vector<Item>& scene, const json* list, bool dark, const std::string& name,
                      const std::string& owner, bool text, juce::Point<float> offset = {}, float alpha = 1)
{
    if (list == nullptr)
        return;
    for (size_t k = 0; k < list->size(); ++k)
        addItem (scene, (*list)[k], dark, name + "[" + std::to_string (k) + "]", owner, text, offset, alpha);
}

inline juce::Rectangle<float> unionBounds (const json& list)
{
    juce::Rectangle<float> u;
    for (const auto& item : list)
        if (const auto b = boundsOf (item); ! b.isEmpty())
            u = u.isEmpty() ? b : u.getUnion (b);
    return u;
}

inline void addRect (std::vector<Item>& scene, const std::string& name, const std::string& owner,
                     juce::Rectangle<float> r, uint32_t fill, uint32_t stroke = 0, float strokeWidth = 0)
{
    Item it;
    it.name = name;
    it.owner = owner;
    it.bounds = r;
    it.fill = flat (fill);
    it.stroke = stroke;
    it.strokeWidth = strokeWidth;
    scene.push_back (it);
}

inline void addObstacle (std::vector<Item>& scene, const std::string& name, const std::string& owner,
                         juce::Rectangle<float> r)
{
    Item it;
    it.name = name;
    it.owner = owner;
    it.bounds = r;
    it.obstacle = true;
    scene.push_back (it);
}

inline uint32_t themeColour (int id, bool dark)
{
    for (const auto& entry : juce::TKVColorPalette::getDefaultColours (dark ? 1 : 0, true))
        if (entry.id == id)
            return entry.colour;
    return 0;
}

inline uint32_t controlColour (const TKVParameterDescription& row, bool dark)
{
    const auto& c = dark ? row.secondColour : row.colour;
    return pack (1, c.red, c.green, c.blue);
}

struct View
{
    std::string language = "en";
    bool dark = false;
    bool advanced = false;
    State state = State::normal;
    int hudState = 0; // the state each HUD button shows (its last one when it has fewer)
    bool atMaximum = false; // a control that shows one value name at a time shows its last, not its first
    bool bActive = false; // the main toolbar's A/B pair shows B selected
};

// A component clips its drawing to its bounds: the items from `first` on are drawn by one.
inline void clipTo (std::vector<Item>& scene, size_t first, juce::Rectangle<float> bounds, const std::string& name)
{
    for (size_t k = first; k < scene.size(); ++k)
    {
        scene[k].clip = bounds;
        scene[k].clipName = name;
    }
}

// The description holds English, the overlay the other languages.
inline const json* labels (const json& description, const json& overlay, const std::string& language,
                           std::initializer_list<std::string> keys)
{
    std::vector<std::string> path (keys);
    path.push_back (language);
    return find (language == "en" ? description : overlay, path);
}

inline std::vector<Item> buildScene (const json& description, const json& overlay, const View& v)
{
    std::vector<Item> scene;
    const bool dark = v.dark;
    const std::string code = v.language;

    // The layout layer: background, then group labels.
    addItems (scene, find (description, { v.advanced ? "bg-adv" : "bg" }), dark, "background", "", false);
    addItems (scene, labels (description, overlay, code, { v.advanced ? "clump-labels-adv" : "clump-labels" }), dark,
              "group label", "", true);

    // What the displays and toolbars draw in their own colours.
    for (const auto& [id, meter] : meterDescriptions)
        if (! meter.isMeter && (v.advanced || meter.bounds.getRight() <= 492))
            addObstacle (scene, std::string ("display ") + meter.name, "display " + std::to_string (id), meter.bounds);
    for (const auto& [id, button] : toolbarButtonLayout)
        if (v.advanced || button.bounds.getRight() <= 492)
        {
            addObstacle (scene, "toolbar button " + std::to_string (id), "toolbar " + std::to_string (id),
                         button.bounds);
            // The banner's glyphs, white with alpha 242, in a box of their size at the button's centre.
            if (button.toolbar == 2)
            {
                Item glyph;
                glyph.name = "banner glyph " + std::to_string (id);
                glyph.owner = "toolbar " + std::to_string (id);
                glyph.text = true;
                glyph.bounds = button.bounds.withSizeKeepingCentre (float (button.glyphSize), float (button.glyphSize));
                glyph.fill = flat (0xF2FFFFFFu);
                scene.push_back (glyph);
            }
        }

    // The needle meter's scale numbers and unit on its face.
    const auto& vu = meterDescriptions.at (5);
    Item vuText;
    vuText.name = "needle meter scale";
    vuText.owner = "display 5";
    vuText.text = true;
    vuText.bounds = { vu.bounds.getX() + 2, vu.bounds.getY() + 2, vu.bounds.getWidth() - 4, 35 };
    vuText.fill = flat (0xCCFFFFFFu);
    scene.push_back (vuText);

    // The controls: their painters draw scale, label and value names in editor coordinates; the
    // sliders' thumbs move and are left out.
    const float inactiveAlpha = v.state == State::inactive ? 0.75f : 1.0f;
    for (const auto& row : parameterDescriptions)
    {
        if (row.pane >= 2 && ! v.advanced)
            continue;
        const std::string owner = "control " + std::to_string (row.index);
        const std::string id = std::to_string (row.index);
        const size_t firstOfControl = scene.size();
        if (row.pane != 0 && row.index != 9)
            addObstacle (scene, std::string (row.name) + " box", owner, row.bounds.reduced (2));
        addItems (scene, find (description, { "param-bgs", id }), dark, std::string (row.name) + " scale", owner, true,
                  {}, inactiveAlpha);
        // The scale's ticks are strokes, not texts.
        for (auto& it : scene)
            if (it.owner == owner && it.strokes() && ! it.fill.draws())
                it.text = false;
        addItems (scene, labels (description, overlay, code, { "param-labels", id }), dark,
                  std::string (row.name) + " label", owner, true, {}, inactiveAlpha);
        // Master On/Off's word, VU Meter Mode's and the ordering's value names.
        if (row.index == 0 || row.index == 7 || row.index == 9)
            for (size_t value = 0; value < row.valueAreas.size(); ++value)
            {
                if (row.index == 7 && value != (v.atMaximum ? row.valueAreas.size() - 1 : 0))
                    continue; // one value at a time in the same box
                const json* names = labels (description, overlay, code,
                                            { "param-string-translations", id, std::to_string (value) });
                if (names == nullptr)
                    names = find (description, { "param-string-translations", id, std::to_string (value), "en" });
                if (names == nullptr)
                    continue;
                const auto area = row.valueAreas[value].toNearestInt().toFloat();
                const auto offset = area.getCentre() - unionBounds (*names).getCentre();
                addItems (scene, names, dark, std::string (row.name) + " value " + std::to_string (value), owner, true,
                          offset, inactiveAlpha);
            }
        const auto groove = row.outlineBounds + row.bounds.getPosition();
        if (v.state == State::hovered)
        {
            const uint32_t marks = (0xA6u << 24) | (controlColour (row, dark) & 0xFFFFFFu);
            for (const auto& corner : { juce::Rectangle<float> (groove.getX(), groove.getY(), 5, 6),
                                        juce::Rectangle<float> (groove.getRight() - 5, groove.getY(), 5, 6),
                                        juce::Rectangle<float> (groove.getX(), groove.getBottom() - 6, 5, 6),
                                        juce::Rectangle<float> (groove.getRight() - 5, groove.getBottom() - 6, 5, 6) })
                addRect (scene, std::string (row.name) + " hover mark", owner, corner, 0, marks, 1);
        }
        if (v.state == State::locked)
            addRect (scene, std::string (row.name) + " lock marks", owner, row.bounds.reduced (3), 0, 0x73808080u, 6);
        clipTo (scene, firstOfControl, row.bounds, row.name);
    }

    // The HUD strip: its face, each button's outline, fill and label, drawn inside the button.
    addRect (scene, "HUD face", "", hudLayout.bounds, juce::TKVHUDControl::faceColour);
    for (size_t r = 0; r < hudLayout.buttons.size(); ++r)
    {
        const auto& row = hudLayout.buttons[r];
        const juce::Rectangle<float> button (row.x, row.y, row.w, row.h);
        const std::string owner = "HUD row " + std::to_string (r);
        const int state = std::min (v.hudState, int (row.items.size()) - 1);
        uint32_t fill = state != 0 ? 0xFFFFFFFFu : 0;
        if (v.state == State::hovered)
            fill = fill == 0 ? 0x1A000000u : over (0x1A000000u, fill);
        addRect (scene, owner + " button", owner, button, fill, juce::TKVHUDControl::buttonOutlineColour, 1);
        const json* face = labels (description, overlay, code,
                                   { "hud-controls", std::to_string (r), std::to_string (state) });
        if (face == nullptr)
            continue;
        const auto offset = button.getCentre() - unionBounds (*face).getCentre();
        const size_t first = scene.size();
        addItems (scene, face, false, owner + " label " + std::to_string (state), owner, true, offset);
        clipTo (scene, first, button, owner + " button");
    }
    return scene;
}
} // namespace legibility
