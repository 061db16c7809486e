/*
 * Builds button bars from one table of ids, positions and bar numbers. A toolbar takes the rows of
 * its own bar number, and addButton both creates a button and restyles an existing one, so a look
 * change runs through the same code as construction. Table positions share one coordinate system
 * and are made relative to the bar in resized, so a bar has to be placed where barBounds says. For
 * undo, redo, A/B and zoom, state 0 is the faint look and state 1 the full one.
 */
#include "ui/editor/TKVToolbar.h"

#include "ui/editor/TKVAudioProcessorEditor.h"
#include "ui/toolkit/look/TKVColorPalette.h"
#include "ui/toolkit/text/TKVTypefaces.h"

#include <cmath>
#include <cstdio>

namespace juce
{

namespace
{
// White with zero alpha: it paints nothing and serves to switch fills and outlines off.
constexpr uint32_t clear = 0x00FFFFFFu;

uint32_t withAlpha (uint32_t argb, int alpha) noexcept
{
    // 0xFF202020 with alpha 0x59 becomes 0x59202020. Just the low 8 bits of alpha count, so 256
    // gives 0.
    return (argb & 0x00FFFFFFu) | (uint32_t (alpha & 0xFF) << 24);
}

// The symbols font's glyphs, UTF-8.
std::string glyph (juce_wchar c)
{
    return String::charToString (c).toStdString();
}
} // namespace

const std::map<int, TKVButtonRow>& TKVToolbar::buttonTable()
{
    static const std::map<int, TKVButtonRow> table = [] {
        // Bounds are x, y, width and height; the last number is the bar. languageButton has no
        // row, so the constructor does not make it.
        const TKVButtonRow rows[] = {
            { 3, currentSettingsButton, { 430, 0, 62, 62 }, 62, 0 },
            { 2, pluginOptionsButton, { 434, 442, 54, 38 }, 46, 0 },
            { 0, advancedControlsButton, { 441, 360, 40, 40 }, 26, 0 },
            { 20, preReleaseButton, { 441, 242, 40, 40 }, 26, 0 },
            { 4, undoButton, { 5, 430, 25, 30 }, 13, 1 },
            { 5, redoButton, { 30, 430, 25, 30 }, 13, 1 },
            { 6, previousPresetButton, { 60, 430, 25, 30 }, 15, 1 },
            { 7, presetsButton, { 85, 430, 256, 30 }, 13, 1 },
            { 8, nextPresetButton, { 341, 430, 25, 30 }, 15, 1 },
            { 9, aButton, { 370, 433, 21, 24 }, 15, 1 },
            { 10, abCopyButton, { 391, 433, 14, 24 }, 15, 1 },
            { 11, bButton, { 405, 433, 21, 24 }, 15, 1 },
            { 12, preferencesButton, { 170, 460, 19, 22 }, 14, 2 },
            { 13, diagnosticsButton, { 189, 460, 19, 22 }, 14, 2 },
            { 14, manualButton, { 208, 460, 19, 22 }, 14, 2 },
            { 16, settingsUrlButton, { 227, 460, 19, 22 }, 14, 2 },
            { 19, midiLearnButton, { 265, 460, 19, 22 }, 14, 2 },
            { 18, zoomOutButton, { 378, 460, 24, 22 }, 14, 2 },
            { 17, zoomInButton, { 402, 460, 24, 22 }, 14, 2 },
        };
        // Keyed by id, so the constructor adds buttons in the order of their ids, not of the rows
        // above.
        std::map<int, TKVButtonRow> m;
        for (const auto& r : rows)
            m.emplace (r.id, r);
        return m;
    }();
    return table;
}

Rectangle<float> TKVToolbar::barBounds (int32_t bar)
{
    // The first matching row replaces the empty area, so the origin is not drawn into the union.
    // Bar 1 runs from 5 to 426 across and from 430 to 460 down, giving 5, 430, 421, 30. A bar
    // number without rows gives an empty rectangle.
    Rectangle<float> area;
    for (const auto& [id, row] : buttonTable())
        if (row.bar == bar)
            area = area.isEmpty() ? row.bounds : area.getUnion (row.bounds);
    return area;
}

TKVToolbar::TKVToolbar (int32_t barKind) : kind (barKind)
{
    // Clicks between the buttons pass through the bar.
    setInterceptsMouseClicks (false, true);
    for (const auto& [id, row] : buttonTable())
        if (row.bar == kind)
            addButton (id);
}

TKVToolbar::~TKVToolbar() = default;

uint32_t TKVToolbar::textColour (int alpha) const
{
    const auto c = findColour (TKVColorPalette::textColourId);
    // A negative alpha keeps the palette colour's own.
    return alpha < 0 ? c : withAlpha (c, alpha);
}

std::string TKVToolbar::getTooltip (int id) const
{
    switch (id)
    {
        case undoButton: return "Undo";
        case redoButton: return "Redo";
        case previousPresetButton: return "Prev Preset";
        case presetsButton: return "Presets";
        case nextPresetButton: return "Next Preset";
        case aButton:
        case bButton: return "Toggle A/B";
        case preferencesButton: return "Preferences";
        case diagnosticsButton: return "Diagnostics";
        case manualButton: return "Manual";
        case languageButton: return "Language";
        case settingsUrlButton: return "Settings URL";
        case zoomInButton:
        case zoomOutButton: return "Zoom";
        case midiLearnButton: return "MIDI Learn";
        default: return {};
    }
}

void TKVToolbar::addButton (int id)
{
    // Indexing makes an empty slot for a new id, filled below; on a restyle the existing button is
    // kept, and its connections with it.
    auto& slot = mButtons[id];
    if (slot == nullptr)
        slot = std::make_unique<TKVTextButton> (unsigned (id), 2u);
    auto& b = *slot;
    b.setWantsKeyboardFocus (false);

    const auto symbols = [] (float size, uint32_t colour) {
        return TKVFontSpec (kSymbols, size, colour, 1, 0xff111111, 0.0f);
    };
    // Colours are read here and handed to the buttons, so a palette change shows once addButton
    // has run again.
    const auto text = textColour();

    switch (id)
    {
        case undoButton:
        case redoButton:
        {
            const auto g = glyph (id == undoButton ? 0xE110 : 0xE111);
            // State 0 is drawn at 0x59, about 35% opacity, and is made not clickable below.
            b.setStateText (0, g, symbols (14.0f, textColour (0x59)));
            b.setStateText (1, g, symbols (14.0f, text));
            b.getScaffold()->setColour (TKVTextButton::fillOff, clear);
            b.getScaffold()->setColour (TKVTextButton::fillOn, clear);
            b.setFirstStateNotClickable();
            b.setOutlined (false);
            b.setShape (TKVTextButton::rectangle);
            b.setCyclesOnClick (false);
            break;
        }
        case previousPresetButton:
        case nextPresetButton:
            b.setText (glyph (id == previousPresetButton ? 0xE80A : 0xE80B), symbols (18.0f, text));
            b.setShape (TKVTextButton::rectangle);
            b.setHoverColour (0, textColour (0x26));
            break;
        case presetsButton:
            b.setText ({}, TKVFontSpec (kTextRegular, 14.0f, text, 1, 0xff111111, 0.0f));
            // With these four cleared the button stays bare until it is on or has its overlay,
            // when a fill of 0x26, about 15%, appears.
            for (int c : { TKVTextButton::fillOff, TKVTextButton::outlineOff, TKVTextButton::outlineOn,
                           TKVTextButton::outlineOverlay })
                b.getScaffold()->setColour (c, clear);
            b.getScaffold()->setColour (TKVTextButton::fillOn, textColour (0x26));
            b.getScaffold()->setColour (TKVTextButton::fillOverlay, textColour (0x26));
            b.setShape (TKVTextButton::rectangle);
            b.setCyclesOnClick (true);
            break;
        case aButton:
        case bButton:
        {
            const std::string t = id == aButton ? "A" : "B";
            // The unselected letter takes clicks: fainter than the selected one, but read at 4.5:1
            // on the editor's background, hovered or not.
            b.setStateText (0, t, symbols (15.0f, textColour (unselectedLetterAlpha)));
            b.setStateText (1, t, symbols (15.0f, text));
            b.getScaffold()->setColour (TKVTextButton::fillOff, clear);
            b.getScaffold()->setColour (TKVTextButton::fillOn, clear);
            // The outline marks the selected letter: invisible in state 0, about half opaque in
            // state 1.
            b.getScaffold()->setColour (TKVTextButton::outlineOff, textColour (0));
            b.getScaffold()->setColour (TKVTextButton::outlineOn, textColour (0x80));
            b.getScaffold()->setColour (TKVTextButton::fillOverlay, textColour (0x26));
            b.setShape (TKVTextButton::roundedRectangle);
            b.setOutlined (true);
            break;
        }
        case abCopyButton:
            b.setShape (TKVTextButton::roundedRectangle);
            b.setCyclesOnClick (false);
            break;
        case preferencesButton:
        case diagnosticsButton:
        case manualButton:
        case languageButton:
        case settingsUrlButton:
        case zoomInButton:
        case zoomOutButton:
        case midiLearnButton:
        {
            // Keys are the button ids as numbers. at throws for an id that has a case above but no
            // entry here, so a new button needs both.
            static const std::map<int, juce_wchar> glyphs = { { 12, 0xE104 }, { 13, 0xE11E }, { 14, 0xE11B },
                                                              { 15, 0xE11C }, { 16, 0xE11D }, { 17, 0xE23B },
                                                              { 18, 0xE23A }, { 19, 0xE120 } };
            const auto g = glyph (glyphs.at (id));
            b.setShape (TKVTextButton::roundedRectangle);
            b.setCyclesOnClick (false);
            if (id == zoomInButton || id == zoomOutButton)
            {
                // State 1 is drawn at 242 of 255, about 95%, and state 0 at 0x3F, about 25%.
                // updateZoomButtons picks state 0 when there is no further step.
                b.setStateText (1, g, symbols (14.0f, withAlpha (0xFFFFFFFFu, 242)));
                b.setStateText (0, g, symbols (14.0f, withAlpha (0xFFFFFFFFu, 0x3F)));
                b.getScaffold()->setColour (TKVTextButton::fillOff, clear);
                b.getScaffold()->setColour (TKVTextButton::fillOn, clear);
                b.setFirstStateNotClickable();
            }
            else
            {
                b.setText (g, symbols (14.0f, withAlpha (0xFFFFFFFFu, 242)));
            }
            if (id == midiLearnButton)
            {
                // Overrides the false set above for the whole group; resetMenuButtons puts the
                // button back to state 0.
                b.setCyclesOnClick (true);
                auto& pulse = b.getPainter()->animations.at (1);
                pulse.setDurationMs (1000.0f);
                pulse.repeatCount = 1;
                pulse.repeatStep = 0;
            }
            break;
        }
        default: break;
    }

    b.setTooltipText (getTooltip (id));
    // Holds on the first call; a restyle leaves the button's visibility and its place among the
    // children alone.
    if (b.getParentComponent() != this)
    {
        b.setVisible (true);
        addChildComponent (b);
        b.toFront (false);
    }
}

void TKVToolbar::rebuildButtons()
{
    // The ids are copied first, so the map is not being walked while addButton indexes into it.
    std::vector<int> ids;
    for (const auto& [id, button] : mButtons)
        ids.push_back (id);
    for (int id : ids)
        addButton (id);
}

void TKVToolbar::lookAndFeelChanged()
{
    rebuildButtons();
}

void TKVToolbar::resized()
{
    const auto bar = getBounds().toFloat();
    for (const auto& [id, button] : mButtons)
    {
        const auto it = buttonTable().find (id);
        // A button without a table row keeps the bounds it has.
        if (it == buttonTable().end())
            continue;
        // With the bar at 5, 430 the presets button at 85, 430 lands at 80, 0.
        const auto& r = it->second.bounds;
        button->setBounds (int (r.getX() - bar.getX()), int (r.getY() - bar.getY()), int (r.getWidth()),
                           int (r.getHeight()));
    }
}

bool TKVToolbar::updateFrame (bool force)
{
    bool any = false;
    // The call stands before || any so that it is made for each button; the other way round, the
    // first true would stop the rest from updating.
    for (const auto& [id, button] : mButtons)
        any = button->updateFrame (force) || any;
    return any;
}

void TKVToolbar::resetMenuButtons()
{
    // at throws for a missing button, so this may be called just on the bar that holds the menu
    // buttons. languageButton is checked first because the table has no row for it.
    mButtons.at (preferencesButton)->setState (0, false);
    mButtons.at (diagnosticsButton)->setState (0, false);
    if (hasButton (languageButton))
        mButtons.at (languageButton)->setState (0, false);
    mButtons.at (midiLearnButton)->setState (0, false);
}

std::string TKVToolbar::formatZoom (float percent)
{
    // Rounds to tenths: 117 is 11.7 tenths, becomes 12 and reads 1.2.
    const float rounded = std::round (percent / 100.0f / 0.1f) * 0.1f;
    char text[32];
    std::snprintf (text, sizeof (text), "%.1f", double (rounded));
    return text;
}

void TKVToolbar::updateZoomButtons (int scale, int minimumWidth, int baseWidth)
{
    if (! hasButton (zoomInButton) || ! hasButton (zoomOutButton))
        return;
    // The widths must not be negative, as the casts would turn them into huge unsigned numbers.
    const auto steps = TKVAudioProcessorEditor::getZoomSteps (scale, unsigned (minimumWidth), unsigned (baseWidth));
    auto& in = *mButtons.at (zoomInButton);
    auto& out = *mButtons.at (zoomOutButton);
    in.setState (steps.canZoomIn ? 1u : 0u, false);
    // Reads, for example, Zoom: 1.2x, from the larger of the two neighbouring steps.
    in.setTooltipText (getTooltip (zoomInButton) + ": " + formatZoom (steps.larger) + "x");
    out.setState (steps.canZoomOut ? 1u : 0u, false);
    out.setTooltipText (getTooltip (zoomOutButton) + ": " + formatZoom (steps.smaller) + "x");
}

} // namespace juce
