/*
 * Draws tooltips and popup menus on a Skia canvas and tells JUCE their sizes. Colours start in the
 * palette, applyPalette copies them into JUCE's colour table, and the drawing code reads them
 * there through findColour, so a palette change shows only after that copy. Measuring and drawing
 * get their text from the same paragraph caches and share margin constants, which have to change
 * together. Callers obtain the shared instance through getShared, whose pointer also keeps the
 * owning wrapper alive.
 */
#include "ui/toolkit/look/TKVLookAndFeel.h"

#include "ui/toolkit/look/TKVLookAndFeelWrapper.h"

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkPaint.h"
#include "product/TKVParameterDescription.h"
#include "ui/toolkit/drawing/TKVHelpers.h"
#include "ui/toolkit/text/TKVTextHelpers.h"

#include <cmath>

namespace juce
{
namespace
{
// A palette cannot gain ids after construction, so both lists go in now; setTheme could not add
// the themed ids later, as set ignores ids that are not held.
std::vector<TKVColorPalette::Entry> defaultPalette (int theme)
{
    auto entries = TKVColorPalette::getDefaultColours (theme, false);
    const auto themed = TKVColorPalette::getDefaultColours (theme, true);
    entries.insert (entries.end(), themed.begin(), themed.end());
    return entries;
}

// Truncates the scaled alpha: 0xD9 (217) at factor 0.5 gives 108.5 and so 108. Factors above 1
// stop at 255; the factor must not be negative, since the product is cast to unsigned.
uint32_t scaleAlpha (uint32_t colour, float factor) noexcept
{
    const auto alpha = static_cast<uint32_t> (static_cast<float> (colour >> 24) * factor);
    return (std::min (alpha, 255u) << 24) | (colour & 0x00FFFFFFu);
}

uint32_t toArgb (const TKVColour& colour) noexcept
{
    const auto byte = [] (float c) {
        return static_cast<uint32_t> (std::lround (std::clamp (c, 0.0f, 1.0f) * 255.0f));
    };
    return 0xFF000000u | (byte (colour.red) << 16) | (byte (colour.green) << 8) | byte (colour.blue);
}

int ceilToInt (float value) noexcept
{
    return static_cast<int> (std::ceil (value));
}

void paintParagraph (SkCanvas* canvas, const TKVParagraph& paragraph, float x, float y)
{
    // A paragraph may have no layout; it then paints nothing here and counts as 0 wide in
    // textWidth.
    if (auto* const laidOut = paragraph.getParagraph())
        laidOut->paint (canvas, x, y);
}

float textWidth (const TKVParagraph& paragraph)
{
    return paragraph.getParagraph() != nullptr ? paragraph.getParagraph()->getLongestLine() : 0.0f;
}

constexpr const char* tickText = "\xe2\x9c\x94"; // U+2714
constexpr const char* subMenuGlyph = "\xee\x88\xb8"; // U+E238
} // namespace

// The 2 matches the initial value of the theme member. applyPalette follows because the base class
// has its own colours in JUCE's table until they are overwritten.
TKVLookAndFeel::TKVLookAndFeel() : palette (defaultPalette (2))
{
    applyPalette();
}

TKVLookAndFeel::~TKVLookAndFeel() = default;

void TKVLookAndFeel::applyPalette()
{
    for (const auto& entry : palette.list())
        setColour (entry.id, Colour (entry.colour));
}

void TKVLookAndFeel::setTheme (int newTheme)
{
    theme.store (newTheme);
    // Only the themed ids change; accents and the other base colours keep their values. The
    // palette has to be updated before applyPalette copies it.
    palette.setColours (TKVColorPalette::getDefaultColours (newTheme, true));
    applyPalette();
}

void TKVLookAndFeel::drawTooltip (Graphics& g, const String& text, int width, int height)
{
    const auto background = findColour (TooltipWindow::backgroundColourId).getARGB();
    const auto paragraph = tooltipTexts.getPlain (text.toStdString(),
                                                  findColour (TooltipWindow::textColourId).getARGB());
    TKVHelpers::drawSkiaIntoGraphics (g, { 0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height) },
                                      [&] (SkCanvas* canvas) {
                                          canvas->drawColor (background);
                                          // Half of the 10 and 2 px that getTooltipBounds adds to
                                          // the text size, which leaves equal margins on both
                                          // sides.
                                          paintParagraph (canvas, *paragraph, 5.0f, 1.0f);
                                      });
}

