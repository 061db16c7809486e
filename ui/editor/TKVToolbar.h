#pragma once

#include "core/base/TKVSignals.h"
#include "ui/toolkit/base/TKVComponent.h"
#include "ui/toolkit/widgets/TKVTextButton.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace juce
{

// Ids of the editor's glyph buttons.
enum TKTaskButtonId : int
{
    advancedControlsButton = 0,
    pluginOptionsButton = 2,
    currentSettingsButton = 3,
    undoButton = 4,
    redoButton = 5,
    previousPresetButton = 6,
    presetsButton = 7,
    nextPresetButton = 8,
    aButton = 9,
    abCopyButton = 10,
    bButton = 11,
    preferencesButton = 12,
    diagnosticsButton = 13,
    manualButton = 14,
    languageButton = 15,
    settingsUrlButton = 16,
    zoomInButton = 17,
    zoomOutButton = 18,
    midiLearnButton = 19,
    preReleaseButton = 20
};

// One row of the button table: bounds in content coordinates, the glyph size
// and the bar (0 task column, 1 main toolbar, 2 banner).
struct TKVButtonRow
{
    int32_t id;
    TKTaskButtonId buttonId;
    Rectangle<float> bounds;
    int32_t glyphSize;
    int32_t bar;
};

// A row of glyph buttons that presents state and emits clicks; the editor
// decides what a click does. Message thread; the buttons' painters run on
// the render thread.
class TKVToolbar : public TKVComponent, public TKVSignals::Trackable
{
public:
    enum Kind : int32_t
    {
        mainKind = 1,
        bannerKind = 2
    };

    // Every row of the table, by id.
    static const std::map<int, TKVButtonRow>& buttonTable();
    // The union of the rows of a bar.
    static Rectangle<float> barBounds (int32_t bar);

    explicit TKVToolbar (int32_t kind);
    ~TKVToolbar() override;

    // Creates the button when missing, then (re)applies its style and tooltip.
    void addButton (int id);
    virtual std::string getTooltip (int id) const;

    void lookAndFeelChanged() override;
    void resized() override;
    bool updateFrame (bool force) override;

    // Banner: the menu buttons (12, 13, 15 when present, 19) to state 0 without animation.
    void resetMenuButtons();
    // Banner: the zoom buttons' states and tooltips for the Window Size and widths.
    void updateZoomButtons (int scale, int minimumWidth, int baseWidth);

    // The button of an id; throws std::out_of_range when absent.
    TKVTextButton& getButton (int id) const { return *mButtons.at (id); }
    bool hasButton (int id) const { return mButtons.count (id) != 0; }

    // "1.2" for 120.
    static std::string formatZoom (float percent);

    // The alpha of the A/B pair's unselected letter in the text colour (the selected one has the
    // text colour's own).
    static constexpr int unselectedLetterAlpha = 0xA6;

    const int32_t kind;

protected:
    // The component's text colour with its alpha byte replaced.
    uint32_t textColour (int alpha = -1) const;
    void rebuildButtons();

    std::map<int, std::unique_ptr<TKVTextButton>> mButtons;
};

} // namespace juce
