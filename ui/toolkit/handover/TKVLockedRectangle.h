#pragma once

#include "ui/toolkit/handover/TKVPauseSpinLock.h"

#include <juce_graphics/juce_graphics.h>

namespace juce
{

// A rectangle that a control publishes and its painter reads, copied under a
// pause spin lock. Any thread.
class TKVLockedRectangle
{
public:
    void set (Rectangle<float> rectangle) noexcept;
    Rectangle<float> get() noexcept;

private:
    TKVPauseSpinLock mLock;
    Rectangle<float> mRectangle;
};

} // namespace juce
