/*
 * Builds a TKVStandInSketch from the settings, parameters and shared hub, and hands the caller
 * sole ownership through the abstract base.
 */
#include "ui/sketch/TKVSketchFactory.h"

#include "ui/sketch/TKVStandInSketch.h"

std::unique_ptr<TKVSketchAbstract> createMeterSketch (const TKVSketchAbstract::Settings& settings,
                                                      const TKSketchAudioParams& params,
                                                      const std::shared_ptr<MeterMessaging>& hub)
{
    return std::make_unique<TKVStandInSketch> (settings, params, hub);
}
