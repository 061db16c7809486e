// The editor's face is legible: over the built drawing description and translation overlay, the
// layout tables and the editor's toolbars, in both themes, every language, every state the
// painters draw and both scales, no text touches another drawn item and every text reaches a
// contrast of 4.5:1.
#include "BuiltArtwork.h"
#include "ToolbarScene.h"

#include "tools/artwork/TKVArtworkTexts.h"

#include <gtest/gtest.h>

using namespace legibility;

namespace
{
// The toolbars are components: they live between JUCE's start and end.
class ToolbarEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        bars = std::make_unique<Toolbars>();
    }
    void TearDown() override
    {
        bars.reset();
        gui.reset();
    }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    static inline std::unique_ptr<Toolbars> bars;
};
[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment (new ToolbarEnvironment);

// The face of the view with the toolbars over it.
std::vector<Item> sceneOf (const json& desc, const json& over, const View& v)
{
    auto scene = buildScene (desc, over, v);
    addToolbars (scene, *ToolbarEnvironment::bars, v);
    return scene;
}

std::vector<std::string> checkView (const json& desc, const json& over, const View& v, float scale)
{
    const std::string where = "language " + v.language + ", theme " + (v.dark ? "dark" : "light") + ", state "
        + stateName (v.state) + (v.hudState != 0 ? " (HUD state " + std::to_string (v.hudState) + ")" : "")
        + (v.bActive ? ", B active" : ", A active") + ", " + (v.advanced ? "pane open" : "pane closed") + ", scale "
        + std::to_string (int (scale));
    return check (sceneOf (desc, over, v), scale, where);
}
} // namespace

TEST (ArtworkLegibility, EveryTextIsClearAndReadableInEveryLanguageThemeStateAndScale)
{
    std::vector<std::string> failures;
    size_t views = 0;
    for (const auto& language : artwork::languageCodes)
        for (bool dark : { false, true })
            for (bool advanced : { false, true })
                for (State state : { State::normal, State::hovered, State::selected, State::locked, State::inactive })
                    for (int hud = 0; hud < (state == State::selected ? 6 : 1); ++hud)
                        for (bool bActive : { false, true })
                            for (float scale : { 1.0f, 2.0f })
                            {
                                View v { language, dark, advanced, state, state == State::selected ? hud + 1 : 0 };
                                if (state == State::selected && hud == 5)
                                    v.hudState = 0; // the remembered row back on its first state
                                v.bActive = bActive;
                                const auto found = checkView (description(), overlay(), v, scale);
                                failures.insert (failures.end(), found.begin(), found.end());
                                ++views;
                            }
    EXPECT_EQ (views, size_t (12 * 2 * 2 * 10 * 2 * 2));
    EXPECT_TRUE (failures.empty()) << failures.size() << " failures:\n" << join (failures);
}

TEST (ArtworkLegibility, EveryLanguageHasItsLabelsInTheScene)
{
    for (const auto& language : artwork::languageCodes)
    {
        const auto scene = buildScene (description(), overlay(), { language, false, true, State::normal, 0 });
        size_t texts = 0, masterWords = 0;
        for (const auto& item : scene)
        {
            texts += item.text ? 1 : 0;
            masterWords += item.text && item.name.rfind ("Master On/Off value ", 0) == 0 ? 1 : 0;
        }
        // Group labels, the controls' labels and scales, value names and the two HUD labels.
        EXPECT_GT (texts, size_t (40)) << language;
        EXPECT_GE (masterWords, size_t (1)) << language;
    }
}

// A test document in the description's format with one label drawn over by a plate and one label
// in a colour too faint for its background: the check names both, and no other.
TEST (ArtworkLegibility, TheCheckFindsADeliberateOverlapAndALowContrastColour)
{
    const auto rect = [] (float x, float y, float w, float h, json style) {
        return json { { "default", std::move (style) }, { "bounds", { x, y, w, h } } };
    };
    json doc;
    doc["bg"] = json::array ({ rect (0, 0, 692, 482, { { "fill", { "f", 0xFFE8E4DDu } } }),
                               rect (50, 100, 40, 20, { { "fill", { "f", 0xFFF3F0EAu } } }) });
    doc["clump-labels"]["en"] = json::array ({
        rect (60, 104, 20, 8, { { "fill", { "f", 0xFF3B3A36u } } }), // clear, dark ink on the plate
        rect (80, 104, 20, 8, { { "fill", { "f", 0xFF3B3A36u } } }), // crosses the plate's right edge
        rect (200, 200, 30, 8, { { "fill", { "f", 0xFFC8C4BCu } } }), // light grey on light grey
    });
    const json none = json::object();
    std::vector<std::string> failures;
    for (float scale : { 1.0f, 2.0f })
    {
        View v;
        auto scene = buildScene (doc, none, v);
        // Only the document's own items: the layout's places are left out of this test.
        scene.erase (std::remove_if (scene.begin(), scene.end(),
                                     [] (const Item& i) {
                                         return i.name.rfind ("background", 0) != 0
                                             && i.name.rfind ("group label", 0) != 0;
                                     }),
                     scene.end());
        const auto found = check (scene, scale, "test, scale " + std::to_string (int (scale)));
        failures.insert (failures.end(), found.begin(), found.end());
    }
    ASSERT_EQ (failures.size(), 4u) << join (failures);
    for (int s = 0; s < 2; ++s)
    {
        EXPECT_NE (failures[size_t (2 * s)].find ("\"group label[1]\" overlaps \"background[1]\""), std::string::npos)
            << failures[size_t (2 * s)];
        EXPECT_NE (failures[size_t (2 * s + 1)].find ("\"group label[2]\" has contrast 1."), std::string::npos)
            << failures[size_t (2 * s + 1)];
    }
}

