#pragma once

// The host's transport position and tempo as the sketch last saw them.
// Render thread.
struct HostTransportTracker
{
    double ppqPosition = 0.0;
    double tempo = 120.0;
    double previousPpqPosition = 0.0;
    double previousTempo = 120.0;
    bool changed = true;

    // Nothing when both equal the current values; else the current ones
    // become the previous ones and changed is set.
    void update (double newPpqPosition, double newTempo) noexcept;
};
