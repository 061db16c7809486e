#pragma once

#include "ui/toolkit/controls/TKVControl.h"

namespace juce
{

// The control of rows whose description names the blank kind: gestures,
// keys, focus and the common drawing of every control, nothing of its own.
// Message thread.
class TKVBlankControl : public TKVControl
{
public:
    TKVBlankControl (TKVAudioParameter& parameter, uint32_t index, Options options = {});
    TKVBlankControl (TKVAudioParameter& parameter, const TKVControlDescription& row, Options options = {});
    ~TKVBlankControl() override;
};

} // namespace juce
