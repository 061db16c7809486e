#pragma once

#include "dsp/blocks/metering/MeterMessaging.h"
#include "ui/sketch/meters/TKSketchAudioParams.h"
#include "ui/sketch/meters/TKVSketchAbstract.h"

#include <memory>

// Builds the meter sketch for a configuration; its elements register their
// listeners on the hub (which may be null). Render thread. May throw.
std::unique_ptr<TKVSketchAbstract> createMeterSketch (const TKVSketchAbstract::Settings& settings,
                                                      const TKSketchAudioParams& params,
                                                      const std::shared_ptr<MeterMessaging>& hub);