Rectangle<int> TKVLookAndFeel::getTooltipBounds (const String& text, Point<int> screenPosition,
                                                 Rectangle<int> parentArea)
{
    // uiScale is a percentage: at 150 a parent area 1920 wide becomes 1280. A scale of 0 or less
    // leaves the area as it is, which avoids the division.
    const float scale = static_cast<float> (uiScale.load()) * 0.01f;
    const auto area = scale > 0.0f ? (parentArea.toFloat() / scale).toNearestInt() : parentArea;
    const auto p = area.getConstrainedPoint (screenPosition);

    const auto paragraph = tooltipTexts.getPlain (text.toStdString(),
                                                  findColour (TooltipWindow::textColourId).getARGB());
    const int w = ceilToInt (textWidth (*paragraph)) + 10;
    const int h = ceilToInt (paragraph->getHeight()) + 2;

    // Starts right of and below the point, then flips each axis that would cross the edge. With
    // p.x 1250, w 100 and a right edge of 1280, 1258 + 100 is too far, so x becomes 1250 - 100 - 8
    // = 1142.
    int x = p.x + 8;
    int y = p.y + 18;
    if (x + w > area.getRight())
        x = p.x - w - 8;
    if (y + h > area.getBottom())
        y = p.y - h - 8;
    return { x, y, w, h };
}

int TKVLookAndFeel::getDefaultScrollbarWidth()
{
    return 8;
}

Font TKVLookAndFeel::getTextButtonFont (TextButton&, int buttonHeight)
{
    // The font follows the button: 30 px high gives a 21 px font.
    return Font (0.7f * static_cast<float> (buttonHeight));
}

void TKVLookAndFeel::getIdealPopupMenuItemSizeWithOptions (const String& text, bool isSeparator, int, int& idealWidth,
                                                           int& idealHeight, const PopupMenu::Options& options)
{
    getPopupMenuItemSize (text, isSeparator, false, idealWidth, idealHeight, options);
}

void TKVLookAndFeel::drawPopupMenuItemWithOptions (Graphics& g, const Rectangle<int>& area, bool isHighlighted,
                                                   const PopupMenu::Item& item, const PopupMenu::Options& options)
{
    TKVHelpers::drawSkiaIntoGraphics (g, area.toFloat(), [&] (SkCanvas* canvas) {
        // The area's position is already given to drawSkiaIntoGraphics, so the item itself is
        // drawn from a zero origin.
        drawPopupMenuItem (canvas, area.withZeroOrigin(), isHighlighted, item, options, false);
    });
}

namespace
{
// Used for both measuring and drawing, so an item is painted in the font it was measured with:
// bold 14 for headers, the cache's plain font otherwise.
std::shared_ptr<TKVParagraph> menuText (TKVParagraphCache& cache, const String& text, uint32_t colour, bool isHeader)
{
    if (isHeader)
        return cache.get (text.toStdString(), TKVFontSpec (kTextBold, 14.0f, colour, 0));
    return cache.getPlain (text.toStdString(), colour);
}
} // namespace

void TKVLookAndFeel::getPopupMenuItemSize (const String& text, bool isSeparator, bool isHeader, int& idealWidth,
                                           int& idealHeight, const PopupMenu::Options& options)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 8;
        return;
    }
    const auto paragraph = menuText (menuTexts, text, findColour (PopupMenu::textColourId).getARGB(), isHeader);
    idealHeight = ceilToInt (paragraph->getHeight()) + (isHeader ? 7 : 4);
    // Text 80.3 wide with an icon gives 81 + 34 + 30 = 145. Without an icon the options' minimum
    // width takes the place of the 30, so it is added to the text width and is not a lower bound.
    idealWidth = ceilToInt (textWidth (*paragraph)) + 34
        + (getMenuItemIcon (text, isHeader).empty() ? options.getMinimumWidth() : 30);
}