TEST (ArtworkLegibility, ContrastFollowsTheWcagFormula)
{
    EXPECT_NEAR (contrast (0xFF000000u, 0xFFFFFFFFu), 21.0f, 1e-3f);
    EXPECT_NEAR (contrast (0xFF777777u, 0xFFFFFFFFu), 4.48f, 0.01f);
    EXPECT_NEAR (contrast (0xFFFFFFFFu, 0xFFFFFFFFu), 1.0f, 1e-6f);
    EXPECT_EQ (over (0x80FFFFFFu, 0xFF000000u), 0xFF808080u);
}

// The palette's text colours on the panels they are drawn on (toolbars, popups, tooltips).
TEST (ArtworkLegibility, PaletteTextsReadOnTheirPanels)
{
    using P = juce::TKVColorPalette;
    const std::vector<std::tuple<const char*, int, int>> pairs {
        { "text on background", P::textColourId, P::backgroundColourId },
        { "text on panel", P::textColourId, P::panelColourId },
        { "text on raised panel", P::textColourId, P::raisedPanelColourId },
        { "text on recessed panel", P::textColourId, P::recessedPanelColourId },
        { "popup text", juce::PopupMenu::textColourId, juce::PopupMenu::backgroundColourId },
        { "tooltip text", juce::TooltipWindow::textColourId, juce::TooltipWindow::backgroundColourId },
    };
    for (bool dark : { false, true })
    {
        for (const auto& [name, text, panel] : pairs)
        {
            const uint32_t under = over (themeColour (panel, dark), 0xFF000000u);
            EXPECT_GE (contrast (over (themeColour (text, dark), under), under), minimumContrast)
                << name << (dark ? ", dark" : ", light");
        }
        const uint32_t popup = over (themeColour (juce::PopupMenu::backgroundColourId, dark), 0xFF000000u);
        const uint32_t highlighted = over (themeColour (juce::PopupMenu::highlightedBackgroundColourId, dark), popup);
        EXPECT_GE (
            contrast (over (themeColour (juce::PopupMenu::highlightedTextColourId, dark), highlighted), highlighted),
            minimumContrast)
            << "highlighted popup text" << (dark ? ", dark" : ", light");
    }
}

// The editor clips what a control or a HUD button draws to its bounds: a label put outside them
// is named as clipped, in each view it shows in.
TEST (ArtworkLegibility, TheCheckFindsALabelClippedByItsControlOrButton)
{
    json doc = description();
    json clipped = doc["param-labels"]["1"]["en"];
    for (auto& point : clipped[0]["sk_pts"])
        point[1] = point[1].get<float>() + 300;
    clipped[0]["bounds"][1] = clipped[0]["bounds"][1].get<float>() + 300;
    doc["param-labels"]["1"]["en"] = clipped;
    json wide = doc["hud-controls"]["1"]["0"]["en"];
    for (auto& item : wide)
    {
        item["bounds"][0] = item["bounds"][0].get<float>() - 60;
        item["bounds"][2] = item["bounds"][2].get<float>() + 120;
    }
    doc["hud-controls"]["1"]["0"]["en"] = wide;
    const auto found = check (buildScene (doc, overlay(), View()), 1, "test");
    ASSERT_EQ (found.size(), 2u) << join (found);
    EXPECT_NE (found[0].find ("\"Input label[0]\" is clipped by the bounds of \"Input\""), std::string::npos)
        << found[0];
    EXPECT_NE (found[1].find ("\"HUD row 1 label 0[1]\" is clipped by the bounds of \"HUD row 1 button\""),
               std::string::npos)
        << found[1];
}

// The banner toolbar's white glyphs are held by the check: on the light background alone, without
// the footer drawn under them, each of them fails.
TEST (ArtworkLegibility, TheBannerGlyphsFailWithoutTheirFooter)
{
    json doc = description();
    doc["bg"] = json::array ({ doc["bg"][0] });
    size_t glyphs = 0;
    for (const auto& item : buildScene (doc, overlay(), View()))
        glyphs += item.name.rfind ("banner glyph ", 0) == 0 ? 1 : 0;
    const auto found = check (buildScene (doc, overlay(), View()), 1, "test");
    EXPECT_EQ (glyphs, 7u);
    size_t failed = 0;
    for (const auto& f : found)
        failed += f.find ("\"banner glyph ") != std::string::npos && f.find ("has contrast") != std::string::npos;
    EXPECT_EQ (failed, glyphs) << join (found);
}

