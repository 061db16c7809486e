// The shared look and feel's tables and measurements, the paragraph cache and the helpers.
#include "product/TKVParameterDescription.h"
#include "support/TKVTextTestSupport.h"
#include "ui/toolkit/drawing/TKVHelpers.h"
#include "ui/toolkit/look/TKVDrawableCustomComponent.h"
#include "ui/toolkit/look/TKVLookAndFeel.h"
#include "ui/toolkit/look/TKVLookAndFeelWrapper.h"
#include "ui/toolkit/look/TKVPopupMenu.h"
#include "ui/toolkit/text/TKVParagraphCache.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
// The icon look-up returns its glyph as a UTF-8 std::string, so the expected code points are
// converted the same way.
std::string utf8 (juce_wchar c)
{
    return String::charToString (c).toStdString();
}

class LookAndFeelFixture : public testing::Test
{
protected:
    // Declared before the look and feel, so it is built first and destroyed last: the look and
    // feel is released while JUCE is still running.
    ScopedJuceInitialiser_GUI gui;
    // This is the shared object, not a private copy, so tests that change its theme or scale set
    // them back to 2 and 100 at their end.
    std::shared_ptr<TKVLookAndFeel> laf = TKVLookAndFeel::getShared();
};
} // namespace

TEST (TKVHelpers, UnitGlyphs)
{
    struct Case
    {
        const char* unit;
        int style;
        juce_wchar want; // 0: returned unchanged
    };
    // Style 1 and style 2 have their own glyphs for most units, and style 7 falls in with style 0.
    // BPM has the same glyph in styles 1 and 2. The match is exact: "db", "HZ" and "dB " with a
    // trailing space come back as plain text.
    const Case cases[] = {
        { "dB", 1, 0xEB03 },  { "dB", 2, 0xEC03 }, { "dB", 0, 0xE803 }, { "dB/Oct", 1, 0xEB00 }, { "kHz", 2, 0xEC01 },
        { "Hz", 7, 0xE802 },  { "%", 1, 0xEB04 },  { "s", 2, 0xEC05 },  { "ms", 0, 0xE806 },     { "BPM", 1, 0xE808 },
        { "BPM", 2, 0xE808 }, { "x", 1, 0xE809 },  { "#", 0, 0x266F },  { "b", 2, 0x266D },      { "db", 1, 0 },
        { "dB ", 1, 0 },      { "", 1, 0 },        { "HZ", 0, 0 },
    };
    for (const auto& c : cases)
    {
        const auto got = TKVHelpers::unitGlyph (c.unit, c.style);
        const auto want = c.want == 0 ? String (c.unit) : String::charToString (c.want);
        EXPECT_EQ (got, want) << c.unit << " style " << c.style;
    }
}

TEST (TKVHelpers, OperatingSystemVersions)
{
    using T = SystemStats::OperatingSystemType;
    struct Case
    {
        T type;
        // The two functions treat the low byte of JUCE's value differently. For plain Windows (low
        // byte 0) and for MacOSX | 6, osVersionFromType answers 255, while packOSVersion keeps the
        // byte as it is, 0 and 6.
        uint32_t family, version, packedVersion;
    };
    const Case cases[] = {
        { SystemStats::Windows10, 0x200, 7, 7 },
        { SystemStats::Windows11, 0x200, 8, 8 },
        { SystemStats::Windows, 0x200, 255, 0 },
        { SystemStats::Windows7, 0x200, SystemStats::Windows7 & 0xFF, SystemStats::Windows7 & 0xFF },
        { SystemStats::MacOSX_10_15, 0x100, 15, 15 },
        { static_cast<T> (SystemStats::MacOSX | 6), 0x100, 255, 6 },
        { SystemStats::MacOSX_10_7, 0x100, 7, 7 },
        { SystemStats::Linux, 0x400, 0, 0 },
    };
    for (const auto& c : cases)
    {
        const auto got = TKVHelpers::osVersionFromType (c.type);
        EXPECT_EQ (got.family, c.family) << std::hex << c.type;
        EXPECT_EQ (got.version, c.version) << std::hex << c.type;
        EXPECT_EQ (TKVHelpers::packOSVersion (c.type).version, c.packedVersion) << std::hex << c.type;
        // packed() puts the family into the lower 32 bits, so the mask must leave the family
        // alone, without the version.
        EXPECT_EQ (TKVHelpers::packOSVersion (c.type).packed() & 0xFFFFFFFFu, c.family) << "family in the low half";
    }
    // Linux is its own family and comes back as it is.
    EXPECT_EQ (TKVHelpers::getOSVersion(), TKVHelpers::packOSVersion (SystemStats::Linux));
}