void TKVLookAndFeel::drawPopupMenuItem (SkCanvas* canvas, Rectangle<int> area, bool isHighlighted,
                                        const PopupMenu::Item& item, const PopupMenu::Options&, bool isHeader)
{
    const float w = static_cast<float> (area.getWidth());
    const float h = static_cast<float> (area.getHeight());
    canvas->save();
    canvas->translate (static_cast<float> (area.getX()), static_cast<float> (area.getY()));

    SkPaint paint;
    paint.setAntiAlias (true);
    if (item.isSeparator)
    {
        // The text colour is made opaque before scaling, so the line is equally faint, about 15
        // percent, whatever alpha the text colour has.
        paint.setColor (scaleAlpha (findColour (PopupMenu::textColourId).getARGB() | 0xFF000000u, 38.0f / 255.0f));
        canvas->drawRect (SkRect::MakeLTRB (10.0f, 5.0f, w - 10.0f, 6.0f), paint);
        // This early exit needs its own restore to balance the save above.
        canvas->restore();
        return;
    }

    // Comes first so that the bar lies under the text and glyphs, and because it picks the colour
    // they use. The canvas is already moved to the area, so passing the area with its origin would
    // shift the bar twice.
    const uint32_t colour = drawPopupMenuItemBackground (canvas, area.withZeroOrigin(), isHighlighted, item, isHeader);
    // The same two formulas stand in drawPopupMenuItemBackground and must stay equal, or the text
    // no longer starts where the tick's column ends. At w 200 the margin is 5 and the column 14,
    // so text starts at 19, or at 9 in a header.
    const float margin = std::min (w / 20.0f, 5.0f);
    const float tickWidth = std::max (0.0f, std::min (isHeader ? 4.0f : 14.0f, w - margin));

    // The free right edge, moved left as glyphs take room. At w 200 it starts at 195; a submenu
    // arrow takes 179 to 195 and an icon then 163 to 179. Without a submenu the icon gets 165 to
    // 195. The inner max and min keep the room from going negative or past the left edge in narrow
    // items.
    float right = w - margin;
    if (item.subMenu != nullptr)
    {
        const float room = std::min (16.0f, std::max (0.0f, right));
        TKVHelpers::drawSymbolText (canvas, right - room, 0.0f, right, h, subMenuGlyph, 16.0f, colour);
        right -= room;
    }
    const auto icon = getMenuItemIcon (item.text, isHeader);
    if (! icon.empty())
    {
        const float room = std::min (item.subMenu != nullptr ? 16.0f : 30.0f, std::max (0.0f, right));
        TKVHelpers::drawSymbolText (canvas, right - room, 0.0f, right, h, icon, 14.0f, scaleAlpha (colour, 0.75f));
    }

    const auto paragraph = menuText (menuTexts, item.text, colour, isHeader);
    // Centres the text vertically: 18 px of text in a 22 px item starts at y 2.
    paintParagraph (canvas, *paragraph, margin + tickWidth, (h - paragraph->getHeight()) * 0.5f);
    canvas->restore();
}

uint32_t TKVLookAndFeel::drawPopupMenuItemBackground (SkCanvas* canvas, Rectangle<int> area, bool isHighlighted,
                                                      const PopupMenu::Item& item, bool isHeader)
{
    const float x = static_cast<float> (area.getX());
    const float y = static_cast<float> (area.getY());
    const float w = static_cast<float> (area.getWidth());
    const float h = static_cast<float> (area.getHeight());
    // A default-constructed Colour means the item has no colour of its own. The highlight colour
    // below replaces even an item's own colour.
    uint32_t colour = item.colour != Colour() ? item.colour.getARGB() : findColour (PopupMenu::textColourId).getARGB();
    if (isHighlighted && item.isEnabled)
    {
        SkPaint paint;
        paint.setAntiAlias (true);
        paint.setColor (findColour (PopupMenu::highlightedBackgroundColourId).getARGB());
        canvas->drawRect (SkRect::MakeXYWH (x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f), paint);
        colour = findColour (PopupMenu::highlightedTextColourId).getARGB();
    }
    else
    {
        // Disabled items land here even when highlighted: they get no bar, and their text alpha is
        // halved.
        colour = scaleAlpha (colour, item.isEnabled ? 1.0f : 0.5f);
    }

    const float margin = std::min (w / 20.0f, 5.0f);
    const float tickWidth = std::max (0.0f, std::min (isHeader ? 4.0f : 14.0f, w - margin));
    if (item.isTicked)
    {
        // Drawn after the bar so that it stays visible, in the same colour the caller receives for
        // the text.
        const auto tick = menuTexts.get (tickText, TKVFontSpec (kTextRegular, 16.0f, colour, 1));
        tick->drawCentred (canvas, x + margin, y, x + margin + tickWidth, y + h);
    }
    return colour;
}

