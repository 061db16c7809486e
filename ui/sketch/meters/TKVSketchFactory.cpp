/*
 * Makes QMR0712TKVSketch the concrete sketch for each configuration, passing its constructor the
 * hub as a raw pointer, null when there is none.
 */
#include "ui/sketch/meters/TKVSketchFactory.h"

#include "ui/sketch/meters/QMR0712TKVSketch.h"

std::unique_ptr<TKVSketchAbstract> createMeterSketch (const TKVSketchAbstract::Settings& settings,
                                                      const TKSketchAudioParams& params,
                                                      const std::shared_ptr<MeterMessaging>& hub)
{
    return std::make_unique<QMR0712TKVSketch> (settings, params, hub.get());
}