// Master On/Off's word is held by the check: drawn in a faint grey it fails, named.
TEST (ArtworkLegibility, TheCheckFindsAFaintMasterOnOffWord)
{
    json doc = description();
    for (auto& item : doc["param-string-translations"]["0"]["1"]["en"])
        item["default"]["fill"] = json::array ({ "f", 0xFFE0DDD8u });
    const auto found = check (buildScene (doc, overlay(), View()), 1, "test");
    ASSERT_EQ (found.size(), 1u) << join (found);
    EXPECT_NE (found[0].find ("\"Master On/Off value 1[0]\" has contrast"), std::string::npos) << found[0];
}

// The scene holds the toolbar's texts: undo, redo, the arrows, the preset name in the view's
// language, the A/B pair and its copy glyph, and the task buttons' glyphs.
TEST (ArtworkLegibility, TheSceneHoldsTheToolbarsTexts)
{
    for (const std::string language : { "en", "ar", "ja" })
    {
        const auto scene = sceneOf (description(), overlay(), { language, false, false, State::normal, 0 });
        std::vector<std::string> texts;
        for (const auto& item : scene)
            if (item.text && item.name.rfind ("toolbar button ", 0) == 0)
                texts.push_back (item.name);
        const std::vector<std::string> expected {
            "toolbar button 3 text \"Get Current Settings\"",
            "toolbar button 2 text \"Show Plugin Options\"",
            "toolbar button 0 text \"Advanced Controls\"",
            "toolbar button 20 text \"Prerelease Version\"",
            "toolbar button 4 text \"Undo\"",
            "toolbar button 5 text \"Redo\"",
            "toolbar button 6 text \"Prev Preset\"",
            "toolbar button 7 text \"" + Toolbars::presetName (language) + "\"",
            "toolbar button 8 text \"Next Preset\"",
            "toolbar button 9 text \"A\"",
            "toolbar button 10 text \"Copy A to B\"",
            "toolbar button 11 text \"B\"",
        };
        for (const auto& e : expected)
            EXPECT_NE (std::find (texts.begin(), texts.end(), e), texts.end()) << e << " in:\n" << join (texts);
        EXPECT_EQ (texts.size(), expected.size()) << join (texts);
    }
}

// The unselected letter of the A/B pair takes clicks, so the check holds it as a text: drawn at the
// alpha the toolbar gives a button that takes none (0x59), it is named, in both themes, whichever
// letter is unselected.
TEST (ArtworkLegibility, TheCheckFindsAFaintUnselectedABLetter)
{
    auto& bars = *ToolbarEnvironment::bars;
    for (bool dark : { false, true })
        for (bool bActive : { false, true })
        {
            View v;
            v.dark = dark;
            v.bActive = bActive;
            bars.show (v);
            const uint32_t text = bars.lookAndFeel->palette.find (juce::TKVColorPalette::textColourId).first;
            const int id = bActive ? juce::aButton : juce::bButton;
            bars.main->getButton (id).setStateText (
                0, bActive ? "A" : "B",
                juce::TKVFontSpec (juce::kSymbols, 15.0f, (text & 0xFFFFFFu) | 0x59000000u, 1, 0xff111111, 0.0f));
            const auto found = check (sceneOf (description(), overlay(), v), 1, "test");
            bars.main->sendLookAndFeelChange();
            ASSERT_EQ (found.size(), 1u) << join (found);
            EXPECT_NE (found[0].find (std::string ("\"toolbar button ") + std::to_string (id) + " text \""
                                      + (bActive ? "A" : "B") + "\"\" has contrast"),
                       std::string::npos)
                << found[0];
        }
    EXPECT_TRUE (check (sceneOf (description(), overlay(), View()), 1, "test").empty());
}

// The task buttons' white glyphs are held by the check: on the light side column alone, without
// the dark tiles under them, each of them fails.
TEST (ArtworkLegibility, TheTaskGlyphsFailWithoutTheirTiles)
{
    json doc = description();
    auto& bg = doc["bg"];
    for (const auto& [id, button] : toolbarButtonLayout)
        if (button.toolbar == 0)
            bg.erase (std::remove_if (bg.begin(), bg.end(),
                                      [&] (const json& item) { return boundsOf (item) == button.bounds; }),
                      bg.end());
    const auto found = check (sceneOf (doc, overlay(), View()), 1, "test");
    size_t failed = 0;
    for (const auto& f : found)
        for (const char* glyph :
             { "Get Current Settings", "Show Plugin Options", "Advanced Controls", "Prerelease Version" })
            failed += f.find (std::string ("text \"") + glyph + "\"\" has contrast") != std::string::npos;
    EXPECT_EQ (failed, 4u) << join (found);
    EXPECT_EQ (found.size(), 4u) << join (found);
}
