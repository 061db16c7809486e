#pragma once

#include "ui/toolkit/controls/TKVControl.h"

// Shared by TKVControl's sources; not part of its interface. Message thread.
namespace juce::TKVControlInternal
{
// Ends a gesture when left early; dismissed once its owner keeps it.
struct GestureRollback
{
    TKVControl& control;
    bool armed = true;
    ~GestureRollback()
    {
        if (armed)
            control.endKeyGesture();
    }
};
} // namespace juce::TKVControlInternal
