/*
 * Shifts position and tempo together when either changes, so the previous pair belongs together;
 * `changed` stays set here.
 */
#include "ui/sketch/meters/HostTransportTracker.h"

void HostTransportTracker::update (double newPpqPosition, double newTempo) noexcept
{
    if (newPpqPosition == ppqPosition && newTempo == tempo)
        return;
    previousPpqPosition = ppqPosition;
    previousTempo = tempo;
    ppqPosition = newPpqPosition;
    tempo = newTempo;
    changed = true;
}
