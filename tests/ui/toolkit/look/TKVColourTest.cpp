/*
 * Follows a colour from the palettes to the component that asks for it. A palette is a sorted
 * table whose ids are fixed when it is built. The shared look and feel fills one from the theme's
 * defaults, and a component's scaffold looks in its own palette first, then in the shared one.
 * Sharing rests on a weak cache, which builds an object on demand and lets it go with its last
 * holder.
 */
#include "ui/toolkit/base/TKVSkiaComponent.h"
#include "ui/toolkit/handover/TKVWeakCache.h"
#include "ui/toolkit/look/TKVColorPalette.h"
#include "ui/toolkit/look/TKVLookAndFeel.h"
#include "ui/toolkit/look/TKVLookAndFeelWrapper.h"

#include <gtest/gtest.h>

#include <stdexcept>

using juce::TKVColorPalette;

TEST (TKVColorPalette, SortsIdsAndFindsByBinarySearch)
{
    TKVColorPalette p ({ { 30, 0xff000003u }, { 10, 0xff000001u }, { 20, 0xff000002u }, { 10, 0xff0000aau } });
    EXPECT_EQ (p.size(), 3u);
    EXPECT_EQ (p.find (10), std::make_pair (0xff0000aau, true)) << "a repeated id keeps its last colour";
    EXPECT_EQ (p.find (30), std::make_pair (0xff000003u, true));
    // A miss returns colour 0 with false. The flag is needed because 0, fully transparent, is also
    // a possible colour.
    EXPECT_EQ (p.find (15), std::make_pair (0u, false));
    EXPECT_FALSE (p.set (15, 1u)) << "ids are fixed at construction";
    EXPECT_TRUE (p.set (20, 0x12345678u));
    const auto list = p.list();
    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[0].id, 10);
    EXPECT_EQ (list[1].colour, 0x12345678u);
    EXPECT_EQ (list[2].id, 30);
}

TEST (TKVColorPalette, DefaultColoursFollowTheTheme)
{
    // Theme 0 is light, 1 is dark and 2 follows the system, which here gives the light list.
    const auto light = TKVColorPalette::getDefaultColours (0, true);
    const auto dark = TKVColorPalette::getDefaultColours (1, true);
    const auto follow = TKVColorPalette::getDefaultColours (2, true);
    TKVColorPalette lightPalette (light), darkPalette (dark);
    EXPECT_EQ (lightPalette.find (TKVColorPalette::backgroundColourId).first, 0xFFF7F7F7u);
    EXPECT_EQ (darkPalette.find (TKVColorPalette::backgroundColourId).first, 0xFF1A1A1Au);
    EXPECT_EQ (follow, light);
    // With false the list does not depend on the theme: these are the base colours.
    EXPECT_EQ (TKVColorPalette::getDefaultColours (0, false), TKVColorPalette::getDefaultColours (1, false));
}

TEST (TKVLookAndFeel, SharedWhileHeldAndRebuiltAfterRelease)
{
    auto first = juce::TKVLookAndFeel::getShared();
    auto second = juce::TKVLookAndFeel::getShared();
    EXPECT_EQ (first, second);
    EXPECT_EQ (first->theme.load(), 2);
    EXPECT_EQ (first->uiScale.load(), 100);
    EXPECT_EQ (first->palette.find (TKVColorPalette::accentColourId).first, 0xFF19B05Fu);
    EXPECT_EQ (first->findColour (TKVColorPalette::panelColourId).getARGB(), 0xFFF2F2F2u)
        << "palette copied into JUCE's table";

    // Watches the object without holding it, so the two resets below drop the last owners.
    std::weak_ptr<juce::TKVLookAndFeel> weak = first;
    first.reset();
    second.reset();
    EXPECT_TRUE (weak.expired()) << "freed with its last holder";
    auto third = juce::TKVLookAndFeel::getShared();
    EXPECT_NE (third, nullptr);
}

// A builder that throws must leave the cache usable: the lock is released
// on the way out, and the next caller builds.
TEST (TKVWeakCache, ABuilderThatThrowsReleasesTheLock)
{
    juce::TKVWeakCache<int> cache;
    EXPECT_THROW (cache.getOrCreate ([]() -> std::shared_ptr<int> { throw std::runtime_error ("build failed"); }),
                  std::runtime_error);
    EXPECT_FALSE (cache.isLocked());
    auto value = cache.getOrCreate ([] { return std::make_shared<int> (5); });
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (*value, 5);
    // The first value is still held, so the second builder must not run: the result is the same
    // object with 5, not a new one with 6.
    EXPECT_EQ (cache.getOrCreate ([] { return std::make_shared<int> (6); }), value);
}

TEST (TKVSkiaComponentColours, LocalPaletteFirstThenTheLookAndFeelThenTransparent)
{
    juce::TKVSkiaComponent::Scaffold scaffold;
    EXPECT_EQ (scaffold.findColour (TKVColorPalette::accentColourId), 0xFF19B05Fu);
    // An id that neither palette holds gives 0, which is transparent.
    EXPECT_EQ (scaffold.findColour (0x3ffffff), 0u);
    EXPECT_EQ (scaffold.palette.load(), nullptr);

    scaffold.setColour (TKVColorPalette::accentColourId, 0xFF0000FFu);
    // Kept for the rest of the test: comparing later loads with it tells a change in place from a
    // newly published palette.
    const auto published = scaffold.palette.load();
    ASSERT_NE (published, nullptr);
    EXPECT_EQ (scaffold.findColour (TKVColorPalette::accentColourId), 0xFF0000FFu);
    EXPECT_EQ (scaffold.lookAndFeel->palette.find (TKVColorPalette::accentColourId).first, 0xFF19B05Fu)
        << "the shared palette is not touched";

    scaffold.setColour (TKVColorPalette::accentColourId, 0xFF0000FFu);
    EXPECT_EQ (scaffold.palette.load(), published) << "the same colour publishes nothing";
    scaffold.setColour (TKVColorPalette::accentColourId, 0xFF00FF00u);
    EXPECT_EQ (scaffold.palette.load(), published) << "a held id changes in place";
    EXPECT_EQ (scaffold.findColour (TKVColorPalette::accentColourId), 0xFF00FF00u);

    // A palette can't take on ids after it is built, so a new id needs a new palette, with the
    // earlier entries carried over. That is why the accent colour must still be found in it.
    scaffold.setColour (0x3000100, 0x80808080u);
    const auto grown = scaffold.palette.load();
    EXPECT_NE (grown, published) << "a new id publishes a new palette";
    EXPECT_EQ (published->find (0x3000100).second, false) << "a reader of the old palette sees it whole and unchanged";
    EXPECT_EQ (grown->find (TKVColorPalette::accentColourId).first, 0xFF00FF00u);
    EXPECT_EQ (scaffold.findColour (0x3000100), 0x80808080u);
}
