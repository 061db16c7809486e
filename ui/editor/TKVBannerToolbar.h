#pragma once

#include "ui/editor/TKVToolbar.h"

namespace juce
{

// The strip along the bottom edge: preferences, diagnostics, manual, settings
// address, MIDI learn and the zoom buttons. Message thread.
class TKVBannerToolbar : public TKVToolbar
{
public:
    TKVBannerToolbar() : TKVToolbar (bannerKind) {}
};

} // namespace juce
