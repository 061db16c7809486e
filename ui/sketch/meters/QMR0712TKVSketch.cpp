/*
 * Builds the level, gain-reduction, VU and soft clip elements, adds them to one list sorted by
 * draw group, and registers their handlers on the hub. With a null hub the elements are made and
 * configured all the same, but no handler is registered. After that, parametersChanged() switches
 * the VU meter's mode when its parameter is flagged as changed.
 */
#include "ui/sketch/meters/QMR0712TKVSketch.h"

#include "ui/sketch/meters/QMRMeterRegistration.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int vuMeterModeParameter = 7;
} // namespace

QMR0712TKVSketch::QMR0712TKVSketch (Settings s, const TKSketchAudioParams& params, MeterMessaging* hub)
    : TKVSketchAbstract (s)
{
    softClipCurve = std::make_shared<QMRSoftClipCurve> (softClipMeterId, params, 25.0f);
    inputMeter = std::make_shared<QMRLevelMeter> (inputMeterId);
    outputMeter = std::make_shared<QMRLevelMeter> (outputMeterId);
    vuMeter = std::make_shared<QMRVUMeter> (sidebarMeterId, params);
    for (const auto& e :
         std::initializer_list<std::shared_ptr<QMRSketch>> { softClipCurve, inputMeter, outputMeter, vuMeter })
        addElement (e);

    configureLevelMeter (*inputMeter);
    configureLevelMeter (*outputMeter);
    vuMeter->setReferenceDb (-12.0f);
    vuMeter->setFonts (12, 12.0f, 9.0f);

    for (const int id : { optoGainReductionMeterId, clipperGainReductionMeterId, tapeGainReductionMeterId })
        createGRMeter (id, hub, params);

    if (hub == nullptr)
        return;
    using R = QMRMeterRegistration;
    // Two handlers share the clip curve's id; the second number of the key tells them apart.
    R::addListener (*hub, { softClipMeterId, 0 }, softClipCurve, &QMRSoftClipCurve::onMeterBlock, params);
    R::addListener (*hub, { softClipMeterId, 1 }, softClipCurve, &QMRSoftClipCurve::onMeterPeaks, params);
    R::addListener (*hub, { inputMeterId, 0 }, inputMeter, &QMRLevelMeter::onMeterBlock, params);
    R::addListener (*hub, { outputMeterId, 0 }, outputMeter, &QMRLevelMeter::onMeterBlock, params);
    R::addListener (*hub, { sidebarMeterId, 0 }, vuMeter, &QMRVUMeter::onMeterBlock, params);
}

QMR0712TKVSketch::~QMR0712TKVSketch()
{
    // Drops this class's own shares; an element lives on while `elements` or another owner holds
    // it.
    grMeters.clear();
    vuMeter.reset();
    outputMeter.reset();
    inputMeter.reset();
    softClipCurve.reset();
}

void QMR0712TKVSketch::addElement (std::shared_ptr<QMRSketch> element)
{
    elements.push_back (std::move (element));
    // Stable, so elements of one draw group keep the order in which they were added.
    std::stable_sort (elements.begin(), elements.end(),
                      [] (const auto& a, const auto& b) { return a->drawGroup < b->drawGroup; });
}

void QMR0712TKVSketch::configureLevelMeter (QMRLevelMeter& meter)
{
    meter.barWidth = 10.0f;
    for (SkColor4f* c :
         { &meter.lightLow, &meter.lightHigh, &meter.lightOver, &meter.darkLow, &meter.darkHigh, &meter.darkOver })
        c->fA = 0.2f;
}

void QMR0712TKVSketch::configureGainReductionMeter (QMRLevelMeter& meter)
{
    // The value stays a plain gain because the mapping below takes the logarithm itself.
    meter.convertToDecibels = false;
    meter.minValue = 0.0f;
    meter.maxValue = 1.0f;
    meter.inverted = true;
    meter.overLampEnabled = false;
    meter.barWidth = 10.0f;
    const TKVColour& own = meter.description->row->colour;
    const SkColor4f c { own.red, own.green, own.blue, 0.3f };
    meter.lightLow = meter.lightHigh = meter.lightOver = meter.darkLow = meter.darkHigh = meter.darkOver = c;
    // A gain of 1 maps to 1, 0.5 (about -6 dB) to 0.4 and 0.316 (-10 dB) to 0; the inverted bar
    // fills 1 minus that, so 0.5 covers 0.6 of the height.
    meter.setValueMapping ([] (float x) { return (std::log (x) * 8.685889f + 10.0f) / 10.0f; });
    // Comes after `inverted` and maxValue are set, since it reads both to rest at a gain of 1, an
    // empty bar.
    meter.reset();
}

void QMR0712TKVSketch::createGRMeter (int id, MeterMessaging* hub, const TKSketchAudioParams& params)
{
    auto meter = std::make_shared<QMRLevelMeter> (id, QMRLevelMeter::ColorPreset::gainReduction);
    grMeters.push_back (meter);
    configureGainReductionMeter (*meter);
    addElement (meter);
    if (hub != nullptr)
        QMRMeterRegistration::addListener (*hub, { id, 0 }, meter, &QMRLevelMeter::onMeterValue, params);
}

void QMR0712TKVSketch::parametersChanged (float)
{
    const ParameterView& view = parameterViews[0][vuMeterModeParameter];
    if (view.changed == nullptr || ! *view.changed)
        return;
    // Truncated toward zero, so 1.9 selects case 1; a value outside the three cases leaves the
    // mode as it is and skips the reset.
    switch (static_cast<int> (std::trunc (*view.value)))
    {
        case 0: vuMeter->setMode (QMRVUMeter::driveMode); break;
        case 1:
            vuMeter->setMode (QMRVUMeter::gainReductionMode);
            vuMeter->setUnitLabel (gainReductionUnit);
            break;
        case 2: vuMeter->setMode (QMRVUMeter::outputMode); break;
        default: return;
    }
    vuMeter->reset();
}
