#pragma once

#include "platform/skia/SkColor.h"
#include "platform/skia/SkRect.h"
#include "ui/sketch/meters/QMRSketch.h"

#include <functional>

struct MeterData;

// One vertical bar meter: a level meter fed with audio blocks, or a
// gain-reduction meter fed with one gain per block, drawn beside the control
// of the parameter its table row names. Attack and release ballistics, an
// over lamp that tints the bar, colours mixed in HSL.
//
// Render thread only: the handlers run inside the meter drain, advance and
// the bar layer in the sketch's frame.
class QMRLevelMeter : public QMRSketch
{
public:
    // Accepted for the table's sake; the product sketch sets the colours.
    enum class ColorPreset
    {
        level,
        gainReduction
    };

    QMRLevelMeter (int elementId, ColorPreset preset = ColorPreset::level);

    // QMRAudioBufferMeter<double>: the block's peak magnitude (in dB when
    // converting) clamped to the range becomes the target. Returns the
    // block's sample count.
    unsigned onMeterBlock (const MeterData& data);
    // DataPoint<float>: the value, converted and clamped likewise. Returns 1.
    unsigned onMeterValue (const MeterData& data);
    void setValueMapping (std::function<float (float)> mapping);

    void advance (float dt) override;
    void reset() override;

    // The colour of the bar now: low to high by the bar's fill, then towards
    // the over colour by the lamp.
    SkColor4f barColour() const noexcept;
    // The bar in element pixels; empty when it has no length.
    SkRect barRect() const noexcept;

    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool clampDisplay = true;
    bool overLampEnabled = true;
    bool ballisticsEnabled = true;
    bool convertToDecibels = true;
    bool inverted = false; // grows down from the top and shows 1 - value
    float barWidth = 8.0f;
    float targetValue = 0.0f;
    float currentValue = 0.0f;
    float lampValue = 0.0f;
    float displayValue = 0.0f;
    SkColor4f lightLow, lightHigh, lightOver, darkLow, darkHigh, darkOver;
    std::function<float (float)> valueMapping;
    float attackMs = 10.0f;
    float releaseMs = 250.0f;
    // Below these steps a decay changes no pixel: the lamp's mix (a 4096th of the colour
    // range) and the bar's end (a 1024th of an element pixel); a decay that near its end stops.
    static constexpr float invisibleLampStep = 1.0f / 4096.0f;
    static constexpr float invisibleBarStep = 1.0f / 1024.0f;

private:
    float clampToRange (float v) const noexcept;
    // The bar's fill (0 to 1) for a value.
    float shownFill (float value) const;
    void drawBar (SkCanvas* canvas) const;

    // The meter rectangle in element pixels (the bound control's, moved by
    // where the control sits against the element).
    SkRect meterArea;
    // The bar as the layer drew it last and the time before.
    mutable SkRect drawnBar = SkRect::MakeEmpty(), previousBar = SkRect::MakeEmpty();
};
