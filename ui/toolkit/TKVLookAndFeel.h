#pragma once

#include "ui/toolkit/TKVColorPalette.h"
#include "ui/toolkit/TKVWeakCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace juce
{

class TKVLookAndFeelWrapper;

// The look and feel that every editor of the process shares: the colour
// palette, the theme and the UI scale.
//
// Threads: getShared and createShared on any thread; the palette's colours,
// theme and UI scale may be read on any thread; everything JUCE calls, and
// applyPalette, on the message thread.
class TKVLookAndFeel : public LookAndFeel_V4
{
public:
    TKVLookAndFeel();
    ~TKVLookAndFeel() override;

    // Copies every palette entry into JUCE's colour table. Message thread.
    void applyPalette();

    // The process-wide look and feel: the live one, or a new one.
    static std::shared_ptr<TKVLookAndFeel> getShared();

    // The live look and feel of a cache, or a new one that the cache then
    // remembers. The new one becomes JUCE's default look and feel (at once on
    // the message thread, else on its next turn) until its last holder lets go.
    static std::shared_ptr<TKVLookAndFeel> createShared (TKVWeakCache<TKVLookAndFeelWrapper>& cache);

    std::atomic<int> theme { 2 };     // 0 default, 1 dark, 2 follow the system
    std::atomic<int> uiScale { 100 }; // percent
    TKVColorPalette palette;
};

} // namespace juce
