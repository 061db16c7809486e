// The product controls' value texts at their extreme values, shown, typed and inactive (and the value names
// of VU Meter Mode at its first and last value), fit where their painters draw them and read
// clearly, in every language, both themes and both scales.
#include "BuiltArtwork.h"
#include "ValueTextScene.h"

#include "tools/artwork/TKVArtworkTexts.h"

#include <gtest/gtest.h>

using namespace legibility;

namespace
{
int languageOf (const std::string& code)
{
    for (int l = 0; l < juce::TKVLanguage::None; ++l)
        if (juce::TKVLanguage::getCode (static_cast<juce::TKVLanguage::Language> (l)) == code)
            return l;
    return 0;
}

// What lies outside the box that clips it: the thumbs (not texts, so not held by the check).
std::vector<std::string> thumbsOutside (const std::vector<Item>& scene, float scale, const std::string& where)
{
    std::vector<std::string> out;
    for (const auto& it : scene)
        if (! it.text && ! it.clip.isEmpty() && it.name.find (" thumb") != std::string::npos
            && ! pixels (it.clip, scale).contains (pixels (it.bounds, scale)))
            out.push_back (where + ": \"" + it.name + "\" is clipped by the bounds of \"" + it.clipName + "\"");
    return out;
}
} // namespace

TEST (ValueTextLegibility, EveryValueTextFitsItsBoxAtTheExtremesShownAndTyped)
{
    controltest::ProductControls product;
    std::vector<std::string> failures;
    size_t texts = 0;
    for (const auto& code : artwork::languageCodes)
        for (bool dark : { false, true })
            for (Extreme extreme : { Extreme::minimum, Extreme::maximum })
                for (const auto& [typed, inactive] : { std::pair (false, false), { true, false }, { false, true } })
                {
                    View view { code, dark,
                                true, inactive ? State::inactive : State::normal,
                                0,    extreme == Extreme::maximum };
                    auto scene = buildScene (description(), overlay(), view);
                    const size_t first = scene.size();
                    addValueTexts (scene, product, languageOf (code), dark, { extreme, typed, inactive });
                    texts += size_t (std::count_if (scene.begin() + std::ptrdiff_t (first), scene.end(),
                                                    [] (const Item& i) { return i.text; }));
                    for (float scale : { 1.0f, 2.0f })
                    {
                        const std::string where = "language " + code + ", theme " + (dark ? "dark" : "light")
                            + (extreme == Extreme::minimum ? ", minimum" : ", maximum") + (typed ? " typed" : "")
                            + (inactive ? ", inactive" : "") + ", scale " + std::to_string (int (scale));
                        for (const auto& found :
                             { check (scene, scale, where, inactive ? inactiveMinimumContrast : minimumContrast),
                               thumbsOutside (scene, scale, where) })
                            failures.insert (failures.end(), found.begin(), found.end());
                    }
                }
    // Six sliders and three number controls in each view.
    EXPECT_EQ (texts, artwork::languageCodes.size() * 2 * 2 * 3 * 9);
    EXPECT_TRUE (failures.empty()) << failures.size() << " failures:\n" << join (failures);
}

// A value text wider than its number control's box is named as clipped; one that fits is not.
TEST (ValueTextLegibility, TheCheckFindsAValueTextWiderThanItsBox)
{
    juce::TKVAudioParameter parameter ("10", 0, "Preprocess Input Gain", 0.0f, 0.0f);
    juce::TKVNumberControl control (parameter, 10);
    control.setBounds (550, 460, 42, 21);
    const auto box = control.getBox();
    const auto line = [] (const char* text) {
        return juce::TKVShapedLine::make (text, juce::TKVFontSpec (juce::kNumbersNarrow, 18.0f, 0xFF1C1C1Cu));
    };
    const auto wide = line ("+30.0");
    const auto fits = line ("0.0");
    ASSERT_GT (wide->getBounds().width(), box.getWidth());
    std::vector<Item> scene;
    addRect (scene, "background", "", { 0, 0, 692, 482 }, 0xFFF7F7F7u);
    scene.push_back (valueTextItem (control, *wide, placed (*wide, box.reduced (2, 0)), box));
    scene.push_back (valueTextItem (control, *fits, placed (*fits, box.reduced (2, 0)), box));
    scene.back().name = "fitting value text";
    for (float scale : { 1.0f, 2.0f })
    {
        const auto found = check (scene, scale, "test");
        ASSERT_EQ (found.size(), 1u) << join (found);
        EXPECT_NE (found[0].find ("\"Preprocess Input Gain value text\" is clipped by the bounds of "
                                  "\"Preprocess Input Gain\""),
                   std::string::npos)
            << found[0];
    }
}
