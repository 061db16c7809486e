/*
 * Maps colour ids to ARGB values through two parallel arrays: sorted unique ids, and one atomic
 * colour per id at the same index. The constructor fixes the ids, and from then on reads and
 * writes find their slot by binary search and touch only that atomic. Relaxed ordering is enough
 * because each colour stands alone, but a reader that overlaps setColours can see some colours old
 * and some new.
 */
#include "ui/toolkit/look/TKVColorPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace juce
{

TKVColorPalette::TKVColorPalette (const std::vector<Entry>& entries)
{
    mIds.reserve (entries.size());
    for (const auto& entry : entries)
        mIds.push_back (entry.id);
    // std::unique drops only neighbouring duplicates, so the sort has to come first; indexOf
    // relies on the order as well.
    std::sort (mIds.begin(), mIds.end());
    mIds.erase (std::unique (mIds.begin(), mIds.end()), mIds.end());

    // Sized after the duplicates are gone, so slot i belongs to mIds[i].
    mColours = std::make_unique<std::atomic<uint32_t>[]> (mIds.size());
    for (size_t i = 0; i < mIds.size(); ++i)
        mColours[i].store (0, std::memory_order_relaxed);
    // Runs in list order, so of {5, red} and {5, blue} the single slot for 5 ends up blue.
    setColours (entries);
}

long TKVColorPalette::indexOf (int id) const noexcept
{
    // lower_bound gives the first id that is not smaller, which need not be the one asked for:
    // with ids 3 and 7, a search for 5 lands on 7 and a search for 9 on the end. Both count as not
    // held.
    const auto it = std::lower_bound (mIds.begin(), mIds.end(), id);
    if (it == mIds.end() || *it != id)
        return -1;
    return static_cast<long> (it - mIds.begin());
}

bool TKVColorPalette::set (int id, uint32_t colour) noexcept
{
    const long index = indexOf (id);
    if (index < 0)
        return false;
    mColours[static_cast<size_t> (index)].store (colour, std::memory_order_relaxed);
    return true;
}

void TKVColorPalette::setColours (const std::vector<Entry>& entries) noexcept
{
    for (const auto& entry : entries)
        set (entry.id, entry.colour);
}

std::pair<uint32_t, bool> TKVColorPalette::find (int id) const noexcept
{
    const long index = indexOf (id);
    if (index < 0)
        return { 0u, false };
    return { mColours[static_cast<size_t> (index)].load (std::memory_order_relaxed), true };
}

std::vector<TKVColorPalette::Entry> TKVColorPalette::list() const
{
    std::vector<Entry> entries;
    entries.reserve (mIds.size());
    for (size_t i = 0; i < mIds.size(); ++i)
        entries.push_back ({ mIds[i], mColours[i].load (std::memory_order_relaxed) });
    return entries;
}

std::vector<TKVColorPalette::Entry> TKVColorPalette::getDefaultColours (int theme, bool themed)
{
    // The base list is the same for every theme and shares no id with the themed list below, so
    // the two can be joined, and a theme change can replace the themed colours alone.
    if (! themed)
        return {
            { accentColourId, 0xFF19B05Fu },
            { accentDarkColourId, 0xFF138447u },
            { brightTextColourId, 0xF2FFFFFFu },
            { brightTextDimColourId, 0xBFFFFFFFu },
            { juce::ToggleButton::tickColourId, 0xFFFFFFFFu },
            { juce::TextEditor::outlineColourId, 0xFF47BF7Fu },
            { juce::TextEditor::focusedOutlineColourId, 0xFFFFFFFFu },
            { juce::TextEditor::textColourId, 0xFFFFFFFFu },
            { juce::TextEditor::highlightColourId, 0x6642A1C7u },
        };

    // Theme 2 takes the light column here, like 0.
    const bool dark = theme == 1;
    const auto pick = [dark] (uint32_t light, uint32_t darkColour) { return dark ? darkColour : light; };
    return {
        { textColourId, pick (0xD9000000u, 0xD9FFFFFFu) },
        { panelColourId, pick (0xFFF2F2F2u, 0xFF0D0D0Du) },
        { backgroundColourId, pick (0xFFF7F7F7u, 0xFF1A1A1Au) },
        { accentTintColourId, pick (0x8C99FFC8u, 0x8C33FF92u) },
        { raisedPanelColourId, pick (0xFFF2F2F2u, 0xFF393939u) },
        { recessedPanelColourId, pick (0xFFF2F2F2u, 0xFF2A2A2Au) },
        { juce::PopupMenu::textColourId, pick (0xD9000000u, 0xD9FFFFFFu) },
        // Opaque white on the dark theme's blue highlight: the translucent text white reads at 4.3:1.
        { juce::PopupMenu::highlightedTextColourId, pick (0xD9000000u, 0xFFFFFFFFu) },
        { juce::PopupMenu::highlightedBackgroundColourId, pick (0x4C3388FFu, 0xA6408FFFu) },
        { juce::PopupMenu::backgroundColourId, pick (0xFFF2F2F2u, 0xFF2A2A2Au) },
        { juce::TooltipWindow::backgroundColourId, pick (0xFFF2F2F2u, 0xFF383838u) },
        { juce::TooltipWindow::textColourId, pick (0xD9000000u, 0xD9FFFFFFu) },
        { juce::ScrollBar::trackColourId, pick (0x26000000u, 0x26FFFFFFu) },
        { juce::ScrollBar::thumbColourId, pick (0xFF737373u, 0xFFA6A6A6u) },
    };
}

} // namespace juce