TEST (TKVHelpers, DisplayScaleFormula)
{
    struct Case
    {
        float topWidth, displayScale;
        int width;
        float want;
    };
    // The result is ceil (topWidth * displayScale) / width. For 121.2 at 1.5 that is 181.8,
    // rounded up to 182 whole pixels, over 101. Width 0 gives 0 instead of a division by zero.
    const Case cases[] = {
        { 100.0f, 1.0f, 100, 1.0f },
        { 120.0f, 1.5f, 100, 180.0f / 100.0f }, // zoom 1.2 on a 1.5 display
        { 121.2f, 1.5f, 101, 182.0f / 101.0f }, // ceil of the physical width
        { 50.0f, 2.0f, 50, 2.0f },
        { 0.0f, 2.0f, 0, 0.0f }, // a component of width 0
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (TKVHelpers::computeDisplayScale (c.topWidth, c.displayScale, c.width), c.want)
            << c.topWidth << " " << c.displayScale << " " << c.width;

    // Never added to the desktop, so it has no peer to take a scale from. The answer is then 0,
    // the same as for a null component, and a caller must not divide by it.
    Component offscreen;
    offscreen.setSize (100, 100);
    EXPECT_EQ (TKVHelpers::getDisplayScale (nullptr), 0.0f);
    EXPECT_EQ (TKVHelpers::getDisplayScale (&offscreen), 0.0f) << "no window peer";
}

TEST (TKVLookAndFeel, AdjustForTheme)
{
    struct Case
    {
        uint32_t colour;
        double amount;
        int theme;
        uint32_t want;
    };
    // Theme 0 darkens each channel to c / (1 + amount): 0x80 at 1.0 becomes 128 / 2 = 0x40. Theme
    // 1 brightens to 255 - (255 - c) / (1 + amount): 255 - 63.5 = 191.5, cut to 0xBF. A negative
    // amount swaps the two directions and uses its absolute value. Zero and NaN leave the colour
    // as it is.
    const Case cases[] = {
        { 0xFF808080, 1.0, 0, 0xFF404040 },
        { 0xFF808080, 1.0, 1, 0xFFBFBFBF },
        { 0xFF808080, -1.0, 0, 0xFFBFBFBF },
        { 0xFF808080, -1.0, 1, 0xFF404040 },
        { 0x80FF0010, 0.0, 0, 0x80FF0010 },
        { 0x80FF0010, std::nan (""), 1, 0x80FF0010 },
        { 0x7F102030, 3.0, 0, 0x7F04080C }, // alpha kept, channels truncated
        { 0xFF102030, 3.0, 1, 0xFFC3C7CB },
        { 0xFF102030, 1.0, 2, 0xFF081018 }, // following the system counts as the default theme
    };
    for (const auto& c : cases)
        EXPECT_EQ (TKVLookAndFeel::adjustForTheme (c.colour, c.amount, c.theme), c.want)
            << std::hex << c.colour << " " << c.amount << " theme " << c.theme;
}

TEST (TKVLookAndFeel, MenuItemIcons)
{
    struct Case
    {
        const char* text;
        bool header;
        juce_wchar want; // 0: none
    };
    // The whole text has to match, case included: "Manual page" and "MIDI Learn " with a trailing
    // space get no icon, although they start with a known name. A header gets none even for a
    // known text.
    const Case cases[] = {
        { "MIDI Learn", false, 0xE120 },
        { "Diagnostics", false, 0xE11E },
        { "Preferences", false, 0xE104 },
        { "Reset Meters", false, 0xE11F },
        { "Language", false, 0xE11C },
        { "Manual", false, 0xE11B },
        { "User Manual", false, 0xE11B },
        { "Copy as URL", false, 0xE11D },
        { "Copy as URL text", false, 0xE11D },
        { "Preferences", true, 0 },
        { "midi learn", false, 0 },
        { "Manual page", false, 0 },
        { "MIDI Learn ", false, 0 },
        { "", false, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (TKVLookAndFeel::getMenuItemIcon (c.text, c.header), c.want == 0 ? std::string() : utf8 (c.want))
            << c.text << (c.header ? " (header)" : "");
}

TEST (TKVParagraphCache, FirstInFirstOutWhateverTheUse)
{
    // Room for two paragraphs, so the third text already forces one out.
    TKVParagraphCache cache (2);
    const auto a = cache.getPlain ("A", 0xff000000);
    const auto b = cache.getPlain ("B", 0xff000000);
    // This hit must not move A to the back of the queue. If use counted, B would be the one to go
    // when C comes in.
    EXPECT_EQ (cache.getPlain ("A", 0xff000000), a) << "a hit returns the stored paragraph";
    const auto c = cache.getPlain ("C", 0xff000000);
    EXPECT_EQ (cache.size(), 2u);
    EXPECT_EQ (cache.getPlain ("B", 0xff000000), b) << "B stays: A was the oldest, though used last";
    EXPECT_NE (cache.getPlain ("A", 0xff000000), a) << "A was evicted and is laid out anew";
    // The evicted paragraph is still alive and usable for whoever holds it.
    ASSERT_TRUE (a->isLaidOut());
    EXPECT_GT (a->getHeight(), 0.0f);
    // The plain layout is made at a width of 300.
    EXPECT_EQ (a->getLayoutWidth().get(), 300.0f);
}

TEST (TKVParagraphCache, KeyRules)
{
    TKVParagraphCache cache (20);
    // The last two arguments are the outline colour and width, the only ones the next check
    // changes.
    const TKVFontSpec base (kTextRegular, 14.0f, 0xff000000, 0, 0xff111111, 0.0f);
    const auto first = cache.get ("Text", base);
    EXPECT_EQ (cache.get ("Text", TKVFontSpec (kTextRegular, 14.0f, 0xff000000, 0, 0xffff0000, 2.0f)), first)
        << "outline colour and width are not part of the key";
    EXPECT_EQ (cache.getPlain ("Text", 0xff000000), first) << "the plain layout is font 0, 14, left";

    // Each entry differs from the base in one field: font, size, colour or justification. Each
    // must get a paragraph of its own, or a text would be drawn in another's style.
    const TKVFontSpec others[] = {
        TKVFontSpec (kTextBold, 14.0f, 0xff000000, 0),
        TKVFontSpec (kTextRegular, 15.0f, 0xff000000, 0),
        TKVFontSpec (kTextRegular, 14.0f, 0xff000001, 0),
        TKVFontSpec (kTextRegular, 14.0f, 0xff000000, 1),
    };
    for (const auto& spec : others)
        EXPECT_NE (cache.get ("Text", spec), first) << spec.fontId << " " << spec.size << " " << spec.justification;
    EXPECT_NE (cache.get ("Text ", base), first);
    // The base, the four variants and "Text " with its trailing space make six. The outline
    // variant and the plain layout were hits and added nothing.
    EXPECT_EQ (cache.size(), 6u);
}

TEST_F (LookAndFeelFixture, DefaultPaletteIsTheBaseAndTheFollowingThemeList)
{
    auto want = TKVColorPalette::getDefaultColours (2, false);
    const auto themed = TKVColorPalette::getDefaultColours (2, true);
    // The base colours and the list of the theme together make up the expected palette.
    want.insert (want.end(), themed.begin(), themed.end());
    for (const auto& entry : want)
    {
        EXPECT_EQ (laf->palette.find (entry.id), std::make_pair (entry.colour, true)) << std::hex << entry.id;
        EXPECT_EQ (laf->findColour (entry.id).getARGB(), entry.colour) << std::hex << entry.id;
    }
    // A palette merges repeated ids, so equal sizes also show that no id occurs twice across the
    // two lists.
    EXPECT_EQ (laf->palette.size(), want.size());
    // The tick colour goes by JUCE's own id, so JUCE's lookup finds it.
    EXPECT_EQ (laf->findColour (ToggleButton::tickColourId).getARGB(), 0xFFFFFFFFu);
}

TEST_F (LookAndFeelFixture, AThemeChangeReappliesThePalette)
{
    struct Case
    {
        // The ids are partly JUCE's own and partly the palette's: both kinds go through the same
        // table.
        int id;
        uint32_t light, dark;
    };
    const Case cases[] = {
        { PopupMenu::backgroundColourId, 0xFFF2F2F2, 0xFF2A2A2A },
        { PopupMenu::highlightedBackgroundColourId, 0x4C3388FF, 0xA6408FFF },
        { TooltipWindow::backgroundColourId, 0xFFF2F2F2, 0xFF383838 },
        { TKVColorPalette::textColourId, 0xD9000000, 0xD9FFFFFF },
        { PopupMenu::highlightedTextColourId, 0xD9000000, 0xFFFFFFFF },
        { TKVColorPalette::accentColourId, 0xFF19B05F, 0xFF19B05F },
    };
    // setTheme has to refresh two places, the palette and JUCE's colour table. Both are checked,
    // since JUCE's own components read only the second.
    laf->setTheme (1);
    for (const auto& c : cases)
    {
        EXPECT_EQ (laf->palette.find (c.id).first, c.dark) << std::hex << c.id;
        EXPECT_EQ (laf->findColour (c.id).getARGB(), c.dark) << std::hex << c.id;
    }
    // Going back to light shows that the dark values are overwritten and not merely added to.
    laf->setTheme (0);
    for (const auto& c : cases)
        EXPECT_EQ (laf->findColour (c.id).getARGB(), c.light) << std::hex << c.id;
    laf->setTheme (2);
}

TEST_F (LookAndFeelFixture, ControlColourFollowsTheTheme)
{
    // Turns the float channels of 0 to 1 into bytes by rounding, so 0.5 gives 128, and sets the
    // alpha to opaque whatever the colour holds.
    const auto argb = [] (const TKVColour& c) {
        const auto byte = [] (float v) { return uint32_t (std::lround (v * 255.0f)); };
        return 0xFF000000u | (byte (c.red) << 16) | (byte (c.green) << 8) | byte (c.blue);
    };
    for (int index = 0; index < 12; ++index)
    {
        const auto& row = getParameterDescription (uint32_t (index));
        for (int theme : { 0, 1, 2 })
        {
            // Set directly and not through setTheme, so the palette stays as it was:
            // getControlColour reads the theme at each call. Only theme 1 takes the second colour,
            // and 2 counts like 0.
            laf->theme = theme;
            EXPECT_EQ (laf->getControlColour (index), argb (theme == 1 ? row.secondColour : row.colour))
                << "parameter " << index << " theme " << theme;
        }
    }
    laf->theme = 2;
}

TEST_F (LookAndFeelFixture, PopupItemSizes)
{
    const PopupMenu::Options none;
    int w = -1, h = -1;
    // The item is a separator, so its text and the standard height of 22 don't matter: it is 50 by
    // 8.
    laf->getIdealPopupMenuItemSizeWithOptions ("Anything", true, 22, w, h, none);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 8);

    // The colour is part of the cache key, so the text has to be asked for in the menu's text
    // colour to measure the paragraph the look and feel uses.
    const auto plain = laf->menuTexts.getPlain ("Undo", laf->findColour (PopupMenu::textColourId).getARGB());
    const int textW = int (std::ceil (plain->getParagraph()->getLongestLine()));
    const int textH = int (std::ceil (plain->getHeight()));
    laf->getIdealPopupMenuItemSizeWithOptions ("Undo", false, 22, w, h, none.withMinimumWidth (40));
    EXPECT_EQ (w, textW + 34 + 40) << "no icon: the options' minimum width";
    EXPECT_EQ (h, textH + 4) << "JUCE's standard height is not used";

    // The 30 for the icon takes the place of the options' minimum width of 40 and is not added to
    // it.
    laf->getIdealPopupMenuItemSizeWithOptions ("Preferences", false, 22, w, h, none.withMinimumWidth (40));
    const auto prefs = laf->menuTexts.getPlain ("Preferences", laf->findColour (PopupMenu::textColourId).getARGB());
    EXPECT_EQ (w, int (std::ceil (prefs->getParagraph()->getLongestLine())) + 34 + 30) << "an icon: 30 more";

    TKVPopupMenu::Header header ("Preferences");
    // The header measures itself through the look and feel it finds as a component, so one has to
    // be set before getIdealSize is called.
    header.setLookAndFeel (laf.get());
    header.getIdealSize (w, h);
    // A header is set in bold 14, not in the plain layout, and is 7 higher than its text where an
    // item is 4 higher.
    const auto bold = laf->menuTexts.get (
        "Preferences", TKVFontSpec (kTextBold, 14.0f, laf->findColour (PopupMenu::textColourId).getARGB(), 0));
    EXPECT_EQ (h, int (std::ceil (bold->getHeight())) + 7);
    EXPECT_EQ (w, int (std::ceil (bold->getParagraph()->getLongestLine())) + 34) << "a header has no icon";
    header.setLookAndFeel (nullptr);

    // Under another look and feel a header leaves the size alone.
    LookAndFeel_V4 other;
    header.setLookAndFeel (&other);
    // Arbitrary values that no measurement would give, so an untouched size can be recognised.
    w = 7;
    h = 9;
    header.getIdealSize (w, h);
    EXPECT_EQ (w, 7);
    EXPECT_EQ (h, 9);
    // The other look and feel is declared after the header and so destroyed before it. The header
    // has to let go of it first, as JUCE expects no component to use a look and feel that is being
    // deleted.
    header.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelFixture, TooltipBoundsFlipAtTheEdges)
{
    const auto paragraph = laf->tooltipTexts.getPlain ("Tip", laf->findColour (TooltipWindow::textColourId).getARGB());
    // The box is the text rounded up to whole pixels, plus 10 in width and 2 in height.
    const int w = int (std::ceil (paragraph->getParagraph()->getLongestLine())) + 10;
    const int h = int (std::ceil (paragraph->getHeight())) + 2;
    const Rectangle<int> screen (0, 0, 800, 600);
    struct Case
    {
        Point<int> at;
        int scale;
        Rectangle<int> want;
    };
    // The usual place is 8 to the right of the pointer and 18 below it. Where that would pass an
    // edge, the box goes to the other side with a gap of 8, each axis for itself. The pointer is
    // first brought into the area, so (-50, -50) counts as (0, 0) and gives (8, 18). At 200 % the
    // area is 400 by 300: x = 300 still fits, x = 390 flips.
    const Case cases[] = {
        { { 100, 100 }, 100, { 108, 118, w, h } },
        { { 795, 100 }, 100, { 795 - w - 8, 118, w, h } }, // right edge: to the left
        { { 100, 595 }, 100, { 108, 595 - h - 8, w, h } }, // bottom edge: above
        { { 900, 700 }, 100, { 800 - w - 8, 600 - h - 8, w, h } }, // clamped into the area first
        { { 300, 200 }, 200, { 308, 218, w, h } }, // inside the halved area at 200 %
        { { 390, 290 }, 200, { 390 - w - 8, 290 - h - 8, w, h } }, // past its edges
        { { -50, -50 }, 100, { 8, 18, w, h } },
    };
    for (const auto& c : cases)
    {
        // The scale is a percentage: 200 halves the area the box may use, while the box keeps its
        // size.
        laf->uiScale = c.scale;
        EXPECT_EQ (laf->getTooltipBounds ("Tip", c.at, screen), c.want) << c.at.toString() << " at " << c.scale;
    }
    laf->uiScale = 100;
}

TEST_F (LookAndFeelFixture, TextButtonFont)
{
    TextButton button;
    EXPECT_FLOAT_EQ (laf->getTextButtonFont (button, 20).getHeight(), 14.0f);
}

TEST (TKVPopupMenu, AddHeaderAddsAnInertCustomItem)
{
    ScopedJuceInitialiser_GUI gui;
    PopupMenu menu;
    TKVPopupMenu::addHeader (menu, "Presets");
    PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    const auto& item = it.getItem();
    // JUCE reports 0 for a menu closed without a choice, so a custom item needs an id other than
    // 0.
    EXPECT_EQ (item.itemID, -1);
    EXPECT_EQ (item.text, "Presets");
    EXPECT_EQ (item.subMenu, nullptr);
    ASSERT_NE (item.customComponent, nullptr);
    EXPECT_EQ (item.customComponent->getName(), "Presets");
    // JUCE leaves the click to the component itself, so clicking the header neither picks it nor
    // closes the menu.
    EXPECT_FALSE (item.customComponent->isTriggeredAutomatically());
    EXPECT_NE (dynamic_cast<TKVPopupMenu::Header*> (item.customComponent.get()), nullptr);
    EXPECT_FALSE (it.next());
}

TEST (TKVPopupMenu, CustomItemTakesItsHostedSize)
{
    ScopedJuceInitialiser_GUI gui;
    auto hosted = std::make_unique<Component>();
    hosted->setSize (120, 45);
    // Ownership moves into the item on the next line, so the plain pointer is kept to recognise
    // the child afterwards. It is valid only as long as the item lives.
    auto* const raw = hosted.get();
    TKVPopupMenu::CustomComponent item (std::move (hosted), 850);
    int w = 0, h = 0;
    item.getIdealSize (w, h);
    // The size is that of the hosted component as it was set beforehand. The 850 given to the
    // constructor plays no part in it.
    EXPECT_EQ (w, 120);
    EXPECT_EQ (h, 45);
    EXPECT_EQ (item.getNumChildComponents(), 1);
    EXPECT_EQ (item.getChildComponent (0), raw);
    EXPECT_TRUE (raw->isVisible());
    EXPECT_FALSE (item.isTriggeredAutomatically());
}

// The last holder of the shared look and feel resets JUCE's default.
TEST (TKVLookAndFeelShared, LastReleaseResetsJucesDefault)
{
    ScopedJuceInitialiser_GUI gui;
    // A cache of its own, so the first and last holder are the ones in this test, whatever
    // getShared has handed out elsewhere.
    TKVWeakCache<TKVLookAndFeelWrapper> cache;
    auto first = TKVLookAndFeel::createShared (cache);
    auto second = TKVLookAndFeel::createShared (cache);
    EXPECT_EQ (first, second) << "two holders share one";
    EXPECT_EQ (&LookAndFeel::getDefaultLookAndFeel(), first.get());
    // Dropping one of two holders must change nothing. JUCE keeps only a plain reference to its
    // default, so it may be reset only when the last one goes.
    first.reset();
    EXPECT_EQ (&LookAndFeel::getDefaultLookAndFeel(), second.get()) << "still held";
    second.reset();
    // JUCE supplies a look and feel of its own once the default has been cleared, so the type is
    // checked and not a null pointer.
    EXPECT_EQ (dynamic_cast<TKVLookAndFeel*> (&LookAndFeel::getDefaultLookAndFeel()), nullptr);
    auto third = TKVLookAndFeel::createShared (cache);
    EXPECT_EQ (&LookAndFeel::getDefaultLookAndFeel(), third.get()) << "the next one is built and installed";
}

namespace
{
// One filled box, 30 by 10, starting at y = 2. Bounds and path describe the same rectangle: the
// first is there for measuring, the second for painting.
TKDrawing boxDrawing (uint32_t colour)
{
    TKDrawing drawing;
    TKDrawingItem item;
    item.bounds = { 0.0f, 2.0f, 30.0f, 10.0f };
    item.path.addRect (SkRect::MakeXYWH (0.0f, 2.0f, 30.0f, 10.0f));
    item.fillColour = colour;
    drawing.items.push_back (item);
    return drawing;
}
} // namespace

TEST_F (LookAndFeelFixture, DrawableItemSizeAndPaint)
{
    PopupMenu::Item item ("Box");
    item.itemID = 7;
    item.isTicked = true;
    TKVDrawableCustomComponent drawable (item, boxDrawing (0xffff0000), boxDrawing (0xff00ff00));
    EXPECT_TRUE (drawable.isTriggeredAutomatically());
    int w = 0, h = 0;
    drawable.getIdealSize (w, h);
    // 16 pixels are added on the left as the column for the tick.
    EXPECT_EQ (w, 30 + 16);
    // The height reaches from 0 to the drawing's bottom edge, 2 + 10 = 12. Taking the box height
    // of 10 would cut off its last two rows.
    EXPECT_EQ (h, 12);

    drawable.setLookAndFeel (laf.get());
    // Larger than the ideal 46 by 12, so there is room beside the drawing where stray paint would
    // show.
    drawable.setSize (80, 16);
    const auto normal = drawable.createComponentSnapshot (drawable.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (normal.getPixelAt (16 + 15, 7).getARGB(), 0xffff0000u) << "the normal drawing, 16 px in";
    // x = 51 lies past the drawing's right edge at 16 + 30 = 46. Without the highlight the
    // background stays transparent.
    EXPECT_EQ (normal.getPixelAt (16 + 35, 7).getARGB(), 0u);
    // Looks for any ink in the tick column only, so the check doesn't depend on the tick's shape.
    bool tickInk = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            tickInk = tickInk || normal.getPixelAt (x, y).getAlpha() > 0;
    EXPECT_TRUE (tickInk) << "the tick is drawn left of the drawing";

    drawable.setHighlighted (true);
    const auto lit = drawable.createComponentSnapshot (drawable.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (lit.getPixelAt (16 + 15, 7).getARGB(), 0xff00ff00u) << "the highlighted drawing";
    // 0x4C is the alpha of the light theme's highlight colour, 0x4C3388FF. Inset by 1, the
    // highlight covers x 1 to 78 and y 1 to 14 of the 80 by 16 item, so this is its last pixel and
    // (79, 15) lies outside.
    EXPECT_EQ (lit.getPixelAt (78, 14).getAlpha(), 0x4Cu) << "the highlight, inset by 1";
    EXPECT_EQ (lit.getPixelAt (79, 15).getAlpha(), 0u);
    drawable.setLookAndFeel (nullptr);
}
