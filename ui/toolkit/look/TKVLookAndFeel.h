#pragma once

#include "ui/toolkit/handover/TKVWeakCache.h"
#include "ui/toolkit/look/TKVColorPalette.h"
#include "ui/toolkit/look/TKVControlLookAndFeelMethods.h"
#include "ui/toolkit/text/TKVParagraphCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <string>

class SkCanvas;

namespace juce
{

class TKVLookAndFeelWrapper;

// The look and feel that every editor of the process shares: the colour
// palette, the theme, the UI scale, and tooltips and popup menus drawn with
// the drawing layer.
//
// Threads: getShared and createShared on any thread; the palette's colours,
// theme and UI scale may be read on any thread; everything JUCE calls,
// applyPalette, setTheme and the two text caches on the message thread.
class TKVLookAndFeel : public LookAndFeel_V4, public TKVControlLookAndFeelMethods
{
public:
    TKVLookAndFeel();
    ~TKVLookAndFeel() override;

    // Copies every palette entry into JUCE's colour table. Message thread.
    void applyPalette();

    // Sets the theme, its colours into the palette and the palette into
    // JUCE's colour table. Message thread.
    void setTheme (int newTheme);

    // Tooltips.
    void drawTooltip (Graphics& g, const String& text, int width, int height) override;
    Rectangle<int> getTooltipBounds (const String& text, Point<int> screenPosition, Rectangle<int> parentArea) override;

    Font getTextButtonFont (TextButton& button, int buttonHeight) override;

    // 8: the width of the toolkit's scroll bars.
    int getDefaultScrollbarWidth() override;

    // Popup menus: JUCE's entry points go to the two routines below as
    // items that are not headers.
    void getIdealPopupMenuItemSizeWithOptions (const String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight,
                                               const PopupMenu::Options& options) override;
    void drawPopupMenuItemWithOptions (Graphics& g, const Rectangle<int>& area, bool isHighlighted,
                                       const PopupMenu::Item& item, const PopupMenu::Options& options) override;

    // Size of an item or a header: separators 50 x 8; otherwise the laid-out
    // text plus margins, the icon's room or the options' minimum width.
    void getPopupMenuItemSize (const String& text, bool isSeparator, bool isHeader, int& idealWidth, int& idealHeight,
                               const PopupMenu::Options& options);
    // Draws an item or a header on a canvas in item coordinates.
    void drawPopupMenuItem (SkCanvas* canvas, Rectangle<int> area, bool isHighlighted, const PopupMenu::Item& item,
                            const PopupMenu::Options& options, bool isHeader);

    // The highlight (inset by 1) of an active highlighted item and its tick;
    // returns the item's text colour.
    uint32_t drawPopupMenuItemBackground (SkCanvas* canvas, Rectangle<int> area, bool isHighlighted,
                                          const PopupMenu::Item& item, bool isHeader);

    // The symbols-font glyph of a well-known menu item (UTF-8), empty for
    // headers and other texts.
    static std::string getMenuItemIcon (const String& text, bool isHeader);

    // Moves a colour away from the theme's background (amount > 0) or
    // toward it (amount < 0); alpha is kept.
    uint32_t adjustForTheme (uint32_t colour, double amount) const noexcept;
    static uint32_t adjustForTheme (uint32_t colour, double amount, int theme) noexcept;

    // The parameter's dark colour in theme 1, else its light colour.
    uint32_t getControlColour (int parameterIndex) const override;

    // The process-wide look and feel: the live one, or a new one.
    static std::shared_ptr<TKVLookAndFeel> getShared();

    // The live look and feel of a cache, or a new one that the cache then
    // remembers. The new one becomes JUCE's default look and feel (at once on
    // the message thread, else on its next turn) until its last holder lets go.
    static std::shared_ptr<TKVLookAndFeel> createShared (TKVWeakCache<TKVLookAndFeelWrapper>& cache);

    std::atomic<int> theme { 2 }; // 0 default, 1 dark, 2 follow the system
    std::atomic<int> uiScale { 100 }; // percent
    TKVColorPalette palette;
    TKVParagraphCache tooltipTexts { 2 };
    TKVParagraphCache menuTexts { 20 };
};

} // namespace juce