std::string TKVLookAndFeel::getMenuItemIcon (const String& text, bool isHeader)
{
    if (isHeader)
        return {};
    struct Row
    {
        const char* text;
        int match; // 0 exact, 1 ends with, 2 begins with
        juce_wchar glyph;
    };
    // Rows are tried in order and the first hit wins, with case significant. "User Manual" matches
    // by its ending and "Copy as URL (short)" by its beginning, while "Preferences..." matches
    // nothing because that row is exact.
    static const Row rows[] = {
        { "MIDI Learn", 0, 0xE120 },   { "Diagnostics", 0, 0xE11E }, { "Preferences", 0, 0xE104 },
        { "Reset Meters", 0, 0xE11F }, { "Language", 0, 0xE11C },    { "Manual", 1, 0xE11B },
        { "Copy as URL", 2, 0xE11D },
    };
    for (const auto& row : rows)
    {
        const bool hit = row.match == 0 ? text == row.text
            : row.match == 1            ? text.endsWith (row.text)
                                        : text.startsWith (row.text);
        if (hit)
            return String::charToString (row.glyph).toStdString();
    }
    return {};
}

uint32_t TKVLookAndFeel::adjustForTheme (uint32_t colour, double amount, int theme) noexcept
{
    // NaN has to leave here, since it would otherwise reach the cast to an integer channel.
    if (amount == 0.0 || std::isnan (amount))
        return colour;
    const bool dark = theme == 1;
    // True for a positive amount in a light theme or a negative one in the dark theme; the other
    // two cases lighten.
    const bool darken = (amount > 0.0) != dark;
    // Lies between 0 and 1 for either sign, so channels stay within 0 to 255 without a clamp.
    // Amounts 1 and -1 both give 0.5: a channel of 200 darkens to 100, or lightens to 255 - 55 *
    // 0.5 = 227.5, cut to 227.
    const double f = amount > 0.0 ? 1.0 / (1.0 + amount) : 1.0 / (1.0 - amount);
    uint32_t result = colour & 0xFF000000u;
    for (int shift : { 16, 8, 0 })
    {
        const double c = static_cast<double> ((colour >> shift) & 0xFFu);
        const double moved = darken ? c * f : 255.0 - (255.0 - c) * f;
        result |= static_cast<uint32_t> (moved) << shift;
    }
    return result;
}

uint32_t TKVLookAndFeel::adjustForTheme (uint32_t colour, double amount) const noexcept
{
    return adjustForTheme (colour, amount, theme.load());
}

uint32_t TKVLookAndFeel::getControlColour (int parameterIndex) const
{
    const auto& row = getParameterDescription (static_cast<uint32_t> (parameterIndex));
    return toArgb (theme.load() == 1 ? row.secondColour : row.colour);
}

std::shared_ptr<TKVLookAndFeel> TKVLookAndFeel::createShared (TKVWeakCache<TKVLookAndFeelWrapper>& cache)
{
    // The builder runs while the cache holds its lock, so two threads cannot both build. It must
    // not call back into the same cache, and it posts the install instead of waiting for the
    // message thread.
    auto wrapper = cache.getOrCreate ([] {
        auto created = std::make_shared<TKVLookAndFeelWrapper>();
        auto* const manager = MessageManager::getInstanceWithoutCreating();
        if (manager == nullptr)
            return created; // no JUCE GUI: nothing to install into
        if (manager->isThisTheMessageThread())
        {
            created->install();
        }
        else
        {
            // The message holds only a weak pointer, so a pending install does not keep the
            // wrapper alive; if its holders are gone by then, nothing is installed.
            std::weak_ptr<TKVLookAndFeelWrapper> weak = created;
            MessageManager::callAsync ([weak] {
                if (auto live = weak.lock())
                    live->install();
            });
        }
        return created;
    });
    // The aliasing constructor: the result points at the look and feel but counts as a holder of
    // the wrapper, so the last release runs the wrapper's destructor and its reset of JUCE's
    // default.
    return std::shared_ptr<TKVLookAndFeel> (wrapper, &wrapper->get());
}

std::shared_ptr<TKVLookAndFeel> TKVLookAndFeel::getShared()
{
    // The cache outlives its object. Once the last holder lets go, the next call builds a new look
    // and feel that starts again at theme 2 and scale 100.
    static TKVWeakCache<TKVLookAndFeelWrapper> cache;
    return createShared (cache);
}

} // namespace juce
