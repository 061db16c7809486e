/*
 * Copies the whole rectangle under one lock, so a reader never gets half of an update.
 */
#include "ui/toolkit/handover/TKVLockedRectangle.h"

namespace juce
{

void TKVLockedRectangle::set (Rectangle<float> rectangle) noexcept
{
    TKVPauseSpinLock::Guard guard (mLock);
    mRectangle = rectangle;
}

Rectangle<float> TKVLockedRectangle::get() noexcept
{
    TKVPauseSpinLock::Guard guard (mLock);
    return mRectangle;
}

} // namespace juce
