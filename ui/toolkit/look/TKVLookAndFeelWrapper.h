#pragma once

#include "ui/toolkit/look/TKVLookAndFeel.h"

#include <memory>

namespace juce
{

// Owns the shared look and feel: makes it JUCE's default look and feel when
// created and, when its last holder lets go, resets JUCE's default before
// the look and feel is destroyed. Both happen on the message thread: from
// any other thread they are posted to it (the look and feel then lives until
// the message thread has run the reset).
class TKVLookAndFeelWrapper
{
public:
    TKVLookAndFeelWrapper();
    ~TKVLookAndFeelWrapper();
    TKVLookAndFeelWrapper (const TKVLookAndFeelWrapper&) = delete;
    TKVLookAndFeelWrapper& operator= (const TKVLookAndFeelWrapper&) = delete;

    TKVLookAndFeel& get() noexcept { return *mLookAndFeel; }

    // Message thread: makes the look and feel JUCE's default.
    void install();

private:
    std::unique_ptr<TKVLookAndFeel> mLookAndFeel;
    bool mInstalled = false;
};

} // namespace juce
