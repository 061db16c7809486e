#pragma once

#include "dsp/blocks/metering/MeterMessaging.h"
#include "ui/sketch/meters/QMRLevelMeter.h"
#include "ui/sketch/meters/QMRSoftClipCurve.h"
#include "ui/sketch/meters/QMRVUMeter.h"
#include "ui/sketch/meters/TKSketchAudioParams.h"
#include "ui/sketch/meters/TKVSketchAbstract.h"

#include <memory>
#include <vector>

// The product's meters over the editor: input and output levels, the three
// stages' gain reduction, the sidebar VU meter and, in the advanced pane,
// the soft clipper's curve. Registers every element's listeners on the hub
// it is given and switches the VU meter with "VU Meter Mode".
//
// Render thread, as every sketch; built by the sketch host while the hub is
// disabled.
class QMR0712TKVSketch : public TKVSketchAbstract
{
public:
    QMR0712TKVSketch (Settings settings, const TKSketchAudioParams& params, MeterMessaging* hub);
    ~QMR0712TKVSketch() override;

    void parametersChanged (float dt) override;

    // The level configuration: bar width 10, every colour at alpha 0.2.
    static void configureLevelMeter (QMRLevelMeter& meter);
    // The gain-reduction configuration: gains 0..1 shown from the top in the
    // element's own colour, no bar at a gain of 1, a full bar from 10 dB.
    static void configureGainReductionMeter (QMRLevelMeter& meter);

    std::shared_ptr<QMRSoftClipCurve> softClipCurve;
    std::shared_ptr<QMRLevelMeter> inputMeter, outputMeter;
    std::shared_ptr<QMRVUMeter> vuMeter;
    std::vector<std::shared_ptr<QMRLevelMeter>> grMeters;

    // The VU meter's unit in its gain-reduction mode.
    static constexpr const char* gainReductionUnit = "dB";

private:
    void addElement (std::shared_ptr<QMRSketch> element);
    void createGRMeter (int id, MeterMessaging* hub, const TKSketchAudioParams& params);
};
